#!/usr/bin/env python3
"""The calendar of every demo booking as another calendar program reads it.

Runs the built trov-cli ics on each booking of the demo host, in a copy of the program
folder with the shipped settings and with the reminder set to 90 minutes and to none,
and reads each file with the icalendar library (not libical, which writes it). Each event
must have a UID of its own, SEQUENCE 0 and an end after its start; each flight event names
its airports as the reference data does ("Name (CODE)") and every passenger of the
booking, and carries one display reminder the set time before departure (none for 0).

    ics_client_check.py --build BUILD
"""

import argparse
import datetime
import json
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path

import icalendar

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
DEMO_HOST = SOURCE / "demo" / "host"
NOW = "2026-03-01T09:00:00"
SHIPPED_REMINDER = 180  # minutes: three hours when the settings do not say otherwise


class Faults:
    def __init__(self):
        self.items = []

    def check(self, condition, where, text):
        if not condition:
            self.items.append("%s: %s" % (where, text))


def demo_bookings():
    return sorted(p.parent.name.upper() for p in DEMO_HOST.glob("*/booking.xml"))


def program_folder(build, root, reminder):
    """A program folder of the build's databases and language files with the shipped
    settings; reminder None keeps the shipped [Calendar] key, else it is replaced."""
    folder = Path(root) / ("program-%s" % reminder)
    shutil.copytree(build / "program" / "Data", folder / "Data")
    for name in ["ct.ini", "cs.ini", "en.ini", "logo.png"]:
        if (build / "program" / name).exists():
            shutil.copy(build / "program" / name, folder / name)
    settings = (SOURCE / "data" / "Trov.ini").read_text(encoding="utf-8-sig")
    if reminder is not None:
        settings, count = re.subn(r"(?m)^ReminderMinutes=.*$", "ReminderMinutes=%d" % reminder,
                                  settings)
        if count != 1:
            sys.exit("ics_client_check: data/Trov.ini has no one ReminderMinutes key")
    (folder / "Trov.ini").write_text(settings, encoding="utf-8")
    return folder


def trov_cli(build, folder, *args):
    # Each file is a first delivery: an empty history of its own.
    with tempfile.TemporaryDirectory(prefix="ics-data-") as data_home:
        run = subprocess.run([str(build / "program" / "trov-cli"), *args, "--folder", str(folder),
                              "--host", str(DEMO_HOST), "--now", NOW],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                             env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen",
                                  "TZ": "Asia/Taipei", "XDG_DATA_HOME": data_home})
    if run.returncode != 0:
        sys.exit("ics_client_check: trov-cli %s failed (%d): %s"
                 % (" ".join(args), run.returncode, run.stderr.decode(errors="replace")))
    return run.stdout


def airport_names(folder):
    """code -> (airport name, city name) of CityCode in the program's language database."""
    names = {}
    for database in (folder / "Data").glob("*.mdb"):
        with sqlite3.connect(str(database)) as db:
            tables = {row[0] for row in db.execute("SELECT name FROM sqlite_master")}
            if "CityCode" in tables:
                for code, ename, city in db.execute(
                        "SELECT code, ename, cityname_e FROM CityCode"):
                    names.setdefault(database.stem, {})[code.strip()] = (
                        (ename or "").strip(), (city or "").strip())
    return names["TW"]  # the shipped settings' translation


def named(names, code):
    airport, city = names.get(code, ("", ""))
    name = airport or city
    return "%s (%s)" % (name, code) if name else code


def instant(value):
    """A DTSTART or DTEND as something comparable: an aware time in UTC, a floating time
    as written, a date as its first moment."""
    if isinstance(value, datetime.datetime):
        return ("timed-aware" if value.tzinfo else "timed-floating",
                value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
                if value.tzinfo else value)
    return "date", datetime.datetime.combine(value, datetime.time())


def check_calendar(faults, where, ics, booking, names, reminder):
    calendar = icalendar.Calendar.from_ical(ics)
    passengers = [row["Name"].strip() for row in booking["tables"]["tbPassenger"]]
    flights = {"%s %s %s-%s" % (row["AirV"].strip(), row["FltNum"].strip(),
                                row["StartAirp"].strip(), row["EndAirp"].strip()): row
               for row in booking["tables"]["tbAirInfo"]}
    uids = set()
    alarms = 0
    flight_events = 0
    for event in calendar.walk("VEVENT"):
        uid = str(event.get("UID"))
        at = "%s %s" % (where, uid)
        faults.check(uid not in uids, at, "UID given twice")
        uids.add(uid)
        faults.check(event.get("SEQUENCE") == 0, at, "SEQUENCE is %r" % event.get("SEQUENCE"))
        start_kind, start = instant(event.decoded("DTSTART"))
        end_kind, end = instant(event.decoded("DTEND"))
        faults.check(start_kind == end_kind, at, "DTSTART %s, DTEND %s" % (start_kind, end_kind))
        faults.check(end > start, at, "DTEND %s not after DTSTART %s" % (end, start))
        if "TZID" in event["DTSTART"].params:
            faults.check(start_kind == "timed-aware", at, "the TZID did not resolve")
        description = str(event.get("DESCRIPTION", ""))
        for name in passengers:
            faults.check("Passenger: " + name in description, at, "%s not named" % name)
        summary = str(event.get("SUMMARY"))
        own_alarms = event.walk("VALARM")
        row = flights.get(summary)
        if row is None:
            faults.check(not own_alarms, at, "a reminder on an event that is no flight")
            continue
        flight_events += 1
        origin = named(names, row["StartAirp"].strip())
        destination = named(names, row["EndAirp"].strip())
        faults.check("(" in origin, at, "the demo data names no airport %s" % origin)
        faults.check(str(event.get("LOCATION")) == origin, at,
                     "LOCATION %r, not %r" % (str(event.get("LOCATION")), origin))
        faults.check("From: " + origin in description and "To: " + destination in description,
                     at, "the airports are not named %s and %s" % (origin, destination))
        if start_kind == "date" or reminder == 0:
            faults.check(not own_alarms, at, "a reminder where none belongs")
            continue
        faults.check(len(own_alarms) == 1, at, "%d reminders" % len(own_alarms))
        for alarm in own_alarms:
            alarms += 1
            faults.check(str(alarm.get("ACTION")) == "DISPLAY", at, "ACTION is not DISPLAY")
            faults.check(bool(str(alarm.get("DESCRIPTION", ""))), at, "reminder without text")
            trigger = alarm.decoded("TRIGGER")
            faults.check(trigger == datetime.timedelta(minutes=-reminder), at,
                         "TRIGGER %s, not %d minutes before" % (trigger, reminder))
    faults.check(flight_events > 0, where, "no flight event to check")
    return alarms


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, required=True, help="the build folder")
    build = parser.parse_args().build.resolve()
    faults = Faults()
    bookings = demo_bookings()
    if len(bookings) < 4:
        sys.exit("ics_client_check: the demo host has %d bookings" % len(bookings))
    with tempfile.TemporaryDirectory(prefix="trov-ics-client-") as work:
        imported = {}
        checked = 0
        for setting, reminder in ((None, SHIPPED_REMINDER), (90, 90), (0, 0)):
            folder = program_folder(build, work, setting)
            names = airport_names(folder)
            alarms = 0
            for locator in bookings:
                if locator not in imported:
                    imported[locator] = json.loads(trov_cli(build, folder, "import",
                                                            "--pnr", locator))
                out = Path(work) / ("%s-%s.ics" % (locator, setting))
                trov_cli(build, folder, "ics", "--pnr", locator, "--out", str(out))
                alarms += check_calendar(faults, "%s (ReminderMinutes %s)" % (locator, setting),
                                         out.read_bytes(), imported[locator], names, reminder)
                checked += 1
            faults.check(alarms > 0 or reminder == 0, "ReminderMinutes %s" % setting,
                         "no reminder was read")
    for fault in faults.items:
        print(fault)
    print("ics_client_check: %d calendars read, %d faults" % (checked, len(faults.items)))
    return 1 if faults.items else 0


if __name__ == "__main__":
    sys.exit(main())

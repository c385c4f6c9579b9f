#!/usr/bin/env python3
"""Calendars sent again update their events, as another calendar program reads them.

Runs the built trov-cli ics on the demo booking B2HJ5V, delivery after delivery into one
user's history, while the booking changes on a copy of the demo host: a departure time
changed and changed back (A, B, A), a flight cancelled and booked again. Each file is read
with the icalendar library (not libical, which writes it) and every event's SEQUENCE and
STATUS are compared with what a calendar needs to update or remove the event. Without a
history (KeepDays=0) every event stays a first version.

    calendar_versions_check.py --build BUILD
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import icalendar

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "golden"))
import golden  # noqa: E402  (the program folder and demo host of the golden outputs)

NOW = "2027-01-04T09:00:00"
LOCATOR = "B2HJ5V"
OUT = "B2HJ5V-BR132-20270520@wayfolio.itinerary"
BACK = "B2HJ5V-BR131-20270524@wayfolio.itinerary"
HOTEL = "B2HJ5V-HTL-OSA-20270520@wayfolio.itinerary"


class Booking:
    """The booking reply of a copy of the demo host, changed between deliveries."""

    def __init__(self, host):
        self.path = host / LOCATOR.lower() / "booking.xml"
        self.original = self.path.read_text(encoding="utf-8")

    def write(self, text):
        self.path.write_text(text, encoding="utf-8")

    def restore(self):
        self.write(self.original)

    def replace(self, pattern, replacement):
        text, count = re.subn(pattern, replacement, self.original, flags=re.S)
        if count != 1:
            sys.exit("calendar_versions_check: %r occurs %d times" % (pattern, count))
        self.write(text)


def deliver(cli, folder, host, data_home):
    """One calendar delivery; UID -> (SEQUENCE, STATUS or None, the event)."""
    run = subprocess.run([str(cli), "ics", "--pnr", LOCATOR, "--out", "-", "--folder",
                          str(folder), "--host", str(host), "--now", NOW],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                         env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen",
                              "TZ": "Asia/Taipei", "XDG_DATA_HOME": str(data_home)})
    if run.returncode != 0 or run.stderr:
        sys.exit("calendar_versions_check: trov-cli ics failed (%d): %s"
                 % (run.returncode, run.stderr.decode(errors="replace")))
    events = {}
    for event in icalendar.Calendar.from_ical(run.stdout).walk("VEVENT"):
        status = event.get("STATUS")
        events[str(event["UID"])] = (int(event["SEQUENCE"]), str(status) if status else None,
                                     event)
    return events


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    args = parser.parse_args()
    cli = args.build / "program" / "trov-cli"
    faults = []

    def expect(step, events, wanted):
        found = {uid: (seq, status) for uid, (seq, status, _) in events.items()}
        if found != wanted:
            faults.append("%s: %s, expected %s" % (step, found, wanted))

    with tempfile.TemporaryDirectory(prefix="calendar-versions-") as root:
        root = Path(root)
        folder = golden.make_program_folder(args.build, "TW", root)
        host = root / "host"
        shutil.copytree(golden.DEMO_HOST, host)
        booking = Booking(host)
        data_home = root / "data"

        def step(name, wanted):
            events = deliver(cli, folder, host, data_home)
            expect(name, events, wanted)
            return events

        step("first delivery", {OUT: (0, None), BACK: (0, None), HOTEL: (0, None)})
        step("sent again unchanged", {OUT: (0, None), BACK: (0, None), HOTEL: (0, None)})
        booking.replace(r"<StartTm>850</StartTm>", "<StartTm>920</StartTm>")
        step("departure moved (B)", {OUT: (1, None), BACK: (0, None), HOTEL: (0, None)})
        booking.restore()
        step("departure moved back (A)", {OUT: (2, None), BACK: (0, None), HOTEL: (0, None)})

        booking.replace(r"<AirSeg>\s*<SegNum>3</SegNum>.*?</AirSeg>\s*", "")
        events = step("return flight cancelled",
                      {OUT: (2, None), BACK: (1, "CANCELLED"), HOTEL: (0, None)})
        if BACK in events:
            # The cancelled event is the one the calendar holds: same times, zone defined.
            start = events[BACK][2].decoded("DTSTART")
            if start.utcoffset() is None or start.isoformat() != "2027-05-24T13:40:00+09:00":
                faults.append("cancelled event starts at %s, expected 2027-05-24T13:40+09:00"
                              % start.isoformat())
            if list(events[BACK][2].walk("VALARM")):
                faults.append("the cancelled event still reminds the traveller")
        step("sent again after the cancellation", {OUT: (2, None), HOTEL: (0, None)})
        booking.restore()
        step("return flight booked again", {OUT: (2, None), BACK: (2, None), HOTEL: (0, None)})

        # No history kept: first versions whatever changed.
        settings = (folder / "Trov.ini").read_text(encoding="utf-8")
        (folder / "Trov.ini").write_text(re.sub(r"(?m)^KeepDays=.*$", "KeepDays=0", settings),
                                         encoding="utf-8")
        booking.replace(r"<StartTm>850</StartTm>", "<StartTm>920</StartTm>")
        step("without a history", {OUT: (0, None), BACK: (0, None), HOTEL: (0, None)})
        booking.restore()
        step("without a history, changed back", {OUT: (0, None), BACK: (0, None),
                                                 HOTEL: (0, None)})

    for fault in faults:
        print("calendar_versions_check: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

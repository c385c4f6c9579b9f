#!/usr/bin/python3
"""trov-cli mail against a real SMTP server on 127.0.0.1 (tests/support/smtp_server.py):
STARTTLS under a certificate made here and trusted through [Mail] CaFile, a login with a
test account. The message that arrives is parsed back with Python's email package and
checked part by part; its PDF is read by pdfinfo, its calendar by icalendar, and KDE's
travel extractor must find every reservation of the booking in it. Then the failures:
each one exit status and one sentence with the server's reason, nothing delivered, the
password nowhere in the output, the host log or the process's command line.

    mail_smtp.py --build BUILD
"""

import argparse
import email
import email.header
import email.policy
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import icalendar

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "golden"))
sys.path.insert(0, str(SOURCE / "tests" / "support"))
import golden  # noqa: E402  (the program folder and demo host of the golden outputs)
from smtp_server import SmtpServer, make_certificate  # noqa: E402

EXTRACTOR = Path("/usr/lib/x86_64-linux-gnu/libexec/kf5/kitinerary-extractor")
BUILD = None
USER = "agent"
PASSWORD = "Pw-7f3kQz9"
BOOKING = "K7TQ2M"
BCC = "records@jadeharbour.example.com"


def command_lines():
    """Every process's command line, as ps shows them (read where ps reads them)."""
    lines = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                lines.append((entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(
                    errors="replace"))
            except OSError:
                pass  # the process ended meanwhile
    return "\n".join(lines) + "\n"


# The runs' delivery history, away from the user's.
DATA_HOME = tempfile.mkdtemp(prefix="mail-smtp-data-")


def env(**extra):
    return dict(os.environ, TZ="Asia/Taipei", QT_QPA_PLATFORM="offscreen",
                XDG_DATA_HOME=DATA_HOME, **extra)


class MailTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="mail-smtp-"))
        cls.cli = BUILD / "program" / "trov-cli"
        cls.folder = golden.make_program_folder(BUILD, "TW", cls.work)
        cls.shipped_settings = (cls.folder / "Trov.ini").read_text(encoding="utf-8")
        cls.cert, cls.key = make_certificate(cls.work)
        cls.other_cert, _ = make_certificate(cls.work, "other")
        # Trusted, but made out to another server's name.
        cls.misnamed_cert, cls.misnamed_key = make_certificate(cls.work, "misnamed",
                                                               "DNS:mail.other.example")
        cls.spools = 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def server(self, **options):
        MailTest.spools += 1
        spool = self.work / ("spool-%d" % MailTest.spools)
        spool.mkdir()
        options.setdefault("cert", self.cert)
        options.setdefault("key", self.key)
        options.setdefault("user", USER)
        options.setdefault("password", PASSWORD)
        return SmtpServer(spool, **options)

    def settings(self, port, **mail):
        keys = {"Route": "smtp", "SmtpHost": "127.0.0.1", "SmtpPort": str(port),
                "CaFile": str(self.cert), "SmtpUser": USER, "Bcc": BCC,
                "TimeoutSeconds": "20"}
        keys.update(mail)
        lines = ["%s=%s" % (k, v) for k, v in keys.items() if v is not None]
        (self.folder / "Trov.ini").write_text(
            self.shipped_settings + "\n[Mail]\n" + "\n".join(lines) + "\n", encoding="utf-8")

    def mail(self, *args, password=PASSWORD, wait=True, pnr=BOOKING):
        command = [str(self.cli), "mail", "--folder", str(self.folder), "--host",
                   str(golden.DEMO_HOST), "--now", golden.NOW, "--pnr", pnr, *args]
        extra = {} if password is None else {"TROV_SMTP_PASSWORD": password}
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env(**extra))
        if not wait:
            return process
        out, err = process.communicate(timeout=300)
        return process.returncode, out, err.decode(errors="replace")

    # --- the message that arrives ---------------------------------------------------

    def test_delivered_message_part_by_part(self):
        cases = [
            # (options, attachment type, charset of the attachment)
            (["--attach", "pdf", "--ics"], "application/pdf", None),
            (["--attach", "html", "--charset", "big5"], "text/html", "big5"),
            (["--attach", "none"], None, None),
            (["--attach", "none", "--charset", "big5"], None, None),
        ]
        imported = json.loads(subprocess.run(
            [str(self.cli), "import", "--folder", str(self.folder), "--host",
             str(golden.DEMO_HOST), "--now", golden.NOW, "--pnr", BOOKING],
            capture_output=True, check=True, env=env(), stdin=subprocess.DEVNULL).stdout)
        delivered_before = self.history()
        for options, attachment, charset in cases:
            with self.subTest(options=options), self.server() as server:
                self.settings(server.port)
                status, _, err = self.mail("--to", "lin@traveller.example.org", *options)
                self.assertEqual(status, 0, err)
                self.assertIn("sent to lin@traveller.example.org", err)
                received = server.received()
                self.assertEqual(len(received), 1)
                envelope, raw = received[0]
                self.check_message(envelope, raw, options, attachment, charset)
                if options[1] == "pdf":
                    self.check_reservations(raw, imported)
        # Each message sent is in the delivery history, newest first; the calendar beside
        # one of them too.
        delivered = self.history()[:len(self.history()) - len(delivered_before)]
        self.assertEqual([d["kind"] for d in delivered], ["mail"] * 3 + ["calendar", "mail"])
        for entry in delivered:
            self.assertEqual(entry["target"].split(",")[0], "lin@traveller.example.org")
            self.assertEqual(len(entry["sha256"]), 64)

    def history(self):
        run = subprocess.run([str(self.cli), "history", "--folder", str(self.folder), "--pnr",
                              BOOKING], capture_output=True, check=True, env=env(),
                             stdin=subprocess.DEVNULL)
        return json.loads(run.stdout)

    def test_tls_from_the_first_byte_and_plain_on_this_machine(self):
        cases = [
            # (name, server options, [Mail] changes)
            ("tls", {"implicit_tls": True}, {"SmtpSecurity": "tls"}),
            ("none on loopback without login", {"cert": None, "key": None, "user": None},
             {"SmtpSecurity": "none", "SmtpUser": None, "SmtpHost": "localhost"}),
        ]
        for name, server_options, mail_keys in cases:
            with self.subTest(name), self.server(**server_options) as server:
                self.settings(server.port, **mail_keys)
                status, _, err = self.mail("--to", "lin@traveller.example.org")
                self.assertEqual(status, 0, err)
                self.assertEqual(len(server.received()), 1)

    def check_message(self, envelope, raw, options, attachment, charset):
        self.assertEqual(envelope["to"][0], "lin@traveller.example.org")
        self.assertIn(BCC, envelope["to"])
        message = email.message_from_bytes(raw, policy=email.policy.default)
        self.assertNotIn("Bcc", message)
        self.assertNotIn(BCC.encode(), raw)
        self.assertEqual(message["MIME-Version"], "1.0")
        self.assertEqual(str(message["To"]), "lin@traveller.example.org")
        # The subject travels encoded and reads back as the itinerary's title.
        raw_subject = raw.split(b"\r\nSubject: ", 1)[1].split(b"\r\n", 1)[0]
        self.assertTrue(raw_subject.startswith(b"=?"), raw_subject)
        self.assertEqual(str(message["Subject"]), "您的行程表")
        sender_domain = str(message["From"]).rsplit("@", 1)[1].rstrip(">")
        self.assertEqual(envelope["from"].rsplit("@", 1)[1], sender_domain)
        self.assertTrue(str(message["Message-ID"]).endswith("@%s>" % sender_domain))
        self.assertIsNotNone(message["Date"].datetime)

        # multipart/mixed > multipart/alternative > (text/plain, multipart/related)
        self.assertEqual(message.get_content_type(), "multipart/mixed")
        top = list(message.iter_parts())
        alternative = top[0]
        self.assertEqual(alternative.get_content_type(), "multipart/alternative")
        plain, related = list(alternative.iter_parts())
        self.assertEqual(plain.get_content_type(), "text/plain")
        text = plain.get_content()
        for flight in ("CX465", "CX255", "BA1438", "CX250"):
            self.assertIn(flight, text)
        self.assertIn(BOOKING, text)
        self.assertEqual(related.get_content_type(), "multipart/related")
        html_part, logo = list(related.iter_parts())[:2]
        self.assertEqual(html_part.get_content_type(), "text/html")
        # The Big5 body entry writes its body in Big5; every other entry in UTF-8.
        big5_body = "big5" in options and attachment is None
        self.assertEqual(html_part.get_content_charset(), "big5" if big5_body else "utf-8")
        if big5_body:
            self.assertIn("您的行程表".encode("big5"), html_part.get_payload(decode=True))
        html = html_part.get_content()
        self.assertTrue(html.startswith("<!DOCTYPE html>"))
        self.assertIn('<script type="application/ld+json">', html)
        self.assertNotIn("data:image", html)
        self.assertNotIn("file:", html)
        # The logo's address names the image part beside the HTML.
        cid = html.split('src="cid:', 1)[1].split('"', 1)[0]
        self.assertEqual(logo["Content-ID"], "<%s>" % cid)
        self.assertTrue(logo.get_content_type().startswith("image/"))
        self.assertEqual(logo.get_content(), (self.folder / "logo.png").read_bytes())

        attachments = top[1:]
        names = [a.get_filename() for a in attachments]
        expected_names = []
        if attachment == "application/pdf":
            expected_names.append(BOOKING + ".pdf")
        elif attachment == "text/html":
            expected_names.append(BOOKING + ".htm")
        if "--ics" in options:
            expected_names.append(BOOKING + ".ics")
        self.assertEqual(names, expected_names)
        for part in attachments:
            data = part.get_payload(decode=True)
            if part.get_content_type() == "application/pdf":
                pdf = self.work / "received.pdf"
                pdf.write_bytes(data)
                info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True)
                self.assertEqual(info.returncode, 0, info.stderr)
                self.assertIn("Pages:", info.stdout)
            elif part.get_content_type() == "text/calendar":
                calendar = icalendar.Calendar.from_ical(data)
                flights = [e for e in calendar.walk("VEVENT")
                           if str(e["UID"]).startswith(BOOKING + "-CX465-")]
                self.assertTrue(flights, "no event of CX465 in the calendar")
            elif part.get_content_type() == "text/html":
                self.assertEqual(part.get_content_charset(), charset)
                # The file names the charset it is written in, for a browser that opens it.
                self.assertIn(("charset=" + charset + '"').encode(), data)
                # Big5 bytes, not UTF-8: the title as Big5 encodes it.
                self.assertIn("您的行程表".encode("big5"), data)
                self.assertIn("<script type=\"application/ld+json\">".encode(), data)

    def check_reservations(self, raw, imported):
        if not EXTRACTOR.exists():
            self.skipTest("kitinerary-extractor is not installed")
        path = self.work / "received.eml"
        path.write_bytes(raw)
        run = subprocess.run([str(EXTRACTOR), str(path)], capture_output=True, env=env(),
                             stdin=subprocess.DEVNULL, timeout=120)
        found = set()
        for r in json.loads(run.stdout):
            person = r.get("underName", {}).get("name", "")
            number = r.get("reservationNumber", "")
            of = r.get("reservationFor", {})
            if r["@type"] == "FlightReservation":
                found.add(("flight", of["airline"]["iataCode"] + of["flightNumber"],
                           of["departureAirport"]["iataCode"], of["arrivalAirport"]["iataCode"],
                           person, number))
            elif r["@type"] == "LodgingReservation":
                found.add(("hotel", of.get("name", ""), person, number))
            elif r["@type"] == "RentalCarReservation":
                found.add(("car", person, number))
            else:
                found.add(("unexpected", r["@type"]))
        tables = imported["tables"]
        locators = dict(line.split("=", 1) for line in imported["vendorLocators"])
        expected = set()
        for p in tables["tbPassenger"]:
            name = p["Name"].strip()
            for a in tables["tbAirInfo"]:
                if not a["FltNum"].strip() or not a["Dt"].strip():
                    continue
                expected.add(("flight", a["AirV"].strip() + a["FltNum"].strip(),
                              a["StartAirp"].strip(), a["EndAirp"].strip(), name,
                              locators.get(a["AirV"].strip(), imported["recordLocator"])))
            for h in tables["tbHotelInfo"]:
                expected.add(("hotel", h["PropName"].strip(), name, h["ConfNum"].strip()))
            for c in tables["tbCarInfo"]:
                expected.add(("car", name, c["ConfNum"].strip()))
        self.assertEqual(found, expected)
        print("the extractor finds all %d reservations of %s in the received message"
              % (len(expected), BOOKING))

    # --- failures -------------------------------------------------------------------

    def test_failures_are_one_sentence_and_deliver_nothing(self):
        cases = [
            # (name, server options, [Mail] changes, mail options, password, status, words)
            ("wrong password", {}, {}, [], "not-the-password", 1,
             ["refused the login of agent", "Authentication credentials invalid"]),
            ("refused recipient", {"refuse": ["nobody@traveller.example.org"]}, {},
             ["--cc", "nobody@traveller.example.org"], PASSWORD, 1,
             ["refused a recipient", "Recipient address rejected"]),
            ("untrusted certificate", {}, {"CaFile": None}, [], PASSWORD, 1,
             ["certificate of the server 127.0.0.1:", "not trusted"]),
            ("certificate of another server", {"cert": None, "key": None}, {}, [], PASSWORD, 1,
             ["certificate of the server 127.0.0.1:", "not trusted"]),
            ("certificate for another name", {"cert": "misnamed"},
             {"CaFile": "misnamed"}, [], PASSWORD, 1,
             ["certificate of the server 127.0.0.1:", "made out to another name than 127.0.0.1"]),
            ("server stops answering", {"stall": True}, {"TimeoutSeconds": "3"}, [], PASSWORD,
             1, ["did not answer within 3 seconds"]),
            ("plain connection to another machine", {}, {"SmtpHost": "192.0.2.25",
                                                         "SmtpSecurity": "none"}, [],
             PASSWORD, 2, ["SmtpSecurity=none is allowed only for a server on this machine",
                           "192.0.2.25"]),
            ("unknown security", {}, {"SmtpSecurity": "ssl3"}, [], PASSWORD, 2,
             ["[Mail] SmtpSecurity=ssl3 is not starttls, tls or none"]),
            ("no recipient", {}, {}, ["--to", ""], PASSWORD, 2, ["mail needs --to"]),
            ("unknown option", {}, {}, ["--attach", "zip"], PASSWORD, 2,
             ["--attach: 'zip' is not html, pdf or none"]),
        ]
        for name, server_options, mail_keys, options, password, status, words in cases:
            with self.subTest(name), self.server(**self.with_other_cert(server_options)) as server:
                if mail_keys.get("CaFile") == "misnamed":
                    mail_keys = dict(mail_keys, CaFile=str(self.misnamed_cert))
                self.settings(server.port, **mail_keys)
                args = options if "--to" in options else ["--to", "lin@traveller.example.org",
                                                          *options]
                started = time.monotonic()
                code, _, err = self.mail(*args, password=password)
                self.assertEqual(code, status, err)
                for word in words:
                    self.assertIn(word, err)
                self.assertEqual(len([l for l in err.splitlines() if l.startswith("trov-cli:")]),
                                 1, err)
                self.assertNotIn(PASSWORD, err)
                self.assertEqual(server.received(), [])
                if "TimeoutSeconds" in mail_keys:
                    self.assertLess(time.monotonic() - started, 60)

    def with_other_cert(self, options):
        if options.get("cert") == "misnamed":
            return dict(options, cert=self.misnamed_cert, key=self.misnamed_key)
        if options.get("cert", 1) is None:
            return dict(options, cert=self.other_cert, key=self.other_cert.with_name("other-key.pem"))
        return options

    def test_unreadable_booking_sends_nothing(self):
        with self.server() as server:
            self.settings(server.port)
            code, _, err = self.mail("--to", "lin@traveller.example.org", pnr="ZZZZZZ")
            self.assertEqual(code, 1, err)
            self.assertIn("no booking was read", err)
            self.assertEqual(server.received(), [])

    def test_eml_writes_the_message_without_a_server(self):
        # No server at all: nothing is connected to when the message goes to a file.
        self.settings(9, SmtpHost="192.0.2.25")
        code, out, err = self.mail("--to", "lin@traveller.example.org", "--eml", "-")
        self.assertEqual(code, 0, err)
        message = email.message_from_bytes(out, policy=email.policy.default)
        self.assertEqual(message.get_content_type(), "multipart/mixed")
        self.assertEqual(str(message["Subject"]), "您的行程表")

    def test_password_is_never_shown(self):
        # A stalled server keeps trov-cli running while its command line is read.
        with self.server(stall=True) as server:
            self.settings(server.port, TimeoutSeconds="6")
            log = self.work / "host.log"
            process = self.mail("--to", "lin@traveller.example.org", "--log", str(log),
                                wait=False)
            listing = ""
            deadline = time.monotonic() + 30
            while process.poll() is None and time.monotonic() < deadline:
                listing += command_lines()
                time.sleep(0.5)
            out, err = process.communicate(timeout=60)
            self.assertEqual(process.returncode, 1, err)
            self.assertIn(str(self.cli), listing)  # the process was seen while it ran
            # The server's own process has the password in its environment only.
            self.assertNotIn(PASSWORD, listing)
            self.assertNotIn(PASSWORD.encode(), out + err)
            self.assertTrue(log.exists())
            self.assertNotIn(PASSWORD.encode(), log.read_bytes())
            self.assertNotIn(PASSWORD, (self.folder / "Trov.ini").read_text(encoding="utf-8"))


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build)
    try:
        unittest.main(argv=[sys.argv[0], "-v", *rest])
    finally:
        shutil.rmtree(DATA_HOME, ignore_errors=True)


if __name__ == "__main__":
    main()

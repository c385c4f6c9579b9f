#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for tests (aiosmtpd), on a free port.

    smtp_server.py --spool DIR [--cert PEM --key PEM [--implicit-tls]]
                   [--user NAME] [--refuse ADDR]... [--stall]

Prints "PORT <n>" on standard output once it listens, then serves until it is
terminated. With a certificate it offers STARTTLS and requires it before anything else
(or speaks TLS from the first byte with --implicit-tls); with a user it requires a
login (PLAIN or LOGIN) with the password of SMTP_TEST_PASSWORD (kept off the command
line, where ps shows it) and refuses any other credentials. Each accepted message is
written to the spool folder as N.eml, its envelope beside it as N.json
({"from": ..., "to": [...]}). --refuse ADDR refuses that recipient with 550; --stall
accepts the connection and the envelope and then never answers the message's data.

The module also offers SmtpServer, which starts the script and stops it again:

    with SmtpServer(spool, cert=..., key=..., user=..., password=...) as server:
        ... server.port ...
"""

import argparse
import asyncio
import json
import os
import signal
import ssl
import subprocess
import sys
from pathlib import Path


class Handler:
    def __init__(self, spool, refused, stall):
        self.spool = Path(spool)
        self.refused = {a.lower() for a in refused}
        self.stall = stall
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected: mailbox unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.stall:
            await asyncio.sleep(3600)
        self.count += 1
        base = self.spool / str(self.count)
        Path(str(base) + ".eml").write_bytes(envelope.original_content)
        Path(str(base) + ".json").write_text(
            json.dumps({"from": envelope.mail_from, "to": envelope.rcpt_tos}))
        return "250 2.0.0 Message accepted for delivery"


def make_authenticator(user, password):
    from aiosmtpd.smtp import AuthResult, LoginPassword

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)

    return authenticate


def serve(args):
    from aiosmtpd.smtp import SMTP

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler(args.spool, args.refuse, args.stall)
    options = dict(hostname="mail.test", ident="test SMTP server")
    if args.user:
        options.update(authenticator=make_authenticator(args.user,
                                                        os.environ["SMTP_TEST_PASSWORD"]),
                       auth_required=True,
                       # Over TLS from the first byte aiosmtpd does not know the connection
                       # is encrypted; it is, so the login may go.
                       auth_require_tls=bool(context) and not args.implicit_tls)
    if context and not args.implicit_tls:
        options.update(tls_context=context, require_starttls=True)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, loop=loop, **options), "127.0.0.1", 0,
        ssl=context if args.implicit_tls else None))
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()


class SmtpServer:
    """The script as a child process of a test; the spool folder must exist."""

    def __init__(self, spool, cert=None, key=None, user=None, password=None, refuse=(),
                 stall=False, implicit_tls=False):
        self.spool = Path(spool)
        self.args = [sys.executable, str(Path(__file__).resolve()), "--spool", str(spool)]
        if cert:
            self.args += ["--cert", str(cert), "--key", str(key)]
        if implicit_tls:
            self.args.append("--implicit-tls")
        self.env = dict(os.environ)
        if user:
            self.args += ["--user", user]
            self.env["SMTP_TEST_PASSWORD"] = password
        for address in refuse:
            self.args += ["--refuse", address]
        if stall:
            self.args.append("--stall")
        self.process = None
        self.port = None

    def __enter__(self):
        self.process = subprocess.Popen(self.args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=self.env)
        line = self.process.stdout.readline().decode()
        if not line.startswith("PORT "):
            self.process.kill()
            self.process.wait()
            raise RuntimeError("the test SMTP server did not start")
        self.port = int(line.split()[1])
        return self

    def __exit__(self, *exc):
        self.process.stdout.close()
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def received(self):
        """The accepted messages in order: (envelope dict, raw bytes)."""
        found = []
        n = 1
        while (self.spool / ("%d.eml" % n)).exists():
            found.append((json.loads((self.spool / ("%d.json" % n)).read_text()),
                          (self.spool / ("%d.eml" % n)).read_bytes()))
            n += 1
        return found


def make_certificate(folder, name="cert", names="IP:127.0.0.1,DNS:localhost"):
    """A self-signed certificate for names (127.0.0.1 and localhost unless told), made by
    openssl: (certificate, key) paths in folder."""
    cert = Path(folder) / (name + ".pem")
    key = Path(folder) / (name + "-key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                    "/CN=" + names.split(",")[0].split(":")[1], "-addext",
                    "subjectAltName=" + names,
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-keyout", str(key), "-out", str(cert)],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL)
    return cert, key


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--spool", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.spool, exist_ok=True)
    serve(args)


if __name__ == "__main__":
    main()

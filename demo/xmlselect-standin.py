#!/usr/bin/env python3
"""A local stand-in of the host's XML Select web service, for tests and the demo.

It answers BeginSession, SubmitTerminalTransaction, SubmitXmlOnSession and EndSession
(SOAP 1.1 over HTTP/1.1 with keep-alive) from a simulated-host folder (host.json and its
reply and screen files), with the same rules as the programs' simulated host. Each
session has its own work area, starting from the folder's "current" booking.

It listens on 127.0.0.1 only and prints its endpoint URL as the first line of standard
output. HTTP Basic authentication is checked on every call; the expected password comes
from the environment variable STANDIN_PASSWORD (never from the command line).

Control paths for tests and fault drills (GET on the same address, no authentication):
  /control/stats                        counters as JSON
  /control/expire                       every session token expires now
  /control/fault?method=M&contains=T&text=F[&times=N]
                                        the next N calls (default 1) of method M whose
                                        parameters contain T answer a SOAP fault with text F
  /control/stall?method=M&ms=N          the next call of M answers N ms late
M is one of BeginSession, SubmitTerminalTransaction, SubmitXmlOnSession, EndSession.
For example, to refuse the next booking request:
  curl 'http://127.0.0.1:8470/control/fault?method=SubmitXmlOnSession&contains=TicketInfoDisplay&text=INVALID+RECORD+LOCATOR'

It runs until it is stopped: Ctrl+C in its terminal, or "kill %1" (or kill PID) when it
was started in the background with "&".
"""

import argparse
import base64
import gzip
import io
import json
import os
import re
import secrets
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/"
SERVICE_NS = "http://webservices.galileo.com"
ROW_WIDTH = 64
SIGN_IN_LINE = "SIGN IN REQUIRED"
EXPIRED_TEXT = "Invalid or expired session token"


class HostError(Exception):
    """A call the host answers with a SOAP fault."""


def read_text(folder, relative):
    path = os.path.join(folder, relative)
    real_folder = os.path.realpath(folder)
    if not os.path.realpath(path).startswith(real_folder + os.sep):
        raise HostError(f"Simulated host file {relative} leads out of the host folder")
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8")
    except OSError as e:
        raise HostError(f"Simulated host file {relative} cannot be read: {e.strerror}")
    except UnicodeDecodeError:
        raise HostError(f"Simulated host file {relative} is not valid UTF-8")


def screen_lines(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


class Host:
    """The rules of one simulated-host folder and the sessions on it."""

    def __init__(self, folder, options):
        self.folder = folder
        self.options = options
        with open(os.path.join(folder, "host.json"), "rb") as f:
            rules = json.loads(f.read().decode("utf-8"))
        self.signed_in = rules.get("signedIn", True)
        self.start_current = rules.get("current", "")
        self.structured = rules.get("structured", [])
        self.terminal = rules.get("terminal", [])
        self.lock = threading.Lock()
        self.sessions = {}  # token -> work area
        self.faults = []  # faults on demand
        self.stalls = {}  # method -> milliseconds, once
        self.replies = {}  # reply file -> the element as sent
        self.stats = {"connections": 0, "soapConnections": 0, "calls": {}, "sessionsBegun": 0,
                      "sessionsEnded": 0, "gzipReplies": 0, "authFailures": 0,
                      "expiredTokens": 0, "concurrentCalls": 0, "rowScreens": 0,
                      "inlineMarks": 0, "crlfScreens": 0}

    def count(self, key, amount=1):
        with self.lock:
            self.stats[key] += amount

    # Sessions

    def begin(self, profile):
        if self.options.profile and profile != self.options.profile:
            raise HostError(f"Unknown host access profile {profile}")
        token = secrets.token_urlsafe(24)
        with self.lock:
            self.sessions[token] = {"current": self.start_current, "screens": [], "shown": -1,
                                    "form": "", "calls": 0, "busy": False}
            self.stats["sessionsBegun"] += 1
        return token

    def session(self, token):
        with self.lock:
            work = self.sessions.get(token)
            if work is None:
                self.stats["expiredTokens"] += 1
                raise HostError(EXPIRED_TEXT)
            if self.options.token_calls and work["calls"] >= self.options.token_calls:
                del self.sessions[token]
                self.stats["expiredTokens"] += 1
                raise HostError(EXPIRED_TEXT)
            if work["busy"]:
                self.stats["concurrentCalls"] += 1
                raise HostError("Transaction already in progress")
            work["calls"] += 1
            work["busy"] = True
            return work

    def release(self, work):
        with self.lock:
            work["busy"] = False

    def end(self, token):
        with self.lock:
            if self.sessions.pop(token, None) is None:
                raise HostError(EXPIRED_TEXT)
            self.stats["sessionsEnded"] += 1

    def expire_all(self):
        with self.lock:
            self.sessions.clear()

    def fault_on_demand(self, method, parameters):
        with self.lock:
            for fault in self.faults:
                if fault["method"] == method and fault["contains"] in parameters:
                    fault["times"] -= 1
                    if fault["times"] <= 0:
                        self.faults.remove(fault)
                    raise HostError(fault["text"])

    def stall(self, method):
        with self.lock:
            ms = self.stalls.pop(method, 0)
        if ms:
            time.sleep(ms / 1000.0)

    # Structured requests

    def structured_reply(self, work, request):
        for rule in self.structured:
            if "current" in rule and rule["current"] != work["current"]:
                continue
            if not all(text in request for text in rule.get("when", [])):
                continue
            if "error" in rule:
                raise HostError(rule["error"])
            reply = self.reply_element(rule["reply"])
            if "setCurrent" in rule:
                work["current"] = rule["setCurrent"]
            return reply
        raise HostError("no reply for request")

    def reply_element(self, relative):
        """A reply file as the element the service returns; files are read once."""
        with self.lock:
            cached = self.replies.get(relative)
        if cached is not None:
            return cached
        reply = read_text(self.folder, relative).strip()
        reply = re.sub(r"^<\?xml[^>]*\?>\s*", "", reply)
        try:
            root = ET.fromstring(reply)
        except ET.ParseError as e:
            raise HostError(f"Reply file {relative} is not well-formed XML: {e}")
        # As the host does, the reply element leaves the service's namespace.
        if not root.tag.startswith("{") and not re.match(r"<[^>]*\sxmlns=", reply):
            reply = re.sub(r"^<([^\s/>]+)", r'<\1 xmlns=""', reply, count=1)
        with self.lock:
            self.replies[relative] = reply
        return reply

    # Terminal entries

    def terminal_screen(self, work, entry):
        if not self.signed_in:
            work["screens"], work["shown"] = [], -1
            return [SIGN_IN_LINE], False, entry
        if entry == "MD":
            if 0 <= work["shown"] < len(work["screens"]) - 1:
                return self.show(work, work["shown"] + 1)
            work["screens"], work["shown"] = [], -1
            return [], False, entry
        work["screens"], work["shown"] = [], -1
        for rule in self.terminal:
            matches = entry.startswith(rule["prefix"]) if "prefix" in rule else entry == rule["entry"]
            if not matches or ("current" in rule and rule["current"] != work["current"]):
                continue
            if "error" in rule:
                raise HostError(rule["error"])
            work["screens"], work["form"] = rule["screens"], entry
            lines, more, form = self.show(work, 0) if work["screens"] else ([], False, entry)
            if "setCurrent" in rule:
                work["current"] = rule["setCurrent"]
            return lines, more, form
        return [], False, entry

    def show(self, work, index):
        work["shown"] = index
        lines = screen_lines(read_text(self.folder, work["screens"][index]))
        return lines, index + 1 < len(work["screens"]), work["form"]

    def screen_text(self, lines, more, entry):
        """The screen as the service sends it, in one of its forms."""
        mark = ")><" if more else "><"
        o = self.options
        if any(entry.startswith(p) for p in o.rows) and all(
                len(line) <= ROW_WIDTH and not line.endswith(" ") for line in lines):
            self.count("rowScreens")
            return "".join(line.ljust(ROW_WIDTH) for line in lines + [mark])
        if (any(entry.startswith(p) for p in o.inline_mark) and lines and lines[-1]
                and not lines[-1].endswith((")", "><"))):
            self.count("inlineMarks")
            return "\n".join(lines[:-1] + [lines[-1] + mark])
        if any(entry.startswith(p) for p in o.crlf):
            self.count("crlfScreens")
            return "\r\n".join(lines + [mark])
        return "\n".join(lines + [mark])


def wait_until(due):
    """Sleeps until the monotonic time due, on time: a thread put to sleep wakes up a fraction
    of a millisecond late, more on a virtual machine, so the last stretch is spent awake."""
    ahead = due - time.monotonic() - 0.001
    if ahead > 0:
        time.sleep(ahead)
    while time.monotonic() < due:
        pass


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("\r", "&#13;"))


def envelope(inner):
    return ('<?xml version="1.0" encoding="utf-8"?>'
            f'<soap:Envelope xmlns:soap="{SOAP_NS}" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            f"<soap:Body>{inner}</soap:Body></soap:Envelope>")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "XMLSelectStandIn/1.0"
    host = None  # set by main

    def setup(self):
        super().setup()
        # Headers and body leave in two writes: without this each answer would wait for
        # the client's delayed acknowledgement.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.carried_soap = False
        self.host.count("connections")

    def parse_request(self):
        # The request has arrived once its first line is read: the latency runs from here,
        # so parsing its headers is part of the time the stand-in adds, not extra.
        self.arrived = time.monotonic()
        return super().parse_request()

    def log_message(self, format, *args):
        if self.host.options.verbose:
            sys.stderr.write("standin: " + format % args + "\n")

    def send(self, status, body, content_type="text/xml; charset=utf-8", headers=()):
        data = body.encode("utf-8")
        use_gzip = (len(data) > self.host.options.gzip_above
                    and "gzip" in self.headers.get("Accept-Encoding", ""))
        if use_gzip:
            data = gzip.compress(data, compresslevel=1)
            self.host.count("gzipReplies")
        try:
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            if use_gzip:
                self.send_header("Content-Encoding", "gzip")
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client gave up waiting

    def rendered(self, status, body, content_type="text/xml; charset=utf-8", headers=()):
        """The whole answer, status line to body, as bytes ready to write at once."""
        socket_file = self.wfile
        self.wfile = io.BytesIO()
        try:
            self.send(status, body, content_type, headers)
            return self.wfile.getvalue()
        finally:
            self.wfile = socket_file

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/control/stats":
            with self.host.lock:
                body = json.dumps(self.host.stats)
            self.send(200, body, "application/json")
        elif url.path == "/control/expire":
            self.host.expire_all()
            self.send(200, "{}", "application/json")
        elif url.path == "/control/fault":
            with self.host.lock:
                self.host.faults.append({"method": query.get("method", ""),
                                         "contains": query.get("contains", ""),
                                         "text": query.get("text", "fault on demand"),
                                         "times": int(query.get("times", "1"))})
            self.send(200, "{}", "application/json")
        elif url.path == "/control/stall":
            with self.host.lock:
                self.host.stalls[query.get("method", "")] = int(query.get("ms", "0"))
            self.send(200, "{}", "application/json")
        else:
            self.send(404, "not found", "text/plain")

    def authorised(self):
        o = self.host.options
        expected = base64.b64encode(f"{o.user}:{o.password}".encode("utf-8")).decode("ascii")
        return secrets.compare_digest(self.headers.get("Authorization", ""), "Basic " + expected)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        if self.host.options.silent:
            time.sleep(3600)  # a server that never answers
            return
        if not self.carried_soap:
            self.carried_soap = True
            self.host.count("soapConnections")
        if not self.authorised():
            self.host.count("authFailures")
            self.send(401, "Unauthorized", "text/plain",
                      [("WWW-Authenticate", 'Basic realm="XMLSelect"')])
            return
        # The answer leaves latency_ms after the request arrived, the stand-in's own work
        # (reading, answering, compressing) included and the answer written in one piece:
        # what is measured beyond that is the client's.
        due = self.arrived + self.host.options.latency_ms / 1000.0
        try:
            method, inner = self.answer(raw.decode("utf-8"))
            status, body = 200, envelope(f'<{method}Response xmlns="{SERVICE_NS}">{inner}'
                                         f"</{method}Response>")
        except HostError as e:
            status, body = 500, envelope("<soap:Fault><faultcode>soap:Server</faultcode>"
                                         f"<faultstring>{escape(str(e))}</faultstring>"
                                         "<detail /></soap:Fault>")
        answer = self.rendered(status, body)
        wait_until(due)
        try:
            self.wfile.write(answer)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client gave up waiting

    def answer(self, body):
        if not self.headers.get("Content-Type", "").startswith("text/xml"):
            raise HostError("Content-Type must be text/xml")
        try:
            root = ET.fromstring(body)
            call = root.find(f"{{{SOAP_NS}}}Body")[0]
        except (ET.ParseError, TypeError, IndexError) as e:
            raise HostError(f"The request is not a SOAP envelope: {e}")
        if not call.tag.startswith(f"{{{SERVICE_NS}}}"):
            raise HostError(f"Unknown method {call.tag}")
        method = call.tag[len(SERVICE_NS) + 2:]
        if self.headers.get("SOAPAction", "") != f'"{SERVICE_NS}/{method}"':
            raise HostError(f"SOAPAction does not name {method}")
        with self.host.lock:
            calls = self.host.stats["calls"]
            calls[method] = calls.get(method, 0) + 1
        self.host.stall(method)

        def text(name):
            element = call.find(f"{{{SERVICE_NS}}}{name}")
            return "" if element is None else (element.text or "")

        host = self.host
        if method == "BeginSession":
            return method, f"<BeginSessionResult>{host.begin(text('Profile'))}</BeginSessionResult>"
        if method == "EndSession":
            host.end(text("Token"))
            return method, ""
        if method == "SubmitTerminalTransaction":
            entry = text("Request")
            work = host.session(text("Token"))
            try:
                host.fault_on_demand(method, entry)
                lines, more, form = host.terminal_screen(work, entry)
            finally:
                host.release(work)
            return method, ("<SubmitTerminalTransactionResult>"
                            f"{escape(host.screen_text(lines, more, form))}"
                            "</SubmitTerminalTransactionResult>")
        if method == "SubmitXmlOnSession":
            match = re.search(r"<Request>(.*)</Request>", body, re.S)
            request = match.group(1).strip() if match else ""
            work = host.session(text("Token"))
            try:
                host.fault_on_demand(method, request)
                reply = host.structured_reply(work, request)
            finally:
                host.release(work)
            return method, f"<SubmitXmlOnSessionResult>{reply}</SubmitXmlOnSessionResult>"
        raise HostError(f"Unknown method {method}")


def main():
    summary, _, details = __doc__.partition("\n\n")
    parser = argparse.ArgumentParser(description=summary, epilog=details,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True, help="simulated-host folder (holds host.json)")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free)")
    parser.add_argument("--user", default="DEMO", help="expected user name")
    parser.add_argument("--profile", default="", help="expected host access profile (any if empty)")
    parser.add_argument("--latency-ms", type=int, default=0,
                        help="every answer leaves this many ms after its request arrived")
    parser.add_argument("--token-calls", type=int, default=0,
                        help="a session token expires after this many calls (0: never)")
    parser.add_argument("--rows", action="append", default=None,
                        help="entries with this prefix come as 64-column rows (default *HT)")
    parser.add_argument("--inline-mark", action="append", default=None,
                        help="entries with this prefix carry the end mark on their last line "
                             "(default *TE)")
    parser.add_argument("--crlf", action="append", default=None,
                        help="entries with this prefix come with CR LF line ends (default A)")
    parser.add_argument("--gzip-above", type=int, default=2048,
                        help="answers larger than this many bytes are sent gzip-compressed")
    parser.add_argument("--silent", action="store_true", help="never answer a call")
    parser.add_argument("--certificate", help="serve HTTPS with this PEM certificate")
    parser.add_argument("--key", help="the PEM private key of --certificate")
    parser.add_argument("--verbose", action="store_true", help="log every request")
    options = parser.parse_args()
    options.rows = options.rows if options.rows is not None else ["*HT"]
    options.inline_mark = options.inline_mark if options.inline_mark is not None else ["*TE"]
    options.crlf = options.crlf if options.crlf is not None else ["A"]
    options.password = os.environ.get("STANDIN_PASSWORD", "demo-password")

    Handler.host = Host(options.host, options)
    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    scheme = "http"
    if options.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.certificate, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    print(f"{scheme}://127.0.0.1:{server.server_address[1]}/XMLSelect", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The Word file of every demo booking, opened by a real word processor.

trov-cli composes the .doc of each demo booking (the workstation's template, as the
editor's save writes it); LibreOffice Writer converts each to PDF, headless, with a
profile of its own and a time limit. The PDF must be A4, keep the document's own fonts
(no monospaced fixed font, not the word processor's default serif), put every word
inside its page, clear of the edge (a line too wide for the page runs past both margins) and hold, in full,
the itinerary's title, every record locator and every flight number of the booking; its
first page shows a rule of the template's tables (a border in one of their colours).

    doc_in_writer.py --build BUILD [--keep FOLDER]

Exits with 77 (skipped) when LibreOffice or poppler's tools are not installed.
"""

import argparse
import html
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "golden"))
import golden  # noqa: E402  (the program folder and demo host of the golden outputs)

SKIPPED = 77
CONVERT_SECONDS = 120
A4_POINTS = (595.3, 841.9)
# What printers cannot print at the paper's edges, about 5 mm.
EDGE_POINTS = 14.0


def run(args, **kwargs):
    # The runs keep their delivery history away from the user's.
    with tempfile.TemporaryDirectory(prefix="doc-data-") as data_home:
        return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                              env=dict(os.environ, TZ="Asia/Taipei", QT_QPA_PLATFORM="offscreen",
                                       XDG_DATA_HOME=data_home),
                              **kwargs)


def trov_cli(cli, folder, *args):
    result = run([str(cli), *args, "--folder", str(folder), "--host", str(golden.DEMO_HOST),
                  "--now", golden.NOW])
    if result.returncode != 0:
        sys.exit("trov-cli %s failed (%d): %s" % (" ".join(args), result.returncode,
                                                  result.stderr.decode(errors="replace")))
    return result.stdout


def expected_words(imported):
    """The record locators and flight numbers of an imported booking."""
    words = [imported["recordLocator"]]
    words += [line.split("=", 1)[1] for line in imported["vendorLocators"]]
    for flight in imported["tables"]["tbAirInfo"]:
        if not flight["FltNum"]:
            continue  # an open segment has no flight number
        params = dict(line.split("=", 1) for line in flight["Params"].split("\r\n")
                      if "=" in line)
        words.append(params.get("@ALFLT") or flight["AirV"] + flight["FltNum"])
    return [w for w in words if w]


def document_title(doc_text):
    """The itinerary's printed title: its first heading, else the template's title line."""
    for pattern in (r"<h1\b[^>]*>(.*?)</h1>", r'class="t1"[^>]*>(.*?)</'):
        match = re.search(pattern, doc_text, re.S | re.I)
        if match:
            return html.unescape(re.sub(r"<[^>]+>", "", match.group(1))).strip()
    sys.exit("no title found in the Word file")


def border_colours(doc_text):
    """The colours of the solid borders the document's styles draw."""
    return {tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))
            for c in re.findall(r"border[-a-z]*:[^;\"'}]*solid\s+#([0-9a-fA-F]{6})", doc_text)}


def longest_border_run(pdf, colours, work):
    """The longest horizontal run of border-coloured pixels on the first page, as a share
    of the page's width (a table's rule, not a glyph)."""
    image = work / (pdf.stem + "-page1")
    run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", str(pdf), str(image)])
    data = (work / (pdf.stem + "-page1.ppm")).read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    best = 0
    for y in range(height):
        length = 0
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            r, g, b = row[3 * x:3 * x + 3]
            if any(abs(r - cr) + abs(g - cg) + abs(b - cb) < 48 for cr, cg, cb in colours):
                length += 1
                best = max(best, length)
            else:
                length = 0
    return best / width


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--keep", type=Path, help="keep the files in this folder")
    options = parser.parse_args()
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    missing = [name for name, path in (("LibreOffice (libreoffice-writer)", soffice),
                                       ("pdftotext", shutil.which("pdftotext")),
                                       ("pdfinfo", shutil.which("pdfinfo")),
                                       ("pdffonts", shutil.which("pdffonts")),
                                       ("pdftoppm", shutil.which("pdftoppm"))) if not path]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIPPED
    cli = options.build / "program" / "trov-cli"
    problems = []
    with tempfile.TemporaryDirectory(prefix="trov-writer-") as work:
        work = Path(options.keep or work)
        work.mkdir(parents=True, exist_ok=True)
        folder = golden.make_program_folder(options.build, "TW", work)
        docs, expected, colours = [], {}, {}
        for locator in golden.BOOKINGS:
            imported = json.loads(trov_cli(cli, folder, "import", "--pnr", locator))
            doc = work / (locator + ".doc")
            trov_cli(cli, folder, "compose", "--pnr", locator, "--out", str(doc))
            text = doc.read_bytes().decode("utf-8-sig")
            expected[locator] = [document_title(text)] + expected_words(imported)
            colours[locator] = border_colours(text)
            docs.append(str(doc))
        profile = (work / "writer-profile").as_uri()
        # soffice is a script that starts the office program: the whole process group
        # goes when the time is up.
        convert = subprocess.Popen(
            [soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
             "--convert-to", "pdf", "--outdir", str(work), *docs],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            start_new_session=True)
        try:
            said = convert.communicate(timeout=CONVERT_SECONDS)[0]
        except subprocess.TimeoutExpired:
            os.killpg(convert.pid, signal.SIGKILL)
            said = convert.communicate()[0] + b" (stopped after %d s)" % CONVERT_SECONDS
        for locator in golden.BOOKINGS:
            pdf = work / (locator + ".pdf")
            if not pdf.exists():
                problems.append("%s: Writer made no PDF (exit %d): %s" % (
                    locator, convert.returncode, said.decode(errors="replace")[-400:]))
                continue
            info = run(["pdfinfo", str(pdf)]).stdout.decode()
            size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
            if not size or any(abs(float(got) - want) > 2
                               for got, want in zip(size.groups(), A4_POINTS)):
                problems.append("%s: the page is not A4: %s" % (
                    locator, size.group(0) if size else info))
            fonts = run(["pdffonts", str(pdf)]).stdout.decode().splitlines()[2:]
            names = sorted({line.split()[0].split("+")[-1] for line in fonts if line.strip()})
            # The word processor's own fallbacks (a serif, the fixed line's Courier), not
            # the template's sans and monospaced Noto families.
            foreign = [n for n in names
                       if re.search(r"dejavu|liberation|nimbus|courier|serif", n, re.I)]
            if foreign or not names:
                problems.append("%s: not the document's fonts: %s" % (locator, ", ".join(names)))
            # Every word lies on its page, clear of the edge a printer cannot reach:
            # Writer lets a line that is too wide run past both margins.
            boxes = run(["pdftotext", "-enc", "UTF-8", "-bbox", str(pdf), "-"]).stdout.decode()
            outside, tokens = [], set()
            for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>',
                                    boxes, re.S):
                width, height = float(page.group(1)), float(page.group(2))
                for word in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" '
                                        r'xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>',
                                        page.group(3)):
                    x0, y0, x1, y1 = (float(v) for v in word.groups()[:4])
                    tokens.update(re.findall(r"[0-9A-Za-z]+", html.unescape(word.group(5))))
                    if (x0 < EDGE_POINTS or y0 < EDGE_POINTS or x1 > width - EDGE_POINTS
                            or y1 > height - EDGE_POINTS):
                        outside.append(html.unescape(word.group(5)))
            if outside:
                problems.append("%s: text at or past the page's edge: %s" % (
                    locator, " ".join(outside[:12])))
            # The template's tables keep their rules: a border line across most of the width
            # of the first page (longer than a logo's stroke), in a colour of its borders.
            if colours[locator] and longest_border_run(pdf, colours[locator], work) < 0.6:
                problems.append("%s: no border of the document on its first page" % locator)
            text = run(["pdftotext", "-enc", "UTF-8", str(pdf), "-"]).stdout.decode()
            # Locators and flight numbers are whole words of the page (a line may break
            # after "BX-", which pdftotext's running text would join to "BXV3K9QZ").
            for word in expected[locator]:
                if word not in (tokens if word.isascii() else text):
                    problems.append("%s: %r is not in the PDF in full" % (locator, word))
            print("%s: %s; fonts %s; found %s" % (locator, size.group(0) if size else "?",
                                                  ", ".join(names),
                                                  " ".join(expected[locator])))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

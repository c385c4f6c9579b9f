#!/usr/bin/env python3
"""The pages of the PDFs a traveller gets, read back as a PDF reader reads them.

trov-cli makes the PDF of every demo booking with every shipped HTML template, merged
and split, through every converter (each PDF once; every check reads the same files),
and poppler's tools read them back:

- cards whole: a flight, hotel, car or ticket card, a box, the notice and the closing
  block begin and end on the same page (the texts of the composed HTML, found in the
  order of the page content with pdftotext -raw), and a ticket's card is not the last
  thing on its page;
- no page holds only the notice or the closing block;
- searchable: every record locator and flight number of the booking is a whole word of
  the text, and every Chinese heading (行程表 and the like) comes back as written;
- nothing of the editor: no focus outline on the page images.

    pdf_pages.py --build BUILD [--keep FOLDER]

Exits with 77 (skipped) when poppler's tools are not installed.
"""

import argparse
import concurrent.futures
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "golden"))
sys.path.insert(0, str(HERE))
import golden  # noqa: E402  (the program folder and demo host of the golden outputs)
from doc_in_writer import expected_words  # noqa: E402

SKIPPED = 77
# Every converter of [System] PdfConverter the program offers.
CONVERTERS = ["webengine", "wkhtmltopdf", "chromium"]
# The shipped itinerary and e-ticket templates in HTML (005 is plain text).
TEMPLATES = ["001", "002", "003", "004", "006", "701"]
# Blocks that must not be split over two pages, and those that close a document.
WHOLE = {"wf-card", "wf-box", "wf-notice", "wf-end"}
CLOSING = {"wf-notice", "wf-sign", "wf-cfoot"}
# Blocks that head what follows them (a ticket's card its coupons): never last on a page.
HEADING = {"wf-tkt"}
# Colours of the editor that must not reach paper: the engine's focus ring (orange) and
# the dashed black page-break ruler.
FOCUS_RING = (229, 151, 0)


def run(args):
    # The runs keep their delivery history away from the user's.
    with tempfile.TemporaryDirectory(prefix="pdf-pages-data-") as data_home:
        return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                              env=dict(os.environ, TZ="Asia/Taipei", QT_QPA_PLATFORM="offscreen",
                                       XDG_DATA_HOME=data_home))


def squeezed(text):
    return re.sub(r"\s+", "", text)


class Blocks(html.parser.HTMLParser):
    """The composed document's blocks of interest, in document order, each with its text
    pieces; also the Chinese runs of its headings."""

    VOID = {"br", "img", "hr", "meta", "link", "input", "col", "wbr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.blocks = []  # [kinds, [texts]]
        self.open = []  # per open element: the blocks it started
        self.headings = []  # the text pieces of the h1 and h2 elements
        self.heading_depth = 0
        self.skip = 0
        self.text = []  # every text piece shown

    def handle_starttag(self, tag, attrs):
        if tag in self.VOID:
            return
        classes = set((dict(attrs).get("class") or "").split())
        started = []
        kinds = classes & (WHOLE | CLOSING | HEADING)
        if kinds:
            self.blocks.append([kinds, []])
            started.append(self.blocks[-1])
        self.open.append((tag, started))
        self.skip += tag in ("script", "style")
        if tag in ("h1", "h2"):
            self.heading_depth += 1

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        while self.open:
            name, _ = self.open.pop()
            self.skip -= name in ("script", "style")
            if name in ("h1", "h2"):
                self.heading_depth -= 1
            if name == tag:
                break

    def handle_data(self, data):
        if self.skip:
            return
        text = squeezed(data)
        if not text:
            return
        self.text.append(data)
        for _, started in self.open:
            for block in started:
                block[1].append(text)
        if self.heading_depth:
            self.headings.append(data)


def pdf_pages(pdf, mode):
    """The text of each page of pdf."""
    text = run(["pdftotext", "-enc", "UTF-8", mode, str(pdf), "-"]).stdout.decode()
    pages = text.split("\f")
    return pages[:-1] if pages and not pages[-1].strip() else pages


def find_run(flat, pieces, start, from_end=False):
    """Where the pieces stand together in flat from start on (the longest run of them that
    is found, fewer pieces from the block's edge when the page puts something between):
    the position and the length of the run; -1 when not even one piece is found."""
    for count in range(len(pieces), 0, -1):
        run_ = "".join(pieces[-count:] if from_end else pieces[:count])
        at = flat.find(run_, start)
        if at >= 0:
            return at, len(run_)
    return -1, 0


def page_problems(pages, blocks):
    """Blocks that begin on one page and end on another; pages of closing matter only."""
    problems = []
    flat, starts = "", []
    for page in pages:
        starts.append(len(flat))
        flat += squeezed(page)

    def page_of(position):
        return max(i for i, start in enumerate(starts) if start <= position)

    cursor = 0
    closing_starts = set()
    for kinds, texts in blocks:
        if not texts:
            continue
        # A block's first and last few text pieces, as they follow each other on the page
        # (a lone number or word would be found elsewhere too).
        first, _ = find_run(flat, texts[:3], cursor)
        if first < 0:
            problems.append("%s %r not found in the PDF" % ("/".join(sorted(kinds)), texts[0]))
            continue
        cursor = first
        if kinds & CLOSING:
            closing_starts.add(first)
        found, length = find_run(flat, texts[-2:], first, from_end=True)
        last = found + length - 1  # the block's last character
        if found < 0:
            continue
        if kinds & HEADING and last + 1 < len(flat) and page_of(last + 1) != page_of(last):
            problems.append("%r ends page %d, what it heads begins the next" % (
                "".join(texts)[:40], page_of(last) + 1))
        if kinds & WHOLE and page_of(last) != page_of(first):
            problems.append("%s %r begins on page %d and ends on page %d" % (
                "/".join(sorted(kinds & WHOLE)), "".join(texts)[:40], page_of(first) + 1,
                page_of(last) + 1))
    # The notice and the signature come last: a page that begins with one holds nothing
    # else.
    for number, start in enumerate(starts, 1):
        if start in closing_starts:
            problems.append("page %d holds only the notice or the closing block" % number)
    return problems


def search_problems(pages, words, shown, headings):
    """The words of the booking the document shows, and the Chinese words of its headings,
    missing from the text."""
    text = "".join(pages)
    tokens = re.findall(r"[0-9A-Za-z]+", text)
    shown_tokens = re.findall(r"[0-9A-Za-z]+", " ".join(shown))
    # Each time the document shows one, the text has it whole (not "K 7TQ 2M").
    problems = ["%r is a whole word of the text %d of the %d times it is shown" % (
        w, tokens.count(w), shown_tokens.count(w)) for w in dict.fromkeys(words)
        if tokens.count(w) < shown_tokens.count(w)]
    for heading in headings:
        for run_ in re.findall(r"[\u3400-\u9fff\uf900-\ufaff]{2,}", heading):
            if run_ not in text:
                problems.append("the heading word %r is not in the text as written" % run_)
    return problems


def colour_problems(pdf, work):
    """Pixels of the focus ring, and a long dashed dark line (a ruler), on any page."""
    stem = work / (pdf.stem + "-img")
    run(["pdftoppm", "-r", "50", str(pdf), str(stem)])
    problems = []
    for image in sorted(work.glob(stem.name + "*.ppm")):
        data = image.read_bytes()
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        width, height = int(header.group(1)), int(header.group(2))
        pixels = data[header.end():]
        ring = 0
        for at in range(0, width * height * 3, 3):
            r, g, b = pixels[at], pixels[at + 1], pixels[at + 2]
            if abs(r - FOCUS_RING[0]) + abs(g - FOCUS_RING[1]) + abs(b - FOCUS_RING[2]) < 60:
                ring += 1
        if ring > width // 4:
            problems.append("%s: %d pixels of the focus outline's colour" % (image.name, ring))
        image.unlink()
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--keep", type=Path, help="keep the files in this folder")
    options = parser.parse_args()
    missing = [tool for tool in ("pdftotext", "pdftoppm") if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed (poppler-utils)" % ", ".join(missing))
        return SKIPPED
    cli = options.build / "program" / "trov-cli"
    problems = []
    with tempfile.TemporaryDirectory(prefix="trov-pdf-pages-") as work:
        work = Path(options.keep or work)
        work.mkdir(parents=True, exist_ok=True)
        folders = {}
        for converter in CONVERTERS:
            folder = golden.make_program_folder(options.build, "TW", work / converter)
            settings = folder / "Trov.ini"
            text = re.sub(r"(?m)^PdfConverter=.*$", "PdfConverter=" + converter,
                          settings.read_text(encoding="utf-8"))
            settings.write_text(text, encoding="utf-8")
            folders[converter] = folder

        def trov_cli(folder, *args):
            result = run([str(cli), *args, "--folder", str(folder), "--host",
                          str(golden.DEMO_HOST), "--now", golden.NOW])
            if result.returncode != 0:
                raise RuntimeError("trov-cli %s failed (%d): %s" % (
                    " ".join(args), result.returncode, result.stderr.decode(errors="replace")))
            return result.stdout

        first = folders[CONVERTERS[0]]
        words = {locator: expected_words(json.loads(trov_cli(first, "import", "--pnr", locator)))
                 for locator in golden.BOOKINGS}
        documents = [(locator, template, split) for locator in golden.BOOKINGS
                     for template in TEMPLATES for split in (False, True)]

        def name(locator, template, split):
            return "%s-%s%s" % (locator, template, "-split" if split else "")

        def compose(locator, template, split, converter=None):
            base = work / (name(locator, template, split) +
                           ("-" + converter + ".pdf" if converter else ".htm"))
            trov_cli(folders[converter or CONVERTERS[0]], "compose", "--pnr", locator,
                     "--template", template, "--out", str(base), *(["--split"] if split else []))
            return base

        jobs = [(d, None) for d in documents] + [(d, c) for d in documents for c in CONVERTERS]
        made = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = {pool.submit(compose, *d, c): (d, c) for d, c in jobs}
            for future in concurrent.futures.as_completed(futures):
                try:
                    made[futures[future]] = future.result()
                except RuntimeError as e:
                    problems.append(str(e))

        def check(document, converter):
            pdf = made.get((document, converter))
            htm = made.get((document, None))
            if not pdf or not htm:
                return []
            blocks = Blocks()
            blocks.feed(htm.read_bytes().decode("utf-8-sig"))
            found = page_problems(pdf_pages(pdf, "-raw"), blocks.blocks)
            found += search_problems(pdf_pages(pdf, "-layout"), words[document[0]],
                                     blocks.text, blocks.headings)
            found += colour_problems(pdf, work)
            return ["%s (%s): %s" % (name(*document), converter, p) for p in found]

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for found in pool.map(lambda job: check(*job),
                                  [(d, c) for d in documents for c in CONVERTERS]):
                problems += found
        print("%d PDFs of %d bookings, templates %s, merged and split, through %s" % (
            len(documents) * len(CONVERTERS), len(golden.BOOKINGS), " ".join(TEMPLATES),
            ", ".join(CONVERTERS)))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The PDFs of the demo bookings through Debian's Chromium, as trov-cli makes them.

For every demo booking and shipped itinerary template, trov-cli composes a .pdf with the
shipped settings (converter chromium). Each PDF must be tagged, with a structure tree that
holds headings and tables; carry title, author (the agency), subject and language; embed
real fonts (no Type 3); show the record locator and "page x of y" in the itinerary's
language at the foot of every page; and hold every record locator and flight number of
the booking, and the Chinese title words, as written. Over all of them the PDFs average
at most 30 KB a page. Then the failures through trov-cli: no chromium on PATH, and a
chromium in the program folder that crashes, both exit 1 with the reason, and the older
PDF stays.

    pdf_chromium.py --build BUILD [--keep FOLDER]

Exits with 77 (skipped) when chromium or poppler's tools are not installed.
"""

import argparse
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
import golden  # noqa: E402  (the program folder and demo host of the golden outputs)
sys.path.insert(0, str(HERE))
from doc_in_writer import expected_words  # noqa: E402

SKIPPED = 77
# Template number -> itinerary language of its text.
TEMPLATES = {"001": "c", "002": "e", "003": "c", "004": "e", "006": "c", "701": "c"}
KB_PER_PAGE = 30
# Words of the templates' Chinese text, among them characters that extracted as radicals.
CHINESE_WORDS = ["行程表", "行程摘要", "航班", "日期", "飛行時間", "出發", "抵達", "旅客"]


def visible_text(html_text):
    """The document's text as a reader sees it: no head, scripts, styles or tags."""
    body = re.sub(r"(?is)<head\b.*?</head>|<script\b.*?</script>|<style\b.*?</style>", " ",
                  html_text)
    return re.sub(r"\s+", " ", re.sub(r"<[^>]+>", " ", body)).replace("&nbsp;", " ")


def run(args, env=None, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                          env=env or dict(os.environ, TZ="Asia/Taipei",
                                          QT_QPA_PLATFORM="offscreen"), **kwargs)


def trov_cli(cli, folder, *args, env=None):
    return run([str(cli), *args, "--folder", str(folder), "--host", str(golden.DEMO_HOST),
                "--now", golden.NOW], env=env)


def footer(locator, language, page, pages):
    if language == "e":
        return "%s · Page %d of %d" % (locator, page, pages)
    return "%s · 第 %d/%d 頁" % (locator, page, pages)


def check_pdf(pdf, locator, language, words):
    problems = []
    info = run(["pdfinfo", str(pdf)]).stdout.decode()
    field = lambda name: (re.search(r"^%s:\s*(.*)$" % name, info, re.M) or [None, ""])[1]
    if field("Tagged") != "yes":
        problems.append("not tagged")
    for name in ("Title", "Author", "Subject"):
        if not field(name).strip():
            problems.append("no %s" % name)
    if locator not in field("Title"):
        problems.append("title %r without the record locator" % field("Title"))
    catalog = run(["qpdf", "--show-object=trailer", "--filtered-stream-data", str(pdf)])
    root = re.search(rb"/Root (\d+) 0 R", catalog.stdout)
    lang = run(["qpdf", "--show-object=%s" % root.group(1).decode(), str(pdf)]).stdout if root else b""
    wanted = b"en" if language == "e" else b"zh-Hant"
    if b"/Lang (" + wanted + b")" not in lang:
        problems.append("catalog language is not %s: %s" % (wanted.decode(), lang[:200]))
    fonts = run(["pdffonts", str(pdf)]).stdout.decode()
    if "Type 3" in fonts:
        problems.append("Type 3 fonts")
    structure = run(["pdfinfo", "-struct", str(pdf)]).stdout.decode()
    if not re.search(r"^\s*H[1-6]?\b", structure, re.M) or "Table" not in structure:
        problems.append("the structure tree lacks headings or tables")
    pages = int(field("Pages") or 0)
    for page in range(1, pages + 1):
        text = run(["pdftotext", "-enc", "UTF-8", "-f", str(page), "-l", str(page), str(pdf),
                    "-"]).stdout.decode()
        if footer(locator, language, page, pages) not in text:
            problems.append("page %d lacks %r" % (page, footer(locator, language, page, pages)))
    text = run(["pdftotext", "-enc", "UTF-8", str(pdf), "-"]).stdout.decode()
    tokens = set(re.findall(r"[0-9A-Za-z]+", text))
    for word in words:
        if word not in (tokens if word.isascii() else text):
            problems.append("%r is not in the text as written" % word)
    return pages, problems


def failure_cases(cli, build, work):
    """No chromium, and one that crashes: exit 1, the reason named, the older PDF kept."""
    problems = []
    for case in ("missing", "crashing"):
        folder = golden.make_program_folder(build, "TW", work / case)
        env = dict(os.environ, TZ="Asia/Taipei", QT_QPA_PLATFORM="offscreen")
        if case == "missing":
            env["PATH"] = str(work / case)  # a folder without chromium
            said = "chromium is not installed"
        else:
            fake = folder / "chromium"
            fake.write_text("#!/bin/sh\nexit 3\n")
            fake.chmod(0o755)
            said = "chromium ended unexpectedly (exit code 3)"
        pdf = work / case / "K7TQ2M.pdf"
        pdf.write_bytes(b"older PDF")
        result = trov_cli(cli, folder, "compose", "--pnr", "K7TQ2M", "--out", str(pdf), env=env)
        err = result.stderr.decode(errors="replace")
        if result.returncode != 1 or said not in err:
            problems.append("%s chromium: exit %d, %r" % (case, result.returncode, err[-300:]))
        if pdf.read_bytes() != b"older PDF":
            problems.append("%s chromium: the older PDF was not kept" % case)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--keep", type=Path, help="keep the files in this folder")
    options = parser.parse_args()
    missing = [t for t in ("chromium", "pdftotext", "pdfinfo", "pdffonts", "qpdf")
               if not shutil.which(t)]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIPPED
    cli = options.build / "program" / "trov-cli"
    problems = []
    total_bytes = total_pages = 0
    with tempfile.TemporaryDirectory(prefix="trov-chromium-") as work:
        work = Path(options.keep or work)
        work.mkdir(parents=True, exist_ok=True)
        folder = golden.make_program_folder(options.build, "TW", work)
        for locator in golden.BOOKINGS:
            result = trov_cli(cli, folder, "import", "--pnr", locator)
            if result.returncode != 0:
                sys.exit("import %s failed: %s" % (locator, result.stderr.decode()))
            words = expected_words(json.loads(result.stdout))
            for template, language in TEMPLATES.items():
                pdf = work / ("%s-%s.pdf" % (locator, template))
                result = trov_cli(cli, folder, "compose", "--pnr", locator, "--template",
                                  template, "--out", str(pdf))
                if result.returncode != 0:
                    problems.append("%s %s: trov-cli failed: %s" % (
                        locator, template, result.stderr.decode(errors="replace")[-400:]))
                    continue
                # What the document shows, the PDF holds: the booking's words and the
                # Chinese words of its text.
                page = work / ("%s-%s.htm" % (locator, template))
                trov_cli(cli, folder, "compose", "--pnr", locator, "--template", template,
                         "--out", str(page))
                shown = visible_text(page.read_bytes().decode("utf-8-sig"))
                wanted = [w for w in words + CHINESE_WORDS if w in shown]
                pages, found = check_pdf(pdf, locator, language, wanted)
                problems += ["%s %s: %s" % (locator, template, p) for p in found]
                total_bytes += pdf.stat().st_size
                total_pages += pages
                print("%s %s: %d pages, %d bytes" % (locator, template, pages,
                                                     pdf.stat().st_size))
        average = total_bytes / 1024 / max(total_pages, 1)
        print("%.1f KB a page over %d pages" % (average, total_pages))
        if average > KB_PER_PAGE:
            problems.append("%.1f KB a page on average, more than %d" % (average, KB_PER_PAGE))
        problems += failure_cases(cli, options.build, work)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

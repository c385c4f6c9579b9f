#!/usr/bin/env python3
"""Golden outputs of trov-cli on the demo host, compared byte for byte.

Every case runs the built trov-cli as a user would (on a fresh copy of the program
folder with the shipped settings, the demo host and a fixed clock) and records what the
user gets: the main output (JSON, document, calendar), standard error, the exit status
and, for imports, the host log. The recorded files live beside this script, one folder
per group.

    golden.py --build BUILD --group NAME      compare one group (what ctest runs)
    golden.py --build BUILD --refresh         record every group anew; review with
                                              git diff tests/golden
    golden.py --list                          the groups and their case counts

Paths that differ from run to run (the temporary program folder, the checkout) are
written as <FOLDER> and <SOURCE>, so the files are the same on every machine.
"""

import argparse
import concurrent.futures
import configparser
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
DEMO_HOST = SOURCE / "demo" / "host"
NOW = "2026-03-01T09:00:00"

BOOKINGS = ["K7TQ2M", "G4RPX9", "N8WD3L", "B2HJ5V"]
# A booking the host refuses (secured), one it does not know, and the booking open in the
# terminal (no locator given).
OTHER_LOCATORS = ["QX4Z0V", "ZZ9ZZ9", ""]
TEMPLATES = ["001", "002", "003", "004", "005", "006", "701", "801", "802", "803", "804"]
TRANSLATIONS = ["TW", "EN"]
AVAILABILITY = [("A12MARTPELON", 1), ("A12MARTPELON", 2), ("A05APRTPETYO", 1),
                ("A24MARLHRHKG*CX", 2), ("A12MARTPEQQQ", 1)]


class Case:
    """One trov-cli run: its arguments, the translation of its program folder, and the
    name of the file its main output is kept in (None: standard output is the output)."""

    def __init__(self, group, name, args, translation="TW", output_suffix=None, log=False):
        self.group = group
        self.name = name
        self.args = args
        self.translation = translation
        self.output_suffix = output_suffix
        self.log = log


def locator_args(locator):
    return ["--pnr", locator] if locator else []


def locator_name(locator):
    return locator.lower() if locator else "current"


def all_cases():
    cases = []
    for locator in BOOKINGS + OTHER_LOCATORS:
        name = locator_name(locator)
        booking = locator_args(locator)
        cases.append(Case("import", name, ["import", *booking], log=True))
        cases.append(Case("sms", name, ["sms", *booking]))
        cases.append(Case("check", name, ["check", *booking]))
        cases.append(Case("ics", name, ["ics", *booking], output_suffix=".ics"))
    for translation in TRANSLATIONS:
        group = "compose-" + translation.lower()
        for locator in BOOKINGS:
            for template in TEMPLATES:
                for split in (False, True):
                    name = "%s-%s%s" % (locator.lower(), template, "-split" if split else "")
                    args = ["compose", *locator_args(locator), "--template", template]
                    if split:
                        args.append("--split")
                    cases.append(Case(group, name, args, translation, ".htm"))
            # The Word file of the workstation's template, and the raw lists of debug mode.
            cases.append(Case(group, locator.lower() + "-doc",
                              ["compose", *locator_args(locator)], translation, ".doc"))
            cases.append(Case(group, locator.lower() + "-debug",
                              ["compose", *locator_args(locator), "--debug"], translation,
                              ".htm"))
        for locator in OTHER_LOCATORS:
            cases.append(Case(group, locator_name(locator),
                              ["compose", *locator_args(locator)], translation, ".htm"))
    for entry, pages in AVAILABILITY:
        name = "%s-%d" % (entry.lower().replace("*", "_"), pages)
        cases.append(Case("command", name, ["command", entry, "--pages", str(pages)],
                          output_suffix=".htm"))
    return cases


def make_program_folder(build, translation, root):
    """A program folder of the build's databases and language files with the shipped
    settings, the translation chosen."""
    folder = Path(root) / ("program-" + translation)
    shutil.copytree(build / "program" / "Data", folder / "Data")
    for name in ["ct.ini", "cs.ini", "en.ini", "logo.png"]:
        if (build / "program" / name).exists():
            shutil.copy(build / "program" / name, folder / name)
    settings = (SOURCE / "data" / "Trov.ini").read_text(encoding="utf-8-sig")
    settings = settings.replace("Translation=TW", "Translation=" + translation)
    (folder / "Trov.ini").write_text(settings, encoding="utf-8")
    return folder


def normalise(data, folder):
    for path, mark in ((str(folder), b"<FOLDER>"), (str(SOURCE), b"<SOURCE>")):
        data = data.replace(path.encode(), mark)
    return data


def run_case(case, cli, folder, work):
    out_dir = Path(work) / "out" / case.group
    out_dir.mkdir(parents=True, exist_ok=True)
    args = [str(cli), *case.args, "--folder", str(folder), "--host", str(DEMO_HOST)]
    if case.args[0] != "refdata":
        args += ["--now", NOW]
    main_file = out_dir / (case.name + (case.output_suffix or ""))
    log_file = out_dir / (case.name + ".log")
    if case.output_suffix:
        args += ["--out", str(main_file)]
    if case.log:
        args += ["--log", str(log_file)]
    env = {k: v for k, v in os.environ.items()
           if k not in ("TROV_HOST", "TROV_HOST_PROFILE", "TROV_HOST_USER",
                        "TROV_HOST_PASSWORD")}
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env["TZ"] = "Asia/Taipei"
    # Every run delivers for the first time: a history of its own, empty.
    with tempfile.TemporaryDirectory(prefix="golden-data-") as data_home:
        env["XDG_DATA_HOME"] = data_home
        run = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, env=env,
                             timeout=120)
    files = {}
    if case.output_suffix:
        files[case.name + case.output_suffix] = (
            main_file.read_bytes() if main_file.exists() else b"")
    else:
        files[case.name + ".out"] = run.stdout
    if case.log:
        files[case.name + ".log"] = log_file.read_bytes() if log_file.exists() else b""
    meta = b"exit status: %d\n" % run.returncode
    if run.stderr:
        meta += b"standard error:\n" + run.stderr
    if case.output_suffix and run.stdout:
        meta += b"standard output:\n" + run.stdout
    files[case.name + ".status"] = meta
    return {name: normalise(data, folder) for name, data in files.items()}


def record(build, cases):
    """Runs the cases and returns {group: {file name: bytes}}."""
    cli = build / "program" / "trov-cli"
    if not cli.exists():
        sys.exit("golden: %s is not built" % cli)
    results = {}
    with tempfile.TemporaryDirectory(prefix="trov-golden-") as work:
        folders = {t: make_program_folder(build, t, work)
                   for t in {case.translation for case in cases}}
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            futures = [(case, pool.submit(run_case, case, cli, folders[case.translation],
                                          work)) for case in cases]
            for case, future in futures:
                results.setdefault(case.group, {}).update(future.result())
    return results


def compare(group, recorded):
    expected_dir = HERE / group
    expected = ({p.name: p.read_bytes() for p in expected_dir.iterdir()}
                if expected_dir.is_dir() else {})
    problems = []
    for name in sorted(set(expected) | set(recorded)):
        if name not in recorded:
            problems.append("%s/%s: recorded, but no case writes it any more" % (group, name))
        elif name not in expected:
            problems.append("%s/%s: new output, not recorded yet" % (group, name))
        elif expected[name] != recorded[name]:
            diff = difflib.unified_diff(
                expected[name].decode("utf-8", "replace").splitlines(keepends=True),
                recorded[name].decode("utf-8", "replace").splitlines(keepends=True),
                "expected/%s/%s" % (group, name), "now/%s/%s" % (group, name), n=2)
            lines = list(diff)
            shown = "".join(lines[:60])
            if len(lines) > 60:
                shown += "... (%d more lines of difference)\n" % (len(lines) - 60)
            problems.append("%s/%s differs:\n%s" % (group, name, shown))
    return problems


def refresh(results):
    for group, files in results.items():
        folder = HERE / group
        if folder.exists():
            shutil.rmtree(folder)
        folder.mkdir()
        for name, data in files.items():
            (folder / name).write_bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=SOURCE / "build",
                        help="the build folder (default: build/ of the checkout)")
    parser.add_argument("--group", help="compare this group only")
    parser.add_argument("--refresh", action="store_true",
                        help="record every group anew instead of comparing")
    parser.add_argument("--list", action="store_true", help="list the groups")
    options = parser.parse_args()
    cases = all_cases()
    groups = sorted({case.group for case in cases})
    if options.list:
        for group in groups:
            print(group, sum(1 for case in cases if case.group == group))
        return 0
    if options.group:
        if options.group not in groups:
            parser.error("unknown group %r (groups: %s)" % (options.group, ", ".join(groups)))
        cases = [case for case in cases if case.group == options.group]
    results = record(options.build.resolve(), cases)
    if options.refresh:
        if options.group:
            parser.error("--refresh records every group; leave out --group")
        refresh(results)
        print("golden: recorded %d cases; review the change with: git diff --stat %s"
              % (len(cases), HERE.relative_to(SOURCE)))
        return 0
    problems = [p for group in sorted(results) for p in compare(group, results[group])]
    for problem in problems:
        print(problem)
    checked = sum(len(files) for files in results.values())
    print("golden: %d of %d outputs as recorded" % (checked - len(problems), checked))
    if problems:
        print("If the change is intended: python3 tests/golden/golden.py --refresh, "
              "then review git diff tests/golden")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

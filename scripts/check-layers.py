#!/usr/bin/env python3
"""Fails on any include that breaks the layering of the source folders.

Each folder is a layer and may use only the layers before it; the programs on top
(cli, updater, toolbar) use every layer but not each other. A folder's logic lies at
its top and its windows in ui/ beneath it: logic never includes a window (a ui/
header) or a Qt widget header; a window may include logic and windows of its own and
lower layers. Tests and benchmarks may include anything.
"""
import os
import re
import sys

LAYERS = ["base", "platform", "refdata", "hostaccess", "booking", "compose",
          "itinerarycheck", "history", "bookingimport", "editor", "app"]
PROGRAMS = ["cli", "updater", "toolbar"]
WIDGET_MODULES = ["QtWidgets", "QtWebEngineWidgets", "QtPrintSupport"]


def qt_module_headers(include_root):
    names = set()
    for module in WIDGET_MODULES:
        folder = os.path.join(include_root, module)
        if os.path.isdir(folder):
            names.update(n for n in os.listdir(folder) if n.startswith("Q") and "." not in n)
        names.add(module)
    return names


def rank(folder):
    if folder in LAYERS:
        return LAYERS.index(folder)
    if folder in PROGRAMS:
        return len(LAYERS)
    return None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    qt_root = sys.argv[1] if len(sys.argv) > 1 else "/usr/include/x86_64-linux-gnu/qt6"
    widget_headers = qt_module_headers(qt_root)
    if len(widget_headers) <= len(WIDGET_MODULES):
        print(f"check-layers: no Qt widget headers under {qt_root}", file=sys.stderr)
        return 2
    include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
    faults = []
    for top in LAYERS + PROGRAMS:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                parts = rel.split(os.sep)
                is_ui = len(parts) > 2 and parts[1] == "ui"
                own_rank = rank(top)
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        match = include.match(line)
                        if not match:
                            continue
                        kind, target = match.groups()
                        where = f"{rel}:{number}: {target}"
                        if kind == "<":
                            base_name = target.split("/")[-1]
                            module = target.split("/")[0]
                            if not is_ui and (base_name in widget_headers or module in WIDGET_MODULES):
                                faults.append(f"{where}: logic includes a widget header")
                            continue
                        if "/" not in target:
                            target = "/".join(parts[:-1] + [target])
                        tparts = target.split("/")
                        target_rank = rank(tparts[0])
                        if target_rank is None:
                            continue
                        target_ui = len(tparts) > 2 and tparts[1] == "ui"
                        if target_ui and not is_ui:
                            faults.append(f"{where}: logic includes a window")
                        if tparts[0] != top and target_rank >= own_rank:
                            faults.append(f"{where}: {top} may use only the layers before it")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

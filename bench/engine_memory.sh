#!/usr/bin/env bash
# The desktop program's web-engine processes and memory after an import and a
# composition, under a real X server (Xvfb, on a display of its own), as bench_engines
# measures them. Extra arguments go to bench_engines (--with-templates, --host DIR).
#
#   bash bench/engine_memory.sh [BUILD_DIR] [-- ARGS...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
if [[ $# -gt 0 && "$1" != "--" ]]; then build="$1"; shift; fi
[[ "${1:-}" == "--" ]] && shift
bench="$build/bench/bench_engines"
[[ -x "$bench" ]] || { echo "engine_memory: $bench is not built" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "engine_memory: Xvfb is not installed (package xvfb)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "engine_memory: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
mkdir -m 0700 "$work/runtime"
DISPLAY=":$(head -n1 "$work/display")" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$bench" "$@"

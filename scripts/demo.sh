#!/usr/bin/env bash
# Sets up (packages, build) and runs the main job: the demo booking of the simulated
# host composed with the agency's default template into an itinerary file and a PDF.
# The build's own lines go to a log; the terminal shows one line of progress.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$root/build/program"
out="$root/build/demo"
log="$root/build/demo-build.log"
mkdir -p "$out"

# One progress line, rewritten in place on a terminal; elsewhere (CI, a pipe) only the
# steps are printed, each once.
progress() {
    local interactive=0 step="" line
    [[ -t 1 ]] && interactive=1
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        case "$line" in
        Installing:*) step="Installing packages" ;;
        \[*/*\]*)
            step="Building"
            if ((interactive)); then
                printf '\r\033[KBuilding %s' "${line%%]*}]"
                continue
            fi
            ;;
        *) continue ;;
        esac
        if ((interactive)); then
            printf '\r\033[K%s ...' "$step"
        elif [[ "$step" != "${shown:-}" ]]; then
            printf '%s ...\n' "$step"
            shown="$step"
        fi
    done
}

: >"$log"
printf 'Preparing the build (details in %s)' "$log"
[[ -t 1 ]] && printf ' ' || printf '\n'
if ! bash "$root/scripts/setup.sh" 2>&1 | progress; then
    printf '\nThe build failed; the end of its log:\n' >&2
    tail -n 30 "$log" >&2
    exit 1
fi
[[ -t 1 ]] && printf '\r\033[K'
echo "Built: $program"

"$program/trov-cli" compose --host "$root/demo/host" --out "$out/itinerary.htm"
"$program/trov-cli" compose --host "$root/demo/host" --out "$out/itinerary.pdf"
echo
echo "Written:"
echo "  $out/itinerary.htm   the demo booking's itinerary"
echo "  $out/itinerary.pdf   the same as PDF"
echo "  $log   the build's output"
echo "Start the desktop program with: $program/Trov --host $root/demo/host"

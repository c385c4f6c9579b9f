#!/usr/bin/env bash
# Installs the Debian packages the project needs (quickly skipped when present),
# then configures and builds the default preset. Sourced by test.sh and demo.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

missing=()
# What the installed packages provide, read whole once: a grep -q that stops reading a
# pipe early would end dpkg-query with SIGPIPE, which pipefail takes for "not provided".
provided=$(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
    awk '$1 == "installed"' || true)
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "installed" ]] && continue
    # A package that an installed one provides (npm inside another build of nodejs) is
    # there already; asking apt for it would conflict.
    if grep -qE "^installed .*(^| |,)$pkg( |,|\$)" <<<"$provided"; then
        continue
    fi
    missing+=("$pkg")
done < "$root/scripts/packages.txt"

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The document checks' npm packages, at the versions of the committed lockfile; their
# install scripts are not run (vnu-jar's would fetch a Java runtime: Debian's is used).
checks="$root/tests/documents"
if [[ ! -f "$checks/node_modules/.package-lock.json" ||
    "$checks/package-lock.json" -nt "$checks/node_modules/.package-lock.json" ]]; then
    (cd "$checks" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
fi

cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

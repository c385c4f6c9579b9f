#!/usr/bin/env bash
# The whole update loop on one machine: the build becomes the agency's download
# location, signed with a key made for this demo (build/update-demo/, never in the
# repository), served on 127.0.0.1:8765 by python3's web server, and the updater
# installs from it into build/install, then runs again and finds nothing newer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$root/build/program"
[[ -x "$program/update" ]] || bash "$root/scripts/setup.sh"

demo="$root/build/update-demo"
site="$demo/site"
download="$site/download"
install="$root/build/install"
port=8765 # the download address a new installation starts from (Data/sys.mdb)
rm -rf "$site" "$install"
mkdir -p "$download/data" "$install"

# The demo's signing key; an agency keeps its own offline (see README).
key="$demo/demo-update-key.pem"
[[ -f "$key" ]] || openssl genpkey -algorithm ed25519 -out "$key" 2>/dev/null
chmod 600 "$key"
public=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)

# What the agency publishes: the programs and language files of this build, a settings
# file carrying the update key, and the two databases. Files the build does not have
# (logo.bmp, textvane, images/Trov.bmp) are missing from the location, and the run's log
# says so.
cp "$program/Trov" "$program/pinbar" "$program/en.ini" "$program/ct.ini" "$program/cs.ini" "$download/"
if command -v wkhtmltopdf >/dev/null; then cp "$(command -v wkhtmltopdf)" "$download/"; fi
printf '[Update]\r\nPublicKey=%s\r\n[System]\r\nTranslation=TW\r\n' "$public" > "$download/Trov.ini"
cp "$program/Data/sys.mdb" "$download/data/sys.mdb"
cp "$program/Data/TW.mdb" "$download/data/tw.mdb"
find "$download" -type f ! -name '*.sig' | while read -r f; do
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$f" -out "$f.sig"
done

# The workstation trusts the agency's key before its first update.
cp "$download/Trov.ini" "$install/Trov.ini"

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$demo/http.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

echo "== First run: a new installation in $install"
status=0
"$program/update" --batch -a --install-folder "$install" || status=$?
echo "   exit status $status"
echo
echo "== Second run: nothing newer at the download location"
status=0
"$program/update" --batch -a --install-folder "$install" || status=$?
echo "   exit status $status"
echo
echo "Installed files:"
(cd "$install" && find . -type f | sort | sed 's/^\.\//   /')
echo "The log of the last run: $install/update.log"

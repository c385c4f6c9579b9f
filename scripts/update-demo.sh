#!/usr/bin/env bash
# The whole update loop on one machine: the build becomes the agency's download
# location, published as a signed release (scripts/sign-release.sh) with a key made for
# this demo (build/update-demo/, never in the repository), served on 127.0.0.1:8765 by
# python3's web server. The location carries
# the next release of the language database (demo/download/next_release.sql), so the
# updater, run on an installation of this build in build/install/fp/Wayfolio with the
# demo host, shows each of its steps: the button bar registration, the structure
# synchronisation, the merge of the rows and templates and the booking-class refresh.
# A second run finds nothing newer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$root/build/program"
[[ -x "$program/update" ]] || bash "$root/scripts/setup.sh"

demo="$root/build/update-demo"
site="$demo/site"
download="$site/download"
# The button bar lives beside the installation, found by the first "Wayfolio" of the
# install path: a checkout whose path already names it installs in a folder of its own.
base="$root/build/install"
if [[ "${base,,}" == *wayfolio* ]]; then base="$(mktemp -d /tmp/update-demo.XXXXXX)"; fi
install="$base/fp/Wayfolio"
bar="$base/fp/ButtonBar"
port=8765 # the download address a new installation starts from (Data/sys.mdb)
command -v sqlite3 >/dev/null || { echo "update-demo: the sqlite3 shell is needed" >&2; exit 1; }
rm -rf "$site" "$base"
mkdir -p "$download/data" "$install/Data" "$bar/Images"

# The demo's signing key; an agency keeps its own offline (see README).
key="$demo/demo-update-key.pem"
[[ -f "$key" ]] || openssl genpkey -algorithm ed25519 -out "$key" 2>/dev/null
chmod 600 "$key"
public=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)

# What the agency publishes: the programs and language files of this build, the updater
# (for the main program's update action), a settings file, the two databases, and
# stand-ins for what the build does not make: the company logo and the button picture
# (plain bitmaps) and the separately installed SMS program (a script that accepts its
# registration switches).
cp "$program/Trov" "$program/update" "$program/pinbar" "$program/en.ini" "$program/ct.ini" \
    "$program/cs.ini" "$download/"
if command -v wkhtmltopdf >/dev/null; then cp "$(command -v wkhtmltopdf)" "$download/"; fi
printf '[System]\r\nTranslation=TW\r\n' > "$download/Trov.ini"
mkdir -p "$download/images"
python3 - "$download/logo.bmp" "$download/images/Trov.bmp" <<'PY'
import struct, sys
def bitmap(path, width, height, colour):
    row = bytes(colour) * width + b"\0" * ((4 - width * 3 % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + pixels)
bitmap(sys.argv[1], 120, 40, (0x66, 0x33, 0x00))
bitmap(sys.argv[2], 16, 16, (0x00, 0x99, 0xcc))
PY
printf '#!/bin/sh\n# Stand-in for the SMS program: accepts its registration switches.\nexit 0\n' \
    > "$download/textvane"
chmod 755 "$download/textvane"
cp "$program/Data/sys.mdb" "$download/data/sys.mdb"
# The next release of the language database: this build's, one step ahead.
cp "$program/Data/TW.mdb" "$download/data/tw.mdb"
chmod u+w "$download/data/tw.mdb"
sqlite3 -bail "$download/data/tw.mdb" < "$root/demo/download/next_release.sql"
# The release: every file listed with its size and SHA-256, signed by the agency's key.
bash "$root/scripts/sign-release.sh" "$download" "$key" --release 1 --expires-days 30

# The workstation: an installation of this build that trusts the agency's key, with a
# city of the agency's own in its language database, and Focalpoint's button bar still
# starting the sibling edition.
printf '[Update]\r\nPublicKey=%s\r\n[System]\r\nTranslation=TW\r\n' "$public" > "$install/Trov.ini"
cp "$program/Data/TW.mdb" "$install/Data/TW.mdb"
chmod u+w "$install/Data/TW.mdb"
sqlite3 "$install/Data/TW.mdb" "INSERT INTO CityCode (code, ename) VALUES ('ZZZ', 'Agency city')"
printf '<ButtonBar>\r\n  <Button Action="c:\\fp\\Brevanta\\Brevanta.exe" Picture="c:\\fp\\ButtonBar\\Images\\Brevanta.bmp"/>\r\n</ButtonBar>\r\n' \
    > "$bar/ButtonBar.xml"

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$demo/http.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

echo "== First run: a new installation in $install"
status=0
"$program/update" --batch -a --install-folder "$install" --host "$root/demo/host" || status=$?
echo "   exit status $status"
echo
echo "== Second run: nothing newer at the download location"
status=0
"$program/update" --batch -a --install-folder "$install" --host "$root/demo/host" || status=$?
echo "   exit status $status"
echo
echo "Installed files:"
(cd "$install" && find . -type f | sort | sed 's/^\.\//   /')
language="$install/Data/TW.mdb"
echo "The installed language database now has:"
echo "   table AirportTerminal: $(sqlite3 "$language" "SELECT group_concat(name, ',') FROM pragma_table_info('AirportTerminal')")"
echo "   Params_sno columns:    $(sqlite3 "$language" "SELECT group_concat(name, ',') FROM pragma_index_info('Params_sno')")"
echo "   the agency's city ZZZ: $(sqlite3 "$language" "SELECT ename FROM CityCode WHERE code = 'ZZZ'")"
echo "   template 007:          $(sqlite3 "$language" "SELECT name FROM Template WHERE sno = '007'")"
echo "   class J of CI:         $(sqlite3 "$language" "SELECT JE FROM AirLines WHERE air_no = 'CI'")"
echo "The button bar: $(grep -o 'Action="[^"]*"' "$bar/ButtonBar.xml")"
echo "The release this workstation accepted: $(sed -n 's/^Release=//p' "$install/Trov.ini" | tr -d '\r')"
echo "The log of the last run: $install/update.log"

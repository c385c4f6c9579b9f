#!/usr/bin/env bash
# The agency's publishing step: writes DIR/release.json, the release manifest naming every
# file under DIR with its size and SHA-256, and signs it with the agency's Ed25519 key.
#
#   scripts/sign-release.sh DIR KEY.pem --release N [--expires-days D] [--next-key PUB]
#                           [--previous-key OLD.pem]
#
#   DIR                the download location as published (web folder or share folder)
#   KEY.pem            the agency's private update key (openssl genpkey -algorithm ed25519)
#   --release N        the release number, a positive integer; never lower than the last
#   --expires-days D   days until the manifest expires (default 30)
#   --next-key PUB     announce the key of the next releases: a PEM key file or the base64
#                      of its 32-byte public key
#   --previous-key OLD.pem
#                      while the key rotates: also sign with the previous key
#                      (release.json.prev.sig), for workstations that have not rotated yet
#
# Writes release.json, release.json.sig and, with --previous-key, release.json.prev.sig;
# a release.json.prev.sig of an earlier release is removed otherwise. Needs bash, openssl
# 3, sha256sum, base64, stat, date and find. Exit status: 0 signed, 1 failed, 2 bad usage.
set -euo pipefail

usage() {
    sed -n '4,7p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
fail() {
    echo "sign-release: $*" >&2
    exit 1
}

[[ $# -ge 2 ]] || usage
dir=$1
key=$2
shift 2
release=
days=30
next=
previous=
while [[ $# -gt 0 ]]; do
    case "$1" in
    --release) [[ $# -ge 2 ]] || usage; release=$2; shift 2 ;;
    --expires-days) [[ $# -ge 2 ]] || usage; days=$2; shift 2 ;;
    --next-key) [[ $# -ge 2 ]] || usage; next=$2; shift 2 ;;
    --previous-key) [[ $# -ge 2 ]] || usage; previous=$2; shift 2 ;;
    -h | --help) usage ;;
    *) echo "sign-release: unknown argument $1" >&2; usage ;;
    esac
done
[[ -n "$release" ]] || { echo "sign-release: --release N is required" >&2; usage; }
[[ "$release" =~ ^[1-9][0-9]{0,15}$ ]] || fail "the release must be a positive integer, not '$release'"
[[ "$days" =~ ^[1-9][0-9]{0,5}$ ]] || fail "--expires-days must be a positive number of days, not '$days'"
[[ -d "$dir" ]] || fail "$dir is not a folder"
for pem in "$key" ${previous:+"$previous"}; do
    [[ -r "$pem" ]] || fail "cannot read the key $pem"
done
for tool in openssl sha256sum base64 stat date find; do
    command -v "$tool" >/dev/null || fail "$tool is needed"
done

# The base64 of the 32-byte public key of a PEM key file (private or public).
public_of() {
    local der
    der=$(openssl pkey -in "$1" -pubout -outform DER 2>/dev/null | base64 -w0) ||
        der=$(openssl pkey -pubin -in "$1" -outform DER 2>/dev/null | base64 -w0) || true
    [[ -n "$der" ]] || return 1
    # An Ed25519 public key in DER is a 12-byte header and the 32 key bytes.
    local raw
    raw=$(printf '%s' "$der" | base64 -d | tail -c 32 | base64 -w0)
    [[ $(printf '%s' "$der" | base64 -d | wc -c) -eq 44 ]] || return 1
    printf '%s' "$raw"
}

signing_public=$(public_of "$key") || fail "$key is not an Ed25519 key"
next_key=
if [[ -n "$next" ]]; then
    if [[ -f "$next" ]]; then
        next_key=$(public_of "$next") || fail "$next is not an Ed25519 key"
    else
        [[ $(printf '%s' "$next" | base64 -d 2>/dev/null | wc -c) -eq 32 ]] ||
            fail "--next-key must be a PEM key file or the base64 of a 32-byte Ed25519 public key"
        next_key=$next
    fi
fi

manifest="$dir/release.json"
# A workstation refuses a release lower than the one it accepted: so does this step.
if [[ -f "$manifest" ]]; then
    last=$(sed -n 's/^ *"release": *\([0-9]*\),.*/\1/p' "$manifest" | head -1)
    if [[ -n "$last" && "$release" -lt "$last" ]]; then
        fail "release $release is lower than release $last already published in $manifest"
    fi
fi

# JSON string of a file name: backslash and double quote escaped; control characters
# are refused (no published file has them).
json_string() {
    local s=$1
    [[ "$s" != *[[:cntrl:]]* ]] || fail "the file name '$s' holds a control character"
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    printf '"%s"' "$s"
}

expires=$(date -u -d "+$days days" +%Y-%m-%dT%H:%M:%SZ)
temporary=$(mktemp "$dir/.release.json.XXXXXX")
trap 'rm -f "$temporary"' EXIT
count=0
{
    printf '{\n  "format": 1,\n  "release": %s,\n  "expires": "%s",\n  "files": {' \
        "$release" "$expires"
    separator=
    while IFS= read -r -d '' name; do
        name=${name#./}
        path="$dir/$name"
        case "$name" in
        release.json | release.json.sig | release.json.prev.sig | .release.json.*) continue ;;
        esac
        size=$(stat -c %s "$path")
        hash=$(sha256sum -b "$path" | cut -c1-64)
        printf '%s\n    %s: {"size": %s, "sha256": "%s"}' "$separator" "$(json_string "$name")" \
            "$size" "$hash"
        separator=,
        count=$((count + 1))
    done < <(cd "$dir" && find . -type f -print0 | LC_ALL=C sort -z)
    printf '\n  }'
    [[ -z "$next_key" ]] || printf ',\n  "nextKey": "%s"' "$next_key"
    printf '\n}\n'
} >"$temporary"
chmod 644 "$temporary"
mv "$temporary" "$manifest"
trap - EXIT

sign() {
    local pem=$1 out=$2 public
    openssl pkeyutl -sign -rawin -inkey "$pem" -in "$manifest" -out "$out.tmp" ||
        fail "openssl could not sign with $pem"
    # Checked at once, as the workstations will check it.
    public=$(mktemp)
    openssl pkey -in "$pem" -pubout -out "$public" 2>/dev/null
    if ! openssl pkeyutl -verify -rawin -pubin -inkey "$public" -in "$manifest" \
        -sigfile "$out.tmp" >/dev/null; then
        rm -f "$public" "$out.tmp"
        fail "the signature by $pem does not verify"
    fi
    rm -f "$public"
    mv "$out.tmp" "$out"
}
sign "$key" "$manifest.sig"
if [[ -n "$previous" ]]; then
    sign "$previous" "$manifest.prev.sig"
else
    rm -f "$manifest.prev.sig"
fi

echo "release $release: $count files, expires $expires"
echo "signed by the key $signing_public${previous:+, and by the previous key $(public_of "$previous")}"
[[ -z "$next_key" ]] || echo "announces the next key $next_key"

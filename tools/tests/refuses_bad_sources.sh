#!/usr/bin/env bash
# corvanta-tool lng/dst build refuse bad sources with a reason and write nothing.
#   refuses_bad_sources.sh <corvanta-tool>
set -uo pipefail
tool="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect_refusal <what> <expected text in the message> <command...>
expect_refusal() {
  local what="$1" expected="$2"
  shift 2
  rm -f "$tmp/out"
  if "$@" > /dev/null 2> "$tmp/err"; then
    echo "FAIL $what: accepted"; failures=$((failures + 1)); return
  fi
  if ! grep -qF -- "$expected" "$tmp/err"; then
    echo "FAIL $what: message \"$(cat "$tmp/err")\" lacks \"$expected\""; failures=$((failures + 1))
  fi
  if [ -e "$tmp/out" ]; then echo "FAIL $what: wrote output"; failures=$((failures + 1)); fi
}

lng() { printf '%b' "$1" > "$tmp/src.tsv"; expect_refusal "$2" "$3" "$tool" lng build "$tmp/src.tsv" "$tmp/out"; }
lng '\tLIVE\tLive\n\tlive\tAgain\n' "duplicate key" "line 2: duplicate key"
lng '\tLIVE\n' "two fields" "line 1: expected three"
lng '\tLIVE\tLive\tmore\n' "four fields" "expected three"
lng '\tLIVE\tLive \\q\n' "bad escape" "backslash"
lng '\tLIVE\t\n' "empty text" "empty text"
lng '\t\tLive\n' "empty key" "empty ResID"
lng '\tLIVE\tSmile \xF0\x9F\x98\x80\n' "no GBK" "GBK"
expect_refusal "missing source" "Cannot open" "$tool" lng build "$tmp/none.tsv" "$tmp/out"
printf 'garbage' > "$tmp/bad.lng"
expect_refusal "damaged language file" "damaged record" "$tool" lng dump "$tmp/bad.lng"

printf 'GIF89a....' > "$tmp/title.gif"
printf 'not a picture' > "$tmp/title.txt"
dst() { printf '%b' "$1" > "$tmp/src.ini"; shift; local what="$1" expected="$2"; shift 2
        expect_refusal "$what" "$expected" "$tool" dst build "$tmp/src.ini" "$tmp/out" "$@"; }
dst '[Other]\nSoftName=x\n' "no section" "no section [Distribution]"
dst '[Distribution]\nSoftNam=x\n' "unknown key" "no profile property \"SoftNam\""
dst '[Distribution]\nTradePort=47a\n' "bad number" "not a 32-bit integer"
dst '[Distribution]\nTradePort=4294967296\n' "number too large" "not a 32-bit integer"
dst '[Distribution]\nSoftName=\xB0\xD7\n' "not UTF-8" "not UTF-8"
dst '[Distribution]\nImgSoftTitleClassName=TJPEGImage\n' "format contradicts" "names \"TJPEGImage\"" \
    --soft-title "$tmp/title.gif"
dst '[Distribution]\n' "not a picture" "not a GIF, JPEG or BMP" --comp-title "$tmp/title.txt"
dst '[Distribution]\n' "unknown option" "unknown option" --title "$tmp/title.gif"
dst "[Distribution]\nSoftStatement=$(head -c 9000 /dev/zero | tr '\0' x)\n" "record too long" "8192"
printf 'x' > "$tmp/bad.dst"
expect_refusal "damaged profile" "profile record damaged" "$tool" dst dump "$tmp/bad.dst"

[ "$failures" -eq 0 ] && echo "every bad source refused"
exit "$failures"

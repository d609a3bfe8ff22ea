#!/usr/bin/env bash
# Reads the built language files and the demo profile back through
# corvanta-tool and compares them with their sources.
#   check_dist.sh <corvanta-tool> <dist source folder> <dist build folder>
set -euo pipefail
tool="$1" src="$2" out="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A language file holds exactly its source's entries.
for language in Simplified Traditional English; do
  shopt -s nullglob
  cat "$src/lang/$language.tsv" "$src"/lang/*/"$language.tsv" |
    grep -v -e '^#' -e '^$' | sort > "$tmp/source"
  "$tool" lng dump "$out/$language.lng" | sort > "$tmp/dump"
  diff -u "$tmp/source" "$tmp/dump" || { echo "$language.lng differs from its source"; exit 1; }
done

# Every property the demo source names has its value in the built profile.
"$tool" dst dump "$out/Distribution.dst" > "$tmp/dump"
sed -n '/^\[Distribution\]/,/^\[/p' "$src/demo/Distribution.ini" |
  grep -v -e '^[;#[]' -e '^[[:space:]]*$' | sed 's/[[:space:]]*=[[:space:]]*/=/' > "$tmp/source"
while IFS= read -r line; do
  grep -qxF -- "$line" "$tmp/dump" || { echo "missing from the built profile: $line"; exit 1; }
done < "$tmp/source"
grep -qx "SoftTitleImage=GIF $(stat -c %s "$src/demo/SoftTitle.gif")" "$tmp/dump"
grep -qx "CompTitleImage=JPEG $(stat -c %s "$src/demo/CompTitle.jpg")" "$tmp/dump"

# The dump follows the record's wire order, as the record tool prints it.
diff <("$tool" record fields TSoftDistribution | cut -d' ' -f1) \
     <(grep -v 'Image=' "$tmp/dump" | cut -d= -f1)

# The dump is itself a source that builds the same bytes.
{ echo "[Distribution]"; grep -v 'Image=' "$tmp/dump"; } > "$tmp/again.ini"
"$tool" dst build "$tmp/again.ini" "$tmp/again.dst" \
  --soft-title "$src/demo/SoftTitle.gif" --comp-title "$src/demo/CompTitle.jpg"
cmp "$out/Distribution.dst" "$tmp/again.dst"
echo "dist files read back as their sources say"

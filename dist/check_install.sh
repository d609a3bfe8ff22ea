#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# the layout, the desktop entry and AppStream file, the versions, and the
# installed dealer and tool working together from there, the tool filling a
# fresh per-user application folder from the installed shared files.
#   check_install.sh <build folder> <version>
set -euo pipefail
build="$1" version="$2"
tmp="$(mktemp -d)"
dealer_pid=""
cleanup() {
  [ -n "$dealer_pid" ] && kill "$dealer_pid" 2>/dev/null && wait "$dealer_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/corvanta-dealer bin/corvanta-tool \
         share/corvanta/Simplified.lng share/corvanta/Traditional.lng share/corvanta/English.lng \
         share/corvanta/Distribution.dst share/corvanta/Chart.ind share/corvanta/chartind.dat \
         share/applications/com.corvanta.Corvanta.desktop \
         share/metainfo/com.corvanta.Corvanta.metainfo.xml \
         share/icons/hicolor/scalable/apps/corvanta.svg share/icons/hicolor/48x48/apps/corvanta.png \
         share/man/man1/corvanta.1.gz share/man/man1/corvanta-dealer.1.gz share/man/man1/corvanta-tool.1.gz \
         share/doc/corvanta/copyright share/doc/corvanta/changelog.Debian.gz \
         lib/systemd/system/corvanta-dealer.service; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
if [ -f "$build/src/app/corvanta" ] && [ ! -x "$prefix/bin/corvanta" ]; then
  echo "the terminal is built but not installed"; exit 1
fi
desktop-file-validate "$prefix/share/applications/com.corvanta.Corvanta.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/com.corvanta.Corvanta.metainfo.xml" >/dev/null
zgrep -q "Corvanta $version" "$prefix/share/man/man1/corvanta-tool.1.gz"

[ "$("$prefix/bin/corvanta-tool" --version)" = "corvanta-tool $version" ]
[ "$("$prefix/bin/corvanta-dealer" --version)" = "corvanta-dealer $version" ]
"$prefix/bin/corvanta-tool" lng dump "$prefix/share/corvanta/English.lng" > "$tmp/English.tsv"
grep -q "LIVE" "$tmp/English.tsv"

# The installed dealer and tool: a short session, run as a user with an empty
# home, fills that user's application folder with the installed files.
env -u CORVANTA_HOME XDG_DATA_HOME="$tmp/xdg" \
  "$prefix/bin/corvanta-dealer" --data "$tmp/dealer" --trade-port 0 --tick-port 0 \
  --history-port 0 --http-port 0 --ready-file "$tmp/ports" >"$tmp/dealer.out" 2>&1 &
dealer_pid=$!
for _ in $(seq 100); do [ -s "$tmp/ports" ] && grep -q http "$tmp/ports" && break; sleep 0.1; done
port() { sed -n "s/^$1=//p" "$tmp/ports"; }
env -u CORVANTA_HOME XDG_DATA_HOME="$tmp/xdg" \
  "$prefix/bin/corvanta-tool" session --host 127.0.0.1 --trade-port "$(port trade)" \
  --tick-port "$(port tick)" --history-port "$(port history)" --user 8001 --password 8001 \
  --seconds 1 >"$tmp/session.out"
grep -q "^account" "$tmp/session.out" || { cat "$tmp/session.out"; exit 1; }
for f in English.lng Distribution.dst Chart.ind; do
  [ -f "$tmp/xdg/corvanta/$f" ] || { echo "user folder lacks $f"; exit 1; }
done
# The installed terminal as the desktop entry starts it: it stays up showing
# its log-in window (offscreen here) in a fresh per-user folder of its own.
if [ -x "$prefix/bin/corvanta" ]; then
  [ "$("$prefix/bin/corvanta" --version)" = "corvanta $version" ]
  exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/com.corvanta.Corvanta.desktop")"
  [ "$exec_line" = "corvanta -CVTUM" ]
  env -u CORVANTA_HOME XDG_DATA_HOME="$tmp/xdg-terminal" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/corvanta" -CVTUM >"$tmp/terminal.out" 2>&1 &
  terminal_pid=$!
  for _ in $(seq 50); do [ -f "$tmp/xdg-terminal/corvanta/Distribution.dst" ] && break; sleep 0.1; done
  sleep 1
  kill -0 "$terminal_pid" || { echo "the installed terminal ended"; cat "$tmp/terminal.out"; exit 1; }
  kill "$terminal_pid"; wait "$terminal_pid" 2>/dev/null || true
  [ -f "$tmp/xdg-terminal/corvanta/Chart.ind" ] || { echo "terminal's user folder not filled"; exit 1; }
  # Without its start switch the program ends at once, saying how to start it.
  status=0
  env -u CORVANTA_HOME XDG_DATA_HOME="$tmp/xdg-terminal" QT_QPA_PLATFORM=offscreen \
    timeout 10 "$prefix/bin/corvanta" 2>"$tmp/no-switch.err" || status=$?
  [ "$status" -eq 2 ] || { echo "corvanta without its switch ended with $status"; exit 1; }
  grep -q -- '-CVTUM' "$tmp/no-switch.err"
fi
echo "installed tree checked"

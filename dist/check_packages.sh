#!/usr/bin/env bash
# Builds the Debian packages (cpack) into a folder and checks them: lintian
# finds no error and no warning (when it is installed); the terminal neither
# depends on the dealer nor on a browser engine; installed with dpkg into a
# temporary root, every packaged program answers --version with the build's
# version, which the About box's marker, the AppStream release, the changelog
# and the package carry too.
#   check_packages.sh <build folder> <version> [<package folder>]
# Without a package folder the packages are made in a temporary one.
set -euo pipefail
build="$1" version="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
out="${3:-$tmp/packages}"
fail() { echo "packages: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
names=(corvanta corvanta-dealer corvanta-tool)
if [ -f "$build/src/app/corvanta-fundpage.so" ]; then names+=(corvanta-fundpage); fi
declare -A deb
for name in "${names[@]}"; do
  found=("$out/${name}_${version}"-*_*.deb)
  [ -f "${found[-1]}" ] || fail "no package $name $version in $out"
  deb[$name]="${found[-1]}"
done
debs=("${deb[@]}")
printf '%s\n' "${debs[@]}"

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "${debs[@]}" || fail "lintian found errors or warnings"
else
  echo "packages: lintian is not installed, not run"
fi

field() { dpkg-deb -f "${deb[$1]}" "$2"; }
if field corvanta Depends | grep -q -e corvanta-dealer -e webengine; then
  fail "the terminal depends on the dealer or a browser engine: $(field corvanta Depends)"
fi
field corvanta Recommends | grep -q corvanta-fundpage || fail "the terminal does not recommend its fund page"
if field corvanta-dealer Depends | grep -q -e libqt6gui -e libqt6widgets; then
  fail "the dealer depends on a GUI library: $(field corvanta-dealer Depends)"
fi

# An empty root that dpkg installs into; what the packages depend on is the
# host's, so dependencies are not resolved there.
root="$tmp/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
force=(--force-depends)
[ "$(id -u)" -eq 0 ] || force+=(--force-not-root)
dpkg --root="$root" "${force[@]}" -i "${debs[@]}" >"$tmp/dpkg.log" 2>&1 ||
  { cat "$tmp/dpkg.log"; fail "dpkg -i failed"; }
for name in "${names[@]}"; do
  installed="$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' "$name")"
  [[ "$installed" == "install ok installed $version-"* ]] || fail "$name: $installed"
  zcat "$root/usr/share/doc/$name/changelog.Debian.gz" | sed -n 1p | grep -qF "corvanta ($version-" ||
    fail "$name: the changelog's top entry is not $version"
done

for program in corvanta corvanta-dealer corvanta-tool; do
  answer="$("$root/usr/bin/$program" --version)" || fail "$program --version failed"
  [ "$answer" = "$program $version" ] || fail "$program --version answers \"$answer\""
done
# What the About box reads back from the terminal's file.
grep -qaF "CVT-VERSION:$version" "$root/usr/bin/corvanta" || fail "the terminal lacks its version marker"
grep -qF "<release version=\"$version\"" "$root/usr/share/metainfo/com.corvanta.Corvanta.metainfo.xml" ||
  fail "the AppStream release is not $version"
if [ -f "$build/src/app/corvanta-fundpage.so" ] &&
   [ -z "$(find "$root/usr/lib" -path '*/corvanta/corvanta-fundpage.so')" ]; then
  fail "the fund page's plugin is not in the terminal's plugin folder"
fi
echo "packages checked: ${names[*]} $version"

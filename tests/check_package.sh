#!/usr/bin/env bash
# Checks the client's .deb: what it installs, its desktop entry, that its
# program is hardened (read from the binary: position-independent, full
# RELRO, a stack protector, fortified C library calls), and that every
# shared library its program loads comes from a package its Depends names,
# directly or through their own dependencies.
set -euo pipefail

deb=$(ls "$1"/tovik_*.deb 2>/dev/null | head -n1 || true)
if [ -z "$deb" ]; then
  echo "no package in $1: build it with cpack -G DEB"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
metainfo=./usr/share/metainfo/example.tovik.TovikTodo.metainfo.xml
for path in ./usr/bin/tovik ./usr/share/applications/tovik.desktop "$metainfo" \
            ./usr/share/icons/hicolor/scalable/apps/tovik.svg ./usr/share/icons/hicolor/48x48/apps/tovik.png \
            ./usr/share/tovik/translations/tovik_de.qm ./usr/share/tovik/translations/tovik_pt_BR.qm; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done

# The tests' pseudo-languages stay in the build tree.
grep -q 'tovik_en_XA\|tovik_ar_XB' <<<"$contents" && fail "the package holds a test language"

dpkg-deb -x "$deb" "$work/root"
desktop_entry="$work/root/usr/share/applications/tovik.desktop"
report=$(desktop-file-validate "$desktop_entry" 2>&1) || fail "the desktop entry does not validate"
[ -z "$report" ] || { echo "$report"; fail "desktop-file-validate has something to say about the desktop entry"; }
grep -qx 'X-GNOME-UsesNotifications=true' "$desktop_entry" || fail "the desktop entry does not say it sends notifications"
# Software centres: no error and no warning (infos, such as an unknown top-level domain, pass).
report=$(appstreamcli validate --no-net --no-color "$work/root/$metainfo" 2>&1) ||
  { echo "$report"; fail "appstreamcli refuses the metainfo file"; }
if grep -Eq '^[EW]:' <<<"$report"; then
  echo "$report"
  fail "appstreamcli has errors or warnings about the metainfo file"
fi
grep -q '<launchable type="desktop-id">tovik.desktop</launchable>' "$work/root/$metainfo" ||
  fail "the metainfo file does not launch tovik.desktop"

# Hardening, as the binary shows it.
program="$work/root/usr/bin/tovik"
headers=$(readelf -hW "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
imports=$(nm -D --undefined-only "$program")
grep -Eq 'Type:[[:space:]]+DYN' <<<"$headers" || fail "the program is not position-independent (PIE)"
grep -q 'GNU_RELRO' <<<"$segments" || fail "the program has no RELRO segment"
grep -Eq '\(BIND_NOW\)|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "the program's relocations are not bound at start (no full RELRO)"
grep -q '__stack_chk_fail' <<<"$imports" || fail "the program has no stack protector (no __stack_chk_fail)"
grep -Eq '__[a-z0-9_]+_chk(@|$)' <<<"$(grep -v __stack_chk_fail <<<"$imports")" ||
  fail "the program calls no fortified C library function (_FORTIFY_SOURCE)"

# The packages Depends names, and everything they depend on in turn.
package_names() { tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:any//; s/^ +//; s/ +$//' | grep -v '^$' || true; }
declare -A closure=()
queue=$(dpkg-deb -f "$deb" Depends | package_names)
while [ -n "$queue" ]; do
  next=""
  for package in $queue; do
    [ -n "${closure[$package]:-}" ] && continue
    closure[$package]=1
    next+=" $(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$package" 2>/dev/null | package_names | tr '\n' ' ')"
  done
  queue=$next
done

libraries=$(ldd "$work/root/usr/bin/tovik" | awk '/=>/ {print $3}')
[ -n "$libraries" ] || fail "ldd found no libraries"
grep -q "not found" <<<"$(ldd "$work/root/usr/bin/tovik")" && fail "a library is missing"
for library in $libraries; do
  real=$(readlink -f "$library")
  owner=$(dpkg -S "$real" 2>/dev/null || dpkg -S "/usr$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null || true)
  package=${owner%%:*}
  if [ -z "$package" ]; then
    fail "$library belongs to no package"
  elif [ -z "${closure[$package]:-}" ]; then
    fail "$library comes from $package, which Depends does not bring"
  fi
done

count=$(wc -w <<<"$libraries")
if [ "$failures" -gt 0 ]; then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "package $(basename "$deb"): contents, desktop entry, metainfo, hardening and $count libraries checked"

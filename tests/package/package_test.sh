#!/bin/sh
# The Debian package, as a user or a distribution meets it: built the Debian way from a
# copy of the tree (dpkg-buildpackage writes beside the tree it builds), without tests;
# lintian finds nothing (infos included); every executable and the Wayland module are
# hardened; the launcher entry and metainfo pass their validators; the programs run
# from a root of the test's own that dpkg installs them into: the headless runner's
# script, the module found relative to the program, and the window shown on an Xvfb of
# its own; and there removing the package, or purging it, leaves nothing (it has no
# maintainer scripts). Nothing is installed on the machine.
#
# Usage: tests/package/package_test.sh [JOBS]    (from anywhere in the tree)
# Skipped, with status 0 and a line that says why, where a tool it needs is missing
# (scripts/packages.sh names their packages).
set -eu
cd "$(dirname "$0")/../.."
jobs=${1:-4}

for tool in dpkg-buildpackage dh lintian hardening-check desktop-file-validate appstreamcli Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "package test skipped: $tool is missing"
    exit 0
  fi
done

work=$(mktemp -d)
xvfb=""
program=""
told=""
cleanup() {
  ended=$?
  # A step that failed without a word (under set -e) still says that it ended so.
  [ "$ended" = 0 ] || [ -n "$told" ] || echo "package test: ended with status $ended at a step that said nothing" >&2
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
fail() {
  told=yes
  echo "package test: $*" >&2
  exit 1
}
before=$(dpkg-query -W -f='${db:Status-Abbrev}' tavrinel 2>/dev/null || true)

# The tree as a fresh clone has it, with any edits not yet committed (but not build/).
mkdir "$work/src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -co --exclude-standard | xargs -0 tar -cf - | tar -xf - -C "$work/src"
else
  tar -cf - --exclude=./build . | tar -xf - -C "$work/src"
fi
(cd "$work/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || {
  tail -40 "$work/build.log" >&2
  fail "dpkg-buildpackage failed"
}
deb=$(ls "$work"/tavrinel_*.deb)
grep -q -- "-DTAVRINEL_TESTS=OFF" "$work/build.log" || fail "the package build configured the tests"
# The distribution's flags reach the compiler, with Release's after them (what
# hardening-check cannot see in the program: format-security).
grep -q -- "-Werror=format-security .*-O3 -DNDEBUG .*/programs/tavrinel/main.cpp" "$work/build.log" ||
  fail "tavrinel's main.cpp was not compiled with the distribution's flags and the Release build type"

# Every tag, infos too, of the binary packages and the build's records.
# (Run as root, lintian says so on its standard error, and nothing else.)
status=0
lintian -I --fail-on error,warning,info "$work"/tavrinel_*.changes >"$work/lintian.log" 2>&1 || status=$?
said=$(grep -v "running with root privileges is not recommended" "$work/lintian.log" || true)
[ "$status" = 0 ] && [ -z "$said" ] || { echo "$said" >&2; fail "lintian (status $status)"; }

# Nothing runs on install or removal, and nothing is kept as configuration.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tf - | sed 's|^\./||' | grep -v -x -e '' -e control -e md5sums || true)
[ -z "$scripts" ] || fail "maintainer files in the package: $scripts"

# Installed by dpkg into a root and a package database of the test's own (the library
# dependencies are the machine's, so they are not looked for there).
root=$work/root
admin=$work/admin
mkdir -p "$root" "$admin/updates" "$admin/info" "$admin/triggers"
: >"$admin/status"
private_dpkg() {
  dpkg --admindir="$admin" --instdir="$root" --log="$work/dpkg.log" --force-depends --force-not-root "$@" \
    >>"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; fail "dpkg $*"; }
}
state() { dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' tavrinel 2>/dev/null || true; }
private_dpkg --install "$deb"
[ "$(state)" = "ii " ] || fail "installed into the test's root, the package is \"$(state)\""
hardening-check --nocfprotection --quiet "$root/usr/bin/tavrinel" "$root/usr/bin/tavrinel-headless" \
  "$root/usr/lib/tavrinel/tavrinel-x11.so" "$root/usr/lib/tavrinel/tavrinel-wayland.so" \
  "$root/usr/lib/tavrinel/tavrinel-access.so" "$root/usr/lib/tavrinel/tavrinel-access-bridge.so" >&2 || fail "hardening-check"
desktop-file-validate "$root/usr/share/applications/tavrinel.desktop" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/org.tavrinel.tavrinel.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate --pedantic"; }

# The headless runner, as its manual page's example has it.
said=$(printf 'size 640 480\nmenu Units\nclick Inches\nclick Ok\nprint\nshot %s\n' "$work/shot.png" |
  "$root/usr/bin/tavrinel-headless") || fail "tavrinel-headless ended with status $?"
[ "$said" = "8.189 inches by 6.142 inches" ] || fail "tavrinel-headless printed \"$said\""
[ "$(od -An -c -j1 -N3 "$work/shot.png" | tr -d ' ')" = "PNG" ] || fail "no screenshot"

# The Wayland module, found from the unpacked program: loaded, it says there is no such
# compositor; not found, it would say that instead.
said=$(env TAVRINEL_BACKEND=wayland WAYLAND_DISPLAY=tavrinel-nowhere XDG_RUNTIME_DIR="$work" \
  "$root/usr/bin/tavrinel" 2>&1 || true)
case $said in
  *"cannot reach a Wayland compositor"*) ;;
  *) fail "the unpacked program without its Wayland module: $said" ;;
esac

# The window, on an Xvfb of its own: shown with its title, and ended by SIGTERM as a
# close would (status 0).
fifo=$work/display
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 800x600x24 -dpi 96 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo" || fail "Xvfb did not start"
export DISPLAY=":$number"
env -u WAYLAND_DISPLAY TAVRINEL_BACKEND=x11 "$root/usr/bin/tavrinel" &
program=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$program" --name '^Tavrinel$' | head -1 || true)
[ -n "$window" ] || fail "no Tavrinel window on $DISPLAY"
status=0
if ! kill -TERM "$program" 2>/dev/null; then
  wait "$program" || status=$?
  program=""
  fail "tavrinel ended by itself, with status $status, before it was asked to"
fi
wait "$program" || status=$?
program=""
[ "$status" = 0 ] || fail "tavrinel ended with status $status after SIGTERM"

# Removed, and purged after a new install, it leaves no file and no record (the state
# "rc" of a package whose configuration or scripts stay).
for way in --remove --purge; do
  [ "$(state)" = "ii " ] || private_dpkg --install "$deb"
  private_dpkg "$way" tavrinel
  [ -z "$(state)" ] || fail "after dpkg $way the package is \"$(state)\""
  left=$(find "$root" -mindepth 1 | head -5)
  [ -z "$left" ] || fail "after dpkg $way these are left: $left"
done

after=$(dpkg-query -W -f='${db:Status-Abbrev}' tavrinel 2>/dev/null || true)
[ "$before" = "$after" ] || fail "the machine's packages changed: tavrinel was \"$before\", is \"$after\""
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) kB;" \
  "lintian clean, hardened; runs from a private root (headless, Wayland module found, X11 window $window);" \
  "removed and purged without a trace"

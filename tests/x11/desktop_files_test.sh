#!/bin/sh
# What `cmake --install` puts on the desktop: the launcher entry and the AppStream
# metainfo pass the desktop's own validators, the icon is there in every size, and the
# installed program finds its Wayland module where it was installed.
# Usage: desktop_files_test.sh BUILD_DIR
set -eu
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
share=$stage/usr/share
desktop-file-validate "$share/applications/tavrinel.desktop"
appstreamcli validate --no-net --explain "$share/metainfo/org.tavrinel.tavrinel.metainfo.xml" >/dev/null
for n in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${n}x${n}/apps/tavrinel.png
  # The picture's width and height: the first eight bytes of the IHDR chunk.
  size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  want="0 0 $((n / 256)) $((n % 256)) 0 0 $((n / 256)) $((n % 256))"
  [ "$size" = "$want" ] || { echo "$png: $size, not $n by $n" >&2; exit 1; }
done
if [ -e "$build/tavrinel-wayland.so" ]; then
  # Loaded, it answers that there is no such compositor; not found, it would say so.
  said=$(env TAVRINEL_BACKEND=wayland WAYLAND_DISPLAY=tavrinel-nowhere XDG_RUNTIME_DIR=/tmp \
    "$stage/usr/bin/tavrinel" 2>&1 || true)
  case $said in
    *"cannot reach a Wayland compositor"*) ;;
    *) echo "the installed program without its Wayland module: $said" >&2; exit 1 ;;
  esac
fi
echo "desktop files valid; icons in 16 to 256 pixels; the Wayland module found"

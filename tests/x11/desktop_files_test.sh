#!/bin/sh
# What `cmake --install` puts on the desktop: the launcher entry and the AppStream
# metainfo pass the desktop's own validators, and the icon is there in every size.
# Usage: desktop_files_test.sh BUILD_DIR
set -eu
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
share=$stage/usr/share
desktop-file-validate "$share/applications/tavrinel.desktop"
appstreamcli validate --no-net --explain "$share/metainfo/org.tavrinel.Tavrinel.metainfo.xml" >/dev/null
for n in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${n}x${n}/apps/tavrinel.png
  # The picture's width and height: the first eight bytes of the IHDR chunk.
  size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  want="0 0 $((n / 256)) $((n % 256)) 0 0 $((n / 256)) $((n % 256))"
  [ "$size" = "$want" ] || { echo "$png: $size, not $n by $n" >&2; exit 1; }
done
echo "desktop files valid; icons in 16 to 256 pixels"

# Debian 12 packages that the build, the program and the tests need.
# Sourced by scripts/run and scripts/test: installs them when run as root,
# otherwise prints the one apt-get line to run and stops.
TAVRINEL_RUN_PACKAGES="build-essential cmake pkg-config libfreetype-dev libfontconfig-dev \
fonts-dejavu-core libpng-dev libx11-dev libxcursor-dev \
libx11-xcb-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-sync-dev \
libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libsystemd-dev"
TAVRINEL_TEST_PACKAGES="$TAVRINEL_RUN_PACKAGES libxext-dev googletest libgtest-dev libgmock-dev libbenchmark-dev \
clang libclang-rt-14-dev valgrind xvfb xdotool x11-apps x11-utils x11-xserver-utils xterm openbox twm libfmt-dev libxdamage-dev weston mutter kwin-wayland dbus-daemon \
libxfixes-dev desktop-file-utils appstream dpkg-dev debhelper lintian devscripts \
at-spi2-core python3-pyatspi orca"
# bench/report only: the start-up and memory figures are taken on a desktop's fonts
# (the Noto families GNOME and KDE bring), and the Wayland figures against foot.
TAVRINEL_BENCH_PACKAGES="$TAVRINEL_TEST_PACKAGES fonts-noto-core fonts-noto-extra foot"

tavrinel_missing() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

tavrinel_install() {
  missing=$(tavrinel_missing "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing >/dev/null || {
      echo "apt-get install failed" >&2; exit 1; }
  else
    echo "Some packages are missing. Run this, then run this command again:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
  fi
}

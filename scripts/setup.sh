#!/bin/sh
# Installs every Debian package that the build and the tests need, and only
# those that are missing. Safe to run again; does nothing when all are there.
set -eu

BUILD_PACKAGES="cmake ninja-build g++ ccache pkg-config zlib1g-dev libgtest-dev
  qt6-base-dev qt6-serialport-dev libgif-dev libsdl2-dev"
# Independent tools that tests compare our output against.
TEST_PACKAGES="binutils-z80 srecord pasmo fp-compiler fuse-emulator-utils libspectrum-dev cpmtools
  z80dasm sox xvfb xauth fuse-emulator-sdl xdotool imagemagick
  libqscintilla2-qt6-dev gifsicle socat python3"
# What the program itself uses at run time: the free 48K ROM stands in for a
# missing 48.rom; the editor's fixed-pitch face.
RUNTIME_PACKAGES="opense-basic fonts-dejavu-core"

missing=""
for p in $BUILD_PACKAGES $TEST_PACKAGES $RUNTIME_PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

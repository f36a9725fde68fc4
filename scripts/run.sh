#!/bin/sh
# Sets up, builds and starts the program with an example source open
# (examples/hello.asm, or the source given). Without a display (neither
# DISPLAY nor WAYLAND_DISPLAY set) it says so and runs the headless job
# instead: tarn-batch assembles the source and shows the bytes it planted.
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh
SOURCE="${1:-examples/hello.asm}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/tarn "$SOURCE"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the headless example instead."
build/tarn-batch --dump 0x8000,25,build/hello.bin "$SOURCE"
echo "Bytes from 0x8000:"
od -A x -t x1 -v build/hello.bin

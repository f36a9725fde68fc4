#!/bin/sh
# Sets up, builds and runs the program's headless main job: assembles
# examples/hello.asm (or the source given) and shows the bytes it planted.
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh
SOURCE="${1:-examples/hello.asm}"
build/tarn-batch --dump 0x8000,25,build/hello.bin "$SOURCE"
echo "Bytes from 0x8000:"
od -A x -t x1 -v build/hello.bin

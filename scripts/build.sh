#!/bin/sh
# Configures and builds into build/ (Release unless BUILD_TYPE says otherwise).
#
# A Release build with GCC is optimised with a profile of the assembler at
# work: an instrumented assembler (tarn-asm, the assembler library alone) is
# built into build-pgo/ first and assembles generated sources of both
# benchmark shapes and of a mixed one, and build/ is then compiled with the
# profile it wrote. The assembler's paths laid out by how often they run
# are a good part of its speed; what the training never ran is optimised as
# usual. TARN_PGO=off skips it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
BUILD_TYPE="${BUILD_TYPE:-Release}"
PGO="${TARN_PGO:-on}"
PGO_ARGS="-DTARN_PGO=off"
if [ "$BUILD_TYPE" = Release ] && [ "$PGO" != off ] && ${CXX:-c++} -v 2>&1 | grep -q "^gcc version"; then
  PROFILE="$PWD/build-pgo/profile"
  cmake -S . -B build-pgo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_BUILD_TESTS=OFF \
    -DTARN_PGO=generate -DTARN_PGO_DIR="$PROFILE" >/dev/null
  cmake --build build-pgo -j "$(nproc)" --target tarn-asm bench_sources
  TRAIN="$PWD/build-pgo/train"
  rm -rf "$TRAIN" "$PROFILE"
  build-pgo/bench_sources "$TRAIN" 24000
  for SOURCE in bench.asm main.asm mixed.asm; do
    (cd "$TRAIN" && ../tarn-asm "$SOURCE" >/dev/null)
  done
  PGO_ARGS="-DTARN_PGO=use -DTARN_PGO_DIR=$PROFILE"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DTARN_WERROR=ON $PGO_ARGS >/dev/null
cmake --build build -j "$(nproc)"

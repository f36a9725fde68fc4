#!/bin/sh
# Configures and builds into build/ (Release unless BUILD_TYPE says otherwise).
#
# A Release build with GCC is optimised with a profile of the assembler at
# work: an instrumented tarn-batch is built into build-pgo/ first, assembles
# generated sources of both benchmark shapes, and build/ is then compiled
# with the profile it wrote. The assembler's paths laid out by how often
# they run are a good part of its speed; what the training never ran is
# optimised as usual. TARN_PGO=off skips it.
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
  cmake --build build-pgo -j "$(nproc)" --target tarn-batch asm_bench
  TRAIN="$PWD/build-pgo/train"
  rm -rf "$TRAIN"
  build-pgo/asm_bench --sources "$TRAIN" 24000
  # Only the training's counts: the generator's run wrote some too.
  rm -rf "$PROFILE"
  (cd "$TRAIN" && ../tarn-batch bench.asm >/dev/null && ../tarn-batch main.asm >/dev/null)
  PGO_ARGS="-DTARN_PGO=use -DTARN_PGO_DIR=$PROFILE"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DTARN_WERROR=ON $PGO_ARGS >/dev/null
cmake --build build -j "$(nproc)"

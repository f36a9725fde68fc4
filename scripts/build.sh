#!/bin/sh
# Configures and builds into build/ (Release unless BUILD_TYPE says otherwise).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
BUILD_TYPE="${BUILD_TYPE:-Release}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DTARN_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)"

#!/bin/sh
# Builds everything again with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs every test not labelled Slow there (the long
# exercisers stay in the normal build). Any sanitizer report fails the run.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
SAN="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 with line tables only: quick to build, and reports still name lines.
# Warnings are the normal build's business (GCC's flow warnings give false
# alarms at -O1 with the sanitizers' instrumentation).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1" \
  -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DTARN_WERROR=OFF \
  -DCMAKE_C_FLAGS="$SAN" -DCMAKE_CXX_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" -DCMAKE_SHARED_LINKER_FLAGS="$SAN" \
  -DCMAKE_MODULE_LINKER_FLAGS="$SAN" >/dev/null
cmake --build build-asan -j "$(nproc)"
cd build-asan
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/../tests/lsan.supp:print_suppressions=0}" \
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -LE Slow

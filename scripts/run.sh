#!/bin/sh
# Sets up, builds and runs the program's headless main job.
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh
exec build/tarn "$@"

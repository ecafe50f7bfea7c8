#!/usr/bin/env bash
# Builds Twinsift and runs it. Until the main window lands this is the command-line search:
#   ./run.sh [OPTION]... FOLDER...      (./run.sh --help lists the options)
set -euo pipefail
cd "$(dirname "$0")"
. ./tools/ensure_packages.sh
ensure_packages g++ cmake ninja-build

cmake -S . -B build -G Ninja -DTWINSIFT_BUILD_TESTS=OFF -DTWINSIFT_BUILD_BENCH=OFF >/dev/null
cmake --build build --target twinsift-cli >/dev/null
exec build/cli/twinsift-cli "$@"

#!/usr/bin/env bash
# Builds Twinsift and starts it.
#   ./run.sh                       the desktop program
#   ./run.sh --cli [OPTION]... FOLDER...   the command-line search (./run.sh --cli --help)
set -euo pipefail
cd "$(dirname "$0")"
. ./tools/ensure_packages.sh
ensure_packages g++ cmake ninja-build qt6-base-dev libgl-dev qt6-svg-dev qt6-qpa-plugins \
  qt6-multimedia-dev qt6-image-formats-plugins qt6-l10n-tools qt6-tools-dev \
  libmagick++-6.q16-dev pkg-config libxxhash-dev zlib1g-dev libsqlite3-dev

cmake -S . -B build -G Ninja >/dev/null
if [ "${1:-}" = "--cli" ]; then
  shift
  cmake --build build --target twinsift-cli >/dev/null
  exec build/cli/twinsift-cli "$@"
fi
cmake --build build --target twinsift >/dev/null
exec build/shell/twinsift "$@"

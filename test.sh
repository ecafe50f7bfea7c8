#!/usr/bin/env bash
# Builds Twinsift and runs every test. Installs what the build needs on Debian 12 first.
#   ./test.sh                     normal build in build/
#   TWINSIFT_SANITIZE=address ./test.sh   (or thread) a sanitizer build in build-<name>/
#   TWINSIFT_WINDOWS_CHECK=1 ./test.sh    also tools/windows_check.sh: the Windows build under Wine
set -euo pipefail
cd "$(dirname "$0")"
# GUI tests draw offscreen, or on an X server of their own (xvfb-run): no display is needed.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
. ./tools/ensure_packages.sh
ensure_packages g++ cmake ninja-build python3 libgtest-dev zlib1g-dev libbenchmark-dev \
  qt6-base-dev libgl-dev qt6-svg-dev qt6-multimedia-dev qt6-image-formats-plugins \
  qt6-l10n-tools qt6-tools-dev \
  libmagick++-6.q16-dev pkg-config libxxhash-dev libsqlite3-dev xfsprogs \
  librsvg2-bin desktop-file-utils appstream dpkg-dev jq python3-distributed \
  fuse3 libfuse3-dev xvfb xauth

sanitize="${TWINSIFT_SANITIZE:-}"
dir=build${sanitize:+-$sanitize}
cmake -S . -B "$dir" -G Ninja -DTWINSIFT_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
# The Windows build of the engine and twinsift-cli, run under Wine, on request only: it takes
# longer than CI's time allows.
if [ "${TWINSIFT_WINDOWS_CHECK:-}" = 1 ]; then
  ./tools/windows_check.sh
fi

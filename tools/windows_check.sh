#!/usr/bin/env bash
# Cross-builds the engine, the action core, twinsift-cli and their tests for 64-bit Windows with
# MinGW-w64, and runs the tests under Wine. Installs what it needs on Debian 12 first.
#   tools/windows_check.sh     Windows build in build-win/, a Linux twinsift-cli in build-win-host/
# Wine runs in a temporary prefix that is removed at the end; nothing of the user's is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
. ./tools/ensure_packages.sh
ensure_packages cmake ninja-build g++ g++-mingw-w64-x86-64-posix wine wine64 googletest \
  libxxhash-dev zlib1g-dev libgtest-dev libsqlite3-dev pkg-config python3

win_dir="${TWINSIFT_WINDOWS_BUILD_DIR:-build-win}"
host_dir="${TWINSIFT_WINDOWS_HOST_DIR:-build-win-host}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# The Linux twinsift-cli that the Windows one must agree with.
cmake -S . -B "$host_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DTWINSIFT_BUILD_GUI=OFF -DTWINSIFT_BUILD_TESTS=OFF -DTWINSIFT_BUILD_BENCH=OFF >/dev/null
cmake --build "$host_dir" --target twinsift-cli

cmake -S . -B "$win_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DTWINSIFT_HOST_CLI="$PWD/$host_dir/cli/twinsift-cli" >/dev/null
cmake --build "$win_dir"

prefix="$(mktemp -d /tmp/twinsift-wine-XXXXXX)"
cleanup() {
  WINEPREFIX="$prefix/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix/prefix"
# No Mono or Gecko: nothing asks to download them, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine's Recycle Bin is the desktop trash below XDG_DATA_HOME; keep it in the prefix too.
export XDG_DATA_HOME="$prefix/data"
wineboot --init >/dev/null 2>&1
wineserver -w
ctest --test-dir "$win_dir" --output-on-failure -j"$(nproc)"

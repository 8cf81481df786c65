#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: install the Debian packages that are
# missing (apt-get only when one is), then configure and build.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libsqlite3-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk qt6-translations-l10n
  xvfb xdotool x11-utils python3-xlib imagemagick
  python3 python3-dbfread gdal-bin
  dosfstools exfatprogs exfat-fuse
  clang libclang-rt-14-dev libfuzzer-14-dev
  hyperfine time
  dpkg-dev lintian desktop-file-utils librsvg2-bin man-db
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine tcl icu-devtools nsis locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "安装缺少的软件包: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# build_tree DIR [cmake options...]
# Line tables (-g1) name the file and line in every backtrace and sanitizer
# report at a fraction of the compile time that full debug information costs.
build_tree() {
  local dir=$1; shift
  cmake -S "$top" -B "$top/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@" >/dev/null
  cmake --build "$top/$dir" -j "$jobs"
}

# sanitized_tree: build-asan, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer: the engine's tests and the libFuzzer targets in
# one tree. At -O1: half the compile time of -O2, and the tests run as fast,
# since the sanitizers' checks dominate their run time.
sanitized_tree() {
  build_tree build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DTXT2DBF_SANITIZE=ON -DTXT2DBF_FUZZ=ON -DTXT2DBF_BUILD_UI=OFF -DTXT2DBF_BENCH=OFF
}

# windows_tree: build-windows, the converter and the engine's tests
# cross-built for Windows by mingw-w64, with the ICU and SQLite that
# scripts/windows-deps.sh builds once per machine; ctest runs the tests
# under Wine.
windows_tree() {
  local sysroot
  sysroot=$(TXT2DBF_JOBS=$jobs "$top/scripts/windows-deps.sh")
  build_tree build-windows -DCMAKE_TOOLCHAIN_FILE="$top/cmake/windows-x64-mingw.cmake" \
    -DTXT2DBF_WINDOWS_SYSROOT="$sysroot" "$@"
}

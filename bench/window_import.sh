#!/usr/bin/env bash
# What keeping the window painted costs the import: the window imports FILE
# in pairs of runs, painted and quiet, first offscreen, then on an Xvfb
# display (the xcb platform, as on a desktop). Usage:
#   bench/window_import.sh FILE [PAIRS]     (PAIRS default 10)
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$bench")
build=${TXT2DBF_BENCH_BUILD:-$top/build-release}
file=$(realpath "${1:?usage: bench/window_import.sh FILE [PAIRS]}")
pairs=${2:-10}

echo "== 构建（Release）：$build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTXT2DBF_BENCH=ON -DTXT2DBF_BUILD_UI=ON >/dev/null
log=$build/window_import.build.log
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target window_import >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

echo "== offscreen"
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= "$build/bin/window_import" "$file" "$pairs" 2>/dev/null

if command -v Xvfb >/dev/null; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null' EXIT
  read -r -u "$fd" number
  echo "== Xvfb :$number"
  env -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME -u WAYLAND_DISPLAY DISPLAY=":$number" \
    "$build/bin/window_import" "$file" "$pairs" 2>/dev/null
fi

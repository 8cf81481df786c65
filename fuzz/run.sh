#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzzing tree and runs each
# target (all when none is named) for SECONDS (default 600), two at a time.
# New inputs stay in build-fuzz/fuzz/work/; crashes in its artifacts/ folders.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
seconds=${1:-600}; shift || true
build_tree build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTXT2DBF_FUZZ=ON -DTXT2DBF_SANITIZE=ON \
  -DTXT2DBF_BUILD_UI=OFF -DTXT2DBF_BENCH=OFF
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$top"/build-fuzz/bin/fuzz_*; do names+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
printf '%s\n' "${names[@]}" | xargs -P 2 -I{} "$top/fuzz/run_one.sh" "$top/build-fuzz/bin/fuzz_{}" "$seconds" \
  "$top/fuzz/corpus/{}" "$top/build-fuzz/fuzz/work/{}"

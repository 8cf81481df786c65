#!/usr/bin/env bash
# Same set-up as run.sh, then the whole suite through ctest.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
build_tree build
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure

# The engine and its tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
build_tree build-asan -DTXT2DBF_SANITIZE=ON -DTXT2DBF_BUILD_UI=OFF -DTXT2DBF_BENCH=OFF
ctest --test-dir "$top/build-asan" -L engine -j "$jobs" --output-on-failure

# Each libFuzzer target for a bounded time, two at a time (fuzz/run.sh runs them longer).
build_tree build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTXT2DBF_FUZZ=ON -DTXT2DBF_SANITIZE=ON \
  -DTXT2DBF_BUILD_UI=OFF -DTXT2DBF_BENCH=OFF
ctest --test-dir "$top/build-fuzz" -L fuzz -j 2 --output-on-failure
for log in "$top"/build-fuzz/fuzz/work/*/log; do
  echo "fuzz_$(basename "$(dirname "$log")"): $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions"
done

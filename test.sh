#!/usr/bin/env bash
# Same set-up as run.sh, then the whole suite through ctest.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
# suite DIR [ctest options...]: one ctest run, its summary line kept for the total.
suite() {
  local dir=$1; shift
  ctest --test-dir "$top/$dir" --output-on-failure "$@" | tee -a "$summary"
}

build_tree build
suite build -j "$jobs"

# The sanitizer trees are built at -O1: half the compile time of -O2, and the
# tests run as fast, since the sanitizers' checks dominate their run time.
sanitized=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DTXT2DBF_SANITIZE=ON -DTXT2DBF_BUILD_UI=OFF
  -DTXT2DBF_BENCH=OFF)

# The engine and its tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
build_tree build-asan "${sanitized[@]}"
suite build-asan -L engine -j "$jobs"

# Each libFuzzer target for a bounded time, two at a time (fuzz/run.sh runs them longer).
build_tree build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTXT2DBF_FUZZ=ON "${sanitized[@]}"
suite build-fuzz -L fuzz -j 2
for log in "$top"/build-fuzz/fuzz/work/*/log; do
  echo "fuzz_$(basename "$(dirname "$log")"): $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions"
done

# One closing line over the three runs: "N tests failed out of M" from each.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "suite: %d passed, %d failed\n", total - failed, failed }' "$summary"

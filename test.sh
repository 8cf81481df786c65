#!/usr/bin/env bash
# Same set-up as run.sh, then the whole suite through ctest.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

summary=$(mktemp)
# The Windows tests' Wine prefixes keep a server and its services running
# for the run; they end with it, whatever its outcome.
stop_wine() {
  local prefix
  for prefix in "$top"/build-windows/wine*/; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
}
trap 'rm -f "$summary"; stop_wine' EXIT
# suite DIR [ctest options...]: one ctest run, its summary line kept for the total.
suite() {
  local dir=$1; shift
  ctest --test-dir "$top/$dir" --output-on-failure "$@" | tee -a "$summary"
}

# Includes in the engine run downward only (scripts/check_layers.py says which do not).
/usr/bin/python3 "$top/scripts/check_layers.py"

build_tree build
suite build -j "$jobs"

# The engine, the converter and their tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, in the clang tree that also holds the libFuzzer
# targets (sanitized_tree in scripts/setup.sh): one sanitized build for both.
sanitized_tree
suite build-asan -L engine -j "$jobs"

# Each libFuzzer target for a bounded time, two at a time (fuzz/run.sh runs them longer).
suite build-asan -L fuzz -j 2
for log in "$top"/build-asan/fuzz/work/*/log; do
  echo "fuzz_$(basename "$(dirname "$log")"): $(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions"
done

# The converter and the engine's tests cross-built for Windows and run under
# Wine (windows_tree in scripts/setup.sh; ICU and SQLite are built for it
# once per machine), with the Linux and the Windows converter compared on
# the same files.
windows_tree -DTXT2DBF_LINUX_CLI="$top/build/bin/txt2dbf-cli"
suite build-windows -L windows -j "$jobs"

# One closing line over the four runs: "N tests failed out of M" from each.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "suite: %d passed, %d failed\n", total - failed, failed }' "$summary"

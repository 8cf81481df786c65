#!/usr/bin/env bash
# run_one.sh FUZZER SECONDS SEEDS WORK: runs one libFuzzer target for SECONDS
# over a copy of its seed corpus, with a memory limit, and prints the runs done.
# A crash leaves its input in WORK/artifacts/ and fails the run.
set -euo pipefail
fuzzer=$1 seconds=$2 seeds=$3 work=$4
mkdir -p "$work/corpus" "$work/artifacts"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$seeds" 2>"$work/log" || { tail -n 60 "$work/log"; exit 1; }
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?')
echo "$(basename "$fuzzer"): $runs executions in $seconds s"

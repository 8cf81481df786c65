#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzzing tree and runs each
# target (all when none is named) for SECONDS (default 600), two at a time.
# New inputs stay in build-asan/fuzz/work/; crashes in its artifacts/ folders.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
seconds=${1:-600}; shift || true
sanitized_tree
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$top"/build-asan/bin/fuzz_*; do names+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
printf '%s\n' "${names[@]}" | xargs -P 2 -I{} "$top/fuzz/run_one.sh" "$top/build-asan/bin/fuzz_{}" "$seconds" \
  "$top/fuzz/corpus/{}" "$top/build-asan/fuzz/work/{}"

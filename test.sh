#!/usr/bin/env bash
# Same set-up as run.sh, then the whole suite through ctest.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
build_tree build
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure

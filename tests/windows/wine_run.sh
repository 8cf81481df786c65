#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, made on first use:
#   wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# ctest and gtest_discover_tests start every Windows test through it.
set -euo pipefail
prefix=$1
shift
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.made" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.made" ]; then
    rm -rf "$prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w   # wineboot returns before the registry is on disk
    touch "$prefix/.made"
  fi
  exec 9>&-
fi
# One server for the whole run, not one started for each test (0.6 s each):
# it stays 30 s after the last program ends. A no-op when one is running.
wineserver -p 30 2>/dev/null || true
exec wine "$@"

#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, made on first use:
#   wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# ctest and gtest_discover_tests start every Windows test through it.
set -euo pipefail
prefix=$1
shift
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Whether this prefix's server runs: its socket, in the folder Debian's Wine
# keeps under TMPDIR, is named by the prefix's device and inode.
server_runs() {
  local id
  id=$(stat -c '%d %i' "$prefix" | awk '{ printf "server-%x-%x", $1, $2 }')
  compgen -G "${TMPDIR:-/tmp}/wine-*/$id/socket" >/dev/null
}

if [ ! -f "$prefix/.made" ] || ! server_runs; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.made" ]; then
    rm -rf "$prefix"
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w   # wineboot returns before the registry is on disk
    touch "$prefix/.made"
  fi
  # One server, and the prefix's services, for the whole run rather than one
  # for each test, started here with no stdout or stderr of a test's and
  # without the lock: they outlive the test, and ctest waits for whoever
  # holds its output, the next run for whoever holds the lock. The server
  # stays 30 s after the last program ends.
  if ! server_runs; then
    wineserver -p 30 </dev/null >/dev/null 2>&1 9>&-
    wine wineboot </dev/null >/dev/null 2>&1 9>&- || true   # its status tells nothing of the server
  fi
  exec 9>&-
fi
exec wine "$@"

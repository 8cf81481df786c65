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

# The lock is held shared while a test looks, and alone while the prefix is
# made or its server and services are started: a server whose services are
# not up yet would have the test's own program start them, holding the
# test's output, so that ctest waits for them for ever.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock -s 9
if [ ! -f "$prefix/.made" ] || ! server_runs; then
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
  # holds its output, the next run for whoever holds the lock.
  # A server another Wine program started meanwhile, its socket not made
  # yet when looked for, makes this one refuse to start, with no word a test
  # would show: that server does as well.
  if ! server_runs; then
    wineserver -p 30 </dev/null >/dev/null 2>&1 9>&- || true
    wine wineboot </dev/null >/dev/null 2>&1 9>&- || true   # its status tells nothing of the server
  fi
fi
exec 9>&-
exec wine "$@"

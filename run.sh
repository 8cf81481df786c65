#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
build_tree build
exec "$top/build/bin/txt2dbf"

#!/usr/bin/env bash
# Builds the .deb: a Release build with Debian's hardening flags in
# build-package/, then cpack -G DEB. Prints the package's path.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
build_tree build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTXT2DBF_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"

rm -f "$top"/build-package/txt2dbf_*.deb
(cd "$top/build-package" && cpack -G DEB)
ls "$top"/build-package/txt2dbf_*.deb

#!/usr/bin/env bash
# The Windows packages, from a Release cross-build (build-windows-package/):
# the portable txt2dbf-<version>-windows-x64.zip with the window txt2dbf.exe
# and the converter txt2dbf-cli.exe, stripped, and a short usage text in
# Chinese; and the installer txt2dbf-<version>-windows-x64-setup.exe (NSIS).
# Unpacked anywhere, the programs run as they are: they link ICU, SQLite and
# the C++ runtime statically.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

tree=$top/build-windows-package
sysroot=$(TXT2DBF_JOBS=$jobs "$top/scripts/windows-deps.sh")
cmake -S "$top" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/windows-x64-mingw.cmake" \
  -DTXT2DBF_WINDOWS_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$tree" -j "$jobs" --target txt2dbf-cli txt2dbf installer

version=$(sed -n 's/^project(txt2dbf VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
name=txt2dbf-$version-windows-x64
stage=$tree/$name
rm -rf "$stage" "$tree/$name.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/txt2dbf-cli.exe" "$tree/bin/txt2dbf-cli.exe"
x86_64-w64-mingw32-strip -o "$stage/txt2dbf.exe" "$tree/bin/txt2dbf.exe"
# CRLF and a byte order mark: Notepad of every Windows 10 opens it as UTF-8.
printf '\xEF\xBB\xBF' > "$stage/使用说明.txt"
sed 's/$/\r/' "$top/packaging/windows/使用说明.txt" >> "$stage/使用说明.txt"
# Python's zipfile marks the UTF-8 names as UTF-8 (Info-ZIP's zip leaves
# them unmarked), as Windows' own unpacker needs to show them in Chinese.
(cd "$tree" && /usr/bin/python3 - "$name" <<'PY'
import os, sys, zipfile
name = sys.argv[1]
with zipfile.ZipFile(name + ".zip", "w", zipfile.ZIP_DEFLATED) as z:
    for file in sorted(os.listdir(name)):
        z.write(os.path.join(name, file), name + "/" + file)
PY
)
echo "$tree/$name.zip"
echo "$tree/$name-setup.exe"

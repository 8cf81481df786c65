#!/usr/bin/env bash
# The .deb made from a build tree, as a desktop would get it: its file list
# and control fields, the menu entry, lintian, and the installed programs run
# from a root made with dpkg -x, as nobody when the tests run as root (CI).
#
#   check_package.sh BUILD_DIR VERSION FIXTURE
#
# Packs the already-built tree with cpack (scripts/package.sh makes the
# Release one); exits 77, which ctest counts as skipped, without dpkg-deb.
set -euo pipefail

build=$1 version=$2 fixture=$3

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIPPED: dpkg-deb is missing, so the .deb is neither built nor checked"
  exit 77
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # nobody must reach the unpacked programs

# cpack runs the tree's build system (its preinstall step, a no-op on a built
# tree): two runs at once on one tree would trip over each other, so they
# take turns.
flock "$build/CMakeFiles/package_deb.lock" \
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not make the package"; }
deb=$work/out/txt2dbf_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") (cpack made: $(ls "$work/out"))"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Exactly these files: nothing missing, nothing that does not belong on a desktop.
expected="./usr/bin/txt2dbf
./usr/bin/txt2dbf-cli
./usr/share/applications/txt2dbf.desktop
./usr/share/doc/txt2dbf/README.md
./usr/share/doc/txt2dbf/changelog.gz
./usr/share/doc/txt2dbf/copyright
./usr/share/icons/hicolor/48x48/apps/txt2dbf.png
./usr/share/icons/hicolor/scalable/apps/txt2dbf.svg
./usr/share/man/man1/txt2dbf-cli.1.gz
./usr/share/man/man1/txt2dbf.1.gz
./usr/share/man/zh_CN/man1/txt2dbf-cli.1.gz
./usr/share/man/zh_CN/man1/txt2dbf.1.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$files"))"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = txt2dbf ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), the project's is $version"
depends=$(field Depends)
echo "depends: $depends"
for needed in fonts-noto-cjk qt6-translations-l10n qt6-qpa-plugins libqt6widgets6 libsqlite3-0 libicu; do
  [[ ", $depends" == *", $needed"* ]] || fail "Depends lacks $needed"
done
# Each field is read whole before it is searched: grep -q stops at the first
# match, and under pipefail the writer's broken pipe would count as a failure.
description=$(field Description)
[[ "$description" == *'转换为 dBASE IV 表'* ]] || fail "no Chinese description"

root=$work/root
dpkg -x "$deb" "$root"

entry=$root/usr/share/applications/txt2dbf.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refused the menu entry"
for line in 'Name=TXT转换DBF' 'Exec=txt2dbf' 'Icon=txt2dbf' 'Categories=Office;' 'Terminal=false'; do
  grep -qx "$line" "$entry" || fail "the menu entry lacks $line"
done
grep -q '^Comment=.*转换' "$entry" || fail "the menu entry has no Chinese comment"

[ "$(head -c 8 "$root/usr/share/icons/hicolor/48x48/apps/txt2dbf.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the 48x48 icon is not a PNG"

# The loader finds the system's libraries by itself: no search path of our own.
for program in txt2dbf txt2dbf-cli; do
  dynamic=$(readelf -d "$root/usr/bin/$program")
  if grep -E 'RPATH|RUNPATH' <<<"$dynamic"; then fail "$program carries a library search path"; fi
done

for page in man1/txt2dbf.1.gz man1/txt2dbf-cli.1.gz zh_CN/man1/txt2dbf.1.gz zh_CN/man1/txt2dbf-cli.1.gz; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$root/usr/share/man/$page" 2>/dev/null) ||
    fail "man cannot show $page"
  grep -q "txt2dbf" <<<"$out" || fail "$page shows nothing of txt2dbf"
done

# lintian: no errors; the rest is listed for the log.
tags=$(lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)
echo "lintian: ${tags:-no tags}"
if grep -q '^E: ' <<<"$tags"; then fail "lintian reports errors"; fi

# The installed programs as an unprivileged user.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
data=$work/data
mkdir "$data"
cp "$fixture" "$data/payroll.txt"
[ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$data"
run() { "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$data" TMPDIR="$data" "$@"; }

# Every option the converter lists is in both its manual pages.
help=$(run "$root/usr/bin/txt2dbf-cli" --help) || fail "txt2dbf-cli --help failed"
for page in man1/txt2dbf-cli.1.gz zh_CN/man1/txt2dbf-cli.1.gz; do
  source=$(zcat "$root/usr/share/man/$page" | sed 's/\\-/-/g')
  for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    [[ "$source" == *"$option"* ]] || fail "$page does not describe $option"
  done
done

got=$(run "$root/usr/bin/txt2dbf-cli" --version) || fail "txt2dbf-cli --version failed"
[ "$got" = "txt2dbf-cli $version" ] || fail "txt2dbf-cli --version says '$got'"
run "$root/usr/bin/txt2dbf-cli" "$data/payroll.txt" || fail "the installed txt2dbf-cli could not convert"
/usr/bin/python3 - "$data/payroll.dbf" <<'PY' || fail "payroll.dbf does not read back"
import sys
from dbfread import DBF
rows = [list(r.values()) for r in DBF(sys.argv[1], encoding="gb18030", char_decode_errors="strict")]
assert len(rows) == 3, rows
assert rows[0][0] == "001" and rows[0][4] == "110101199003071234", rows[0]
assert rows[1][4] == "000123", rows[1]
PY
[ "$(ls "$data")" = "$(printf 'payroll.dbf\npayroll.txt')" ] || fail "left in the data folder: $(ls "$data")"
echo "ok: package"

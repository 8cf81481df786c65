#!/usr/bin/env bash
# The Windows build's own ICU (converters only) and SQLite, cross-built with
# mingw-w64 from Debian's source packages of the versions the Linux build
# links, so both builds convert with the same tables and the same SQLite.
# Wine and Windows bring neither (Wine has no code page 54936, no icu.dll,
# no winsqlite3.dll), so the program links them statically.
#
# The sysroot is built once per machine and kept in
#   ${XDG_CACHE_HOME:-~/.cache}/txt2dbf/windows-icu-<version>-sqlite-<version>-r<recipe>
# for every clone and build tree to reuse. It is built in a temporary folder
# beside it and renamed into place only when complete, so a killed build
# leaves no half sysroot; two builds at once wait for each other.
# Prints the sysroot's path as its last line.
set -euo pipefail

recipe=1    # raise when the build below changes, so old sysroots are not reused
host=x86_64-w64-mingw32
jobs=${TXT2DBF_JOBS:-$(nproc 2>/dev/null || echo 2)}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The source version of an installed package (libicu-dev -> icu's).
installed_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}
icu_version=$(installed_source_version libicu-dev)
sqlite_version=$(installed_source_version libsqlite3-dev)
if [ -z "$icu_version" ] || [ -z "$sqlite_version" ]; then
  echo "windows-deps.sh: libicu-dev and libsqlite3-dev must be installed (scripts/setup.sh installs them)" >&2
  exit 1
fi

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/txt2dbf
key=$(echo "windows-icu-${icu_version}-sqlite-${sqlite_version}-r${recipe}" | tr '+~:' '___')
sysroot=$cache_root/$key
mkdir -p "$cache_root"

if [ -f "$sysroot/.complete" ]; then
  echo "$sysroot"
  exit 0
fi

exec 9>"$cache_root/.lock"
flock 9
if [ -f "$sysroot/.complete" ]; then   # built by another run while this one waited
  echo "$sysroot"
  exit 0
fi

# apt-get source needs a deb-src entry for the running release.
if ! apt-cache showsrc icu 2>/dev/null | grep '^Package: icu' >/dev/null; then
  echo "windows-deps.sh: adding deb-src to the apt sources" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    "${sudo_cmd[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  else
    grep -hE '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/txt2dbf-deb-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update >&2
fi

started=$SECONDS
rm -rf "$cache_root"/.building.*   # left by a build that was killed; none runs while this one holds the lock
work=$(mktemp -d "$cache_root/.building.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/sysroot
mkdir -p "$stage"
cd "$work"
echo "windows-deps.sh: building ICU $icu_version and SQLite $sqlite_version for $host in $work" >&2
apt-get source -qq "icu=$icu_version" "sqlite3=$sqlite_version" >/dev/null
icu_src=$(echo "$work"/icu-*/source)
sqlite_src=$(echo "$work"/sqlite3-*/)

# --- ICU -------------------------------------------------------------------
# Only the converters' data (about 5 MB of the 30): character properties and
# case folding are compiled into the common library anyway.
data=$(echo "$icu_src"/data/in/icudt*l.dat)
icupkg -l "$data" | grep -vE '\.cnv$|^cnvalias\.icu$' > "$work/not-converters.txt"
# The package takes its name from the file's: the cut one keeps the original's.
mkdir "$work/cut"
icupkg -r "$work/not-converters.txt" "$data" "$work/cut/${data##*/}" >&2
mv "$work/cut/${data##*/}" "$data"

icu_options=(--disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex)
# A cross build of ICU runs the host's build of its own tools on the data.
mkdir -p "$work/icu-host" "$work/icu-windows"
(cd "$work/icu-host" && "$icu_src/configure" -q "${icu_options[@]}" >&2 && make -s -j "$jobs" >&2)
(cd "$work/icu-windows" &&
  "$icu_src/configure" -q --host="$host" --with-cross-build="$work/icu-host" \
    --enable-static --disable-shared --disable-tools --with-data-packaging=static \
    "${icu_options[@]}" --prefix="$stage" \
    CC="$host-gcc-posix" CXX="$host-g++-posix" CFLAGS="-O2" CXXFLAGS="-O2" \
    CPPFLAGS="-DU_STATIC_IMPLEMENTATION" >&2 &&
  make -s -j "$jobs" >&2 && mkdir -p "$stage/bin" && make -s install >&2)
# ICU names its static libraries for mingw sicu*.a and libsicu*.a, and puts
# the data's in bin/; CMake's FindICU looks for lib/libicu*.a.
for lib in "$stage"/lib/*.a "$stage"/bin/*.a; do   # bin's data replaces lib's stub
  name=${lib##*/}
  name=${name#lib}
  mv "$lib" "$stage/lib/lib${name#s}"
done
rmdir "$stage/bin" 2>/dev/null || true

# --- SQLite ----------------------------------------------------------------
# The amalgamation is made by the host (tclsh), then compiled for Windows
# with the compile-time options Debian's own library has (PRAGMA
# compile_options), so limits and behaviour match the Linux build's;
# extensions are not loaded.
mkdir -p "$work/sqlite-host"
(cd "$work/sqlite-host" && "$sqlite_src/configure" -q >&2 && make -s sqlite3.c >&2)
sqlite_flags=(-O2 -fno-strict-aliasing
  -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
  -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
  -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
  -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_OMIT_LOAD_EXTENSION
  -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1
  -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
  -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
  -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_WIN32_NO_ANSI=1)
"$host-gcc-posix" "${sqlite_flags[@]}" -c "$work/sqlite-host/sqlite3.c" -o "$work/sqlite3.o"
mkdir -p "$stage/include" "$stage/lib"
"$host-ar" rcs "$stage/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$work/sqlite-host/sqlite3.h" "$work/sqlite-host/sqlite3ext.h" "$stage/include/"

echo "icu $icu_version, sqlite3 $sqlite_version, recipe $recipe, built in $((SECONDS - started)) s" > "$stage/.complete"
mv -T "$stage" "$sysroot"
echo "windows-deps.sh: done in $((SECONDS - started)) s" >&2
echo "$sysroot"

#!/usr/bin/env bash
# The Windows converter under Wine against the Linux one, and the working
# database's busy readers, on the 1 000 000-row corpus; writes the "Windows
# build under Wine" section of bench/results.md (bench/run.sh keeps it).
# Usage: bench/windows.sh [ROWS]   (default 1000000)
#
# Paired runs, as bench/run.sh's: each pair is one hyperfine call that times
# the Linux converter and txt2dbf-cli.exe under Wine once, one right after
# the other, on 8 CPUs (the first 8 this process may use) and on 2. Both
# are Release builds (build-release/, build-windows-release/). One Wine
# server runs for the whole bench, as a Windows session would; each run
# still pays Wine's start of a process.
# Then the window's route (--via-working-database) under Wine, repeated,
# counting the runs that fail: its parallel readers once met SQLite's
# Windows locks ("database is locked").
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$bench")
rows=${1:-1000000}
jobs=${TXT2DBF_JOBS:-$(nproc 2>/dev/null || echo 2)}
pairs_count=${TXT2DBF_BENCH_PAIRS:-10}
repeats=${TXT2DBF_BENCH_REPEATS:-20}

for tool in hyperfine wine /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "缺少 $tool：请先运行 scripts/setup.sh 安装" >&2; exit 1; }
done

echo "== 构建（Release）：build-release, build-windows-release"
cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build-release" -j "$jobs" --target txt2dbf-cli >/dev/null
sysroot=$(TXT2DBF_JOBS=$jobs "$top/scripts/windows-deps.sh")
cmake -S "$top" -B "$top/build-windows-release" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/windows-x64-mingw.cmake" \
  -DTXT2DBF_WINDOWS_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build-windows-release" -j "$jobs" --target txt2dbf-cli >/dev/null
linux=$top/build-release/bin/txt2dbf-cli
windows=$top/build-windows-release/bin/txt2dbf-cli.exe

export WINEPREFIX=$top/build-windows-release/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.made" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.made"
fi
wineserver -p 600 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

src=$bench/corpus/c$rows.txt
if [ ! -s "$src" ]; then
  mkdir -p "$bench/corpus"
  /usr/bin/python3 "$bench/make_corpus.py" "$rows" "$src.part" --encoding gbk
  mv "$src.part" "$src"
fi
out=$bench/out/windows
rm -rf "$out"
mkdir -p "$out/scratch"
s=$out/scratch

allowed=($(/usr/bin/python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))'))
eight=$(IFS=,; echo "${allowed[*]:0:8}")
two=$(IFS=,; echo "${allowed[*]:0:2}")

# paired NAME CPUS: pairs of the Linux then the Windows converter on those CPUs, "secondsLinux secondsWindows" a line.
paired() {
  local name=$1 cpus=$2
  : > "$out/$name"
  for ((i = 0; i < pairs_count; i++)); do
    hyperfine --style none --runs 1 --prepare "rm -rf '$s'; mkdir -p '$s'" --export-json "$out/pair.json" \
      -n linux "taskset -c $cpus '$linux' -q -o '$s' '$src'" \
      -n windows "taskset -c $cpus wine '$windows' -q -o '$s' '$src'" >/dev/null
    /usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["results"]; print(r[0]["mean"], r[1]["mean"])' \
      "$out/pair.json" >> "$out/$name"
  done
}
echo "== $rows 行：成对运行（8 个 CPU、2 个 CPU）"
paired cpu8 "$eight"
paired cpu2 "$two"

echo "== 工作数据库路线：重复 $repeats 次"
: > "$out/via"
for ((i = 0; i < repeats; i++)); do
  rm -rf "$s" && mkdir -p "$s"
  if taskset -c "$eight" wine "$windows" -q --via-working-database -o "$s" "$src" 2>"$out/via.err"; then
    echo ok >> "$out/via"
  else
    echo "failed: $(head -c 300 "$out/via.err")" >> "$out/via"
  fi
done

/usr/bin/python3 - "$out" "$rows" "$eight" "$two" "$repeats" > "$out/section.md" <<'PY'
import statistics, sys
out, rows, eight, two, repeats = sys.argv[1:]

def pairs(name):
    return [tuple(map(float, line.split())) for line in open(f"{out}/{name}")]

print("## Windows build under Wine\n")
print(f"Written by `bench/windows.sh`: {int(rows):,} rows, `txt2dbf-cli.exe` (mingw-w64, static ICU and SQLite) "
      "under Wine 8.0 against the Linux binary, Release builds, paired runs (one right after the other), "
      "median and min–max over the pairs. One Wine server runs throughout; each run includes Wine's start of "
      "a process (about 0.1 s). Wine is not Windows: these say how the code runs, not how fast a Windows "
      "PC runs it.\n")
print("| CPUs | pairs | Linux median (s) | Windows under Wine median (s) | ratio Wine / Linux median | min–max | target |")
print("|---|---:|---:|---:|---:|---:|---|")
for name, cpus in (("cpu8", eight), ("cpu2", two)):
    p = pairs(name)
    ratios = [w / l for l, w in p]
    verdict = "met" if statistics.median(ratios) <= 3 else "not met"
    print(f"| `taskset -c {cpus}` | {len(p)} | {statistics.median(l for l, _ in p):.3f} | "
          f"{statistics.median(w for _, w in p):.3f} | {statistics.median(ratios):.2f} | "
          f"{min(ratios):.2f}–{max(ratios):.2f} | ≤ 3× Linux: {verdict} |")
runs = [line.strip() for line in open(f"{out}/via")]
failed = [r for r in runs if r != "ok"]
print(f"\nThe window's route (`--via-working-database`, import and export through the working database) under "
      f"Wine on 8 CPUs, {repeats} runs: {len(failed)} failed.")
for r in failed[:3]:
    print(f"\n    {r}")
PY

# The section replaces the one before it in results.md, up to the window's
# own subsection (bench/window_wine.py writes that one), which it keeps.
results=$bench/results.md
if [ -f "$results" ]; then
  /usr/bin/python3 - "$results" "$out/section.md" <<'PY'
import sys
results, section = sys.argv[1:]
text = open(results, encoding="utf-8").read()
at = text.find("## Windows build under Wine")
kept = ""
if at >= 0:
    window = text.find("\n### The window", at)
    if window >= 0:
        kept = "\n" + text[window + 1:].rstrip("\n") + "\n"
    text = text[:at]
text = text.rstrip("\n") + "\n\n" + open(section, encoding="utf-8").read().rstrip("\n") + "\n" + kept
open(results, "w", encoding="utf-8").write(text)
PY
else
  cp "$out/section.md" "$results"
fi
cat "$out/section.md"

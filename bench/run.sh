#!/usr/bin/env bash
# Times txt2dbf-cli against its peers on generated GBK corpora and writes
# bench/results.md. Usage: bench/run.sh [ROWS...]   (default: 100000 1000000)
# The targets are judged on 1 000 000 rows (TXT2DBF_BENCH_TARGET_ROWS) from
# paired runs, and peak memory on 100 000 to 5 000 000 rows
# (TXT2DBF_BENCH_MEMORY_ROWS).
#
# Side by side, with hyperfine (medians over several runs, page cache warm):
#   txt2dbf-cli  the converter, Release build
#   ogr2ogr      GDAL with the options that keep the most: the input re-encoded
#                to UTF-8 first (iconv, inside the timed command), no header
#                row, types and widths detected, CP936 output
#   cp           copying the source: the floor for reading and writing it once
#   cat          reading the source only
# Peak memory of the converter and of ogr2ogr comes from /usr/bin/time -v.
# Paired runs: each pair is one hyperfine call that times the converter and
# its peer once, one right after the other, so the ratio of a pair is taken
# under the same load; the report gives the median ratio and its min-max.
# Pairs: the direct route against cp and ogr2ogr on 8 CPUs (all of them on a
# machine with no more) and against cp on 2; the window's route
# (--via-working-database: the same import and export the window runs)
# against cp on 8 CPUs; --like, with the table the direct route writes for the
# corpus as its template, against the direct route on 8 CPUs and on 2.
# Then the Google Benchmark microbenchmarks of the record reader and writer.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$bench")
build=${TXT2DBF_BENCH_BUILD:-$top/build-release}
gen=$bench/make_corpus.py
corpus=$bench/corpus
out=$bench/out
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

for tool in hyperfine ogr2ogr iconv /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "缺少 $tool：请先运行 scripts/setup.sh 安装" >&2; exit 1; }
done

echo "== 构建（Release）：$build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTXT2DBF_BENCH=ON -DTXT2DBF_BUILD_UI=ON >/dev/null
targets=(txt2dbf-cli)
known=$(cmake --build "$build" --target help)
for t in bench_engine bench_preview; do
  grep -qw "$t" <<<"$known" && targets+=("$t")
done
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
cli=$build/bin/txt2dbf-cli

mkdir -p "$corpus" "$out"
rm -rf "${out:?}"/*
# make_corpus ROWS: the GBK corpus of that many rows, made once and kept.
make_corpus() {
  local src=$corpus/c$1.txt
  if [ ! -s "$src" ]; then
    echo "== 生成语料：$src"
    /usr/bin/python3 "$gen" "$1" "$src.part" --encoding gbk
    mv "$src.part" "$src"
  fi
}
for rows in "${sizes[@]}"; do make_corpus "$rows"; done

# peak_kb COMMAND: the largest resident set of the command and its children, in KiB.
peak_kb() {
  /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

for rows in "${sizes[@]}"; do
  src=$corpus/c$rows.txt
  dir=$out/$rows
  mkdir -p "$dir/ours" "$dir/ogr" "$dir/copy"
  ours="'$cli' -q --force -o '$dir/ours' '$src'"
  ogr="iconv -f GB18030 -t UTF-8 '$src' > '$dir/ogr/c$rows.csv' && ogr2ogr -f 'ESRI Shapefile' -oo HEADERS=NO -oo AUTODETECT_TYPE=YES -oo AUTODETECT_WIDTH=YES -lco ENCODING=CP936 '$dir/ogr/c$rows.dbf' '$dir/ogr/c$rows.csv' 2>/dev/null"
  runs=10
  [ "$rows" -lt 500000 ] || runs=3
  echo "== $rows 行：hyperfine，每条命令 $runs 次"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$dir/times.json" \
    -n txt2dbf-cli --prepare "rm -f '$dir/ours/c$rows.dbf' '$dir/ours/c$rows.dbt'" "$ours" \
    -n ogr2ogr --prepare "rm -f '$dir/ogr/'*" "$ogr" \
    -n cp --prepare "rm -f '$dir/copy/c$rows.txt'" "cp '$src' '$dir/copy/c$rows.txt'" \
    -n cat --prepare "true" "cat '$src' > /dev/null"
  echo "== $rows 行：峰值内存"
  rm -f "$dir/ours/"* "$dir/ogr/"*
  echo "txt2dbf-cli $(peak_kb "$ours")" > "$dir/peak.txt"
  rm -f "$dir/ogr/"*
  echo "ogr2ogr $(peak_kb "$ogr")" >> "$dir/peak.txt"
done

# paired NAME PAIRS A B: PAIRS pairs of A then B, one "secondsA secondsB" line each in $pairs/NAME.
paired() {
  local name=$1 count=$2 a=$3 b=$4
  : > "$pairs/$name"
  for ((i = 0; i < count; i++)); do
    hyperfine --style none --runs 1 --prepare "rm -rf '$pairs/scratch'; mkdir -p '$pairs/scratch'" \
      --export-json "$pairs/pair.json" -n a "$a" -n b "$b" >/dev/null
    /usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["results"]; print(r[0]["mean"], r[1]["mean"])' \
      "$pairs/pair.json" >> "$pairs/$name"
  done
}

target=${TXT2DBF_BENCH_TARGET_ROWS:-1000000}
memory_rows=(${TXT2DBF_BENCH_MEMORY_ROWS:-100000 1000000 5000000})
for rows in "$target" "${memory_rows[@]}"; do make_corpus "$rows"; done
pairs=$out/pairs
mkdir -p "$pairs"
src=$corpus/c$target.txt
s=$pairs/scratch
direct="'$cli' -q --force -o '$s' '$src'"
via="'$cli' -q --force --via-working-database -o '$s' '$src'"
copy="cp '$src' '$s/copy.txt'"
ogr="iconv -f GB18030 -t UTF-8 '$src' > '$s/c.csv' && ogr2ogr -f 'ESRI Shapefile' -oo HEADERS=NO -oo AUTODETECT_TYPE=YES -oo AUTODETECT_WIDTH=YES -lco ENCODING=CP936 '$s/c.dbf' '$s/c.csv' 2>/dev/null"
# The targets are set for 8 CPUs and for 2: on a larger machine the 8-CPU
# pairs run on the first 8 CPUs this process may use, so figures from
# machines of different sizes compare.
allowed=($(/usr/bin/python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))'))
if [ ${#allowed[@]} -gt 8 ]; then
  eight=$(IFS=,; echo "${allowed[*]:0:8}")
  on8="taskset -c $eight "
else
  eight=""
  on8=""
fi
two=$(IFS=,; echo "${allowed[*]:0:2}")
echo "== $target 行：成对运行"
paired direct_cp 10 "$on8$direct" "$on8$copy"
paired direct_cp_2cpu 10 "taskset -c $two $direct" "taskset -c $two $copy"
paired via_cp 5 "$on8$via" "$on8$copy"
paired direct_ogr 3 "$on8$direct" "$on8$ogr"
# The same fields as the direct route decides, every value checked against them.
template=$pairs/template
rm -rf "$template" && mkdir -p "$template"
"$cli" -q -o "$template" "$src"
like="'$cli' -q --force --like '$template/c$target.dbf' -o '$s' '$src'"
paired like_direct 10 "$on8$like" "$on8$direct"
paired like_direct_2cpu 10 "taskset -c $two $like" "taskset -c $two $direct"
echo "$target" > "$pairs/rows"
echo "${#allowed[@]} $eight $two" > "$pairs/cpus"

echo "== 峰值内存：${memory_rows[*]} 行"
: > "$out/memory.txt"
for rows in "${memory_rows[@]}"; do
  src=$corpus/c$rows.txt
  rm -rf "$s" && mkdir -p "$s"
  echo "$rows direct $(peak_kb "'$cli' -q --force -o '$s' '$src'")" >> "$out/memory.txt"
  rm -rf "$s" && mkdir -p "$s"
  echo "$rows via $(peak_kb "'$cli' -q --force --via-working-database -o '$s' '$src'")" >> "$out/memory.txt"
done
rm -rf "$s"

micro=()
for t in bench_engine bench_preview; do
  [ -x "$build/bin/$t" ] || continue
  echo "== 微基准：$t"
  QT_QPA_PLATFORM=offscreen TXT2DBF_BENCH_CORPUS=$corpus/c${sizes[0]}.txt "$build/bin/$t" --benchmark_out="$out/$t.json" --benchmark_out_format=json >/dev/null
  micro+=("$out/$t.json")
done

# bench/windows.sh's section, kept at the end.
windows_section=$(sed -n '/^## Windows build under Wine/,$p' "$bench/results.md" 2>/dev/null || true)
/usr/bin/python3 "$bench/report.py" "$out" "$corpus" "${sizes[@]}" -- "${micro[@]}" > "$bench/results.md"
[ -z "$windows_section" ] || printf '\n%s\n' "$windows_section" >> "$bench/results.md"
cat "$bench/results.md"

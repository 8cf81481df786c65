#!/usr/bin/python3
"""Writes bench/results.md from what bench/run.sh measured.

usage: report.py OUT_DIR CORPUS_DIR ROWS... -- [MICRO.json...]
Reads OUT_DIR/ROWS/times.json (hyperfine), OUT_DIR/ROWS/peak.txt (KiB from
/usr/bin/time -v) and Google Benchmark's JSON files, and compares the
first records of both converters' outputs with the source, value by value.
"""
import csv
import datetime
import json
import os
import platform
import sys

TARGET_OGR_RATIO = 0.03
TARGET_CP_RATIO = 10.0
TARGET_CP_RATIO_2CPU = 15.0
TARGET_WINDOW_SECONDS = 1.5
TARGET_LIKE_RATIO = 1.3
TARGET_PREVIEW_MS = 50
TARGET_PEAK_MIB = 64
TARGET_SPEED_ROWS = 1000000
CHECKED_RECORDS = 2000
COLUMNS = ["id", "code", "name", "amount", "date", "idno", "note", "remark"]


def medians(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def pairs(path):
    """Pairs of seconds (ours, peer) from run.sh's paired runs, as ratios and our own times."""
    with open(path) as f:
        rows = [tuple(map(float, line.split())) for line in f if line.strip()]
    ratios = sorted(a / b for a, b in rows)
    ours = sorted(a for a, _ in rows)
    return ratios, ours


def middle(values):
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def peaks(path):
    result = {}
    with open(path) as f:
        for line in f:
            name, kib = line.split()
            result[name] = int(kib)
    return result


def same(column, value, text):
    """Whether a value read back from a .dbf is the source's text, as far as dBASE can tell."""
    if value is None or value == "":
        return text == ""
    if column in ("id", "amount"):
        try:
            return float(value) == float(text)
        except ValueError:
            return False
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.strftime("%Y-%m-%d") == text
    return str(value) == text


def fidelity(dbf, source):
    """Per column, how many of the first records differ from the source."""
    import dbfread
    wrong = [0] * len(COLUMNS)
    table = dbfread.DBF(dbf, encoding="gb18030", char_decode_errors="strict")
    with open(source, encoding="gb18030", newline="") as f:
        rows = csv.reader(f)
        for n, (record, row) in enumerate(zip(table, rows)):
            if n == CHECKED_RECORDS:
                break
            values = list(record.values())
            for i, column in enumerate(COLUMNS):
                if not same(column, values[i] if i < len(values) else None, row[i]):
                    wrong[i] += 1
    return wrong


def main():
    out, corpus = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    split = rest.index("--") if "--" in rest else len(rest)
    sizes, micro_files = rest[:split], rest[split + 1:]
    print("# Benchmark results\n")
    print(f"Written by `bench/run.sh` on {datetime.date.today()}, {platform.machine()}, "
          f"{os.cpu_count()} CPUs. Medians of hyperfine runs (warm page cache); peak memory "
          "from `/usr/bin/time -v`. The ogr2ogr command includes re-encoding the GBK input "
          "to UTF-8 with iconv, as its CSV reader needs.\n")
    for rows in sizes:
        source = os.path.join(corpus, f"c{rows}.txt")
        times = medians(os.path.join(out, rows, "times.json"))
        peak = peaks(os.path.join(out, rows, "peak.txt"))
        ours = times["txt2dbf-cli"]["median"]
        size_mb = os.path.getsize(source) / 1e6
        print(f"## {int(rows):,} rows ({size_mb:.1f} MB of GBK text)\n")
        print("| command | median (s) | min–max (s) | txt2dbf-cli / command | peak memory (MiB) |")
        print("|---|---:|---:|---:|---:|")
        for name in ("txt2dbf-cli", "ogr2ogr", "cp", "cat"):
            r = times[name]
            ratio = "1" if name == "txt2dbf-cli" else f"{ours / r['median']:.3f}"
            mem = f"{peak[name] / 1024:.1f}" if name in peak else "–"
            print(f"| {name} | {r['median']:.3f} | {r['min']:.3f}–{r['max']:.3f} | {ratio} | {mem} |")
        print(f"\nRecords per second (txt2dbf-cli): {int(rows) / ours:,.0f}\n")

    mark = lambda ok: "met" if ok else "**missed**"
    pair_dir = os.path.join(out, "pairs")
    preview_ms = None
    for path in micro_files:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b["name"] == "BM_OpenPreview" and not b.get("error_occurred"):
                    preview_ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    if os.path.isdir(pair_dir):
        with open(os.path.join(pair_dir, "rows")) as f:
            target_rows = int(f.read())
        print(f"## Targets ({target_rows:,} rows, paired runs)\n")
        print("Each pair times the converter and its peer one right after the other; the ratio is "
              "ours / peer per pair, median and min–max over the pairs.\n")
        print("| what | pairs | ratio median | ratio min–max | ours median (s) | target | verdict |")
        print("|---|---:|---:|---:|---:|---|---|")
        eight, two = "all CPUs", "`taskset -c 0,1`"
        cpus_file = os.path.join(pair_dir, "cpus")
        if os.path.exists(cpus_file):
            with open(cpus_file) as f:
                fields = f.read().split()
            count, two = fields[0], f"2 CPUs (`taskset -c {fields[-1]}`)"
            eight = f"8 of {count} CPUs (`taskset -c {fields[1]}`)" if len(fields) == 3 else f"all {count} CPUs"
        table = [(f"direct route / cp, {eight}", "direct_cp", TARGET_CP_RATIO, f"≤ {TARGET_CP_RATIO:g}× cp"),
                 (f"direct route / cp, {two}", "direct_cp_2cpu", TARGET_CP_RATIO_2CPU,
                  f"≤ {TARGET_CP_RATIO_2CPU:g}× cp"),
                 (f"direct route / ogr2ogr, {eight}", "direct_ogr", TARGET_OGR_RATIO, f"≤ {TARGET_OGR_RATIO}× ogr2ogr"),
                 (f"window's route (import + export) / cp, {eight}", "via_cp", None, f"≤ {TARGET_WINDOW_SECONDS} s"),
                 (f"--like (the direct route's table as template) / direct route, {eight}", "like_direct",
                  TARGET_LIKE_RATIO, f"≤ {TARGET_LIKE_RATIO:g}× direct route"),
                 (f"--like / direct route, {two}", "like_direct_2cpu", TARGET_LIKE_RATIO,
                  f"≤ {TARGET_LIKE_RATIO:g}× direct route")]
        for label, name, limit, target in table:
            path = os.path.join(pair_dir, name)
            if not os.path.exists(path):
                continue
            ratios, ours = pairs(path)
            ok = middle(ratios) <= limit if limit is not None else middle(ours) <= TARGET_WINDOW_SECONDS
            print(f"| {label} | {len(ratios)} | {middle(ratios):.2f} | {ratios[0]:.2f}–{ratios[-1]:.2f} "
                  f"| {middle(ours):.3f} ({ours[0]:.3f}–{ours[-1]:.3f}) | {target} | {mark(ok)} |")
        if preview_ms is not None:
            print(f"| preview opens (BM_OpenPreview) | – | – | – | {preview_ms / 1000:.3f} "
                  f"| ≤ {TARGET_PREVIEW_MS} ms | {mark(preview_ms <= TARGET_PREVIEW_MS)} |")
        print()
    memory = os.path.join(out, "memory.txt")
    if os.path.exists(memory):
        print("## Peak memory by size (`/usr/bin/time -v`, MiB)\n")
        print(f"| rows | direct route | window's route (import + export) | target ≤ {TARGET_PEAK_MIB} MiB |")
        print("|---:|---:|---:|---|")
        by_rows = {}
        with open(memory) as f:
            for line in f:
                rows, route, kib = line.split()
                by_rows.setdefault(int(rows), {})[route] = int(kib) / 1024
        for rows in sorted(by_rows):
            m = by_rows[rows]
            worst = max(m.values())
            print(f"| {rows:,} | {m.get('direct', 0):.1f} | {m.get('via', 0):.1f} | {mark(worst <= TARGET_PEAK_MIB)} |")
        print()

    rows = sizes[0]
    source = os.path.join(corpus, f"c{rows}.txt")
    print(f"\n## What each output kept\n")
    print(f"Values of the first {CHECKED_RECORDS} records of the {int(rows):,}-row corpus that read back "
          "differently from the source (dbfread, GB18030); 0 everywhere means nothing was lost.\n")
    print("| output | " + " | ".join(COLUMNS) + " |")
    print("|---|" + "---:|" * len(COLUMNS))
    for name, dbf in (("txt2dbf-cli", os.path.join(out, rows, "ours", f"c{rows}.dbf")),
                      ("ogr2ogr", os.path.join(out, rows, "ogr", f"c{rows}.dbf"))):
        wrong = fidelity(dbf, source)
        print(f"| {name} | " + " | ".join(str(w) for w in wrong) + " |")

    benchmarks = []
    for path in micro_files:
        with open(path) as f:
            benchmarks += json.load(f)["benchmarks"]
    if benchmarks:
        print("\n## Microbenchmarks (Google Benchmark)\n")
        print("| benchmark | time per iteration (ms) | throughput |")
        print("|---|---:|---:|")
        for b in benchmarks:
            if b.get("run_type", "iteration") != "iteration":
                continue
            if b.get("error_occurred"):
                print(f"| {b['name']} | skipped: {b.get('error_message', '')} | – |")
                continue
            ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            if "bytes_per_second" in b:
                rate = f"{b['bytes_per_second'] / 1e6:,.0f} MB/s"
            elif "items_per_second" in b:
                rate = f"{b['items_per_second']:,.0f} records/s"
            else:
                rate = "–"
            print(f"| {b['name']} | {ms:.2f} | {rate} |")

if __name__ == "__main__":
    main()

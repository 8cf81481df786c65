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

TARGET_OGR_RATIO = 0.1
TARGET_CP_RATIO = 25.0
TARGET_PEAK_MIB = 64
TARGET_SPEED_ROWS = 1000000
CHECKED_RECORDS = 2000
COLUMNS = ["id", "code", "name", "amount", "date", "idno", "note", "remark"]


def medians(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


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
    verdicts = []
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
        verdicts.append((rows, ours / times["ogr2ogr"]["median"], ours / times["cp"]["median"],
                         peak["txt2dbf-cli"] / 1024))

    print("## Targets\n")
    print(f"| rows | ours / ogr2ogr (≤ {TARGET_OGR_RATIO}) | ours / cp (≤ {TARGET_CP_RATIO:g}) "
          f"| peak MiB (≤ {TARGET_PEAK_MIB}) |")
    print("|---|---:|---:|---:|")
    for rows, ogr, cp, mib in verdicts:
        mark = lambda ok: "met" if ok else "**missed**"
        # The speed targets are set on the million-row corpus; memory holds at every size.
        timed = int(rows) >= TARGET_SPEED_ROWS
        speed = lambda ok: mark(ok) if timed else "(target at 1,000,000 rows)"
        print(f"| {int(rows):,} | {ogr:.3f} {speed(ogr <= TARGET_OGR_RATIO)} | {cp:.1f} "
              f"{speed(cp <= TARGET_CP_RATIO)} | {mib:.1f} {mark(mib <= TARGET_PEAK_MIB)} |")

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

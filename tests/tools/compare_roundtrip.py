#!/usr/bin/python3
"""Checks a .dbf against the delimited text it was made from, value for value:
numbers as exact decimals, dates as dates (YYYY-M-D or YYYY/M/D in the source),
texts as texts (a text's trailing spaces and the difference between null and
empty are beyond dBASE). Reads the source with Python's csv module and the
table with dbfread, strictly as GB18030.
usage: compare_roundtrip.py SOURCE.txt TABLE.dbf ENCODING"""
import csv
import datetime
import decimal
import re
import sys

from dbfread import DBF

source_path, dbf_path, encoding = sys.argv[1:4]
with open(source_path, encoding=encoding, newline="") as f:
    rows = [r for r in csv.reader(f) if r]
width = max(len(r) for r in rows)
rows = [r + [""] * (width - len(r)) for r in rows]

table = DBF(dbf_path, encoding="gb18030", char_decode_errors="strict")
raw = DBF(dbf_path, encoding="gb18030", char_decode_errors="strict", raw=True)
records = list(table)
raw_records = list(raw)
problems = []
if len(records) != len(rows):
    problems.append("records: %d, source rows: %d" % (len(records), len(rows)))
if len(table.fields) != width:
    problems.append("fields: %d, source columns: %d" % (len(table.fields), width))

for n, (row, record, raw_record) in enumerate(zip(rows, records, raw_records), 1):
    for field, text in zip(table.fields, row):
        value = record[field.name]
        if field.type == "N":
            got = raw_record[field.name].decode("ascii").strip()
            ok = (got == "" and text.strip() == "") or (
                got != "" and text.strip() != "" and decimal.Decimal(got) == decimal.Decimal(text.strip()))
        elif field.type == "D":
            want = text.strip()
            ok = (value is None and want == "") or (
                isinstance(value, datetime.date) and value == datetime.date(*map(int, re.split("[-/]", want))))
        else:
            ok = (value or "").rstrip(" ") == text.rstrip(" ")  # a memo may keep them
        if not ok:
            problems.append("row %d field %s (%s): source %r, table %r" % (n, field.name, field.type, text, value))

for p in problems:
    print(p)
print("rows %d fields %s" % (len(records), " ".join("%s:%s" % (f.name, f.type) for f in table.fields)))
sys.exit(1 if problems else 0)

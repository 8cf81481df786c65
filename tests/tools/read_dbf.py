#!/usr/bin/python3
"""Prints a .dbf as dbfread reads it, strictly as GB18030: a line of fields
(name:type:length:decimals), then one JSON line per record."""
import json
import sys

from dbfread import DBF

table = DBF(sys.argv[1], encoding="gb18030", char_decode_errors="strict")
print(" ".join("%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count) for f in table.fields))
count = 0
for record in table:
    print(json.dumps(list(record.values()), ensure_ascii=False, default=str))
    count += 1
if count != len(table):
    sys.exit("records read %d, header says %d" % (count, len(table)))

#!/usr/bin/python3
"""Refuses an include in store/ that runs against the layering: the root (the
front door and the ground floor) reaches the drivers only through convert/;
the drivers (text/, dbase/) never include each other, convert/ or the front
door; the floors below them (core/, sqlite/, support/) include neither the
drivers nor the front door; and every include below the root names its folder."""
import pathlib
import re
import sys

store = pathlib.Path(__file__).resolve().parent.parent / "store"
front_door = {"engine.h", "conversion.h", "working_store.h", "import_names.h"}
# What each folder may not include, by the include's first folder (or "." for
# the front door's headers at the root).
forbidden = {
    ".": {"text", "dbase"},
    "text": {"dbase", "convert", "."},
    "dbase": {"text", "convert", "."},
    "core": {"text", "dbase", "convert", "."},
    "sqlite": {"text", "dbase", "convert", "core", "."},
    "support": {"text", "dbase", "convert", "core", "sqlite", "."},
}
subfolders = {p.name for p in store.iterdir() if p.is_dir()}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
faults = []
for path in sorted(store.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(store)
    layer = rel.parts[0] if len(rel.parts) > 1 else "."
    for name in include.findall(path.read_text(encoding="utf-8")):
        first = name.split("/")[0] if "/" in name else "."
        if first == "." and name not in front_door and not (store / name).exists():
            faults.append(f"store/{rel}: \"{name}\" names no folder (write it as \"<folder>/{name}\")")
            continue
        if first != "." and first not in subfolders:
            continue
        if first == "." and name not in front_door:
            continue  # the ground floor at the root: errors, file system, vocabulary
        if first in forbidden.get(layer, set()):
            faults.append(f"store/{rel}: includes \"{name}\", against the layering")
for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print("layering: every include in store/ runs downward")

#!/usr/bin/python3
"""The Linux converter and the Windows one (under Wine) on the same files.

Every case is a folder holding one text file (and perhaps a Schema.ini):
the direct-route cases, the window's sample payroll, generated corpora in
GBK and UTF-8, and Chinese names (a source in 数据/工资表.txt, a Schema.ini in
a Chinese-named folder). Each is converted by both programs on both routes,
into a Chinese-named output folder. Both must give the same exit status,
the same stdout and stderr (the case's folder and the working database's
place named alike, the system's own name of an error after its cause read
alike, "（ENOENT）" as "（ERROR_FILE_NOT_FOUND）", "\\" read as "/", CRLF as
LF) and the same files, byte for byte but for the .dbf header's date.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

ROUTES = {"直接": [], "工作库": ["--via-working-database"]}


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--linux", required=True)
    p.add_argument("--windows", required=True)
    p.add_argument("--wine", nargs=2, required=True, metavar=("WINE_RUN", "PREFIX"))
    p.add_argument("--case-writer", required=True)
    p.add_argument("--corpus-maker", required=True)
    p.add_argument("--payroll", required=True)
    p.add_argument("--work", required=True)
    return p.parse_args()


def make_cases(args, root):
    """Case folders under root: {name: (folder, text file's name)}."""
    routes = os.path.join(root, "routes")
    subprocess.run([*args.wine, args.case_writer, routes], check=True)
    cases = {name: (os.path.join(routes, name), "t.txt") for name in sorted(os.listdir(routes))}

    def case(name, file_name, content, schema=None):
        folder = os.path.join(root, name)
        os.makedirs(folder)
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(content)
        if schema is not None:
            with open(os.path.join(folder, "Schema.ini"), "wb") as f:
                f.write(schema)
        cases[name] = (folder, file_name)

    with open(args.payroll, "rb") as f:
        payroll = f.read()
    case("payroll", "payroll.txt", payroll)
    case("数据", "工资表.txt", payroll)
    case("报表", "工资表.txt", "编号,姓名\n007,张三\n010,李四\n".encode("gbk"),
         "[工资表.txt]\nColNameHeader=True\nCharacterSet=936\n".encode("gbk"))
    for encoding in ("gbk", "utf8"):
        made = os.path.join(root, "corpus.txt")
        subprocess.run([sys.executable, args.corpus_maker, "3000", made, "--encoding", encoding], check=True)
        with open(made, "rb") as f:
            case("corpus_" + encoding, "corpus.txt", f.read())
        os.remove(made)
    return cases


WORKING_DATABASE = re.compile(r"[^\s“”\"]*txt2dbf-[0-9A-Za-z]{6}[/\\]+zb\.mdb")
# The cause is the same sentence on both systems; its bracketed name is the
# system's own (errno's or GetLastError()'s).
SYSTEM_ERROR_NAME = re.compile(r"（(?:E[A-Z0-9]+|ERROR_[A-Z0-9_]+|错误号 \d+)）")


def shown(text, folder, windows_folder):
    text = text.decode("utf-8", "replace").replace("\r\n", "\n")
    text = text.replace(windows_folder, "<case>").replace(folder, "<case>")
    text = WORKING_DATABASE.sub("<work>/zb.mdb", text)
    text = SYSTEM_ERROR_NAME.sub("（<error>）", text)
    return text.replace("\\", "/")


def outputs(folder):
    files = {}
    if not os.path.isdir(folder):
        return files
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = bytearray(f.read())
        if name.lower().endswith(".dbf") and len(data) >= 4:
            data[1:4] = b"\0\0\0"  # the day it was written
        files[name] = bytes(data)
    return files


def windows_path(folder):
    return "Z:" + folder.replace("/", "\\")


def run_both(args, name, source, file_name, root, converted):
    """Differences for one case, as lines of text; converted gets whether each route wrote files."""
    problems = []
    for route, flags in ROUTES.items():
        results = []
        for side in ("linux", "windows"):
            folder = os.path.join(root, side, name + "-" + route)
            shutil.copytree(source, folder)
            out = "输出-" + route
            os.makedirs(os.path.join(folder, out))
            program = [args.linux] if side == "linux" else [*args.wine, args.windows]
            ran = subprocess.run([*program, *flags, "-o", out, file_name], cwd=folder, capture_output=True)
            results.append((ran.returncode, shown(ran.stdout, folder, windows_path(folder)),
                            shown(ran.stderr, folder, windows_path(folder)), outputs(os.path.join(folder, out))))
        (ls, lo, le, lf), (ws, wo, we, wf) = results
        where = f"{name} ({route})"
        converted.append(ls == 0 and bool(lf))
        if ls != ws:
            problems.append(f"{where}: exit status {ls} on Linux, {ws} on Windows")
        if lo != wo:
            problems.append(f"{where}: stdout\n  Linux:   {lo!r}\n  Windows: {wo!r}")
        if le != we:
            problems.append(f"{where}: stderr\n  Linux:   {le!r}\n  Windows: {we!r}")
        if sorted(lf) != sorted(wf):
            problems.append(f"{where}: files {sorted(lf)} on Linux, {sorted(wf)} on Windows")
        for file in sorted(set(lf) & set(wf)):
            if lf[file] != wf[file]:
                at = next(i for i, (a, b) in enumerate(zip(lf[file], wf[file] + b"\0" * len(lf[file]))) if a != b)
                problems.append(f"{where}: {file} differs from byte {at} ({len(lf[file])} and {len(wf[file])} bytes)")
    return problems


# Options, messages and exit statuses beyond a plain conversion, run one
# after the other in one folder (a later step meets what an earlier wrote).
STEPS = [
    ["--help"],
    ["--version"],
    ["--bogus"],
    ["-o"],
    ["没有这个文件.txt"],
    ["--describe", "工资表.txt"],
    ["工资表.txt"],
    ["工资表.txt"],                       # the output exists: refused
    ["-q", "--force", "工资表.txt"],
    ["--via-working-database", "--force", "工资表.txt", "没有这个文件.txt"],
    ["--like", "工资表.dbf", "--describe", "工资表.txt"],
    ["--like", "工资表.txt", "工资表.txt"],  # not a table: a usage error
]


def run_steps(args, source, root):
    problems = []
    folders = {}
    for side in ("linux", "windows"):
        folders[side] = os.path.join(root, side, "steps")
        os.makedirs(folders[side])
        shutil.copy(source, os.path.join(folders[side], "工资表.txt"))
    for step in STEPS:
        results = []
        for side, folder in folders.items():
            program = [args.linux] if side == "linux" else [*args.wine, args.windows]
            ran = subprocess.run([*program, *step], cwd=folder, capture_output=True)
            files = {name: data for name, data in outputs(folder).items() if name != "工资表.txt"}
            results.append((ran.returncode, shown(ran.stdout, folder, windows_path(folder)),
                            shown(ran.stderr, folder, windows_path(folder)), files))
        if results[0] != results[1]:
            problems.append(f"txt2dbf-cli {' '.join(step)}:\n  Linux:   {results[0][:3]!r}\n  Windows: {results[1][:3]!r}")
    return problems


def main():
    args = parse()
    shutil.rmtree(args.work, ignore_errors=True)
    cases_root = os.path.join(args.work, "cases")
    os.makedirs(cases_root)
    cases = make_cases(args, cases_root)
    problems, converted = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for found in pool.map(lambda item: run_both(args, item[0], *item[1], args.work, converted), cases.items()):
            problems += found
    problems += run_steps(args, args.payroll, args.work)
    for p in problems:
        print(p)
    print(f"{len(cases)} files, {len(ROUTES)} routes each, {sum(converted)} conversions written, "
          f"{len(STEPS)} other runs: {len(problems)} differences")
    # Most cases convert: a run that converts nothing compares nothing.
    if sum(converted) < len(converted) * 3 // 4:
        print("too few conversions written")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

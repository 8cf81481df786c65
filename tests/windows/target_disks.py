#!/usr/bin/python3
"""The Windows converter (under Wine) writing onto a full and a read-only disk.

The target folder is a small tmpfs mounted for each case: one of 256 KB, far
less than either table (with memos about 700 KB of .dbt, without about
600 KB of .dbf), and one mounted read-only. Wine gives the Windows program
the system's refusal as a Windows code; the run must fail as the Linux
converter does on the same disk: exit status 1, the same sentence naming the
same file (the cause's sentence that of the code Wine gives), nothing on
stdout, nothing left on the disk or in its temporary folder. A process that
may not mount (not root, no CAP_SYS_ADMIN) skips with status 77.
"""

import argparse
import ctypes
import os
import shutil
import subprocess
import sys

SKIPPED = 77
ROUTES = {"direct": ["-q"], "working-database": ["--via-working-database"]}
# The tmpfs's options, the Linux converter's cause, and the Windows one's:
# the sentence of the code Wine gives. Wine reads EROFS as a refused access
# and shows no read-only volume (GetVolumeInformationByHandleW's flags lack
# FILE_READ_ONLY_VOLUME), so the program cannot tell it from a folder closed
# to the user; Windows itself gives a write-protected disk's own code.
DISKS = {
    "full": ("size=262144", "磁盘空间不足（ENOSPC）",
             ["磁盘空间不足（ERROR_DISK_FULL）", "磁盘空间不足（ERROR_HANDLE_DISK_FULL）"]),
    "read-only": ("size=262144,ro", "文件系统只读（EROFS）",
                  ["文件系统只读（ERROR_WRITE_PROTECT）", "没有访问权限（ERROR_ACCESS_DENIED）"]),
}
MS_NOSUID, MS_NODEV, MNT_DETACH = 2, 4, 2
libc = ctypes.CDLL(None, use_errno=True)


def mount(folder, options):
    """Mounts a tmpfs on folder; the errno's text when this process may not."""
    flags = MS_NOSUID | MS_NODEV
    if libc.mount(b"tmpfs", folder.encode(), b"tmpfs", flags, options.encode()) == 0:
        return None
    return os.strerror(ctypes.get_errno())


def unmount(folder):
    libc.umount2(folder.encode(), MNT_DETACH)


def with_memos():
    return "".join(f"{i},{chr(ord('a') + i % 26) * 3000}\n" for i in range(1, 201)).encode()


def without_memos():
    return "".join(f"00{i},张三李四王五\n" for i in range(1, 20001)).encode("utf-8")


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--linux", required=True)
    p.add_argument("--windows", required=True)
    p.add_argument("--wine", nargs=2, required=True, metavar=("WINE_RUN", "PREFIX"))
    p.add_argument("--work", required=True)
    args = p.parse_args()
    args.linux, args.windows, args.work = map(os.path.abspath, (args.linux, args.windows, args.work))
    args.wine = [os.path.abspath(a) for a in args.wine]
    return args


def windows_path(folder):
    return "Z:" + folder.replace("/", "\\")


def shown(text, folder):
    """stderr as both systems should read alike: the disk's folder put aside."""
    text = text.decode("utf-8", "replace").replace("\r\n", "\n")
    text = text.replace(windows_path(folder), "<disk>").replace(folder, "<disk>")
    return text.replace("\\", "/")


def command(args, side, flags, disk, tmp):
    """The converter's command line onto disk, with its temporary folder tmp, and its environment."""
    if side == "linux":
        return [args.linux, *flags, "-o", disk, "T.txt"], dict(os.environ, TMPDIR=tmp)
    # Wine gives a program the prefix's TMP and TEMP, not those it was
    # started with: cmd sets them for the converter.
    line = " ".join([windows_path(args.windows), *flags, "-o", windows_path(disk), "T.txt"])
    return [*args.wine, "cmd", "/c", f"set TMP={windows_path(tmp)}&& set TEMP={windows_path(tmp)}&& {line}"], None


def run_on_disk(program, env, sources, disk, options):
    """(status, stdout, stderr, names left) of one run onto a fresh tmpfs at disk; a string if it cannot mount."""
    os.makedirs(disk)
    refused = mount(disk, options)
    if refused:
        os.rmdir(disk)
        return refused
    try:
        ran = subprocess.run(program, cwd=sources, capture_output=True, env=env)
        return ran.returncode, ran.stdout, ran.stderr, sorted(os.listdir(disk))
    finally:
        unmount(disk)
        os.rmdir(disk)


def check(args, memo, route, disk_kind):
    """The problems of one case on both converters; None if this process may not mount."""
    problems, seen = [], {}
    where = f"{'with' if memo else 'without'} memo, {route}, {disk_kind} disk"
    options, linux_cause, windows_causes = DISKS[disk_kind]
    sources = os.path.join(args.work, "sources")
    with open(os.path.join(sources, "T.txt"), "wb") as f:
        f.write(with_memos() if memo else without_memos())
    disk = os.path.join(args.work, "disk")
    for side in ("linux", "windows"):
        tmp = os.path.join(args.work, side + "-tmp")
        os.makedirs(tmp)
        result = run_on_disk(*command(args, side, ROUTES[route], disk, tmp), sources, disk, options)
        if isinstance(result, str):
            print(f"skipped: cannot mount a tmpfs: {result}")
            return None
        status, out, err, left = result
        seen[side] = shown(err, disk)
        if status != 1:
            problems.append(f"{where} ({side}): exit status {status}, not 1; stderr {err!r}")
        if out:
            problems.append(f"{where} ({side}): stdout {out!r}")
        if left:
            problems.append(f"{where} ({side}): left on the disk: {left}")
        # The working database's folder goes on failure too.
        if os.listdir(tmp):
            problems.append(f"{where} ({side}): left in its temporary folder: {os.listdir(tmp)}")
        shutil.rmtree(tmp)
    # The file that could not be written: the memo file fills the disk first.
    table = "“<disk>/T." + ("dbt" if memo and disk_kind == "full" else "dbf") + "”"
    linux, windows = seen["linux"], seen["windows"]
    if table not in linux or linux_cause not in linux:
        problems.append(f"{where}: the Linux converter does not name {table} and {linux_cause}: {linux!r}")
    elif not any(windows == linux.replace(linux_cause, cause) for cause in windows_causes):
        problems.append(f"{where}: stderr\n  Linux:   {linux!r}\n  Windows: {windows!r}")
    return problems


def main():
    args = parse()
    unmount(os.path.join(args.work, "disk"))  # a run ended by its timeout leaves its disk mounted
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "sources"))
    problems, cases = [], 0
    for disk in DISKS:
        for route in ROUTES:
            for memo in (True, False):
                found = check(args, memo, route, disk)
                if found is None:
                    return SKIPPED
                problems += found
                cases += 1
    for p in problems:
        print(p)
    print(f"{cases} cases (disk, route, memo), each on both converters: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

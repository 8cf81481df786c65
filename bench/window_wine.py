#!/usr/bin/python3
"""The window's import and export as the user waits for them, the Linux
window (Qt, on its own Xvfb) against the Windows window (txt2dbf.exe under
Wine on another), in pairs run one after the other, the order alternating.

  window_wine.py LINUX_BINARY WINDOWS_EXE PROBE_EXE WINE_PREFIX [ROWS [PAIRS]]

Each run is a fresh program folder: press 导入TXT, type the corpus's path
into the open dialog, and time from the Return to the import notice's
appearance (the engine's import, the preview query, the grid's rebuild);
dismiss it, press 导出BDF and time to the export notice (the whole export);
an export that ends in the error box is counted as failed, not timed.
The corpus comes from bench/make_corpus.py (GBK, ROWS rows, default a
million). Prints each run and, per step, the ratios Wine/Linux of the pairs:
minimum, median and maximum.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "tests", "window_wine"))
from real_window import BTN1, BTN3, Screen, start_program, wait_for  # noqa: E402
from wine_desktop import Probe, Session, Wine, windows_path  # noqa: E402


def wait(probe, timeout=300.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if probe():
            return time.monotonic()
        time.sleep(0.005)
    raise SystemExit("timed out")


def press(screen, left, top):
    """Clicks 导出BDF of a window whose client area starts at left, top; the
    time just before the click."""
    x, y = left + BTN1[0] + BTN1[2] // 2, top + BTN1[1] + BTN1[3] // 2
    pointer = screen.root.query_pointer()
    if (pointer.root_x, pointer.root_y) != (x, y):  # --sync would wait for a move that never comes
        screen.xdotool("mousemove", "--sync", str(x), str(y))
    began = time.monotonic()
    screen.xdotool("click", "1")
    return began


def linux_run(binary, corpus, work):
    screen = Screen()
    folder = os.path.join(work, "linux")
    os.mkdir(folder)
    try:
        process, window = start_program(screen, binary, folder)
        time.sleep(0.3)
        screen.click(window, BTN3)
        dialog = wait_for("the file dialog",
                          lambda: next((w for w, t in screen.shown_windows() if w.id != window.id and t), None))
        screen.wait_focus(dialog, "the file dialog")
        time.sleep(0.2)
        screen.xdotool("type", "--delay", "5", corpus)
        began = time.monotonic()
        screen.xdotool("key", "Return")
        imported = wait(lambda: screen.find("导入提示")) - began
        screen.wait_focus(screen.find("导入提示"), "the import notice")
        screen.xdotool("key", "Return")
        wait(lambda: not screen.find("导入提示"))
        ox, oy = screen.origin(window)
        began = press(screen, ox, oy)
        exported = wait(lambda: screen.find("导出提示")) - began
        screen.wait_focus(screen.find("导出提示"), "the export notice")
        screen.xdotool("key", "Return")
        wait(lambda: not screen.find("导出提示"))
        screen.ask_to_close(window)
        process.wait(60)
        return imported, exported
    finally:
        screen.close()


def wine_run(exe, probe_exe, prefix, corpus, work):
    screen = Screen()
    wine = None
    try:
        wine = Wine(prefix, screen)
        session = Session(screen, wine, Probe(wine, probe_exe), work, work)
        folder = session.program_folder("windows")
        process, form = session.start(folder, exe)
        session.click(form, BTN3)
        session.wait_box("打开")
        time.sleep(0.3)
        screen.xdotool("type", "--delay", "5", windows_path(corpus))
        began = time.monotonic()
        screen.xdotool("key", "Return")
        imported = wait(lambda: session.x_window("导入提示")) - began
        session.dismiss("导入提示")
        began = press(screen, *form["client"][:2])
        # The engine's error box instead of the notice: a failed export, not timed.
        ended = wait(lambda: session.x_window("导出提示") or session.x_window("txt2dbf"))
        exported = None if session.x_window("txt2dbf") else ended - began
        session.dismiss("txt2dbf" if exported is None else "导出提示")
        session.close(process, folder)
        return imported, exported
    finally:
        if wine:
            wine.end()
        screen.close()


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    linux, exe, probe_exe, prefix = (os.path.abspath(a) for a in sys.argv[1:5])
    rows = int(sys.argv[5]) if len(sys.argv) > 5 else 1000000
    pairs = int(sys.argv[6]) if len(sys.argv) > 6 else 5
    scratch = tempfile.mkdtemp(prefix="txt2dbf-bench-window-")
    try:
        corpus = os.path.join(scratch, "corpus.txt")
        subprocess.run(["/usr/bin/python3", os.path.join(here, "make_corpus.py"), str(rows), corpus,
                        "--encoding", "gbk"], check=True)
        ratios = {"import": [], "export": []}
        for pair in range(pairs):
            times = {}
            for side in (("linux", "wine") if pair % 2 == 0 else ("wine", "linux")):
                work = tempfile.mkdtemp(dir=scratch)
                if side == "linux":
                    times[side] = linux_run(linux, corpus, work)
                else:
                    times[side] = wine_run(exe, probe_exe, prefix, corpus, work)
                for name in ("corpus.dbf", "corpus.dbt"):
                    if os.path.exists(os.path.join(scratch, name)):
                        os.remove(os.path.join(scratch, name))
                shutil.rmtree(work, ignore_errors=True)
            wine_export = times["wine"][1]
            for step, index in (("import", 0), ("export", 1)):
                if times["wine"][index] is not None:
                    ratios[step].append(times["wine"][index] / times["linux"][index])
            print(f"pair {pair + 1}: import linux {times['linux'][0]:.2f} s wine {times['wine'][0]:.2f} s, "
                  f"export linux {times['linux'][1]:.2f} s wine "
                  + (f"{wine_export:.2f} s" if wine_export is not None else "failed (the error box)"), flush=True)
        for step, values in ratios.items():
            if values:
                print(f"{step} wine/linux over {len(values)} pairs: min {min(values):.2f} "
                      f"median {statistics.median(values):.2f} max {max(values):.2f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()

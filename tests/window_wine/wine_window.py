#!/usr/bin/python3
"""The Windows window, txt2dbf.exe, under Wine on its own Xvfb display,
driven by real input events and looked at from outside by window_probe.exe.

  wine_window.py SCENARIO EXE PROBE PREFIX

  start        title, place, border, every control as designed, the focus,
               the tab order, the 5000-pixel empty column; a leftover zb.mdb
               goes; the close ends the program with nothing left behind
  job          a Chinese file name typed into the system's open dialog, the
               notice, the grid's rows and count, the export beside the
               source read back with dbfread
  failing      a file that cannot be imported: the designed failure notice,
               the window stays Ready
  existing     an export onto an existing table: the error box, the file
               untouched, the window stays Imported
  two_copies   two copies in one program folder: the second cannot take the
               first one's working database
  busy         a close asked for while a large import runs: the status line
               counts, the busy cursor shows, no notice, the program ends by
               itself with zb.mdb removed
  large        a million rows: the count, and the grid scrolled to its end
               and middle at once
  scaled       at 144 pixels per inch: every place and size half as large again
  installer    the installer (EXE) run silently: the programs under Program
               Files, the Start-menu entry's target runs, and the silent
               uninstall leaves no file behind

PREFIX is a Wine prefix of its own, made on first use under a zh_CN.UTF-8
locale this script makes (Debian has none by default), with a virtual
desktop and Chinese faces for the ones the programs name. Each run copies
the program into a fresh program folder. Set TXT2DBF_SHOTS to a folder to
keep the screenshots.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from real_window import (BTN1, BTN3, CLIENT, FIXTURE, LBL3, POSITION, TITLE, Screen,  # noqa: E402
                         check_table, fail, image_size, spread, wait_for, write_large)
from wine_desktop import GRID, Probe, Session, Wine, keep_keys, windows_path  # noqa: E402

def text_of(probe, rect):
    return probe.control(rect)["text"]


DESIGN = [  # class, left, top, width, height, text, enabled, visible
    ("Button", 472, 328, 177, 57, "导出BDF", False, True),
    ("SysListView32", 8, 8, 649, 305, "", True, True),
    ("Edit", 56, 357, 209, 21, "", False, True),
    ("Edit", 56, 330, 209, 21, "", False, True),
    ("Button", 280, 328, 177, 57, "导入TXT", True, True),
    ("Edit", 32, 288, 225, 21, None, True, False),
    ("Static", 8, 316, None, None, "", True, True),
    ("Static", 9, 334, 48, 13, "文件名    ", True, True),
    ("Static", 8, 361, 48, 13, "路     径   ", True, True),
]


def scenario_start(s, binary):
    folder = s.program_folder()
    with open(os.path.join(folder, "zb.mdb"), "w") as leftover:
        leftover.write("left by a run that did not close")
    process, form = s.start(folder, binary)
    if form["title"] != TITLE:
        fail(f"title {form['title']!r}")
    if tuple(form["client"][2:]) != CLIENT or tuple(form["window"]) != POSITION:
        fail(f"window at {form['window']}, client {form['client']}")
    if form["sizable"] or form["minimize"] or form["maximize"] or not form["sysmenu"]:
        fail(f"border {form}")
    controls = form["controls"]
    if len(controls) != len(DESIGN):
        fail(f"{len(controls)} controls")
    # The child windows' order is the tab order: btn1, dbgrdh1, edt1, edt2, btn3, edt3, then the labels.
    for control, (kind, left, top, width, height, text, enabled, visible) in zip(controls, DESIGN):
        rect = control["rect"]
        if control["class"] != kind or rect[:2] != [left, top] or (width and rect[2:] != [width, height]):
            fail(f"{control} is not {kind} at {left},{top} {width}x{height}")
        if (text is not None and control["text"] != text) or control["enabled"] != enabled \
                or control["visible"] != visible:
            fail(f"{control} is not {text!r} enabled={enabled} visible={visible}")
        if control["tabstop"] != (kind != "Static"):
            fail(f"{control} tab stop")
    if controls[5]["text"] != windows_path(folder) + "\\":
        fail(f"edt3 holds {controls[5]['text']!r}")
    grid = controls[1]
    if not grid["focus"] or grid["rows"] != 0 or len(grid["widths"]) != 2 or grid["widths"][1] != 5000:
        fail(f"grid at start {grid}")
    # Tab skips the disabled edits, the hidden one and the disabled export button.
    def focused():
        return next((i for i, c in enumerate(s.probe.form()["controls"]) if c["focus"]), None)
    for expected, name in ((4, "btn3"), (1, "dbgrdh1")):
        s.screen.xdotool("key", "Tab")
        wait_for(f"Tab to give {name} the focus", lambda: focused() == expected, timeout=5)
    wait_for("the leftover zb.mdb to go", lambda: not os.path.exists(os.path.join(folder, "zb.mdb")))
    time.sleep(0.3)
    shot = s.shot("start.png", form)
    if image_size(shot) != CLIENT:
        fail(f"screenshot is {image_size(shot)}")
    for name, area in (("btn3", BTN3), ("btn1", BTN1), ("the grid's scroll bar", (10, 290, 640, 18))):
        if spread(shot, area) == 0:
            fail(f"{name} is not drawn")
    s.close(process, folder)


def scenario_job(s, binary):
    folder = s.program_folder()
    data = os.path.join(s.work, "数据")
    os.mkdir(data)
    source = shutil.copy(FIXTURE, os.path.join(data, "工资表.txt"))
    process, form = s.start(folder, binary)
    s.open_file(form, windows_path(source), refuse_close=True)
    notice = s.wait_box("导入提示")
    if notice["texts"] != ["数据导入成功  ！"] or not notice["owner"] or not notice["captionFits"]:
        fail(f"import notice {notice}")
    s.shot("import-notice.png")
    s.expect_close_refused("the import notice")
    s.dismiss("导入提示")
    form = s.probe.form()
    controls = form["controls"]
    grid = controls[1]
    expected = {"edt1": windows_path(data) + "\\", "edt2": "工资表", "lbl3": "共导入:    3   条数据"}
    got = {"edt1": controls[2]["text"], "edt2": controls[3]["text"], "lbl3": controls[6]["text"]}
    if got != expected or controls[4]["enabled"] or not controls[0]["enabled"]:
        fail(f"after the import {got}, btn3 {controls[4]['enabled']}, btn1 {controls[0]['enabled']}")
    if grid["rows"] != 3 or len(grid["widths"]) != 6 or not all(0 < w <= 400 for w in grid["widths"]):
        fail(f"grid after the import {grid}")
    shot = s.shot("imported.png", form)
    if spread(shot, (GRID[0] + 30, GRID[1] + 30, 300, 40)) == 0:
        fail("the grid's rows are not drawn")
    s.click(form, BTN1)
    notice = s.wait_box("导出提示")
    if notice["texts"] != ["导出成功  ！"] or not notice["captionFits"]:
        fail(f"export notice {notice}")
    s.shot("export-notice.png")
    s.dismiss("导出提示")
    form = s.probe.form()
    controls = form["controls"]
    if controls[6]["text"] != "成功导出:    3   条数据" or controls[0]["enabled"] or controls[4]["enabled"]:
        fail(f"after the export {controls}")
    s.shot("exported.png", form)
    s.close(process, folder)
    check_table(os.path.join(data, "工资表.dbf"))


def scenario_failing(s, binary):
    folder = s.program_folder()
    process, form = s.start(folder, binary)
    missing = os.path.join(s.work, "缺少.txt")
    s.open_file(form, windows_path(missing))
    notice = s.wait_box("导入提示")
    # The designed text, then the engine's reason as a paragraph of its own.
    text = notice["texts"][0] if notice["texts"] else ""
    first, _, reason = text.partition("\n\n")
    if first != "数据导入失败  ！" or "缺少.txt" not in reason or "文件或文件夹不存在" not in reason or not notice["owner"]:
        fail(f"failure notice {notice}")
    s.shot("failure-notice.png")
    s.dismiss("导入提示")
    controls = s.probe.form()["controls"]
    if not controls[4]["enabled"] or controls[0]["enabled"] or controls[1]["rows"] != 0 or controls[6]["text"]:
        fail(f"after the failed import {controls}")
    s.close(process, folder)


def scenario_existing(s, binary):
    folder = s.program_folder()
    data = os.path.join(s.work, "数据")
    os.mkdir(data)
    source = shutil.copy(FIXTURE, os.path.join(data, "工资表.txt"))
    target = os.path.join(data, "工资表.dbf")
    with open(target, "wb") as existing:
        existing.write(b"not to be touched")
    process, form = s.start(folder, binary)
    s.open_file(form, windows_path(source))
    s.wait_box("导入提示")
    s.dismiss("导入提示")
    s.click(form, BTN1)
    error = s.wait_box("txt2dbf")  # the executable's name up to its first "."
    if len(error["texts"]) != 1 or not error["texts"][0].endswith(".") or "工资表.dbf" not in error["texts"][0]:
        fail(f"error box {error}")
    s.shot("existing-error.png")
    s.dismiss("txt2dbf")
    controls = s.probe.form()["controls"]
    if not controls[0]["enabled"] or controls[6]["text"] != "共导入:    3   条数据":
        fail(f"after the failed export {controls}")
    with open(target, "rb") as existing:
        if existing.read() != b"not to be touched":
            fail("the existing table was changed")
    if s.probe.boxes():
        fail(f"more boxes: {s.probe.boxes()}")
    s.close(process, folder)


def scenario_two_copies(s, binary):
    folder = s.program_folder()
    for name in ("t1", "t2"):
        os.mkdir(os.path.join(s.work, name))
    first = shutil.copy(FIXTURE, os.path.join(s.work, "t1", "工资表.txt"))
    database = os.path.join(folder, "zb.mdb")
    a_process, a = s.start(folder, binary)
    s.open_file(a, windows_path(first))
    s.wait_box("导入提示")
    s.dismiss("导入提示")
    made = os.stat(database).st_ino

    b_process, _ = s.start(folder, binary, others=1)
    time.sleep(0.5)
    if os.stat(database).st_ino != made:
        fail("the second copy's show took the first copy's working database")
    # The newest window answers the probe first; its create fails: the error box, no file dialog.
    b = s.probe.form()
    s.click(b, BTN3)
    error = s.wait_box("txt2dbf")
    if any(box["title"] not in ("txt2dbf",) for box in s.probe.boxes()):
        fail(f"the second copy opened more than its error: {s.probe.boxes()}")
    s.shot("two-copies-error.png")
    s.dismiss("txt2dbf")
    if not error["texts"]:
        fail("the second copy's error has no text")
    s.close(b_process, folder, database_stays=True)
    if os.stat(database).st_ino != made:
        fail("closing the second copy took the first copy's working database")
    a = s.probe.form()
    s.click(a, BTN1)
    s.wait_box("导出提示")
    s.dismiss("导出提示")
    check_table(os.path.join(s.work, "t1", "工资表.dbf"))
    s.close(a_process, folder)


BUSY_ROWS = 3000000


def scenario_busy(s, binary):
    folder = s.program_folder()
    data = os.path.join(s.work, "data")
    os.mkdir(data)
    source = os.path.join(data, "large.txt")
    write_large(source, BUSY_ROWS)
    # On one CPU the import takes long enough to watch it count and close it.
    process, form = s.start(folder, binary, cpus="0")
    s.click(form, BTN3)
    s.wait_box("打开")
    idle = s.screen.cursor()  # the pointer rests on btn3
    time.sleep(0.3)
    s.screen.xdotool("type", "--delay", "20", windows_path(source))
    s.screen.xdotool("key", "Return")
    # The probe's questions wait for the window's thread, which answers only
    # between progress reports: watch the screen instead, as a user does.
    x, y = form["client"][:2]
    area = (x + LBL3[0], y + LBL3[1], LBL3[2], LBL3[3])
    statuses = []

    def status_line():
        return s.screen.root.get_image(*area, X.ZPixmap, 0xFFFFFFFF).data

    def counting():
        if s.x_window("导入提示"):
            fail(f"the import of {BUSY_ROWS} rows ended before the close could be asked for")
        if s.x_window("打开") or s.screen.cursor() == idle:
            return False
        shown = status_line()
        if not statuses or statuses[-1] != shown:
            statuses.append(shown)
        return len(statuses) >= 3  # the empty line, then two counts
    wait_for("the status line to count with the busy cursor up", counting, timeout=60)
    s.shot("busy.png", form)
    s.probe.run("close")  # as the close box does
    end = time.monotonic() + 120
    while process.poll() is None:
        if s.x_window("导入提示"):
            process.kill()
            fail("a notice was shown after the close was asked for")
        if time.monotonic() > end:
            process.kill()
            fail("the program did not end after the import")
        time.sleep(0.1)
    if process.returncode != 0:
        fail(f"the program ended with status {process.returncode}")
    if os.path.exists(os.path.join(folder, "zb.mdb")):
        fail("zb.mdb is still in the program folder after close")
    if os.path.exists(os.path.join(data, "large.dbf")):
        fail("an export ran")


def set_resolution(s, dpi):
    """The screen's resolution as Windows takes it at a program's start."""
    s.wine.run_wine("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f")


def scenario_scaled(s, binary):
    """At 144 pixels per inch the form is made half as large again, as a form
    designed at 96 is scaled: every place and size, the grid's column."""
    folder = s.program_folder()

    def scaled(designed):  # rounded to the nearest pixel, as MulDiv does
        return (designed * 3 + 1) // 2
    set_resolution(s, 144)
    try:
        process, form = s.start(folder, binary)
        if tuple(form["client"][2:]) != (scaled(CLIENT[0]), scaled(CLIENT[1])):
            fail(f"client {form['client']} at 144 per inch")
        for control, (kind, left, top, width, height, *_) in zip(form["controls"], DESIGN):
            expected = [scaled(left), scaled(top)] + ([scaled(width), scaled(height)] if width else [])
            if control["rect"][:len(expected)] != expected:
                fail(f"{control} is not at {expected}")
        if form["controls"][1]["widths"][1] != 7500:
            fail(f"the empty column is {form['controls'][1]['widths'][1]} wide")
        s.shot("scaled.png", form)
        s.close(process, folder)
    finally:
        set_resolution(s, 96)


LARGE_ROWS = 1000000


def scenario_large(s, binary):
    folder = s.program_folder()
    source = os.path.join(s.work, "large.txt")
    write_large(source, LARGE_ROWS)
    process, form = s.start(folder, binary)
    s.open_file(form, windows_path(source))
    s.wait_box("导入提示")
    s.dismiss("导入提示")
    if text_of(s.probe, LBL3) != f"共导入:    {LARGE_ROWS}   条数据" or s.probe.control(GRID)["rows"] != LARGE_ROWS:
        fail(f"after the import {s.probe.form()}")
    for row in (LARGE_ROWS - 1, LARGE_ROWS // 2, 70000):
        began = time.monotonic()
        top = int(s.probe.run("scroll", str(row))[1])
        took = time.monotonic() - began
        if not row - 30 <= top <= row or took > 3:
            fail(f"row {row}: the grid shows from row {top}, after {took:.2f} s")
    s.probe.run("scroll", str(LARGE_ROWS - 1))
    time.sleep(0.3)
    shot = s.shot("large-end.png", form)
    if spread(shot, (GRID[0] + 2, GRID[1] + 30, 60, 250)) == 0:
        fail("the last rows are not drawn")
    s.close(process, folder)


MENU_ENTRY = "TXT转换DBF.lnk"
# What Windows and Wine keep for themselves, not what the installer put there.
SCRATCH = ("windows", os.path.join("users", os.environ.get("USER", "root"), "AppData", "Local", "Temp"),
           os.path.join("users", os.environ.get("USER", "root"), "Temp"))


def files_under(drive):
    found = set()
    for folder, _, names in os.walk(drive):
        relative = os.path.relpath(folder, drive)
        if any(relative == s or relative.startswith(s + os.sep) for s in SCRATCH):
            continue
        found.update(os.path.join(relative, name) for name in names)
    return found


def scenario_installer(s, setup):
    drive = os.path.join(s.wine.prefix, "drive_c")
    installed = os.path.join(drive, "Program Files", "txt2dbf")
    link = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", MENU_ENTRY)
    key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\txt2dbf"
    before = files_under(drive)
    if subprocess.run(["wine", setup, "/S"], env=s.wine.env, timeout=120).returncode != 0:
        fail("the silent install failed")
    if sorted(os.listdir(installed)) != ["txt2dbf-cli.exe", "txt2dbf.exe", "uninstall.exe"]:
        fail(f"installed {os.listdir(installed)}")
    if not os.path.exists(link):
        fail("no Start-menu entry")
    if subprocess.run(["wine", "reg", "query", key], env=s.wine.env, capture_output=True).returncode != 0:
        fail("no uninstall entry")

    subprocess.Popen(["wine", "start", "/unix", link], env=s.wine.env, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
    wait_for("the window the Start-menu entry starts", lambda: s.windows() == 1)
    form = wait_for("the window's controls", lambda: s.probe.form())
    program_folder = form["controls"][5]["text"]
    # Wine lets every user write under Program Files, so the working database
    # may lie beside the program there; on Windows it lies in the user's folder.
    if not program_folder.endswith("\\txt2dbf\\"):
        fail(f"the window's program folder is {program_folder!r}")
    s.shot("installed.png", form)
    s.probe.run("close")
    wait_for("the installed window to close", lambda: s.windows() == 0)

    subprocess.run(["wine", os.path.join(installed, "uninstall.exe"), "/S"], env=s.wine.env, timeout=120)
    # The uninstaller runs on from a copy of itself in the temporary folder.
    wait_for("the uninstaller to finish", lambda: not os.path.exists(installed), timeout=60)
    left = files_under(drive) - before
    if left:
        fail(f"left behind: {sorted(left)}")
    if subprocess.run(["wine", "reg", "query", key], env=s.wine.env, capture_output=True).returncode == 0:
        fail("the uninstall entry stays")


def main():
    scenarios = {"start": scenario_start, "job": scenario_job, "failing": scenario_failing,
                 "existing": scenario_existing, "two_copies": scenario_two_copies, "busy": scenario_busy,
                 "large": scenario_large, "installer": scenario_installer, "scaled": scenario_scaled}
    if len(sys.argv) != 5 or sys.argv[1] not in scenarios:
        fail("usage: wine_window.py " + "|".join(scenarios) + " EXE PROBE PREFIX")
    scenario, binary, probe_exe, prefix = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:])
    work = tempfile.mkdtemp(prefix="txt2dbf-wine-window-")
    shots = os.environ.get("TXT2DBF_SHOTS") or work
    if os.environ.get("TXT2DBF_SHOTS"):
        shots = os.path.join(shots, "windows-" + scenario)
    os.makedirs(shots, exist_ok=True)
    screen = Screen()
    wine = None
    try:
        keep_keys(screen, work, "数据工资表缺少")
        wine = Wine(prefix, screen)
        scenarios[scenario](Session(screen, wine, Probe(wine, probe_exe), work, shots), binary)
    finally:
        if wine:
            wine.end()
        screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("ok:", scenario)


if __name__ == "__main__":
    main()

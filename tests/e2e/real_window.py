#!/usr/bin/python3
"""The real program on its own Xvfb display, driven by real input events.

  real_window.py start BINARY   window found by its title, client size and
                                position, a screenshot, close by WM_DELETE_WINDOW
  real_window.py job BINARY     import a text file through the file dialog,
                                export it, close; then read the .dbf back
  real_window.py installed BINARY
                                the job, from a program folder the user may
                                not write (root's, run as nobody): the working
                                database lies in that user's state folder
  real_window.py two_copies BINARY
                                two copies in one program folder: the second
                                cannot take the first one's working database
  real_window.py arguments BINARY
                                Qt's own options on the command line change
                                nothing: the same place and the same pixels
  real_window.py busy BINARY    close the window while a large import runs:
                                the status line counts, the busy cursor
                                shows, no notice, and the program ends by
                                itself with zb.mdb removed

The binary is copied into a fresh program folder, so the working database
lies there and runs never share one. Set TXT2DBF_SHOTS to a folder to keep
the screenshots.
"""

import datetime
import grp
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display, protocol

TITLE = "TXT转换DBF(固定格式)"
CLIENT = (661, 392)
POSITION = (232, 180)
BTN3 = (280, 328, 177, 57)  # left, top, width, height within the client area
BTN1 = (472, 328, 177, 57)
LBL3 = (8, 316, 200, 13)
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "payroll.txt")


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


class Screen:
    """An Xvfb server on a display of its own, and a client connection to it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.name = ":" + number
        self.x = display.Display(self.name)
        self.root = self.x.screen().root
        self.utf8 = self.x.intern_atom("UTF8_STRING")
        self.net_wm_name = self.x.intern_atom("_NET_WM_NAME")

    def close(self):
        self.x.close()
        self.server.terminate()
        self.server.wait(10)

    def title(self, window):
        try:
            prop = window.get_full_property(self.net_wm_name, self.utf8)
            if prop:
                return prop.value.decode("utf-8")
            name = window.get_wm_name()
            return name.decode("utf-8") if isinstance(name, bytes) else (name or "")
        except Exception:  # the window went away meanwhile
            return ""

    def shown_windows(self):
        """Top-level windows that are mapped, with their titles."""
        shown = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state == X.IsViewable:
                    shown.append((window, self.title(window)))
            except Exception:
                pass
        return shown

    def find(self, title):
        return next((w for w, t in self.shown_windows() if t == title), None)

    def origin(self, window):
        """The client area's top-left corner on the screen."""
        at = window.translate_coords(self.root, 0, 0)
        return -at.x, -at.y

    def has_focus(self, window):
        focus = self.x.get_input_focus().focus
        return not isinstance(focus, int) and focus.id == window.id

    def wait_focus(self, window, what):
        """Keys go to the focused window: wait until Qt has given it to this one."""
        wait_for(what + " to take the keyboard focus", lambda: self.has_focus(window))

    def ask_to_close(self, window):
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.x.flush()

    def raise_window(self, window):
        """Puts a window above the others, as clicking its title bar would."""
        window.configure(stack_mode=X.Above)
        self.x.sync()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=dict(os.environ, DISPLAY=self.name))

    def click(self, window, control):
        left, top, width, height = control
        ox, oy = self.origin(window)
        x, y = ox + left + width // 2, oy + top + height // 2
        pointer = self.root.query_pointer()
        if (pointer.root_x, pointer.root_y) != (x, y):  # --sync would wait for a move that never comes
            self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def blank(self, window, area):
        """True when every pixel of the area has one colour."""
        left, top, width, height = area
        pixels = window.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        return pixels.count(pixels[:4]) * 4 == len(pixels)

    def cursor(self):
        """The image the server shows for the pointer now."""
        if not getattr(self, "xfixes_ready", False):
            self.x.xfixes_query_version()  # XFixes answers no request before this one
            self.xfixes_ready = True
        reply = self.x.xfixes_get_cursor_image(self.root)
        return reply.width, reply.height, reply.xhot, reply.yhot, tuple(reply.cursor_image)

    def shot(self, window, path):
        subprocess.run(["import", "-display", self.name, "-window", str(window.id), path], check=True)
        return path


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    return tuple(int(v) for v in out.stdout.split())


def spread(path, area):
    """The standard deviation of an area's pixels: 0 when it is blank."""
    left, top, width, height = area
    out = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                          "-colorspace", "gray", "-format", "%[fx:standard_deviation]", "info:"],
                         check=True, capture_output=True, text=True)
    return float(out.stdout)


class User:
    """Who the program runs as: nobody when the tests run as root (as in CI),
    otherwise the user running them."""

    def __init__(self):
        self.root = os.geteuid() == 0
        self.uid = pwd.getpwnam("nobody").pw_uid if self.root else os.geteuid()
        self.gid = grp.getgrnam("nogroup").gr_gid if self.root else os.getegid()

    def give(self, path):
        os.chown(path, self.uid, self.gid)
        return path

    def popen_options(self):
        return dict(user=self.uid, group=self.gid, extra_groups=[]) if self.root else {}


def start_program(screen, binary, folder, user=None, home=None, arguments=(), others=()):
    program = os.path.join(folder, "txt2dbf")
    if not others:
        shutil.copy2(binary, program)  # a copy, not a link: the program folder is where the binary lies
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY", "XDG_STATE_HOME")}
    env["DISPLAY"] = screen.name
    runtime = os.path.join(os.path.dirname(folder), "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    options = {}
    if user:
        user.give(runtime)
        env["HOME"] = home
        options = user.popen_options()
        if not user.root:
            os.chmod(folder, 0o555)  # the user's own folder, but closed to writing as root's is
    process = subprocess.Popen([program, *arguments], cwd=home or folder, env=env, **options)
    known = {w.id for w in others}
    window = wait_for("the main window",
                      lambda: next((w for w, t in screen.shown_windows() if t == TITLE and w.id not in known), None))
    return process, window


def close_program(screen, process, window, folder, database_stays=False):
    screen.ask_to_close(window)
    try:
        status = process.wait(15)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the program did not end after WM_DELETE_WINDOW")
    if status != 0:
        fail(f"the program ended with status {status}")
    if os.path.exists(os.path.join(folder, "zb.mdb")) != database_stays:
        fail(f"zb.mdb is {'gone from' if database_stays else 'still in'} {folder} after close")


def scenario_start(screen, binary, work, shots):
    folder = os.path.join(work, "program")
    os.mkdir(folder)
    with open(os.path.join(folder, "zb.mdb"), "w") as leftover:
        leftover.write("left by a run that did not close")
    process, window = start_program(screen, binary, folder)
    geometry = window.get_geometry()
    if (geometry.width, geometry.height) != CLIENT:
        fail(f"client area {geometry.width}x{geometry.height}, designed {CLIENT}")
    if screen.origin(window) != POSITION:
        fail(f"window at {screen.origin(window)}, designed {POSITION}")
    hints = window.get_wm_normal_hints()
    if (hints.min_width, hints.min_height, hints.max_width, hints.max_height) != CLIENT * 2:
        fail("the window can be resized")
    wait_for("the leftover zb.mdb to go", lambda: not os.path.exists(os.path.join(folder, "zb.mdb")))
    time.sleep(0.5)  # let it paint
    shot = screen.shot(window, os.path.join(shots, "start.png"))
    if image_size(shot) != CLIENT:
        fail(f"screenshot is {image_size(shot)}")
    for name, area in (("btn3", BTN3), ("btn1", BTN1)):
        if spread(shot, area) == 0:
            fail(f"{name} is not drawn")
    close_program(screen, process, window, folder)


def expect_close_ignored(screen, window, what):
    """While a modal dialog or notice is up, the window system's close of the
    main window is held back, as it always was: the window stays."""
    screen.ask_to_close(window)
    time.sleep(0.3)
    if not screen.find(TITLE):
        fail(f"a close asked for during {what} closed the window")


def scenario_job(screen, binary, work, shots):
    folder = os.path.join(work, "program")
    data = os.path.join(work, "data")
    os.mkdir(folder)
    os.mkdir(data)
    source = shutil.copy(FIXTURE, os.path.join(data, "payroll.txt"))
    process, window = start_program(screen, binary, folder)
    import_and_export(screen, window, source, folder, shots)
    close_program(screen, process, window, folder)
    check_table(os.path.join(data, "payroll.dbf"))


def scenario_installed(screen, binary, work, shots):
    user = User()
    os.chmod(work, 0o755)  # mkdtemp's 0700 would shut nobody out
    folder = os.path.join(work, "program")
    os.mkdir(folder, 0o755)
    data = os.path.join(work, "data")
    home = os.path.join(work, "home")
    for mine in (data, home):
        os.mkdir(mine, 0o755)
        user.give(mine)
    source = shutil.copy(FIXTURE, os.path.join(data, "payroll.txt"))
    state = os.path.join(home, ".local", "state", "txt2dbf")
    try:
        process, window = start_program(screen, binary, folder, user, home)
        wait_for("the state folder", lambda: os.path.isdir(state))
        if os.stat(state).st_mode & 0o777 != 0o700:
            fail(f"the state folder has mode {os.stat(state).st_mode & 0o777:o}, not 700")
        import_and_export(screen, window, source, state, shots)
        if os.listdir(folder) != ["txt2dbf"]:
            fail(f"the program folder holds {os.listdir(folder)}")
        close_program(screen, process, window, state)
    finally:
        os.chmod(folder, 0o755)
    check_table(os.path.join(data, "payroll.dbf"))


def import_and_export(screen, window, source, database_folder, shots):
    """The job through the window; the working database lies in database_folder meanwhile."""
    time.sleep(0.5)
    before = screen.shot(window, os.path.join(shots, "before.png"))
    import_file(screen, window, source, database_folder, shots)
    export_table(screen, window, shots)
    after = screen.shot(window, os.path.join(shots, "after.png"))
    if spread(after, LBL3) == 0 or spread(before, LBL3) != 0:
        fail("the status line did not show the count")


def import_file(screen, window, source, database_folder, shots):
    screen.click(window, BTN3)
    dialog = wait_for("the file dialog",
                      lambda: next((w for w, t in screen.shown_windows() if w.id != window.id and t != TITLE and t),
                                   None))
    print("file dialog:", screen.title(dialog))
    screen.wait_focus(dialog, "the file dialog")  # its name field has the focus within it
    time.sleep(0.2)
    expect_close_ignored(screen, window, "the file dialog")
    screen.xdotool("type", "--delay", "10", source)
    screen.shot(dialog, os.path.join(shots, "file-dialog.png"))
    screen.xdotool("key", "Return")
    notice = wait_for("the import notice", lambda: screen.find("导入提示"))
    screen.wait_focus(notice, "the import notice")
    expect_close_ignored(screen, window, "the import notice")
    screen.shot(notice, os.path.join(shots, "import-notice.png"))
    screen.xdotool("key", "Return")
    wait_for("the import notice to close", lambda: not screen.find("导入提示"))
    if not os.path.exists(os.path.join(database_folder, "zb.mdb")):
        fail(f"no working database in {database_folder} after the import")


def export_table(screen, window, shots):
    screen.click(window, BTN1)
    notice = wait_for("the export notice", lambda: screen.find("导出提示"))
    screen.wait_focus(notice, "the export notice")
    screen.shot(notice, os.path.join(shots, "export-notice.png"))
    screen.xdotool("key", "Return")
    wait_for("the export notice to close", lambda: not screen.find("导出提示"))
    time.sleep(0.3)


def scenario_two_copies(screen, binary, work, shots):
    """A holds the working database it made; B, started in the same folder, cannot take it."""
    folder = os.path.join(work, "program")
    os.mkdir(folder)
    for name in ("t1", "t2"):
        os.mkdir(os.path.join(work, name))
    first = shutil.copy(FIXTURE, os.path.join(work, "t1", "payroll.txt"))
    with open(os.path.join(work, "t2", "payroll.txt"), "w", encoding="gb18030") as second_source:
        second_source.write("999,别人,1.00,2024-03-01,x\n")
    database = os.path.join(folder, "zb.mdb")

    a_process, a = start_program(screen, binary, folder)
    import_file(screen, a, first, folder, shots)
    made = os.stat(database).st_ino

    b_process, b = start_program(screen, binary, folder, others=[a])
    time.sleep(0.5)
    if os.stat(database).st_ino != made:
        fail("the second copy's show took the first copy's working database")
    screen.click(b, BTN3)  # its create fails: the default error display, no file dialog
    error = wait_for("the second copy's error", lambda: screen.find("txt2dbf"))
    if any(t not in (TITLE, "txt2dbf") for w, t in screen.shown_windows() if t):
        fail("the second copy opened more than its error: " + str([t for w, t in screen.shown_windows()]))
    screen.shot(error, os.path.join(shots, "two-copies-error.png"))
    screen.wait_focus(error, "the second copy's error")
    screen.xdotool("key", "Return")
    wait_for("the second copy's error to close", lambda: not screen.find("txt2dbf"))

    screen.raise_window(a)
    export_table(screen, a, shots)
    check_table(os.path.join(work, "t1", "payroll.dbf"))
    if os.path.exists(os.path.join(work, "t2", "payroll.dbf")):
        fail("the second copy wrote a table")

    close_program(screen, b_process, b, folder, database_stays=True)
    if os.stat(database).st_ino != made:
        fail("closing the second copy took the first copy's working database")
    close_program(screen, a_process, a, folder)


def scenario_arguments(screen, binary, work, shots):
    """The program reads no command line, so Qt must not read one for it."""
    folder = os.path.join(work, "program")
    os.mkdir(folder)
    pictures = []
    # -platform offscreen would keep the window off this display altogether.
    for name, arguments in (("plain", ()),
                            ("options", ("-reverse", "-qwindowgeometry", "300x200+40+40",
                                         "-platform", "offscreen"))):
        process, window = start_program(screen, binary, folder, arguments=arguments)
        if screen.origin(window) != POSITION:
            fail(f"{name}: window at {screen.origin(window)}, designed {POSITION}")
        time.sleep(0.5)  # let it paint
        pictures.append(screen.shot(window, os.path.join(shots, f"arguments-{name}.png")))
        close_program(screen, process, window, folder)
    out = subprocess.run(["compare", "-metric", "AE", *pictures, "null:"], capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"the window with Qt's options differs from the plain one in {out.stderr.strip()} pixels")


# Rows enough that the import runs for a second or more on a fast machine,
# long enough to ask for the close while it runs.
BUSY_ROWS = 3000000


def write_large(path, rows):
    line = "{0},{0:06d},张三{1},{1}.50,2024-01-31,11010119900307{2:04d},备注\r\n"
    with open(path, "w", encoding="gbk", newline="") as out:
        for start in range(1, rows + 1, 100000):
            out.write("".join(line.format(i, i % 97, i % 10000) for i in range(start, min(start + 100000, rows + 1))))


def scenario_busy(screen, binary, work, shots):
    folder = os.path.join(work, "program")
    data = os.path.join(work, "data")
    os.mkdir(folder)
    os.mkdir(data)
    source = os.path.join(data, "large.txt")
    write_large(source, BUSY_ROWS)
    process, window = start_program(screen, binary, folder)
    time.sleep(0.5)
    screen.click(window, BTN3)
    dialog = wait_for("the file dialog",
                      lambda: next((w for w, t in screen.shown_windows() if w.id != window.id and t), None))
    dialog_title = screen.title(dialog)
    idle = screen.cursor()  # the pointer rests on btn3
    screen.wait_focus(dialog, "the file dialog")
    time.sleep(0.2)
    screen.xdotool("type", "--delay", "10", source)
    screen.xdotool("key", "Return")

    # The status line was empty before. Once the busy cursor is up and the
    # status line shows one text and then another while no notice is up,
    # the import is running, the window paints and it counts.
    def status_line():
        left, top, width, height = LBL3
        return window.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def counting(since):
        if screen.find("导入提示"):
            return True
        return (not screen.find(dialog_title) and screen.cursor() != idle and not screen.blank(window, LBL3)
                and status_line() != since)
    wait_for("the busy cursor and the status line's progress", lambda: counting(None))
    first = status_line()
    wait_for("the status line to count on", lambda: counting(first))
    if screen.find("导入提示"):
        fail(f"the import of {BUSY_ROWS} rows ended before the close could be asked for")
    screen.ask_to_close(window)
    screen.shot(window, os.path.join(shots, "busy-closing.png"))
    end = time.monotonic() + 120
    while process.poll() is None:
        if screen.find("导入提示"):
            process.kill()
            fail("a notice was shown after the close was asked for")
        if time.monotonic() > end:
            process.kill()
            fail("the program did not end after the import")
        time.sleep(0.05)
    if process.returncode != 0:
        fail(f"the program ended with status {process.returncode}")
    if os.path.exists(os.path.join(folder, "zb.mdb")):
        fail("zb.mdb is still in the program folder after close")
    if os.path.exists(os.path.join(data, "large.dbf")):
        fail("an export ran")


def check_table(path):
    from dbfread import DBF
    if not os.path.exists(path):
        fail("no payroll.dbf beside the source")
    table = DBF(path, encoding="gb18030", char_decode_errors="strict", load=True)
    types = [(f.name, f.type) for f in table.fields]
    if types != [("F1", "C"), ("F2", "C"), ("F3", "N"), ("F4", "D"), ("F5", "C")]:
        fail(f"fields {types}")
    rows = [list(r.values()) for r in table.records]
    expected = [
        ["001", "张三", 1500.5, datetime.date(2024, 1, 31), "110101199003071234"],
        ["002", "李四", 980.0, datetime.date(2024, 2, 29), "000123"],
        ["003", "王,五", 0.5, None, ""],
    ]
    if rows != expected:
        fail(f"records {rows}")


def main():
    scenarios = {"start": scenario_start, "job": scenario_job, "installed": scenario_installed,
                 "arguments": scenario_arguments, "busy": scenario_busy, "two_copies": scenario_two_copies}
    if len(sys.argv) != 3 or sys.argv[1] not in scenarios:
        fail("usage: real_window.py " + "|".join(scenarios) + " BINARY")
    scenario, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="txt2dbf-window-")
    shots = os.environ.get("TXT2DBF_SHOTS") or work
    os.makedirs(shots, exist_ok=True)
    screen = Screen()
    try:
        scenarios[scenario](screen, binary, work, shots)
    finally:
        screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("ok:", scenario)


if __name__ == "__main__":
    main()

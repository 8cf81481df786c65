"""The machinery of the Windows window's tests and benchmark: a Wine prefix
of its own under a zh_CN.UTF-8 locale made here, on an Xvfb display with
Wine's virtual desktop; window_probe.exe, which reads the window from
outside; and a session that starts, clicks, types, shoots and closes.
"""

import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from real_window import BTN3, fail, wait_for  # noqa: E402

# The faces the window and Wine's own dialogs name under a Chinese locale,
# drawn with the Chinese face Debian has (fonts-noto-cjk), as Chinese
# Windows draws them with its own.
CHINESE_FACE = "Noto Sans CJK SC"
NAMED_FACES = ("MS Sans Serif", "MS Shell Dlg", "SimSun", "宋体", "NSimSun", "新宋体")
DESKTOP = (1280, 1024)  # the whole screen: the window at 144 per inch fits too
GRID = (8, 8, 649, 305)


class Wine:
    """A prefix of its own under the zh_CN.UTF-8 locale, on one display."""

    def __init__(self, prefix, screen):
        self.prefix = prefix
        self.locales = prefix + "-locale"
        self.screen = screen
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        self.env.update(WINEPREFIX=prefix, DISPLAY=screen.name, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8",
                        LOCPATH=self.locales, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.prepare()

    def prepare(self):
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        with open(self.prefix + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)  # another test may be making it
            if os.path.exists(os.path.join(self.prefix, ".ready")):
                return
            shutil.rmtree(self.prefix, ignore_errors=True)
            shutil.rmtree(self.locales, ignore_errors=True)
            os.makedirs(self.locales)
            subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8", os.path.join(self.locales, "zh_CN.UTF-8")],
                           check=True)
            self.run_wine("wineboot", "-i")
            settings = os.path.join(self.locales, "settings.reg")
            with open(settings, "w", encoding="utf-16") as reg:
                reg.write("Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n")
                reg.writelines(f'"{face}"="{CHINESE_FACE}"\r\n' for face in NAMED_FACES)
                reg.write("\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n\"Desktop\"=\"Default\"\r\n"
                          "\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"
                          f"\"Default\"=\"{DESKTOP[0]}x{DESKTOP[1]}\"\r\n")
            self.run_wine("wine", "regedit", "/S", settings)
            open(os.path.join(self.prefix, ".ready"), "w").close()

    def run_wine(self, *command):
        subprocess.run(command, env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, check=True)  # the registry is on disk only then

    def start(self, program, cpus=None):
        pinned = ["taskset", "-c", cpus] if cpus else []
        return subprocess.Popen([*pinned, "wine", program], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def end(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)


class Probe:
    """window_probe.exe: the window and its boxes as another program sees them."""

    def __init__(self, wine, exe):
        self.wine = wine
        self.exe = exe

    def run(self, *args):
        # A file, not a pipe: Wine's own processes started meanwhile (the
        # desktop, the services) inherit it and would hold a pipe open.
        with tempfile.TemporaryFile() as out:
            status = subprocess.run(["wine", self.exe, *args], env=self.wine.env, stdout=out,
                                    stderr=subprocess.DEVNULL, timeout=60).returncode
            out.seek(0)
            return status, out.read().decode("utf-8")

    def form(self):
        status, out = self.run("form")
        return json.loads(out) if status == 0 else None

    def boxes(self):
        return json.loads(self.run("boxes")[1])

    def box(self, title):
        return next((b for b in self.boxes() if b["title"] == title), None)

    def control(self, rect):
        """The control at a designed place."""
        return next((c for c in self.form()["controls"] if c["rect"][:2] == list(rect[:2])), None)


class Session:
    def __init__(self, screen, wine, probe, work, shots):
        self.screen, self.wine, self.probe, self.work, self.shots = screen, wine, probe, work, shots

    def program_folder(self, name="program"):
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        return folder

    def start(self, folder, binary, others=0, cpus=None):
        program = os.path.join(folder, "txt2dbf.exe")
        if not os.path.exists(program):
            shutil.copy2(binary, program)  # the program folder is where the exe lies
        process = self.wine.start(program, cpus)
        wait_for("the main window", lambda: self.windows() > others)
        form = wait_for("the window's controls", lambda: self.probe.form())
        return process, form

    def windows(self):
        status, out = self.probe.run("count")
        return int(out) if status == 0 else 0

    def click(self, form, control):
        left, top, width, height = control
        x, y = form["client"][0] + left + width // 2, form["client"][1] + top + height // 2
        pointer = self.screen.root.query_pointer()
        if (pointer.root_x, pointer.root_y) != (x, y):  # --sync would wait for a move that never comes
            self.screen.xdotool("mousemove", "--sync", str(x), str(y))
        self.screen.xdotool("click", "1")

    def shot(self, name, form=None):
        path = os.path.join(self.shots, name)
        area = "{}x{}+0+0".format(*DESKTOP)
        if form:
            x, y, w, h = form["client"]
            area = f"{w}x{h}+{x}+{y}"
        subprocess.run(["import", "-display", self.screen.name, "-window", "root", "-crop", area, "+repage", path],
                       check=True)
        return path

    def x_window(self, title):
        """A window of the program shown on the Wine desktop, found through X
        alone (the desktop holds one X window for each)."""
        for desktop, _ in self.screen.shown_windows():
            for window in desktop.query_tree().children:
                try:
                    if window.get_attributes().map_state == X.IsViewable and self.screen.title(window) == title:
                        return window
                except Exception:  # gone meanwhile
                    pass
        return None

    def wait_box(self, title):
        return wait_for(f"the box {title}", lambda: self.probe.box(title))

    def dismiss(self, title):
        self.screen.xdotool("key", "Return")
        wait_for(f"the box {title} to close", lambda: not self.probe.box(title))

    def expect_close_refused(self, what):
        """While a box or the open dialog is up, a close asked of the main
        window leaves it open: the handler that opened the box is running."""
        for way in ("close", "end-task"):
            self.probe.run(way)
            time.sleep(0.3)
            if self.windows() != 1:
                fail(f"a close ({way}) asked for during {what} closed the window")

    def open_file(self, form, path, refuse_close=False):
        """Presses 导入TXT and types the file's Windows path into the open dialog."""
        self.click(form, BTN3)
        dialog = self.wait_box("打开")
        if refuse_close:
            self.expect_close_refused("the open dialog")
        time.sleep(0.3)  # the name field takes the focus once the dialog has drawn
        self.screen.xdotool("type", "--delay", "20", path)
        self.shot("file-dialog.png")
        self.screen.xdotool("key", "Return")
        return dialog

    def close(self, process, folder, database_stays=False):
        self.probe.run("close")
        try:
            status = process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            fail("the program did not end after its close")
        if status != 0:
            fail(f"the program ended with status {status}")
        if os.path.exists(os.path.join(folder, "zb.mdb")) != database_stays:
            fail(f"zb.mdb is {'gone from' if database_stays else 'still in'} {folder} after close")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def keep_keys(screen, *texts):
    """xdotool types a character the keyboard lacks by remapping a key for a
    moment, faster than Wine rereads the map; so every such character gets a
    spare key of its own before Wine starts. Keycode 8 is never sent, and
    Wine takes the keycodes from 160 on for the media keys."""
    x = screen.x
    first = x.display.info.min_keycode
    mapping = x.get_keyboard_mapping(first, x.display.info.max_keycode - first + 1)
    spare = [first + i for i, syms in enumerate(mapping) if not any(syms) and 8 < first + i < 160]
    wanted = sorted({c for text in texts for c in text if ord(c) > 0x7F})
    if len(wanted) > len(spare):
        fail(f"{len(wanted)} characters to type, {len(spare)} spare keys")
    for code, character in zip(spare, wanted):
        x.change_keyboard_mapping(code, [(0x1000000 + ord(character),) * 4])
    x.sync()

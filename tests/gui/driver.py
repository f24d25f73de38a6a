"""Drives the real program under a display of its own, as a person would.

A scenario makes one Session, starts the program, clicks and types with
xdotool, takes screenshots with ImageMagick's `import` and judges their
pixels with `convert` and `compare`. Each judgment is a check: "ok  NAME"
or "FAIL NAME: DETAIL". The session ends with the exit status 1 when a
check failed, 77 (skipped) when a tool is missing, else 0.

    from driver import Session
    s = Session("drafting")
    s.start(bars=False)
    ...
    s.finish()

The program comes as the first argument. The work folder (screenshots named
after their steps, the program's log, its drawings folder) is left in place
when a check fails, and in ORB_GUI_DIR when that is set.

Waits follow the program: after input, the driver waits until the program
and the display server are idle (no thread runnable, no CPU time spent), so
a slow or busy machine only makes a scenario take longer. The longest any
wait may take is multiplied by ORB_TEST_TIME_FACTOR (default 1), which also
scales the scenarios' CTest timeouts.
"""

import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# A box in the 3D metafile format, from the shared fixtures.
BOX_3DMF = os.environ.get("ORB_BOX_3DMF", "/work/shared/fixtures/3dmf/Geometry/Box.3dmf")
# The drawing area of a maximised drawing window in a 1280 x 1024 frame
# without bars.
AREA = "1240x900+8+48"
# The preferences file, and the bytes of its record that show the top bar,
# the hint bar and the palettes.
PREFS = "orbidraft/Orbidraft Pref 2"
BAR_FLAGS = (4, 7, 8)
# The positions of the File menu and some of its items on the menu bar.
FILE_MENU = (18, 9)
SAVE_AS = (50, 166)
IMPORT = (50, 282)
# How much longer than on an idle machine the longest waits may take.
try:
    TIME_FACTOR = max(1.0, float(os.environ.get("ORB_TEST_TIME_FACTOR", "1")))
except ValueError:
    TIME_FACTOR = 1.0


def run(*argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def crop_to(image, area, out):
    run("convert", str(image), "-crop", area, "+repage", str(out))


class Session:
    def __init__(self, name):
        self.name = name
        if len(sys.argv) < 2:
            sys.exit(f"usage: {sys.argv[0]} PROGRAM")
        self.program = os.path.realpath(sys.argv[1])
        self.failed = 0
        self.passed = 0
        for tool in ("Xvfb", "xdotool", "convert", "import", "compare"):
            if not shutil.which(tool):
                print(f"SKIP {name}: {tool} is missing (scripts/setup installs it)")
                sys.exit(77)
        given = os.environ.get("ORB_GUI_DIR")
        if given:
            self.work = Path(given) / name
            shutil.rmtree(self.work, ignore_errors=True)
            self.work.mkdir(parents=True)
        else:
            self.work = Path(tempfile.mkdtemp(prefix=f"orb-gui-{name}."))
        self.keep = bool(given)
        self.drawings = self.work / "drawings"
        self.config = self.work / "config"
        for d in (self.drawings, self.config, self.work / "home"):
            d.mkdir()
        runtime = self.work / "runtime"
        runtime.mkdir(mode=0o700)
        self.env = dict(os.environ, HOME=str(self.work / "home"), XDG_CONFIG_HOME=str(self.config),
                        XDG_RUNTIME_DIR=str(runtime))
        # The sanitizer build reports leaks at exit; the scenarios judge the screen.
        self.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
        self.shots = 0
        self.proc = None
        self._start_display()
        sys.excepthook = self._crash
        print(f"{name}: {self.program} on {self.env['DISPLAY']}, screenshots in {self.work}", flush=True)

    # The display and the program.

    def _start_display(self):
        # Xvfb takes the first display number no other server holds and
        # writes it on the pipe once it takes connections. Without -noreset it
        # resets when its last client leaves, and a program started in that
        # moment cannot open the display.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=open(self.work / "xvfb.log", "w"))
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            print(f"FAIL the display: Xvfb did not start: {(self.work / 'xvfb.log').read_text()}")
            sys.exit(1)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        for _ in range(50):
            if self.x("getmouselocation").returncode == 0:
                break
            time.sleep(0.1)

    def x(self, *args):
        if args and args[0] == "type":
            self._map_keys(str(args[-1]))
        return run("xdotool", *map(str, args), env=self.env)

    def _map_keys(self, text):
        """Gives each character of the text that no key of the display's
        keyboard types a spare key code of its own, for good, and lets the
        program take up the new keyboard map. xdotool would otherwise map a
        spare key for each such character and map it back right after the
        key press: a program that reads the press after the map went back
        (a busy machine) finds no character on the key and loses it."""
        wanted = {_keysym(ch) for ch in text if ord(ch) > 126}
        wanted -= getattr(self, "_mapped", set())
        if not wanted:
            return
        self._mapped = getattr(self, "_mapped", set()) | wanted
        try:
            x11 = ctypes.CDLL("libX11.so.6")
        except OSError:
            return  # xdotool maps the keys itself
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        if not dpy:
            return
        try:
            low, high = ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            per = ctypes.c_int()
            table = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
            rows = [[table[i * per.value + j] for j in range(per.value)] for i in range(count)]
            x11.XFree(table)
            present = {sym for row in rows for sym in row}
            # Spare codes from the top, where no keyboard has keys.
            spare = [low.value + i for i in reversed(range(count)) if not any(rows[i])]
            for sym in sorted(wanted - present):
                if not spare:
                    break
                row = (ctypes.c_ulong * per.value)(*([sym, sym] + [0] * (per.value - 2)))
                x11.XChangeKeyboardMapping(dpy, spare.pop(0), per.value, row, 1)
            x11.XSync(dpy, 0)
        finally:
            x11.XCloseDisplay(dpy)
        self.settle()

    def windows(self):
        out = self.x("search", "--name", "^Orbidraft").stdout.split()
        return out

    def start(self, *args, bars=True):
        """Starts the program in the drawings folder and waits for its frame.

        With bars=False the top bar, the hint bar and the palettes are hidden
        (the layout most checks were measured in); with bars=True the
        preferences are those of a first run."""
        prefs = self.config / PREFS
        if bars:
            prefs.unlink(missing_ok=True)
        else:
            if not prefs.exists():
                self._launch()
                self.stop()
            data = bytearray(prefs.read_bytes())
            for at in BAR_FLAGS:
                data[at] = 0
            prefs.write_bytes(bytes(data))
        self._launch(*args)

    def restart(self, *args):
        """Ends the program and starts it again with the preferences that
        run left."""
        self.stop()
        self._launch(*args)

    def _launch(self, *args):
        log = open(self.work / "program.log", "a")
        self.proc = subprocess.Popen([self.program, *args], cwd=self.drawings, env=self.env,
                                     stdout=log, stderr=subprocess.STDOUT)
        end = time.monotonic() + 20 * TIME_FACTOR
        while time.monotonic() < end and self.proc.poll() is None and not self.windows():
            time.sleep(0.1)
        # The frame shows before the start-up has ended: the program is
        # ready once it has been idle for a while.
        time.sleep(0.5)
        self.settle(quiet=0.5, limit=60)
        self.check("the program opens its window", bool(self.windows()), "no window named Orbidraft")

    def stop(self):
        """Ends the program: with unsaved drawings open it stays on the first
        signal and ends on a second one within 5 seconds."""
        if self.proc is None:
            return
        # The second signal goes once the program has said that it stays (or
        # has gone idle without ending): two signals sent close together may
        # reach a busy program as one.
        log = self.work / "program.log"
        stays = "so the program stays"
        for sent in range(1, 4):
            if self.proc.poll() is not None:
                break
            said = log.read_text(errors="replace").count(stays)
            self.proc.send_signal(signal.SIGTERM)
            end = time.monotonic() + 30 * TIME_FACTOR
            while time.monotonic() < end and self.proc.poll() is None:
                if log.read_text(errors="replace").count(stays) > said:
                    break
                try:
                    self.proc.wait(0.1)
                except subprocess.TimeoutExpired:
                    pass
        if self.proc.poll() is None:
            self.check("the program ends on a second signal", False,
                       f"still running after {sent} signals")
            self.proc.kill()
        self.proc.wait()
        self.proc = None

    def ended(self, seconds):
        """Whether the program ends by itself within that time (times
        ORB_TEST_TIME_FACTOR)."""
        try:
            self.proc.wait(seconds * TIME_FACTOR)
        except subprocess.TimeoutExpired:
            return False
        self.proc = None
        return True

    def finish(self):
        self.stop()
        self.xvfb.terminate()
        self.xvfb.wait()
        print(f"{self.name}: {self.passed} passed, {self.failed} failed", flush=True)
        if self.failed:
            print(f"{self.name}: screenshots and the program's log kept in {self.work}")
        elif not self.keep:
            shutil.rmtree(self.work, ignore_errors=True)
        sys.exit(1 if self.failed else 0)

    def _crash(self, kind, value, trace):
        traceback.print_exception(kind, value, trace)
        self.failed += 1
        print(f"FAIL {self.name}: the scenario stopped: {kind.__name__}: {value}", flush=True)
        try:
            self.finish()
        finally:
            os._exit(1)

    # Checks.

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL {name}: {detail}", flush=True)
        return ok

    def skip(self, name, why):
        print(f"SKIP {name}: {why}", flush=True)

    def files(self):
        return " ".join(sorted(p.name for p in self.drawings.iterdir()))

    # Input.

    def _cpu_ticks(self):
        """CPU time used so far by the program and the display server, in
        clock ticks; None once the program has ended."""
        state = self._activity()
        return state and state[1]

    def _activity(self):
        """Whether a thread of the program or of the display server is
        running or waiting for a processor (or for the disk), and the CPU
        time they used so far in clock ticks; None once the program has
        ended. A thread starved of the processor counts as busy, so a
        loaded machine cannot make the program look idle."""
        busy, total = False, 0
        for proc in (self.proc, self.xvfb):
            if proc is None:
                continue
            try:
                # The process's time counts its ended threads too.
                with open(f"/proc/{proc.pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                tasks = os.listdir(f"/proc/{proc.pid}/task")
            except OSError:
                return None
            total += int(fields[11]) + int(fields[12])
            for task in tasks:
                try:
                    with open(f"/proc/{proc.pid}/task/{task}/stat") as f:
                        state = f.read().rsplit(")", 1)[1].split()[0]
                except OSError:
                    continue  # a thread that just ended
                busy = busy or state in "RD"
        return busy, total

    def settle(self, quiet=0.15, limit=20):
        """Waits until the program and the display have been idle for
        `quiet` seconds: no thread of theirs runnable at any look, and at
        most a tick of CPU time spent (its idle loop). Gives up after
        `limit` seconds times ORB_TEST_TIME_FACTOR (a program that keeps
        drawing); answers whether it settled."""
        if self.proc is None or self.proc.poll() is not None:
            return True
        end = time.monotonic() + limit * TIME_FACTOR
        state = self._activity()
        since, base = time.monotonic(), state and state[1]
        while state is not None and time.monotonic() < end:
            time.sleep(0.02)
            state = self._activity()
            if state is None:
                return True
            busy, ticks = state
            if busy or ticks - base > 1:
                since, base = time.monotonic(), ticks
            elif time.monotonic() - since >= quiet:
                return True
        return state is None

    def key(self, *keys):
        self.x("key", "--delay", 60, *keys)
        time.sleep(0.4)
        self.settle()

    def type(self, text):
        self.x("type", "--delay", 40, text)
        self.settle()

    def move(self, x, y, settle=0.0):
        self.x("mousemove", x, y)
        time.sleep(settle)
        self.settle()

    def click(self, x, y):
        self.x("mousemove", x, y)
        time.sleep(0.15)
        self.x("click", 1)
        time.sleep(0.3)
        self.settle()

    def double_click(self, x, y):
        self.x("mousemove", x, y)
        time.sleep(0.2)
        self.x("click", "--repeat", 2, "--delay", 80, 1)
        self.settle()

    def press(self, x, y):
        self.x("mousemove", x, y, "mousedown", 1)
        self.settle()

    def release(self):
        self.x("mouseup", 1)
        self.settle()

    def drag(self, x1, y1, x2, y2):
        """A press, a move halfway, a move to the end, a release."""
        self.move(x1, y1, 0.15)
        self.x("mousedown", 1)
        time.sleep(0.2)
        self.move((x1 + x2) // 2, (y1 + y2) // 2, 0.15)
        self.move(x2, y2, 0.2)
        self.release()
        time.sleep(0.4)
        self.settle()

    def menu(self, title, item):
        """Chooses a menu item: a click on the title, a click on the item."""
        self.click(*title)
        self.click(*item)

    def choose_from_list(self, via, to, at=(660, 484)):
        """A pop-up list (the save dialog's Files of type): pressed, dragged
        through `via` to `to`, released."""
        self.press(*at)
        time.sleep(0.5)
        self.move(*via, 0.2)
        self.move(*to, 0.5)
        self.release()
        time.sleep(0.5)

    def name_file(self, name):
        """Types a name over the whole field of a file dialog."""
        self.key("End", "ctrl+a")
        self.type(name)

    def save_as(self, name, kind=None):
        """File > Save As...: the name typed over Ctrl+A, the kind (a row
        of the Files of type list, reached through a point) chosen, Return."""
        self.menu(FILE_MENU, SAVE_AS)
        time.sleep(0.6)
        self.name_file(name)
        if kind:
            self.choose_from_list(*kind)
            return
        self.key("Return")
        time.sleep(1.5)

    def open(self, name):
        """File > Open (Ctrl+O) of a drawing in the drawings folder."""
        self.key("ctrl+o")
        time.sleep(0.6)
        self.type(name)
        self.key("Return")
        time.sleep(1.5)

    def close_and_open(self, name):
        self.key("ctrl+w")
        time.sleep(1)
        self.open(name)

    def import_file(self, name):
        """File > Import... of a file in the drawings folder."""
        self.menu(FILE_MENU, IMPORT)
        time.sleep(0.8)
        self.type(name)
        self.key("Return")

    def new_drawing(self, settle=1):
        self.key("ctrl+n")
        time.sleep(settle)

    def modify_scrolled(self):
        """Opens the Modify menu scrolled to its end."""
        self.click(228, 9)
        self.move(320, 900, 0.3)
        self.move(320, 1014, 3)
        self.move(320, 900, 0.3)

    def import_3d(self, name):
        """A new drawing's modelling plan takes a 3DMF file, then the 3D
        view (Ctrl+4) shows it."""
        self.new_drawing()
        self.key("ctrl+3")
        self.import_file(name)
        time.sleep(1.5)
        self.key("ctrl+4")
        time.sleep(1.5)

    # Files.

    def copy_in(self, source, name):
        shutil.copy(source, self.drawings / name)

    def fixture(self, relative):
        return ROOT / "tests" / relative

    def names(self, name, text):
        """Whether a file in the drawings folder holds those bytes."""
        path = self.drawings / name
        return path.exists() and text in path.read_bytes()

    def wait_for_file(self, name, seconds):
        """Whether the file is there, not empty, within that time (times
        ORB_TEST_TIME_FACTOR)."""
        path = self.drawings / name
        end = time.monotonic() + seconds * TIME_FACTOR
        while True:
            if path.exists() and path.stat().st_size > 0:
                return True
            if time.monotonic() >= end:
                return False
            time.sleep(0.5)

    # Screenshots and their pixels.

    def shot(self, name, settle=0.8):
        """A screenshot of the whole screen, after the program settled."""
        time.sleep(settle)
        self.settle()
        self.shots += 1
        path = self.work / f"{self.shots:02d}-{name}.png"
        run("import", "-display", self.env["DISPLAY"], "-window", "root", str(path))
        return path

    def shot_until(self, name, x, y, colour, tries=40):
        """Screenshots until the pixel at x y has the colour or, given as
        !RRGGBB, any other; answers the last one (after about 20 s times
        ORB_TEST_TIME_FACTOR at most)."""
        for _ in range(int(tries * TIME_FACTOR)):
            path = self.shot(name, 0.25)
            c = pixel(path, x, y)
            if (c != colour[1:]) if colour.startswith("!") else (c == colour):
                break
        return path


def _keysym(ch):
    """The X keysym of a character: Latin-1 ones are their own code."""
    return ord(ch) if ord(ch) <= 0xFF else 0x1000000 + ord(ch)


def _number(text):
    try:
        return int(round(float(text)))
    except ValueError:
        return None


def column(image, x, top, height):
    """The colours RRGGBB (upper case) of a column of pixels, from the top."""
    out = run("convert", str(image), "-crop", f"1x{height}+{x}+{top}", "+repage", "-depth", "8",
              "txt:-").stdout
    return re.findall(r"#([0-9A-F]{6})", out)


def row(image, y, left, width):
    """The colours RRGGBB (upper case) of a row of pixels, from the left."""
    out = run("convert", str(image), "-crop", f"{width}x1+{left}+{y}", "+repage", "-depth", "8",
              "txt:-").stdout
    return re.findall(r"#([0-9A-F]{6})", out)


def pixel(image, x, y):
    """The colour RRGGBB (upper case) of one pixel."""
    return run("convert", str(image), "-format", f"%[hex:u.p{{{x},{y}}}]", "info:").stdout.strip()


def strokes_box(image, area):
    """The box (w, h, x, y) of horizontal strokes at least 9 pixels long in
    the area WxH+X+Y of an image (grid dots and text fall away), relative
    to the area; None when there are none."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-morphology", "Erode", "Rectangle:9x1", "-format", "%@",
              "info:").stdout
    return _box(out)


def handles_box(image, area):
    """The box (w, h, x, y) of the handles in the area: a handle is a light
    5 x 5 square round a dark 3 x 3 one, which a closing by 5 x 5 fills,
    and is found as the blocks left after an erosion by 2 x 2 (lines are
    one pixel wide and stay so); None when there are none."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-morphology", "Close", "Rectangle:5x5", "-morphology",
              "Erode", "Rectangle:2x2", "-format", "%@", "info:").stdout
    return _box(out)


def _box(out):
    m = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", out.strip())
    if not m:
        return None
    box = tuple(int(v) for v in m.groups())
    # An image without a light pixel trims to a 1 x 1 box (or nothing).
    return box


def width(box):
    return box[0] if box else 0


def light_pixels(image, area):
    """How many light pixels lie in the area WxH+X+Y."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-format", "%[fx:round(mean*w*h)]", "info:").stdout
    return _number(out) or 0


def dark_pixels(image):
    """How many dark pixels a whole picture has."""
    out = run("convert", str(image), "-colorspace", "gray", "-threshold", "50%", "-negate",
              "-format", "%[fx:round(mean*w*h)]", "info:").stdout
    return _number(out) or 0


def ink_pixels(image):
    """How much of a printed page is ink (dark, summed over the channels)."""
    out = run("convert", str(image), "-threshold", "50%", "-negate", "-format",
              "%[fx:mean*w*h]", "info:").stdout
    return _number(out) or 0


def colour_pixels(image, area, colour):
    """How many pixels of one colour (RRGGBB) lie in the area WxH+X+Y."""
    out = run("convert", str(image), "-crop", area, "+repage", "-fill", "black", "+opaque",
              f"#{colour}", "-fill", "white", "-opaque", f"#{colour}", "-colorspace", "gray",
              "-format", "%[fx:round(mean*w*h)]", "info:").stdout
    return _number(out) or 0


def differing_pixels(a, b, area):
    """How many pixels differ between two images in the area WxH+X+Y."""
    with tempfile.TemporaryDirectory() as tmp:
        ca, cb = Path(tmp) / "a.png", Path(tmp) / "b.png"
        crop_to(a, area, ca)
        crop_to(b, area, cb)
        out = run("compare", "-metric", "AE", str(ca), str(cb), "null:").stderr
    n = _number(out.split(" ")[0]) if out else None
    if n is None:
        raise RuntimeError(f"compare {a} {b} in {area}: {out.strip()}")
    return n


def difference(a, b, out):
    """The picture of what changed between two screenshots."""
    run("convert", str(a), str(b), "-compose", "difference", "-composite", str(out))
    return out


def near(image, x, y):
    """Light pixels within 2 pixels of a point."""
    return light_pixels(image, f"5x5+{x - 2}+{y - 2}")


def view_angles(path):
    """The 3D view's azimuth and elevation stored in a saved drawing."""
    try:
        data = Path(path).read_bytes()
    except OSError:
        return None
    at = data.find(struct.pack("<I", 0x53333031))  # the settings block's tag
    if at < 0:
        return None
    return struct.unpack_from("<dd", data, at + 76)

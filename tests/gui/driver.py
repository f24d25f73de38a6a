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

Waits follow the program, never the clock: after input, the driver waits
until the program, the display server and whatever they or the scenario
started are idle (no thread runnable, no CPU time spent), so a slow or busy
machine only makes a scenario take longer. A wait for something to come (a
window, a file, a colour on the screen, the program's end) gives up only
once they have all stayed idle for IDLE_SPAN seconds without it coming: a
busy machine stretches the spans in which they work, not those in which
they wait. A program that never settles stops the scenario once it has
spent BUSY_CPU seconds of processor time in one wait.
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
# Seconds between two looks at the watched processes.
LOOK = 0.025
# Looks in a row that find a thread runnable before it counts as working:
# the program's event loop wakes many times a second, and on a busy machine
# each wake-up may wait a little for a processor.
SUSTAINED = 4
# The share of a processor that the idle program may spend: its event
# loop's wake-ups and a caret's blink.
IDLE_CPU = 0.05
# Seconds of idleness after which what a wait waits for is not coming.
IDLE_SPAN = 10.0
# Seconds of idle looks after which a settle that never finds `quiet`
# seconds without some work (a blinking caret that takes long to draw)
# lets the scenario go on.
RESTLESS = 30.0
# Seconds of processor time that the watched processes may spend in one
# wait without settling, and seconds that such a wait may last: a program
# busy for good. The longest work of a scenario (a movie rendered) takes a
# twentieth of either on a busy machine.
BUSY_CPU = 300.0
BUSY_WALL = 1200.0


def run(*argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def crop_to(image, area, out):
    run("convert", str(image), "-crop", area, "+repage", str(out))


class Busy(Exception):
    """The program or the display kept working without end."""


class _Look:
    """One look at the watched processes: whether a thread of the display
    server, or of any other of them, was runnable (or in a disk wait), and
    the CPU time each side has spent so far, in clock ticks."""

    __slots__ = ("display_busy", "others_busy", "display_ticks", "others_ticks")

    def __init__(self, display_busy, others_busy, display_ticks, others_ticks):
        self.display_busy, self.others_busy = display_busy, others_busy
        self.display_ticks, self.others_ticks = display_ticks, others_ticks

    @property
    def busy(self):
        return self.display_busy or self.others_busy

    @property
    def ticks(self):
        return self.display_ticks + self.others_ticks


class _Tally:
    """The longest run of looks in a row that found a thread runnable, of
    the processes other than the display."""

    def __init__(self):
        self.run = self.longest = 0

    def add(self, look):
        self.run = self.run + 1 if look.others_busy else 0
        self.longest = max(self.longest, self.run)


class _Watch:
    """The processes a scenario started: the display server, the program
    and whatever any of them started. The driver makes itself their
    subreaper, so that a helper which leaves its parent to run on (xclip
    serving the clipboard) stays among them. A thread that waits for a
    processor counts as busy, so a loaded machine never makes them look
    idle. Processes that ended between two looks are left out: the
    driver's own short helpers (xdotool, import, convert) end before it
    looks."""

    def __init__(self):
        self.hz = os.sysconf("SC_CLK_TCK")
        self.display = None
        self._last = {}
        self._ticks = [0, 0]
        self._looked = False
        me = os.getpid()
        try:
            libc = ctypes.CDLL(None, use_errno=True)
            libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
        except (OSError, AttributeError):
            pass
        self._children_files = os.path.exists(f"/proc/{me}/task/{me}/children")

    def _process(self, pid):
        """(ticks, busy, children) of a live process; None once it ended."""
        base = f"/proc/{pid}"
        try:
            with open(f"{base}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            tasks = os.listdir(f"{base}/task")
        except OSError:
            return None
        if fields[0] in (b"Z", b"X"):
            return None
        # Its own time, its ended threads' and its waited-for children's.
        ticks = sum(int(v) for v in fields[11:15])
        busy, children = False, []
        for task in tasks:
            try:
                with open(f"{base}/task/{task}/stat", "rb") as f:
                    state = f.read().rsplit(b")", 1)[1][1:2]
                busy = busy or state in (b"R", b"D")
                if self._children_files:
                    with open(f"{base}/task/{task}/children", "rb") as f:
                        children += f.read().split()
            except OSError:
                continue  # a thread that just ended
        return ticks, busy, children

    def _all_children(self):
        """Parent to children, from every process's status (without the
        kernel's lists of children)."""
        table = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat", "rb") as f:
                        parent = int(f.read().rsplit(b")", 1)[1].split()[1])
                except (OSError, ValueError, IndexError):
                    continue
                table.setdefault(parent, []).append(entry.encode())
        return table

    def look(self):
        table = None if self._children_files else self._all_children()
        me = os.getpid()
        if table is None:
            start = []
            for task in os.listdir(f"/proc/{me}/task"):
                try:
                    with open(f"/proc/{me}/task/{task}/children", "rb") as f:
                        start += f.read().split()
                except OSError:
                    pass
        else:
            start = table.get(me, [])
        busy, ticks, seen = [False, False], [0, 0], {}
        todo = [(int(pid), None) for pid in start]
        while todo:
            pid, side = todo.pop()
            if pid in seen:
                continue
            if side is None:
                side = 0 if pid == self.display else 1
            state = self._process(pid)
            if state is None:
                continue
            now, runnable, children = state
            seen[pid] = now
            busy[side] = busy[side] or runnable
            # A process first seen after the first look started since.
            ticks[side] += now - self._last.get(pid, now if not self._looked else 0)
            if table is not None:
                children = table.get(pid, [])
            todo += [(int(c), side) for c in children]
        self._last = seen
        self._looked = True
        self._ticks[0] += ticks[0]
        self._ticks[1] += ticks[1]
        return _Look(busy[0], busy[1], self._ticks[0], self._ticks[1])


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
        self.watch = _Watch()
        self._start_display()
        sys.excepthook = self._crash
        print(f"{name}: {self.program} on {self.env['DISPLAY']}, screenshots in {self.work}", flush=True)

    # The display and the program.

    def _start_display(self):
        # Xvfb takes the first display number no other server holds and
        # writes it on the pipe once it takes connections. Without -noreset it
        # resets when its last client leaves, and a program started in that
        # moment cannot open the display. Without -r a key that xdotool holds
        # down a little long on a busy machine would repeat.
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", "-r"],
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
        self.watch.display = self.xvfb.pid
        self.wait_for(lambda: self.x("getmouselocation").returncode == 0)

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
        self.wait_for(lambda: self.proc.poll() is not None or self.windows())
        # The frame shows before the start-up has ended: the program is
        # ready once it has been idle for a while.
        self.settle(quiet=0.5)
        self.check("the program opens its window", bool(self.windows()), "no window named Orbidraft")

    def stop(self):
        """Ends the program: with unsaved drawings open it stays on the first
        signal and ends on a second one within 5 seconds."""
        if self.proc is None:
            return
        self.end(self.proc, self.work / "program.log")
        self.proc = None

    def end(self, proc, log):
        """Ends a running copy of the program whose output goes to `log`, as
        stop() does."""
        # The second signal goes once the program has said that it stays (or
        # has gone idle without ending): two signals sent close together may
        # reach a busy program as one.
        stays = "so the program stays"
        for sent in range(1, 4):
            if proc.poll() is not None:
                break
            said = log.read_text(errors="replace").count(stays)
            proc.send_signal(signal.SIGTERM)
            self.wait_for(lambda: proc.poll() is not None
                          or log.read_text(errors="replace").count(stays) > said)
        if proc.poll() is None:
            self.check("the program ends on a second signal", False,
                       f"still running after {sent} signals")
            proc.kill()
        proc.wait()

    def ended(self):
        """Whether the program ends by itself: it has not when it stays idle
        for IDLE_SPAN seconds."""
        if not self.wait_for(lambda: self.proc.poll() is not None):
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
        if kind is not Busy:
            traceback.print_exception(kind, value, trace)
        elif self.proc is not None:
            self.proc.kill()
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

    def helper(self, argv, stdin=None, **kw):
        """Runs another program to its end (a second start of this one,
        xclip, an office suite), waiting for it as for the program: answers
        its exit status, or None when it and the program stayed idle for
        IDLE_SPAN seconds without it ending (it is killed then). Its
        standard input gets the bytes `stdin` when given; `kw` go to Popen,
        the environment being the program's unless given."""
        kw.setdefault("env", self.env)
        proc = subprocess.Popen(argv, stdin=None if stdin is None else subprocess.PIPE, **kw)
        if stdin is not None:
            proc.stdin.write(stdin)
            proc.stdin.close()
        if self.wait_for(lambda: proc.poll() is not None):
            return proc.returncode
        proc.kill()
        proc.wait()
        return None

    def files(self):
        return " ".join(sorted(p.name for p in self.drawings.iterdir()))

    # Input.

    def settle(self, quiet=0.15, tally=None):
        """Waits until the program, the display and what they started have
        been idle for `quiet` seconds: no thread of theirs runnable for
        SUSTAINED looks in a row, and no more CPU time spent than a tick and
        IDLE_CPU of the time. Answers whether they settled: not when they
        stay restless, doing a little now and then but never idle for
        `quiet` seconds, while looks find them idle for RESTLESS seconds in
        all. Stops the scenario when they spend BUSY_CPU seconds of CPU time
        without settling, or BUSY_WALL seconds. Counts its looks into `tally`
        (see _Tally)."""
        first = self.watch.look()
        started = since = last = time.monotonic()
        base, idle, run = first.ticks, 0.0, 0
        while True:
            time.sleep(LOOK)
            look = self.watch.look()
            now = time.monotonic()
            if tally is not None:
                tally.add(look)
            spent = (look.ticks - first.ticks) / self.watch.hz
            if spent > BUSY_CPU or now - started > BUSY_WALL:
                raise Busy(f"the program and the display spent {spent:.0f} s of CPU time in "
                           f"{now - started:.0f} s without once being idle")
            run = run + 1 if look.busy else 0
            if run == 0:
                idle += now - last
            last = now
            if run >= SUSTAINED or look.ticks - base > 1 + IDLE_CPU * (now - since) * self.watch.hz:
                since, base = now, look.ticks
            elif now - since >= quiet:
                return True
            if idle >= RESTLESS:
                print(f"note: never idle for {quiet} s while idle at looks for {RESTLESS:.0f} s",
                      flush=True)
                return False

    def wait_for(self, ready, every=0.25):
        """Asks ready() once everything has settled, again and again, and
        answers its first true answer. Gives up, answering the last one,
        once the program and what it and the scenario started have stayed
        idle for IDLE_SPAN seconds since an answer: never runnable for
        SUSTAINED looks in a row, no more CPU time spent than IDLE_CPU of
        the time. The display's work is left out of that: a screenshot is
        work for it."""
        idle_since = None
        while True:
            start, first = time.monotonic(), self.watch.look()
            tally = _Tally()
            self.settle(tally=tally)
            answer = ready()
            if answer:
                return answer
            while True:
                time.sleep(LOOK)
                look = self.watch.look()
                tally.add(look)
                if time.monotonic() - start >= every:
                    break
            now = time.monotonic()
            spent = look.others_ticks - first.others_ticks
            if (tally.longest < SUSTAINED
                    and spent <= 2 + IDLE_CPU * (now - start) * self.watch.hz):
                idle_since = idle_since or start
                if now - idle_since >= IDLE_SPAN:
                    print(f"note: still waiting after {IDLE_SPAN:.0f} s of idleness: given up",
                          flush=True)
                    return answer
            else:
                idle_since = None

    # After input the driver waits for the program to have been idle for a
    # while, not for a time to pass: a busy machine may take the input up
    # late, and what it starts then (a menu opening on a pause, a caret)
    # comes after that.

    def key(self, *keys):
        self.x("key", "--delay", 60, *keys)
        self.settle(0.4)

    def type(self, text):
        self.x("type", "--delay", 40, text)
        self.settle()

    def move(self, x, y, settle=0.0):
        self.x("mousemove", x, y)
        self.settle(max(settle, 0.15))

    def click(self, x, y):
        self.x("mousemove", x, y)
        self.settle()
        self.x("click", 1)
        self.settle(0.3)

    def double_click(self, x, y):
        self.x("mousemove", x, y)
        self.settle(0.2)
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
        self.settle(0.4)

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

    def wait_for_file(self, name):
        """Whether the file comes, not empty, before the program has stayed
        idle for IDLE_SPAN seconds."""
        path = self.drawings / name
        return bool(self.wait_for(lambda: path.exists() and path.stat().st_size > 0))

    # Screenshots and their pixels.

    def shot(self, name, settle=0.8):
        """A screenshot of the whole screen, once the program has been idle
        for `settle` seconds."""
        self.settle(max(settle, 0.15))
        self.shots += 1
        path = self.work / f"{self.shots:02d}-{name}.png"
        run("import", "-display", self.env["DISPLAY"], "-window", "root", str(path))
        return path

    def shot_until(self, name, x, y, colour):
        """Screenshots until the pixel at x y has the colour or, given as
        !RRGGBB, any other; answers the last one (once the program stayed
        idle for IDLE_SPAN seconds without it, see wait_for)."""

        def shown():
            shown.path = self.shot(name, 0.25)
            c = pixel(shown.path, x, y)
            return (c != colour[1:]) if colour.startswith("!") else (c == colour)

        self.wait_for(shown)
        return shown.path

    def measure_until(self, name, measure, enough, settle=0.25):
        """Screenshots until enough(measure(screenshot)); answers the last
        measure and screenshot (see wait_for for when it gives up)."""

        def shown():
            shown.path = self.shot(name, settle)
            shown.value = measure(shown.path)
            return enough(shown.value)

        self.wait_for(shown)
        return shown.value, shown.path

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
    """The box (w, h, x, y) of 2 x 2 light blocks in the area (lines are one
    pixel wide, handles are blocks); None when there are none."""
    out = run("convert", str(image), "-crop", area, "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-morphology", "Erode", "Rectangle:2x2", "-format", "%@",
              "info:").stdout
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


def edge_near(image, x, y):
    """Whether a line crosses the column x within 3 pixels of y."""
    return any(pixel(image, x, v) == "FFFFFF" for v in range(y - 3, y + 4))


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

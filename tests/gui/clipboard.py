"""Clipboard: a user copies a rectangle and a line and finds them offered on the
desktop clipboard as the program's elements and as a PNG; pastes them into a
second running copy; pastes a PNG from another program and copies that
picture out as a metafile with its pixels; copies the 3D view;
copies typed text and one-line texts out as text, and pastes another
program's text into a text being typed."""

import shutil
import subprocess
import time

from driver import BOX_3DMF, Session, colour_pixels, dark_pixels, differing_pixels, light_pixels, run

s = Session("clipboard")
if not shutil.which("xclip"):
    s.skip("the desktop clipboard", "xclip is missing (scripts/setup installs it)")
    s.finish()


def clipboard(target, out):
    """The clipboard's content under a target, written to a file."""
    with open(out, "wb") as f:
        s.helper(["xclip", "-selection", "clipboard", "-t", target, "-o"], stdout=f,
                 stderr=subprocess.DEVNULL)
    return out


def wmf_functions(wmf):
    """The record functions of a placeable metafile, in order ([] when it
    is none or a record runs past its end)."""
    import struct
    if len(wmf) < 22 + 18 or wmf[:4] != bytes([0xD7, 0xCD, 0xC6, 0x9A]):
        return []
    at = 22 + 2 * struct.unpack_from("<H", wmf, 22 + 2)[0]
    out = []
    while at + 6 <= len(wmf):
        words, function = struct.unpack_from("<IH", wmf, at)
        if words < 3 or at + 2 * words > len(wmf):
            return []
        out.append(function)
        at += 2 * words
    return out


def picture_facts(path):
    """The picture's size (WxH, or "" when it is no picture), its colour
    count and its dark pixels."""
    out = run("identify", "-format", "%wx%h %k", str(path)).stdout.split()
    if len(out) != 2:
        return "", 0, 0
    return out[0], int(out[1]), dark_pixels(path)


# The desktop clipboard: a rectangle and a line copied in one running copy
# are offered under the program's own target and as a PNG; a second copy
# (its own runtime folder, so it is not handed over to the first) pastes
# them; a PNG put there by another program pastes as one picture element.
s.start()
s.new_drawing()
s.key("ctrl+r")
s.click(500, 400)
s.click(700, 550)
s.key("ctrl+l")
s.click(300, 300)
s.click(450, 600)
s.key("ctrl+1")
s.key("ctrl+a")
s.key("ctrl+c")
time.sleep(1)
targets = clipboard("TARGETS", s.work / "targets.txt").read_text(errors="replace").split()
s.check("a copy offers the program's elements and a PNG on the clipboard",
        "application/x-orbidraft-obdr" in targets and "image/png" in targets, f"targets: {targets}")
size, _, dark = picture_facts(clipboard("image/png", s.work / "copied.png"))
s.check("the copied PNG is the selection drawn on white", size and dark > 300,
        f"{size or 'no PNG'}, {dark} dark pixels")
# The same picture as a Windows metafile, for programs that take vectors.
wmf = clipboard("image/x-wmf", s.work / "copied.wmf").read_bytes()
s.check("a copy offers the picture as a placeable Windows metafile",
        "image/x-wmf" in targets and wmf[:4] == bytes([0xD7, 0xCD, 0xC6, 0x9A]),
        f"targets: {targets}; {len(wmf)} bytes starting {wmf[:4].hex()}")
if shutil.which("wmf2gd"):
    rendered = s.work / "copied-wmf.png"
    run("wmf2gd", "-t", "png", "-o", str(rendered), str(s.work / "copied.wmf"))
    size, _, dark = picture_facts(rendered) if rendered.exists() else ("", 0, 0)
    area = int(size.split("x")[0]) * int(size.split("x")[1]) if size else 0
    # Lines on white: some dark pixels, far fewer than the picture holds.
    s.check("another program draws the metafile's lines on white", size and 100 < dark < area // 10,
            f"{size or 'no picture'}, {dark} dark pixels")
first = s.windows()[0]
runtime2 = s.work / "runtime2"
runtime2.mkdir(mode=0o700)
(s.work / "config2").mkdir()
second = subprocess.Popen([s.program], cwd=s.drawings,
                          env=dict(s.env, XDG_RUNTIME_DIR=str(runtime2), XDG_CONFIG_HOME=str(s.work / "config2")),
                          stdout=open(s.work / "program2.log", "a"), stderr=subprocess.STDOUT)
s.wait_for(lambda: second.poll() is not None or [w for w in s.windows() if w != first])
s.settle(quiet=0.5)
others = [w for w in s.windows() if w != first]
s.check("a second running copy opens its window", others, "no second window named Orbidraft")
if others:
    s.x("windowraise", others[0], "windowfocus", others[0])
time.sleep(0.5)
s.new_drawing()
s0 = s.shot("second-copy-empty")
s.key("ctrl+v")
strokes, _ = s.measure_until("second-copy-pasted",
                             lambda shot: differing_pixels(s0, shot, "1000x800+100+120"),
                             lambda n: n > 400)
s.check("a second running copy pastes the copied elements", strokes > 400, f"{strokes} pixels changed")
run("convert", "-size", "120x80", "xc:white", "-fill", "red", "-draw", "rectangle 10,10 110,70",
    str(s.work / "red.png"))
subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", str(s.work / "red.png")], env=s.env)
# xclip serves the picture from a process of its own: wait until it owns the
# clipboard. The paste happens in the second copy, whose drawing the driver's
# idle wait does not watch, so the screen is looked at until the picture shows.
s.wait_for(lambda: "image/png" in clipboard("TARGETS", s.work / "targets-red.txt").read_text(
    errors="replace").split())
s.new_drawing()
s.key("ctrl+v")
red, _ = s.measure_until("png-pasted",
                         lambda shot: colour_pixels(shot, "1000x800+100+120", "ff0000"),
                         lambda n: n > 3000)
s.check("a PNG from another program pastes as a picture", red > 3000, f"{red} red pixels")
# The pasted picture copied again: the metafile on the clipboard carries its
# pixels as a bitmap record, which another program draws in red.
s.key("ctrl+1", "ctrl+a", "ctrl+c")
time.sleep(1)
wmf = clipboard("image/x-wmf", s.work / "copied-picture.wmf").read_bytes()
functions = wmf_functions(wmf)
s.check("a copied picture's metafile holds its pixels as a stretched bitmap",
        0x0F43 in functions, f"{len(wmf)} bytes, records {sorted(set(hex(f) for f in functions))}")
if shutil.which("wmf2gd"):
    rendered = s.work / "copied-picture-wmf.png"
    run("wmf2gd", "-t", "png", "-o", str(rendered), str(s.work / "copied-picture.wmf"))
    red = colour_pixels(rendered, "10000x10000+0+0", "ff0000") if rendered.exists() else 0
    s.check("another program draws the copied picture's red pixels from the metafile", red > 500,
            f"{red} red pixels")
s.end(second, s.work / "program2.log")

# The 3D display on the desktop clipboard, in a fresh run: an imported box
# turned to the right side in the 3D view; Edit > Copy offers the display
# as a PNG that shows the box's edges (not one colour only).
s.stop()
s.copy_in(BOX_3DMF, "box.3dmf")
s.start()
s.import_3d("box.3dmf")
s.menu((86, 9), (120, 101))  # View > Right Side
s.move(1000, 950)
s.shot("three-d-to-copy", 1.5)
s.key("ctrl+c")
time.sleep(1)
size, colours, dark = picture_facts(clipboard("image/png", s.work / "copied-3d.png"))
s.check("Edit > Copy in the 3D view puts a PNG of the display on the clipboard",
        size and colours > 1 and dark > 20, f"{size or 'no PNG'}, {colours} colours, {dark} dark pixels")

# Text both ways, in a fresh run. Text selected while typing a block
# (Ctrl+T, Select All in the editor) and copied reads back as UTF-8; two
# one-line texts copied as elements are offered as text too, one a line;
# text another program put on the clipboard pastes into a text being typed.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+t")
s.click(400, 400)
time.sleep(1)  # the same place again, no double click
s.click(400, 400)
time.sleep(0.5)
s.x("type", "--delay", 60, "Größe")
s.key("ctrl+a", "ctrl+c")
time.sleep(0.5)
typed = clipboard("UTF8_STRING", s.work / "typed.txt").read_bytes().decode("utf-8", "replace")
s.check("text copied while typing reads back as UTF-8 through xclip", typed == "Größe", repr(typed))
s.key("ctrl+1")
s.menu((178, 10), (250, 512))  # Draw > One-Line Text
s.click(400, 600)
s.click(700, 600)
s.x("type", "--delay", 60, "Zwei")
s.key("KP_Enter")
s.key("ctrl+1", "ctrl+a", "ctrl+c")
time.sleep(0.5)
targets = clipboard("TARGETS", s.work / "targets.txt").read_text(errors="replace").split()
texts = clipboard("UTF8_STRING", s.work / "texts.txt").read_bytes().decode("utf-8", "replace")
s.check("copied texts are offered as UTF8_STRING, one text a line",
        "UTF8_STRING" in targets and texts.splitlines() == ["Größe", "Zwei"], f"{targets}, {texts!r}")
s.helper(["xclip", "-selection", "clipboard", "-i"], stdin=b"Hello")
time.sleep(0.5)
s.menu((178, 10), (250, 512))  # Draw > One-Line Text
s.click(400, 800)
s.click(700, 800)
TEXT_AREA = "300x40+390+780"
n0 = light_pixels(s.shot("before-text-paste", 0.5), TEXT_AREA)
s.key("ctrl+v")
n1 = light_pixels(s.shot("text-pasted", 0.8), TEXT_AREA)
s.check("another program's text pastes into a text being typed", n1 > n0 + 150,
        f"{n0} light pixels before, {n1} after")

s.finish()

"""Files and dialogs: a user saves a drawing under a name typed over Ctrl+A and
reopens it at its saved zoom, reverts it in its maximised window, hands a
file to the running program from a second start, presses dialog buttons with
Alt, sets units and remembered zooms, finds the window furniture, its bars
and the preferences, where a number typed on one page survives turning to
the other, and hides the grid with the attribute bar's Grid box."""

import shutil
import subprocess
import time

from driver import AREA, Session, differing_pixels, light_pixels, pixel, strokes_box

s = Session("files_dialogs")

# Save As at a zoom of its own: the name typed over Ctrl+A, then closed and
# opened again at the saved zoom.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+1")
s.click(1000, 200)
s.key("F7")
s.move(1000, 200)
saved = strokes_box(s.shot("before-save", 1), AREA) or (0, 0, 9, 9)
s.menu((18, 9), (50, 166))  # File > Save As...
time.sleep(0.6)
s.name_file("draw1.obxobx")
s.shot("save-as-typed")
s.key("Return")
time.sleep(1.5)
s.check("Save As saves the name typed over Ctrl+A", (s.drawings / "draw1.obxobx.obx").is_file(),
        f"no draw1.obxobx.obx in {s.drawings}: {s.files()}")
s.close_and_open("draw1.obxobx.obx")
s.move(1000, 220)
again = strokes_box(s.shot("reopened", 1), AREA) or (0, 0, 0, 0)
s.check("the drawing reopens at its saved zoom and place, to the pixel",
        again[0] == saved[0] and again[2:] == saved[2:],
        f"strokes {again[0]} at {again[2]},{again[3]}; saved {saved[0]} at {saved[2]},{saved[3]}")

# File > Revert after a change: the saved drawing comes back in a window that
# stays maximised (its scroll bar at the frame's right edge).
s.key("ctrl+r")
s.click(300, 300)
s.click(400, 400)
s.key("ctrl+1")
s.menu((18, 9), (50, 202))  # File > Revert
s.move(1000, 220)
shot = s.shot("reverted", 1.5)
back = strokes_box(shot, AREA) or (0, 0, 0, 0)
s.check("File > Revert brings the saved drawing back in a window that stays maximised",
        pixel(shot, 1270, 300) == "DFDFDF" and back[0] == saved[0] and back[2:] == saved[2:],
        f"right edge {pixel(shot, 1270, 300)}; strokes {back[0]} at {back[2]},{back[3]}")

# File > Open... (Ctrl+O) shows the drawing dialog with its preview frame
# below the kind list: a black-edged white square; Escape closes it.
s.key("ctrl+o")
shot = s.shot("open-dialog", 1)
s.check("File > Open... shows the preview frame",
        pixel(shot, 430, 551) == "000000" and pixel(shot, 457, 551) == "FFFFFF",
        f"frame edge {pixel(shot, 430, 551)}, inside {pixel(shot, 457, 551)}")
s.key("Escape")
time.sleep(0.6)

# Alt and an underlined letter press a dialog's button: View > Grid... shows
# "&Cancel" and "&OK"; Alt+Z (no such letter) leaves it up, Alt+C cancels.
s.menu((86, 9), (80, 550))  # View > Grid...
shot = s.shot("grid-dialog", 1)
s.check("View > Grid... opens its dialog", pixel(shot, 620, 274) == "000080",
        f"dialog caption {pixel(shot, 620, 274)}")
s.key("alt+z")
shot = s.shot("grid-alt-z", 0.6)
s.check("Alt with a letter no control has leaves the dialog up", pixel(shot, 620, 274) == "000080",
        f"dialog caption {pixel(shot, 620, 274)}")
s.key("alt+c")
shot = s.shot("grid-alt-c", 1)
s.check("Alt+C presses Cancel", pixel(shot, 620, 274) != "000080", f"dialog caption {pixel(shot, 620, 274)}")

# File > Units... opens the units dialog; Escape cancels it, and the drawing
# under it is drawn again at once (the Escape that closed it, still held
# while the program draws, does not stop that redraw).
s.move(300, 950)
before = s.shot("before-units", 1)
box = strokes_box(before, AREA)
s.check("the reopened drawing shows its rectangle", box is not None, "no strokes")
s.menu((18, 9), (50, 325))  # File > Units...
dialog = s.shot("units-dialog", 1)
n = differing_pixels(before, dialog, "600x400+340+200")
s.check("File > Units opens the units dialog", n > 2000, f"{n} pixels changed where the dialog shows")
s.key("Escape")
s.move(300, 950)
n = differing_pixels(before, s.shot("units-cancelled", 1), AREA)
s.check("and Escape cancels it: the drawing under it is drawn again at once", n < 50,
        f"{n} pixels of the drawing differ from before")

# A second start hands its file to the running program and ends at once; the
# drawing shows without any further input. The frame is empty before, so
# the drawing's window is what changes.
s.key("ctrl+w")
shutil.copy(s.drawings / "draw1.obxobx.obx", s.drawings / "handed.obx")
before = s.shot("before-hand-over")
with open(s.work / "program.log", "a") as log:
    try:
        status = subprocess.run([s.program, str(s.drawings / "handed.obx")], cwd=s.drawings, env=s.env,
                                stdout=log, stderr=subprocess.STDOUT, timeout=20).returncode
    except subprocess.TimeoutExpired:
        status = "still running after 20 s"
n = differing_pixels(before, s.shot("handed-over", 2), "1280x1000+0+24")
s.check("a second start hands its file over and ends", status == 0, f"exit status {status}")
s.check("the handed-over drawing shows without further input", n > 1000, f"{n} pixels changed")

# The snap menu of the line tool, opened with the right button just inside
# the rectangle's top-left corner and closed with Escape: the drawing under
# it is drawn again at once.
s.key("ctrl+l")
s.move(300, 950)
box = strokes_box(s.shot("before-snap-box", 1), AREA) or (0, 0, 552, 412)
s.move(box[2] + 8 + 3, box[3] + 48 + 3, 0.5)  # the box is the area's
before = s.shot("before-snap-menu", 1)
s.x("click", "3")
n = differing_pixels(before, s.shot("snap-menu", 1), AREA)
s.check("the right button opens the snap menu", n > 2000, f"{n} pixels changed")
s.key("Escape")
n = differing_pixels(before, s.shot("snap-menu-closed", 1), AREA)
s.check("Escape closes it: the drawing under it is drawn again at once", n < 50,
        f"{n} pixels of the drawing differ from before")
s.key("Escape")

# In a fresh run, File > Units... switches a new drawing to feet and inches:
# the fraction precision replaces the decimals, and the dialog opened again
# shows the system chosen. View > Remember Zoom opens the new-zoom dialog,
# which refuses the zoom already in the list with an alert and shows again
# for another value.
s.stop()
s.start(bars=False)
s.new_drawing(1.5)
s.menu((18, 9), (50, 326))  # File > Units...
shot = s.shot("units-dialog", 1.5)
s.check("File > Units... opens the units dialog", pixel(shot, 620, 257) == "000080",
        f"dialog caption {pixel(shot, 620, 257)}")
s.move(630, 315, 0.2)
s.x("mousedown", 1)
time.sleep(0.5)
s.move(630, 352, 0.4)
s.release()
time.sleep(0.5)
chosen = s.shot("units-feet-and-inches", 0.8)
s.click(783, 504)  # OK
s.menu((18, 9), (50, 326))
n = differing_pixels(chosen, s.shot("units-reopened", 1.5), "400x300+440+266")
s.check("the units dialog opened again shows feet and inches", n < 50,
        f"{n} pixels differ from the dialog as it was confirmed")
s.click(783, 504)
time.sleep(0.8)
s.menu((86, 9), (140, 336))  # View > Remember Zoom
shot = s.shot("new-zoom", 1.5)
s.check("View > Remember Zoom opens the new-zoom dialog",
        pixel(shot, 640, 302) == "000080" and pixel(shot, 830, 300) != "000080",
        f"caption {pixel(shot, 640, 302)}, left of it {pixel(shot, 830, 300)}")
s.key("Return")
shot = s.shot("new-zoom-known", 1.5)
s.check("a zoom already in the list is refused with an alert", pixel(shot, 830, 300) == "000080",
        f"alert caption {pixel(shot, 830, 300)}")
s.key("Return")
shot = s.shot("new-zoom-again", 1.5)
s.check("the alert closed, the dialog shows again",
        pixel(shot, 640, 302) == "000080" and pixel(shot, 830, 300) != "000080",
        f"caption {pixel(shot, 640, 302)}, alert caption {pixel(shot, 830, 300)}")
s.key("Tab")
s.type("250")
s.key("Return")
shot = s.shot("new-zoom-taken", 1.5)
s.check("another zoom typed there is taken and the dialog closes",
        pixel(shot, 640, 302) != "000080" and pixel(shot, 830, 300) != "000080",
        f"caption {pixel(shot, 640, 302)}, alert caption {pixel(shot, 830, 300)}")

# The window furniture, in a fresh run with no preferences file: the top bar
# under the menu bar holds the control bar (both strips hidden), the hint
# bar lies along the bottom edge, the palette window floats at the left; a
# hovered menu item's hint shows in the hint bar; View > Show Strip A grows
# the top bar, and View > Bars... takes the strip away again.
s.stop()
s.start(bars=True)
shot = s.shot("furniture", 1)
s.check("the top bar shows the control bar alone under the menu bar",
        pixel(shot, 600, 40) == "C0C0C0" and pixel(shot, 640, 80) == "808080",
        f"control bar {pixel(shot, 600, 40)}, below it {pixel(shot, 640, 80)}")
s.check("the hint bar lies along the bottom edge",
        pixel(shot, 640, 1015) == "C0C0C0" and pixel(shot, 640, 990) == "808080",
        f"hint bar {pixel(shot, 640, 1015)}, above it {pixel(shot, 640, 990)}")
s.check("the palette window shows at start", pixel(shot, 40, 130) != "808080", f"palette {pixel(shot, 40, 130)}")
s.click(18, 9)
s.move(60, 30)  # File > New
hint = s.shot("hint-of-menu-item", 1)
n = differing_pixels(shot, hint, "1200x16+340+1005") + differing_pixels(shot, hint, "60x16+4+1005")
s.key("Escape")
s.key("Escape")
s.check("a hovered menu item's hint shows in the hint bar", n > 20, f"{n} pixels of the hint bar changed")
s.menu((90, 9), (130, 782))  # View > Show Strip A
shot = s.shot("strip-a-shown", 1)
s.check("View > Show Strip A grows the top bar", pixel(shot, 640, 80) == "C0C0C0",
        f"under the control bar {pixel(shot, 640, 80)}")
s.menu((90, 9), (130, 854))  # View > Bars...
time.sleep(0.8)
s.click(512, 400)  # Information strip
s.click(737, 496)  # OK
shot = s.shot("bars-dialog-strip-off", 1)
s.check("View > Bars... hides the strip again", pixel(shot, 640, 80) == "808080",
        f"under the control bar {pixel(shot, 640, 80)}")

# File > Preferences... opens the dialog on its General page; a check box
# changed and OK are kept when the dialog opens again; Escape cancels it.
s.menu((18, 9), (60, 387))  # File > Preferences...
shot = s.shot("preferences", 1.5)
s.check("File > Preferences... opens its dialog", pixel(shot, 627, 236) == "000080",
        f"caption {pixel(shot, 627, 236)}")
s.click(433, 491)  # Scales as ratios
s.click(809, 611)  # OK
s.menu((18, 9), (60, 387))
n = differing_pixels(shot, s.shot("preferences-again", 1.5), "14x14+426+484")
s.check("the change made before OK shows when the dialog opens again", n > 5,
        f"{n} pixels of the check box changed")
s.key("Escape")
shot = s.shot("preferences-cancelled", 1)
s.check("Escape closes the preferences dialog", pixel(shot, 627, 236) != "000080",
        f"caption {pixel(shot, 627, 236)}")

# A number typed on the Tool page is kept when the user turns back to the
# General page before pressing OK: the dialog opened again shows it.
s.menu((18, 9), (60, 387))  # File > Preferences...
time.sleep(1)
s.click(540, 264)  # the Tool page
before = s.shot("preferences-tool", 1)
s.double_click(663, 414)  # Arc segments: its number selected
s.type("30")
s.click(432, 264)  # back to the General page
s.click(809, 611)  # OK
s.menu((18, 9), (60, 387))
time.sleep(1)
s.click(540, 264)
after = s.shot("preferences-tool-again", 1)
n = differing_pixels(before, after, "56x18+636+405")
s.check("a number typed before turning the page is kept", n > 10,
        f"{n} pixels of the arc segments field changed")
s.key("Escape")

# In a fresh run with the bars, the attribute bar's Grid box hides the
# drawing's grid and shows it again.
s.stop()
s.start(bars=True)
s.new_drawing()
s.move(700, 900)
dots = []
for step in ("grid-shown", "grid-hidden", "grid-shown-again"):
    if dots:
        s.click(366, 30)  # the Grid box
        s.move(700, 900)
    dots.append(light_pixels(s.shot(step, 1), "300x300+600+400"))
s.check("the attribute bar's Grid box hides the grid and shows it again",
        dots[0] > 20 and dots[1] < 3 and dots[2] == dots[0], f"grid dots {dots}")

# Save as Template with a name typed with the template's extension, the list
# left at drawings: the template is saved under the name as typed.
s.menu((18, 9), (50, 184))  # File > Save as Template...
time.sleep(0.8)
s.name_file("mytemplate.obt")
s.shot("save-as-template-typed")
s.key("Return")
time.sleep(1.5)
s.check("Save as Template saves a name typed with the template's extension as typed",
        (s.drawings / "mytemplate.obt").is_file(), f"{s.files()}")

# A new drawing saved with Save As onto the file of a drawing that is open
# (handed.obx): the program says at once that the file is another open
# drawing's, without asking first whether to replace it, and the dialog
# stays up for another name; cancelled, the file keeps that drawing.
s.open("handed.obx")
time.sleep(1)
held = (s.drawings / "handed.obx").read_bytes()
s.new_drawing()
s.menu((18, 9), (50, 166))  # File > Save As...
time.sleep(0.6)
s.name_file("handed.obx")
typed = s.shot("save-as-onto-open-drawing", 1)
s.key("Return")
told = s.shot("save-as-file-of-another-drawing", 1)
s.key("Return")  # the message's OK
again = s.shot("save-as-dialog-again", 1)
s.key("Escape")  # the dialog's Cancel
gone = s.shot("save-as-refused-cancelled", 1)
n_told = differing_pixels(typed, told, "1280x1000+0+24")
n_again = differing_pixels(typed, again, "1280x1000+0+24")
n_gone = differing_pixels(again, gone, "1280x1000+0+24")
s.check("Save As onto another open drawing's file says so without a replace question "
        "and leaves the dialog up, then the file as it was",
        n_told > 1000 and n_again < 300 and n_gone > 1000
        and (s.drawings / "handed.obx").read_bytes() == held,
        f"{n_told} pixels changed for the message, {n_again} from the dialog after it, "
        f"{n_gone} when cancelled; file kept: {(s.drawings / 'handed.obx').read_bytes() == held}")
s.finish()

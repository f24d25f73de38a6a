"""Editing text: a user places a block of two typed lines and finds it again
after saving and reopening; writes a one-line text in place, reopens it
with a double click to take its last letter, and finds it after saving;
takes a second text back with Ctrl+Z while typing it; and after a
double-click edit finds the text named in the Undo item, which takes the
edit back; leaves a text block and a one-line text with Escape and finds
what was typed kept."""

import time

from driver import Session, light_pixels, run
from text_common import place_one_line_text

s = Session("text_editing")


def undo_item_width(shot):
    """The width of the dark text of the open Edit menu's Undo item (its
    name, left of the shortcut)."""
    out = run("convert", str(shot), "-crop", "170x14+50+24", "+repage", "-colorspace", "gray",
              "-threshold", "50%", "-negate", "-trim", "-format", "%w", "info:").stdout.strip()
    return int(out) if out.isdigit() else 0


# A text block: Draw > Text, one click, two lines typed; choosing the arrow
# tool ends the edit. Saved, closed and reopened, the block is there.
s.start(bars=False)
s.new_drawing()
s.menu((177, 9), (220, 494))  # Draw > Text
s.click(500, 400)
time.sleep(1)  # the same place again, no double click
s.click(500, 400)
time.sleep(0.5)
s.type("Orbidraft")
s.key("Return")
s.type("text block")
s.key("ctrl+1")
s.move(1000, 900)
shot = s.shot("text-block", 1)
n = light_pixels(shot, "260x80+490+360")
m = light_pixels(shot, "260x80+490+560")
s.check("Draw > Text places a block of two typed lines", n > m + 150,
        f"{n} light pixels at the block, {m} below it (grid)")
s.save_as("block.obx")
s.close_and_open("block.obx")
s.move(1000, 900)
n2 = light_pixels(s.shot("text-block-reopened", 1), "260x80+490+360")
s.check("the text block is there after saving and reopening",
        (s.drawings / "block.obx").is_file() and n2 > m + 150, f"{n2} light pixels at the block")

# One-line text, in a fresh run: two clicks, the text typed in place, Enter;
# a double click with the selection tool reopens it, Backspace takes its
# last letter, Enter; then it is saved, closed and opened again.
s.stop()
s.start(bars=False)
s.new_drawing()
text_area = "300x60+390+460"
n0 = light_pixels(s.shot("before-text"), text_area)
place_one_line_text(s, 500)
s.x("type", "--delay", 60, "Orbidraft")
s.key("KP_Enter")
s.move(900, 800)
n1 = light_pixels(s.shot("text-typed"), text_area)
s.check("Draw > One-Line Text, two clicks, Orbidraft and Enter draw the text", n1 > n0 + 60,
        f"{n0} light pixels before, {n1} after")
s.key("ctrl+1")
s.double_click(452, 496)
time.sleep(0.6)
s.key("BackSpace", "KP_Enter")
s.move(900, 800)
n2 = light_pixels(s.shot("text-edited"), text_area)
s.check("a double click reopens the text and Backspace takes its last letter",
        n0 + 40 < n2 < n1, f"{n1} light pixels before, {n2} after")
s.save_as("texts")
s.close_and_open("texts.obx")
s.move(900, 800)
n3 = light_pixels(s.shot("text-reopened", 1), text_area)
s.check("the saved text is there when the drawing opens again",
        (s.drawings / "texts.obx").is_file() and abs(n3 - n2) <= 5,
        f"{n3} light pixels, {n2} before saving; files: {s.files()}")

# Ctrl+Z while a second text is typed ends the edit and takes the new text
# back; Ctrl+Z again brings back no empty text, and the program carries on
# (the editor used to keep the taken-back element, and the next click ended
# the edit in freed memory).
second_area = "300x60+390+600"
n4 = light_pixels(s.shot("before-second-text"), second_area)
place_one_line_text(s, 640)
s.x("type", "--delay", 60, "Orbidraft")
n5 = light_pixels(s.shot("second-text-typed"), second_area)
s.key("ctrl+z")
s.move(900, 800)
n6 = light_pixels(s.shot("second-text-undone"), second_area)
s.key("ctrl+z")
s.key("ctrl+1")
s.click(900, 300)
s.move(900, 800)
n7 = light_pixels(s.shot("second-text-no-redo"), second_area)
s.check("Ctrl+Z while typing a new text takes it back, and again brings back no empty text",
        n5 > n4 + 40 and abs(n6 - n4) <= 5 and abs(n7 - n4) <= 5 and s.proc.poll() is None,
        f"{n4} light pixels before, {n5} typed, {n6} after Undo, {n7} after a second Ctrl+Z")

# After a line is drawn the Edit menu offers "Undo Line"; after a double
# click reopens the one-line text and a letter is typed, the Undo item names
# the text ("Undo One-Line Text", wider), and Undo takes the letter back.
s.key("ctrl+l")
s.click(400, 760)
s.click(700, 760)
s.click(52, 9)  # the Edit menu
undo_line = undo_item_width(s.shot("edit-menu-after-line"))
s.key("Escape")
s.key("ctrl+1")
s.move(900, 800, 0.5)
s.double_click(420, 496)  # on the text, now one letter shorter
time.sleep(0.6)
s.type("t")
s.key("KP_Enter")
s.move(900, 800)
n8 = light_pixels(s.shot("text-letter-typed"), text_area)
s.click(52, 9)
undo_edit = undo_item_width(s.shot("edit-menu-after-text-edit"))
s.key("Escape")
s.key("ctrl+z")
s.move(900, 800)
n9 = light_pixels(s.shot("text-edit-undone"), text_area)
s.check("after a double-click edit the Undo item names the text and takes the edit back",
        undo_edit > undo_line + 30 and n8 > n2 + 5 and abs(n9 - n2) <= 5,
        f"Undo item {undo_line} px wide after the line, {undo_edit} after the edit; "
        f"{n2} light pixels before, {n8} with the letter, {n9} after Undo")

# Escape while a text is typed ends the edit and keeps what was typed, in a
# fresh run: a one-line text and a text block, each typed and left with
# Escape, stay drawn after a redraw.
s.stop()
s.env.pop("LC_ALL", None)
s.start(bars=False)
s.new_drawing()
line_area = "300x60+390+460"
block_area = "300x80+390+600"
l0 = light_pixels(s.shot("before-escape-texts"), line_area)
b0 = light_pixels(s.shot("before-escape-texts"), block_area)
place_one_line_text(s, 500)
s.x("type", "--delay", 60, "Orbidraft")
s.key("Escape")
s.menu((177, 9), (220, 494))  # Draw > Text
s.click(400, 620)
s.click(700, 620)
time.sleep(0.5)
s.x("type", "--delay", 60, "TEST ONE")
s.key("Escape")
s.key("F5")
s.move(900, 800)
shot = s.shot("escape-texts", 1)
l1 = light_pixels(shot, line_area)
b1 = light_pixels(shot, block_area)
s.check("Escape keeps a one-line text and a text block as typed",
        l1 > l0 + 60 and b1 > b0 + 60,
        f"one-line text {l0} -> {l1} light pixels, text block {b0} -> {b1}")

s.finish()

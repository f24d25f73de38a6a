"""Text: a user places a block of two typed lines and finds it again after
saving and reopening; writes a one-line text in place, reopens it with a
double click to take its last letter, and finds it after saving."""

import time

from driver import Session, light_pixels

s = Session("text")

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
s.menu((178, 10), (250, 512))  # Draw > One-Line Text
s.click(400, 500)
s.click(700, 500)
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

s.finish()

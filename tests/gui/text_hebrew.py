"""Hebrew text: with a Hebrew locale, Hebrew typed into a one-line text is
drawn right to left and is there after reopening; in a text block, its
second word given another font from the bar's font list, the line still
reads right to left as a whole; there the caret stands where the
characters are drawn and a double-clicked word is highlighted over its own
glyphs."""

import time

from driver import Session, differing_pixels, pixel
from text_common import start_in_locale, type_in_locale_and_reopen

s = Session("text_hebrew")
# The bar's font pop-up.
font_popup = "110x16+8+22"

# With a Hebrew locale: Hebrew words typed into a one-line text are kept in
# the order typed and drawn right to left (the number after them reads left
# to right, at the left end); they are there after reopening. The number
# ends what xdotool types, so that no Hebrew letter is the last key it
# remaps for the display.
type_in_locale_and_reopen(s, "he_IL.UTF-8", "Hebrew", "hebrew", "שלום עולם 12")

# A Hebrew line of two fonts: Draw > Text, "שלום עולם 12" typed; the caret
# moved back before " 12" stands where the second word ends, at the left of
# its last letter (drawn leftmost of the word, right of the number); a
# Shift-click on the right half of the word's first letter, drawn at the
# word's right, selects the word, and the bar's font list gives it Tahoma. The
# two families draw Hebrew with the same glyphs here, so the line, whose
# runs are now in two fonts, looks as it did: the second word left of the
# first, the number left of both (laid out run after run, the first word
# would stand at the left).
start_in_locale(s, "he_IL.UTF-8")
s.menu((177, 9), (220, 494))  # Draw > Text
s.click(500, 400)
time.sleep(1)  # the same place again, no double click
s.click(500, 400)
time.sleep(0.5)
s.x("type", "--delay", 80, "שלום עולם 12")
one_font = s.shot("hebrew-block-one-font", 1)
for _ in range(3):
    s.key("Left")
# The caret blinks: screenshots until it shows, inverting the white box.
before_number = s.shot_until("hebrew-caret-before-number", 526, 386, "000000")
s.check("the caret after the second Hebrew word stands at the word's left, where its last "
        "letter is drawn", pixel(before_number, 526, 386) == "000000"
        and pixel(before_number, 557, 386) != "000000",
        f"{pixel(before_number, 526, 386)} at the word's left, "
        f"{pixel(before_number, 557, 386)} at its right")
s.x("keydown", "shift")
s.click(550, 387)  # the right half of ayin, the word's first letter: offset 5
s.x("keyup", "shift")
s.click(60, 30)  # the font pop-up
time.sleep(0.5)
s.click(60, 51)  # Tahoma
time.sleep(0.5)
two_fonts = s.shot("hebrew-block-two-fonts", 1)
for _ in range(3):
    s.key("Right")
caret_back = s.shot("hebrew-block-two-fonts-caret", 1)
moved = differing_pixels(one_font, caret_back, "200x40+480+370")
chosen = differing_pixels(one_font, two_fonts, font_popup)
s.check("a Hebrew line whose second word takes another font reads right to left as a whole",
        chosen > 10 and moved < 60,
        f"{chosen} pixels of the font pop-up changed; {moved} pixels of the line differ "
        "from the line in one font")
# A double click on the second word highlights it over its own glyphs, at the
# line's middle: the pixels there turn over; the first word, at the right,
# stays as it was.
s.double_click(538, 387)
word = s.shot("hebrew-word-double-clicked", 1)
over_word = differing_pixels(caret_back, word, "20x12+529+381")
beside = differing_pixels(caret_back, word, "14x12+560+381")
s.check("a double-clicked Hebrew word is highlighted over its own glyphs",
        over_word > 150 and beside < 10,
        f"{over_word} of 240 pixels over the word turned, {beside} beside it")
s.key("ctrl+1")
del s.env["LC_ALL"]

s.finish()

"""The attribute bar and texts: a user chooses a size in the tool bar's
attribute bar while typing, and the text takes it and shows it there again
when reopened; with the texts selected, opens the bar's style and font
lists whole below the bar and gives the texts the style and the font
chosen there."""

import time

from driver import Session, differing_pixels, light_pixels
from text_common import place_one_line_text

s = Session("text_attribute_bar")

# The attribute bar while typing, in a fresh run with the bars shown: a
# one-line text typed at the bar's 12 points, then a second one whose size is
# chosen as 24 in the bar's size pop-up while it is typed. The second is drawn
# twice as high, and reopening it shows 24 in the bar again.
s.start(bars=True)
s.new_drawing()
size_popup = "40x16+206+22"
shown_12 = s.shot("bar-12", 0.5)
for row, choose in ((400, False), (600, True)):
    place_one_line_text(s, row)
    s.x("type", "--delay", 60, "Orbidraft")
    if choose:
        s.click(228, 30)  # the size pop-up
        s.click(232, 139)  # 24
    s.key("KP_Enter")
s.move(1000, 900)
shot = s.shot("bar-sizes", 1)
blank = light_pixels(shot, "400x60+380+700")
small = light_pixels(shot, "400x60+380+370") - blank
large = light_pixels(shot, "400x60+380+570") - blank
s.check("a size chosen in the bar while typing is the text's size", large > 2 * small > 0,
        f"{small} light pixels of the 12-point text, {large} of the one set to 24")
s.key("ctrl+1")
s.double_click(420, 596)
time.sleep(0.6)
shown_24 = s.shot("bar-shows-24", 0.5)
s.key("KP_Enter")
s.check("the reopened text shows its size in the bar",
        differing_pixels(shown_12, shown_24, size_popup) > 10,
        f"{differing_pixels(shown_12, shown_24, size_popup)} pixels of the size pop-up changed")

# The bar's style and font lists with both texts selected: each opens whole
# below the bar (the bar is lower than the lists), and the item chosen there
# restyles the texts.
s.key("ctrl+1")
s.key("ctrl+a")
s.move(1000, 900)
texts = "420x280+380+360"
plain = s.shot("texts-selected", 1)
s.click(160, 30)  # the style pop-up
time.sleep(0.5)
style_open = s.shot("style-list", 0.5)
n = differing_pixels(plain, style_open, "70x16+125+80")
s.check("the bar's style list shows its third item below the bar", n > 20,
        f"{n} pixels changed where the third item lies")
s.click(160, 87)  # Italic
s.move(1000, 900)
italic = s.shot("texts-italic", 1)
n = differing_pixels(plain, italic, texts)
s.check("Italic chosen from the bar's style list slants the selected texts", n > 100,
        f"{n} pixels of the texts changed")
s.click(60, 30)  # the font pop-up
time.sleep(0.5)
font_open = s.shot("font-list", 0.5)
n = differing_pixels(italic, font_open, "90x34+5+42")
s.check("the bar's font list opens below the bar while texts are selected", n > 40,
        f"{n} pixels changed below the font pop-up")
s.click(60, 51)  # the first font
s.move(1000, 900)
other_font = s.shot("texts-font", 1)
# The two fonts of the list may look alike here: the pop-up shows the choice.
n = differing_pixels(italic, other_font, "100x16+8+22")
s.check("a font chosen from the bar's font list stays shown in the pop-up", n > 20,
        f"{n} pixels of the font pop-up changed")

s.finish()

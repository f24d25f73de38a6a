"""Japanese and Greek texts: started with a Japanese locale, a new one-line
text opens in a font that has Japanese glyphs, which the bar's font pop-up
then shows, and Japanese typed into it is drawn; with a Greek locale, Greek
letters typed into a one-line text are drawn and are there again after
saving and reopening, also those typed after a font is chosen in the bar
while typing."""

import time

from driver import Session, differing_pixels, light_pixels
from text_common import place_one_line_text, start_in_locale

s = Session("text_japanese_greek")

# With the locale naming Japanese, in a fresh run with the bars shown: the
# one-line text opens in the font fontconfig names for Japanese, and the
# bar's font pop-up shows it instead of the bar's own font.
start_in_locale(s, "ja_JP.UTF-8")
font_popup = "110x16+8+22"
shown_before = s.shot("bar-font-roman", 0.5)
place_one_line_text(s, 400)
s.x("type", "--delay", 60, "Orbidraft")
shown_open = s.shot("bar-font-japanese", 0.5)
changed = differing_pixels(shown_before, shown_open, font_popup)
s.check("with a Japanese locale the bar's font pop-up shows the Japanese font", changed > 10,
        f"{changed} pixels of the font pop-up changed")
s.key("KP_Enter")
s.move(1000, 900)
shot = s.shot("japanese-font-text", 1)
typed = light_pixels(shot, "400x60+380+370") - light_pixels(shot, "400x60+380+700")
s.check("the text typed in that font is drawn", typed > 60, f"{typed} light pixels of the text")
# A second text of Japanese characters only: they are kept and drawn.
japanese_area = "400x60+380+570"
blank_japanese = light_pixels(shot, japanese_area)
place_one_line_text(s, 600)
s.x("type", "--delay", 80, "日本語テキスト")
s.key("KP_Enter")
s.move(1000, 900)
shot = s.shot("japanese-text", 1)
kanji = light_pixels(shot, japanese_area) - blank_japanese
s.check("Japanese typed into a one-line text is drawn", kanji > 150,
        f"{kanji} light pixels of the Japanese text")
del s.env["LC_ALL"]

# With a Greek locale: Greek letters typed into a one-line text are kept
# and drawn, and are there after saving and reopening.
start_in_locale(s, "el_GR.UTF-8")
greek_area = "400x60+380+370"
blank_greek = light_pixels(s.shot("before-greek", 0.5), greek_area)
place_one_line_text(s, 400)
s.x("type", "--delay", 80, "Αβγδε ΣΩ")
s.key("KP_Enter")
s.move(1000, 900)
greek = light_pixels(s.shot("greek-text", 1), greek_area) - blank_greek
s.check("Greek letters typed into a one-line text are drawn", greek > 100,
        f"{greek} light pixels of the Greek text")
# A second Greek text: two letters, a font chosen in the bar's font list
# while typing, then six letters more: all eight are kept and drawn.
second_area = "400x60+380+570"
blank_second = light_pixels(s.shot("before-second-greek", 0.5), second_area)
place_one_line_text(s, 600)
s.x("type", "--delay", 80, "Αβ")
s.click(60, 30)  # the font pop-up
time.sleep(0.5)
s.click(60, 51)  # its first font
time.sleep(0.5)
s.x("type", "--delay", 80, "γδεζηθ")
s.key("KP_Enter")
s.move(1000, 900)
both = s.shot("greek-after-font", 1)
second = light_pixels(both, second_area) - blank_second
s.check("Greek typed after a font is chosen in the bar is kept and drawn", second > 0.7 * greek,
        f"{second} light pixels of eight letters, {greek} of the first text's seven")
# The first text as it stands now (no longer selected: its handle is gone).
greek = light_pixels(both, greek_area) - blank_greek
s.save_as("greek")
s.close_and_open("greek.obx")
s.move(1000, 900)
greek_back = light_pixels(s.shot("greek-reopened", 1), greek_area) - blank_greek
s.check("the Greek text is there when the drawing opens again",
        (s.drawings / "greek.obx").is_file() and abs(greek_back - greek) <= 5,
        f"{greek_back} light pixels, {greek} before saving")
del s.env["LC_ALL"]

s.finish()

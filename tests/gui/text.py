"""Text: a user places a block of two typed lines and finds it again after
saving and reopening; writes a one-line text in place, reopens it with a
double click to take its last letter, and finds it after saving; takes a
second text back with Ctrl+Z while typing it; leaves a text block and a
one-line text with Escape and finds what was typed kept; chooses a
size in the tool bar's attribute bar while typing, and the text takes it;
with the texts selected, opens the bar's style and font lists whole below
the bar and gives the texts the style chosen there. Started with a Japanese
locale, a new one-line text opens in a font that has Japanese glyphs, which
the bar's font pop-up then shows, and Japanese typed into it is drawn; with a
Greek locale, Greek letters typed into a one-line text are drawn and are
there again after saving and reopening, also those typed after a font is
chosen in the bar while typing. With a Hebrew locale, Hebrew typed into a
one-line text is drawn right to left and is there after reopening; in a text
block, its second word given another font from the bar's font list, the
line still reads right to left as a whole; there the caret stands where the
characters are drawn and a double-clicked word is highlighted over its own
glyphs. With a Hindi, a Bengali or a Tamil locale, Devanagari, Bengali or
Tamil typed is drawn and is there after reopening."""

import time

from driver import Session, differing_pixels, light_pixels, pixel, run

s = Session("text")


def start_in_locale(locale):
    """A fresh run with the bars shown, under the locale, with a new drawing."""
    s.stop()
    s.env["LC_ALL"] = locale
    s.start(bars=True)
    s.new_drawing()


def place_one_line_text(v):
    """Draw > One-Line Text, placed by two clicks on the row."""
    s.menu((178, 10), (250, 512))
    s.click(400, v)
    s.click(700, v)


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
place_one_line_text(500)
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
place_one_line_text(640)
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

# The attribute bar while typing, in a fresh run with the bars shown: a
# one-line text typed at the bar's 12 points, then a second one whose size is
# chosen as 24 in the bar's size pop-up while it is typed. The second is drawn
# twice as high, and reopening it shows 24 in the bar again.
s.stop()
s.start(bars=True)
s.new_drawing()
size_popup = "40x16+206+22"
shown_12 = s.shot("bar-12", 0.5)
for row, choose in ((400, False), (600, True)):
    place_one_line_text(row)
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

# With the locale naming Japanese, in a fresh run with the bars shown: the
# one-line text opens in the font fontconfig names for Japanese, and the
# bar's font pop-up shows it instead of the bar's own font.
start_in_locale("ja_JP.UTF-8")
font_popup = "110x16+8+22"
shown_before = s.shot("bar-font-roman", 0.5)
place_one_line_text(400)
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
place_one_line_text(600)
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
start_in_locale("el_GR.UTF-8")
greek_area = "400x60+380+370"
blank_greek = light_pixels(s.shot("before-greek", 0.5), greek_area)
place_one_line_text(400)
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
place_one_line_text(600)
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

def type_in_locale_and_reopen(locale, script, name, typed):
    """Types `typed` into a one-line text under `locale`; checks that it is
    drawn and that it is there after the drawing is saved and opened again."""
    start_in_locale(locale)
    area = "400x60+380+370"
    blank = s.shot(f"before-{name}", 0.5)
    place_one_line_text(400)
    s.x("type", "--delay", 80, typed)
    s.key("KP_Enter")
    s.move(1000, 900)
    drawn = light_pixels(s.shot(f"{name}-text", 1), area) - light_pixels(blank, area)
    s.check(f"{script} letters typed into a one-line text are drawn", drawn > 100,
            f"{drawn} light pixels of the {script} text")
    s.save_as(name)
    s.close_and_open(f"{name}.obx")
    s.move(1000, 900)
    back = light_pixels(s.shot(f"{name}-reopened", 1), area) - light_pixels(blank, area)
    s.check(f"the {script} text is there when the drawing opens again",
            (s.drawings / f"{name}.obx").is_file() and abs(back - drawn) <= 5,
            f"{back} light pixels, {drawn} before saving")
    del s.env["LC_ALL"]


# With a Hebrew locale: Hebrew words typed into a one-line text are kept in
# the order typed and drawn right to left (the number after them reads left
# to right, at the left end); they are there after reopening. The number
# ends what xdotool types, so that no Hebrew letter is the last key it
# remaps for the display.
type_in_locale_and_reopen("he_IL.UTF-8", "Hebrew", "hebrew", "שלום עולם 12")

# A Hebrew line of two fonts: Draw > Text, "שלום עולם 12" typed; the caret
# moved back before " 12" stands where the second word ends, at the left of
# its last letter (drawn leftmost of the word, right of the number); a
# Shift-click on the right half of the word's first letter, drawn at the
# word's right, selects the word, and the bar's font list gives it Tahoma. The
# two families draw Hebrew with the same glyphs here, so the line, whose
# runs are now in two fonts, looks as it did: the second word left of the
# first, the number left of both (laid out run after run, the first word
# would stand at the left).
start_in_locale("he_IL.UTF-8")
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

# With a Hindi locale: Devanagari typed into a one-line text opens in a font
# with its letters and is drawn with its conjuncts, and OM; it is there
# after reopening.
type_in_locale_and_reopen("hi_IN.UTF-8", "Devanagari", "devanagari", "ॐ नमस्ते क्षत्रिय 12")

# With Bengali and Tamil locales, the same: their letters, held in the
# layout Devanagari's is, are drawn with their conjuncts and come back.
type_in_locale_and_reopen("bn_IN.UTF-8", "Bengali", "bengali", "বাংলা ক্ষমা 12")
type_in_locale_and_reopen("ta_IN.UTF-8", "Tamil", "tamil", "தமிழ் க்ஷேத்ரம் 12")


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
place_one_line_text(500)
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

"""What the text scenarios share: a fresh run under a locale, a one-line text
placed on a row, and a text typed under a locale, saved and opened again."""

from driver import light_pixels


def start_in_locale(s, locale):
    """A fresh run with the bars shown, under the locale, with a new drawing."""
    s.stop()
    s.env["LC_ALL"] = locale
    s.start(bars=True)
    s.new_drawing()


def place_one_line_text(s, v):
    """Draw > One-Line Text, placed by two clicks on the row."""
    s.menu((178, 10), (250, 512))
    s.click(400, v)
    s.click(700, v)


def type_in_locale_and_reopen(s, locale, script, name, typed):
    """Types `typed` into a one-line text under `locale`; checks that it is
    drawn and that it is there after the drawing is saved and opened again."""
    start_in_locale(s, locale)
    area = "400x60+380+370"
    blank = s.shot(f"before-{name}", 0.5)
    place_one_line_text(s, 400)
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

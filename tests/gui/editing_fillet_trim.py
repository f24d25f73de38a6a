"""Filleting and trimming: a user fillets two lines (the radius asked in a
dialog that OK closes), and trims two crossing lines back to their crossing
and takes that back with one Undo."""

from driver import Session, differing_pixels, pixel

s = Session("editing_fillet_trim")

# Modify > Fillet: two lines meeting at a corner, both selected; the menu
# item asks for the radius in its dialog, and OK closes it.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(849, 651)
s.click(993, 651)
s.key("ctrl+l")
s.click(993, 651)
s.click(993, 795)
s.key("ctrl+a")
s.move(300, 950)
before = s.shot("before-fillet")
s.menu((224, 10), (263, 352))  # Modify > Fillet...
shot = s.shot("fillet-dialog", 1)
n = differing_pixels(before, shot, "400x200+440+280")
s.check("Modify > Fillet on two lines asks for the radius",
        n > 2000 and pixel(shot, 620, 300) == "000080",
        f"{n} pixels changed where the dialog shows, caption {pixel(shot, 620, 300)}")
s.key("Return")
s.move(300, 950)
shot = s.shot("fillet-confirmed", 1)
n = differing_pixels(before, shot, "400x200+440+280")
s.check("and OK closes the dialog", n < 200 and pixel(shot, 620, 300) != "000080",
        f"{n} pixels still differ there, caption {pixel(shot, 620, 300)}")

# Modify > Trim, in a fresh run: two crossing lines are cut back to their
# crossing by a click on the part of each that stays, and one Undo brings
# both lines back whole.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(700, 500)
s.click(1000, 500)
s.key("ctrl+l")
s.click(850, 350)
s.click(850, 650)
s.move(300, 950)
before = s.shot("before-trim", 1)
s.menu((224, 10), (263, 236))  # Modify > Trim
# The lines lie on the grid: the horizontal one at y 506, the vertical one
# at x 849.
s.click(760, 506)
s.click(849, 420)
s.move(300, 950)
shot = s.shot("trimmed", 1)
gone_right = differing_pixels(before, shot, "100x9+900+502")
gone_below = differing_pixels(before, shot, "9x100+845+540")
kept_left = differing_pixels(before, shot, "100x9+720+502")
kept_above = differing_pixels(before, shot, "9x100+845+370")
s.check("Modify > Trim cuts two crossing lines back to their crossing",
        gone_right > 50 and gone_below > 50 and kept_left < 10 and kept_above < 10,
        f"changed: right {gone_right}, below {gone_below}, left {kept_left}, above {kept_above}")
s.key("ctrl+z")
s.move(300, 950)
# Compared inside the lines' ends: the undone lines come back selected, so
# their end handles show where only the last drawn line had them before.
n = differing_pixels(before, s.shot("trim-undone", 1), "260x260+720+370")
s.check("and one Undo brings both lines back", n < 10, f"{n} pixels differ")

s.finish()

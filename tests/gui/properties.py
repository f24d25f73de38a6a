"""Properties and classes: a user opens the properties window on a selected
rectangle, types a new coordinate for its second vertex and keeps it through
saving and reopening, and renames it on the Class tab; edits a corner of
one rectangle of a union in the properties window and sees the union's
outline rebuilt; adds an element class with two fields through the class
manager and finds it listed again."""

import time

from driver import AREA, Session, colour_pixels, differing_pixels, pixel, strokes_box, width

s = Session("properties")

# The properties window on a selected rectangle: View > Properties shows its
# second vertex relative to the first; a new width typed into the first
# field and applied moves that vertex, and the drawing keeps it through
# saving and reopening.
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
drawn = strokes_box(s.shot("properties-drawn"), AREA) or (0, 0, 0, 0)
s.key("ctrl+1")
s.click(640, 48 + drawn[3] + 2)
s.menu((90, 9), (119, 926))  # View > Properties
shot = s.shot("properties-window", 1.5)
s.check("View > Properties opens the properties window over the drawing",
        pixel(shot, 420, 70) != "000000" and pixel(shot, 600, 70) != "000000",
        f"title bar {pixel(shot, 420, 70)} {pixel(shot, 600, 70)}")
# A point number above the rectangle's two vertices, typed and entered
# with Return, is clamped to 2: the field shows what it showed with its "2"
# selected.
s.click(480, 169)  # the point number
s.key("ctrl+a")
two = s.shot("properties-point-two", 0.5)
s.type("99")
s.key("Return")
n = differing_pixels(two, s.shot("properties-point-entered", 0.5), "60x18+455+160")
s.check("Return in the point field clamps a number above the vertex count", n <= 10,
        f"{n} pixels of the field differ from its 2")
s.click(580, 193)  # the first coordinate
s.key("ctrl+a")
s.type("15'")
s.click(589, 293)  # Apply
s.move(1000, 900)
applied = s.shot("properties-applied", 1)
w1 = width(strokes_box(applied, "1240x560+8+340"))
s.check("a typed coordinate moves the vertex", w1 > drawn[0] + 80, f"width {w1}, was {drawn[0]}")
# The Class tab: a name typed there and a field value, each left with Tab,
# are the rectangle's: the Coordinates tab, which shows the stored name,
# shows the new one.
NAME_FIELD = "230x14+470+139"
ELEMENT_POPUP = "250x12+412+116"
PROPERTIES_WINDOW = "300x500+410+80"
RIGHT_OF_WINDOW = 780
s.click(520, 93)  # the Class tab; its name field comes up selected
class_page = s.shot("class-page", 0.5)
s.type("Door 7")
s.key("Tab")
renamed = s.shot("class-page-renamed", 0.5)
d = differing_pixels(class_page, renamed, ELEMENT_POPUP)
s.check("a name left with Tab on the Class tab shows at once in the element pop-up", d > 20,
        f"{d} pixels of the element pop-up changed")
s.type("D7")
s.key("Tab")
s.shot("class-page-typed", 0.5)
# Back in the name field, a letter typed there is kept when a click on the
# rectangle's top side (right of the window) ends the edit: the element
# pop-up shows the longer name. A key typed after that click goes to the
# drawing, not into the window.
s.click(600, 154)  # the Class tab's name field
s.key("End")
s.type("Q")
typed = s.shot("class-name-typed", 0.5)
s.click(RIGHT_OF_WINDOW, 48 + drawn[3] + 2)
left = s.shot("class-name-left-by-a-click", 0.5)
d = differing_pixels(typed, left, ELEMENT_POPUP)
s.check("a name typed on the Class tab is applied when a click in the drawing ends its edit", d > 5,
        f"{d} pixels of the element pop-up changed")
s.type("Z")
d = differing_pixels(left, s.shot("class-key-after-click", 0.5), PROPERTIES_WINDOW)
s.check("a key typed after a click in the drawing does not go into the properties window", d == 0,
        f"{d} pixels of the window changed")
s.click(442, 93)  # the Coordinates tab
d = differing_pixels(applied, s.shot("class-name-on-coordinates", 1), NAME_FIELD)
s.check("a name typed on the Class tab and left with Tab is the rectangle's", d > 20,
        f"{d} pixels of the Coordinates tab's name field changed")
s.click(709, 70)  # the properties window's close box
s.save_as("props.obx")
s.close_and_open("props.obx")
s.move(1000, 900)
w2 = width(strokes_box(s.shot("properties-reopened", 1), "1240x560+8+340"))
s.check("the typed coordinate is kept through saving and reopening",
        (s.drawings / "props.obx").is_file() and w2 == w1, f"width {w2} after reopening, {w1} before")

# Modify > Union keeps the two rectangles as its operands: selected, the
# union shows its first rectangle in the properties window (and the
# rectangles while it is edited). A width typed there and applied moves that
# rectangle's far corner; once the window lets go of the union (it is
# closed), the union shows its outline again, rebuilt through the new corner.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(417, 363)
s.click(633, 579)
s.key("ctrl+r")
s.click(561, 507)
s.click(777, 723)
s.key("ctrl+a")
s.menu((224, 10), (263, 504))  # Modify > Union
s.key("ctrl+1")
s.click(1000, 200)
# The union's top edge is the first rectangle's: 216 pixels from x 417.
TOP_EDGE = "700x7+400+360"
joined = strokes_box(s.shot("union-joined", 1), TOP_EDGE) or (0, 0, 0, 0)
s.key("ctrl+a")
s.menu((90, 9), (119, 926))  # View > Properties
s.shot("union-properties", 1.5)
s.key("ctrl+a")
s.type("15'")
s.click(589, 293)  # Apply
s.move(1000, 900)
s.shot("union-operand-edited", 1)
s.click(709, 70)  # the properties window's close box
s.key("ctrl+1")
s.click(1000, 200)
rebuilt = strokes_box(s.shot("union-rebuilt", 1), TOP_EDGE) or (0, 0, 0, 0)
# 15 feet in place of 12: the top edge grows by a quarter, from the same start.
s.check("a width typed for a rectangle of a union rebuilds the union's outline",
        200 <= joined[0] <= 230 and width(rebuilt) > joined[0] + 40 and rebuilt[2] == joined[2],
        f"top edge {joined}, rebuilt {rebuilt}")

# Layer > Element Classes... opens the class manager; its pop-up's New...
# asks for a class, which is given a name and two named fields and then
# listed; OK keeps it, so the manager lists it when it opens again.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((130, 9), (180, 396))  # Layer > Element Classes...
shot = s.shot("class-manager", 1)
s.check("Layer > Element Classes... opens the class manager", pixel(shot, 620, 248) == "000080",
        f"dialog caption {pixel(shot, 620, 248)}")
s.move(752, 302, 0.2)
s.x("mousedown", 1)
time.sleep(0.5)
s.move(752, 325, 0.3)  # New...
s.release()
time.sleep(1)
s.type("Windows")
s.key("Tab")
s.type("Width")
s.key("Tab")
s.type("Glass")
s.shot("class-typed")
s.key("Return")
n = colour_pixels(s.shot("class-listed"), "190x16+468+311", "000000")
s.check("the new class is listed under the built-in one", n > 15, f"{n} text pixels")
s.key("Return")
s.menu((130, 9), (180, 396))
n = colour_pixels(s.shot("class-manager-again", 1), "190x16+468+311", "000000")
s.check("OK keeps the class: the manager lists it again", n > 15, f"{n} text pixels")
s.key("Escape")

s.finish()

"""Layers: a user adds two layers through the layers palette, makes the top one
current and hides layer 0, whose rectangle leaves the drawing; locks layer 0
instead and sees the rectangle drawn in the locked layers' grey, finds that a
click on it selects nothing, and unlocks it again through the palette's
Layer Options, whose name field takes Ctrl+A and whose password shows
bullets; draws a line in the colour of its weight through Layer > Colours by
Line Weight; adds an element class and cancels the class manager, and closing
the drawing asks to save it; saves a layer configuration of all layers under
a name typed after the palette's question."""

import time

from driver import Session, differing_pixels, handles_box, light_pixels, pixel, width

s = Session("layers")


def rectangle_and_two_layers():
    """A new drawing with one rectangle on layer 0; the layers palette (View >
    Layer Palette) adds two layers through its commands and makes the top
    one current in the current-layer column."""
    s.new_drawing()
    s.key("ctrl+r")
    s.click(560, 460)
    s.click(720, 560)
    s.key("ctrl+1")
    s.click(1000, 200)
    s.menu((90, 9), (127, 889))  # View > Layer Palette
    time.sleep(0.5)
    shown = s.shot("layers-palette", 1)
    s.press(740, 105)
    time.sleep(0.5)
    s.move(745, 124, 0.2)  # the palette's commands: Add Layers...
    s.release()
    time.sleep(0.8)
    s.type("2")
    s.key("Return")
    s.click(562, 144)  # the current-layer column of the top row
    return shown


# Hiding layer 0 in the visible column: the drawing redraws without the
# rectangle.
s.start(bars=False)
shown = rectangle_and_two_layers()
s.click(587, 176)  # the visible column of layer 0
with_it = light_pixels(shown, "300x200+520+420")
without = light_pixels(s.shot("layer-hidden", 1), "300x200+520+420")
s.check("hiding a layer in the layers palette removes its elements from the drawing", with_it - without > 300,
        f"{with_it} light pixels before, {without} after")

# Locking layer 0 in the lock column, in a fresh run: with Layer > Grey
# Locked Layers the rectangle is drawn in the locked layers' grey.
s.stop()
s.start(bars=False)
rectangle_and_two_layers()
s.move(1000, 900)
unlocked = s.shot("layer-unlocked", 1)
s.click(617, 176)  # the lock column of layer 0
s.menu((133, 9), (180, 236))  # Layer > Grey Locked Layers
s.move(1000, 900)
n = differing_pixels(unlocked, s.shot("layer-locked-grey", 1), "300x200+520+420")
s.check("a layer locked in the layers palette is drawn grey with Grey Locked Layers", n > 300,
        f"{n} pixels of the rectangle changed")

# A click on the locked rectangle's edge with the selection tool selects
# nothing: no handles appear.
RECT = "300x200+520+420"
s.click(560, 510)
box = handles_box(s.shot("locked-click", 1), RECT)
s.check("a click on an element of a locked layer selects nothing", width(box) == 0,
        f"handles at {box}")

# Layer 0's row chosen, the palette's Layers > Layer Options... opens the
# options dialog with Locked ticked; unticked and confirmed, the rectangle
# can be selected again.
s.click(700, 176)  # the name of layer 0
s.press(740, 105)
time.sleep(0.5)
s.move(745, 142, 0.3)
s.release()
time.sleep(1)
dialog = s.shot("layer-options", 1)
s.click(482, 366)  # Locked
s.click(759, 472)  # OK
time.sleep(0.5)
s.click(560, 510)
box = handles_box(s.shot("unlocked-click", 1), RECT)
s.check("after Layer Options unlocks the layer, a click on its rectangle selects it", width(box) > 100,
        f"handles at {box}; the dialog is in {dialog.name}")

# The options dialog again: a name typed, Ctrl+A and the same name typed
# again show that name once; with Locked ticked, two passwords of six
# letters look the same, six bullets each. Escape leaves the layer as it was.
NAME_FIELD = "240x16+550+300"
PASSWORD_FIELD = "240x16+550+388"
s.click(700, 176)  # the name of layer 0
s.press(740, 105)
time.sleep(0.5)
s.move(745, 142, 0.3)
s.release()
time.sleep(1)
s.type("abc")
once = s.shot("options-name-typed", 0.5)
s.key("ctrl+a")
s.type("abc")
n = differing_pixels(once, s.shot("options-name-typed-over", 0.5), NAME_FIELD)
s.check("Ctrl+A in the Layer Options name field selects the name to type over", n <= 30,
        f"{n} pixels of the name field differ from the name typed once")
s.click(482, 366)  # Locked
s.type("secret")
secret = s.shot("options-password", 0.5)
s.key("ctrl+a")
s.type("iiiiii")
n = differing_pixels(secret, s.shot("options-password-again", 0.5), PASSWORD_FIELD)
s.check("the layer password shows bullets, not what is typed", n <= 30,
        f"{n} pixels of the password field differ between two passwords of six letters")
s.key("Escape")

# Layer > Move to Layer, in a fresh run: the selected rectangle goes onto
# Layer 2, and hiding Layer 2 in the palette takes it off the drawing;
# Ctrl+Z undoes the move as one step, and the rectangle shows again on
# layer 0.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+r")
s.click(560, 460)
s.click(720, 560)
s.key("ctrl+1")
s.click(1000, 200)
s.menu((90, 9), (127, 889))  # View > Layer Palette
time.sleep(0.5)
s.press(740, 105)
time.sleep(0.5)
s.move(745, 124, 0.2)  # Add Layers...
s.release()
time.sleep(0.8)
s.type("2")
s.key("Return")
s.click(560, 510)  # the rectangle selected
s.click(133, 9)
s.move(180, 68, 0.5)  # Layer > Move to Layer
s.click(371, 67)  # > Layer 2, the top of the order
s.click(1000, 200)
s.click(587, 144)  # the visible column of Layer 2
moved = light_pixels(s.shot("moved-to-hidden-layer", 1), RECT)
s.key("ctrl+z")
undone = light_pixels(s.shot("move-undone", 1), RECT)
s.check("Undo takes Layer > Move to Layer back: the rectangle leaves the hidden layer", undone - moved > 300,
        f"{moved} light pixels on the hidden layer, {undone} after Ctrl+Z")

# The same move by an Alt-click on Layer 2's name in the palette, answered
# with Return (the default button moves): the rectangle leaves for the
# hidden layer, and Ctrl+Z takes that move back as one step.
s.click(560, 510)  # the rectangle selected again
s.x("keydown", "alt")
s.click(680, 144)  # Layer 2's name
s.x("keyup", "alt")
time.sleep(0.8)
s.shot("alt-click-question", 1)
s.key("Return")
s.click(1000, 200)
moved = light_pixels(s.shot("alt-click-moved", 1), RECT)
s.key("ctrl+z")
undone = light_pixels(s.shot("alt-click-undone", 1), RECT)
s.check("an Alt-click on a layer in the palette moves the selection there, and Ctrl+Z takes it back",
        undone - moved > 300, f"{moved} light pixels on the hidden layer, {undone} after Ctrl+Z")

# Renaming Layer 2 in the palette: a click on its name, a click in the name
# field below, the new name typed and Return. The palette and Layer >
# Current Layer show the new name, and the keys go to the drawing again:
# Delete removes the selected rectangle and leaves the name alone. A second
# edit ended by a click in the drawing gives the keys back too.
LAYER2_ROW = "115x12+665+138"
PALETTE_NAME_FIELD = "200x14+530+377"
CURRENT_LAYER_MENU = "110x60+330+20"
s.click(133, 9)
s.move(180, 32, 0.5)  # Layer > Current Layer
menu_before = s.shot("current-layer-menu-before", 1)
s.key("Escape")
s.key("Escape")
s.click(560, 510)  # the rectangle selected
s.click(680, 144)  # Layer 2's name
row_before = s.shot("rename-row-chosen", 1)
s.click(640, 384)  # the name field
s.key("End")
s.type("Roof")
s.key("Return")
renamed = s.shot("rename-ended", 1)
s.key("Delete")
deleted = s.shot("rename-then-delete", 1)
n_row = differing_pixels(row_before, renamed, LAYER2_ROW)
s.check("a name typed into the palette's name field and ended with Return shows in the palette's row",
        n_row > 20, f"{n_row} pixels of Layer 2's row changed")
n_field = differing_pixels(renamed, deleted, PALETTE_NAME_FIELD)
kept, gone = light_pixels(renamed, RECT), light_pixels(deleted, RECT)
s.check("after the rename, Delete goes to the drawing: the rectangle goes and the name stays",
        kept - gone > 300 and n_field == 0, f"{kept} light pixels before Delete, {gone} after; "
        f"{n_field} pixels of the name field changed")
s.click(133, 9)
s.move(180, 32, 0.5)
n = differing_pixels(menu_before, s.shot("current-layer-menu-after", 1), CURRENT_LAYER_MENU)
s.check("Layer > Current Layer shows the new name", n > 20, f"{n} pixels of the submenu changed")
s.key("Escape")
s.key("Escape")
s.click(640, 384)
s.type("X")
s.click(1000, 200)  # a click in the drawing ends the edit
ended = s.shot("rename-ended-by-click", 1)
n_row = differing_pixels(renamed, ended, LAYER2_ROW)
s.type("Q")
n = differing_pixels(ended, s.shot("typed-after-click", 1), PALETTE_NAME_FIELD)
s.check("a click in the drawing ends the palette's name edit with the name typed, and later typing "
        "leaves the field alone", n_row > 5 and n == 0,
        f"{n_row} pixels of Layer 2's row changed, then {n} pixels of the name field")

# Layer > Colours by Line Weight, in a fresh run, draws a white line in the
# colour of its line weight; chosen again, the line is white again.
s.stop()
s.start(bars=False)
s.new_drawing()
s.key("ctrl+l")
s.click(500, 500)
s.click(800, 500)
s.key("ctrl+1")
s.click(1000, 200)
colours = []
for step in ("line-white", "line-by-weight", "line-white-again"):
    if colours:
        s.menu((133, 9), (198, 370))  # Layer > Colours by Line Weight
        s.click(1000, 200)
    shot = s.shot(step, 1)
    colours.append(next((c for c in (pixel(shot, 650, y) for y in range(502, 510)) if c != "000000"),
                        "none"))
s.check("Layer > Colours by Line Weight changes the line's colour and back",
        colours[0] == "FFFFFF" and colours[1] not in ("FFFFFF", "none") and colours[2] == "FFFFFF",
        f"line colours {colours}")
# The display switch is no edit: Ctrl+Z still takes the line back.
s.key("ctrl+z")
shot = s.shot("line-undone", 1)
left = next((c for c in (pixel(shot, 650, y) for y in range(502, 510)) if c != "000000"), "none")
s.check("after Colours by Line Weight, Ctrl+Z still undoes the line drawn before", left == "none",
        f"colour {left} where the line was")


# Layer > Element Classes..., in a fresh run: New... in the manager adds a
# class through its dialog; the manager is then cancelled, but the class
# stays, so closing the drawing asks whether to save the changes.
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((133, 9), (180, 396))  # Layer > Element Classes...
time.sleep(1)
s.click(752, 302)  # the manager's pop-up
time.sleep(0.5)
s.click(714, 322)  # New...
time.sleep(1)
s.type("Doors")
s.key("Return")
time.sleep(1)
manager = s.shot("class-manager", 1)
s.click(685, 523)  # Cancel
time.sleep(1)
s.key("ctrl+w")
closing = s.shot("closing-after-classes", 1)
s.check("a class added in the manager stays after Cancel and closing the drawing asks to save it",
        pixel(manager, 760, 248) == "000080" and pixel(closing, 640, 300) == "000080",
        f"manager caption {pixel(manager, 760, 248)}, question caption {pixel(closing, 640, 300)}")
s.key("Escape")

# A configuration saved from the palette with no layer selected: the question
# answered with Return, the name typed into the dialog that follows is kept
# (the configuration pop-up then shows the short "Mine", lighter than "All
# layers"; the default "Configuration 1" would be darker).
s.stop()
s.start(bars=False)
s.new_drawing()
s.menu((90, 9), (127, 889))  # View > Layer Palette
time.sleep(0.5)
configurations = "100x14+530+98"
before = light_pixels(s.shot("configurations-before", 1), configurations)
s.press(740, 105)
time.sleep(0.5)
s.move(745, 124, 0.2)
s.move(745, 178, 0.2)  # the palette's commands: Save Configuration...
s.release()
time.sleep(1)
s.key("Return")  # Yes: a configuration of all layers
time.sleep(1)
s.type("Mine")
s.key("Return")
time.sleep(1)
after = light_pixels(s.shot("configuration-saved", 1), configurations)
s.check("a configuration name typed after the all-layers question is kept", after - before > 20,
        f"{before} light pixels in the pop-up before, {after} after")

s.finish()

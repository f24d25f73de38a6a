#!/usr/bin/env python3
"""Writes resources/attribute_editors.rdef: the dash-pattern, fill-pattern
and hatch editors, the colour picker control and its tear-off menu, the
element class manager and the element class page, with the dash editor's
rulers and insert cursor (run from the repository root)."""
import os

out = []
w = out.append


def ctl(ind, cls, sig, ident, ext, fields, sub=None, user=None):
    s = [ind + 'view "%s" {' % cls]
    if sig:
        s.append(ind + "  signature '%s'" % sig)
    if ident:
        s.append(ind + "  id '%s'" % ident)
    s.append(ind + "  extent %d %d %d %d" % ext)
    if user is not None:
        s.append(ind + "  user %d" % user)
    if fields is not None:
        s.append(ind + "  fields {")
        s += [ind + "    " + f for f in fields]
        s.append(ind + "  }")
    for line in sub or []:
        s.append(line)
    s.append(ind + "}")
    return s


def static(ind, ident, ext, text, just=0):
    return ctl(ind, "TStaticText", "stat", ident, ext, ["i16 0", "u8 0 0", "i16 %d" % just, 'pstring "%s"' % text])


def edit(ind, ident, ext, maxc=31, cls="TEditText"):
    return ctl(ind, cls, "edit", ident, ext, ["i16 0", "u8 0 0", "i16 %d" % maxc, "i16 0", 'pstring ""'])


def popup(ind, ident, ext, items, cls="TPopup"):
    return ctl(ind, cls, "popu", ident, ext,
               ["i16 0", "u8 0 0", "i16 1", "i16 0", "i16 %d" % len(items)] + ['pstring "%s"' % t for t in items])


def check(ind, ident, ext, title, cls="TCheckBox"):
    return ctl(ind, cls, "chkb", ident, ext, ["i16 0", "u8 0 0", "u8 0", 'pstring "%s"' % title])


def button(ind, ident, ext, title, flags=0):
    return ctl(ind, "TButton", "butn", ident, ext, ["i16 0", "u8 0 0 %d" % flags, 'pstring "%s"' % title])


def buttons(ind, h, wdt):
    return (button(ind, "cncl", (h - 36, wdt - 184, h - 12, wdt - 104), "Cancel", 2) +
            button(ind, "ok  ", (h - 36, wdt - 92, h - 12, wdt - 12), "OK", 3))


def window(cls, title, h, wdt, body, dlog="TDialogView"):
    inner = ctl("    ", dlog, "dlog", "dlog", (0, 0, h, wdt), ["u32 'ok  ' 'cncl'"], body)
    return ctl("  ", cls, None, None, (100, 120, 100 + h, 120 + wdt),
               ["i16 5", "u16 24", 'pstring "%s"' % title], inner)


def resource(kind, num, name, lines):
    w("resource '%s' %d \"%s\" {" % (kind, num, name))
    out.extend(lines)
    w("}")
    w("")


w("# The attribute editors' resources: written by scripts/make_attribute_editors.py.")
w("")
I = "      "

# ---- the line-type dialog: the ruler, the dash editor and the sample line
body = static(I, "Lab1", (12, 12, 28, 392), "Drag on the ruler to add or move a boundary; Clear joins it away.")
body += ctl(I, "TPicture", "pict", "Rulr", (32, 12, 56, 392), ["i16 0", "u8 0 0", "i16 159"])
body += ctl(I, "THashInView", None, "VW03", (56, 12, 128, 392), None)
body += ctl(I, "TView", None, "LiTy", (132, 12, 144, 392), None)
body += buttons(I, 192, 404)
resource("View", 2028, "Line type", window("TLineTypeWindow", "Line type", 192, 404, body, "TLTDialView"))
w('resource \'PICT\' 159 "Metric ruler" { file "pictures/pict_159.bin" }')
w('resource \'PICT\' 131 "Inch ruler" { file "pictures/pict_131.bin" }')
w("")
resource("CURS", 132, "Add a boundary", ["  art {"] + ["    " + r for r in [
    ".......X........", ".......X........", ".......X........", ".......X........",
    ".......X........", ".......X........", ".......X........", "XXXXXXXXXXXXXXX.",
    ".......X........", ".......X........", ".......X...X....", ".......X...X....",
    ".......X.XXXXX..", ".......X...X....", ".......X...X....", "................"]] +
    ["  }", "  hotspot 7 7"])

# ---- the fill-pattern dialog
body = static(I, "Lab1", (12, 12, 44, 308), "Paste a picture (Edit menu) or import an image file.")
body += ctl(I, "TPixPatView", None, "PatV", (52, 12, 198, 158), None)
body += button(I, "Impo", (52, 176, 76, 296), "Import...")
body += buttons(I, 250, 320)
resource("View", 2871, "Fill pattern", window("TEditPixPat3DWindow", "Fill pattern", 250, 320, body))

# ---- the hatch dialog: the family's fields in 'VW02', the preview 'HatV'
J = I + "  "
pane = popup(J, "Case", (0, 0, 22, 150), ["Family 1", "Family 2", "Family 3", "Family 4"])
rows = [("NLin", "Lines per group:"), ("Off1", "First offset:"), ("Off2", "Gap after group:"),
        ("Off3", "Spacing:"), ("Angl", "Angle:")]
for k, (ident, label) in enumerate(rows):
    t = 32 + 28 * k
    pane += static(J, "Lab%d" % k, (t + 3, 0, t + 19, 120), label)
    # Fields that tell the window when the user leaves them (event 777), so
    # that the preview follows what was typed.
    pane += edit(J, ident, (t, 124, t + 22, 254), cls="T3DEditText")
t = 32 + 28 * len(rows)
pane += static(J, "Lab7", (t + 3, 0, t + 19, 120), "Line type:")
pane += popup(J, "LiTy", (t, 124, t + 22, 254), ["1"])
t += 28
pane += static(J, "Lab8", (t + 3, 0, t + 19, 120), "Line weight:")
pane += popup(J, "LiWe", (t, 124, t + 22, 254), ["Thinnest", "-", "-", "1"])
body = ctl(I, "TView", None, "VW02", (12, 12, 252, 266), None, pane)
body += ctl(I, "THatchView", None, "HatV", (12, 278, 252, 488), None)
body += buttons(I, 300, 500)
resource("View", 2872, "Hatch", window("THatchEditorWindow", "Hatch", 300, 500, body))

# ---- the colour picker: a control of other dialogs, shown here in a small
# window of its own; its swatch 'FBVW' and its tear-off menu control 'CMPC'
pick = ctl(I + "  ", "TVRELColorPickerFBView", None, "FBVW", (0, 0, 20, 40), None)
# The cells' template is 134: 128 to 133 are the browser pages' grids.
pick += ctl(I + "  ", "TpelMenuControl", None, "CMPC", (0, 40, 20, 60), ["i16 0", "u8 0 0"], user=134)
body = static(I, "Lab1", (14, 12, 30, 100), "Colour:")
body += ctl(I, "TVRELColorPicker", "pict", "Colr", (12, 104, 32, 164), ["i16 0", "u8 0 0", "i16 0"], pick)
body += buttons(I, 84, 260)
resource("View", 2879, "Colour", window("T3DWindow", "Colour", 84, 260, body))
resource("NMtd", 134, "Colour cells", ["  count 193", "  columns 16", "  first-item 1", "  first-command 1",
                                         "  height 14", "  width 14", "  show-current 0", "  spare 0",
                                         '  class "TVRELColorPickerMenuCObj"'])

# ---- the class manager
body = static(I, "Lab1", (12, 12, 28, 300), "Element classes of the drawing:")
body += ctl(I, "TScroller", None, "SCLR", (34, 12, 234, 212),
            ["i32 0 0", "i16 18 18", "u32 'VBar' '    '"],
            ctl(I + "  ", "TClassTextListView", "list", "TCTL", (0, 0, 200, 200),
                ["i32 0", "i16 1", "i16 18", "i16 200", "i16 4", "i16 2", "u8 1", "i16 0"]))
body += ctl(I, "TScrollBar", "sbar", "VBar", (34, 212, 234, 228), ["i16 0", "u8 0 0", "i32 0 0 0"])
body += popup(I, "BrPo", (34, 240, 56, 368), ["New...", "Edit...", "-", "Remove"], "T3DPopup")
body += buttons(I, 290, 380)
resource("View", 2877, "Element classes", window("TClassManagerWindow", "Element classes", 290, 380, body))

# ---- the element class page
K = "    "
# The name, value and note fields tell the page when the user leaves them
# (event 777), which applies what was typed.
page = static(K, "La00", (8, 8, 24, 100), "Name:")
page += edit(K, "EdT0", (6, 104, 28, 300), cls="T3DEditText")
page += static(K, "La01", (36, 8, 52, 100), "Class:")
page += popup(K, "UsCM", (34, 104, 56, 300), ["Class"])
for k in range(1, 9):
    t = 36 + 26 * k
    page += static(K, "StT%d" % k, (t + 3, 8, t + 19, 100), "")
    page += edit(K, "EdT%d" % k, (t, 104, t + 22, 300), cls="T3DEditText")
t = 36 + 26 * 9
page += static(K, "La09", (t + 3, 8, t + 19, 100), "Note:")
page += edit(K, "EdT9", (t, 104, t + 22, 300), 255, cls="T3DEditText")
t += 32
page += check(K, "Libr", (t, 8, t + 18, 150), "Library group")
page += check(K, "Sect", (t, 156, t + 18, 300), "Section group")
t += 22
page += check(K, "Bool", (t, 8, t + 18, 150), "Boolean")
page += check(K, "Cont", (t, 156, t + 18, 300), "Contour")
t += 24
radios = ctl(K + "  ", "TRadio", "radb", "Symb", (0, 0, 18, 140), ["i16 0", "u8 0 0", "u8 1", 'pstring "Symbol"'])
radios += ctl(K + "  ", "TRadio", "radb", "Obje", (0, 144, 18, 284), ["i16 0", "u8 0 0", "u8 0", 'pstring "Object"'])
page += ctl(K, "TRadioCluster", "clus", "LbTy", (t, 8, t + 18, 300), ["i16 0", "u8 0 0", 'pstring ""'], radios)
t += 28
page += button(K, "Reve", (t, 104, t + 24, 196), "Revert")
page += button(K, "Appl", (t, 208, t + 24, 300), "Apply")
resource("View", 2878, "Element class page",
         ctl("  ", "TElementClassView", None, "ClsP", (0, 0, t + 36, 308), None, page))

open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "attribute_editors.rdef"),
     "w").write("\n".join(out).rstrip() + "\n")

# Writes resources/attributes.rdef: the palette, the fill patterns, the
# attribute string lists and the entry dialogs of the attribute tables.
import colorsys
out = []
w = out.append
w("# The attribute tables' resources: the system palette of 192 colours, the")
w("# 35 built-in fill patterns, the tables' kind names, the materials folder")
w("# and standard library names, the default element class, the hatch names")
w("# and the entry dialogs.")
w("")
# ---- palette
cols = [(65535, 65535, 65535), (0, 0, 0)]
for i in range(1, 15):
    g = round(65535 * (15 - i) / 15)
    cols.append((g, g, g))
levels = [(1, 1), (1, .85), (1, .7), (1, .55), (1, .4), (1, .25), (.75, 1), (.5, 1), (.3, 1), (.15, 1), (.5, .6)]
for h in range(16):
    for s, v in levels:
        r, g, b = colorsys.hsv_to_rgb(h / 16, s, v)
        cols.append((round(r * 65535), round(g * 65535), round(b * 65535)))
assert len(cols) == 192
w("# Colour 1 white, 2 black, 3 to 16 greys from light to dark, then 16 hues of")
w("# 11 shades each (full, four darker, four paler, a muted one).")
w("resource 'pltt' 128 \"System colours\" {")
for c in cols:
    w("  color %d %d %d" % c)
w("}")
w("")
# ---- patterns
def bits(f):
    return ["".join("1" if f(x, y) else "0" for x in range(8)) for y in range(8)]
pats = [
    ("Solid", lambda x, y: True),
    ("Empty", lambda x, y: False),
    ("Grey 12%", lambda x, y: (x % 4 == 0 and y % 4 == 0) or (x % 4 == 2 and y % 4 == 2)),
    ("Grey 25%", lambda x, y: (x + 2 * y) % 4 == 0),
    ("Grey 50%", lambda x, y: (x + y) % 2 == 0),
    ("Grey 75%", lambda x, y: (x + 2 * y) % 4 != 0),
    ("Grey 88%", lambda x, y: not ((x % 4 == 0 and y % 4 == 0) or (x % 4 == 2 and y % 4 == 2))),
    ("Horizontal lines", lambda x, y: y % 4 == 0),
    ("Vertical lines", lambda x, y: x % 4 == 0),
    ("Diagonal up", lambda x, y: (x + y) % 8 == 7),
    ("Diagonal down", lambda x, y: (x - y) % 8 == 0),
    ("Grid", lambda x, y: x % 4 == 0 or y % 4 == 0),
    ("Cross-hatch", lambda x, y: (x + y) % 8 == 7 or (x - y) % 8 == 0),
    ("Dense horizontal", lambda x, y: y % 2 == 0),
    ("Dense vertical", lambda x, y: x % 2 == 0),
    ("Dense diagonal up", lambda x, y: (x + y) % 4 == 3),
    ("Dense diagonal down", lambda x, y: (x - y) % 4 == 0),
    ("Wide grid", lambda x, y: x == 0 or y == 0),
    ("Dots", lambda x, y: x % 4 == 1 and y % 4 == 1),
    ("Sparse dots", lambda x, y: x == 2 and y == 2),
    ("Bricks", lambda x, y: y % 4 == 3 or (x == (0 if y < 4 else 4))),
    ("Weave", lambda x, y: (y < 4 and x % 4 == 0) or (y >= 4 and y % 4 == 0 and x < 4)),
    ("Checks", lambda x, y: (x < 4) != (y < 4)),
    ("Small checks", lambda x, y: ((x // 2) + (y // 2)) % 2 == 0),
    ("Diamonds", lambda x, y: abs(x - 3.5) + abs(y - 3.5) in (3.0, 4.0)),
    ("Zigzag", lambda x, y: y == (x % 4 if (x // 4) % 2 == 0 else 3 - x % 4)),
    ("Waves", lambda x, y: y == [2, 1, 1, 2, 3, 4, 4, 3][x]),
    ("Scales", lambda x, y: (y == 3 and x in (0, 7)) or (y == 2 and x in (1, 6)) or (y == 1 and 2 <= x <= 5)),
    ("Plus signs", lambda x, y: (x == 2 and 1 <= y <= 3) or (y == 2 and 1 <= x <= 3)),
    ("Dashes", lambda x, y: y % 4 == 0 and x < 4),
    ("Stipple", lambda x, y: (x * 3 + y * 5) % 7 == 0),
]
assert len(pats) == 31
resid = 128
def ppat(name, colors, rows):
    global resid
    w("resource 'ppat' %d \"%s\" {" % (resid, name))
    w("  colors {")
    for c in colors:
        w("    %d %d %d" % c)
    w("  }")
    w("  pixels {")
    for r in rows:
        w("    " + r)
    w("  }")
    w("}")
    resid += 1
for name, f in pats:
    ppat(name, [(65535, 65535, 65535), (0, 0, 0)], bits(f))
# coloured patterns 32..35
brick = []
for y in range(8):
    row = ""
    for x in range(8):
        mortar = y % 4 == 3 or x == (0 if y < 4 else 4)
        row += "2" if mortar else "1"
    brick.append(row)
ppat("Brick wall", [(65535, 65535, 65535), (45000, 16000, 10000), (52000, 52000, 50000)], brick)
grass = ["".join("2" if (x * 5 + y * 3) % 7 < 2 else "1" for x in range(8)) for y in range(8)]
ppat("Grass", [(65535, 65535, 65535), (12000, 40000, 12000), (30000, 56000, 20000)], grass)
wood = ["".join("2" if (y + (1 if x > 4 else 0)) % 3 == 0 else "1" for x in range(8)) for y in range(8)]
ppat("Wood", [(65535, 65535, 65535), (50000, 36000, 20000), (38000, 24000, 12000)], wood)
water = ["".join("2" if y == [2, 1, 1, 2, 3, 4, 4, 3][x] or (y + 4) % 8 == [2, 1, 1, 2, 3, 4, 4, 3][x] else "1" for x in range(8)) for y in range(8)]
ppat("Water", [(65535, 65535, 65535), (40000, 52000, 65535), (10000, 30000, 50000)], water)
assert resid == 163
w("")
w("""resource 'STR#' 149 "Attribute kinds" {
  1 "Colour"
  2 "Line weight"
  3 "Line head"
  4 "Line type"
  5 "Colour"
  6 "Pattern"
  7 "Hatch"
  8 "Material"
  9 "No material"
}

# Item 1 names the materials folder; items 2 to 27 the standard library
# files every new drawing lists when they are found.
resource 'STR#' 150 "Materials" {
  1 "Materials"
  2 "Brick.OBM"
  3 "Concrete.OBM"
  4 "Oak.OBM"
  5 "Marble.OBM"
  6 "Glass.OBM"
  7 "Steel.OBM"
}

# The default element class: its name and the names of its eight fields.
resource 'STR#' 151 "Element class" {
  1 "General"
  2 "Name"
  3 "Number"
  4 "Material"
  5 "Manufacturer"
  6 "Finish"
  7 "Cost"
  8 "Phase"
  9 "Remark"
}

# Item n + 1 names hatch n.
resource 'STR#' 324 "Hatches" {
  2 "Diagonal"
  3 "Diagonal cross"
  4 "Diagonal pairs"
  5 "Vertical and diagonal"
  6 "Insulation"
  7 "Cross"
  8 "Triple diagonal"
  9 "Sparse diagonal"
  10 "Vertical groups"
  11 "Triangles"
  12 "Rectangles"
  13 "Diagonal lattice"
  14 "Dashed vertical"
  15 "Dashed grid"
  16 "Vertical bands"
}
""")

def window(title, h, wdt, body):
    s = []
    s.append("  view \"TWindow\" {")
    s.append("    extent 100 120 %d %d" % (100 + h, 120 + wdt))
    s.append("    fields {\n      i16 5\n      u16 24\n      pstring \"%s\"\n    }" % title)
    s.append("    view \"TDialogView\" {")
    s.append("      signature 'dlog'\n      id 'dlog'\n      extent 0 0 %d %d" % (h, wdt))
    s.append("      fields {\n        u32 'ok  ' 'cncl'\n      }")
    s.extend(body)
    s.append("    }")
    s.append("  }")
    return s

def static(ident, t, l, b, r, text, ind="      "):
    return [ind + 'view "TStaticText" {', ind + "  signature 'stat'", ind + "  id '%s'" % ident,
            ind + "  extent %d %d %d %d" % (t, l, b, r),
            ind + "  fields {", ind + "    i16 0", ind + "    u8 0 0", ind + "    i16 0",
            ind + '    pstring "%s"' % text, ind + "  }", ind + "}"]

def edit(ident, t, l, b, r, ind="      "):
    return [ind + 'view "TEditText" {', ind + "  signature 'edit'", ind + "  id '%s'" % ident,
            ind + "  extent %d %d %d %d" % (t, l, b, r),
            ind + "  fields {", ind + "    i16 0", ind + "    u8 0 0", ind + "    i16 31", ind + "    i16 0",
            ind + '    pstring ""', ind + "  }", ind + "}"]

def buttons(h, wdt, ind="      "):
    s = []
    for ident, title, flags, left in (("cncl", "Cancel", 2, wdt - 184), ("ok  ", "OK", 3, wdt - 92)):
        s += [ind + 'view "TButton" {', ind + "  signature 'butn'", ind + "  id '%s'" % ident,
              ind + "  extent %d %d %d %d" % (h - 36, left, h - 12, left + 80),
              ind + "  fields {", ind + "    i16 0", ind + "    u8 0 0 %d" % flags,
              ind + '    pstring "%s"' % title, ind + "  }", ind + "}"]
    return s

def resource(num, name, lines):
    w("resource 'View' %d \"%s\" {" % (num, name))
    out.extend(lines)
    w("}")
    w("")

# weight
pane = ['      view "TView" {', "        id 'VW02'", "        extent 12 12 44 308"]
pane += static("Lab1", 6, 0, 22, 110, "Line weight:", "        ")
pane += edit("Weig", 4, 120, 26, 240, "        ")
pane += ["      }"]
resource(2869, "Line weight", window("Line weight", 100, 320, pane + buttons(100, 320)))
# head
body = ['      view "TView" {', "        id 'VW01'", "        extent 12 12 112 308"]
body += static("Lab1", 6, 0, 22, 110, "Length:", "        ")
body += edit("EdT1", 4, 120, 26, 240, "        ")
body += static("Lab2", 38, 0, 54, 110, "Width:", "        ")
body += edit("EdT2", 36, 120, 58, 240, "        ")
body += static("Lab3", 70, 0, 86, 110, "Head:", "        ")
kinds = ["Open arrow", "Filled arrow", "Stroke", "Dot", "Circle", "Square", "Closed arrow", "Bar"]
body += ['        view "TPopup" {', "          signature 'popu'", "          id 'TiMa'",
         "          extent 68 120 90 280", "          fields {", "            i16 0", "            u8 0 0",
         "            i16 1", "            i16 0", "            i16 8"]
body += ['            pstring "%s"' % k for k in kinds]
body += ["          }", "        }", "      }"]
resource(2870, "Line head", window("Line head", 168, 320, body + buttons(168, 320)))
# The line-type dialog (2028) lives in attribute_editors.rdef with the other editors.
# class
body = static("Lab0", 14, 12, 30, 130, "Class name:")
body += edit("EdT0", 12, 140, 34, 380)
for k in range(1, 9):
    t = 44 + (k - 1) * 28
    body += static("Lab%d" % k, t + 2, 12, t + 18, 130, "Field %d:" % k)
    body += edit("EdT%d" % k, t, 140, t + 22, 380)
resource(2978, "Element class", window("Element class", 320, 400, body + buttons(320, 400)))
# materials list
body = static("Lab1", 12, 12, 28, 300, "Materials in the library:")
body += ['      view "TTextListView" {', "        signature 'list'", "        id 'TeLi'",
         "        extent 34 12 234 308", "        fields {",
         "          i32 0", "          i16 1", "          i16 18", "          i16 296", "          i16 4",
         "          i16 2", "          u8 0", "          i16 0", "        }", "      }"]
resource(1011, "Materials from the library", window("Add materials", 290, 320, body + buttons(290, 320)))
import os
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "attributes.rdef"), "w").write("\n".join(out).rstrip() + "\n")

/*
 * Compiles the block of one resource statement into the bytes of its payload. CompileBody picks a
 * form by resource type; the form walks the block's statements, checks them and writes the fields
 * in order through a ByteWriter. Where a count, a title or an offset must come ahead of data still
 * being read, the form gathers that data in a second writer or in vectors and joins the parts at
 * the end. A source error leaves through Statement::Fail, which throws, so no partial payload is
 * returned. Types without a form, and resources flagged generic, go to EmitFields.
 */
#include "platform/resources/rescomp/type_forms.h"

#include <algorithm>
#include <map>
#include <string>

namespace rescomp {

namespace {

using tb::MakeResType;

// Fails on an empty statement or one that starts with quoted text, so code after this call may
// read s.args[0].
const std::string& Key(const Statement& s) {
  if (s.args.empty() || s.args[0].kind != TokenKind::kWord) s.Fail("a keyword was expected");
  return s.args[0].text;
}

// ---- Texts ------------------------------------------------------------------

std::vector<std::uint8_t> StringList(const Statement& r) {
  std::vector<std::string> items;
  for (const Statement& s : r.block) {
    NoBlock(s);
    std::size_t first = 0;
    // Items count from 1, so an unnumbered text takes the place after the last one.
    std::int64_t number = static_cast<std::int64_t>(items.size()) + 1;
    if (!s.args.empty() && s.args[0].kind == TokenKind::kWord) {
      number = Number(s, s.args[0], 16);
      first = 1;
      // Numbers must rise, since earlier items are already placed. The check also refuses 0 and
      // negative numbers, which keeps number - 1 below from going under zero.
      if (number <= static_cast<std::int64_t>(items.size()))
        s.Fail("item " + std::to_string(number) + " comes after item " +
               std::to_string(items.size()));
      if (number > 0x7FFF) s.Fail("item numbers run to 32767");
    }
    // Fills a gap with empty texts: after two items, a line numbered 5 adds empty items 3 and 4
    // before its own text.
    items.resize(static_cast<std::size_t>(number - 1));
    items.push_back(Texts(s, first));
    // The length byte of a Pascal string cannot count past 255.
    if (items.back().size() > 255) s.Fail("item text over 255 bytes");
  }
  ByteWriter out;
  out.U16(static_cast<std::uint32_t>(items.size()));
  for (const std::string& t : items) PascalString(r, out, t);
  return out.bytes();
}

std::vector<std::uint8_t> SingleString(const Statement& r) {
  // An empty block fails here, before block[0] is read.
  if (r.block.size() != 1) r.Fail("'STR ' holds one text");
  NoBlock(r.block[0]);
  ByteWriter out;
  PascalString(r.block[0], out, Texts(r.block[0], 0));
  return out.bytes();
}

// ---- Menus ------------------------------------------------------------------

std::uint8_t CharOrNumber(const Statement& s, std::size_t i) {
  // i is the place just after an attribute word, so args[i - 1] exists and names the attribute
  // that lacks its value.
  if (i >= s.args.size()) s.Fail("'" + s.args[i - 1].text + "' needs a value");
  const Token& t = s.args[i];
  if (t.kind == TokenKind::kString) {
    // The text is already in Mac Roman, where one character is one byte; "\x12" therefore passes
    // as a single character and gives 0x12.
    if (t.text.size() != 1) s.Fail("one character was expected", t.line);
    return static_cast<std::uint8_t>(t.text[0]);
  }
  return static_cast<std::uint8_t>(Number(s, t, 8));
}

std::vector<std::uint8_t> Menu(const Statement& r, bool commands, std::int16_t resourceId) {
  // Each style is one bit, so several names combine with a bitwise or.
  static const std::map<std::string, std::uint8_t> styles = {
      {"bold", 1},    {"italic", 2},    {"underline", 4}, {"outline", 8},
      {"shadow", 16}, {"condense", 32}, {"extend", 64}};
  std::int64_t id = resourceId, width = 0, height = 0, mdef = 0;
  std::int64_t enable = -1;
  // A separate flag is needed because an explicit mask may be any 32-bit value, including the -1
  // that enable starts with.
  bool enableGiven = false;
  std::string title;
  // Items are gathered apart because a title statement may follow them in the block, yet the title
  // is written first.
  ByteWriter items;
  int itemCount = 0;
  // Bit 0 stands for the menu itself and bits 1 to 31 for the first 31 items.
  std::uint32_t defaultEnable = 0xFFFFFFFFu;
  for (const Statement& s : r.block) {
    NoBlock(s);
    const std::string& key = Key(s);
    if (key == "title") {
      title = Texts(s, 1);
    } else if (key == "id" || key == "width" || key == "height") {
      // The conditional below selects the variable itself, so the number is stored straight into
      // id, width or height.
      ExpectArgs(s, 1);
      (key == "id" ? id : key == "width" ? width : height) = NumberArg(s, 1, 16);
    } else if (key == "mdef" || key == "enable") {
      ExpectArgs(s, 1);
      (key == "mdef" ? mdef : enable) = NumberArg(s, 1, 32);
      if (key == "enable") enableGiven = true;
    } else if (key == "item") {
      if (s.args.size() < 2 || s.args[1].kind != TokenKind::kString)
        s.Fail("item starts with its quoted text");
      // Quoted texts in a row join into one item text; i then stands on the first attribute.
      std::size_t i = 1;
      std::string text;
      while (i < s.args.size() && s.args[i].kind == TokenKind::kString) text += s.args[i++].text;
      std::uint8_t icon = 0, keyChar = 0, mark = 0, style = 0;
      std::int64_t command = 0;
      bool disabled = text == "-";
      // At the top of each pass i stands on an attribute word. A branch leaves i on the last
      // argument it used, and the increment at the bottom steps to the next attribute; a new
      // branch must do the same.
      while (i < s.args.size()) {
        const std::string& attr = s.args[i].text;
        if (s.args[i].kind != TokenKind::kWord)
          s.Fail("an item attribute was expected", s.args[i].line);
        if (attr == "key") {
          keyChar = CharOrNumber(s, ++i);
        } else if (attr == "mark") {
          mark = CharOrNumber(s, ++i);
        } else if (attr == "icon") {
          icon = static_cast<std::uint8_t>(NumberArg(s, ++i, 8));
        } else if (attr == "submenu") {
          keyChar = 0x1B;  // the hierarchical key; the mark holds the submenu's id
          mark = static_cast<std::uint8_t>(NumberArg(s, ++i, 8));
        } else if (attr == "disabled") {
          disabled = true;
        } else if (attr == "cmd") {
          if (!commands) s.Fail("'MENU' items have no command numbers; use 'CMNU'", s.args[i].line);
          command = NumberArg(s, ++i, 32);
        } else if (attr == "style") {
          if (i + 1 >= s.args.size()) s.Fail("style needs a number or style names");
          // A known style name selects the list form, and anything else is read as a number. The
          // list runs until a word that is not a style: "style bold italic disabled" gives 1 | 2 =
          // 3 and leaves "disabled" to the next pass.
          if (!styles.count(s.args[i + 1].text)) {
            style = static_cast<std::uint8_t>(NumberArg(s, ++i, 8));
          } else {
            while (i + 1 < s.args.size() && styles.count(s.args[i + 1].text))
              style |= styles.at(s.args[++i].text);
          }
        } else {
          s.Fail("'" + attr + "' is not an item attribute", s.args[i].line);
        }
        ++i;
      }
      ++itemCount;
      // Disabling item 2 clears bit 2 and turns 0xFFFFFFFF into 0xFFFFFFFB. Items past 31 have no
      // bit, and a shift by 32 or more would be undefined.
      if (disabled && itemCount <= 31) defaultEnable &= ~(1u << itemCount);
      // Items follow the title; their offsets in the resource decide the pad
      // before a command number, so the pad is worked out at the end.
      if (text.size() > 255) s.Fail("item text over 255 bytes");
      // The copy loop at the end steps through these records by their length byte, so a change to
      // the layout here must be made there too.
      items.U8(static_cast<std::uint32_t>(text.size()));
      items.Append(text);
      items.U8(icon);
      items.U8(keyChar);
      items.U8(mark);
      items.U8(style);
      if (commands) {
        items.U8(0xFF);  // placeholder for the pad; see below
        items.U32(static_cast<std::uint32_t>(command));
      }
    } else {
      s.Fail("'" + key + "' is not part of a menu (title, id, width, height, mdef, enable, item)");
    }
  }
  ByteWriter out;
  out.U16(static_cast<std::uint32_t>(id));
  out.U16(static_cast<std::uint32_t>(width));
  out.U16(static_cast<std::uint32_t>(height));
  out.U32(static_cast<std::uint32_t>(mdef));
  out.U32(enableGiven ? static_cast<std::uint32_t>(enable) : defaultEnable);
  PascalString(r, out, title);
  // Copy the items, putting a fill byte before each command number only when
  // it would otherwise start at an odd offset.
  const std::vector<std::uint8_t>& b = items.bytes();
  // A record is the length byte, the text and four attribute bytes; in a command menu the
  // placeholder and four command bytes follow.
  for (std::size_t p = 0; p < b.size();) {
    const std::size_t len = b[p];
    out.bytes().insert(out.bytes().end(), b.begin() + p, b.begin() + p + 1 + len + 4);
    p += 1 + len + 4;
    if (commands) {
      // The size of the whole payload so far decides the pad. With 19 bytes of header and title,
      // the item "New" adds 8 and makes 27, so a zero byte goes in and the command starts at 28.
      if (out.size() % 2) out.U8(0);
      // Starting at p + 1 leaves the placeholder out of the payload.
      out.bytes().insert(out.bytes().end(), b.begin() + p + 1, b.begin() + p + 5);
      p += 5;
    }
  }
  // A zero length byte ends the item list.
  out.U8(0);
  return out.bytes();
}

std::vector<std::uint8_t> MenuBar(const Statement& r) {
  // The count is written ahead of the ids but is known only after the walk. One statement may list
  // several ids.
  ByteWriter ids;
  int count = 0;
  for (const Statement& s : r.block) {
    NoBlock(s);
    for (const Token& t : s.args) {
      ids.U16(static_cast<std::uint32_t>(Number(s, t, 16)));
      ++count;
    }
  }
  ByteWriter out;
  out.U16(static_cast<std::uint32_t>(count));
  out.Append(ids.bytes());
  return out.bytes();
}

// ---- Bitmaps ------------------------------------------------------------------

// The rows of an `art` or `pixels` block: `rows` rows of `columns` characters.
std::vector<std::string> Rows(const Statement& s, std::size_t rows, std::size_t columns,
                              std::string_view allowed) {
  // The messages read s.args[0], so callers check the keyword with Key first.
  if (!s.hasBlock || s.args.size() != 1) s.Fail("'" + s.args[0].text + "' takes a block of rows");
  if (s.block.size() != rows)
    s.Fail("'" + s.args[0].text + "' needs " + std::to_string(rows) + " rows, not " +
           std::to_string(s.block.size()));
  std::vector<std::string> out;
  for (const Statement& row : s.block) {
    NoBlock(row);
    // The parser ends a statement at the line end, so each row needs its own line and may not
    // contain spaces.
    if (row.args.size() != 1) row.Fail("a row is one word of characters");
    const std::string& text = row.args[0].text;
    if (text.size() != columns)
      row.Fail("a row of " + std::to_string(columns) + " characters was expected, not " +
               std::to_string(text.size()));
    for (char c : text)
      if (allowed.find(c) == std::string_view::npos)
        row.Fail(std::string("'") + c + "' is not one of \"" + std::string(allowed) + "\"");
    out.push_back(text);
  }
  return out;
}

// Packs rows into 1-bit rows, a pixel set where `set` holds its character.
void PackBits(ByteWriter& out, const std::vector<std::string>& rows, std::string_view set) {
  // The leftmost pixel goes to the highest bit: ".X..X..." gives 0x40 | 0x08 = 0x48. Eight
  // characters are read per byte, so row lengths must be multiples of 8; the callers pass rows of
  // 8, 16 or 32.
  for (const std::string& row : rows)
    for (std::size_t x = 0; x < row.size(); x += 8) {
      std::uint8_t byte = 0;
      for (std::size_t b = 0; b < 8; ++b)
        if (set.find(row[x + b]) != std::string_view::npos)
          byte |= static_cast<std::uint8_t>(0x80 >> b);
      out.U8(byte);
    }
}

// Image and mask from art: '.' clear, 'X' black, 'o' white, '*' inverted.
std::vector<std::uint8_t> MaskedArt(const Statement& r, std::size_t size, bool cursor) {
  // Points into r.block, which outlives this call.
  const Statement* art = nullptr;
  std::int64_t v = 0, h = 0;
  for (const Statement& s : r.block) {
    const std::string& key = Key(s);
    // A second art block matches neither branch and ends in the error below.
    if (key == "art" && !art) {
      art = &s;
    } else if (key == "hotspot" && cursor) {
      NoBlock(s);
      ExpectArgs(s, 2);
      v = NumberArg(s, 1, 16);
      h = NumberArg(s, 2, 16);
      if (v < 0 || v >= 16 || h < 0 || h >= 16) s.Fail("the hot spot lies outside the cursor");
    } else {
      s.Fail("'" + key + "' is not expected here (" + (cursor ? "art, hotspot" : "art") + ")");
    }
  }
  if (!art) r.Fail("the image is missing: art { ... }");
  // Inverted pixels are accepted for cursors only.
  const std::vector<std::string> rows = Rows(*art, size, size, cursor ? ".Xo*" : ".Xo");
  ByteWriter out;
  // The image plane comes first, then the mask. 'X' sets both bits, 'o' only the mask, '*' only
  // the image and '.' neither. A 32-pixel icon takes 128 + 128 = 256 bytes.
  PackBits(out, rows, "X*");
  PackBits(out, rows, "Xo");
  if (cursor) {
    // The vertical coordinate goes first; without a hotspot line both stay 0.
    out.U16(static_cast<std::uint32_t>(v));
    out.U16(static_cast<std::uint32_t>(h));
  }
  return out.bytes();
}

std::vector<std::uint8_t> Pattern(const Statement& r) {
  // The size test runs first, so block[0] exists when Key reads it.
  if (r.block.size() != 1 || Key(r.block[0]) != "art") r.Fail("a pattern is art { 8 rows }");
  ByteWriter out;
  PackBits(out, Rows(r.block[0], 8, 8, ".X"), "X");
  return out.bytes();
}

// Expects a hexadecimal digit, which Rows has already checked. Setting bit 0x20 lowers the case of
// a letter, so 'B' and 'b' both give 11.
int Hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::vector<std::uint8_t> DeepIcon(const Statement& r, std::size_t size, int depth) {
  if (r.block.size() != 1 || Key(r.block[0]) != "pixels") r.Fail("an icon is pixels { rows }");
  // A 4-bit pixel is one digit and an 8-bit pixel two, so a 32-pixel row has 32 or 64 digits.
  // Either way two digits make one byte: "1F" is written as 0x1F.
  const std::size_t digits = depth == 4 ? 1 : 2;
  const auto rows = Rows(r.block[0], size, size * digits, "0123456789abcdefABCDEF");
  ByteWriter out;
  for (const std::string& row : rows)
    for (std::size_t i = 0; i < row.size(); i += 2)
      out.U8(static_cast<std::uint32_t>(Hex(row[i]) * 16 + Hex(row[i + 1])));
  return out.bytes();
}

// ---- Colours ------------------------------------------------------------------

struct Rgb {
  std::uint16_t r, g, b;
};

// first is the index of the red component: 0 in a bare r g b row, 1 after the word color.
Rgb ColorArgs(const Statement& s, std::size_t first) {
  auto c = [&](std::size_t i) {
    const std::int64_t v = NumberArg(s, i, 16);
    // Without this check the cast would turn -1 into 65535.
    if (v < 0) s.Fail("colour components run from 0 to 65535");
    return static_cast<std::uint16_t>(v);
  };
  // Braces evaluate from left to right, so the first bad component is the one reported.
  return {c(first), c(first + 1), c(first + 2)};
}

// A full-colour pixel pattern: the pattern record, its pixel map, the
// pixels and the colour table, with offsets from the start of the resource.
std::vector<std::uint8_t> PixelPattern(const Statement& r) {
  std::vector<Rgb> colors;
  std::vector<std::string> rows;
  std::vector<std::string> fallback;
  for (const Statement& s : r.block) {
    const std::string& key = Key(s);
    if (key == "colors") {
      if (!s.hasBlock || s.args.size() != 1) s.Fail("colors takes a block of r g b rows");
      for (const Statement& c : s.block) {
        NoBlock(c);
        if (c.args.size() != 3) c.Fail("a colour is r g b");
        // Colours are numbered in the order listed, from 0, and a further colors block adds to the
        // list.
        colors.push_back(ColorArgs(c, 0));
      }
    } else if (key == "pixels") {
      if (!s.hasBlock || s.block.empty()) s.Fail("pixels takes a block of rows");
      // The first row sets the width, so Rows makes the others match it. A first row without
      // arguments gives width 0 and then fails in Rows as not being one word.
      rows = Rows(s, s.block.size(), s.block[0].args.empty() ? 0 : s.block[0].args[0].text.size(),
                  "0123456789abcdefABCDEF");
    } else if (key == "pattern") {
      fallback = Rows(s, 8, 8, ".X");
    } else {
      s.Fail("'" + key + "' is not part of a pixel pattern (colors, pixels, pattern)");
    }
  }
  if (colors.empty() || colors.size() > 16) r.Fail("a pixel pattern needs 1 to 16 colours");
  // Must come before rows[0] is read below.
  if (rows.empty()) r.Fail("the pixels are missing");
  const std::size_t w = rows[0].size(), h = rows.size();
  // w & (w - 1) is zero only for a power of two: 16 & 15 is 0, while 24 & 23 is 16.
  if (w < 8 || w > 64 || (w & (w - 1)) || h < 8 || h > 64 || (h & (h - 1)))
    r.Fail("a pixel pattern is 8, 16, 32 or 64 pixels wide and high");
  for (const std::string& row : rows)
    for (char c : row)
      if (static_cast<std::size_t>(Hex(c)) >= colors.size())
        r.Fail(std::string("pixel '") + c + "' names a colour that is not listed");
  // Picks the smallest of 1, 2 or 4 bits that can number the colours: two colours need 1, three
  // need 2, five need 4. The limit of 16 colours keeps it from going higher.
  int depth = 1;
  while ((std::size_t{1} << depth) < colors.size()) depth *= 2;
  // Rows are rounded up to whole 16-bit words: 8 pixels at 1 bit give 23 / 16 = 1 word, so 2
  // bytes, and 16 pixels at 4 bits give 8 bytes.
  const std::size_t rowBytes = ((w * depth + 15) / 16) * 2;
  if (fallback.empty()) {  // dark pixels become the black dots of the 1-bit form
    // Both sides are at least 8, so this reads the top left 8 by 8 pixels.
    for (std::size_t y = 0; y < 8; ++y) {
      std::string line;
      for (std::size_t x = 0; x < 8; ++x) {
        const Rgb& c = colors[Hex(rows[y % h][x % w])];
        // Weighs the components as 30, 59 and 11 parts of 100 and compares with half scale. Full
        // red gives 19660 and becomes 'X'; full green gives 38665 and becomes '.'.
        line += (c.r * 30 + c.g * 59 + c.b * 11) / 100 < 0x8000 ? 'X' : '.';
      }
      fallback.push_back(line);
    }
  }
  // These sizes must equal the bytes written below, because both offsets rest on them: 2 + 4 + 4 +
  // 4 + 2 + 4 + 8 = 28 for the record. The pixels start at 78; a 16 by 16 pattern of two colours
  // takes 32 bytes, so its table starts at 110.
  constexpr std::uint32_t kRecordSize = 28, kMapSize = 50;
  const std::uint32_t dataOffset = kRecordSize + kMapSize;
  const std::uint32_t tableOffset = dataOffset + static_cast<std::uint32_t>(rowBytes * h);
  ByteWriter out;
  out.U16(1);  // full-colour pattern
  out.U32(kRecordSize);
  out.U32(dataOffset);
  out.U32(0);
  out.U16(0xFFFF);
  out.U32(0);
  PackBits(out, fallback, "X");
  out.U32(0);  // the pixel map: base address, row bytes, bounds
  // The high bit marks a pixel map rather than a 1-bit bitmap. It cannot clash with the row size,
  // which is at most 32 bytes.
  out.U16(static_cast<std::uint32_t>(rowBytes) | 0x8000);
  // The bounds are top, left, bottom, right, hence height before width.
  out.U16(0);
  out.U16(0);
  out.U16(static_cast<std::uint32_t>(h));
  out.U16(static_cast<std::uint32_t>(w));
  out.U16(0);  // version, pack type, pack size
  out.U16(0);
  out.U32(0);
  out.U32(72u << 16);  // 72 dpi
  out.U32(72u << 16);
  out.U16(0);  // chunky pixels
  out.U16(static_cast<std::uint32_t>(depth));
  out.U16(1);
  out.U16(static_cast<std::uint32_t>(depth));
  out.U32(0);
  out.U32(tableOffset);
  out.U32(0);
  for (const std::string& row : rows) {
    // Starts from zero because pixels are or-ed in, and the padding at the row's end stays zero.
    std::vector<std::uint8_t> line(rowBytes, 0);
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t bit = x * depth;
      // Leftmost pixels take the high bits. At depth 2, pixel 1 starts at bit 2 and shifts by 8 -
      // 2 - 2 = 4, so value 3 sets 0x30. Depths 1, 2 and 4 divide 8, so a pixel never crosses a
      // byte.
      line[bit / 8] |= static_cast<std::uint8_t>(Hex(row[x]) << (8 - depth - bit % 8));
    }
    out.Append(line);
  }
  out.U32(0);  // colour table: seed, flags, size - 1, entries
  out.U16(0);
  // The table stores its last index, not its count: two colours write 1.
  out.U16(static_cast<std::uint32_t>(colors.size() - 1));
  for (std::size_t i = 0; i < colors.size(); ++i) {
    out.U16(static_cast<std::uint32_t>(i));
    out.U16(colors[i].r);
    out.U16(colors[i].g);
    out.U16(colors[i].b);
  }
  return out.bytes();
}

// A palette: i16 count and 14 reserved bytes; per colour r, g, b, usage,
// tolerance and 6 reserved bytes.
std::vector<std::uint8_t> Palette(const Statement& r) {
  ByteWriter entries;
  int count = 0;
  for (const Statement& s : r.block) {
    NoBlock(s);
    if (Key(s) != "color") s.Fail("a palette holds 'color r g b' rows");
    const Rgb c = ColorArgs(s, 1);
    std::int64_t usage = 0, tolerance = 0;
    // Options follow the keyword and three components as pairs of name and value; a repeated
    // option replaces the earlier value.
    for (std::size_t i = 4; i < s.args.size(); i += 2) {
      const std::string& k = s.args[i].text;
      if (k != "usage" && k != "tolerance")
        s.Fail("'" + k + "' is not a colour option", s.args[i].line);
      (k == "usage" ? usage : tolerance) = NumberArg(s, i + 1, 16);
    }
    entries.U16(c.r);
    entries.U16(c.g);
    entries.U16(c.b);
    entries.U16(static_cast<std::uint32_t>(usage));
    entries.U16(static_cast<std::uint32_t>(tolerance));
    // Brings the entry to 10 + 6 = 16 bytes, the same size as the header.
    entries.Zeros(6);
    ++count;
  }
  ByteWriter out;
  out.U16(static_cast<std::uint32_t>(count));
  out.Zeros(14);
  out.Append(entries.bytes());
  return out.bytes();
}

// ---- Program records --------------------------------------------------------

std::vector<std::uint8_t> HintList(const Statement& r) {
  ByteWriter entries;
  int count = 0;
  for (const Statement& s : r.block) {
    NoBlock(s);
    if (Key(s) != "hint") s.Fail("a hint list holds 'hint id flag \"texts\"...' rows");
    // The keyword counts as an argument, so 3 means no texts and 8 means five.
    if (s.args.size() < 3 || s.args.size() > 8)
      s.Fail("hint takes an id, a flag and up to five texts");
    entries.U16(static_cast<std::uint32_t>(NumberArg(s, 1, 16)));
    entries.U16(static_cast<std::uint32_t>(NumberArg(s, 2, 16)));
    // Writes five strings whatever was given, with empty ones for missing texts, so every entry
    // has the same sequence of fields.
    for (std::size_t i = 3; i < 8; ++i) {
      if (i < s.args.size() && s.args[i].kind != TokenKind::kString)
        s.Fail("hint texts are quoted", s.args[i].line);
      PascalString(s, entries, i < s.args.size() ? s.args[i].text : std::string());
    }
    ++count;
  }
  ByteWriter out;
  out.U16(static_cast<std::uint32_t>(count));
  out.Append(entries.bytes());
  return out.bytes();
}

std::vector<std::uint8_t> MenuTemplate(const Statement& r) {
  // The order here is the order in the payload. The first six fields are 16-bit and the last two
  // 8-bit; the range check and the writing below both rely on that split at index 6.
  static const char* const kFields[] = {"count",  "columns", "first-item",   "first-command",
                                        "height", "width",   "show-current", "spare"};
  // A field left out of the block is written as 0.
  std::int64_t values[8] = {};
  std::string className;
  for (const Statement& s : r.block) {
    NoBlock(s);
    const std::string& key = Key(s);
    if (key == "class") {
      className = Texts(s, 1);
      continue;
    }
    auto it = std::find(std::begin(kFields), std::end(kFields), key);
    if (it == std::end(kFields)) s.Fail("'" + key + "' is not a field of a cell-grid template");
    ExpectArgs(s, 1);
    const auto i = static_cast<std::size_t>(it - std::begin(kFields));
    values[i] = NumberArg(s, 1, i < 6 ? 16 : 8);
  }
  ByteWriter out;
  for (int i = 0; i < 6; ++i) out.U16(static_cast<std::uint32_t>(values[i]));
  out.U8(static_cast<std::uint32_t>(values[6]));
  out.U8(static_cast<std::uint32_t>(values[7]));
  PascalString(r, out, className);
  return out.bytes();
}

std::vector<std::uint8_t> ViewTemplate(const Statement& r, CompileContext& ctx) {
  if (r.block.size() != 1 || Key(r.block[0]) != "view")
    r.Fail("a view template holds one root view");
  ByteWriter out;
  out.U16(1);  // template format
  EmitView(r.block[0], out, ctx);
  return out.bytes();
}

}  // namespace

std::vector<std::uint8_t> CompileBody(tb::ResType type, tb::ResID id, const Statement& r,
                                      bool generic, CompileContext& ctx) {
  // The flag lets a type that has a form be written as plain fields instead.
  if (!generic) {
    // All four characters of a type count, the space included: 'STR ' holds one text and 'STR#' a
    // list.
    switch (type) {
      case MakeResType("STR#"):
        return StringList(r);
      case MakeResType("STR "):
        return SingleString(r);
      case MakeResType("MENU"):
        return Menu(r, false, id);
      case MakeResType("CMNU"):
        return Menu(r, true, id);
      case MakeResType("MBAR"):
        return MenuBar(r);
      case MakeResType("CURS"):
        return MaskedArt(r, 16, true);
      case MakeResType("ICN#"):
        return MaskedArt(r, 32, false);
      case MakeResType("ics#"):
        return MaskedArt(r, 16, false);
      case MakeResType("PAT "):
        return Pattern(r);
      case MakeResType("icl4"):
        return DeepIcon(r, 32, 4);
      case MakeResType("ics4"):
        return DeepIcon(r, 16, 4);
      case MakeResType("icl8"):
        return DeepIcon(r, 32, 8);
      case MakeResType("ics8"):
        return DeepIcon(r, 16, 8);
      case MakeResType("ppat"):
        return PixelPattern(r);
      case MakeResType("pltt"):
        return Palette(r);
      case MakeResType("HLS#"):
        return HintList(r);
      case MakeResType("NMtd"):
        return MenuTemplate(r);
      case MakeResType("View"):
        return ViewTemplate(r, ctx);
      default:
        break;
    }
  }
  // Reached by generic resources and by types without a case above.
  ByteWriter out;
  EmitFields(r.block, out, ctx);
  return out.bytes();
}

}  // namespace rescomp

/*
 * Writes the generic fields of a resource body as big-endian bytes. EmitField picks the writer by
 * the statement's first word, and the block forms call back through EmitFields, so lists, sized
 * blocks and views nest freely. Input errors go to the statement's Fail, and the code after each
 * check relies on Fail not returning. Some forms write straight into the caller's ByteWriter while
 * others build in one of their own, which decides where `align` counts from and whether lengths
 * are known before they are written.
 */
#include "platform/resources/rescomp/emitter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace rescomp {

namespace {

// Signed and unsigned names share a bit count, because Number accepts both ranges and the bytes
// written are the same.
const std::map<std::string, int>& WidthNames() {
  static const std::map<std::string, int> widths = {{"i8", 8},   {"u8", 8},   {"i16", 16},
                                                    {"u16", 16}, {"i32", 32}, {"u32", 32}};
  return widths;
}

// Keeps the low bits of `v`, so negatives come out in two's complement: -1 at 16 bits is FF FF.
// Nothing is range-checked here; callers do that first.
void WriteWidth(ByteWriter& out, int bits, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  if (bits == 8)
    out.U8(u);
  else if (bits == 16)
    out.U16(u);
  else
    out.U32(u);
}

// Answers the width in bits named by argument i. The index is checked first, since the lines after
// it read the token.
int WidthArg(const Statement& s, std::size_t i) {
  if (i >= s.args.size()) s.Fail("'" + s.args[0].text + "' needs a width (i8 ... u32)");
  auto it = WidthNames().find(s.args[i].text);
  if (s.args[i].kind != TokenKind::kWord || it == WidthNames().end())
    s.Fail("'" + s.args[i].text + "' is not a width (i8, u8, i16, u16, i32, u32)", s.args[i].line);
  return it->second;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `pending` is -1 between bytes, or holds the high digit of an unfinished one. The caller keeps it
// from word to word, so a byte may be split: `4F 2 A` gives 4F 2A.
void EmitHexWord(const Statement& s, const Token& t, std::vector<std::uint8_t>& out, int& pending) {
  if (t.kind != TokenKind::kWord) s.Fail("hex takes hexadecimal digits", t.line);
  for (char c : t.text) {
    const int v = HexValue(c);
    if (v < 0) s.Fail(std::string("'") + c + "' is not a hexadecimal digit", t.line);
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(pending * 16 + v));
      pending = -1;
    }
  }
}

// Digits on the statement's own line come first, then the block's rows, as one run. An odd digit
// at the end of a row is completed by the next row; only the total must be even. Nothing reaches
// `out` until all digits have passed.
void EmitHex(const Statement& s, ByteWriter& out) {
  std::vector<std::uint8_t> bytes;
  int pending = -1;
  for (std::size_t i = 1; i < s.args.size(); ++i) EmitHexWord(s, s.args[i], bytes, pending);
  for (const Statement& row : s.block) {
    NoBlock(row);
    for (const Token& t : row.args) EmitHexWord(row, t, bytes, pending);
  }
  if (pending >= 0) s.Fail("hex ends with half a byte");
  out.Append(bytes);
}

void EmitFile(const Statement& s, ByteWriter& out, CompileContext& ctx) {
  if (s.args.size() < 2 || s.args[1].kind != TokenKind::kString) s.Fail("file takes a quoted path");
  // A length of -1 means up to the end of the file.
  std::int64_t offset = 0, length = -1;
  // Options come as word and number pairs in either order, hence the step of 2. NumberArg raises
  // when the last word has no number, and a repeated option overrides the earlier one.
  for (std::size_t i = 2; i < s.args.size(); i += 2) {
    const std::string& key = s.args[i].text;
    if (key != "offset" && key != "length")
      s.Fail("'" + key + "' is not an option of file (offset, length)", s.args[i].line);
    const std::int64_t v = NumberArg(s, i + 1, 32);
    if (v < 0) s.Fail(key + " must not be negative", s.args[i].line);
    (key == "offset" ? offset : length) = v;
  }
  // An absolute path in the source replaces `baseDir` altogether, as the path operator does.
  const std::filesystem::path path = ctx.baseDir / s.args[1].text;
  std::ifstream in(path, std::ios::binary);
  if (!in) s.Fail("cannot read '" + path.string() + "'");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) s.Fail("cannot read '" + path.string() + "'");
  if (ctx.included) ctx.included->insert(path);
  // This must precede the subtraction, which would wrap around for an offset past the end. With a
  // 10-byte file and offset 4, 6 bytes are left: no length takes all 6, and length 7 raises. An
  // offset equal to the size gives no bytes.
  if (static_cast<std::uint64_t>(offset) > bytes.size())
    s.Fail("offset lies past the end of '" + path.string() + "'");
  const std::size_t left = bytes.size() - static_cast<std::size_t>(offset);
  if (length >= 0 && static_cast<std::uint64_t>(length) > left)
    s.Fail("'" + path.string() + "' is shorter than the length asked for");
  const std::size_t n = length >= 0 ? static_cast<std::size_t>(length) : left;
  out.Append(std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + n));
}

void EmitList(const Statement& s, ByteWriter& out, CompileContext& ctx) {
  ExpectArgs(s, 1);
  const int bits = WidthArg(s, 1);
  if (!s.hasBlock) s.Fail("list needs a block of items");
  // The count is known only after the items are written, so a zero holds its place. It is
  // remembered as an index because the buffer may move as it grows. Items go directly into `out`,
  // so `align` inside an item counts from the start of the enclosing writer, not from the item.
  const std::size_t countAt = out.size();
  WriteWidth(out, bits, 0);
  std::int64_t count = 0;
  for (const Statement& item : s.block) {
    if (item.args.size() != 1 || item.args[0].text != "item" || !item.hasBlock)
      item.Fail("a list holds 'item { ... }' statements only");
    EmitFields(item.block, out, ctx);
    ++count;
  }
  // The count is stored unsigned even for i8 and i16: 255 items fit 8 bits, 256 do not. The 32-bit
  // widths skip the test.
  if (bits < 32 && count >= (std::int64_t{1} << bits))
    s.Fail("too many items for the count's width");
  if (bits == 8)
    out.bytes()[countAt] = static_cast<std::uint8_t>(count);
  else if (bits == 16)
    out.Put16At(countAt, static_cast<std::uint32_t>(count));
  else
    out.Put32At(countAt, static_cast<std::uint32_t>(count));
}

void EmitSized(const Statement& s, ByteWriter& out, CompileContext& ctx) {
  ExpectArgs(s, 1);
  const int bits = WidthArg(s, 1);
  if (!s.hasBlock) s.Fail("sized needs a block of fields");
  // The fields get a writer of their own, so their length is known before it is written and
  // `align` counts from the block's start. `sized u16 { u8 1; align 4 }`, taken as two fields,
  // gives 00 04, then 01 00 00 00.
  ByteWriter inner;
  EmitFields(s.block, inner, ctx);
  if (bits < 32 && inner.size() >= (std::size_t{1} << bits)) s.Fail("too many bytes for the width");
  WriteWidth(out, bits, static_cast<std::int64_t>(inner.size()));
  out.Append(inner.bytes());
}

}  // namespace

// Parses into 64 bits and checks the width last, so one routine serves all widths. Quoted codes
// are packed first character highest: 'AB' is 0x4142, which fits 16 bits, while a four-character
// code needs 32.
std::int64_t Number(const Statement& s, const Token& t, int bits) {
  std::int64_t v = 0;
  if (t.kind == TokenKind::kCode) {
    if (t.text.size() != 1 && t.text.size() != 2 && t.text.size() != 4)
      s.Fail("a quoted code has 1, 2 or 4 characters", t.line);
    for (char c : t.text) v = (v << 8) | static_cast<std::uint8_t>(c);
  } else if (t.kind == TokenKind::kWord) {
    const std::string& w = t.text;
    // The sign is taken off before looking for 0x, so -0x10 is read as -16.
    const bool negative = !w.empty() && w[0] == '-';
    const std::string digits = negative ? w.substr(1) : w;
    const bool hex =
        digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const std::string body = hex ? digits.substr(2) : digits;
    if (body.empty() || body.size() > 16) s.Fail("'" + w + "' is not a number", t.line);
    for (char c : body) {
      const int d = HexValue(c);
      // HexValue also knows the letters, so decimal numbers must turn away digits above 9
      // themselves.
      if (d < 0 || (!hex && d > 9)) s.Fail("'" + w + "' is not a number", t.line);
      v = v * (hex ? 16 : 10) + d;
      // Checked after each digit, so `v` is at most 2^40 before the next multiplication and cannot
      // overflow 64 bits, even with 16 hexadecimal digits.
      if (v > (std::int64_t{1} << 40)) s.Fail("'" + w + "' is out of range", t.line);
    }
    if (negative) v = -v;
  } else {
    s.Fail("a number was expected, not a text", t.line);
  }
  // The range joins the signed and unsigned readings of the width: for 8 bits, -128 to 255. A
  // field named u8 therefore takes -1 and writes FF.
  const std::int64_t lo = -(std::int64_t{1} << (bits - 1));
  const std::int64_t hi = (std::int64_t{1} << bits) - 1;
  if (v < lo || v > hi)
    s.Fail("'" + t.text + "' does not fit " + std::to_string(bits) + " bits", t.line);
  return v;
}

std::int64_t NumberArg(const Statement& s, std::size_t i, int bits) {
  if (i >= s.args.size()) s.Fail("'" + s.args[0].text + "' needs more numbers");
  return Number(s, s.args[i], bits);
}

std::string Texts(const Statement& s, std::size_t from) {
  if (from >= s.args.size()) s.Fail("a quoted text was expected");
  std::string text;
  for (std::size_t i = from; i < s.args.size(); ++i) {
    if (s.args[i].kind != TokenKind::kString)
      s.Fail("'" + s.args[i].text + "': a quoted text was expected", s.args[i].line);
    text += s.args[i].text;
  }
  return text;
}

// The length goes into a single byte ahead of the text, hence the limit of 255. No terminator or
// padding follows; callers add what their layout needs.
void PascalString(const Statement& s, ByteWriter& out, const std::string& text) {
  if (text.size() > 255) s.Fail("text of " + std::to_string(text.size()) + " bytes; at most 255");
  out.U8(static_cast<std::uint32_t>(text.size()));
  out.Append(text);
}

void ExpectArgs(const Statement& s, std::size_t n) {
  // args[0] is the keyword itself, so `n` values make n + 1 arguments.
  if (s.args.size() != n + 1)
    s.Fail("'" + s.args[0].text + "' takes " + std::to_string(n) + " value(s)");
}

void NoBlock(const Statement& s) {
  if (s.hasBlock) s.Fail("unexpected block");
}

void EmitField(const Statement& s, ByteWriter& out, CompileContext& ctx) {
  if (s.args.empty()) s.Fail("a block without a statement");
  if (s.args[0].kind != TokenKind::kWord) s.Fail("a field keyword was expected");
  const std::string& key = s.args[0].text;
  // These four may carry a block and check it themselves, so they must be dispatched before
  // NoBlock rejects blocks for the other fields.
  if (key == "list") return EmitList(s, out, ctx);
  if (key == "sized") return EmitSized(s, out, ctx);
  if (key == "view") return EmitView(s, out, ctx);
  if (key == "hex") return EmitHex(s, out);
  NoBlock(s);
  if (auto it = WidthNames().find(key); it != WidthNames().end()) {
    if (s.args.size() < 2) s.Fail("'" + key + "' needs at least one value");
    for (std::size_t i = 1; i < s.args.size(); ++i)
      WriteWidth(out, it->second, Number(s, s.args[i], it->second));
  } else if (key == "rect" || key == "point") {
    const std::size_t n = key == "rect" ? 4 : 2;
    ExpectArgs(s, n);
    for (std::size_t i = 1; i <= n; ++i) out.U16(static_cast<std::uint32_t>(NumberArg(s, i, 16)));
  } else if (key == "fixed") {
    ExpectArgs(s, 1);
    // strtod reports a range error only through errno and never clears it, so an old value would
    // fail a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.args[1].text.c_str(), &end);
    // The negated comparison also turns away NaN, for which both tests are false, and `*end`
    // catches trailing characters. 1.5 becomes 98304, written 00 01 80 00.
    if (s.args[1].kind != TokenKind::kWord || *end || errno || !(v >= -32768.0 && v < 32768.0))
      s.Fail("'" + s.args[1].text + "' is not a 16.16 fixed-point number");
    out.U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0))));
  } else if (key == "pstring") {
    PascalString(s, out, Texts(s, 1));
  } else if (key == "pfield") {
    const std::int64_t size = NumberArg(s, 1, 16);
    const std::string text = Texts(s, 2);
    // The size counts the length byte, so a field of 256 holds the longest text of 255. "ab" in a
    // field of 8 is 02, the two characters and 5 zeros.
    if (size < 1 || size > 256) s.Fail("a pfield holds 1 to 256 bytes");
    if (text.size() + 1 > static_cast<std::size_t>(size))
      s.Fail("text longer than its field of " + std::to_string(size) + " bytes");
    PascalString(s, out, text);
    out.Zeros(static_cast<std::size_t>(size) - text.size() - 1);
  } else if (key == "cstring" || key == "chars") {
    const std::string text = Texts(s, 1);
    // A reader of a C string would stop at an inner zero; `chars` has no terminator and may hold
    // one.
    if (key == "cstring" && text.find('\0') != std::string::npos)
      s.Fail("a C string cannot hold a zero byte");
    out.Append(text);
    if (key == "cstring") out.U8(0);
  } else if (key == "pad" || key == "align") {
    ExpectArgs(s, 1);
    const std::int64_t n = NumberArg(s, 1, 16);
    // Zero is allowed for `pad`, which then writes nothing, but an alignment of zero has no
    // meaning.
    if (n < 0 || (key == "align" && n == 0)) s.Fail("'" + key + "' needs a positive number");
    if (key == "pad")
      out.Zeros(static_cast<std::size_t>(n));
    else
      out.Align(static_cast<std::size_t>(n));
  } else if (key == "file") {
    EmitFile(s, out, ctx);
  } else {
    s.Fail("unknown field '" + key + "'");
  }
}

void EmitFields(const std::vector<Statement>& block, ByteWriter& out, CompileContext& ctx) {
  for (const Statement& s : block) EmitField(s, out, ctx);
}

// A view record:
//   pstring class name, aligned to 2
//   u32 signature, u32 identifier, i16 top, left, bottom, right, i32 user value
//   u16 length of the class's own fields, the fields, aligned to 2
//   i16 subview count, the subview records
void EmitView(const Statement& s, ByteWriter& out, CompileContext& ctx) {
  if (s.args.size() != 2 || s.args[1].kind != TokenKind::kString)
    s.Fail("view takes its class name as a quoted text");
  if (!s.hasBlock) s.Fail("view needs a block");
  std::uint32_t signature = 0, identifier = 0, user = 0;
  std::int64_t extent[4] = {0, 0, 0, 0};
  // The record stores fields before subviews, each behind a length or count, while the source may
  // give them in any order. Both are collected apart and joined at the end.
  ByteWriter fields, subviews;
  int subviewCount = 0;
  bool hasFields = false;
  for (const Statement& f : s.block) {
    // A statement without arguments gets an empty key, which matches no branch and so ends in an
    // error instead of reading a missing token.
    const std::string key = f.args.empty() ? std::string() : f.args[0].text;
    if (key == "view") {
      // Nested views recurse into the shared `subviews` writer, one complete record after another
      // in source order.
      EmitView(f, subviews, ctx);
      ++subviewCount;
      continue;
    }
    if (key == "fields") {
      if (hasFields) f.Fail("a view has one fields block");
      if (f.args.size() != 1 || !f.hasBlock) f.Fail("fields takes a block");
      EmitFields(f.block, fields, ctx);
      hasFields = true;
      continue;
    }
    NoBlock(f);
    if (key == "signature" || key == "id") {
      ExpectArgs(f, 1);
      (key == "id" ? identifier : signature) = static_cast<std::uint32_t>(NumberArg(f, 1, 32));
    } else if (key == "extent") {
      ExpectArgs(f, 4);
      for (int i = 0; i < 4; ++i) extent[i] = NumberArg(f, i + 1, 16);
    } else if (key == "user") {
      ExpectArgs(f, 1);
      user = static_cast<std::uint32_t>(NumberArg(f, 1, 32));
    } else {
      f.Fail("'" + key + "' is not part of a view (signature, id, extent, user, fields, view)");
    }
  }
  // The length is a u16 and the subview count a signed i16, so both are checked before anything of
  // this view is written.
  if (fields.size() > 0xFFFF) s.Fail("a view's fields are longer than 65535 bytes");
  if (subviewCount > 0x7FFF) s.Fail("too many subviews");
  PascalString(s, out, s.args[1].text);
  out.Align(2);
  out.U32(signature);
  out.U32(identifier);
  for (std::int64_t e : extent) out.U16(static_cast<std::uint32_t>(e));
  out.U32(user);
  // The length leaves out the padding: 3 bytes of fields store a length of 3 and are followed by
  // one zero.
  out.U16(static_cast<std::uint32_t>(fields.size()));
  out.Append(fields.bytes());
  // From here `out` has an even size, and the count keeps it so. The subviews, aligned within
  // their own writer, therefore stay aligned once appended.
  out.Align(2);
  out.U16(static_cast<std::uint32_t>(subviewCount));
  out.Append(subviews.bytes());
}

}  // namespace rescomp

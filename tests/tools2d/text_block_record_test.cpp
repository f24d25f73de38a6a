// The text block record in the element stream: its 264-byte layout, the
// extra data of a two-run block byte for byte, blocks read back in this and
// the other byte order (made here from the test's own field table), damaged
// extra data refused without a leak, and copies that own their text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/reading_flags.h"
#include "platform/failures/failures.h"
#include "tests/tools2d/text_block_test_support.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Field;
using tools_test::Replay;

// Builds a text block of two runs, has the tool write it out, and then compares, alters or
// re-reads the bytes. TwoRuns makes the shared sample, Stream captures what WriteElement puts out
// for it, and Read feeds bytes to the handler and returns the failure code. StoredNumbers walks a
// captured stream to find its numbers, and BlockInOtherOrder reverses them as input for a
// foreign-order read. A stream is a 4-byte size word, the 264-byte record, then the rectangle,
// text, style record, style table and the header's extra data.
class TextBlockRecordTest : public TextBlockTest {
 protected:
  // The first run covers characters 0 to 2, the return included, and the second starts at 3 with
  // 'C'. The expected run entries and the damage offsets below rest on this split and on the
  // text's five characters.
  tb::Handle& TwoRuns() {
    tb::Handle& h = MakeBlock({0, 0}, {0, 3}, "Ab\rCd",
                              {{0, tb::geneva, 12, 0, kRed}, {3, tb::courier, 24, 1, kBlue}});
    ElementHeader(h)->layer = 3;
    ElementHeader(h)->fillPattern = 2;
    // The justification is held twice, in the element record and in the text record. Both are set
    // here, and the read-back test expects -1 in both.
    TextBlockRecord(h)->justification = -1;
    tb::TESetAlignment(-1, TextBlockTextRecord(h));
    return h;
  }
  Bytes Stream(tb::Handle h) {
    return Capture([&](std::int16_t f) { Text().WriteElement(f, h); });
  }
  // Reads one element from the bytes; the failure code, 0 when none.
  std::int16_t Read(const Bytes& bytes, tb::Handle& out, bool foreign = false) {
    // The flag is set for each read, to 0 as well, and cleared once CatchFailure has returned, so
    // a refused read leaves no foreign-order state for the next one.
    ForeignByteOrderFlag = foreign ? 1 : 0;
    const std::int16_t code = tb::CatchFailure(
        [&] { Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &out); }); });
    ClearReadingFlags();
    if (out) Own(out);
    return code;
  }
};

// Where the numbers of a stored two-run block lie, as (offset, width): the
// header, the record's own fields, then its extra data.
std::vector<std::pair<std::size_t, std::size_t>> StoredNumbers(const Bytes& stream) {
  // The stream must be in this machine's order, because the text, style and table lengths are read
  // from it to find where the next part begins.
  std::vector<std::pair<std::size_t, std::size_t>> f = {{0, 4}};
  const std::size_t r = 4;  // the record after its size word
  for (auto [o, w] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 4}, {4, 8}, {12, 8}, {20, 8}, {28, 8}, {38, 2}, {48, 2}})
    f.push_back({r + o, w});
  for (std::size_t o = 86; o < 110; o += 2) f.push_back({r + o, 2});
  // Seven points of 18 bytes: two 8-byte coordinates, then two bytes left alone. The last four are
  // the frame corners, so corner 1 begins at 110 + 18 * 3 = 164.
  for (std::size_t v = 0; v < 7; ++v) {
    f.push_back({r + 110 + 18 * v, 8});
    f.push_back({r + 118 + 18 * v, 8});
  }
  // The text record word at 256 is left out because it is not converted, and 262 and 263 because
  // single bytes have no order.
  for (auto [o, w] :
       std::vector<std::pair<std::size_t, std::size_t>>{{236, 4}, {240, 8}, {248, 8}, {260, 2}})
    f.push_back({r + o, w});
  // For the two-run sample x moves from 268 (rectangle) to 276 (text length), 285 (style length,
  // after five bytes of text), 289 (style record), 321 (table length), 325 (table) and 361 (last
  // length).
  std::size_t x = r + 264;
  for (int i = 0; i < 4; ++i, x += 2) f.push_back({x, 2});  // rectangle
  const std::size_t text = Field<std::int32_t>(stream, x);
  f.push_back({x, 4});
  x += 4 + text;
  const std::int32_t styleLength = Field<std::int32_t>(stream, x);
  f.push_back({x, 4});
  x += 4;
  const std::int16_t entries = Field<std::int16_t>(stream, x);
  f.push_back({x, 2});
  f.push_back({x + 2, 2});
  // The other 4-byte words of the 20-byte head, at 4, 8 and 16, are stored as zero and read the
  // same in both orders, so they need no entry.
  f.push_back({x + 12, 4});
  for (std::int16_t i = 0; i < entries; ++i) {
    f.push_back({x + 20 + 4 * std::size_t(i), 2});
    f.push_back({x + 22 + 4 * std::size_t(i), 2});
  }
  x += std::size_t(styleLength);
  const std::int32_t tableLength = Field<std::int32_t>(stream, x);
  f.push_back({x, 4});
  x += 4;
  // Offsets 8 and 9 of an 18-byte entry are single bytes, the face and a zero, and are skipped.
  // The colour is the three 2-byte parts from 12 on.
  for (std::int32_t e = 0; e < tableLength / 18; ++e, x += 18)
    for (std::size_t o : {0, 2, 4, 6, 10, 12, 14, 16}) f.push_back({x + o, 2});
  f.push_back({x, 4});  // the header's extra data length
  return f;
}

Bytes BlockInOtherOrder(const Bytes& host) {
  Bytes out = host;
  // The positions come from host and not from out, whose lengths are useless once reversed: 5
  // becomes 0x05000000. No range may be listed twice, since a second reversal would undo the
  // first.
  for (auto [at, width] : StoredNumbers(host))
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  return out;
}

TEST_F(TextBlockRecordTest, RecordHasItsExactLayout) {
  tb::Handle& h = TwoRuns();
  ASSERT_EQ(tb::GetHandleSize(h), 264);
  // The count passed in has no effect on the size, unlike the length of an element that grows with
  // its points.
  EXPECT_EQ(Text().ElementHandleSize(0), 264);
  EXPECT_EQ(Text().ElementHandleSize(9), 264);
  const Bytes b(tb::Deref(h), tb::Deref(h) + 264);
  EXPECT_EQ(Field<std::int16_t>(b, 38), 2);
  EXPECT_EQ(Field<double>(b, 110), 0.0);
  // 136 is 110 + 18 + 8, the second coordinate of the second point, which TwoRuns sets to 3.
  EXPECT_EQ(Field<double>(b, 136), 3.0);
  EXPECT_EQ(Field<std::uint32_t>(b, 256), TextBlockTextRecord(h).id);
  EXPECT_EQ(Field<std::int16_t>(b, 260), -1);
  EXPECT_EQ(b[262], 0);
  // Corner 2 is the width point, corner 4 lies a frame height from corner 1.
  EXPECT_EQ(Field<double>(b, 182), Field<double>(b, 128));
  EXPECT_EQ(Field<double>(b, 190), Field<double>(b, 136));
  // Corner 1 starts at 164 and corner 4 at 218, so the hypotenuse of the two differences is the
  // length of that side however the frame is turned.
  EXPECT_NEAR(std::hypot(Field<double>(b, 218) - Field<double>(b, 164),
                         Field<double>(b, 226) - Field<double>(b, 172)),
              Field<double>(b, 240), 1e-12);
  // Valid at 264 bytes whatever the count; refused at another size.
  ElementHeader(h)->pointCount = 5;
  EXPECT_TRUE(Text().IsValidElement(h));
  ElementHeader(h)->pointCount = 2;
  tb::Handle small = tb::NewHandleClear(263);
  EXPECT_FALSE(Text().IsValidElement(small));
  tb::DisposeHandle(small);
}

TEST_F(TextBlockRecordTest, TwoRunBlockWritesItsExtraDataByteForByte) {
  tb::Handle& h = TwoRuns();
  const Bytes s = Stream(h);
  const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
  const tb::Handle table = tb::DerefAs<tb::TEStyleRec>(te->hStyle)->styleTab;
  // Heights and ascents are taken from the live style table because they depend on the fonts.
  // Apart from these and the view rectangle, the expected bytes are constants.
  const tb::STElement* st = tb::DerefAs<tb::STElement>(table);

  Bytes want;
  // Appends a value's bytes in this machine's order. The argument's type sets the field width,
  // hence the explicit casts in the calls.
  auto put = [&](auto value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    want.insert(want.end(), p, p + sizeof value);
  };
  for (std::int16_t v :
       {te->viewRect.top, te->viewRect.left, te->viewRect.bottom, te->viewRect.right})
    put(v);
  put(std::int32_t{5});
  for (char c : std::string("Ab\rCd")) put(static_cast<std::uint8_t>(c));
  put(std::int32_t{20 + 4 * 3});
  put(std::int16_t{3});  // two runs and the entry ending them
  put(std::int16_t{2});
  put(std::uint32_t{0});
  put(std::uint32_t{0});
  put(std::int32_t{0});
  put(std::uint32_t{0});
  // Pairs of first character and style index. The closing entry starts at 6, one past the text
  // length of 5.
  for (std::int16_t v : {0, 0, 3, 1, 6, 0}) put(v);
  put(std::int32_t{36});
  const std::int16_t sizes[2] = {12, 24}, fonts[2] = {tb::geneva, tb::courier};
  const std::uint8_t faces[2] = {0, 1};
  const tb::RGBColor colours[2] = {kRed, kBlue};
  // Each pass adds 2 + 2 + 2 + 2 + 1 + 1 + 2 + 6 = 18 bytes, which makes up the length of 36 just
  // written.
  for (int i = 0; i < 2; ++i) {
    put(std::int16_t{1});
    put(st[i].stHeight);
    put(st[i].stAscent);
    put(fonts[i]);
    put(faces[i]);
    put(std::uint8_t{0});
    put(sizes[i]);
    put(colours[i]);
  }
  put(std::int32_t{0});  // no extra-data block
  // The expected part is 8 + 4 + 5 + 4 + 32 + 4 + 36 + 4 = 97 bytes, so the stream has 365.
  // Asserted, so that a wrong size stops the test before the slice from 268.
  ASSERT_EQ(s.size(), 4 + 264 + want.size());
  EXPECT_EQ(Bytes(s.begin() + 268, s.end()), want);
  // The line heights are the fonts' own.
  EXPECT_GT(st[1].stHeight, st[0].stHeight);
}

TEST_F(TextBlockRecordTest, BlocksReadBackInEitherByteOrder) {
  tb::Handle& h = TwoRuns();
  const Bytes host = Stream(h);
  const Bytes other = BlockInOtherOrder(host);
  ASSERT_NE(other, host);
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other order" : "this order");
    tb::Handle read;
    ASSERT_EQ(Read(foreign ? other : host, read, foreign), 0);
    ASSERT_TRUE(read);
    // The stream still carries the source's text record id at 256. The reader has to put a record
    // of its own there, or the two blocks would share one text.
    ASSERT_NE(TextBlockTextRecord(read), TextBlockTextRecord(h));
    EXPECT_EQ(TextOf(read), "Ab\rCd");
    EXPECT_EQ(RunsOf(read), RunsOf(h));
    const TextBlockElement a = *TextBlockRecord(h);
    const TextBlockElement b = *TextBlockRecord(read);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Corner(read, i), Corner(h, i)) << i;
    }
    EXPECT_EQ(double(b.frameHeight), double(a.frameHeight));
    EXPECT_EQ(double(b.frameWidth), double(a.frameWidth));
    EXPECT_EQ(std::int16_t(b.justification), -1);
    EXPECT_EQ(tb::TERecOf(TextBlockTextRecord(read))->just, -1);
    EXPECT_EQ(std::int16_t(b.header.layer), 3);
    EXPECT_EQ(std::int16_t(b.header.fillPattern), 2);
    const tb::Rect ra = tb::TERecOf(TextBlockTextRecord(h))->viewRect;
    const tb::Rect rb = tb::TERecOf(TextBlockTextRecord(read))->viewRect;
    EXPECT_EQ(rb, ra);
    // Laid out again, the block keeps its frame.
    Text().ComputeElementBounds(read);
    EXPECT_EQ(double(TextBlockRecord(read)->frameHeight), double(a.frameHeight));
  }
}

TEST_F(TextBlockRecordTest, BlockWithoutStyleDataReadsWithItsText) {
  tb::Handle& h = TwoRuns();
  Bytes s = Stream(h);
  // The same text with no style record and no style table.
  const std::size_t at = 4 + 264 + 8 + 4 + 5;
  Bytes cut(s.begin(), s.begin() + std::ptrdiff_t(at));
  // The cut falls at 285, right after the text. The three zero lengths that follow are those of
  // the style record, the style table and the header's extra data.
  for (int i = 0; i < 3; ++i) cut.insert(cut.end(), 4, 0);
  tb::Handle read;
  ASSERT_EQ(Read(cut, read), 0);
  EXPECT_EQ(TextOf(read), "Ab\rCd");
}

TEST_F(TextBlockRecordTest, DamagedExtraDataIsRefusedWithNothingLeft) {
  tb::Handle& h = TwoRuns();
  const Bytes good = Stream(h);
  const std::size_t extra = 4 + 264;
  const std::size_t textLength = extra + 8, styleLength = textLength + 4 + 5;
  // The run entries begin at style + 20, so style + 24 is the second run's start, style + 26 its
  // style index and style + 28 the start of the closing entry.
  const std::size_t style = styleLength + 4, tableLength = style + 32, table = tableLength + 4;
  // Five bytes of text put the later fields at odd offsets, so the value is copied in bytewise and
  // not stored through a typed pointer.
  auto set16 = [](Bytes& b, std::size_t at, std::int16_t v) { std::memcpy(&b[at], &v, 2); };
  auto set32 = [](Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Several cases miss a limit narrowly. Four run entries need 20 + 4 * 4 = 36 bytes where the
  // record has 32, the closing entry says 7 where a text of 5 calls for 6, and 35 is no multiple
  // of 18. The length 18 * 900 is a multiple, but exceeds the data.
  const Case cases[] = {
      {"text longer than the data", [&](Bytes& b) { set32(b, textLength, 1 << 20); }},
      {"negative text length", [&](Bytes& b) { set32(b, textLength, -1); }},
      {"style record longer than the data", [&](Bytes& b) { set32(b, styleLength, 99999); }},
      {"style record shorter than its head", [&](Bytes& b) { set32(b, styleLength, 12); }},
      {"run count past its record", [&](Bytes& b) { set16(b, style, 4); }},
      {"runs out of order", [&](Bytes& b) { set16(b, style + 24, 0); }},
      {"a run past the text", [&](Bytes& b) { set16(b, style + 24, 9); }},
      {"end of runs past the text", [&](Bytes& b) { set16(b, style + 28, 7); }},
      {"style index at the style count", [&](Bytes& b) { set16(b, style + 26, 2); }},
      {"style count above the table", [&](Bytes& b) { set16(b, style + 2, 3); }},
      {"style table of 35 bytes", [&](Bytes& b) { set32(b, tableLength, 35); }},
      {"style table longer than the data", [&](Bytes& b) { set32(b, tableLength, 18 * 900); }},
      {"header extra data longer than the data", [&](Bytes& b) { set32(b, table + 36, 5000); }},
      {"cut inside the style table", [&](Bytes& b) { b.resize(table + 20); }},
  };
  // Counted once, after the sample exists. Each refused read must come back to this number, so
  // whatever was allocated before the failure has to be freed.
  const std::int64_t live = tb::LiveHandleCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    c.damage(bad);
    tb::Handle read;
    EXPECT_NE(Read(bad, read), 0);
    EXPECT_FALSE(read);
    EXPECT_EQ(tb::LiveHandleCount(), live);
  }
  // The good stream still reads.
  tb::Handle read;
  EXPECT_EQ(Read(good, read), 0);
  EXPECT_TRUE(read);
}

TEST_F(TextBlockRecordTest, InEditByteFromAFileIsCleared) {
  tb::Handle& h = TwoRuns();
  Bytes s = Stream(h);
  // The record follows the 4-byte size word, so its byte 262 lies at 266 in the stream.
  s[4 + 262] = 1;
  s[4 + 263] = 0x5A;
  tb::Handle read;
  ASSERT_EQ(Read(s, read), 0);
  EXPECT_EQ(int(TextBlockRecord(read)->inEdit), 0);
  EXPECT_EQ(int(TextBlockRecord(read)->padding263), 0x5A);
  // So it is hit again.
  const ToolPoint a = Corner(read, 0), c = Corner(read, 2);
  // The midpoint of two opposite corners lies inside the frame however it is turned.
  const ToolPoint inside{(a.v + c.v) / 2, (a.h + c.h) / 2};
  PickRecord pick;
  ClearPickRecord(pick);
  pick.pickPoint[0] = inside.v;
  pick.pickPoint[1] = inside.h;
  EXPECT_TRUE(Text().HitTest(read, pick));
}

TEST_F(TextBlockRecordTest, DuplicateOwnsItsTextAndStyles) {
  tb::Handle& source = TwoRuns();
  tb::Handle& copy = Own(tb::kNoHandle);
  // DuplicateElement takes the source through this variable and puts the new handle in its place.
  copy = source;
  Text().DuplicateElement(&copy);
  ASSERT_NE(copy, source);
  ASSERT_NE(TextBlockTextRecord(copy), TextBlockTextRecord(source));
  EXPECT_EQ(TextOf(copy), "Ab\rCd");
  EXPECT_EQ(RunsOf(copy), RunsOf(source));
  EXPECT_EQ(int(TextBlockRecord(copy)->justification), -1);
  // Editing the copy leaves the source as it was.
  const tb::TEHandle te = TextBlockTextRecord(copy);
  // Typing replaces the selection, so 'A' becomes 'x' and the length stays 5, which the selection
  // up to 5 below counts on.
  tb::TESetSelect(0, 1, te);
  tb::TEKey('x', te);
  tb::TextStyle big;
  big.tsSize = 40;
  tb::TESetSelect(0, 5, te);
  tb::TESetStyle(tb::doSize, &big, false, te);
  EXPECT_EQ(TextOf(copy), "xb\rCd");
  EXPECT_EQ(TextOf(source), "Ab\rCd");
  EXPECT_EQ(RunsOf(source)[1].size, 24);
  // Both free their own records.
  const std::int64_t live = tb::LiveHandleCount();
  Text().DisposeElement(&copy);
  EXPECT_LT(tb::LiveHandleCount(), live);
  EXPECT_EQ(TextOf(source), "Ab\rCd");
}

TEST_F(TextBlockRecordTest, OtherOrderRecordFieldsAreConverted) {
  tb::Handle& h = TwoRuns();
  // A non-zero angle, since zero bytes look the same reversed or not.
  TextBlockRecord(h)->angle = 30.5f;
  const Bytes before(tb::Deref(h), tb::Deref(h) + 264);
  Text().SwapElementByteOrder(h);
  const Bytes swapped(tb::Deref(h), tb::Deref(h) + 264);
  for (auto [offset, width] : std::vector<std::pair<std::size_t, std::size_t>>{
           {110, 8}, {146, 8}, {164, 8}, {226, 8}, {236, 4}, {240, 8}, {248, 8}, {260, 2}}) {
    Bytes want(before.begin() + std::ptrdiff_t(offset),
               before.begin() + std::ptrdiff_t(offset + width));
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(Bytes(swapped.begin() + std::ptrdiff_t(offset),
                    swapped.begin() + std::ptrdiff_t(offset + width)),
              want)
        << offset;
  }
  // The text record word, the in-edit byte and the padding stay as read.
  for (std::size_t at : {256, 257, 258, 259, 262, 263}) EXPECT_EQ(swapped[at], before[at]) << at;
  // Reversing twice restores the bytes, so the block ends the test in this machine's order.
  Text().SwapElementByteOrder(h);
}

}  // namespace
}  // namespace tools2d_test

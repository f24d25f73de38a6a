// The polyline and line records: sizes and layouts, validity, the line's
// conversion, the figure table in the element stream and its byte order.
#include <cstring>

#include "core/reading_flags.h"
#include "document/element_booleans.h"
#include "tests/tools2d/tools2d_test_support.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

// Pins down the bytes of polyline and line records: a 110 byte header, 18 bytes for each vertex, a
// 16-bit figure count and 4 bytes for each figure entry. Records are built by the tools or by
// hand, written with WriteElement, changed at offsets worked out from that layout, and read back
// through the handler. A stream puts a 4 byte size before the record and a 4 byte extra data
// length after it, hence the 4 that starts the stream offsets. ForeignByteOrderFlag is global: it
// is set before a read and cleared after it.
TEST_F(Tools2DTest, ListHoldsTheDrawingToolsAtTheirKinds) {
  struct Case {
    std::int16_t kind;
    const char* name;
    std::int16_t command;
  };
  for (const Case& c : {Case{2, "TMyPolyLine", 1840}, Case{4, "TSipleLine", 1850},
                        Case{9, "TRectangle1Tool", 1860}, Case{10, "TRectangle2Tool", 1861}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handler_->ToolOfKind(c.kind)->GetClassName(), c.name);
    // Both lookups must give the same tool object, not just two of the same class, because other
    // tests compare tools by address.
    EXPECT_EQ(handler_->FindToolById(c.command), handler_->ToolOfKind(c.kind));
  }
  EXPECT_TRUE(Polyline().IsPolyline());
  EXPECT_TRUE(Polyline().IsPolylineFamily());
  EXPECT_TRUE(Polyline().splittable);
  EXPECT_FALSE(Line().IsPolyline());
  EXPECT_TRUE(Line().IsSimpleLine());
  EXPECT_TRUE(Line().IsPolylineFamily());
  EXPECT_EQ(Line().handleStyle, 3);
  EXPECT_TRUE(Rect1().IsRectangle());
  EXPECT_TRUE(Rect2().IsRectangle());
  EXPECT_EQ(Rect1().measurementMode, 1);
  EXPECT_TRUE(fw::IsClassDescendantOf("TRectangle2Tool", "TRectangle1Tool"));
  EXPECT_TRUE(fw::IsClassDescendantOf("TCircle1Tool", "TRectangle1Tool"));
}

// Elements built from clicked points, as the tool action command builds
// them: record size and figure table.
TEST_F(Tools2DTest, BuiltRecordsHaveTheirSizesAndFigureTables) {
  struct Case {
    const char* what;
    std::int16_t kind;
    std::vector<Figure> figures;
    std::int32_t size;
    std::vector<FigureEntry> table;
  };
  const Figure five{{0, 0}, {0, 4}, {3, 4}, {3, 0}, {1, 1}};
  // The sizes follow from the layout: 110 + 36 + 2 + 4 = 152 for the line, 110 + 90 + 6 = 206 for
  // five vertices, and 112 + 144 + 8 = 264 for eight vertices in two figures.
  const std::vector<Case> cases = {
      {"line", 4, {{{0, 0}, {0, 10}}}, 152, {{1, 2}}},
      {"polyline of five", 2, {five}, 206, {{1, 5}}},
      {"two figures", 2, {five, {{7, 7}, {8, 8}, {9, 7}}}, 112 + 18 * 8 + 8, {{1, 5}, {6, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTool* tool = handler_->ToolOfKind(c.kind);
    tb::Str31 name("x");
    tb::Handle h = tool->AddElementFromPoints(c.figures[0].data(),
                                              std::int16_t(c.figures[0].size()), true, name);
    ASSERT_TRUE(h);
    for (std::size_t f = 1; f < c.figures.size(); ++f) {
      std::vector<Point2DRecord> v;
      for (const ToolPoint& p : c.figures[f]) v.push_back({p.v, p.h, 0});
      // Takes the handle's address because the record grows: three more vertices and one entry add
      // 54 + 4 bytes, from 206 to 264. The new entry must go on counting at vertex 6.
      Polyline().AppendPointsAsFigure(&h, std::int16_t(v.size()), v.data());
    }
    EXPECT_EQ(tb::GetHandleSize(h), c.size);
    EXPECT_EQ(ToolOfElement(h), tool);
    EXPECT_EQ(Figures(h), c.table);
    EXPECT_EQ(tool->ElementHandleSize(ElementHeader(h)->pointCount, std::int32_t(c.table.size())),
              c.size);
    EXPECT_TRUE(tool->IsValidElement(h));
    // The figure count sits right after the vertices.
    std::int16_t m = 0;
    // Reads the count from its raw offset instead of through the figure helpers, so an error in
    // the layout they share would still show.
    std::memcpy(&m, tb::Deref(h) + 110 + 18 * ElementHeader(h)->pointCount, 2);
    EXPECT_EQ(m, std::int16_t(c.table.size()));
  }
}

TEST_F(Tools2DTest, ValidityChecksSizeCountsAndFigureIndexes) {
  struct Case {
    const char* what;
    std::int16_t n;
    std::vector<FigureEntry> table;
    std::int32_t extraBytes;
    bool valid;
  };
  // An empty table is valid, but an entry that is present must stay within 1..n and not run
  // backwards. For example {1, 4} with three vertices names a vertex 4 that would lie in the
  // figure table.
  const Case cases[] = {
      {"one figure", 3, {{1, 3}}, 0, true},          {"no figure", 3, {}, 0, true},
      {"two figures", 4, {{1, 2}, {3, 4}}, 0, true}, {"size does not match", 3, {{1, 3}}, 2, false},
      {"one vertex", 1, {{1, 1}}, 0, false},         {"last below first", 3, {{3, 2}}, 0, false},
      {"last above n", 3, {{1, 4}}, 0, false},       {"first index 0", 3, {{0, 3}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t m = std::int32_t(c.table.size());
    // The block is sized to match n and m, so the index cases fail on their indexes alone. Only
    // the case with 2 extra bytes has a wrong size: 172 where 170 is due.
    tb::Handle& h = Own(tb::NewHandleClear(PolylineRecordSize(c.n, m) + c.extraBytes));
    Polyline().InitElementStyle(h);
    ElementHeader(h)->pointCount = c.n;
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(tb::Deref(h)) + 110 + 18 * c.n;
    const std::int16_t count = std::int16_t(m);
    std::memcpy(p, &count, 2);
    // Skipped for an empty table, since the data pointer of an empty vector may be null and memcpy
    // does not allow that even for zero bytes.
    if (m) std::memcpy(p + 2, c.table.data(), 4 * std::size_t(m));
    EXPECT_EQ(Polyline().IsValidElement(h), c.valid);
  }
}

TEST_F(Tools2DTest, LineConvertedToPolylineChangesOnlyItsKind) {
  tb::Handle& line = MakePolyline({{{1, 2}, {3, 4}}}, &Line());
  ElementHeader(line)->pen.endHead = 2;
  ElementHeader(line)->fillPattern = 5;
  const Bytes before(tb::Deref(line), tb::Deref(line) + tb::GetHandleSize(line));
  Line().ConvertToPolyline(&line);
  ASSERT_TRUE(line);
  EXPECT_EQ(ToolOfElement(line), &Polyline());
  const Bytes after(tb::Deref(line), tb::Deref(line) + tb::GetHandleSize(line));
  ASSERT_EQ(after.size(), before.size());
  // The first four bytes hold the kind, the only field that may differ. Comparing all the rest
  // also covers the arrow head, the fill, the coordinates and the figure table.
  EXPECT_EQ(Bytes(after.begin() + 4, after.end()), Bytes(before.begin() + 4, before.end()));
}

// The stream form of a record written on a machine of the other byte order:
// every numeric field of the header, the vertices and the figure table
// reversed; texts and single bytes as they are.
Bytes ForeignPolylineStream(const Bytes& host) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);  // record size
  const std::size_t r = 4;
  std::int16_t n = 0;
  // The counts are read from the host copy, because those in the output get reversed along the way
  // and would then give wrong loop limits.
  std::memcpy(&n, host.data() + r + 38, 2);
  rev(r + 0, 4);  // kind
  for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
  rev(r + 38, 2);
  rev(r + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);  // pen, fill, colours
  for (std::int16_t i = 0; i < n; ++i) {
    // Only the two doubles are turned round; the last two bytes of each 18 byte vertex stay as
    // they are.
    rev(r + 110 + 18 * std::size_t(i), 8);
    rev(r + 118 + 18 * std::size_t(i), 8);
  }
  const std::size_t t = r + 110 + 18 * std::size_t(n);
  std::int16_t m = 0;
  std::memcpy(&m, host.data() + t, 2);
  // Runs to 2 * m inclusive: the count itself and then two indexes for each figure, which makes
  // five 16-bit values for two figures.
  for (std::int16_t i = 0; i <= 2 * m; ++i) rev(t + 2 * std::size_t(i), 2);
  rev(out.size() - 4, 4);  // extra data length
  return out;
}

TEST_F(Tools2DTest, TwoFigurePolylineReadsBackFromTheOtherByteOrder) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {3, 4}, {0, 0}}, {{1, 1}, {1, 2}, {2.5, 1.5}}});
  ElementHeader(h)->pen = PenRecord{2, 3, 1, 4, 5};
  ElementHeader(h)->fillPattern = 7;
  ElementHeader(h)->layer = 3;
  // Each colour value has two different bytes, so one that the reader forgot to swap cannot pass
  // unnoticed.
  ElementHeader(h)->penColour = {0x1234, 0x5678, 0x9ABC};
  const Bytes host = Capture([&](std::int16_t f) { Polyline().WriteElement(f, h); });
  const Bytes foreign = ForeignPolylineStream(host);
  // If the two streams were equal, the second round would prove nothing about the byte order.
  ASSERT_NE(foreign, host);
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    ForeignByteOrderFlag = other ? 1 : 0;
    tb::Handle read;
    // The result is compared with the length of the stream: the reader has to consume all of it,
    // as a wrongly swapped size or count would leave it at another position.
    EXPECT_EQ(
        Replay(other ? foreign : host, [&](std::int16_t f) { handler_->ReadElement(f, &read); }),
        std::int32_t(host.size()));
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    ASSERT_EQ(tb::GetHandleSize(read), tb::GetHandleSize(h));
    EXPECT_EQ(ToolOfElement(read), &Polyline());
    EXPECT_EQ(
        std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, std::size_t(tb::GetHandleSize(h) - 4)),
        0);
    EXPECT_EQ(Figures(read), (std::vector<FigureEntry>{{1, 4}, {5, 7}}));
  }
}

TEST_F(Tools2DTest, ReaderRefusesFigureTablesThatDoNotFitTheRecord) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {3, 4}}});
  const Bytes good = Capture([&](std::int16_t f) { Polyline().WriteElement(f, h); });
  // The size field, the header and three vertices put the count at 4 + 110 + 54 = 168.
  const std::size_t countAt = 4 + 110 + 18 * 3;
  // The table says two figures but holds one: it would run past the block.
  Bytes past = good;
  past[countAt] = 2;
  // The record stops after the vertices: no table at all.
  Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(countAt));
  // The size field is set to the shortened record, 164 bytes, and a new extra data length is added
  // below. The stream is then complete in itself, and the missing table is the reason left to
  // refuse it.
  const std::int32_t cutSize = std::int32_t(countAt - 4);
  std::memcpy(cut.data(), &cutSize, 4);
  cut.insert(cut.end(), 4, 0);  // extra data length 0
  for (const Bytes* bytes : {&past, &cut}) {
    tb::Handle read;
    EXPECT_ANY_THROW(Replay(*bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); }));
    // After the throw the caller's handle must still be empty, so there is no half-read element to
    // dispose of.
    EXPECT_FALSE(read);
  }
  ClearReadingFlags();
}

TEST_F(Tools2DTest, StoredFirstIndexZeroReadsAsOne) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {3, 4}}});
  Bytes stream = Capture([&](std::int16_t f) { Polyline().WriteElement(f, h); });
  const std::size_t firstAt = 4 + 110 + 18 * 3 + 2;
  stream[firstAt] = 0;
  stream[firstAt + 1] = 0;
  tb::Handle read;
  Replay(stream, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
  ASSERT_TRUE(read);
  Own(read);
  // A record with {0, 3} counts as invalid in the validity test above, so the reader itself has to
  // turn the stored 0 into 1.
  EXPECT_EQ(Figures(read), (std::vector<FigureEntry>{{1, 3}}));
  EXPECT_TRUE(Polyline().IsValidElement(read));
}

TEST_F(Tools2DTest, LastIndexAboveCountIsDroppedBeforeDrawingOrEditing) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {3, 4}}});
  Bytes stream = Capture([&](std::int16_t f) { Polyline().WriteElement(f, h); });
  const std::size_t lastAt = 4 + 110 + 18 * 3 + 4;
  // The entry now claims vertices 1..9 of a record that has three. Its size stays right, so only
  // the index check can catch it.
  stream[lastAt] = 9;
  tb::Handle read;
  Replay(stream, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
  ASSERT_TRUE(read);  // the size fits: the reader takes it
  EXPECT_FALSE(Polyline().IsValidElement(read));
  // The store refuses it (the caller keeps it) ...
  TLayerHandler& space = *doc_->Space(1);
  const std::int32_t before = space.list2D->ElementCount();
  space.AddElement(read, true, false, false);
  EXPECT_EQ(space.list2D->ElementCount(), before);
  // ... and a list that holds it drops it when validated.
  space.list2D->ObjectListAppend(read);
  // Emptied first, so the check below sees only what was drawn from here on; the invalid element
  // must go before its figures are walked.
  DrawnElementsLog().clear();
  EXPECT_FALSE(space.list2D->ObjectListValidate());
  for (std::int32_t i = 0; i < space.list2D->ElementCount(); ++i) {
    EXPECT_NE(space.list2D->ElementAt(i), read);
  }
  EXPECT_TRUE(DrawnElementsLog().empty());
  // The list drops the element without disposing of it, so the test still has to pass it on for
  // clean-up.
  Own(read);
}

// Damaged records of either byte order: the reader refuses them or gives a
// record whose validity decides; a valid one survives every operation that
// walks its figures (the sanitizers watch the reads).
TEST_F(Tools2DTest, DamagedPolylineStreamsNeverReadOutsideTheRecord) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {3, 4}, {0, 0}}, {{1, 1}, {1, 2}, {2, 1.5}}});
  const Bytes good = Capture([&](std::int16_t f) { Polyline().WriteElement(f, h); });
  const Bytes foreign = ForeignPolylineStream(good);
  // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very few steps, so they are shifted out before
    // the remainders are taken.
    return seed >> 8;
  };
  int read = 0, valid = 0;
  for (int round = 0; round < 400; ++round) {
    const bool other = round % 2 == 1;
    Bytes bytes = other ? foreign : good;
    const int edits = 1 + int(next() % 3);
    for (int e = 0; e < edits; ++e) {
      // Mostly the counts and the figure table, sometimes anywhere.
      const std::size_t tableAt = 4 + 110 + 18 * 7;
      // A quarter of the edits hit any byte; the others are shared between the two bytes of the
      // vertex count and the last 14 bytes, which are 2 + 8 for the figure table and 4 for the
      // extra data length.
      const std::size_t at = next() % 4 == 0   ? next() % bytes.size()
                             : next() % 2 == 0 ? 4 + 38 + next() % 2
                                               : tableAt + next() % 14;
      bytes[at] = std::uint8_t(next());
    }
    if (next() % 8 == 0) bytes.resize(next() % bytes.size());
    ForeignByteOrderFlag = other ? 1 : 0;
    tb::Handle element;
    try {
      Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &element); });
    } catch (...) {
      // A refusal is an accepted outcome here, so the round simply ends without an element.
      element = tb::kNoHandle;
    }
    ClearReadingFlags();
    if (!element) continue;
    ++read;
    TTool* tool = ToolOfElement(element);
    ASSERT_NE(tool, nullptr);
    if (tool->IsValidElement(element)) {
      ++valid;
      auto* poly = dynamic_cast<TMyPolyLine*>(tool);
      ASSERT_NE(poly, nullptr);
      double length, area, third;
      poly->MeasureElement(element, true, length, true, area, third);
      PickRecord r;
      ClearPickRecord(r);
      r.pickDistance = 0.5;
      // With a fill pattern the hit test also has to look inside the outline, which takes it
      // through the figures once more.
      ElementHeader(element)->fillPattern = 1;
      poly->HitTest(element, r);
      tool->SetSelected(element, 1);
      // Every vertex but the first stays marked, so code 5, which deletes marked vertices, has to
      // rebuild the record and its table.
      ElementVertex(element, 1)->flag = 0;
      TransformRecord t;
      TransformRecordInit(t);
      t.code = 5;
      poly->ApplyTransform(&element, t, nullptr, nullptr);
    }
    // The deletion may have left too few vertices and disposed of the element already; the handle
    // is then empty.
    if (element) tool->DisposeElement(&element);
  }
  // Guards the test itself: if every damaged stream were refused, the checks in the loop would
  // never run and it would pass for nothing.
  EXPECT_GT(read, 0);
  EXPECT_GT(valid, 0);
}

}  // namespace
}  // namespace tools2d_test

namespace tools2d_test {
namespace {

TEST_F(Tools2DTest, SidePolygonOfACurveHasOnePartRecordOverAllItsVertices) {
  // Whatever the curve's figures, the side polygon is one closed outline:
  // its record ends in one part from vertex 1 to vertex n + 5.
  const RealRect r{0, 0, 3, 4};
  struct Case {
    const char* label;
    std::initializer_list<Figure> figures;
    std::int16_t vertices;  // n + 5
  };
  const Case cases[] = {
      {"a two-point chord", {{{0, 0}, {0, 1}}}, 7},
      {"an open bend", {{{0, 0}, {1, 1}, {0, 2}}}, 8},
      {"two figures", {{{0, 0}, {1, 1}, {0, 2}}, {{5, 5}, {6, 6}}}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tb::Handle curve = MakePolyline(c.figures);
    // The same curve serves both sides, so building a side polygon must not use up or change its
    // source.
    for (bool side : {true, false}) {
      tb::Handle& p = Own(BuildSidePolygon(curve, r, side));
      ASSERT_TRUE(p);
      EXPECT_EQ(ElementHeader(p)->pointCount, c.vertices);
      ASSERT_EQ(tb::GetHandleSize(p), PolylineRecordSize(c.vertices, 1));
      const std::uint8_t* table =
          reinterpret_cast<const std::uint8_t*>(tb::Deref(p)) + FigureCountOffset(c.vertices);
      // The six table bytes as 16-bit values with the low byte first: one figure, from vertex 1 to
      // vertex n + 5. For the chord that is 1, 1 and 7.
      const std::uint8_t want[6] = {1, 0, 1, 0, std::uint8_t(c.vertices), 0};
      EXPECT_EQ(std::memcmp(table, want, 6), 0)
          << int(table[0]) << " " << int(table[1]) << " " << int(table[2]) << " " << int(table[3])
          << " " << int(table[4]) << " " << int(table[5]);
      EXPECT_TRUE(Polyline().IsValidElement(p));
      // The outline closes on the curve's first vertex.
      EXPECT_EQ(Vertices(p).back(), Vertices(p).front());
    }
  }
}

}  // namespace
}  // namespace tools2d_test

// The ellipse and elliptical arc records in the element stream: their
// layouts, a write and read back field by field, a record written on a
// machine of the other byte order, and a record of the wrong size.
#include <cstring>

#include "core/reading_flags.h"
#include "platform/failures/failures.h"
#include "tests/tools2d/ellipse_test_support.h"
#include "tools/tool_protocol.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Field;
using tools_test::Replay;

class RecordTest : public EllipseTest {
 protected:
  // An arc built as the tool builds it, with attributes in every header
  // field the stream carries.
  tb::Handle& BuiltArc(std::int16_t direction) {
    const ToolPoint p[5] = {{1, 2}, {4, 2}, {4, 3.5}, {1, 9}, {-6, 2}};
    Arc().direction = direction;
    tb::Handle& h = Own(PerformToolWithPoints(Arc(), 5, p));
    Dress(h);
    return h;
  }
  tb::Handle& BuiltEllipse() {
    const ToolPoint p[3] = {{1, 2}, {3, 4}, {2, 5}};
    tb::Handle& h = Own(PerformToolWithPoints(Oval(), 3, p));
    Dress(h);
    return h;
  }
  static void Dress(tb::Handle h) {
    ElementRecord& e = *ElementHeader(h);
    e.pen = PenRecord{2, 3, 1, 4, 5};
    e.fillPattern = 7;
    e.layer = 3;
    e.penColour = {0x1234, 0x5678, 0x9ABC};
    e.fillColour = {0x0101, 0x0202, 0x0303};
  }
};

TEST_F(RecordTest, LayoutsInTheStream) {
  struct Case {
    const char* what;
    tb::Handle h;
    std::int32_t size;
    std::int16_t points;
  };
  const Case cases[] = {
      {"ellipse", BuiltEllipse(), 164, 3},
      {"elliptical arc", BuiltArc(1), 210, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes b = Capture([&](std::int16_t f) { ToolOfElement(c.h)->WriteElement(f, c.h); });
    ASSERT_EQ(Field<std::int32_t>(b, 0), c.size);
    ASSERT_EQ(b.size(), std::size_t(4 + c.size + 4));
    EXPECT_EQ(Field<std::int32_t>(b, 4), ToolOfElement(c.h)->kind);
    EXPECT_EQ(Field<std::int16_t>(b, 4 + 38), c.points);
    EXPECT_EQ(Field<std::int16_t>(b, 4 + 96), 7);
    // The points at 110 + 18 (i - 1): x, y.
    EXPECT_EQ(Field<double>(b, 4 + 110), 1.0);
    EXPECT_EQ(Field<double>(b, 4 + 118), 2.0);
    EXPECT_EQ(Field<double>(b, 4 + 128), c.size == 164 ? 3.0 : 4.0);
    EXPECT_EQ(Field<double>(b, 4 + 154), c.size == 164 ? 5.0 : 3.5);
    if (c.size == 210) {
      EXPECT_EQ(Field<double>(b, 4 + 164), 1.0);
      EXPECT_EQ(Field<double>(b, 4 + 190), 2.0);
      EXPECT_EQ(Field<float>(b, 4 + 200), 90.0f);
      EXPECT_EQ(Field<float>(b, 4 + 204), 180.0f);
      EXPECT_EQ(b[4 + 208], 1);
      EXPECT_EQ(b[4 + 209], 0);
    }
  }
  EXPECT_EQ(Arc().ElementHandleSize(3), 210);
  EXPECT_EQ(Oval().ElementHandleSize(3), 164);
}

TEST_F(RecordTest, WrittenAndReadBackFieldByField) {
  for (tb::Handle h : {BuiltEllipse(), BuiltArc(0)}) {
    TTool& tool = *ToolOfElement(h);
    SCOPED_TRACE(tool.kind);
    const Bytes b = Capture([&](std::int16_t f) { tool.WriteElement(f, h); });
    tb::Handle read;
    EXPECT_EQ(Replay(b, [&](std::int16_t f) { handler_->ReadElement(f, &read); }),
              std::int32_t(b.size()));
    ASSERT_TRUE(read);
    Own(read);
    EXPECT_EQ(ToolOfElement(read), &tool);
    EXPECT_TRUE(tool.IsValidElement(read));
    const ElementRecord &a = *ElementHeader(h), &r = *ElementHeader(read);
    EXPECT_EQ(ElementBounds(r), ElementBounds(a));
    EXPECT_EQ(r.pointCount, a.pointCount);
    EXPECT_EQ(std::memcmp(&r.pen, &a.pen, sizeof r.pen), 0);
    EXPECT_EQ(r.fillPattern, a.fillPattern);
    EXPECT_EQ(r.layer, a.layer);
    EXPECT_EQ(r.penColour, a.penColour);
    EXPECT_EQ(r.fillColour, a.fillColour);
    EXPECT_EQ(std::memcmp(r.name, a.name, sizeof r.name), 0);
    EXPECT_EQ(Vertices(read), Vertices(h));
    if (&tool == &Arc()) {
      EXPECT_EQ(float(ArcOf(read)->startAngle), float(ArcOf(h)->startAngle));
      EXPECT_EQ(float(ArcOf(read)->endAngle), float(ArcOf(h)->endAngle));
      EXPECT_EQ(ArcOf(read)->direction, 0);
    }
  }
}

// The stream a machine of the other byte order writes, made from the
// fields each record holds.
Bytes OtherOrder(const Bytes& host, bool arc) {
  struct FieldAt {
    std::size_t offset, width;
  };
  std::vector<FieldAt> fields = {{0, 4}, {4, 8}, {12, 8}, {20, 8}, {28, 8}, {38, 2}, {48, 2}};
  for (std::size_t o = 86; o < 110; o += 2) fields.push_back({o, 2});  // pen, fill, colours
  for (std::size_t i = 0; i < (arc ? 5u : 3u); ++i) {
    fields.push_back({110 + 18 * i, 8});
    fields.push_back({118 + 18 * i, 8});
  }
  if (arc) fields.insert(fields.end(), {{200, 4}, {204, 4}});
  Bytes out = host;
  auto reverse = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  reverse(0, 4);  // the record size
  for (const FieldAt& f : fields) reverse(4 + f.offset, f.width);
  reverse(out.size() - 4, 4);  // the extra data length
  return out;
}

TEST_F(RecordTest, ReadFromTheOtherByteOrderAndWrittenAgainUnchanged) {
  for (tb::Handle h : {BuiltEllipse(), BuiltArc(1)}) {
    TTool& tool = *ToolOfElement(h);
    SCOPED_TRACE(tool.kind);
    const Bytes host = Capture([&](std::int16_t f) { tool.WriteElement(f, h); });
    const Bytes other = OtherOrder(host, &tool == &Arc());
    ASSERT_NE(other, host);
    ForeignByteOrderFlag = 1;
    tb::Handle read;
    Replay(other, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    ASSERT_EQ(tb::GetHandleSize(read), tb::GetHandleSize(h));
    // Every byte after the tool reference, angles included, is as written:
    // the record goes out again as it came.
    EXPECT_EQ(
        std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, std::size_t(tb::GetHandleSize(h) - 4)),
        0);
    EXPECT_EQ(Capture([&](std::int16_t f) { tool.WriteElement(f, read); }), host);
  }
}

TEST_F(RecordTest, ArcOfTheWrongSizeIsRefusedAndTheOthersStillRead) {
  tb::Handle& ellipse = BuiltEllipse();
  tb::Handle& arc = BuiltArc(1);
  const Bytes first = Capture([&](std::int16_t f) { Oval().WriteElement(f, ellipse); });
  const Bytes good = Capture([&](std::int16_t f) { Arc().WriteElement(f, arc); });
  // 209 bytes: the record without its last byte.
  Bytes cut(good.begin(), good.begin() + 4 + 209);
  const std::int32_t size = 209;
  std::memcpy(cut.data(), &size, 4);
  cut.insert(cut.end(), 4, 0);
  for (const Bytes& after : {good, Bytes{}}) {
    Bytes stream = first;
    stream.insert(stream.end(), cut.begin(), cut.end());
    stream.insert(stream.end(), after.begin(), after.end());
    tb::Handle read1, read2;
    std::int16_t code = 0;
    try {
      Replay(stream, [&](std::int16_t f) {
        handler_->ReadElement(f, &read1);
        handler_->ReadElement(f, &read2);
      });
    } catch (const tb::FailureError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(read2);
    ASSERT_TRUE(read1);
    Own(read1);
    EXPECT_TRUE(Oval().IsValidElement(read1));
    EXPECT_EQ(Vertices(read1), Vertices(ellipse));
  }
  // The whole record reads on its own.
  tb::Handle read;
  Replay(good, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
  ASSERT_TRUE(read);
  Own(read);
  EXPECT_TRUE(Arc().IsValidElement(read));
}

}  // namespace
}  // namespace tools2d_test

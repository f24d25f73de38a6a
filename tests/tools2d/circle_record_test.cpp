// The circle records in the element stream: the three-point circle's exact
// layout, every kind written and read back field by field, read from the
// other byte order, and records whose size does not fit their kind refused.
#include <algorithm>
#include <cstring>

#include "core/reading_flags.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/circle_tools.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Field;
using tools_test::Replay;

// The stored fields of a circle record, as (offset, width) of numbers; the
// name, the flag bytes and the reserved bytes are not numbers.
std::vector<std::pair<std::size_t, std::size_t>> CircleFields(std::int16_t points) {
  std::vector<std::pair<std::size_t, std::size_t>> f = {{0, 4},  {4, 8},  {12, 8}, {20, 8},
                                                        {28, 8}, {38, 2}, {48, 2}};
  for (std::size_t o = 86; o < 110; o += 2) f.push_back({o, 2});  // pen, fill, colours
  for (std::int16_t i = 0; i < points; ++i) {
    f.push_back({110 + 18 * std::size_t(i), 8});
    f.push_back({118 + 18 * std::size_t(i), 8});
  }
  return f;
}

// The stream of a record (size, record, extra-data length) as a machine of
// the other byte order writes it.
Bytes OtherOrderStream(const Bytes& host, std::int16_t points) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  for (auto [offset, width] : CircleFields(points)) rev(4 + offset, width);
  rev(out.size() - 4, 4);
  return out;
}

class CircleRecordTest : public Tools2DTest {
 protected:
  tb::Handle& Build(std::int16_t kind, std::vector<ToolPoint> clicks) {
    TTool& tool = *handler_->ToolOfKind(kind);
    const tb::Handle loaned =
        tb::NewHandleClear(std::int32_t(sizeof(ToolPoint) * (clicks.size() + 1)));
    std::memcpy(tb::Deref(loaned), clicks.data(), sizeof(ToolPoint) * clicks.size());
    tb::Handle h;
    {
      ToolPointsLoan loan(tool, std::int16_t(clicks.size()), loaned);
      h = tool.BuildResult();
    }
    tb::DisposeHandle(loaned);
    tool.ComputeElementBounds(h);
    ElementHeader(h)->pen = PenRecord{2, 3, 1, 0, 0};
    ElementHeader(h)->fillPattern = 4;
    ElementHeader(h)->layer = 2;
    ElementHeader(h)->penColour = {0x1234, 0x5678, 0x9ABC};
    ElementHeader(h)->fillColour = {0xFEDC, 0xBA98, 0x7654};
    return Own(h);
  }
};

TEST_F(CircleRecordTest, ThreePointCircleHasItsExactLayout) {
  tb::Handle& h = Build(16, {{1.5, -2}, {3, 4}, {-7, 0.25}});
  ASSERT_EQ(tb::GetHandleSize(h), 164);
  const Bytes b(tb::Deref(h), tb::Deref(h) + 164);
  EXPECT_EQ(Field<std::int16_t>(b, 38), 3);
  const double want[6] = {1.5, -2, 3, 4, -7, 0.25};
  const std::size_t at[6] = {110, 118, 128, 136, 146, 154};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Field<double>(b, at[i]), want[i]) << at[i];
  for (std::size_t flag : {126, 127, 144, 145, 162, 163}) EXPECT_EQ(b[flag], 0) << flag;
  EXPECT_EQ(Circle4().ElementHandleSize(0), 164);
  EXPECT_EQ(Circle4().ElementHandleSize(7), 164);
  EXPECT_TRUE(Circle4().IsValidElement(h));
  // Two points in the same 164 bytes would save but not read back.
  ElementHeader(h)->pointCount = 2;
  EXPECT_FALSE(Circle4().IsValidElement(h));
  ElementHeader(h)->pointCount = 3;
}

TEST_F(CircleRecordTest, EveryKindReadsBackFromEitherByteOrder) {
  struct Case {
    std::int16_t kind;
    std::vector<ToolPoint> clicks;
  };
  const Case cases[] = {
      {13, {{0, 0}, {4, 2}}},
      {14, {{1, 1}, {3, 2}}},
      {15, {{1, 1}, {4, 5}}},
      {16, {{0, 0}, {2, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    tb::Handle& h = Build(c.kind, c.clicks);
    const auto n = std::int16_t(c.clicks.size());
    const Bytes host =
        Capture([&](std::int16_t f) { handler_->ToolOfKind(c.kind)->WriteElement(f, h); });
    const Bytes other = OtherOrderStream(host, n);
    ASSERT_NE(other, host);
    for (bool foreign : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.kind << (foreign ? " other order" : " this order"));
      ForeignByteOrderFlag = foreign ? 1 : 0;
      tb::Handle read;
      EXPECT_EQ(
          Replay(foreign ? other : host, [&](std::int16_t f) { handler_->ReadElement(f, &read); }),
          std::int32_t(host.size()));
      ClearReadingFlags();
      ASSERT_TRUE(read);
      Own(read);
      EXPECT_EQ(ToolOfElement(read), handler_->ToolOfKind(c.kind));
      ASSERT_EQ(tb::GetHandleSize(read), tb::GetHandleSize(h));
      const ElementRecord& a = *ElementHeader(h);
      const ElementRecord& b = *ElementHeader(read);
      EXPECT_EQ(ElementBounds(b), ElementBounds(a));
      EXPECT_EQ(b.pointCount, a.pointCount);
      EXPECT_EQ(b.layer, a.layer);
      EXPECT_EQ(b.fillPattern, a.fillPattern);
      const PenRecord pa = a.pen, pb = b.pen;
      EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
      EXPECT_EQ(b.penColour.blue, a.penColour.blue);
      EXPECT_EQ(b.fillColour.red, a.fillColour.red);
      EXPECT_EQ(Vertices(read), Vertices(h));
      // And every byte after the tool reference.
      EXPECT_EQ(
          std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, std::size_t(tb::GetHandleSize(h) - 4)),
          0);
    }
  }
}

TEST_F(CircleRecordTest, ThreePointCircleOfAnotherSizeIsRefusedAndTheNextStillReads) {
  tb::Handle& h = Build(16, {{0, 0}, {2, 0}, {1, 1}});
  const Bytes good = Capture([&](std::int16_t f) { Circle4().WriteElement(f, h); });
  auto withCountAndSize = [&](std::int16_t count, std::int32_t size) {
    Bytes b(good.begin(), good.begin() + 4);
    std::memcpy(b.data(), &size, 4);
    b.insert(b.end(), good.begin() + 4, good.begin() + 4 + std::min<std::int32_t>(size, 164));
    if (size > 164) b.insert(b.end(), std::size_t(size - 164), 0);
    std::memcpy(b.data() + 4 + 38, &count, 2);
    b.insert(b.end(), 4, 0);  // no extra data
    return b;
  };
  const Bytes refused[] = {
      withCountAndSize(2, 146),  // two points: the base size of two
      withCountAndSize(2, 164),  // the right size, a count that leaves point 3 out
      withCountAndSize(4, 182),
      withCountAndSize(3, 146),
  };
  for (const Bytes& bytes : refused) {
    Bytes stream = bytes;
    stream.insert(stream.end(), good.begin(), good.end());  // a sound one follows
    tb::Handle read;
    std::int32_t consumed = 0;
    EXPECT_ANY_THROW(consumed =
                         Replay(stream, [&](std::int16_t f) { handler_->ReadElement(f, &read); }));
    EXPECT_FALSE(read);
    ClearReadingFlags();
    // The sound record reads on its own.
    tb::Handle next;
    Replay(good, [&](std::int16_t f) { handler_->ReadElement(f, &next); });
    ASSERT_TRUE(next);
    Own(next);
    EXPECT_EQ(Vertices(next), Vertices(h));
    (void)consumed;
  }
}

}  // namespace
}  // namespace tools2d_test

// The 224-byte arc record in the element stream: its layout, a write and
// read back field by field, a stream of the other byte order made from the
// test's own field table, and the records the reader refuses.
#include <algorithm>
#include <cstring>

#include "core/reading_flags.h"
#include "tests/tools2d/arc_test_support.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

// The fields after the header, as stored: offset, width, whether it is a
// number (reversed in the other byte order).
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t width;
  bool number;
};
constexpr Field kArcFields[] = {
    {"first x", 110, 8, true},      {"first y", 118, 8, true},      {"first flag", 126, 2, false},
    {"second x", 128, 8, true},     {"second y", 136, 8, true},     {"second flag", 144, 2, false},
    {"third x", 146, 8, true},      {"third y", 154, 8, true},      {"third flag", 162, 2, false},
    {"fourth x", 164, 8, true},     {"fourth y", 172, 8, true},     {"fourth flag", 180, 2, false},
    {"start angle", 182, 4, true},  {"end angle", 186, 4, true},    {"direction", 190, 1, false},
    {"padding", 191, 1, false},     {"circle min x", 192, 8, true}, {"circle min y", 200, 8, true},
    {"circle max x", 208, 8, true}, {"circle max y", 216, 8, true},
};

template <typename T>
T At(const Bytes& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof(T));
  return v;
}

// The stream of the record as a machine of the other byte order writes it:
// the record size, the header's numbers, the numbers of the field table and
// the extra-data length reversed; single bytes as they are.
Bytes Foreign(const Bytes& host) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  const std::size_t r = 4;
  rev(r + 0, 4);
  for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
  rev(r + 38, 2);
  rev(r + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
  for (const Field& f : kArcFields) {
    if (f.number) rev(r + f.offset, f.width);
  }
  rev(out.size() - 4, 4);
  return out;
}

class CircularArcRecordTest : public CircularArcTest {
 protected:
  // An arc of the kind with every field of its own set to a telling value.
  tb::Handle& TellingArc(T3PtsArcTool& tool) {
    tb::Handle& h = MakeArc(tool, {1.25, -2.5}, {11.5, 0.75}, {6, 6.5}, 3, 1);
    ArcElementRecord& a = *CircularArcRecord(h);
    a.fourth = {-7.125, 8.0625, 1};
    a.third.flag = 1;
    a.padding191 = 0x5A;
    ElementHeader(h)->pen = PenRecord{2, 3, 1, 4, 5};
    ElementHeader(h)->layer = 2;
    ElementHeader(h)->penColour = {0x1234, 0x5678, 0x9ABC};
    return h;
  }
  tb::Handle Read(const Bytes& bytes, bool foreign) {
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    if (read) Own(read);
    return read;
  }
};

TEST_F(CircularArcRecordTest, StoredLayoutAndReadBackOfBothKinds) {
  for (T3PtsArcTool* tool : {&Arc3(), static_cast<T3PtsArcTool*>(&ArcC())}) {
    SCOPED_TRACE(tool->kind);
    tb::Handle& h = TellingArc(*tool);
    const ArcElementRecord a = *CircularArcRecord(h);
    const Bytes bytes = Capture([&](std::int16_t f) { tool->WriteElement(f, h); });
    ASSERT_EQ(bytes.size(), 4u + 224u + 4u);
    EXPECT_EQ(At<std::int32_t>(bytes, 0), 224);
    const std::size_t r = 4;
    EXPECT_EQ(At<std::int32_t>(bytes, r), tool->kind);
    EXPECT_EQ(At<std::int16_t>(bytes, r + 38), 3);
    EXPECT_EQ(At<double>(bytes, r + 110), 1.25);
    EXPECT_EQ(At<double>(bytes, r + 136), 0.75);
    EXPECT_EQ(bytes[r + 162], 1);
    EXPECT_EQ(At<double>(bytes, r + 164), -7.125);
    EXPECT_EQ(At<float>(bytes, r + 182), float(a.startAngle));
    EXPECT_EQ(At<float>(bytes, r + 186), float(a.endAngle));
    EXPECT_GE(At<float>(bytes, r + 186), At<float>(bytes, r + 182));
    EXPECT_EQ(bytes[r + 190], 1);
    EXPECT_EQ(bytes[r + 191], 0x5A);
    EXPECT_EQ(At<double>(bytes, r + 192), double(a.circleMinX));
    EXPECT_EQ(At<double>(bytes, r + 216), double(a.circleMaxY));

    for (bool foreign : {false, true}) {
      SCOPED_TRACE(foreign);
      const tb::Handle read = Read(foreign ? Foreign(bytes) : bytes, foreign);
      ASSERT_TRUE(read);
      EXPECT_EQ(ToolOfElement(read), tool);
      ASSERT_EQ(tb::GetHandleSize(read), 224);
      EXPECT_TRUE(tool->IsValidElement(read));
      const std::uint8_t* got = reinterpret_cast<const std::uint8_t*>(tb::Deref(read));
      for (const Field& f : kArcFields) {
        EXPECT_EQ(std::memcmp(got + f.offset, bytes.data() + r + f.offset, f.width), 0) << f.name;
      }
      EXPECT_EQ(std::memcmp(got + 86, bytes.data() + r + 86, 24), 0) << "pen, fill and colours";
      EXPECT_EQ(ElementHeader(read)->penColour, ElementHeader(h)->penColour);
      EXPECT_EQ(ElementHeader(read)->fillPattern, 3);
      EXPECT_EQ(ElementBounds(*ElementHeader(read)), ElementBounds(*ElementHeader(h)));
    }
  }
}

TEST_F(CircularArcRecordTest, ReaderRefusesAnotherSizeOrPointCount) {
  tb::Handle& h = TellingArc(Arc3());
  const Bytes good = Capture([&](std::int16_t f) { Arc3().WriteElement(f, h); });
  auto resized = [&](std::int32_t size) {
    Bytes b(good.begin(), good.begin() + 4 + std::min<std::ptrdiff_t>(size, 224));
    b.resize(4 + std::size_t(size), 0);
    std::memcpy(b.data(), &size, 4);
    b.insert(b.end(), 4, 0);  // no extra data
    return b;
  };
  Bytes two = good;
  two[4 + 38] = 2;
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {{"223 bytes", resized(223)}, {"225 bytes", resized(225)}, {"count 2", two}};
  for (const Case& c : cases) {
    for (bool foreign : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (foreign ? " foreign" : ""));
      const Bytes bytes = foreign ? Foreign(c.bytes) : c.bytes;
      ForeignByteOrderFlag = foreign ? 1 : 0;
      tb::Handle read;
      EXPECT_ANY_THROW(Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); }));
      ClearReadingFlags();
      EXPECT_FALSE(read);
      // The refusal leaves the reader sound: the good record reads after it.
      const tb::Handle next = Read(foreign ? Foreign(good) : good, foreign);
      ASSERT_TRUE(next);
      EXPECT_EQ(std::memcmp(tb::Deref(next) + 4, good.data() + 8, 220), 0);
    }
  }
  // The list refuses what the reader would: the validity rule.
  tb::Handle& bad = MakeArc(Arc3(), {0, 0}, {10, 0}, {5, 5});
  ElementHeader(bad)->pointCount = 2;
  EXPECT_FALSE(Arc3().IsValidElement(bad));
}

}  // namespace
}  // namespace tools2d_test

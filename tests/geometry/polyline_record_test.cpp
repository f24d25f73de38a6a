/*
 * Checks that polygon and segment elements survive being written to a byte block and read back,
 * and that the readers refuse blocks whose counts disagree with their length or with each other.
 * Each test writes a small shape, then reads either the bytes as written or bytes altered in one
 * place.
 */
#include "geometry/polyline_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "shape_helpers.h"

namespace {

void PutI16(std::vector<std::uint8_t>& b, size_t at, std::int16_t v) { std::memcpy(&b[at], &v, 2); }

TEST(PolylineRecord, RoundTripKeepsHeaderVerticesAndTable) {
  PolygonShape s = shapes::FromRings({shapes::Rect(0, 0, 4, 4), shapes::Rect(1, 1, 2, 3)});
  s.header[50] = 3;  // a name length
  const std::vector<std::uint8_t> block = WritePolylineRecord(s);
  // Two closed rectangles have 10 vertices of 18 bytes. With 110 bytes before them, a 2-byte
  // figure count and 4 bytes for each figure, the block is 300 bytes long.
  ASSERT_EQ(block.size(), 112u + 18 * 10 + 4 * 2);
  double minV;
  std::memcpy(&minV, &block[4], 8);
  double maxH;
  std::memcpy(&maxH, &block[28], 8);
  EXPECT_EQ(minV, 0);
  EXPECT_EQ(maxH, 4);
  PolygonShape back;
  ASSERT_TRUE(ReadPolylineRecord(block, back));
  EXPECT_EQ(back.figures, s.figures);
  EXPECT_EQ(back.header[50], 3);
  ASSERT_EQ(back.VertexCount(), 10);
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(SameXY(back.Vertex(i), s.Vertex(i)));
}

TEST(PolylineRecord, DamagedRecordsAreRefused) {
  const std::vector<std::uint8_t> good =
      WritePolylineRecord(shapes::FromRings({shapes::Rect(0, 0, 1, 1), shapes::Rect(2, 2, 3, 3)}));
  // The figure count is here, at 290. The first figure's start and end follow at +2 and +4, the
  // second's at +6 and +8.
  const size_t table = 110 + 18 * 10;
  const struct {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"one byte short", [](auto& b) { b.pop_back(); }},
      {"one byte long", [](auto& b) { b.push_back(0); }},
      {"count past the block", [](auto& b) { PutI16(b, 38, 400); }},
      {"negative count", [](auto& b) { PutI16(b, 38, -2); }},
      {"figure table past the block", [&](auto& b) { PutI16(b, table, 3); }},
      {"negative figure count", [&](auto& b) { PutI16(b, table, -1); }},
      {"figure past the last vertex", [&](auto& b) { PutI16(b, table + 8, 11); }},
      {"figure starting at vertex 0", [&](auto& b) { PutI16(b, table + 2, 0); }},
      {"figures out of order", [&](auto& b) { PutI16(b, table + 6, 2); }},
      {"header only", [](auto& b) { b.resize(60); }},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> block = good;
    c.damage(block);
    // Starts with five vertices where the good record has ten, so a reader that fills the output
    // before refusing would show.
    PolygonShape out = shapes::Square(7, 7, 8, 8);
    EXPECT_FALSE(ReadPolylineRecord(block, out)) << c.name;
    EXPECT_EQ(out.VertexCount(), 5) << c.name << ": output untouched";
  }
}

TEST(SegmentRecord, RoundTripAndChecks) {
  SegmentElement s;
  s.vertices = {MakeVertex(0, 0), MakeVertex(1, 0), MakeVertex(1, 0), MakeVertex(1, 1)};
  std::vector<std::uint8_t> block = WriteSegmentRecord(s);
  ASSERT_EQ(block.size(), 110u + 18 * 4);
  SegmentElement back;
  ASSERT_TRUE(ReadSegmentRecord(block, back));
  ASSERT_EQ(back.vertices.size(), 4u);
  EXPECT_TRUE(SameXY(back.vertices[3], s.vertices[3]));
  PutI16(block, 38, 3);  // an odd count cannot pair up
  EXPECT_FALSE(ReadSegmentRecord(block, back));
  // An even count, but six vertices need 218 bytes and the block has 182.
  PutI16(block, 38, 6);
  EXPECT_FALSE(ReadSegmentRecord(block, back));
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "mesh_fixtures.h"
#include "document/document_blocks.h"
#include "document/element_byte_order.h"

namespace mesh_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Fields = std::vector<std::pair<std::size_t, std::size_t>>;  // offset, size

// The test's own swapper: reverses the listed numbers of a copy.
Bytes Reversed(Bytes b, const Fields& fields) {
  for (auto [o, n] : fields) std::reverse(b.begin() + long(o), b.begin() + long(o + n));
  return b;
}

void Put(Bytes& b, std::size_t at, auto value) { std::memcpy(b.data() + at, &value, sizeof value); }

// A record whose every byte differs from its neighbours, so that any swap
// too many or too few shows.
Bytes Distinct(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(i * 7 + 3);
  return b;
}

// The header's bounds, point count and layer.
Fields HeaderCore() { return {{4, 8}, {12, 8}, {20, 8}, {28, 8}, {38, 2}, {48, 2}}; }
// The core, the pen record, colour mode and the two colours.
Fields FullHeader() {
  Fields f = HeaderCore();
  for (std::size_t o = 86; o < 110; o += 2) f.push_back({o, 2});
  return f;
}

TEST(ElementByteOrder, OtherOrderRecordsBecomeTheNativeRecord) {
  struct Case {
    const char* name;
    Bytes native;
    Fields fields;
    bool (*swap)(std::span<std::uint8_t>);
  };
  std::vector<Case> cases;
  {
    Bytes b = Distinct(110 + 18 * 3);
    Put(b, 38, std::int16_t(3));
    Fields f = FullHeader();
    for (std::size_t i = 0; i < 3; ++i) {
      f.push_back({110 + 18 * i, 8});
      f.push_back({118 + 18 * i, 8});
    }
    cases.push_back({"point", b, f, SwapPointElement});
  }
  {
    Fields f = HeaderCore();
    for (std::size_t i = 0; i < 6; ++i) f.push_back({86 + 8 * i, 8});
    for (std::size_t i = 0; i < 3; ++i) f.push_back({134 + 8 * i, 8});
    f.insert(f.end(), {{160, 2}, {164, 4}, {168, 2}});
    cases.push_back({"group", Distinct(180), f, SwapGroupElement});
  }
  {
    Fields f = FullHeader();
    f.push_back({214, 4});
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t k = 0; k < 3; ++k) f.push_back({110 + 26 * i + 8 * k, 8});
    cases.push_back({"symbol", Distinct(230), f, SwapSymbolElement});
  }
  for (Case& c : cases) {
    Bytes foreign = Reversed(c.native, c.fields);
    ASSERT_TRUE(c.swap(foreign)) << c.name;
    EXPECT_EQ(foreign, c.native) << c.name;
  }
}

// The mesh record's numbers, from its table: header core, mapping radius,
// mapping type and material, pen colour, the three mapping points' reals,
// the 3D box, the vertices' reals, the face count, each face's three
// 16-bit values and the index entries.
Fields MeshFields(std::int32_t n, std::int32_t m, std::int32_t l) {
  Fields f = HeaderCore();
  f.insert(f.end(), {{86, 8}, {94, 2}, {96, 2}, {98, 2}, {100, 2}, {102, 2}});
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t k = 0; k < 3; ++k) f.push_back({104 + 26 * p + 8 * k, 8});
  for (std::size_t k = 0; k < 6; ++k) f.push_back({182 + 8 * k, 8});
  for (std::size_t i = 0; i < std::size_t(n); ++i)
    for (std::size_t k = 0; k < 3; ++k) f.push_back({230 + 26 * i + 8 * k, 8});
  const std::size_t countAt = 230 + 26 * std::size_t(n);
  f.push_back({countAt, 2});
  for (std::size_t j = 0; j < std::size_t(m); ++j)
    for (std::size_t k = 0; k < 3; ++k) f.push_back({countAt + 2 + 8 * j + 2 * k, 2});
  for (std::size_t e = 0; e < std::size_t(l); ++e) f.push_back({countAt + 2 + 8 * m + 2 * e, 2});
  return f;
}

TEST_F(MeshTest, OtherOrderMeshBecomesTheNativeMesh) {
  for (tb::Handle h : {MakeBox(2.5), MakeOpenFace()}) {
    // Distinct flag, name and reserved bytes, which must stay as they are.
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(h, l));
    l.vertices[0].selected = 1;
    l.vertices[1].reserved = 0x5A;
    l.faces[0].reserved = 0x77;
    Bytes native(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    const Bytes foreign = Reversed(native, MeshFields(l.vertexCount, l.faceCount, l.indexCount));
    ASSERT_NE(foreign, native);
    // The whole record through the kind, in place.
    std::memcpy(tb::Deref(h), foreign.data(), foreign.size());
    MeshTool().SwapElementByteOrder(h);
    EXPECT_EQ(Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)), native);
    // The vertex part alone leaves the face table and index list for the kind.
    Bytes vertexPart = foreign;
    ASSERT_TRUE(SwapMeshElement(vertexPart));
    const std::size_t tableAt = 230 + 26 * std::size_t(l.vertexCount);
    EXPECT_TRUE(std::equal(native.begin(), native.begin() + long(tableAt), vertexPart.begin()));
    EXPECT_TRUE(std::equal(foreign.begin() + long(tableAt), foreign.end(),
                           vertexPart.begin() + long(tableAt)));
  }
}

TEST_F(MeshTest, MeshThatDoesNotFitItsBlockIsRefusedUnswapped) {
  tb::Handle made = MakeBox();
  const Bytes box(tb::Deref(made), tb::Deref(made) + 548);
  const Bytes foreign = Reversed(box, MeshFields(8, 6, 30));
  struct Case {
    const char* name;
    std::size_t at;
    std::int16_t nativeValue;  // written in the other byte order
    std::size_t size;
  } cases[] = {
      {"vertex count past the block", 38, 30, 548},
      {"negative vertex count", 38, -2, 548},
      {"face count past the block", 438, 200, 548},
      {"face range past the index list", 440 + 8 * 5 + 2, 31, 548},
      {"block cut short", 0, 0, 547},
  };
  for (const Case& c : cases) {
    Bytes bad(foreign.begin(), foreign.begin() + long(c.size));
    if (c.at) {
      const std::uint16_t v = std::uint16_t(c.nativeValue);
      bad[c.at] = std::uint8_t(v >> 8);
      bad[c.at + 1] = std::uint8_t(v);
    }
    Bytes copy = bad;
    EXPECT_FALSE(SwapMeshRecord(copy)) << c.name;
    EXPECT_EQ(copy, bad) << c.name;
    tb::Handle h = Keep(tb::NewHandle(tb::Size(bad.size())));
    std::memcpy(tb::Deref(h), bad.data(), bad.size());
    MeshTool().SwapElementByteOrder(h);
    EXPECT_FALSE(MeshTool().IsValidElement(h)) << c.name;
  }
  Bytes shortPoint = Distinct(110 + 18 * 2);
  shortPoint[38] = 0;
  shortPoint[39] = 3;  // 3 vertices in the other order, room for 2
  const Bytes before = shortPoint;
  EXPECT_FALSE(SwapPointElement(shortPoint));
  EXPECT_EQ(shortPoint, before);
  Bytes shortGroup = Distinct(169);
  EXPECT_FALSE(SwapGroupElement(shortGroup));
}

// A view block's fixed-part numbers (offset, size).
Fields ViewBlockFields() {
  Fields f = {{0, 4}, {4, 4}, {8, 4}, {180, 2}, {182, 8}, {190, 4}, {194, 4}};
  for (std::size_t i = 0; i < 4; ++i) f.push_back({76 + 8 * i, 8});
  for (std::size_t i = 0; i < 6; ++i) f.push_back({108 + 8 * i, 8});
  for (std::size_t i = 0; i < 3; ++i) f.push_back({156 + 8 * i, 8});
  return f;
}

TEST(ViewBlocks, SwapWithListFlipsTheEntriesByTheNativeCount) {
  Bytes native = Distinct(198 + 4 * 3);
  Put(native, 190, std::int32_t(3));
  Fields f = ViewBlockFields();
  for (std::size_t i = 0; i < 3; ++i) f.push_back({198 + 4 * i, 4});
  Bytes foreign = Reversed(native, f);
  ASSERT_TRUE(SwapViewBlockWithList(foreign));
  EXPECT_EQ(foreign, native);
  // A count the record cannot hold: the fixed part and the one entry held
  // are flipped, the count keeps its value.
  Bytes cut = Reversed(native, f);
  cut.resize(198 + 4);
  ASSERT_TRUE(SwapViewBlockWithList(cut));
  EXPECT_EQ(cut, Bytes(native.begin(), native.begin() + 198 + 4));
  // Shorter than the fixed part: nothing is flipped.
  Bytes shortBlock = Reversed(native, f);
  shortBlock.resize(197);
  const Bytes before = shortBlock;
  EXPECT_FALSE(SwapViewBlockWithList(shortBlock));
  EXPECT_EQ(shortBlock, before);
}

}  // namespace
}  // namespace mesh_test

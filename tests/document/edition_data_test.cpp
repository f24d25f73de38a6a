// The native edition block: its exact framing, its reading back into
// equal elements, and damaged blocks (lengths from outside) refused whole.
#include "document/edition_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/layout.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "platform/memory/memory.h"
#include "document_test_support.h"

namespace {

using doc_test::MakeLine;
using doc_test::Tool2D;

// Fixture for the edition block tests. Handles are freed by hand: each test disposes the group,
// the blocks it writes and the elements it reads back.
class EditionDataTest : public doc_test::DocumentTest {
 protected:
  // A group of two lines at drawing scale 1:50.7.
  tb::Handle TwoLineGroup(TMainDocument& d) {
    // The fraction is deliberate: the block keeps the scale as a 16-bit integer, so 50.7 shows
    // whether it is cut or rounded.
    d.layout->drawingScale = 50.7;
    tb::Handle group = d.toolHandler->NewGroupElement(2);
    SetGroupType(group, kGroupOf2D);
    SetGroupMember(group, 1, MakeLine(Tool2D(d), 0, 0, 10, 5));
    SetGroupMember(group, 2, MakeLine(Tool2D(d), -3, 4, 7, 8));
    ElementHeader(group)->pointCount = 2;
    // Bounds are computed only once both members are in place; the framing test compares the
    // block's double at offset 8 with the group's minV.
    ToolOfElement(group)->ComputeElementBounds(group);
    return group;
  }
  static void Dispose(tb::Handle h) {
    // The tool gets the address of this function's own copy, so the caller's variable is not
    // cleared and must not be used afterwards. An empty handle is skipped.
    if (h) ToolOfElement(h)->DisposeElement(&h);
  }
};

template <class T>
T At(const tb::Handle h, std::size_t offset) {
  T v;
  // Copying bytes allows fields at unaligned offsets, such as the 32-bit length at 42. Nothing
  // checks the range: offset + sizeof(T) must lie within the block.
  std::memcpy(&v, tb::Bytes(h).data() + offset, sizeof v);
  return v;
}

TEST_F(EditionDataTest, BlockOfTwoLinesWithoutTablesIsFramedExactly) {
  TMainDocument& d = NewDocument();
  tb::Handle group = TwoLineGroup(d);
  const std::int32_t e = ElementStreamSize(group);
  ASSERT_GT(e, 0);
  tb::Handle block = WriteSectionNativeData(d, group);
  // The fixed fields take 50 bytes: 46 before the element stream and the 4-byte tables length
  // after it, which is why that length is read at 46 + e.
  ASSERT_EQ(tb::GetHandleSize(block), kNativeEditionFixedSize + e);  // T = 0
  const std::uint8_t tag[4] = {0x32, 0x2E, 0x35, 0x57};
  EXPECT_EQ(std::memcmp(tb::Bytes(block).data(), tag, 4), 0);
  EXPECT_EQ(At<std::int32_t>(block, 4), 3);  // count field 2, + 1
  const double minV = ElementHeader(group)->minV;
  EXPECT_EQ(At<double>(block, 8), minV);
  EXPECT_EQ(At<std::int16_t>(block, 40), 50);  // 50.7 cut to 50
  EXPECT_EQ(At<std::int32_t>(block, 42), e);
  EXPECT_EQ(At<std::int32_t>(block, 46 + e), 0);

  NativeEditionContent content;
  ASSERT_TRUE(ReadSectionNativeBlock(d, block, content));
  // The fraction was lost in writing, so reading gives 50.0 and not the layout's 50.7.
  EXPECT_EQ(content.scale, 50.0);
  EXPECT_EQ(content.tables, tb::kNoHandle);
  ASSERT_EQ(GroupMemberCount(content.element), 2);
  for (std::int32_t i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = GroupMember(group, i), b = GroupMember(content.element, i);
    ASSERT_NE(b, tb::kNoHandle);
    for (std::int32_t v = 1; v <= 2; ++v) {
      const double af = ElementVertex(a, v)->first, as = ElementVertex(a, v)->second;
      const double bf = ElementVertex(b, v)->first, bs = ElementVertex(b, v)->second;
      EXPECT_EQ(bf, af);
      EXPECT_EQ(bs, as);
    }
  }
  // A successful read hands the element to the caller, who must dispose it apart from the block.
  Dispose(content.element);
  tb::DisposeHandle(block);
  Dispose(group);
}

TEST_F(EditionDataTest, HeaderScaleIsHeldWithinItsWord) {
  // Fractions are cut towards zero (0.5 gives 0) and large scales stop at 32767, the largest
  // 16-bit value; a plain wrap would turn 100000 into -31072.
  const struct {
    double scale;
    std::int16_t stored;
  } cases[] = {{1, 1}, {50.7, 50}, {32767.9, 32767}, {100000, 32767}, {0.5, 0}};
  TMainDocument& d = NewDocument();
  tb::Handle group = TwoLineGroup(d);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // The scale is taken from the layout at the time of writing, so one group serves every case.
    d.layout->drawingScale = c.scale;
    tb::Handle block = WriteSectionNativeData(d, group);
    EXPECT_EQ(At<std::int16_t>(block, 40), c.stored);
    tb::DisposeHandle(block);
  }
  Dispose(group);
}

TEST_F(EditionDataTest, DamagedBlocksAreRefusedWhole) {
  TMainDocument& d = NewDocument();
  tb::Handle group = TwoLineGroup(d);
  tb::Handle good = WriteSectionNativeData(d, group);
  const std::int32_t e = At<std::int32_t>(good, 42);
  auto setI32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
  };
  const struct {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"shorter than the fixed fields", [](auto& b) { b.resize(49); }},
      {"negative element length", [&](auto& b) { setI32(b, 42, -4); }},
      {"element length past the block", [&](auto& b) { setI32(b, 42, e + 1000); }},
      {"negative tables length", [&](auto& b) { setI32(b, 46 + e, -1); }},
      {"tables length past the block", [&](auto& b) { setI32(b, 46 + e, 8); }},
      {"no element",
       [&](auto& b) {
         setI32(b, 42, 0);
         b.resize(50);
       }},
      {"element stream cut short",
       [&](auto& b) {
         // E shrunk by 8, the bytes after it moved up: the group's record
         // now runs past its length.
         b.erase(b.begin() + 46 + e - 8, b.begin() + 46 + e);
         // The stored length must shrink with the bytes: the tables length is then still found
         // right after the stream, and the refusal has to come from reading the element itself.
         setI32(b, 42, e - 8);
       }},
      {"element record of no kind", [&](auto& b) { setI32(b, 46 + 4, 0x7FFF0000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so no damage carries over into the next.
    std::vector<std::uint8_t> bytes(tb::Bytes(good).begin(), tb::Bytes(good).end());
    c.damage(bytes);
    tb::Handle block = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    std::memcpy(tb::Bytes(block).data(), bytes.data(), bytes.size());
    NativeEditionContent content;
    EXPECT_FALSE(ReadSectionNativeBlock(d, block, content));
    // A refused read must leave both handles empty, as the caller has nothing to dispose then.
    EXPECT_EQ(content.element, tb::kNoHandle);
    EXPECT_EQ(content.tables, tb::kNoHandle);
    tb::DisposeHandle(block);
  }
  tb::DisposeHandle(good);
  Dispose(group);
}

TEST_F(EditionDataTest, ReadingABlockBackLeavesNoBlockBehind) {
  TMainDocument& d = NewDocument();
  tb::Handle group = TwoLineGroup(d);
  tb::Handle block = WriteSectionNativeData(d, group);
  // Counted once the group and block exist, so only the reads can change it; one handle left per
  // read would show as three extra.
  const std::int64_t before = tb::LiveHandleCount();
  for (int round = 0; round < 3; ++round) {
    NativeEditionContent content;
    ASSERT_TRUE(ReadSectionNativeBlock(d, block, content));
    Dispose(content.element);
  }
  // Compared before the block and group are disposed, since freeing them lowers the count.
  EXPECT_EQ(tb::LiveHandleCount(), before);
  tb::DisposeHandle(block);
  Dispose(group);
}

}  // namespace

// Sweep memory elements: what the conversion keeps, rebuilding after a
// scale and a mirror, the element without a section, ungrouping, the text
// export, the stored record and its byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "document/file_handler.h"
#include "editing/memory_kinds.h"
#include "sweep_fixture.h"

namespace extrusion_test {
namespace {

// Fixture for tests that look inside a sweep element's record. It reads fields by byte offset, so
// it depends on the record layout as well as on the tools' behaviour.
class SweepMemoryTest : public SweepTest {
 protected:
  // A sweep element made by drawing a closed square in sweep mode.
  tb::Handle& MakeSweep() {
    // The section has to exist before the conversion, which sweeps the current section along the
    // drawn element. Without one the drawn element would stay 2D and the check below would fail.
    MakeSection(Polygon(12, 0.5));
    tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
    // The conversion works through the pointer, so h names the sweep element afterwards and no
    // longer the drawn square.
    ToolOfElement(h)->ConvertElementTo3D(&h);
    EXPECT_TRUE(h && ToolOfElement(h)->IsSweepGroup());
    return h;
  }
  static std::int16_t I16(tb::Handle h, int at) {
    std::int16_t v;
    std::memcpy(&v, tb::Deref(h) + at, 2);
    return v;
  }
  // The two scales lie at 146 and 150, which are not multiples of four. Copying the bytes avoids a
  // misaligned read of a float.
  static float F32(tb::Handle h, int at) {
    float v;
    std::memcpy(&v, tb::Deref(h) + at, 4);
    return v;
  }
  // A transform in place about the origin, on the selected element.
  bool Transform(tb::Handle& h, double m1, double m2, double m3, double m4) {
    // In this record m2 and m3 carry the scale and m1 and m4 the turn, so 0, 1, 1, 0 would change
    // nothing. The sign of m2 * m3 - m1 * m4 tells a mirror: it is +1 for the quarter turn 1, 0,
    // 0, -1 and -1 for 0, -1, 1, 0.
    ToolOfElement(h)->SetSelected(h, 1);
    TransformRecord r;
    r.code = 3;
    r.m1 = m1;
    r.m2 = m2;
    r.m3 = m3;
    r.m4 = m4;
    return ToolOfElement(h)->ApplyTransform(&h, r, nullptr, nullptr);
  }
};

TEST_F(SweepMemoryTest, TheConversionKeepsRailResultSectionAndSettings) {
  // The settings must be in place before the conversion, which copies them into the record. Both
  // values are exact in binary, so the stored floats can be compared for equality.
  handler_->extrudeValues[0] = 1.5;
  handler_->extrudeValues[1] = 0.5;
  tb::Handle& h = MakeSweep();
  EXPECT_EQ(tb::GetHandleSize(h), kSweepRecordSize);
  // The two members are one operand and one result: member 1 is the rail and member 2 the swept
  // solid. The section is not counted here.
  EXPECT_EQ(ElementHeader(h)->pointCount, 2);
  EXPECT_EQ(I16(h, kSweepReferencesOffset), 1) << "the rail carries the reference vertices";
  EXPECT_EQ(I16(h, kSweepInvertOffset), 0);
  EXPECT_EQ(F32(h, kSweepScaleHOffset), 1.5f);
  EXPECT_EQ(F32(h, kSweepScaleVOffset), 0.5f);
  EXPECT_EQ(F32(h, kSweepLibraryScaleOffset), 100.0f);
  EXPECT_EQ(GroupType(h), kGroupOf3D);
  EXPECT_EQ(MemoryOperandCount(h), 1);
  EXPECT_EQ(MemoryResultCount(h), 1);
  // The rail: the drawn square's 5 vertices plus one reference vertex.
  const tb::Handle rail = GroupMember(h, 1);
  EXPECT_EQ(ElementHeader(rail)->pointCount, 5 + 1);
}

TEST_F(SweepMemoryTest, RotationRebuildsNothingScaleAndMirrorRebuildFacingOut) {
  tb::Handle& h = MakeSweep();
  // The result's handle serves as the sign of a rebuild: the same handle means the solid was moved
  // in place, another one that it was made anew.
  const tb::Handle first = GroupMember(h, 2);
  const double volume = Volume(first);
  ASSERT_GT(volume, 0);
  // A quarter turn: moved, not rebuilt.
  Transform(h, 1, 0, 0, -1);
  EXPECT_EQ(GroupMember(h, 2), first);
  EXPECT_NEAR(Volume(first), volume, 1e-6);
  // Twice as wide: built again from the scaled rail.
  Transform(h, 0, 2, 1, 0);
  const tb::Handle scaled = GroupMember(h, 2);
  EXPECT_NE(scaled, first);
  // The drawn square is 40 long and becomes 60 when one direction doubles, which gives the factor
  // of 1.5.
  EXPECT_GT(Volume(scaled), volume * 1.5) << "a longer rail, the same section";
  EXPECT_EQ(ClosedSolid(scaled), 1);
  // Mirrored, the invert flag turns; the next rebuild still faces out.
  Transform(h, 0, -1, 1, 0);
  EXPECT_EQ(I16(h, kSweepInvertOffset), 1);
  // The scale forces the rebuild in which the turned flag takes effect. It also brings the width
  // back from 20 to 10.
  Transform(h, 0, 0.5, 1, 0);
  const tb::Handle rebuilt = GroupMember(h, 2);
  // Volume is signed by the direction of the faces, so a solid turned inside out would give a
  // negative value.
  EXPECT_GT(Volume(rebuilt), 0) << "faces turn outwards after the mirror";
  EXPECT_EQ(MemoryDisplayState(h), kMemoryClosed);
}

TEST_F(SweepMemoryTest, AnElementWithoutASectionIsNeverRebuilt) {
  tb::Handle& h = MakeSweep();
  // The section is fetched before its word in the record is cleared, since it can't be reached
  // through the element afterwards. Clearing the word keeps the element from pointing at a
  // disposed handle.
  tb::Handle section = SweepSection(h);
  std::memset(tb::Deref(h) + kSweepSectionOffset, 0, 4);
  ToolOfElement(section)->DisposeElement(&section);
  const tb::Handle result = GroupMember(h, 2);
  // The same scale rebuilds an element that has its section. Here the old result must stay in
  // place.
  Transform(h, 0, 2, 1, 0);
  EXPECT_EQ(GroupMember(h, 2), result);
  // DuplicateElement takes the source from the variable and puts the duplicate in its place, so it
  // is given a second variable and h stays with the original.
  tb::Handle copy = h;
  ToolOfElement(h)->DuplicateElement(&copy);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(SweepSection(copy));
  EXPECT_NE(GroupMember(copy, 2), result);
  ToolOfElement(copy)->DisposeElement(&copy);
  EXPECT_FALSE(copy);
}

TEST_F(SweepMemoryTest, UngroupingLeavesTheResultAlone) {
  tb::Handle& h = MakeSweep();
  // The size is noted first because ungrouping clears h, and the members can't be reached through
  // it any more.
  const std::size_t resultSize = std::size_t(tb::GetHandleSize(GroupMember(h, 2)));
  ToolOfElement(h)->Hook88(&h);
  EXPECT_FALSE(h);
  TLayerG& list = *store_->list3D;
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle kept = list.ElementAt(0);
  EXPECT_TRUE(ToolOfElement(kept)->Is3D(kept));
  EXPECT_FALSE(ToolOfElement(kept)->IsGroup());
  EXPECT_EQ(std::size_t(tb::GetHandleSize(kept)), resultSize);
}

TEST_F(SweepMemoryTest, TheTextExportSeesTheResultOnly) {
  tb::Handle& h = MakeSweep();
  std::vector<tb::Handle> seen;
  // The callback is a plain function without captures, so the list travels through the data
  // pointer. The rail, member 1, must not turn up in it.
  ToolOfElement(h)->ApplyForTextExport(
      h,
      [](tb::Handle e, void* data) { static_cast<std::vector<tb::Handle>*>(data)->push_back(e); },
      &seen);
  EXPECT_EQ(seen, std::vector<tb::Handle>{GroupMember(h, 2)});
}

TEST_F(SweepMemoryTest, TheOtherByteOrderKeepsTheSectionMode) {
  handler_->extrudeFlag = 1;
  tb::Handle& h = MakeSweep();
  ASSERT_EQ(tb::Deref(h)[kSweepSectionModeOffset], 1);
  std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + kSweepRecordSize);
  // The tool is looked up while the header is in native order and kept for the second swap, so no
  // lookup depends on a swapped header.
  TTool& tool = *ToolOfElement(h);
  tool.SwapElementByteOrder(h);
  EXPECT_EQ(tb::Deref(h)[kSweepSectionModeOffset], 1) << "single bytes are never swapped";
  EXPECT_EQ(tb::Deref(h)[kSweepSectionModeOffset + 1], 0);
  EXPECT_EQ(tb::Deref(h)[kSweepScaleHOffset], before[kSweepScaleHOffset + 3]);
  EXPECT_EQ(tb::Deref(h)[kSweepReferencesOffset + 1], before[kSweepReferencesOffset]);
  // Swapping twice must give back the same bytes, in the header and the member words too.
  tool.SwapElementByteOrder(h);
  EXPECT_EQ(std::memcmp(tb::Deref(h), before.data(), kSweepRecordSize), 0);
}

// The sweep's own fields in the other byte order, over a record of
// distinct bytes: the 16-bit fields (134 to 143, 158, 160, 168) and the
// 4-byte reals (the two scales at 146 and 150, the library scale at 164)
// are reversed; the section mode's single bytes (144, 145), the section
// word (154) and the bytes after 169 are left.
TEST_F(SweepMemoryTest, TheOtherByteOrderReversesEachSweepFieldAsItsSize) {
  // The pattern below also overwrites the header, so the tool can't be found from the record and
  // is asked for directly.
  TTool& sweep = *handler_->FindSweepTool();
  tb::OwnedHandle h(tb::NewHandleClear(kSweepRecordSize));
  // Steps of 7 repeat only after 256 bytes, so no two bytes of the record are equal and a
  // misplaced one shows. Bytes 134 and 135 hold 173 and 180, and 180 and 173 after the swap.
  for (std::int32_t i = 0; i < kSweepRecordSize; ++i)
    tb::Deref(h.get())[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<std::uint8_t> before(tb::Deref(h.get()),
                                         tb::Deref(h.get()) + kSweepRecordSize);
  sweep.SwapElementByteOrder(h.get());
  const std::uint8_t* after = tb::Deref(h.get());
  struct Field {
    std::int32_t at, size;
  };
  for (const Field f : {Field{134, 2}, Field{136, 2}, Field{138, 2}, Field{140, 2}, Field{142, 2},
                        Field{146, 4}, Field{150, 4}, Field{158, 2}, Field{160, 2}, Field{164, 4},
                        Field{168, 2}}) {
    for (std::int32_t k = 0; k < f.size; ++k)
      EXPECT_EQ(after[f.at + k], before[std::size_t(f.at + f.size - 1 - k)]) << f.at << "+" << k;
  }
  // With the fields above and the tail below, these bytes cover the record from 134 to its end, so
  // a field swapped by mistake is caught.
  for (std::int32_t at : {144, 145, 154, 155, 156, 157, 162, 163})
    EXPECT_EQ(after[at], before[std::size_t(at)]) << at;
  for (std::int32_t at = 170; at < kSweepRecordSize; ++at)
    EXPECT_EQ(after[at], before[std::size_t(at)]) << at;
}

TEST_F(SweepMemoryTest, ARecordOfAnotherSizeOrCountIsRefused) {
  TTool& sweep = *handler_->FindSweepTool();
  struct Case {
    std::int32_t size;
    std::int16_t count;
    bool fits;
  };
  // The sizes miss by four bytes either way, and the counts are one too many and a negative one.
  for (const Case& c : {Case{182, 2, true}, Case{178, 2, false}, Case{186, 2, false},
                        Case{182, 3, false}, Case{182, -1, false}}) {
    SCOPED_TRACE(c.size * 10 + c.count);
    tb::OwnedHandle h(tb::NewHandleClear(c.size));
    ElementHeader(h.get())->pointCount = c.count;
    EXPECT_EQ(sweep.StoredSizeFits(h.get(), false), c.fits);
    // A count of 2 becomes 512 here, so the check passes only if it turns the count back before
    // comparing. The unsigned cast keeps the sign of -1 out of the swap.
    ElementHeader(h.get())->pointCount =
        static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(c.count)));
    EXPECT_EQ(sweep.StoredSizeFits(h.get(), true), c.fits) << "read in the other order";
  }
}

TEST_F(SweepMemoryTest, ASweepElementReopensWithItsSection) {
  tb::Handle& h = MakeSweep();
  store_->AddElement(h, false, true, false);
  // h is a reference to the fixture's own variable, so the handle is copied before that variable
  // is emptied.
  const tb::Handle stored = h;
  h = tb::kNoHandle;  // the list owns it
  const std::filesystem::path path = folder_ / "sweep.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& list = *reopened.Space(1)->list3D;
  ASSERT_EQ(list.ElementCount(), 1);
  const tb::Handle back = list.ElementAt(0);
  ASSERT_TRUE(ToolOfElement(back)->IsSweepGroup());
  // The record matches but for its handle words.
  EXPECT_EQ(std::memcmp(tb::Deref(back) + 4, tb::Deref(stored) + 4, kSweepSectionOffset - 4), 0);
  for (int m = 1; m <= 2; ++m) {
    const tb::Handle a = GroupMember(stored, m), b = GroupMember(back, m);
    // Equal sizes are required first, or the comparison below could read past the shorter record.
    ASSERT_EQ(tb::GetHandleSize(a), tb::GetHandleSize(b));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  // The section hangs on its own word and not among the members, so the loop above does not reach
  // it.
  const tb::Handle section = SweepSection(back);
  ASSERT_TRUE(section);
  EXPECT_TRUE(ToolOfElement(section)->IsGroup());
  EXPECT_EQ(GroupMemberCount(section), 1);
}

}  // namespace
}  // namespace extrusion_test

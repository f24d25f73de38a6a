// The solids through the document: a mesh split into one element per face,
// stored and read back with the drawing, and the boolean command on
// selected solids.
#include <gtest/gtest.h>

#include <cstring>

#include "context/drawing_resources.h"
#include "document/element_booleans.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/update_area.h"
#include "geometry/boolean_state.h"
#include "geometry/outline_pass.h"
#include "model3d/solid_booleans.h"
#include "solid_fixtures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool3d.h"

namespace tools2d_test {
namespace {

namespace fs = std::filesystem;

// Runs the solid code inside a real document. The procs are global, so they are set back to null
// before the base tear-down and no later test inherits them.
class SolidCommandsTest : public SavedDrawingTest {
 protected:
  void SetUp() override {
    SavedDrawingTest::SetUp();
    InitDrawingTables();
    InstallSolidBooleans();
  }
  void TearDown() override {
    SetSolidBooleanProc(nullptr);
    SetExplodeFacesProc(nullptr);
    SetSegmentColourProc(nullptr);
    SavedDrawingTest::TearDown();
  }
};

TEST_F(SolidCommandsTest, ABoxBecomesSixFaceElementsThatReopen) {
  TLayerHandler& store = *doc_->Space(1);
  tb::Handle box = solid_test::BuildMesh(handler_, solid_test::BoxSpec({0, 0, 0}, {1, 2, 3}));
  ASSERT_TRUE(box);
  auto* mesh = dynamic_cast<TTool3D*>(ToolOfElement(box));
  ASSERT_NE(mesh, nullptr);
  // Measured now, because the split disposes of the box and sets the handle to null.
  const double volume = solid_test::Volume(box);
  // The faces go into the store; the box is disposed of.
  mesh->ExplodeToLines(&box);
  EXPECT_FALSE(box);
  TLayerG& list = *store.list3D;
  ASSERT_EQ(list.ElementCount(), 6);
  double sum = 0;
  for (std::int32_t i = 0; i < 6; ++i) {
    tb::Handle face = list.ElementAt(i);
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(face, l));
    EXPECT_EQ(l.faceCount, 1);
    EXPECT_EQ(l.vertexCount, 4);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(tb::Deref(face))[45], 0) << "not a solid";
    // A single face's volume is that of the signed pyramid from the origin to it. The three faces
    // through the origin give 0, the other three 6 * 1 / 3, 3 * 2 / 3 and 2 * 3 / 3, together the
    // box's 6. A far face turned inwards would count as -2 and spoil the sum.
    sum += solid_test::Volume(face);
  }
  EXPECT_NEAR(sum, volume, 1e-12) << "the faces keep their turn";

  const fs::path path = folder_ / "faces.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened.Space(1)->list3D;
  ASSERT_EQ(back.ElementCount(), 6);
  for (std::int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    // Equal sizes are required first, so that the comparison cannot read past the end of b. It
    // starts at offset 4: the first four bytes may differ between the two drawings.
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
}

TEST_F(SolidCommandsTest, TheBooleanCommandCombinesSelectedSolids) {
  TLayerHandler& store = *doc_->Space(1);
  for (auto [lo, hi] :
       {std::pair<solid_test::P3, solid_test::P3>{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}})
    store.AddElement(solid_test::BuildMesh(handler_, solid_test::BoxSpec(lo, hi)), true, true,
                     false);
  UpdateArea area;
  UpdateAreaInit(area);
  tb::Handle made;
  // The expected union is 8 + 8 - 1 = 15, the boxes sharing the unit cube from (1, 1, 1) to (2, 2,
  // 2).
  BooleanOperation(*doc_, 1, 3, false, &made, 2730, area);
  ASSERT_TRUE(made);
  EXPECT_TRUE(alerts_.empty());
  // Members 1 and 2 are the operands, member 3 the new solid.
  tb::Handle result = GroupMember(made, 3);
  ASSERT_TRUE(result);
  EXPECT_NEAR(solid_test::Volume(result), 15, 1e-9);
  EXPECT_TRUE(solid_test::ClosedAndConsistent(result));
  EXPECT_NEAR(solid_test::Volume(GroupMember(made, 1)), 8, 1e-12) << "the operands stay whole";
}

TEST_F(SolidCommandsTest, AFailedSolidBooleanAlertsAndChangesNothing) {
  TLayerHandler& store = *doc_->Space(1);
  std::vector<std::vector<std::uint8_t>> before;
  for (auto [lo, hi] :
       {std::pair<solid_test::P3, solid_test::P3>{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}}) {
    tb::Handle h = solid_test::BuildMesh(handler_, solid_test::BoxSpec(lo, hi, 2));
    store.AddElement(h, true, true, false);
  }
  TLayerG& list = *store.list3D;
  // The copies are taken once both solids are in the list, so that whatever adding them writes
  // into the records is already part of the state to compare with.
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    tb::Handle h = list.ElementAt(i);
    before.emplace_back(tb::Deref(h) + 4, tb::Deref(h) + tb::GetHandleSize(h));
  }
  // Room for two section events only: the sections overflow. The Union
  // command of the modelling mode combines the selected solids.
  SetScratchPointCapacity(4 * 28);
  doc_->displayState.documentMode = 2;
  // The command may only be queued here, and running one may queue another, so the loop goes on
  // until the queue is empty.
  doc_->DoDocumentCommand(2730);
  while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
  // The capacity is global and this fixture's tear-down does not restore it, so it is reset before
  // the first assertion that could leave the test.
  SetScratchPointCapacity();
  ASSERT_EQ(alerts_.size(), 1u);
  list.RebuildLayerLists();
  std::vector<std::vector<std::uint8_t>> after;
  // Null entries are skipped, so the count compared below is that of the elements still present.
  for (std::int32_t i = 0; i < list.ElementCount(); ++i)
    if (tb::Handle h = list.ElementAt(i))
      after.emplace_back(tb::Deref(h) + 4, tb::Deref(h) + tb::GetHandleSize(h));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // The copies start at offset 4, so byte k lies at offset k + 4 of the record, and the excepted
    // field is k = 78 to 81.
    ASSERT_EQ(after[i].size(), before[i].size());
    // The list's scratch field (offsets 82 to 85) is the list's own.
    for (size_t k = 0; k < after[i].size(); ++k)
      if (after[i][k] != before[i][k] && (k + 4 < 82 || k + 4 > 85))
        ADD_FAILURE() << "element " << i << " byte " << k + 4;
  }
}

}  // namespace
}  // namespace tools2d_test

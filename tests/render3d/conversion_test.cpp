// The display converted into 2D elements: groups of at most 16000 members,
// the camera kept, nothing without 3D elements, and the document command.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "geometry/boolean_state.h"
#include "model3d/comp3d_builder.h"
#include "model3d/hatch_element.h"
#include "platform/framework/file.h"
#include "render3d/display/conversion.h"
#include "render3d/display/face_outlines.h"
#include "render3d/show3d.h"
#include "tests/tools/tools_test_support.h"

namespace {

class ConversionTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    // The outline pass's segments are hatch elements, as in the program.
    previousResultKind_ = InstallBooleanResultKind({});
    InstallHatchResultKind();
  }
  void TearDown() override {
    InstallBooleanResultKind(previousResultKind_);
    SetAlertPresenter(previousAlerts_);
    ToolsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }
  static void AddBox(TMainDocument& d, const double lo[3], const double hi[3]) {
    TCreateComp3DElement b;
    b.Comp3DBegin(d.toolHandler, 8, 6);
    std::vector<MeshVertex> v;
    for (int k = 0; k < 8; ++k)
      v.push_back({(k & 1) ? hi[0] : lo[0], ((k >> 1) & 1) ? hi[1] : lo[1],
                   ((k >> 2) & 1) ? hi[2] : lo[2], 0, 0});
    b.Comp3DAddVertices(v.data(), 8, false);
    const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                      {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
    for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
    tb::Handle box = b.Comp3DFinish(false, false);
    ASSERT_TRUE(box);
    ElementHeader(box)->closedSolid = 1;
    d.Space(1)->AddElement(box, false, true, false);
  }
  // Fills the display's lists with `n` small outline elements.
  static void FillLists(TShow3D& d, std::int32_t n) {
    TTool* polyline = d.toolHandler->ToolOfKind(2);
    ASSERT_NE(polyline, nullptr);
    d.segmentLists = tb::NewHandle(0);
    for (std::int32_t i = 0; i < n; ++i) {
      tb::Handle outline;
      const double x = i;
      AddFaceLoopToOutline(tb::kNoHandle, outline,
                           {{0, x, 1}, {0, x + 1, 1}, {1, x + 1, 1}, {1, x, 1}, {0, x, 1}},
                           *polyline);
      ASSERT_TRUE(outline);
      AppendElementHandle(d.segmentListCount, d.segmentLists, outline);
    }
  }
  static std::vector<std::int32_t> InnerCounts(tb::Handle outer) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 1; i <= GroupMemberCount(outer); ++i)
      out.push_back(GroupMemberCount(GroupMember(outer, i)));
    return out;
  }
  static void Dispose(tb::Handle g) {
    if (TTool* tool = ToolOfElement(g)) tool->DisposeElement(&g);
  }

  const Show3DBinding* previousBinding_ = nullptr;
  BooleanResultKind previousResultKind_;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
};

// 16001 segment elements give an outer group of two inner groups, 16000
// and 1; with an extra element (the section outlines) 16000 and 2. The
// lists themselves stay in the display.
TEST_F(ConversionTest, LargeResultsAreSpreadOverInnerGroups) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  FillLists(display, 16001);
  tb::Handle g = GroupSegmentLists(display, nullptr, tb::kNoHandle, 0.0);
  ASSERT_TRUE(g);
  EXPECT_EQ(InnerCounts(g), (std::vector<std::int32_t>{16000, 1}));
  Dispose(g);
  tb::Handle extra = d.toolHandler->NewGroupElement(0);
  g = GroupSegmentLists(display, nullptr, extra, 0.0);
  ASSERT_TRUE(g);
  EXPECT_EQ(InnerCounts(g), (std::vector<std::int32_t>{16000, 2}));
  Dispose(g);
  Dispose(extra);
  EXPECT_EQ(display.segmentListCount, 16001);
  // 16000 fit one group.
  display.FreeSegmentLists();
  FillLists(display, 3);
  g = GroupSegmentLists(display, nullptr, tb::kNoHandle, 0.0);
  EXPECT_EQ(GroupMemberCount(g), 3);
  EXPECT_EQ(ToolOfElement(GroupMember(g, 1)), d.toolHandler->ToolOfKind(2))
      << "members are the segment elements' copies, not groups";
  Dispose(g);
}

// Converting keeps the camera and depth settings of the display and gives
// the visible segments of the model seen from the space's standard view.
TEST_F(ConversionTest, ConversionKeepsTheCamera) {
  TMainDocument& d = NewDocument();
  const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1};
  const double lo2[3] = {0.5, 0.5, -2}, hi2[3] = {2, 2, -1};
  AddBox(d, lo1, hi1);
  AddBox(d, lo2, hi2);
  TShow3D& display = *d.show3D;
  SetViewPoint(display, 12.5, 34.25);
  display.perspective = 1;
  display.eyePoint[0] = 7, display.eyePoint[1] = 8, display.eyePoint[2] = 9;
  display.nearDepth = 2, display.farDepth = 3, display.clipDepth = 1, display.projectionKind = 2;
  const TShow3D before = display;
  const double eye[3] = {0, 0, 0};
  tb::Handle g = ConvertShow3DToDrawing(display, 1, eye, ClipRect{-1e100, -1e100, 1e100, 1e100});
  ASSERT_TRUE(g);
  EXPECT_GT(GroupMemberCount(g), 0);
  EXPECT_EQ(display.viewAzimuth, before.viewAzimuth);
  EXPECT_EQ(display.viewElevation, before.viewElevation);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(display.eyePoint[k], before.eyePoint[k]);
    EXPECT_EQ(display.viewDirection[k], before.viewDirection[k]);
  }
  EXPECT_EQ(display.perspective, before.perspective);
  EXPECT_EQ(display.nearDepth, before.nearDepth);
  EXPECT_EQ(display.farDepth, before.farDepth);
  EXPECT_EQ(display.clipDepth, before.clipDepth);
  EXPECT_EQ(display.projectionKind, before.projectionKind);
  // Seen from above (space 1) the lower box shows only where the upper one
  // leaves it: the result lies within the union of both squares.
  const double minV = ElementHeader(g)->minV, maxV = ElementHeader(g)->maxV;
  EXPECT_GE(minV, -1e-9);
  EXPECT_LE(maxV, 2 + 1e-9);
  Dispose(g);
  EXPECT_TRUE(alerts_.empty());
}

// The conversion's segments lie on the space's plane in world units: the
// display keeps its own hidden-line segments and shaded picture, and its
// render mode, so that its view shows and copies what its camera sees; a
// display in wireframe is left without lists.
TEST_F(ConversionTest, ConversionLeavesTheDisplaysResults) {
  TMainDocument& d = NewDocument();
  const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  AddBox(d, lo, hi);
  TShow3D& display = *d.show3D;
  FillLists(display, 3);
  const tb::Handle lists = display.segmentLists;
  const tb::Handle picture = tb::NewHandle(16);
  display.renderedPicture = picture;
  const double eye[3] = {0, 0, 0};
  const ClipRect all{-1e100, -1e100, 1e100, 1e100};
  for (std::int32_t mode : {2, 3}) {
    SCOPED_TRACE(mode);
    display.renderMode = mode;
    tb::Handle g = ConvertShow3DToDrawing(display, 1, eye, all);
    ASSERT_TRUE(g);
    Dispose(g);
    EXPECT_EQ(display.renderMode, mode);
    EXPECT_EQ(display.segmentLists, lists);
    EXPECT_EQ(display.segmentListCount, 3);
    EXPECT_EQ(display.renderedPicture, picture);
  }
  display.FreeSegmentLists();
  display.renderedPicture = tb::kNoHandle;
  tb::DisposeHandle(picture);
  display.renderMode = 1;
  tb::Handle g = ConvertShow3DToDrawing(display, 1, eye, all);
  ASSERT_TRUE(g);
  Dispose(g);
  EXPECT_FALSE(display.segmentLists) << "a wireframe display keeps no lists to show or copy";
  EXPECT_EQ(display.segmentListCount, 0);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ConversionTest, NoThreeDElementsGiveNoResult) {
  TMainDocument& d = NewDocument();
  const double eye[3] = {0, 0, 0};
  EXPECT_FALSE(ConvertShow3DToDrawing(*d.show3D, 1, eye, ClipRect{-1e100, -1e100, 1e100, 1e100}));
  EXPECT_FALSE(d.show3D->segmentLists);
}

// The converted group is saved with the drawing and reopened member by
// member unchanged (nested groups and their outline elements).
TEST_F(ConversionTest, TheConvertedGroupIsSavedAndReopened) {
  TMainDocument& d = NewDocument();
  const double lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 1};
  const double lo2[3] = {2, -0.5, 0}, hi2[3] = {3, 1.5, 2};
  AddBox(d, lo1, hi1);
  AddBox(d, lo2, hi2);
  const double eye[3] = {0, 0, 0};
  tb::Handle g = ConvertShow3DToDrawing(*d.show3D, 1, eye, ClipRect{-1e100, -1e100, 1e100, 1e100});
  ASSERT_TRUE(g);
  TLayerHandler& space = *d.Space(1);
  space.AddElement(g, false, false, false);
  const std::int32_t count = space.list2D->ElementCount();
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("conversion_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "converted.OBX";
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened.Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), count);
  const std::function<void(tb::Handle, tb::Handle)> same = [&](tb::Handle a, tb::Handle b) {
    ASSERT_TRUE(a && b);
    ASSERT_EQ(tb::GetHandleSize(a), tb::GetHandleSize(b));
    const bool group = ToolOfElement(a)->IsGroup();
    EXPECT_EQ(group, ToolOfElement(b)->IsGroup());
    // The tool id (the first four bytes) is the reopened document's own.
    const std::int32_t end = group ? kGroupMembersOffset : tb::GetHandleSize(a);
    EXPECT_EQ(std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(end - 4)), 0);
    if (!group) return;
    ASSERT_EQ(GroupMemberCount(a), GroupMemberCount(b));
    for (std::int32_t i = 1; i <= GroupMemberCount(a); ++i)
      same(GroupMember(a, i), GroupMember(b, i));
  };
  const tb::Handle saved = space.list2D->ElementAt(count - 1);
  EXPECT_GT(GroupMemberCount(saved), 0);
  same(saved, back.ElementAt(count - 1));
  std::filesystem::remove_all(folder);
}

}  // namespace

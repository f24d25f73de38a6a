// Face outlines of 3D elements: which faces a view keeps, the section
// outline of a near cut, the depth records the outline pass reads, and the
// growth of the output list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/layout.h"
#include "document/element_record.h"
#include "geometry/outline_pass.h"
#include "platform/failures/failures.h"
#include "render3d/display/face_outlines.h"
#include "render3d/show3d.h"
#include "tests/model3d/mesh_fixtures.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace {

class FaceOutlinesTest : public mesh_test::MeshTest {
 protected:
  void SetUp() override {
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    MeshTest::SetUp();
    polyline_ = handler_->ToolOfKind(2);
    ASSERT_NE(polyline_, nullptr);
    polyline_->layout = &layout_;
    display_ = new TShow3D();
    display_->AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    list_ = tb::NewHandle(0);
  }
  void TearDown() override {
    FreeOutlines();
    tb::DisposeHandle(list_);
    display_->Free();
    polyline_->layout = nullptr;
    MeshTest::TearDown();
  }
  void FreeOutlines() {
    for (std::int32_t i = 0; i < count_; ++i) {
      tb::Handle e = ElementHandleAt(list_, i);
      DisposeFaceOutline(&e);
    }
    count_ = 0;
  }
  // Looks at the box centre along (azimuth, elevation) from 10 units.
  void Look(double azimuth, double elevation, bool perspective) {
    SetViewPoint(*display_, azimuth, elevation);
    for (int k = 0; k < 3; ++k) display_->eyePoint[k] = 0.5 - 10 * display_->viewDirection[k];
    display_->perspective = perspective ? 1 : 0;
  }
  std::int32_t Build(tb::Handle element, std::int16_t viewMode, bool keepAll, std::uint8_t clip = 0,
                     double nearDepth = 0.001, double farDepth = 0.001) {
    FreeOutlines();
    const ClipRect rect{-1e6, -1e6, 1e6, 1e6};
    // Camera builds clip at the eye; standard-view builds (the conversion)
    // clip only with the clip flag.
    BuildFaceOutlines(element, *display_, rect, 400, 40, count_, list_, *polyline_, nearDepth,
                      farDepth, clip, viewMode == 1 ? 1 : 0, viewMode, keepAll);
    return count_;
  }
  FaceDepthRecord Record(std::int32_t i) {
    FaceDepthRecord r;
    EXPECT_TRUE(ReadFaceDepthRecord(FaceDepthRecordOf(ElementHandleAt(list_, i)), r));
    return r;
  }
  std::uint8_t Mark(std::int32_t i) {
    return ElementHeader(ElementHandleAt(list_, i))->closedSolid;
  }

  TTool* polyline_ = nullptr;
  TLayOut layout_;
  TShow3D* display_ = nullptr;
  tb::Handle list_;
  std::int32_t count_ = 0;
};

// Seen from a general direction a closed box shows three faces; all six
// come out with keep-all, and all six for an open (not solid) mesh.
TEST_F(FaceOutlinesTest, BackFacesOfSolidsAreLeftOut) {
  tb::Handle box = MakeBox();
  for (bool perspective : {false, true}) {
    Look(-60, 25, perspective);
    EXPECT_EQ(Build(box, 1, false), 3) << perspective;
    EXPECT_EQ(Build(box, 1, true), 6) << perspective;
    ElementHeader(box)->closedSolid = 0;
    EXPECT_EQ(Build(box, 1, false), 6) << perspective;
    ElementHeader(box)->closedSolid = 1;
  }
}

// Keep-all keeps every face of the closed box from each standard view, the
// faces seen edge-on in a parallel view included.
TEST_F(FaceOutlinesTest, KeepAllKeepsEveryFaceFromTheStandardViews) {
  tb::Handle box = MakeBox();
  for (std::int16_t view = 1; view <= 6; ++view) {
    float azimuth = 0, elevation = 0;
    StandardViewAngles(view, azimuth, elevation);
    for (bool perspective : {false, true}) {
      Look(azimuth, elevation, perspective);
      EXPECT_EQ(Build(box, 1, true), 6) << "view " << view << (perspective ? " perspective" : "");
    }
  }
  Look(0, 0, false);
  EXPECT_EQ(Build(box, 1, true), 6) << "azimuth 0, elevation 0";
}

// Every outline carries a planar depth record naming its source, and the
// nearer face (in front, seen from the side) has the smaller depth.
TEST_F(FaceOutlinesTest, OutlinesCarryTheirDepth) {
  tb::Handle box = MakeBox();
  Look(-60, 25, true);
  ASSERT_EQ(Build(box, 1, false), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    const FaceDepthRecord r = Record(i);
    EXPECT_EQ(r.sourceId, std::int32_t(box.id));
    EXPECT_FALSE(r.perVertexDepth);
    EXPECT_LE(r.bound2, r.bound1);
    EXPECT_EQ(Mark(i), 0);
  }
}

// In standard-view mode the faces are projected onto the current space's
// plane; of the two faces parallel to it, only the one nearer the viewer of
// that space stays (the required facing flips with the plane kind).
TEST_F(FaceOutlinesTest, StandardViewKeepsTheNearerFaceForEveryPlaneKind) {
  tb::Handle box = MakeBox();
  for (std::int16_t kind = 1; kind <= 6; ++kind) {
    layout_.currentSpace = kind;
    ASSERT_EQ(Build(box, 2, true), 6) << "kind " << kind << ": keep-all keeps every face";
    // Only the two faces parallel to the plane carry a depth record.
    std::vector<double> depths;
    for (std::int32_t i = 0; i < count_; ++i) {
      FaceDepthRecord r;
      if (ReadFaceDepthRecord(FaceDepthRecordOf(ElementHandleAt(list_, i)), r))
        depths.push_back(r.bound1);
    }
    ASSERT_EQ(depths.size(), 2u) << "kind " << kind;
    const double a = depths[0], b = depths[1];
    ASSERT_EQ(Build(box, 2, false), 1) << "kind " << kind;
    EXPECT_EQ(Record(0).bound1, std::min(a, b)) << "kind " << kind;
  }
}

// A near distance through the box: the cut adds a section outline marked
// 22 whose depth is the near plane's, and with keep-all no section is made.
TEST_F(FaceOutlinesTest, NearCutYieldsASectionOutline) {
  tb::Handle box = MakeBox();
  Look(0, 0, true);
  const std::int32_t n = Build(box, 1, false, 1, 10.0, 10.0);
  ASSERT_GT(n, 0);
  std::int32_t sections = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (Mark(i) != kSectionOutlineMark) continue;
    ++sections;
    const FaceDepthRecord r = Record(i);
    const double screen = PlaneScreenDepth(10.0, *display_, 400, 40);
    EXPECT_DOUBLE_EQ(r.bound1, screen);
    EXPECT_DOUBLE_EQ(r.bound2, screen);
    EXPECT_DOUBLE_EQ(r.plane[2], -screen);
    // The cut square at depth 10 is 40 pixels wide.
    const ElementRecord* h = ElementHeader(ElementHandleAt(list_, i));
    const double width = h->maxH - h->minH;
    EXPECT_NEAR(width, 40, 1e-6);
  }
  EXPECT_EQ(sections, 1);
  const std::int32_t all = Build(box, 1, true, 1, 10.0, 10.0);
  for (std::int32_t i = 0; i < all; ++i) EXPECT_NE(Mark(i), kSectionOutlineMark);
}

// A face with a hole, cut by the near plane through both: the clipped
// hole opens onto the cut, and the face is traced again into the one
// region that is left (the outer figure with the hole as a notch).
TEST_F(FaceOutlinesTest, ACutFaceIsTracedAgainIntoItsRegions) {
  TCreateComp3DElement b;
  b.Comp3DBegin(handler_, 8, 2);
  const MeshVertex v[8] = {{0, 0, 0, 0, 0},       {1, 0, 0, 0, 0},       {1, 1, 0, 0, 0},
                           {0, 1, 0, 0, 0},       {0.25, 0.25, 0, 0, 0}, {0.25, 0.75, 0, 0, 0},
                           {0.75, 0.75, 0, 0, 0}, {0.75, 0.25, 0, 0, 0}};
  b.Comp3DAddVertices(v, 8, false);
  const std::int32_t outer[5] = {1, 2, 3, 4, 1}, hole[5] = {5, 6, 7, 8, 5};
  b.Comp3DAddFace(outer, 5, 0, false);
  b.Comp3DAddFace(hole, 5, 1, false);
  tb::Handle face = Keep(b.Comp3DFinish(false, false));
  ASSERT_TRUE(face);
  // Along -y from (0.5, 10.5, 0.5): the near distance 10 cuts at y = 0.5.
  Look(0, 0, true);
  struct Case {
    const char* name;
    double nearDepth;
    std::size_t figures;
  };
  for (const Case& c : {Case{"cut through the hole", 10.0, 1}, Case{"not cut", 0.001, 2}}) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = Build(face, 1, false, 1, c.nearDepth, c.nearDepth);
    std::int32_t faces = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      tb::Handle e = ElementHandleAt(list_, i);
      if (Mark(i) == kSectionOutlineMark) continue;
      ++faces;
      const std::int32_t points = ElementHeader(e)->pointCount;
      std::int16_t figures = 0;
      std::memcpy(&figures, tb::Deref(e) + 110 + 18 * points, 2);
      EXPECT_EQ(std::size_t(figures), c.figures);
    }
    EXPECT_EQ(faces, 1);
  }
}

// Wholly in front of the near distance: nothing.
TEST_F(FaceOutlinesTest, ElementInFrontOfTheNearDistanceYieldsNothing) {
  tb::Handle box = MakeBox();
  Look(0, 0, true);
  EXPECT_EQ(Build(box, 1, false, 1, 20.0, 20.0), 0);
  EXPECT_EQ(Build(box, 1, false, 1, 1.0, 5.0), 0) << "wholly behind far";
}

// The output list grows by 100 handles at a time and never past its block;
// a missing list takes nothing.
TEST_F(FaceOutlinesTest, OutputListGrowsInSteps) {
  std::int32_t count = 0;
  tb::Handle list = tb::NewHandle(0);
  std::vector<tb::Handle> made;
  for (int i = 0; i < 205; ++i) {
    made.push_back(tb::NewHandle(8));
    AppendElementHandle(count, list, made.back());
    EXPECT_GE(tb::GetHandleSize(list), 4 * count);
  }
  EXPECT_EQ(count, 205);
  // Room for 101, then 202, then 303.
  EXPECT_EQ(tb::GetHandleSize(list), 4 * 303);
  for (int i : {0, 100, 204}) EXPECT_EQ(ElementHandleAt(list, i), made[std::size_t(i)]);
  AppendElementHandle(count, list, tb::kNoHandle);
  EXPECT_EQ(count, 205);
  std::int32_t none = 0;
  AppendElementHandle(none, tb::kNoHandle, made[0]);
  EXPECT_EQ(none, 0);
  for (tb::Handle h : made) tb::DisposeHandle(h);
  tb::DisposeHandle(list);
}

}  // namespace

// The wireframe of 3D elements through the display's camera, the clipping
// helpers it shares, and the display drawn by its render mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/preferences.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/camera_clip.h"
#include "render3d/display/view_updates.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "tests/model3d/mesh_fixtures.h"

namespace {

struct Segment {
  int h0, v0, h1, v1;
  bool operator==(const Segment&) const = default;
};

std::vector<Segment>* gWireLines = nullptr;
std::vector<tb::Rect>* gRects = nullptr;

void RecordLine(tb::Point to) {
  tb::Point from;
  tb::GetPen(&from);
  if (gWireLines) gWireLines->push_back({from.h, from.v, to.h, to.v});
  tb::StdLine(to);
}

void RecordRect(tb::GrafVerb verb, const tb::Rect* r) {
  if (gRects && verb == tb::kPaint) gRects->push_back(*r);
  tb::StdRect(verb, r);
}

// Undirected, so that a table lists each edge once.
Segment Normal(Segment s) {
  if (std::make_pair(s.h0, s.v0) > std::make_pair(s.h1, s.v1)) s = {s.h1, s.v1, s.h0, s.v0};
  return s;
}

class WireframeTest : public mesh_test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{-100, -100, 100, 100};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, tb::CTabHandle{}, nullptr, 0), 0);
    tb::SetGWorld(world_, nullptr);
    procs_.lineProc = RecordLine;
    procs_.rectProc = RecordRect;
    world_->grafProcs = &procs_;
    gWireLines = &lines_;
    gRects = &rects_;
    display_ = new TShow3D();
    display_->AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    display_->windowRect = bounds;
  }
  void TearDown() override {
    gWireLines = nullptr;
    gRects = nullptr;
    display_->Free();
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    MeshTest::TearDown();
  }

  // Looks at the box centre (0.5, 0.5, 0.5) along standard view n from a
  // distance of 10.
  void LookAlong(std::int16_t view, bool perspective) {
    float az = 0, el = 0;
    StandardViewAngles(view, az, el);
    SetViewPoint(*display_, az, el);
    const double* dir = display_->viewDirection;
    for (int k = 0; k < 3; ++k) display_->eyePoint[k] = 0.5 - 10 * dir[k];
    display_->perspective = perspective ? 1 : 0;
  }

  std::vector<Segment> Draw(tb::Handle element, double scale = 40, bool clip = false,
                            double nearDepth = 0.001, double farDepth = 0.001) {
    lines_.clear();
    DrawElementWireframe(element, *display_, display_->windowRect, nearDepth, farDepth,
                         clip ? 1 : 0, 400, scale);
    std::vector<Segment> out;
    // Faces seen edge-on leave zero-length lines: points, not edges.
    for (const Segment& s : lines_)
      if (s.h0 != s.h1 || s.v0 != s.v1) out.push_back(Normal(s));
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) {
      return std::tie(a.h0, a.v0, a.h1, a.v1) < std::tie(b.h0, b.v0, b.h1, b.v1);
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  tb::QDProcs procs_;
  std::vector<Segment> lines_;
  std::vector<tb::Rect> rects_;
  TShow3D* display_ = nullptr;
};

// The unit box seen along each standard view in parallel projection at 40
// pixels a unit is a 40 x 40 square around the centre: four distinct edges
// (the hidden back edges fall onto them).
TEST_F(WireframeTest, BoxFromTheStandardViewsIsItsSquare) {
  tb::Handle box = MakeBox();
  const std::vector<Segment> square = {
      {-20, -20, -20, 20}, {-20, -20, 20, -20}, {-20, 20, 20, 20}, {20, -20, 20, 20}};
  for (std::int16_t view = 1; view <= 6; ++view) {
    LookAlong(view, false);
    EXPECT_EQ(Draw(box), square) << "view " << view;
  }
}

// In perspective from 10 units away with lens 400, the near face (at depth
// 9.5) shows 42 pixels wide and the far one (10.5) 38; the four side edges
// join their corners.
TEST_F(WireframeTest, BoxInPerspectiveShowsNearAndFarSquares) {
  tb::Handle box = MakeBox();
  LookAlong(6, true);
  const std::vector<Segment> got = Draw(box);
  const int n = int(std::lround(0.5 * 400 / 9.5)), f = int(std::lround(0.5 * 400 / 10.5));
  std::vector<Segment> want;
  for (int e : {n, f}) {
    want.push_back(Normal({-e, -e, -e, e}));
    want.push_back(Normal({-e, -e, e, -e}));
    want.push_back(Normal({-e, e, e, e}));
    want.push_back(Normal({e, -e, e, e}));
  }
  for (int sh : {-1, 1})
    for (int sv : {-1, 1}) want.push_back(Normal({sh * n, sv * n, sh * f, sv * f}));
  std::sort(want.begin(), want.end(), [](const Segment& a, const Segment& b) {
    return std::tie(a.h0, a.v0, a.h1, a.v1) < std::tie(b.h0, b.v0, b.h1, b.v1);
  });
  EXPECT_EQ(got, want);
}

// A near distance through the middle of the box (10 units from the eye)
// cuts it: the cut square at depth 10 (40 pixels wide) is drawn, and the
// near half of the box is gone.
TEST_F(WireframeTest, NearCutDrawsTheCutOutline) {
  tb::Handle box = MakeBox();
  LookAlong(6, true);
  const std::vector<Segment> got = Draw(box, 40, true, 10.0, 10.0);
  const int c = 20, f = int(std::lround(0.5 * 400 / 10.5));
  for (const Segment& s :
       {Segment{-c, -c, -c, c}, Segment{-c, -c, c, -c}, Segment{-c, c, c, c}, Segment{c, -c, c, c}})
    EXPECT_NE(std::find(got.begin(), got.end(), Normal(s)), got.end())
        << s.h0 << "," << s.v0 << " " << s.h1 << "," << s.v1;
  for (const Segment& s : got)
    for (int v : {s.h0, s.v0, s.h1, s.v1})
      EXPECT_LE(std::abs(v), c) << "nothing nearer than the cut";
  EXPECT_NE(std::find(got.begin(), got.end(), Normal({-f, -f, -f, f})), got.end());
}

// Whole elements in front of the near distance, behind the far one, or
// outside the window draw nothing.
TEST_F(WireframeTest, ElementsOutsideTheDepthRangeOrWindowDrawNothing) {
  tb::Handle box = MakeBox();
  struct Case {
    const char* name;
    bool perspective, clip;
    double nearDepth, farDepth, eyeShift;
  } cases[] = {
      {"all in front of near", true, true, 11, 11, 0},
      {"all behind far", true, true, 1, 5, 0},
      {"behind the eye", true, false, 0.001, 0.001, 20},
      {"outside the window", false, false, 0.001, 0.001, 100},
  };
  for (const Case& c : cases) {
    LookAlong(6, c.perspective);
    display_->eyePoint[0] += c.eyeShift;  // along x, across the view or past the box
    if (std::string(c.name) == "behind the eye") display_->eyePoint[1] += c.eyeShift;
    EXPECT_TRUE(Draw(box, 40, c.clip, c.nearDepth, c.farDepth).empty()) << c.name;
  }
}

// With near = far only the near cut is made: the far half stays whole.
TEST_F(WireframeTest, NearEqualToFarCutsOnce) {
  tb::Handle box = MakeBox();
  LookAlong(6, true);
  const std::vector<Segment> once = Draw(box, 40, true, 10.0, 10.0);
  const std::vector<Segment> twice = Draw(box, 40, true, 10.0, 10.25);
  const int f = int(std::lround(0.5 * 400 / 10.5));
  EXPECT_NE(std::find(once.begin(), once.end(), Normal({-f, -f, -f, f})), once.end());
  EXPECT_EQ(std::find(twice.begin(), twice.end(), Normal({-f, -f, -f, f})), twice.end());
}

TEST(CameraClipTest, RectClipKeepsTheInsideClosed) {
  struct Case {
    const char* name;
    std::vector<ScreenVertex> polygon;
    std::size_t wantCount;
  } cases[] = {
      {"inside", {{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}, {0, 0, 0}}, 5},
      {"crosses the right side", {{0, 0, 0}, {0, 20, 0}, {5, 20, 0}, {5, 0, 0}, {0, 0, 0}}, 5},
      {"outside", {{0, 20, 0}, {0, 30, 0}, {5, 30, 0}, {5, 20, 0}, {0, 20, 0}}, 0},
      {"starts outside", {{0, 20, 0}, {5, 20, 0}, {5, 0, 0}, {0, 0, 0}, {0, 20, 0}}, 5},
  };
  const ClipRect r{-10, -10, 10, 10};
  for (Case& c : cases) {
    ClipPolygonToRect(c.polygon, r);
    EXPECT_EQ(c.polygon.size(), c.wantCount) << c.name;
    if (c.polygon.empty()) continue;
    EXPECT_EQ(c.polygon.front(), c.polygon.back()) << c.name;
    for (const ScreenVertex& v : c.polygon) EXPECT_LE(v.column, 10.0) << c.name;
  }
}

TEST(CameraClipTest, DepthClipPutsCutPointsOnThePlane) {
  const std::vector<ScreenVertex> square = {{0, 0, 1}, {0, 4, 1}, {4, 4, 5}, {4, 0, 5}, {0, 0, 1}};
  std::vector<ScreenVertex> far, near;
  ClipPolygonToDepth(square, far, 3, true);
  ClipPolygonToDepth(square, near, 3, false);
  ASSERT_EQ(far.size(), 5u);
  ASSERT_EQ(near.size(), 5u);
  int onPlane = 0;
  for (std::size_t k = 0; k + 1 < far.size(); ++k) {
    EXPECT_GE(far[k].depth, 3.0);
    if (far[k].depth == 3.0) {
      ++onPlane;
      EXPECT_DOUBLE_EQ(far[k].row, 2.0);
    }
  }
  EXPECT_EQ(onPlane, 2);
  for (const ScreenVertex& v : near) EXPECT_LE(v.depth, 3.0);
  std::vector<ScreenVertex> none;
  ClipPolygonToDepth(square, none, 10, true);
  EXPECT_TRUE(none.empty());
}

TEST(CameraClipTest, SmallHelpers) {
  EXPECT_EQ((std::vector<double>{ViewKindDepthSign(0), ViewKindDepthSign(1), ViewKindDepthSign(2),
                                 ViewKindDepthSign(3), ViewKindDepthSign(4), ViewKindDepthSign(5),
                                 ViewKindDepthSign(6), ViewKindDepthSign(7)}),
            (std::vector<double>{0, -1, 1, 1, -1, 1, -1, 0}));
  std::vector<ScreenVertex> byColumn = {{0, 5, 0}, {1, 0, 0}, {0, 3, 0}};
  SortPointsAlongLine(byColumn);
  EXPECT_EQ(byColumn[0].column, 0);
  EXPECT_EQ(byColumn[2].column, 5);
  std::vector<ScreenVertex> byRow = {{5, 0, 0}, {0, 1, 0}, {3, 0, 0}};
  SortPointsAlongLine(byRow);
  EXPECT_EQ(byRow[0].row, 0);
  EXPECT_EQ(byRow[2].row, 5);
  double a, b, c;
  const std::vector<ScreenVertex> edgeOn = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}};
  EXPECT_FALSE(PolygonPlaneEquation(edgeOn, a, b, c));
  const std::vector<ScreenVertex> tilted = {{0, 0, 1}, {0, 2, 3}, {2, 2, 3}, {2, 0, 1}, {0, 0, 1}};
  ASSERT_TRUE(PolygonPlaneEquation(tilted, a, b, c));
  for (const ScreenVertex& v : tilted) EXPECT_NEAR(-(a * v.row + b * v.column + c), v.depth, 1e-9);
  // Tilted along the rows and both ways at once.
  for (const auto& plane :
       {std::vector<ScreenVertex>{{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, 0, 0}},
        std::vector<ScreenVertex>{{0, 0, 2}, {4, 0, 6}, {4, 3, 12}, {0, 3, 8}, {0, 0, 2}}}) {
    ASSERT_TRUE(PolygonPlaneEquation(plane, a, b, c));
    for (const ScreenVertex& v : plane) EXPECT_NEAR(-(a * v.row + b * v.column + c), v.depth, 1e-9);
  }
  EXPECT_NE(PolygonFacing(tilted), PolygonFacing({tilted.rbegin(), tilted.rend()}));
}

// The shared vertex tables refuse a nested use and are free again after.
TEST(CameraClipTest, NestedTableUseFailsCleanly) {
  {
    VertexTablesUse outer;
    outer.Table(1).push_back({1, 2, 3});
    try {
      VertexTablesUse inner;
      ADD_FAILURE() << "a nested use was granted";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), kVertexTablesInUse);
    }
    ASSERT_EQ(outer.Table(1).size(), 1u);
    EXPECT_EQ(outer.Table(1)[0], (ScreenVertex{1, 2, 3}));
  }
  EXPECT_NO_THROW({ VertexTablesUse again; });
}

// Modes 2 and 3 without results show only their background; an unknown
// mode draws nothing.
TEST_F(WireframeTest, ModesWithoutResultsShowTheirBackground) {
  const tb::RGBColor savedBackground = gPreferences.backgroundColor;
  gPreferences.backgroundColor = {0x1000, 0x2000, 0x3000};
  struct Case {
    std::int32_t mode;
    std::size_t paints;
    tb::RGBColor colour;
  } cases[] = {{2, 1, {0x1000, 0x2000, 0x3000}}, {3, 1, {0xFFFF, 0xFFFF, 0xFFFF}}, {9, 0, {}}};
  const tb::Rect rect{-50, -60, 50, 60};
  for (const Case& c : cases) {
    display_->renderMode = c.mode;
    rects_.clear();
    lines_.clear();
    RenderShow3D(*display_, rect);
    EXPECT_EQ(rects_.size(), c.paints) << "mode " << c.mode;
    EXPECT_TRUE(lines_.empty());
    if (c.paints) {
      EXPECT_EQ(rects_[0].right, 60);
    }
    EXPECT_EQ(display_->windowRect.bottom, 50);
  }
  gPreferences.backgroundColor = savedBackground;
}

// The view rectangle a changed box covers, in perspective from 10 units
// away (the box's near face 42 pixels wide, centred on the view): a box in
// the view gives its outline grown by 2 pixels; a view smaller than the box
// gives the whole view; a box behind the eye, one far to the side and one
// flattened into a plane through the eye (drawn as a single line) give
// false and an empty rectangle.
TEST_F(WireframeTest, TheRectangleAChangedBoxCovers) {
  LookAlong(6, true);
  display_->lens = 400;
  const double* dir = display_->viewDirection;
  int side = 0;  // an axis across the view
  for (int k = 1; k < 3; ++k)
    if (std::abs(dir[k]) < std::abs(dir[side])) side = k;
  auto shifted = [&](double along, double across) {
    RealBox3D b;
    for (int k = 0; k < 3; ++k) {
      const double offset = along * dir[k] + (k == side ? across : 0);
      b.min[k] = offset;
      b.max[k] = 1 + offset;
    }
    return b;
  };
  RealBox3D flat = shifted(0, 0);
  flat.min[side] = flat.max[side] = display_->eyePoint[side];
  struct Case {
    const char* label;
    RealBox3D box;
    tb::Rect extent;
    bool visible;
  } cases[] = {
      {"inside", shifted(0, 0), {0, 0, 200, 200}, true},
      {"larger than the view", shifted(0, 0), {0, 0, 30, 30}, true},
      {"behind the eye", shifted(-20, 0), {0, 0, 200, 200}, false},
      {"far to the side", shifted(0, 40), {0, 0, 200, 200}, false},
      {"collapsed to a line", flat, {0, 0, 200, 200}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tb::Rect r{1, 1, 1, 1};
    EXPECT_EQ(ProjectBoxToViewRect(*display_, c.extent, c.box, r), c.visible);
    if (!c.visible) {
      EXPECT_EQ(r, (tb::Rect{0, 0, 0, 0}));
      continue;
    }
    const int cv = (c.extent.top + c.extent.bottom) / 2, ch = (c.extent.left + c.extent.right) / 2;
    if (c.extent.bottom - c.extent.top < 42) {
      EXPECT_EQ(r, c.extent);
    } else {
      // 42 pixels of outline, 2 more on each side.
      EXPECT_NEAR(r.bottom - r.top, 46, 2);
      EXPECT_NEAR(r.right - r.left, 46, 2);
      EXPECT_NEAR((r.top + r.bottom) / 2, cv, 1);
      EXPECT_NEAR((r.left + r.right) / 2, ch, 1);
    }
  }
}

}  // namespace

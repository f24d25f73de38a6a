// 3D elements in the 2D views: the face loops seen along the plane kind,
// clipped to the view rectangle and the space's limit depths with the cuts
// drawn as closed outlines, and the same edges handed to a callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/plan_view.h"
#include "tests/model3d/mesh_fixtures.h"

namespace {

struct Seg {
  double r0, c0, r1, c1;
  bool operator<(const Seg& o) const {
    return std::tie(r0, c0, r1, c1) < std::tie(o.r0, o.c0, o.r1, o.c1);
  }
  bool operator==(const Seg&) const = default;
};

// Undirected and rounded to 1e-9, so that a table lists each edge once.
Seg Normal(Seg s) {
  auto round = [](double v) { return std::round(v * 1e9) / 1e9; };
  s = {round(s.r0), round(s.c0), round(s.r1), round(s.c1)};
  if (std::tie(s.r0, s.c0) > std::tie(s.r1, s.c1)) s = {s.r1, s.c1, s.r0, s.c0};
  return s;
}

std::uint8_t Collect(const double from[2], const double to[2], void* context) {
  static_cast<std::vector<Seg>*>(context)->push_back(Normal({from[0], from[1], to[0], to[1]}));
  return 0;
}

// The segments that are not points, sorted.
std::vector<Seg> Edges(const std::vector<Seg>& all) {
  std::vector<Seg> out;
  for (const Seg& s : all)
    if (s.r0 != s.r1 || s.c0 != s.c1) out.push_back(s);
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<Seg> kUnitSquare = {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}};

std::vector<Seg> Times(const std::vector<Seg>& v, int n) {
  std::vector<Seg> out;
  for (const Seg& s : v)
    for (int k = 0; k < n; ++k) out.push_back(s);
  std::sort(out.begin(), out.end());
  return out;
}

class PlanViewTest : public mesh_test::MeshTest {
 protected:
  std::vector<Seg> Walk(tb::Handle element, double upper, double lower, std::int16_t kind = 1) {
    std::vector<Seg> all;
    ForEachPlanEdge(element, kind, upper, lower, Collect, &all);
    return all;
  }
};

// The unit box in plan (first x, second y, depth z). Without limits every
// edge of every face is handed on (24, the vertical ones as points). A band
// inside the box keeps only the sides' vertical edges (points in plan) and
// the two cuts, each a closed square of sorted segment pairs. A band from
// 0.5 up keeps the top face, the sides' upper edges and the lower cut.
TEST_F(PlanViewTest, TheLimitsCutTheBoxIntoClosedOutlines) {
  tb::Handle box = MakeBox();
  struct Case {
    const char* label;
    double upper, lower;
    std::size_t count;
    std::vector<Seg> edges;
  } cases[] = {
      {"no limits", -1, 1, 24, {}},
      {"inside the box", 0.8, 0.5, 16, Times(kUnitSquare, 2)},
      {"from 0.5 up", 2, 0.5, 20, Times(kUnitSquare, 3)},
      {"above the box", 3, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<Seg> all = Walk(box, c.upper, c.lower);
    EXPECT_EQ(all.size(), c.count);
    if (c.count == 24) {
      // Every face's edges: the square's four edges from the top and the
      // bottom face, and two from each of the four sides.
      std::vector<Seg> expected;
      for (const Seg& s : kUnitSquare)
        for (int k = 0; k < 4; ++k) expected.push_back(s);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Edges(all), expected);
    } else {
      EXPECT_EQ(Edges(all), c.edges);
    }
  }
}

// The edge walk finds the box edge within the pick distance and nothing at
// the face's centre.
TEST_F(PlanViewTest, TheEdgeWalkHitsEdgesAndMissesTheFaceCentre) {
  tb::Handle box = MakeBox();
  struct Probe {
    double point[2];
    double distance;
  };
  auto hit = [](const double from[2], const double to[2], void* context) -> std::uint8_t {
    const Probe& p = *static_cast<Probe*>(context);
    const double dr = to[0] - from[0], dc = to[1] - from[1];
    const double len2 = dr * dr + dc * dc;
    double t = len2 > 0 ? ((p.point[0] - from[0]) * dr + (p.point[1] - from[1]) * dc) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double d = std::hypot(p.point[0] - (from[0] + t * dr), p.point[1] - (from[1] + t * dc));
    return d < p.distance ? 1 : 0;
  };
  Probe onEdge{{0.004, 0.5}, 0.01}, centre{{0.5, 0.5}, 0.01};
  EXPECT_EQ(ForEachPlanEdge(box, 1, -1, 1, hit, &onEdge), 1);
  EXPECT_EQ(ForEachPlanEdge(box, 1, -1, 1, hit, &centre), 0);
  // Cut by the limits, the cut outline is hit too.
  EXPECT_EQ(ForEachPlanEdge(box, 1, 0.8, 0.5, hit, &onEdge), 1);
}

struct Line {
  int h0, v0, h1, v1;
};
std::vector<Line>* gPlanLines = nullptr;

void RecordPlanLine(tb::Point to) {
  tb::Point from;
  tb::GetPen(&from);
  if (gPlanLines) gPlanLines->push_back({from.h, from.v, to.h, to.v});
  tb::StdLine(to);
}

// Drawn into a port at 100 pixels a unit with the origin at (50, 50) and
// the first axis upwards: the box's square in pixels (rows -50..50); a view
// rectangle that cuts the box clips its lines; an element without vertices draws nothing.
TEST_F(PlanViewTest, TheLoopsAreDrawnInPixelsClippedToTheView) {
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 200, 200};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, tb::CTabHandle{}, nullptr, 0), 0);
  tb::SetGWorld(world, nullptr);
  tb::QDProcs procs;
  procs.lineProc = RecordPlanLine;
  world->grafProcs = &procs;
  std::vector<Line> lines;
  gPlanLines = &lines;

  tb::Handle box = MakeBox();
  PlanViewMapping m;
  m.horizontalZoom = m.verticalZoom = 0.01;
  m.reference[0] = m.reference[1] = 50;
  m.rowSign = -1;  // the first axis up the screen
  m.columnSign = 1;
  auto extent = [&](const ClipRect& view) {
    lines.clear();
    DrawElementInPlanView(box, 1, view, m, -1, 1);
    int top = 1 << 30, left = 1 << 30, bottom = -(1 << 30), right = -(1 << 30);
    for (const Line& l : lines) {
      top = std::min({top, l.v0, l.v1}), bottom = std::max({bottom, l.v0, l.v1});
      left = std::min({left, l.h0, l.h1}), right = std::max({right, l.h0, l.h1});
    }
    return std::vector<int>{top, left, bottom, right};
  };
  EXPECT_EQ(extent(ClipRect{-100, -100, 200, 200}), (std::vector<int>{-50, 50, 50, 150}));
  EXPECT_EQ(extent(ClipRect{0, 0, 200, 100}), (std::vector<int>{0, 50, 50, 100}));
  EXPECT_FALSE(lines.empty());

  tb::Handle none = tb::NewHandleClear(8);
  lines.clear();
  DrawElementInPlanView(none, 1, ClipRect{0, 0, 200, 200}, m, -1, 1);
  EXPECT_TRUE(lines.empty());
  tb::DisposeHandle(none);

  gPlanLines = nullptr;
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}

}  // namespace

// The hidden-line outline pass against a ray-casting reference: samples
// along every projected edge are visible when no other face covers them with
// a greater depth, and the pass's segments must cover exactly those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/alerts.h"
#include "geometry/boolean_state.h"
#include "geometry/figure_orientation.h"
#include "geometry/outline_pass.h"
#include "geometry/polyline_record.h"
#include "shape_helpers.h"

namespace {

// A face of a scene: its outline in view coordinates, its depth plane
// (depth grows towards the viewer) and the model element it comes from.
struct SceneFace {
  // The outer ring, listed without repeating its first vertex; the sampling in
  // ExpectMatchesReference wraps round to close it.
  shapes::Ring ring;
  double a, b, c;
  // Faces also writes this value as the red part of the pen colour, so it must fit an unsigned
  // 16-bit number for a result to be matched to its element.
  std::int32_t source;
  std::vector<shapes::Ring> holes = {};  // clockwise
  double Depth(double x, double y) const { return a * x + b * y + c; }
};

// Runs scenes through OutlinePass under two watchers: a count of the alerts raised, and a count of
// live handles. SetUp takes the handle count once, and Run compares against it after disposing of
// its results, so a leak in a scene fails the test that ran it.
class OutlinePassTest : public testing::Test {
 protected:
  void SetUp() override {
    BooleanResetState(ToolHandlerRef{});
    previous_ = SetAlertPresenter([this](const AlertRequest&) {
      ++alerts_;
      return std::int16_t(1);
    });
    // A first pass makes what the process keeps (the progress state).
    tb::Handle one = Faces({{shapes::Rect(0, 0, 1, 1), 0, 0, 0, 1}});
    std::int32_t count = 1;
    OutlinePass(one, count);
    // The count goes in as the number of faces and comes back as the number of results now in the
    // same array. These are freed so that the count taken below holds only what the process keeps.
    for (std::int32_t i = 0; i < count; ++i) {
      tb::Handle h;
      std::memcpy(&h.id, tb::Deref(one) + 4 * i, 4);
      tb::DisposeHandle(h);
    }
    tb::DisposeHandle(one);
    // Must come after the warm-up pass; taken earlier, the lasting progress state would look like
    // a leak in the first Run.
    handlesBefore_ = tb::LiveHandleCount();
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    // The stop procedure outlives the test that sets it, so it is cleared here or it would go on
    // stopping passes in later tests.
    SetOutlineStopProc(nullptr);
  }

  // The face records and their array.
  static tb::Handle Faces(const std::vector<SceneFace>& scene) {
    tb::Handle array = tb::NewHandle(0);
    for (const SceneFace& f : scene) {
      FaceDepthRecord r;
      r.plane[0] = f.a, r.plane[1] = f.b, r.plane[2] = f.c;
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      // A plane over a polygon has its extremes at vertices, and holes lie within the outer ring,
      // so the outer vertices are enough. For the depth x - 5 over x from 1 to 9, lo is -4 and hi
      // is 4, giving bound1 = 4 and bound2 = -4.
      for (auto [x, y] : f.ring) lo = std::min(lo, f.Depth(x, y)), hi = std::max(hi, f.Depth(x, y));
      // Distances from the viewer: the farthest and the nearest.
      r.bound1 = -lo;
      r.bound2 = -hi;
      r.sourceId = f.source;
      tb::Handle depth = NewFaceDepthRecord(r);
      PolygonShape shape = shapes::FromRings({f.ring});
      for (const shapes::Ring& hole : f.holes) {
        const PolygonShape h = shapes::FromRings({hole});
        // The figure table numbers vertices from 1 and includes both ends. A rectangle takes five
        // vertices because it is stored closed, so after one outer rectangle a rectangular hole
        // gets the entry 6 to 10.
        const auto first = std::int16_t(shape.vertices.size() + 1);
        shape.vertices.insert(shape.vertices.end(), h.vertices.begin(), h.vertices.end());
        shape.figures.push_back({first, std::int16_t(shape.vertices.size())});
      }
      std::vector<std::uint8_t> bytes = WritePolylineRecord(shape);
      // Ties the depth record to its face by patching the handle's id into the finished bytes, so
      // this has to follow WritePolylineRecord.
      std::memcpy(bytes.data() + kFaceDepthHandleOffset, &depth.id, 4);
      const std::uint16_t pen[3] = {std::uint16_t(f.source), 2, 3};
      std::memcpy(bytes.data() + kPenColourOffset, pen, 6);
      tb::Handle face;
      tb::PtrToHand(bytes.data(), &face, tb::Size(bytes.size()));
      tb::PtrAndHand(&face.id, array, 4);
    }
    return array;
  }

  struct Outcome {
    std::int16_t code;
    std::vector<SegmentElement> results;
    std::vector<std::uint16_t> penRed;
  };
  // The pass takes over the faces and their depth records and puts the results in the same array.
  // The results and the array itself remain the caller's, so each result is copied out and then
  // disposed of here.
  Outcome Run(const std::vector<SceneFace>& scene) {
    tb::Handle array = Faces(scene);
    std::int32_t count = std::int32_t(scene.size());
    Outcome o;
    o.code = OutlinePass(array, count);
    EXPECT_EQ(tb::GetHandleSize(array), 4 * count);
    for (std::int32_t i = 0; i < count; ++i) {
      tb::Handle h;
      std::memcpy(&h.id, tb::Deref(array) + 4 * i, 4);
      SegmentElement e;
      EXPECT_TRUE(ReadSegmentRecord(tb::Bytes(h), e));
      o.results.push_back(e);
      std::uint16_t red;
      std::memcpy(&red, tb::Deref(h) + kPenColourOffset, 2);
      o.penRed.push_back(red);
      tb::DisposeHandle(h);
    }
    tb::DisposeHandle(array);
    // Every face, every depth record and every result is gone.
    EXPECT_EQ(tb::LiveHandleCount(), handlesBefore_);
    return o;
  }

  // Projects the point onto each stored pair of vertices, with t running from 0 to 1 along the
  // segment, and accepts it within a small distance. A zero-length segment makes t not a number,
  // so the distance test fails and it covers nothing.
  static bool Covered(const std::vector<SegmentElement>& results, double x, double y) {
    for (const SegmentElement& e : results)
      for (size_t i = 0; i + 1 < e.vertices.size(); i += 2) {
        const double ax = e.vertices[i].first, ay = e.vertices[i].second;
        const double bx = e.vertices[i + 1].first, by = e.vertices[i + 1].second;
        const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        const double t = ((x - ax) * dx + (y - ay) * dy) / l2;
        if (t < -1e-9 || t > 1 + 1e-9) continue;
        if (std::hypot(ax + t * dx - x, ay + t * dy - y) < 1e-7) return true;
      }
    return false;
  }
  // Counts the edges crossed to the right of the point; an odd number means inside. Comparing both
  // ends with y in the same half-open way counts a shared vertex once and skips horizontal edges,
  // which would otherwise divide by zero. For (5, 5) in a square from 0 to 10 only the side at x =
  // 10 flips the answer.
  static bool InsideRing(const shapes::Ring& r, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const auto [xi, yi] = r[i];
      const auto [xj, yj] = r[j];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  }
  // Takes the least distance to an edge. Clamping t makes a point beyond an edge's end measure to
  // that end: (13, 14) is 5 away from the square from 0 to 10, at its corner (10, 10).
  static double DistanceToRing(const shapes::Ring& r, double x, double y) {
    double d = HUGE_VAL;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const auto [ax, ay] = r[j];
      const auto [bx, by] = r[i];
      const double dx = bx - ax, dy = by - ay;
      const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      d = std::min(d, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
    return d;
  }
  // Strictly inside the face: within its outer ring, outside its holes and
  // off all its boundaries.
  static bool Inside(const SceneFace& f, double x, double y) {
    if (!InsideRing(f.ring, x, y) || DistanceToRing(f.ring, x, y) < 1e-7) return false;
    for (const shapes::Ring& h : f.holes)
      if (InsideRing(h, x, y) || DistanceToRing(h, x, y) < 1e-7) return false;
    return true;
  }
  // Samples along every edge: visible unless another face covers the point
  // from in front. Samples near a change of visibility are left out.
  void ExpectMatchesReference(const std::vector<SceneFace>& scene, const Outcome& o) {
    // Depth must be greater by more than 1e-9, so coplanar faces do not hide each other. Inside
    // excludes boundaries, so an edge running along another face's border stays visible too.
    auto visible = [&](size_t k, double x, double y) {
      for (size_t j = 0; j < scene.size(); ++j)
        if (j != k && Inside(scene[j], x, y) && scene[j].Depth(x, y) > scene[k].Depth(x, y) + 1e-9)
          return false;
      return true;
    };
    for (size_t k = 0; k < scene.size(); ++k) {
      std::vector<const shapes::Ring*> rings{&scene[k].ring};
      for (const shapes::Ring& h : scene[k].holes) rings.push_back(&h);
      for (const shapes::Ring* ring : rings) {
        const shapes::Ring& r = *ring;
        for (size_t i = 0; i < r.size(); ++i) {
          const auto [ax, ay] = r[i];
          const auto [bx, by] = r[(i + 1) % r.size()];
          for (int s = 1; s < 64; ++s) {
            // Runs from about 0.021 to 0.982, so the edge's own ends, where visibility is often
            // undecided, are never sampled.
            const double t = (s + 0.37) / 64.5;
            const double x = ax + t * (bx - ax), y = ay + t * (by - ay);
            // This factor is multiplied by the edge vector again, so the probe distance grows with
            // the square of the length: an edge of length 10 has e = 0.01 and is probed 0.1 to
            // either side.
            const double e = 1e-3 * std::hypot(bx - ax, by - ay);
            const bool v = visible(k, x, y);
            if (v != visible(k, x + e * (bx - ax), y + e * (by - ay)) ||
                v != visible(k, x - e * (bx - ax), y - e * (by - ay)))
              continue;
            // Comparing for equality catches both a visible stretch that is missing and a hidden
            // one that was drawn.
            EXPECT_EQ(Covered(o.results, x, y), v)
                << "face " << k << " edge " << i << " at " << x << ", " << y;
          }
        }
      }
    }
  }

  static std::int32_t SegmentCount(const Outcome& o) {
    std::int32_t n = 0;
    for (const SegmentElement& e : o.results) n += std::int32_t(e.vertices.size()) / 2;
    return n;
  }

  int alerts_ = 0;
  AlertPresenter previous_;
  std::int64_t handlesBefore_ = 0;
};

TEST_F(OutlinePassTest, AFullyHiddenFaceAddsNothing) {
  const std::vector<SceneFace> scene = {
      {shapes::Rect(2, 2, 4, 4), 0, 0, 0, 1},    // behind
      {shapes::Rect(0, 0, 10, 10), 0, 0, 5, 2},  // in front, covering it
  };
  Outcome o = Run(scene);
  EXPECT_EQ(o.code, 0);
  ASSERT_EQ(o.results.size(), 1u);
  EXPECT_EQ(o.penRed[0], 2) << "the front face's group";
  EXPECT_EQ(SegmentCount(o), 4);
  ExpectMatchesReference(scene, o);
  EXPECT_EQ(alerts_, 0);
}

// Two squares have eight sides; the side at x = 5 belongs to both and is kept once, leaving seven
// segments in the one record of element 7.
TEST_F(OutlinePassTest, AnEdgeSharedByFacesOfOneElementComesOnce) {
  const std::vector<SceneFace> scene = {
      {shapes::Rect(0, 0, 5, 5), 0, 0, 1, 7},
      {shapes::Rect(5, 0, 10, 5), 0, 0, 1, 7},
  };
  Outcome o = Run(scene);
  EXPECT_EQ(o.code, 0);
  ASSERT_EQ(o.results.size(), 1u);
  EXPECT_EQ(SegmentCount(o), 7);
  ExpectMatchesReference(scene, o);
}

TEST_F(OutlinePassTest, ScenesAgainstTheReference) {
  struct Case {
    const char* name;
    std::vector<SceneFace> scene;
    // Counted by position alone, so ordinary face edges at x = 5 are included: two squares
    // touching at the corner (5, 5) each have a side there and give 2. For the interpenetrating
    // faces the depths 0 and 5 - x are equal at x = 5, giving 1.
    std::int32_t cutLineSegments;  // segments on the line x = 5
  } cases[] = {
      {"parallel depth planes: no cut line",
       {{shapes::Rect(0, 0, 6, 6), 0.5, 0.25, 0, 1}, {shapes::Rect(3, 3, 9, 9), 0.5, 0.25, 2, 2}},
       0},
      {"an occluder in front at one end hides only its side",
       {{shapes::Rect(0, 0, 10, 2), 0, 0, 0, 1}, {shapes::Rect(1, -1, 9, 1), 1, 0, -5, 2}},
       1},
      {"interpenetrating faces show their cut line",
       {{shapes::Rect(0, 0, 10, 10), 0, 0, 0, 1}, {shapes::Rect(2, 2, 8, 8), -1, 0, 5, 2}},
       1},
      {"a bar behind a face with a hole shows through the hole only",
       {{shapes::Rect(1, 4, 9, 6), 0, 0, 0, 1},
        {shapes::Rect(0, 0, 10, 10), 0, 0, 2, 2, {shapes::Reversed(shapes::Rect(3, 3, 7, 7))}}},
       0},
      {"a face behind a hole's edges lies along them",
       {{shapes::Rect(3, 3, 7, 7), 0, 0, 0, 1},
        {shapes::Rect(0, 0, 10, 10), 0, 0, 2, 2, {shapes::Reversed(shapes::Rect(3, 3, 7, 7))}}},
       0},
      {"a face in front of a hole covers the far face's hole",
       {{shapes::Rect(0, 0, 10, 10), 0, 0, 0, 1, {shapes::Reversed(shapes::Rect(3, 3, 7, 7))}},
        {shapes::Rect(2, 2, 8, 8), 0, 0, 2, 2}},
       0},
      {"faces of two elements sharing an edge at different depths",
       {{shapes::Rect(0, 0, 5, 5), 0, 0, 0, 1}, {shapes::Rect(5, 0, 10, 5), 0, 0, 3, 2}},
       1},
      {"faces of two elements sharing part of an edge",
       {{shapes::Rect(0, 0, 5, 5), 0, 0, 3, 1}, {shapes::Rect(5, 2, 10, 8), 0, 0, 0, 2}},
       2},
      {"faces touching at a corner",
       {{shapes::Rect(0, 0, 5, 5), 0, 0, 0, 1}, {shapes::Rect(5, 5, 10, 10), 0, 0, 3, 2}},
       2},
      {"a vertex of a front triangle on the far face's edge, outside",
       {{shapes::Rect(0, 0, 10, 10), 0, 0, 0, 1}, {{{5, 10}, {8, 14}, {2, 14}}, 0, 0, 3, 2}},
       0},
      {"a vertex of a front triangle on the far face's edge, inside",
       {{shapes::Rect(0, 0, 10, 10), 0, 0, 0, 1}, {{{5, 0}, {7, 4}, {3, 4}}, 0, 0, 3, 2}},
       0},
      {"a front triangle with an edge along the far face's edge",
       {{shapes::Rect(0, 0, 10, 10), 0, 0, 0, 1}, {{{2, 0}, {8, 0}, {5, 4}}, 0, 0, 3, 2}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = Run(c.scene);
    EXPECT_EQ(o.code, 0);
    ExpectMatchesReference(c.scene, o);
    // The cut line where the two depth planes meet, x = 5.
    std::int32_t onCut = 0;
    // The reference samples face edges only, so this count is what checks the cut lines. Both ends
    // must be at x = 5; a segment that merely ends there does not count.
    for (const SegmentElement& e : o.results)
      for (size_t i = 0; i + 1 < e.vertices.size(); i += 2)
        if (std::fabs(e.vertices[i].first - 5) < 1e-9 &&
            std::fabs(e.vertices[i + 1].first - 5) < 1e-9)
          ++onCut;
    EXPECT_EQ(onCut, c.cutLineSegments);
  }
}

// Even when the pass fails it has taken over the faces: they are freed, the count is 0 and the
// array is empty, but the array handle is still the caller's to dispose of. The limit has its own
// block so that it ends before the checks.
TEST_F(OutlinePassTest, AFailedDuplicationLeavesNoResults) {
  const std::vector<SceneFace> scene = {{shapes::Rect(0, 0, 1, 1), 0, 0, 0, 1}};
  tb::Handle array = Faces(scene);
  std::int32_t count = 1;
  std::int16_t code;
  {
    tb::ScopedMemoryLimit limit(1);
    code = OutlinePass(array, count);
  }
  EXPECT_EQ(code, -108);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tb::GetHandleSize(array), 0);
  EXPECT_EQ(alerts_, 1);
  tb::DisposeHandle(array);
  EXPECT_EQ(tb::LiveHandleCount(), handlesBefore_) << "the faces and records are freed";
}

int gPolls = 0;
int gStopAfter = 0;
// Counts before comparing, so with gStopAfter at 5 the first five calls answer false and the sixth
// answers true.
bool StopAfterSomePolls() { return ++gPolls > gStopAfter; }

TEST_F(OutlinePassTest, AStopBetweenFacesKeepsTheResultsSoFar) {
  const std::vector<SceneFace> scene = {
      {shapes::Rect(0, 0, 1, 1), 0, 0, 0, 1},
      {shapes::Rect(3, 0, 4, 1), 0, 0, 0, 2},
      {shapes::Rect(6, 0, 7, 1), 0, 0, 0, 3},
  };
  // Three polls in the first pass, then two faces of the second.
  gPolls = 0;
  // Polls four and five let the first two faces through, and the sixth stops the pass before the
  // third. The code is still 0, and the handle check in Run shows that the unprocessed face is
  // freed as well.
  gStopAfter = 5;
  SetOutlineStopProc(StopAfterSomePolls);
  Outcome o = Run(scene);
  EXPECT_EQ(o.code, 0);
  ASSERT_EQ(o.results.size(), 2u);
  EXPECT_EQ(o.penRed[0], 1);
  EXPECT_EQ(o.penRed[1], 2);
}

// Two points do not fix a plane, so the test checks only that the plane gives the asked depth at
// both ends. In the first case the depth rises from 1 to 5 over a length of 2.
TEST(EdgeDepthPlaneTest, PlanesThroughEdges) {
  double plane[3];
  const double p[2] = {0, 0}, q[2] = {2, 0};
  EdgeDepthPlane(plane, p, 1, q, 5);
  EXPECT_NEAR(plane[0] * 0 + plane[1] * 0 + plane[2], 1, 1e-12);
  EXPECT_NEAR(plane[0] * 2 + plane[1] * 0 + plane[2], 5, 1e-12);
  const double r[2] = {1, 1}, s[2] = {3, 2};
  EdgeDepthPlane(plane, r, -2, s, 4);
  EXPECT_NEAR(plane[0] * 1 + plane[1] * 1 + plane[2], -2, 1e-12);
  EXPECT_NEAR(plane[0] * 3 + plane[1] * 2 + plane[2], 4, 1e-12);
  // Both ends coincide but ask for different depths, which no plane can satisfy; the slope in x
  // and the constant are expected to be zero.
  EdgeDepthPlane(plane, p, 1, p, 5);
  EXPECT_EQ(plane[0], 0);
  EXPECT_EQ(plane[2], 0);
}

}  // namespace

// Fixture of the trim family and construction tool tests: a drawing on a
// headless screen, elements built from world points, clicks at world points
// through the tool handler, and the drawing's vertices as a snapshot.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/trim_tools.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/sound.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_flags.h"
#include "tools2d/round_rect.h"
#include "tools2d/three_point_arc.h"

namespace trim_test {

struct W {
  double x = 0, y = 0;
};

// One element of a drawing: its kind and its defining world points.
struct Elem {
  std::int16_t kind;
  std::vector<W> points;
};

// One click: where, and the keys held.
struct Click {
  W at;
  bool shift = false;
  bool option = false;
};

inline constexpr std::int16_t kLineKind = 4, kPolylineKind = 2, kArcKind = 18, kSplineKind = 30;
inline constexpr std::int16_t kCircleKind = 13, kRectangleKind = 9, kEllipticalArcKind = 57;
inline constexpr std::int16_t kTrim = 2130, kChamfer = 2131, kExtend = 2132, kFillet = 2133;

class TrimTest : public tools2d_test::Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(800, 600);
    store_ = doc_->currentSpace;
    savedRadius_ = FilletRadius();
  }
  void TearDown() override {
    SetFilletRadius(savedRadius_);
    ShiftKeyFlag = 0;
    gOptionKeyFlag = 0;
    gOptionKeyAtMouseDown = 0;
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }

  TLayOut& Layout() { return *handler_->layout; }
  tb::Point Screen(W w) { return Layout().LayOutWorldToScreenPoint(RealPair{w.x, w.y}); }
  // The world point of a pixel; the drawings are laid out on whole pixels
  // so that every click lands exactly where the element is.
  W World(int v, int h) {
    const RealPair p = Layout().LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {p.first, p.second};
  }

  tb::Handle Add(const Elem& e, bool select = false) {
    std::vector<ToolPoint> p;
    for (W w : e.points) p.push_back({w.x, w.y});
    return handler_->ToolOfKind(e.kind)->AddElementFromPoints(
        p.data(), static_cast<std::int16_t>(p.size()), select, tb::Str31("e"));
  }

  // The elements of the 2D list in order (empty slots left out).
  std::vector<tb::Handle> Elements() {
    std::vector<tb::Handle> out;
    TLayerG& list = *store_->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      if (tb::Handle h = list.ElementAt(i)) out.push_back(h);
    }
    return out;
  }
  // An element's points: an arc gives its two ends, lowest first, a circle
  // its bounds corners; every other kind its vertices.
  static std::vector<W> PointsOf(tb::Handle h) {
    std::vector<W> out;
    TTool* t = ToolOfElement(h);
    if (t && dynamic_cast<T3PtsArcTool*>(t) && t->IsCircularArc()) {
      const ArcElementRecord& a = *CircularArcRecord(h);
      W p{a.first.first, a.first.second}, q{a.second.first, a.second.second};
      if (std::make_pair(q.x, q.y) < std::make_pair(p.x, p.y)) std::swap(p, q);
      return {p, q};
    }
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i)
      out.push_back({ElementVertex(h, i)->first, ElementVertex(h, i)->second});
    return out;
  }
  std::vector<std::vector<W>> Snapshot() {
    std::vector<std::vector<W>> out;
    for (tb::Handle h : Elements()) out.push_back(PointsOf(h));
    return out;
  }
  static void ExpectSame(const std::vector<std::vector<W>>& got,
                         const std::vector<std::vector<W>>& want, double tolerance = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].size(), want[i].size()) << "element " << i;
      for (std::size_t k = 0; k < want[i].size(); ++k) {
        EXPECT_NEAR(got[i][k].x, want[i][k].x, tolerance) << "element " << i << " point " << k;
        EXPECT_NEAR(got[i][k].y, want[i][k].y, tolerance) << "element " << i << " point " << k;
      }
    }
  }

  // Chooses the tool of the command and clicks; the posted edit runs.
  // With `confirm` a Return is queued for the tool's dialog.
  void Run(std::int16_t command, const std::vector<Click>& clicks, bool confirm = false) {
    ASSERT_TRUE(handler_->SelectToolById(command, 0));
    if (confirm) host_->Key(host::kVK_Return);
    for (const Click& c : clicks) {
      tb::Point p = Screen(c.at);
      ShiftKeyFlag = c.shift ? 1 : 0;
      gOptionKeyFlag = c.option ? 1 : 0;
      handler_->MouseMoved(p);
      handler_->TrackPoint(Screen(c.at));
    }
    ShiftKeyFlag = 0;
    gOptionKeyFlag = 0;
    app_.PerformQueuedCommands();
  }

  host::HeadlessHost* host_ = nullptr;
  TLayerHandler* store_ = nullptr;
  double savedRadius_ = 0;
};

}  // namespace trim_test

// Shared set-up of the drawing-tools tests: the tool framework fixture with
// a drawing document, and builders of polyline and rectangle records.
#pragma once

#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/element_edits.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools/tools_test_support.h"
#include "tools2d/circle_tools.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/rectangle_tools.h"

namespace tools2d_test {

using Figure = std::vector<ToolPoint>;

class Tools2DTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    doc_ = &NewDocument();
    handler_ = doc_->toolHandler;
  }
  void TearDown() override {
    for (tb::Handle& h : owned_) {
      if (h) {
        if (TTool* t = ToolOfElement(h)) {
          t->DisposeElement(&h);
        } else {
          tb::DisposeHandle(h);
        }
      }
    }
    owned_.clear();
    ToolsTest::TearDown();
  }

  TMyPolyLine& Polyline() { return *dynamic_cast<TMyPolyLine*>(handler_->ToolOfKind(2)); }
  TSipleLine& Line() { return *dynamic_cast<TSipleLine*>(handler_->ToolOfKind(4)); }
  TRectangle1Tool& Rect1() { return *dynamic_cast<TRectangle1Tool*>(handler_->ToolOfKind(9)); }
  TRectangle2Tool& Rect2() { return *dynamic_cast<TRectangle2Tool*>(handler_->ToolOfKind(10)); }
  TCircle4Tool& Circle4() { return *dynamic_cast<TCircle4Tool*>(handler_->ToolOfKind(16)); }

  // A record owned by the fixture: the handle variable lives in owned_, so
  // operations that replace or clear it are seen at tear-down.
  tb::Handle& Own(tb::Handle h) {
    owned_.push_back(h);
    return owned_.back();
  }

  // A polyline of the tool's kind with the figures in order.
  tb::Handle& MakePolyline(std::initializer_list<Figure> figures, TMyPolyLine* tool = nullptr) {
    TMyPolyLine& t = tool ? *tool : Polyline();
    auto it = figures.begin();
    tb::Handle h = NewPolylineElement(t, it->data(), static_cast<std::int16_t>(it->size()));
    for (++it; it != figures.end(); ++it) {
      std::vector<Point2DRecord> v;
      for (const ToolPoint& p : *it) v.push_back(Point2DRecord{p.v, p.h, 0});
      t.AppendPointsAsFigure(&h, static_cast<std::int16_t>(v.size()), v.data());
    }
    return Own(h);
  }

  // A rectangle of the tool's kind from its two defining points.
  tb::Handle& MakeRectangle(TRectangle1Tool& tool, ToolPoint p1, ToolPoint p2) {
    tb::OwnedHandle h(tb::NewHandleClear(tool.ElementHandleSize(2)));
    tool.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = 2;
    ElementVertex(h.get(), 1)->first = p1.v;
    ElementVertex(h.get(), 1)->second = p1.h;
    ElementVertex(h.get(), 2)->first = p2.v;
    ElementVertex(h.get(), 2)->second = p2.h;
    tool.ComputeElementBounds(h.get());
    return Own(h.release());
  }

  // Selects the element and marks every vertex, as the selection walk does.
  void SetSelectedAll(tb::Handle h) {
    if (TTool* t = ToolOfElement(h)) t->SetSelected(h, 1);
  }

  std::vector<FigureEntry> Figures(tb::Handle h) {
    std::vector<FigureEntry> out;
    for (std::int16_t k = 1; k <= PolylineFigureCount(h); ++k) out.push_back(*PolylineFigure(h, k));
    return out;
  }
  std::vector<ToolPoint> Vertices(tb::Handle h) {
    std::vector<ToolPoint> out;
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i) {
      out.push_back({ElementVertex(h, i)->first, ElementVertex(h, i)->second});
    }
    return out;
  }

  TMainDocument* doc_ = nullptr;
  TToolHandler* handler_ = nullptr;
  std::deque<tb::Handle> owned_;  // stable references
};

// A drawing tool fixture with a headless window to draw in, a folder of the
// test's own for drawing files, and the alerts shown collected.
class SavedDrawingTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host::Install(std::make_unique<host::HeadlessHost>(400, 300));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    folder_ = std::filesystem::path(::testing::TempDir()) /
              (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    Tools2DTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
    std::filesystem::remove_all(folder_);
  }
  tb::WindowPtr window_ = nullptr;
  std::filesystem::path folder_;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

// A pick at (v, h) within the given distance.
inline PickRecord PickAt(double v, double h, double distance) {
  PickRecord r;
  ClearPickRecord(r);
  r.pickPoint[0] = v;
  r.pickPoint[1] = h;
  r.pickDistance = distance;
  return r;
}

// The last point number of an element as its own kind answers it: the side
// count of a regular polygon.
inline std::int16_t LastPointOf(tb::Handle element) {
  return ToolOfElement(element)->LastPointIndex(element);
}

// The snap of the kind's ProjectPointOnElement from `at` with the
// tolerance: found or not, and when found the best point and the tolerance
// lowered to its distance; when not, both left as they were.
inline void ExpectSnap(const TTool& tool, tb::Handle h, ToolPoint at, double tolerance, bool found,
                       ToolPoint best) {
  const double point[2] = {at.v, at.h};
  double reach = tolerance, out[2] = {-7, -7};
  EXPECT_EQ(tool.ProjectPointOnElement(h, point, &reach, out), found);
  if (!found) {
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(reach, tolerance);
    return;
  }
  EXPECT_NEAR(out[0], best.v, 1e-9);
  EXPECT_NEAR(out[1], best.h, 1e-9);
  EXPECT_NEAR(reach, std::hypot(at.v - best.v, at.h - best.h), 1e-9);
}

}  // namespace tools2d_test

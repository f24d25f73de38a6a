// Builders shared by the arc tests: arcs of either kind from their three
// points, and readers of their derived fields.
#pragma once

#include <cmath>
#include <numbers>

#include "document/element_list.h"
#include "document/layer_handler.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/centre_arc.h"
#include "tools2d/three_point_arc.h"

namespace tools2d_test {

class CircularArcTest : public Tools2DTest {
 protected:
  T3PtsArcTool& Arc3() { return *dynamic_cast<T3PtsArcTool*>(handler_->ToolOfKind(18)); }
  TPCArcTool& ArcC() { return *dynamic_cast<TPCArcTool*>(handler_->ToolOfKind(19)); }

  // A record of the tool's kind from its three points, its bounds computed;
  // owned by the fixture.
  tb::Handle& MakeArc(T3PtsArcTool& tool, ToolPoint p1, ToolPoint p2, ToolPoint p3,
                      std::int16_t fill = 0, std::uint8_t direction = 0) {
    tb::OwnedHandle h(tb::NewHandleClear(kArcRecordSize));
    tool.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = 3;
    ElementHeader(h.get())->fillPattern = fill;
    ArcElementRecord& a = *CircularArcRecord(h.get());
    a.first = {p1.v, p1.h, 0};
    a.second = {p2.v, p2.h, 0};
    a.third = {p3.v, p3.h, 0};
    a.direction = direction;
    tool.ComputeElementBounds(h.get());
    return Own(h.release());
  }
  // The same, added to the drawing's current list (which owns it).
  tb::Handle AddArc(T3PtsArcTool& tool, ToolPoint p1, ToolPoint p2, ToolPoint p3) {
    tb::Handle h = MakeArc(tool, p1, p2, p3);
    owned_.back() = tb::kNoHandle;
    Arc3().layerHandler->AddElement(h, false, false, false);
    return h;
  }
  TLayerG& List() { return *Arc3().layerHandler->CurrentList(); }

  static ToolPoint OnCircle(ToolPoint c, double r, double degrees) {
    const double t = degrees * std::numbers::pi / 180;
    return {c.v - r * std::cos(t), c.h + r * std::sin(t)};
  }
  static RealRect Bounds(tb::Handle h) { return ElementBounds(*ElementHeader(h)); }
};

}  // namespace tools2d_test

// Builders of ellipse and elliptical arc records for the drawing-tools
// tests, and the checks that a point lies on an element's ellipse.
#pragma once

#include <cmath>

#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/free_oval_arc_tool.h"

namespace tools2d_test {

class EllipseTest : public Tools2DTest {
 protected:
  TFreeOvalTool& Oval() { return *dynamic_cast<TFreeOvalTool*>(handler_->ToolOfKind(56)); }
  TFreeOvalArcTool& Arc() { return *dynamic_cast<TFreeOvalArcTool*>(handler_->ToolOfKind(57)); }

  // A record of the tool's kind holding the points as given, bounds
  // computed.
  tb::Handle& MakeRecord(TTool& tool, std::initializer_list<ToolPoint> points) {
    tb::OwnedHandle h(tb::NewHandleClear(tool.ElementHandleSize(std::int32_t(points.size()))));
    tool.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = std::int16_t(points.size());
    std::int32_t i = 1;
    for (const ToolPoint& p : points) *ElementVertex(h.get(), i++) = {p.v, p.h, 0};
    tool.ComputeElementBounds(h.get());
    return Own(h.release());
  }
  tb::Handle& MakeEllipse(ToolPoint c, ToolPoint p2, ToolPoint p3) {
    return MakeRecord(Oval(), {c, p2, p3});
  }
  tb::Handle& MakeArc(ToolPoint c, ToolPoint p2, ToolPoint p3, ToolPoint s, ToolPoint e,
                      std::uint8_t direction) {
    tb::Handle& h = MakeRecord(Arc(), {c, p2, p3, s, e});
    ArcOf(h)->direction = direction;
    Arc().ComputeElementBounds(h);
    return h;
  }
  static EllipticalArcElement* ArcOf(tb::Handle h) {
    return reinterpret_cast<EllipticalArcElement*>(tb::Deref(h));
  }
  static RealRect Bounds(tb::Handle h) { return ElementBounds(*ElementHeader(h)); }

  // The value of the ellipse's implicit equation at the point: 1 on the
  // curve.
  static double OnEllipse(const EllipseFrame& f, double x, double y) {
    const double d[2] = {x - f.centre[0], y - f.centre[1]};
    const double u = (d[0] * f.a[0] + d[1] * f.a[1]) / (f.lengthA * f.lengthA);
    const double w = (d[0] * f.b[0] + d[1] * f.b[1]) / (f.lengthB * f.lengthB);
    return u * u + w * w;
  }
};

}  // namespace tools2d_test

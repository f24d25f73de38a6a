// The chained and baseline dimension tools: the click protocol, the rubber
// band and the building of a new element from clicks or from given points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/plane_geometry.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dim_record_fields.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "tools/tool_flags.h"

ORB_FW_DEFINE_CLASS(TMultiDimTool, TDimmTool)
ORB_FW_DEFINE_CLASS(TBaseLineDimTool, TMultiDimTool)

namespace {

constexpr std::int16_t kDefaultHead = 8;
constexpr double kCollinearTolerance = 0.0001;
constexpr double kSnapPixels = 8.0;

RealPair Add(RealPair a, RealPair b) { return {a.first + b.first, a.second + b.second}; }
RealPair Sub(RealPair a, RealPair b) { return {a.first - b.first, a.second - b.second}; }
double Norm(RealPair a) { return std::hypot(a.first, a.second); }
RealPair Of(const ToolPoint& p) { return {p.v, p.h}; }

// The foot of p on the line a-b (p when a = b).
RealPair FootOn(RealPair a, RealPair b, RealPair p) {
  PerpendicularFoot(a, b, p);
  return p;
}

// The line the dimension runs along, from the first three clicks.
void DimensionLineOf(RealPair p1, RealPair p2, bool collinear, RealPair& a, RealPair& b) {
  a = p2;
  b = collinear ? p1 : Add(p2, {p2.second - p1.second, -(p2.first - p1.first)});
}

// Whether the point that ends a chain lies beside the point measured last:
// its foot on the dimension line a-b is within the snap distance of that
// point's foot, and within a quarter of the segment before. Such a point
// measures nothing; along a row of points on one line it places the
// dimension line.
bool BesideLastMeasured(RealPair a, RealPair b, RealPair beforeLast, RealPair last, RealPair q,
                        double snap) {
  const RealPair lastFoot = FootOn(a, b, last);
  const double before = Norm(Sub(lastFoot, FootOn(a, b, beforeLast)));
  return Norm(Sub(FootOn(a, b, q), lastFoot)) <= std::min(snap, before / 4);
}

}  // namespace

TMultiDimTool::TMultiDimTool() {
  settings.startHead = kDefaultHead;
  settings.endHead = kDefaultHead;
}

TBaseLineDimTool::TBaseLineDimTool() { dimensionMode = 2; }

void TBaseLineDimTool::ForwardGetVertex(tb::Handle element, std::int16_t, double point[2]) const {
  GetVertex(element, 1, point);
}

bool TMultiDimTool::ArePointsCollinear(const RealPair& p0, const RealPair& p1, const RealPair& p2) {
  const RealPair a = Sub(p1, p0), b = Sub(p2, p1);
  const double la = Norm(a), lb = Norm(b);
  // A repeated point lies on any line through the others.
  if (!(la > 0) || !(lb > 0)) return true;
  return std::fabs(a.first / la * b.second / lb - a.second / la * b.first / lb) <
         kCollinearTolerance;
}

void TMultiDimTool::InitDefaults() {
  TDimmTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 3;
  completionCode = 3;
  CreateStyleList();
  LoadCurrentStyle();
  transientFlag = 0;
}

std::int16_t TMultiDimTool::AddClickPoint(tb::Point& viewPoint) {
  const std::int16_t result = TDimmTool::AddClickPoint(viewPoint);
  // The position of the third point is angle-snapped without shift, every
  // other click only with shift.
  if (layout) layout->snapSwitches[2] = clickedCount != 2 ? 1 : 0;
  return result;
}

void TMultiDimTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  if ((index != 3 && index != -3) || ShiftKeyFlag || !layout || clickedCount < 2) return;
  const ToolPoint* p = Points();
  if (!p) return;
  const RealPair p0 = Of(p[0]), p1 = Of(p[1]);
  const RealPair d = Sub(p1, p0);
  const RealPair cursor = Of(point);
  const RealPair foot = FootOn(cursor, Sub(cursor, d), p1);
  if (Norm(Sub(foot, cursor)) < layout->LayOutScreenToWorldLength(kSnapPixels)) {
    point.v = foot.first;
    point.h = foot.second;
  }
}

void TMultiDimTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                        std::uint8_t& shown, std::uint8_t& drawn,
                                        std::int16_t mode) {
  if (count < 2 || !layout) {
    TDimmTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  const ToolPoint* p = Points();
  if (!p) return;
  drawn = 1;
  shown = 0;
  const auto line = [&](std::initializer_list<RealPair> points) {
    bool first = true;
    for (const RealPair& w : points) {
      const tb::Point s = layout->LayOutWorldToScreenPoint(w);
      if (first)
        tb::MoveTo(s.h, s.v);
      else
        tb::LineTo(s.h, s.v);
      first = false;
    }
  };
  const RealPair m = layout->LayOutScreenToWorldPoint(to);
  const RealPair p0 = Of(p[0]), p1 = Of(p[1]);
  if (count == 2) {
    if (ArePointsCollinear(p0, p1, m)) {
      line({p0, m});
      return;
    }
    // The line through M perpendicular to M - p1.
    const RealPair other = Add(m, {m.second - p1.second, -(m.first - p1.first)});
    line({p1, m, FootOn(m, other, p0), p0});
    return;
  }
  const RealPair p2 = Of(p[2]);
  const bool collinear = ArePointsCollinear(p0, p1, p2);
  RealPair a, b;
  DimensionLineOf(p1, p2, collinear, a, b);
  const RealPair extension =
      collinear ? RealPair{-(p2.second - p1.second), p2.first - p1.first} : Sub(p2, p1);
  const RealPair last = Of(p[count - 1]);
  // Beside the last of a row of points on one line, the band shows the
  // dimension line moved out to the pointer, as the ending click places it.
  if (collinear && count >= 3 &&
      BesideLastMeasured(a, b, Of(p[count - 2]), last, m,
                         layout->LayOutScreenToWorldLength(kSnapPixels))) {
    const RealPair offset = Sub(m, FootOn(a, b, m));
    line({last, Add(FootOn(a, b, last), offset), Add(FootOn(a, b, p0), offset), p0});
    return;
  }
  RealPair x;
  double t = 0;
  if (IntersectLines2D(a, b, m, Add(m, extension), x, t) == 0) return;
  line({m, x, FootOn(a, b, last)});
}

tb::Handle TMultiDimTool::BuildResult() {
  const ToolPoint* p = Points();
  const std::int16_t k = clickedCount;
  if (!p || k < 1) return tb::kNoHandle;
  const bool given = gNonInteractiveBuild != 0;
  if (!given && k < 3) return tb::kNoHandle;
  transientFlag = 1;
  const bool collinear = !given && ArePointsCollinear(Of(p[0]), Of(p[1]), Of(p[2]));
  // The measured points in click order. The double click that ends the
  // chain measures no segment of its own when it lies beside the point
  // measured last: it is left out. After a row of points on one line it
  // places the dimension line, which moves parallel out to it (a line
  // placed by the third click stays where it is).
  RealPair a, b;
  std::vector<RealPair> measured;
  if (!given) {
    DimensionLineOf(Of(p[1]), Of(p[2]), collinear, a, b);
    const double pixel = layout ? layout->LayOutScreenToWorldLength(1) : 0.0;
    const double snap = layout ? layout->LayOutScreenToWorldLength(kSnapPixels) : 0.0;
    for (std::int32_t i = 0; i < k; ++i) {
      if (i == 2 && !collinear) continue;
      const RealPair q = Of(p[i]);
      if (i == k - 1 && measured.size() >= 2 &&
          BesideLastMeasured(a, b, measured[measured.size() - 2], measured.back(), q, snap)) {
        const RealPair offset = Sub(q, FootOn(a, b, q));
        if (collinear && Norm(offset) > pixel) {
          a = Add(a, offset);
          b = Add(b, offset);
        }
        continue;
      }
      measured.push_back(q);
    }
  }
  const std::int32_t n = given ? k : 2 * static_cast<std::int32_t>(measured.size()) - 1 + 2;
  tb::OwnedHandle made(tb::NewHandleClear(ElementHandleSize(n)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  tb::Handle h = made.get();
  InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(n);
  const std::int32_t m = (n - 1) / 2;
  if (given) {
    for (std::int32_t i = 0; i < k; ++i) {
      SetChainVertex(h, i, Of(p[i]));
      ElementVertex(h, i + 1)->flag = 0;
    }
  } else {
    for (std::int32_t v = 0; v < m; ++v) {
      SetChainVertex(h, v, measured[static_cast<std::size_t>(v)]);
      ElementVertex(h, v + 1)->flag = 1;
    }
    SetChainVertex(h, 2 * m - 1, FootOn(a, b, Of(p[0])));
    SetChainVertex(h, 2 * m, FootOn(a, b, measured.back()));
  }
  ChainDimData& d = *GetDimensionElementData(h);
  const DimToolSettings& s = settings;
  d.mode = dimensionMode;
  d.arrowsOutside = s.secondMarker;
  d.intervalPaper = s.intervalDistance;
  d.textHeightPaper = s.textSize;
  d.sizePaper1 = s.sizes[0];
  d.sizePaper2 = s.sizes[1];
  d.sizePaper3 = s.sizes[2];
  d.sizePaper4 = s.sizes[3];
  d.sizePaper5 = s.sizes[4];
  d.extensionStyle = s.firstMarker;
  d.unitSystem = layout ? layout->unitSystem : 1;
  d.precision = static_cast<std::uint8_t>(IsImperialUnitSystem(d.unitSystem) ? s.fractionPrecision
                                                                             : s.decimalPlaces);
  d.showUnitNames = layout ? layout->dimensionSuffix : 0;
  dim_fields::TakeTextAndToleranceSettings(s, d);
  for (std::int32_t i = 1; i <= m - 1; ++i) GetDimensionSegment(h, i)->textFixed = 0;
  RescaleDimensionSizes(*this, h);
  return made.release();
}

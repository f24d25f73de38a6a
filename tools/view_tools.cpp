#include "tools/view_tools.h"

#include <algorithm>
#include <cmath>

#include "core/layout.h"
#include "core/plane_geometry.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "tools/tool_flags.h"

ORB_FW_DEFINE_CLASS(TScrCenterTool, TTool)
ORB_FW_DEFINE_CLASS(TNewRectZoom, TScrCenterTool)
ORB_FW_DEFINE_CLASS(THandPan, TTool)

namespace {

std::int16_t ToShort(double value) {
  if (!(value == value)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::trunc(value), -32767.0, 32767.0));
}

void EndFeedbackPen() {
  tb::PenSize(1, 1);
  tb::PenPat(&tb::qd.black);
}

// Focuses drawing on the layout's view for a scope: every step of a view
// tool's work runs in that focus, and it ends on every path.
class ViewFocus {
 public:
  explicit ViewFocus(TLayOutView& view) : view_(view) { view_.FocusView(); }
  ~ViewFocus() { view_.RestoreFocus(); }
  ViewFocus(const ViewFocus&) = delete;
  ViewFocus& operator=(const ViewFocus&) = delete;

 private:
  TLayOutView& view_;
};

// The view's frame for the new zoom, the centre point on the current plane
// at the old depth, the view scrolled to it and redrawn, and the monitor's
// captions.
void ShowCentred(TTool& tool, TLayOutView& view, const ToolPoint& centre) {
  view.ApplySizeRules();
  tool.layout->LayOutCentreOnPlanePoint({centre.v, centre.h});
  tool.layout->LayOutZoomToFit(&view, true, true, true);
  if (tool.toolHandler) tool.toolHandler->UpdateCoordinateMonitor(1, centre);
}

}  // namespace

tb::Point CentreFrameHalfSize(tb::Point viewSize, double previousZoom, double zoom) {
  if (!(zoom > 0) || !(previousZoom > 0) || !std::isfinite(zoom) || !std::isfinite(previousZoom))
    return {0, 0};
  const double ratio = previousZoom / (2.0 * zoom);
  return {ToShort(double(viewSize.v) * ratio), ToShort(double(viewSize.h) * ratio)};
}

// ---- The centre tool ---------------------------------------------------------------------

void TScrCenterTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 6;
  extraCount = 0;
  suspendable = 1;
  noSnapping = 1;
  showMeasurement = 1;
  measurementMode = 0;
}

bool TScrCenterTool::CanStart(tb::Point) { return true; }

void TScrCenterTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t, std::uint8_t& shown,
                                         std::uint8_t& drawn, std::int16_t mode) {
  tb::PenSize(3, 3);
  tb::PenPat(&tb::qd.gray);
  if (!(to.v == 0 && to.h == 0)) {
    if (mode == 2) {
      tb::Point half{0, 0};
      if (layout && layout->view) {
        const tb::Rect b = layout->view->ViewBoundsInWindow();
        half = CentreFrameHalfSize({static_cast<std::int16_t>(b.bottom - b.top),
                                    static_cast<std::int16_t>(b.right - b.left)},
                                   layout->previousViewScale, layout->viewScale);
      }
      lastFrame = tb::Rect{ToShort(double(to.v) - half.v), ToShort(double(to.h) - half.h),
                           ToShort(double(to.v) + half.v), ToShort(double(to.h) + half.h)};
      tb::FrameRect(&lastFrame);
    } else {
      tb::FrameRect(&lastFrame);
    }
  }
  // The frame is on the screen: the click takes it away before the tool
  // finishes.
  drawn = 1;
  shown = mode == 2 ? 1 : 0;
  EndFeedbackPen();
}

tb::Handle TScrCenterTool::BuildResult() {
  if (!layout || !layout->view) return tb::kNoHandle;
  TLayOutView& view = *layout->view;
  ViewFocus focus(view);
  // The zoom in force before the last change comes back; the current one
  // becomes the previous zoom.
  layout->LayOutSetZoomScale(layout->previousViewScale, false);
  const ToolPoint* p = Points();
  const ToolPoint centre = (p && clickedCount >= 1) ? p[0] : ToolPoint{};
  if (p && clickedCount >= 1) {
    ShowCentred(*this, view, centre);
  } else {
    view.ApplySizeRules();
    layout->LayOutZoomToFit(&view, true, true, true);
    if (toolHandler) toolHandler->UpdateCoordinateMonitor(1, centre);
  }
  return tb::kNoHandle;
}

// ---- The zoom-rectangle tool -------------------------------------------------------------

void TNewRectZoom::InitDefaults() {
  TScrCenterTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  showMeasurement = 0;
}

void TNewRectZoom::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t&, std::uint8_t& drawn, std::int16_t) {
  // No frame before the first click. With the XOR pen the same call draws
  // and erases.
  if (count < 1) return;
  tb::PenSize(2, 2);
  tb::PenPat(&tb::qd.gray);
  const tb::Rect frame{std::min(from.v, to.v), std::min(from.h, to.h), std::max(from.v, to.v),
                       std::max(from.h, to.h)};
  tb::FrameRect(&frame);
  drawn = 1;
  EndFeedbackPen();
}

tb::Handle TNewRectZoom::BuildResult() {
  if (!layout || !layout->view) return tb::kNoHandle;
  TLayOutView& view = *layout->view;
  ViewFocus focus(view);
  const ToolPoint* p = Points();
  if (!p || clickedCount < 2) return tb::kNoHandle;
  const ToolPoint p0 = p[0], p1 = p[1];
  if (Points2DEqual({p0.v, p0.h}, {p1.v, p1.h})) return tb::kNoHandle;
  const double dv = p0.v - p1.v;
  const double dh = p0.h - p1.h;
  const ToolPoint centre{(p0.v + p1.v) / 2, (p0.h + p1.h) / 2};
  const RealRect shown = layout->LayOutScreenRectToWorld(view.ViewBoundsInWindow());
  const double ev = shown.maxFirst - shown.minFirst;
  const double eh = shown.maxSecond - shown.minSecond;
  if (ev == 0 || eh == 0) return tb::kNoHandle;
  // The rectangle's larger share of the view decides, so that all of it is
  // visible afterwards.
  double r = std::max(std::abs(dh / eh), std::abs(dv / ev));
  if (!(r > 0) || !std::isfinite(r)) return tb::kNoHandle;
  // With Shift the zoom goes the other way: the present view fits into the
  // rectangle.
  if (ShiftKeyFlag) r = 1.0 / r;
  layout->LayOutSetZoomScale(r * layout->viewScale, false);
  ShowCentred(*this, view, centre);
  return tb::kNoHandle;
}

// ---- The hand tool -----------------------------------------------------------------------

void THandPan::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
  extraCount = 0;
  suspendable = 1;
  noSnapping = 1;
  showMeasurement = 1;
  measurementMode = 0;
}

void THandPan::DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t, std::uint8_t&, std::uint8_t&,
                                   std::int16_t) {}

tb::Handle THandPan::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount != 2 || !p || !layout) return tb::kNoHandle;
  const tb::Point s0 = layout->LayOutWorldToScreenPoint({p[0].v, p[0].h});
  const tb::Point s1 = layout->LayOutWorldToScreenPoint({p[1].v, p[1].h});
  const std::int32_t dv = std::int32_t{s0.v} - s1.v;
  const std::int32_t dh = std::int32_t{s0.h} - s1.h;
  // The scroller pins the move to its limits on each axis: the drawing
  // follows the hand as far as it can.
  if (layout->view && layout->view->HasScroller()) layout->view->ScrollBy(dv, dh, true);
  return tb::kNoHandle;
}

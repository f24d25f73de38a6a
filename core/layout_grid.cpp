// The grid presets' menu texts, the grid drawn as single pixels, and the
// reference points that tools collect for the snapping chain.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/layout_support.h"
#include "core/real_rects.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_commands.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"

namespace {

constexpr std::int32_t kFirstGridCommand = 5400;
constexpr std::int32_t kRedrawExtentCommand = 11170;
constexpr std::int32_t kReferenceBlockSize = kReferencePointCapacity * 16;

// The one offscreen row the grid is built in: one pixel high, re-made only
// when a wider one is needed, released at exit.
tb::GWorldPtr gGridStrip = nullptr;
std::int16_t gGridStripWidth = 0;

void ReleaseGridStrip() {
  if (gGridStrip) tb::DisposeGWorld(gGridStrip);
  gGridStrip = nullptr;
  gGridStripWidth = 0;
}

bool EnsureGridStrip(std::int16_t width) {
  if (gGridStrip && gGridStripWidth >= width) return true;
  static bool releaseRegistered = false;
  if (!releaseRegistered) {
    std::atexit(&ReleaseGridStrip);
    releaseRegistered = true;
  }
  ReleaseGridStrip();
  const tb::Rect bounds{0, 0, 1, width};
  if (tb::NewGWorld(&gGridStrip, 1, &bounds, tb::kNoHandle, nullptr, 0) != 0 || !gGridStrip) {
    gGridStrip = nullptr;
    return false;
  }
  gGridStripWidth = width;
  return true;
}

// The port, clip, pen and colours of the current port, put back on leaving.
class PortStateScope {
 public:
  PortStateScope() : clip_(tb::NewRgn()) {
    tb::GetGWorld(&port_, &device_);
    tb::GetClip(clip_);
    tb::GetPenState(&pen_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
  }
  ~PortStateScope() {
    tb::SetGWorld(port_, device_);
    tb::SetClip(clip_);
    tb::DisposeRgn(clip_);
    tb::SetPenState(&pen_);
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
  }
  PortStateScope(const PortStateScope&) = delete;
  PortStateScope& operator=(const PortStateScope&) = delete;
  tb::CGrafPtr Port() const { return port_; }

 private:
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
  tb::RgnHandle clip_;
  tb::PenState pen_{};
  tb::RGBColor fore_{}, back_{};
};

std::int16_t ToShort(double x) {
  if (!(x > -32768)) return -32768;
  if (x > 32767) return 32767;
  return static_cast<std::int16_t>(std::lround(x));
}

}  // namespace

void TLayOut::LayOutUpdateUnitMenuTexts(bool force) {
  if (!gridNamesChanged && !force) return;
  gridNamesChanged = false;
  for (int n = 0; n < 5; ++n) tb::SetCommandText(kFirstGridCommand + n, gridNames[n].View());
}

void TLayOut::LayOutDrawGrid(const tb::Rect& updateRect) {
  if (!gridShown || gExportDrawing) return;
  tb::CGrafPtr current = tb::GetQDPort();
  if (!current || current->picSave) return;

  PortStateScope portState;
  tb::PenNormal();
  // Only the grid may move the corners while the grid is drawn.
  const std::uint8_t savedSnapToGrid = snapToGrid;
  const std::uint8_t savedSwitches[2] = {snapSwitches[0], snapSwitches[1]};
  const std::int32_t savedState = snapState;
  struct Restore {
    TLayOut& l;
    std::uint8_t grid, s0, s1;
    std::int32_t state;
    ~Restore() {
      l.snapToGrid = grid;
      l.snapSwitches[0] = s0;
      l.snapSwitches[1] = s1;
      l.snapState = state;
    }
  } restore{*this, savedSnapToGrid, savedSwitches[0], savedSwitches[1], savedState};
  snapToGrid = 1;
  snapSwitches[0] = snapSwitches[1] = 0;
  snapState = 0;

  const std::int16_t preset = gridPreset >= 1 && gridPreset <= 5 ? gridPreset : 1;
  const double s1 = gridSpacing[preset - 1][0];
  const double s2 = gridSpacing[preset - 1][1];
  const double threePixels = LayOutScreenToWorldLength(3.0);
  if (!(s1 > threePixels) || !(s2 > threePixels)) return;

  RealPair a = LayOutScreenToWorldPoint({updateRect.top, updateRect.left});
  RealPair b = LayOutScreenToWorldPoint({updateRect.bottom, updateRect.right});
  LayOutSnapToGrid(a);
  LayOutSnapToGrid(b);
  RealRect world;
  RealRectFromCoordinates(world, a.first, a.second, b.first, b.second);
  world.minFirst -= s1;
  world.maxFirst += s1;
  world.minSecond -= s2;
  world.maxSecond += s2;

  const std::int32_t stripLeft = updateRect.left - 4;
  const std::int32_t width = updateRect.right - updateRect.left + 8;
  if (width <= 0 || width > 32767) return;
  if (!EnsureGridStrip(static_cast<std::int16_t>(width))) return;

  // The row of crossings: one pixel per grid column.
  tb::SetGWorld(gGridStrip, nullptr);
  tb::PenNormal();
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  tb::RGBBackColor(&white);
  tb::RGBForeColor(&black);
  const tb::Rect stripRect{0, 0, 1, static_cast<std::int16_t>(width)};
  tb::EraseRect(&stripRect);
  const double columns = std::floor((world.maxSecond - world.minSecond) / s2);
  for (double i = 0; i <= columns; ++i) {
    const double second = world.minSecond + i * s2;
    const double h = LayOutWorldToScreenPointF({world.minFirst, second}).second;
    if (h < updateRect.left - 1 || h > updateRect.right + 1) continue;
    const std::int16_t x = ToShort(std::round(h) - stripLeft);
    tb::MoveTo(x, 0);
    tb::LineTo(x, 0);
  }

  // One copy of the row per grid row, in the grid colour.
  tb::SetGWorld(portState.Port(), nullptr);
  const tb::RGBColor gridColour = CurrentLayOutPreferences().gridColour;
  tb::RGBForeColor(&gridColour);
  tb::RGBBackColor(&white);
  const tb::BitsRef source = tb::GetPortBitMapForCopyBits(gGridStrip);
  const tb::BitsRef target = tb::GetPortBitMapForCopyBits(portState.Port());
  const double rows = std::floor((world.maxFirst - world.minFirst) / s1);
  for (double i = 0; i <= rows; ++i) {
    const double first = world.minFirst + i * s1;
    const double v = LayOutWorldToScreenPointF({first, world.minSecond}).first;
    if (v < updateRect.top - 1 || v > updateRect.bottom + 1) continue;
    const std::int16_t y = ToShort(std::round(v));
    const tb::Rect to{y, static_cast<std::int16_t>(stripLeft), static_cast<std::int16_t>(y + 1),
                      static_cast<std::int16_t>(stripLeft + width)};
    tb::CopyBits(source, target, &stripRect, &to, tb::srcOr, tb::kNoHandle);
  }
}

// ---- Reference points -------------------------------------------------------

RealPair TLayOut::ReferencePointAt(std::int32_t index) const {
  double pair[2];
  std::memcpy(pair, static_cast<const std::uint8_t*>(tb::Deref(referencePoints)) + 16 * index,
              sizeof pair);
  return {pair[0], pair[1]};
}

void TLayOut::LayOutAddReferencePoint(const RealPair& point, bool mark) {
  if (!ReferencePointAccepted(point)) return;
  if (referenceCount > 0 && referenceSpace != currentSpace && view && links)
    links->RunDocumentCommand(kRedrawExtentCommand);
  referenceSpace = currentSpace;
  referenceView = view;
  if (referenceCount >= kReferencePointCapacity) return;
  for (std::int32_t i = 0; i < referenceCount; ++i) {
    const RealPair r = ReferencePointAt(i);
    if (r.first == point.first && r.second == point.second) return;
  }
  if (!referencePoints) {
    referencePoints = tb::NewHandleClear(kReferenceBlockSize);
    if (!referencePoints) tb::Failure(tb::kMemFullErr, 0, "no memory for the reference points");
  }
  const double pair[2] = {point.first, point.second};
  std::memcpy(static_cast<std::uint8_t*>(tb::Deref(referencePoints)) + 16 * referenceCount, pair,
              sizeof pair);
  ++referenceCount;

  if (!mark || !view || !links || !links->HasToolHandler() || !links->HasCurrentSpaceHandler())
    return;
  RealRect visible;
  if (!links->VisibleWorldRect(visible) || !RealPointInRect2(point.first, point.second, visible))
    return;
  view->FocusView();
  links->ClearFeedback2D();
  {
    PortStateScope portState;
    tb::PenNormal();
    const tb::Point at = LayOutWorldToScreenPoint(point);
    LayOutDrawReferenceMark(at);
    pendingUpdates.push_back(tb::Rect{static_cast<std::int16_t>(at.v - 3),
                                      static_cast<std::int16_t>(at.h - 3),
                                      static_cast<std::int16_t>(at.v + 4),
                                      static_cast<std::int16_t>(at.h + 4)});
  }
  view->RestoreFocus();
}

void TLayOut::LayOutClearReferencePoints() {
  referenceCount = 0;
  referenceView = nullptr;
}

void TLayOut::LayOutDrawReferenceMark(tb::Point screen) const {
  const LayOutPreferences prefs = CurrentLayOutPreferences();
  const std::int16_t h = screen.h, v = screen.v;
  const tb::Rect square{static_cast<std::int16_t>(v - 3), static_cast<std::int16_t>(h - 3),
                        static_cast<std::int16_t>(v + 4), static_cast<std::int16_t>(h + 4)};
  tb::RGBForeColor(&prefs.backgroundColour);
  tb::PaintRect(&square);
  tb::PenSize(1, 1);
  tb::RGBForeColor(&prefs.gridColour);
  tb::MoveTo(static_cast<std::int16_t>(h - 2), v);
  tb::LineTo(static_cast<std::int16_t>(h + 2), v);
  tb::MoveTo(h, static_cast<std::int16_t>(v - 2));
  tb::LineTo(h, static_cast<std::int16_t>(v + 2));
}

void TLayOut::LayOutDrawReferencePoints(const RealRect& worldRect) {
  if (referenceCount <= 0 || referenceSpace != currentSpace || !view || referenceView != view)
    return;
  RealRect grown = worldRect;
  const double four = LayOutScreenToWorldLength(4.0);
  GrowRealRect(grown, four, four);
  PortStateScope portState;
  tb::PenNormal();
  tb::HLock(referencePoints);
  for (std::int32_t i = 0; i < referenceCount; ++i) {
    const RealPair p = ReferencePointAt(i);
    if (RealPointInRect2(p.first, p.second, grown))
      LayOutDrawReferenceMark(LayOutWorldToScreenPoint(p));
  }
  tb::HUnlock(referencePoints);
}

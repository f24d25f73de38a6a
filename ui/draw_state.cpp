#include "ui/draw_state.h"

#include <algorithm>

#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_types.h"

namespace {

// The loop whose passes are drawing now (loops nest: a control's loop
// inside its window's).
CDrawPerDevice* gInnermostLoop = nullptr;

// The colour-drawing query, asked once.
int gColorDrawing = -1;

bool ColorDrawingAvailable() {
  if (gColorDrawing < 0) gColorDrawing = tb::HasColorQD() ? 1 : 0;
  return gColorDrawing == 1;
}

tb::RgnHandle NewRegionOrFail() {
  tb::RgnHandle rgn = tb::NewRgn();
  tb::FailNIL(rgn);
  return rgn;
}

}  // namespace

void ResetDrawingToNormal() {
  const tb::RGBColor black{0, 0, 0};
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBForeColor(&black);
  tb::RGBBackColor(&white);
  tb::PenNormal();
}

void DrawStateRecord::Save() {
  tb::GetForeColor(&foreColour);
  tb::GetBackColor(&backColour);
  tb::GetPenState(&pen);
  if (tb::GrafPtr port = tb::GetQDPort()) {
    textFont = port->txFont;
    textFace = port->txFace;
    textSize = port->txSize;
  }
  textColour = foreColour;
  ResetDrawingToNormal();
}

void DrawStateRecord::Restore() const {
  tb::RGBForeColor(&foreColour);
  tb::RGBBackColor(&backColour);
  tb::SetPenState(&pen);
  if (tb::GrafPtr port = tb::GetQDPort()) {
    if (port->txFont != textFont) tb::TextFont(textFont);
    if (port->txFace != textFace) tb::TextFace(textFace);
    if (port->txSize != textSize) tb::TextSize(textSize);
  }
  tb::RGBForeColor(&textColour);
}

TextSmoothingForDepth::TextSmoothingForDepth(std::int16_t depth) {
  smoothing_ = tb::IsAntiAliasedTextEnabled(&minSize_);
  if (depth >= 4) return;
  tb::SetAntiAliasedTextEnabled(false, minSize_);
  changed_ = true;
}

TextSmoothingForDepth::~TextSmoothingForDepth() {
  if (changed_) tb::SetAntiAliasedTextEnabled(smoothing_, minSize_);
}

void DrawFrameworkControlPerDevice(const tb::Rect& r, const fw::look::DevicePass& pass) {
  SaveDrawState state;
  CDrawPerDevice loop(r);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) pass(depth);
}

namespace {
[[maybe_unused]] const bool gFrameworkLoopInstalled =
    (fw::look::SetDeviceLoop(&DrawFrameworkControlPerDevice), true);
}  // namespace

void MapToBlackAndWhite(const tb::Rect& r) {
  static constexpr tb::RGBColor kBlack{0, 0, 0};
  static constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
  for (std::int16_t v = r.top; v < r.bottom; ++v) {
    for (std::int16_t h = r.left; h < r.right; ++h) {
      tb::RGBColor c;
      tb::GetCPixel(h, v, &c);
      // Brightness with the usual weights of red, green and blue.
      const std::uint32_t y = (c.red * 30u + c.green * 59u + c.blue * 11u) / 100u;
      const bool white = y >= 0x8000;
      if (white && c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF) continue;
      if (!white && c.red == 0 && c.green == 0 && c.blue == 0) continue;
      tb::SetCPixel(h, v, white ? &kWhite : &kBlack);
    }
  }
}

bool CDrawPerDevice::SetColorDrawingAvailable(bool available) {
  const bool previous = ColorDrawingAvailable();
  gColorDrawing = available ? 1 : 0;
  return previous;
}

CDrawPerDevice::CDrawPerDevice(const tb::Rect& localRect) {
  tb::Point topLeft{localRect.top, localRect.left};
  tb::Point bottomRight{localRect.bottom, localRect.right};
  tb::LocalToGlobal(&topLeft);
  tb::LocalToGlobal(&bottomRight);
  globalRect_ = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  savedClip_ = NewRegionOrFail();
  outer_ = gInnermostLoop;
  gInnermostLoop = this;
  focusedView_ = fw::GetFocusedView();
  tb::GetPort(&port_);
  if (port_) {
    origin_ = tb::Point{port_->portRect.top, port_->portRect.left};
    tb::GetClip(savedClip_);
  }
}

CDrawPerDevice::~CDrawPerDevice() {
  smoothing_.reset();
  gInnermostLoop = outer_;
  if (port_) {
    tb::SetPort(port_);
    tb::SetOrigin(origin_.h, origin_.v);
    tb::SetClip(savedClip_);
  }
  tb::DisposeRgn(savedClip_);
  if (focusedView_ != fw::GetFocusedView()) fw::ResetFocus();
}

bool CDrawPerDevice::NextDevice(std::int16_t& depth) {
  smoothing_.reset();
  const bool more = NextPass(depth);
  passDepth_ = more ? depth : 0;
  if (more) smoothing_.emplace(depth);
  return more;
}

std::int16_t CDrawPerDevice::CurrentDepth() {
  for (const CDrawPerDevice* loop = gInnermostLoop; loop; loop = loop->outer_)
    if (loop->passDepth_ > 0) return loop->passDepth_;
  if (!ColorDrawingAvailable()) return 1;
  tb::GDHandle main = tb::GetMainDevice();
  return main ? tb::GetDeviceDepth(main) : 32;
}

bool CDrawPerDevice::NextPass(std::int16_t& depth) {
  if (!ColorDrawingAvailable()) {
    depth = 1;
    onePassDone_ = !onePassDone_;
    return onePassDone_;
  }
  device_ = device_ ? tb::GetNextDevice(device_) : tb::GetDeviceList();
  if (device_ && device_ == tb::GetMainDevice() && !tb::GetNextDevice(device_)) {
    // A lone screen gets the desktop's bounds, as the window system sees
    // them; with more than one, each device keeps its own rectangle.
    w32::RECT desktop{};
    w32::GetDesktopRect(&desktop);
    device_->gdRect = {
        static_cast<std::int16_t>(desktop.top), static_cast<std::int16_t>(desktop.left),
        static_cast<std::int16_t>(desktop.bottom), static_cast<std::int16_t>(desktop.right)};
  }
  bool found = false;
  while (device_ && !found) {
    if (tb::TestDeviceAttribute(device_, tb::screenDevice) &&
        tb::TestDeviceAttribute(device_, tb::screenActive)) {
      depth = tb::GetDeviceDepth(device_);
      tb::Rect meet;
      if (tb::SectRect(&device_->gdRect, &globalRect_, &meet)) {
        tb::Point a{meet.top, meet.left};
        tb::Point b{meet.bottom, meet.right};
        tb::GlobalToLocal(&a);
        tb::GlobalToLocal(&b);
        const tb::Rect local{a.v, a.h, b.v, b.h};
        tb::RgnHandle temp = NewRegionOrFail();
        tb::RectRgn(temp, &local);
        tb::SectRgn(temp, savedClip_, temp);
        if (port_ && port_->visRgn) tb::SectRgn(temp, port_->visRgn, temp);
        tb::SetClip(temp);
        tb::DisposeRgn(temp);
        found = true;
        break;
      }
    }
    device_ = tb::GetNextDevice(device_);
  }
  return found;
}

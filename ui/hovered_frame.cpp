#include "ui/hovered_frame.h"

#include "platform/framework/view.h"
#include "platform/framework/window.h"

HoveredFrameRecord gHoveredFrame;

namespace {

std::int16_t Short(fw::VCoordinate c) { return static_cast<std::int16_t>(c); }

}  // namespace

bool FrameMatches(const HoveredFrameRecord& record, const fw::TWindow* window,
                  const tb::Rect& frame) {
  return record.window == window && record.frame == frame;
}

void RememberFrame(HoveredFrameRecord& record, fw::TWindow* window, const tb::Rect& frame) {
  record.window = window;
  record.frame = frame;
}

void GetViewGlobalFrame(const fw::TView& view, tb::Rect& out) {
  fw::VRect r = view.GetExtent();
  if (fw::TWindow* window = view.GetWindow()) {
    r = r.Offset(view.GetOffsetInWindow() + window->GetLocation());
  }
  out = {Short(r.top), Short(r.left), Short(r.bottom), Short(r.right)};
}

bool RememberHoveredView(const fw::TView& view) {
  if (view.IsDimmed()) {
    RememberFrame(gHoveredFrame, nullptr, tb::Rect{});
    return true;
  }
  tb::Rect frame;
  GetViewGlobalFrame(view, frame);
  fw::TWindow* window = view.GetWindow();
  if (!FrameMatches(gHoveredFrame, window, frame)) RememberFrame(gHoveredFrame, window, frame);
  return true;
}

void IsHoveredView(const fw::TView& view, bool& hovered, bool& enabled) {
  if (view.IsDimmed()) {
    hovered = enabled = false;
    return;
  }
  enabled = true;
  tb::Rect frame;
  GetViewGlobalFrame(view, frame);
  hovered = FrameMatches(gHoveredFrame, view.GetWindow(), frame);
}

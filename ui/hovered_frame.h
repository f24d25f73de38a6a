// The record of the control under the mouse, which hover-aware controls
// compare against when they draw.
#pragma once

#include "platform/quickdraw/qd_types.h"

namespace fw {
class TView;
class TWindow;
}  // namespace fw

// A (window, global rectangle) pair; no window and an all-zero rectangle is
// the empty pair.
struct HoveredFrameRecord {
  fw::TWindow* window = nullptr;
  tb::Rect frame;
  bool operator==(const HoveredFrameRecord&) const = default;
};

extern HoveredFrameRecord gHoveredFrame;

bool FrameMatches(const HoveredFrameRecord& record, const fw::TWindow* window,
                  const tb::Rect& frame);
void RememberFrame(HoveredFrameRecord& record, fw::TWindow* window, const tb::Rect& frame);

// The view's extent in global coordinates; in its own coordinates when it
// has no window.
void GetViewGlobalFrame(const fw::TView& view, tb::Rect& out);
// From a control's cursor operation: stores the control (or, for a dimmed
// one, the empty pair) as hovered. Always true: the cursor was handled.
bool RememberHoveredView(const fw::TView& view);
// For drawing: whether the view is the hovered one, and whether it is
// enabled (both false for a dimmed view).
void IsHoveredView(const fw::TView& view, bool& hovered, bool& enabled);

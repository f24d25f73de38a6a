// The framed feedback views of the attribute bar and the dialogs.
//
// TFeedBackControl is the base of the controls that show what the next
// element will look like (the pen, fill and text feedback of the attribute
// bar): it draws its content once for every screen device its rectangle
// meets, greys the drawn area when it is dimmed, and remembers for which
// document it drew last (by the document's serial number, which no later
// document reuses, so that a new document made where a closed one lay is
// never taken for it). UpdateFromDocument, called whenever the bar
// refreshes, decides whether to redraw. TFeedBackView is the plain framed
// view other windows' previews derive from. Both get a white background
// adorner and the sunken 3D frame when their template is set up.
#pragma once

#include <cstdint>

#include "platform/framework/control.h"
#include "platform/framework/view.h"

class TFeedBackControl : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TFeedBackControl)
 public:
  void DoPostCreate() override;
  void Draw(const fw::VRect& area) override;

  // The content, clipped to one device; the port is focused on the control.
  virtual void PaintContent(const tb::Rect& extent) { (void)extent; }
  // Redraws when what the control shows changed; the base does nothing.
  virtual void UpdateFromDocument() {}
  // Asks for a redraw (counted: the tests look at the count).
  void RequestRedraw();

  // The serial number of the document the control last drew for (0: none).
  std::uint64_t shownDocument = 0;
  std::int32_t redrawRequests = 0;
};

class TFeedBackView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TFeedBackView)
 public:
  void DoPostCreate() override;
};

// Registers the two classes (the 3D-look unit calls it).
void InitFeedBackViewClasses();

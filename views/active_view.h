// The element views: every view that shows drawing elements through a
// layout derives from TWorkingViewRoot. TActiveView adds the application's
// current view, the drawing view focused last while shown; focusing a view
// deactivates the previous current view before the new one activates.
// TGrayFrameAdorner frames a view with a 2 x 2 grey pen.
#pragma once

#include <cstdint>

#include "platform/framework/adorner.h"
#include "platform/framework/view.h"

class TLayOut;

class TWorkingViewRoot : public fw::TView {
  ORB_FW_DECLARE_CLASS(TWorkingViewRoot)
 public:
  TWorkingViewRoot() = default;
  TWorkingViewRoot(const TWorkingViewRoot& other) : fw::TView(other) {}

  TLayOut* layout = nullptr;  // borrowed
  std::uint32_t tag = fw::MakeID("Work");
  std::int32_t values[6] = {0, 0, 0, 0, 0, 0};
};

class TActiveView : public TWorkingViewRoot {
  ORB_FW_DECLARE_CLASS(TActiveView)
 public:
  TActiveView() = default;
  TActiveView(const TActiveView& other) : TWorkingViewRoot(other) {}
  ~TActiveView() override;

  virtual void ActivateView() {}
  virtual void DeactivateView() {}
  virtual void ViewCommand(fw::CommandNumber command) { (void)command; }
  virtual void EnterMode() {}
  virtual void LeaveMode() {}
  virtual void AfterMode(bool flag) { (void)flag; }

  // A hidden view answers true without focusing; otherwise the framework
  // focuses and the view becomes the current one.
  bool FocusForDrawing() override;
  // Shows or hides the view and its enclosing scroller.
  void Show(bool state, bool redraw) override;
};

// The current view, or null.
TActiveView* CurrentActiveView();
void SetCurrentActiveView(TActiveView* view);

class TGrayFrameAdorner : public fw::TAdorner {
  ORB_FW_DECLARE_CLASS(TGrayFrameAdorner)
 public:
  TGrayFrameAdorner() : fw::TAdorner(fw::MakeID("GFAd")) {}
  void Draw(fw::TView* view, const fw::VRect& area) override;
};

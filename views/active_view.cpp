/*
 * Tracks one current view for the whole process: FocusForDrawing moves it with notifications,
 * SetCurrentActiveView without, and the destructor clears it.
 */
#include "views/active_view.h"

#include "platform/framework/scroller.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"

using fw::TAdorner;
using fw::TView;

ORB_FW_DEFINE_CLASS(TWorkingViewRoot, TView)
ORB_FW_DEFINE_CLASS(TActiveView, TWorkingViewRoot)
ORB_FW_DEFINE_CLASS(TGrayFrameAdorner, TAdorner)

namespace {
TActiveView* gCurrentActiveView = nullptr;
}

TActiveView* CurrentActiveView() { return gCurrentActiveView; }
void SetCurrentActiveView(TActiveView* view) { gCurrentActiveView = view; }

TActiveView::~TActiveView() {
  // Otherwise the next FocusForDrawing would call DeactivateView on a destroyed view.
  if (gCurrentActiveView == this) gCurrentActiveView = nullptr;
}

bool TActiveView::FocusForDrawing() {
  if (!IsShownOnScreen()) return true;
  const bool result = Focus();
  // The switch happens even when Focus fails. DeactivateView still sees the old view as current,
  // ActivateView sees this one; focusing the current view again calls neither.
  if (gCurrentActiveView != this) {
    if (TActiveView* previous = gCurrentActiveView) previous->DeactivateView();
    gCurrentActiveView = this;
    ActivateView();
  }
  return result;
}

void TActiveView::Show(bool state, bool redraw) {
  TWorkingViewRoot::Show(state, redraw);
  if (fw::TScroller* scroller = fw::FindScrollerOf(GetSuperView())) scroller->Show(state, redraw);
}

void TGrayFrameAdorner::Draw(fw::TView* view, const fw::VRect& area) {
  const fw::VRect extent = view->GetExtent();
  // Outside the update area nothing is drawn; otherwise the whole extent is framed, not just the
  // overlap.
  if (extent.Sect(area).IsEmpty()) return;
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenSize(2, 2);
  static const tb::Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  tb::PenPat(&kGray);
  tb::Rect r = view->ViewToQDRect(extent);
  tb::FrameRect(&r);
  tb::SetPenState(&saved);
}

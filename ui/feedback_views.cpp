#include "ui/feedback_views.h"

#include "ui/draw_state.h"
#include "ui/look/adorners.h"
#include "ui/look/look_routines.h"

ORB_FW_DEFINE_CLASS(TFeedBackControl, TControl)
ORB_FW_DEFINE_CLASS(TFeedBackView, TView)

namespace {

// The white background under the view and the sunken frame over it.
void AttachFeedBackAdorners(fw::TView* view) {
  auto* background = new TWhiteBackgroundAdorner;
  background->SetUpAdorner(true);
  AttachLookAdorner(view, background, kLookBackgroundPriority);
  auto* frame = new T3DFrameAdorner;
  frame->SetUpAdorner(true);
  AttachLookAdorner(view, frame, kLookFramePriority);
}

}  // namespace

void TFeedBackControl::DoPostCreate() {
  fw::TControl::DoPostCreate();
  AttachFeedBackAdorners(this);
}

void TFeedBackControl::Draw(const fw::VRect&) {
  const tb::Rect extent = ViewToQDRect(GetExtent());
  CDrawPerDevice loop(extent);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    {
      SaveDrawState state;
      PaintContent(extent);
    }
    if (IsDimmed()) DimRectangle(extent, depth);
  }
}

void TFeedBackControl::RequestRedraw() {
  ++redrawRequests;
  ForceRedraw();
}

void TFeedBackView::DoPostCreate() {
  fw::TView::DoPostCreate();
  AttachFeedBackAdorners(this);
}

void InitFeedBackViewClasses() {
  (void)TFeedBackControl::ClassRecord();
  (void)TFeedBackView::ClassRecord();
}

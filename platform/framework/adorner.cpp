#include "platform/framework/adorner.h"

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TAdorner, TObject)
ORB_FW_DEFINE_CLASS(TEraseAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(TWhiteBackgroundAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(TFrameAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(TRRectAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(TDimAdorner, TAdorner)

void TAdorner::Draw(TView*, const VRect&) {}

void TEraseAdorner::Draw(TView* view, const VRect& area) {
  tb::Rect r = view->ViewToQDRect(area);
  tb::EraseRect(&r);
}

void TWhiteBackgroundAdorner::Draw(TView* view, const VRect& area) {
  tb::RGBColor old;
  tb::GetForeColor(&old);
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBForeColor(&white);
  tb::Rect r = view->ViewToQDRect(area);
  tb::PaintRect(&r);
  tb::RGBForeColor(&old);
}

void TFrameAdorner::Draw(TView* view, const VRect&) {
  tb::Rect r = view->ViewToQDRect(view->GetExtent());
  tb::PenNormal();
  tb::FrameRect(&r);
}

void TRRectAdorner::Draw(TView* view, const VRect&) {
  tb::Rect r = view->ViewToQDRect(view->GetExtent());
  tb::PenNormal();
  tb::FrameRoundRect(&r, 8, 8);
}

void TDimAdorner::Draw(TView* view, const VRect& area) {
  tb::Rect r = view->ViewToQDRect(area);
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::RGBColor oldFore;
  tb::GetForeColor(&oldFore);
  // Every other pixel, in the back colour: the drawing underneath shows through.
  static const tb::Pattern kGrey{{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}};
  tb::RGBColor back;
  tb::GetBackColor(&back);
  tb::RGBForeColor(&back);
  tb::PenPat(&kGrey);
  tb::PenMode(tb::patOr);
  tb::PaintRect(&r);
  tb::SetPenState(&saved);
  tb::RGBForeColor(&oldFore);
}

TDimAdorner* GetSharedDimAdorner() {
  static TDimAdorner* shared = new TDimAdorner();
  return shared;
}

}  // namespace fw

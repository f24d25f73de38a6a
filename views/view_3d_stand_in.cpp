#include "views/view_3d_stand_in.h"

#include "platform/quickdraw/drawing.h"

ORB_FW_DEFINE_CLASS(T3DView, TActiveView)

void T3DView::Draw(const fw::VRect& area) {
  // The 3D display draws here once it exists; until then the pane is blank.
  tb::Rect r = ViewToQDRect(area);
  tb::EraseRect(&r);
}

/*
 * Draws the extra layers that views carry: erased or white grounds, frames and the dimming
 * pattern. Each Draw converts view coordinates to a QuickDraw rectangle and paints in the current
 * port, so the view must already be focused. The colour changes made here are undone before
 * returning, but the frame adorners leave the pen in its normal state.
 */
#include "platform/framework/adorner.h"

#include "platform/quickdraw/geometry.h"
#include "platform/win32/system_info.h"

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

namespace {

tb::RGBColor SystemColour(int index) {
  const w32::COLORREF c = w32::GetSysColor(index);
  // Multiplying by 0x101 repeats the byte in both halves of the 16-bit channel, so 0xC0 becomes
  // 0xC0C0 and 0xFF becomes exactly 0xFFFF.
  return tb::RGBColor{static_cast<std::uint16_t>(w32::GetRValue(c) * 0x101),
                      static_cast<std::uint16_t>(w32::GetGValue(c) * 0x101),
                      static_cast<std::uint16_t>(w32::GetBValue(c) * 0x101)};
}

void Line3(const tb::RGBColor& colour, int h1, int v1, int h2, int v2, int h3, int v3) {
  tb::RGBForeColor(&colour);
  tb::MoveTo(static_cast<std::int16_t>(h1), static_cast<std::int16_t>(v1));
  tb::LineTo(static_cast<std::int16_t>(h2), static_cast<std::int16_t>(v2));
  tb::LineTo(static_cast<std::int16_t>(h3), static_cast<std::int16_t>(v3));
}

constexpr std::uint32_t kButtonSignature = 0x6275746E;  // 'butn'

}  // namespace

void Draw3DFrameSystemColours(const tb::Rect& r, bool raised) {
  const tb::RGBColor a = SystemColour(raised ? 20 : 16);
  const tb::RGBColor b = SystemColour(raised ? 16 : 20);
  const tb::RGBColor c = SystemColour(21);
  const tb::RGBColor d = SystemColour(15);
  tb::RGBColor saved;
  tb::GetForeColor(&saved);
  // For a 10 by 10 rectangle at 0,0 this line runs (0,8), (0,0), (8,0), and the next one takes
  // (9,0), (9,9), (0,9), so the two meet without sharing a pixel. The inner pair does the same one
  // pixel further in.
  Line3(a, r.left, r.bottom - 2, r.left, r.top, r.right - 2, r.top);
  Line3(b, r.right - 1, r.top, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
  Line3(c, r.left + 1, r.bottom - 3, r.left + 1, r.top + 1, r.right - 3, r.top + 1);
  Line3(d, r.right - 2, r.top + 1, r.right - 2, r.bottom - 2, r.left + 1, r.bottom - 2);
  tb::RGBForeColor(&saved);
}

void TFrameAdorner::Draw(TView* view, const VRect&) {
  // A view framed on all four sides: a sunken frame in the system colours.
  tb::Rect r = view->ViewToQDRect(view->GetExtent());
  tb::PenNormal();
  Draw3DFrameSystemColours(r, false);
}

void TRRectAdorner::Draw(TView* view, const VRect& area) {
  tb::Rect r = view->ViewToQDRect(view->GetExtent());
  const tb::Rect a = view->ViewToQDRect(area);
  tb::Rect common;
  // The area decides only whether to draw; the frame itself follows the whole extent, so a partial
  // redraw doesn't put a border along the edge of the area.
  if (!tb::SectRect(&r, &a, &common)) return;
  tb::PenNormal();
  if (view->GetSignature() == kButtonSignature) {
    // A button: a rectangle one pixel outside it in the dark 3D shadow.
    tb::InsetRect(&r, -1, -1);
    tb::RGBColor saved;
    tb::GetForeColor(&saved);
    const tb::RGBColor dark = SystemColour(21);
    tb::RGBForeColor(&dark);
    tb::FrameRect(&r);
    tb::RGBForeColor(&saved);
    return;
  }
  tb::FrameRoundRect(&r, 16, 16);
}

void TDimAdorner::Draw(TView* view, const VRect& area) {
  tb::Rect r = view->ViewToQDRect(area);
  tb::PenState saved;
  // The pen state doesn't include the fore colour, so the two are saved and restored separately.
  tb::GetPenState(&saved);
  tb::RGBColor oldFore;
  tb::GetForeColor(&oldFore);
  // Every other pixel, in the back colour: the drawing underneath shows through.
  static const tb::Pattern kGrey{{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}};
  tb::RGBColor back;
  tb::GetBackColor(&back);
  tb::RGBForeColor(&back);
  tb::PenPat(&kGrey);
  // With patOr the set bits of the pattern paint in the fore colour, here the back colour, and the
  // clear bits leave their pixels alone.
  tb::PenMode(tb::patOr);
  tb::PaintRect(&r);
  tb::SetPenState(&saved);
  tb::RGBForeColor(&oldFore);
}

TDimAdorner* GetSharedDimAdorner() {
  // Made on the first call and kept from then on; a view that freed it would leave the others with
  // a dangling pointer.
  static TDimAdorner* shared = new TDimAdorner();
  return shared;
}

}  // namespace fw

#include "ui/look/adorners.h"

#include "platform/framework/event_handler.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "ui/draw_state.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(TWhiteBackgroundAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(TRRectAdornerOBDR, TRRectAdorner)
ORB_FW_DEFINE_CLASS(TGrayBackgroundAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DGrayBackgroundAdorner, TGrayBackgroundAdorner)
ORB_FW_DEFINE_CLASS(T3DLineTopAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DLineBottomAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DLineLeftAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DLineRightAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DFrameAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DLightFrameAdorner, T3DFrameAdorner)
ORB_FW_DEFINE_CLASS(TWTargetFrameAdorner, TAdorner)
ORB_FW_DEFINE_CLASS(T3DTABFrameAdorner, T3DFrameAdorner)
ORB_FW_DEFINE_CLASS(T3DTABFrameAdorner2, TAdorner)
ORB_FW_DEFINE_CLASS(T3DTABFrameAdorner3, TAdorner)

namespace {

using Coord = std::int16_t;

Coord C(int v) { return static_cast<Coord>(v); }

// A line from (h1, v1) to (h2, v2) in a colour of the table.
void LineIn(const tb::RGBColor& colour, int h1, int v1, int h2, int v2) {
  tb::RGBForeColor(&colour);
  tb::MoveTo(C(h1), C(v1));
  tb::LineTo(C(h2), C(v2));
}

// Goes on from the pen's place to (h, v) in a colour.
void LineOnIn(const tb::RGBColor& colour, int h, int v) {
  tb::RGBForeColor(&colour);
  tb::LineTo(C(h), C(v));
}

// Black line (the normal pen after SaveDrawState).
void BlackLine(int h1, int v1, int h2, int v2) {
  tb::ForeColor(tb::blackColor);
  tb::MoveTo(C(h1), C(v1));
  tb::LineTo(C(h2), C(v2));
}

void BlackFrameInset(tb::Rect r) {
  tb::InsetRect(&r, 1, 1);
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&r);
}

void BackgroundWhiteForegroundBlack() {
  tb::BackColor(tb::whiteColor);
  tb::ForeColor(tb::blackColor);
}

// The frame every adorner draws in: the state saved, one pass per screen
// device under the view's extent, the colour form at 4 bits and more.
template <class ColourForm, class BlackAndWhiteForm>
void DrawPerDevice(fw::TView* view, ColourForm colour, BlackAndWhiteForm blackAndWhite) {
  SaveDrawState state;
  const tb::Rect r = view->ViewToQDRect(view->GetExtent());
  CDrawPerDevice loop(r);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    if (depth >= 4) {
      colour(r);
    } else {
      blackAndWhite(r);
    }
  }
}

void DrawGrayBackground(fw::TView* view, bool bevel) {
  DrawPerDevice(
      view,
      [bevel](const tb::Rect& r) {
        tb::RGBForeColor(&gFaceColour);
        tb::PaintRect(&r);
        if (bevel) {
          // A sunken edge inside the view: shadow on the left column and top
          // row, highlight on the last column and row (the bottom corners
          // are the highlight's).
          const int right = r.right - 1, bottom = r.bottom - 1;
          LineIn(gShadowColour, r.left, bottom, r.left, r.top);
          tb::LineTo(C(right), r.top);
          LineOnIn(gHighlightColour, right, bottom);
          tb::LineTo(r.left, C(bottom));
        }
      },
      [](const tb::Rect& r) {
        tb::BackColor(tb::whiteColor);
        tb::EraseRect(&r);
      });
}

// The sunken two-line frame; `inner` adds the second ring.
void SunkenFrame(const tb::Rect& r, bool inner) {
  const int T = r.top, L = r.left, B = r.bottom - 1, R = r.right - 1;
  LineIn(gHighlightColour, L, B, R, B);
  tb::LineTo(C(R), C(T));
  LineOnIn(gShadowColour, L, T);
  tb::LineTo(C(L), C(B));
  if (!inner) return;
  LineIn(gLightColour, L + 1, B - 1, R - 1, B - 1);
  tb::LineTo(C(R - 1), C(T + 1));
  LineOnIn(gDarkShadowColour, L + 1, T + 1);
  tb::LineTo(C(L + 1), C(B - 1));
}

}  // namespace

void AttachLookAdorner(fw::TView* view, fw::TAdorner* adorner, std::int16_t priority) {
  view->AddAdorner(adorner, priority, adorner->GetFreeWithView());
}

void RemoveAllAdorners(fw::TView* view, fw::IDType identifier) {
  while (view->RemoveAdorner(identifier)) {
  }
}

// ---- Backgrounds ----------------------------------------------------------------------

void TWhiteBackgroundAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kWhiteBackgroundId);
  SetFreeWithView(freeIt);
}

void TWhiteBackgroundAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        tb::RGBBackColor(&gWindowColour);
        tb::EraseRect(&r);
        BackgroundWhiteForegroundBlack();
      },
      [](const tb::Rect&) {});
}

void TRRectAdornerOBDR::Draw(fw::TView* view, const fw::VRect& area) {
  if (view->GetExtent().Sect(area).IsEmpty()) return;
  tb::Rect r = view->ViewToQDRect(view->GetExtent());
  tb::InsetRect(&r, -1, -1);
  tb::PenSize(1, 1);
  tb::RGBForeColor(&gDarkShadowColour);
  tb::FrameRect(&r);
}

void TGrayBackgroundAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kGrayBackgroundId);
  SetFreeWithView(freeIt);
}

void TGrayBackgroundAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawGrayBackground(view, bevel_);
}

void T3DGrayBackgroundAdorner::Draw(fw::TView* view, const fw::VRect& area) {
  TGrayBackgroundAdorner::Draw(view, area);
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        const int T = r.top, L = r.left, B = r.bottom, R = r.right;
        LineIn(gHighlightColour, R - 1, T, L, T);
        tb::LineTo(C(L), C(B));
        LineIn(gShadowColour, L + 1, B - 1, R - 1, B - 1);
        tb::LineTo(C(R - 1), C(T + 1));
      },
      [](const tb::Rect&) {});
}

// ---- Etched lines ---------------------------------------------------------------------

void T3DLineTopAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kLineTopId);
  SetFreeWithView(freeIt);
}

void T3DLineTopAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        LineIn(gShadowColour, r.left, r.top, r.right, r.top);
        LineIn(gHighlightColour, r.left, r.top + 1, r.right, r.top + 1);
      },
      [](const tb::Rect& r) { BlackLine(r.left, r.top, r.right, r.top); });
}

void T3DLineBottomAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kLineBottomId);
  SetFreeWithView(freeIt);
}

void T3DLineBottomAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        LineIn(gShadowColour, r.left, r.bottom - 1, r.right, r.bottom - 1);
        LineIn(gHighlightColour, r.left, r.bottom, r.right, r.bottom);
      },
      [](const tb::Rect& r) { BlackLine(r.left, r.bottom - 1, r.right, r.bottom - 1); });
}

void T3DLineLeftAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kLineLeftId);
  SetFreeWithView(freeIt);
}

void T3DLineLeftAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        LineIn(gShadowColour, r.left, r.top, r.left, r.bottom);
        LineIn(gHighlightColour, r.left + 1, r.top, r.left + 1, r.bottom);
      },
      [](const tb::Rect& r) { BlackLine(r.left, r.top, r.left, r.bottom); });
}

void T3DLineRightAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kLineRightId);
  SetFreeWithView(freeIt);
}

void T3DLineRightAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        LineIn(gShadowColour, r.right - 1, r.top, r.right - 1, r.bottom);
        LineIn(gHighlightColour, r.right, r.top, r.right, r.bottom);
      },
      [](const tb::Rect& r) { BlackLine(r.right - 1, r.top, r.right - 1, r.bottom); });
}

// ---- Frames ----------------------------------------------------------------------------

void T3DFrameAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(k3DFrameId);
  SetFreeWithView(freeIt);
}

void T3DFrameAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view, [](const tb::Rect& r) { SunkenFrame(r, true); }, BlackFrameInset);
}

void T3DLightFrameAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view, [](const tb::Rect& r) { SunkenFrame(r, false); }, BlackFrameInset);
}

void TWTargetFrameAdorner::SetUpAdorner(bool freeIt) {
  SetIdentifier(kTargetFrameId);
  SetFreeWithView(freeIt);
}

void TWTargetFrameAdorner::Draw(fw::TView* view, const fw::VRect& area) {
  if (!view->IsCurrentTarget()) return;
  fw::FocusSaver focus;
  if (!view->FocusForDrawing()) return;
  SaveDrawState state;
  tb::Rect r = view->ViewToQDRect(area);
  CDrawPerDevice loop(r);
  tb::InsetRect(&r, 2, 2);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    if (depth < 4) continue;
    tb::RGBForeColor(&gDarkShadowColour);
    tb::PenPat(&tb::kGrayPat);
    tb::FrameRect(&r);
  }
}

void T3DTABFrameAdorner::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        const int T = r.top, L = r.left, B = r.bottom - 1, R = r.right - 1;
        LineIn(gHighlightColour, L, B, R, B);
        tb::LineTo(C(R), C(T));
        LineIn(gShadowColour, L, T, L, B);
        LineIn(gLightColour, L + 1, B - 1, R - 1, B - 1);
        tb::LineTo(C(R - 1), C(T + 1));
        LineIn(gDarkShadowColour, L + 1, T + 1, L + 1, B - 1);
        BackgroundWhiteForegroundBlack();
      },
      BlackFrameInset);
}

void T3DTABFrameAdorner2::SetUpAdorner(bool freeIt) {
  SetIdentifier(kBlankAdornerId);
  SetFreeWithView(freeIt);
}

void T3DTABFrameAdorner2::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        const int T = r.top, L = r.left, B = r.bottom - 1, R = r.right - 1;
        LineIn(gDarkShadowColour, L, B, R, B);
        tb::LineTo(C(R), C(T));
        LineIn(gHighlightColour, L, T, L, B);
        LineIn(gShadowColour, L + 1, B - 1, R - 1, B - 1);
        tb::LineTo(C(R - 1), C(T + 1));
        LineIn(gLightColour, L + 1, T + 1, L + 1, B - 1);
      },
      BlackFrameInset);
}

void T3DTABFrameAdorner3::SetUpAdorner(bool freeIt) {
  SetIdentifier(kBlankAdornerId);
  SetFreeWithView(freeIt);
}

void T3DTABFrameAdorner3::Draw(fw::TView* view, const fw::VRect&) {
  DrawPerDevice(
      view,
      [](const tb::Rect& r) {
        const int T = r.top, L = r.left, B = r.bottom, R = r.right;
        const int B2 = B - 2, R2 = R - 2;
        LineIn(gShadowColour, L, T, L, B2);
        tb::LineTo(C(R2), C(B2));
        tb::LineTo(C(R2), C(T));
        LineIn(gHighlightColour, L + 1, T, L + 1, B2 - 1);
        LineIn(gDarkShadowColour, L + 1, B2 + 1, R2 + 1, B2 + 1);
        tb::LineTo(C(R2 + 1), C(T));
        // The sunken field inside the body.
        LineIn(gHighlightColour, L + 3, B - 6, R - 6, B - 6);
        tb::LineTo(C(R - 6), C(T + 3));
        LineOnIn(gShadowColour, L + 3, T + 3);
        tb::LineTo(C(L + 3), C(B - 6));
        LineIn(gLightColour, L + 4, B - 7, R - 7, B - 7);
        tb::LineTo(C(R - 7), C(T + 4));
        LineOnIn(gDarkShadowColour, L + 4, T + 4);
        tb::LineTo(C(L + 4), C(B - 7));
        BackgroundWhiteForegroundBlack();
      },
      BlackFrameInset);
}

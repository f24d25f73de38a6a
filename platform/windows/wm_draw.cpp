// Drawing the frames, the desktop and the menu strip on the screen port.
#include <cstdio>

#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"
#include "platform/windows/wm_internal.h"

namespace tb::wm {
namespace {

// Draws on the screen port with the given global clip; puts the port's state
// back afterwards.
class ScreenDrawing {
 public:
  explicit ScreenDrawing(RgnHandle clip) : port_(GetScreenPort()) {
    GetClip(savedClip_);
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    if (clip) SetClip(clip);
  }
  ~ScreenDrawing() {
    SetClip(savedClip_);
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }

 private:
  ScopedPort port_;
  Rgn savedClip_;
  PenState pen_{};
  RGBColor fore_;
  RGBColor back_;
};

void Color(std::uint32_t c) {
  RGBColor rgb = theme::ToRGB(c);
  RGBForeColor(&rgb);
}

void Fill(const Rect& r, std::uint32_t c) {
  if (EmptyRect(&r)) return;
  Color(c);
  PaintRect(&r);
}

Rect R(int top, int left, int bottom, int right) {
  return Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
}

// One-pixel edge: top and left in `tl`, bottom and right in `br`.
void Edge(const Rect& r, std::uint32_t tl, std::uint32_t br) {
  Fill(R(r.top, r.left, r.top + 1, r.right - 1), tl);
  Fill(R(r.top, r.left, r.bottom - 1, r.left + 1), tl);
  Fill(R(r.bottom - 1, r.left, r.bottom, r.right), br);
  Fill(R(r.top, r.right - 1, r.bottom, r.right), br);
}

void Raised(Rect r) {
  Edge(r, theme::kLight, theme::kDarkShadow);
  InsetRect(&r, 1, 1);
  Edge(r, theme::kHighlight, theme::kShadow);
}

void Line(int h0, int v0, int h1, int v1) {
  MoveTo(static_cast<std::int16_t>(h0), static_cast<std::int16_t>(v0));
  LineTo(static_cast<std::int16_t>(h1), static_cast<std::int16_t>(v1));
}

enum class Glyph { kClose, kMaximize, kRestore, kMinimize };

void Button(const Rect& r, Glyph g, bool enabled) {
  if (EmptyRect(&r)) return;
  Fill(r, theme::kFace);
  Raised(r);
  Color(enabled ? theme::kWindowText : theme::kShadow);
  PenNormal();
  int w = r.right - r.left, h = r.bottom - r.top;
  int cx = r.left + w / 2, cy = r.top + h / 2;
  int s = w >= 14 ? 3 : 2;  // half the glyph's size
  switch (g) {
    case Glyph::kClose:
      PenSize(2, 1);
      Line(cx - s - 1, cy - s, cx + s - 1, cy + s);
      Line(cx + s - 1, cy - s, cx - s - 1, cy + s);
      break;
    case Glyph::kMaximize: {
      Rect b = R(cy - s - 1, cx - s - 1, cy + s + 1, cx + s + 1);
      FrameRect(&b);
      Line(b.left, b.top + 1, b.right - 1, b.top + 1);
      break;
    }
    case Glyph::kRestore: {
      Rect back = R(cy - s - 1, cx - s + 1, cy + s - 1, cx + s + 1);
      Rect front = R(cy - s + 1, cx - s - 1, cy + s + 1, cx + s - 1);
      FrameRect(&back);
      Fill(front, theme::kFace);
      Color(enabled ? theme::kWindowText : theme::kShadow);
      FrameRect(&front);
      break;
    }
    case Glyph::kMinimize:
      Fill(R(cy + s - 1, cx - s - 1, cy + s + 1, cx + s),
           enabled ? theme::kWindowText : theme::kShadow);
      break;
  }
}

void Title(const WindowRecord& w, const Rect& caption, const CaptionParts& parts) {
  if (w.title.empty()) return;
  Rect textArea = caption;
  for (const Rect* b : {&parts.minimize, &parts.zoom, &parts.close}) {
    if (!EmptyRect(b) && b->left < textArea.right)
      textArea.right = static_cast<std::int16_t>(b->left - 2);
  }
  if (EmptyRect(&textArea)) return;
  Rgn clip;
  GetClip(clip);
  Rgn area(textArea);
  Rgn both;
  SectRgn(clip, area, both);
  SetClip(both);
  bool small = w.layer == WindowLayer::kFloating;
  Color(w.hilited ? theme::kCaptionText : theme::kInactiveCaptionText);
  TextFont(0);
  TextFace(bold);
  TextSize(small ? 9 : 11);
  TextMode(srcOr);
  int height = caption.bottom - caption.top;
  MoveTo(static_cast<std::int16_t>(caption.left + 3),
         static_cast<std::int16_t>(caption.top + height / 2 + (small ? 4 : 5)));
  OSErr err = CatchFailure([&] {
    DrawText(w.title.data(), 0,
             static_cast<std::int16_t>(std::min<std::size_t>(w.title.size(), 255)));
  });
  if (err != kNoErr) {
    static bool reported = false;
    if (!reported)
      std::fprintf(stderr, "orbidraft: window titles cannot be drawn (error %d)\n", err);
    reported = true;
  }
  TextFace(normal);
  SetClip(clip);
}

}  // namespace

void DrawFrame(const WindowRecord& w, RgnHandle clip) {
  if (!w.visible) return;
  Rgn frameClip;
  Rgn frame;
  DiffRgn(w.strucRgn, w.contRgn, frame);
  SectRgn(clip, frame, frameClip);
  if (EmptyRgn(frameClip)) return;
  ScreenDrawing d(frameClip);
  PenNormal();
  Rect s = StructureRect(w);
  if (w.layer == WindowLayer::kPopup) {
    Color(theme::kWindowText);
    FrameRect(&s);
    return;
  }
  Color(theme::kFace);
  PaintRgn(frame);
  Raised(s);
  CaptionParts parts = GetCaptionParts(w);
  if (!EmptyRect(&parts.caption)) {
    Fill(parts.caption, w.hilited ? theme::kActiveCaption : theme::kInactiveCaption);
    Title(w, parts.caption, parts);
    Button(parts.minimize, Glyph::kMinimize, true);
    Button(parts.zoom, w.zoomed ? Glyph::kRestore : Glyph::kMaximize, true);
    Button(parts.close, Glyph::kClose, true);
  }
}

void PaintDesktop(RgnHandle clip) {
  ScreenDrawing d(clip);
  Color(theme::kWorkspace);
  PaintRgn(clip);
}

void PaintMenuBar() {
  Rect mb = GetMBarRect();
  Rgn clip(mb);
  // Pop-ups may lie over the strip.
  for (WindowPtr w : S().list) {
    if (w->visible && w->layer == WindowLayer::kPopup) DiffRgn(clip, w->strucRgn, clip);
  }
  {
    ScreenDrawing d(clip);
    Fill(mb, theme::kFace);
    Fill(R(mb.bottom - 1, mb.left, mb.bottom, mb.right), theme::kShadow);
  }
  if (S().menuBarPainter) {
    ScreenDrawing d(clip);
    S().menuBarPainter(mb);
  }
}

void PaintHintBar() {
  if (!S().hintBarPainter) return;
  const Rect bar = GetHintBarRect();
  if (bar.bottom <= bar.top) return;
  Rgn clip(bar);
  for (WindowPtr w : S().list) {
    if (w->visible) DiffRgn(clip, w->visStrucRgn, clip);
  }
  if (EmptyRgn(clip)) return;
  ScreenDrawing d(clip);
  Fill(bar, theme::kFace);
  Fill(R(bar.top, bar.left, bar.top + 1, bar.right), theme::kShadow);
  S().hintBarPainter(bar);
}

void XorOutline(const Rect& r) {
  Rgn all(ScreenRect());
  ScreenDrawing d(all);
  PenNormal();
  PenSize(2, 2);
  PenMode(patXor);
  PenPat(&kGrayPat);
  FrameRect(&r);
  PenNormal();
}

}  // namespace tb::wm

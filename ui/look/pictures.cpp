#include "ui/look/pictures.h"

#include <utility>

#include "core/app_globals.h"
#include "core/picture_helpers.h"
#include "core/progress.h"
#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"
#include "ui/look/adorners.h"
#include "ui/look/icon_controls.h"
#include "ui/look/look_routines.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(TTABPicture, TPicture)
ORB_FW_DEFINE_CLASS(TTABPicture3, TTABPicture)
ORB_FW_DEFINE_CLASS(TMenuCommPicture, TPicture)
ORB_FW_DEFINE_CLASS(TActionPicture, TMenuCommPicture)
ORB_FW_DEFINE_CLASS(TRadioPicture, TMenuCommPicture)
ORB_FW_DEFINE_CLASS(TColorPicture, TPicture)
ORB_FW_DEFINE_CLASS(TColorResizePicture, TColorPicture)
ORB_FW_DEFINE_CLASS(TColorFramedPicture, TColorPicture)
ORB_FW_DEFINE_CLASS(TStandardPicture, TPicture)
ORB_FW_DEFINE_CLASS(TEmptyPicture, TPicture)
ORB_FW_DEFINE_CLASS(T3DVerticalLine, TPicture)
ORB_FW_DEFINE_CLASS(T3DHorizontalLine, TPicture)
ORB_FW_DEFINE_CLASS(T3DHorHiliteLine, TPicture)
ORB_FW_DEFINE_CLASS(TScrollerScrollBarOBDR, TScrollerScrollBar)

namespace {

constexpr fw::IDType kClusterSignature = fw::MakeID("clus");
constexpr fw::IDType kHorizontalBarId = fw::MakeID("hW02");
constexpr fw::IDType kVerticalBarId = fw::MakeID("vW02");

FitDrawingProc& FitProc() {
  static FitDrawingProc proc;
  return proc;
}

// The picture's own frame moved so that its centre is the centre of `r`.
tb::Rect CentredFrame(tb::PicHandle pic, const tb::Rect& r) {
  tb::Rect frame = tb::GetPictureFrame(pic);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  const int left = (r.left + r.right) / 2 - w / 2;
  const int top = (r.top + r.bottom) / 2 - h / 2;
  return tb::Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                  static_cast<std::int16_t>(top + h), static_cast<std::int16_t>(left + w)};
}

// Draws a picture resource, loaded again when purged and locked while it
// plays.
void DrawPictureResource(std::int16_t id, const tb::Rect& dst) {
  tb::PicHandle pic = tb::GetPicture(id);
  if (!pic) return;
  tb::LoadResource(pic);
  const std::int8_t state = tb::HGetState(pic);
  tb::HLock(pic);
  tb::DrawPicture(pic, &dst);
  tb::HSetState(pic, state);
}

void RunViewCommand(fw::TView& view) {
  const fw::CommandNumber command = view.GetCommandNumber();
  if (command == fw::cNoCommand || command == 0) return;
  fw::TWindow* window = view.GetWindow();
  fw::TEventHandler* handler = nullptr;
  if (window && window->IsFloating()) {
    handler = FrontDocument();
  } else if (window) {
    handler = window->GetDocument();
  }
  if (handler) handler->HandleMenuCommand(command);
}

}  // namespace

void SetFitDrawingProc(FitDrawingProc proc) { FitProc() = std::move(proc); }

// ---- Tabs ------------------------------------------------------------------------------

TTABPicture::TTABPicture() : colourA_(gHighlightColour), colourB_(gLightColour) {}

TTABPicture3::TTABPicture3() {
  colourA_ = gShadowColour;
  colourB_ = gHighlightColour;
}

void TTABPicture::DrawBaseLine(const tb::Rect& area) {
  if (IsHilited()) return;
  tb::Rect r = area;
  tb::InsetRect(&r, -1, -1);
  tb::RGBForeColor(&colourA_);
  tb::MoveTo(r.left, static_cast<std::int16_t>(r.bottom - 1));
  tb::LineTo(r.right, static_cast<std::int16_t>(r.bottom - 1));
  tb::RGBForeColor(&colourB_);
  tb::MoveTo(r.left, r.bottom);
  tb::LineTo(r.right, r.bottom);
}

void TTABPicture::Draw(const fw::VRect&) {
  SaveDrawState state;
  const tb::Rect port = ViewToQDRect(GetExtent());
  CDrawPerDevice loop(port);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    tb::Rect r = port;
    if (depth >= 4) {
      tb::RGBBackColor(&gFaceColour);
    } else {
      tb::BackColor(tb::whiteColor);
    }
    tb::EraseRect(&r);
    if (!IsHilited()) r.top = static_cast<std::int16_t>(r.top + 2);
    r.bottom = static_cast<std::int16_t>(r.bottom - 1);
    r.right = static_cast<std::int16_t>(r.right - 1);
    auto outline = [&](const tb::Rect& q, const tb::RGBColor& right, const tb::RGBColor& topLeft) {
      tb::RGBForeColor(&right);
      tb::MoveTo(q.right, q.bottom);
      tb::LineTo(q.right, static_cast<std::int16_t>(q.top + 2));
      tb::RGBForeColor(&topLeft);
      tb::LineTo(static_cast<std::int16_t>(q.right - 2), q.top);
      tb::LineTo(static_cast<std::int16_t>(q.left + 2), q.top);
      tb::LineTo(q.left, static_cast<std::int16_t>(q.top + 2));
      tb::LineTo(q.left, q.bottom);
    };
    const tb::RGBColor black{0, 0, 0};
    const bool colour = depth >= 4;
    outline(r, colour ? gDarkShadowColour : black, colour ? colourA_ : black);
    tb::Rect inner = r;
    tb::InsetRect(&inner, 1, 1);
    if (colour) outline(inner, gShadowColour, colourB_);
    if (colour) {
      DrawBaseLine(inner);
    } else if (!IsHilited()) {
      tb::ForeColor(tb::blackColor);
      tb::MoveTo(port.left, static_cast<std::int16_t>(port.bottom - 1));
      tb::LineTo(port.right, static_cast<std::int16_t>(port.bottom - 1));
    }
    if (tb::PicHandle pic = tb::GetPicture(GetPictureId())) {
      DrawPictureResource(GetPictureId(), CentredFrame(pic, r));
      if (IsDimmed()) DimRectangle(r, depth);
    }
  }
}

bool TTABPicture::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  if (IsDimmed() || IsHilited()) return true;
  return fw::TPicture::DoMouseCommand(where, event);
}

// ---- Picture buttons -----------------------------------------------------------------

void TMenuCommPicture::Draw(const fw::VRect&) {
  SaveDrawState state;
  const tb::Rect r = ViewToQDRect(GetExtent());
  bool hovered = false, enabled = false;
  IsHoveredView(*this, hovered, enabled);
  // Sunken while highlighted, raised while hovered, engraved when dimmed.
  // The face is painted every time: a button drawn again after its
  // highlight went off must lose the frame it had.
  const bool pressed = IsHilited();
  DrawPictureInRect(GetPictureId(), r, IsDimmed(), pressed, true, pressed || (hovered && enabled),
                    true);
}

void TMenuCommPicture::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                      const tb::EventRecord* event) {
  const fw::EventNumber own = GetEventNumber() ? GetEventNumber() : DefaultEventNumber();
  if (source == this && eventNumber == own && GetCommandNumber() != fw::cNoCommand &&
      GetCommandNumber() != 0) {
    RunViewCommand(*this);
    return;
  }
  fw::TPicture::RespondToEvent(eventNumber, source, event);
}

bool TMenuCommPicture::DoSetCursor(const fw::VPoint& where) {
  if (GetCommandNumber() != fw::cNoCommand && GetCommandNumber() != 0) {
    const auto hint = static_cast<std::int16_t>(GetCommandNumber());
    tb::Str255 text;
    if (LookUpHintText(hint, text)) StatusShowMessage(text);
    DrawHelpBalloonForView(this, hint, tb::Str255(), tb::Rect{});
  }
  fw::TPicture::DoSetCursor(where);
  return RememberHoveredView(*this);
}

void TActionPicture::MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) {
  DoEvent(fw::mHit, &event);
  TMenuCommPicture::MouseReleased(where, event);
}

void TRadioPicture::MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) {
  fw::TView* super = GetSuperView();
  if (super && super->GetSignature() == kClusterSignature) {
    super->HandleEvent(GetEventNumber() ? GetEventNumber() : DefaultEventNumber(), this, &event);
    return;
  }
  TMenuCommPicture::MouseReleased(where, event);
}

// ---- Plain pictures ------------------------------------------------------------------

void TColorPicture::Draw(const fw::VRect&) {
  tb::PicHandle pic = tb::GetPicture(GetPictureId());
  if (!pic) return;
  SaveDrawState state;
  DrawPictureResource(GetPictureId(), CentredFrame(pic, ViewToQDRect(GetExtent())));
}

void TColorResizePicture::Draw(const fw::VRect&) {
  if (!tb::GetPicture(GetPictureId())) return;
  SaveDrawState state;
  DrawPictureResource(GetPictureId(), ViewToQDRect(GetExtent()));
}

void TColorFramedPicture::DoPostCreate() {
  TColorPicture::DoPostCreate();
  auto* frame = new T3DFrameAdorner();
  frame->SetUpAdorner(true);
  AttachLookAdorner(this, frame, kLookFramePriority);
}

void TStandardPicture::Draw(const fw::VRect&) {
  tb::PicHandle pic = tb::GetPicture(GetPictureId());
  if (!pic) return;
  DrawPictureResource(GetPictureId(), CentredFrame(pic, ViewToQDRect(GetExtent())));
}

// ---- Lines ---------------------------------------------------------------------------

void T3DVerticalLine::DoPostCreate() {
  fw::TPicture::DoPostCreate();
  auto* line = new T3DLineLeftAdorner();
  line->SetUpAdorner(true);
  AttachLookAdorner(this, line, kLookFramePriority);
}

void T3DHorizontalLine::DoPostCreate() {
  fw::TPicture::DoPostCreate();
  auto* line = new T3DLineTopAdorner();
  line->SetUpAdorner(true);
  AttachLookAdorner(this, line, kLookFramePriority);
}

void T3DHorHiliteLine::Draw(const fw::VRect&) {
  SaveDrawState state;
  const tb::Rect r = ViewToQDRect(GetExtent());
  CDrawPerDevice loop(r);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    if (depth < 4) {
      tb::ForeColor(tb::blackColor);
      tb::MoveTo(r.left, r.top);
      tb::LineTo(r.right, r.top);
    } else {
      tb::RGBForeColor(&gHighlightColour);
      tb::MoveTo(r.left, r.top);
      tb::LineTo(r.right, r.top);
      tb::RGBForeColor(&gLightColour);
      tb::MoveTo(r.left, static_cast<std::int16_t>(r.top + 1));
      tb::LineTo(r.right, static_cast<std::int16_t>(r.top + 1));
    }
  }
}

// ---- The drawing windows' scroll bar -------------------------------------------------

void TScrollerScrollBarOBDR::ChangeActivation(bool entering) {
  fw::TScrollerScrollBar::ChangeActivation(entering);
  // Dimmed by the deactivation and undimmed at once: the bar stays usable
  // in inactive windows.
  if (!entering) {
    fw::TScrollerScrollBar::DimState(true, false);
    fw::TScrollerScrollBar::DimState(false, false);
  }
  ForceRedraw();
}

bool TScrollerScrollBarOBDR::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  const std::int32_t before = GetValue();
  const bool handled = fw::TScrollerScrollBar::DoMouseCommand(where, event);
  const bool atEnd = GetValue() == GetMinimum() || GetValue() == GetMaximum();
  const bool drawingBar = GetIdentifier() == kHorizontalBarId || GetIdentifier() == kVerticalBarId;
  if (GetValue() == before && atEnd && drawingBar && GetScroller() && FitProc())
    FitProc()(GetWindow(), GetIdentifier() == kHorizontalBarId, GetIdentifier() == kVerticalBarId);
  return handled;
}

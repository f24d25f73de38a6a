#include "ui/look/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/events/events.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/adorner.h"
#include "platform/framework/control_look.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/mac_roman_chars.h"
#include "platform/windows/theme.h"
#include "ui/draw_state.h"
#include "ui/look/adorners.h"
#include "ui/look_colors.h"

ORB_FW_DEFINE_CLASS(T3DEdTDialogTEView, TMassage2SuperTEView)
ORB_FW_DEFINE_CLASS(T3DEditText, TEditText)
ORB_FW_DEFINE_CLASS(T3DNumberText, TNumberText)
ORB_FW_DEFINE_CLASS(T3DStaticText, TStaticText)
ORB_FW_DEFINE_CLASS(TDeltaStaticText, TStaticText)
ORB_FW_DEFINE_CLASS(T3DPopup, TPopup)
ORB_FW_DEFINE_CLASS(T3DCheckBox, TCheckBox)
ORB_FW_DEFINE_CLASS(T3DRadio, TRadio)
ORB_FW_DEFINE_CLASS(T3DButton, TButton)

namespace {

constexpr std::uint8_t kDeltaSign = 0xC6;
constexpr std::uint8_t kReturnKey = 13;
constexpr std::uint8_t kEnterKey = 3;
// The sunken frame's two lines and a pixel of space: where a framed text starts.
constexpr std::int16_t kTextInset = 3;

void AttachWhiteBackground(fw::TView* view) {
  auto* white = new TWhiteBackgroundAdorner();
  white->SetUpAdorner(true);
  AttachLookAdorner(view, white, kLookBackgroundPriority);
}

// The look shared by the two entry fields: their own white background and
// sunken frame in place of the framework's frame.
void SetUpFieldLook(fw::TView* field) {
  RemoveAllAdorners(field, fw::kFrameAdornerId);
  if (field->IsViewEnabled()) AttachWhiteBackground(field);
  auto* frame = new T3DFrameAdorner();
  frame->SetUpAdorner(true);
  AttachLookAdorner(field, frame, kLookFramePriority);
}

// Enabling shows the white background again; disabling lets the window's
// gray show through.
void SwitchFieldBackground(fw::TView* field, bool enabled) {
  if (enabled == field->IsViewEnabled()) return;
  if (enabled) {
    AttachWhiteBackground(field);
  } else {
    RemoveAllAdorners(field, kWhiteBackgroundId);
  }
  field->ForceRedraw();
}

// The field's text only: its background and frame are adorners.
void DrawFieldText(const fw::TEditText& field) {
  if (field.IsEditing()) return;
  const tb::Rect area = field.ViewToQDRect(field.TextArea());
  SaveDrawState state;
  CDrawPerDevice loop(area);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) {
    if (depth >= 4)
      fw::look::DrawLabel(area, field.GetText(), field.GetJustification(),
                          field.IsDimmed() ? tb::theme::kGrayText : tb::theme::kWindowText);
    else
      fw::look::DrawLabelBW(area, field.GetText(), field.GetJustification(), field.IsDimmed());
  }
}

}  // namespace

// ---- T3DEdTDialogTEView --------------------------------------------------------------

void T3DEdTDialogTEView::SetMaxLines(std::int16_t count) {
  maxLines_ = count;
  if (count > 1) SetPauseDelay(std::min<std::int16_t>(count, kMaxTypingPauseLines));
}

void T3DEdTDialogTEView::OnDeactivated() {
  TMassage2SuperTEView::OnDeactivated();
  fw::TWindow* window = GetWindow();
  if (window && window->IsActiveWindow() && window->IsActive() && notifyTarget_)
    notifyTarget_->HandleEvent(kFieldLeftEvent, this, nullptr);
}

void T3DEdTDialogTEView::TypingPaused(std::int32_t elapsedTicks) {
  if (!notifyTarget_) return;
  const bool oneLine = maxLines_ <= 1;
  if (elapsedTicks == 0 ? oneLine : (!oneLine && GetPauseDelay() > 0))
    notifyTarget_->HandleEvent(kTextMayHaveChangedEvent, this, nullptr);
}

// ---- T3DEditText ---------------------------------------------------------------------

void T3DEditText::DoPostCreate() {
  maxLines_ = static_cast<std::int16_t>(GetUserValue());
  if (maxLines_ >= 0) notifyTarget_ = this;
  fw::TEditText::DoPostCreate();
  SetUpFieldLook(this);
}

void T3DEditText::ViewEnable(bool state, bool redraw) {
  SwitchFieldBackground(this, state);
  fw::TEditText::ViewEnable(state, redraw);
}

fw::TDialogTEView* T3DEditText::MakeFloatingTextView() {
  auto* view = new T3DEdTDialogTEView();
  view->IDialogTEView(this);
  view->SetMaxLines(maxLines_);
  view->SetNotifyTarget(notifyTarget_);
  return view;
}

void T3DEditText::Draw(const fw::VRect&) { DrawFieldText(*this); }

void T3DEditText::SetTextAndRemember(const std::string& text, bool redraw) {
  lastNotified_.Assign(text);
  SetText(text, redraw);
}

bool T3DEditText::TextChanged() const { return tb::Str255(GetText()) != lastNotified_; }

void T3DEditText::SetMaxLines(std::int16_t count) {
  maxLines_ = count;
  if (auto* view = dynamic_cast<T3DEdTDialogTEView*>(GetFloatingTextView()))
    view->SetMaxLines(count);
}

void T3DEditText::SetNotifyTarget(fw::TEventHandler* handler) {
  notifyTarget_ = handler;
  if (auto* view = dynamic_cast<T3DEdTDialogTEView*>(GetFloatingTextView()))
    view->SetNotifyTarget(handler);
}

// ---- T3DNumberText -------------------------------------------------------------------

void T3DNumberText::DoPostCreate() {
  fw::TNumberText::DoPostCreate();
  SetUpFieldLook(this);
}

void T3DNumberText::ViewEnable(bool state, bool redraw) {
  SwitchFieldBackground(this, state);
  fw::TNumberText::ViewEnable(state, redraw);
}

fw::TDialogTEView* T3DNumberText::MakeFloatingTextView() {
  auto* view = new T3DEdTDialogTEView();
  view->IDialogTEView(this);
  view->SetNotifyTarget(this);
  view->SetMaxLines(static_cast<std::int16_t>(GetUserValue()));
  return view;
}

std::int16_t T3DNumberText::Validate() const {
  if (GetText().empty()) return fw::kValueEmpty;
  return fw::TNumberText::Validate();
}

void T3DNumberText::Draw(const fw::VRect&) { DrawFieldText(*this); }

// ---- Static texts --------------------------------------------------------------------

void T3DStaticText::DoPostCreate() {
  fw::TStaticText::DoPostCreate();
  RemoveAllAdorners(this, fw::kFrameAdornerId);
  auto* frame = new T3DFrameAdorner();
  frame->SetUpAdorner(true);
  AttachLookAdorner(this, frame, kLookFramePriority);
}

void T3DStaticText::Draw(const fw::VRect&) {
  // The frame draws over the outer two pixels of the extent, after the
  // text: the text starts one pixel inside it.
  tb::Rect r = ViewToQDRect(GetExtent());
  tb::InsetRect(&r, kTextInset, 0);
  DrawTextIn(r);
}

void TDeltaStaticText::Draw(const fw::VRect& area) {
  const std::string& text = GetText();
  if (text.empty() || static_cast<std::uint8_t>(text[0]) != kDeltaSign) {
    fw::TStaticText::Draw(area);
    return;
  }
  SaveDrawState state;
  const tb::Rect r = ViewToQDRect(GetExtent());
  CDrawPerDevice loop(r);
  std::int16_t depth = 0;
  while (loop.NextDevice(depth)) DrawDeltaText(r, text.substr(1), depth);
}

void TDeltaStaticText::DrawDeltaText(const tb::Rect& r, std::string rest, std::int16_t depth) {
  std::int16_t tahoma = 0;
  tb::GetFNum(tb::Str255("Tahoma"), &tahoma);
  tb::TextFont(tahoma);
  tb::TextSize(static_cast<std::int16_t>(gScreenScale * 10.0f));
  tb::TextFace(tb::normal);
  tb::FontInfo info{};
  tb::GetFontInfo(&info);

  const int w = static_cast<int>(gScreenScale * 8.0f);
  const int h = w - static_cast<int>(gScreenScale * 2.0f);
  const int baseline = r.top + info.ascent;
  int start = r.left;
  const int width = r.right - r.left;
  const int needed = tb::StringWidth(tb::Str255(rest)) + w;
  if (needed < width) {
    if (GetJustification() == 1) start += (width - needed) / 2;
    if (GetJustification() == -1) start += width - needed;
  }

  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(depth >= 4 ? &gWindowTextColour : &black);
  tb::MoveTo(static_cast<std::int16_t>(start + 1), static_cast<std::int16_t>(baseline));
  tb::Line(static_cast<std::int16_t>(h - 1), 0);
  tb::Line(static_cast<std::int16_t>(-(h - 1) / 2), static_cast<std::int16_t>(-h));
  if ((h - 1) % 2 != 0) tb::Line(-1, 0);
  tb::LineTo(static_cast<std::int16_t>(start + 1), static_cast<std::int16_t>(baseline));

  start += w;
  // The rest, cut with an ellipsis to what is left of the width.
  const int room = r.right - start;
  if (tb::StringWidth(tb::Str255(rest)) > room) {
    const std::string ellipsis(1, static_cast<char>(tb::kEllipsisChar));
    while (!rest.empty() && tb::StringWidth(tb::Str255(rest + ellipsis)) > room) rest.pop_back();
    rest += ellipsis;
  }
  tb::TextMode(tb::srcOr);
  tb::MoveTo(static_cast<std::int16_t>(start),
             static_cast<std::int16_t>(baseline + static_cast<int>(gScreenScale)));
  tb::DrawString(tb::Str255(rest));
}

// ---- T3DPopup ------------------------------------------------------------------------

void T3DPopup::RespondToKeyDown(const tb::EventRecord& event) {
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if (ch == kReturnKey || ch == kEnterKey) {
    HandleEvent(kPopupKeyEvent, this, nullptr);
    return;
  }
  fw::TPopup::RespondToKeyDown(event);
}

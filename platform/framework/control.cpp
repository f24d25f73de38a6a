/*
 * Implements the controls of dialogs: buttons, check boxes, radios, clusters, static texts,
 * pictures and icons. A press enters through DoMouseCommand, which tracks the mouse and, on a
 * release inside, calls MouseReleased; check boxes and radios change their state there before the
 * control's event goes out. ReadFields fills a control from a template stream, base class fields
 * first, so the order of the reads is the order of the data. Drawing of the labelled controls goes
 * through DrawPerDevice, which hands the drawing code a depth to choose between a black-and-white
 * and a colour look.
 */
#include "platform/framework/control.h"

#include "platform/events/events.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/activation_behaviors.h"
#include "platform/framework/control_look.h"
#include "platform/framework/screen_scale.h"
#include "platform/framework/template_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/icons.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/ports.h"
#include "platform/win32/shell_calls.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/windows/theme.h"

namespace fw {

namespace theme = tb::theme;

ORB_FW_DEFINE_CLASS(TControl, TView)
ORB_FW_DEFINE_CLASS(TButton, TControl)
ORB_FW_DEFINE_CLASS(TCheckBox, TControl)
ORB_FW_DEFINE_CLASS(TRadio, TCheckBox)
ORB_FW_DEFINE_CLASS(TCluster, TControl)
ORB_FW_DEFINE_CLASS(TStaticText, TControl)
ORB_FW_DEFINE_CLASS(TPicture, TControl)
ORB_FW_DEFINE_CLASS(TIcon, TControl)

// ---- TControl --------------------------------------------------------------------------------

void TControl::SetHilite(bool on, bool redraw) {
  // Tracking calls this over and over while the button is down; the early return keeps an
  // unchanged highlight from being drawn again.
  if (hilite_ == on) return;
  hilite_ = on;
  if (redraw) DrawNow();
}

void TControl::DoEvent(EventNumber eventNumber, const tb::EventRecord* event) {
  HandleEvent(eventNumber, this, event);
}

// The negative inset widens the extent by the hysteresis on all four sides: with 3, a control 20
// wide tracks over a width of 26, so a small slip of the hand does not lose the press.
bool TControl::IsInsideForTracking(const VPoint& where) const {
  return GetExtent().Inset(-hysteresis_, -hysteresis_).Contains(where);
}

// Holds control until the button is released and answers false, with nothing tracked, for a dimmed
// or disabled control. The calls come in a fixed order: TrackPress once, TrackMove while the mouse
// is away from the starting point, TrackRelease, then MouseReleased if the release was inside.
bool TControl::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  if (IsDimmed() || !IsViewEnabled()) return false;
  TrackPress(where);
  VPoint mouse = where;
  bool inside = true;
  while (tb::StillDown()) {
    // GetMouse answers in the coordinates of the current port, so the view must be focused before
    // the position is read and converted.
    Focus();
    tb::Point pt;
    tb::GetMouse(&pt);
    mouse = QDToViewPt(pt);
    const bool nowInside = IsInsideForTracking(mouse);
    // The test is against the point of the press, not the previous position: away from it
    // TrackMove runs on every pass, even with the mouse at rest, so overrides must put up with
    // repeated calls.
    if (nowInside != inside || !(mouse == where)) TrackMove(mouse, nowInside);
    inside = nowInside;
  }
  tb::WaitMouseUp();  // takes the release off the queue
  Focus();
  tb::Point pt;
  // The position is read afresh after the release, since the mouse may have moved after the last
  // pass of the loop; this reading decides whether the click counts.
  tb::GetMouse(&pt);
  mouse = QDToViewPt(pt);
  inside = IsInsideForTracking(mouse);
  // The highlight is taken off before the event is sent. Nothing of the control is used after
  // MouseReleased, whose event may lead to the control being freed; keep it the last step.
  TrackRelease(mouse, inside);
  if (inside) MouseReleased(mouse, event);
  return true;
}

void TControl::TrackPress(const VPoint&) { SetHilite(true, true); }

void TControl::TrackMove(const VPoint&, bool inside) { SetHilite(inside, true); }

void TControl::TrackRelease(const VPoint&, bool) { SetHilite(false, true); }

void TControl::MouseReleased(const VPoint&, const tb::EventRecord& event) {
  // An event number of 0 means that none was set, and the class's default is sent instead.
  DoEvent(eventNumber_ ? eventNumber_ : DefaultEventNumber(), &event);
}

void TControl::ReadFields(TemplateReader& reader) {
  eventNumber_ = reader.I16();
  const std::uint8_t dimmed = reader.U8();
  // The byte must be 0 or 1; any other value is reported as a bad field.
  if (dimmed > 1) reader.BadField("dimmed");
  // The qualified call bypasses overrides of DimState while the fields are still being read, and
  // asks for no redraw.
  TView::DimState(dimmed != 0, false);
  hysteresis_ = reader.U8();
  // The inset rectangle grows with the view scale factor, as the extent did.
  inset_ = VRect{ScaleByViewFactor(inset_.top), ScaleByViewFactor(inset_.left),
                 ScaleByViewFactor(inset_.bottom), ScaleByViewFactor(inset_.right)};
}

void TControl::SetNativeControlFont(std::int16_t font, std::int16_t size) {
  if (NativeControl* n = GetNativeControl()) {
    n->font = font;
    n->size = size;
  }
}

void TControl::SetNativeControlActive(bool active) {
  if (NativeControl* n = GetNativeControl()) n->active = active ? 1 : 0;
}

// Answers whether the native control was visible before, so that a caller can restore it; false
// also when there is no native control. Visible is stored as 255, and any other value counts as
// hidden here.
bool TControl::ShowOrHideNativeControl(bool show) {
  NativeControl* n = GetNativeControl();
  if (!n) return false;
  const bool was = n->visible == 255;
  n->visible = show ? 255 : 0;
  return was;
}

std::int16_t TControl::LabelFontNumber() const {
  const NativeControl* n = GetNativeControl();
  return n && n->font >= 0 ? n->font : look::kInterfaceFont;
}

// The size counts only together with a font: with font -1 and size 12 the interface size is used,
// as it is with a valid font and size 0.
std::int16_t TControl::LabelFontSize() const {
  const NativeControl* n = GetNativeControl();
  return n && n->font >= 0 && n->size > 0 ? n->size : look::kInterfaceSize;
}

void TControl::AttachActivationBehaviour() {
  insetFlag = true;
  firstTargetFlag = true;
  // The lookup by identifier keeps a second call from adding the behaviour twice.
  if (!GetBehaviorWithIdentifier(kActivationBehaviorId)) AddBehavior(new ControlActivationBehavior);
}

void TControl::DimState(bool state, bool redraw) {
  TView::DimState(state, redraw);
  // Dimming also drops a highlight left from a press; undimming leaves the highlight as it is.
  if (state) hilite_ = false;
}

// ---- TButton -----------------------------------------------------------------------------

void TButton::SetTitle(const std::string& title, bool redraw) {
  title_ = title;
  if (redraw) ForceRedraw();
}

void TButton::SetDefault(bool on, bool redraw) {
  default_ = on;
  if (redraw) ForceRedraw();
}

void TButton::Draw(const VRect&) {
  const tb::Rect extent = ViewToQDRect(GetExtent());
  const look::LabelFont font{LabelFontNumber(), LabelFontSize()};
  look::DrawPerDevice(extent, [&](std::int16_t depth) {
    if (depth < look::kColourLookDepth) {
      look::DrawButtonBW(extent, title_, IsHilited(), IsDimmed(), default_, font);
      return;
    }
    // A fresh copy for this call: the inset for the default frame must not carry over to a drawing
    // at another depth.
    tb::Rect r = extent;
    if (default_) {
      look::Frame(r, theme::kDarkShadow);
      tb::InsetRect(&r, 1, 1);
    }
    look::Fill(r, IsHilited() ? theme::kShadow : theme::kFace);
    // The bevel is raised at rest and sunken while highlighted, which together with the darker
    // fill shows the press.
    look::Bevel(r, !IsHilited());
    look::DrawLabel(r, title_, 1, IsDimmed() ? theme::kGrayText : theme::kWindowText, font);
  });
}

void TButton::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  const std::uint8_t flags = reader.U8();
  // Bit 0 marks the default button and bit 1 one that dismisses, so 3 means both; a value of 4 or
  // more has an unknown bit and is reported as bad.
  if (flags & ~3u) reader.BadField("button flags");
  default_ = (flags & 1) != 0;
  dismisses_ = (flags & 2) != 0;
  title_ = reader.PString();
  // The native control takes the interface font.
  SetNativeControlFont(TahomaFontNumber, TahomaFontSize);
  AttachActivationBehaviour();
}

// ---- TCheckBox ------------------------------------------------------------------------------

void TCheckBox::SetState(bool on, bool redraw) {
  if (on_ == on) return;
  on_ = on;
  if (redraw) ForceRedraw();
}

void TCheckBox::SetTitle(const std::string& title, bool redraw) {
  title_ = title;
  if (redraw) ForceRedraw();
}

void TCheckBox::MouseReleased(const VPoint& where, const tb::EventRecord& event) {
  // The state changes before the event goes out, so that a handler asking the box reads the new
  // value.
  SetState(!on_, true);
  TControl::MouseReleased(where, event);
}

void TCheckBox::Draw(const VRect&) {
  const tb::Rect r = ViewToQDRect(GetExtent());
  // Centres a mark 13 high: in a box 20 high it starts (20 - 13) / 2 = 3 below the top, the half
  // being dropped. The label starts 18 from the left edge to clear the mark.
  const auto top = static_cast<std::int16_t>(r.top + (r.bottom - r.top - 13) / 2);
  tb::Rect text = r;
  text.left = static_cast<std::int16_t>(r.left + 18);
  const look::LabelFont font{LabelFontNumber(), LabelFontSize()};
  look::DrawPerDevice(r, [&](std::int16_t depth) {
    if (depth < look::kColourLookDepth) {
      // A highlighted box is drawn checked, so pressing one that is off previews the check, while
      // one that is on looks the same until the release.
      look::DrawCheckMarkBW(tb::Rect{top, r.left, 0, 0}, on_ || IsHilited(), IsDimmed());
      look::DrawLabelBW(text, title_, 0, IsDimmed(), false, font);
      return;
    }
    look::DrawCheckMark(tb::Rect{top, r.left, 0, 0}, on_ || IsHilited(), IsDimmed());
    look::DrawLabel(text, title_, 0, IsDimmed() ? theme::kGrayText : theme::kWindowText, font);
  });
}

void TCheckBox::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  // Stored directly, not through SetState, so that loading neither redraws nor turns another radio
  // off.
  on_ = reader.Bool();
  title_ = reader.PString();
  SetNativeControlFont(TahomaFontNumber, TahomaFontSize);
  AttachActivationBehaviour();
}

// ---- TRadio ------------------------------------------------------------------------------

namespace {

// The view whose radios form one group with `radio`.
TView* RadioGroupOf(const TView* radio) {
  // The nearest cluster above wins, however deep the radio sits in plain views. Without a cluster
  // the group is the direct superview, which is null for a radio not yet placed in a view.
  for (TView* v = radio->GetSuperView(); v; v = v->GetSuperView()) {
    if (dynamic_cast<TCluster*>(v)) return v;
  }
  return radio->GetSuperView();
}

// Walks down through plain views but stops at a nested cluster, whose radios form a group of their
// own. The radios turned off send no event; the one being turned on is excepted.
void TurnOffRadiosIn(TView* view, const TRadio* except, bool redraw) {
  for (TView* sub : view->GetSubViews()) {
    if (auto* radio = dynamic_cast<TRadio*>(sub); radio && radio != except && radio->IsOn())
      radio->TCheckBox::SetState(false, redraw);
    if (!dynamic_cast<TCluster*>(sub)) TurnOffRadiosIn(sub, except, redraw);
  }
}

}  // namespace

void TRadio::SetState(bool on, bool redraw) {
  // The group is cleared even when this radio is already on. Turning a radio off touches no other,
  // so a group can end with none on.
  if (on) {
    if (TView* group = RadioGroupOf(this)) TurnOffRadiosIn(group, this, redraw);
  }
  TCheckBox::SetState(on, redraw);
}

// A click on a radio that is on sends no event either. The call goes to TControl, past the check
// box's version, which would toggle the state just set back to off.
void TRadio::MouseReleased(const VPoint& where, const tb::EventRecord& event) {
  if (on_) return;  // a radio that is on stays on
  SetState(true, true);
  TControl::MouseReleased(where, event);
}

void TRadio::Draw(const VRect&) {
  const tb::Rect r = ViewToQDRect(GetExtent());
  const auto top = static_cast<std::int16_t>(r.top + (r.bottom - r.top - 13) / 2);
  tb::Rect text = r;
  text.left = static_cast<std::int16_t>(r.left + 18);
  const look::LabelFont font{LabelFontNumber(), LabelFontSize()};
  look::DrawPerDevice(r, [&](std::int16_t depth) {
    if (depth < look::kColourLookDepth) {
      look::DrawRadioMarkBW(tb::Rect{top, r.left, 0, 0}, on_ || IsHilited(), IsDimmed());
      look::DrawLabelBW(text, title_, 0, IsDimmed(), false, font);
      return;
    }
    look::DrawRadioMark(tb::Rect{top, r.left, 0, 0}, on_ || IsHilited(), IsDimmed());
    look::DrawLabel(text, title_, 0, IsDimmed() ? theme::kGrayText : theme::kWindowText, font);
  });
}

// ---- TCluster -----------------------------------------------------------------------------

namespace {

// Depth first in subview order, answering the first radio that is on. Nested clusters are skipped,
// matching the way TurnOffRadiosIn bounds a group.
const TRadio* FindOnRadio(const TView* view) {
  for (const TView* sub : view->GetSubViews()) {
    if (auto* radio = dynamic_cast<const TRadio*>(sub); radio && radio->IsOn()) return radio;
    if (dynamic_cast<const TCluster*>(sub)) continue;
    if (const TRadio* found = FindOnRadio(sub)) return found;
  }
  return nullptr;
}

}  // namespace

IDType TCluster::GetCurrentIdentifier() const {
  const TRadio* radio = FindOnRadio(this);
  return radio ? radio->GetIdentifier() : kNoIdentifier;
}

// Goes through the radio's SetState, which turns off the others of the group. No event is sent,
// and an identifier not found among the direct subviews leaves the selection as it is.
void TCluster::SetCurrentIdentifier(IDType identifier, bool redraw) {
  for (TView* sub : GetSubViews()) {
    if (auto* radio = dynamic_cast<TRadio*>(sub); radio && radio->GetIdentifier() == identifier) {
      radio->SetState(true, redraw);
      return;
    }
  }
}

void TCluster::Draw(const VRect&) {
  const tb::Rect extent = ViewToQDRect(GetExtent());
  look::DrawPerDevice(extent, [&](std::int16_t depth) {
    const bool colour = depth >= look::kColourLookDepth;
    tb::Rect r = extent;
    // The frame starts 7 below the extent so that the title sits across its top line: with the
    // extent's top at 0 the line is at 7 and the label box runs from 0 to 15.
    r.top = static_cast<std::int16_t>(r.top + 7);
    tb::Rect outer = r;
    // One pixel is given up at the right and bottom so that the second frame, shifted by 1, still
    // fits in the extent. The shadow and highlight lines side by side look like a groove.
    outer.right = static_cast<std::int16_t>(outer.right - 1);
    outer.bottom = static_cast<std::int16_t>(outer.bottom - 1);
    if (colour) {
      look::Frame(outer, theme::kShadow);
      tb::OffsetRect(&outer, 1, 1);
      look::Frame(outer, theme::kHighlight);
    } else {
      look::FrameBlack(outer);
    }
    if (title_.empty()) return;
    const std::int16_t width = look::LabelWidth(title_);
    // Leaves a margin of 2 on both sides of the text: for a width of 50 the box runs from 6 to 60
    // and the text, moved in by 2 below, from 8 to 58.
    tb::Rect label{static_cast<std::int16_t>(r.top - 7), static_cast<std::int16_t>(r.left + 6),
                   static_cast<std::int16_t>(r.top + 8),
                   static_cast<std::int16_t>(r.left + 10 + width)};
    if (!colour) {
      look::EraseWhite(label);
      label.left = static_cast<std::int16_t>(label.left + 2);
      look::DrawLabelBW(label, title_, 0, IsDimmed());
      return;
    }
    // Blanks the frame line behind the title, so it has to come after the frames and before the
    // text.
    look::Fill(label, theme::kFace);
    label.left = static_cast<std::int16_t>(label.left + 2);
    look::DrawLabel(label, title_, 0, IsDimmed() ? theme::kGrayText : theme::kWindowText);
  });
}

void TCluster::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  title_ = reader.PString();
}

// ---- TStaticText -----------------------------------------------------------------------

void TStaticText::SetText(const std::string& text, bool redraw) {
  text_ = text;
  if (redraw) ForceRedraw();
}

void TStaticText::SetJustification(std::int16_t just, bool redraw) {
  just_ = just;
  if (redraw) ForceRedraw();
}

void TStaticText::Draw(const VRect&) { DrawTextIn(ViewToQDRect(GetExtent())); }

void TStaticText::DrawTextIn(const tb::Rect& r) {
  const look::LabelFont font{style_.font, style_.size};
  look::DrawPerDevice(r, [&](std::int16_t depth) {
    if (depth < look::kColourLookDepth)
      look::DrawLabelBW(r, text_, just_, IsDimmed(), false, font);
    else
      look::DrawLabel(r, text_, just_, IsDimmed() ? theme::kGrayText : theme::kWindowText, font);
  });
}

void TStaticText::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  // The justification is limited to -1 to 1; the reader is given the range to check.
  just_ = reader.I16In(-1, 1);
  text_ = reader.PString();
  // Texts of dialogs are in the interface font, Tahoma at 10 points times
  // the view scale factor, plain; the colour stays.
  style_.font = tb::FontNumberOf("Tahoma");
  style_.size = ScaleByViewFactor16(10);
  style_.face = tb::normal;
}

bool IsDoubleByteSystem() { return w32::GetSystemMetrics(w32::SM_DBCSENABLED) != 0; }

std::int16_t PlatformInterfaceFont() { return w32::InterfaceFontNumber(); }

// Fits only the width to the text, in the same font DrawTextIn uses; top, left and bottom stay. A
// text 40 wide in a frame starting at 10 gives a right edge of 52.
VRect TStaticText::CalcMinFrame() const {
  VRect frame = GetFrame();
  frame.right = frame.left + look::LabelWidth(text_, look::LabelFont{style_.font, style_.size}) + 2;
  return frame;
}

// ---- TPicture, TIcon ----------------------------------------------------------------------

void TPicture::SetPictureId(std::int16_t id, bool redraw) {
  pictId_ = id;
  if (redraw) ForceRedraw();
}

void TPicture::Draw(const VRect&) {
  // The picture is looked up by its id at each drawing, so the control holds no handle; when none
  // is found nothing is drawn. DrawPicture scales it to the whole extent.
  if (tb::PicHandle pic = tb::GetPicture(pictId_)) {
    tb::Rect r = ViewToQDRect(GetExtent());
    tb::DrawPicture(pic, &r);
  }
}

void TPicture::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  pictId_ = reader.I16();
}

void TIcon::SetIconId(std::int16_t id, bool redraw) {
  iconId_ = id;
  if (redraw) ForceRedraw();
}

void TIcon::Draw(const VRect&) {
  tb::Rect r = ViewToQDRect(GetExtent());
  // The icon is centred in the extent, and dimming is shown by the disabled transform, not by a
  // second icon.
  tb::PlotIconID(&r, tb::kAlignAbsoluteCenter,
                 IsDimmed() ? tb::kTransformDisabled : tb::kTransformNone, iconId_);
}

void TIcon::ReadFields(TemplateReader& reader) {
  TControl::ReadFields(reader);
  iconId_ = reader.I16();
}

}  // namespace fw

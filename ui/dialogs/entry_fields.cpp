#include "ui/dialogs/entry_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/layout.h"
#include "core/number_text.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"

ORB_FW_DEFINE_CLASS(TEntryTEView, T3DEdTDialogTEView)
ORB_FW_DEFINE_CLASS(TUUEditText, T3DEditText)
ORB_FW_DEFINE_CLASS(TFormatNumberText, T3DNumberText)
ORB_FW_DEFINE_CLASS(TFormatRealNumberText, TFormatNumberText)
ORB_FW_DEFINE_CLASS(TSBNumberText, T3DNumberText)
ORB_FW_DEFINE_CLASS(TSBNumberTextDialogTEView, TMassage2SuperTEView)
ORB_FW_DEFINE_CLASS(TScrollBarNT, AGASliderMA)
ORB_FW_DEFINE_CLASS(TEventNumberText, T3DNumberText)
ORB_FW_DEFINE_CLASS(TEventDialogTEView, TMassage2SuperTEView)
ORB_FW_DEFINE_CLASS(TIdleEditText, T3DEditText)

namespace {

constexpr std::int16_t kNoDecimalsSet = 16;
DefaultRealDecimalsProc gDefaultDecimals = nullptr;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

// A floating view configured as the 3D-look field's own: its line count
// and the handler it reports typing to.
TEntryTEView* MakeEntryView(fw::TEditText* field, std::int16_t maxLines,
                            fw::TEventHandler* notifyTarget) {
  auto* view = new TEntryTEView;
  view->IDialogTEView(field);
  view->SetMaxLines(maxLines);
  view->SetNotifyTarget(notifyTarget);
  return view;
}

}  // namespace

// ---- The floating text view ------------------------------------------------------------------

void TEntryTEView::BecameTarget() {
  // A format field shows its value without grouping while it is edited.
  if (auto* format = dynamic_cast<TFormatNumberText*>(GetOwner())) format->SetText({}, false);
  T3DEdTDialogTEView::BecameTarget();
}

void TEntryTEView::ResignedTarget() {
  // The base hands the text back and closes this view: only locals after it.
  auto* hook = dynamic_cast<TextEditedHook*>(GetOwner());
  T3DEdTDialogTEView::ResignedTarget();
  if (hook) hook->OnTextEdited();
}

// ---- TUUEditText -----------------------------------------------------------------------------

void TUUEditText::SetLength(double value, const TLayOut* layout) {
  layout_ = layout;
  value_ = value;
  tb::Str255 text;
  if (layout) layout->FormatLength(value, text);
  T3DEditText::SetText(text.Str(), true);
  shown_ = text;
}

double TUUEditText::GetLength() const {
  const std::string text = GetText();
  if (SameIgnoringCase(text, shown_.View())) return value_;
  if (!layout_) return 0.0;
  tb::Str255 typed(text);
  return layout_->ParseLength(typed);
}

std::int16_t TUUEditText::Validate() const {
  const std::string text = GetText();
  if (SameIgnoringCase(text, shown_.View())) return fw::kValidValue;
  if (text.find_first_not_of(' ') == std::string::npos) return fw::kValueEmpty;
  if (std::none_of(text.begin(), text.end(), IsDigit)) return fw::kNotANumber;
  if (minimum_ && GetLength() < *minimum_) return fw::kValueTooSmall;
  return fw::kValidValue;
}

std::string TUUEditText::ValidationMessage(std::int16_t code) const {
  if (code == fw::kValueEmpty) return "Please enter a length.";
  if (code == fw::kValueTooSmall) {
    if (minimum_ && *minimum_ == 0.0) return "The length must not be negative.";
    tb::Str255 least;
    if (layout_ && minimum_) layout_->FormatLength(*minimum_, least);
    return "Please enter a length of at least " + least.Str() + ".";
  }
  return "This is not a length: please enter a number in the drawing's units.";
}

fw::TDialogTEView* TUUEditText::MakeFloatingTextView() {
  return MakeEntryView(this, GetMaxLines(), GetNotifyTarget());
}

void TUUEditText::OnTextEdited() { SetLength(GetLength(), layout_); }

// ---- TFormatNumberText -----------------------------------------------------------------------

bool TFormatNumberText::IsEditTarget() const {
  const fw::TDialogTEView* view = GetFloatingTextView();
  return view && view->IsCurrentTarget();
}

std::string TFormatNumberText::ValueText() const {
  tb::Str255 text(std::to_string(value_));
  if (!IsEditTarget()) LocaliseNumberText(text, true);
  return text.Str();
}

void TFormatNumberText::ReplaceText(bool redraw) { T3DNumberText::SetText(ValueText(), redraw); }

void TFormatNumberText::SetText(const std::string&, bool redraw) { ReplaceText(redraw); }

void TFormatNumberText::SetValue(std::int32_t value, bool redraw) {
  value_ = std::clamp(value, GetMinimum(), GetMaximum());
  ReplaceText(redraw);
}

std::int16_t TFormatNumberText::Validate() const {
  tb::Str255 text(GetText());
  if (text.Empty()) return fw::kValueEmpty;
  if (ValidateNumberText(text, false, drop_) != 0) return fw::kNotANumber;
  // Nothing left but dropped characters (a lone suffix, only separators):
  // there is no number, and the stored value stays.
  if (text.Empty()) return fw::kValueEmpty;
  std::int16_t error = 0;
  const std::int32_t number = ParseIntegerText(text, error);
  if (error != 0) return fw::kNotANumber;
  if (number < GetMinimum()) return fw::kValueTooSmall;
  if (number > GetMaximum()) return fw::kValueTooLarge;
  if (number != value_) value_ = number;
  return fw::kValidValue;
}

bool TFormatNumberText::FilterKey(std::uint8_t) const { return true; }

void TFormatNumberText::TextChangedByKey(const tb::EventRecord& event) {
  // The value is taken when the text is read, not at every key.
  fw::TEditText::TextChangedByKey(event);
}

fw::TDialogTEView* TFormatNumberText::MakeFloatingTextView() {
  return MakeEntryView(this, static_cast<std::int16_t>(GetUserValue()), this);
}

void TFormatNumberText::OnTextEdited() {
  Validate();
  ReplaceText(false);
  ForceRedraw();
}

void TFormatNumberText::ReadFields(fw::TemplateReader& reader) {
  T3DNumberText::ReadFields(reader);
  value_ = std::clamp(T3DNumberText::GetValue(), GetMinimum(), GetMaximum());
  ReplaceText(false);
}

// ---- TFormatRealNumberText -------------------------------------------------------------------

void SetDefaultRealDecimalsProc(DefaultRealDecimalsProc proc) { gDefaultDecimals = proc; }

TFormatRealNumberText::TFormatRealNumberText() {
  const std::int16_t set = gDefaultDecimals ? gDefaultDecimals() : 0;
  decimals_ = set > 0 ? set : kNoDecimalsSet;
  drop_ = true;
}

void TFormatRealNumberText::SetFormat(std::int32_t style, std::int32_t decimals) {
  style_ = style;
  decimals_ = decimals;
}

void TFormatRealNumberText::SetReal(double value, bool redraw) {
  real_ = std::clamp(value, double(GetMinimum()), double(GetMaximum()));
  ReplaceText(redraw);
}

double TFormatRealNumberText::GetReal() {
  Validate();
  return real_;
}

std::string TFormatRealNumberText::ValueText() const {
  tb::Str255 text;
  const auto style = static_cast<std::int16_t>(style_);
  const auto decimals = static_cast<std::int16_t>(decimals_);
  if (IsEditTarget())
    FormatRealTextTrim(real_, style, decimals, text);
  else
    FormatRealTextTrim2(real_, style, decimals, text);
  return text.Str() + suffix_.Str();
}

std::int16_t TFormatRealNumberText::Validate() const {
  tb::Str255 text(GetText());
  if (text.Empty()) return fw::kValueEmpty;
  if (ValidateNumberText(text, true, drop_) != 0) return fw::kNotANumber;
  // Nothing left but dropped characters: no number, the stored value stays.
  if (text.Empty()) return fw::kValueEmpty;
  std::int16_t error = 0;
  const double number = NumberTextToReal(text, error);
  if (error != 0 || !std::isfinite(number)) return fw::kNotANumber;
  if (number < double(GetMinimum())) return fw::kValueTooSmall;
  if (number > double(GetMaximum())) return fw::kValueTooLarge;
  // The shown digits of a value set by the program read back within one
  // unit of the last decimal: the exact value stays.
  const double threshold = 1.0 / std::pow(10.0, decimals_);
  if (std::abs(number - real_) > threshold) real_ = number;
  return fw::kValidValue;
}

std::string TFormatRealNumberText::ValidationMessage(std::int16_t code) const {
  const std::string range =
      "a number between " + std::to_string(GetMinimum()) + " and " + std::to_string(GetMaximum());
  switch (code) {
    case fw::kValueEmpty:
      return "Please enter " + range + ".";
    case fw::kValueTooSmall:
      return "The number is too small: please enter " + range + ".";
    case fw::kValueTooLarge:
      return "The number is too large: please enter " + range + ".";
    default:
      return "This is not a number: please enter " + range + ".";
  }
}

bool TFormatRealNumberText::FilterKey(std::uint8_t) const { return true; }

void TFormatRealNumberText::ReadFields(fw::TemplateReader& reader) {
  T3DNumberText::ReadFields(reader);
  real_ = std::clamp(double(T3DNumberText::GetValue()), double(GetMinimum()), double(GetMaximum()));
  ReplaceText(false);
}

void SetFormatTextSuffix(TFormatRealNumberText& field, const tb::Str31& suffix) {
  if (suffix.Empty()) return;
  field.suffix_ = suffix;
  field.SetDropOtherChars(true);
}

// ---- The slider-coupled number field -------------------------------------------------------

void TSBNumberText::DoPostCreate() {
  T3DNumberText::DoPostCreate();
  fw::TView* super = GetSuperView();
  if (!super) return;
  for (fw::TView* sub : super->GetSubViews()) {
    if (sub->GetSignature() != fw::MakeID("GASL")) continue;
    auto* slider = dynamic_cast<TScrollBarNT*>(sub);
    if (!slider) return;
    slider_ = slider;
    slider->field_ = this;
    slider->SetLimits(GetMinimum(), GetMaximum(), true);
    return;
  }
}

fw::TDialogTEView* TSBNumberText::MakeFloatingTextView() {
  auto* view = new TSBNumberTextDialogTEView;
  view->IDialogTEView(this);
  view->revealMargin = 1;
  view->slider = slider_;
  view->field = this;
  return view;
}

void TSBNumberTextDialogTEView::TypingPaused(std::int32_t elapsedTicks) {
  TMassage2SuperTEView::TypingPaused(elapsedTicks);
  if (elapsedTicks > 0 && slider && field) SetScrollBarNTValue(*slider, field->GetValue(), true);
}

bool TScrollBarNT::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  const bool handled = fw::AGASliderMA::DoMouseCommand(where, event);
  if (field_) field_->SetValue(static_cast<std::int16_t>(GetValue()), true);
  return handled;
}

void SetScrollBarNTValue(TScrollBarNT& slider, std::int32_t value, bool redraw) {
  if (value == slider.GetValue()) return;
  slider.SetValue(value, false);
  if (redraw) slider.ForceRedraw();
}

// ---- The key-forwarding number field ---------------------------------------------------------

fw::TDialogTEView* TEventNumberText::MakeFloatingTextView() {
  auto* view = new TEventDialogTEView;
  view->IDialogTEView(this);
  return view;
}

void TEventDialogTEView::RespondToKeyDown(const tb::EventRecord& event) {
  lastKey_ = event;
  TMassage2SuperTEView::RespondToKeyDown(event);
}

void TEventDialogTEView::TypingPaused(std::int32_t elapsedTicks) {
  TMassage2SuperTEView::TypingPaused(elapsedTicks);
  if (elapsedTicks != 0 || !lastKey_) return;
  fw::TView* up = GetSuperView();
  for (int i = 1; i < 3 && up; ++i) up = up->GetSuperView();
  if (up) up->HandleEvent(fw::mNumberKey, this, &*lastKey_);
}

// Entry fields for lengths, integers and reals.
//
// TUUEditText shows a length in a drawing's unit system (through its
// TLayOut) and keeps the exact value it was given for as long as the user
// leaves the shown text alone. TFormatNumberText and TFormatRealNumberText
// own their value: the text is rebuilt from it, grouped with the thousands
// separator while the field is not being edited, a real field followed by
// its suffix; reading the text reports the validation codes 1 (empty),
// 2 (below the minimum), 3 (above the maximum) and 4 (not a number), which
// the framework shows as its validation message, and never raises. A real
// field keeps its stored value while the typed number lies within one unit
// of its last shown decimal. TSBNumberText couples a number field with the
// slider ('GASL') beside it; TEventNumberText keeps telling its dialog
// about the last key typed in it; TIdleEditText is an edit field under a
// class name of its own.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/events/events.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/control_text.h"
#include "platform/text/pstring.h"
#include "ui/look/controls.h"
#include "ui/look/typing_te_view.h"

class TLayOut;
class TScrollBarNT;

// Fields that hear when the user's editing of them ends.
class TextEditedHook {
 public:
  virtual ~TextEditedHook() = default;
  virtual void OnTextEdited() = 0;
};

// The floating text view of the length and format fields: the 3D-look
// field's view, which also rebuilds its field's text when it becomes the
// target (a format field drops its grouping) and tells the field when
// editing ends.
class TEntryTEView : public T3DEdTDialogTEView {
  ORB_FW_DECLARE_CLASS(TEntryTEView)
 public:
  void BecameTarget() override;
  void ResignedTarget() override;
};

class TUUEditText : public T3DEditText, public TextEditedHook {
  ORB_FW_DECLARE_CLASS(TUUEditText)
 public:
  // Stores the value (metres) and the layout and shows the value in the
  // layout's unit system (empty without a layout).
  virtual void SetLength(double value, const TLayOut* layout);
  // The stored value while the shown text is unchanged (ignoring case),
  // else the text read in the layout's unit system (0.0 without one).
  virtual double GetLength() const;
  const TLayOut* GetLayOut() const { return layout_; }
  // The smallest length the field takes; none by default.
  void SetMinimumLength(std::optional<double> minimum) { minimum_ = minimum; }

  // A changed text must hold a number: empty gives 1, no digit at all 4, a
  // length below the minimum 2.
  std::int16_t Validate() const override;
  std::string ValidationMessage(std::int16_t code) const override;
  fw::TDialogTEView* MakeFloatingTextView() override;
  // The typed text is rewritten in the unit system's own notation.
  void OnTextEdited() override;

 private:
  const TLayOut* layout_ = nullptr;
  tb::Str255 shown_;
  double value_ = 0.0;
  std::optional<double> minimum_;
};

class TFormatNumberText : public T3DNumberText, public TextEditedHook {
  ORB_FW_DECLARE_CLASS(TFormatNumberText)
 public:
  virtual void SetDropOtherChars(bool drop) { drop_ = drop; }
  bool DropsOtherChars() const { return drop_; }

  // The stored value; the text is not read.
  std::int32_t GetValue() const override { return value_; }
  // Clamps to the limits, stores and rebuilds the text.
  void SetValue(std::int32_t value, bool redraw) override;
  // Rebuilds the text from the value (the given text is not used).
  void SetText(const std::string& text, bool redraw) override;
  // The validation code of the text; a valid number becomes the value.
  std::int16_t Validate() const override;
  bool FilterKey(std::uint8_t ch) const override;
  void TextChangedByKey(const tb::EventRecord& event) override;
  fw::TDialogTEView* MakeFloatingTextView() override;
  void OnTextEdited() override;
  void ReadFields(fw::TemplateReader& reader) override;
  // True while the field's text is being edited by the user (it is the
  // window's target through its floating view).
  bool IsEditTarget() const;

 protected:
  // The text of the value as shown now.
  virtual std::string ValueText() const;
  // The rebuilt text goes in through the edit text's own replacement.
  void ReplaceText(bool redraw);
  bool drop_ = false;
  mutable std::int32_t value_ = 0;
};

class TFormatRealNumberText : public TFormatNumberText {
  ORB_FW_DECLARE_CLASS(TFormatRealNumberText)
 public:
  TFormatRealNumberText();
  virtual void SetFormat(std::int32_t style, std::int32_t decimals);
  // Clamps to the limits (as reals), stores and rebuilds the text.
  virtual void SetReal(double value, bool redraw);
  // Reads the text (a valid number may become the value) and answers the value.
  virtual double GetReal();
  std::int32_t GetStyle() const { return style_; }
  std::int32_t GetDecimals() const { return decimals_; }
  const tb::Str31& GetSuffix() const { return suffix_; }

  void SetValue(std::int32_t value, bool redraw) override { SetReal(value, redraw); }
  std::int16_t Validate() const override;
  std::string ValidationMessage(std::int16_t code) const override;
  bool FilterKey(std::uint8_t ch) const override;
  void ReadFields(fw::TemplateReader& reader) override;

 protected:
  std::string ValueText() const override;

 private:
  friend void SetFormatTextSuffix(TFormatRealNumberText& field, const tb::Str31& suffix);
  mutable double real_ = 0.0;
  std::int32_t style_ = 1;
  std::int32_t decimals_ = 16;
  tb::Str31 suffix_;
};

// Gives the field a suffix and makes it drop other characters; an empty
// suffix leaves the old one. The field is not redrawn.
void SetFormatTextSuffix(TFormatRealNumberText& field, const tb::Str31& suffix);

// The decimals a new real field starts with: the current drawing's (or the
// units dialog's) when set, else 16. The document layer installs the
// source; it answers 0 for "none set".
using DefaultRealDecimalsProc = std::int16_t (*)();
void SetDefaultRealDecimalsProc(DefaultRealDecimalsProc proc);

// A number field coupled with the slider beside it.
class TSBNumberText : public T3DNumberText {
  ORB_FW_DECLARE_CLASS(TSBNumberText)
 public:
  TScrollBarNT* GetSlider() const { return slider_; }
  void DoPostCreate() override;
  fw::TDialogTEView* MakeFloatingTextView() override;

 private:
  friend class TScrollBarNT;
  TScrollBarNT* slider_ = nullptr;
};

// The edit view of a TSBNumberText: a pause in typing moves the slider.
class TSBNumberTextDialogTEView : public TMassage2SuperTEView {
  ORB_FW_DECLARE_CLASS(TSBNumberTextDialogTEView)
 public:
  void TypingPaused(std::int32_t elapsedTicks) override;
  TScrollBarNT* slider = nullptr;
  TSBNumberText* field = nullptr;
  // How far the view scrolls sideways to keep the insertion point visible.
  std::int16_t revealMargin = 96;
};

// The slider of a TSBNumberText: the end of a drag shows its value there.
class TScrollBarNT : public fw::AGASliderMA {
  ORB_FW_DECLARE_CLASS(TScrollBarNT)
 public:
  TSBNumberText* GetNumberField() const { return field_; }
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;

 private:
  friend class TSBNumberText;
  TSBNumberText* field_ = nullptr;
};

void SetScrollBarNTValue(TScrollBarNT& slider, std::int32_t value, bool redraw);

// A number field that forwards its last key to the dialog at idle time.
class TEventNumberText : public T3DNumberText {
  ORB_FW_DECLARE_CLASS(TEventNumberText)
 public:
  fw::TDialogTEView* MakeFloatingTextView() override;
};

// Keeps a copy of the last key event and sends event 3 with it to the
// view three levels up on each idle step that reports no typing pause.
class TEventDialogTEView : public TMassage2SuperTEView {
  ORB_FW_DECLARE_CLASS(TEventDialogTEView)
 public:
  void RespondToKeyDown(const tb::EventRecord& event) override;
  void TypingPaused(std::int32_t elapsedTicks) override;
  const std::optional<tb::EventRecord>& LastKey() const { return lastKey_; }

 private:
  std::optional<tb::EventRecord> lastKey_;
};

class TIdleEditText : public T3DEditText {
  ORB_FW_DECLARE_CLASS(TIdleEditText)
};

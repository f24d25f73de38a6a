// The basic controls in the 3D look: the framework's check box, radio, push
// button, pop-up, static text, edit text and number text with the sunken
// frame and white background adorners, plus the notification protocol
// between an edit field and its floating text view.
//
// An edit field's user value sets how it reports typing: negative, never;
// 0 or 1, at every idle step; more than 1, after a pause in typing of that
// many ticks (at most 16). The report is event -325 to the field, which
// compares its text with the text it last reported (TextChanged). Leaving
// the field for another one of the same active window sends 777.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/command.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/text/pstring.h"
#include "ui/look/typing_te_view.h"

inline constexpr fw::EventNumber kFieldLeftEvent = 777;
inline constexpr fw::EventNumber kTextMayHaveChangedEvent = -325;
inline constexpr fw::EventNumber kPopupKeyEvent = 11;
// The longest pause an edit field waits for before it reports.
inline constexpr std::int16_t kMaxTypingPauseLines = 16;

// The floating text view through which a T3DEditText or T3DNumberText is
// edited.
class T3DEdTDialogTEView : public TMassage2SuperTEView {
  ORB_FW_DECLARE_CLASS(T3DEdTDialogTEView)
 public:
  T3DEdTDialogTEView() = default;
  // Stores the line count; more than one line waits for a pause of that
  // many ticks (at most 16) before reporting.
  void SetMaxLines(std::int16_t count);
  std::int16_t GetMaxLines() const { return maxLines_; }
  void SetNotifyTarget(fw::TEventHandler* handler) { notifyTarget_ = handler; }
  fw::TEventHandler* GetNotifyTarget() const { return notifyTarget_; }

  void OnDeactivated() override;
  void TypingPaused(std::int32_t elapsedTicks) override;

 private:
  fw::TEventHandler* notifyTarget_ = nullptr;
  std::int16_t maxLines_ = 0;
};

class T3DEditText : public fw::TEditText {
  ORB_FW_DECLARE_CLASS(T3DEditText)
 public:
  T3DEditText() = default;

  void DoPostCreate() override;
  void ViewEnable(bool state, bool redraw) override;
  fw::TDialogTEView* MakeFloatingTextView() override;
  void Draw(const fw::VRect& area) override;

  // Stores the text as the last reported one and shows it.
  void SetTextAndRemember(const std::string& text, bool redraw);
  // Whether the text differs from the last reported one.
  bool TextChanged() const;
  void SetMaxLines(std::int16_t count);
  std::int16_t GetMaxLines() const { return maxLines_; }
  void SetNotifyTarget(fw::TEventHandler* handler);
  fw::TEventHandler* GetNotifyTarget() const { return notifyTarget_; }

 protected:
  tb::Str255 lastNotified_;

 private:
  fw::TEventHandler* notifyTarget_ = nullptr;
  std::int16_t maxLines_ = 0;
};

class T3DNumberText : public fw::TNumberText {
  ORB_FW_DECLARE_CLASS(T3DNumberText)
 public:
  T3DNumberText() = default;

  void DoPostCreate() override;
  void ViewEnable(bool state, bool redraw) override;
  fw::TDialogTEView* MakeFloatingTextView() override;
  std::int16_t Validate() const override;
  void Draw(const fw::VRect& area) override;

 protected:
  // Kept for the number fields built on this one.
  std::int32_t extraValue_ = 0;
};

// A static text in a sunken two-line frame; the text keeps clear of the
// frame's lines.
class T3DStaticText : public fw::TStaticText {
  ORB_FW_DECLARE_CLASS(T3DStaticText)
 public:
  void DoPostCreate() override;
  void Draw(const fw::VRect& area) override;
};

// A static text that starts with the delta sign (0xC6) draws the sign as a
// triangle before the rest of the text.
class TDeltaStaticText : public fw::TStaticText {
  ORB_FW_DECLARE_CLASS(TDeltaStaticText)
 public:
  void Draw(const fw::VRect& area) override;

 private:
  void DrawDeltaText(const tb::Rect& r, std::string rest, std::int16_t depth);
};

// Return and Enter open the pop-up (event 11).
class T3DPopup : public fw::TPopup {
  ORB_FW_DECLARE_CLASS(T3DPopup)
 public:
  void RespondToKeyDown(const tb::EventRecord& event) override;
};

class T3DCheckBox : public fw::TCheckBox {
  ORB_FW_DECLARE_CLASS(T3DCheckBox)
};

class T3DRadio : public fw::TRadio {
  ORB_FW_DECLARE_CLASS(T3DRadio)
};

class T3DButton : public fw::TButton {
  ORB_FW_DECLARE_CLASS(T3DButton)
};

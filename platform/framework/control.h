// Controls: views that track a press (highlighted while the mouse is inside,
// within a hysteresis margin) and, when released inside, change their state
// and send their event number along the handler chain (HandleEvent: the
// control's behaviours, then RespondToEvent, which passes it to the
// superviews, the window and on). A dimmed control draws grey and takes no
// presses.
//
// Template fields (after the view's): every control starts with
//   i16 event number (0: the class's own), u8 dimmed, u8 hysteresis (pixels)
// then its class's fields (see each class).
#pragma once

#include <string>

#include "platform/framework/view.h"

namespace fw {

// Event numbers the controls send.
inline constexpr EventNumber mButtonHit = 1;
inline constexpr EventNumber mNumberKey = 3;
inline constexpr EventNumber mCheckBoxHit = 4;
inline constexpr EventNumber mControlHit = 4;
inline constexpr EventNumber mClusterHit = 12;
inline constexpr EventNumber mRadioHit = 12;
inline constexpr EventNumber mPictureClusterHit = 10;
inline constexpr EventNumber mMenuControlHit = 11;
inline constexpr EventNumber mHit = 20;
inline constexpr EventNumber mPopupHit = 32;
inline constexpr EventNumber mEditTextLeft = 777;
inline constexpr EventNumber mTextMayHaveChanged = -325;

class TControl : public TView {
  ORB_FW_DECLARE_CLASS(TControl)
 public:
  TControl() = default;

  EventNumber GetEventNumber() const { return eventNumber_; }
  void SetEventNumber(EventNumber number) { eventNumber_ = number; }
  // The event number when the template gave none.
  virtual EventNumber DefaultEventNumber() const { return mControlHit; }
  std::int16_t GetHysteresis() const { return hysteresis_; }
  void SetHysteresis(std::int16_t pixels) { hysteresis_ = pixels; }
  bool IsHilited() const { return hilite_; }
  // Highlights or not, redrawing at once when asked.
  virtual void SetHilite(bool on, bool redraw);
  // Sends the event number along the chain, from this control.
  void DoEvent(EventNumber eventNumber, const tb::EventRecord* event);

  // The press: tracks it and, when released inside, calls MouseReleased.
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  // The tracking phases. The base highlights while the mouse is inside.
  virtual void TrackPress(const VPoint& where);
  virtual void TrackMove(const VPoint& where, bool inside);
  virtual void TrackRelease(const VPoint& where, bool inside);
  // The press ended inside: the state change and the event (the base sends the event).
  virtual void MouseReleased(const VPoint& where, const tb::EventRecord& event);
  // True when `where` counts as inside for tracking (extent plus hysteresis).
  bool IsInsideForTracking(const VPoint& where) const;

  // A control's value: its state for check boxes and radios, the item for pop-ups.
  virtual std::int32_t GetValue() const { return 0; }
  virtual void SetValue(std::int32_t value, bool redraw) { (void)value, (void)redraw; }

  void ReadFields(TemplateReader& reader) override;
  void DimState(bool state, bool redraw) override;

  // ---- The native control ----------------------------------------------------------
  // Buttons, check boxes, radio buttons, pop-ups and scroll bars stand for
  // native controls: their look keeps a font (-1: the interface font) and
  // size, a visibility byte (255 shown, 0 hidden) and an active state.
  struct NativeControl {
    std::int16_t font = -1;
    std::int16_t size = 0;
    std::uint8_t visible = 255;
    std::uint8_t active = 1;
  };
  virtual bool HasNativeControl() const { return false; }
  // Null for a control without one.
  NativeControl* GetNativeControl() { return HasNativeControl() ? &native_ : nullptr; }
  const NativeControl* GetNativeControl() const { return HasNativeControl() ? &native_ : nullptr; }
  void SetNativeControlFont(std::int16_t font, std::int16_t size);
  void SetNativeControlActive(bool active);
  // Shows or hides the native control; answers whether it was visible.
  bool ShowOrHideNativeControl(bool show);
  // The look's font of the label: the native control's when set.
  std::int16_t LabelFontNumber() const;
  std::int16_t LabelFontSize() const;

  // The inset rectangle (scaled with the template) and the flags under
  // which the inset may be set and the dialog may pick the control as its
  // first target.
  VRect GetInset() const { return inset_; }
  void SetInset(const VRect& inset) { inset_ = inset; }
  bool insetFlag = false;
  bool firstTargetFlag = false;
  // Gives the control its activation behaviour (buttons, check boxes,
  // radio buttons): the inset and first-target flags are set.
  void AttachActivationBehaviour();

 private:
  NativeControl native_;
  VRect inset_;
  EventNumber eventNumber_ = 0;
  std::int16_t hysteresis_ = 0;
  bool hilite_ = false;
};

// Whether the system is double-byte (Japanese, Korean, Chinese), and the
// platform's interface font for it.
bool IsDoubleByteSystem();
std::int16_t PlatformInterfaceFont();

// A push button; the default button has a heavy frame; a dismissing button
// ends its modal dialog. Fields: u8 flags (1 default, 2 dismisses), pstring title.
class TButton : public TControl {
  ORB_FW_DECLARE_CLASS(TButton)
 public:
  bool HasNativeControl() const override { return true; }
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title, bool redraw);
  bool IsDefault() const { return default_; }
  void SetDefault(bool on, bool redraw);
  bool IsDismisser() const { return dismisses_; }
  void SetDismisser(bool on) { dismisses_ = on; }
  EventNumber DefaultEventNumber() const override { return mButtonHit; }
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 private:
  std::string title_;
  bool default_ = false;
  bool dismisses_ = false;
};

// A check box. Fields: u8 on, pstring title.
class TCheckBox : public TControl {
  ORB_FW_DECLARE_CLASS(TCheckBox)
 public:
  bool HasNativeControl() const override { return true; }
  bool IsOn() const { return on_; }
  void SetState(bool on, bool redraw);
  std::int32_t GetValue() const override { return on_ ? 1 : 0; }
  void SetValue(std::int32_t value, bool redraw) override { SetState(value != 0, redraw); }
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title, bool redraw);
  EventNumber DefaultEventNumber() const override { return mCheckBoxHit; }
  void MouseReleased(const VPoint& where, const tb::EventRecord& event) override;
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 protected:
  bool on_ = false;
  std::string title_;
};

// A radio button: turning it on turns off the other radios of its cluster
// (its nearest TCluster superview, or its superview). Fields as TCheckBox.
class TRadio : public TCheckBox {
  ORB_FW_DECLARE_CLASS(TRadio)
 public:
  EventNumber DefaultEventNumber() const override { return mRadioHit; }
  // Turns the radio on (the others of the group off) or off.
  void SetState(bool on, bool redraw);
  void SetValue(std::int32_t value, bool redraw) override { SetState(value != 0, redraw); }
  void MouseReleased(const VPoint& where, const tb::EventRecord& event) override;
  void Draw(const VRect& area) override;
};

// A group of controls with a titled frame; it knows which of its radios is on.
// Fields: pstring title.
class TCluster : public TControl {
  ORB_FW_DECLARE_CLASS(TCluster)
 public:
  // The identifier of the radio that is on, or '    '.
  IDType GetCurrentIdentifier() const;
  // Turns the radio with the identifier on.
  void SetCurrentIdentifier(IDType identifier, bool redraw);
  const std::string& GetTitle() const { return title_; }
  EventNumber DefaultEventNumber() const override { return mClusterHit; }
  bool DoMouseCommand(const VPoint&, const tb::EventRecord&) override { return false; }
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 private:
  std::string title_;
};

// Text that the user cannot edit. Fields: i16 justification (0 left,
// 1 centre, -1 right), pstring text.
class TStaticText : public TControl {
  ORB_FW_DECLARE_CLASS(TStaticText)
 public:
  const std::string& GetText() const { return text_; }
  virtual void SetText(const std::string& text, bool redraw);
  std::int16_t GetJustification() const { return just_; }
  void SetJustification(std::int16_t just, bool redraw);
  bool DoMouseCommand(const VPoint&, const tb::EventRecord&) override { return false; }
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;
  // Fits the width to the text (kSizeVariable).
  VRect CalcMinFrame() const override;
  // The text's font, face and size (the interface font until read).
  struct TextStyle {
    std::int16_t font = 0;
    tb::Style face = 0;
    std::int16_t size = 12;
  };
  const TextStyle& GetTextStyle() const { return style_; }
  void SetTextStyle(const TextStyle& style) { style_ = style; }

 protected:
  TextStyle style_;

  // Draws the text, justified, in a rectangle of the port.
  void DrawTextIn(const tb::Rect& r);

 protected:
  std::string text_;
  std::int16_t just_ = 0;
};

// A 'PICT' resource drawn into the extent. Fields: i16 picture id.
class TPicture : public TControl {
  ORB_FW_DECLARE_CLASS(TPicture)
 public:
  std::int16_t GetPictureId() const { return pictId_; }
  void SetPictureId(std::int16_t id, bool redraw);
  EventNumber DefaultEventNumber() const override { return mPictureClusterHit; }
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 private:
  std::int16_t pictId_ = 0;
};

// An icon family drawn centred in the extent. Fields: i16 icon id.
class TIcon : public TControl {
  ORB_FW_DECLARE_CLASS(TIcon)
 public:
  std::int16_t GetIconId() const { return iconId_; }
  void SetIconId(std::int16_t id, bool redraw);
  void Draw(const VRect& area) override;
  void ReadFields(TemplateReader& reader) override;

 private:
  std::int16_t iconId_ = 0;
};

}  // namespace fw

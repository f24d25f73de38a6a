// TMyDialView: the content view of the program's dialogs. It records every
// event that reaches it (the source, the number, and that one came at all)
// and reaches its items by four-character identifier, searching itself and
// all its subviews depth first. An identifier that no subview has makes a
// setter do nothing and a getter answer 0, false, an empty text or 0.0;
// an item of another kind than the accessor expects is treated the same.
// Setters redraw the item at once.
//
// The small unit of the length accessors comes from the drawing's layout
// when one is given (millimetres in metric systems, inches otherwise), else
// from the unit code: 3 is millimetres, every other code inches.
#pragma once

#include <cstdint>

#include "platform/framework/dialog.h"
#include "platform/text/pstring.h"

class TLayOut;

// The small unit: its suffix, decimals and metres per unit.
struct SmallUnit {
  tb::Str255 suffix;
  std::int16_t decimals = 0;
  double factor = 1.0;
};
inline constexpr std::int16_t kMillimetreUnitCode = 3;
SmallUnit SmallUnitForCode(std::int16_t unitCode);
SmallUnit SmallUnitFor(const TLayOut* layout, std::int16_t unitCode);

class TMyDialView : public fw::TDialogView {
  ORB_FW_DECLARE_CLASS(TMyDialView)
 public:
  // The face colour; white on a black-and-white screen.
  void Draw(const fw::VRect& area) override;
  // Lets the framework handle the event, then records it.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  fw::TEventHandler* DialogEventSource = nullptr;
  std::int16_t DialogEventNumber = 0;
  bool DialogEventSeen = false;

  virtual void DialogHook1() {}
  virtual void DialogHook2() {}
  virtual void DialogHook3() {}

  // Number fields.
  virtual void SetNumberById(fw::IDType id, std::int32_t value);
  virtual std::int32_t GetNumberById(fw::IDType id);
  // Radio clusters, by position from 1 (0: none on).
  virtual void SelectRadioIndexById(fw::IDType id, std::int16_t n);
  virtual std::int16_t GetRadioIndexById(fw::IDType id);
  // Static and edit texts.
  virtual void SetTextById(fw::IDType id, const tb::Str255& text);
  virtual void GetTextById(fw::IDType id, tb::Str255& text);
  virtual void SetFieldTextById(fw::IDType id, const tb::Str255& text);
  virtual void GetFieldTextById(fw::IDType id, tb::Str255& text);
  // A real field (with `redraw`) or a length field (in `layout`'s units).
  virtual void SetRealById(fw::IDType id, double value, const TLayOut* layout, bool redraw = true);
  virtual double GetRealById(fw::IDType id);
  // The value in fixed decimals followed by the suffix, into a text item.
  virtual void SetRealTextById(fw::IDType id, double value, const tb::Str255& suffix,
                               std::int16_t decimals);
  // The number in a text item (other characters dropped); 0.0 when none.
  virtual double GetRealTextById(fw::IDType id);
  // Check boxes and radio buttons.
  virtual void SetCheckById(fw::IDType id, bool on);
  virtual bool GetCheckById(fw::IDType id);
  // The value of a framework control (check box, radio, pop-up, scroll bar).
  virtual void SetControlValueById(fw::IDType id, std::int32_t value);
  virtual std::int32_t GetControlValueById(fw::IDType id);
  virtual void SetDimmedById(fw::IDType id, bool dimmed);
  virtual void SetShownById(fw::IDType id, bool shown);
  virtual void SetFormatRealById(fw::IDType id, double value, const tb::Str255& suffix,
                                 std::int16_t decimals);
  virtual double GetFormatRealById(fw::IDType id);
  // A control with a value range (clamped); not the menu pop-ups.
  virtual void SetValueById(fw::IDType id, std::int16_t value);
  virtual std::int32_t GetValueById(fw::IDType id);
  // Only a control of the class TESPopUpMDEFMCntrl itself.
  virtual void SetESPopupItemById(fw::IDType id, std::int32_t item);
  virtual std::int32_t GetESPopupItemById(fw::IDType id);
  // Lengths in the small unit, into and out of text items.
  virtual void SetSmallLengthTextById(fw::IDType id, double metres, const TLayOut* layout,
                                      std::int16_t unitCode);
  virtual double GetSmallLengthTextById(fw::IDType id, const TLayOut* layout,
                                        std::int16_t unitCode);
  // Makes the edit field the window's target with all its text selected.
  virtual void FocusFieldById(fw::IDType id);
  // Real fields in the small unit.
  virtual double GetScaledRealById(fw::IDType id, const TLayOut* layout, std::int16_t unitCode);
  virtual void SetScaledRealById(fw::IDType id, double metres, const TLayOut* layout,
                                 std::int16_t unitCode);
  // 3D-look edit texts that remember their unchanged text.
  virtual void SetOriginalTextById(fw::IDType id, const tb::Str255& text);
  virtual bool GetTextAndChangedById(fw::IDType id, tb::Str255& text);
  // Picture clusters, by position among the enabled pictures.
  virtual void SelectPictureIndexById(fw::IDType id, std::int16_t n);
  virtual std::int16_t GetPictureIndexById(fw::IDType id);

 protected:
  template <class T>
  T* ItemAs(fw::IDType id) {
    return dynamic_cast<T*>(FindSubviewById(id));
  }
};

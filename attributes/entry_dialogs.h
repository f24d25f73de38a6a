// The entry dialogs of the attribute tables: line weight (view 2869), line
// head (2870), line type (2028), element class (2978), and the colour
// chooser. Each shows an entry, runs modally and, when it is confirmed with
// 'ok  ', takes the entry back; the window is closed in every case.
#pragma once

#include <functional>
#include <string>

#include "attributes/attribute_records.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/qd_types.h"

class TLayOut;
namespace fw {
class TWindow;
}

inline constexpr std::int16_t kWeightDialogView = 2869;
inline constexpr std::int16_t kHeadDialogView = 2870;
inline constexpr std::int16_t kLineTypeDialogView = 2028;
inline constexpr std::int16_t kClassDialogView = 2978;
inline constexpr float kLargestLineWeight = 0.01f;  // metres

// The unit of the length fields of the entry dialogs: metres per unit, the
// text after the number and the decimals shown.
struct AttributeLengthUnit {
  double metresPerUnit = 0.001;
  std::string suffix = " mm";
  std::int16_t decimals = 2;
};
// A length field's text in the drawing layout's unit system (its unit
// texts and decimals); without a layout, millimetres with 2 decimals.
std::string LayOutLengthText(const TLayOut* owner, double metres);
// The metres a length field's text stands for; false for text that is no
// length.
bool ParseLayOutLength(const TLayOut* owner, const std::string& text, double* metres);

// Called with each entry dialog's window once its fields are filled and
// before it runs modally (the tests look at it and queue their input).
using EntryDialogHook = std::function<void(fw::TWindow* window)>;
void SetEntryDialogHook(EntryDialogHook hook);

// Runs a dialog window made from a template modally (after the hook);
// true when 'ok  ' dismissed it. The caller closes the window.
bool RunEntryDialogWindow(fw::TWindow* window);

// A length in the unit, and back; false for text that is no number.
std::string LengthText(double metres, const AttributeLengthUnit& unit);
bool ParseLengthText(const std::string& text, const AttributeLengthUnit& unit, double* metres);

// The width in metres; a width above 10 mm is stored as 10 mm. Text that is
// no number is not confirmed.
bool RunWeightDialog(TLayOut* owner, float& width);
// Length 'EdT1', width 'EdT2' (drawing units) and kind 'TiMa'; the work
// fields keep their values.
bool RunHeadDialog(TLayOut* owner, LineHeadEntry& head);
// The dash editor 'VW03' on the pattern; on OK the edited pattern (count
// cut to 9) comes back, valid or not (the table checks it).
bool RunLineTypeDialog(TLayOut* owner, LineTypeEntry& pattern);
// The class name in 'EdT0' and the field names in 'EdT1'..'EdT8', each cut
// to 31 characters.
bool RunClassDialog(ElementClassRecord& record);
// The platform's colour chooser on the value; true with the choice on OK.
// A confirmed colour equal to the start value at 8 bits keeps its 16-bit
// components.
bool PickColour(tb::RGBColor& colour);

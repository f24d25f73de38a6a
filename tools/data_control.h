// TDataControl: the control of the element class dialog that shows and
// edits the eight values of an element class. Its template holds the eight
// field names as static texts 'St01'..'St08' and the eight values as edit
// texts 'Et01'..'Et08'; FindFieldViews looks them up once the template is
// built. A field the template lacks stays empty and is skipped; the others
// keep working. Values are Str31: longer texts are cut to 31 characters.
#pragma once

#include <array>
#include <cstdint>

#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/text/pstring.h"

inline constexpr int kClassValueCount = 8;
// The class values block: eight Str31 in field order.
using ClassValues = std::array<tb::Str31, kClassValueCount>;
static_assert(sizeof(ClassValues) == 256);

class TDataControl : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TDataControl)
 public:
  std::array<fw::TStaticText*, kClassValueCount> labelViews{};
  std::array<fw::TEditText*, kClassValueCount> valueViews{};
  std::int16_t ready = 0;
  std::int16_t stateWord = 0;

  virtual void SetStateWord(std::int16_t value) { stateWord = value; }
  // Value i into value view i.
  virtual void SetValues(const ClassValues& values);
  // Enables or disables the value views and redraws them.
  virtual void EnableValues(bool enable);
  // The text of each value view, cut to 31 characters.
  virtual void GetValues(ClassValues& values) const;
  virtual void FindFieldViews();
};

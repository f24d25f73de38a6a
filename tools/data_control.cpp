/*
 * Moves eight class values between a ClassValues block and the control's edit texts;
 * FindFieldViews has to run first, since until then the view pointers are null and SetValues
 * changes nothing.
 */
#include "tools/data_control.h"

#include <string>

ORB_FW_DEFINE_CLASS(TDataControl, TControl)

namespace {

fw::IDType FieldId(char kind1, char kind2, int i) {
  // The digit is the index plus one: 'S', 't' and i = 0 give 'St01'. One digit is enough for i up
  // to 8.
  const char id[5] = {kind1, kind2, '0', static_cast<char>('1' + i), 0};
  return fw::MakeID(id);
}

}  // namespace

void TDataControl::SetValues(const ClassValues& values) {
  for (int i = 0; i < kClassValueCount; ++i) {
    if (valueViews[i]) valueViews[i]->SetText(values[i].Str(), true);
  }
}

void TDataControl::EnableValues(bool enable) {
  for (fw::TEditText* view : valueViews) {
    if (view) view->ViewEnable(enable, true);
  }
}

void TDataControl::GetValues(ClassValues& values) const {
  for (int i = 0; i < kClassValueCount; ++i) {
    const std::string text = valueViews[i] ? valueViews[i]->GetText() : std::string();
    values[i].Assign(std::string_view(text).substr(0, 31));
  }
}

void TDataControl::FindFieldViews() {
  ready = 1;
  for (int i = 0; i < kClassValueCount; ++i) {
    labelViews[i] = dynamic_cast<fw::TStaticText*>(FindSubviewById(FieldId('S', 't', i)));
    valueViews[i] = dynamic_cast<fw::TEditText*>(FindSubviewById(FieldId('E', 't', i)));
  }
}

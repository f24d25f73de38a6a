#include "platform/dialogs/colour_model.h"
#include "platform/dialogs/colour_picker.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/win32/win32_constants.h"

namespace w32 {

BOOL ChooseColorA(CHOOSECOLORA* cc) {
  if (!cc || cc->lStructSize < sizeof(CHOOSECOLORA)) return FALSE;
  tb::RGBColor colour{};
  if (cc->Flags & CC_RGBINIT) {
    colour =
        tb::RGBColor{tb::To16Bit(GetRValue(cc->rgbResult)), tb::To16Bit(GetGValue(cc->rgbResult)),
                     tb::To16Bit(GetBValue(cc->rgbResult))};
  }
  tb::CustomColours custom{};
  if (cc->lpCustColors) {
    for (std::size_t i = 0; i < 16; ++i) {
      const COLORREF c = cc->lpCustColors[i];
      custom[i] = tb::RGBColor{tb::To16Bit(GetRValue(c)), tb::To16Bit(GetGValue(c)),
                               tb::To16Bit(GetBValue(c))};
    }
  }
  if ((cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook) {
    cc->lpfnHook(nullptr, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(cc));
  }
  const bool ok = tb::RunColourPicker("", &colour, cc->lpCustColors ? &custom : nullptr);
  if (cc->lpCustColors) {
    for (std::size_t i = 0; i < 16; ++i) {
      cc->lpCustColors[i] =
          RGB(tb::To8Bit(custom[i].red), tb::To8Bit(custom[i].green), tb::To8Bit(custom[i].blue));
    }
  }
  if (!ok) return FALSE;
  cc->rgbResult = RGB(tb::To8Bit(colour.red), tb::To8Bit(colour.green), tb::To8Bit(colour.blue));
  return TRUE;
}

}  // namespace w32

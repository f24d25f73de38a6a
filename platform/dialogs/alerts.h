// Alerts: a dialog from an 'ALRT' resource and its 'DITL', run modally until
// an enabled item is hit. The alert's first stage (the low four bits of its
// stages word) says which button is the default (bit 3 clear: item 1, set:
// item 2), whether the alert is drawn (bit 2) and how many beeps come first
// (bits 0-1). The other of items 1 and 2, when it is a button, is the cancel
// button. Static texts take the ParamText parameters, each at its first
// "^n" only, and every alert empties the parameters afterwards, shown or not.
#pragma once

#include <cstdint>

#include "platform/dialogs/dialogs.h"

namespace tb {

// Each answers the item hit, or -1 when the alert is not drawn or its
// resources are missing (ResError then -192).
std::int16_t Alert(std::int16_t alertID, const ModalFilterProc& filter = nullptr);
std::int16_t StopAlert(std::int16_t alertID, const ModalFilterProc& filter = nullptr);
std::int16_t NoteAlert(std::int16_t alertID, const ModalFilterProc& filter = nullptr);
std::int16_t CautionAlert(std::int16_t alertID, const ModalFilterProc& filter = nullptr);

// The items of the stage word.
struct AlertStage {
  std::int16_t defaultItem;
  std::int16_t cancelItem;
  bool drawn;
  int beeps;
};
AlertStage AlertFirstStage(std::uint16_t stages);

}  // namespace tb

/*
 * Flips a one-byte flag, or leaves the change wholly to the installed procedure; a null flag is
 * ignored.
 */
#include "document/display_flag_toggle.h"

#include <utility>

namespace {

DocumentFlagToggleProc gToggle = nullptr;

}  // namespace

DocumentFlagToggleProc SetDocumentFlagToggleProc(DocumentFlagToggleProc proc) {
  return std::exchange(gToggle, proc);
}

void ToggleDisplayFlag(std::uint8_t* flag) {
  if (!flag) return;
  if (gToggle) {
    gToggle(flag);
  } else {
    *flag = *flag ? 0 : 1;
  }
}

// The state of one toolkit run, shared by the toolkit's files: whether it
// started, the last error, the progress hooks and the defaults and code-page
// table read from "adinit.dat".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadkit/toolkit.h"

namespace cad::kit {

struct CodePage {
  std::string dwgName;    // "ANSI_1252"
  std::string iconvName;  // "CP1252"
  bool multiByte = false;
};

struct State {
  bool started = false;
  std::int16_t lastError = kKitNoError;
  std::string lastDetail;
  KitHooks hooks;
  bool dxfReader = false, dwgReader = false, loadEntities = true;
  std::vector<CodePage> codePages;
  std::string defaultFontFile = "txt";
  std::vector<RawGroup> dimDefaults;  // STANDARD dimension style variables
  SaveLosses lastSaveLosses;
};

State& Get();

// Reports a DXF reading position (0 to 100) through the step hook.
void ReportDxfProgress(std::int32_t position);

// Releases the code-page converters.
void CloseCodePages();

// Adds a record of a named table (line types, layers, text styles,
// dimension styles, applications) whose name, not empty, the caller found
// free: as DwgAddLayer and the like without their search through the
// table, for a reader that keeps an index of the names itself.
template <class T>
bool AddRecordOfFreeName(Drawing& d, std::vector<T>& table, const T& rec);

}  // namespace cad::kit

// The per-tool record of the stored tool settings: signature, element
// counter and the length of the tool's own settings.
#include <string>

#include "document/element_kind.h"
#include "document/stream_fields.h"

// The order must match ReadToolSettingsHeader. The base tool has no settings of its own, so it
// writes a length of 0.
void TTool::WriteToolSettings(std::int16_t file) {
  stream_fields::Write<std::uint32_t>(file, settingsSignature);
  stream_fields::Write<std::int32_t>(file, elementCounter);
  stream_fields::Write<std::int32_t>(file, 0);
}

bool TTool::ReadToolSettingsHeader(std::int16_t file, std::int32_t& ownLength) {
  const std::uint32_t signature = stream_fields::Read<std::uint32_t>(file);
  const std::int32_t counter = stream_fields::Read<std::int32_t>(file);
  ownLength = stream_fields::Read<std::int32_t>(file);
  elementCounter = counter;
  settingsMismatch = signature != settingsSignature ? 1 : 0;
  // True means the signatures differ, not that reading succeeded; the counter has been taken over
  // in either case.
  return settingsMismatch != 0;
}

void TTool::ReadToolSettings(std::int16_t file) {
  std::int32_t ownLength = 0;
  ReadToolSettingsHeader(file, ownLength);
  // This base reader cannot interpret or skip further bytes, so a nonzero length is reported as
  // damage.
  if (ownLength != 0) {
    stream_fields::Damaged("tool settings of kind " + std::to_string(kind) + ": own length " +
                           std::to_string(ownLength));
  }
}

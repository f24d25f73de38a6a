/*
 * Gives the angular dimension tool its point counts and reads past its stored settings, so that
 * whatever follows them in the stream is read from the right place.
 */
#include "dimensions/dimension_kinds.h"

#include <string>

#include "document/stream_fields.h"

ORB_FW_DEFINE_CLASS(TAngDimTool, TPCArcTool)

namespace {

// Own settings of a kind whose own class comes later: checked against the
// data and skipped.
void SkipOwnSettings(TTool& tool, std::int16_t file) {
  std::int32_t ownLength = 0;
  tool.ReadToolSettingsHeader(file, ownLength);
  const std::int64_t left = stream_fields::BytesLeft();
  // A negative count of bytes left switches off the upper check; a negative length is still
  // reported.
  if (ownLength < 0 || (left >= 0 && ownLength > left)) {
    stream_fields::Damaged("tool settings of kind " + std::to_string(tool.kind) + ": own length " +
                           std::to_string(ownLength));
  }
  std::uint8_t scratch[256];
  // A length of 600 is consumed as 256, 256 and 88 bytes.
  while (ownLength > 0) {
    const std::int32_t n = ownLength < 256 ? ownLength : 256;
    stream_fields::ReadRaw(file, scratch, n);
    ownLength -= n;
  }
}

}  // namespace

void TAngDimTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 5;
  minimumPoints = 3;
  completionCode = 3;
}
void TAngDimTool::ReadToolSettings(std::int16_t file) { SkipOwnSettings(*this, file); }

// Tool settings kept as one fixed-size block after the common record: the
// signature, the element counter, the block's length and the block. A block
// of another length (a later or damaged version) is read past and dropped,
// so the drawing still opens with the defaults; a length beyond the data
// is damage.
#pragma once

#include <cstdint>
#include <string>

#include "document/element_kind.h"
#include "document/stream_fields.h"

inline void WriteFixedToolSettings(TTool& tool, std::int16_t file, const void* block,
                                   std::int32_t size) {
  stream_fields::Write<std::uint32_t>(file, tool.settingsSignature);
  stream_fields::Write<std::int32_t>(file, tool.elementCounter);
  stream_fields::Write<std::int32_t>(file, size);
  stream_fields::WriteRaw(file, block, size);
}

// True when a block of `size` bytes was read into `out`; false when a block
// of another length was dropped.
inline bool ReadFixedToolSettings(TTool& tool, std::int16_t file, void* out, std::int32_t size) {
  std::int32_t length = 0;
  tool.ReadToolSettingsHeader(file, length);
  const std::int64_t left = stream_fields::BytesLeft();
  if (length < 0 || (left >= 0 && length > left)) {
    stream_fields::Damaged("tool settings of kind " + std::to_string(tool.kind) + ": own length " +
                           std::to_string(length));
  }
  if (length == size) {
    stream_fields::ReadRaw(file, out, length);
    return true;
  }
  std::uint8_t scratch[256];
  while (length > 0) {
    const std::int32_t n = length < 256 ? length : 256;
    stream_fields::ReadRaw(file, scratch, n);
    length -= n;
  }
  return false;
}

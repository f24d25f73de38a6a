// The tool-handler section of a drawing file: the settings block, the tool
// count and one settings record per tool.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/element_kind.h"
#include "document/stream_fields.h"
#include "platform/text/byte_order.h"

namespace {

constexpr std::int32_t kBlockSize = sizeof(ToolSettingsBlock);

// The block as bytes (its first 204 bytes are the stored form).
std::uint8_t* Bytes(ToolSettingsBlock& b) { return reinterpret_cast<std::uint8_t*>(&b); }

void Swap2(std::uint8_t* p) { std::swap(p[0], p[1]); }
void Swap4(std::uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
void Swap8(std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) std::swap(p[i], p[7 - i]);
}

// Reverses the stored numbers of a block in place. The tag, the one-byte
// fields and the padding stay as they are.
void SwapBlockBytes(std::uint8_t* b) {
  for (int off = 4; off < 16; off += 2) Swap2(b + off);  // pen, fill pattern
  Swap4(b + 16);                                         // mapping kind
  for (int off : {22, 30, 38, 46, 54}) Swap8(b + off);
  Swap2(b + 62);  // texture mode
  for (int colour : {64, 70, 86}) {
    for (int i = 0; i < 3; ++i) Swap2(b + colour + 2 * i);
  }
  Swap4(b + 76);  // text size
  Swap2(b + 80);  // font
  Swap2(b + 84);  // justification
  Swap2(b + 92);  // 3D mode
  Swap8(b + 94);
  Swap8(b + 102);
  Swap2(b + 112);
  for (int off : {114, 122, 130, 142, 150, 158}) Swap8(b + off);
  Swap2(b + 166);
  Swap4(b + 168);  // chamfer kind
  for (int off : {172, 180, 188, 196}) Swap8(b + off);
}

void Skip(std::int16_t file, std::int64_t count) {
  std::uint8_t scratch[256];
  while (count > 0) {
    const std::int32_t n = count < 256 ? std::int32_t(count) : 256;
    stream_fields::ReadRaw(file, scratch, n);
    count -= n;
  }
}

void CheckLength(std::int64_t length, const std::string& what) {
  const std::int64_t left = stream_fields::BytesLeft();
  if (length < 0 || (left >= 0 && length > left)) {
    stream_fields::Damaged("tool settings: " + what + " " + std::to_string(length));
  }
}

}  // namespace

void TToolHandler::SwapSettingsBlock() { SwapBlockBytes(Bytes(SettingsBlockOf(*this))); }

void TToolHandler::Write(std::int16_t file) {
  stream_fields::Write<std::int32_t>(file, kBlockSize);
  stream_fields::WriteRaw(file, &SettingsBlockOf(*this), kBlockSize);
  stream_fields::Write<std::int16_t>(file, toolCount);
  for (std::int16_t k = 1; k < toolCount; ++k) {
    if (tools[k]) tools[k]->WriteToolSettings(file);
  }
}

void TToolHandler::Read(std::int16_t file) {
  // What is read goes into copies first: a refused section changes nothing.
  const ToolSettingsBlock before = SettingsBlockOf(*this);
  std::vector<std::int32_t> counters(std::size_t(toolCount), 0);
  std::vector<std::int16_t> mismatches(std::size_t(toolCount), 0);
  for (std::int16_t k = 0; k < toolCount; ++k) {
    if (!tools[k]) continue;
    counters[std::size_t(k)] = tools[k]->elementCounter;
    mismatches[std::size_t(k)] = tools[k]->settingsMismatch;
  }
  tb::OnFailure restore([&] {
    SettingsBlockOf(*this) = before;
    for (std::int16_t k = 0; k < toolCount; ++k) {
      if (!tools[k]) continue;
      tools[k]->elementCounter = counters[std::size_t(k)];
      tools[k]->settingsMismatch = mismatches[std::size_t(k)];
    }
  });
  const bool foreign = ForeignByteOrderFlag != 0;
  const std::int32_t length = stream_fields::Read<std::int32_t>(file);
  CheckLength(length, "block length");
  // A block of another length: at most 204 bytes are taken and the rest
  // skipped; a shorter block leaves the fields after it as they were. The
  // block is read in place (a failure puts the copy back); from the other
  // byte order its fields are reversed before and after, so the fields the
  // file leaves out keep their own values.
  const std::int32_t taken = length < kBlockSize ? length : kBlockSize;
  if (foreign) SwapSettingsBlock();
  stream_fields::ReadRaw(file, Bytes(SettingsBlockOf(*this)), taken);
  if (foreign) SwapSettingsBlock();
  Skip(file, std::int64_t(length) - taken);
  const std::int16_t count = stream_fields::Read<std::int16_t>(file);
  if (count < 0) stream_fields::Damaged("tool settings: tool count " + std::to_string(count));
  for (std::int16_t k = 1; k < count; ++k) {
    if (k < toolCount && tools[k]) {
      tools[k]->ReadToolSettings(file);
      continue;
    }
    // A tool this program does not have: its record is skipped by its
    // header.
    stream_fields::Read<std::uint32_t>(file);
    stream_fields::Read<std::int32_t>(file);
    const std::int32_t own = stream_fields::Read<std::int32_t>(file);
    CheckLength(own, "own length of kind " + std::to_string(k) + ":");
    Skip(file, own);
  }
  restore.Disarm();
}

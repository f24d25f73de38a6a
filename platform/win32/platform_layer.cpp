/*
 * Holds the platform layer's settings in one process-wide state object, reached through S(). A
 * window style travels in two steps: a record is stored, and option 53 set to 1 arms it;
 * TakeNextWindowStyle then hands it out and disarms it. The block and record pointers handed out
 * point into that state, so they last only until the value is reset.
 */
#include "platform/win32/platform_layer.h"

#include <map>
#include <optional>
#include <utility>

namespace w32 {
namespace {

struct LayerState {
  std::optional<PlatformInitBlock> block;
  std::uint32_t words[2] = {0, 0};
  std::map<int, std::int32_t> options;
  std::optional<NextWindowStyleRecord> nextStyle;
  std::vector<std::uint16_t> values;
};

LayerState& S() {
  static LayerState s;
  return s;
}

}  // namespace

void InitializePlatformLayer(const PlatformInitBlock& block) { S().block = block; }

const PlatformInitBlock* PlatformLayerBlock() { return S().block ? &*S().block : nullptr; }

void ShutDownPlatformLayer() { S().block.reset(); }

std::uint32_t GetPlatformOptionWord(int index) {
  return index == 0 || index == 1 ? S().words[index] : 0;
}

void SetPlatformOptionWord(int index, std::uint32_t value) {
  if (index == 0 || index == 1) S().words[index] = value;
}

std::int32_t GetPlatformOption(int number) {
  auto it = S().options.find(number);
  return it == S().options.end() ? 0 : it->second;
}

std::int32_t SetPlatformOption(int number, std::int32_t value) {
  // operator[] creates a missing option as 0, so the first set of a number answers 0, just as
  // GetPlatformOption does for a number not set.
  return std::exchange(S().options[number], value);
}

void SetPlatformValues(const std::uint16_t* values, int count) {
  // A null pointer or a count of 0 or less makes an empty range, which clears the values kept
  // before.
  S().values.assign(values, values + (values && count > 0 ? count : 0));
}

std::vector<std::uint16_t> GetPlatformValues() { return S().values; }

void SetNextWindowStyle(const NextWindowStyleRecord& record) {
  S().nextStyle = record;
  S().options[86] = 1;
}

const NextWindowStyleRecord* GetNextWindowStyle() {
  return S().nextStyle ? &*S().nextStyle : nullptr;
}

namespace {

void SetNextStyle(std::uint32_t style, std::uint32_t exStyle, bool nonModal, bool resizable,
                  bool useForNext) {
  NextWindowStyleRecord record{};
  record.style = style;
  record.exStyle = exStyle;
  record.nonModal = nonModal ? 1 : 0;
  record.resizable = resizable ? 1 : 0;
  SetNextWindowStyle(record);
  if (useForNext) SetPlatformOption(53, 1);
}

}  // namespace

void UseToolBarWindowStyle() { SetNextStyle(0x40000100, 0x8, true, false, true); }

void UseFloatingWindowStyle(bool closeBox, bool resizable) {
  std::uint32_t style = 0x80C00000;
  if (closeBox) style |= 0x80000;
  // With both flags the style is 0x80C00000 | 0x80000 | 0x40100 = 0x80CC0100.
  if (resizable) style |= 0x40100;
  SetNextStyle(style, 0x188, true, resizable, true);
}

void UseModalWindowStyle() { SetNextStyle(0x80C00000, 0x8, false, false, true); }

void UsePopupBorderStyle() { SetNextStyle(0x80800000, 0x8, true, false, false); }

const NextWindowStyleRecord* TakeNextWindowStyle() {
  // The record stays stored after it is taken; only option 53 falls, so a second call answers null
  // until the option is 1 again.
  if (GetPlatformOption(53) != 1 || !S().nextStyle) return nullptr;
  S().options[53] = 0;
  return &*S().nextStyle;
}

void ResetPlatformLayer() { S() = LayerState{}; }

}  // namespace w32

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
  return std::exchange(S().options[number], value);
}

void SetNextWindowStyle(const NextWindowStyleRecord& record) {
  S().nextStyle = record;
  S().options[86] = 1;
}

const NextWindowStyleRecord* GetNextWindowStyle() {
  return S().nextStyle ? &*S().nextStyle : nullptr;
}

const NextWindowStyleRecord* TakeNextWindowStyle() {
  if (GetPlatformOption(53) != 1 || !S().nextStyle) return nullptr;
  S().options[53] = 0;
  return &*S().nextStyle;
}

void ResetPlatformLayer() { S() = LayerState{}; }

}  // namespace w32

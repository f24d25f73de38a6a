#include "platform/win32/platform_layer.h"

#include <map>
#include <optional>

namespace w32 {
namespace {

struct LayerState {
  std::optional<PlatformInitBlock> block;
  std::uint32_t words[2] = {0, 0};
  std::map<int, std::int32_t> options;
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

void SetPlatformOption(int number, std::int32_t value) { S().options[number] = value; }

void ResetPlatformLayer() { S() = LayerState{}; }

}  // namespace w32

#include "platform/dialogs/param_text.h"

#include <array>

namespace tb {
namespace {

std::array<std::string, 4>& Params() {
  static std::array<std::string, 4> params;
  return params;
}

}  // namespace

void ParamText(const Str255& p0, const Str255& p1, const Str255& p2, const Str255& p3) {
  Params() = {p0.Str(), p1.Str(), p2.Str(), p3.Str()};
}

std::string GetParamText(int index) {
  return index >= 0 && index < 4 ? Params()[static_cast<std::size_t>(index)] : std::string();
}

void ClearParamText() {
  for (auto& p : Params()) p.clear();
}

std::string SubstituteParams(std::string_view text) {
  std::string out(text.substr(0, 255));
  for (int i = 0; i < 4; ++i) {
    const std::string& p = Params()[static_cast<std::size_t>(i)];
    if (p.empty()) continue;
    const char marker[3] = {'^', static_cast<char>('0' + i), 0};
    std::size_t at = out.find(marker);
    if (at == std::string::npos) continue;
    out.replace(at, 2, p);
    if (out.size() > 255) out.resize(255);
  }
  return out;
}

}  // namespace tb

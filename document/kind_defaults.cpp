#include "document/kind_defaults.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr std::size_t kComparedNameLength = 63;

std::string ComparedName(const tb::Str255& name) {
  std::string s = name.Str().substr(0, kComparedNameLength);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool SameFileSpecification(const tb::FSSpec& a, const tb::FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID &&
         ComparedName(a.name) == ComparedName(b.name);
}

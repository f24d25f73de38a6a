#include "document/kind_defaults.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/layout.h"
#include "document/element_kind.h"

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

void TTool::IntersectWithGivenLine(tb::Handle, const RealPair&, const RealPair&, RealPair*,
                                   std::int16_t, std::int16_t& count) const {
  count = 0;
}

void TTool::GetFrameVectors(tb::Handle element, RealPair& origin, RealPair& firstAxis,
                            RealPair& secondAxis) const {
  const ElementRecord* e = ElementHeader(element);
  origin = e ? RealPair{e->minV, e->minH} : RealPair{0, 0};
  firstAxis = {0, 1};
  secondAxis = {1, 0};
}

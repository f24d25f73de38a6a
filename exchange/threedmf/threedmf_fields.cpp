#include "exchange/threedmf/threedmf_fields.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The value of an enumeration or boolean word; words not known count 0.
std::uint32_t WordValue(std::string_view w) {
  static constexpr struct {
    const char* name;
    std::uint32_t value;
  } kWords[] = {{"true", 1},
                {"false", 0},
                {"exclude", 1},
                {"include", 0},
                {"none", 0},
                {"both", 0},
                {"remove", 1},
                {"flip", 2},
                {"filled", 0},
                {"edges", 1},
                {"points", 2},
                {"empty", 3},
                {"vertex", 1},
                {"pixel", 2},
                {"on", 1},
                {"off", 0},
                {"inversedistance", 1},
                {"inversedistancesquared", 2}};
  for (const auto& k : kWords) {
    if (EqualNoCase(w, k.name)) return k.value;
  }
  return 0;
}

bool ParseNumber(std::string_view w, double& out) {
  if (w.empty()) return false;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    std::uint64_t v = 0;
    auto r = std::from_chars(w.data() + 2, w.data() + w.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
    out = double(v);
    return true;
  }
  const char* first = w.data();
  const char* last = w.data() + w.size();
  if (*first == '+') ++first;
  auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last;
}

}  // namespace

Q3Fields::Q3Fields(const Q3FileObjects& file, const Q3Node& node)
    : file_(file), pos_(node.first), end_(node.first + node.count) {}

std::uint32_t Q3Fields::IndexBytes(std::uint32_t count) {
  if (count == 0 || count - 1 < 0xFF) return 1;
  if (count - 1 < 0xFFFF) return 2;
  return 4;
}

bool Q3Fields::Fits(std::uint64_t n, std::uint32_t bytes, std::uint32_t words) const {
  const std::uint64_t left = end_ > pos_ ? end_ - pos_ : 0;
  const std::uint64_t per = file_.text ? words : bytes;
  if (per == 0) return true;
  return n <= left / per;
}

bool Q3Fields::Word(std::string_view& w) {
  if (pos_ >= end_ || pos_ >= file_.words.size()) return false;
  w = file_.words[pos_++];
  return true;
}

bool Q3Fields::U32(std::uint32_t& v) {
  if (!file_.text) {
    if (end_ - pos_ < 4 || pos_ >= end_) return false;
    const std::uint8_t* p = file_.bytes.data() + pos_;
    v = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    pos_ += 4;
    return true;
  }
  std::string_view w;
  if (!Word(w)) return false;
  // Counts and indices are mostly plain whole numbers.
  std::uint32_t whole = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), whole);
  if (r.ec == std::errc() && r.ptr == w.data() + w.size()) {
    v = whole;
    return true;
  }
  double d = 0;
  if (ParseNumber(w, d)) {
    // A number outside the 32-bit range is no count or index of any file.
    if (!(d >= -2147483648.0 && d <= 4294967295.0)) return false;
    v = d < 0 ? std::uint32_t(std::int32_t(d)) : std::uint32_t(d);
    return true;
  }
  if (w == "(" || w == ")") return false;
  // An enumeration or a set of flags "A | B | C".
  v = WordValue(w);
  while (pos_ + 1 < end_ && file_.words[pos_] == "|") {
    v |= WordValue(file_.words[pos_ + 1]);
    pos_ += 2;
  }
  return true;
}

bool Q3Fields::I32(std::int32_t& v) {
  std::uint32_t u = 0;
  if (!U32(u)) return false;
  v = std::int32_t(u);
  return true;
}

bool Q3Fields::F32(float& v) {
  if (!file_.text) {
    std::uint32_t u = 0;
    if (!U32(u)) return false;
    v = std::bit_cast<float>(u);
    return std::isfinite(v);
  }
  std::string_view w;
  double d = 0;
  // Coordinates beyond the single-precision range, infinities and NaNs are
  // not readable values.
  if (!Word(w) || !ParseNumber(w, d) || !(std::fabs(d) <= double(FLT_MAX))) return false;
  v = float(d);
  return true;
}

bool Q3Fields::Index(std::uint32_t count, std::uint32_t& v) {
  if (file_.text) return U32(v);
  const std::uint32_t n = IndexBytes(count);
  if (pos_ >= end_ || end_ - pos_ < n) return false;
  const std::uint8_t* p = file_.bytes.data() + pos_;
  v = 0;
  for (std::uint32_t i = 0; i < n; ++i) v = v << 8 | p[i];
  pos_ += n;
  return true;
}

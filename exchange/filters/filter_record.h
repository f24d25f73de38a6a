// A view of one element record of the filter engine's stream: the 16-byte
// header (element id, parameter length, 8 reserved bytes) and the
// parameters after it. Every read is bounded by the parameter length: a
// field that does not lie wholly inside the parameters is absent (the
// readers answer false), so a record too short for its element is dropped
// by the step that reads it and never read past its end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "filters/filter_abi.h"

// Element id of class c and code n.
constexpr std::uint32_t FilterElementId(std::uint32_t c, std::uint32_t n) { return c * 256 + n; }

// The engine point of a parameter list: x, y and the edge or figure flag.
struct FilterEnginePoint {
  double x = 0;
  double y = 0;
  std::int16_t flag = 0;
};

class FilterElementView {
 public:
  FilterElementView() = default;
  // `record` points at the header; the parameters follow it.
  explicit FilterElementView(const void* record) {
    if (!record) return;
    std::memcpy(&header_, record, sizeof header_);
    params_ = static_cast<const std::uint8_t*>(record) + sizeof header_;
  }
  bool Present() const { return params_ != nullptr; }
  std::uint32_t Id() const { return header_.id; }
  std::uint32_t Length() const { return header_.length; }
  const std::uint8_t* Parameters() const { return params_; }
  // True when `size` bytes from `offset` lie inside the parameters.
  bool Holds(std::uint32_t offset, std::uint32_t size) const {
    return params_ && offset <= header_.length && size <= header_.length - offset;
  }
  template <class T>
  bool Read(std::uint32_t offset, T* out) const {
    if (!Holds(offset, sizeof(T))) return false;
    std::memcpy(out, params_ + offset, sizeof(T));
    return true;
  }
  bool Point(std::uint32_t offset, FilterEnginePoint* out) const {
    FilterPoint p;
    if (!Read(offset, &p)) return false;
    *out = FilterEnginePoint{p.x, p.y, p.flag};
    return true;
  }
  // The number of whole 24-byte points in the parameters.
  std::uint32_t PointCount() const { return header_.length / sizeof(FilterPoint); }
  // A string of an i32 length at `offset` and its characters after it; a
  // length beyond the parameters is cut to the bytes the record holds, a
  // negative one is empty.
  bool String(std::uint32_t offset, std::string* out) const {
    std::int32_t n = 0;
    if (!Read(offset, &n)) return false;
    const std::uint32_t from = offset + 4;
    const std::uint32_t room = header_.length - from;
    const std::uint32_t take = n <= 0 ? 0u : std::min<std::uint32_t>(std::uint32_t(n), room);
    out->assign(reinterpret_cast<const char*>(params_ + from), take);
    return true;
  }

 private:
  FilterElementHeader header_{};
  const std::uint8_t* params_ = nullptr;
};

// Q3Fields: reads the fields of one 3DMF object in order, from its binary
// bytes (big-endian; booleans and enumerations as 32-bit values) or its text
// words (numbers, True/False, enumeration names, flags joined by "|").
// Every read answers false once the object's data is used up; `Fits` tells
// beforehand whether a count of items of a given size can still be there,
// so that no count read from a file allocates more than the file holds.
#pragma once

#include <cstdint>

#include "exchange/threedmf/threedmf_file.h"

struct Q3Point {
  float x = 0, y = 0, z = 0;
};

class Q3Fields {
 public:
  Q3Fields(const Q3FileObjects& file, const Q3Node& node);

  bool U32(std::uint32_t& v);
  bool I32(std::int32_t& v);
  bool F32(float& v);
  bool Point(Q3Point& p) { return F32(p.x) && F32(p.y) && F32(p.z); }
  // A vertex index of a list of `count` items: one byte when count - 1 fits
  // below 0xFF, two when it fits below 0xFFFF, else four (binary form).
  bool Index(std::uint32_t count, std::uint32_t& v);
  // True when `n` more items of `bytes` bytes (binary) or `words` words
  // (text) are left.
  bool Fits(std::uint64_t n, std::uint32_t bytes, std::uint32_t words) const;
  static std::uint32_t IndexBytes(std::uint32_t count);
  bool AtEnd() const { return pos_ >= end_; }

 private:
  bool Word(std::string_view& w);
  const Q3FileObjects& file_;
  std::uint32_t pos_;
  std::uint32_t end_;
};

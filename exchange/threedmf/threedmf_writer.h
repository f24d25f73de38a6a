// Q3BinaryWriter: builds a binary 3DMF file (big-endian, normal mode, no
// table of contents) in memory. Objects are opened with Begin and closed
// with End, which writes their size (padded to 4 bytes); containers and
// groups are objects holding objects. Finish answers the whole file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "exchange/threedmf/threedmf_fields.h"

class Q3BinaryWriter {
 public:
  // With `header`, the file's header first; without, a run of objects to
  // be placed inside another writer's file (Bytes).
  explicit Q3BinaryWriter(bool header = true);

  void Begin(std::uint32_t type);
  void End();
  // An object without data.
  void Empty(std::uint32_t type) {
    Begin(type);
    End();
  }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F32(float v);
  void Point(const Q3Point& p) {
    F32(p.x);
    F32(p.y);
    F32(p.z);
  }
  // A vertex index of a list of `count` items (see Q3Fields::Index).
  void Index(std::uint32_t count, std::uint32_t v);
  void Bytes(std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& Finish();
  const std::vector<std::uint8_t>& Data() const { return out_; }
  // Room for `bytes` more, growing geometrically (repeated calls stay
  // linear overall).
  void Reserve(std::size_t bytes) {
    const std::size_t needed = out_.size() + bytes;
    if (needed > out_.capacity()) out_.reserve(std::max(needed, 2 * out_.capacity()));
  }

 private:
  std::vector<std::uint8_t> out_;
  std::vector<std::size_t> open_;
};

// The drawing layer's working form of a region: horizontal bands, each a run
// of scan lines with the same sorted, disjoint spans. Every region operation
// and every shape the layer fills goes through this form; regions in blocks
// are encoded from it and decoded into it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/quickdraw/qd_types.h"

namespace tb {

struct RegionBand {
  std::int32_t top = 0;
  std::int32_t bottom = 0;       // exclusive
  std::vector<std::int32_t> xs;  // l0, r0, l1, r1 ... strictly increasing
  bool operator==(const RegionBand&) const = default;
};

class RegionShape {
 public:
  enum class Op { kUnion, kSect, kDiff, kXor };

  RegionShape() = default;
  static RegionShape FromRect(const Rect& r);
  static RegionShape FromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom);
  // Builds a shape from one span list per scan line starting at `top`
  // (each list sorted l, r pairs; empty lists allowed).
  static RegionShape FromRows(std::int32_t top, const std::vector<std::vector<std::int32_t>>& rows);

  // Decodes a region block; nullopt when the block is damaged.
  static std::optional<RegionShape> FromHandle(RgnHandle rgn);
  // Decodes a region record of `size` bytes; nullopt when damaged.
  static std::optional<RegionShape> FromBytes(const std::uint8_t* data, std::int32_t size);
  // Encodes into the block (resizing it). Answers 0, rgnTooBigErr (the block
  // is then set empty) or -108.
  std::int16_t ToHandle(RgnHandle rgn) const;
  // The encoded size in bytes (10 for empty or rectangular).
  std::int32_t EncodedSize() const;

  static RegionShape Combine(const RegionShape& a, const RegionShape& b, Op op);
  RegionShape Offset(std::int32_t dh, std::int32_t dv) const;
  // Erodes (positive) or dilates (negative) by dh / dv on every side.
  RegionShape Inset(std::int32_t dh, std::int32_t dv) const;

  bool Empty() const { return bands_.empty(); }
  bool IsRect() const { return bands_.size() == 1 && bands_[0].xs.size() == 2; }
  bool Contains(std::int32_t h, std::int32_t v) const;
  bool Meets(const Rect& r) const;
  // Bounding box in 32-bit coordinates: left, top, right, bottom.
  void Bounds(std::int32_t* left, std::int32_t* top, std::int32_t* right,
              std::int32_t* bottom) const;
  Rect BoundsRect() const;  // clamped to 16 bits
  const std::vector<RegionBand>& Bands() const { return bands_; }
  bool operator==(const RegionShape&) const = default;

  // Appends a band below the existing ones (top >= last bottom), merging it
  // with the last band when their spans are equal and they touch.
  void AppendBand(std::int32_t top, std::int32_t bottom, std::vector<std::int32_t> xs);

 private:
  std::vector<RegionBand> bands_;
};

}  // namespace tb

/*
 * Converts element records between flat byte blocks and the kernel's shapes. The readers derive
 * the expected block size from the stored counts and compare it with the real one before copying
 * vertices; the writers size the block from the shape and fill in the count and bounds afresh.
 */
#include "geometry/polyline_record.h"

#include <cstring>

namespace {

// Copies the bytes, so the address needs no alignment; the caller has checked that both lie inside
// the block.
std::int16_t ReadI16(std::span<const std::uint8_t> b, std::size_t at) {
  std::int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

void WriteI16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v) {
  std::memcpy(b.data() + at, &v, 2);
}

void WriteBounds(std::vector<std::uint8_t>& b, const std::vector<Point2DRecord>& vertices) {
  const RealRect r = VertexBounds(vertices.data(), std::int32_t(vertices.size()));
  std::memcpy(b.data() + 4, &r, sizeof r);
}

}  // namespace

bool ReadPolylineRecord(std::span<const std::uint8_t> block, PolygonShape& out) {
  if (block.size() < kVertexesOffset + 2) return false;
  const std::int16_t n = ReadI16(block, kPointCountOffset);
  if (n < 2) return false;
  // With n = 4 the table starts at 110 + 72 = 182, and one figure makes the block 182 + 2 + 4 =
  // 188 bytes.
  const std::size_t tableAt = kVertexesOffset + kVertexSize * std::size_t(n);
  if (block.size() < tableAt + 2) return false;
  const std::int16_t m = ReadI16(block, tableAt);
  if (m < 0 || block.size() != tableAt + 2 + 4 * std::size_t(m)) return false;
  PolygonShape shape;
  std::int32_t next = 1;
  for (std::int16_t f = 0; f < m; ++f) {
    const std::int16_t first = ReadI16(block, tableAt + 2 + 4 * std::size_t(f));
    const std::int16_t last = ReadI16(block, tableAt + 4 + 4 * std::size_t(f));
    // Figures may leave vertices out between them but not share any: after 1..3, `next` is 4, so a
    // figure 3..6 is refused.
    if (first < next || last < first || last > n) return false;
    shape.figures.push_back({first, last});
    next = last + 1;
  }
  // Filled only after all checks, in a local shape, so a refusal leaves `out` as it was.
  std::memcpy(shape.header.data(), block.data(), kVertexesOffset);
  shape.vertices.resize(std::size_t(n));
  std::memcpy(shape.vertices.data(), block.data() + kVertexesOffset, kVertexSize * std::size_t(n));
  out = std::move(shape);
  return true;
}

std::vector<std::uint8_t> WritePolylineRecord(const PolygonShape& shape) {
  const std::size_t n = shape.vertices.size(), m = shape.figures.size();
  std::vector<std::uint8_t> b(kVertexesOffset + kVertexSize * n + 2 + 4 * m);
  std::memcpy(b.data(), shape.header.data(), kVertexesOffset);
  // Count and bounds go in after the header copy, which would otherwise overwrite them. Both
  // counts must fit in 16 bits.
  WriteI16(b, kPointCountOffset, std::int16_t(n));
  WriteBounds(b, shape.vertices);
  std::memcpy(b.data() + kVertexesOffset, shape.vertices.data(), kVertexSize * n);
  const std::size_t tableAt = kVertexesOffset + kVertexSize * n;
  WriteI16(b, tableAt, std::int16_t(m));
  for (std::size_t f = 0; f < m; ++f) {
    WriteI16(b, tableAt + 2 + 4 * f, shape.figures[f].first);
    WriteI16(b, tableAt + 4 + 4 * f, shape.figures[f].last);
  }
  return b;
}

bool ReadSegmentRecord(std::span<const std::uint8_t> block, SegmentElement& out) {
  if (block.size() < kVertexesOffset) return false;
  // Counts vertices, two to a segment; zero is accepted and gives an empty element.
  const std::int16_t k = ReadI16(block, kPointCountOffset);
  if (k < 0 || k % 2 != 0 || block.size() != kVertexesOffset + kVertexSize * std::size_t(k))
    return false;
  out.vertices.resize(std::size_t(k));
  std::memcpy(out.vertices.data(), block.data() + kVertexesOffset, kVertexSize * std::size_t(k));
  return true;
}

std::vector<std::uint8_t> WriteSegmentRecord(const SegmentElement& segments) {
  const std::size_t k = segments.vertices.size();
  // The block starts zeroed, so header bytes other than the count and bounds stay zero. Three
  // segments give k = 6 and 218 bytes.
  std::vector<std::uint8_t> b(kVertexesOffset + kVertexSize * k);
  WriteI16(b, kPointCountOffset, std::int16_t(k));
  WriteBounds(b, segments.vertices);
  std::memcpy(b.data() + kVertexesOffset, segments.vertices.data(), kVertexSize * k);
  return b;
}

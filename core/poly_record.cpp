/*
 * Keeps a header and its points packed in one relocatable block and copies both in and out by
 * value. A point's address is worked out from the handle at each access, so no pointer is kept
 * across a call that may move the block. The header's count is separate from the room reserved:
 * storing a point does not raise it, so a caller sets it before asking for the bounds.
 */
#include "core/poly_record.h"

#include <cstring>

#include "core/layout.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"

namespace {

// For 3 points this gives 40 + 16 * 3 = 88 bytes.
tb::Size BlockSize(std::int32_t n) {
  return static_cast<tb::Size>(sizeof(PolyRecordHeader) + 16 * static_cast<std::size_t>(n));
}

// Valid only until the block moves, and the index is not checked: it must lie within the room
// reserved.
std::uint8_t* PointBytes(tb::Handle record, std::int32_t index) {
  return static_cast<std::uint8_t*>(tb::Deref(record)) + sizeof(PolyRecordHeader) + 16 * index;
}

}  // namespace

tb::Handle NewPolyRecordBlock(std::int32_t n) {
  // A negative n makes a block of the header alone; the cleared bytes read as a count of 0.
  tb::Handle h = tb::NewHandleClear(BlockSize(n < 0 ? 0 : n));
  if (!h) tb::Failure(tb::kMemFullErr, 0, "no memory for a polygon");
  return h;
}

void PolyRecordReserve(tb::Handle record, std::int32_t n) {
  // The block only grows, so asking for fewer points keeps the ones stored.
  if (tb::GetHandleSize(record) >= BlockSize(n)) return;
  tb::SetHandleSize(record, BlockSize(n));
  // The size is read back to learn whether the block really grew.
  if (tb::GetHandleSize(record) < BlockSize(n))
    tb::Failure(tb::kMemFullErr, 0, "no memory for a polygon");
}

PolyRecordHeader PolyRecordGetHeader(tb::Handle record) {
  PolyRecordHeader h;
  std::memcpy(&h, tb::Deref(record), sizeof h);
  return h;
}

void PolyRecordSetHeader(tb::Handle record, const PolyRecordHeader& header) {
  std::memcpy(tb::Deref(record), &header, sizeof header);
}

RealPair PolyRecordPointAt(tb::Handle record, std::int32_t index) {
  double p[2];
  std::memcpy(p, PointBytes(record, index), sizeof p);
  return {p[0], p[1]};
}

void PolyRecordSetPoint(tb::Handle record, std::int32_t index, const RealPair& point) {
  const double p[2] = {point.first, point.second};
  std::memcpy(PointBytes(record, index), p, sizeof p);
}

// The first point seeds all four bounds, so earlier ones have no influence; with a count of 0 the
// header goes back unchanged.
void PolyRecordComputeBounds(tb::Handle record) {
  PolyRecordHeader h = PolyRecordGetHeader(record);
  for (std::int32_t i = 0; i < h.count; ++i) {
    const RealPair p = PolyRecordPointAt(record, i);
    if (i == 0) {
      h.bounds = {p.first, p.second, p.first, p.second};
      continue;
    }
    if (p.first < h.bounds.minFirst) h.bounds.minFirst = p.first;
    if (p.first > h.bounds.maxFirst) h.bounds.maxFirst = p.first;
    if (p.second < h.bounds.minSecond) h.bounds.minSecond = p.second;
    if (p.second > h.bounds.maxSecond) h.bounds.maxSecond = p.second;
  }
  PolyRecordSetHeader(record, h);
}

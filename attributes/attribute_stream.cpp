#include "attributes/attribute_stream.h"

#include <algorithm>
#include <cstring>

#include "core/stream_stack.h"

namespace {

std::int16_t FileOf(const AttributeDocument* doc) { return doc ? doc->file : 0; }
bool Swapped(const AttributeDocument* doc) { return doc && doc->otherByteOrder; }

}  // namespace

void PutAttributeBytes(const AttributeDocument* doc, const void* data, std::int32_t count) {
  StreamWriteBytes(FileOf(doc), count, data);
}

void PutAttributeI16(const AttributeDocument* doc, std::int16_t value) {
  PutAttributeBytes(doc, &value, 2);
}

void PutAttributeI32(const AttributeDocument* doc, std::int32_t value) {
  PutAttributeBytes(doc, &value, 4);
}

void GetAttributeBytes(const AttributeDocument* doc, void* data, std::int32_t count) {
  StreamReadBytes(FileOf(doc), count, data);
}

std::int16_t GetAttributeI16(const AttributeDocument* doc) {
  std::int16_t v = 0;
  GetAttributeBytes(doc, &v, 2);
  return Swapped(doc) ? SwapI16(v) : v;
}

std::int32_t GetAttributeI32(const AttributeDocument* doc) {
  std::int32_t v = 0;
  GetAttributeBytes(doc, &v, 4);
  return Swapped(doc) ? SwapI32(v) : v;
}

std::uint32_t GetAttributeTag(const AttributeDocument* doc) {
  return static_cast<std::uint32_t>(GetAttributeI32(doc));
}

std::int64_t AttributeBytesLeft() {
  const StreamContext& c = StreamCurrentContext();
  if (c.mode != kStreamRead || c.length <= 0) return -1;
  return std::max<std::int64_t>(0, std::int64_t(c.length) - c.position);
}

bool AttributeCountFits(std::int64_t count, std::int64_t itemSize) {
  if (count < 0) return false;
  const std::int64_t left = AttributeBytesLeft();
  return left < 0 || count * itemSize <= left;
}

std::int16_t SwapI16(std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

std::int32_t SwapI32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) |
                                   (u << 24));
}

void SwapBytesInPlace(void* p, std::size_t width) {
  auto* b = static_cast<std::uint8_t*>(p);
  std::reverse(b, b + width);
}

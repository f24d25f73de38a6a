/*
 * Keeps an event's parameters in a map sorted by keyword and turns the whole event into big-endian
 * bytes and back. Flatten walks that map, so the order in which parameters were put does not
 * change the bytes. Unflatten reads the same layout through GetU32, fills a local event with
 * PutParam and moves it to the caller only after the last check.
 */
#include "platform/events/apple_events.h"

#include <algorithm>
#include <cstring>

namespace tb {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Moves the cursor only on success. The cursor must not be past the end on entry: the unsigned
// subtraction would wrap and let the read through.
bool GetU32(std::span<const std::uint8_t> bytes, std::size_t* at, std::uint32_t* v) {
  if (bytes.size() - *at < 4) return false;
  const std::uint8_t* p = bytes.data() + *at;
  *v = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
       std::uint32_t(p[3]);
  *at += 4;
  return true;
}

}  // namespace

std::int16_t AppleEvent::PutParam(AEKeyword keyword, DescType type, const void* data,
                                  std::size_t size) {
  if (size > kMaxAEParamSize) return errAEParamTooLarge;
  // Replacing a stored keyword still works at 64 parameters, since the count does not grow; a 65th
  // keyword is refused.
  if (!params_.count(keyword) && params_.size() >= kMaxAEParamCount) return errAEParamTooLarge;
  Param p;
  p.type = type;
  // With size 0 the data pointer is not read, so it may be null; the parameter is stored empty but
  // present.
  if (size) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    p.data.assign(b, b + size);
  }
  params_[keyword] = std::move(p);
  return 0;
}

std::int16_t AppleEvent::GetParamSize(AEKeyword keyword, DescType* type, std::size_t* size) const {
  auto it = params_.find(keyword);
  if (it == params_.end()) return errAEDescNotFound;
  if (type) *type = it->second.type;
  if (size) *size = it->second.data.size();
  return 0;
}

std::int16_t AppleEvent::GetParamPtr(AEKeyword keyword, DescType desiredType, void* out,
                                     std::size_t maxSize, std::size_t* actualSize) const {
  auto it = params_.find(keyword);
  if (it == params_.end()) return errAEDescNotFound;
  if (desiredType != typeWildCard && desiredType != it->second.type) return errAECoercionFail;
  // A short buffer is no error: with 10 bytes stored and maxSize 4, 4 are copied and actualSize
  // gets 10.
  const std::size_t n = std::min(maxSize, it->second.data.size());
  if (n) std::memcpy(out, it->second.data.data(), n);
  if (actualSize) *actualSize = it->second.data.size();
  return 0;
}

std::vector<std::uint8_t> AppleEvent::Flatten() const {
  std::vector<std::uint8_t> out;
  PutU32(out, eventClass_);
  PutU32(out, eventId_);
  PutU32(out, static_cast<std::uint32_t>(params_.size()));
  for (const auto& [keyword, p] : params_) {
    PutU32(out, keyword);
    PutU32(out, p.type);
    PutU32(out, static_cast<std::uint32_t>(p.data.size()));
    out.insert(out.end(), p.data.begin(), p.data.end());
  }
  return out;
}

std::int16_t AppleEvent::Unflatten(std::span<const std::uint8_t> bytes, AppleEvent* out) {
  std::size_t at = 0;
  std::uint32_t cls = 0, id = 0, count = 0;
  if (!GetU32(bytes, &at, &cls) || !GetU32(bytes, &at, &id) || !GetU32(bytes, &at, &count))
    return errAECorruptData;
  if (count > kMaxAEParamCount) return errAEParamTooLarge;
  AppleEvent event(cls, id);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t keyword = 0, type = 0, size = 0;
    if (!GetU32(bytes, &at, &keyword) || !GetU32(bytes, &at, &type) || !GetU32(bytes, &at, &size))
      return errAECorruptData;
    if (size > kMaxAEParamSize) return errAEParamTooLarge;
    if (bytes.size() - at < size) return errAECorruptData;
    // A keyword given twice is a damaged event, not a replacement.
    if (event.HasParam(keyword)) return errAECorruptData;
    // The count and size checks above cover both of PutParam's limits, so it cannot refuse here.
    event.PutParam(keyword, type, bytes.data() + at, size);
    at += size;
  }
  // Trailing bytes are refused: an event without parameters is exactly 12 bytes long.
  if (at != bytes.size()) return errAECorruptData;
  *out = std::move(event);
  return 0;
}

}  // namespace tb

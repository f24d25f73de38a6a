// A small model of inter-program events: an event has a class, an id and
// typed keyword parameters; a reply is an event of the same shape. Events
// come from outside only as flattened bytes, which are read with every size
// checked (a damaged or oversized event is refused whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace tb {

using AEKeyword = std::uint32_t;
using DescType = std::uint32_t;

// Result codes of parameter access and of event handling.
inline constexpr std::int16_t errAECoercionFail = -1700;       // the parameter has another type
inline constexpr std::int16_t errAEDescNotFound = -1701;       // no such parameter
inline constexpr std::int16_t errAECorruptData = -1702;        // damaged flattened event
inline constexpr std::int16_t errAEEventNotHandled = -1708;    // nobody handled the event
inline constexpr std::int16_t errAEParamTooLarge = -1705;      // a parameter over the size limit
inline constexpr std::int16_t errAENoUserInteraction = -1713;  // the user may not be asked now

// The type that accepts any parameter type.
inline constexpr DescType typeWildCard = 0x2A2A2A2A;  // '****'

// The largest parameter an event may carry (16 MB) and the most parameters.
inline constexpr std::size_t kMaxAEParamSize = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxAEParamCount = 64;

class AppleEvent {
 public:
  AppleEvent() = default;
  AppleEvent(std::uint32_t eventClass, std::uint32_t eventId)
      : eventClass_(eventClass), eventId_(eventId) {}

  std::uint32_t EventClass() const { return eventClass_; }
  std::uint32_t EventId() const { return eventId_; }

  // Stores (or replaces) a parameter. A parameter over kMaxAEParamSize, or a
  // new one past kMaxAEParamCount, answers errAEParamTooLarge and is not stored.
  std::int16_t PutParam(AEKeyword keyword, DescType type, const void* data, std::size_t size);
  bool HasParam(AEKeyword keyword) const { return params_.count(keyword) != 0; }
  // The type and size of a parameter; errAEDescNotFound when missing.
  std::int16_t GetParamSize(AEKeyword keyword, DescType* type, std::size_t* size) const;
  // Copies at most `maxSize` bytes of a parameter of type `desiredType`
  // (typeWildCard: any) into `out`; `actualSize` gets the parameter's whole
  // size. Missing: errAEDescNotFound; another type: errAECoercionFail.
  std::int16_t GetParamPtr(AEKeyword keyword, DescType desiredType, void* out, std::size_t maxSize,
                           std::size_t* actualSize) const;
  std::size_t ParamCount() const { return params_.size(); }

  // Flattened form (big-endian): u32 class, u32 id, u32 count, then per
  // parameter u32 keyword, u32 type, u32 size, the bytes.
  std::vector<std::uint8_t> Flatten() const;
  // Reads a flattened event; noErr, or errAECorruptData / errAEParamTooLarge
  // with `out` unchanged.
  static std::int16_t Unflatten(std::span<const std::uint8_t> bytes, AppleEvent* out);

 private:
  struct Param {
    DescType type = 0;
    std::vector<std::uint8_t> data;
  };
  std::uint32_t eventClass_ = 0;
  std::uint32_t eventId_ = 0;
  std::map<AEKeyword, Param> params_;
};

}  // namespace tb

// Byte-order flips of the record parts that many element kinds share, the
// flipper of the program's own resource types, and the precision scales that
// derive a length tolerance from the size of what is being worked on.
//
// A flip reverses the bytes of each listed field in place, exactly once, in
// the order listed. Texts and single bytes are never touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/resources/resource_flippers.h"

// Sizes of the parts the flips below touch.
inline constexpr std::size_t kElementHeaderSize = 110;
inline constexpr std::size_t kSpaceRecordFlipSize = 230;
inline constexpr std::size_t kCountedShortTripleEntrySize = 8;

void FlipThreeReals(void* p);
void FlipSixReals(void* p);
// A 16-bit count (flipped first, then used) and that many 8-byte entries,
// each with its first three 16-bit values flipped and its last two bytes
// left alone. Answers false, flipping nothing, when the block is too short
// for the count it holds.
bool FlipCountedShortTriples(std::span<std::uint8_t> block);
// A 16-bit value and the 32-bit value after it.
void FlipShortAndLong(void* p);

// The element record's common header (at least kElementHeaderSize bytes):
// the four bounds reals, the point count and the layer.
void FlipElementHeader(void* element);
// FlipElementHeader, then the pen record, the colour mode word and the pen
// and fill colours.
void FlipSpaceHeader(void* element);
// For the kind that holds a real where the header holds the pen record (at
// least kSpaceRecordFlipSize bytes): FlipElementHeader, that real, the two
// 16-bit values after it, the pen colour, the three 3D point records that
// follow (reals only) and the six reals after them.
void FlipSpaceRecord(void* element);

// Flips a resource of one of the program's own types loaded from a file of
// the other byte order. Answers false, when the data is too short for what
// it claims to hold; types it does not know are left alone, with the alert
// beep.
// `direction` says which order the data is in now: from the file's order to
// the host's (counts read after swapping) or back (counts read before).
bool FlipResourceLists(tb::FlipDirection direction, std::uint32_t resourceType,
                       std::span<std::uint8_t> data);

// Where diagnostic texts go; does nothing on this platform.
void DebugMessageHook(std::string_view text);

// 10^(round(log10(size)) − 9): a tolerance nine decimal orders below the size.
// A size of 0 (or not a number) gives the tolerance of a size of 1, 1e-9.
double PrecisionScaleOfPair(const double pair[2]);
double PrecisionScaleOfBox(const double box[4]);
double PrecisionScaleOfSegment(const double p[2], const double q[2]);

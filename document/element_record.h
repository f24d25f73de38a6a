// The element record: the 110-byte header every drawn element starts with,
// followed by the data of its kind (for point kinds, 18-byte vertices).
//
// The header is a file format: element streams write the block byte for
// byte, with the element kind in place of the tool reference. In memory the
// first word holds the object id of the element's tool and offset 40 the
// handle id of the extra-data block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/geometry_records.h"
#include "core/pen_record.h"
#include "platform/memory/memory.h"
#include "platform/memory/object_registry.h"
#include "platform/quickdraw/qd_types.h"

// Tells the selection census (see element_index.h) that an element was
// selected by a plain write of its flag, so that no one knows which.
void NoteUntrackedSelection();

// The selected flag of an element header: one byte, as stored. A plain
// assignment of a non-zero value is noted (NoteUntrackedSelection); the
// element kinds' own selection notes the element itself and sets the flag
// with SetNoted.
class SelectedFlag {
 public:
  constexpr SelectedFlag(std::uint8_t value = 0) : value_(value) {}
  SelectedFlag& operator=(std::uint8_t value) {
    if (value) NoteUntrackedSelection();
    value_ = value;
    return *this;
  }
  constexpr operator std::uint8_t() const { return value_; }
  void SetNoted(std::uint8_t value) { value_ = value; }

 private:
  std::uint8_t value_;
};
static_assert(sizeof(SelectedFlag) == 1);

#pragma pack(push, 2)

struct ElementRecord {
  // In memory: the object id of the element's TTool. In a stored record:
  // the element kind as an int32.
  std::uint32_t tool = 0;
  // Bounds in world units: minimum first (v), minimum second (h), maximum
  // first, maximum second.
  double minV = 0;
  double minH = 0;
  double maxV = 0;
  double maxH = 0;
  SelectedFlag selected = 0;
  std::uint8_t padding37 = 0;  // never set; kept as found
  std::int16_t pointCount = 0;
  std::uint32_t extraData = 0;  // handle id of the extra-data block, 0 none
  std::uint8_t attributeFlag = 0;
  std::uint8_t closedSolid = 0;
  std::uint8_t hidden = 0;
  // The clip mark: 1 while a 3D element that lay wholly in its space's clip
  // box is edited through the properties window, so that an edit taking it
  // out of the box asks first (IsElementInClipBox). 0 otherwise.
  std::uint8_t clipMark = 0;
  std::int16_t layer = -1;     // 0..255; -1 asks for the list's current layer
  std::uint8_t name[32] = {};  // length byte and up to 31 characters
  std::int32_t scratch = 0;    // working value of the operation that runs
  PenRecord pen;
  std::int16_t fillPattern = 0;
  tb::RGBColor penColour;
  tb::RGBColor fillColour;
};

#pragma pack(pop)

inline constexpr std::int32_t kElementRecordSize = 110;
inline constexpr std::int32_t kElementVertexSize = 18;

// A point count as a stored record holds it: its bytes reversed while a
// drawing of the other byte order is read.
inline std::int16_t StoredPointCount(std::int16_t count, bool foreign) {
  return foreign ? static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(count)))
                 : count;
}

static_assert(sizeof(ElementRecord) == kElementRecordSize);
static_assert(offsetof(ElementRecord, tool) == 0);
static_assert(offsetof(ElementRecord, minV) == 4);
static_assert(offsetof(ElementRecord, minH) == 12);
static_assert(offsetof(ElementRecord, maxV) == 20);
static_assert(offsetof(ElementRecord, maxH) == 28);
static_assert(offsetof(ElementRecord, selected) == 36);
static_assert(offsetof(ElementRecord, padding37) == 37);
static_assert(offsetof(ElementRecord, pointCount) == 38);
static_assert(offsetof(ElementRecord, extraData) == 40);
static_assert(offsetof(ElementRecord, attributeFlag) == 44);
static_assert(offsetof(ElementRecord, closedSolid) == 45);
static_assert(offsetof(ElementRecord, hidden) == 46);
static_assert(offsetof(ElementRecord, clipMark) == 47);
static_assert(offsetof(ElementRecord, layer) == 48);
static_assert(offsetof(ElementRecord, name) == 50);
static_assert(offsetof(ElementRecord, scratch) == 82);
static_assert(offsetof(ElementRecord, pen) == 86);
static_assert(offsetof(ElementRecord, fillPattern) == 96);
static_assert(offsetof(ElementRecord, penColour) == 98);
static_assert(offsetof(ElementRecord, fillColour) == 104);
static_assert(sizeof(Point2DRecord) == kElementVertexSize);

// The header of an element handle, or null for none or an empty block.
inline ElementRecord* ElementHeader(tb::Handle element) {
  // One look-up of the block: the redraw asks this several times for every
  // element.
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() < std::size_t(kElementRecordSize)) return nullptr;
  return reinterpret_cast<ElementRecord*>(bytes.data());
}

// Asks the processor to bring the element's first bytes (its header and
// first vertices) towards its caches, for a walk that reaches the element
// soon: the walks over many elements then do not wait on each in turn.
inline void PrefetchElement(tb::Handle element) {
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  const std::size_t n = std::min<std::size_t>(bytes.size(), 256);
  for (std::size_t offset = 0; offset < n; offset += 64) __builtin_prefetch(bytes.data() + offset);
}

// Vertex i (counted from 1) of a point element; the caller keeps i within
// the point count.
inline Point2DRecord* ElementVertex(tb::Handle element, std::int32_t i) {
  return reinterpret_cast<Point2DRecord*>(tb::Deref(element) + kElementRecordSize +
                                          kElementVertexSize * (i - 1));
}

// The element's 2D bounds as a real rectangle.
inline RealRect ElementBounds(const ElementRecord& e) { return {e.minV, e.minH, e.maxV, e.maxH}; }
// Stores a real rectangle as the element's 2D bounds.
inline void SetElementBounds(ElementRecord& e, const RealRect& r) {
  e.minV = r.minFirst;
  e.minH = r.minSecond;
  e.maxV = r.maxFirst;
  e.maxH = r.maxSecond;
}

// The toolkit's small value types: handles, points, the extended-data items
// of an entity and the chunk lists that carry packed data (hatch boundaries
// and patterns). Everything here is plain data without links to a drawing.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cad {

// A database handle: 0 is none. Files write it in hexadecimal; the program's
// lists keep it as 8 bytes, most significant first, and compare them byte
// for byte.
using Handle = std::uint64_t;
using HandleBytes = std::array<std::uint8_t, 8>;

HandleBytes HandleToBytes(Handle h);
Handle BytesToHandle(const HandleBytes& bytes);

struct Point2 {
  double x = 0, y = 0;
  bool operator==(const Point2&) const = default;
};

struct Point3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const Point3&) const = default;
};

// One item of an entity's extended data, as the file gives it: the group
// code (1000 to 1071) and its value. Strings (1000, 1001, 1003), control
// strings (1002), handles (1005, kept as text) and binary data (1004, kept as
// hexadecimal text) use `text`; points and directions (1010 to 1033) `point`;
// reals (1040 to 1042) `real`; integers (1070, 1071) `integer`.
struct XDataItem {
  std::int16_t code = 0;
  std::string text;
  Point3 point;
  double real = 0;
  std::int32_t integer = 0;
  bool operator==(const XDataItem&) const = default;
};

// The kind of value a group code carries, by the ranges of the exchange
// format.
enum class GroupKind : std::uint8_t {
  kString,
  kReal,
  kInt16,
  kInt32,
  kInt64,
  kBool,
  kHandle,
  kBinary
};
GroupKind KindOfGroup(int code);

// A chunk list: packed little-endian values written in order and read back in
// the same order. A reader never runs past the end: a read beyond it fails
// and leaves the reader failed.
class ChunkList {
 public:
  std::vector<std::uint8_t> bytes;
  bool operator==(const ChunkList&) const = default;
};

class ChunkWriter {
 public:
  explicit ChunkWriter(ChunkList& list) : list_(&list) {}
  void Write2(std::int16_t v) { Put(&v, 2); }
  void Write4(std::int32_t v) { Put(&v, 4); }
  void Write8(double v) { Put(&v, 8); }
  void Write16(Point2 p) {
    Write8(p.x);
    Write8(p.y);
  }
  void WriteHandle(Handle h) { Put(&h, 8); }

 private:
  void Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    list_->bytes.insert(list_->bytes.end(), b, b + n);
  }
  ChunkList* list_;
};

class ChunkReader {
 public:
  explicit ChunkReader(const ChunkList& list) : list_(&list) {}
  bool Read2(std::int16_t& v) { return Get(&v, 2); }
  bool Read4(std::int32_t& v) { return Get(&v, 4); }
  bool Read8(double& v) { return Get(&v, 8); }
  bool Read16(Point2& p) { return Read8(p.x) && Read8(p.y); }
  bool ReadHandle(Handle& h) { return Get(&h, 8); }
  bool AtEnd() const { return pos_ == list_->bytes.size(); }
  bool Failed() const { return failed_; }
  std::size_t Remaining() const { return list_->bytes.size() - pos_; }

 private:
  bool Get(void* p, std::size_t n) {
    if (failed_ || list_->bytes.size() - pos_ < n) {
      failed_ = true;
      return false;
    }
    std::memcpy(p, list_->bytes.data() + pos_, n);
    pos_ += n;
    return true;
  }
  const ChunkList* list_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Hatch boundary chunks, one path after the other:
//   i32 path flags (1 external, 2 polyline, 4 derived, 16 outermost, ...)
//   polyline path: i16 has bulge, i16 closed, i32 vertex count, then per
//     vertex a point (16 bytes) and, with bulges, the bulge (8 bytes)
//   edge path: i32 edge count, then per edge i16 edge type and
//     1 line: start, end (16 + 16)
//     2 circular arc: centre (16), radius, start angle, end angle (8 each),
//       i16 counter-clockwise
//     3 elliptic arc: centre (16), major axis end (16), minor/major ratio,
//       start and end angle (8 each), i16 counter-clockwise
//     4 spline: i32 degree, i16 rational, i16 periodic, i32 knot count,
//       knots (8 each), i32 control count, controls (16 each) and, when
//       rational, their weights (8 each)
//   i32 source object count, then each source handle (8 bytes)
// Hatch pattern chunks, one definition line after the other: angle (8), base
// point (16), offset (16), i16 dash count, dash lengths (8 each).
enum HatchPathFlags : std::int32_t {
  kHatchPathExternal = 1,
  kHatchPathPolyline = 2,
  kHatchPathDerived = 4,
};

}  // namespace cad

// The 3D mesh element: the common header, the 3D part (mapping, material,
// 3D box), 26-byte vertices, a counted table of 8-byte faces and the index
// list of 1-based vertex numbers. The record is a file format, little-endian
// in memory and in native files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/geometry_records.h"
#include "document/element_record.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

#pragma pack(push, 2)

// A vertex: x, y, z, then two single bytes (never swapped as one value).
struct MeshVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  std::uint8_t selected = 0;
  std::uint8_t reserved = 0;
};

// A face (one closed loop of the index list): first and last position in
// the index list (1-based, inclusive), the face cache (-1 not computed), the
// hole flag and a reserved byte.
struct MeshLoopRecord {
  std::int16_t first = 0;
  std::int16_t last = 0;
  std::int16_t mark = -1;
  std::uint8_t hole = 0;
  std::uint8_t reserved = 0;
};

// The part of a mesh record from offset 86 to 230.
struct Mesh3DFields {
  double mappingRadius = 0;
  std::int16_t mappingType = 0;
  std::int16_t material = 1;
  tb::RGBColor penColour;
  Point3DRecord mappingOrigin;
  Point3DRecord mappingU;
  Point3DRecord mappingV;
  double box[6] = {};  // min x, min y, min z, max x, max y, max z
};

#pragma pack(pop)

static_assert(sizeof(MeshVertex) == 26);
static_assert(offsetof(MeshVertex, selected) == 24);
static_assert(sizeof(MeshLoopRecord) == 8);
static_assert(offsetof(MeshLoopRecord, hole) == 6);
static_assert(sizeof(Mesh3DFields) == 144);
static_assert(offsetof(Mesh3DFields, mappingType) == 94 - 86);
static_assert(offsetof(Mesh3DFields, material) == 96 - 86);
static_assert(offsetof(Mesh3DFields, penColour) == 98 - 86);
static_assert(offsetof(Mesh3DFields, mappingOrigin) == 104 - 86);
static_assert(offsetof(Mesh3DFields, mappingU) == 130 - 86);
static_assert(offsetof(Mesh3DFields, mappingV) == 156 - 86);
static_assert(offsetof(Mesh3DFields, box) == 182 - 86);

inline constexpr std::int32_t kMesh3DFieldsOffset = 86;
inline constexpr std::int32_t kMeshVertexOffset = 230;
inline constexpr std::int32_t kMeshMaxVertices = 32000;

// 232 + 26n + 8m + 2L.
constexpr std::int64_t MeshElementSize(std::int64_t n, std::int64_t m, std::int64_t l) {
  return 232 + 26 * n + 8 * m + 2 * l;
}

// The parts of a mesh record, found and checked against its block: n from
// the header's point count, m at 230 + 26n, the faces after it and L the
// largest last of the faces.
struct MeshLists {
  MeshVertex* vertices = nullptr;  // vertices[0] is vertex 1
  std::int32_t vertexCount = 0;
  MeshLoopRecord* faces = nullptr;  // faces[0] is face 1
  std::int32_t faceCount = 0;
  std::int16_t* indices = nullptr;  // indices[0] is entry 1
  std::int32_t indexCount = 0;      // L
  std::int32_t smallestFirst = 0;
};

// Fills `out` when the block holds every part its counts name (vertex and
// face counts not negative, every face's range inside the block). Answers
// false, touching nothing, otherwise.
bool GetMeshLists(tb::Handle element, MeshLists& out);

inline Mesh3DFields* MeshFieldsOf(tb::Handle element) {
  if (tb::GetHandleSize(element) < kMeshVertexOffset) return nullptr;
  return reinterpret_cast<Mesh3DFields*>(tb::Deref(element) + kMesh3DFieldsOffset);
}

// Turns a mesh record read from a file of the other byte order into native
// order: the common and 3D headers, the vertices' reals (their two bytes
// stay), the face count and every face's three 16-bit values (its two bytes
// stay), and the index entries up to the largest last. The counts are read
// in the other order and checked against the block first: a record whose
// counts or face ranges do not fit is refused (false) and left as it was.
bool SwapMeshRecord(std::span<std::uint8_t> record);

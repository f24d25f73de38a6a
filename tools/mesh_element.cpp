#include "tools/mesh_element.h"

#include <algorithm>
#include <cstring>

#include "core/byte_flips.h"
#include "document/element_byte_order.h"
#include "document/element_kind.h"
#include "tools/light_element.h"

namespace {

std::int16_t ReadShort(const std::uint8_t* p, bool swapped) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  if (swapped) v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
  return static_cast<std::int16_t>(v);
}

void FlipBytes(std::uint8_t* p, std::size_t n) { std::reverse(p, p + n); }

// The layout of a mesh record in `bytes`, the counts read in native or the
// other byte order. False when anything it names lies past the block.
bool MeasureMesh(const std::uint8_t* bytes, std::int64_t size, bool swapped, std::int32_t& n,
                 std::int32_t& m, std::int32_t& l, std::int32_t& smallestFirst) {
  if (size < kMeshVertexOffset) return false;
  n = ReadShort(bytes + offsetof(ElementRecord, pointCount), swapped);
  if (n < 0) return false;
  const std::int64_t countAt = kMeshVertexOffset + 26LL * n;
  if (countAt + 2 > size) return false;
  m = ReadShort(bytes + countAt, swapped);
  if (m < 0) return false;
  const std::int64_t facesAt = countAt + 2;
  if (facesAt + 8LL * m > size) return false;
  l = 0;
  smallestFirst = 0;
  if (m > 0) {
    // The loop without a test of the byte order or of the first record per
    // record: a mesh is measured every time its lists are asked for.
    std::int32_t largest = 0, smallest = ReadShort(bytes + facesAt, swapped);
    const std::uint8_t* f = bytes + facesAt;
    if (swapped) {
      for (std::int32_t j = 0; j < m; ++j, f += 8) {
        largest = std::max<std::int32_t>(largest, ReadShort(f + 2, true));
        smallest = std::min<std::int32_t>(smallest, ReadShort(f, true));
      }
    } else {
      // Two records to a vector: lanes 0 and 4 hold their firsts, 1 and 5
      // their lasts.
      using Shorts = std::int16_t __attribute__((vector_size(16)));
      Shorts lo = Shorts{} + std::int16_t(smallest), hi = Shorts{} + std::int16_t(largest);
      std::int32_t j = 0;
      for (; j + 2 <= m; j += 2, f += 16) {
        Shorts v;
        std::memcpy(&v, f, sizeof v);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
      }
      smallest = std::min<std::int32_t>(lo[0], lo[4]);
      largest = std::max<std::int32_t>(hi[1], hi[5]);
      for (; j < m; ++j, f += 8) {
        largest = std::max<std::int32_t>(largest, ReadShort(f + 2, false));
        smallest = std::min<std::int32_t>(smallest, ReadShort(f, false));
      }
    }
    l = largest;
    smallestFirst = smallest;
  }
  const std::int64_t indicesAt = facesAt + 8LL * m;
  return indicesAt + 2LL * l <= size;
}

}  // namespace

bool GetMeshLists(tb::Handle element, MeshLists& out) {
  const std::int64_t size = tb::GetHandleSize(element);
  if (size <= 0) return false;
  // A light's mesh is its symbol: the symbol vertices, the face records and
  // the index table, so that views draw it as any mesh.
  if (size == kLightElementSize) {
    const TTool* tool = ToolOfElement(element);
    if (tool && tool->IsLightSource()) {
      LightElement* l = LightOf(element);
      const std::int16_t faces = l->faceCount, vertices = l->symbolVertexCount;
      if (faces < 0 || faces > 8 || vertices < 0 || vertices > 6) return false;
      out.vertices = l->symbol;
      out.vertexCount = vertices;
      out.faces = l->faces;
      out.faceCount = faces;
      out.indices = l->indices;
      out.indexCount = 4 * faces;
      out.smallestFirst = 1;
      return true;
    }
  }
  std::uint8_t* bytes = tb::Deref(element);
  std::int32_t n, m, l, smallest;
  if (!MeasureMesh(bytes, size, false, n, m, l, smallest)) return false;
  out.vertices = reinterpret_cast<MeshVertex*>(bytes + kMeshVertexOffset);
  out.vertexCount = n;
  out.faceCount = m;
  out.faces = reinterpret_cast<MeshLoopRecord*>(bytes + kMeshVertexOffset + 26 * n + 2);
  out.indices = reinterpret_cast<std::int16_t*>(bytes + kMeshVertexOffset + 26 * n + 2 + 8 * m);
  out.indexCount = l;
  out.smallestFirst = smallest;
  return true;
}

bool SwapMeshRecord(std::span<std::uint8_t> record) {
  std::int32_t n, m, l, smallest;
  const std::int64_t size = static_cast<std::int64_t>(record.size());
  if (!MeasureMesh(record.data(), size, true, n, m, l, smallest)) return false;
  // The 3D header and the vertices, then the loop table and the index list.
  SwapMeshElement(record);
  std::uint8_t* bytes = record.data();
  const std::size_t countAt = kMeshVertexOffset + 26 * static_cast<std::size_t>(n);
  FlipCountedShortTriples(record.subspan(countAt));
  std::uint8_t* indices = bytes + countAt + 2 + 8 * static_cast<std::size_t>(m);
  for (std::int32_t k = 0; k < l; ++k) FlipBytes(indices + 2 * k, 2);
  return true;
}

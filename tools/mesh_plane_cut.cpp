/*
 * Clips the loops of a mesh in one pass, gathering new vertices and loops in vectors, and builds
 * the element only once their counts are known to fit. Two lookups, one by old vertex number and
 * one by edge, turn old corners into new 1-based numbers, so loops that share a vertex or a cut
 * edge share the new one too. The source lists are no longer read once the element has been
 * copied.
 */
#include "tools/mesh_plane_cut.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "document/element_kind.h"
#include "platform/failures/failures.h"
#include "tools/mesh_element.h"

namespace {

struct LoopOut {
  std::vector<std::int32_t> corners;  // new vertex numbers, not closed
  // Whether the source loop repeated its first corner at the end; the repeat is written back the
  // same way.
  bool closed = false;
  MeshLoopRecord record;
};

}  // namespace

tb::Handle CutMeshAtPlane(tb::Handle mesh, const double normal[3], double offset) {
  MeshLists lists;
  TTool* tool = mesh ? ToolOfElement(mesh) : nullptr;
  if (!tool || !GetMeshLists(mesh, lists)) return tb::kNoHandle;

  // Positive on the kept side. The normal need not have unit length, since only the sign and a
  // ratio of two results are used.
  auto side = [&](const MeshVertex& v) {
    return normal[0] * v.x + normal[1] * v.y + normal[2] * v.z - offset;
  };
  std::vector<MeshVertex> vertices;
  std::vector<std::int32_t> kept(std::size_t(lists.vertexCount) + 1, 0);
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> cuts;
  // Numbers a vertex at its first use, so the new order is the one in which the loops reach the
  // vertices; 0 means not numbered yet.
  auto keep = [&](std::int32_t k) {
    if (!kept[std::size_t(k)]) {
      MeshVertex v = lists.vertices[k - 1];
      v.selected = 0;
      vertices.push_back(v);
      kept[std::size_t(k)] = static_cast<std::int32_t>(vertices.size());
    }
    return kept[std::size_t(k)];
  };
  auto cut = [&](std::int32_t a, std::int32_t b) {
    // The lower number goes first, so both directions of an edge find the same entry.
    const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    auto it = cuts.find(key);
    if (it != cuts.end()) return it->second;
    const MeshVertex &p = lists.vertices[key.first - 1], &q = lists.vertices[key.second - 1];
    const double dp = side(p), dq = side(q);
    // With dp = 2 and dq = -6, t is 2 / 8 = 0.25, a quarter of the way from p to q. The caller
    // cuts only between strictly opposite signs, so the divisor is not zero.
    const double t = dp / (dp - dq);
    MeshVertex v;
    v.x = p.x + (q.x - p.x) * t;
    v.y = p.y + (q.y - p.y) * t;
    v.z = p.z + (q.z - p.z) * t;
    vertices.push_back(v);
    const auto number = static_cast<std::int32_t>(vertices.size());
    cuts.emplace(key, number);
    return number;
  };

  std::vector<LoopOut> loops;
  // The outcome of the latest face that is not a hole, so holes must follow their face in the
  // list.
  bool faceKept = false;
  for (std::int32_t f = 0; f < lists.faceCount; ++f) {
    const MeshLoopRecord& r = lists.faces[f];
    std::vector<std::int32_t> ring;
    for (std::int32_t e = r.first; e <= r.last; ++e) {
      const std::int32_t k = lists.indices[e - 1];
      if (k >= 1 && k <= lists.vertexCount) ring.push_back(k);
    }
    const bool closed = ring.size() > 1 && ring.front() == ring.back();
    if (closed) ring.pop_back();
    // A hole follows the fate of its face.
    if (r.hole && !faceKept) continue;
    LoopOut out;
    out.closed = closed;
    out.record = r;
    out.record.mark = -1;
    // Sides 1, 1, -1 of a triangle A, B, C give four corners: A, B, the cut of BC and the cut of
    // CA. A corner on the plane is kept but starts no cut, so it is not doubled.
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::int32_t a = ring[i], b = ring[(i + 1) % ring.size()];
      const double da = side(lists.vertices[a - 1]), db = side(lists.vertices[b - 1]);
      if (da >= 0) out.corners.push_back(keep(a));
      if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.corners.push_back(cut(a, b));
    }
    const bool made = out.corners.size() >= 3;
    if (!r.hole) faceKept = made;
    if (made) loops.push_back(std::move(out));
  }
  if (loops.empty()) return tb::kNoHandle;

  std::int64_t entries = 0;
  for (const LoopOut& l : loops) entries += std::int64_t(l.corners.size()) + (l.closed ? 1 : 0);
  const std::int64_t n = static_cast<std::int64_t>(vertices.size());
  const std::int64_t m = static_cast<std::int64_t>(loops.size());
  if (n > kMeshMaxVertices || m > 32767 || entries > 32767) return tb::kNoHandle;

  // A copy of the element keeps what its kind owns beside the record; its
  // lists are then written anew.
  tb::Handle made = mesh;
  tool->DuplicateElement(&made);
  if (!made) tb::Failure(tb::kMemFullErr);
  tb::OnFailure release([&] { tool->DisposeElement(&made); });
  tb::SetHandleSize(made, tb::Size(MeshElementSize(n, m, entries)));
  tb::FailMemError();
  // Taken only after the resize, which may move the block.
  std::uint8_t* bytes = tb::Deref(made);
  std::memset(bytes + kMeshVertexOffset, 0, tb::GetHandleSize(made) - kMeshVertexOffset);
  ElementHeader(made)->pointCount = static_cast<std::int16_t>(n);
  ElementHeader(made)->selected = 0;
  std::memcpy(bytes + kMeshVertexOffset, vertices.data(), std::size_t(n) * sizeof(MeshVertex));
  // After the vertices come a 2-byte loop count, 8-byte loop records and 16-bit indices: 4
  // vertices and 1 loop put them at 104, 106 and 114 from the first vertex.
  std::uint8_t* loopArea = bytes + kMeshVertexOffset + 26 * std::size_t(n);
  const auto m16 = static_cast<std::int16_t>(m);
  std::memcpy(loopArea, &m16, 2);
  auto* records = reinterpret_cast<MeshLoopRecord*>(loopArea + 2);
  auto* indices = reinterpret_cast<std::int16_t*>(loopArea + 2 + 8 * std::size_t(m));
  std::int32_t written = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const LoopOut& l = loops[i];
    records[i] = l.record;
    // Ranges are 1-based and inclusive: a closed loop of 4 corners takes entries 1 to 5, and the
    // next starts at 6.
    records[i].first = static_cast<std::int16_t>(written + 1);
    for (std::int32_t k : l.corners) indices[written++] = static_cast<std::int16_t>(k);
    if (l.closed) indices[written++] = static_cast<std::int16_t>(l.corners.front());
    records[i].last = static_cast<std::int16_t>(written);
  }
  tool->ComputeElementBounds(made);
  return made;
}

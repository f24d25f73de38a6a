/*
 * Carries a 2D section along each loop of a 3D rail mesh and builds meshes from the copies.
 * SweepDrawnElement makes the rail out of the drawn outline and calls BuildSweptMesh, which reads
 * rail loops and section polylines as point lists, sets a frame U, V across the rail's start,
 * moves it from point to point and feeds rings, side faces and caps to a builder. The reference
 * vertices appended to the rail tie the first build to later ones: the first writes the frame's
 * direction there, a later one reads it back.
 */
#include "model3d/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "geometry/figure_orientation.h"
#include "geometry/polyline_record.h"
#include "model3d/comp3d_builder.h"
#include "model3d/extrusion.h"
#include "tools/mesh_element.h"
#include "tools/sweep_hooks.h"
#include "tools/tool3d.h"

namespace {

constexpr std::int16_t kNoSweepSection = 95;
constexpr std::int16_t kNoMemoryForSweep = 99;
constexpr std::int16_t kSplitIntoPieces = 121;
constexpr std::int16_t kUprightImpossible = 155;
constexpr std::int32_t kMostContours = 1000;

// Set to 0 by BuildSweptMesh once its first checks pass, then raised by each member's builder; a
// call that fails those checks leaves the former count standing.
std::int32_t gLastSweepGrowths = 0;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool IsZero(V3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }
// A zero vector comes back unchanged instead of being divided by 0. The sweep counts on this: the
// missing neighbour at an open rail end gives a zero direction that drops out of the sum.
V3 Unit(V3 a) {
  const double l = std::sqrt(Dot(a, a));
  return l > 0 ? (1 / l) * a : a;
}

void DisposeAny(tb::Handle* element) {
  if (!element || !*element) return;
  if (TTool* t = ToolOfElement(*element)) {
    t->DisposeElement(element);
  } else {
    tb::DisposeHandle(*element);
    *element = tb::kNoHandle;
  }
}

// The section's leaf elements as the group kinds walk them: drawn members
// only (not a boolean group's hidden last members), a memory group's
// results (not its operands).
void CollectLeaves(tb::Handle element, std::vector<tb::Handle>& out) {
  TTool* t = ToolOfElement(element);
  if (!t) return;
  tb::Handle block = tb::kNoHandle;
  const std::int32_t n = CollectGroupLeafMembers(*t, element, &block);
  if (!block) return;
  const auto* ids = reinterpret_cast<const std::uint32_t*>(tb::Deref(block));
  for (std::int32_t i = 0; i < n; ++i) out.push_back(tb::Handle(ids[i]));
  tb::DisposeHandle(block);
}

// The rail loops as point lists: the vertices their index entries name.
std::vector<std::vector<V3>> RailLoops(const MeshLists& l) {
  std::vector<std::vector<V3>> loops;
  for (std::int32_t f = 0; f < l.faceCount; ++f) {
    std::vector<V3> points;
    // first, last and the entries themselves count from 1, hence both - 1. An entry naming no
    // vertex is dropped, so a loop can come out shorter than its index range.
    for (std::int32_t k = l.faces[f].first; k <= l.faces[f].last; ++k) {
      const std::int16_t n = l.indices[k - 1];
      if (n < 1 || n > l.vertexCount) continue;
      const MeshVertex& v = l.vertices[n - 1];
      points.push_back({v.x, v.y, v.z});
    }
    loops.push_back(std::move(points));
  }
  return loops;
}

// The frame of a rail loop's start from its first segment and the plane.
void PlaneFrame(V3 p1, V3 p2, std::int16_t planeKind, V3& u, V3& v) {
  // Starts with u level and square to the segment. A segment along z leaves that direction open,
  // so the plane's point (1, 0) decides instead. For n = (1, 0, 0), u is (0, 1, 0), v = n × u is
  // (0, 0, 1), and v × n gives u back.
  const V3 n = Unit(p2 - p1);
  if (std::abs(n.x) < 1e-10 && std::abs(n.y) < 1e-10) {
    Coord3 w;
    PlanePointTo3D(1, 0, w, planeKind, 0);
    u = Cross({w[0], w[1], w[2]}, n);
  } else {
    u = {-n.y, n.x, 0};
  }
  // Reached when p1 and p2 coincide or w runs along n; a fixed pair then stands in for the frame.
  if (IsZero(u)) {
    u = {1, 0, 0};
    v = {0, 0, 1};
    return;
  }
  u = Unit(u);
  v = Cross(n, u);
  if (IsZero(v)) v = {-n.y, n.x, 0};
  v = Unit(v);
  u = Cross(v, n);
}

// Counted in 64 bits, so that products of section and rail sizes do not wrap before they are
// clamped for the builder.
struct Estimate {
  std::int64_t vertices = 0;
  std::int64_t faces = 0;
};

// Each rail entry gets a ring of all m section vertices, and a contour has one edge fewer than
// vertices. A square (5 vertices, 1 contour) on 10 rail entries gives 50 vertices and 4 × 10 + 2 =
// 42 faces, the 2 for the caps.
Estimate EstimateMember(const PolygonShape& s, std::int64_t railEntries) {
  Estimate e;
  const std::int64_t m = s.VertexCount();
  const std::int64_t c = std::int64_t(s.figures.size());
  e.vertices = m * railEntries;
  e.faces = (m - c) * railEntries + 2;
  // From 4000 vertices (4 × 4000 = 16000) or 16000 faces on, the vertex estimate is multiplied by
  // six; 3999 vertices give 15996 and stay as counted.
  if (e.vertices * 4 >= 15997 || e.faces >= 16000) e.vertices *= 6;
  return e;
}

}  // namespace

std::int32_t LastSweepGrowthCount() { return gLastSweepGrowths; }

bool AppendLoopReferenceVertices(tb::Handle rail) {
  MeshLists l;
  if (!GetMeshLists(rail, l) || l.faceCount < 1) return false;
  const std::int32_t loops = l.faceCount;
  const std::int32_t size = tb::GetHandleSize(rail);
  // What follows the vertex list moves up by 26 bytes a loop to open the gap. With 8 vertices and
  // 2 loops the gap starts 208 bytes into the list, is 52 bytes long, and pointCount becomes 10.
  const std::int32_t tail = kMeshVertexOffset + 26 * l.vertexCount;
  tb::SetHandleSize(rail, size + 26 * loops);
  if (tb::MemError() != 0) tb::Failure(tb::kMemFullErr);
  // Taken only after the resize, which can move the block.
  std::uint8_t* base = reinterpret_cast<std::uint8_t*>(tb::Deref(rail));
  std::memmove(base + tail + 26 * loops, base + tail, std::size_t(size - tail));
  std::memset(base + tail, 0, std::size_t(26 * loops));
  ElementHeader(rail)->pointCount = std::int16_t(l.vertexCount + loops);
  return true;
}

tb::Handle BuildSweptMesh(tb::Handle rail, tb::Handle section, bool invert, bool& references,
                          TTool& tool, double endScaleH, double endScaleV,
                          std::uint8_t sectionMode) {
  TTool* railTool = rail ? ToolOfElement(rail) : nullptr;
  if (!railTool || !railTool->Is3D(rail) || !section || !tool.toolHandler) return tb::kNoHandle;
  TToolHandler& handler = *tool.toolHandler;
  gLastSweepGrowths = 0;
  const bool had = references;
  MeshLists lists;
  if (!GetMeshLists(rail, lists)) return tb::kNoHandle;
  // The rail's own vertices: the reference vertices follow them.
  const std::int32_t railVertices = had ? lists.vertexCount - lists.faceCount : lists.vertexCount;
  // The append resizes the record, so the loops are read after it. The index lists stay as they
  // were, which keeps the new vertices from becoming rail points. The rail keeps them, and
  // `references` stays true, even when no mesh results below.
  if (!had) {
    if (!AppendLoopReferenceVertices(rail)) return tb::kNoHandle;
    references = true;
  }
  GetMeshLists(rail, lists);
  const std::vector<std::vector<V3>> loops = RailLoops(lists);
  std::int64_t railEntries = 0;
  for (const auto& loop : loops) railEntries += std::int64_t(loop.size());
  // Looks the lists up afresh at each call, so that no pointer into the rail is kept while the
  // builder allocates.
  auto referenceVertex = [&](std::size_t loop) -> MeshVertex& {
    GetMeshLists(rail, lists);
    return lists.vertices[railVertices + std::int32_t(loop)];
  };

  // Every leaf member of the section, as a polyline copy.
  std::vector<tb::Handle> leaves;
  CollectLeaves(section, leaves);
  std::vector<tb::Handle> copies;
  // Frees the polyline copies on every way out, the early returns included; the section keeps its
  // own leaves.
  struct DisposeCopies {
    std::vector<tb::Handle>& copies;
    ~DisposeCopies() {
      for (tb::Handle& h : copies) DisposeAny(&h);
    }
  } disposeCopies{copies};
  std::vector<PolygonShape> shapes;
  // The pen colour of the member each shape was read from.
  std::vector<tb::RGBColor> shapePens;
  for (tb::Handle leaf : leaves) {
    tb::Handle copy = leaf;
    ToolOfElement(leaf)->DuplicateElement(&copy);
    if (!copy) continue;
    ToolOfElement(copy)->ConvertToPolyline(&copy);
    if (!copy) continue;
    // Listed for disposal before the shape is read, so a copy that proves not to be a polyline is
    // freed as well.
    copies.push_back(copy);
    PolygonShape s;
    if (!IsPolylinePath(ToolOfElement(copy)) || !ReadPathShape(copy, s)) continue;
    shapes.push_back(std::move(s));
    shapePens.push_back(ElementHeader(copy)->penColour);
  }
  if (shapes.empty()) return tb::kNoHandle;

  // The memory check comes before any mesh is built.
  std::int64_t sum = 0;
  Estimate last;
  for (const PolygonShape& s : shapes) {
    last = EstimateMember(s, railEntries);
    sum += last.vertices;
  }
  const std::int64_t needed = MeshElementSize(sum, last.faces, last.vertices * 8);
  if (std::int64_t(tb::FreeMem()) < 2 * needed) {
    AlertErrorFromList(kNoMemoryForSweep);
    return tb::kNoHandle;
  }

  // Sized for one mesh per shape but counting none yet; freeGroup disposes of it if a step fails
  // before Disarm.
  tb::Handle group = handler.NewGroupElement(std::int32_t(shapes.size()));
  SetGroupType(group, kGroupOf3D);
  ElementHeader(group)->pointCount = 0;
  tb::OnFailure freeGroup([&] { DisposeAny(&group); });
  const Coord3 reference = GroupReferencePoint(section);
  const std::int16_t planeKind = tool.layout ? tool.layout->currentSpace : 1;
  const bool front = handler.sideFlags[kFrontFlag] != 0;
  const bool back = handler.sideFlags[kBackFlag] != 0;
  bool warn = false;

  for (std::size_t member = 0; member < shapes.size(); ++member) {
    PolygonShape& shape = shapes[member];
    if (shape.VertexCount() > 2) PreparePolylineElement(shape, true);
    const Estimate e = EstimateMember(shape, railEntries);
    if (e.vertices == 0 || e.faces == 0) continue;
    RealRect bounds = ShapeBounds(shape);
    const double width = bounds.maxFirst - bounds.minFirst;
    const double height = bounds.maxSecond - bounds.minSecond;
    TCreateComp3DElement builder;
    builder.Comp3DBegin(&handler, std::int32_t(std::min<std::int64_t>(e.vertices, 1 << 30)),
                        std::int32_t(std::min<std::int64_t>(e.faces, 1 << 30)));
    // Side quadrilaterals take five entries each, the caps one per vertex.
    builder.Comp3DReserveIndices(
        std::int32_t(std::min<std::int64_t>(5 * e.faces + 2 * shape.VertexCount(), 1 << 28)));
    bool solid = true;
    for (std::size_t r = 0; r < loops.size(); ++r) {
      const std::vector<V3>& P = loops[r];
      const std::int32_t n = std::int32_t(P.size());
      if (n < 2) continue;
      // A closed rail repeats its first point exactly; ends that merely lie close together make an
      // open rail.
      const bool closedRail =
          P.front().x == P.back().x && P.front().y == P.back().y && P.front().z == P.back().z;
      std::vector<std::int32_t> firstRings, lastRings;
      bool lastContourClosed = false;
      const std::int32_t contours =
          std::min<std::int32_t>(std::int32_t(shape.figures.size()), kMostContours);
      for (std::int32_t c = 0; c < contours; ++c) {
        const FigureSpan& f = shape.figures[std::size_t(c)];
        const std::int32_t m = f.Count();
        std::vector<double> xs, ys;
        for (std::int32_t i = f.first; i <= f.last; ++i) {
          // Relative to the section's reference point, which thereby travels on the rail itself:
          // (0, 0) lands on the rail point.
          xs.push_back(shape.Vertex(i).first - reference[0]);
          ys.push_back(shape.Vertex(i).second - reference[1]);
        }
        lastContourClosed = xs.front() == xs.back() && ys.front() == ys.back();
        if (!lastContourClosed) solid = false;

        // The frame at the loop's start.
        V3 U, V;
        const V3 d = P[1] - P[0];
        const V3 nHat = Unit(d);
        // On a rebuild the direction from P[0] to the reference vertex is V in section mode 1 and
        // U otherwise; cross products give the other axis. A vertex lying on P[0], as a section of
        // height 0 leaves outside mode 1, has no direction, hence the fixed axes.
        if (had) {
          const MeshVertex& ref = referenceVertex(r);
          const V3 R = V3{ref.x, ref.y, ref.z} - P[0];
          if (IsZero(R)) {
            U = {-d.y, d.x, 0};
            V = {0, 0, 1};
          } else if (sectionMode == 1) {
            V = Unit(R);
            U = Cross(V, nHat);
          } else {
            U = Unit(R);
            V = Cross(nHat, U);
            if (IsZero(V)) V = {-nHat.y, nHat.x, 0};
            V = Unit(V);
            U = Cross(V, nHat);
          }
          if (invert) {
            if (sectionMode == 1) {
              U = -1 * U;
            } else {
              V = -1 * V;
            }
          }
        } else {
          // The first build works the frame out and stores one axis as a point. Later contours and
          // members write the same vertex again along the same axis, at their own member's width
          // or height; only the direction matters, as Unit drops the length on reading.
          PlaneFrame(P[0], P[1], planeKind, U, V);
          V3 point;
          if (sectionMode == 1) {
            V = {0, 0, 1};
            point = P[0] + V3{0, 0, width};
          } else {
            point = P[0] + height * U;
          }
          MeshVertex& ref = referenceVertex(r);
          ref.x = point.x;
          ref.y = point.y;
          ref.z = point.z;
        }
        bool project = sectionMode == 1;
        if (sectionMode == 1) {
          // Holding V fixed fails where a segment runs along V. A dot product above 0.999, an
          // angle under about 2.6 degrees, counts as such, and one such segment anywhere on the
          // loop switches the whole contour to the freely mitred frame. Repeated points give a
          // zero s and are passed over.
          for (std::int32_t j = 0; j + 1 < n; ++j) {
            const V3 s = Unit(P[std::size_t(j + 1)] - P[std::size_t(j)]);
            if (!IsZero(s) && 1 - std::abs(Dot(s, V)) < 0.001) {
              PlaneFrame(P[0], P[1], planeKind, U, V);
              warn = true;
              project = false;
              break;
            }
          }
        }

        const std::int32_t firstRing = builder.VertexCount() + 1;
        double sV = 1, sU = 1;
        // The scale changes evenly from 1 at the first point to the end scale at the last:
        // endScaleV = 2 on 5 points adds 0.25 a point, giving 1, 1.25, 1.5, 1.75, 2. endScaleV
        // acts along V, endScaleH along U.
        const double stepV = n > 1 ? (endScaleV - 1) / (n - 1) : 0;
        const double stepU = n > 1 ? (endScaleH - 1) / (n - 1) : 0;
        tb::OwnedHandle ring(tb::NewHandle(std::int32_t(24 * m)));
        tb::FailNIL(ring.get());
        for (std::int32_t j = 1; j <= n; ++j) {
          // j, prev and next count from 1. On a closed rail the last point equals the first, so
          // the neighbours skip it: with n = 5, point 1 looks back to 4 and point 5 ahead to 2. An
          // open end is its own neighbour and yields a zero direction.
          const std::int32_t prev = j == 1 ? (closedRail ? n - 1 : j) : j - 1;
          const std::int32_t next = j == n ? (closedRail ? 2 : j) : j + 1;
          const V3 Pj = P[std::size_t(j - 1)];
          V3 a = Pj - P[std::size_t(prev - 1)];
          V3 b = P[std::size_t(next - 1)] - Pj;
          // With their part along V removed, the directions leave Dot(V, T) at 0, so the mitre
          // below moves U alone and V keeps its direction.
          if (project) {
            a = a - Dot(a, V) * V;
            b = b - Dot(b, V) * V;
          }
          a = Unit(a);
          b = Unit(b);
          const V3 B = j == 1 ? b : a;
          const V3 T = Unit(a + b);
          const double bt = Dot(B, T);
          // Slides the axes along B into the mitre plane square to T. At a right angle with a =
          // (1, 0, 0), b = (0, 1, 0) and U = (0, 1, 0), the quotient is 1 and U becomes (-1, 1,
          // 0), longer by √2; the next point on a straight run brings it back to (-1, 0, 0). Where
          // the rail doubles back on itself T is zero, and the frame is carried on unchanged.
          if (bt != 0) {
            U = U - (Dot(U, T) / bt) * B;
            V = V - (Dot(V, T) / bt) * B;
          }
          double* out = reinterpret_cast<double*>(tb::Deref(ring.get()));
          for (std::int32_t i = 0; i < m; ++i) {
            const V3 q = Pj + (sV * xs[std::size_t(i)]) * V + (sU * ys[std::size_t(i)]) * U;
            out[3 * i] = q.x;
            out[3 * i + 1] = q.y;
            out[3 * i + 2] = q.z;
          }
          builder.Comp3DAddPoints(ring.get(), m, false);
          sV += stepV;
          sU += stepU;
        }
        const std::int32_t lastRing = builder.VertexCount() - m + 1;
        // Joins consecutive rings along m - 1 edges: a closed contour repeats its first point, so
        // it needs no edge back, and an open one stays open. With m = 5 and firstRing = 1, rings
        // start at 1, 6, 11, and g runs from 1 to 4 in the first band.
        for (std::int32_t j = 1; j < n; ++j)
          for (std::int32_t k = 1; k < m; ++k) {
            const std::int32_t g = firstRing + (j - 1) * m + (k - 1);
            AddSideQuad(g, g + m, builder, true);
          }
        firstRings.push_back(firstRing);
        lastRings.push_back(lastRing);
      }
      if (!closedRail && lastContourClosed) {
        for (std::size_t c = 0; c < firstRings.size(); ++c) {
          const FigureSpan& f = shape.figures[c];
          if (back)
            builder.Comp3DAddFaceRange(firstRings[c], firstRings[c] + f.last - f.first, false,
                                       c >= 1 ? 1 : 0);
        }
        for (std::size_t c = 0; c < lastRings.size(); ++c) {
          const FigureSpan& f = shape.figures[c];
          if (front)
            builder.Comp3DAddFaceRange(lastRings[c], lastRings[c] + f.last - f.first, true,
                                       c >= 1 ? 1 : 0);
        }
      }
      // An end without its cap leaves the mesh open, so an open rail needs both flags to count as
      // solid.
      if (!closedRail && !(front && back)) solid = false;
    }

    gLastSweepGrowths += builder.GrowthCount();
    std::vector<tb::Handle> pieces;
    if (builder.Comp3DIsFull()) {
      std::int32_t count = 0;
      tb::OwnedHandle block(builder.Comp3DFinishSplit(count, true, true));
      for (std::int32_t i = 0; i < count; ++i)
        if (tb::Handle h = reinterpret_cast<tb::Handle*>(tb::Deref(block.get()))[i])
          pieces.push_back(h);
    } else if (tb::Handle h = builder.Comp3DFinish(true, true)) {
      pieces.push_back(h);
    }
    if (pieces.size() > 1) {
      AlertErrorFromList(kSplitIntoPieces);
      // Room for the members so far, these pieces and one mesh for each shape still to come: 4
      // pieces from the first of 3 shapes give 0 + 4 + 2 = 6.
      const std::int32_t grown = GroupMemberCount(group) + std::int32_t(pieces.size()) +
                                 std::int32_t(shapes.size() - member - 1);
      tb::SetHandleSize(group, ToolOfElement(group)->ElementHandleSize(grown));
      if (tb::MemError() != 0) tb::Failure(tb::kMemFullErr);
      for (tb::Handle h : pieces) ElementHeader(h)->closedSolid = 0;
    } else if (pieces.size() == 1) {
      // A rebuild with invert turned one axis of the frame round, which mirrors the section and
      // with it the sense of the faces; reversing them makes up for that.
      if (had && invert) {
        if (auto* mesh = dynamic_cast<TTool3D*>(ToolOfElement(pieces[0])))
          mesh->ReverseFaces(pieces[0]);
      }
      ElementHeader(pieces[0])->closedSolid = solid ? 1 : 0;
    }
    const tb::RGBColor pen = shapePens[member];
    for (tb::Handle h : pieces) {
      ElementHeader(h)->penColour = pen;
      if (Mesh3DFields* fields = MeshFieldsOf(h)) fields->penColour = pen;
      // The builder's finish computed the bounds when its tool is the mesh's.
      if (TTool* t = ToolOfElement(h); t != builder.BoundsTool()) t->ComputeElementBounds(h);
      const std::int32_t k = GroupMemberCount(group) + 1;
      if (ToolOfElement(group)->ElementHandleSize(k) > tb::GetHandleSize(group)) {
        tb::SetHandleSize(group, ToolOfElement(group)->ElementHandleSize(k));
        if (tb::MemError() != 0) tb::Failure(tb::kMemFullErr);
      }
      SetGroupMember(group, k, h);
      ElementHeader(group)->pointCount = std::int16_t(k);
    }
  }
  freeGroup.Disarm();

  tb::Handle result = group;
  const std::int32_t count = GroupMemberCount(group);
  if (count == 0) {
    ElementHeader(group)->pointCount = 0;
    DisposeAny(&group);
    result = tb::kNoHandle;
  } else if (count == 1) {
    // A lone mesh is returned without its group. Its slot is emptied and the count set to 0 first,
    // so that disposing of the group does not take the mesh along.
    result = GroupMember(group, 1);
    SetGroupMember(group, 1, tb::kNoHandle);
    ElementHeader(group)->pointCount = 0;
    DisposeAny(&group);
  } else {
    tb::SetHandleSize(group, ToolOfElement(group)->ElementHandleSize(count));
  }
  if (warn) AlertErrorFromList(kUprightImpossible);
  // A single mesh has its bounds from above; a group takes its members'.
  if (result && count > 1) ToolOfElement(result)->ComputeElementBounds(result);
  return result;
}

void SweepDrawnElement(TTool& tool, tb::Handle* element) {
  if (!element || !*element || !tool.toolHandler) return;
  TToolHandler& handler = *tool.toolHandler;
  TMainDocument* document = handler.document;
  const tb::Handle section = document ? FindSweepSection(*document) : tb::kNoHandle;
  if (!section) {
    AlertErrorFromList(kNoSweepSection);
    return;
  }
  // The section is not swept along itself.
  if (section == *element) return;
  // The drawn element is kept aside: when no swept mesh results (short of
  // memory among others) it stays in the drawing as it was drawn.
  tb::Handle drawn = *element;
  TTool* drawnTool = ToolOfElement(drawn);
  if (!drawnTool) return;
  tb::Handle rail = drawn;
  drawnTool->DuplicateElement(&rail);
  if (!rail) return;
  ToolOfElement(rail)->ConvertToPolyline(&rail);
  if (!rail || !IsPolylinePath(ToolOfElement(rail))) {
    DisposeAny(&rail);
    return;
  }

  // The outline becomes a flat mesh on the back depth: the rail.
  std::uint8_t saved[3];
  // These settings hold only while the rail is extruded. Restore puts the former ones back at the
  // end of the block, also on the return inside it, before BuildSweptMesh reads the front and back
  // flags for its caps.
  std::memcpy(saved, handler.sideFlags, 3);
  const std::int16_t savedMode = handler.mode3D;
  handler.sideFlags[kSideFlag] = 0;
  handler.sideFlags[kFrontFlag] = 0;
  handler.sideFlags[kBackFlag] = 1;
  handler.mode3D = 1;
  {
    struct Restore {
      TToolHandler& h;
      const std::uint8_t* flags;
      std::int16_t mode;
      ~Restore() {
        std::memcpy(h.sideFlags, flags, 3);
        h.mode3D = mode;
      }
    } restore{handler, saved, savedMode};
    // Curved kinds keep the turn their outline has.
    const bool curved = drawnTool->IsCircleOrArc() || drawnTool->IsCircularArc() ||
                        drawnTool->IsSpline() || drawnTool->IsEllipseKind() ||
                        drawnTool->IsEllipticalArc();
    if (!curved) {
      PolygonShape shape;
      if (ReadPathShape(rail, shape) && shape.VertexCount() > 2) {
        if (!ConvertToClosedPolygon(shape)) {
          DisposeAny(&rail);
          return;
        }
        PreparePolylineElement(shape, true);
        const std::vector<std::uint8_t> bytes = WritePolylineRecord(shape);
        tb::SetHandleSize(rail, std::int32_t(bytes.size()));
        if (tb::MemError() != 0) tb::Failure(tb::kMemFullErr);
        // Only the data behind the element header is replaced, so the rail keeps its other header
        // fields; pointCount lies in the header and is set separately.
        std::memcpy(tb::Deref(rail) + kElementRecordSize, bytes.data() + kElementRecordSize,
                    bytes.size() - kElementRecordSize);
        ElementHeader(rail)->pointCount = std::int16_t(shape.VertexCount());
      }
    }
    ExtrudeElement(&rail, true, handler, true, true, false);
  }
  if (!rail || !ToolOfElement(rail)->Is3D(rail)) {
    DisposeAny(&rail);
    return;
  }
  bool references = false;
  tb::Handle result = tb::kNoHandle;
  {
    const std::int16_t previousKind = tool.layout ? tool.layout->currentSpace : 1;
    // BuildSweptMesh takes its plane kind from currentSpace, so the starting frame is worked out
    // for kind 1 whatever the layout had set.
    if (tool.layout) tool.layout->currentSpace = 1;
    struct RestoreKind {
      TLayOut* layout;
      std::int16_t kind;
      ~RestoreKind() {
        if (layout) layout->currentSpace = kind;
      }
    } restoreKind{tool.layout, previousKind};
    result = BuildSweptMesh(rail, section, false, references, tool, handler.extrudeValues[0],
                            handler.extrudeValues[1], handler.extrudeFlag);
  }
  if (!result) {
    DisposeAny(&rail);
    return;
  }
  TTool* sweepTool = handler.FindSweepTool();
  SweepMemoryMaker maker = GetSweepMemoryMaker();
  tb::Handle made = result;
  // The maker gets a copy of the section, as the original stays with the document, together with
  // the rail and the mesh. Without a tool or maker the bare mesh replaces the drawn element, and
  // the rail has served its purpose.
  if (sweepTool && maker) {
    tb::Handle sectionCopy = section;
    ToolOfElement(section)->DuplicateElement(&sectionCopy);
    made = maker(*sweepTool, sectionCopy, rail, result);
    if (made) {
      const std::int16_t flag = references ? 1 : 0;
      std::memcpy(tb::Deref(made) + 138, &flag, 2);
    }
  } else {
    DisposeAny(&rail);
  }
  // The drawn element goes only at this point; the earlier returns leave it in place.
  DisposeAny(&drawn);
  *element = made;
}

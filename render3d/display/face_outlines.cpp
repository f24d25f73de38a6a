/*
 * Turns the faces of a 3D mesh element into flat outline elements, each linked to a depth record
 * that tells the outline pass how deep the face lies. BuildFaceOutlines transforms the vertices
 * once, then takes each loop through depth clipping, projection and clipping to the view
 * rectangle. AddFaceLoopToOutline makes an outline from a face's outer loop and adds its holes as
 * further figures, which relies on hole records directly following their outer loop. FinishFace
 * then computes the bounds and passes ownership to the caller's handle list. Where the near plane
 * cuts the mesh, the cut loops become one more outline, marked as a section.
 */
#include "render3d/display/face_outlines.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/progress.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "geometry/boolean_state.h"
#include "geometry/outline_pass.h"
#include "geometry/polygon_shape.h"
#include "geometry/polyline_chainer.h"
#include "geometry/region_tracing.h"
#include "platform/failures/failures.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

// Byte position in an outline element of the four-byte handle id of its depth record; zero means
// no record.
constexpr std::int32_t kLinkOffset = 82;
constexpr std::int32_t kListGrowth = 100;

// Puts back the lock state found on entry instead of simply unlocking, so an element the caller
// had already locked stays locked.
class LockedElement {
 public:
  explicit LockedElement(tb::Handle h) : h_(h), state_(tb::HGetState(h)) { tb::HLock(h); }
  ~LockedElement() { tb::HSetState(h_, state_); }
  LockedElement(const LockedElement&) = delete;
  LockedElement& operator=(const LockedElement&) = delete;

 private:
  tb::Handle h_;
  std::int8_t state_;
};

// First and last point of a figure, counted from 1 and both included. It is copied to and from the
// element block as raw bytes, so it must stay two 16-bit integers.
struct Figure {
  std::int16_t first = 0, last = 0;
};

std::int32_t PointCount(tb::Handle e) { return ElementHeader(e)->pointCount; }

// The figure count follows the points, and the figures follow the count: with 4 points the count
// is at byte 182 and the figures start at 184. A block too short for its counts, or a negative
// figure count, gives an empty list.
std::vector<Figure> Figures(tb::Handle e) {
  const std::int32_t n = PointCount(e);
  const std::int64_t at = 110 + 18 * std::int64_t(n);
  std::vector<Figure> out;
  if (tb::GetHandleSize(e) < at + 2) return out;
  std::int16_t m = 0;
  std::memcpy(&m, tb::Deref(e) + at, 2);
  if (m < 0 || tb::GetHandleSize(e) < at + 2 + 4 * std::int64_t(m)) return out;
  out.resize(std::size_t(m));
  std::memcpy(out.data(), tb::Deref(e) + at + 2, 4 * std::size_t(m));
  return out;
}

// Rewrites the element's block with the points and figures.
void StoreOutline(tb::Handle e, const std::vector<Point2DRecord>& points,
                  const std::vector<Figure>& figures) {
  // The 112 is the 110-byte header plus the two-byte figure count. Seven points in two figures
  // take 112 + 126 + 8 = 246 bytes.
  const std::int64_t size =
      112 + 18 * std::int64_t(points.size()) + 4 * std::int64_t(figures.size());
  tb::SetHandleSize(e, tb::Size(size));
  if (tb::MemError() != 0) tb::Failure(tb::kMemFullErr);
  // Written only once the resize has succeeded, so a failure leaves the old count with the old
  // points.
  ElementHeader(e)->pointCount = std::int16_t(points.size());
  // Taken after the resize, which may move the block.
  std::uint8_t* p = tb::Deref(e);
  std::memcpy(p + 110, points.data(), 18 * points.size());
  const std::int16_t m = std::int16_t(figures.size());
  std::memcpy(p + 110 + 18 * points.size(), &m, 2);
  std::memcpy(p + 112 + 18 * points.size(), figures.data(), 4 * figures.size());
}

std::vector<Point2DRecord> Points(tb::Handle e) {
  const std::int32_t n = PointCount(e);
  std::vector<Point2DRecord> out(std::size_t(std::max(n, 0)));
  // If the block is too short for its count, the result keeps that many default points instead of
  // reading past the end.
  if (n > 0 && tb::GetHandleSize(e) >= 110 + 18 * std::int64_t(n))
    std::memcpy(out.data(), tb::Deref(e) + 110, 18 * std::size_t(n));
  return out;
}

void ComputeBounds(tb::Handle e) {
  if (TTool* tool = ToolOfElement(e)) tool->ComputeElementBounds(e);
}

// An empty loop would leave the start values, with largest below smallest; the callers pass loops
// of at least three vertices.
void DepthRange(const std::vector<ScreenVertex>& loop, double& largest, double& smallest) {
  largest = -1e300;
  smallest = 1e300;
  for (const ScreenVertex& v : loop) {
    largest = std::max(largest, v.depth);
    smallest = std::min(smallest, v.depth);
  }
}

// Only overwrites the link. A record already linked is not freed, so its owner must dispose it
// first.
void SetLink(tb::Handle outline, tb::Handle record) {
  std::memcpy(tb::Deref(outline) + kLinkOffset, &record.id, 4);
}

// A new outline element of one figure.
tb::Handle NewOutline(TTool& tool, const std::vector<ScreenVertex>& loop) {
  // The owned handle frees the block if a later step throws, until release passes it to the
  // caller. A triangle takes 112 + 54 + 4 = 170 bytes.
  tb::OwnedHandle e(tb::NewHandleClear(tb::Size(112 + 18 * loop.size() + 4)));
  if (!e.get()) tb::Failure(tb::kMemFullErr);
  tool.InitElementStyle(e.get());
  // The points and the one figure go straight into the block (as
  // StoreOutline lays them out): one allocation per face, none passing.
  const std::size_t n = loop.size();
  ElementHeader(e.get())->pointCount = std::int16_t(n);
  std::uint8_t* p = tb::Deref(e.get());
  for (std::size_t i = 0; i < n; ++i) {
    const Point2DRecord point{loop[i].row, loop[i].column, 1};
    std::memcpy(p + 110 + 18 * i, &point, 18);
  }
  const std::int16_t figureCount = 1;
  const Figure figure{1, std::int16_t(n)};
  std::memcpy(p + 110 + 18 * n, &figureCount, 2);
  std::memcpy(p + 112 + 18 * n, &figure, 4);
  // An outline has no record until one is attached, and DisposeFaceOutline frees whatever handle
  // it finds here.
  SetLink(e.get(), tb::kNoHandle);
  ElementHeader(e.get())->closedSolid = 0;
  return e.release();
}

// The state shared while one element's faces are built. The outline is the face in progress and
// belongs to this struct until FinishFace moves it to the list; count refers to the caller's
// counter.
struct FaceBuild {
  const TShow3D& display;
  const ClipRect& clip;
  double lens, scale;
  std::int32_t& count;
  tb::Handle list;
  TTool& tool;
  tb::Handle source;
  tb::Handle outline;
};

void FinishFace(FaceBuild& b) {
  // A face that was culled or clipped away has no outline, which is normal.
  if (!b.outline) return;
  ComputeBounds(b.outline);
  tb::Handle done = b.outline;
  // Cleared before the append, because a failure there disposes the element and BuildFaceOutlines'
  // catch block would otherwise dispose it again.
  b.outline = tb::kNoHandle;
  try {
    AppendElementHandle(b.count, b.list, done);
  } catch (...) {
    DisposeFaceOutline(&done);
    throw;
  }
}

// A face cut by the near plane: its clipped outer loop and clipped holes
// meet along the cut, so its figures are traced again into the regions
// they enclose (a hole opened by the cut becomes a notch of the outer
// figure). A face whose figures trace to nothing keeps them as they are.
void RetraceCutFace(tb::Handle outline) {
  std::optional<PolygonShape> shape{PolygonShape{}};
  shape->vertices = Points(outline);
  for (const Figure& f : Figures(outline)) shape->figures.push_back(FigureSpan{f.first, f.last});
  RetraceElementRegions(shape);
  if (!shape || shape->vertices.empty()) return;
  std::vector<Figure> figures;
  for (const FigureSpan& f : shape->figures) figures.push_back(Figure{f.first, f.last});
  // Gives the traced vertices the same flag that NewOutline gives its points.
  for (Point2DRecord& v : shape->vertices) v.flag = 1;
  // Rewrites only the count, points and figures, so the depth record link in the header survives.
  StoreOutline(outline, shape->vertices, figures);
}

// Spares loops that lie wholly within the rectangle the clipping step. Points on its edge count as
// inside.
bool BoxInside(const std::vector<ScreenVertex>& loop, const ClipRect& r) {
  for (const ScreenVertex& v : loop)
    if (v.row > r.bottom || v.row < r.top || v.column > r.right || v.column < r.left) return false;
  return true;
}

}  // namespace

tb::Handle ElementHandleAt(tb::Handle list, std::int32_t i) {
  tb::Handle h;
  // Indexes count from 0, so index 3 needs 16 bytes. The test is against the block, which may have
  // spare room at its end, so callers must keep the index below their own count.
  if (!list || i < 0 || tb::GetHandleSize(list) < 4 * (std::int64_t(i) + 1)) return h;
  std::memcpy(&h.id, tb::Deref(list) + 4 * i, 4);
  return h;
}

tb::Handle AppendElementHandle(std::int32_t& count, tb::Handle list, tb::Handle element) {
  if (!element || !list) return element;
  const std::int64_t need = 4 * (std::int64_t(count) + 1);
  if (tb::GetHandleSize(list) < need) {
    // Grows with 100 spare entries: an empty list becomes 404 bytes, and the next 100 appends need
    // no resize. The list handle stays the same, so it can be passed by value.
    tb::SetHandleSize(list, tb::Size(4 * (std::int64_t(count) + 1 + kListGrowth)));
    if (tb::MemError() != 0 || tb::GetHandleSize(list) < need) tb::Failure(tb::kMemFullErr);
  }
  std::memcpy(tb::Deref(list) + 4 * std::int64_t(count), &element.id, 4);
  // Raised only after the entry is stored, so a failed append leaves the list as it was.
  ++count;
  return element;
}

tb::Handle FaceDepthRecordOf(tb::Handle outline) {
  tb::Handle h;
  if (outline && tb::GetHandleSize(outline) >= kLinkOffset + 4)
    std::memcpy(&h.id, tb::Deref(outline) + kLinkOffset, 4);
  return h;
}

void DisposeFaceOutline(tb::Handle* outline) {
  if (!outline || !*outline) return;
  // The record is reachable only through the outline, so it goes first; the link is then cleared
  // so that no dead handle remains while the outline is disposed.
  if (tb::Handle record = FaceDepthRecordOf(*outline)) tb::DisposeHandle(record);
  SetLink(*outline, tb::kNoHandle);
  if (TTool* tool = ToolOfElement(*outline))
    tool->DisposeElement(outline);
  else
    tb::DisposeHandle(*outline);
  *outline = tb::kNoHandle;
}

// Stores one plane for the whole face, with the larger depth in bound1 and the smaller in bound2.
// The marker goes into the outline's closedSolid field, which is how GroupSectionOutlines later
// recognises sections. If this throws, the caller still owns the outline.
void AttachPlanarDepthRecord(tb::Handle outline, const double plane[3], tb::Handle source,
                             double largest, double smallest, std::uint8_t marker) {
  FaceDepthRecord r;
  std::copy(plane, plane + 3, r.plane);
  r.bound1 = largest;
  r.bound2 = smallest;
  r.sourceId = std::int32_t(source.id);
  tb::Handle record = NewFaceDepthRecord(r);
  if (!record) tb::Failure(tb::kMemFullErr);
  SetLink(outline, record);
  ElementHeader(outline)->closedSolid = marker;
}

// For faces that don't lie in one plane: each vertex keeps its own depth, in loop order. Only
// these values change sign; a vertex at depth 5 is stored as -5, while the bounds keep 5.
void AttachVertexDepthRecord(tb::Handle outline, tb::Handle source, double largest, double smallest,
                             const std::vector<ScreenVertex>& loop) {
  FaceDepthRecord r;
  r.bound1 = largest;
  r.bound2 = smallest;
  r.sourceId = std::int32_t(source.id);
  r.perVertexDepth = true;
  // The outline pass reads depth growing towards the viewer.
  for (const ScreenVertex& v : loop) r.vertexDepth.push_back(-v.depth);
  tb::Handle record = NewFaceDepthRecord(r);
  if (!record) tb::Failure(tb::kMemFullErr);
  SetLink(outline, record);
}

// A null outline means the loop starts a new face, otherwise it is a hole of that face. Loops with
// fewer than three points are ignored, and outline is then left as it was.
void AddFaceLoopToOutline(tb::Handle source, tb::Handle& outline,
                          const std::vector<ScreenVertex>& loop, TTool& tool, bool keepAllFaces) {
  if (loop.size() < 3) return;
  double a = 0, b = 0, c = 0;
  const bool planar = PolygonPlaneEquation(loop, a, b, c);
  // A hole that yields no plane is dropped and the outline keeps its earlier figures.
  if (!planar && outline) return;
  // A face of a closed solid seen edge-on would reach the outline pass
  // without any depth; its edges come with the faces next to it. When every
  // face is kept (the copy of all edges, which runs no outline pass) it stays,
  // without a depth record.
  if (!planar && !keepAllFaces && ElementHeader(source)->closedSolid != 0) return;
  double largest = 0, smallest = 0;
  DepthRange(loop, largest, smallest);
  if (outline) {
    // A hole: its figure joins the face's outline and widens its depth range.
    if (tb::Handle record = FaceDepthRecordOf(outline)) {
      FaceDepthRecord r;
      if (ReadFaceDepthRecord(record, r)) {
        // The range only grows: a record from 8 down to 3 and a hole from 9 down to 4 give 9 and
        // 3. The plane stays that of the outer loop.
        double bounds[2] = {std::max(r.bound1, largest), std::min(r.bound2, smallest)};
        std::memcpy(tb::Deref(record) + kFaceDepthBound1Offset, &bounds[0], 8);
        std::memcpy(tb::Deref(record) + kFaceDepthBound2Offset, &bounds[1], 8);
      }
    }
    std::vector<Point2DRecord> points = Points(outline);
    std::vector<Figure> figures = Figures(outline);
    // Figures count points from 1, so a three-point hole after a four-point outer loop spans 5 to
    // 7.
    const std::int16_t first = std::int16_t(points.size() + 1);
    for (const ScreenVertex& v : loop) points.push_back(Point2DRecord{v.row, v.column, 1});
    figures.push_back(Figure{first, std::int16_t(points.size())});
    StoreOutline(outline, points, figures);
    return;
  }
  tb::Handle e = NewOutline(tool, loop);
  try {
    if (planar) {
      // Screen depth d = -(A row + B column + C); the outline pass wants the
      // depth growing towards the viewer, -d, which is that plane as it is.
      const double plane[3] = {a, b, c};
      AttachPlanarDepthRecord(e, plane, source, largest, smallest, 0);
    } else if (ElementHeader(source)->closedSolid == 0) {
      AttachVertexDepthRecord(e, source, largest, smallest, loop);
    }
  } catch (...) {
    DisposeFaceOutline(&e);
    throw;
  }
  if (const Mesh3DFields* f = MeshFieldsOf(source)) ElementHeader(e)->penColour = f->penColour;
  // Handed out only when complete; until then a failure disposes the element here and the caller's
  // outline stays null.
  outline = e;
}

std::int16_t BuildFaceOutlines(tb::Handle element, const TShow3D& d, const ClipRect& clip,
                               double lens, double scale, std::int32_t& count, tb::Handle list,
                               TTool& tool, double nearDepth, double farDepth,
                               std::uint8_t clipDepth, std::int32_t clipMode, std::int16_t viewMode,
                               bool keepAllFaces) {
  if (!list) return 0;
  // Without depth limits both planes become 0.001 and the caller's clip mode stands. With them the
  // mode is chosen here: equal depths clip at the near plane only, different ones at both.
  if (!clipDepth)
    nearDepth = farDepth = 0.001;
  else
    clipMode = nearDepth == farDepth ? 1 : 2;
  MeshLists mesh;
  if (!element || !GetMeshLists(element, mesh) || mesh.vertexCount <= 0) return 0;
  TTool* elementTool = ToolOfElement(element);
  BooleanResetState(ToolHandlerRef{elementTool ? elementTool->toolHandler : nullptr});
  LockedElement lock(element);
  VertexTablesUse tables;
  std::vector<ScreenVertex>& t1 = tables.Table(1);
  std::vector<ScreenVertex>& t2 = tables.Table(2);
  std::vector<ScreenVertex>& t3 = tables.Table(3);
  double zmin = 1e300, zmax = -1e300;
  const std::int16_t kind = tool.layout ? tool.layout->currentSpace : 1;
  const double depthSign = ViewKindDepthSign(kind);
  int required = 1;
  if (viewMode == 1) {
    TransformToCamera(mesh.vertices, mesh.vertexCount, t1, zmin, zmax, d);
  } else {
    t1.clear();
    // The facing that a front face has depends on which space the points are projected to, so
    // culling compares with this value instead of a fixed sign.
    required = (kind == 2 || kind == 4 || kind == 5) ? 1 : -1;
    for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
      Coord3 p, uvd;
      p[0] = mesh.vertices[i].x, p[1] = mesh.vertices[i].y, p[2] = mesh.vertices[i].z;
      Point3DToPlane(p, uvd, kind);
      const ScreenVertex v{uvd[0], uvd[1], uvd[2] * depthSign};
      zmin = std::min(zmin, v.depth);
      zmax = std::max(zmax, v.depth);
      t1.push_back(v);
    }
  }
  // Depth grows away from the viewer here. With near 10 and far 50, an element from 2 to 10 is
  // dropped, while one starting exactly at 50 goes on. Progress still advances for the skipped
  // faces.
  if ((clipMode != 0 && zmax <= nearDepth) || (clipMode == 2 && farDepth < zmin)) {
    ProgressAdvance(mesh.faceCount + 1);
    return 0;
  }
  // A near depth of 0.001 alone makes no section, and neither does the copy that keeps all faces.
  const bool sections = !keepAllFaces && (clipMode == 2 || (clipMode == 1 && nearDepth > 0.001));
  const bool perspective = viewMode == 1 && d.perspective != 0;
  // In the other view modes the vertices already are plane coordinates, so they pass through
  // unchanged.
  auto project = [&](const ScreenVertex& c) {
    return viewMode == 1 ? ProjectToScreen(c, perspective, lens, scale) : c;
  };
  auto gather = [&](std::int32_t face, const std::vector<ScreenVertex>& from,
                    std::vector<ScreenVertex>& out) {
    out.clear();
    const MeshLoopRecord& f = mesh.faces[face];
    for (std::int32_t i = f.first; i <= f.last; ++i) {
      // Both the face's range and the vertex numbers count from 1. Entries outside the tables are
      // skipped, so a damaged face loses points instead of reading beyond them.
      if (i < 1 || i > mesh.indexCount) continue;
      const std::int32_t v = mesh.indices[i - 1];
      if (v >= 1 && v <= std::int32_t(from.size())) out.push_back(from[v - 1]);
    }
  };
  auto faceEnds = [&](std::int32_t face) {
    // The next record being an outer loop, or there being none, means all holes of this face have
    // been seen.
    return face + 1 >= mesh.faceCount || mesh.faces[face + 1].hole == 0;
  };
  FaceBuild b{d, clip, lens, scale, count, list, tool, element, tb::kNoHandle};
  const bool solid = ElementHeader(element)->closedSolid == 1;
  try {
    // True when no active plane cuts the element: with near 10 and far 50, depths from 10 to 50
    // still qualify. Vertices shared by several faces are then projected just once.
    const bool plain = clipMode == 0 || (nearDepth <= zmin && (clipMode == 1 || zmax <= farDepth));
    if (plain) {
      t2.clear();
      double top = 1e300, left = 1e300, bottom = -1e300, right = -1e300;
      for (const ScreenVertex& c : t1) {
        t2.push_back(project(c));
        top = std::min(top, t2.back().row), bottom = std::max(bottom, t2.back().row);
        left = std::min(left, t2.back().column), right = std::max(right, t2.back().column);
      }
      // An element that merely touches the rectangle's edge counts as outside.
      if (clip.top >= bottom || clip.bottom <= top || clip.left >= right || clip.right <= left) {
        ProgressAdvance(mesh.faceCount);
        return 0;
      }
      int facing = 1;
      for (std::int32_t face = 0; face < mesh.faceCount; ++face) {
        ProgressAdvance(1);
        // The first table can be reused for the loop, since its vertices have been projected into
        // the second.
        gather(face, t2, t1);
        // Only outer loops set the facing, and holes inherit it; judged by its own winding, a hole
        // could be culled while its face is kept.
        if (mesh.faces[face].hole == 0) facing = PolygonFacing(t1);
        if (keepAllFaces || !solid || facing == required) {
          if (!BoxInside(t1, clip)) ClipPolygonToRect(t1, clip);
          if (t1.size() > 2) AddFaceLoopToOutline(element, b.outline, t1, tool, keepAllFaces);
        }
        if (faceEnds(face)) FinishFace(b);
      }
      return 0;
    }
    // Each face is gathered from these unprojected vertices, so they are kept apart from the
    // tables that clipping and projection overwrite. Depth clipping has to come before projection.
    const std::vector<ScreenVertex> camera = t1;
    if (sections) BeginSectionOutline();
    bool cut = false;
    for (std::int32_t face = 0; face < mesh.faceCount; ++face) {
      ProgressAdvance(1);
      gather(face, camera, t2);
      // A growing segment count shows that clipping this loop added to the section. The flag then
      // stays set through the face's holes, because any one of them may have been cut.
      const std::size_t cutsBefore = sections ? SectionSegmentCount() : 0;
      ClipPolygonToDepth(t2, t3, nearDepth, true);
      if (!t3.empty() && clipMode == 2) {
        ClipPolygonToDepth(t3, t2, farDepth, false);
        t3 = t2;
      }
      if (sections && SectionSegmentCount() != cutsBefore) cut = true;
      if (t3.size() > 1) {
        t2.clear();
        for (const ScreenVertex& c : t3) t2.push_back(project(c));
        if (!BoxInside(t2, clip)) ClipPolygonToRect(t2, clip);
        if (t2.size() > 2) AddFaceLoopToOutline(element, b.outline, t2, tool, keepAllFaces);
      }
      if (faceEnds(face)) {
        // Done after the last hole has joined, since tracing needs all figures, and before
        // FinishFace computes the bounds.
        if (cut && b.outline) RetraceCutFace(b.outline);
        cut = false;
        FinishFace(b);
      }
    }
    if (sections) {
      const std::vector<std::vector<ScreenVertex>> loops = EndSectionOutline();
      // The cut lies in the near plane, so one screen depth serves all its points.
      const double nearScreen =
          viewMode == 1 ? PlaneScreenDepth(nearDepth, d, lens, scale) : nearDepth;
      tb::Handle outline;
      for (const std::vector<ScreenVertex>& cut : loops) {
        std::vector<ScreenVertex> screen;
        for (const ScreenVertex& c : cut) {
          ScreenVertex s = project(c);
          s.depth = nearScreen;
          screen.push_back(s);
        }
        if (!BoxInside(screen, clip)) ClipPolygonToRect(screen, clip);
        if (screen.size() <= 2) continue;
        // The first usable loop creates the section element and later ones join it as figures, so
        // an element gives at most one section outline.
        if (!outline) {
          outline = NewOutline(tool, screen);
          if (const Mesh3DFields* f = MeshFieldsOf(element))
            ElementHeader(outline)->penColour = f->penColour;
        } else {
          std::vector<Point2DRecord> points = Points(outline);
          std::vector<Figure> figures = Figures(outline);
          const std::int16_t first = std::int16_t(points.size() + 1);
          for (const ScreenVertex& v : screen) points.push_back(Point2DRecord{v.row, v.column, 1});
          figures.push_back(Figure{first, std::int16_t(points.size())});
          StoreOutline(outline, points, figures);
        }
      }
      if (outline) {
        // With depth = -(A row + B column + C), zero slopes and C = -10 give depth 10 everywhere.
        const double plane[3] = {0, 0, -nearScreen};
        // Set before the record is attached, so that the catch block frees the outline if that
        // fails.
        b.outline = outline;
        AttachPlanarDepthRecord(outline, plane, element, nearScreen, nearScreen,
                                kSectionOutlineMark);
        FinishFace(b);
      }
    }
  } catch (...) {
    // Section collecting is state outside this function; it has to be closed here or it would
    // still be open when the next element is built.
    if (SectionOutlineOpen()) EndSectionOutline();
    DisposeFaceOutline(&b.outline);
    throw;
  }
  return 0;
}

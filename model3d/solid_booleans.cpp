/*
 * Forms the union, difference or intersection of meshes one face at a time. BooleanOf3DElements
 * copies, snaps and marks the inputs and runs MergeSolidFaces over each copy; for a difference of
 * more than two solids UniteSubtrahends3D first joins the subtracted ones the same way.
 * SetUpFacePlane stores the face's plane in the shared Boolean3D() state, which the section,
 * projection and lifting steps read, so it must come first. EmitFacesInPlane feeds the builder
 * that BeginCompositeResult opens and FinishCompositeResult closes. A non-zero result code in
 * Boolean() ends the run.
 */
#include "model3d/solid_booleans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/progress.h"
#include "core/view_transform.h"
#include "document/element_booleans.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/boolean_engine.h"
#include "geometry/boolean_state.h"
#include "geometry/boolean_state_3d.h"
#include "geometry/engine_tolerance.h"
#include "geometry/figure_orientation.h"
#include "geometry/outline_pass.h"
#include "model3d/comp3d_builder.h"
#include "platform/failures/failures.h"
#include "tools/tool3d.h"

namespace {

constexpr std::int16_t kBooleanProgressMessage = 1;

TToolHandler* EngineToolHandler() {
  return const_cast<TToolHandler*>(static_cast<const TToolHandler*>(Boolean().toolHandler.handler));
}

// Clears the caller's handle as well, so a second call on it does nothing.
void DisposeElement(tb::Handle& h) {
  if (!h) return;
  if (TTool* tool = ToolOfElement(h))
    tool->DisposeElement(&h);
  else
    tb::DisposeHandle(h);
  h = tb::kNoHandle;
}

// The builder of the result under way; freed with the operation.
std::unique_ptr<TCreateComp3DElement> gBuilder;

// Loop numbers count from 1, and first and last are 1-based inclusive positions in the index list.
bool LoopUsable(const SolidMesh& solid, std::int32_t f) {
  if (f < 1 || f > std::int32_t(solid.loops.size())) return false;
  const MeshLoopRecord& loop = solid.loops[size_t(f - 1)];
  return loop.first >= 1 && loop.last <= std::int32_t(solid.indices.size()) &&
         loop.first <= loop.last;
}

// Adds a closed loop (its last vertex repeating its first, or not) as its
// distinct vertices and a face that comes back to the first of them.
void AddClosedLoop(TCreateComp3DElement& builder, std::vector<MeshVertex>& loop,
                   std::uint8_t hole) {
  // Only an exact match counts as the repeated end vertex; it is dropped here and comes back below
  // as a repeated number.
  if (loop.size() > 1 && loop.front().x == loop.back().x && loop.front().y == loop.back().y &&
      loop.front().z == loop.back().z)
    loop.pop_back();
  if (loop.empty()) return;
  // Read before the vertices are added: with 8 in the builder, a loop of four becomes the face 9,
  // 10, 11, 12, 9.
  const std::int32_t base = builder.VertexCount() + 1;
  builder.Comp3DAddVertices(loop.data(), std::int32_t(loop.size()), false);
  std::vector<std::int32_t> numbers;
  for (std::int32_t i = 0; i < std::int32_t(loop.size()); ++i) numbers.push_back(base + i);
  numbers.push_back(base);
  builder.Comp3DAddFace(numbers.data(), std::int32_t(numbers.size()), hole, false);
}

// The polylines of one face's step; they are values and go with the list.
using Shapes = ShapeList;

// The union of the shapes (consumed), or their only entry.
std::optional<PolygonShape> UniteAll(Shapes& shapes) {
  // Empty entries are dropped first. An empty answer can mean either nothing to unite or a
  // failure, so callers look at the result code next.
  std::erase_if(shapes, [](const std::optional<PolygonShape>& s) { return !s; });
  if (shapes.empty()) return std::nullopt;
  if (shapes.size() == 1) return std::move(shapes[0]);
  if (BooleanOf2DElements(shapes, std::int32_t(shapes.size()), kBooleanUnion, true, false) != 1)
    return std::nullopt;
  return std::move(shapes[0]);
}

}  // namespace

// ---- The steps ------------------------------------------------------------------

void MarkFaces(SolidMesh& solid, std::int16_t value) {
  // Mark 1 means the face is still to be handled; CoplanarFacesInPlane sets 0 once it has merged a
  // face with others in its plane.
  for (MeshLoopRecord& loop : solid.loops) loop.mark = value;
}

// Counts holes too, because MergeSolidFaces advances the progress for each loop it visits, skipped
// or not.
std::int32_t TotalFaceCount(const std::vector<SolidMesh>& list, std::int32_t count) {
  std::int32_t total = 0;
  for (std::int32_t k = 0; k < count && k < std::int32_t(list.size()); ++k)
    total += std::int32_t(list[size_t(k)].loops.size());
  return total;
}

void BeginCompositeResult() {
  gBuilder = std::make_unique<TCreateComp3DElement>();
  gBuilder->Comp3DBegin(EngineToolHandler(), 0, 0);
  Boolean3D().builder = gBuilder.get();
}

tb::Handle FinishCompositeResult() {
  tb::Handle result;
  if (gBuilder) result = gBuilder->Comp3DFinish(true, false);
  gBuilder.reset();
  Boolean3D().builder = nullptr;
  return result;
}

// The coordinate with the largest normal component is dropped, so for a face with area the lift
// back divides by at least 0.577. The signs make facingSign positive when the face runs
// counter-clockwise in its (u, v): a square that does so in x and y gets the normal (0, 0, -1)
// from FacePlane and so a sign of +1. With three equal components the last test wins and the kind
// is 5.
void SetUpFacePlane(const SolidMesh& solid, std::int32_t loop) {
  Boolean3DState& s3 = Boolean3D();
  MeshLists lists = const_cast<SolidMesh&>(solid).Lists();
  FacePlane(lists, loop, s3.faceCentroid, s3.faceNormal, s3.faceBox);
  const double nx = s3.faceNormal[0], ny = s3.faceNormal[1], nz = s3.faceNormal[2];
  const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  // A later test that holds overrides an earlier one.
  if (ay <= az && ax <= az) s3.planeKind = 1, s3.facingSign = -nz;
  if (ay <= ax && az <= ax) s3.planeKind = 3, s3.facingSign = nx;
  if (ax <= ay && az <= ay) s3.planeKind = 5, s3.facingSign = -ny;
}

std::optional<PolygonShape> FaceToPolyline(const SolidMesh& solid, std::int32_t f,
                                           std::optional<PolygonShape>* extend,
                                           std::int32_t* loopsUsed, std::int16_t planeKind) {
  std::optional<PolygonShape> out;
  // The polyline is moved out of extend, which is empty afterwards; CoplanarFacesInPlane can
  // therefore pass the same object as argument and as target.
  if (extend && *extend) out = std::move(**extend);
  std::int32_t used = 0;
  MeshLists lists = const_cast<SolidMesh&>(solid).Lists();
  for (std::int32_t g = f; g <= lists.faceCount; ++g) {
    if (g > f && !lists.faces[g - 1].hole) break;
    if (!LoopUsable(solid, g)) continue;
    const MeshLoopRecord& loop = lists.faces[g - 1];
    PolygonShape figure;
    for (std::int32_t i = loop.first; i <= loop.last; ++i) {
      const MeshVertex* v = VertexAtIndex(lists, i);
      if (!v) continue;
      const double p[3] = {v->x, v->y, v->z};
      double uv[2];
      ProjectToPlaneKind(p, planeKind, uv);
      figure.vertices.push_back(MakeVertex(uv[0], uv[1]));
    }
    if (figure.vertices.empty()) continue;
    SetSingleFigure(figure);
    ++used;
    if (!out) {
      out = std::move(figure);
    } else if (!AddFigure(*out, figure)) {
      // The face passes the polyline's vertex limit.
      Boolean().resultCode = kBooleanTraceFailed;
      // What was gathered so far is still answered, so only the result code tells the caller that
      // it is cut short.
      break;
    }
  }
  if (extend) extend->reset();
  if (loopsUsed) *loopsUsed = used;
  return out;
}

std::optional<PolygonShape> CoplanarFacesInPlane(SolidMesh& solid) {
  const Boolean3DState& s3 = Boolean3D();
  const double tol = EngineTolerance();
  const double* n = s3.faceNormal;
  const double* c = s3.faceCentroid;
  MeshLists lists = solid.Lists();
  std::vector<std::int32_t> near;
  solid.LoopsNearPlane(n, c, tol, near);
  std::optional<PolygonShape> collected;
  for (std::int32_t f0 : near) {
    const std::int32_t g = f0 + 1;
    MeshLoopRecord& loop = solid.loops[size_t(f0)];
    if (loop.hole || loop.mark != 1 || !LoopUsable(solid, g)) continue;
    bool inPlane = true;
    for (std::int32_t i = loop.first; i <= loop.last && inPlane; ++i) {
      const MeshVertex* v = VertexAtIndex(lists, i);
      if (!v) continue;
      inPlane =
          std::fabs(n[0] * (v->x - c[0]) + n[1] * (v->y - c[1]) + n[2] * (v->z - c[2])) <= tol;
    }
    if (!inPlane) continue;
    double centroid[3], normal[3];
    FacePlane(lists, g, centroid, normal, nullptr);
    // Equal unit normals add up to at least 1.15 in their largest component, opposite ones to
    // about 0: for (0, 0, 1) the sums are 2 and 0. A face turned the other way is thus left active
    // for its own turn.
    if (std::fabs(normal[0] + n[0]) <= 1 && std::fabs(normal[1] + n[1]) <= 1 &&
        std::fabs(normal[2] + n[2]) <= 1)
      continue;
    // Cleared on the solid itself, so that MergeSolidFaces skips this face when its loop gets to
    // it.
    loop.mark = 0;
    collected = FaceToPolyline(solid, g, &collected, nullptr, s3.planeKind);
  }
  if (!collected) return std::nullopt;
  if (!ConvertToClosedPolygon(*collected)) return std::nullopt;
  PreparePolylineElement(*collected, true);
  return collected;
}

void EmitFacesInPlane(PolygonShape& polyline) {
  const Boolean3DState& s3 = Boolean3D();
  // A closed triangle takes four vertices with its end repeated, so three or fewer bound no area;
  // the same limit holds for each figure below.
  if (polyline.VertexCount() <= 3 || !s3.builder) return;
  PreparePolylineElement(polyline, true);
  const double* n = s3.faceNormal;
  const double d =
      -(n[0] * s3.faceCentroid[0] + n[1] * s3.faceCentroid[1] + n[2] * s3.faceCentroid[2]);
  std::vector<MeshVertex> lifted;
  for (const FigureSpan& f : polyline.figures) {
    if (f.Count() < 4) continue;
    lifted.clear();
    for (std::int32_t i = f.first; i <= f.last; ++i) {
      const double u = X(polyline.Vertex(i)), v = Y(polyline.Vertex(i));
      MeshVertex m{};
      // The reverse of ProjectToPlaneKind: the same two coordinates come back and the dropped one
      // is solved from the plane equation. A change to either mapping has to be made in both.
      switch (s3.planeKind) {
        case 3:
        case 4:
          m.z = u, m.y = v, m.x = -(d + n[2] * u + n[1] * v) / n[0];
          break;
        case 5:
        case 6:
          m.z = u, m.x = v, m.y = -(d + n[2] * u + n[0] * v) / n[1];
          break;
        default:
          m.x = u, m.y = v, m.z = -(d + n[0] * u + n[1] * v) / n[2];
          break;
      }
      lifted.push_back(m);
    }
    // A sign above 0 keeps the 2D direction; otherwise the loop is turned so that the new face
    // looks the way the stored sign asks.
    if (!(s3.facingSign > 0)) std::reverse(lifted.begin(), lifted.end());
    const bool hole = !PolygonSignedAreaSign(f.first, f.last, polyline);
    AddClosedLoop(*s3.builder, lifted, hole ? 1 : 0);
  }
}

// Finds what part of each active face of solid k survives and sends it to the builder. The number
// of solids comes from s3.solidCount, not from the list, so callers set it first.
void MergeSolidFaces(std::vector<SolidMesh>& list, std::int32_t k, std::int16_t operation) {
  BooleanState& s = Boolean();
  Boolean3DState& s3 = Boolean3D();
  const std::int32_t n = s3.solidCount;
  SolidMesh& solid = list[size_t(k - 1)];
  const std::int32_t loops = std::int32_t(solid.loops.size());
  for (std::int32_t f = 1; f <= loops && s.resultCode == 0; ++f) {
    ProgressAdvance(1);
    const MeshLoopRecord& loop = solid.loops[size_t(f - 1)];
    // A closed triangle has four entries, a difference of 3; anything shorter has no area.
    if (loop.hole || loop.mark != 1 || loop.last - loop.first <= 2 || !LoopUsable(solid, f))
      continue;
    SetUpFacePlane(solid, f);
    // A face without area has no plane to lift its pieces onto.
    if (s3.faceNormal[0] == 0 && s3.faceNormal[1] == 0 && s3.faceNormal[2] == 0) continue;
    // Turns the faces of a subtracted solid round when they are lifted; SetUpFacePlane sets the
    // sign anew for the next face.
    if (operation == kBooleanDifference && k > 1) s3.facingSign = -s3.facingSign;
    std::optional<PolygonShape> result;
    switch (operation) {
      case kBooleanUnion: {
        // Faces of all the solids in this plane are merged first, which also clears their marks;
        // then the united cross-sections are taken away from them.
        Shapes a, b;
        for (std::int32_t j = 1; j <= n; ++j)
          if (auto face = CoplanarFacesInPlane(list[size_t(j - 1)])) a.push_back(std::move(face));
        for (std::int32_t j = 1; j <= n && s.resultCode == 0; ++j)
          if (auto section = SectionOfSolid(list[size_t(j - 1)], false, true))
            b.push_back(std::move(section));
        if (s.resultCode != 0) return;
        std::optional<PolygonShape> unitedA = UniteAll(a);
        if (s.resultCode != 0) return;
        std::optional<PolygonShape> unitedB = UniteAll(b);
        if (s.resultCode != 0) return;
        // The code was 0 just above, so an empty unitedB means that no section was found and the
        // merged faces stay whole.
        if (unitedA)
          result = unitedB ? BooleanOfTwo(unitedA, unitedB, kBooleanDifference, false)
                           : std::move(unitedA);
        break;
      }
      case kBooleanDifference: {
        if (k == 1) {
          Shapes b;
          for (std::int32_t j = 2; j <= n && s.resultCode == 0; ++j)
            if (auto section = SectionOfSolid(list[size_t(j - 1)], true, false))
              b.push_back(std::move(section));
          if (s.resultCode != 0) return;
          std::optional<PolygonShape> unitedB = UniteAll(b);
          if (s.resultCode != 0) return;
          std::optional<PolygonShape> face =
              FaceToPolyline(solid, f, nullptr, nullptr, s3.planeKind);
          result =
              unitedB ? BooleanOfTwo(face, unitedB, kBooleanDifference, false) : std::move(face);
        } else {
          // A face of a subtracted solid counts only where it runs through the first solid. The
          // section is taken with each side flag, and only the region common to both is used.
          std::optional<PolygonShape> sl = SectionOfSolid(list[0], true, false);
          if (s.resultCode != 0) return;
          std::optional<PolygonShape> sr = SectionOfSolid(list[0], false, true);
          if (s.resultCode != 0) return;
          std::optional<PolygonShape> u;
          if (sl && sr) u = BooleanOfTwo(sl, sr, kBooleanIntersection, false);
          if (s.resultCode != 0) return;
          if (u) {
            Shapes pieces;
            pieces.push_back(FaceToPolyline(solid, f, nullptr, nullptr, s3.planeKind));
            pieces.push_back(std::move(u));
            if (BooleanOf2DElements(pieces, 2, kBooleanIntersection, true, false) == 1)
              result = std::move(pieces[0]);
          }
        }
        break;
      }
      case kBooleanIntersection: {
        Shapes pieces;
        // Each solid must supply one piece. The rule depends on order: solids before k are cut
        // with one side flag, later ones with both, so a plane shared by two solids is not treated
        // alike from each.
        for (std::int32_t j = 1; j <= n && s.resultCode == 0; ++j) {
          std::optional<PolygonShape> piece;
          if (j == k) {
            piece = FaceToPolyline(solid, f, nullptr, nullptr, s3.planeKind);
          } else if (j < k) {
            piece = SectionOfSolid(list[size_t(j - 1)], true, false);
          } else {
            std::optional<PolygonShape> sl = SectionOfSolid(list[size_t(j - 1)], true, false);
            std::optional<PolygonShape> sr;
            if (s.resultCode == 0) sr = SectionOfSolid(list[size_t(j - 1)], false, true);
            if (s.resultCode == 0 && sl && sr)
              piece = BooleanOfTwo(sl, sr, kBooleanIntersection, false);
          }
          // One missing piece empties the intersection: with three solids and only one piece
          // gathered, the size test below fails and no face is made.
          if (!piece) break;
          pieces.push_back(std::move(piece));
        }
        if (s.resultCode != 0) return;
        if (std::int32_t(pieces.size()) == n &&
            BooleanOf2DElements(pieces, n, kBooleanIntersection, true, false) == 1)
          result = std::move(pieces[0]);
        break;
      }
      default:
        break;
    }
    if (s.resultCode != 0) return;
    if (result) EmitFacesInPlane(*result);
  }
}

std::int16_t UniteSubtrahends3D(std::vector<SolidMesh>& list, std::int32_t& solidCount,
                                bool consumeInputs) {
  (void)consumeInputs;  // the working copies are this operation's own
  BooleanState& s = Boolean();
  Boolean3DState& s3 = Boolean3D();
  std::vector<SolidMesh> others;
  for (std::int32_t k = 2; k <= solidCount; ++k) others.push_back(std::move(list[size_t(k - 1)]));
  const std::int32_t n = solidCount - 1;
  // MergeSolidFaces takes its count from the state, so this holds the number of subtracted solids,
  // 3 for a list of 4, until the union is done.
  s3.solidCount = n;
  ProgressBegin(TotalFaceCount(others, n), kBooleanProgressMessage, 0);
  BeginCompositeResult();
  for (std::int32_t k = 1; k <= n && s.resultCode == 0; ++k)
    MergeSolidFaces(others, k, kBooleanUnion);
  tb::Handle united = FinishCompositeResult();
  SolidMesh unitedMesh;
  // The union is read back into a working copy so that it can serve as solid 2. ReadSolidMesh
  // copies the lists, hence the element can be disposed of next.
  if (s.resultCode == 0 && !(united && ReadSolidMesh(united, unitedMesh)))
    s.resultCode = kBooleanTraceFailed;
  if (united) DisposeElement(united);
  if (s.resultCode != 0) {
    solidCount = 0;
    s3.solidCount = 0;
    return s.resultCode;
  }
  list.resize(2);
  list[1] = std::move(unitedMesh);
  list[1].source = tb::kNoHandle;
  solidCount = 2;
  s3.solidCount = 2;
  MarkFaces(list[0], 1);
  MarkFaces(list[1], 1);
  return 0;
}

std::int16_t BooleanOf3DElements(std::vector<tb::Handle>& list, std::int32_t count,
                                 std::int16_t operation, bool consumeInputs) {
  BooleanState& s = Boolean();
  Boolean3DState& s3 = Boolean3D();
  std::uint8_t viewTransform = 0;
  SuspendViewTransform(viewTransform);
  tb::ScopeExit resume([&] { ResumeViewTransform(viewTransform); });
  count = std::min<std::int32_t>(count, std::int32_t(list.size()));
  if (count < 2) return 0;

  // The working copies and the tolerance of the whole model.
  std::vector<SolidMesh> solids(static_cast<size_t>(count));
  RealBox3D box;
  bool boxStarted = false;
  for (std::int32_t k = 0; k < count; ++k) {
    if (!ReadSolidMesh(list[size_t(k)], solids[size_t(k)])) {
      // A damaged element: nothing can be formed, and nothing changes.
      s.resultCode = kBooleanTraceFailed;
      return 0;
    }
    if (const Mesh3DFields* fields = MeshFieldsOf(list[size_t(k)])) {
      for (int a = 0; a < 3; ++a) {
        const double lo = fields->box[a], hi = fields->box[a + 3];
        box.min[a] = boxStarted ? std::min(box.min[a], lo) : lo;
        box.max[a] = boxStarted ? std::max(box.max[a], hi) : hi;
      }
      boxStarted = true;
    }
  }
  EngineToleranceScope tolerance(ModelTolerance(box));
  // Snapping moves vertices, so it has to precede the first plane query, which fixes the solid's
  // loop boxes from then on.
  for (SolidMesh& solid : solids) {
    MeshLists lists = solid.Lists();
    SnapVerticesToFacePlanes(lists);
    MarkFaces(solid, 1);
  }
  // The steps below stop on a non-zero code, so one left by an earlier operation must not remain.
  s.resultCode = 0;
  s3.solidCount = count;

  const bool opened = !ProgressIsActive();
  if (opened)
    ProgressBegin(TotalFaceCount(solids, count), kBooleanProgressMessage,
                  operation == kBooleanDifference && count > 2 ? 5 : 3);
  tb::ScopeExit endProgress([&] {
    if (opened) ProgressEnd(true);
  });
  tb::ScopeExit freeBuilder([&] {
    gBuilder.reset();
    s3.builder = nullptr;
  });

  // Kept apart from count: the working list may shrink to two solids, while the caller's elements
  // are disposed of by their original number.
  std::int32_t solidCount = count;
  if (operation == kBooleanDifference && solidCount > 2)
    UniteSubtrahends3D(solids, solidCount, consumeInputs);
  tb::Handle result;
  if (s.resultCode == 0) {
    s3.solidCount = solidCount;
    ProgressBegin(TotalFaceCount(solids, solidCount), kBooleanProgressMessage, 0);
    BeginCompositeResult();
    for (std::int32_t k = 1; k <= solidCount && s.resultCode == 0; ++k)
      MergeSolidFaces(solids, k, operation);
    result = FinishCompositeResult();
    if (result)
      if (ElementRecord* e = ElementHeader(result)) e->closedSolid = 1;
  }
  if (s.resultCode != 0) {
    // The inputs stay as they were.
    DisposeElement(result);
    return 0;
  }
  if (consumeInputs)
    for (std::int32_t k = 0; k < count; ++k) DisposeElement(list[size_t(k)]);
  // An empty result with code 0 is no failure: entry 0 then holds no element, consumed inputs are
  // gone, and the answer is 0.
  list[0] = result;
  return result ? 1 : 0;
}

// ---- One element per face ------------------------------------------------------------

void AddFaceLoopsToBuilder(tb::Handle element, std::int32_t loop, TCreateComp3DElement& builder) {
  MeshLists lists;
  if (!element || !GetMeshLists(element, lists)) return;
  // A hole is added only through the outer loop it follows.
  if (loop < 1 || loop > lists.faceCount || lists.faces[loop - 1].hole) return;
  std::vector<MeshVertex> vertices;
  for (std::int32_t g = loop; g <= lists.faceCount; ++g) {
    if (g > loop && !lists.faces[g - 1].hole) break;
    const MeshLoopRecord& l = lists.faces[g - 1];
    vertices.clear();
    for (std::int32_t i = l.first; i <= l.last; ++i)
      if (const MeshVertex* v = VertexAtIndex(lists, i)) vertices.push_back(*v);
    if (vertices.empty()) continue;
    // Adding may move the element's block: the loops are read afresh.
    AddClosedLoop(builder, vertices, g > loop ? 1 : 0);
    if (!GetMeshLists(element, lists)) return;
  }
}

void Explode3DElementFaces(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  MeshLists lists;
  if (!tool || !GetMeshLists(element, lists)) return;
  const std::int32_t loops = lists.faceCount;
  for (std::int32_t f = 1; f <= loops; ++f) {
    // Read again on each pass, since the calls below may move the element's block.
    if (!GetMeshLists(element, lists) || lists.faces[f - 1].hole) continue;
    TCreateComp3DElement builder;
    builder.Comp3DBegin(tool->toolHandler, 0, 0);
    AddFaceLoopsToBuilder(element, f, builder);
    tb::Handle face = builder.Comp3DFinish(true, false);
    if (!face) continue;
    TTool* faceTool = ToolOfElement(face);
    const ElementRecord* e = ElementHeader(face);
    if (!e || e->pointCount < 3 || !faceTool || !faceTool->IsValidElement(face) ||
        !tool->layerHandler) {
      DisposeElement(face);
      continue;
    }
    // A single face encloses nothing.
    ElementHeader(face)->closedSolid = 0;
    tool->layerHandler->AddElement(face, true, true, true);
  }
}

namespace {

// The drawing colour of the outline pass's segments: the element's own pen
// colour unless the document's colour options replace it.
void SegmentDrawColour(tb::Handle segments, tb::RGBColor* colour) {
  // Set before the call, which gets the colour to change in place; its fill answers are not used.
  std::memcpy(colour, tb::Deref(segments) + kPenColourOffset, sizeof *colour);
  std::int16_t fill = 0;
  tb::RGBColor fillColour{};
  GetObjectDrawColours(segments, &fill, colour, &fillColour, true);
}

}  // namespace

void InstallSolidBooleans() {
  SetSolidBooleanProc(&BooleanOf3DElements);
  SetExplodeFacesProc(&Explode3DElementFaces);
  SetSegmentColourProc(&SegmentDrawColour);
}

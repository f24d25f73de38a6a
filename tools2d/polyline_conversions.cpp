// The polyline's conversions: figures split into parallel polylines, the
// B-spline, rounded and chamfered corners, separate lines, line heads as
// elements, walk paths, and the removal of collinear vertices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_flips.h"
#include "core/geometry_records.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/text_dialogs.h"
#include "platform/failures/failures.h"
#include "tools/line_head_elements.h"
#include "tools2d/poly_morph.h"
#include "tools2d/polyline_tools.h"

namespace {

constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kParallelCommand = 1841;
constexpr std::int16_t kSplineCommand = 1842;
constexpr std::int16_t kWalkPathCommand = 1843;
constexpr std::int16_t kWalkNameTitle = 7;
constexpr std::int16_t kWalkNamePrompt = 8;

// Both procedures stay null until another part installs one. SplitIntoParallels and
// WrapInParallelGroup test for null and return false before reporting a change.
SplitFiguresIntoGroupProc gSplitFigures = nullptr;
WrapInParallelMemoryProc gWrapInParallel = nullptr;

// An element without a header counts as 0 vertices, so the callers' minimum-count tests reject it
// without a separate check.
std::int16_t VertexCountOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

TPolyMorfa* PolyMorphTool(TToolHandler* handler) {
  // The cast gives null both when no tool is registered under the command and when the tool found
  // is of another class. ShapeCorners treats null as a refusal.
  return handler ? dynamic_cast<TPolyMorfa*>(handler->FindToolById(kPolyMorphCommand)) : nullptr;
}

// Shapes the marked vertices of a polyline of more than two vertices into
// poly-morph corners and recomputes through the new tool.
bool ShapeCorners(tb::Handle* element, std::int16_t type, double a, double b,
                  BeforeChangeProc before, void* userData, TPolyMorfa* tool) {
  // With fewer than three vertices an open path has no corner between two segments, so there is
  // nothing to shape.
  if (!tool || VertexCountOf(*element) < 3) return false;
  // Only a single figure becomes a poly-morph: another polyline would be
  // left as it is, so nothing is reported as changed.
  TTool* own = ToolOfElement(*element);
  // An element that already belongs to the poly-morph tool skips the figure test, so its corners
  // can be shaped again.
  if (own != tool && PolylineFigureCount(*element) != 1) return false;
  // Called only once every refusal has been passed, so a false result means the before procedure
  // never ran. It must precede the edit, while the element still holds its old state.
  Before(before, *element, userData);
  SetPolyMorphCorners(*element, type, a, b, *tool);
  // The tool is looked up again because the conversion changes the element's kind, and the bounds
  // have to come from the new kind's tool.
  if (TTool* now = ToolOfElement(*element)) now->ComputeElementBounds(*element);
  return true;
}

// Path point k's place: 26-byte points, so their doubles are copied, never
// loaded in place.
std::uint8_t* WalkPoint(tb::Handle walk, std::int32_t k) {
  // k is 1-based: point 1 starts right after the header and point 3 lies 52 bytes further on. The
  // address points into the handle's block, so it is worked out afresh for each access and should
  // not be kept across a call that may move memory.
  return reinterpret_cast<std::uint8_t*>(tb::Deref(walk)) + kWalkPathHeaderSize + 26 * (k - 1);
}

struct Point3 {
  double c[3];
};

Point3 WalkPointAt(tb::Handle walk, std::int32_t k) {
  Point3 p;
  std::memcpy(p.c, WalkPoint(walk, k), sizeof p.c);
  return p;
}

}  // namespace

// Hands back the procedure that was installed before, so a caller can put it back. Passing null
// switches the split off.
SplitFiguresIntoGroupProc InstallSplitFiguresIntoGroup(SplitFiguresIntoGroupProc proc) {
  SplitFiguresIntoGroupProc previous = gSplitFigures;
  gSplitFigures = proc;
  return previous;
}

// ---- Code 11: figures into parallel polylines -------------------------------------

bool TMyPolyLine::SplitIntoParallels(tb::Handle* element, BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  TTool* own = ToolOfElement(*element);
  // A simple line is turned into a polyline first so that it can take the same path. The
  // conversion may change the kind, hence the second tool lookup. Whatever is still no polyline is
  // wrapped whole instead of split.
  if (own && own->IsSimpleLine()) own->ConvertToPolyline(element);
  own = ToolOfElement(*element);
  if (!own || !own->IsPolyline()) return WrapInParallelGroup(element, before, userData);
  TTool* parallel = toolHandler ? toolHandler->FindToolById(kParallelCommand) : nullptr;
  // The split is the procedure the parallel polyline kind installs;
  // without it the polyline stays.
  if (!parallel || !parallel->IsParallelLine() || !gSplitFigures) return false;
  Before(before, *element, userData);
  tb::Handle group = gSplitFigures(*parallel, element);
  *element = group;
  if (group) {
    TTool* groupTool = ToolOfElement(group);
    // A group of one is unwrapped, so a polyline with a single figure ends as a plain element. The
    // member is duplicated before the group is disposed, so that the handle given back does not
    // depend on the group.
    if (groupTool && GroupMemberCount(group) == 1) {
      tb::Handle member = GroupMember(group, 1);
      if (TTool* memberTool = ToolOfElement(member)) memberTool->DuplicateElement(&member);
      groupTool->DisposeElement(&group);
      *element = member;
    }
  }
  if (*element) {
    if (TTool* t = ToolOfElement(*element)) t->SetSelected(*element, 1);
  }
  return true;
}

WrapInParallelMemoryProc InstallWrapInParallelMemory(WrapInParallelMemoryProc proc) {
  WrapInParallelMemoryProc previous = gWrapInParallel;
  gWrapInParallel = proc;
  return previous;
}

bool TMyPolyLine::WrapInParallelGroup(tb::Handle* element, BeforeChangeProc before,
                                      void* userData) {
  if (!element || !*element || !toolHandler || !gWrapInParallel) return false;
  Before(before, *element, userData);
  gWrapInParallel(*toolHandler, element);
  return true;
}

// ---- Spline, rounded and chamfered corners ------------------------------------------

bool TMyPolyLine::ConvertToSpline(tb::Handle* element, BeforeChangeProc before, void* userData) {
  if (!element || !*element || !toolHandler) return false;
  TTool* spline = toolHandler->FindToolById(kSplineCommand);
  const std::int16_t n = VertexCountOf(*element);
  // The spline takes over the vertices as one run, so several figures are refused, as are fewer
  // than three points.
  if (!spline || PolylineFigureCount(*element) != 1 || n < 3) return false;
  const std::int32_t size = spline->ElementHandleSize(n);
  Before(before, *element, userData);
  tb::SetHandleSize(*element, size);
  // The size is read back to detect a failed resize. This comes before the tool id changes, so a
  // failure cannot leave a spline id on a record of the wrong size.
  if (tb::GetHandleSize(*element) != size) tb::Failure(tb::kMemFullErr);
  ElementHeader(*element)->tool = spline->GetObjectId();
  spline->ComputeElementBounds(*element);
  return true;
}

bool TMyPolyLine::MorphCorners(tb::Handle* element, TransformRecord& record,
                               BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // Type 1 is the fillet and record.parameter its signed radius. The second value has no use for
  // this type and is passed as 0.
  return ShapeCorners(element, 1, record.parameter, 0, before, userData,
                      PolyMorphTool(toolHandler));
}

bool TMyPolyLine::ChamferCorners(tb::Handle* element, TransformRecord&, BeforeChangeProc before,
                                 void* userData) {
  if (!element || !*element || !toolHandler) return false;
  const ToolSettingsBlock& s = *toolHandler;
  std::int16_t type = 0;
  double a = 0, b = 0;
  // The setting's kinds 1 to 3 map to corner types 2 to 4: angle and distance, two distances,
  // angle and chamfer length. Each kind reads its own entries of chamferDistances; only entry 0 is
  // shared, by kinds 1 and 2. Any other kind leaves type 0, which still goes through ShapeCorners
  // and makes the selected corners plain.
  switch (s.chamferKind) {
    case 1:
      type = 2, a = s.chamferAngle, b = s.chamferDistances[0];
      break;
    case 2:
      type = 3, a = s.chamferDistances[0], b = s.chamferDistances[1];
      break;
    case 3:
      type = 4, a = s.chamferAngle, b = s.chamferDistances[2];
      break;
    default:
      break;
  }
  return ShapeCorners(element, type, a, b, before, userData, PolyMorphTool(toolHandler));
}

// ---- Exploding and line heads --------------------------------------------------------

void TMyPolyLine::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  if (TTool* own = ToolOfElement(*element)) own->ConvertToPolyline(element);
  if (!*element) return;
  if (ToolOfElement(*element) == this) {
    const std::int16_t m = PolylineFigureCount(*element);
    for (std::int16_t k = 1; k <= m; ++k) {
      const FigureEntry f = *PolylineFigure(*element, k);
      for (std::int16_t j = f.first; j < f.last; ++j) MakeSegmentLine(j, *element);
    }
    DisposeElement(element);
  } else if (layerHandler) {
    layerHandler->AddElement(*element, true, false, true);
  }
  *element = tb::kNoHandle;
}

void TMyPolyLine::MakeSegmentLine(std::int16_t j, tb::Handle source) {
  if (!toolHandler || !layerHandler) return;
  // Room for the 110-byte header and two 18-byte vertices, 146 bytes. The owning handle frees the
  // line if a later step raises a failure.
  tb::OwnedHandle line(tb::NewHandleClear(110 + 2 * 18));
  if (!line.get()) tb::Failure(tb::kMemFullErr);
  toolHandler->InitElementStyleByKind(line.get(), kPolylineCommand);
  ElementHeader(line.get())->pointCount = 2;
  // Copied after the default style is set, so the source's attributes win over the defaults.
  CopyElementAttributes(source, line.get());
  *ElementVertex(line.get(), 1) = *ElementVertex(source, j);
  *ElementVertex(line.get(), 2) = *ElementVertex(source, j + 1);
  tb::Handle made = line.release();
  MakeSingleFigure(&made);
  ComputeElementBounds(made);
  layerHandler->AddElement(made, true, false, true);
}

void TMyPolyLine::GetDerivedElements(tb::Handle element, tb::Handle* startHead,
                                     tb::Handle* endHead) const {
  // Both results are cleared before any test, so a caller can rely on them even when the path is
  // closed or has no heads.
  if (startHead) *startHead = tb::kNoHandle;
  if (endHead) *endHead = tb::kNoHandle;
  if (!element || !toolHandler || !IsOpenPath(element)) return;
  const ElementRecord* e = ElementHeader(element);
  const std::int16_t n = e->pointCount;
  auto point = [&](std::int16_t i, double out[2]) {
    out[0] = ElementVertex(element, i)->first;
    out[1] = ElementVertex(element, i)->second;
  };
  // Each head is placed at its end point and takes its direction from the neighbouring vertex: 2
  // for the start, n - 1 for the end.
  double end[2], behind[2];
  if (startHead && e->pen.startHead != 0) {
    point(1, end);
    point(2, behind);
    *startHead = CreateLineHeadElements(*toolHandler, e->pen.startHead, end, behind, e->penColour);
  }
  if (endHead && e->pen.endHead != 0) {
    point(n, end);
    point(n - 1, behind);
    *endHead = CreateLineHeadElements(*toolHandler, e->pen.endHead, end, behind, e->penColour);
  }
}

// ---- Walk paths --------------------------------------------------------------------------

void WalkPathLookAtPoint(double out[3], std::int32_t k, tb::Handle walk, std::int32_t n) {
  const Point3 p = WalkPointAt(walk, k);
  auto unit = [&](const Point3& from, const Point3& to, double d[3]) {
    for (int c = 0; c < 3; ++c) d[c] = to.c[c] - from.c[c];
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Coinciding points keep a zero direction instead of dividing by zero, and so add nothing to
    // the sum.
    if (len > 0)
      for (int c = 0; c < 3; ++c) d[c] /= len;
  };
  double incoming[3] = {0, 0, 0}, outgoing[3] = {0, 0, 0};
  if (k > 1) unit(WalkPointAt(walk, k - 1), p, incoming);
  if (k < n) unit(p, WalkPointAt(walk, k + 1), outgoing);
  double s[3];
  for (int c = 0; c < 3; ++c) s[c] = incoming[c] + outgoing[c];
  double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (len == 0) {
    // The directions cancel (the path turns straight back): look along the
    // way in.
    for (int c = 0; c < 3; ++c) s[c] = incoming[c];
    len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  }
  // With no direction at all, as on a path of a single point, the look-at point equals the eye
  // point.
  for (int c = 0; c < 3; ++c) out[c] = p.c[c] + (len > 0 ? 0.5 * s[c] / len : 0);
}

tb::Handle TMyPolyLine::MakeWalkPath(tb::Handle element) {
  if (!element || !toolHandler || !layerHandler) return tb::kNoHandle;
  TTool* walkTool = toolHandler->FindToolById(kWalkPathCommand);
  const std::int16_t n = VertexCountOf(element);
  // The record stores 2n points in a 16-bit count: 16383 gives 32766, which fits, while 16384
  // would give 32768 and overflow.
  if (!walkTool || n < 1 || n > 16383) return tb::kNoHandle;
  const std::uint8_t* stored = ElementHeader(element)->name;
  // The name is stored with its length in byte 0. The length is capped at 31 so that a larger
  // value cannot read on past the name.
  std::string name(reinterpret_cast<const char*>(stored + 1), std::min<std::size_t>(stored[0], 31));
  if (!AskTextDialog(kWalkNameTitle, kWalkNamePrompt, name, [](std::string_view) { return true; }))
    return tb::kNoHandle;
  // Counted only after the dialog is confirmed, so a cancelled path does not advance the counter.
  ++toolHandler->walkPathCounter;
  // The walk path's record: the 3D header, the n eye points, then their n
  // look-at points, 26 bytes each.
  tb::OwnedHandle walk(tb::NewHandleClear(kWalkPathHeaderSize + 52 * std::int32_t(n)));
  if (!walk.get()) tb::Failure(tb::kMemFullErr);
  toolHandler->InitElementStyleByKind(walk.get(), kWalkPathCommand);
  ElementHeader(walk.get())->pointCount = static_cast<std::int16_t>(2 * n);
  for (std::int16_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    Coord3 c;
    layerHandler->ViewPointTo3D({v->first, v->second}, c, 2);
    std::memcpy(WalkPoint(walk.get(), i), c.c, sizeof c.c);
  }
  // A second pass, because the look-at point of k reads eye point k + 1, which must already be
  // written. The results go to places n + 1 to 2n and leave the eye points untouched.
  for (std::int16_t k = 1; k <= n; ++k) {
    double look[3];
    WalkPathLookAtPoint(look, k, walk.get(), n);
    std::memcpy(WalkPoint(walk.get(), n + k), look, sizeof look);
  }
  tb::Str255 text;
  text.Assign(name);
  walkTool->SetElementName(walk.get(), text);
  // The caller now owns the handle: AddWalkPath either passes it to the layer or disposes of it.
  return walk.release();
}

bool TMyPolyLine::AddWalkPath(tb::Handle element) {
  tb::Handle walk = MakeWalkPath(element);
  if (!walk) return false;
  TTool* walkTool = ToolOfElement(walk);
  if (!walkTool->IsValidElement(walk)) {
    walkTool->DisposeElement(&walk);  // a list would refuse it
    return false;
  }
  layerHandler->AddElement(walk, true, true, false);
  return true;
}

// ---- Collinear vertices --------------------------------------------------------------------

void RemoveCollinearVertices(tb::Handle* element) {
  if (!element || !*element) return;
  TTool* tool = ToolOfElement(*element);
  if (!tool || !tool->IsPolyline() || VertexCountOf(*element) < 3) return;
  ElementRecord* e = ElementHeader(*element);
  // The tolerance below is scaled from the bounding box, so an empty or inverted box is recomputed
  // first.
  if (e->minV >= e->maxV || e->minH >= e->maxH) tool->ComputeElementBounds(*element);
  e = ElementHeader(*element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double tolerance = PrecisionScaleOfBox(box) * 100.0;
  // Drops any earlier selection, since the vertex flags set below decide what code 5 deletes.
  tool->SetSelected(*element, 0);
  auto pair = [&](std::int32_t i) {
    const Point2DRecord* v = ElementVertex(*element, i);
    return RealPair{v->first, v->second};
  };
  auto offLine = [&](std::int32_t a, std::int32_t k, std::int32_t b) {
    RealPair foot;
    return std::fabs(ProjectPointOntoLine2D(pair(a), pair(b), pair(k), foot, nullptr));
  };
  const std::int16_t m = PolylineFigureCount(*element);
  for (std::int16_t f = 1; f <= m; ++f) {
    const FigureEntry fig = *PolylineFigure(*element, f);
    if (fig.last - fig.first <= 1) continue;
    const RealPair first = pair(fig.first), last = pair(fig.last);
    const bool closed = first == last;
    // Marks are set after the whole figure is examined: every test sees the
    // neighbours as they were.
    std::vector<std::int32_t> marked;
    for (std::int32_t k = fig.first + 1; k <= fig.last - 1; ++k) {
      // Keeps one of two coinciding vertices. In (0,0), (10,0), (10,0), (10,10) the first copy
      // lies on the line to its twin and is marked; marking the second as well would lose the
      // corner.
      if (k > fig.first + 1 && Distance2D(pair(k - 1), pair(k)) <= tolerance) continue;
      if (offLine(k - 1, k, k + 1) <= tolerance) marked.push_back(k);
    }
    for (std::int32_t k : marked) ElementVertex(*element, k)->flag = 1;
    // The seam of a closed figure is stored twice and needs its own test. If it is collinear, the
    // last vertex is marked and the first takes the place of the last unmarked inner one, which
    // keeps the figure closed. For (5,0), (10,0), (10,10), (0,10), (0,0), (5,0) the first becomes
    // (0,0), leaving a square that starts and ends there.
    if (closed && offLine(fig.last - 1, fig.first, fig.first + 1) <= tolerance) {
      ElementVertex(*element, fig.last)->flag = 1;
      std::int32_t h = fig.last - 1;
      while (h >= fig.first + 1 && ElementVertex(*element, h)->flag != 0) --h;
      if (h >= fig.first + 1) *ElementVertex(*element, fig.first) = *ElementVertex(*element, h);
    }
  }
  TransformRecord record;
  record.code = 5;
  tool->ApplyTransform(
      element, record, [](tb::Handle, void*) {}, nullptr);
  // The deletion receives the handle's address and may clear it, so the element is tested again
  // before its bounds are recomputed.
  if (*element) {
    if (TTool* now = ToolOfElement(*element)) now->ComputeElementBounds(*element);
  }
}

// The external-reference kind (59): one element over its member group and,
// for publications, its clip frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/layout.h"
#include "core/real_rects.h"
#include "document/draw_lists.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/pick_record.h"
#include "document/stream_fields.h"
#include "geometry/polygon_crossings.h"
#include "platform/failures/failures.h"
#include "tools/xref_tools.h"

namespace {

// References drawn inside references' members: only the outermost draws
// its frame.
int gDrawNesting = 0;

TTool* PartTool(std::uint32_t id) { return ToolOfElement(tb::Handle(id)); }

// The offsets used, 570 and 574, are not multiples of four, so the id is copied as bytes. The
// record is dereferenced at the call, so no older pointer into it is needed.
void SetPart(tb::Handle element, std::size_t offset, tb::Handle part) {
  std::memcpy(tb::Deref(element) + offset, &part.id, 4);
}

// Runs `body` with the layout's drawing scale set for the reference's
// members, restoring it however `body` ends.
template <class Body>
void WithXRefScale(TTool& tool, tb::Handle element, Body body) {
  TMainDocument* d = tool.toolHandler ? tool.toolHandler->document : nullptr;
  // Without a document or layout there is no scale to change, but the body still has to run.
  if (!d || !d->layout) {
    body();
    return;
  }
  const double previous = ApplyXRefScale(*d, element);
  tb::ScopeExit restore([&] { d->layout->drawingScale = previous; });
  body();
}

// A missing part gives a default box, so callers that need to tell the difference test the id
// first.
RealRect BoundsOf(std::uint32_t id) {
  const ElementRecord* e = ElementHeader(tb::Handle(id));
  return e ? ElementBounds(*e) : RealRect{};
}

// Applies the linear part about the fixed point (r.v, r.h). m3 and m4 form the row for the first
// coordinate, m1 and m2 the row for the second, so the identity has m3 = m2 = 1. With both 2, the
// others 0 and the fixed point (10, 10), (12, 15) becomes (14, 20).
void MapPoint(const TransformRecord& r, double& first, double& second) {
  const double dv = first - r.v, dh = second - r.h;
  const double v2 = r.m3 * dv + r.m4 * dh + r.v;
  const double h2 = r.m1 * dv + r.m2 * dh + r.h;
  first = v2;
  second = h2;
}

}  // namespace

ORB_FW_DEFINE_CLASS(TXRefSubscriTool, TXRefPublishTool)

// ---- Members --------------------------------------------------------------------

void TXRefSubscriTool::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  // The order is the reference, its frame, then the member, whose own tool goes on to whatever it
  // holds.
  if (!element || !*element || !proc) return;
  proc(element, userData);
  // The record is looked up only after the first call, since `proc` receives the handle itself and
  // may change it.
  XRefElementRecord* r = XRefRecord(*element);
  if (!r) return;
  if (r->frame != 0) {
    // `proc` gets a local copy of the handle here and for the member below. A handle it replaces
    // there is not written back to the record.
    tb::Handle frame(r->frame);
    proc(&frame, userData);
  }
  if (r->member != 0) {
    tb::Handle member(r->member);
    if (TTool* tool = ToolOfElement(member)) tool->ForEachMember(&member, proc, userData);
  }
}

// Reads the parts that ClearStoredHandles noted for this record. The frame comes before the
// member, and that order has to match the stored data.
void TXRefSubscriTool::AfterReadElement(tb::Handle element, std::int16_t file) {
  std::uint8_t parts = 0;
  if (auto it = storedParts_.find(element.id); it != storedParts_.end()) {
    parts = it->second;
    // The note is removed before any part is read, because a member may hold references that use
    // the same map.
    storedParts_.erase(it);
  }
  // Each part is stored in the record as soon as it is read: a failure
  // later frees it with the record.
  for (auto [bit, offset] : {std::pair{1, std::size_t(570)}, std::pair{2, std::size_t(574)}}) {
    if ((parts & bit) == 0) continue;
    tb::Handle part;
    if (toolHandler) {
      toolHandler->ReadElement(file, &part);
    } else {
      ReadElement(&part, file);
    }
    // The record said this part was there, so a read that yields nothing is reported as damage
    // instead of leaving a reference without it.
    if (!part) stream_fields::Damaged("external reference part");
    SetPart(element, offset, part);
  }
}

// A reference lies in whatever space its member lies in; without a member it answers 0.
std::int16_t TXRefSubscriTool::ElementSpace(tb::Handle element) const {
  const XRefElementRecord* r = XRefRecord(element);
  TTool* tool = r ? PartTool(r->member) : nullptr;
  return tool ? tool->ElementSpace(tb::Handle(r->member)) : 0;
}

bool TXRefSubscriTool::GetBounds3D(tb::Handle element, RealBox3D& box) const {
  const XRefElementRecord* r = XRefRecord(element);
  TTool* tool = r ? PartTool(r->member) : nullptr;
  if (!tool) {
    box = RealBox3D{};
    return false;
  }
  return tool->GetBounds3D(tb::Handle(r->member), box);
}

bool TXRefSubscriTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                           std::int16_t oldIndex, std::int16_t newIndex,
                                           const tb::RGBColor* colour) {
  const XRefElementRecord* r = XRefRecord(element);
  TTool* tool = r ? PartTool(r->member) : nullptr;
  return tool &&
         tool->RemapAttributeIndex(tb::Handle(r->member), table, oldIndex, newIndex, colour);
}

void TXRefSubscriTool::ShiftAttributeIndexes(tb::Handle element, std::int16_t table,
                                             std::int16_t removedIndex, std::int16_t count,
                                             std::int16_t upTo) {
  // The member's references are to this drawing's tables (they were handed
  // over when the reference was loaded); the frame is a plain outline.
  const XRefElementRecord* r = XRefRecord(element);
  if (TTool* tool = r ? PartTool(r->member) : nullptr)
    tool->ShiftAttributeIndexes(tb::Handle(r->member), table, removedIndex, count, upTo);
}

// ---- Bounds ---------------------------------------------------------------------

void TXRefSubscriTool::ComputeElementBounds(tb::Handle element) {
  // The parts are computed first, at the reference's scale, and the reference then takes its box
  // from them. A publication takes the frame's box, other kinds the member's.
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  // These fields are copied out because the calls below may move the record; r is looked up again
  // after them.
  const std::uint32_t frame = r->frame, member = r->member, kind = r->kind;
  // Only the form with three points has the flag. In the 3D form vertex data takes its place, so
  // the value must not be used there.
  const bool scaled = r->scaleWithSource != 0 && r->header.pointCount == 3;
  WithXRefScale(*this, element, [&] {
    if (TTool* tool = PartTool(frame)) tool->ComputeElementBounds(tb::Handle(frame));
    if (TTool* tool = PartTool(member)) {
      // Group kinds recompute their members' bounds while the member-bounds
      // switch is on; the element switch keeps point sizes when the
      // reference is not scaled with its source.
      const std::uint8_t bounds = toolHandler ? toolHandler->boundsMode : 0;
      const std::uint8_t fixed = toolHandler ? toolHandler->rescaleSwitch : 0;
      if (toolHandler) {
        toolHandler->boundsMode = 1;
        toolHandler->rescaleSwitch = scaled ? 0 : 1;
      }
      // Both switches belong to the shared handler, so they are put back even if the member fails.
      // Otherwise later elements would be computed with this reference's settings.
      tb::ScopeExit restore([&] {
        if (toolHandler) {
          toolHandler->boundsMode = bounds;
          toolHandler->rescaleSwitch = fixed;
        }
      });
      tool->ComputeElementBounds(tb::Handle(member));
    }
  });
  if (kind == kXRefPublicationKind) {
    // The base result stands only for a publication without a frame part; with one, the frame's
    // box replaces it just below.
    if (r->header.pointCount == 3) TTool::ComputeElementBounds(element);
    r = XRefRecord(element);
    if (frame != 0) {
      const RealRect b = BoundsOf(frame);
      r->header.minV = b.minFirst;
      r->header.minH = b.minSecond;
      r->header.maxV = b.maxFirst;
      r->header.maxH = b.maxSecond;
    }
  } else if (member != 0) {
    const RealRect b = BoundsOf(member);
    r->header.minV = b.minFirst;
    r->header.minH = b.minSecond;
    r->header.maxV = b.maxFirst;
    r->header.maxH = b.maxSecond;
  }
  // Announced only once the new bounds are in the header. A reference other than a publication
  // that has no member keeps its old bounds but is announced too.
  NoteElementBoundsChanged(element);
}

void TXRefSubscriTool::ReleaseElementData(tb::Handle element) {
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  const std::uint32_t member = r->member;
  TTool* tool = PartTool(member);
  if (!tool) return;
  tool->ReleaseElementData(tb::Handle(member));
  // The box of a publication comes from its frame, which this call did not touch. Other kinds
  // follow the member, whose bounds may have changed.
  if (r->kind == kXRefPublicationKind) return;
  const RealRect b = BoundsOf(member);
  r = XRefRecord(element);
  r->header.minV = b.minFirst;
  r->header.minH = b.minSecond;
  r->header.maxV = b.maxFirst;
  r->header.maxH = b.maxSecond;
}

void TXRefSubscriTool::ComputeElementBoundsOf(tb::Handle element, double factor, bool) {
  const XRefElementRecord* r = XRefRecord(element);
  // The factor is a divisor below, so zero is ignored. A stored factor of 2 with an incoming 0.5
  // places the reference at 4.
  if (!r || factor == 0) return;
  // The factor stays the document's scale over the source scale; an
  // unchanged scale leaves the placement (and the selection) alone.
  if (factor != 1.0) PlaceXRefInstance(*this, element, r->factor / factor);
  ComputeElementBounds(element);
}

// ---- Drawing ----------------------------------------------------------------------

void TXRefSubscriTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  // The count covers references met while drawing this one's member. At 2 or more the outline is
  // left out, so only the outermost reference shows one.
  ++gDrawNesting;
  tb::ScopeExit leave([] { --gDrawNesting; });
  const std::uint32_t kind = r->kind, frame = r->frame, member = r->member;
  if (kind == kXRefPublicationKind && gDrawNesting == 1 && !PrintingFlag && !OutputModeFlag) {
    const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
    if (!d || d->xrefDisplay != 0) {
      DrawFrameOutline(element, false);
      ++framesDrawn;
    }
  }
  TTool* memberTool = PartTool(member);
  if (!memberTool) return;
  // The coordinate display follows the scale the member is drawn at, and
  // the drawing's own once the member is drawn.
  TMainDocument* shown = toolHandler ? toolHandler->document : nullptr;
  TLayOut* display = shown ? shown->layout : nullptr;
  // This guard is declared before WithXRefScale is entered, so it runs after the drawing scale is
  // back and the display shows the drawing's own scale.
  tb::ScopeExit showOwnScale([display] {
    if (display) display->LayOutUpdateCoordinateDisplay();
  });
  WithXRefScale(*this, element, [&] {
    if (display) display->LayOutUpdateCoordinateDisplay();
    if (kind != kXRefPublicationKind) {
      memberTool->DrawElement(tb::Handle(member));
      return;
    }
    const ElementRecord* f = ElementHeader(tb::Handle(frame));
    // A publication shows only what lies within its frame, so without an outline of at least three
    // points its member is not drawn at all.
    if (!f || f->pointCount < 3) return;
    const RealRect frameBounds = ElementBounds(*f);
    const RealRect& pass = WorldClipRect();
    // A frame wholly outside the area being drawn can show nothing, so the polygon and the clip
    // changes are saved.
    if (!RealRectsOverlap(frameBounds, pass)) return;
    // With no context or layout there is nothing to set a clip on, and the member is drawn whole.
    if (!drawingContext || !layout) {
      memberTool->DrawElement(tb::Handle(member));
      return;
    }
    const std::int32_t n = f->pointCount;
    ScratchPointList* polygon = NewPolyRecord(n);
    tb::ScopeExit freePolygon([&] { DisposePolyRecord(polygon); });
    // Frame vertices count from 1, polygon points from 0. The points are converted to the screen
    // without rounding.
    for (std::int32_t i = 1; i <= n; ++i) {
      const Point2DRecord* v = ElementVertex(tb::Handle(frame), i);
      const RealPair s = layout->LayOutWorldToScreenPointF({v->first, v->second});
      polygon->Points()[i - 1] = PointVH{s.first, s.second};
    }
    // The count is set once all points are filled in and before ComputeBounds, which needs to know
    // how many there are.
    polygon->count = n;
    ComputeBounds(polygon);
    TVQuickDraw& ctx = *drawingContext;
    // The setters answer the earlier setting, which is kept for the restore below.
    const std::int32_t clipMode = ctx.SetTextClipMode(1);
    const bool edges = ctx.SetClipEdgesDrawn(false);
    const tb::Rect clipRect = ctx.ClipBounds();
    ScratchPointList* previousPolygon = ctx.clipPolygon;
    // Copied by value, as `pass` is a reference to the world clip that is about to be narrowed.
    RealRect previousWorld = pass;
    // The overlap of the frame and the current area: a frame from 0 to 50 in an area from 20 to
    // 100 leaves 20 to 50. The test above has made sure that the two meet.
    RealRect narrowed{std::max(frameBounds.minFirst, pass.minFirst),
                      std::max(frameBounds.minSecond, pass.minSecond),
                      std::min(frameBounds.maxFirst, pass.maxFirst),
                      std::min(frameBounds.maxSecond, pass.maxSecond)};
    TLayerHandler* space = layerHandler;
    if (space) space->SetWorldClip(previousWorld, narrowed, 0);
    ctx.SetClipPolygon(polygon);
    // Declared after freePolygon, so it runs first and the context has its old clip back before
    // the polygon is freed. It also runs when the member fails.
    tb::ScopeExit restore([&] {
      ctx.SetTextClipMode(clipMode);
      ctx.SetClipEdgesDrawn(edges);
      if (space) {
        RealRect ignored;
        space->SetWorldClip(ignored, previousWorld, 0);
      }
      ctx.SetClipRect(clipRect);
      // Set after the rectangle, so that a reference drawn inside another publication leaves the
      // outer frame's clip in force.
      if (previousPolygon) ctx.SetClipPolygon(previousPolygon);
    });
    memberTool->DrawElement(tb::Handle(member));
  });
}

// A reference is handled as one block, so its handles are the four corners of its bounds, whatever
// its member contains.
void TXRefSubscriTool::DrawHandles(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !e->selected || !layout) return;
  const RealRect b = ElementBounds(*e);
  for (const RealPair& corner :
       {RealPair{b.minFirst, b.minSecond}, RealPair{b.minFirst, b.maxSecond},
        RealPair{b.maxFirst, b.maxSecond}, RealPair{b.maxFirst, b.minSecond}})
    layout->LayOutAddReferencePoint(corner, true);
}

// ---- Picking and selection --------------------------------------------------------

bool TXRefSubscriTool::HitTest(tb::Handle element, PickRecord& record) {
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return false;
  const RealRect b = ElementBounds(r->header);
  const double t = record.pickDistance;
  const double p[2] = {record.pickPoint[0], record.pickPoint[1]};
  // A quick refusal: beyond the bounds widened by the pick distance neither the member nor the
  // frame is asked.
  if (p[0] < b.minFirst - t || p[0] > b.maxFirst + t || p[1] < b.minSecond - t ||
      p[1] > b.maxSecond + t)
    return false;
  const tb::Handle frame(r->frame), member(r->member);
  TTool* memberTool = ToolOfElement(member);
  bool hit = false;
  if (memberTool) {
    // The member's test may put one of its own elements into the record. The old value is put
    // back, because a hit here means the reference as a whole.
    const std::uint32_t before = record.element;
    if (frame) {
      const ElementRecord* f = ElementHeader(frame);
      // What lies outside the clip frame is not drawn, so it cannot be picked either.
      hit = f && f->pointCount >= 3 &&
            PointInElementPolygon(p, ElementVertex(frame, 1), f->pointCount) &&
            memberTool->HitTest(member, record);
    } else {
      hit = memberTool->HitTest(member, record);
    }
    record.element = before;
  }
  const TMainDocument* d = toolHandler ? toolHandler->document : nullptr;
  // When the member is missed, the frame still counts, but only while the document shows frames.
  if (!hit && (!d || d->xrefDisplay != 0)) {
    if (TTool* frameTool = ToolOfElement(frame)) {
      hit = frameTool->HitTest(frame, record);
    } else {
      // Only the inner edge of the band needs testing, as the outer one was checked at the start.
      // With bounds 0 to 100 and a distance of 2, a point at (50, 99) still hits.
      const bool inInner = p[0] > b.minFirst + t && p[0] < b.maxFirst - t &&
                           p[1] > b.minSecond + t && p[1] < b.maxSecond - t;
      hit = !inInner;
    }
  }
  return hit;
}

bool TXRefSubscriTool::PickElement(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  // Only picking by point in the element pass is answered here; other modes and passes follow the
  // inherited way.
  if (record.mode != kPickPoint || record.pass != kElementPass)
    return TXRefPublishTool::PickElement(element, record);
  if (!HitTest(*element, record)) return false;
  // The whole reference is reported, with the pick point itself as the hit point, not a point on
  // one of its members.
  record.element = element->id;
  record.hitPoint[0] = record.pickPoint[0];
  record.hitPoint[1] = record.pickPoint[1];
  return true;
}

// Selects the reference together with its member and frame, and answers the earlier state of the
// reference.
std::uint8_t TXRefSubscriTool::SetSelected(tb::Handle element, std::uint8_t value) {
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return 0;
  const std::uint8_t previous = r->header.selected;
  r->header.selected.SetNoted(value);
  const std::uint32_t frame = r->frame, member = r->member;
  if (TTool* tool = PartTool(member)) tool->SetSelected(tb::Handle(member), value);
  if (TTool* tool = PartTool(frame)) tool->SetSelected(tb::Handle(frame), value);
  r = XRefRecord(element);
  if (r->header.pointCount == 4) {
    std::uint8_t* bytes = tb::Deref(element);
    // In the 3D form the flag is byte 24 of each 26-byte vertex, after the three coordinates. The
    // base method is used for the other form only.
    for (int i = 0; i < 4; ++i) bytes[kElementRecordSize + 26 * i + 24] = value;
    if (value) NoteElementSelected(element);
  } else {
    TTool::SetSelected(element, value);
  }
  // State 2 is set only when nothing is pending, so it never replaces the state 1 that a deletion
  // sets.
  if (value != previous && XRefListUpdateState() == 0) XRefListUpdateState() = 2;
  return previous;
}

// ---- Transforms -------------------------------------------------------------------

bool TXRefSubscriTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                      BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  XRefElementRecord* r = XRefRecord(*element);
  if (!r) return false;
  const int code = std::abs(record.code);
  if (code == 3 || code == 4) {
    // A pending factor means the reference is being rescaled: the new factor is stored and the
    // orientation is not tested.
    if (pendingFactor != 0) {
      r->factor = pendingFactor;
    } else {
      // The columns of the linear part, normalised: a pair of negative
      // orientation mirrors the reference, which is refused.
      const double ax = record.m3, ay = record.m1, bx = record.m4, by = record.m2;
      const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
      // A column of length zero would flatten the reference and make the division below
      // impossible. Refusing here comes before `before`, so nothing is recorded.
      if (la == 0 || lb == 0) return false;
      // The determinant of the two unit columns: a rotation gives 1, while m3 = 1, m2 = -1 and
      // zeros elsewhere give -1 and are refused.
      if ((ax / la) * (by / lb) - (bx / lb) * (ay / la) < 0) return false;
    }
  }
  auto transformWhole = [&](tb::Handle h, TransformRecord rec) {
    XRefElementRecord* x = XRefRecord(h);
    const std::uint32_t frame = x->frame, member = x->member;
    WithXRefScale(*this, h, [&] {
      for (std::uint32_t id : {member, frame}) {
        tb::Handle part(id);
        TTool* tool = ToolOfElement(part);
        if (!tool) continue;
        // The parts get no `before` call of their own; the caller has already made one for the
        // whole reference.
        tool->ApplyTransform(&part, rec, nullptr, nullptr);
        // A part kind that answers a new handle (none for the kinds a
        // reference holds) is stored back.
        x = XRefRecord(h);
        if (id == member) x->member = part.id;
        if (id == frame) x->frame = part.id;
      }
      x = XRefRecord(h);
      if (x->header.pointCount == 4) {
        std::uint8_t* bytes = tb::Deref(h);
        for (int i = 0; i < 4; ++i) {
          Point3DRecord* v = reinterpret_cast<Point3DRecord*>(bytes + kElementRecordSize + 26 * i);
          Coord3 p{{v->first, v->second, v->third}};
          if (layout && (rec.code == 1 || rec.code == 2)) {
            layout->LayOutAddPlaneVector(p, Coord3{{rec.v, rec.h, rec.z}});
          } else if (layout) {
            // The map is handed over row by row, first coordinate first, which is why m3 and m4
            // come before m1 and m2, as in MapPoint.
            const double map[4] = {rec.m3, rec.m4, rec.m1, rec.m2};
            layout->LayOutTransformInPlane(p, map, {rec.v, rec.h}, 0.0);
          }
          v->first = p[0];
          v->second = p[1];
          v->third = p[2];
        }
      } else {
        for (Point2DRecord& v : x->vertices) {
          double first = v.first, second = v.second;
          if (rec.code == 1 || rec.code == 2) {
            first += rec.v;
            second += rec.h;
          } else {
            MapPoint(rec, first, second);
          }
          v.first = first;
          v.second = second;
        }
      }
    });
    // Done after the scale is back, because ComputeElementBounds sets the reference's scale for
    // itself.
    ComputeElementBounds(h);
  };
  switch (code) {
    case 1:
    case 3: {
      if (before) before(*element, userData);
      TransformRecord rec = record;
      // The sign is dropped, so the parts and the vertex code see a plain 1 or 3.
      rec.code = std::int16_t(code);
      transformWhole(*element, rec);
      return true;
    }
    case 2:
    case 4: {
      if (before) before(*element, userData);
      tb::Handle copy = *element;
      DuplicateElement(&copy);
      tb::OnFailure dropCopy([&] { DisposeElement(&copy); });
      TransformRecord rec = record;
      // The copy has been made already, so copying codes become their plain forms: 2 turns into 1
      // and 4 into 3. Passing the copying code on would have the parts duplicate themselves again.
      rec.code = std::int16_t(code == 2 ? 1 : 3);
      transformWhole(copy, rec);
      *element = copy;
      return true;
    }
    case 5:
      // Called while the element is still whole, since it is disposed of right after.
      if (before) before(*element, userData);
      XRefListUpdateState() = 1;
      DisposeElement(element);
      return true;
    default:
      return false;
  }
}

// ---- Binding ------------------------------------------------------------------------

void TXRefSubscriTool::BindToMembers(tb::Handle* element) {
  // Replaces the reference by its member, which then belongs to the caller. Without a member the
  // caller is left with an empty handle.
  if (!element || !*element) return;
  XRefElementRecord* r = XRefRecord(*element);
  if (!r) return;
  tb::Handle member(r->member);
  // Both values are read now because the record is gone after DisposeElement.
  const double s = r->sourceScale, f = r->factor;
  // Taking the member out of the record keeps DisposeElement from freeing it; the frame stays in
  // and goes with the reference.
  r->member = 0;
  DisposeElement(element);
  *element = member;
  TTool* tool = ToolOfElement(member);
  if (!tool) return;
  const double current = layout ? layout->drawingScale : 1.0;
  // Converts from the scale the member was shown at to the drawing's own: source scale 100, factor
  // 1 and a current scale of 50 give 2. A current scale of zero leaves the size as it is.
  const double ratio = current != 0 ? s * f / current : 1.0;
  tool->ComputeElementBoundsOf(member, ratio, true);
  tool->ComputeElementBounds(member);
}

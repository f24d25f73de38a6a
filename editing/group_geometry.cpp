// The group kind: bounds, depth and rectangle tests, drawing, handles, the
// reference point's mark, measures, picking and intersections.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "context/drawing_context.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/draw_lists.h"
#include "document/element_index.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/update_area.h"
#include "editing/group_tool.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

namespace {

// The member ranges: every member, and the drawn ones (1 to n minus the
// boolean count).
template <class F>
void ForMembers(tb::Handle group, std::int32_t first, std::int32_t last, F&& f) {
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(group, i);
    if (TTool* tool = ToolOfElement(m)) f(i, m, *tool);
  }
}

// The memory kinds keep their result count at 134 and their display state
// at 158 (0 closed: only the results count for the bounds).
std::int16_t FieldI16(tb::Handle h, std::int32_t offset) {
  std::int16_t v = 0;
  if (tb::GetHandleSize(h) >= offset + 2) std::memcpy(&v, tb::Deref(h) + offset, 2);
  return v;
}
constexpr std::int32_t kMemoryResultCountOffset = 134;
constexpr std::int32_t kMemoryDisplayStateOffset = 158;

RealRect HeaderBounds(tb::Handle h) { return ElementBounds(*ElementHeader(h)); }

void SetHeaderBounds(tb::Handle h, const RealRect& r) {
  ElementRecord* e = ElementHeader(h);
  e->minV = r.minFirst;
  e->minH = r.minSecond;
  e->maxV = r.maxFirst;
  e->maxH = r.maxSecond;
}

// The two coordinates of a 3D box corner in the plane of drawing space
// `space`: spaces 1 and 2 take (x, y), 3 and 4 (z, y), 5 and 6 (z, x).
RealPair CornerInSpace(const double p[3], std::int16_t space) {
  if (space == 3 || space == 4) return {p[2], p[1]};
  if (space == 5 || space == 6) return {p[2], p[0]};
  return {p[0], p[1]};
}

RealRect BoxRectInSpace(const RealBox3D& box, std::int16_t space) {
  const RealPair a = CornerInSpace(box.min, space), b = CornerInSpace(box.max, space);
  return {std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
          std::max(a.second, b.second)};
}

}  // namespace

// ---- Bounds -----------------------------------------------------------------------------

RealPair TGroupTool::ReferencePointInSpace(tb::Handle element) const {
  const Coord3 p = GroupReferencePoint(element);
  if (GroupType(element) == kGroupOf2D || !layout) return {p[0], p[1]};
  return layout->LayOutPointToPlane(p);
}

void TGroupTool::ComputeElementBounds(tb::Handle element) {
  NoteElementsChanged();  // the element indexes take the new bounds
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const std::int16_t space = layout ? layout->currentSpace : 1;
  UpdateArea area;
  UpdateAreaInitForView(area, space);
  const std::int32_t n = GroupMemberCount(element);
  std::int32_t first = 1;
  if (IsMemoryGroup() && FieldI16(element, kMemoryDisplayStateOffset) == 0)
    first = std::max<std::int32_t>(1, n - FieldI16(element, kMemoryResultCountOffset) + 1);
  const bool full = toolHandler && toolHandler->boundsMode != 0;
  ForMembers(element, first, n, [&](std::int32_t, tb::Handle m, TTool& tool) {
    if (full || tool.IsGroup()) tool.ComputeElementBounds(m);
    UpdateAreaAddElement(area, m);
  });
  const std::int16_t type = GroupType(element);
  RealBox3D box;
  RealRect rect;
  if (area.has3D) {
    box = area.box3D;
  } else if (area.has2D) {
    box.min[0] = area.rect2D.minFirst, box.min[1] = area.rect2D.minSecond;
    box.max[0] = area.rect2D.maxFirst, box.max[1] = area.rect2D.maxSecond;
  }
  if (type == kGroupOf2D) {
    rect = area.has2D ? area.rect2D : RealRect{box.min[0], box.min[1], box.max[0], box.max[1]};
  } else if (layout) {
    const Coord3 a{{box.min[0], box.min[1], box.min[2]}}, b{{box.max[0], box.max[1], box.max[2]}};
    layout->LayOutBoxToPlaneRect(a, b, rect);
  } else {
    rect = {box.min[0], box.min[1], box.max[0], box.max[1]};
  }
  if (!IsMemoryGroup() && RoleOf(element) != kPlainGroup) {
    const bool empty = !area.has2D && !area.has3D;
    const RealPair p = ReferencePointInSpace(element);
    if (empty) {
      rect = {p.first, p.second, p.first, p.second};
    } else {
      ExtendRealRectByPoint(p.second, p.first, rect);
    }
    if (type != kGroupOf2D) {
      Coord3 q;
      Point3DToPlane(GroupReferencePoint(element), q, 1);
      for (int k = 0; k < 3; ++k) {
        box.min[k] = empty ? q[k] : std::min(box.min[k], q[k]);
        box.max[k] = empty ? q[k] : std::max(box.max[k], q[k]);
      }
    }
  }
  SetGroupBox(element, box);
  SetHeaderBounds(element, rect);
}

void TGroupTool::ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) {
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    tool.ComputeElementBoundsOf(m, factor, rescale);
  });
  ComputeElementBounds(element);
}

bool TGroupTool::GetBounds3D(tb::Handle element, RealBox3D& box) const {
  if (GroupType(element) == kGroupOf3D) {
    box = GroupBox(element);
    return true;
  }
  return TTool::GetBounds3D(element, box);
}

bool TGroupTool::IntersectsRect(tb::Handle element, const RealRect& rect) const {
  const std::int16_t type = GroupType(element);
  if (type == kGroupOf2D) return RealRectsOverlap(HeaderBounds(element), rect);
  if (type != kGroupOf3D) return false;
  const std::int16_t space = layout ? layout->currentSpace : 1;
  return RealRectsOverlap(BoxRectInSpace(GroupBox(element), space), rect);
}

// 2 inside, 1 partly, 0 outside the clipping range of the current space.
std::int16_t TGroupTool::DepthRangeTest(tb::Handle element) const {
  if (ElementSpace(element) == 1) return 2;
  return TTool::DepthRangeTest(element);
}

bool TGroupTool::BoundsInsideRect(tb::Handle element, const RealRect& rect) const {
  if (DepthRangeTest(element) == 0) return false;
  return RealRectInside(HeaderBounds(element), rect);
}

// ---- Drawing ----------------------------------------------------------------------------

void TGroupTool::DrawElement(tb::Handle element) {
  const bool plain2D = GroupType(element) == kGroupOf2D;
  const RealRect& pass = WorldClipRect();
  const std::int32_t drawn = GroupDrawnMemberCount(element);
  for (std::int32_t i = 1; i <= drawn; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (tool) {
      const bool qualifies =
          plain2D ? RealRectsOverlap(HeaderBounds(m), pass) : tool->IntersectsRect(m, pass);
      if (qualifies) tool->DrawElement(m);
    }
    // Escape stops a long redraw between members.
    if (IntervalElapsed()) return;
  }
}

namespace {

// The reference point's mark at the screen point: a 10-pixel square in the
// marking colour with a plus sign over it in the contrasting colour.
void DrawReferenceMark(double hF, double vF) {
  const auto h = static_cast<std::int16_t>(std::lround(hF));
  const auto v = static_cast<std::int16_t>(std::lround(vF));
  tb::RGBColor marking;
  tb::GetForeColor(&marking);
  const tb::RGBColor contrast{static_cast<std::uint16_t>(0xFFFF - marking.red),
                              static_cast<std::uint16_t>(0xFFFF - marking.green),
                              static_cast<std::uint16_t>(0xFFFF - marking.blue)};
  tb::PenSize(1, 1);
  tb::PenPat(&tb::qd.black);
  const tb::Rect square{static_cast<std::int16_t>(v - 4), static_cast<std::int16_t>(h - 4),
                        static_cast<std::int16_t>(v + 5), static_cast<std::int16_t>(h + 5)};
  tb::PaintRect(&square);
  tb::RGBForeColor(&contrast);
  tb::MoveTo(h, static_cast<std::int16_t>(v - 3));
  tb::LineTo(h, static_cast<std::int16_t>(v + 3));
  tb::MoveTo(static_cast<std::int16_t>(h - 3), v);
  tb::LineTo(static_cast<std::int16_t>(h + 3), v);
  tb::RGBForeColor(&marking);
}

}  // namespace

void TGroupTool::DrawHandles(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !layout) return;
  tb::PenNormal();
  if (toolHandler && toolHandler->VertexEditMode()) {
    ForMembers(element, 1, GroupMemberCount(element),
               [&](std::int32_t, tb::Handle m, TTool& tool) { tool.DrawHandles(m); });
    if (!ElementHeader(element)->selected || RoleOf(element) == kPlainGroup || IsMemoryGroup())
      return;
    const RealPair s = layout->LayOutWorldToScreenPointF(ReferencePointInSpace(element));
    // Screen points are (v, h).
    DrawReferenceMark(s.second, s.first);
    if (GroupReferenceSelected(element) && drawingContext)
      DrawHandleIfInClip(s.second, s.first, *drawingContext);
    return;
  }
  if (!e->selected || !drawingContext) return;
  RealRect world = HeaderBounds(element);
  if (GroupType(element) == kGroupOf3D) {
    const RealBox3D box = GroupBox(element);
    const Coord3 a{{box.min[0], box.min[1], box.min[2]}}, b{{box.max[0], box.max[1], box.max[2]}};
    layout->LayOutBoxToPlaneRect(a, b, world);
  }
  const RealRect r = layout->LayOutWorldRectToScreenF(world);
  DrawHandleIfInClip(r.minSecond, r.minFirst, *drawingContext);
  DrawHandleIfInClip(r.maxSecond, r.minFirst, *drawingContext);
  DrawHandleIfInClip(r.maxSecond, r.maxFirst, *drawingContext);
  DrawHandleIfInClip(r.minSecond, r.maxFirst, *drawingContext);
}

void TGroupTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  ForMembers(element, 1, GroupMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& own) { own.AddDivisionPoints(m, tool); });
  if (!(toolHandler && toolHandler->VertexEditMode()) || RoleOf(element) == kPlainGroup || !layout)
    return;
  const RealPair p = ReferencePointInSpace(element);
  const RealPair s = layout->LayOutWorldToScreenPointF(p);
  DrawReferenceMark(s.second, s.first);
  layout->LayOutAddReferencePoint(p, true);
}

void TGroupTool::MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                                double& area, double& third) const {
  length = area = third = 0;
  ForMembers(element, 1, GroupDrawnMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& tool) {
               double l = 0, a = 0, t = 0;
               tool.MeasureElement(m, wantLength, l, wantArea, a, t);
               if (wantLength) length += l;
               if (wantArea) area += a;
               third += t;
             });
}

bool TGroupTool::ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                                       double best[2]) const {
  bool any = false;
  ForMembers(element, 1, GroupDrawnMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& tool) {
               any = tool.ProjectPointOnElement(m, point, tolerance, best) || any;
             });
  return any;
}

// ---- Picking and selection --------------------------------------------------------------

bool TGroupTool::PickHandle(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  if (toolHandler && toolHandler->VertexEditMode()) return PickElement(element, record);
  return PickBoundsCorner(*element, record);
}

bool TGroupTool::PickElement(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  const tb::Handle group = *element;
  const bool vertexEdit = toolHandler && toolHandler->VertexEditMode();
  // A plain pick meets only the corners of a selected group's bounds.
  if (!vertexEdit && record.mode == kPickPoint && record.pass == kHandlePass)
    return PickBoundsCorner(group, record);
  if (RoleOf(group) != kPlainGroup && vertexEdit) {
    const RealPair p = ReferencePointInSpace(group);
    const double point[2] = {p.first, p.second};
    if (RealPointInRect3(record.pickRect, point)) {
      ElementHeader(group)->selected = 1;
      SetGroupReferenceSelected(group, true);
      record.element = group.id;
      record.hitPoint[0] = p.first;
      record.hitPoint[1] = p.second;
      if (record.reserved != 0) {
        // Only the reference point stays selected.
        SetSelected(group, 0);
        ElementHeader(group)->selected = 1;
        SetGroupReferenceSelected(group, true);
        return true;
      }
      ForMembersPick(group, record, vertexEdit);
      return true;
    }
    SetGroupReferenceSelected(group, false);
  }
  return ForMembersPick(group, record, vertexEdit);
}

bool TGroupTool::ForMembersPick(tb::Handle group, PickRecord& record, bool vertexEdit) {
  bool hit = false;
  // The boolean members are not drawn, so they are not picked either.
  const std::int32_t n = GroupDrawnMemberCount(group);
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(group, i);
    TTool* tool = ToolOfElement(m);
    const ElementRecord* me = ElementHeader(m);
    if (!tool || !me || me->hidden) continue;
    if (!RealRectsOverlap(HeaderBounds(m), record.pickRect)) continue;
    tb::Handle visited = m;
    if (!tool->PickElement(&visited, record)) continue;
    // A later hit overrides an earlier one.
    hit = true;
    record.element = m.id;
    if (!vertexEdit) record.containingGroup = group.id;
  }
  return hit;
}

bool TGroupTool::HitTest(tb::Handle element, PickRecord& record) {
  // The drawn members from the topmost down; the first hit answers.
  const std::int32_t drawn = GroupDrawnMemberCount(element);
  for (std::int32_t i = drawn; i >= 1; --i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (tool && tool->HitTest(m, record)) {
      record.element = m.id;
      return true;
    }
  }
  return false;
}

std::uint8_t TGroupTool::SetSelected(tb::Handle element, std::uint8_t value) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::uint8_t previous = e->selected;
  ForMembers(element, 1, GroupMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& tool) { tool.SetSelected(m, value); });
  e = ElementHeader(element);
  e->selected = value;
  if (RoleOf(element) != kPlainGroup) SetGroupReferenceSelected(element, value != 0);
  return previous;
}

bool TGroupTool::MarkVerticesInRect(tb::Handle element, const RealRect& rect) {
  bool any = false;
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    any = tool.MarkVerticesInRect(m, rect) || any;
  });
  ElementHeader(element)->selected = AnyVertexSelected(element) ? 1 : 0;
  return any;
}

bool TGroupTool::SelectVerticesInRect(tb::Handle element, PickRecord& record) {
  bool changed = false;
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    changed = tool.SelectVerticesInRect(m, record) || changed;
  });
  if (changed) ElementHeader(element)->selected = 1;
  return changed;
}

bool TGroupTool::AnyVertexSelected(tb::Handle element) const {
  if (RoleOf(element) != kPlainGroup && GroupReferenceSelected(element)) return true;
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m); tool && tool->AnyVertexSelected(m)) return true;
  }
  return false;
}

// ---- Intersections ----------------------------------------------------------------------

template <class Query>
void TGroupTool::CollectIntersections(tb::Handle element, IntersectionResult* results,
                                      std::int16_t& count, Query&& query) {
  const std::int16_t capacity = count;
  count = 0;
  if (capacity <= 0) return;
  // Each member answers into a scratch list of 256 entries (6 KB, on the
  // stack: nothing is allocated).
  IntersectionResult scratch[256];
  const std::int32_t drawn = GroupDrawnMemberCount(element);
  for (std::int32_t i = 1; i <= drawn && count < capacity; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    std::int16_t found = 256;
    query(*tool, m, scratch, found);
    for (std::int16_t k = 0; k < found && count < capacity; ++k) results[count++] = scratch[k];
  }
}

void TGroupTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                      IntersectionResult* results, std::int16_t& count) {
  CollectIntersections(element, results, count,
                       [&](TTool& tool, tb::Handle m, IntersectionResult* r, std::int16_t& c) {
                         tool.IntersectWithSegment(m, a, b, r, c);
                       });
}

void TGroupTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                  IntersectionResult* results, std::int16_t& count) {
  CollectIntersections(element, results, count,
                       [&](TTool& tool, tb::Handle m, IntersectionResult* r, std::int16_t& c) {
                         tool.IntersectWithArc(m, geometry, r, c);
                       });
}

void TGroupTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                        IntersectionResult* results, std::int16_t& count) {
  CollectIntersections(element, results, count,
                       [&](TTool& tool, tb::Handle m, IntersectionResult* r, std::int16_t& c) {
                         tool.IntersectWithQuadratic(m, geometry, r, c);
                       });
}

// The group kind: edits through the transform record, the reference point's
// transform, breaking into parts and ungrouping.
#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "document/document_parts.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "editing/group_tool.h"
#include "platform/failures/failures.h"

namespace {

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

bool IsCopyingKind(std::int16_t code) {
  const int k = std::abs(code);
  return k == 2 || k == 4 || k == 9;
}

void DisposeAny(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* tool = ToolOfElement(*h)) {
    tool->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
    *h = tb::kNoHandle;
  }
}

}  // namespace

bool TGroupTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  const int kind = std::abs(record.code);
  if (Flag151(*element)) DocumentRefreshMarks().sweepSections = true;
  bool answer = true;
  switch (kind) {
    case 2:
    case 4:
    case 9: {
      Before(before, *element, userData);
      // The record alone is copied: the copy first shares the member
      // handles, and Hook234 replaces each by the member's transformed copy.
      ElementRecord* e = ElementHeader(*element);
      const std::int16_t n = e->pointCount;
      e->pointCount = 0;
      tb::Handle copy = *element;
      try {
        DuplicateElement(&copy);
      } catch (...) {
        ElementHeader(*element)->pointCount = n;
        throw;
      }
      ElementHeader(*element)->pointCount = n;
      ElementHeader(copy)->pointCount = n;
      *element = copy;
      Hook234(element, record);
      break;
    }
    case 5:
      Before(before, *element, userData);
      DisposeElement(element);
      return true;
    case 16:
      Before(before, *element, userData);
      ExplodeToLines(element);
      return !*element;
    case 11:
    case 12:
    case 13:
    case 14:
    case 18:
    case 34:
      return false;
    default:
      Before(before, *element, userData);
      Hook234(element, record);
      break;
  }
  if (*element) ComputeElementBounds(*element);
  return answer;
}

void TGroupTool::Hook234(tb::Handle* element, TransformRecord& record) {
  if (!element || !*element) return;
  const tb::Handle group = *element;
  TransformReferencePoint(group, record);
  const std::int32_t n = GroupMemberCount(group);
  // After a copying edit the slots still share the source's members until
  // each is replaced by its copy: a failure frees only the copies made.
  const bool shared = IsCopyingKind(record.code);
  std::int32_t done = 0;
  auto dropGroup = [&](std::int32_t nullSlot) {
    for (std::int32_t i = 1; i <= n; ++i) {
      tb::Handle m = GroupMember(group, i);
      SetGroupMember(group, i, tb::kNoHandle);
      if (i == nullSlot) continue;
      if (shared && i > done) continue;  // the source's, not ours
      DisposeAny(&m);
    }
    tb::Handle dead = group;
    DisposeElement(&dead);
    *element = tb::kNoHandle;
  };
  tb::OnFailure freeCopies([&] {
    if (shared) dropGroup(0);
  });
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(group, i);
    TTool* tool = ToolOfElement(m);
    if (tool) {
      tool->ApplyTransform(&m, record, nullptr, nullptr);
      SetGroupMember(group, i, m);
    }
    done = i;
    if (!m) {
      // A member the edit removed takes the whole group with it: the other
      // members and the record are freed, each once.
      freeCopies.Disarm();
      dropGroup(i);
      return;
    }
  }
  freeCopies.Disarm();
  if (std::abs(record.code) == 9) SetGroupType(group, kGroupOf3D);
  ComputeElementBounds(group);
}

void TGroupTool::TransformReferencePoint(tb::Handle element, const TransformRecord& record) {
  if (RoleOf(element) == kPlainGroup || !GroupReferenceSelected(element)) return;
  Coord3 p = GroupReferencePoint(element);
  const bool plain2D = GroupType(element) == kGroupOf2D;
  switch (std::abs(record.code)) {
    case 3:
    case 4:
      if (plain2D || !layout) {
        const double dx = p[0] - record.v, dy = p[1] - record.h;
        p[0] = record.v + record.m3 * dx + record.m4 * dy;
        p[1] = record.h + record.m1 * dx + record.m2 * dy;
      } else {
        // Row by row: the first plane coordinate from m3 and m4, the second
        // from m1 and m2, as the vertices are mapped.
        const double map[4] = {record.m3, record.m4, record.m1, record.m2};
        layout->LayOutTransformInPlane(p, map, {record.v, record.h}, 0.0);
      }
      break;
    case 1:
    case 2:
      if (plain2D || !layout) {
        p[0] += record.v;
        p[1] += record.h;
      } else {
        layout->LayOutAddPlaneVector(p, Coord3{{record.v, record.h, record.z}});
      }
      break;
    default:
      return;
  }
  SetGroupReferencePoint(element, p);
}

void TGroupTool::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    // The slot is cleared before the member is handed on: the member is
    // the breaking's from then on.
    SetGroupMember(*element, i, tb::kNoHandle);
    if (TTool* tool = ToolOfElement(m)) {
      tool->ExplodeToLines(&m);
      if (m) DisposeAny(&m);
    }
  }
  DisposeElement(element);
}

void TGroupTool::Hook88(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  const bool in3D = GroupType(*element) == kGroupOf3D;
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle copy = GroupMember(*element, i);
    TTool* tool = ToolOfElement(copy);
    if (!tool) continue;
    tool->DuplicateElement(&copy);
    if (layerHandler) {
      layerHandler->AddElement(copy, true, in3D, true);
    } else {
      DisposeAny(&copy);
    }
  }
  DisposeElement(element);
}

#include "document/group_tool.h"

#include <algorithm>
#include <cstring>

#include "core/byte_flips.h"
#include "document/element_index.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "platform/failures/failures.h"
#include "platform/text/byte_order.h"

ORB_FW_DEFINE_CLASS(TGroupTool, TTool)

namespace {

template <class T>
T FieldAt(tb::Handle h, std::int32_t offset) {
  T value{};
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(&value, tb::Deref(h) + offset, sizeof value);
  return value;
}

template <class T>
void SetFieldAt(tb::Handle h, std::int32_t offset, T value) {
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(tb::Deref(h) + offset, &value, sizeof value);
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

std::int32_t GroupMemberCount(tb::Handle group) {
  const ElementRecord* e = ElementHeader(group);
  if (!e || tb::GetHandleSize(group) < kGroupRecordSize) return 0;
  const std::int32_t room = (tb::GetHandleSize(group) - kGroupRecordSize) / 4;
  return std::clamp<std::int32_t>(e->pointCount, 0, room);
}

tb::Handle GroupMember(tb::Handle group, std::int32_t i) {
  return tb::Handle(FieldAt<std::uint32_t>(group, kGroupMembersOffset + 4 * (i - 1)));
}

void SetGroupMember(tb::Handle group, std::int32_t i, tb::Handle member) {
  SetFieldAt<std::uint32_t>(group, kGroupMembersOffset + 4 * (i - 1), member.id);
}

std::int16_t GroupType(tb::Handle group) { return FieldAt<std::int16_t>(group, kGroupTypeOffset); }

void SetGroupType(tb::Handle group, std::int16_t type) {
  SetFieldAt<std::int16_t>(group, kGroupTypeOffset, type);
}

void TGroupTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
}

bool TGroupTool::IsGroupSubtype1(tb::Handle element) const { return GroupType(element) == 1; }
bool TGroupTool::IsGroupSubtype2(tb::Handle element) const { return GroupType(element) == 2; }

std::int32_t TGroupTool::ElementHandleSize(std::int32_t members, std::int32_t, std::int32_t) const {
  return kGroupRecordSize + 4 * members;
}

void TGroupTool::InitElementStyle(tb::Handle element) {
  if (!element || tb::GetHandleSize(element) < kGroupRecordSize) return;
  tb::Str31 elementName;
  NextElementName(elementName);
  std::uint8_t* bytes = tb::Deref(element);
  std::memset(bytes, 0, kGroupRecordSize);
  ElementRecord* e = ElementHeader(element);
  e->tool = GetObjectId();
  std::memcpy(e->name, elementName.bytes, sizeof e->name);
  e->layer = -1;
  bytes[kGroupLibraryTypeOffset] = 255;
}

bool TGroupTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount < 1) return false;
  if (tb::GetHandleSize(element) != ElementHandleSize(e->pointCount)) return false;
  for (std::int32_t i = 1; i <= e->pointCount; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool || !tool->IsValidElement(m)) return false;
  }
  return true;
}

void TGroupTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  tb::Handle copy = *element;
  tb::FailOSErr(tb::HandToHand(&copy));
  const std::int32_t n = GroupMemberCount(copy);
  // The copy owns nothing yet: a failure part-way frees what was copied.
  for (std::int32_t i = 1; i <= n; ++i) SetGroupMember(copy, i, tb::kNoHandle);
  if (ElementRecord* e = ElementHeader(copy)) e->extraData = 0;
  tb::OnFailure freeCopy([&] { DisposeElement(&copy); });
  if (const tb::Handle extra(ElementHeader(*element)->extraData); extra) {
    tb::Handle dup = extra;
    tb::FailOSErr(tb::HandToHand(&dup));
    ElementHeader(copy)->extraData = dup.id;
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    if (TTool* tool = ToolOfElement(m)) {
      tool->DuplicateElement(&m);
      SetGroupMember(copy, i, m);
    }
  }
  freeCopy.Disarm();
  *element = copy;
}

void TGroupTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    DisposeAny(&m);
    SetGroupMember(*element, i, tb::kNoHandle);
  }
  TTool::DisposeElement(element);
}

void TGroupTool::ComputeElementBounds(tb::Handle element) {
  NoteElementsChanged();  // the element indexes take the new bounds
  const std::int32_t n = GroupMemberCount(element);
  bool any = false;
  double minV = 0, minH = 0, maxV = 0, maxH = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    tool->ComputeElementBounds(m);
    const ElementRecord* me = ElementHeader(m);
    // Copied out: the packed record's reals may lie unaligned.
    const double v0 = me->minV, h0 = me->minH, v1 = me->maxV, h1 = me->maxH;
    if (!any) {
      minV = v0, minH = h0, maxV = v1, maxH = h1;
      any = true;
    } else {
      minV = std::min(minV, v0);
      minH = std::min(minH, h0);
      maxV = std::max(maxV, v1);
      maxH = std::max(maxH, h1);
    }
  }
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  e->minV = minV;
  e->minH = minH;
  e->maxV = maxV;
  e->maxH = maxH;
}

bool TGroupTool::Is3D(tb::Handle element) const { return GroupType(element) == kGroupOf3D; }

std::int16_t TGroupTool::ElementSpace(tb::Handle element) const {
  return GroupType(element) == kGroupOf3D ? 2 : 1;
}

std::uint8_t TGroupTool::SetSelected(tb::Handle element, std::uint8_t value) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::uint8_t previous = e->selected;
  e->selected = value;
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) tool->SetSelected(m, value);
  }
  return previous;
}

void TGroupTool::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  if (proc) proc(element, userData);
  if (!*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    if (TTool* tool = ToolOfElement(m)) {
      tool->ForEachMember(&m, proc, userData);
      SetGroupMember(*element, i, m);
    }
  }
}

bool TGroupTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  if (code == 5) {
    if (before) before(*element, userData);
    DisposeElement(element);
    return true;
  }
  const bool copies = code == 2 || code == 4 || code == 9;
  if (copies) {
    DuplicateElement(element);
  } else if (before) {
    // The whole group is recorded once, before any member changes.
    before(*element, userData);
  }
  bool changed = false;
  const std::int32_t n = GroupMemberCount(*element);
  TransformRecord memberRecord = record;
  // Members of a copy are already copies: each is transformed in place.
  if (code == 2) memberRecord.code = static_cast<std::int16_t>(record.code > 0 ? 1 : -1);
  if (code == 4) memberRecord.code = static_cast<std::int16_t>(record.code > 0 ? 3 : -3);
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    changed = tool->ApplyTransform(&m, memberRecord, nullptr, nullptr) || changed;
    SetGroupMember(*element, i, m);
  }
  ComputeElementBounds(*element);
  return changed || copies;
}

bool TGroupTool::HitTest(tb::Handle element, const ToolPoint& point) const {
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m); tool && tool->HitTest(m, point)) return true;
  }
  return false;
}

bool TGroupTool::IntersectsRect(tb::Handle element, const RealRect& rect) const {
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m); tool && tool->IntersectsRect(m, rect)) return true;
  }
  return false;
}

bool TGroupTool::HitTest(tb::Handle element, PickRecord& record) {
  bool hit = false;
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) hit = tool->HitTest(m, record) || hit;
  }
  return hit;
}

// A selected group is picked at the corners of its bounds.
bool TGroupTool::PickHandle(tb::Handle* element, PickRecord& record) {
  return element && *element && PickBoundsCorner(*element, record);
}

bool TGroupTool::MarkVerticesInRect(tb::Handle element, const RealRect& rect) {
  bool any = false;
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) any = tool->MarkVerticesInRect(m, rect) || any;
  }
  if (ElementRecord* e = ElementHeader(element)) e->selected = AnyVertexSelected(element) ? 1 : 0;
  return any;
}

bool TGroupTool::SelectVerticesInRect(tb::Handle element, PickRecord& record) {
  bool changed = false;
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) changed = tool->SelectVerticesInRect(m, record) || changed;
  }
  if (changed) ElementHeader(element)->selected = 1;
  return changed;
}

bool TGroupTool::AnyVertexSelected(tb::Handle element) const {
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m); tool && tool->AnyVertexSelected(m)) return true;
  }
  return false;
}

void TGroupTool::Hook88(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  const bool in3D = GroupType(*element) == kGroupOf3D;
  const std::int16_t layer = ElementHeader(*element)->layer;
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    if (!m) continue;
    SetGroupMember(*element, i, tb::kNoHandle);
    if (ElementRecord* me = ElementHeader(m)) me->layer = layer;
    if (layerHandler) {
      layerHandler->AddElement(m, true, in3D, true);
    } else {
      DisposeAny(&m);
    }
  }
  TTool::DisposeElement(element);
}

void TGroupTool::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  const std::int32_t room = (tb::GetHandleSize(element) - kGroupRecordSize) / 4;
  for (std::int32_t i = 1; i <= room; ++i) SetGroupMember(element, i, tb::kNoHandle);
}

void TGroupTool::SwapElementByteOrder(tb::Handle element) {
  if (tb::GetHandleSize(element) < kGroupRecordSize) return;
  std::uint8_t* bytes = tb::Deref(element);
  FlipElementHeader(bytes);
  FlipSixReals(bytes + 86);
  FlipThreeReals(bytes + 134);
  std::int16_t type = 0, booleans = 0;
  std::uint32_t scale = 0;
  std::memcpy(&type, bytes + kGroupTypeOffset, 2);
  std::memcpy(&scale, bytes + kGroupLibraryScaleOffset, 4);
  std::memcpy(&booleans, bytes + kGroupBooleanCountOffset, 2);
  type = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(type)));
  scale = __builtin_bswap32(scale);
  booleans = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(booleans)));
  std::memcpy(bytes + kGroupTypeOffset, &type, 2);
  std::memcpy(bytes + kGroupLibraryScaleOffset, &scale, 4);
  std::memcpy(bytes + kGroupBooleanCountOffset, &booleans, 2);
}

void TGroupTool::AfterReadElement(tb::Handle element, std::int16_t file) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  if (e->pointCount < 1 || tb::GetHandleSize(element) != ElementHandleSize(e->pointCount))
    tb::Failure(1, 0, "element record: group of " + std::to_string(e->pointCount) + " members");
  const std::int32_t n = e->pointCount;
  // The stored member words were cleared as the record was read; slots fill
  // as members are read, so that a failure frees exactly those. A member
  // its kind refuses has been read past: it is left out and the members
  // after it move up.
  std::int32_t kept = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m;
    try {
      if (toolHandler) {
        toolHandler->ReadElement(file, &m);
      } else {
        ReadElement(&m, file);
      }
    } catch (const ElementRecordRefused&) {
      if (toolHandler) ++toolHandler->refusedRecords;
      continue;
    }
    SetGroupMember(element, ++kept, m);
  }
  if (kept == n) return;
  // Every member has been read past, so the group is whole: with no member
  // left it is refused in turn, else it shrinks to the members it kept.
  if (kept == 0)
    throw ElementRecordRefused("damaged element record: group without a readable member");
  ElementHeader(element)->pointCount = static_cast<std::int16_t>(kept);
  tb::SetHandleSize(element, ElementHandleSize(kept));
}

// The group kind: lifetime, storage, members, text export and renaming.
#include "editing/group_tool.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/byte_flips.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/document_parts.h"
#include "document/element_byte_order.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/stream_fields.h"
#include "document/symbol_library.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(TGroupTool, TTool)

namespace {

// The text export's element labels and the messages of a refused rename.
constexpr std::int16_t kReferencePointItem = 4;
constexpr std::int16_t kSweepSectionItem = 5;
constexpr std::int16_t kLibraryType0Item = 6;
constexpr std::int16_t kLibraryType1Item = 8;
constexpr std::int16_t kBooleanItem = 9;
constexpr std::int16_t kMessagesList = 162;
constexpr std::int16_t kLibraryNameTakenMessage = 21;
constexpr std::int16_t kSectionNameTakenMessage = 94;
// The smallest element record in a stream: size word, header, extra length.
constexpr std::int64_t kSmallestStreamedRecord = 4 + kElementRecordSize + 4;

void DisposeAny(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* tool = ToolOfElement(*h)) {
    tool->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
    *h = tb::kNoHandle;
  }
}

// Calls f(i, member, tool) for members first..last that have a tool.
template <class F>
void ForMembers(tb::Handle group, std::int32_t first, std::int32_t last, F&& f) {
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(group, i);
    if (TTool* tool = ToolOfElement(m)) f(i, m, *tool);
  }
}

std::string NameOf(const tb::Str255& name) {
  std::string text(name.View());
  if (text.size() > 31) text.resize(31);
  return text;
}

// Whether a symbol of either table has the name (its definition's name,
// case ignored).
bool IsSymbolName(const TMainDocument& document, const std::string& name) {
  auto test = [](tb::Handle definition, void* data) {
    const ElementRecord* e = ElementHeader(definition);
    if (!e) return false;
    const std::string& wanted = *static_cast<const std::string*>(data);
    const std::size_t length = std::min<std::size_t>(e->name[0], 31);
    if (length != wanted.size()) return false;
    for (std::size_t i = 0; i < length; ++i) {
      if (std::tolower(e->name[1 + i]) != std::tolower(static_cast<unsigned char>(wanted[i])))
        return false;
    }
    return true;
  };
  std::string wanted = name;
  return NamedEntriesAnyMatch(document, test, &wanted);
}

}  // namespace

// ---- Kind answers ---------------------------------------------------------------------

void TGroupTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
  extraCount = 19;
  buildEnabled = 0;
}

bool TGroupTool::Flag146(tb::Handle element) const { return RoleOf(element) == kLibraryPart; }
bool TGroupTool::Flag151(tb::Handle element) const { return RoleOf(element) == kSweepSection; }

bool TGroupTool::Flag225(void* /*scratch*/) const { return true; }

bool TGroupTool::Flag230(tb::Handle element) const {
  const std::int32_t n = GroupMemberCount(element);
  if (GroupType(element) == kGroupOf3D && GroupBooleanCount(element) != 0 && n > 0) {
    const tb::Handle last = GroupMember(element, n);
    const TTool* tool = ToolOfElement(last);
    return tool && tool->Flag230(last);
  }
  return true;
}

// The role byte tells the library parts (1) and the sweep sections (2).
bool TGroupTool::IsGroupSubtype1(tb::Handle element) const {
  return RoleOf(element) == kLibraryPart;
}
bool TGroupTool::IsGroupSubtype2(tb::Handle element) const {
  return RoleOf(element) == kSweepSection;
}

bool TGroupTool::Is3D(tb::Handle element) const { return GroupType(element) == kGroupOf3D; }

std::int16_t TGroupTool::ElementSpace(tb::Handle element) const {
  return GroupType(element) == kGroupOf3D ? 2 : 1;
}

// ---- Lifetime and storage ------------------------------------------------------------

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
  bytes[kGroupLibraryTypeOffset] = kNoLibraryType;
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
  ElementHeader(copy)->extraData = 0;
  tb::OnFailure freeCopy([&] { DisposeElement(&copy); });
  // A copy made inside the drawing is a plain group; one copied out to the
  // clipboard or an edition keeps its role.
  if (!CopyOutFlag && RoleOf(copy) != kPlainGroup) {
    SetGroupRole(copy, kPlainGroup);
    if (layerHandler) layerHandler->roleDropped = 1;
  }
  ForMembers(*element, 1, n, [&](std::int32_t i, tb::Handle m, TTool& tool) {
    tool.DuplicateElement(&m);
    SetGroupMember(copy, i, m);
  });
  if (const tb::Handle extra(ElementHeader(*element)->extraData); extra) {
    tb::Handle dup = extra;
    tb::FailOSErr(tb::HandToHand(&dup));
    ElementHeader(copy)->extraData = dup.id;
  }
  freeCopy.Disarm();
  *element = copy;
}

void TGroupTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  for (std::int32_t i = 1; i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    SetGroupMember(*element, i, tb::kNoHandle);
    DisposeAny(&m);
  }
  TTool::DisposeElement(element);
}

void TGroupTool::ReleaseElementData(tb::Handle element) {
  if (GroupType(element) != kGroupOf3D) return;
  NoteElementsChanged();
  const std::int32_t n = GroupMemberCount(element);
  bool any = false;
  RealRect bounds;
  ForMembers(element, 1, n, [&](std::int32_t, tb::Handle m, TTool& tool) {
    tool.ReleaseElementData(m);
    const RealRect r = ElementBounds(*ElementHeader(m));
    if (!any) {
      bounds = r;
      any = true;
    } else {
      UnionRealRects(bounds, r, bounds);
    }
  });
  if (RoleOf(element) == kLibraryPart && !IsMemoryGroup()) {
    Coord3 p;
    Point3DToPlane(GroupReferencePoint(element), p, 1);
    const RealPair q{p[0], p[1]};
    if (!any) {
      bounds = RealRect{q.first, q.second, q.first, q.second};
      any = true;
    } else {
      ExtendRealRectByPoint(q.second, q.first, bounds);
    }
  }
  ElementRecord* e = ElementHeader(element);
  e->minV = bounds.minFirst;
  e->minH = bounds.minSecond;
  e->maxV = bounds.maxFirst;
  e->maxH = bounds.maxSecond;
}

tb::Handle TGroupTool::ResolveElement(tb::Handle element) {
  const std::int32_t n = GroupMemberCount(element);
  if (n < 1) return element;
  const tb::Handle last = GroupMember(element, n);
  TTool* tool = ToolOfElement(last);
  return tool ? tool->ResolveElement(last) : last;
}

void TGroupTool::ClearStoredHandles(tb::Handle element) {
  TTool::ClearStoredHandles(element);
  const std::int32_t room = (tb::GetHandleSize(element) - kGroupRecordSize) / 4;
  for (std::int32_t i = 1; i <= room; ++i) SetGroupMember(element, i, tb::kNoHandle);
}

bool TGroupTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::int16_t n = StoredPointCount(e->pointCount, foreign);
  return n >= 1 && tb::GetHandleSize(element) == ElementHandleSize(n);
}

void TGroupTool::SwapElementByteOrder(tb::Handle element) {
  // The header's bounds, count and layer; the box, the reference point, the
  // type, the library scale (as a 4-byte value) and the boolean count.
  if (element) SwapGroupElement(tb::Bytes(element));
}

void TGroupTool::AfterReadElement(tb::Handle element, std::int16_t file) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const std::int32_t n = e->pointCount;
  if (n < 1 || tb::GetHandleSize(element) != ElementHandleSize(n))
    stream_fields::Damaged("group record of " + std::to_string(n) + " members");
  // Each member is a whole record at least: a count the data left cannot
  // hold is refused before any member is read.
  stream_fields::CheckCount(n, kSmallestStreamedRecord, "group record");
  // The stored member words were cleared as the record was read; slots fill
  // as members are read, so that a failure frees exactly those (the reader
  // frees the group with them). A member its kind refuses has been read
  // past: it is left out and the members after it move up.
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
    if (!m) stream_fields::Damaged("group member " + std::to_string(i));
    // A member of a placeholder kind is left out, as the list reader drops
    // such an element (no record of theirs is kept anywhere).
    if (TTool* t = ToolOfElement(m); t && t->DropsStoredElements()) {
      t->DisposeElement(&m);
      continue;
    }
    SetGroupMember(element, ++kept, m);
  }
  if (kept == n) return;
  // Every member has been read past, so the stream is whole: with no member
  // left the group is refused in turn, else it shrinks to the members it
  // kept.
  if (kept == 0)
    throw ElementRecordRefused("damaged element record: group without a readable member");
  ElementHeader(element)->pointCount = static_cast<std::int16_t>(kept);
  tb::SetHandleSize(element, ElementHandleSize(kept));
}

bool TGroupTool::SetElementName(tb::Handle element, const tb::Str255& name) {
  // A rename that starts while another runs (an alert's redraw) is refused.
  if (renaming_) return false;
  renaming_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{renaming_};
  const std::string text = NameOf(name);
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  std::int16_t refusal = 0;
  if (Flag151(element)) {
    if (ElementSpace(element) != 2 && document) {
      std::int32_t position = 0;
      if (FindElementByName(*document, element, position, text)) refusal = kSectionNameTakenMessage;
    }
    if (!refusal) DocumentRefreshMarks().sweepSections = true;
  } else if (Flag146(element) && document) {
    if (IsSymbolName(*document, text) ||
        FindOtherElementWithName(*document, element, text, ElementSpace(element) == 2))
      refusal = kLibraryNameTakenMessage;
  }
  if (refusal) {
    if (!NonInteractiveFlag) {
      tb::Str255 message;
      tb::GetIndString(message, kMessagesList, refusal);
      AlertOk(message);
    }
    return false;
  }
  return TTool::SetElementName(element, name);
}

// ---- Members --------------------------------------------------------------------------

void TGroupTool::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  if (proc) proc(element, userData);
  if (!*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  ForMembers(*element, 1, n, [&](std::int32_t i, tb::Handle m, TTool& tool) {
    tool.ForEachMember(&m, proc, userData);
    SetGroupMember(*element, i, m);
  });
}

void TGroupTool::ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  ForMembers(*element, 1, GroupDrawnMemberCount(*element),
             [&](std::int32_t i, tb::Handle m, TTool& tool) {
               tool.ForEachMemberEx(&m, proc, userData);
               SetGroupMember(*element, i, m);
             });
}

void TGroupTool::ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  ForMembers(*element, 1, GroupMemberCount(*element),
             [&](std::int32_t i, tb::Handle m, TTool& tool) {
               tool.ApplyIfSelected(&m, proc, userData);
               SetGroupMember(*element, i, m);
             });
}

bool TGroupTool::IsGroupLike(tb::Handle element, bool mode) {
  bool any = false;
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    any = tool.IsGroupLike(m, mode) || any;
  });
  return any;
}

void TGroupTool::Hook203(tb::Handle element, bool force) {
  ForMembers(element, 1, GroupMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& tool) { tool.Hook203(m, force); });
}

bool TGroupTool::SetEditState(tb::Handle element, bool on) {
  bool any = false;
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    any = tool.SetEditState(m, on) || any;
  });
  return any;
}

void TGroupTool::RebuildCopies(tb::Handle element, bool force) {
  ForMembers(element, 1, GroupMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& tool) { tool.RebuildCopies(m, force); });
}

void TGroupTool::Hook233(tb::Handle element) {
  ForMembers(element, 1, GroupMemberCount(element),
             [&](std::int32_t, tb::Handle m, TTool& tool) { tool.Hook233(m); });
}

void TGroupTool::CreateWhenEnabled(tb::Handle element) {
  if (!buildEnabled || GroupBooleanCount(element) == 0) return;
  const std::int32_t n = GroupMemberCount(element);
  if (n < 1) return;
  const tb::Handle last = GroupMember(element, n);
  TTool* tool = ToolOfElement(last);
  if (!tool) return;
  if (!tool->Is3D(last)) {
    tool->CreateWhenEnabled(last);
    return;
  }
  // The tool handler keeps no builder object to take a 3D member, so its
  // duplicate is made and freed again.
  tb::Handle copy = last;
  tool->DuplicateElement(&copy);
  DisposeAny(&copy);
}

bool TGroupTool::RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                                     std::int16_t newIndex, const tb::RGBColor* colour) {
  bool any = false;
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    any = tool.RemapAttributeIndex(m, table, oldIndex, newIndex, colour) || any;
  });
  return any;
}

void TGroupTool::ShiftAttributeIndexes(tb::Handle element, std::int16_t table,
                                       std::int16_t removedIndex, std::int16_t count,
                                       std::int16_t upTo) {
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    tool.ShiftAttributeIndexes(m, table, removedIndex, count, upTo);
  });
}

void TGroupTool::MakeAttributeIndexesPositive(tb::Handle element) {
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    tool.MakeAttributeIndexesPositive(m);
  });
}

// ---- Text export ----------------------------------------------------------------------

void TGroupTool::ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) {
  if (callback) callback(element, userData);
  EnterTextNesting();
  struct Leave {
    TTool& tool;
    ~Leave() { tool.LeaveTextNesting(); }
  } leave{*this};
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    tool.ApplyForTextExport(m, callback, userData);
  });
}

void TGroupTool::ExportElementTextTree(std::int16_t stream, tb::Handle element) {
  ExportElementText(stream, element, false);
  EnterTextNesting();
  struct Leave {
    TTool& tool;
    ~Leave() { tool.LeaveTextNesting(); }
  } leave{*this};
  ForMembers(element, 1, GroupMemberCount(element), [&](std::int32_t, tb::Handle m, TTool& tool) {
    tool.ExportElementTextTree(stream, m);
  });
}

void TGroupTool::Hook204(std::int16_t stream, tb::Handle definition) {
  ExportElementText(stream, definition, true);
  EnterTextNesting();
  struct Leave {
    TTool& tool;
    ~Leave() { tool.LeaveTextNesting(); }
  } leave{*this};
  ForMembers(
      definition, 1, GroupMemberCount(definition),
      [&](std::int32_t, tb::Handle m, TTool& tool) { tool.ExportElementTextTree(stream, m); });
}

void TGroupTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  WriteGroupRoleText(element, stream);
  TTool::WriteTextAttributes(stream, element);
}

void TGroupTool::WriteGroupRoleText(tb::Handle element, std::int16_t stream) {
  // Each line is an element label (list 142) and its values.
  auto line = [&](std::int16_t item, std::vector<std::string> values) {
    WriteElementTextLine(stream, item, values);
  };
  const std::uint8_t role = RoleOf(element);
  const std::uint8_t libraryType = GroupLibraryType(element);
  if (role == kLibraryPart && libraryType != kNoLibraryType) {
    // Every library part writes its library-type line (and its boolean
    // line), so that the text reader gives the part its type back: none
    // of the text export window's controls leaves them out.
    line(libraryType == 1 ? kLibraryType1Item : kLibraryType0Item, {});
    if (GroupBooleanCount(element) > 0) line(kBooleanItem, {});
  }
  if (role == kSweepSection) line(kSweepSectionItem, {});
  if (role != kPlainGroup) {
    const Coord3 p = GroupReferencePoint(element);
    std::vector<std::string> values;
    if (layout) {
      tb::Str255 texts[3];
      layout->FormatCoordinateTexts3D(nullptr, p, texts);
      values = {std::string(texts[0].View()), std::string(texts[1].View())};
      if (GroupType(element) != kGroupOf2D) values.push_back(std::string(texts[2].View()));
    } else {
      values = {std::to_string(p[0]), std::to_string(p[1])};
      if (GroupType(element) != kGroupOf2D) values.push_back(std::to_string(p[2]));
    }
    line(kReferencePointItem, values);
  }
}

void TGroupTool::TextImportHook77(tb::Handle element, std::int16_t booleanCount) {
  SetGroupBooleanCount(element, booleanCount);
}

void TGroupTool::TextImportHook78(tb::Handle element, std::uint8_t role, std::uint8_t libraryType) {
  SetGroupRole(element, role);
  SetGroupLibraryType(element, libraryType);
}

// The sweep memory kind: rail, swept result and the section they came from.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/byte_flips.h"
#include "core/layout.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "editing/memory_kinds.h"
#include "platform/failures/failures.h"
#include "tools/sweep_hooks.h"

namespace {

// The stored section word of a record just read: a section record follows
// its members. Never a handle.
constexpr std::uint32_t kSectionFollows = 0xFFFFFFFFu;

// The word holds 0 for no section, the id of the section's handle, or the marker above. The record
// must be long enough to contain it.
std::uint32_t SectionWord(tb::Handle element) {
  std::uint32_t w = 0;
  std::memcpy(&w, tb::Deref(element) + kSweepSectionOffset, 4);
  return w;
}
void SetSectionWord(tb::Handle element, std::uint32_t w) {
  std::memcpy(tb::Deref(element) + kSweepSectionOffset, &w, 4);
}
// Fields are copied bytewise because their offsets need not suit the type: the 32-bit field at
// 178, for one, is not on a multiple of 4.
template <typename T>
T Field(tb::Handle element, std::int32_t at) {
  T v;
  std::memcpy(&v, tb::Deref(element) + at, sizeof v);
  return v;
}
template <typename T>
void SetField(tb::Handle element, std::int32_t at, T v) {
  std::memcpy(tb::Deref(element) + at, &v, sizeof v);
}

void DisposeAny(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* t = ToolOfElement(*h)) {
    t->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
    *h = tb::kNoHandle;
  }
}

// Grows into, axis by axis, until it also covers box: 0 to 4 joined with 2 to 9 gives 0 to 9.
void UniteBox(RealBox3D& into, const RealBox3D& box) {
  for (int i = 0; i < 3; ++i) {
    into.min[i] = std::min(into.min[i], box.min[i]);
    into.max[i] = std::max(into.max[i], box.max[i]);
  }
}

}  // namespace

// Gives the section's handle, still owned by the element. A record too short to have the field, or
// one still carrying the marker, counts as having no section.
tb::Handle SweepSection(tb::Handle element) {
  if (!element || tb::GetHandleSize(element) < kSweepRecordSize) return tb::kNoHandle;
  const std::uint32_t w = SectionWord(element);
  return w == kSectionFollows ? tb::kNoHandle : tb::Handle(w);
}

// The swept result answers for the group; without a usable result the answer is true.
bool TSweepMemTool::Flag230(tb::Handle element) const {
  const tb::Handle result = GroupMember(element, 2);
  TTool* t = result ? ToolOfElement(result) : nullptr;
  return t ? t->Flag230(result) : true;
}

// A stored sweep has exactly two members, rail and result, and exactly the fixed record size. The
// count is read with regard to foreign first, as it may not be in native form yet.
bool TSweepMemTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::int16_t n = StoredPointCount(e->pointCount, foreign);
  return n == 2 && tb::GetHandleSize(element) == kSweepRecordSize;
}

// Adds the sweep's own defaults to those of the base class: scales and section mode from the
// handler, or 1.0 and 0 without one. A record too short for the sweep fields gets the base
// defaults alone.
void TSweepMemTool::InitElementStyle(tb::Handle element) {
  TMemTool::InitElementStyle(element);
  if (!element || tb::GetHandleSize(element) < kSweepRecordSize) return;
  const double h = toolHandler ? toolHandler->extrudeValues[0] : 1.0;
  const double v = toolHandler ? toolHandler->extrudeValues[1] : 1.0;
  SetField<float>(element, kSweepScaleHOffset, float(h));
  SetField<float>(element, kSweepScaleVOffset, float(v));
  SetField<std::uint8_t>(element, kSweepSectionModeOffset,
                         toolHandler ? toolHandler->extrudeFlag : 0);
  SetField<std::uint8_t>(element, kSweepSectionModeOffset + 1, 0);
  SetSectionWord(element, 0);
  SetField<std::int16_t>(element, kSweepReferencesOffset, 0);
  SetField<std::int16_t>(element, 140, 0);
  SetField<std::int16_t>(element, kSweepInvertOffset, 0);
}

void TSweepMemTool::ClearStoredHandles(tb::Handle element) {
  TMemTool::ClearStoredHandles(element);
  if (tb::GetHandleSize(element) < kSweepRecordSize) return;
  // A handle means nothing once stored, so the word keeps just the fact that a section exists.
  // AfterReadElement turns that back into a handle.
  SetSectionWord(element, SectionWord(element) != 0 ? kSectionFollows : 0);
  SetField<std::uint32_t>(element, 178, 0);
}

// Undoes ClearStoredHandles after loading. The section record comes after the members, so the base
// class must read those before the section is read here; another order would take the wrong record
// from the file.
void TSweepMemTool::AfterReadElement(tb::Handle element, std::int16_t file) {
  const bool follows = SectionWord(element) == kSectionFollows;
  // The marker goes first, so a read that fails midway leaves an element with no section instead
  // of a word that is not a handle.
  SetSectionWord(element, 0);
  TMemTool::AfterReadElement(element, file);
  if (!follows) return;
  tb::Handle section;
  if (toolHandler) {
    toolHandler->ReadElement(file, &section);
  } else {
    ReadElement(&section, file);
  }
  SetSectionWord(element, section.id);
}

// Swaps each multi-byte field in place, and leaves a record shorter than a sweep untouched. The
// section word is not named here: its two stored forms, all zeros and all ones, read the same in
// either byte order.
void TSweepMemTool::SwapElementByteOrder(tb::Handle element) {
  if (tb::GetHandleSize(element) < kSweepRecordSize) return;
  std::uint8_t* bytes = tb::Deref(element);
  FlipElementHeader(bytes);
  FlipSixReals(bytes + kGroupBoxOffset);
  auto flip16 = [&](std::int32_t at) {
    std::uint16_t v;
    std::memcpy(&v, bytes + at, 2);
    v = __builtin_bswap16(v);
    std::memcpy(bytes + at, &v, 2);
  };
  auto flip32 = [&](std::int32_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes + at, 4);
    v = __builtin_bswap32(v);
    std::memcpy(bytes + at, &v, 4);
  };
  for (std::int32_t at : {134, 136, 138, 140, 142}) flip16(at);
  for (std::int32_t at : {kSweepScaleHOffset, kSweepScaleVOffset, kSweepLibraryScaleOffset})
    flip32(at);
  for (std::int32_t at : {158, 160, 168}) flip16(at);
}

// Visits the members through the base class, then the section, which is not a group member and
// would otherwise be missed.
void TSweepMemTool::ForEachMember(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  TMemTool::ForEachMember(element, proc, userData);
  // The callback gets handles by address and may empty the element, so it is tested again before
  // the section is looked up.
  if (!*element) return;
  tb::Handle section = SweepSection(*element);
  if (!section) return;
  if (TTool* t = ToolOfElement(section)) t->ForEachMember(&section, proc, userData);
  // The callback may have replaced the section's handle, so the current one is stored back.
  SetSectionWord(*element, section.id);
}

// Copies the group and its section separately. The caller's handle changes only at the end, so a
// failure leaves it on the original.
void TSweepMemTool::DuplicateElement(tb::Handle* element) {
  if (!element || !*element) return;
  const tb::Handle section = SweepSection(*element);
  tb::Handle copy = *element;
  TMemTool::DuplicateElement(&copy);
  // Cleared before anything else can fail, so that disposing of an unfinished copy cannot free the
  // original's section.
  SetSectionWord(copy, 0);
  if (section) {
    tb::OnFailure freeCopy([&] { DisposeElement(&copy); });
    tb::Handle sectionCopy = section;
    if (TTool* t = ToolOfElement(section)) t->DuplicateElement(&sectionCopy);
    SetSectionWord(copy, sectionCopy.id);
    freeCopy.Disarm();
  }
  *element = copy;
}

// Frees the section here, as it lies outside the member list, then leaves the rest to the base
// class.
void TSweepMemTool::DisposeElement(tb::Handle* element) {
  if (!element || !*element) return;
  if (tb::GetHandleSize(*element) >= kSweepRecordSize) {
    tb::Handle section = SweepSection(*element);
    // The word is cleared before the section is freed, so the record does not point at a dead
    // section.
    SetSectionWord(*element, 0);
    DisposeAny(&section);
  }
  TMemTool::DisposeElement(element);
}

// The box covers the result, and the rail too when it has bounds; the section does not count.
// Without a usable result the old bounds stay. No rebuild is started from here, so Hook203 can end
// with this call.
void TSweepMemTool::ComputeElementBounds(tb::Handle element) {
  if (!element) return;
  const tb::Handle rail = GroupMember(element, 1);
  const tb::Handle result = GroupMember(element, 2);
  if (!result || !ToolOfElement(result)) return;
  RealBox3D box;
  TTool* resultTool = ToolOfElement(result);
  resultTool->ComputeElementBounds(result);
  resultTool->GetBounds3D(result, box);
  if (TTool* railTool = rail ? ToolOfElement(rail) : nullptr) {
    railTool->ComputeElementBounds(rail);
    RealBox3D railBox;
    if (railTool->GetBounds3D(rail, railBox)) UniteBox(box, railBox);
  }
  SetGroupBox(element, box);
  const std::int16_t space = layout ? layout->currentSpace : 1;
  // The two coordinates the space shows: x and y, z and y, or z and x.
  const int first = space <= 2 ? 0 : 2;
  // In space 4 the indexes are 2 and 1, so V takes the z range and H the y range. In space 5 they
  // are 2 and 0, and H takes the x range.
  const int second = space <= 2 ? 1 : space <= 4 ? 1 : 0;
  ElementRecord* e = ElementHeader(element);
  e->minV = box.min[first];
  e->maxV = box.max[first];
  e->minH = box.min[second];
  e->maxH = box.max[second];
  NoteElementsChanged();
}

// The result alone is exported; rail and section are left out.
void TSweepMemTool::ApplyForTextExport(tb::Handle element, TextExportProc callback,
                                       void* userData) {
  const tb::Handle result = element ? GroupMember(element, 2) : tb::kNoHandle;
  if (TTool* t = result ? ToolOfElement(result) : nullptr)
    t->ApplyForTextExport(result, callback, userData);
}

// Turns the sweep into a plain element: a copy of the result goes to the layer, then the group is
// disposed of along with its rail and section. The copy is needed because the group frees its own
// result.
void TSweepMemTool::Hook88(tb::Handle* element) {
  if (!element || !*element) return;
  const tb::Handle result = GroupMember(*element, 2);
  if (TTool* t = result ? ToolOfElement(result) : nullptr) {
    tb::Handle copy = result;
    t->DuplicateElement(&copy);
    if (layerHandler) {
      layerHandler->AddElement(copy, true, true, false);
    } else {
      DisposeAny(&copy);
    }
  }
  DisposeElement(element);
}

// Applies proc to the rail alone, without testing any selection here. The handle is stored back in
// case proc replaced it.
void TSweepMemTool::ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element || !proc) return;
  tb::Handle rail = GroupMember(*element, 1);
  if (!rail) return;
  proc(&rail, userData);
  SetGroupMember(*element, 1, rail);
}

void TSweepMemTool::CreateWhenEnabled(tb::Handle element) {
  const tb::Handle result = element ? GroupMember(element, 2) : tb::kNoHandle;
  if (TTool* t = result ? ToolOfElement(result) : nullptr) t->CreateWhenEnabled(result);
}

// Code 10 breaks the sweep up through Hook88. Other codes go to the base class first; after 3 and
// 4 the invert flag and, if lengths changed, the swept result are brought into line.
bool TSweepMemTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                   BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  const int kind = std::abs(record.code);
  if (kind == 10) {
    if (before) before(*element, userData);
    Hook88(element);
    return true;
  }
  const bool answer = TMemTool::ApplyTransform(element, record, before, userData);
  if ((kind == 3 || kind == 4) && *element) {
    const double c1 = record.m1, c2 = record.m2, c3 = record.m3, c4 = record.m4;
    // The sign tells whether the invert flag flips. With m1 = 0, m2 = 1, m3 = 1, m4 = 0 the value
    // is 1 and the flag stays; with m2 = -1 it is -1 and the flag flips. This precedes the
    // rebuild, which reads the flag.
    if (c3 * c2 - c4 * c1 < 0) {
      const std::int16_t invert = Field<std::int16_t>(*element, kSweepInvertOffset);
      SetField<std::int16_t>(*element, kSweepInvertOffset, invert ? 0 : 1);
    }
    // Measures how far each coefficient pair is from unit length. The pair 0.6 and 0.8 gives 0 and
    // needs no rebuild, while 0 and 2 gives 1 and does.
    const double s1 = std::abs(1 - std::sqrt(c1 * c1 + c2 * c2));
    const double s2 = std::abs(1 - std::sqrt(c3 * c3 + c4 * c4));
    if (s1 > 1e-5 || s2 > 1e-5) {
      // The group has to be opened first, because Hook203 skips a closed one even when forced.
      SetMemoryDisplayState(*element, kMemoryOpen);
      Hook203(*element, true);
    }
  }
  return answer;
}

// Sweeps the section along the rail again and replaces the result. Without a section, rail or
// builder, or when the build returns nothing, the old result stays, yet the group is still closed
// and its bounds are refreshed.
void TSweepMemTool::Hook203(tb::Handle element, bool force) {
  if (!element || MemoryDisplayState(element) == kMemoryClosed) return;
  if (toolHandler && toolHandler->memoryRecomputeSuspended && !force) return;
  const tb::Handle section = SweepSection(element);
  const tb::Handle rail = GroupMember(element, 1);
  SweptMeshBuilder build = GetSweptMeshBuilder();
  if (section && rail && build) {
    bool references = Field<std::int16_t>(element, kSweepReferencesOffset) != 0;
    const bool invert = Field<std::int16_t>(element, kSweepInvertOffset) != 0;
    tb::Handle result = build(rail, section, invert, references, *this,
                              double(Field<float>(element, kSweepScaleHOffset)),
                              double(Field<float>(element, kSweepScaleVOffset)),
                              Field<std::uint8_t>(element, kSweepSectionModeOffset));
    // The builder can change references, so the value is stored back whether or not it produced a
    // result.
    SetField<std::int16_t>(element, kSweepReferencesOffset, references ? 1 : 0);
    if (result) {
      tb::Handle old = GroupMember(element, 2);
      // The old result lends its attributes to the new one and is freed only after the slot holds
      // its replacement.
      if (old) CopyElementAttributes(old, result);
      SetGroupMember(element, 2, result);
      DisposeAny(&old);
      ToolOfElement(result)->ReleaseElementData(result);
    }
  }
  SetMemoryDisplayState(element, kMemoryClosed);
  ComputeElementBounds(element);
}

// Assembles a sweep from parts that already exist. The handles are stored as they are, not copied,
// so the new element takes over section, rail and result.
tb::Handle SweepMemBuildElement(TTool& sweepTool, tb::Handle section, tb::Handle rail,
                                tb::Handle result) {
  tb::Handle h = tb::NewHandleClear(kSweepRecordSize);
  tb::FailNIL(h);
  // The style comes first because it also resets sweep fields: the sweep tool's own version clears
  // the section word, which would lose a section stored earlier.
  sweepTool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  SetMemoryResultCount(h, 1);
  SetMemoryOperandCount(h, 1);
  SetField<std::int16_t>(h, kSweepReferencesOffset, 0);
  SetField<std::int16_t>(h, 140, 0);
  SetField<std::int16_t>(h, kSweepInvertOffset, 0);
  SetSectionWord(h, section.id);
  // The result passed in is already built, so the group starts closed and Hook203 leaves it alone
  // until something reopens it.
  SetMemoryDisplayState(h, kMemoryClosed);
  SetGroupType(h, kGroupOf3D);
  SetField<std::uint8_t>(h, 162, 0);
  SetField<std::uint8_t>(h, 163, 255);
  SetField<float>(h, kSweepLibraryScaleOffset, 100.0f);
  SetGroupBooleanCount(h, 0);
  SetGroupMember(h, 1, rail);
  SetGroupMember(h, 2, result);
  // Comes last, since the bounds are worked out from the rail and result stored just above.
  sweepTool.ComputeElementBounds(h);
  return h;
}

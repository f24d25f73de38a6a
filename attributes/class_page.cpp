/*
 * Shows and edits one element's name, class, field values and group roles. Attach makes the chosen
 * element the current one, ShowElement carries its data to the controls, and Apply carries the
 * controls back to the element and shows it again. RespondToEvent applies most control changes at
 * once. Apply may put a new group around the element, or a copy of a group's sole member in the
 * group's place, so element, chosen_ and kind have to change together. If the tool refuses the
 * name, Apply works from values saved at its start.
 */
#include "attributes/class_page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attributes/class_data_manager.h"
#include "attributes/class_manager.h"
#include "attributes/document_binding.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "ui/dialogs/clusters.h"

ORB_FW_DEFINE_CLASS(TElementClassView, TView)

namespace {

// Events 24 to 27 change nothing on the page itself; RespondToEvent still hands them to the base
// class.
bool PassedOver(fw::EventNumber n) { return n >= 24 && n <= 27; }

std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  // The first byte is the length; a value of 40 would be read as 31 characters.
  const std::uint8_t n = std::min<std::uint8_t>(e->name[0], 31);
  return std::string(reinterpret_cast<const char*>(e->name + 1), n);
}

bool IsGroupElement(tb::Handle h) {
  TTool* t = ToolOfElement(h);
  return t && t->IsGroup();
}

std::uint8_t* GroupByte(tb::Handle group, std::int32_t offset) {
  // A block too small for a group record gives null, so ReadRoles keeps its defaults and
  // WriteRoles writes nothing. The pointer leads into the handle's block and must be used before
  // anything that can move memory.
  if (!group || tb::GetHandleSize(group) < kGroupRecordSize) return nullptr;
  return tb::Deref(group) + offset;
}

struct GroupRoles {
  std::uint8_t role = 0;
  std::uint8_t libraryType = kNoLibraryType;
  std::int16_t boolean = 0;
};

GroupRoles ReadRoles(tb::Handle g) {
  GroupRoles r;
  if (std::uint8_t* b = GroupByte(g, kGroupRoleOffset)) r.role = *b;
  if (std::uint8_t* b = GroupByte(g, kGroupLibraryTypeOffset)) r.libraryType = *b;
  // Copied bytewise, so the offset need not be aligned for a 16-bit value.
  if (std::uint8_t* b = GroupByte(g, kGroupBooleanCountOffset)) std::memcpy(&r.boolean, b, 2);
  return r;
}

void WriteRoles(tb::Handle g, const GroupRoles& r) {
  if (std::uint8_t* b = GroupByte(g, kGroupRoleOffset)) *b = r.role;
  if (std::uint8_t* b = GroupByte(g, kGroupLibraryTypeOffset)) *b = r.libraryType;
  if (std::uint8_t* b = GroupByte(g, kGroupBooleanCountOffset)) std::memcpy(b, &r.boolean, 2);
}

// The group's reference point from the middle of its bounds: a point keeps
// its first coordinate first, as the bounds do (minV..maxV); a 3D group's
// point stands on the bottom of its box.
void CentreGroup(tb::Handle g) {
  const ElementRecord* e = ElementHeader(g);
  std::uint8_t* at = GroupByte(g, kGroupReferencePointOffset);
  if (!e || !at) return;
  // Bounds from 10 to 30 give 20. This flat centre stands unless the group is a 3D one and its
  // tool can supply a box.
  Coord3 centre{(e->minV + e->maxV) / 2, (e->minH + e->maxH) / 2, 0};
  RealBox3D box;
  if (TTool* tool = ToolOfElement(g);
      GroupType(g) == kGroupOf3D && tool && tool->GetBounds3D(g, box))
    centre = {(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2, box.min[2]};
  SetGroupReferencePoint(g, centre);
}

// The list of the current drawing that holds the element, or null.
TLayerG* ListHolding(tb::Handle element, std::int32_t* index) {
  TMainDocument* d = CurrentClassDrawing();
  if (!d) return nullptr;
  for (TLayerHandler* space : d->spaces) {
    if (!space) continue;
    for (TLayerG* list : {space->list2D, space->list3D}) {
      // The index is meaningful only together with a list that is not null, since the searches
      // that fail may write to it as well.
      if (list && list->ObjectListIndexOf(element, index) && *index >= 0) return list;
    }
  }
  return nullptr;
}

// The element's class data bytes (the whole extra-data block), or none.
std::vector<std::uint8_t> ExtraBytes(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !e->extraData) return {};
  const std::span<std::uint8_t> bytes = tb::Bytes(tb::Handle(e->extraData));
  // A copy is needed because Apply overwrites or disposes of the block itself.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool ReadClassBlock(tb::Handle element, ElementClassBlock* block) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !e->extraData) return false;
  const tb::Handle extra(e->extraData);
  // A block too short for the class data counts as none, and the caller's block stays unwritten.
  if (tb::GetHandleSize(extra) < static_cast<tb::Size>(sizeof(ElementClassBlock))) return false;
  std::memcpy(block, tb::Deref(extra), sizeof(ElementClassBlock));
  return true;
}

// Puts back an extra-data block as it was before Apply.
void RestoreExtra(tb::Handle element, bool had, const std::vector<std::uint8_t>& bytes) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  // The element had no block before, so one that Apply added is disposed of and the reference
  // cleared.
  if (!had) {
    if (e->extraData) tb::DisposeHandle(tb::Handle(e->extraData));
    ElementHeader(element)->extraData = 0;
    return;
  }
  tb::Handle extra(e->extraData);
  // Apply disposes of the block when all the class fields are empty; the saved bytes then need a
  // new one.
  if (!extra) {
    extra = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    tb::FailNIL(extra);
    // The header is looked up again instead of using e, because the allocation may have moved the
    // element's record.
    ElementHeader(element)->extraData = extra.id;
  } else {
    ResizeAttributeBlock(extra, static_cast<std::int64_t>(bytes.size()));
  }
  if (!bytes.empty()) std::memcpy(tb::Deref(extra), bytes.data(), bytes.size());
}

}  // namespace

// Item 0 is the element's name, 1 to 8 the class values and 9 the note. Index 3 gives 'EdT3'; the
// clamp keeps the code to one digit, so 12 gives 'EdT9'.
fw::IDType EditItemId(std::int16_t index) {
  const char id[5] = {'E', 'd', 'T', static_cast<char>('0' + std::clamp<int>(index, 0, 9)), 0};
  return fw::MakeID(id);
}

fw::IDType LabelItemId(std::int16_t index) {
  const char id[5] = {'S', 't', 'T', static_cast<char>('0' + std::clamp<int>(index, 0, 8)), 0};
  return fw::MakeID(id);
}

// A missing item reads as empty text, so NoClassData takes it for an empty field.
std::string TElementClassView::Text(fw::IDType id) const {
  auto* v = const_cast<TElementClassView*>(this)->FindSubviewById(id);
  if (auto* e = dynamic_cast<fw::TEditText*>(v)) return e->GetText();
  if (auto* s = dynamic_cast<fw::TStaticText*>(v)) return s->GetText();
  return {};
}

void TElementClassView::SetText(fw::IDType id, const std::string& text) {
  fw::TView* v = FindSubviewById(id);
  if (auto* e = dynamic_cast<fw::TEditText*>(v)) e->SetText(text, true);
  if (auto* s = dynamic_cast<fw::TStaticText*>(v)) s->SetText(text, true);
}

bool TElementClassView::Checked(const char (&id)[5]) const {
  auto* c = dynamic_cast<fw::TControl*>(
      const_cast<TElementClassView*>(this)->FindSubviewById(fw::MakeID(id)));
  // A missing control counts as unchecked.
  return c && c->GetValue() != 0;
}

void TElementClassView::SetCheck(const char (&id)[5], bool on, bool dimmed) {
  if (auto* c = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID(id)))) {
    c->SetValue(on ? 1 : 0, true);
    c->DimState(dimmed, true);
  }
}

void TElementClassView::EnableEditFields(bool on) {
  for (std::int16_t i = 0; i <= 9; ++i)
    if (fw::TView* v = FindSubviewById(EditItemId(i))) v->ViewEnable(on, true);
}

void TElementClassView::Attach() {
  classes = CurrentClassTable();
  const tb::Handle chosen = chosen_;
  EnableEditFields(static_cast<bool>(chosen));
  if (!chosen) {
    for (fw::IDType id : {fw::MakeID("Symb"), fw::MakeID("Obje")})
      if (fw::TView* v = FindSubviewById(id)) v->DimState(true, true);
  }
  // Compared before element is overwritten, since the choice of class below depends on whether
  // this is another element.
  const bool changed = !(chosen == element);
  element = chosen;
  kind = chosen ? ToolOfElement(chosen) : nullptr;
  ElementClassBlock block;
  if (chosen && ReadClassBlock(chosen, &block)) {
    classIndex = classes ? classes->FindEntryByName(tb::Str255(block.className.View())) : 0;
  } else if (changed) {
    // A newly attached element without class data starts at the built-in class. For the same
    // element the index stays, because a class picked while all fields are empty is not stored in
    // the element and would be lost from the page.
    classIndex = 1;
  }
  if (auto* popup = dynamic_cast<fw::TPopup*>(FindSubviewById(fw::MakeID("UsCM")))) {
    std::vector<std::string> names;
    for (std::int16_t n = 1; classes && n <= classes->CountEntries(); ++n) {
      tb::Str255 name;
      classes->GetEntryName(n, name);
      names.push_back(name.Str());
    }
    if (names.empty()) names.push_back("");
    popup->SetItems(names);
    // An index below 1 shows item 1 in the pop-up, but classIndex itself stays, so
    // CollectClassData would store an empty class name.
    popup->SetCurrentItem(std::max<std::int16_t>(classIndex, 1), true);
  }
  ShowElement();
}

void TElementClassView::ShowFieldNames() {
  // Without a valid class the labels keep their former texts.
  if (!classes || classIndex < 1 || classIndex > classes->CountEntries()) return;
  ElementClassRecord record;
  classes->GetEntry(classIndex, &record);
  for (std::int16_t k = 1; k <= 8; ++k) SetText(LabelItemId(k), record.fieldNames[k - 1].Str());
}

void TElementClassView::ShowElement() {
  if (!element) {
    SetText(EditItemId(0), "");
    SetCheck("Bool", false, true);
    SetCheck("Libr", false, true);
    SetCheck("Sect", false, true);
    SetCheck("Cont", false, true);
    for (std::int16_t i = 1; i <= 9; ++i) SetText(EditItemId(i), "");
    ShowFieldNames();
    return;
  }
  SetText(EditItemId(0), NameOf(element));
  const bool in3D = kind && kind->ElementSpace(element) == 2;
  // A linear dimension that is not a multi-dimension passes this test, so its role boxes stay
  // available.
  const bool dimension =
      kind && (kind->IsMultiDimension() || (kind->IsDimension() && !kind->IsLinearDimension()));
  const bool instance = kind && kind->IsLibraryInstance();
  const bool group = kind && kind->IsGroup();
  bool library = false, section = false, boolean = false;
  std::int16_t libraryType = 1;
  if (group) {
    const GroupRoles r = ReadRoles(element);
    library = r.role == 1;
    section = r.role == 2;
    // The boolean mark belongs to library groups: a stored count in a group of another role shows
    // as off, and the box is dimmed.
    boolean = r.boolean != 0 && library;
    // Stored 0 becomes 1 ('Symb'), stored 1 becomes 2 ('Obje'), and other values fall back to 1.
    // Apply maps 1 and 2 back to 0 and 1.
    libraryType = r.libraryType == 0 ? 1 : r.libraryType == 1 ? 2 : 1;
  }
  SetCheck("Bool", boolean, !library);
  SetCheck("Libr", library, dimension || instance);
  SetCheck("Sect", section, in3D || dimension);
  SetCheck("Cont", ElementHeader(element)->closedSolid != 0, in3D || dimension);
  if (auto* cluster = dynamic_cast<fw::TCluster*>(FindSubviewById(fw::MakeID("LbTy"))))
    cluster->SetCurrentIdentifier(fw::MakeID(libraryType == 2 ? "Obje" : "Symb"), true);
  for (fw::IDType id : {fw::MakeID("Symb"), fw::MakeID("Obje")})
    if (fw::TView* v = FindSubviewById(id)) v->DimState(!library, true);
  EnableEditFields(!kind || kind->CarriesClassValues());
  ElementClassBlock block;
  if (ReadClassBlock(element, &block)) {
    for (std::int16_t k = 1; k <= 8; ++k) SetText(EditItemId(k), block.values[k - 1].Str());
    SetText(EditItemId(9), block.note.Str());
  } else {
    for (std::int16_t i = 1; i <= 9; ++i) SetText(EditItemId(i), "");
  }
  ShowFieldNames();
}

// The name, item 0, is left out. An element with a name and a chosen class but no values and no
// note therefore gets no class data.
bool TElementClassView::NoClassData() const {
  for (std::int16_t i = 1; i <= 9; ++i)
    if (!Text(EditItemId(i)).empty()) return false;
  return true;
}

ElementClassBlock TElementClassView::CollectClassData() const {
  // Zeroed first because Apply copies the whole struct into the element's block, including bytes
  // that no text fills.
  ElementClassBlock block{};
  if (classes && classIndex >= 1) {
    tb::Str255 name;
    classes->GetEntryName(classIndex, name);
    block.className.Assign(name.View());
  }
  // Field values are Str31, the note a Str255: longer texts are cut.
  for (std::int16_t k = 1; k <= 8; ++k) block.values[k - 1].Assign(Text(EditItemId(k)));
  block.note.Assign(Text(EditItemId(9)));
  return block;
}

// Class data and contour go onto the first element before a group is built, so a wrapped element
// carries them along as the member, while the typed name goes to the group. The drawing's list is
// touched only after the name has been accepted; until then a replacement element can simply be
// dropped.
void TElementClassView::Apply() {
  if (!element || !ElementHeader(element)) return;
  TMainDocument* d = CurrentClassDrawing();
  const tb::Handle first = element;
  // What a refused rename puts back.
  const bool hadExtra = ElementHeader(first)->extraData != 0;
  const std::vector<std::uint8_t> oldExtra = ExtraBytes(first);
  const std::uint8_t oldContour = ElementHeader(first)->closedSolid;
  const bool wasGroup = IsGroupElement(first);
  const GroupRoles oldRoles = wasGroup ? ReadRoles(first) : GroupRoles{};

  // 1. The class data.
  if (NoClassData()) {
    if (ElementHeader(first)->extraData)
      tb::DisposeHandle(tb::Handle(ElementHeader(first)->extraData));
    ElementHeader(first)->extraData = 0;
  } else {
    tb::Handle extra(ElementHeader(first)->extraData);
    if (!extra) {
      extra = tb::NewHandleClear(sizeof(ElementClassBlock));
      tb::FailNIL(extra);
      ElementHeader(first)->extraData = extra.id;
    } else if (tb::GetHandleSize(extra) < static_cast<tb::Size>(sizeof(ElementClassBlock))) {
      ResizeAttributeBlock(extra, sizeof(ElementClassBlock));
    }
    const ElementClassBlock block = CollectClassData();
    // Only the front of the block is overwritten; a longer block keeps the bytes behind the class
    // data.
    std::memcpy(tb::Deref(extra), &block, sizeof block);
  }

  // 2. The roles.
  const bool library = Checked("Libr"), section = Checked("Sect"), boolean = Checked("Bool");
  ElementHeader(first)->closedSolid = Checked("Cont") ? 1 : 0;
  tb::Handle current = first;
  bool wrapped = false, unwrapped = false;
  // A plain element has no place for a role, so checking one of these boxes puts a group with this
  // single member around it. Without a drawing or its tool handler it stays a plain element.
  if (!wasGroup && (library || section || boolean) && d && d->toolHandler) {
    current = d->toolHandler->NewGroupElement(1);
    ElementRecord* g = ElementHeader(current);
    g->pointCount = 1;
    g->layer = ElementHeader(first)->layer;
    SetGroupMember(current, 1, first);
    TTool* firstKind = ToolOfElement(first);
    SetGroupType(current, firstKind && firstKind->Is3D(first) ? kGroupOf3D : kGroupOf2D);
    if (TTool* groupKind = ToolOfElement(current)) groupKind->ComputeElementBounds(current);
    wrapped = true;
  } else if (wasGroup && !library && !section && GroupMemberCount(first) == 1) {
    // A group that has lost both roles and has one member gives way to that member. A copy is used
    // so that the old group stays whole in case the name is refused; a group of several members
    // remains a group.
    tb::Handle copy = GroupMember(first, 1);
    if (TTool* memberKind = ToolOfElement(copy)) {
      memberKind->DuplicateElement(&copy);
      current = copy;
      unwrapped = true;
    }
  }
  bool roleChanged = false;
  if (IsGroupElement(current)) {
    std::int16_t type = 0;
    auto* cluster = dynamic_cast<fw::TCluster*>(FindSubviewById(fw::MakeID("LbTy")));
    if (cluster) {
      const fw::IDType chosen = cluster->GetCurrentIdentifier();
      type = chosen == fw::MakeID("Symb") ? 1 : chosen == fw::MakeID("Obje") ? 2 : 0;
    }
    // A library group needs a type; when neither button is chosen, 'Symb' is taken and shown.
    if (library && type == 0) {
      type = 1;
      if (cluster) cluster->SetCurrentIdentifier(fw::MakeID("Symb"), true);
    }
    GroupRoles r = ReadRoles(current);
    // Centred when a group first gets a role. Going from library to section, for example, keeps
    // the reference point it has.
    if (r.role == 0 && (library || section)) CentreGroup(current);
    r.role = library ? 1 : section ? 2 : 0;
    r.boolean = boolean ? 1 : 0;
    r.libraryType = type == 0 ? kNoLibraryType : type == 1 ? 0 : 1;
    // A new group counts as having had role 0, so wrapping an element as a library is a change of
    // role; an unwrapped copy is compared with the group it came from.
    roleChanged = r.role != (wasGroup && !wrapped ? oldRoles.role : 0);
    WriteRoles(current, r);
    // A role brings the reference point into the bounds.
    if (roleChanged)
      if (TTool* tool = ToolOfElement(current)) tool->ComputeElementBounds(current);
  }

  // 3. The name.
  const bool replaced = wrapped || unwrapped;
  const std::string typed = Text(EditItemId(0));
  // An unchanged name is set again when the role or the element changed, so the tool can accept or
  // refuse the name for the new state.
  if (typed != NameOf(current) || roleChanged || replaced) {
    TTool* currentKind = ToolOfElement(current);
    const bool accepted = currentKind && currentKind->SetElementName(current, tb::Str255(typed));
    if (accepted) {
      if (renameHook) renameHook(tb::Str255(NameOf(current)));
      if (replaced) {
        std::int32_t index = -1;
        // The drawing's list still holds the first element, so that is the one to look up.
        if (TLayerG* list = ListHolding(first, &index)) {
          if (wrapped) {
            // The element lives on as the new group's member.
            list->ObjectListSetAt(index, &current);
          } else {
            tb::Handle old = first;
            list->ObjectListReplaceElement(&old, current);
          }
        }
        element = current;
        // Without this the next Attach would go back to the element that was replaced.
        chosen_ = current;
        kind = ToolOfElement(current);
      }
    } else {
      // Nothing is half-applied: a new element goes, the first one is put
      // back as it was.
      if (wrapped) {
        // The member slot and the count are cleared before the group goes, so it no longer refers
        // to the first element, which stays in the drawing.
        SetGroupMember(current, 1, tb::kNoHandle);
        ElementHeader(current)->pointCount = 0;
        tb::DisposeHandle(current);
      } else if (unwrapped) {
        // The copy has not been put in a list, so it has to be disposed of here.
        if (TTool* t = ToolOfElement(current)) t->DisposeElement(&current);
      }
      RestoreExtra(first, hadExtra, oldExtra);
      ElementHeader(first)->closedSolid = oldContour;
      if (wasGroup) WriteRoles(first, oldRoles);
      element = first;
    }
  }
  if (d) d->SetChangeCount(d->GetChangeCount() + 1);
  // 4. Show again.
  ShowElement();
}

void TElementClassView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  auto* item = dynamic_cast<fw::TView*>(source);
  // A source that is not a view gets no identifier, so the tests by item code below fail for it.
  const fw::IDType id = item ? item->GetIdentifier() : fw::kNoIdentifier;
  const auto is = [&](const char(&code)[5]) { return id == fw::MakeID(code); };
  if (!PassedOver(eventNumber)) {
    // Library and section exclude each other, and the box just checked wins. This must come before
    // Apply, which takes library first when both are on.
    if (element && is("Sect") && Checked("Sect")) SetCheck("Libr", false, false);
    if (element && is("Libr") && Checked("Libr")) SetCheck("Sect", false, false);
    if (is("SiAr") || (element && is("Reve"))) {
      // Refills the page from the element, dropping texts that were typed but not applied.
      ShowElement();
    } else if (element && is("UsCM")) {
      if (auto* popup = dynamic_cast<fw::TControl*>(item))
        classIndex = static_cast<std::int16_t>(popup->GetValue());
      ShowFieldNames();
      Apply();
    } else if (is("Appl") || is("Bool") || is("Cont") || is("Libr") || is("Obje") || is("Sect") ||
               is("Simb") || is("Symb") || eventNumber == fw::mEditTextLeft) {
      Apply();
    }
  }
  // Taken after Apply, which may have put another element in place, so the area redrawn is that of
  // the element now shown.
  const tb::Handle shown = element;
  fw::TView::RespondToEvent(eventNumber, source, event);
  if (is("Bool") && shown) {
    // The boolean flag changes how the element draws.
    if (TMainDocument* d = CurrentClassDrawing(); d && d->currentSpace) {
      TDocumentAttributeSpace space(*d->currentSpace);
      space.BeginUpdateArea();
      space.AddToUpdateArea(shown);
      space.InvalidateUpdateArea();
    }
  }
}

void InitClassPageClasses() { (void)TElementClassView::ClassRecord(); }

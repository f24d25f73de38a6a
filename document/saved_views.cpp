// Origin memories and saved views of the current layer universe: the
// commands that create, edit and remove entries, switching to an origin,
// and the two menus (48 and 62) that list the entries.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/view_transform.h"
#include "document/document_commands.h"
#include "document/main_document.h"
#include "document/origin_view.h"
#include "document/text_dialogs.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_commands.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int32_t kMaxUserOrigins = 32;
constexpr std::int32_t kMaxSavedViews = 32;
constexpr std::int16_t kCurrentOriginEntry = 2;
// Entries 1 and 2 are the fixed origins; lookups that find an index below this one must not
// rename, replace or delete that entry.
constexpr std::int16_t kFirstUserOrigin = 3;

// 'STR#' 160 proposed names, 161 dialog texts, 164 list picker titles.
constexpr std::int16_t kSpaceStringsId = 160;
constexpr std::int16_t kOriginNameItem = 26;
constexpr std::int16_t kViewNameItem = 27;
constexpr std::int16_t kOriginTitleItem = 3;
constexpr std::int16_t kOriginPromptItem = 4;
constexpr std::int16_t kViewTitleItem = 16;
constexpr std::int16_t kViewPromptItem = 17;
constexpr std::int16_t kOriginPickerKind = 2;
constexpr std::int16_t kViewPickerKind = 5;
// 'STR#' 162 messages.
constexpr std::int16_t kReplaceMessage = 13;
constexpr std::int16_t kFixedNameMessage = 45;
constexpr std::int16_t kOriginLimitMessage = 69;
constexpr std::int16_t kCurrentOriginDeletedMessage = 70;
constexpr std::int16_t kViewLimitMessage = 71;
constexpr std::int16_t kCancelTitleMessage = 148;
constexpr std::int16_t kReplaceTitleMessage = 149;

// The origin dialog.
constexpr std::int16_t kOriginDialog = 1022;
constexpr fw::IDType kContainerId = fw::MakeID("VW01");
constexpr fw::IDType kNameField = fw::MakeID("OrNa");
constexpr fw::IDType kXField = fw::MakeID("OrCX");
constexpr fw::IDType kYField = fw::MakeID("OrCY");
constexpr fw::IDType kZField = fw::MakeID("OrCZ");

std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// Names are cut before they are looked up as well as before they are stored, so two typed names
// that differ only after the 31st character count as the same name.
std::string Cut31(std::string_view name) { return std::string(name.substr(0, 31)); }

std::string ReplaceQuestion(std::string_view name) {
  return StringItem(kMessageListId, kReplaceMessage) + "'" + Cut31(name) + "' ?";
}

// The number is the count of user origins plus one, so four origins propose a name ending in " -
// 5". After a removal the proposal can match a name still in use, which is why callers check even
// an unedited proposal.
std::string ProposedOriginName(const TOriginMemoryList& origins) {
  return StringItem(kSpaceStringsId, kOriginNameItem) + " - " +
         std::to_string(origins.CountWithoutFixed(true) + 1);
}

// Answers null both when the id is absent and when the view found is not an edit text; ShowText
// then does nothing and FieldText answers an empty string.
fw::TEditText* Field(fw::TView* container, fw::IDType id) {
  return dynamic_cast<fw::TEditText*>(container->FindSubviewById(id));
}

void ShowText(fw::TView* container, fw::IDType id, const std::string& text) {
  if (fw::TEditText* field = Field(container, id)) field->SetText(text, false);
}

std::string FieldText(fw::TView* container, fw::IDType id) {
  fw::TEditText* field = Field(container, id);
  return field ? field->GetText() : std::string();
}

std::string LengthText(const TLayOut& layout, double length) {
  tb::Str255 text;
  layout.FormatLength(length, text);
  return text.Str();
}

// Reads back what LengthText showed: both go through the layout, so the text is taken in the
// layout's own length format.
double ReadLength(TLayOut& layout, fw::TView* container, fw::IDType id) {
  tb::Str255 text(FieldText(container, id));
  return layout.ParseLength(text);
}

// Collects the names from entry 3 on, so the fixed origins are not offered in the removal picker.
std::vector<std::string> UserOriginNames(const TOriginMemoryList& origins) {
  std::vector<std::string> names;
  OriginRecord record;
  for (fw::ArrayIndex i = kFirstUserOrigin; i <= origins.Count(); ++i) {
    origins.GetAt(i, record);
    names.emplace_back(record.name.View());
  }
  return names;
}

// Disposes the name block on every way out of the removal commands, including the early return
// when the picker is cancelled.
struct HandleOwner {
  tb::Handle h;
  ~HandleOwner() { tb::DisposeHandle(h); }
};

}  // namespace

// ---- Switching and name checks --------------------------------------------------------

void SwitchOriginMemory(TMainDocument& document, std::int16_t n, bool force, bool redraw) {
  // Copies entry n into the layout's origin point and shift and makes it current. An index out of
  // range is ignored, and so is the entry already current unless force is set, which reloads its
  // values.
  TLayOut* layout = document.layout;
  TOriginMemoryList* origins = layout ? layout->originMemories : nullptr;
  if (!origins || n < 1 || n > origins->Count()) return;
  if (!force && n == origins->currentIndex) return;
  OriginRecord record;
  origins->GetAt(n, record);
  // A switch the user sees leaves the drawing where it is in the view: the
  // origin is where coordinates are measured from, and its mark moves to
  // it. The view's reference point follows the screen shift the new origin
  // would give every point.
  TLayOutView* view = redraw ? layout->view : nullptr;
  const RealPair probe{0, 0};
  // The same world point is projected with the old origin here and with the new one below; the
  // difference is the screen shift. This has to happen before the layout's origin is overwritten.
  const RealPair before = view ? layout->LayOutWorldToScreenPointF(probe) : RealPair{};
  std::memcpy(layout->originPoint, record.originPoint, sizeof layout->originPoint);
  std::memcpy(layout->originShift, record.originShift, sizeof layout->originShift);
  origins->currentIndex = n;
  if (view) {
    const RealPair after = layout->LayOutWorldToScreenPointF(probe);
    Coord3 onPlane, moved;
    // The reference point is moved within the plane of the current space: the shift is added to
    // its first two plane coordinates, and the third, onPlane[2], is passed back unchanged.
    Point3DToPlane(view->ReferencePoint(), onPlane, layout->currentSpace);
    PlanePointTo3D(onPlane[0] + (after.first - before.first),
                   onPlane[1] + (after.second - before.second), moved, layout->currentSpace,
                   onPlane[2]);
    view->SetReferencePoint(moved);
  }
  if (redraw) {
    if (layout->view) layout->view->InvalidateVisible();
    RedrawDrawingWindows(document);
  }
  // Tells RebuildOriginMemoryMenu to make its items again, since the current entry decides whether
  // entry 2 is listed.
  layout->originsChanged = true;
}

bool ConfirmOriginName(std::string_view name, TLayOut& layout) {
  if (!layout.originMemories) return false;
  // Three outcomes: 0 means the name is free, 1 or 2 is a fixed origin and is refused with a
  // message, and a user entry is accepted only if the user agrees to replace it.
  const fw::ArrayIndex found = layout.originMemories->FindByName(Cut31(name));
  if (found == 0) return true;
  if (found < kFirstUserOrigin) {
    AlertErrorFromList(kFixedNameMessage);
    return false;
  }
  tb::Str255 message(ReplaceQuestion(name));
  return AlertTwoButtonsSwapped(message) == 2;
}

bool CheckSavedViewName(std::string_view name, TLayOut& layout) {
  // A layout without a saved view list accepts any name, as does a name not yet in the list. There
  // are no fixed views, so a match leads straight to the replace question, where only answer 2
  // accepts.
  if (!layout.savedViews || layout.savedViews->FindByName(Cut31(name)) == 0) return true;
  tb::Str255 message(ReplaceQuestion(name));
  const tb::Str255 cancel(StringItem(kMessageListId, kCancelTitleMessage));
  const tb::Str255 replace(StringItem(kMessageListId, kReplaceTitleMessage));
  return ShowMessageAlert(cancel, replace, tb::Str255(), message, 2, 1) == 2;
}

// ---- Origin memories ----------------------------------------------------------------

void NewOriginMemory(TMainDocument& document) {
  TLayOut* layout = document.layout;
  TOriginMemoryList* origins = layout ? layout->originMemories : nullptr;
  // Entry 2 is the template for the new memory, so the list must hold both fixed entries before
  // anything is asked.
  if (!origins || origins->Count() < kCurrentOriginEntry) return;
  if (origins->CountWithoutFixed(true) >= kMaxUserOrigins) {
    AlertErrorFromList(kOriginLimitMessage);
    return;
  }
  std::string name = ProposedOriginName(*origins);
  // The dialog runs this check on the typed name, so the question about replacing an origin is
  // asked there and not again below.
  auto check = [layout](std::string_view typed) { return ConfirmOriginName(typed, *layout); };
  if (!AskTextDialog(kOriginTitleItem, kOriginPromptItem, name, check)) return;
  name = Cut31(name);
  if (name.empty()) return;
  // Looked up again because the check reports only yes or no: 0 here means append, and an index
  // from 3 up is the entry the user agreed to overwrite.
  fw::ArrayIndex index = origins->FindByName(name);
  if (index != 0 && index < kFirstUserOrigin) return;  // the fixed origins keep their names

  OriginRecord record;
  // The new memory starts as a full copy of entry 2, so its point and shift are those of the
  // unnamed origin; only the name differs.
  origins->GetAt(kCurrentOriginEntry, record);
  record.name.Assign(name);
  if (index == 0) {
    origins->Append(record);
    index = origins->Count();
  } else {
    origins->ReplaceAt(index, record);
  }
  SwitchOriginMemory(document, std::int16_t(index), false, true);
  layout->originsChanged = true;
}

void RemoveOriginMemories(TMainDocument& document) {
  TLayOut* layout = document.layout;
  TOriginMemoryList* origins = layout ? layout->originMemories : nullptr;
  if (!origins) return;
  const std::int32_t users = origins->CountWithoutFixed(true);
  if (users <= 0) return;
  HandleOwner block{MakeNameBlock(UserOriginNames(*origins))};
  // Goes in as the number of names offered and comes back as the number the user kept. A result
  // that is not smaller means nothing was removed, and the command ends without touching the list.
  std::int32_t kept = users;
  if (!RunListPickerDialog(kOriginPickerKind, block.h, kept) || kept >= users) return;

  const std::int32_t current = origins->currentIndex;
  // The name is noted before any deletion because indices shift, and the name is what finds the
  // current entry again afterwards.
  std::string currentName;
  if (current >= kFirstUserOrigin && current <= origins->Count()) {
    OriginRecord record;
    origins->GetAt(current, record);
    currentName = record.name.Str();
  }
  // The number of entries still to delete: with 5 user origins and 3 kept it is 2, and the loop
  // stops once both are gone.
  std::int32_t due = users - kept;
  bool currentDeleted = false;
  // Walking from the end keeps the indices still to be visited valid, since a deletion moves only
  // the entries behind it. The lower bound protects entries 1 and 2.
  for (fw::ArrayIndex i = origins->Count(); i >= kFirstUserOrigin && due > 0; --i) {
    OriginRecord record;
    origins->GetAt(i, record);
    if (NameInList(record.name.View(), block.h, kept)) continue;
    if (i == current) currentDeleted = true;
    origins->DeleteAt(i);
    --due;
  }
  if (currentDeleted) {
    // The layout still holds the deleted entry's values, so it is moved to entry 2, which the loop
    // above cannot delete. The message comes after the switch, when the drawing already stands on
    // a valid origin.
    SwitchOriginMemory(document, kCurrentOriginEntry, false, true);
    AlertErrorFromList(kCurrentOriginDeletedMessage);
  } else if (!currentName.empty()) {
    // Its place may have moved; its values are already the layout's.
    const fw::ArrayIndex now = origins->FindByName(currentName);
    // With entry 5 current and entry 3 deleted, the name is now found at 4. Only the index is
    // corrected; a full switch would reload the same values.
    if (now != 0) origins->currentIndex = now;
  }
  layout->originsChanged = true;
}

void RunOriginDialog(TMainDocument& document) {
  TLayOut* layout = document.layout;
  TOriginMemoryList* origins = layout ? layout->originMemories : nullptr;
  if (!origins || origins->Count() < kCurrentOriginEntry) return;
  fw::ArrayIndex current = origins->currentIndex;
  // An index outside the list is treated as the unnamed origin, so the GetAt below is given a
  // valid entry.
  if (current < 1 || current > origins->Count()) current = kCurrentOriginEntry;
  // Decides what OK does: a user memory is edited in place, while starting from a fixed origin
  // creates or replaces a named memory and switches to it.
  const bool userMemory = current >= kFirstUserOrigin;
  OriginRecord record;
  origins->GetAt(current, record);
  const std::string shownName = userMemory ? record.name.Str() : ProposedOriginName(*origins);

  // The shift as the universe shows it: p' = M (p - o) + o.
  ViewTransformRecord transform;
  FetchViewTransform(transform);
  Coord3 shift;
  std::memcpy(shift.c, layout->originShift, sizeof shift.c);
  // Only the local copy is transformed for display. The layout's shift stays in stored coordinates
  // until the dialog is accepted, when the inverse is applied to the typed values.
  if (transform.nonIdentity) TransformPointByView(transform, shift);

  fw::DialogScope scope{nullptr, fw::GetCurrentTarget()};
  scope.window = fw::MakeDialogWindow(kOriginDialog);
  auto* container = dynamic_cast<TOrigCoordView*>(scope.window->FindSubviewById(kContainerId));
  if (!container) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 1022");
  // The view checks the name when OK is pressed (a refused name keeps the
  // dialog open) and hands an accepted one over.
  std::optional<std::string> accepted;
  // The callback writes into a local, so the container must not call it after this function has
  // returned.
  container->IOrigCoordView(shownName, layout,
                            [&accepted](const std::string& name) { accepted = name; });
  ShowText(container, kNameField, shownName);
  // The X field shows component 1 and the Y field component 0. The read after OK uses the same
  // exchange, and the two places have to change together.
  ShowText(container, kXField, LengthText(*layout, shift.c[1]));
  ShowText(container, kYField, LengthText(*layout, shift.c[0]));
  ShowText(container, kZField, LengthText(*layout, shift.c[2]));
  if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return;

  // The name is checked before anything changes: an empty name, a fixed
  // origin's name or a refused replacement leave everything as it was.
  // A dialog confirmed without the press is checked here.
  if (!accepted && !container->AcceptName()) return;
  // Dereferencing relies on the callback having run: either on the OK press or from within
  // AcceptName when it answered true.
  const std::string name = Cut31(*accepted);
  const fw::ArrayIndex named = origins->FindByName(name);
  // The proposed name of a new origin, kept as shown, may still name one
  // that exists.
  if (!userMemory && named != 0 && name == shownName && !ConfirmOriginName(name, *layout)) return;
  // The limit matters only when an entry will be added; replacing an existing name is still
  // allowed with 32 user origins.
  if (!userMemory && named == 0 && origins->CountWithoutFixed(true) >= kMaxUserOrigins) {
    AlertErrorFromList(kOriginLimitMessage);
    return;
  }

  // The fields are read only after the last check that can return, so a refusal leaves the layout
  // and the list untouched.
  shift.c[1] = ReadLength(*layout, container, kXField);
  shift.c[0] = ReadLength(*layout, container, kYField);
  shift.c[2] = ReadLength(*layout, container, kZField);
  // Takes the typed shift back to stored coordinates, reversing the transform made for display; it
  // depends on the same transform record still being in use.
  if (transform.nonIdentity) TransformPointByViewInverse(transform, shift);
  std::memcpy(layout->originShift, shift.c, sizeof layout->originShift);
  // The record keeps the origin point it was loaded with; only the shift and the name come from
  // the dialog.
  std::memcpy(record.originShift, shift.c, sizeof record.originShift);
  record.name.Assign(name);

  if (userMemory) {
    if (named != 0 && named != current) {
      // Renaming a memory to another one's name removes that other entry, so the name stays
      // unique.
      origins->DeleteAt(named);
      // Deleting an entry in front moves the edited one down: with current 6 and named 4, the
      // record goes back to entry 5.
      if (named < current) --current;
    }
    origins->ReplaceAt(current, record);
    origins->currentIndex = std::int32_t(current);
  } else {
    fw::ArrayIndex index = named;
    if (index == 0) {
      origins->Append(record);
      index = origins->Count();
    } else {
      origins->ReplaceAt(index, record);
    }
    // A fixed origin was current until now, and index is at least 3, so this is a real switch and
    // loads the point and shift into the layout.
    SwitchOriginMemory(document, std::int16_t(index), false, true);
  }
  // Needed for the in-place edit, which does not pass through SwitchOriginMemory but may have
  // changed a name shown in the menu.
  layout->originsChanged = true;
}

// ---- Saved views ---------------------------------------------------------------------

void NewSavedView(TMainDocument& document) {
  TLayOut* layout = document.layout;
  TSnapshotList* views = layout ? layout->savedViews : nullptr;
  if (!views) return;
  // Tested before a name is asked for, so with 32 views the command ends here whatever name the
  // user had in mind.
  if (views->Count() >= kMaxSavedViews) {
    AlertErrorFromList(kViewLimitMessage);
    return;
  }
  std::string name =
      StringItem(kSpaceStringsId, kViewNameItem) + " - " + std::to_string(views->Count() + 1);
  auto check = [layout](std::string_view typed) { return CheckSavedViewName(typed, *layout); };
  if (!AskTextDialog(kViewTitleItem, kViewPromptItem, name, check)) return;
  name = Cut31(name);
  if (name.empty()) return;
  SnapshotRecord record;
  // The record is initialised first, and the capture then fills it from the layout under the cut
  // name.
  InitSnapshotRecord(record);
  layout->SnapshotCaptureNamed(record, name);
  // Replacing keeps the entry's position, and with it the menu command, because commands are
  // assigned by index.
  if (const fw::ArrayIndex index = views->FindByName(name); index != 0) {
    views->ReplaceAt(index, record);
  } else {
    views->Append(record);
  }
  layout->savedViewsChanged = true;
}

void RemoveSavedViews(TMainDocument& document) {
  TLayOut* layout = document.layout;
  TSnapshotList* views = layout ? layout->savedViews : nullptr;
  if (!views || views->Count() <= 0) return;
  std::vector<std::string> names;
  SnapshotRecord record;
  for (fw::ArrayIndex i = 1; i <= views->Count(); ++i) {
    views->GetAt(i, record);
    names.emplace_back(record.name.View());
  }
  // The picker works on a block of names, not on the list itself; the loop below compares each
  // entry with the names left in the block.
  HandleOwner block{MakeNameBlock(names)};
  const std::int32_t before = views->Count();
  std::int32_t kept = before;
  if (!RunListPickerDialog(kViewPickerKind, block.h, kept) || kept >= before) return;
  std::int32_t due = before - kept;
  // The same backward walk as for origins, but down to entry 1, since saved views have no fixed
  // entries.
  for (fw::ArrayIndex i = views->Count(); i >= 1 && due > 0; --i) {
    views->GetAt(i, record);
    if (NameInList(record.name.View(), block.h, kept)) continue;
    views->DeleteAt(i);
    --due;
  }
  // Entries are numbered from 1, so 0 stands for no current view once the index points past the
  // shortened list.
  if (views->currentIndex > views->Count()) views->currentIndex = 0;
  layout->savedViewsChanged = true;
}

// Restores entry n, counted from 1; a number outside the list does nothing. The entry is copied
// out first and the layout works from the copy.
void RestoreSavedView(TMainDocument& document, std::int16_t n) {
  TLayOut* layout = document.layout;
  TSnapshotList* views = layout ? layout->savedViews : nullptr;
  if (!views || n < 1 || n > views->Count()) return;
  SnapshotRecord record;
  views->GetAt(n, record);
  layout->SnapshotRestore(record);
}

// ---- Menus -------------------------------------------------------------------------

void RebuildOriginMemoryMenu(TMainDocument& document) {
  TLayOut* layout = document.layout;
  // Does nothing until a command has set originsChanged, so it is cheap to call often. The flag is
  // cleared only after the items are rebuilt.
  if (!layout || !layout->originsChanged) return;
  tb::RemoveCommandItem(kCurrentOriginCommand);
  // The whole command range is cleared, not just as many items as there are origins now, because
  // the list may have been longer when the menu was last built.
  for (std::int16_t c = kFirstOriginMemoryCommand; c <= kLastOriginMemoryCommand; ++c)
    if (tb::MenusHoldCommand(c)) tb::RemoveCommandItem(c);
  if (TOriginMemoryList* origins = layout->originMemories) {
    // With the unnamed origin current its entry heads the list.
    const bool fromCurrent = origins->currentIndex == kCurrentOriginEntry;
    const std::int16_t first = fromCurrent ? kCurrentOriginCommand : kFirstOriginMemoryCommand;
    // With four user origins the menu gets four items, or five when entry 2 is current and is
    // listed first.
    const std::int32_t count = origins->CountWithoutFixed(true) + (fromCurrent ? 1 : 0);
    OriginRecord record;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int16_t command = std::int16_t(first + k);
      if (command > kLastOriginMemoryCommand) break;
      // The entry number is the command less 3503, so command 3506 reads entry 3 and following
      // commands read following entries. The command constants and this offset must change
      // together.
      origins->GetAt(command - 3503, record);
      tb::AddCommandItem(command, record.name.View(), kOriginMemoryMenu, tb::kMenuItemAtEnd);
    }
  }
  layout->originsChanged = false;
}

void RebuildSavedViewMenu(TMainDocument& document) {
  TLayOut* layout = document.layout;
  if (!layout || !layout->savedViewsChanged) return;
  // Every possible saved view command is checked, so items left from a longer list disappear too.
  for (std::int16_t c = kFirstSavedViewCommand; c <= kLastSavedViewCommand; ++c)
    if (tb::MenusHoldCommand(c)) tb::RemoveCommandItem(c);
  if (TSnapshotList* views = layout->savedViews) {
    SnapshotRecord record;
    for (fw::ArrayIndex n = 1; n <= views->Count(); ++n) {
      // Entry 1 gets the first command and entry n the one n - 1 further on. Entries whose command
      // would pass the last one are left out of the menu.
      const std::int16_t command = std::int16_t(kFirstSavedViewCommand - 1 + n);
      if (command > kLastSavedViewCommand) break;
      views->GetAt(n, record);
      tb::AddCommandItem(command, record.name.View(), kSavedViewMenu, tb::kMenuItemAtEnd);
    }
  }
  layout->savedViewsChanged = false;
}

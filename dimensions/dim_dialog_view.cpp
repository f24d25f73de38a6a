/*
 * Keeps the controls of a dimension settings dialog and a list of named styles in step. Selections
 * 1 to 5 are built-in styles, 6 is the edited list's first entry with the current settings, and 7
 * upward are its named entries, so a selection minus 5 is the list index. RespondToEvent either
 * acts on the style pop-up or compares the controls with the selected style, and a difference is
 * stored in entry 1 and selects 6. Changes to the list or selection set rebuildStyleMenu, and
 * PrepareMenus then rebuilds the pop-up. shownUnit_ records the unit in which the length fields
 * are currently written.
 */
#include "dimensions/dim_dialog_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/alerts.h"
#include "dimensions/dimm_tool.h"
#include "document/element_kind.h"
#include "document/text_dialogs.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"
#include "ui/dialogs/popup_controls.h"

ORB_FW_DEFINE_CLASS(TDimDialogView, TMyDialView)

namespace {

using fw::MakeID;

// Text sizes are stored in metres and shown in points of 1/72 inch: 12 points are 12 * 0.0254 /
// 72, about 0.00423 m.
constexpr double kMetresPerPoint = 0.0254 / 72;
constexpr std::int16_t kMessageList = 162;
constexpr std::int16_t kStyleNameList = 160;
constexpr std::int16_t kStyleNameItem = 29;
constexpr std::int16_t kSaveStyleTitle = 18;
constexpr std::int16_t kSaveStylePrompt = 19;
constexpr std::int16_t kDeleteStylesTitle = 6;
constexpr std::int16_t kBuiltInNameMessage = 45;
constexpr std::int16_t kReplaceNameMessage = 13;
constexpr std::int16_t kTooManyStylesMessage = 72;
constexpr std::int16_t kSelectedDeletedMessage = 73;
constexpr std::int16_t kSaveItem = 7;
constexpr std::int16_t kDeleteItem = 8;
constexpr std::int16_t kAngularCommand = 1524;

const fw::IDType kStylePopup = MakeID("SetM");
const fw::IDType kSizeControl = MakeID("Size");
const fw::IDType kFontControl = MakeID("Font");
const fw::IDType kFaceControl = MakeID("Styl");
const fw::IDType kJustification = MakeID("RaCu");

std::string StyleName(const DimensionStyle& style) {
  return std::string(reinterpret_cast<const char*>(style.name + 1),
                     std::min<std::size_t>(style.name[0], 31));
}

// Names are stored in fields of 31 characters, so a typed name is cut the same way before it is
// looked up; otherwise a long one would miss its stored form.
std::string Cut31(std::string_view name) { return std::string(name.substr(0, 31)); }

void ShowMessage(std::int16_t item) {
  tb::Str255 message;
  tb::GetIndString(message, kMessageList, item);
  AlertOk(message);
}

bool LinearCommand(std::int16_t command) { return command == 1520 || command == 1521; }

// These four fields pair with sizes[1] to sizes[4] of a style. sizes[0] belongs to EdT2, which
// more commands use, and is handled separately.
const fw::IDType kSizeFields[4] = {MakeID("EdT3"), MakeID("EdT4"), MakeID("EdT5"), MakeID("EdT6")};

}  // namespace

void FillTextStyleControls(TMyDialView& dialog, float textSize, std::int16_t font,
                           std::uint8_t face, std::int16_t justification) {
  // Rounding, not truncating, brings a whole point size back unchanged although the float in
  // metres may lie slightly below it.
  const auto points = static_cast<std::int16_t>(std::lround(textSize / kMetresPerPoint));
  // The size control may be a font size pop-up or a plain number field, depending on the dialog;
  // reading it back makes the same distinction.
  if (auto* size = dynamic_cast<TFontSizeMDEFMCntrl*>(dialog.FindSubviewById(kSizeControl)))
    SetFontSizePopupValue(*size, points);
  else if (dialog.FindSubviewById(kSizeControl))
    dialog.SetNumberById(kSizeControl, points);
  if (auto* fonts = dynamic_cast<fw::TPopup*>(dialog.FindSubviewById(kFontControl))) {
    tb::Str255 name;
    tb::GetFontName(font, name);
    bool shown = false;
    for (std::int16_t i = 1; i <= fonts->CountItems() && !shown; ++i) {
      // Fonts are matched by name, since list positions say nothing about font numbers. Case is
      // ignored, but accents count.
      if (tb::EqualString(fonts->GetItemText(i), name.Str(), false, true)) {
        fonts->SetCurrentItem(i, true);
        shown = true;
      }
    }
    // A font the list lacks is added, so that reading the dialog back
    // keeps it instead of taking the first item's font.
    if (!shown && name.Length() > 0) {
      fonts->AppendItem(name.Str());
      fonts->SetCurrentItem(fonts->CountItems(), true);
    }
  }
  if (dialog.FindSubviewById(kFaceControl)) dialog.SetControlValueById(kFaceControl, face);
  // Justification 0 is radio button 1, -1 is button 3 and anything else is button 2.
  // ReadTextStyleControls reverses this, with button 2 giving 1.
  if (dialog.FindSubviewById(kJustification))
    dialog.SelectRadioIndexById(kJustification,
                                justification == 0 ? 1 : (justification == -1 ? 3 : 2));
}

// The references come in holding the current values. A control that is absent, a size that is not
// positive or a font without a number leaves its value as it was.
void ReadTextStyleControls(TMyDialView& dialog, float& textSize, std::int16_t& font,
                           std::uint8_t& face, std::int16_t& justification) {
  std::int32_t points = 0;
  if (auto* size = dynamic_cast<TFontSizeMDEFMCntrl*>(dialog.FindSubviewById(kSizeControl)))
    points = size->size;
  else if (dialog.FindSubviewById(kSizeControl))
    points = dialog.GetNumberById(kSizeControl);
  if (points > 0) textSize = static_cast<float>(points * kMetresPerPoint);
  if (auto* fonts = dynamic_cast<fw::TPopup*>(dialog.FindSubviewById(kFontControl))) {
    const std::int16_t number = tb::FontNumberOf(fonts->GetCurrentItemText());
    if (number != 0) font = number;
  }
  if (dialog.FindSubviewById(kFaceControl))
    face = static_cast<std::uint8_t>(dialog.GetControlValueById(kFaceControl));
  if (dialog.FindSubviewById(kJustification)) {
    const std::int16_t item = dialog.GetRadioIndexById(kJustification);
    justification = item == 1 ? 0 : (item == 3 ? -1 : 1);
  }
}

// Rewrites each length field present in the new unit: the text is read as a length in the old unit
// and written again, so the figures change and the length does not.
void TDimDialogView::ReexpressLengths(std::int16_t from, std::int16_t to) {
  static const fw::IDType kLengthFields[] = {MakeID("EdT2"), MakeID("EdT3"), MakeID("EdT4"),
                                             MakeID("EdT5"), MakeID("EdT6"), MakeID("IntD")};
  for (fw::IDType id : kLengthFields) {
    if (!FindSubviewById(id)) continue;
    SetSmallLengthTextById(id, GetSmallLengthTextById(id, nullptr, from), nullptr, to);
  }
}

std::int16_t TDimDialogView::Command() const {
  // Without a tool the command is 0, which is neither linear nor angular: EdT2 is then still used,
  // but the marker and extra size fields are not.
  return dimensionTool ? dimensionTool->commandNumber : 0;
}

// Events 24 to 27 go straight to the base class. For the others the unit is dealt with first and
// the styles second, and the base class gets the event last in every case.
void TDimDialogView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                    const tb::EventRecord* event) {
  const bool skipped = eventNumber >= 24 && eventNumber <= 27;
  auto* sourceView = dynamic_cast<fw::TView*>(source);
  if (!skipped) {
    const auto unit = static_cast<std::int16_t>(GetControlValueById(MakeID("Unit")));
    // The fields must be rewritten before FollowControls reads them: a 10 typed in the old unit
    // would otherwise be taken as 10 of the new one. While shownUnit_ is not positive no unit is
    // known yet, and nothing is converted.
    if (sourceView && sourceView->GetIdentifier() == MakeID("Unit") && shownUnit_ > 0 &&
        unit != shownUnit_)
      ReexpressLengths(shownUnit_, unit);
    if (eventNumber == kDimDialogFilledEvent ||
        (sourceView && sourceView->GetIdentifier() == MakeID("Unit")))
      shownUnit_ = unit;
  }
  if (editedList && !skipped) {
    if (sourceView && sourceView->GetIdentifier() == kStylePopup) {
      const std::int32_t k = GetControlValueById(kStylePopup);
      if (k >= 1 && k <= 5)
        SelectStyle(k, false);
      else if (k >= kFirstListedStyleItem)
        SelectStyle(Selection() == 6 ? k - 4 : k - 3, false);
      else if (k == kSaveItem)
        SaveStyleAs();
      else if (k == kDeleteItem)
        DeleteStyles();
      // The pop-up shows the selection again, not the command chosen.
      rebuildStyleMenu = 1;
      PrepareMenus();
    } else if (eventNumber == 4 || eventNumber == 10 || eventNumber == 11 || eventNumber == 20 ||
               eventNumber == kDimDialogFilledEvent) {
      // Any difference between controls and selected style moves the selection to the current
      // settings, and the menu is brought up to date after that.
      FollowControls();
      if (eventNumber != kDimDialogFilledEvent) TakeTargetRole();
      PrepareMenus();
    }
  }
  TMyDialView::RespondToEvent(eventNumber, source, event);
}

void TDimDialogView::PrepareMenus() {
  TMyDialView::PrepareMenus();
  if (!editedList) return;
  RebuildStyleMenu();
  if (auto* popup = dynamic_cast<fw::TPopup*>(FindSubviewById(kStylePopup))) {
    // These states are set after the rebuild, which carries the old ones over. Deleting needs at
    // least one named style, and saving is offered while the current settings are selected.
    popup->EnableItem(kDeleteItem, editedList->Count(true) > 0);
    popup->EnableItem(kSaveItem, Selection() == 6);
  }
}

void TDimDialogView::FocusFirstField() {
  const fw::IDType first = MakeID("EdT2");
  fw::TView* field = FindSubviewById(first);
  // The first length field is passed over when it is missing, hidden or dimmed, and the focus goes
  // to the precision field.
  FocusFieldById(field && field->IsShown() && !field->IsDimmed() ? first : MakeID("Pres"));
}

// Selecting the same index again does nothing unless force is set. StoreCurrentSettings needs
// force because entry 1 may have changed while 6 was already selected. The menu is merely flagged
// here; PrepareMenus rebuilds it.
void TDimDialogView::SelectStyle(std::int32_t index, bool force) {
  if (!editedList || (!force && index == Selection())) return;
  editedList->currentStyle = index;
  DimensionStyle style{};
  GetSelectedStyle(style);
  FillFromStyle(style);
  rebuildStyleMenu = 1;
}

// Selection 8 reads entry 3 of the edited list, and selection 4 reads built-in style 4. If there
// is no such entry the record is left alone, which is why callers pass in a zeroed one.
void TDimDialogView::GetSelectedStyle(DimensionStyle& style) const {
  const std::int32_t k = Selection();
  if (k > 5 && editedList && k - 5 <= editedList->GetSize())
    editedList->GetAt(k - 5, style);
  else if (k >= 1 && k <= 5 && BuiltInDimensionStyles && k <= BuiltInDimensionStyles->GetSize())
    BuiltInDimensionStyles->GetAt(k, style);
}

void TDimDialogView::FillFromStyle(const DimensionStyle& style) {
  const auto unit = static_cast<std::int16_t>(style.dialogUnit);
  // The interval distance is not part of a style: it keeps its length and is
  // written again in the style's unit.
  if (shownUnit_ > 0 && unit != shownUnit_ && FindSubviewById(MakeID("IntD")))
    SetSmallLengthTextById(
        MakeID("IntD"), GetSmallLengthTextById(MakeID("IntD"), nullptr, shownUnit_), nullptr, unit);
  FillTextStyleControls(*this, style.textSize, style.textFont, style.textFace, style.justification);
  const std::int16_t command = Command();
  if (command != kAngularCommand)
    SetSmallLengthTextById(MakeID("EdT2"), style.sizes[0], nullptr, unit);
  if (LinearCommand(command)) {
    SetControlValueById(MakeID("DMC2"), style.secondMarker + 1);
    SetControlValueById(MakeID("DMC1"), style.firstMarker);
    for (int i = 0; i < 4; ++i)
      SetSmallLengthTextById(kSizeFields[i], style.sizes[i + 1], nullptr, unit);
  }
  SetCheckById(MakeID("Tole"), style.tolerancesShown != 0);
  SetFormatRealById(MakeID("PoTo"), style.plusTolerance, tb::Str255(""), 3);
  SetFormatRealById(MakeID("NeTo"), style.minusTolerance, tb::Str255(""), 3);
  SetNumberById(MakeID("Pres"), style.decimalPlaces);
  if (FindSubviewById(MakeID("PrFr"))) SetNumberById(MakeID("PrFr"), style.fractionPrecision);
  // The control and shownUnit_ are set together, so a later event from the unit control finds no
  // difference and does not convert the freshly written lengths a second time.
  SetControlValueById(MakeID("Unit"), style.dialogUnit);
  shownUnit_ = unit;
}

// Overwrites just what the dialog shows; the other fields keep the values passed in.
// FollowControls relies on this: starting from the selected style, a missing control cannot count
// as a difference.
void TDimDialogView::ReadIntoStyle(DimensionStyle& style) {
  // The unit is read first because the lengths below are interpreted in it.
  style.dialogUnit = GetControlValueById(MakeID("Unit"));
  const auto unit = static_cast<std::int16_t>(style.dialogUnit);
  // The style is packed: its fields are read through locals.
  float size = style.textSize;
  std::int16_t font = style.textFont, justification = style.justification;
  std::uint8_t face = style.textFace;
  ReadTextStyleControls(*this, size, font, face, justification);
  style.textSize = size;
  style.textFont = font;
  style.textFace = face;
  style.justification = justification;
  const std::int16_t command = Command();
  if (command != kAngularCommand)
    style.sizes[0] = static_cast<float>(GetSmallLengthTextById(MakeID("EdT2"), nullptr, unit));
  if (LinearCommand(command)) {
    style.secondMarker = static_cast<std::int16_t>(GetControlValueById(MakeID("DMC2")) - 1);
    style.firstMarker = static_cast<std::int16_t>(GetControlValueById(MakeID("DMC1")));
    for (int i = 0; i < 4; ++i)
      style.sizes[i + 1] =
          static_cast<float>(GetSmallLengthTextById(kSizeFields[i], nullptr, unit));
  }
  style.tolerancesShown = GetCheckById(MakeID("Tole")) ? 1 : 0;
  style.plusTolerance = GetFormatRealById(MakeID("PoTo"));
  style.minusTolerance = GetFormatRealById(MakeID("NeTo"));
  style.decimalPlaces = static_cast<std::int16_t>(GetNumberById(MakeID("Pres")));
  if (FindSubviewById(MakeID("PrFr")))
    style.fractionPrecision = static_cast<std::int16_t>(GetNumberById(MakeID("PrFr")));
}

void TDimDialogView::FollowControls() {
  if (!editedList) return;
  DimensionStyle selected{};
  GetSelectedStyle(selected);
  DimensionStyle shown = selected;
  ReadIntoStyle(shown);
  if (DimensionStylesDiffer(shown, selected)) StoreCurrentSettings();
}

// Entry 1 is read first so that its name and the fields this dialog lacks survive. The controls
// are then laid over it, and selection 6 is reloaded from the result.
void TDimDialogView::StoreCurrentSettings() {
  if (!editedList || editedList->GetSize() < 1) return;
  DimensionStyle current{};
  editedList->GetAt(1, current);
  ReadIntoStyle(current);
  editedList->SetAt(1, current);
  SelectStyle(6, true);
}

void TDimDialogView::RebuildStyleMenu() {
  if (!editedList || !rebuildStyleMenu) return;
  auto* popup = dynamic_cast<fw::TPopup*>(FindSubviewById(kStylePopup));
  if (!popup) {
    rebuildStyleMenu = 0;
    return;
  }
  std::vector<std::string> texts;
  // The texts of the fixed items are collected first, because SetItems replaces the whole menu and
  // they must go in front of the names again.
  for (std::int16_t i = 1; i < kFirstListedStyleItem && i <= popup->CountItems(); ++i)
    texts.push_back(popup->GetItemText(i));
  if (texts.size() + 1 < std::size_t(kFirstListedStyleItem)) {
    // The pop-up came without its fixed items: they are menu 117's.
    texts.clear();
    if (tb::MenuHandle menu = tb::GetMenu(kDimStyleMenu)) {
      const std::int16_t count = tb::CountMenuItems(menu);
      for (std::int16_t i = 1; i < kFirstListedStyleItem && i <= count; ++i) {
        tb::Str255 text;
        tb::GetMenuItemText(menu, i, &text);
        texts.push_back(text.Str());
      }
    }
  }
  const std::int32_t selection = Selection();
  // Entry 1, the current settings, is listed only while it is selected; otherwise the names start
  // with entry 2.
  const std::int32_t first = selection == 6 ? 1 : 2;
  std::int16_t marked = 0;
  if (selection == 6)
    marked = kFirstListedStyleItem;
  else if (selection >= 1 && selection <= 5)
    marked = static_cast<std::int16_t>(selection);
  else if (selection >= 7)
    marked = static_cast<std::int16_t>(selection + 3);
  // Names are placed after the fixed items actually found, since there may be fewer than expected
  // if the menu could not supply them all.
  const std::size_t fixed = texts.size();
  std::vector<std::string> names;
  for (std::int32_t i = first; i <= editedList->GetSize(); ++i) {
    DimensionStyle style{};
    editedList->GetAt(i, style);
    names.push_back(StyleName(style));
    texts.push_back("x");  // a placeholder
  }
  std::vector<bool> enabled;
  // The enabled states of the fixed items are saved here and restored after SetItems, so replacing
  // the texts does not depend on how new items start out.
  for (std::int16_t i = 1; i < kFirstListedStyleItem && i <= popup->CountItems(); ++i)
    enabled.push_back(popup->IsItemEnabled(i));
  popup->SetItems(texts);
  // The names replace the placeholders as plain texts: no character of a
  // name acts as a menu metacharacter (a style named "-" is no separator).
  for (std::size_t i = 0; i < names.size(); ++i)
    popup->SetItemText(static_cast<std::int16_t>(fixed + i + 1), names[i]);
  for (std::size_t i = 0; i < enabled.size(); ++i)
    popup->EnableItem(static_cast<std::int16_t>(i + 1), enabled[i]);
  popup->SetCurrentItem(0, false);
  popup->SetCurrentItem(marked, true);
  rebuildStyleMenu = 0;
}

void TDimDialogView::SaveStyleAs() {
  if (!editedList || editedList->GetSize() < 1) return;
  const std::int32_t n = editedList->Count(true);
  // The limit is checked before a name is asked for, so at the limit a named style cannot be
  // replaced this way either.
  if (n >= kMaxNamedDimensionStyles) {
    ShowMessage(kTooManyStylesMessage);
    return;
  }
  tb::Str255 base;
  tb::GetIndString(base, kStyleNameList, kStyleNameItem);
  // The proposed name ends in the next number: with two named styles it ends in " - 3".
  std::string name = std::string(base.Str()) + " - " + std::to_string(n + 1);
  if (!AskTextDialog(kSaveStyleTitle, kSaveStylePrompt, name,
                     [this](std::string_view typed) { return ValidateStyleName(typed, *this); }))
    return;
  // The same cut as in ValidateStyleName, so the search below finds the style whose replacement
  // was confirmed there.
  name = Cut31(name);
  std::int32_t i = editedList->FindByName(name);
  DimensionStyle style{};
  // The saved style is a copy of the current settings with just the name replaced. It overwrites a
  // style of that name or is appended, and i is its list index in both cases.
  editedList->GetAt(1, style);
  SetStr31Field(style.name, name);
  if (i < 1) {
    editedList->Append(style);
    i = editedList->GetSize();
  } else {
    editedList->SetAt(i, style);
  }
  SelectStyle(i + 5, false);
  rebuildStyleMenu = 1;
}

void TDimDialogView::DeleteStyles() {
  if (!editedList) return;
  const std::int32_t n = editedList->Count(true);
  if (n <= 0) return;
  std::vector<std::string> names;
  // Named styles occupy entries 2 to n + 1, behind the current settings.
  for (std::int32_t i = 2; i <= n + 1; ++i) {
    DimensionStyle style{};
    editedList->GetAt(i, style);
    names.push_back(StyleName(style));
  }
  // As a list index, selection 8 becomes 3. Built-in styles give 0 or less and the current
  // settings give 1, so neither matches an entry visited by the loop below.
  const std::int32_t selected = Selection() - 5;
  std::string keepSelected;
  tb::OwnedHandle block(MakeNameBlock(names));
  // m goes in as the number of names and comes back as the number kept. If the dialog is cancelled
  // or m is not smaller, the list stays unchanged.
  std::int32_t m = n;
  if (!RunListPickerDialog(kDeleteStylesTitle, block.get(), m) || m >= n) {
    rebuildStyleMenu = 1;
    return;
  }
  std::vector<std::string> remaining;
  for (std::int32_t i = 0; i < m; ++i) remaining.push_back(NameBlockEntry(block.get(), i));
  std::int32_t removed = 0;
  // Going from the end means a removal does not shift entries still to be visited. The loop stops
  // once n - m entries are gone; a selected style below that point has not moved, so its selection
  // number still holds.
  for (std::int32_t i = n + 1; i >= 2 && removed < n - m; --i) {
    DimensionStyle style{};
    editedList->GetAt(i, style);
    const std::string name = StyleName(style);
    if (!NameInList(name, remaining)) {
      if (i == selected) {
        // The deleted style's settings stay in use as the current settings.
        DimensionStyle current{};
        editedList->GetAt(1, current);
        // The name of entry 1 is put into the deleted style's record, so entry 1 takes over the
        // settings but keeps its own name.
        std::memcpy(style.name, current.name, sizeof style.name);
        editedList->SetAt(1, style);
        editedList->RemoveAt(i);
        SelectStyle(6, false);
        ShowMessage(kSelectedDeletedMessage);
      } else {
        editedList->RemoveAt(i);
      }
      ++removed;
    } else if (i == selected) {
      // Later removals at lower indexes would shift this style, so it is found again by name. If
      // entry 4 is selected (selection 9) and entry 2 is deleted, it becomes entry 3 and selection
      // 8.
      keepSelected = name;
    }
  }
  if (!keepSelected.empty()) SelectStyle(editedList->FindByName(keepSelected) + 5, false);
  rebuildStyleMenu = 1;
}

void TDimDialogView::ShowStyleMenu(bool flag) {
  if (fw::TView* popup = FindSubviewById(kStylePopup)) {
    popup->Show(flag, false);
    SetDimmedById(kStylePopup, !flag);
  }
  PrepareMenus();
}

// A built-in name is refused outright. A name already in the edited list is accepted only if the
// user confirms the replacement, which is answer 2 of the alert; other names pass without a
// question.
bool ValidateStyleName(std::string_view name, TDimDialogView& view) {
  const std::string cut = Cut31(name);
  if (BuiltInDimensionStyles && BuiltInDimensionStyles->FindByName(cut) > 0) {
    ShowMessage(kBuiltInNameMessage);
    return false;
  }
  if (view.editedList && view.editedList->FindByName(cut) > 0) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageList, kReplaceNameMessage);
    message = tb::Str255(std::string(message.Str()) + "'" + cut + "' ?");
    return AlertTwoButtonsSwapped(message) == 2;
  }
  return true;
}

bool NameInList(std::string_view name, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [name](const std::string& other) {
    // Ignores case but not accents, so names differing only in capitals count as the same.
    return tb::EqualString(other, name, false, true);
  });
}

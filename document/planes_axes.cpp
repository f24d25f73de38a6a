// Reference planes and axes of an element store: saving the working pair
// or axis under a name, deleting saved entries, the working planes' heights,
// and the axis as the views see it.
#include "document/planes_axes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/limit_plane.h"
#include "document/document_parts.h"
#include "document/draw_lists.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/planes_axes_records.h"
#include "document/text_dialogs.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"

namespace {

PlanesAxesDialogs gDialogs;

// 'STR#' 160 proposed names, 161 dialog texts, 162 messages.
constexpr std::int16_t kSpaceStringsId = 160;
constexpr std::int16_t kPlanesNameItem = 8;
constexpr std::int16_t kAxisNameItem = 9;
constexpr std::int16_t kDialogStringsId = 161;
// Item 1 of 'STR#' 164: the list picker's title for plane pairs and axes.
constexpr std::int16_t kPlanesAxesPickerTitle = 1;
constexpr std::int16_t kReplaceMessage = 13;
constexpr std::int16_t kBuiltInNameMessage = 45;
constexpr std::int16_t kPlanesLimitMessage = 46;
constexpr std::int16_t kCurrentPlanesDeletedMessage = 47;
constexpr std::int16_t kCurrentAxisDeletedMessage = 61;
constexpr std::int16_t kAxesLimitMessage = 62;
constexpr std::int16_t kWorkingEntry = 2;
constexpr std::int16_t kRevolutionMode = 2;
constexpr std::int16_t kExtrusionMode = 1;

std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

std::string Cut31(const std::string& name) { return name.substr(0, 31); }

// The name check of both save dialogs, on the list the dialog saves into:
// new names are accepted, the built-in entries' names refused, a saved
// entry's name accepted when the user chooses to replace it.
template <class List>
bool AcceptName(const List& list, const std::string& typed) {
  const fw::ArrayIndex found = list.FindByName(Cut31(typed));
  if (found == 0) return true;
  if (found <= kWorkingEntry) {
    AlertErrorFromList(kBuiltInNameMessage);
    return false;
  }
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, kReplaceMessage);
  message.Assign(message.Str() + "'" + Cut31(typed) + "' ?");
  return AlertTwoButtons(message) == 2;
}

// Asks for a name for a new entry of the list; empty when cancelled or
// refused.
template <class List>
std::string AskForName(const List& list, std::int16_t titleItem, std::int16_t proposedItem) {
  std::string name =
      StringItem(kSpaceStringsId, proposedItem) + " - " + std::to_string(list.CountUser(true) + 1);
  auto check = [&list](const std::string& typed) { return AcceptName(list, typed); };
  const bool confirmed =
      gDialogs.askName
          ? gDialogs.askName(StringItem(kDialogStringsId, titleItem),
                             StringItem(kDialogStringsId, std::int16_t(titleItem + 1)), name, check)
          : AskTextDialog(titleItem, std::int16_t(titleItem + 1), name,
                          [&check](std::string_view typed) { return check(std::string(typed)); });
  if (!confirmed) return {};
  name = Cut31(name);
  // A built-in entry is never replaced, whatever the dialog answered.
  const fw::ArrayIndex found = list.FindByName(name);
  if (name.empty() || (found >= 1 && found <= kWorkingEntry)) return {};
  return name;
}

// The saved names (entries 3 on) after the picker; false when the user
// cancelled or removed nothing.
template <class List>
bool PickRemainingNames(const List& list, std::vector<std::string>& remaining) {
  remaining.clear();
  for (fw::ArrayIndex i = kWorkingEntry + 1; i <= list.GetSize(); ++i)
    remaining.push_back(list.At(i)->name.Str());
  const std::size_t before = remaining.size();
  if (gDialogs.pickNames) {
    if (!gDialogs.pickNames(remaining)) return false;
  } else {
    // The document's list picker, titled with item 1 of its list.
    tb::Handle block = MakeNameBlock(remaining);
    if (!block && !remaining.empty()) return false;
    std::int32_t count = std::int32_t(remaining.size());
    const bool confirmed = RunListPickerDialog(kPlanesAxesPickerTitle, block, count);
    if (confirmed) {
      remaining.clear();
      for (std::int32_t i = 0; i < count; ++i) remaining.push_back(NameBlockEntry(block, i));
    }
    if (block) tb::DisposeHandle(block);
    if (!confirmed) return false;
  }
  return remaining.size() < before;
}

bool Remains(const std::vector<std::string>& names, const tb::Str31& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return tb::EqualIgnoringCase(std::string_view(n).substr(0, 31), name.View());
  });
}

void MarkPlanesMenu() { DocumentRefreshMarks().planesMenu = true; }

// Puts a saved entry into its list: a new name goes last, a saved name is
// replaced in place. `current` is cleared when it was the replaced entry,
// whose data the store still pointed at, so that it is selected afresh.
// Answers the entry's index.
template <class List, class Entry>
fw::ArrayIndex PutNamedEntry(List& list, Entry* entry, const std::string& name,
                             std::int16_t& current) {
  fw::ArrayIndex index = list.FindByName(name);
  if (index == 0) {
    list.InsertLast(entry);
    return list.GetSize();
  }
  Entry* old = list.At(index);
  list.AtPut(index, entry);
  old->Free();
  if (index == fw::ArrayIndex(current)) current = 0;
  return index;
}

// Lets the user keep some of the saved entries and deletes the others, last
// first. A deleted current entry hands its data to the working entry
// (`takeOver`), which becomes current, with the alert `deletedMessage`.
// Answers the name of the current entry when it was kept ("" otherwise):
// its index may have moved.
template <class List, class TakeOver>
std::string DeleteUnkeptEntries(List& list, std::int16_t& current, std::int16_t deletedMessage,
                                TakeOver takeOver) {
  std::vector<std::string> remaining;
  if (!PickRemainingNames(list, remaining)) return {};
  std::int32_t due = list.CountUser(true) - std::int32_t(remaining.size());
  std::string keptCurrent;
  for (fw::ArrayIndex i = list.GetSize(); i > kWorkingEntry && due > 0; --i) {
    auto* entry = list.At(i);
    const bool isCurrent = i == fw::ArrayIndex(current);
    if (Remains(remaining, entry->name)) {
      if (isCurrent) keptCurrent = entry->name.Str();
      continue;
    }
    if (isCurrent) {
      takeOver(*list.At(kWorkingEntry), *entry);
      current = kWorkingEntry;
    }
    list.AtDelete(i);
    entry->Free();
    --due;
    if (isCurrent) AlertErrorFromList(deletedMessage);
  }
  return keptCurrent;
}

}  // namespace

PlanesAxesDialogs SetPlanesAxesDialogs(PlanesAxesDialogs dialogs) {
  return std::exchange(gDialogs, std::move(dialogs));
}

void TLayerHandler::SetPlaneHeight(std::int16_t which, double height) {
  if (currentPlanes != kWorkingEntry) SelectPlanes(kWorkingEntry);
  TLimitPlane* plane = which == 0 ? firstPlane : which == 1 ? secondPlane : nullptr;
  if (plane) SetHorizontalPlane(*plane, height);
}

bool TLayerHandler::DefinePlaneBy3Points(std::int16_t which, const Coord3& p1, const Coord3& p2,
                                         const Coord3& p3) {
  if (currentPlanes != kWorkingEntry) SelectPlanes(kWorkingEntry);
  TLimitPlane* plane = which == 0 ? firstPlane : which == 1 ? secondPlane : nullptr;
  if (!plane) return false;
  PlaneRecord record;
  const bool defined = PlaneFromThreePoints(record, p1, p2, p3);
  if (!defined) record.c = record.d = 0;
  plane->SetRecord(record);
  return defined;
}

void TLayerHandler::SavePlanesAs() {
  if (!planes) return;
  if (planes->CountUser(true) >= kMaxSavedPlanesOrAxes) {
    AlertErrorFromList(kPlanesLimitMessage);
    return;
  }
  const std::string name = AskForName(*planes, 1, kPlanesNameItem);
  if (name.empty()) return;
  auto* entry = new TPlanes();
  entry->first = new TLimitPlane(*firstPlane);
  entry->second = new TLimitPlane(*secondPlane);
  entry->name.Assign(name);
  const fw::ArrayIndex index = PutNamedEntry(*planes, entry, name, currentPlanes);
  SelectPlanes(static_cast<std::int16_t>(index));
  MarkPlanesMenu();
}

void TLayerHandler::SaveAxisAs() {
  if (!axes) return;
  if (axes->CountUser(true) >= kMaxSavedPlanesOrAxes) {
    AlertErrorFromList(kAxesLimitMessage);
    return;
  }
  const std::string name = AskForName(*axes, 20, kAxisNameItem);
  if (name.empty()) return;
  const double data[2] = {viewBlock.axisData[0], viewBlock.axisData[1]};
  auto* entry = new TAxis(data, viewBlock.axisKind, name);
  const fw::ArrayIndex index = PutNamedEntry(*axes, entry, name, currentAxis);
  SelectAxis(static_cast<std::int16_t>(index));
  MarkPlanesMenu();
}

void TLayerHandler::DeletePlanes() {
  if (!planes || planes->CountUser(true) <= 0) return;
  const std::string keptCurrent =
      DeleteUnkeptEntries(*planes, currentPlanes, kCurrentPlanesDeletedMessage,
                          [this](TPlanes& working, TPlanes& gone) {
                            // The working pair takes over the deleted pair's planes.
                            working.first->SetRecord(gone.first->Record());
                            working.second->SetRecord(gone.second->Record());
                            firstPlane = working.first;
                            secondPlane = working.second;
                          });
  if (!keptCurrent.empty()) {
    const fw::ArrayIndex now = planes->FindByName(keptCurrent);
    if (now != 0 && now != fw::ArrayIndex(currentPlanes)) {
      TPlanes* entry = planes->At(now);
      currentPlanes = static_cast<std::int16_t>(now);
      firstPlane = entry->first;
      secondPlane = entry->second;
    }
  }
  MarkPlanesMenu();
}

void TLayerHandler::DeleteAxes() {
  if (!axes || axes->CountUser(true) <= 0) return;
  const std::string keptCurrent = DeleteUnkeptEntries(
      *axes, currentAxis, kCurrentAxisDeletedMessage, [this](TAxis& working, TAxis& gone) {
        working.data[0] = gone.data[0];
        working.data[1] = gone.data[1];
        working.kind = gone.kind;
        viewBlock.axisData[0] = working.data[0];
        viewBlock.axisData[1] = working.data[1];
        viewBlock.axisKind = working.kind;
      });
  if (!keptCurrent.empty()) {
    // Indices have shifted: the same entry is current under its new number.
    const fw::ArrayIndex now = axes->FindByName(keptCurrent);
    if (now != 0) currentAxis = static_cast<std::int16_t>(now);
  }
  MarkPlanesMenu();
}

void TLayerHandler::AxisPositionInView(double& first, double& second, bool& crossing) const {
  const std::int16_t k = ViewIndex();
  const std::int16_t a = viewBlock.axisKind;
  const double data0 = viewBlock.axisData[0];
  const double data1 = viewBlock.axisData[1];
  crossing = (k >= 5 && k <= 6) ? (a == 3 || a == 4) : (a == 5 || a == 6);
  if (k == 5 || k == 6 || ((k == 3 || k == 4) && crossing)) {
    first = data1;
    second = data0;
  } else {
    first = data0;
    second = data1;
  }
}

void TLayerHandler::ViewPointTo3D(const RealPair& p, Coord3& out, std::int16_t which) const {
  const std::int16_t k = ViewIndex();
  const std::int16_t mode = toolHandler ? toolHandler->mode3D : 0;
  double depth = 0;
  if (mode == kExtrusionMode && firstPlane && secondPlane) {
    double h1 = PlaneHeightAt(p.second, p.first, firstPlane->Record());
    double h2 = PlaneHeightAt(p.second, p.first, secondPlane->Record());
    const bool highFirst = k == 1 || k == 4 || k == 6;
    if (highFirst ? h1 < h2 : h1 > h2) std::swap(h1, h2);
    depth = which == 1 ? h1 : which == 2 ? h2 : 0;
  } else if (mode == kRevolutionMode) {
    double second = 0;
    bool crossing = false;
    AxisPositionInView(depth, second, crossing);
  }
  PlanePointTo3D(p.first, p.second, out, k, depth);
}

void TLayerHandler::AxisLineInView(const RealRect& area, RealPair& from, RealPair& to) const {
  double depth = 0, c = 0;
  bool radialIsFirst = false;
  AxisPositionInView(depth, c, radialIsFirst);
  from = radialIsFirst ? RealPair{c, area.minSecond} : RealPair{area.minFirst, c};
  to = radialIsFirst ? RealPair{c, area.maxSecond} : RealPair{area.maxFirst, c};
}

void TLayerHandler::DrawAxisLine() {
  if (!toolHandler || toolHandler->mode3D != kRevolutionMode || !layout) return;
  tb::CGrafPtr port = tb::GetQDPort();
  if (OutputModeFlag || PictureRecordingFlag || (port && port->picSave)) return;
  RealPair a, b;
  AxisLineInView(WorldClipRect(), a, b);
  const tb::Point from = layout->LayOutWorldToScreenPoint(a);
  const tb::Point to = layout->LayOutWorldToScreenPoint(b);
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  tb::PenPat(&tb::qd.gray);
  tb::MoveTo(from.h, from.v);
  tb::LineTo(to.h, to.v);
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
  tb::PenPat(&tb::qd.black);
}

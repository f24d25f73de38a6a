// The layer-universe commands of a drawing document: a universe made from
// two view angles (the working universe), saving it under a name, deleting
// saved universes; and two helpers that live beside them: the zoom that
// fits a rectangle, and the check of the element lists before saving and
// after reading.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/number_text.h"
#include "core/real_rects.h"
#include "core/view_transform.h"
#include "document/document_commands.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/text_dialogs.h"
#include "document/universes.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int16_t kMainUniverse = 1;
constexpr std::int16_t kWorkingUniverse = 2;
constexpr std::int16_t kFirstUserUniverse = 3;

// 'STR#' 160: the proposed name of a saved universe.
constexpr std::int16_t kSpaceStringsId = 160;
constexpr std::int16_t kUniverseNameItem = 24;
// 'STR#' 161: title and prompt of the save dialog; 'STR#' 164: the title
// of the list picker.
constexpr std::int16_t kSaveTitleItem = 5;
constexpr std::int16_t kSavePromptItem = 6;
constexpr std::int16_t kDeletePickerTitle = 3;
// 'STR#' 162 messages.
constexpr std::int16_t kContinueMessage = 5;
constexpr std::int16_t kReplaceMessage = 13;
constexpr std::int16_t kFixedNameMessage = 45;
constexpr std::int16_t kDiscardWorkingMessage = 65;
constexpr std::int16_t kUniverseLimitMessage = 66;
constexpr std::int16_t kCurrentDeletedMessage = 67;
constexpr std::int16_t kElementsRemainMessage = 68;

// The dialog of the two view angles.
constexpr std::int16_t kAnglesDialog = 2874;
constexpr fw::IDType kContainerId = fw::MakeID("VW01");
constexpr fw::IDType kFirstAngleItem = fw::MakeID("Alfa");
constexpr fw::IDType kSecondAngleItem = fw::MakeID("Beta");
// The degree sign of Mac Roman.
constexpr char kDegreeSign = '\xA1';

std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

std::string Cut31(std::string_view name) { return std::string(name.substr(0, 31)); }

bool HasAllSpaces(const LayerUniverseRecord& record) {
  for (int n = 1; n <= kSpaceCount; ++n)
    if (!UniverseSpace(record, n)) return false;
  return true;
}

bool ShowsSpacesOf(const TMainDocument& document, const LayerUniverseRecord& record) {
  for (int n = 1; n <= kSpaceCount; ++n) {
    const TLayerHandler* space = UniverseSpace(record, n);
    for (const TLayerHandler* live : document.spaces)
      if (space && space == live) return true;
  }
  return false;
}

// Frees the record's spaces and lists. When the document shows them it is
// first given the main universe again, so that it never keeps freed spaces.
void FreeUniverseContent(TMainDocument& document, LayerUniverseRecord& record) {
  if (ShowsSpacesOf(document, record) && document.universes) {
    LayerUniverseRecord main;
    GetLayerUniverse(*document.universes, kMainUniverse, main);
    InstallUniverseParts(document, main);
    InstallViewTransform(main.view);
    document.currentUniverse = kMainUniverse;
  }
  ReleaseUniverseSpaces(record, true);
  ReleaseUniverseLists(record);
}

std::string FormatDegrees(const TLayOut* layout, double degrees) {
  tb::Str255 text;
  FormatRealTextTrim(degrees, 1, layout ? layout->decimals : 2, text);
  return text.Str() + ' ' + kDegreeSign;
}

double ReadDegrees(fw::TView* container, fw::IDType item) {
  auto* field = dynamic_cast<fw::TEditText*>(container->FindSubviewById(item));
  if (!field) return 0;
  return ParseRealText(tb::Str255(field->GetText()));
}

void ShowDegrees(fw::TView* container, fw::IDType item, const std::string& text) {
  if (auto* field = dynamic_cast<fw::TEditText*>(container->FindSubviewById(item)))
    field->SetText(text, false);
}

}  // namespace

// ---- Working universe ------------------------------------------------------------

void RunUniverseAnglesDialog(TMainDocument& document) {
  ViewTransformRecord installed;
  FetchViewTransform(installed);
  const double angle1 = RadiansToDegrees(installed.angle1);
  const double angle2 = RadiansToDegrees(installed.angle2);

  fw::DialogScope scope{nullptr, fw::GetCurrentTarget()};
  scope.window = fw::MakeDialogWindow(kAnglesDialog);
  fw::TView* container = scope.window->FindSubviewById(kContainerId);
  if (!container) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2874");
  ShowDegrees(container, kFirstAngleItem, FormatDegrees(document.layout, angle1));
  ShowDegrees(container, kSecondAngleItem, FormatDegrees(document.layout, angle2));
  if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return;
  const double a1 = DegreesToRadians(ReadDegrees(container, kFirstAngleItem));
  const double a2 = DegreesToRadians(ReadDegrees(container, kSecondAngleItem));
  ReplaceWorkingUniverse(document, a1, a2);
}

void ReplaceWorkingUniverse(TMainDocument& document, double angle1, double angle2) {
  TLayersUniverseList* list = document.universes;
  if (!list || UniverseCount(*list, false) < kWorkingUniverse) return;
  if (!ConfirmDiscardWorkingUniverse(document)) {
    RedrawDrawingWindows(document);
    return;
  }
  LayerUniverseRecord working;
  GetLayerUniverse(*list, kWorkingUniverse, working);
  // Whatever the working universe still holds goes first.
  if (working.ownsSpaces || UniverseSpace(working, 1)) FreeUniverseContent(document, working);
  ReleaseUniverseLists(working);
  CreateUniverseSpaces(working, document);
  NewOriginList(working);
  NewSnapshotList(working);
  const Coord3 origin{};
  SetViewTransformFromAngles(working.view, &origin, angle1, angle2);
  ReplaceUniverseAt(*list, kWorkingUniverse, working);
  SwitchLayerUniverse(document, kWorkingUniverse, true, true);
}

void CreateLayerUniverse(TMainDocument& document, double angle1, double angle2) {
  TLayersUniverseList* list = document.universes;
  if (!list || UniverseCount(*list, false) < kWorkingUniverse) return;
  const std::int32_t users = UniverseCount(*list, true);
  if (users > kMaxUserUniverses - 1) {
    AlertErrorFromList(kUniverseLimitMessage);
    return;
  }
  if (!ConfirmDiscardWorkingUniverse(document)) {
    RedrawDrawingWindows(document);
    return;
  }
  // The name the save dialog would propose, made unique by its number.
  std::string name;
  for (std::int32_t n = users + 1;; ++n) {
    name = Cut31(StringItem(kSpaceStringsId, kUniverseNameItem) + " - " + std::to_string(n));
    if (FindUniverseByExactName(*list, name) == 0) break;
  }
  LayerUniverseRecord fresh;
  LayerUniverseRecordInit(fresh);
  SetUniverseName(fresh, name);
  CreateUniverseSpaces(fresh, document);
  NewOriginList(fresh);
  NewSnapshotList(fresh);
  const Coord3 origin{};
  SetViewTransformFromAngles(fresh.view, &origin, angle1, angle2);
  AppendUniverse(*list, fresh);
  SwitchLayerUniverse(document, static_cast<std::int16_t>(UniverseCount(*list, false)), true, true);
  document.universeMenuStale = true;
}

bool ConfirmDiscardWorkingUniverse(TMainDocument& document) {
  if (document.currentUniverse != kWorkingUniverse || !document.universes) return true;
  LayerUniverseRecord working;
  GetLayerUniverse(*document.universes, kWorkingUniverse, working);
  if (UniverseHas2DElements(working)) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageListId, kDiscardWorkingMessage);
    if (AlertTwoButtonsSwapped(message) != 2) return false;
  }
  FreeUniverseContent(document, working);
  ReplaceUniverseAt(*document.universes, kWorkingUniverse, working);
  return true;
}

// ---- Saving and deleting -----------------------------------------------------------

bool ValidateUniverseName(std::string_view name, TMainDocument& document) {
  if (!document.universes) return false;
  const std::string cut = Cut31(name);
  const std::int32_t found = FindUniverseByExactName(*document.universes, cut);
  if (found == 0) return true;
  if (found < kFirstUserUniverse) {
    AlertErrorFromList(kFixedNameMessage);
    return false;
  }
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, kReplaceMessage);
  message.Assign(message.Str() + "'" + cut + "' ?");
  return AlertTwoButtonsSwapped(message) == 2;
}

void RunSaveUniverseDialog(TMainDocument& document) {
  TLayersUniverseList* list = document.universes;
  if (!list || UniverseCount(*list, false) < kWorkingUniverse) return;
  const std::int32_t users = UniverseCount(*list, true);
  if (users > kMaxUserUniverses - 1) {
    AlertErrorFromList(kUniverseLimitMessage);
    return;
  }
  LayerUniverseRecord working;
  GetLayerUniverse(*list, kWorkingUniverse, working);
  // An empty working universe has nothing to keep.
  if (!HasAllSpaces(working)) return;

  std::string name =
      StringItem(kSpaceStringsId, kUniverseNameItem) + " - " + std::to_string(users + 1);
  auto validate = [&document](std::string_view typed) {
    return ValidateUniverseName(typed, document);
  };
  if (!AskTextDialog(kSaveTitleItem, kSavePromptItem, name, validate)) return;
  name = Cut31(name);
  if (name.empty()) return;

  std::int32_t index = FindUniverseByExactName(*list, name);
  if (index != 0 && index < kFirstUserUniverse) return;  // the fixed ones are never replaced
  if (index == 0) {
    LayerUniverseRecord fresh;
    LayerUniverseRecordInit(fresh);
    AppendUniverse(*list, fresh);
    index = UniverseCount(*list, false);
  } else {
    LayerUniverseRecord replaced;
    GetLayerUniverse(*list, index, replaced);
    FreeUniverseContent(document, replaced);
  }

  LayerUniverseRecord saved = working;
  SetUniverseName(saved, name);
  ReplaceUniverseAt(*list, index, saved);
  // The working universe lets go of what the saved one now holds.
  LayerUniverseRecord emptied;
  LayerUniverseRecordInit(emptied);
  SetUniverseName(emptied, UniverseName(working));
  ReplaceUniverseAt(*list, kWorkingUniverse, emptied);

  SwitchLayerUniverse(document, std::int16_t(index), false, true);
  document.universeMenuStale = true;
}

void RunDeleteUniversesDialog(TMainDocument& document) {
  TLayersUniverseList* list = document.universes;
  if (!list) return;
  const std::int32_t users = UniverseCount(*list, true);
  if (users <= 0) return;

  std::vector<std::string> names;
  LayerUniverseRecord record;
  for (std::int32_t u = kFirstUserUniverse; u <= UniverseCount(*list, false); ++u) {
    GetLayerUniverse(*list, u, record);
    names.emplace_back(UniverseName(record));
  }
  tb::Handle block = MakeNameBlock(names);
  struct BlockOwner {
    tb::Handle& h;
    ~BlockOwner() { tb::DisposeHandle(h); }
  } owner{block};
  std::int32_t kept = users;
  if (!RunListPickerDialog(kDeletePickerTitle, block, kept) || kept >= users) return;

  std::int32_t due = users - kept;
  std::string currentName;
  for (std::int32_t u = UniverseCount(*list, false); u >= kFirstUserUniverse && due > 0; --u) {
    GetLayerUniverse(*list, u, record);
    const std::string name(UniverseName(record));
    if (NameInList(name, block, kept)) {
      if (u == document.currentUniverse) currentName = name;
      continue;
    }
    if (u == document.currentUniverse) {
      // Its content is kept as the working universe, which becomes current.
      LayerUniverseRecord working;
      GetLayerUniverse(*list, kWorkingUniverse, working);
      const std::string workingName(UniverseName(working));
      if (HasAllSpaces(working) && !ShowsSpacesOf(document, working)) {
        ReleaseUniverseSpaces(working, true);
      }
      ReleaseUniverseLists(working);
      LayerUniverseRecord moved = record;
      SetUniverseName(moved, workingName);
      ReplaceUniverseAt(*list, kWorkingUniverse, moved);
      SwitchLayerUniverse(document, kWorkingUniverse, true, true);
      AlertErrorFromList(kCurrentDeletedMessage);
      DeleteUniverseAt(*list, u);
      --due;
      continue;
    }
    if (UniverseHas2DElements(record)) {
      tb::Str255 message;
      tb::GetIndString(message, kMessageListId, kElementsRemainMessage);
      message.Assign(message.Str() + "'" + name + "'. " +
                     StringItem(kMessageListId, kContinueMessage));
      if (AlertTwoButtonsSwapped(message) == 1) break;  // this one and the rest stay
    }
    ReleaseUniverseSpaces(record, true);
    ReleaseUniverseLists(record);
    DeleteUniverseAt(*list, u);
    --due;
  }
  if (!currentName.empty()) {
    const std::int32_t now = FindUniverseByExactName(*list, currentName);
    if (now != 0) {
      document.currentUniverse = std::int16_t(now);
      SwitchLayerUniverse(document, std::int16_t(now), true, true);
    }
  }
  document.universeMenuStale = true;
}

bool NameInList(std::string_view name, tb::Handle names, std::int32_t count) {
  if (!names) return false;
  const std::int32_t entries =
      std::min<std::int32_t>(count, tb::GetHandleSize(names) / kNameEntrySize);
  const std::string_view cut = name.substr(0, 31);
  for (std::int32_t i = 0; i < entries; ++i)
    if (NameBlockEntry(names, i) == cut) return true;
  return false;
}

// ---- Fit zoom --------------------------------------------------------------------

double FitZoomForRect(TMainDocument& document, const RealRect& world, bool useGivenSize,
                      std::int32_t sizeInPixels) {
  TLayOut* layout = document.layout;
  if (!layout) return 1.0;
  const double w = world.maxSecond - world.minSecond;
  const double h = world.maxFirst - world.minFirst;
  double height = 0, width = 0;
  if (useGivenSize) {
    height = static_cast<std::int16_t>(static_cast<std::uint32_t>(sizeInPixels) >> 16);
    width = static_cast<std::int16_t>(sizeInPixels & 0xFFFF);
  } else if (TLayOutView* view = layout->view) {
    // The part of the view that shows: the frame that holds the view also
    // holds its scroll bars, and a fit into it would put the drawing's edges
    // under them.
    const tb::Rect shown = view->ViewBoundsInWindow();
    tb::Point size{static_cast<std::int16_t>(shown.bottom - shown.top),
                   static_cast<std::int16_t>(shown.right - shown.left)};
    if (size.v <= 0 || size.h <= 0)
      size = view->HasSuperView() ? view->SuperViewSize() : view->ViewSize();
    height = size.v - 15;
    width = size.h - 15;
  }
  const double W = layout->LayOutScreenToWorldLength(width);
  const double H = layout->LayOutScreenToWorldLength(height);
  layout->LayOutCentreOnPlanePoint({world.minFirst + h / 2, world.minSecond + w / 2});
  // Without room to show anything the zoom stays.
  if (!(W > 0) || !(H > 0)) return layout->viewScale;
  const double byHeight = h / H;
  const double byWidth = w / W;
  return (byHeight > byWidth ? byHeight : byWidth) * layout->viewScale;
}

std::int32_t FitZoomForCurrentSpace(TMainDocument& document) {
  TLayOut* layout = document.layout;
  if (!layout) return 1;
  RealRect extent;
  if (document.currentSpace) document.currentSpace->BoundsOfVisible(extent);
  const double zoom = RunningBoundsEmpty() || !document.currentSpace
                          ? layout->viewScale
                          : FitZoomForRect(document, RunningBounds(), false, 0);
  // A 32-bit whole number: at least 1, at most the largest it holds. The
  // zoom is rounded up (a larger zoom shows the drawing smaller), so that the
  // whole extent shows within the margin the fit leaves.
  const double rounded = std::ceil(zoom - 1e-9);
  if (!(rounded >= 1.0)) return 1;
  if (rounded >= double(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

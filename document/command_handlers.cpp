// The small handlers of the document's command switch: text attributes,
// the user zoom list, which element list shows, grid presets, the
// limit-plane spaces, the 3D construction switches, the drawing order,
// vertex editing, publishing the selection, the paste-kind and grid
// dialogs, the 3D display's projection and the export settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/number_text.h"
#include "document/command_hooks.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "document/text_dialogs.h"
#include "document/text_style_palette.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/modal_runner.h"

namespace {

constexpr std::int16_t kMessageList = 162;
// Items 12 and 13 of 'STR#' 161: the title and prompt of the add-zoom dialog.
constexpr std::int16_t kZoomTitleItem = 12;
constexpr std::int16_t kZoomPromptItem = 13;
constexpr std::int16_t kNoticeDialog = 1000;
constexpr std::int16_t kPasteKindDialog = 1004;
constexpr std::int16_t kGridDialog = 2008;
constexpr std::int16_t kPublisherToolCommand = 550;
constexpr std::int16_t kPastePlacingCommand = 207;

bool HasWorkView(TMainDocument& d) {
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  return hooks && hooks->HasCurrentWorkView(d);
}

void RedrawWorkView(TMainDocument& d) {
  if (HasWorkView(d)) GetDocumentCommandHooks()->RedrawWorkView(d);
}

bool TextEditorActive(TMainDocument& d) {
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  return hooks && hooks->HasCurrentWorkView(d) && hooks->TextEditorActive(d);
}

bool SelectTool(TMainDocument& d, std::int16_t command, std::int16_t mode) {
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  return hooks && d.toolHandler && hooks->SelectToolById(*d.toolHandler, command, mode);
}

void Message(std::int16_t item, tb::Str255& out) { tb::GetIndString(out, kMessageList, item); }

// The sizes the text menu's size items name, by command (400 to 415): the
// command itself says which size was chosen.
constexpr float kPopupSizes[16] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

// The style byte of the style pop-up's item: none for the first item, else
// one face bit (bold, italic, underline, outline, shadow, condense, extend).
std::uint8_t StyleOfItem(std::int16_t item) {
  return item <= 1 || item > 8 ? 0 : static_cast<std::uint8_t>(1u << (item - 2));
}

// The style of new text after a style command: plain clears every face,
// each other style turns its one face on or off, as it does for the
// selected texts and an open text.
std::uint8_t StyleAfterCommand(std::uint8_t style, std::int16_t command) {
  const std::uint8_t face = StyleOfItem(static_cast<std::int16_t>(command - 369));
  return face == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(style ^ face);
}

}  // namespace

// ---- Text attribute commands ----------------------------------------------------------

void TextAttributeCommand(TMainDocument& document, std::int16_t command, bool selected) {
  TToolHandler* tools = document.toolHandler;
  TLayerHandler* space = document.currentSpace;
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  const bool editor = TextEditorActive(document);
  std::int16_t kind = 0;
  double v = 0;
  std::uint8_t editorStyle = 0;
  if (command >= 400 && command <= 415) {
    kind = 27;
    // The size the text style palette's size pop-up shows; the command's
    // own size of the pop-up's list without the palette.
    v = PaletteTextSize(static_cast<std::int16_t>(kPopupSizes[command - 400]));
  } else if (command >= 370 && command <= 377) {
    // Plain, then the seven faces in the order of their bits; 378 names
    // no face and changes nothing.
    kind = 29;
    v = command - 370;
    // The style pop-up's items follow the commands: 370 is its first.
    editorStyle = StyleOfItem(static_cast<std::int16_t>(command - 369));
  } else if (command == 850) {
    kind = 28;
    // The font chosen in the attribute bar's font pop-up; without the bar
    // the font of new text stands.
    std::int16_t font = tools ? tools->textFont : 1;
    if (AttributeBarQueries* bar = GetAttributeBarQueries()) bar->ChosenFont(font);
    v = font;
  } else if (command >= 380 && command <= 382) {
    kind = 30;
    v = command == 380 ? 0 : command == 381 ? 1 : -1;
  } else {
    return;
  }
  if (space && (!tools || tools->textEditBusy == 0)) {
    TransformRecord record;
    record.code = kind;
    record.parameter = v;
    if (space->undo) space->undo->Begin(space);
    space->ForEachSelectedWithUndo(record, true);
  }
  if (editor && hooks) {
    switch (kind) {
      case 27: {
        const double factor = document.layout ? document.layout->LayOutZoomFactor() : 1.0;
        hooks->RestyleTextEditor(document, 4, static_cast<std::int32_t>(std::trunc(v * factor)));
        break;
      }
      case 29:
        hooks->RestyleTextEditor(document, editorStyle != 0 ? 34 : 2, editorStyle);
        break;
      case 28:
        hooks->RestyleTextEditor(document, 1, static_cast<std::int32_t>(v));
        break;
      default:
        hooks->SetTextEditorJustification(document, static_cast<std::int16_t>(v));
        break;
    }
  }
  if (!selected && tools) {
    switch (kind) {
      case 27:
        tools->textSize = static_cast<float>(v);
        break;
      case 29:
        tools->textStyle = StyleAfterCommand(tools->textStyle, command);
        break;
      case 28:
        tools->textFont = static_cast<std::int16_t>(v);
        break;
      default:
        tools->textJustification = static_cast<std::int16_t>(v);
        break;
    }
  }
  // The style pop-up shows the new style; the redraw is counted with the
  // palettes.
  if (kind == 29) {
    ++DocumentRefreshMarks().palettes;
    if (AttributeBarQueries* bar = GetAttributeBarQueries()) bar->RedrawStyle();
  }
}

namespace {
AttributeBarQueries* gAttributeBarQueries = nullptr;
}  // namespace

AttributeBarQueries* SetAttributeBarQueries(AttributeBarQueries* queries) {
  AttributeBarQueries* previous = gAttributeBarQueries;
  gAttributeBarQueries = queries;
  return previous;
}

AttributeBarQueries* GetAttributeBarQueries() { return gAttributeBarQueries; }

// ---- The user zoom list ----------------------------------------------------------------

namespace {

// A typed zoom value as the list keeps it; false for bad or empty text.
bool ReadZoomValue(std::string_view text, TLayOut& layout, double& out) {
  if (text.find_first_not_of(" \t") == std::string_view::npos) return false;
  const std::string typed(text);
  char* end = nullptr;
  const double value = std::strtod(typed.c_str(), &end);
  if (end == typed.c_str() ||
      std::string_view(end).find_first_not_of(" \t") != std::string_view::npos)
    return false;
  if (!std::isfinite(value) || value <= 0) return false;
  out = RoundToDecimals(layout.ToDisplayUnits(value), 17);
  return true;
}

}  // namespace

bool CheckZoomValueText(std::string_view text, TLayOut& layout) {
  double value = 0;
  tb::Str255 message;
  if (!ReadZoomValue(text, layout, value)) {
    Message(96, message);
    AlertOk(message);
    return false;
  }
  const bool inSteps = layout.zoomSteps && layout.zoomSteps->IndexOfZoom(value) != 0;
  const bool inUser = layout.zoomMemories && layout.zoomMemories->IndexOfZoom(value) != 0;
  if (inSteps || inUser) {
    Message(37, message);
    AlertOk(message);
    return false;
  }
  return true;
}

namespace {
NewZoomDialogRunner gNewZoomRunner = nullptr;
}  // namespace

NewZoomDialogRunner SetNewZoomDialogRunner(NewZoomDialogRunner runner) {
  return std::exchange(gNewZoomRunner, runner);
}

void AddZoomValue(TMainDocument& document) {
  TLayOut* layout = document.layout;
  if (!layout || !layout->zoomMemories) return;
  const double shown = layout->FromDisplayUnits(layout->viewScale);
  double value = 0;
  if (gNewZoomRunner) {
    if (!gNewZoomRunner(*layout, shown, value)) return;
  } else {
    tb::Str255 text;
    FormatRealTextTrim(shown, 1, layout->DecimalsForScaleValue(shown, true), text);
    std::string answer(text.View());
    // The check refuses an empty text with its own message.
    if (!AskTextDialog(
            kZoomTitleItem, kZoomPromptItem, answer,
            [layout](std::string_view typed) { return CheckZoomValueText(typed, *layout); },
            /*allowEmpty=*/true))
      return;
    if (!ReadZoomValue(answer, *layout, value)) return;
  }
  layout->zoomMemories->InsertReal(value);
  ZoomMenuStale() = true;
  if (value != layout->viewScale) {
    const fw::ArrayIndex k = layout->zoomMemories->IndexOfZoom(value);
    if (k != 0) ZoomCommand(document, static_cast<std::int16_t>(15499 + k));
  }
}

void RemoveZoomValue(TMainDocument& document) {
  TLayOut* layout = document.layout;
  if (!layout || !layout->zoomMemories) return;
  tb::Str255 message;
  Message(15, message);
  if (AlertTwoButtons(message) != 2) return;
  const fw::ArrayIndex k = layout->zoomMemories->IndexOfZoom(layout->viewScale);
  if (k != 0) layout->zoomMemories->RemoveAt(k);
  ZoomMenuStale() = true;
}

// ---- The other element list ------------------------------------------------------------

bool& OtherListNoticeFlag() {
  static bool flag = true;
  return flag;
}

void ApplyListRolesForMode(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  if (!space || !space->list2D || !space->list3D) return;
  const DisplayStateBlock& s = document.displayState;
  TLayerG* own = nullptr;
  TLayerG* other = nullptr;
  if (s.documentMode == 1) {
    own = space->list2D;
    other = space->list3D;
  } else if (s.documentMode == 2) {
    own = space->list3D;
    other = space->list2D;
  } else {
    return;
  }
  own->active = 1;
  own->readOnly = 0;
  other->active = s.otherListShown;
  other->readOnly = s.otherListReadOnly;
}

void ShowOtherListNotice(TMainDocument&) {
  if (OtherListNoticeFlag()) {
    fw::DialogScope scope{fw::MakeDialogWindow(kNoticeDialog), fw::GetCurrentTarget()};
    auto* box = dynamic_cast<fw::TCheckBox*>(scope.window->FindSubviewById(fw::MakeID("DiAg")));
    if (box) box->SetState(false, false);
    RunModalDialogView(scope.window);
    OtherListNoticeFlag() = !(box && box->IsOn());
  }
  // The other list shows in one colour, so that it stands apart.
  if (!gSingleColourDisplayEnabled) gSingleColourDisplayEnabled = true;
}

void SetOtherListDisplay(TMainDocument& document, std::int16_t n) {
  TLayerHandler* space = document.currentSpace;
  UpdateArea area;
  UpdateAreaInitForView(area, space ? space->ViewIndex() : 1);
  DisplayStateBlock& s = document.displayState;
  s.otherListShown = n > 320 ? 1 : 0;
  s.otherListReadOnly = n == 322 ? 1 : 0;
  if (s.otherListShown) ShowOtherListNotice(document);
  ApplyListRolesForMode(document);
  if (!space) return;
  if (s.otherListReadOnly) {
    // Nothing stays selected in a list that cannot be edited.
    TLayerG* other = s.documentMode == 1 ? space->list3D : space->list2D;
    if (other) other->DeselectObjectsOnLockedLayers(&area);
  }
  space->Project3DList();
  space->InvalidateArea(area);
  RedrawWorkView(document);
}

// ---- Grid, spaces, 3D construction ------------------------------------------------------

void SetGridPreset(TMainDocument& document, std::int16_t n) {
  if (!document.layout || n < 1 || n > 5) return;
  document.layout->gridPreset = n;
  if (document.layout->gridShown) RedrawWorkView(document);
}

void ActivateSpaceWithLimitTool(TMainDocument& document, std::int16_t n) {
  TToolHandler* tools = document.toolHandler;
  if (!tools || !document.layout || n < 1 || n > 6) return;
  if (tools->mode3D == 2) {
    SelectTool(document, 720, GlobalToolSelectionOption());
  } else {
    const std::int16_t s = document.layout->currentSpace;
    std::int16_t tool = 0;
    if (s <= 2) {
      tool = 10000;
    } else if (s <= 4) {
      tool = n <= 2 ? 10000 : n >= 5 ? 10001 : 0;
    } else {
      tool = 10001;
    }
    GlobalToolSelectionOption() = 1;
    if (tool != 0) SelectTool(document, tool, 1);
  }
  document.ActivateSpace(n);
}

void ToggleSolidOption(TMainDocument& document, std::int16_t n) {
  if (!document.toolHandler || n < 1 || n > 3) return;
  std::uint8_t& flag = document.toolHandler->sideFlags[n - 1];
  flag = flag ? 0 : 1;
}

void SetSolidMode(TMainDocument& document, std::int16_t command) {
  TToolHandler* tools = document.toolHandler;
  if (!tools || command < 1553 || command > 1555) return;
  const std::int16_t old = tools->mode3D;
  const auto mode = static_cast<std::int16_t>(command - 1552);
  tools->mode3D = mode;
  if (mode != old && (mode == 2 || old == 2)) {
    // Reference planes and axes swap roles.
    DocumentRefreshMarks().planesMenu = true;
    RedrawDrawingWindows(document);
  }
  // The sweep mode shows the sections to choose from, brought up to date.
  if (mode == 3) {
    DocumentRefreshMarks().sweepSections = true;
    if (ShowSweepSectionsProc show = GetShowSweepSectionsProc()) show(document);
  }
}

void ChangeDrawingOrder(TMainDocument& document, std::int16_t n) {
  TLayerHandler* space = document.currentSpace;
  if (!space || n < 1 || n > 4) return;
  if (space->undo) space->undo->Begin(space);
  switch (n) {
    case 1:
      space->BringSelectionForward(true);
      break;
    case 2:
      space->SendSelectionBack(true);
      break;
    case 3:
      space->BringSelectionForward(false);
      break;
    default:
      space->SendSelectionBack(false);
      break;
  }
  space->InvalidateSelection();
}

void EnterVertexEditing(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  if (!document.toolHandler || !space) return;
  document.toolHandler->vertexMode = 1;
  for (TLayerG* list : {space->list3D, space->list2D}) {
    if (!list) continue;
    list->ForEachSelectedObject(
        [](tb::Handle* element, void*) {
          // Each kind answers whether it takes vertex editing: group and
          // member kinds prepare the selection of their vertices (a memory
          // group opens, so that its operands show), plain kinds decline.
          if (TTool* tool = ToolOfElement(*element); tool && tool->IsGroupLike(*element, true))
            tool->ComputeElementBounds(*element);
        },
        nullptr);
  }
  space->InvalidateSelection();
}

// ---- Publishing ---------------------------------------------------------------------------

void PublishSelection(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  if (!space || !space->list2D) return;
  struct Bounds {
    RealRect rect;
    bool any = false;
  } bounds;
  space->list2D->ForEachSelectedObject(
      [](tb::Handle* element, void* data) {
        auto* b = static_cast<Bounds*>(data);
        const ElementRecord* e = ElementHeader(*element);
        TTool* tool = ToolOfElement(*element);
        if (e->hidden || (tool && tool->IsEditionLink())) return;
        const RealRect r{e->minV, e->minH, e->maxV, e->maxH};
        if (!b->any) {
          b->rect = r;
          b->any = true;
        } else {
          UnionRealRects(b->rect, r, b->rect);
        }
      },
      &bounds);
  if (!bounds.any) {
    // Nothing to publish: the publisher tool is picked, so that the user
    // draws the area instead of getting a publisher of no extent.
    SelectTool(document, kPublisherToolCommand, GlobalToolSelectionOption());
    return;
  }
  const double points[4] = {bounds.rect.minFirst, bounds.rect.minSecond, bounds.rect.maxFirst,
                            bounds.rect.maxSecond};
  if (DocumentCommandHooks* hooks = GetDocumentCommandHooks())
    hooks->PostToolAction(document, kPublisherToolCommand, points);
}

// ---- Dialogs -------------------------------------------------------------------------------

void RunPasteKindDialog(TMainDocument& document) {
  std::int16_t command = 0;
  {
    fw::DialogScope scope{fw::MakeDialogWindow(kPasteKindDialog), fw::GetCurrentTarget()};
    auto* popup = dynamic_cast<fw::TPopup*>(scope.window->FindSubviewById(fw::MakeID("PopU")));
    if (RunModalDialogView(scope.window) != fw::kOkItem) return;
    const std::int16_t item = popup ? popup->GetCurrentItem() : 0;
    command = item == 1 ? 206 : item == 2 ? 105 : item == 3 ? kPastePlacingCommand : 0;
  }
  document.RunMenuCommand(command);
}

void RunGridDialog(TMainDocument& document) {
  TLayOut* layout = document.layout;
  if (!layout) return;
  fw::DialogScope scope{fw::MakeDialogWindow(kGridDialog), fw::GetCurrentTarget()};
  fw::TWindow* window = scope.window;
  auto* view = dynamic_cast<GridSettingsView*>(window->FindSubviewById(fw::MakeID("VW03")));
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2008");
  if (RunModalDialogView(window) != fw::kOkItem) return;
  view->ApplyGridSettings();
  RedrawWorkView(document);
}

// ---- The 3D display and exports --------------------------------------------------------------

void ConvertShow3DIntoDrawing(TMainDocument& document) {
  if (!HasWorkView(document)) return;
  const Show3DBinding* binding = GetShow3DBinding();
  TLayerHandler* space = document.currentSpace;
  if (!binding || !binding->convertToDrawing || !document.show3D || !document.layout || !space)
    return;
  // The eye: the drawing's origin moved onto the current space's plane at
  // depth 0.
  const std::int16_t view = document.layout->currentSpace;
  const double* o = document.layout->originPoint;  // y, x, z
  Coord3 origin, uvd, onPlane;
  origin[0] = o[1], origin[1] = o[0], origin[2] = o[2];
  Point3DToPlane(origin, uvd, view);
  PlanePointTo3D(uvd[0], uvd[1], onPlane, view, 0.0);
  const double eye[3] = {onPlane[0], onPlane[1], onPlane[2]};
  const double rect[4] = {-1e100, -1e100, 1e100, 1e100};
  if (space->undo) space->undo->Begin(space);
  tb::Handle group = binding->convertToDrawing(*document.show3D, view, eye, rect);
  if (group) space->AddElement(group, true, false, true);
}

void ResetExportSettings(TMainDocument& document) {
  ExchangeSettings& s = document.exchangeSettings;
  s.kind = 1;
  s.saveScope = 1;
  s.colourLimit = 255;
  s.quality = 30;
  s.resolution = 72;
  s.optionFlags = 0;
  s.compression = 4;
}

// The drawing document's command dispatcher: every menu command, palette
// command and posted command number that reaches a drawing goes through
// TMainDocument::RunMenuCommand. It prepares the two drawing views, runs
// the document's switch (DoDocumentCommand) and hands what the switch leaves
// to the inherited handler (save, close, undo and the like). A number that
// no case claims is tried as the command number of a tool.
#include <cstdint>

#include "core/layout.h"
#include "core/preferences.h"
#include "document/command_hooks.h"
#include "document/cut_copy_clear_command.h"
#include "document/display_flag_toggle.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/drawing_scale.h"
#include "document/element_classes_command.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_name_command.h"
#include "document/exchange_dispatch.h"
#include "document/extrude_options_window.h"
#include "document/file_handler.h"
#include "document/floating_windows.h"
#include "document/import_command.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "document/paste_command.h"
#include "document/symbol_library.h"
#include "document/tool_option_dialogs.h"
#include "document/units_dialog.h"
#include "document/vrel_command.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"

namespace {

DocumentCommandHooks* gCommandHooks = nullptr;

// The drawing document chosen last (the front drawing), for the attribute
// palettes that have no document of their own.
TMainDocument* FrontDrawing() {
  TMainDocument* found = nullptr;
  if (fw::TApplication* app = fw::GetApplication()) {
    for (fw::TEventHandler* h = app->GetTarget(); h && !found; h = h->GetNextHandler()) {
      found = dynamic_cast<TMainDocument*>(h);
    }
  }
  return found;
}

bool HasWorkView(TMainDocument& d) { return gCommandHooks && gCommandHooks->HasCurrentWorkView(d); }

void CommitTextEditing(TMainDocument& d) {
  if (gCommandHooks && HasWorkView(d)) gCommandHooks->CommitTextEditing(d);
}

void RedrawWorkView(TMainDocument& d) {
  if (gCommandHooks && HasWorkView(d)) gCommandHooks->RedrawWorkView(d);
}

void FinishCurrentTool(TMainDocument& d) {
  if (gCommandHooks && d.toolHandler) gCommandHooks->FinishTool(*d.toolHandler);
}

void CancelCurrentTool(TMainDocument& d, bool flag) {
  if (gCommandHooks && d.toolHandler) gCommandHooks->CancelTool(*d.toolHandler, flag);
}

// Sets a command up for a document: number, undoable or not, changing the
// document unless it only switches to the 3D view (1502).
void SetUpVrelCommand(TVrelCommand& command, TMainDocument& document, std::int16_t number,
                      bool undoable) {
  command.InitForDocument(number, document);
  // A display switch changes neither the drawing nor what Undo takes back.
  const bool display = IsDisplaySwitchCommand(number);
  command.Configure(number, &document, undoable && !display, number != kShow3DCommand && !display,
                    nullptr);
}

// Above 0 while DoDocumentCommandAtOnce runs a command.
int gPerformAtOnce = 0;

// Posts to the application's queue; without a running application (a
// document driven by itself), or while a command is run at once, the
// command is performed at once.
void Post(fw::TCommand* command, TMainDocument& document) {
  fw::TApplication* app = gPerformAtOnce > 0 ? nullptr : fw::GetApplication();
  if (app) {
    app->PostCommand(command);
  } else {
    document.PerformCommand(command);
  }
}

bool InRange(std::int16_t n, std::int16_t first, std::int16_t last) {
  return n >= first && n <= last;
}

// The attribute ranges that the attribute-setting command decodes itself.
bool IsAttributeRange(std::int16_t c) {
  return InRange(c, 1, 3997) || InRange(c, 3998, 4000) || InRange(c, 4001, 7997) ||
         InRange(c, 7997, 7999) || InRange(c, 8000, 9000) || InRange(c, 12001, 16000) ||
         InRange(c, 16001, 20000) || InRange(c, 20001, 24000) || InRange(c, 24001, 27995) ||
         InRange(c, 28004, 32000);
}

}  // namespace

WalkPreviewRunner& WalkPreviewRunnerSlot() {
  static WalkPreviewRunner runner = nullptr;
  return runner;
}

WalkPreviewRunner SetWalkPreviewRunner(WalkPreviewRunner runner) {
  WalkPreviewRunner previous = WalkPreviewRunnerSlot();
  WalkPreviewRunnerSlot() = runner;
  return previous;
}

DocumentCommandHooks* SetDocumentCommandHooks(DocumentCommandHooks* hooks) {
  DocumentCommandHooks* previous = gCommandHooks;
  gCommandHooks = hooks;
  return previous;
}

DocumentCommandHooks* GetDocumentCommandHooks() { return gCommandHooks; }

std::int16_t& GlobalToolSelectionOption() {
  static std::int16_t option = 0;
  return option;
}

std::int32_t GlobalScaleDisplayMode() {
  return static_cast<std::int32_t>(gPreferences.scaleDisplayMode);
}

void SetGlobalScaleDisplayMode(std::int32_t mode) {
  gPreferences.scaleDisplayMode = static_cast<std::uint32_t>(mode);
}

bool& ZoomMenuStale() {
  static bool stale = false;
  return stale;
}

bool DoDocumentCommandAtOnce(TMainDocument& document, std::int16_t command) {
  ++gPerformAtOnce;
  tb::ScopeExit restore([] { --gPerformAtOnce; });
  return document.DoDocumentCommand(command);
}

void PostVrelCommand(TVrelCommand* command, TMainDocument& document, std::int16_t number) {
  if (!command) return;
  SetUpVrelCommand(*command, document, number, true);
  Post(command, document);
}

void PostVrelCommandTo(TVrelCommand* command, TMainDocument& target, std::int16_t number) {
  if (!command) return;
  SetUpVrelCommand(*command, target, number, false);
  Post(command, target);
}

// ---- The entry ----------------------------------------------------------------------

void TMainDocument::RunMenuCommand(fw::CommandNumber number) {
  const auto command = static_cast<std::int16_t>(number);
  // Text-attribute commands restyle the open text editor; any other
  // command ends in-place editing first.
  if (!KeepsPendingAction(command) && HasActiveDrawingView()) CommitTextEditing(*this);
  PrepareCommandTarget(*this, command == 142 ? std::int16_t{140} : command);
  if (!DoDocumentCommand(command)) {
    // What the switch leaves: the drawing's own save wrapper for save,
    // save as and save as template, the symbol library, then the
    // framework's handlers (close, revert, undo, the application's
    // commands).
    if (number == kSaveCommand || number == kSaveAsCommand || number == kSaveAsTemplateCommand) {
      RunSaveCommand(*this, number, nullptr);
    } else if (number == kLibraryCommand) {
      OpenSymbolLibrary(*this);
    } else {
      TEditionDocument::RunMenuCommand(number);
    }
  }
  if (command == 144 || command == 145) {
    // The 3D display palette shows the camera command it ran.
    RefreshToolPaletteView();
  }
}

void PrepareCommandTarget(TMainDocument& document, std::int16_t command) {
  if (!gCommandHooks || !gCommandHooks->HasCurrentWorkView(document) ||
      !gCommandHooks->Has3DView(document))
    return;
  const bool workActive = document.HasActiveDrawingView();
  const bool shown3D = gCommandHooks->Is3DViewShown(document);
  // The active view reacts first.
  if (workActive || !shown3D) {
    gCommandHooks->ViewCommand(document, true, command);
    gCommandHooks->ViewCommand(document, false, command);
  } else {
    gCommandHooks->ViewCommand(document, false, command);
    gCommandHooks->ViewCommand(document, true, command);
  }
  if (!workActive && document.HasActiveDrawingView()) {
    // Becoming current must not change the zoom.
    const double scale = document.layout ? document.layout->viewScale : 1.0;
    gCommandHooks->MakeCurrentView(document, true);
    if (document.layout) document.layout->viewScale = scale;
    if (document.currentDrawingWindow)
      document.BuildDocumentWindowTitle(*document.currentDrawingWindow);
  }
  if (!shown3D && gCommandHooks->Is3DViewShown(document)) {
    gCommandHooks->MakeCurrentView(document, false);
    if (document.currentDrawingWindow)
      document.BuildDocumentWindowTitle(*document.currentDrawingWindow);
  }
}

// ---- The switch -----------------------------------------------------------------------

bool TMainDocument::DoDocumentCommand(std::int16_t command) {
  bool handled = true;
  TVrelCommand* pending = nullptr;
  TLayerHandler* space = currentSpace;
  TToolHandler* tools = toolHandler;
  const bool selected = space && space->LastSelectedElement(false);
  // Reference planes are meant, not axes, unless the 3D mode is revolve.
  const bool planesMeant = !tools || tools->mode3D != 2;
  const std::int16_t c = command;
  auto newVrel = [&] { pending = new TVrelCommand(); };

  if (c == 30) {
    saveMode = 30;
    if (GetFile() && GetFile()->HasSpecification()) ResetExportSettings(*this);
    handled = false;  // the drawing's save runs
  } else if (c == 31) {
    // The document may be gone once it has closed: nothing more is done
    // with it.
    Close();
    return true;
  } else if (c == 32 || c == 33) {
    saveMode = 33;
    ExportDocumentAs(*this, c);
  } else if (c == 95) {
    // Asked before the command is made: cancelled, nothing is done and the
    // last step stays undoable.
    if (ConfirmSnapPoints()) newVrel();
  } else if (InRange(c, 96, 100)) {
    SetGridPreset(*this, static_cast<std::int16_t>(c - 95));
  } else if (c == fw::cCut || c == fw::cCopy || c == fw::cClear) {
    // With nothing selected (Delete or Backspace typed in an empty
    // selection) nothing is posted, so the last command stays undoable.
    if (selected) {
      auto* command = new TCutCopyClearCommand();
      command->ICutCopyClearCommand(c, *this);
      Post(command, *this);
    }
  } else if (c == fw::cPaste || c == 206) {
    auto* command = new TPasteCommand();
    command->IPasteCommand(c, *this);
    Post(command, *this);
  } else if (c == 107) {
    newVrel();
  } else if (c == 110) {
    if (space) space->SelectAll();
  } else if (c == 111) {
    if (space) space->DeselectAll(true);
  } else if (InRange(c, 120, 125)) {
    ActivateSpaceWithLimitTool(*this, static_cast<std::int16_t>(c - 119));
  } else if (InRange(c, 130, 135)) {
    ActivateSpace(static_cast<std::int16_t>(c - 129));
  } else if (c == 143 || c == 150 || InRange(c, 151, 153)) {
    handled = false;  // the late stage takes them
  } else if (c == 144 || c == 145) {
    const Show3DBinding* binding = GetShow3DBinding();
    if (show3D && binding && binding->setPerspective) binding->setPerspective(*show3D, c == 144);
  } else if (c == 147) {
  } else if (c == 155) {
    // The 3D display window comes forward (built when it is not open); the
    // render options of the display it shows then run on it.
    const Show3DBinding* binding = GetShow3DBinding();
    if (OpenDisplayWindow() && show3D && binding && binding->runRenderOptions)
      binding->runRenderOptions(*show3D);
  } else if (c == 159) {
    ExportWalkMovie(*this);
  } else if (c == 160) {
    RunMovieCompressionSettings(*this);
  } else if (c == 158) {
    if (WalkPreviewRunner& run = WalkPreviewRunnerSlot(); run) run(*this);
  } else if (c == 175) {
    EnterVertexEditing(*this);
  } else if (c == 176) {
    if (space && HasWorkView(*this)) {
      space->ComputePageArea();
      RedrawWorkView(*this);
    }
  } else if (c == 205) {
    RunPasteKindDialog(*this);
  } else if (c == 209) {
    PerformImportCommand(*this, c);
  } else if (c == 227 || c == 228) {
    const std::uint8_t on = c == 228 ? 1 : 0;
    if (displayState.documentMode == 3) {
      // The 3D display's own depth limit.
      const Show3DBinding* binding = GetShow3DBinding();
      if (show3D && binding && binding->setDepthLimit) binding->setDepthLimit(*show3D, on != 0);
    } else if (space && space->viewBlock.depthLimitOn != on) {
      // The space's view switch: its depth limit. What was selected may no
      // longer show, so nothing stays selected.
      space->viewBlock.depthLimitOn = on;
      space->DeselectAll(true);
      RedrawWorkView(*this);
    }
  } else if (c == 302) {
    if (space) space->RecomputeAllBounds(true, true, tools ? tools->boundsMode : 0);
  } else if (c == 310) {
    if (layout) layout->gridShown = layout->gridShown ? 0 : 1;
    RedrawDrawingWindows(*this);
  } else if (InRange(c, 320, 322) || InRange(c, 1320, 1322)) {
    SetOtherListDisplay(*this, static_cast<std::int16_t>(c > 1000 ? c - 1000 : c));
  } else if (c == 324) {
    DrawingScaleDialog(*this);
  } else if (c == 345) {
    UnitsDialog(*this);
  } else if (c == 2209) {
    RunExtrudeOptionsDialog(*this, ExtrudeOptionsPage());
  } else if (InRange(c, 370, 378) || InRange(c, 380, 382) || InRange(c, 400, 415) || c == 850) {
    TextAttributeCommand(*this, c, selected);
  } else if (c == 390) {
    RunGridDialog(*this);
  } else if (c == 551 || c == 553) {
    newVrel();
  } else if (c == 601) {
    // Publishing needs a selected element that is not itself a link;
    // otherwise the publisher tool is picked in the late stage.
    tb::Handle last = space ? space->LastSelectedElement(false) : tb::kNoHandle;
    TTool* tool = last ? ToolOfElement(last) : nullptr;
    if (tool && !tool->IsEditionLink()) {
      ::PublishSelection(*this);
    } else {
      command = 550;
      handled = false;
    }
  } else if (c == 645) {
    RedrawWorkView(*this);
  } else if (InRange(c, 671, 684)) {
    newVrel();
  } else if (c == 749) {
    FinishCurrentTool(*this);
  } else if (c == 750 || c == 751) {
    if (tools && tools->numericEntryOpen) CancelCurrentTool(*this, c == 750);
  } else if (InRange(c, 760, 763)) {
    newVrel();
  } else if (c == kNameElementCommand) {
    NameSelectedElement(*this);
  } else if (c == 777) {
    if (space) {
      space->TogglePageBreaks();
      RedrawWorkView(*this);
    }
  } else if (c == 821) {
    RunUniverseAnglesDialog(*this);
  } else if (c == 822) {
    RunSaveUniverseDialog(*this);
  } else if (c == 823) {
    RunDeleteUniversesDialog(*this);
  } else if (InRange(c, 870, 872)) {
    ToggleDocumentWindow(static_cast<std::int16_t>(c - 870));
  } else if (InRange(c, 970, 975)) {
    handled = false;  // the late stage takes them
  } else if (c == 980) {
    if (tools) {
      // Cancelling resets the numeric entry's coordinate mode; the user's
      // choice is kept.
      const std::uint8_t mode = tools->absoluteEntry;
      CancelCurrentTool(*this, false);
      tools->absoluteEntry = mode;
      FinishCurrentTool(*this);
    }
  } else if (c == 1170 || c == 1173 || c == 1174 || c == kCutByLineCommand) {
    newVrel();
  } else if (c == 1171) {
    // The radius is asked first; the fillet itself runs as the command.
    if (selected && SelectionHasCornersToRound(*this) && RunFilletRadiusDialog(*this)) newVrel();
  } else if (c == 1172) {
    if (selected && RunParallelLineOptionsDialog(*this)) newVrel();
  } else if (c == 1175) {
    // The options are asked first, as the fillet's radius: a cancelled
    // dialog leaves the last step undoable.
    if (selected && RunChamferOptionsDialog(*this) != 0) newVrel();
  } else if (InRange(c, 1410, 1444)) {
    SwitchLayerUniverse(*this, static_cast<std::int16_t>(c - 1409), false, true);
  } else if (c == 1450) {
    if (ShowSelectionProc show = GetShowSelectionProc()) show(*this);
  } else if (InRange(c, 1500, 1502)) {
    SwitchDrawingMode(*this, static_cast<std::int16_t>(c - 1499), true, true);
  } else if (InRange(c, 1550, 1552)) {
    ToggleSolidOption(*this, static_cast<std::int16_t>(c - 1549));
  } else if (InRange(c, 1553, 1555)) {
    SetSolidMode(*this, c);
    newVrel();
  } else if (c == 1620) {
    // A new reference plane pair, or a new axis in revolve mode, saved
    // under a name.
    if (space) {
      if (planesMeant) {
        space->SavePlanesAs();
      } else {
        space->SaveAxisAs();
      }
    }
  } else if (c == 1650) {
    // The list of plane pairs or axes, to remove entries from.
    if (space) {
      if (planesMeant) {
        space->DeletePlanes();
      } else {
        space->DeleteAxes();
      }
    }
  } else if (InRange(c, 1940, 1943)) {
    ChangeDrawingOrder(*this, static_cast<std::int16_t>(c - 1939));
    Changed(c, this);
  } else if (c == 2076 || c == 2077 || c == 3180 || c == 3181) {
    handled = false;  // the late stage takes them
  } else if (c == 2100) {
    TileDocumentWindows(0);
  } else if (InRange(c, 2200, 2202)) {
    if (displayState.documentMode == 1) {
      newVrel();
    } else {
      RunMenuCommand(static_cast<fw::CommandNumber>(c - 647));
    }
  } else if (c == 2260 || c == 2261 || InRange(c, 2730, 2735)) {
    newVrel();
  } else if (c == 3400) {
    NewSavedView(*this);
  } else if (c == 3401) {
    RemoveSavedViews(*this);
  } else if (InRange(c, 3402, 3434)) {
    RestoreSavedView(*this, static_cast<std::int16_t>(c - 3401));
  } else if (c == 3501) {
    RunOriginDialog(*this);
  } else if (c == 3502) {
    NewOriginMemory(*this);
  } else if (c == 3503) {
    RemoveOriginMemories(*this);
  } else if (InRange(c, 3504, 3538)) {
    SwitchOriginMemory(*this, static_cast<std::int16_t>(c - 3503), false, true);
  } else if (c == 5390) {
    if (layout) {
      layout->snapToGrid = layout->snapToGrid ? 0 : 1;
      layout->LayOutFitDisplayPrecision();
    }
  } else if (c == 5391) {
    if (layout) layout->snapToElementLists = !layout->snapToElementLists;
  } else if (InRange(c, 5400, 5404)) {
    SetGridPreset(*this, static_cast<std::int16_t>(c - 5399));
  } else if (c == 5555) {
    RedrawWorkView(*this);
  } else if (c == 8300) {
    const Show3DBinding* binding = GetShow3DBinding();
    if (show3D && binding && binding->toggleStereo) binding->toggleStereo(*show3D);
  } else if (c == 12300) {
    const Show3DBinding* binding = GetShow3DBinding();
    if (show3D && binding && binding->exportPanorama) binding->exportPanorama(*show3D);
  } else if (InRange(c, 11010, 11162)) {
    if (space) {
      const auto n = static_cast<std::int16_t>(c - 11009);
      if (planesMeant) {
        space->SelectPlanes(n);
      } else {
        space->SelectAxis(n);
      }
    }
  } else if (c == 11170) {
    handled = false;  // the late stage takes them
  } else if (InRange(c, 15400, 15605)) {
    ZoomCommand(*this, c);
  } else if (c == 15620 || c == 15621) {
    const std::int32_t mode = c - 15620;
    if (GlobalScaleDisplayMode() != mode) {
      SetGlobalScaleDisplayMode(mode);
      ZoomMenuStale() = true;
    }
  } else if (c == 15622 || c == 15623) {
    SetZoomOptionGlobal(c - 15622);
  } else if (c == 15624) {
    AddZoomValue(*this);
  } else if (c == 15625) {
    RemoveZoomValue(*this);
  } else if (c == 15648 || c == 15688 || c == 15698 || c == 15687 || c == 15697 || c == 15689 ||
             c == 15699) {
    const std::int32_t mode = (c == 15687 || c == 15697) ? 1 : (c == 15689 || c == 15699) ? 3 : 2;
    if (space) space->SetLayerDisplayMode(mode);
    // The mode palette (the layers palette) shows the layers the mode left
    // visible: it is bound again with the layer menus at the next menu
    // preparation.
    DocumentRefreshMarks().layerMenu = true;
    // The 3D view shows the 3D list whose layers changed: it is drawn again
    // as a wireframe, which takes every element the mode left visible.
    if (displayState.documentMode == 3 && gCommandHooks && gCommandHooks->Is3DViewShown(*this))
      if (DrawingWindowHooks* hooks = GetDrawingWindowHooks()) hooks->SetOutputRenderMode(*this, 1);
  } else if (c == 15650 || c == 15651 || c == 15664) {
    // The third display flag (layer colours) goes through the application's
    // toggle, which clears the colour options that exclude it.
    if (c == 15664) ToggleDisplayFlag(&displayState.thirdDisplayFlag);
    // The mode palette is the layers palette (view 1008).
    if (c != 15664) {
      if (ShowLayersPaletteProc show = GetShowLayersPaletteProc()) show(*this);
    }
  } else if (c == 15657 || c == 15658) {
    // The next or previous layer in layer order; nothing past either end.
    if (space) {
      const std::int16_t p = space->OrderPositionOfLayer(space->CurrentLayer());
      const auto q = static_cast<std::int16_t>(c == 15657 ? p + 1 : p - 1);
      if (p > 0 && space->LayerAtOrderPosition(q) >= 0)
        RunMenuCommand(static_cast<fw::CommandNumber>(15700 + q));
    }
  } else if (c == 15660) {
    displayState.layerOrder = displayState.layerOrder ? 0 : 1;
    RedrawDrawingWindows(*this);
  } else if (c == 15663) {
    displayState.greyLockedLayers = displayState.greyLockedLayers ? 0 : 1;
    RedrawDrawingWindows(*this);
  } else if (InRange(c, 15701, 15956)) {
    if (space) {
      const std::int16_t layer = space->LayerAtOrderPosition(static_cast<std::int16_t>(c - 15700));
      if (layer >= 0) space->SetCurrentLayer(layer);
      ++DocumentRefreshMarks().palettes;
    }
  } else if (InRange(c, 16001, 16256) || InRange(c, 16261, 16516)) {
    // A copy or move onto a layer is an edit: it is undone as one step.
    if (space) newVrel();
  } else if (c == 17211) {
    // The materials table's command does nothing.
  } else if (InRange(c, 18000, 18256)) {
    if (space) space->ApplyLayerConfiguration(static_cast<std::int16_t>(c - 17999));
  } else if (c == 18300) {
    if (HasActiveDrawingView()) ConvertShow3DIntoDrawing(*this);
  } else if (c == 18301) {
    PlaceRenderedView(*this);
  } else if (c == 18702) {
    SetXRefDisplay(*this, xrefDisplay ? 0 : 1);
  } else if (c == 18703) {
    ShowXRefSubscriberWindow(*this);
  } else if (InRange(c, 18704, 18709)) {
    newVrel();
  } else if (InRange(c, 25200, 25205)) {
    const auto n = static_cast<std::int16_t>(c - 25199);
    if (tools && n <= 4) {
      // n 1 and 2: relative or absolute entry; 3 and 4: which field the
      // entry starts in.
      if (n <= 2) tools->absoluteEntry = n == 2 ? 1 : 0;
      if (n >= 3) tools->firstField = n == 3 ? 1 : 0;
      FinishCurrentTool(*this);
    }
  } else if (InRange(c, 29990, 29993)) {
    // The frame arranges every drawing window, of all documents.
    const FrameArrangeCalls& arrange = GetFrameArrangeCalls();
    void (*const calls[])() = {arrange.tileVertically, arrange.tileHorizontally, arrange.cascade,
                               arrange.arrangeIcons};
    if (auto call = calls[c - 29990]) call();
  } else if (InRange(c, 30000, 32000)) {
    RaiseDrawingWindowByNumber(c);
  } else {
    handled = false;
  }

  bool posted = false;
  if (pending) {
    PostVrelCommand(pending, *this, c);
    posted = true;
    handled = true;
  }
  FinishDocumentCommand(*this, command, handled);
  if (c != 106 && !posted && handled) DocumentRefreshMarks().propertiesWindow = true;
  return handled;
}

void FinishDocumentCommand(TMainDocument& document, std::int16_t& command, bool& handled) {
  TLayOut* layout = document.layout;
  if (command == 143) {
    if (DrawingWindowHooks* hooks = GetDrawingWindowHooks())
      hooks->RunLightDirectionDialog(document);
    handled = true;
  } else if (command >= 151 && command <= 153) {
    if (DrawingWindowHooks* hooks = GetDrawingWindowHooks())
      hooks->SetOutputRenderMode(document, std::int16_t(command - 150));
    handled = true;
  } else if (command == 11170) {
    if (document.currentSpace) document.currentSpace->RedrawPendingAreas();
    handled = true;
  } else if (command == 2076) {
    if (ShowReportProc show = GetShowReportProc()) show(document);
    ++DocumentRefreshMarks().reportWindow;
    handled = true;
  } else if (command == 3180 || command == 3181) {
    // The window opens and is marked for refresh; the command stays for
    // the inherited handler.
    if (ShowPropertiesProc show = GetShowPropertiesProc()) show(document);
    DocumentRefreshMarks().propertiesWindow = true;
  } else if (command == 2077) {
    RunElementClassesCommand(document);
    handled = true;
  } else if (command >= 970 && command <= 975) {
    if (layout) layout->LayOutSetCoordinateMode(static_cast<std::int16_t>(command - 969));
    ++DocumentRefreshMarks().monitor;
    if (document.toolHandler && document.toolHandler->numericEntryOpen) {
      CancelCurrentTool(document, true);
      FinishCurrentTool(document);
    }
    handled = true;
  } else if (command == 1553 || command == 1555) {
    CommitTextEditing(document);
    handled = true;
  } else {
    if (command == 150 && document.displayState.documentMode == 3) command = 8750;
    if (gCommandHooks && document.toolHandler && HasWorkView(document) &&
        gCommandHooks->SelectToolById(*document.toolHandler, command,
                                      GlobalToolSelectionOption())) {
      gCommandHooks->CommitTextEditing(document);
      handled = true;
    }
  }
}

void AttributeMenuCommand(std::int16_t command) {
  TMainDocument* document = FrontDrawing();
  if (command >= 28000 && command <= 28003) {
    // The attribute target: what the next attribute applies to.
    static constexpr std::int32_t kTargets[] = {3, 2, 4, 1};
    if (document && document->toolHandler)
      document->toolHandler->attributeTarget = kTargets[command - 28000];
    return;
  }
  if (command >= 27996 && command <= 27999) {
    // The material mapping value.
    static constexpr std::int32_t kMappings[] = {3, 2, 4, 1};
    if (document && document->toolHandler)
      document->toolHandler->mappingKind = kMappings[command - 27996];
    return;
  }
  if (!IsAttributeRange(command)) {
    if (document) document->DoDocumentCommand(command);
    return;
  }
  ApplyAttributeCommand(command);
}

void ApplyAttributeCommand(std::int16_t command) {
  TMainDocument* document = FrontDrawing();
  // Materials 1 to 4 (28000 to 28003) are attributes here: only the
  // palette entry above reads those numbers as the attribute target.
  if (!IsAttributeRange(command) && !(command >= 28000 && command <= 28003)) return;
  if (!document) return;
  if (!gCommandHooks) return;
  if (command <= 3997 && gCommandHooks->TextEditorActive(*document)) {
    // The colour of entry `command` restyles the editor's selected text.
    gCommandHooks->RestyleTextEditor(*document, 8,
                                     gCommandHooks->ColourEntryRGB(*document, command));
  }
  PostVrelCommand(gCommandHooks->NewAttributesCommand(*document, command), *document, command);
}

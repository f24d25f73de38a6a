// How a drawing document changes what its windows show: the document mode
// (2D drafting, 3D modelling seen in plan, the 3D view), the zoom commands
// of the View menu, the switch between layer universes, and the redraw of
// every drawing window that display commands end with.
#include <cmath>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/layout_records.h"
#include "core/preferences.h"
#include "core/view_transform.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/universes.h"
#include "document/update_area.h"
#include "platform/framework/window.h"
#include "ui/look_colors.h"
#include "ui/menus/pallete.h"

namespace {

// Also the last user zoom number: 15599 itself gives n = 0 and is handled by the user zoom range,
// so the numbered cases start at 1.
constexpr std::int16_t kFirstZoomCommand = 15599;  // + n: 15600 .. 15605
constexpr std::int16_t kFirstZoomStepCommand = 15400;
constexpr std::int16_t kLastZoomStepCommand = 15499;
constexpr std::int16_t kFirstUserZoomCommand = 15500;
constexpr std::int16_t kLastUserZoomCommand = 15599;
constexpr std::int16_t kWorkingUniverse = 2;

// Null when no hooks are installed or there is no window, so callers test the result before using
// it.
TLayOutView* WorkViewOf(fw::TWindow* window) {
  DrawingWindowHooks* hooks = GetDrawingWindowHooks();
  return hooks && window ? hooks->WorkViewOf(*window) : nullptr;
}

void Redraw3DViews(TMainDocument& document) { Refresh3DWindowBackgrounds(document); }

}  // namespace

// Holds 0 until the first full mode switch, a value outside the modes 1 to 3. It is shared by all
// documents, which is why SwitchDrawingMode compares against the document's and the window's own
// mode instead.
std::int16_t& CurrentDrawingModeGlobal() {
  static std::int16_t mode = 0;
  return mode;
}

std::int16_t& CurrentPaletteModeGlobal() {
  static std::int16_t mode = 0;
  return mode;
}

// ZoomCommand tests this option for the value 1 only: a stored zoom smaller than the present scale
// then goes through the centring tool instead of being applied at once.
std::int32_t ZoomOptionGlobal() { return static_cast<std::int32_t>(gPreferences.zoomOption); }

void SetZoomOptionGlobal(std::int32_t option) {
  gPreferences.zoomOption = static_cast<std::uint32_t>(option);
}

// ---- Document mode ---------------------------------------------------------------

void SwitchDrawingMode(TMainDocument& document, std::int16_t mode, bool redraw, bool full) {
  // An unknown mode, absent hooks, no current window or no work view ends the switch before
  // anything is changed, so document and window never end up in different modes through an early
  // return.
  if (mode < 1 || mode > 3) return;
  DrawingWindowHooks* hooks = GetDrawingWindowHooks();
  fw::TWindow* window = document.currentDrawingWindow;
  if (!hooks || !window) return;
  TLayOutView* work = hooks->WorkViewOf(*window);
  if (!work) return;
  // A document switches when it (and the window it shows) is in another
  // mode, whatever mode another document was switched to last.
  if (mode == document.displayState.documentMode && hooks->WindowMode(*window) == mode) return;

  RefreshMarks& marks = DocumentRefreshMarks();
  if (full && mode != 3 && document.show3D) {
    // Away from the 3D view its rendering only holds memory.
    if (const Show3DBinding* b = GetShow3DBinding(); b && b->dropRendering)
      b->dropRendering(*document.show3D);
  }
  hooks->SetWindowMode(*window, mode);
  // The mode is stored before the list roles are applied, because ApplyListRolesForMode is given
  // only the document and no mode.
  document.displayState.documentMode = mode;
  ApplyListRolesForMode(document);
  TLayerHandler* space = document.currentSpace;
  if (mode == 2 && space) space->Project3DList();
  document.BuildDocumentWindowTitle(*window);
  // The plan view is invalidated for modes 1 and 2 only; in mode 3 this routine leaves it alone
  // even when a redraw was asked for.
  if (mode <= 2 && redraw) work->InvalidateVisible();

  // A partial switch stops here: the window, title and list roles have changed, while the tool,
  // the palette, the two mode globals and the refresh marks stay as they were.
  if (!full) return;
  if (TToolHandler* tools = document.toolHandler) {
    tools->drawIn3D = mode == 2 ? 1 : 0;
    hooks->SelectTool(*tools, kSelectionToolCommand, true);
  }
  CurrentDrawingModeGlobal() = mode;
  // The palette of the mode becomes current, shows the selection tool and
  // is redrawn.
  CurrentPaletteModeGlobal() = mode;
  ShowPalleteOfMode(mode);
  document.RefreshToolPaletteView();

  if (space) {
    // One area serves the deselection below and the redraw after it. When the other list is not
    // read-only the area stays empty.
    UpdateArea area;
    UpdateAreaInitForView(area, space->ViewIndex());
    if (document.displayState.otherListReadOnly) {
      // The other list is the one the mode does not work in: the 3D list in mode 1, the 2D list in
      // modes 2 and 3.
      TLayerG* other = mode == 1 ? space->list3D : space->list2D;
      if (other) other->DeselectObjectsOnLockedLayers(&area);
    }
    if (redraw) space->InvalidateArea(area);
  }

  ++marks.applicationMenus;
  ++marks.palettes;
  marks.sweepSections = true;
  ++marks.reportWindow;
  marks.documentState = true;
}

// ---- Zoom commands ---------------------------------------------------------------

void ZoomCommand(TMainDocument& document, std::int16_t command) {
  TLayOut* layout = document.layout;
  if (!layout) return;
  // The scale before the command is kept, since doubling and halving start from it and the
  // centring test compares the new scale with it.
  const double z0 = layout->viewScale;
  const std::int32_t n = command - kFirstZoomCommand;
  double z = z0;
  bool centring = false;
  TLayOutView* work = WorkViewOf(document.currentDrawingWindow);

  if (command >= kFirstZoomStepCommand && command <= kLastZoomStepCommand) {
    // Turns the command into an index counted from 1: 15400 gives 1 and 15499 gives 100. An index
    // past the end of the list leaves the zoom untouched.
    const fw::ArrayIndex index = command - (kFirstZoomStepCommand - 1);
    if (!layout->zoomSteps || index > layout->zoomSteps->GetSize()) return;
    z = layout->zoomSteps->RealAt(index);
    centring = z < z0 && ZoomOptionGlobal() == 1;
  } else if (command >= kFirstUserZoomCommand && command <= kLastUserZoomCommand) {
    const fw::ArrayIndex index = command - (kFirstUserZoomCommand - 1);
    if (!layout->zoomMemories || index > layout->zoomMemories->GetSize()) return;
    z = layout->zoomMemories->RealAt(index);
    centring = z < z0 && ZoomOptionGlobal() == 1;
  } else {
    switch (n) {
      case 1:  // the rectangle-zoom tool
        break;
      case 2:
        z = z0 * 2.0;
        break;
      case 3:
        z = z0 / 2.0;
        break;
      case 4: {
        // The fit reads the process-wide running bounds, not the local rectangle. Without the
        // reset an earlier measurement could still be there; if they stay empty, z keeps the
        // present scale.
        ResetRunningBounds();
        RealRect bounds;
        if (document.currentSpace) document.currentSpace->BoundsOfSelection(bounds);
        if (!RunningBoundsEmpty()) z = FitZoomForRect(document, RunningBounds(), false, 0);
        break;
      }
      case 5: {
        // The plane origin at the current depth; the view's scroll offsets
        // are cleared and the view is centred on its extent.
        layout->LayOutCentreOnPlanePoint({0, 0});
        if (work) {
          work->SetVerticalScroll(0, false);
          work->SetHorizontalScroll(0, false);
          layout->LayOutZoomToFit(work, true, true, true);
          work->InvalidateVisible();
        }
        // Read after the fit above, so that the common path below works with the scale the layout
        // has now.
        z = layout->drawingScale;
        break;
      }
      case 6:
        z = FitZoomForCurrentSpace(document);
        if (document.currentSpace) document.currentSpace->viewOption = 1;
        break;
      default:
        return;
    }
  }

  if (z > layout->LayOutMaximumZoom()) z = layout->LayOutMaximumZoom();
  const double minimum = layout->LayOutMinimumZoom();
  // The negated test also catches a scale that is not a number, which a plain "less than" would
  // let through. Coming last, the minimum wins should the two limits ever cross.
  if (!(z >= minimum)) z = minimum;
  // Stored before the tool branches below return, so the limited scale is already in the layout
  // when the rectangle or centring tool starts.
  layout->requestedZoom = z;

  if (n == 1) {
    document.RunMenuCommand(kRectangleZoomCommand);
    return;
  }
  const bool active = document.HasActiveDrawingView();
  // Centring needs an active drawing view; without one a smaller stored zoom is applied directly
  // below.
  if (centring && active) {
    document.RunMenuCommand(kCentringZoomCommand);
    return;
  }
  if (TToolHandler* tools = document.toolHandler) {
    TTool* current = tools->CurrentTool();
    // The scale is about to be set directly, so a centring tool that is still current gives way:
    // to the tool named by returnTo if that is a different one, otherwise to the selection tool.
    if (current && current->HandlesCommand(kCentringZoomCommand)) {
      TTool* back = tools->returnTo > 0 ? tools->ToolOfKind(tools->returnTo) : nullptr;
      const std::int16_t next =
          back && back != current ? back->commandNumber : kSelectionToolCommand;
      if (DrawingWindowHooks* hooks = GetDrawingWindowHooks())
        hooks->SelectTool(*tools, next, false);
      // The palette shows the tool chosen in place of the centring tool.
      document.RefreshToolPaletteView();
    }
  }
  layout->LayOutSetZoomScale(z, active);
  if (document.displayState.documentMode == 3) Redraw3DViews(document);
}

// ---- Layer universes ---------------------------------------------------------------

void SwitchLayerUniverse(TMainDocument& document, std::int16_t n, bool force, bool redraw) {
  TLayersUniverseList* list = document.universes;
  // Universes count from 1, so with three in the list 0 and 4 are both refused. Force skips the
  // questions below but not this check.
  if (!list || n < 1 || n > UniverseCount(*list, false)) return;
  if (!force) {
    if (n == document.currentUniverse) return;
    if (document.currentUniverse == kWorkingUniverse && !ConfirmDiscardWorkingUniverse(document))
      return;
  }
  LayerUniverseRecord record;
  GetLayerUniverse(*list, n, record);
  // A universe without its spaces (the empty working universe) cannot be
  // shown: the document would be left without a drawing space.
  for (int s = 1; s <= kSpaceCount; ++s)
    if (!UniverseSpace(record, s)) return;

  TLayOut* layout = document.layout;
  // Remembered before the new parts go in, because the steps below may leave the layout on another
  // space; without a layout space 1 is used.
  const std::int16_t previousSpace = layout ? layout->currentSpace : 1;
  document.currentUniverse = n;
  InstallUniverseParts(document, record);
  InstallViewTransform(record.view);
  // Comes after InstallUniverseParts, since the index refers to the origin memories of the
  // universe just installed.
  if (TOriginMemoryList* origins = UniverseOrigins(record))
    SwitchOriginMemory(document, std::int16_t(origins->currentIndex), true, false);

  // Taken before ActivateSpace is asked for the previous space, after which the comparison could
  // no longer show a change. If the layout was on space 2 and the origin switch left it on 3, the
  // fit below is skipped.
  const bool unchanged = !layout || layout->currentSpace == previousSpace;
  document.ActivateSpace(previousSpace);
  if (unchanged && layout) {
    if (layout->view) layout->LayOutZoomToFit(layout->view, true, true, redraw);
    if (layout->links) layout->links->ClearPendingFit();
  }
  if (document.currentSpace) document.currentSpace->RecomputeAllBounds(false, true, 1);
  if (redraw) RedrawDrawingWindows(document);
  document.universeMenuStale = true;
  if (layout) {
    layout->originsChanged = true;
    layout->savedViewsChanged = true;
  }
}

void Refresh3DWindowBackgrounds(TMainDocument& document) {
  DrawingWindowHooks* hooks = GetDrawingWindowHooks();
  if (!hooks) return;
  fw::TList& windows = document.GetWindowList();
  // The list counts from 1. Entries that are no window, have another identifier or show no 3D pane
  // are passed over.
  for (fw::ArrayIndex i = 1; i <= windows.GetSize(); ++i) {
    auto* window = dynamic_cast<fw::TWindow*>(windows.At(i));
    if (!window || window->GetIdentifier() != kDrawingWindowId || !hooks->Shows3DPane(*window))
      continue;
    hooks->SetBackgroundColour(*window, gFaceColour);
    hooks->Redraw3DPane(*window);
  }
}

void RedrawDrawingWindows(TMainDocument& document) {
  fw::TList& windows = document.GetWindowList();
  for (fw::ArrayIndex i = 1; i <= windows.GetSize(); ++i) {
    auto* window = dynamic_cast<fw::TWindow*>(windows.At(i));
    if (!window || window->GetIdentifier() != kDrawingWindowId) continue;
    if (TLayOutView* work = WorkViewOf(window); work && work->IsShownOnScreen()) {
      // Focus is taken and given back around the invalidation, so the two calls have to stay
      // paired.
      work->FocusView();
      work->InvalidateVisible();
      work->RestoreFocus();
    }
    // Counted for each drawing window, including those not on screen, whose work view was not
    // invalidated above.
    ++DocumentRefreshMarks().drawingWindowRedraws;
  }
  Redraw3DViews(document);
}

// The drawing document's commands: dispatch, handlers, view modes and
// zoom, universes, origin memories and saved views, menu preparation and
// keys. Each group lives in its own source file; this header is where they
// meet, so that the dispatcher and the menu preparation reach the others.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/real_rects.h"
#include "platform/memory/memory.h"

namespace fw {
class TEventHandler;
}

class TMainDocument;
class TLayOut;
class TVrelCommand;
struct PickRecord;

// ---- Dispatch (command_dispatch.cpp) ----------------------------------------
// The second stage of the document switch: may rewrite the command number
// (150 becomes 8750 in mode 3) and sets `handled`.
void FinishDocumentCommand(TMainDocument& document, std::int16_t& command, bool& handled);
// Hands a command to the document's two drawing views first.
void PrepareCommandTarget(TMainDocument& document, std::int16_t command);
// The entry of the attribute palettes.
void AttributeMenuCommand(std::int16_t command);
// Posts a command that runs `command` on `target` after the current event
// (749 finishes the target's current tool).
void PostAuxiliarCommand(TMainDocument& target, std::int16_t command);
// Sets an element-edit command up for `target` (not undoable) and posts it
// through the target.
void PostVrelCommandTo(TVrelCommand* command, TMainDocument& target, std::int16_t number);

// ---- Handlers (command_handlers.cpp) ----------------------------------------
// Sets which list is drawn and which is editable for the document mode.
void ApplyListRolesForMode(TMainDocument& document);
void ResetExportSettings(TMainDocument& document);

// ---- View modes, zoom and universe switching (view_modes.cpp) ---------------
void SwitchDrawingMode(TMainDocument& document, std::int16_t mode, bool redraw, bool full);
// Commands 15400 to 15605.
void ZoomCommand(TMainDocument& document, std::int16_t command);
void SwitchLayerUniverse(TMainDocument& document, std::int16_t n, bool force, bool redraw);
// Redraws the drawing views of every window of the document.
void RedrawDrawingWindows(TMainDocument& document);

// ---- Universes, fit zoom, list check (universe_commands.cpp) -----------------
void RunUniverseAnglesDialog(TMainDocument& document);
void ReplaceWorkingUniverse(TMainDocument& document, double angle1, double angle2);
bool ConfirmDiscardWorkingUniverse(TMainDocument& document);
void RunSaveUniverseDialog(TMainDocument& document);
bool ValidateUniverseName(std::string_view name, TMainDocument& document);
void RunDeleteUniversesDialog(TMainDocument& document);
double FitZoomForRect(TMainDocument& document, const RealRect& world, bool useGivenSize,
                      std::int32_t sizeInPixels);
std::int32_t FitZoomForCurrentSpace(TMainDocument& document);

// ---- Origin memories and saved views (saved_views.cpp) ----------------------
void NewOriginMemory(TMainDocument& document);
void RemoveOriginMemories(TMainDocument& document);
void RunOriginDialog(TMainDocument& document);
void NewSavedView(TMainDocument& document);
void RemoveSavedViews(TMainDocument& document);
void RestoreSavedView(TMainDocument& document, std::int16_t n);
bool CheckSavedViewName(std::string_view name, TLayOut& layout);
void RebuildOriginMemoryMenu(TMainDocument& document);
void RebuildSavedViewMenu(TMainDocument& document);

// ---- Menu preparation (menu_enabling.cpp) -----------------------------------
// Sets the controls of the active drawing window and of the mode bar.
void UpdateDocumentBarControls(TMainDocument& document);
// Rebuilds menu 109 when the universe menu is stale, then clears the mark.
void RebuildUniverseMenu(TMainDocument& document);
// Sets or clears the check mark of the item bound to a command; its enabled
// state is left as it is.
void SetMenuCommandCheck(std::int16_t command, bool flag);

// ---- Keys (drawing_keys.cpp) ------------------------------------------------
bool HandleDrawingKey(TMainDocument& document, std::int16_t virtualKey);
// The snap keys' operations, also run by the work view's snap menu: the
// element's vertices become snap points; its hit part starts or meets the
// pending construction; a line through the last point parallel or
// perpendicular to it; a tangent from the last point to a circle.
void SnapKeyShowElement(TMainDocument& document, tb::Handle element);
void SnapKeyIntersection(TMainDocument& document, tb::Handle element, const PickRecord& pick);
void SnapKeyParallel(TMainDocument& document, tb::Handle element, const PickRecord& pick);
void SnapKeyPerpendicular(TMainDocument& document, tb::Handle element, const PickRecord& pick);
void SnapKeyTangent(TMainDocument& document, tb::Handle element, const PickRecord& pick);

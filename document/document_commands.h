// The drawing document's commands: dispatch, handlers, view modes and
// zoom, universes, origin memories and saved views, menu preparation and
// keys. Each group lives in its own source file; this header is where they
// meet, so that the dispatcher and the menu preparation reach the others.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/real_rects.h"

namespace fw {
class TEventHandler;
}

class TMainDocument;
class TLayOut;
class TVrelCommand;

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
// Sets an element-edit command up for `document` (undoable) and posts it to
// the application; without a running application it is performed at once
// through the document.
void PostVrelCommand(TVrelCommand* command, TMainDocument& document, std::int16_t number);
// The process-wide options the commands set: how tools are selected from a
// command (1 keeps the limit-plane tools' own selection), which zoom the
// zoom commands use, and whether the zoom menu must be rebuilt.
std::int16_t& GlobalToolSelectionOption();
std::int16_t& GlobalZoomOption();
bool& ZoomMenuStale();
// How scales show in the zoom menu: 0 percent, 1 ratio.
std::int32_t& GlobalScaleDisplayMode();

// ---- Handlers (command_handlers.cpp) ----------------------------------------
// Sets which list is drawn and which is editable for the document mode.
void ApplyListRolesForMode(TMainDocument& document);
void ResetExportSettings(TMainDocument& document);
// The application's notice flag (show the note when the other list is
// shown) and the drawing-order, grid and solid commands.
bool& OtherListNoticeFlag();
void ShowOtherListNotice(TMainDocument& document);
void SetOtherListDisplay(TMainDocument& document, std::int16_t n);
void SetGridPreset(TMainDocument& document, std::int16_t n);
void ActivateSpaceWithLimitTool(TMainDocument& document, std::int16_t n);
void ToggleSolidOption(TMainDocument& document, std::int16_t n);
void SetSolidMode(TMainDocument& document, std::int16_t command);
void ChangeDrawingOrder(TMainDocument& document, std::int16_t n);
void EnterVertexEditing(TMainDocument& document);
void PublishSelection(TMainDocument& document);
void RunPasteKindDialog(TMainDocument& document);
void RunGridDialog(TMainDocument& document);
void ConvertShow3DIntoDrawing(TMainDocument& document);
void AddZoomValue(TMainDocument& document);
void RemoveZoomValue(TMainDocument& document);
bool CheckZoomValueText(std::string_view text, TLayOut& layout);
// Asks for a text under a title and a prompt, starting from `text`; the
// check keeps the dialog open while it refuses. False when cancelled. The
// palettes' text dialog installs itself here.
using AskTextProc = bool (*)(std::string_view title, std::string_view prompt, std::string& text,
                             const std::function<bool(std::string_view)>& check);
AskTextProc SetAskTextProc(AskTextProc proc);
// The text commands: size 400-415, style 370-378, font 850, justification
// 380-382; `selected`: the current space has a selected element.
void TextAttributeCommand(TMainDocument& document, std::int16_t command, bool selected);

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


// The drawing document's commands: dispatch, handlers, view modes and
// zoom, universes, origin memories and saved views, menu preparation and
// keys. Each group lives in its own source file; this header is where they
// meet, so that the dispatcher and the menu preparation reach the others.
#pragma once

#include <cstdint>
#include <string>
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

// What the grid command asks of the view of the grid settings dialog
// (view 2008) once the dialog ends with OK.
class GridSettingsView {
 public:
  virtual ~GridSettingsView() = default;
  virtual void ApplyGridSettings() = 0;
};

// ---- Dispatch (command_dispatch.cpp) ----------------------------------------
// The second stage of the document switch: may rewrite the command number
// (150 becomes 8750 in mode 3) and sets `handled`.
void FinishDocumentCommand(TMainDocument& document, std::int16_t& command, bool& handled);
// Hands a command to the document's two drawing views first.
void PrepareCommandTarget(TMainDocument& document, std::int16_t command);
// The entry of the attribute palettes. Commands 28000 to 28003 set the
// attribute target and 27996 to 27999 the material mapping; the attribute
// numbers are applied; any other command goes to the document's switch.
void AttributeMenuCommand(std::int16_t command);
// Applies the attribute a command number stands for, reading 28000 to
// 28003 as materials 1 to 4 rather than as the attribute target: the entry
// of the material cells, whose numbers (27999 + material) share that range.
// A number outside the attribute ranges does nothing.
void ApplyAttributeCommand(std::int16_t command);
// What the text commands ask of the tool bar's attribute bar; the views
// install it (none: the tool handler's own values stand).
class AttributeBarQueries {
 public:
  virtual ~AttributeBarQueries() = default;
  // The font number chosen in the bar's font pop-up; false without one.
  virtual bool ChosenFont(std::int16_t& font) = 0;
  // The bar's style pop-up shows the new style.
  virtual void RedrawStyle() = 0;
};
AttributeBarQueries* SetAttributeBarQueries(AttributeBarQueries* queries);
AttributeBarQueries* GetAttributeBarQueries();
// Posts a command that runs `command` on `target` after the current event
// (749 finishes the target's current tool).
void PostAuxiliarCommand(TMainDocument& target, std::int16_t command);
// The walk-through preview (command 158), installed by the 3D display;
// without it the command does nothing. Answers the previous runner.
using WalkPreviewRunner = void (*)(TMainDocument& document);
WalkPreviewRunner SetWalkPreviewRunner(WalkPreviewRunner runner);
WalkPreviewRunner& WalkPreviewRunnerSlot();
// Sets an element-edit command up for `target` (not undoable) and posts it
// through the target.
void PostVrelCommandTo(TVrelCommand* command, TMainDocument& target, std::int16_t number);
// Sets an element-edit command up for `document` (undoable) and posts it to
// the application; without a running application it is performed at once
// through the document.
void PostVrelCommand(TVrelCommand* command, TMainDocument& document, std::int16_t number);
// Runs a document command as the menu's switch does (DoDocumentCommand), but
// what the switch would post to the application's queue is performed before
// this returns: a script that reads on after the command (the parametric
// text reader) sees its result, the selection it leaves included.
bool DoDocumentCommandAtOnce(TMainDocument& document, std::int16_t command);
// The process-wide options the commands set: how tools are selected from a
// command (1 keeps the limit-plane tools' own selection) and whether the
// zoom menu must be rebuilt. The zoom option is ZoomOptionGlobal below.
std::int16_t& GlobalToolSelectionOption();
bool& ZoomMenuStale();
// How scales show in the zoom menu: 0 percent, 1 ratio. The preferences
// keep it (the View menu's items and the preferences' box show the one
// setting).
std::int32_t GlobalScaleDisplayMode();
void SetGlobalScaleDisplayMode(std::int32_t mode);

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
// The new-zoom dialog of AddZoomValue (view 2011), installed by the views:
// shows `shown` and answers true with the value confirmed, in display units
// as the zoom lists keep it (a value the lists hold is refused inside).
// Without one the command asks through the text dialog.
using NewZoomDialogRunner = bool (*)(TLayOut& layout, double shown, double& value);
NewZoomDialogRunner SetNewZoomDialogRunner(NewZoomDialogRunner runner);
void RemoveZoomValue(TMainDocument& document);
bool CheckZoomValueText(std::string_view text, TLayOut& layout);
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
// Every drawing window of the document that shows its 3D pane gets the
// 3D-look grey background and redraws the pane.
void Refresh3DWindowBackgrounds(TMainDocument& document);
// The drawing mode the application last switched to (0 before any, and
// after a saved view asks for a fresh switch). It chooses the tool palette
// of that mode; whether a document switches is decided by its own mode.
std::int16_t& CurrentDrawingModeGlobal();
// The mode whose tool palette is current (0 none); the palette itself is
// PalleteOfMode of that mode.
std::int16_t& CurrentPaletteModeGlobal();
// The zoom option (0 or 1, commands 15622 and 15623): with 1, choosing a
// zoom step or a user zoom smaller than the current zoom runs the centring
// tool (2600) instead of zooming at once. The preferences keep it, as the
// scale display mode.
std::int32_t ZoomOptionGlobal();
void SetZoomOptionGlobal(std::int32_t option);
// The commands of the rectangle-zoom and the centring tools.
inline constexpr std::int16_t kRectangleZoomCommand = 2601;
inline constexpr std::int16_t kCentringZoomCommand = 2600;

// ---- Universes, fit zoom, list check (universe_commands.cpp) -----------------
void RunUniverseAnglesDialog(TMainDocument& document);
void ReplaceWorkingUniverse(TMainDocument& document, double angle1, double angle2);
// Appends a new layer universe seen through the two angles (radians), with
// six new spaces sharing the 3D list, and makes it current. Refused with
// alert 162/66 past 32 user universes; the working universe's elements are
// confirmed away first when it is current. Its name is the one the save
// dialog proposes ("Universe - n"), numbered past any taken name.
void CreateLayerUniverse(TMainDocument& document, double angle1, double angle2);
bool ConfirmDiscardWorkingUniverse(TMainDocument& document);
void RunSaveUniverseDialog(TMainDocument& document);
bool ValidateUniverseName(std::string_view name, TMainDocument& document);
void RunDeleteUniversesDialog(TMainDocument& document);
// `sizeInPixels` is a packed point: the height in the high 16 bits, the
// width in the low 16 bits (used only with `useGivenSize`).
double FitZoomForRect(TMainDocument& document, const RealRect& world, bool useGivenSize,
                      std::int32_t sizeInPixels);
std::int32_t FitZoomForCurrentSpace(TMainDocument& document);
// Whether one of the `count` 32-byte length-prefixed names of the block
// equals the name (cut to 31 characters), exactly.
bool NameInList(std::string_view name, tb::Handle names, std::int32_t count);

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
// Makes origin memory n of the layout's current list current (unless it
// already is and not forced): the layout's origin point and shift take its
// values; with redraw the drawing windows are redrawn.
void SwitchOriginMemory(TMainDocument& document, std::int16_t n, bool force, bool redraw);
// The name check of the new-origin dialog: the fixed origins' names are
// refused (alert 162/45), a user memory's name asks whether to replace it.
bool ConfirmOriginName(std::string_view name, TLayOut& layout);
// The menus that list origin memories and saved views, and the first
// command of each list.
inline constexpr std::int16_t kOriginMemoryMenu = 48;
inline constexpr std::int16_t kSavedViewMenu = 62;
inline constexpr std::int16_t kCurrentOriginCommand = 3505;
inline constexpr std::int16_t kFirstOriginMemoryCommand = 3506;
inline constexpr std::int16_t kLastOriginMemoryCommand = 3538;
inline constexpr std::int16_t kFirstSavedViewCommand = 3402;
inline constexpr std::int16_t kLastSavedViewCommand = 3434;

// ---- Menu preparation (menu_enabling.cpp) -----------------------------------
// Sets the controls of the active drawing window and of the mode bar.
void UpdateDocumentBarControls(TMainDocument& document);
// Rebuilds menu 109 when the universe menu is stale, then clears the mark.
void RebuildUniverseMenu(TMainDocument& document);
// Sets or clears the check mark of the item bound to a command; its enabled
// state is left as it is.
void SetMenuCommandCheck(std::int16_t command, bool flag);

// ---- Keys (drawing_keys.cpp) ------------------------------------------------
// The modifiers are those of the key event: Shift and Option (Alt) choose the
// arrow keys' step.
bool HandleDrawingKey(TMainDocument& document, std::int16_t virtualKey,
                      std::uint16_t modifiers = 0);
// The snap keys' operations, also run by the work view's snap menu: the
// element's vertices become snap points; its hit part starts or meets the
// pending construction; a line through the last point parallel or
// perpendicular to it; a tangent from the last point to a circle.
void SnapKeyShowElement(TMainDocument& document, tb::Handle element);
void SnapKeyIntersection(TMainDocument& document, tb::Handle element, const PickRecord& pick);
void SnapKeyParallel(TMainDocument& document, tb::Handle element, const PickRecord& pick);
void SnapKeyPerpendicular(TMainDocument& document, tb::Handle element, const PickRecord& pick);
void SnapKeyTangent(TMainDocument& document, tb::Handle element, const PickRecord& pick);

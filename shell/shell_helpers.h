// Small Windows operations the rest of the program calls where the toolbox
// offers none: the file-list filter, the user's character set and
// separators, the interface font, rotated text, window placement and the
// MDI arrangements, the native style of the next window, the hiding of
// floating palettes while a modal dialog is up, the tooltip item of the
// menu bar, the colour chooser and pattern fills on the current port's
// device context. Pop-up menus are tracked by the platform's own pop-up
// tracking (popup_controls), which keeps a control's menu definition.
// Other needs are met elsewhere: temporary files by the platform
// (NewUniqueTempFile), tooltips by the look routines
// (AddWindowTooltipControl), the clipboard's bitmaps by the clipboard
// bridge, the printed page's scale by the page sink and a view's offscreen
// update by its offscreen record.
//
// Everything runs on the program's one thread. The modal-suppression
// counter returns to 0 after every modal dialog; the foreground window
// remembered is that of the innermost begin. None of these operations
// raises: a failing call leaves its neutral answer (0, null, false).
#pragma once

#include <cstdint>
#include <string>

#include "core/picture_helpers.h"
#include "platform/framework/screen_scale.h"
#include "platform/menus/menu_types.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/scrap/global_memory.h"
#include "platform/win32/gdi.h"
#include "platform/win32/win32_types.h"
#include "platform/windows/window_record.h"

// ---- Globals -----------------------------------------------------------

extern std::int16_t ModalSuppressionCounter;
// TahomaFontNumber and TahomaFontSize (the framework's, which gives them
// to native controls) are made by MakeUIFontNumber.
// The colour chooser's 16 custom colours, kept for the run.
const w32::COLORREF* CustomColours();

// ---- Files and paths ---------------------------------------------------

// Whether the 3DMF exchange registered itself at start: QuickDraw3DInstalled
// of core/picture_helpers.h, the one flag the media checks read too.
// Installs FileListFilter as the filter of every file list.
void InstallFileDialogFilter();

// ---- Locale and fonts --------------------------------------------------

std::uint8_t CharsetForUserLanguage();
// Whether the user's language is written with double-byte characters.
bool IsDBCSSystem();
// Bit 2: a face of weight 400; bit 4: one of weight 700.
std::uint32_t TahomaWeights();
void MakeUIFontNumber(float scale);
w32::HFONT CreateRotatedFont(w32::HDC dc, const char* face, std::int32_t size, std::uint32_t style,
                             double degrees);
void DrawRotatedText(std::int16_t x, std::int16_t y, const std::uint8_t* text, std::int32_t length,
                     std::uint8_t* faceName, std::int16_t size, std::uint32_t style,
                     const tb::RGBColor* colour, float degrees, char* work);

// ---- Windows, frame and MDI --------------------------------------------

void RestoreFrameIfIconic();
void ArrangeMDIIcons();
void TileMDIVertically();
void TileMDIHorizontally();
void CascadeMDI();
// Hands the four arrangements to the document's Window menu.
void InstallFrameArrangeCalls();
// True while the user types in a script other than Roman (the locale's).
bool QueryMDIClientState();
// Makes the font the current port's font; 0 when it lacks the glyphs of the
// script the user types in.
int SetFontAndCheckRTL(std::int16_t font);
// The installed font fontconfig names for that script; 0 in the Roman script.
std::int16_t ScriptFontNumber();
// The number of the font's family in that script (the text's bytes are then
// in its character set); 0 when the family is unknown.
std::int16_t FontInKeyboardScript(std::int16_t font);
// Hands these to the text editors.
void InstallTextScriptServices();
void CenterNativeWindow(w32::HWND hwnd, bool horizontally, bool vertically, bool relativeToFrame);
void KeepRectInside(w32::RECT* rect, const w32::RECT& bounds);
// The system's wait cursor, shown by long operations until their end.
void ShowWaitCursor();

// ---- Modal suppression and floating palettes ----------------------------

void BeginModalSuppression();
void EndModalSuppression();
bool ModalSuppressionActive();
void ShowOwnedPopupWindows();
void HideOwnedPopupWindows();
// Makes every modal dialog of the platform layer run between the two.
void InstallModalSuppression();

// ---- Tooltips ----------------------------------------------------------

// The tooltips themselves belong to the look routines (look_routines.h).
// Checks or unchecks the item of the menu bar bound to the command.
void CheckFrameMenuItem(std::int16_t command, bool checked);

// ---- Colour chooser ----------------------------------------------------

bool RunColorDialog(tb::RGBColor* colour);

// ---- Pattern fills -----------------------------------------------------

void FillPolygonsWithPattern(const w32::POINT* points, tb::PixPatHandle pattern,
                             const std::int32_t* counts, std::int32_t polygons);

// ---- Dialog controls ---------------------------------------------------

void EnableDialogItem(w32::HWND hookDialog, std::int32_t id, bool enable);

// Installs the helpers where the layers below reach them: modal
// suppression, the file-list filter, the Window menu's arrangements, the
// view helpers' frame, palettes and colour dialog, the interface font.
void InstallShellHelpers();

// The whole state back to its start (tests).
void ResetShellHelpers();

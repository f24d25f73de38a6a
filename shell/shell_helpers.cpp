#include "shell/shell_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/view_helpers.h"
#include "document/document_windows.h"
#include "document/text_style_palette.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/file_dialog_model.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/dialogs/tooltip_control.h"
#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/native_menus.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/mac_roman.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/shell_calls.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/app_menus.h"
#include "shell/program_main.h"
#include "shell/window_procedures.h"
#include "shell/window_utilities.h"
#include "ui/look_colors.h"

std::int16_t ModalSuppressionCounter = 0;

namespace {

w32::HWND gRememberedForeground = nullptr;
w32::COLORREF gCustomColours[16] = {};

w32::HWND Frame() { return FrameWindow(); }

w32::RECT DesktopRect() {
  w32::RECT r{};
  w32::GetDesktopRect(&r);
  return r;
}

}  // namespace

const w32::COLORREF* CustomColours() { return gCustomColours; }

// ---- Files and paths ---------------------------------------------------

namespace {

std::uint32_t FileListFilter(std::int32_t flag, std::int32_t, tb::FileListDialogRecord* dialog,
                             tb::FileListEntryRecord* entry) {
  if (!entry) return 0;
  const std::uint32_t hidden = entry->attributes & 0x440;
  if (hidden == 0 && flag && dialog) entry->value = dialog->value;
  return hidden;
}

}  // namespace

void InstallFileDialogFilter() { tb::SetFileListFilter(&FileListFilter); }

// ---- Locale and fonts --------------------------------------------------

std::uint8_t CharsetForUserLanguage() {
  switch (w32::GetUserDefaultLangID()) {
    case 1025:
      return 178;
    case 1028:
      return 136;
    case 1032:
      return 161;
    case 1037:
      return 177;
    case 1041:
      return 128;
    case 1042:
      return 129;
    case 1049:
      return 204;
    case 1055:
      return 162;
    case 1066:
      return 163;
    case 2052:
      return 134;
    case 4126:
      return 222;
    default:
      return 1;
  }
}

bool IsDBCSSystem() { return w32::GetSystemMetrics(w32::SM_DBCSENABLED) != 0; }

namespace {
int CollectTahomaWeight(const w32::LOGFONTA* font, const void*, w32::DWORD, w32::LPARAM data) {
  auto* bits = reinterpret_cast<std::uint32_t*>(data);
  if (font->lfWeight == 400) *bits |= 2;
  if (font->lfWeight == 700) *bits |= 4;
  return 1;
}
}  // namespace

std::uint32_t TahomaWeights() {
  std::uint32_t bits = 0;
  if (!Frame()) return 0;
  w32::HDC dc = w32::GetDC(Frame());
  if (!dc) return 0;
  w32::EnumFontFamiliesA(dc, "Tahoma", &CollectTahomaWeight, reinterpret_cast<w32::LPARAM>(&bits));
  w32::ReleaseDC(Frame(), dc);
  return bits;
}

void MakeUIFontNumber(float scale) {
  if (!Frame()) return;
  // Our font numbers name a family; the interface size goes beside it.
  TahomaFontNumber = tb::FontNumberOf("Tahoma");
  TahomaFontSize = static_cast<std::int16_t>(scale * 12.0f);
}

w32::HFONT CreateRotatedFont(w32::HDC dc, const char* face, std::int32_t size, std::uint32_t style,
                             double degrees) {
  if (!dc) return nullptr;
  const int saved = w32::SaveDC(dc);
  w32::SetGraphicsMode(dc, w32::GM_ADVANCED);
  w32::ModifyWorldTransform(dc, nullptr, w32::MWT_IDENTITY);
  w32::SetWindowOrgEx(dc, 0, 0, nullptr);
  w32::SetViewportOrgEx(dc, 0, 0, nullptr);
  w32::POINT p{size, size};
  w32::DPtoLP(dc, &p, 1);
  w32::LOGFONTA f{};
  f.lfHeight = -p.y;
  f.lfWidth = 0;
  f.lfEscapement = f.lfOrientation = static_cast<w32::LONG>(degrees * 10.0);
  f.lfWeight = (style & 1) ? 700 : 0;
  f.lfItalic = (style & 2) ? 1 : 0;
  f.lfUnderline = (style & 4) ? 1 : 0;
  f.lfStrikeOut = (style & 8) ? 1 : 0;
  f.lfCharSet = CharsetForUserLanguage();
  f.lfOutPrecision = w32::OUT_TT_PRECIS;
  f.lfClipPrecision = w32::CLIP_DEFAULT_PRECIS;
  f.lfQuality = w32::DEFAULT_QUALITY;
  f.lfPitchAndFamily = w32::DEFAULT_PITCH;
  if (face) std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
  w32::HFONT font = w32::CreateFontIndirectA(&f);
  w32::RestoreDC(dc, saved);
  return font;
}

void DrawRotatedText(std::int16_t x, std::int16_t y, const std::uint8_t* text, std::int32_t length,
                     std::uint8_t* faceName, std::int16_t size, std::uint32_t style,
                     const tb::RGBColor* colour, float degrees, char* work) {
  if (!text || !work || length <= 0) return;
  if (text[length - 1] == 13) --length;
  if (length <= 0) return;
  // The face name becomes a zero-terminated text in place.
  char face[256] = {};
  if (faceName) {
    const std::uint8_t n = faceName[0];
    std::memmove(faceName, faceName + 1, n);
    faceName[n] = 0;
    std::memcpy(face, faceName, n + 1u);
  }
  w32::HDC dc = w32::CurrentPortDC();
  w32::HFONT font = CreateRotatedFont(dc, face, size, style, degrees);
  if (!font) return;
  w32::HGDIOBJ previous = w32::SelectObject(dc, font);
  if (colour)
    w32::SetTextColor(dc, w32::RGB(static_cast<w32::BYTE>(colour->red >> 8),
                                   static_cast<w32::BYTE>(colour->green >> 8),
                                   static_cast<w32::BYTE>(colour->blue >> 8)));
  w32::SetTextAlign(dc, w32::TA_BASELINE);
  w32::SetBkMode(dc, w32::TRANSPARENT);
  // The bytes are in the character set of the font the port is set to.
  std::memcpy(work, text, static_cast<std::size_t>(length));
  w32::TextOutA(dc, x, y, work, length);
  w32::SetBkMode(dc, w32::OPAQUE);
  w32::SelectObject(dc, previous);
  w32::DeleteObject(font);
  w32::SetTextAlign(dc, w32::TA_BASELINE);
  w32::SetTextColor(dc, 0xFFFFFF);
}

// ---- Windows, frame and MDI --------------------------------------------

void RestoreFrameIfIconic() {
  if (Frame() && w32::IsIconic(Frame())) w32::ShowWindow(Frame(), w32::SW_RESTORE);
}

void ArrangeMDIIcons() {
  if (gClientWindow) w32::ArrangeIconicWindows(gClientWindow);
}

void TileMDIVertically() {
  if (gClientWindow) w32::TileWindows(gClientWindow, w32::MDITILE_VERTICAL, nullptr, 0, nullptr);
}

void TileMDIHorizontally() {
  if (gClientWindow) w32::TileWindows(gClientWindow, w32::MDITILE_HORIZONTAL, nullptr, 0, nullptr);
}

void CascadeMDI() {
  if (gClientWindow) w32::CascadeWindows(gClientWindow, 0, nullptr, 0, nullptr);
}

void InstallFrameArrangeCalls() {
  FrameArrangeCalls calls;
  calls.tileVertically = &TileMDIVertically;
  calls.tileHorizontally = &TileMDIHorizontally;
  calls.cascade = &CascadeMDI;
  calls.arrangeIcons = &ArrangeMDIIcons;
  SetFrameArrangeCalls(calls);
}

bool QueryMDIClientState() {
  // The script the user types in, as the locale names it: 0 is Roman.
  const int answer = tb::CurrentWritingSystem().script;
  return answer != 0 && answer != 297;
}

int SetFontAndCheckRTL(std::int16_t font) {
  tb::TextFont(font);
  const tb::WritingSystem system = tb::CurrentWritingSystem();
  if (system.script == 0) return 1;
  return tb::FamilyCoversLanguage(tb::FontNameOf(font), system.language) ? 1 : 0;
}

std::int16_t ScriptFontNumber() {
  const tb::WritingSystem system = tb::CurrentWritingSystem();
  if (system.language.empty()) return 0;
  return tb::FontNumberInScript(tb::Utf8ToMacRoman(tb::FamilyForLanguage(system.language)),
                                system.script);
}

std::int16_t FontInKeyboardScript(std::int16_t font) {
  const int script = tb::CurrentWritingSystem().script;
  if (tb::ScriptOfFont(font) == script) return font;
  return tb::FontNumberInScript(tb::FontNameOf(font), script);
}

void InstallTextScriptServices() {
  TextScriptCalls calls;
  calls.queryScript = &QueryMDIClientState;
  calls.setFontAndCheck = &SetFontAndCheckRTL;
  calls.scriptFont = &ScriptFontNumber;
  calls.fontInScript = &FontInKeyboardScript;
  InstallTextScriptCalls(calls);
}

void KeepRectInside(w32::RECT* rect, const w32::RECT& bounds) {
  if (!rect) return;
  if (rect->bottom > bounds.bottom) {
    rect->top -= rect->bottom - bounds.bottom;
    rect->bottom = bounds.bottom;
  }
  if (rect->top < bounds.top) rect->top = bounds.top;
  if (rect->right > bounds.right) {
    rect->left -= rect->right - bounds.right;
    rect->right = bounds.right;
  }
  if (rect->left < bounds.left) rect->left = bounds.left;
}

void CenterNativeWindow(w32::HWND hwnd, bool horizontally, bool vertically, bool relativeToFrame) {
  w32::RECT window{};
  if (!hwnd || !w32::GetWindowRect(hwnd, &window)) return;
  w32::RECT reference = DesktopRect();
  if (relativeToFrame && Frame()) w32::GetWindowRect(Frame(), &reference);
  const int width = window.right - window.left, height = window.bottom - window.top;
  w32::RECT placed = window;
  if (horizontally) {
    placed.left = reference.left + (reference.right - reference.left) / 2 - width / 2;
    placed.right = placed.left + width;
  }
  if (vertically) {
    placed.top = reference.top + (reference.bottom - reference.top) / 2 - height / 2;
    placed.bottom = placed.top + height;
  }
  KeepRectInside(&placed, DesktopRect());
  // Only the top-left corner counts: a window larger than the desktop
  // starts at the desktop's top-left.
  w32::SetWindowPos(hwnd, nullptr, placed.left, placed.top, 0, 0,
                    w32::SWP_NOSIZE | w32::SWP_NOZORDER | w32::SWP_NOACTIVATE);
}

void ShowWaitCursor() { w32::SetCursor(w32::LoadCursorA(nullptr, w32::IDC_WAIT)); }

// ---- Modal suppression and floating palettes ----------------------------

void BeginModalSuppression() {
  gRememberedForeground = w32::GetForegroundWindow();
  if (ModalSuppressionCounter == 0 && Frame()) w32::ShowOwnedPopups(Frame(), w32::FALSE);
  ++ModalSuppressionCounter;
}

void EndModalSuppression() {
  if (ModalSuppressionCounter <= 0) return;
  if (--ModalSuppressionCounter != 0) return;
  if (Frame()) w32::ShowOwnedPopups(Frame(), w32::TRUE);
  if (gRememberedForeground && w32::IsWindow(gRememberedForeground))
    w32::SetActiveWindow(gRememberedForeground);
}

// A modal dialog of the platform layer counts too before the hooks are in.
bool ModalSuppressionActive() {
  return ModalSuppressionCounter != 0 || tb::ModalSuppressionDepth() != 0;
}

namespace {
bool FrameShownAndNotIconic() {
  return Frame() && !w32::IsIconic(Frame()) && w32::IsWindowVisible(Frame());
}
}  // namespace

void ShowOwnedPopupWindows() {
  if (!FrameShownAndNotIconic()) return;
  if (ModalSuppressionActive())
    ProcessPendingUpdateEvents();
  else
    w32::ShowOwnedPopups(Frame(), w32::TRUE);
}

void HideOwnedPopupWindows() {
  if (!FrameShownAndNotIconic() || ModalSuppressionActive()) return;
  w32::ShowOwnedPopups(Frame(), w32::FALSE);
}

void InstallModalSuppression() {
  tb::SetModalSuppressionHooks(&BeginModalSuppression, &EndModalSuppression);
}

// ---- Tooltips ----------------------------------------------------------

void CheckFrameMenuItem(std::int16_t command, bool checked) {
  std::int16_t menuId = 0, item = 0;
  if (!tb::CommandToMenuItem(command, &menuId, &item)) return;
  if (tb::MenuHandle menu = tb::GetMenuHandle(menuId)) tb::CheckItem(menu, item, checked);
}

// ---- Colour chooser ----------------------------------------------------

namespace {
std::uintptr_t CentreColourDialog(w32::HWND dialog, w32::UINT msg, w32::WPARAM, w32::LPARAM) {
  if (msg == w32::WM_INITDIALOG) CenterNativeWindow(dialog, true, true, true);
  return 0;
}
}  // namespace

bool RunColorDialog(tb::RGBColor* colour) {
  if (!colour) return false;
  BeginModalSuppression();
  w32::CHOOSECOLORA cc{};
  // The record's size on this platform (36 bytes only with 32-bit pointers):
  // a smaller one makes the chooser refuse to open.
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = Frame();
  cc.rgbResult =
      w32::RGB(static_cast<w32::BYTE>(colour->red >> 8), static_cast<w32::BYTE>(colour->green >> 8),
               static_cast<w32::BYTE>(colour->blue >> 8));
  cc.lpCustColors = gCustomColours;
  cc.Flags = 0x113;
  cc.lpfnHook = &CentreColourDialog;
  const bool ok = w32::ChooseColorA(&cc) != 0;
  EndModalSuppression();
  if (ok) {
    colour->red = static_cast<std::uint16_t>(w32::GetRValue(cc.rgbResult) * 256);
    colour->green = static_cast<std::uint16_t>(w32::GetGValue(cc.rgbResult) * 256);
    colour->blue = static_cast<std::uint16_t>(w32::GetBValue(cc.rgbResult) * 256);
  }
  return ok;
}

// ---- Pattern fills -----------------------------------------------------

void FillPolygonsWithPattern(const w32::POINT* points, tb::PixPatHandle pattern,
                             const std::int32_t* counts, std::int32_t polygons) {
  const auto* pp = tb::DerefAs<tb::PixPat>(pattern);
  if (!pp || !points || !counts || polygons <= 0) return;
  const auto* map = tb::DerefAs<tb::PixMap>(tb::Handle{pp->patMap});
  tb::Rect bounds = map ? map->bounds : tb::Rect{0, 0, 8, 8};
  if (bounds.right - bounds.left <= 0 || bounds.bottom - bounds.top <= 0) bounds = {0, 0, 8, 8};
  w32::HDC dc = w32::CurrentPortDC();
  w32::HBITMAP tile =
      w32::CreateCompatibleBitmap(dc, bounds.right - bounds.left, bounds.bottom - bounds.top);
  if (!tile) return;
  {
    tb::ScopedPort port(w32::PortOfBitmap(tile));
    const tb::Rect r = w32::PortOfBitmap(tile)->portRect;
    if (pp->patType == tb::kOneBitPatType)
      tb::FillRect(&r, &pp->pat1Data);
    else
      tb::FillCRect(&r, pattern);
  }
  w32::HGDIBRUSH brush = w32::CreatePatternBrush(tile);
  w32::HGDIOBJ previous = w32::SelectObject(dc, brush);
  if (polygons == 1)
    w32::Polygon(dc, points, counts[0]);
  else
    w32::PolyPolygon(dc, points, reinterpret_cast<const int*>(counts), polygons);
  w32::SelectObject(dc, w32::GetStockObject(w32::NULL_BRUSH));
  (void)previous;
  w32::DeleteObject(brush);
  w32::DeleteObject(tile);
}

// ---- Dialog controls ---------------------------------------------------

void EnableDialogItem(w32::HWND hookDialog, std::int32_t id, bool enable) {
  if (!hookDialog) return;
  w32::HWND parent = w32::GetParent(hookDialog);
  if (!parent) return;
  if (w32::HWND item = w32::GetDlgItem(parent, id)) w32::EnableWindow(item, enable);
}

namespace {
void CenterToolboxWindow(tb::WindowPtr w, bool horizontally, bool vertically, bool relative) {
  CenterNativeWindow(w32::NativeWindowOf(w), horizontally, vertically, relative);
}
}  // namespace

void InstallShellHelpers() {
  InstallModalSuppression();
  InstallFileDialogFilter();
  InstallFrameArrangeCalls();
  InstallTextScriptServices();
  ViewHelperCalls calls = GetViewHelperCalls();
  calls.runColourDialog = &RunColorDialog;
  SetViewHelperCalls(calls);
  SetUIFontRebuild(&MakeUIFontNumber);
  fw::SetNativeCenteringProc(&CenterToolboxWindow);
}

void ResetShellHelpers() {
  ModalSuppressionCounter = 0;
  TahomaFontNumber = -1;
  TahomaFontSize = 12;
  gRememberedForeground = nullptr;
  for (auto& c : gCustomColours) c = 0;
}

#include "shell/startup_windows.h"

#include <algorithm>

#include "core/preferences.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_tracking.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/shell_helpers.h"
#include "shell/shortcuts.h"
#include "shell/window_procedures.h"
#include "tools/in_dial_view.h"
#include "ui/look/look_routines.h"
#include "ui/look/windows.h"
#include "ui/menus/pallete.h"
#include "views/palette_item.h"
#include "views/tool_bar_strips.h"
#include "views/tool_palettes.h"
#include "views/windows/layers_palette.h"
#include "views/windows/symbol_library_window.h"

ORB_FW_DEFINE_CLASS(THintView, TView)

fw::TView* gControlBar = nullptr;
fw::TView* gToolStripA = nullptr;
fw::TView* gToolStripB = nullptr;
fw::TView* gToolStripC = nullptr;
THintView* gHintView = nullptr;
fw::TView* gPaletteView = nullptr;
TPallete* gDraftPalette = nullptr;
TPallete* gBuildPalette = nullptr;
TPallete* gShow3DPalette = nullptr;

namespace {

constexpr std::int16_t kRunMessageList = 230;
constexpr std::int16_t kPaletteCommandCount = 1;

StartupWindowSet gWindows;

tb::RGBColor Rgb(std::uint32_t rgb) {
  auto channel = [rgb](int shift) {
    return static_cast<std::uint16_t>(((rgb >> shift) & 0xFF) * 0x101);
  };
  return tb::RGBColor{channel(16), channel(8), channel(0)};
}

void FillIn(const tb::Rect& r, std::uint32_t rgb) {
  const tb::RGBColor c = Rgb(rgb);
  tb::RGBForeColor(&c);
  tb::PaintRect(&r);
}

fw::TView* FindIn(fw::TWindow* window, const char (&id)[5], const char* what) {
  fw::TView* view = window ? window->FindSubviewById(fw::MakeID(id)) : nullptr;
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, what);
  return view;
}

fw::TWindow* MakeWindow(std::int16_t id) {
  fw::TWindow* window = fw::NewWindowFromTemplate(id);
  if (!window) tb::Failure(tb::kResNotFound, 0, "view " + std::to_string(id));
  return window;
}

// The bars take the sizes the layout gives them (a floating window's
// opening sets limits of its own).
void FreeBarSize(fw::TWindow* window) {
  window->SetResizeLimits(fw::VPoint{1, 1}, fw::VPoint{10000, 10000});
}

void PlaceWindow(fw::TWindow* window, std::int16_t v, std::int16_t h) {
  if (tb::WindowPtr native = window->GetWMgrWindow()) tb::MoveWindow(native, h, v, false);
  window->SyncPlacementFromWMgr();
}

}  // namespace

StartupWindowSet& StartupWindows() { return gWindows; }

void CloseStartupWindows() {
  if (GetProgressHost() == gHintView) SetProgressHost(nullptr);
  for (fw::TWindow* w : {gWindows.palette, gWindows.hintBar, gWindows.topBar})
    if (w && tb::IsWindowManagerReady()) w->Close();
  ResetStartupWindows();
}

void ResetStartupWindows() {
  if (GetProgressHost() == gHintView) SetProgressHost(nullptr);
  gWindows = StartupWindowSet();
  gControlBar = gToolStripA = gToolStripB = gToolStripC = nullptr;
  gHintView = nullptr;
  gPaletteView = nullptr;
  gDraftPalette = gBuildPalette = gShow3DPalette = nullptr;
}

// ---- THintView ------------------------------------------------------------------------------

THintView::~THintView() {
  if (GetProgressHost() == this) SetProgressHost(nullptr);
  if (gHintView == this) gHintView = nullptr;
}

void THintView::Draw(const fw::VRect& area) {
  FillIn(fw::ToRect(area), tb::theme::kFace);
  const tb::RGBColor edge = Rgb(tb::theme::kShadow);
  tb::RGBForeColor(&edge);
  tb::MoveTo(0, 0);
  tb::LineTo(static_cast<std::int16_t>(GetSize().h), 0);
  tb::TextFont(0);
  tb::TextSize(11);
  tb::TextFace(tb::normal);
  // The window's coordinates are the view's: the view fills the window.
  for (const tb::Rect& f : frames_) {
    FillIn(f, tb::theme::kWindow);
    tb::RGBForeColor(&edge);
    tb::FrameRect(&f);
  }
  for (const tb::Rect& f : fills_) FillIn(f, tb::theme::kHighlightFill);
  const tb::RGBColor ink = Rgb(tb::theme::kWindowText);
  const tb::RGBColor face = Rgb(tb::theme::kFace);
  for (const auto& [id, text] : texts_) {
    const tb::Rect r = SubviewRect(id);
    if (r.right <= r.left) continue;
    tb::RGBForeColor(&ink);
    tb::RGBBackColor(&face);
    tb::MoveTo(r.left, static_cast<std::int16_t>(r.bottom - 3));
    tb::DrawString(tb::Str255(text));
  }
  tb::ForeColor(tb::blackColor);
  tb::TextSize(0);
}

bool THintView::OpenStrip() {
  fw::TView* strip = FindSubviewById(fw::MakeID("SPVw"));
  if (!strip) return false;
  if (!strip->IsShown()) strip->Show(true, false);
  return true;
}

tb::Rect THintView::SubviewRect(SubviewId id) {
  fw::TView* view = FindSubviewById(static_cast<fw::IDType>(id));
  if (!view) return tb::Rect{};
  return fw::ToRect(view->LocalToWindow(view->GetExtent()));
}

void THintView::DrawTextIn(const tb::Rect& r, const std::string& text) {
  for (SubviewId id : {MakeSubviewId("Mesa"), MakeSubviewId("ProN"), MakeSubviewId("Porc")}) {
    const tb::Rect place = SubviewRect(id);
    if (place.left == r.left && place.top == r.top) texts_[id] = text;
  }
  ShowNow();
}

void THintView::FrameBar(const tb::Rect& r) {
  auto inside = [&](const tb::Rect& f) {
    return f.top >= r.top && f.left >= r.left && f.bottom <= r.bottom && f.right <= r.right;
  };
  // A framed bar starts empty.
  fills_.erase(std::remove_if(fills_.begin(), fills_.end(), inside), fills_.end());
  if (std::find(frames_.begin(), frames_.end(), r) == frames_.end()) frames_.push_back(r);
  ShowNow();
}

void THintView::FillBar(const tb::Rect& r) {
  fills_.push_back(r);
  ShowNow();
}

void THintView::SetStatusField(const std::string& text, bool redraw) {
  status_ = text;
  texts_[MakeSubviewId("Mesa")] = text;
  // A new status text means the last run's bars are over.
  frames_.clear();
  fills_.clear();
  texts_.erase(MakeSubviewId("ProN"));
  texts_.erase(MakeSubviewId("Porc"));
  if (redraw) ShowNow();
}

bool THintView::MemoryViewShown() {
  fw::TView* memo = FindSubviewById(fw::MakeID("Memo"));
  return memo && memo->IsShown();
}

void THintView::DrawMemoryText(const std::string& text) {
  texts_[MakeSubviewId("Memo")] = text;
  ShowNow();
}

std::string THintView::RunMessage(std::int16_t n) {
  tb::Str255 s;
  tb::GetIndString(s, kRunMessageList, n);
  return s.Str();
}

void THintView::ShowWaitCursor() { ::ShowWaitCursor(); }

void THintView::RedrawWindow() { ShowNow(); }

void THintView::IdleWindowState() { AppIdleWindowState(); }

void THintView::ShowNow() {
  fw::TWindow* window = GetWindow();
  if (!window || !window->IsWindowShown() || !tb::IsWindowManagerReady()) return;
  // Long operations draw outside the event loop: draw and show it now.
  DrawNow();
  tb::PresentScreen();
}

void THintView::StretchMessageField() {
  fw::TView* message = FindSubviewById(fw::MakeID("Mesa"));
  fw::TView* free = FindSubviewById(fw::MakeID("FREE"));
  if (!message || !free) return;
  const fw::VRect freeFrame = free->GetFrame();
  const fw::VCoordinate freeWidth = freeFrame.right - freeFrame.left;
  const fw::VCoordinate width = std::max<fw::VCoordinate>(GetSize().h - 8 - freeWidth, 0);
  free->SetLocation(fw::VPoint{freeFrame.top, width}, false);
  const fw::VRect m = message->GetFrame();
  const fw::VCoordinate right = std::max<fw::VCoordinate>(m.left, width - kHintMessageGap);
  message->Resize(fw::VPoint{m.bottom - m.top, right - m.left}, false);
}

// ---- The bars -------------------------------------------------------------------------------

void ShowTopBarStrip(fw::TView* strip, fw::TView* content, bool show) {
  if (strip && strip->IsShown() != show) strip->Show(show, false);
  if (content && content->IsShown() != show) content->Show(show, false);
}

void PlaceTopBarWindow(std::int16_t height) {
  fw::TWindow* window = gWindows.topBar;
  if (!window) return;
  FreeBarSize(window);
  window->ResizeTo(fw::VPoint{height, 10000});
  const tb::Rect client = tb::GetDesktopClientRect();
  const std::int16_t top = static_cast<std::int16_t>(tb::GetMBarHeight());
  // One pixel off first, so that the window is placed anew.
  PlaceWindow(window, top, static_cast<std::int16_t>(client.left - 1));
  PlaceWindow(window, top, client.left);
  if (window->IsWindowShown()) window->ForceRedraw();
}

void PlaceHintBarWindow() {
  fw::TWindow* window = gWindows.hintBar;
  if (!window) return;
  const tb::Rect screen = tb::GetDesktopClientRect();
  const std::int16_t width = static_cast<std::int16_t>(screen.right - screen.left);
  // As high as its hint view, as wide as the frame.
  const fw::VPoint size{gHintView ? gHintView->GetSize().v : window->GetSize().v, width};
  FreeBarSize(window);
  window->ResizeTo(size);
  if (gHintView) {
    gHintView->Resize(fw::VPoint{size.v, width}, false);
    gHintView->StretchMessageField();
  }
  // The frame's bottom edge: the desktop's client area ends at the hint
  // bar's top while its margin is kept, else at the edge itself.
  std::int16_t bottom = screen.bottom;
  const tb::Rect hint = tb::GetHintBarRect();
  if (hint.bottom > hint.top) bottom = hint.bottom;
  PlaceWindow(window, static_cast<std::int16_t>(bottom - size.v), screen.left);
}

void DockStartupBars() {
  if (!gApplicationObject || !gApplicationObject->StartupWindowsBuilt()) return;
  LayoutTopBars(true);
  if (HintBarShown()) PlaceHintBarWindow();
}

void PlacePaletteWindowByDefault() {
  auto* palette = dynamic_cast<T3DFloatWindow*>(gWindows.palette);
  if (!palette) return;
  const std::int32_t number = palette->PaletteNumber();
  if (number >= 1 && number <= kFloatWindowPositionCount &&
      IsStoredFloatWindowPosition(gFloatWindowPositions[number - 1]))
    return;
  // The client area starts under the top bars. A window's place is that of
  // its content, under its own caption: the palette's caption begins a few
  // pixels below a maximised drawing window's title bar.
  const tb::Rect desk = tb::GetDesktopClientRect();
  constexpr std::int16_t kGap = 8;
  ProgramPlacementScope placing;
  PlaceWindow(palette,
              static_cast<std::int16_t>(desk.top + tb::theme::kCaptionHeight +
                                        tb::theme::kSmallCaptionHeight + kGap),
              static_cast<std::int16_t>(desk.left + 4));
}

std::int16_t HintBarHeight() {
  if (gHintView) return static_cast<std::int16_t>(gHintView->GetSize().v);
  return gWindows.hintBar ? static_cast<std::int16_t>(gWindows.hintBar->GetSize().v) : 0;
}

// ---- TVRelApp ------------------------------------------------------------------------------

void TVRelApp::OpenStartupWindows() {
  if (startupWindowsBuilt_) return;
  // 1. The shortcuts, and the hint of the menu item under the mouse.
  BuildShortcutTable();
  tb::SetMenuSelectHook(MenuSelectHint);
  // The floating windows open where the user left them in the last run.
  TakeFloatWindowPositionsFromPreferences();
  // 2. The top-bar and the hint-bar windows.
  fw::TWindow* topBar = MakeWindow(kTopBarTemplate);
  gWindows.topBar = topBar;
  fw::TWindow* hintBar = MakeWindow(kHintBarTemplate);
  gWindows.hintBar = hintBar;
  gWindows.stripB = FindIn(topBar, "TB02", "view 2857");
  gWindows.stripC = FindIn(topBar, "TB03", "view 2857");
  gControlBar = FindIn(topBar, "AllC", "view 2857");
  // 3. The strips' views, and the hint view.
  gToolStripA = fw::CreateViewsFromTemplate(kStripATemplate, gWindows.stripB);
  // The numeric entry panel sits in the same strip, beside the monitor.
  gToolStripB = MakeInDialView(gWindows.stripB);
  gToolStripC = fw::CreateViewsFromTemplate(kStripCTemplate, gWindows.stripC);
  if (!gToolStripA || !gToolStripC)
    tb::Failure(tb::kResNotFound, 0, "the tool strips 2992 and 2994");
  gHintView = dynamic_cast<THintView*>(FindIn(hintBar, "Hint", "view 2864"));
  if (!gHintView) tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2864");
  // 4. Everything in the strips starts hidden; the numeric entry panel
  // shows when the View menu's command shows it.
  for (fw::TView* v : {gToolStripA, gToolStripB, gToolStripC, gWindows.stripB, gWindows.stripC})
    v->Show(false, false);
  // Both windows are tool-bar windows: they hand the target back to the
  // front drawing unless one of their edit fields holds it.
  // The hint view reports progress from now on.
  SetProgressHost(gHintView);
  // 5.
  startupWindowsBuilt_ = true;
  // 7. The user's choices of the last run.
  if (gPreferences.showStripB) {
    gPreferences.showStripB = 0;
    TogglePaletteA();
  }
  if (gPreferences.showStripC) {
    gPreferences.showStripC = 0;
    ToggleStripC();
  }
  if (gPreferences.showTopBar) ToggleTopBarWindow();
  // 8. The bars are laid out; the hint bar follows its flag.
  LayoutTopBars(true);
  if (gPreferences.showHintBar) {
    gPreferences.showHintBar = 0;
    ToggleHintBar();
  }
  // 9.
  SetMDIClientBottomMargin(HintBarShown() ? HintBarHeight() : 0);
  PlaceHintBarWindow();
  AddWindowTooltipControl(topBar);
  // 10. The palette window with the three palettes.
  fw::TWindow* palette = OpenPaletteWindow();
  if (!palette) tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2859");
  gWindows.palette = palette;
  gPaletteView = FindIn(palette, "Pall", "view 2859");
  PlacePaletteWindowByDefault();
  gDraftPalette = PalleteOfMode(1);
  gBuildPalette = PalleteOfMode(2);
  gShow3DPalette = PalleteOfMode(3);
  AddPaletteCommandEntries(kPaletteCommandCount, kExtraPalettePicture, kExtraPaletteCommand);
  ShowPalleteOfMode(1);
  popupWindows_.push_back(palette);
  SetPalettesVisible(gPreferences.palettesVisible != 0);
  // 11. The drawing windows fit the new client area.
  RefreshHintAndState();
  // 12. The menus; a document opened before this point gets its start-up
  // open step.
  SetupTheMenus();
}

void TVRelApp::SetPalettesVisible(bool visible) {
  if (!gControlBar) {
    // Before the bars exist only the choice is kept.
    gPreferences.palettesVisible = visible ? 1 : 0;
    return;
  }
  gPreferences.palettesVisible = visible ? 1 : 0;
  for (fw::TWindow* w : popupWindows_)
    if (w && w->IsShown() != visible) w->Show(visible, true);
  if (visible) RefreshToolStrips();
}

void TVRelApp::ForwardToPaletteA(PaletteItem* item) {
  if (!item) return;
  if (std::find(paletteItems_.begin(), paletteItems_.end(), item) == paletteItems_.end())
    paletteItems_.push_back(item);
}

void TVRelApp::ForwardToPaletteB(PaletteItem* item) {
  paletteItems_.erase(std::remove(paletteItems_.begin(), paletteItems_.end(), item),
                      paletteItems_.end());
}

void TVRelApp::UpdatePaletteItems(bool update) {
  // A copy: a refresh may take an item out of the list.
  const std::vector<PaletteItem*> items = paletteItems_;
  for (PaletteItem* item : items) {
    if (std::find(paletteItems_.begin(), paletteItems_.end(), item) == paletteItems_.end())
      continue;
    item->RefreshPaletteItem();
    if (update) {
      item->UpdatePaletteItem(0);
      item->RedrawPaletteItem();
    }
  }
}

void TVRelApp::UpdateSymbolLibraryWindow(bool force) {
  toolPaletteStale_ = false;
  RefreshSymbolLibraryWindow(force);
  ++symbolLibraryRedraws_;
}

fw::TWindow* TVRelApp::GetSymbolLibraryWindow() const {
  TIndxLibDialogView* manager = SymbolLibraryManager();
  return manager ? manager->GetWindow() : nullptr;
}

void TVRelApp::ShowLayerFloatWindow() {
  // Made from view 1008 the first time, brought to the front afterwards.
  ShowLayersPalette(FrontDrawingDocument());
  UpdateLayerFloatWindow(false);
}

void TVRelApp::UpdateLayerFloatWindow(bool force) {
  T3DFloatLayerWindow* window = GetLayersPaletteWindow();
  if (!window) return;
  BindLayersPalette(FrontDrawingDocument(), force);
  window->ForceRedraw();
  window->TakeTargetRole();
  window->PrepareMenus();
}

// The application's menu commands and its menu preparation: the top bars,
// the hint bar and the palettes, the bars dialog, the preferences, the open
// dialog, and the menus whose items follow the front document. Each dynamic
// family is rebuilt only when what it lists changed: the code that changes
// a list sets a stale mark, and the preparation also compares a short
// signature of the list with the one it last built from, so that a
// preparation with nothing changed touches no menu item.
#include "shell/app_menus.h"
#include "core/app_globals.h"
#include "ui/look/look_routines.h"

#include "document/document_commands.h"
#include "shell/shell_helpers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/layout_records.h"
#include "core/preferences.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_configurations.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/menu_enabling.h"
#include "document/planes_axes_records.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_strings.h"
#include "platform/scrap/scrap.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/clipboard_services.h"
#include "shell/preferences_window.h"
#include "shell/startup_units.h"
#include "shell/startup_windows.h"
#include "shell/window_procedures.h"
#include "shell/window_utilities.h"
#include "ui/dialogs/modal_runner.h"
#include "views/app_window.h"
#include "views/browser_window.h"
#include "views/drawing_print_handler.h"
#include "views/tool_bar_strips.h"
#include "views/windows/align_window.h"
#include "views/windows/layers_palette.h"
#include "views/windows/properties_window.h"
#include "views/windows/report_window.h"
#include "views/windows/selection_window.h"
#include "views/windows/sweep_sections.h"
#include "views/windows/symbol_library_window.h"
#include "views/windows/xref_window.h"
#include "views/work_view.h"

namespace {

constexpr std::int16_t kSpaceTextList = 160;

StartupBarGeometry gBars;

void EnableCheck(fw::CommandNumber command, bool enable, bool check) {
  fw::EnableCheck(command, enable, check);
}

// Removes the items of a run of commands that exist, from the highest
// found down to the first.
void RemoveCommandRun(std::int32_t first, std::int32_t last) {
  std::int32_t top = first - 1;
  while (top < last && tb::CommandToMenuItem(top + 1, nullptr, nullptr)) ++top;
  for (std::int32_t c = top; c >= first; --c) tb::RemoveCommandItem(c);
}

// FNV-1a over a few bytes: the signature of what a menu lists.
struct Signature {
  std::uint64_t value = 1469598103934665603ull;
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void AddValue(const T& v) {
    Add(&v, sizeof v);
  }
};

// The drawing windows take their size limits again and fit between the
// bars as they now are.
void FitDrawingWindows() { ReconstrainDrawingWindows(); }

// The list whose layers the menus show: the current space's 2D list in
// the drafting mode, else the shared 3D list.
TLayerG* LayerMenuList(TMainDocument* d) {
  if (!d || !d->currentSpace) return nullptr;
  return d->IsDrafting2D() ? d->currentSpace->list2D : d->currentSpace->list3D;
}

std::uint64_t LayerMenuSignature(TMainDocument* d, TLayerG* list) {
  Signature s;
  s.AddValue(d);
  s.AddValue(list);
  if (!list) return s.value;
  const std::int32_t count = list->LayerOrderCount();
  s.AddValue(count);
  for (std::int16_t p = 1; p <= count; ++p) {
    const std::int32_t layer = list->LayerOrderAt(p);
    s.AddValue(layer);
    if (layer >= 0 && layer < kLayerCount) {
      const tb::Str31& name = list->layers[layer].name;
      s.Add(&name, 1u + std::min<std::size_t>(name.View().size(), 31));
    }
  }
  if (const TLayerConfigList* configs = list->Configs()) {
    const fw::ArrayIndex n = configs->Count();
    s.AddValue(n);
    for (fw::ArrayIndex i = 2; i <= n; ++i) {
      const tb::Str31& name = configs->ConfigAt(i)->name;
      s.Add(&name, 1u + std::min<std::size_t>(name.View().size(), 31));
    }
  }
  return s.value;
}

std::uint64_t ScaleMenuSignature(TMainDocument* d, std::int32_t displayMode) {
  Signature s;
  s.AddValue(d);
  s.AddValue(displayMode);
  TLayOut* layout = d ? d->layout : nullptr;
  s.AddValue(layout);
  if (!layout) return s.value;
  for (const TZoomList* list : {layout->zoomSteps, layout->zoomMemories}) {
    const fw::ArrayIndex n = list ? list->GetSize() : 0;
    s.AddValue(n);
    for (fw::ArrayIndex i = 1; i <= n; ++i) s.AddValue(list->RealAt(i));
  }
  s.AddValue(layout->unitSystem);
  return s.value;
}

std::uint64_t PlaneMenuSignature(TMainDocument* d) {
  Signature s;
  s.AddValue(d);
  TLayerHandler* space = d ? d->currentSpace : nullptr;
  s.AddValue(space);
  if (!space) return s.value;
  const bool axes = d->toolHandler && d->toolHandler->mode3D == 2;
  s.AddValue(axes);
  s.AddValue(axes ? space->currentAxis : space->currentPlanes);
  if (axes && space->axes) {
    for (fw::ArrayIndex i = 1; i <= space->axes->GetSize(); ++i)
      s.Add(&space->axes->At(i)->name, 32);
  } else if (!axes && space->planes) {
    for (fw::ArrayIndex i = 1; i <= space->planes->GetSize(); ++i)
      s.Add(&space->planes->At(i)->name, 32);
  }
  return s.value;
}

struct DynamicMenuState {
  std::uint64_t layers = 0;
  bool layersBuilt = false;
  std::uint64_t scales = 0;
  bool scalesBuilt = false;
  std::uint64_t planes = 0;
  bool planesBuilt = false;
  std::vector<std::pair<const fw::TWindow*, std::string>> windows;
  bool windowsBuilt = false;
};

DynamicMenuState gDynamic;

}  // namespace

StartupBarGeometry& StartupBars() { return gBars; }

void ResetStartupBars() {
  gBars = StartupBarGeometry();
  gDynamic = DynamicMenuState();
}

TMainDocument* FrontDrawingDocument() { return dynamic_cast<TMainDocument*>(FrontDocument()); }

namespace {

// The print commands are the front drawing's whatever window is in front:
// with a floating window such as the attribute browser in front, its
// drawing window is not on the target chain, and they reach the
// application.
bool IsDrawingPrintCommand(fw::CommandNumber command) {
  return command == fw::cPageSetup || command == fw::cPrint || command == fw::cPrintOne ||
         command == kPrintCommand180 || command == kShowPageBreaksCommand;
}

TMyStdPrintHandler* FrontDrawingPrintHandler() {
  TMainDocument* d = FrontDrawingDocument();
  auto* window = d ? dynamic_cast<TAppWindow*>(d->currentDrawingWindow) : nullptr;
  return window && window->workView ? window->workView->printHandler : nullptr;
}

}  // namespace

bool StripAShown() { return gPreferences.showStripB != 0; }
bool StripCShown() { return gPreferences.showStripC != 0; }
bool HintBarShown() { return gPreferences.showHintBar != 0; }
bool PalettesVisible() { return gPreferences.palettesVisible != 0; }
bool ShowTooltips() { return gPreferences.showTooltips != 0; }

// ---- Bars ---------------------------------------------------------------------------

void MarkTopBarsStale() { gBars.topBarsStale = true; }

void LayoutTopBars(bool force) {
  const bool built = gApplicationObject && gApplicationObject->StartupWindowsBuilt();
  if (!built || !(force || gBars.topBarsStale)) return;
  StartupWindowSet& windows = StartupWindows();
  if (gControlBar) {
    const fw::VRect control = gControlBar->GetFrame();
    gBars.controlBarTop = static_cast<std::int16_t>(control.top);
    gBars.controlBarHeight = static_cast<std::int16_t>(control.bottom - control.top);
  }
  if (windows.stripB) gBars.stripBHeight = static_cast<std::int16_t>(windows.stripB->GetSize().v);
  if (windows.stripC) gBars.stripCHeight = static_cast<std::int16_t>(windows.stripC->GetSize().v);
  std::int16_t y = static_cast<std::int16_t>(gBars.controlBarTop + gBars.controlBarHeight);
  gBars.stripBTop = -1;
  gBars.stripCTop = -1;
  auto place = [&](fw::TView* strip, std::int16_t height, std::int16_t* top) {
    *top = y;
    if (strip) strip->SetLocation(fw::VPoint{y, strip->GetLocation().h}, false);
    y = static_cast<std::int16_t>(y + height + 1);
  };
  if (StripAShown()) place(windows.stripB, gBars.stripBHeight, &gBars.stripBTop);
  if (StripCShown()) place(windows.stripC, gBars.stripCHeight, &gBars.stripCTop);
  gBars.topBarHeight = y;
  PlaceTopBarWindow(y);
  // The drawing windows keep clear of the top-bar window while it shows.
  SetMDIClientTopMargin(gBars.topBarShown ? y : 0);
  // A palette at its default place stays clear of the bars.
  PlacePaletteWindowByDefault();
  ++gBars.layouts;
  gBars.topBarsStale = false;
}

void TogglePaletteA() {
  gPreferences.showStripB = StripAShown() ? 0 : 1;
  ShowTopBarStrip(StartupWindows().stripB, gToolStripA, StripAShown());
  MarkTopBarsStale();
}

void ToggleStripC() {
  gPreferences.showStripC = StripCShown() ? 0 : 1;
  ShowTopBarStrip(StartupWindows().stripC, gToolStripC, StripCShown());
  MarkTopBarsStale();
}

void ToggleTopBarWindow() {
  fw::TWindow* window = StartupWindows().topBar;
  if (gBars.topBarShown) {
    gBars.topBarShown = false;
    if (window) window->Show(false, true);
  } else {
    // Opened the first time, shown afterwards.
    if (window && !gBars.topBarOpened) {
      window->Open();
    } else if (window) {
      window->Show(true, true);
    }
    gBars.topBarOpened = true;
    gBars.topBarShown = true;
  }
  gPreferences.showTopBar = gBars.topBarShown ? 1 : 0;
  MarkTopBarsStale();
}

void ToggleHintBar() {
  StartupWindowSet& windows = StartupWindows();
  if (HintBarShown()) {
    gPreferences.showHintBar = 0;
    if (windows.hintBar) windows.hintBar->Show(false, true);
  } else {
    // The bar spans the frame's client width at its bottom edge; its
    // message field ends 10 pixels before the free-memory field.
    gPreferences.showHintBar = 1;
    if (windows.hintBar) {
      gBars.hintBarHeight = HintBarHeight();
      SetMDIClientBottomMargin(gBars.hintBarHeight);
      PlaceHintBarWindow();
      if (!windows.hintBarOpened)
        windows.hintBar->Open();
      else
        windows.hintBar->Show(true, true);
      // Opening places a window where its template says: dock it again.
      PlaceHintBarWindow();
    }
    windows.hintBarOpened = true;
  }
  MarkTopBarsStale();
}

void RefreshHintAndState() {
  if (gBars.topBarsStale) LayoutTopBars(false);
  SetMDIClientBottomMargin(HintBarShown() ? gBars.hintBarHeight : 0);
  FitDrawingWindows();
  if (gPreferences.autoTile) {
    if (TMainDocument* d = FrontDrawingDocument()) {
      d->TileDocumentWindows(0);
    }
  }
}

// ---- Planes ---------------------------------------------------------------------------

void RebuildPlaneMenus() {
  RemoveCommandRun(11011, 11011);
  RemoveCommandRun(11012, 11162);
  // Menu 110 is the list of the mode bar's plane pop-up: it is loaded here
  // when nothing has loaded it yet.
  tb::MenuHandle popup = tb::GetMenuHandle(kPlanePopupMenu);
  if (!popup) popup = tb::GetMenu(kPlanePopupMenu);
  if (popup)
    for (std::int16_t i = tb::CountMenuItems(popup); i >= 2; --i) tb::DeleteMenuItem(popup, i);
  TMainDocument* d = FrontDrawingDocument();
  TLayerHandler* space = d ? d->currentSpace : nullptr;
  // The Planes sub-menu is rebuilt whether or not the pop-up menu of the
  // planes is loaded: only the mode bar loads that one.
  if (d && space) {
    const bool axes = d->toolHandler && d->toolHandler->mode3D == 2;
    const std::int16_t current = axes ? space->currentAxis : space->currentPlanes;
    const std::int32_t n = axes ? (space->axes ? space->axes->CountUser(true) : 0)
                                : (space->planes ? space->planes->CountUser(true) : 0);
    const bool withSecond = current == 2;
    const std::int32_t first = withSecond ? 2 : 3;
    const std::int32_t items = withSecond ? n + 1 : n;
    std::int32_t command = withSecond ? 11011 : 11012;
    for (std::int32_t k = 0; k < items && command <= 11162; ++k, ++command) {
      const fw::ArrayIndex entry = first + k;
      std::string name;
      if (axes) {
        if (space->axes && entry <= space->axes->GetSize())
          name = space->axes->At(entry)->name.Str();
      } else if (space->planes && entry <= space->planes->GetSize()) {
        name = space->planes->At(entry)->name.Str();
      }
      tb::AddCommandItem(command, name, kPlaneMenu, tb::kMenuItemAtEnd);
      if (popup) {
        tb::AppendMenuItemText(popup, "temp");
        tb::SetMenuItemText(popup, tb::CountMenuItems(popup), name);
      }
    }
    const std::int16_t base = axes ? 1 : 0;
    const std::pair<fw::CommandNumber, std::int16_t> texts[] = {
        {7044, 8}, {120, 12}, {122, 14}, {124, 16}, {1620, 18}, {1650, 20}, {11010, 22}};
    for (const auto& [command, item] : texts) {
      tb::Str255 text;
      tb::GetIndString(text, kSpaceTextList, static_cast<std::int16_t>(item + base));
      tb::SetCommandText(command, text.View());
      if (command == 11010 && popup && tb::CountMenuItems(popup) >= 1)
        tb::SetMenuItemText(popup, 1, text.View());
    }
    MenuPreparationHooks& hooks = GetMenuPreparationHooks();
    if (hooks.ModeBarExists()) {
      hooks.SetPlanePopup(0);
      hooks.SetPlanePopup(current > 2 ? current - 1 : current);
    }
  }
  gDynamic.planes = PlaneMenuSignature(d);
  gDynamic.planesBuilt = true;
  DocumentRefreshMarks().planesMenu = false;
}

// ---- TVRelApp -----------------------------------------------------------------------------

void TVRelApp::RunMenuCommand(fw::CommandNumber command) {
  if (command == fw::cQuit) {
    WritePreferences();
    ExportClipboardNow();
  }
  if (IsDrawingPrintCommand(command)) {
    if (TMyStdPrintHandler* handler = FrontDrawingPrintHandler()) {
      handler->RunMenuCommand(command);
      return;
    }
  }
  switch (command) {
    case kAboutCommand:
      ShowAboutBox();
      return;
    case kToggleStripACommand:
      TogglePaletteA();
      FitDrawingWindows();
      return;
    case kToggleStripCCommand:
      ToggleStripC();
      FitDrawingWindows();
      return;
    case kToggleHintBarCommand:
      ToggleHintBar();
      SetMDIClientBottomMargin(HintBarShown() ? gBars.hintBarHeight : 0);
      FitDrawingWindows();
      return;
    case kTogglePalettesCommand:
      SetPalettesVisible(!PalettesVisible());
      return;
    case kAlignWindowCommand:
      ShowAlignWindow();
      return;
    case kSweepSectionsCommand:
      ShowSweepSectionsWindow();
      return;
    case kAttributeBrowserCommand:
      ShowAttributeBrowser();
      return;
    case 725:
    case 729:
    case 8600:
      OpenNew(command);
      return;
    case kOpenDialogCommand: {
      std::vector<std::filesystem::path> files;
      if (ChooseDocuments(command, &files) && !files.empty()) {
        for (const auto& path : files) fw::RunGuarded([&] { OpenOld(command, path); });
      }
      return;
    }
    case kBarsDialogCommand:
      RunBarsDialog();
      return;
    case kPreferencesCommand:
      PreferencesDialog(*this);
      return;
    case kToggleTooltipsCommand:
      gPreferences.showTooltips = ShowTooltips() ? 0 : 1;
      CheckFrameMenuItem(29999, ShowTooltips());
      BroadcastToFloatingWindows(ShowTooltips());
      return;
    default:
      TApplication::RunMenuCommand(command);
  }
}

bool TVRelApp::RunBarsDialog() {
  fw::DialogScope scope{fw::MakeDialogWindow(kBarsDialogView), fw::GetCurrentTarget()};
  fw::TWindow* window = scope.window;
  auto box = [&](const char(&id)[5]) {
    auto* b = dynamic_cast<fw::TCheckBox*>(window->FindSubviewById(fw::MakeID(id)));
    if (!b) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2988");
    return b;
  };
  fw::TCheckBox* palettes = box("ActB");
  fw::TCheckBox* stripA = box("Info");
  fw::TCheckBox* stripC = box("Stat");
  fw::TCheckBox* hint = box("Help");
  const bool was[4] = {PalettesVisible(), StripAShown(), StripCShown(), HintBarShown()};
  palettes->SetState(was[0], false);
  stripA->SetState(was[1], false);
  stripC->SetState(was[2], false);
  hint->SetState(was[3], false);
  if (RunModalDialogView(window) != fw::kOkItem) return false;
  bool changed = false;
  if (palettes->IsOn() != was[0]) {
    SetPalettesVisible(palettes->IsOn());
    changed = true;
  }
  if (stripA->IsOn() != was[1]) {
    TogglePaletteA();
    changed = true;
  }
  if (stripC->IsOn() != was[2]) {
    ToggleStripC();
    changed = true;
  }
  if (hint->IsOn() != was[3]) {
    ToggleHintBar();
    SetMDIClientBottomMargin(HintBarShown() ? gBars.hintBarHeight : 0);
    changed = true;
  }
  if (changed) RefreshHintAndState();
  return changed;
}

void TVRelApp::RebuildLayerMenus() {
  TMainDocument* d = FrontDrawingDocument();
  TLayerG* list = LayerMenuList(d);
  RefreshMarks& marks = DocumentRefreshMarks();
  const std::uint64_t signature = LayerMenuSignature(d, list);
  if (!marks.layerMenu && gDynamic.layersBuilt && signature == gDynamic.layers) return;
  RemoveCommandRun(15701, 15956);
  RemoveCommandRun(16001, 16256);
  RemoveCommandRun(16261, 16516);
  RemoveCommandRun(18001, 18256);
  if (list) {
    const std::int32_t count = std::min<std::int32_t>(list->LayerOrderCount(), kLayerCount);
    for (std::int32_t n = 0; n < count; ++n) {
      const std::int32_t layer = list->LayerOrderAt(static_cast<std::int16_t>(n + 1));
      const std::string name =
          layer >= 0 && layer < kLayerCount ? list->layers[layer].name.Str() : std::string();
      tb::AddCommandItem(15701 + n, name, kLayerMenu);
      tb::AddCommandItem(16001 + n, name, kCopyToLayerMenu);
      tb::AddCommandItem(16261 + n, name, kMoveToLayerMenu);
    }
    if (const TLayerConfigList* configs = list->Configs()) {
      const fw::ArrayIndex n = std::min<fw::ArrayIndex>(configs->Count(), 257);
      for (fw::ArrayIndex i = 2; i <= n; ++i)
        tb::AddCommandItem(17999 + i, configs->ConfigAt(i)->name.Str(), kConfigurationMenu);
    }
  }
  // The layers palette follows a second configuration in its pop-up; the
  // rebuilds are counted.
  if (T3DFloatLayerWindow* palette = GetLayersPaletteWindow()) {
    if (list && list->Configs() && list->Configs()->Count() > 1) palette->SyncConfigurationPopup();
  }
  ++gBars.floatingRefreshes;
  marks.layerMenu = false;
  gDynamic.layers = signature;
  gDynamic.layersBuilt = true;
  UpdateLayerFloatWindow(false);
}

void TVRelApp::RebuildScaleMenus() {
  TMainDocument* d = FrontDrawingDocument();
  const std::int32_t display = GetMenuPreparationHooks().ScaleDisplayPreference();
  const std::uint64_t signature = ScaleMenuSignature(d, display);
  if (!scaleMenuStale_ && !ZoomMenuStale() && gDynamic.scalesBuilt && signature == gDynamic.scales)
    return;
  RemoveCommandRun(15400, 15499);
  RemoveCommandRun(15500, 15599);
  TLayOut* layout = d ? d->layout : nullptr;
  tb::MenuHandle menu = tb::GetMenuHandle(kScaleMenu);
  if (layout && menu) {
    auto text = [&](double value) {
      tb::Str255 t;
      layout->FormatScaleText(layout->FromDisplayUnits(value), t);
      return t.Str();
    };
    if (layout->zoomSteps) {
      for (fw::ArrayIndex n = 1; n <= layout->zoomSteps->GetSize() && n <= 100; ++n)
        tb::AddCommandItem(15399 + n, text(layout->zoomSteps->RealAt(n)), kScaleMenu,
                           tb::CountMenuItems(menu));
    }
    if (layout->zoomMemories) {
      for (fw::ArrayIndex n = 1; n <= layout->zoomMemories->GetSize() && n <= 100; ++n)
        tb::AddCommandItem(15499 + n, text(layout->zoomMemories->RealAt(n)), kScaleMenu);
    }
  }
  scaleMenuStale_ = false;
  ZoomMenuStale() = false;
  gDynamic.scales = signature;
  gDynamic.scalesBuilt = true;
}

void TVRelApp::RebuildWindowMenu() {
  // The drawing windows front to back, as their commands raise them: the
  // first item is the front window, the one ticked.
  std::vector<std::pair<const fw::TWindow*, std::string>> windows;
  for (tb::WindowPtr w = tb::FrontWindow(); w; w = tb::GetNextWindow(w)) {
    const fw::TWindow* window = fw::TWindow::FromWMgrWindow(w);
    if (!window || window->GetIdentifier() != kDrawingWindowId) continue;
    windows.emplace_back(window, window->GetTitle());
  }
  if (!windowMenuStale_ && gDynamic.windowsBuilt && windows == gDynamic.windows) return;
  RemoveCommandRun(30000, 32000);
  std::int32_t command = 30000;
  for (const auto& [window, title] : windows) {
    if (command > 32000) break;
    tb::AddCommandItem(command, title, kWindowMenu);
    tb::CheckCommand(command, command == 30000);
    ++command;
  }
  windowMenuStale_ = false;
  gDynamic.windows = std::move(windows);
  gDynamic.windowsBuilt = true;
}

namespace {

// The drawing windows of the front drawing take what the document marked
// for them: the in-place editors end their edits after the windows moved or
// the space changed, and a new page area gives the views their extent in
// output mode and redraws the page breaks where they show.
void FollowDrawingWindowMarks(TMainDocument* d) {
  const bool editors = TakeRefreshMark(&RefreshMarks::windowRefresh);
  const bool pages = TakeRefreshMark(&RefreshMarks::pageAreas);
  if (!d || (!editors && !pages)) return;
  const bool breaks = d->currentSpace && d->currentSpace->pageBreaksShown;
  for (fw::TWindow* window : d->drawingWindows) {
    auto* app = dynamic_cast<TAppWindow*>(window);
    TWorkView* work = app ? app->workView : nullptr;
    if (!work) continue;
    if (editors) work->CommitTextEditors();
    if (pages) {
      work->ApplySizeRules();
      if (breaks && work->IsShownOnScreen()) work->InvalidateVisible();
    }
  }
}

}  // namespace

void TVRelApp::FollowRefreshMarks() {
  RefreshMarks& marks = DocumentRefreshMarks();
  // A mode switch: the menus and the palette that follow the mode.
  if (TakeRefreshMark(&RefreshMarks::applicationMenus)) {
    marks.layerMenu = true;
    MarkScaleMenuStale();
    MarkToolPaletteStale();
    MarkWindowMenuStale();
  }
  // The window titles name the drawing's mode.
  if (marks.documentState) {
    MarkWindowMenuStale();
    marks.documentState = false;
  }
  FollowDrawingWindowMarks(FrontDrawingDocument());
}

void TVRelApp::PrepareMenus() {
  // 1. The standard commands, then what the drawing marked for the
  // application's menus and the drawing windows.
  TApplication::PrepareMenus();
  FollowRefreshMarks();
  // 2. The scratch document's clipboard link follows the clipboard bridge
  // once the scratch document exists (it does not yet).
  // 3. The planes menu.
  TMainDocument* d = FrontDrawingDocument();
  if (DocumentRefreshMarks().planesMenu || !gDynamic.planesBuilt ||
      PlaneMenuSignature(d) != gDynamic.planes)
    RebuildPlaneMenus();
  // 4. The top bars.
  LayoutTopBars(false);
  // 5-6. The tool-dependent views (counted) and the selection window
  // unless a viewpoint, plane or spin-centre tool is in use.
  TTool* tool = d && d->toolHandler ? d->toolHandler->CurrentTool() : nullptr;
  if (!tool || !(tool->IsViewpointTool() || tool->IsPlaneOrCentreTool())) {
    // The tool bar's strips and the palette follow the front drawing.
    if (gToolStripsRefreshProc) gToolStripsRefreshProc();
    RefreshSelectionWindow();
  }
  // 7-9. The menus that follow the front document.
  RefreshSweepSections();
  RebuildLayerMenus();
  if (T3DFloatLayerWindow* palette = GetLayersPaletteWindow()) {
    palette->SyncSelectionLayer();
    palette->UpdateControls();
    // The palette's layer changes have reached the menus.
    palette->changed = false;
  }
  RebuildScaleMenus();
  RebuildWindowMenu();
  // 10-11. The floating windows and palettes; the properties window
  // reloads its page when the drawing marked it.
  RefreshPropertiesWindow(false);
  // A document-level change clears the element report for its rebuild.
  RefreshReportWindow(TakeRefreshMark(&RefreshMarks::reportWindow));
  // The palette items (the attribute browser's views among them, which mark
  // the values of the selection that an edit or an undo may have changed)
  // are refreshed; the palettes the document marked are brought up to date
  // and redrawn: the palette items, the symbol-library window and the
  // layers palette (each takes the front drawing anew only where it shows
  // another drawing, mode or list, so that its selection stays).
  const bool palettes = TakeRefreshMark(&RefreshMarks::palettes);
  UpdatePaletteItems(palettes);
  if (palettes || toolPaletteStale_ || SymbolLibraryWindowNeedsRefresh())
    UpdateSymbolLibraryWindow(false);
  if (palettes) {
    if (T3DFloatLayerWindow* window = GetLayersPaletteWindow()) {
      BindLayersPalette(d, false);
      window->ForceRedraw();
    }
  }
  if (TXRefSubscriFloatWindow* window = XRefSubscriberWindow()) UpdateXRefSubscriberList(*window);
  // 12. The application's own commands.
  EnableCheck(kToggleStripACommand, true, StripAShown());
  EnableCheck(kToggleStripCCommand, true, StripCShown());
  EnableCheck(kToggleHintBarCommand, true, HintBarShown());
  EnableCheck(kTogglePalettesCommand, true, PalettesVisible());
  CheckFrameMenuItem(29999, ShowTooltips());
  EnableCheck(kToggleTooltipsCommand, true, ShowTooltips());
  // The align window (670) acts on the selection: the drawing's own
  // preparation enables it when something is selected.
  for (fw::CommandNumber c : {fw::CommandNumber{725}, fw::CommandNumber{726}, kBarsDialogCommand,
                              kPreferencesCommand, kSweepSectionsCommand, kAttributeBrowserCommand})
    fw::Enable(c, true);
  fw::Enable(729, true);
  if (TMyStdPrintHandler* handler = FrontDrawingPrintHandler()) handler->PrepareMenus();
  // A text report is written only from the element report window, which
  // hands it the table; the menu item makes none.
  fw::Enable(8600, false);
}

// ---- The end of the session ---------------------------------------------------------------

bool AppQuitRequest() {
  TVRelApp* app = gApplicationObject;
  if (!app) return true;
  app->SetupTheMenus();
  if (fw::GetMenuCommandState().IsCommandEnabled(fw::cQuit)) {
    app->WritePreferences();
    ExportClipboardNow();
    // The quit runs now, inside the query: the framework closes the
    // documents, asking to save the changed ones; a cancel keeps them.
    fw::RunGuarded([app] { app->TApplication::RunMenuCommand(fw::cQuit); });
  }
  return app->GetFrontDocument() == nullptr;
}

// ---- The shell's part of the document's menu preparation ------------------------------------

namespace {

class ShellMenuHooks : public MenuPreparationHooks {
 public:
  explicit ShellMenuHooks(TVRelApp& app) : app_(app) {}
  bool OtherListUniformColour() override { return app_.OtherListUniformColour(); }
  std::int32_t ScaleDisplayPreference() override { return GlobalScaleDisplayMode(); }
  std::int32_t ZoomOptionPreference() override { return ZoomOptionGlobal(); }
  bool DocumentFlag() override { return app_.GetDocumentFlag(); }
  tb::Handle MenuBarList(std::int16_t id) override {
    // The lists the application loaded at start; the installed bar 130 is
    // not one of them.
    return id == 130 ? tb::kNoHandle : app_.GetMenuBar(id);
  }

  // The drawing window's bottom bar: the layer pop-up lists, after its own
  // two items, what the Current Layer menu lists, and shows the current
  // layer; the scale field shows the view scale.
  void SetLayerPopup(fw::TWindow* window, std::int32_t value) override {
    MenuPreparationHooks::SetLayerPopup(window, value);
    auto* popup =
        window ? dynamic_cast<fw::TPopup*>(window->FindSubviewById(kLayerPopupId)) : nullptr;
    if (!popup || popup->CountItems() < 2) return;
    std::vector<std::string> items{popup->GetItemText(1), popup->GetItemText(2)};
    for (fw::CommandNumber c = kFirstLayerCommand;
         c <= kLastLayerCommand && tb::MenusHoldCommand(c); ++c)
      items.push_back(fw::MenuItemName(fw::GetMenuCommandState().GetCommandText(c)));
    bool same = std::int32_t(items.size()) == popup->CountItems();
    for (std::int16_t i = 3; same && i <= popup->CountItems(); ++i)
      same = popup->GetItemText(i) == items[std::size_t(i - 1)];
    if (!same) {
      popup->SetItems(items);
      popup->ForceRedraw();
    }
    if (value >= 1 && value <= popup->CountItems() && popup->GetValue() != value)
      popup->SetValue(value, true);
  }
  // The attribute bar's font pop-up takes choices while text is edited: a
  // text tool in hand, a text open or a text selected.
  void EnableTextEditFields(bool on) override {
    MenuPreparationHooks::EnableTextEditFields(on);
    if (TMenuExtentView* bar = CurrentAttributeBar(); bar && (bar->textFieldsEnabled != 0) != on)
      bar->EnableTextFields(on);
  }
  void RedrawLayerPopup(fw::TWindow* window) override {
    MenuPreparationHooks::RedrawLayerPopup(window);
    if (fw::TView* popup = window ? window->FindSubviewById(kLayerPopupId) : nullptr)
      popup->ForceRedraw();
  }
  void SetScaleText(fw::TWindow* window, const std::string& text) override {
    MenuPreparationHooks::SetScaleText(window, text);
    auto* field =
        window ? dynamic_cast<fw::TStaticText*>(window->FindSubviewById(kScaleFieldId)) : nullptr;
    if (field && field->GetText() != text) field->SetText(text, field->IsShownOnScreen());
  }

  // The mode bar in the tool bar's strip: its pop-ups show the drawing's
  // other list, layer display, view switch, plane and universe.
  bool ModeBarExists() override { return CurrentModeBar() != nullptr; }
  bool ModeBarShown() override {
    TModeBarView* bar = CurrentModeBar();
    return bar && bar->IsShown();
  }
  std::string OtherListFirstText() override {
    fw::TPopup* popup = ModeBarPopup(kOtherListPopupId);
    return popup && popup->CountItems() > 0 ? popup->GetItemText(1) : std::string();
  }
  void SetOtherListTexts(const std::string texts[3]) override {
    MenuPreparationHooks::SetOtherListTexts(texts);
    if (fw::TPopup* popup = ModeBarPopup(kOtherListPopupId)) {
      popup->SetItems({texts[0], texts[1], texts[2]});
      popup->ForceRedraw();
    }
  }
  std::int32_t OtherListPopupValue() override {
    fw::TPopup* popup = ModeBarPopup(kOtherListPopupId);
    return popup ? popup->GetValue() : 0;
  }
  void SetOtherListPopup(std::int32_t value) override {
    MenuPreparationHooks::SetOtherListPopup(value);
    SetPopupValue(kOtherListPopupId, value);
  }
  void SetLayerDisplayPopup(std::int32_t value) override {
    MenuPreparationHooks::SetLayerDisplayPopup(value);
    SetPopupValue(kLayerDisplayPopupId, value);
  }
  void SetViewSwitchPopup(std::int32_t value) override {
    MenuPreparationHooks::SetViewSwitchPopup(value);
    SetPopupValue(kViewSwitchPopupId, value);
  }
  void SetPlanePopup(std::int32_t value) override {
    MenuPreparationHooks::SetPlanePopup(value);
    // The reset that follows a rebuild of menu 110: the pop-up lists what
    // the menu now holds, the names of the planes or axes.
    if (value == 0) ShowPlaneMenuItems();
    SetPopupValue(kPlanePopupId, value);
  }
  void SetUniversePopup(std::int32_t value) override {
    MenuPreparationHooks::SetUniversePopup(value);
    SetPopupValue(kUniversePopupId, value);
  }
  void SetModeBarState(std::int32_t a, std::int32_t b) override {
    MenuPreparationHooks::SetModeBarState(a, b);
    if (TModeBarView* bar = CurrentModeBar()) bar->SetModeBarState(a != 0, b != 0);
  }

 private:
  static fw::TPopup* ModeBarPopup(fw::IDType id) {
    TModeBarView* bar = CurrentModeBar();
    return bar ? dynamic_cast<fw::TPopup*>(bar->FindSubviewById(id)) : nullptr;
  }
  static void ShowPlaneMenuItems() {
    fw::TPopup* popup = ModeBarPopup(kPlanePopupId);
    tb::MenuHandle menu = tb::GetMenuHandle(kPlanePopupMenu);
    if (!menu) menu = tb::GetMenu(kPlanePopupMenu);
    if (!popup || !menu) return;
    std::vector<std::string> items;
    for (std::int16_t i = 1; i <= tb::CountMenuItems(menu); ++i) {
      tb::Str255 text;
      tb::GetMenuItemText(menu, i, &text);
      items.push_back(text.Str());
    }
    bool same = std::int32_t(items.size()) == popup->CountItems();
    for (std::int16_t i = 1; same && i <= popup->CountItems(); ++i)
      same = popup->GetItemText(i) == items[std::size_t(i - 1)];
    if (same) return;
    popup->SetItems(items);
    popup->ForceRedraw();
  }
  // A value outside the pop-up's items (0: the reset before a rebuild)
  // leaves the shown item as it is.
  static void SetPopupValue(fw::IDType id, std::int32_t value) {
    fw::TPopup* popup = ModeBarPopup(id);
    if (popup && value >= 1 && value <= popup->CountItems() && popup->GetValue() != value)
      popup->SetValue(value, popup->IsShownOnScreen());
  }

  static constexpr fw::IDType kOtherListPopupId = fw::MakeID("VW02");
  static constexpr fw::IDType kLayerDisplayPopupId = fw::MakeID("VW05");
  static constexpr fw::IDType kViewSwitchPopupId = fw::MakeID("VW06");
  static constexpr fw::IDType kPlanePopupId = fw::MakeID("VW07");
  static constexpr fw::IDType kUniversePopupId = fw::MakeID("VW08");
  static constexpr fw::IDType kLayerPopupId = fw::MakeID("VW12");
  static constexpr fw::IDType kScaleFieldId = fw::MakeID("VW11");
  static constexpr fw::CommandNumber kFirstLayerCommand = 15701;
  static constexpr fw::CommandNumber kLastLayerCommand = 15956;

  TVRelApp& app_;
};

}  // namespace

std::unique_ptr<MenuPreparationHooks> NewShellMenuHooks(TVRelApp& app) {
  return std::make_unique<ShellMenuHooks>(app);
}

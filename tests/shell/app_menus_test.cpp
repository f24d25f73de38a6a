// The application's menu commands, bars, dynamic menus and the quit on
// log-off.
#include "shell/app_menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/layout.h"
#include "core/preferences.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/menu_enabling.h"
#include "document/planes_axes_records.h"
#include "platform/events/events.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "platform/menus/menu_resources.h"
#include "platform/menus/menu_tracking.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/window_record.h"
#include "shell/application.h"
#include "shell/shortcuts.h"
#include "shell/startup_units.h"
#include "shell/window_procedures.h"
#include "tests/common/recording_drawing_view.h"
#include "views/tool_bar_strips.h"

namespace {

// The application without a preferences file (nothing is written).
using MenuApp = TVRelApp;

// A changed document whose save question is answered with Cancel.
class CancellingDocument : public fw::TDocument {
 public:
  bool UnsavedChanges() const override { return true; }
  std::int16_t AskToSaveChanges(bool) override {
    ++asked;
    return 2;
  }
  int asked = 0;
};

// A window that counts the grow steps that give it its size limits.
class GrowCountingWindow : public fw::TWindow {
 public:
  void GrowWithMouse(tb::Point globalStart) override {
    ++grows;
    fw::TWindow::GrowWithMouse(globalStart);
  }
  int grows = 0;
};

GrowCountingWindow* OpenGrowCountingWindow(fw::IDType id, bool floating = false) {
  auto* window = new GrowCountingWindow();
  window->IWindow(tb::Rect{100, 100, 300, 400}, "Window", tb::documentProc, true);
  window->SetIdentifier(id);
  window->SetFloating(floating);
  window->Open();
  return window;
}

class AppMenusTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    saved_ = gPreferences;
    tb::InitMenus();
    old_ = tb::InstallMenuBarCommandState();
    tb::SetMenuBar(tb::GetNewMBar(130));
    for (std::int16_t id : {36, 40, 43, 44, 48, 62, 109, 110, 133, 134, 45, 46, 47, 49, 50})
      if (tb::MenuHandle m = tb::GetMenu(id)) tb::InsertMenu(m, -1);
    ResetStartupBars();
    ResetDocumentRefreshMarks();
    ResetWindowProcedureState();
  }
  void TearDown() override {
    for (TMainDocument* d : documents_) d->Free();
    documents_.clear();
    gFrontDocument = nullptr;
    ResetStartupBars();
    ResetDocumentRefreshMarks();
    ResetWindowProcedureState();
    fw::SetMenuCommandState(old_);
    tb::ShutDownMenus();
    tb::ClearCommandBindings();
    gPreferences = saved_;
    tb::CloseResFile(ref_);
  }
  TMainDocument& NewDrawing() {
    auto* d = new TMainDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    gFrontDocument = d;
    return *d;
  }
  static std::int32_t CountItems(std::int32_t first, std::int32_t last) {
    std::int32_t n = 0;
    for (std::int32_t c = first; c <= last; ++c) n += tb::MenusHoldCommand(c) ? 1 : 0;
    return n;
  }

  tb::ResFileRef ref_ = tb::kNoResFile;
  fw::MenuCommandState* old_ = nullptr;
  PreferencesRecord saved_{};
  std::vector<TMainDocument*> documents_;
};

TEST_F(AppMenusTest, TwoHundredFiftySixLayersGiveSevenHundredSixtyEightItems) {
  MenuApp app;
  TMainDocument& d = NewDrawing();
  TLayerG* list = d.currentSpace->list2D;
  std::int16_t layer = 0;
  while (list->CreateLayer(&layer, false)) {
  }
  ASSERT_EQ(list->LayerOrderCount(), 256);
  app.RebuildLayerMenus();
  EXPECT_EQ(CountItems(15701, 15956), 256);
  EXPECT_EQ(CountItems(16001, 16256), 256);
  EXPECT_EQ(CountItems(16261, 16516), 256);
  EXPECT_EQ(tb::CountMenuItems(tb::GetMenuHandle(43)), 256);
  // The items follow the layer order, by name.
  EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(15701),
            list->layers[list->LayerOrderAt(1)].name.Str());
  // Nothing changed: nothing is rebuilt.
  const std::int32_t builds = StartupBars().floatingRefreshes;
  app.RebuildLayerMenus();
  EXPECT_EQ(StartupBars().floatingRefreshes, builds);
  // A renamed layer is seen without a mark; a deleted one too.
  tb::Str31 name;
  name.Assign("Walls");
  list->LayerSetName(static_cast<std::int16_t>(list->LayerOrderAt(3)), name);
  app.RebuildLayerMenus();
  EXPECT_EQ(StartupBars().floatingRefreshes, builds + 1);
  EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(15703), "Walls");
  EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(16263), "Walls");
  // Modelling lists the shared 3D list's layers.
  d.displayState.documentMode = 2;
  app.RebuildLayerMenus();
  EXPECT_EQ(CountItems(15701, 15956), d.currentSpace->list3D->LayerOrderCount());
  EXPECT_FALSE(tb::MenusHoldCommand(15956));
}

TEST_F(AppMenusTest, ThreeUserPlanesListedByTheCurrentEntry) {
  MenuApp app;
  TMainDocument& d = NewDrawing();
  DocumentBarControls& bars = GetMenuPreparationHooks().Controls();
  // The program's mode bar (its pop-ups left out): the rebuild sets the
  // plane pop-up's value.
  TModeBarView modeBar;
  CurrentModeBar() = &modeBar;
  TPlanesList* planes = d.currentSpace->planes;
  ASSERT_TRUE(planes);
  const fw::ArrayIndex builtIn = planes->GetSize();
  ASSERT_EQ(builtIn, 2);
  for (const char* name : {"Ground", "First", "Roof"}) planes->InsertLast(new TPlanes(3, 0, name));
  struct Case {
    std::int16_t current;
    std::int32_t first, last;
    std::int32_t popupItem;
    const char* firstName;
  };
  const Case cases[] = {{2, 11011, 11014, 2, nullptr}, {4, 11012, 11014, 3, "Ground"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    d.currentSpace->currentPlanes = c.current;
    RebuildPlaneMenus();
    EXPECT_EQ(CountItems(11011, 11162), c.last - c.first + 1);
    EXPECT_TRUE(tb::MenusHoldCommand(c.first));
    EXPECT_TRUE(tb::MenusHoldCommand(c.last));
    EXPECT_FALSE(tb::MenusHoldCommand(c.last + 1));
    if (c.firstName) {
      EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(c.first), c.firstName);
    }
    EXPECT_EQ(bars.planePopup, c.popupItem);
    // The pop-up holds the built-in item and a copy of each listed entry.
    EXPECT_EQ(tb::CountMenuItems(tb::GetMenuHandle(110)), 1 + c.last - c.first + 1);
    EXPECT_FALSE(DocumentRefreshMarks().planesMenu);
  }
  // The texts follow planes or axes.
  EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(1620), "New Plane...");
  d.toolHandler->mode3D = 2;
  RebuildPlaneMenus();
  EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(1620), "New Axis...");
  EXPECT_EQ(fw::GetMenuCommandState().GetCommandText(11010), "Vertical axis");
}

TEST_F(AppMenusTest, TogglesKeepTheirChecksAndTheTopBarsFollow) {
  MenuApp app;
  gPreferences.showStripB = 1;
  gPreferences.showStripC = 1;
  gPreferences.palettesVisible = 1;
  StartupBarGeometry& bars = StartupBars();
  bars.controlBarTop = 0;
  bars.controlBarHeight = 30;
  bars.stripBHeight = 24;
  bars.stripCHeight = 20;
  app.NoteStartupWindowsBuilt();
  LayoutTopBars(true);
  EXPECT_EQ(bars.topBarHeight, 30 + 25 + 21);
  // 643 twice restores the palettes.
  app.RunMenuCommand(643);
  EXPECT_FALSE(PalettesVisible());
  app.RunMenuCommand(643);
  EXPECT_TRUE(PalettesVisible());
  // Both strips hidden: the top bar is the control bar's bottom.
  app.RunMenuCommand(640);
  app.RunMenuCommand(641);
  app.SetupTheMenus();
  EXPECT_EQ(bars.topBarHeight, 30);
  EXPECT_EQ(bars.stripBTop, -1);
  for (fw::CommandNumber c : {640, 641, 642, 643}) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(tb::IsCommandEnabled(c));
  }
  EXPECT_FALSE(tb::IsCommandChecked(640));
  EXPECT_FALSE(tb::IsCommandChecked(641));
  EXPECT_TRUE(tb::IsCommandChecked(643));
  // The tooltip item of the frame's menu follows 29999.
  const bool tips = ShowTooltips();
  app.RunMenuCommand(29999);
  EXPECT_EQ(ShowTooltips(), !tips);
  EXPECT_EQ(tb::IsCommandChecked(29999), !tips);
}

TEST_F(AppMenusTest, TheBarsDialogCancelledOrUnchangedChangesNothing) {
  host::HeadlessHost* h = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
  tb::InitWindows();
  {
    MenuApp app;
    gPreferences.showStripB = 1;
    gPreferences.showStripC = 0;
    gPreferences.showHintBar = 1;
    gPreferences.palettesVisible = 0;
    const PreferencesRecord before = gPreferences;
    auto* drawing = OpenGrowCountingWindow(kDrawingWindowId);
    for (int key : {host::kVK_Escape, host::kVK_Return}) {
      SCOPED_TRACE(key);
      drawing->grows = 0;
      h->Key(key);
      EXPECT_FALSE(app.RunBarsDialog());
      EXPECT_EQ(gPreferences.showStripB, before.showStripB);
      EXPECT_EQ(gPreferences.showStripC, before.showStripC);
      EXPECT_EQ(gPreferences.showHintBar, before.showHintBar);
      EXPECT_EQ(gPreferences.palettesVisible, before.palettesVisible);
      EXPECT_EQ(drawing->grows, 0);  // the drawing windows are left as they are
    }
    drawing->Close();
  }
  tb::ShutDownWindows();
  host::Uninstall();
}

// Showing or hiding a strip or the hint bar gives the drawing windows and
// the floating windows their size limits again, so that they fit between
// the bars; other windows are left alone.
TEST_F(AppMenusTest, ShowingOrHidingABarRefitsTheDrawingAndFloatingWindows) {
  host::Install(std::make_unique<host::HeadlessHost>(800, 600));
  tb::InitWindows();
  {
    MenuApp app;
    auto* drawing = OpenGrowCountingWindow(kDrawingWindowId);
    auto* floating = OpenGrowCountingWindow(fw::MakeID("shfw"), true);
    auto* other = OpenGrowCountingWindow(fw::MakeID("othr"));
    for (fw::CommandNumber c : {640, 641, 642}) {
      SCOPED_TRACE(c);
      for (GrowCountingWindow* w : {drawing, floating, other}) w->grows = 0;
      app.RunMenuCommand(c);
      EXPECT_EQ(drawing->grows, 1);
      EXPECT_EQ(floating->grows, 1);
      EXPECT_EQ(other->grows, 0);
    }
    for (GrowCountingWindow* w : {drawing, floating, other}) w->Close();
  }
  tb::ShutDownWindows();
  host::Uninstall();
}

TEST_F(AppMenusTest, ALogOffWithACancelledSaveAnswersZeroAndKeepsTheDocument) {
  MenuApp app;
  auto* doc = new CancellingDocument();
  doc->IDocument(0, 0);
  app.AddDocument(doc);
  EXPECT_FALSE(AppQuitRequest());
  EXPECT_EQ(doc->asked, 1);
  EXPECT_EQ(app.GetFrontDocument(), doc);
  EXPECT_FALSE(app.IsQuitting());
  app.ForgetDocument(doc);
  doc->Free();
  // With nothing open the answer is 1.
  EXPECT_TRUE(AppQuitRequest());
}

}  // namespace

namespace {

// A drawing view for the layout's current view.
class PlainView : public TLayOutView {
 public:
  tb::Point ViewSize() const override { return {400, 600}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {400, 600}; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, 400, 600}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

// The Layer menu open on the screen: its "Current Layer" sub-menu lists the
// front drawing's layers with the current one checked.
TEST(AppMenusScreenTest, TheOpenLayerMenuShowsTheCurrentLayerChecked) {
  auto* h = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
  const std::string folder =
      std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
  const tb::ResFileRef ref = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
  ASSERT_NE(ref, tb::kNoResFile);
  tb::ResetEvents();
  tb::InitWindows();
  tb::InitMenus();
  fw::MenuCommandState* old = tb::InstallMenuBarCommandState();
  tb::Handle bar = tb::GetNewMBar(130);
  tb::SetMenuBar(bar);
  tb::DisposeHandle(bar);
  for (std::int16_t id : {36, 40, 43, 44, 48, 62, 109, 110, 133, 134, 45, 46, 47, 49, 50})
    if (tb::MenuHandle m = tb::GetMenu(id)) tb::InsertMenu(m, -1);
  tb::DrawMenuBar();
  {
    TVRelApp app;
    app.LoadMenuBars();
    // The shortcuts as the start-up builds them: "@" texts become "\tF10".
    BuildShortcutTable();
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TLayerG* list = d->currentSpace->list2D;
    const char* names[] = {"Walls", "Doors", "Furniture", "Dimensions"};
    for (const char* n : names) {
      std::int16_t layer = 0;
      list->CreateLayer(&layer, false);
      tb::Str31 name;
      name.Assign(n);
      list->LayerSetName(layer, name);
    }
    list->SetCurrentLayer(static_cast<std::int16_t>(list->LayerOrderAt(3)));
    RecordingDrawingView standIn;
    PlainView view;
    d->documentViews[0] = &standIn;
    d->layout->view = &view;
    gFrontDocument = d;
    app.AddDocument(d);
    app.SetTarget(d);
    app.SetupTheMenus();
    EXPECT_TRUE(tb::IsCommandChecked(15703));
    EXPECT_FALSE(tb::IsCommandChecked(15701));

    const std::string path = std::string(ORB_BUILD_DIR) + "/tests/shell/layer_menu_open.png";
    bool written = false;
    tb::SetMenuSelectHook([&](std::int16_t menu, std::int16_t item) {
      if (menu == 43 && item == 1 && !written) {
        tb::PresentScreen();
        h->WritePng(path);
        written = true;
      }
    });
    const tb::Rect title = tb::GetMenuTitleRect(4);
    tb::MenuHandle layerMenu = tb::GetMenuHandle(4);
    tb::CalcMenuSize(layerMenu);
    const tb::Rect menuRect{
        tb::GetMBarRect().bottom, title.left,
        static_cast<std::int16_t>(tb::GetMBarRect().bottom + tb::GetMenuHeight(layerMenu)),
        static_cast<std::int16_t>(title.left + tb::GetMenuWidth(layerMenu))};
    const tb::Rect parent = tb::GetStandardItemRect(layerMenu, menuRect, 1);
    const int rowV = (parent.top + parent.bottom) / 2;
    h->MouseDown((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    h->MouseMove((parent.left + parent.right) / 2, rowV);
    // The pointer rests on the item: its sub-menu opens.
    h->AdvanceTicks(30);
    h->MouseMove((parent.left + parent.right) / 2, rowV);
    h->MouseMove(parent.right + 20, rowV);
    h->MouseUp(parent.right + 20, rowV);
    tb::EventRecord ev;
    ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask, &ev));
    const std::int32_t choice = tb::MenuSelect(ev.where);
    tb::SetMenuSelectHook(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(choice, (43 << 16) | 1);
    app.SetTarget(nullptr);
    app.ForgetDocument(d);
    gFrontDocument = nullptr;
    d->documentViews[0] = nullptr;
    d->layout->view = nullptr;
    d->Free();
  }
  ResetStartupBars();
  ResetDocumentRefreshMarks();
  fw::SetMenuCommandState(old);
  tb::ShutDownMenus();
  tb::ClearCommandBindings();
  tb::ShutDownWindows();
  tb::ResetEvents();
  tb::CloseResFile(ref);
  host::Uninstall();
}

}  // namespace

namespace {

// The Align submenu's items say what their commands do: 671 to 677 give
// the selection codes 1 to 7 across (first edge, centre, last edge, even
// gaps, then even first edges, centres, last edges), 678 to 684 the same
// codes up and down.
TEST_F(AppMenusTest, AlignItemsNameTheirDirectionAndCode) {
  const char* across[] = {"Left Edges",
                          "Horizontal Centres",
                          "Right Edges",
                          "Equal Horizontal Gaps",
                          "Distribute Left Edges",
                          "Distribute Horizontal Centres",
                          "Distribute Right Edges"};
  const char* upDown[] = {"Top Edges",
                          "Vertical Centres",
                          "Bottom Edges",
                          "Equal Vertical Gaps",
                          "Distribute Top Edges",
                          "Distribute Vertical Centres",
                          "Distribute Bottom Edges"};
  for (int code = 1; code <= 7; ++code) {
    for (const auto& [command, text] :
         {std::pair{670 + code, across[code - 1]}, std::pair{677 + code, upDown[code - 1]}}) {
      tb::Str255 item;
      ASSERT_TRUE(tb::GetMenuCommandText(static_cast<tb::MenuCommand>(command), &item)) << command;
      EXPECT_EQ(item.Str(), text) << command;
    }
  }
}

// Every plain item of our menus carries a command of its own (a command
// bound twice would leave its first item without one), and the commands
// the document and the application answer all have an item.
TEST_F(AppMenusTest, EveryItemHasItsOwnCommandAndEveryCommandAnItem) {
  for (std::int16_t id : {1, 2, 3, 4, 5, 6, 7, 8, 36, 40, 44, 48, 62, 109, 45, 46, 47, 49, 50}) {
    tb::MenuHandle m = tb::GetMenuHandle(id);
    ASSERT_TRUE(m) << id;
    for (std::int16_t i = 1; i <= tb::CountMenuItems(m); ++i) {
      tb::Str255 text;
      tb::GetMenuItemText(m, i, &text);
      if (text.Str() == "-" || tb::GetItemCmd(m, i) == 0x1B) continue;
      EXPECT_GT(tb::LookupMenuItemCommand(id, i), 0) << id << "/" << i << " " << text.Str();
    }
  }
  const std::int32_t commands[] = {
      1,     10,    30,    31,    32,    33,    34,    36,    95,    101,   103,   104,   105,
      106,   107,   110,   111,   120,   130,   143,   150,   155,   176,   205,   206,   227,
      228,   302,   310,   320,   324,   345,   370,   373,   377,   380,   390,   551,   553,
      601,   640,   641,   642,   643,   645,   670,   671,   684,   725,   726,   729,   749,
      750,   751,   760,   761,   762,   763,   777,   821,   822,   823,   870,   872,   970,
      975,   980,   1170,  1175,  1320,  1322,  1350,  1410,  1450,  1500,  1502,  1550,  1555,
      1620,  1650,  1840,  1850,  1860,  1940,  1943,  2000,  2076,  2077,  2100,  2200,  2202,
      2209,  2260,  2261,  2511,  2730,  2735,  3180,  3181,  3400,  3401,  3501,  3504,  3700,
      5390,  5391,  5400,  5404,  5555,  7044,  7135,  8300,  8600,  11010, 11170, 12300, 15600,
      15605, 15620, 15625, 15648, 15650, 15651, 15657, 15658, 15660, 15663, 15664, 15687, 15689,
      15697, 15699, 17211, 18000, 18300, 18301, 18702, 18709, 25200, 25203, 27996, 27999, 29990,
      29993, 29999};
  for (std::int32_t c : commands) EXPECT_TRUE(tb::MenusHoldCommand(c)) << c;
  EXPECT_TRUE(tb::MenusHoldCommand(644)) << "Window > Attribute Browser";
  // The numeric-entry options 5 and 6, the element info and size commands,
  // 147 and the text style 378 (no face) do nothing: the menus leave them
  // out. The text sizes (400 to 415) and the font (850) take what the
  // attribute bar's pop-ups show, where they are chosen.
  for (std::int32_t c : {25204, 25205, 7133, 7134, 147, 378, 400, 850})
    EXPECT_FALSE(tb::MenusHoldCommand(c)) << c;
}

}  // namespace

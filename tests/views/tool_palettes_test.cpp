// The drafting, building and 3D display palettes, the palette view's clicks
// and the palette that follows the drawing mode.
#include <algorithm>
#include <initializer_list>

#include "attributes/feedback_controls.h"
#include "core/app_globals.h"
#include "document/document_commands.h"
#include "platform/framework/view_server.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/pixmaps.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_object.h"
#include "views/browser_window.h"
#include "views/tool_bar_strips.h"
#include "views/tool_palettes.h"
#include "views_test_support.h"

namespace views_test {
namespace {

// A tool standing in for a palette command's own tool: its options run a
// modal dialog when asked to.
class TOptionsTool : public TTool {
  ORB_FW_DECLARE_CLASS(TOptionsTool)
 public:
  std::int16_t command = 0;
  bool hasOptions = false;
  int optionRuns = 0;
  bool HandlesCommand(std::int16_t c) const override { return c == command; }
  void SetUpOptions(bool fromCommand) override {
    if (!fromCommand) return;  // the activation's own set-up
    ++optionRuns;
    if (hasOptions) SetModalDialogCount(ModalDialogCount() + 1);
  }
};
ORB_FW_DEFINE_CLASS(TOptionsTool, TTool)

// A drafting palette that records its pop-outs instead of tracking a menu.
class TRecordingPallete : public TDraftPallete {
 public:
  int popOuts = 0;
  void PopUpGroupAt(tb::Point) override { ++popOuts; }
};

class ToolPalettesTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    savedScale_ = gScreenScale;
    gScreenScale = 1.0f;
    InitPaletteUnit();
  }
  void TearDown() override {
    if (window_) window_->Close();
    window_ = nullptr;
    ReleaseToolPalettes();
    ResetPaletteUnit();
    gScreenScale = savedScale_;
    ViewsTest::TearDown();
  }
  // The palette window of the program, opened from its template.
  TPalleteView& OpenPalette() {
    window_ = OpenPaletteWindow();
    EXPECT_NE(window_, nullptr);
    auto* view = dynamic_cast<TPalleteView*>(window_->FindSubviewById(fw::MakeID("Pall")));
    EXPECT_NE(view, nullptr);
    Settle();
    return *view;
  }
  // The tool bar window with its monitor and mode bar from their templates,
  // as the program's start-up builds it.
  static fw::TWindow* OpenToolBarWindow() {
    fw::TWindow* window = fw::NewWindowFromTemplate(kToolBarWindowTemplate);
    if (!window) return nullptr;
    fw::CreateViewsFromTemplate(kMonitorTemplate, window->FindSubviewById(fw::MakeID("TB02")));
    fw::CreateViewsFromTemplate(kModeBarTemplate, window->FindSubviewById(fw::MakeID("TB03")));
    window->Open();
    return window;
  }
  // Puts an options tool in the place of the built-in tool of the command.
  TOptionsTool& InstallOptionsTool(TMainDocument& d, std::int16_t command, bool options) {
    auto* tool = new TOptionsTool();
    tool->command = command;
    tool->hasOptions = options;
    TToolHandler& h = *d.toolHandler;
    h.AddTool(tool, command);
    const std::int16_t last = static_cast<std::int16_t>(h.toolCount - 1);
    for (std::int16_t k = 1; k < last; ++k) {
      if (!h.tools[k] || !h.tools[k]->HandlesCommand(command)) continue;
      h.tools[k]->Free();
      h.tools[k] = tool;
      tool->kind = k;
      h.tools[last] = nullptr;
      --h.toolCount;
      break;
    }
    EXPECT_EQ(h.FindToolById(command), tool);
    return *tool;
  }
  static fw::VPoint CentreOf(const TPallete& p, int group) {
    const tb::Rect& r = p.buttons[static_cast<std::size_t>(group)];
    return fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
  }
  static tb::EventRecord Press(std::uint16_t modifiers = 0) {
    tb::EventRecord e{};
    e.what = tb::mouseDown;
    e.modifiers = modifiers;
    return e;
  }

  fw::TWindow* window_ = nullptr;
  float savedScale_ = 1.0f;
};

// Without a drawing no palette offers anything; with one, a command is
// available when a tool of the drawing takes it and its flag is set, and
// the building palette always offers the extrusion command.
TEST_F(ToolPalettesTest, AvailabilityFollowsTheDrawingsToolsAndTheBuildingPaletteOffers1554) {
  MakeToolPalettes(nullptr);
  TPallete* draft = PalleteOfMode(1);
  TPallete* build = PalleteOfMode(2);
  TPallete* show = PalleteOfMode(3);
  ASSERT_TRUE(draft && build && show);
  for (TPallete* p : {draft, build, show})
    for (std::int16_t c : {std::int16_t{1850}, std::int16_t{1554}, std::int16_t{2000}})
      EXPECT_FALSE(p->IsCommandAvailable(c)) << c;

  TMainDocument& d = NewDocument();
  gFrontDocument = &d;
  struct Case {
    TPallete* palette;
    std::int16_t command;
    bool available;
  };
  const Case cases[] = {
      {draft, 1850, true}, {build, 1850, true}, {show, 1850, true},   {draft, 1554, false},
      {build, 1554, true}, {show, 1554, false}, {draft, 9999, false}, {build, 9999, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.palette->IsCommandAvailable(c.command), c.available) << c.command;
  d.toolHandler->FindToolById(1850)->menuItemFound = 0;
  EXPECT_FALSE(draft->IsCommandAvailable(1850));
  EXPECT_TRUE(build->IsCommandAvailable(1554));
  gFrontDocument = nullptr;
}

// The two modelling palettes keep rows 1 to 4 cell for cell; the building
// palette swaps the 2D symbol tool for the 3D one and ends with the
// walk-through and light tools; only the listed groups enter the palette
// command list.
TEST_F(ToolPalettesTest, DraftingAndBuildingShareTheirFirstFourRows) {
  MakeToolPalettes(nullptr);
  const TPallete& draft = *PalleteOfMode(1);
  const TPallete& build = *PalleteOfMode(2);
  ASSERT_EQ(draft.lastGroup, 11);
  ASSERT_EQ(build.lastGroup, 11);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(draft.buttons[static_cast<std::size_t>(i)],
              build.buttons[static_cast<std::size_t>(i)]);
    EXPECT_EQ(draft.groups[static_cast<std::size_t>(i)]->FirstCommand(),
              build.groups[static_cast<std::size_t>(i)]->FirstCommand());
    EXPECT_EQ(draft.groups[static_cast<std::size_t>(i)]->CellCount(),
              build.groups[static_cast<std::size_t>(i)]->CellCount());
  }
  EXPECT_EQ(draft.groups[9]->FirstCommand(), 1900);
  EXPECT_EQ(build.groups[9]->FirstCommand(), 1901);
  EXPECT_EQ(build.groups[10]->FirstCommand(), 1843);
  EXPECT_EQ(build.groups[11]->CellCount(), 2);
  // Two groups a row, one button wide each, rows one button high.
  const tb::Rect& cell = draft.buttonTemplate;
  EXPECT_EQ(draft.buttons[11].top, 5 * (cell.bottom - cell.top));
  EXPECT_EQ(draft.buttons[11].left, cell.right - cell.left);
  EXPECT_EQ(PalleteOfMode(3)->lastGroup, 3);

  const auto* list = PaletteCommandList();
  ASSERT_NE(list, nullptr);
  auto listed = [&](std::int16_t command) {
    return std::count_if(list->begin(), list->end(),
                         [&](const PaletteCommandEntry& e) { return e.command == command; });
  };
  EXPECT_EQ(listed(2000), 0);  // the selection group is not listed
  EXPECT_EQ(listed(1850), 1);  // listed by the drafting palette only
  EXPECT_EQ(listed(1842), 2);  // listed by both
  EXPECT_EQ(listed(1901), 0);
  EXPECT_EQ(listed(2573), 1);
  EXPECT_EQ(listed(140), 0);
}

// Each cell of the circle group shows its own tool's construction: the
// oval in the rectangle of two marked corners (nothing at the centre), the
// oval from a marked centre and a marked corner, the circle from a marked
// centre through a point (no corner), the circle through three marked
// points (no centre, no corner). The pictures are drawn as the cells draw
// them, at their size, and looked at where each construction puts a mark.
TEST_F(ToolPalettesTest, EachCircleCellShowsItsOwnConstruction) {
  MakeToolPalettes(nullptr);
  const TPallete& draft = *PalleteOfMode(1);
  const TMenuCObj* circles = nullptr;
  for (int i = 0; i <= draft.lastGroup; ++i)
    if (draft.groups[static_cast<std::size_t>(i)]->FirstCommand() == 1880)
      circles = draft.groups[static_cast<std::size_t>(i)];
  ASSERT_NE(circles, nullptr);
  tb::GWorldPtr canvas = nullptr;
  tb::Rect r{0, 0, 24, 24};
  ASSERT_EQ(tb::NewGWorld(&canvas, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(canvas, nullptr);
  auto dark = [&](int v, int h) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(canvas);
    const tb::PixMap& map = *tb::DerefAs<tb::PixMap>(pm);
    const tb::RGBColor c =
        tb::PixelValue2Color(map, tb::ReadPixelValue(map, tb::GetPixBaseAddr(pm), h, v));
    return c.red < 0x8000 && c.green < 0x8000 && c.blue < 0x8000;
  };
  // Where the marks go (v, h): the two corners of the oval's rectangle, its
  // centre, a point on the circle to the right of the centre and the top
  // point of the circle, each a little outside the circle's own line.
  struct Probe {
    int v, h;
  };
  constexpr Probe kTopLeft{3, 3}, kBottomRight{20, 20}, kCentre{12, 12}, kRightPoint{12, 21},
      kTopPoint{2, 11};
  struct Case {
    std::int16_t command;
    const char* construction;
    std::initializer_list<Probe> marked, clear;
  };
  const Case cases[] = {
      {1880, "two corners", {kTopLeft, kBottomRight}, {kCentre}},
      {1881, "centre and corner", {kCentre, kBottomRight}, {kTopLeft}},
      {1882, "centre and point", {kCentre, kRightPoint}, {kTopLeft, kBottomRight}},
      {1883, "three points", {kTopPoint}, {kCentre, kTopLeft, kBottomRight}},
  };
  for (const Case& c : cases) {
    const auto picture =
        static_cast<std::int16_t>(circles->FirstItem() + (c.command - circles->FirstCommand()));
    tb::PicHandle pic = tb::GetPicture(picture);
    ASSERT_TRUE(pic) << picture;
    tb::EraseRect(&r);
    tb::DrawPicture(pic, &r);
    for (const Probe p : c.marked)
      EXPECT_TRUE(dark(p.v, p.h)) << c.construction << ": no mark at " << p.v << "," << p.h;
    for (const Probe p : c.clear)
      EXPECT_FALSE(dark(p.v, p.h)) << c.construction << ": a mark at " << p.v << "," << p.h;
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(canvas);
}

// The palette pops a group out on the first move step when the pointer
// moved more than 2 pixels, when Control was held at the press, or when the
// press lasted the double-click interval; otherwise the release chooses the
// group's tool.
TEST_F(ToolPalettesTest, PressAndHoldRules) {
  struct Case {
    const char* what;
    int moveBy;
    std::uint16_t modifiers;
    std::uint32_t heldTicks;
    bool popsOut;
  };
  const std::uint32_t interval = tb::GetDblTime();
  const Case cases[] = {
      {"still, quick", 0, 0, 0, false},
      {"moved 2 px", 2, 0, 0, false},
      {"moved 3 px", 3, 0, 0, true},
      {"Control", 0, 0x1000, 0, true},
      {"Shift only", 0, 0x0200, 0, false},
      {"held just short", 0, 0, interval - 1, false},
      {"held the interval", 0, 0, interval, true},
  };
  for (const Case& c : cases) {
    TRecordingPallete palette;
    palette.Init();
    struct Recorder : fw::TCommandHandler {
      std::vector<fw::CommandNumber> commands;
      void RunMenuCommand(fw::CommandNumber n) override { commands.push_back(n); }
    } front;
    TPalleteDragger dragger;
    dragger.palette = &palette;
    dragger.frontDocument = &front;
    dragger.pressModifiers = c.modifiers;
    dragger.pressDelay = static_cast<std::int16_t>(interval);
    const fw::VPoint at = CentreOf(palette, 2);  // the line tool
    const fw::VPoint to{at.v, at.h + c.moveBy};
    dragger.FollowMouseStep(fw::TrackPhase::kTrackPress, at, at, at, false);
    host_->AdvanceTicks(c.heldTicks);
    dragger.FollowMouseStep(fw::TrackPhase::kTrackMove, at, at, to, false);
    dragger.FollowMouseStep(fw::TrackPhase::kTrackMove, at, to, to, false);
    dragger.FollowMouseStep(fw::TrackPhase::kTrackRelease, at, to, to, false);
    EXPECT_EQ(palette.popOuts, c.popsOut ? 1 : 0) << c.what;
    EXPECT_EQ(front.commands, std::vector<fw::CommandNumber>{1850}) << c.what;
  }
}

// The tracking loop steps on only when the pointer moves: a press held
// still pops its group out at the first poll of the button once the delay
// has passed, and only once.
TEST_F(ToolPalettesTest, APressHeldStillPopsOutAtAPollAfterTheDelay) {
  TRecordingPallete palette;
  palette.Init();
  TPalleteDragger dragger;
  dragger.palette = &palette;
  const std::uint32_t interval = tb::GetDblTime();
  dragger.pressDelay = static_cast<std::int16_t>(interval);
  const fw::VPoint at = CentreOf(palette, 2);
  host_->MouseDown(10, 10);
  tb::EventRecord down;
  ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask, &down));
  dragger.FollowMouseStep(fw::TrackPhase::kTrackPress, at, at, at, false);
  struct Poll {
    std::uint32_t ticks;  // advanced before the poll
    int popOuts;
  };
  for (const Poll& p : {Poll{interval - 1, 0}, Poll{1, 1}, Poll{interval, 1}}) {
    host_->AdvanceTicks(p.ticks);
    EXPECT_TRUE(dragger.MouseStillDown());
    EXPECT_EQ(palette.popOuts, p.popOuts);
  }
  host_->MouseUp(10, 10);
  tb::EventRecord up;
  ASSERT_TRUE(tb::GetNextEvent(tb::mUpMask, &up));
  EXPECT_FALSE(dragger.MouseStillDown());
  EXPECT_EQ(palette.popOuts, 1);
}

// A double click on a tool with options opens them and does not choose the
// tool again; on a tool without options it chooses the tool. Without a
// drawing the palette does nothing.
TEST_F(ToolPalettesTest, DoubleClickOpensOptionsOrChooses) {
  TPalleteView& view = OpenPalette();
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  gFrontDocument = &d;
  TOptionsTool& withOptions = InstallOptionsTool(d, 1850, true);
  TOptionsTool& plain = InstallOptionsTool(d, 1840, false);
  TToolHandler& h = *d.toolHandler;
  h.SelectToolById(2000, 1);
  const TTool* before = h.CurrentTool();

  view.OnMouseDownInside(CentreOf(*gCurrentPallete, 2), Press(), 2);
  EXPECT_EQ(withOptions.optionRuns, 1);
  EXPECT_EQ(h.CurrentTool(), before);
  EXPECT_EQ(PaletteClickModeGlobal(), 1);

  view.OnMouseDownInside(CentreOf(*gCurrentPallete, 4), Press(0x1000), 2);
  EXPECT_EQ(plain.optionRuns, 1);
  EXPECT_EQ(h.CurrentTool(), &plain);
  EXPECT_EQ(PaletteClickModeGlobal(), 2);

  // Three clicks choose the tool under the point.
  view.OnMouseDownInside(CentreOf(*gCurrentPallete, 2), Press(), 3);
  EXPECT_EQ(h.CurrentTool(), &withOptions);
  EXPECT_EQ(withOptions.optionRuns, 1);

  gFrontDocument = nullptr;
  h.SelectToolById(2000, 1);
  view.OnMouseDownInside(CentreOf(*gCurrentPallete, 4), Press(), 3);
  EXPECT_EQ(h.CurrentTool()->commandNumber, 2000);
}

// The mode switch shows the palette of the new mode with the selection tool
// pressed; the 3D display palette draws too. The three are written as PNGs.
TEST_F(ToolPalettesTest, TheModeSwitchShowsThePaletteOfTheMode) {
  TPalleteView& view = OpenPalette();
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  gFrontDocument = &d;
  view.ForceRedraw();
  WriteScreen("palette_drafting.png");
  EXPECT_EQ(gCurrentPallete, PalleteOfMode(1));

  const char* names[] = {"", "palette_drafting.png", "palette_building.png", "palette_3d.png"};
  for (std::int16_t mode : {std::int16_t{2}, std::int16_t{3}, std::int16_t{1}}) {
    ShowPalleteOfMode(mode);
    EXPECT_EQ(gCurrentPallete, PalleteOfMode(mode));
    // The 3D display palette has no selection tool.
    EXPECT_EQ(gCurrentPallete->IsCommandPressed(2000), mode != 3) << mode;
    WriteScreen(names[mode]);
  }
  // An unknown mode leaves the palette as it is.
  ShowPalleteOfMode(7);
  EXPECT_EQ(gCurrentPallete, PalleteOfMode(1));
  gFrontDocument = nullptr;
}

// Closing the palette view releases the three palettes.
TEST_F(ToolPalettesTest, ClosingThePaletteWindowReleasesThePalettes) {
  OpenPalette();
  ASSERT_NE(PalleteOfMode(2), nullptr);
  window_->Close();
  window_ = nullptr;
  for (std::int16_t mode = 1; mode <= 3; ++mode) EXPECT_EQ(PalleteOfMode(mode), nullptr);
  EXPECT_EQ(gCurrentPallete, nullptr);
  // A click on nothing runs nothing.
  RunPaletteCommandAt(tb::Point{5, 5});
}

// The palette window and the tool bar open from their templates; the menu
// preparation's refresh follows the front drawing. (The application shows
// and hides them with its palettes command.)
TEST_F(ToolPalettesTest, ThePaletteAndTheToolBarFollowTheFrontDrawing) {
  InitFeedBackControlClasses();
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  gFrontDocument = &d;
  fw::TWindow* paletteWindow = OpenPaletteWindow();
  ASSERT_NE(paletteWindow, nullptr);
  fw::TWindow* barWindow = OpenToolBarWindow();
  ASSERT_NE(barWindow, nullptr);
  TMonitorView* monitor = CurrentMonitorView();
  ASSERT_NE(monitor, nullptr);
  ASSERT_NE(gCurrentPallete, nullptr);
  fw::TWindow* palette = gCurrentPallete->paletteView->GetWindow();
  fw::TWindow* bar = monitor->GetWindow();
  EXPECT_TRUE(palette->IsShown());
  EXPECT_TRUE(bar->IsShown());
  EXPECT_FALSE(monitor->disabled);
  RefreshToolStrips();
  WriteScreen("palette_and_tool_bar.png");
  // The menu preparation's refresh follows the front drawing: without one
  // the palette is disabled and the monitor dimmed.
  auto* view = dynamic_cast<TPalleteView*>(gCurrentPallete->paletteView);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(gToolStripsRefreshProc, nullptr);
  gFrontDocument = nullptr;
  gToolStripsRefreshProc();
  EXPECT_TRUE(view->Disabled());
  EXPECT_TRUE(monitor->disabled);
  gFrontDocument = &d;
  gToolStripsRefreshProc();
  EXPECT_FALSE(view->Disabled());
  EXPECT_FALSE(monitor->disabled);
  window_ = palette;
  bar->Close();
  gFrontDocument = nullptr;
}

}  // namespace
}  // namespace views_test

// The windows that follow what the drawing marks for them, in the running
// program: a change marks its windows, the next menu preparation brings them
// up to date, and a preparation with nothing marked leaves them as they are.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "document/document_parts.h"
#include "document/layer_handler.h"
#include "platform/framework/control.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/window_record.h"
#include "shell/app_menus.h"
#include "tests/shell/drawing_session.h"
#include "tools2d/float_text_editor.h"
#include "views/palette_item.h"
#include "views/tool_bar_strips.h"
#include "views/windows/report_window.h"

namespace refresh_marks_session_test {
namespace {

using namespace shell_test;

constexpr fw::CommandNumber kSecondSpaceCommand = 131;
// The coordinate mode commands: 970 + the mode (0 to 5).
constexpr fw::CommandNumber kPolarFromLastSegmentCommand = 972;
constexpr fw::CommandNumber kBearingCommand = 973;
constexpr fw::CommandNumber kEastNorthCommand = 974;
constexpr fw::CommandNumber kReportCommand = 2076;
constexpr fw::CommandNumber kTextCommand = 1270;
constexpr fw::CommandNumber kPageBreaksCommand = 777;

// A palette item that notes whether it was updated and redrawn.
class NotingItem : public PaletteItem {
 public:
  void RefreshPaletteItem() override { ++refreshes; }
  void UpdatePaletteItem(std::int16_t) override { ++updates; }
  void RedrawPaletteItem() override { ++redraws; }
  int refreshes = 0, updates = 0, redraws = 0;
};

class RefreshMarksSessionTest : public DrawingSessionTest {
 protected:
  // A change and whether it marks the window under test.
  struct Case {
    const char* name;
    std::function<void()> change;
    bool marks;
  };
  void Prepare() { gApplicationObject->SetupTheMenus(); }
  void Run(fw::CommandNumber command) { Front()->RunMenuCommand(command); }
};

// The monitor's axis letters follow a coordinate mode command and a space
// change at the next preparation; a mode set behind the drawing's back is
// not shown until something marks the monitor.
TEST_F(RefreshMarksSessionTest, TheMonitorShowsTheCoordinateModeAfterTheNextPreparation) {
  NewDrawing();
  if (!StripAShown()) ChooseFromMenu(kToggleStripACommand);
  TMonitorView* monitor = CurrentMonitorView();
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(monitor->IsShown());
  auto letters = [&] {
    std::string out;
    for (fw::TView* label : {monitor->labels[0], monitor->labels[1], monitor->labels[4]}) {
      auto* text = dynamic_cast<fw::TStaticText*>(label);
      out += text ? text->GetText() : std::string("?");
    }
    return out;
  };
  Front()->layout->coordinateMode = 0;
  Run(kSecondSpaceCommand - 1);
  Prepare();
  ASSERT_EQ(letters(), "XYZ");
  struct Step {
    const char* name;
    std::function<void()> change;
    const char* shown;  // the letters after the preparation
  };
  const Step steps[] = {
      {"a coordinate mode command", [&] { Run(kPolarFromLastSegmentCommand); }, "DAZ"},
      {"the mode set without a mark", [&] { Front()->layout->coordinateMode = 4; }, "DAZ"},
      {"another space", [&] { Run(kSecondSpaceCommand); }, "NEZ"},
      {"a mode set again without a mark", [&] { Front()->layout->coordinateMode = 0; }, "NEZ"},
      {"the bearing command", [&] { Run(kBearingCommand); }, "DRZ"},
  };
  for (const Step& c : steps) {
    SCOPED_TRACE(c.name);
    c.change();
    Prepare();
    EXPECT_EQ(letters(), c.shown);
  }
}

// The element report is cleared for its rebuild when the drawing marks it
// (the report command, a space change), and kept otherwise.
TEST_F(RefreshMarksSessionTest, TheReportIsClearedWhenTheDrawingMarksIt) {
  // The report window's unit joins as the program's entry hands it over.
  ReportUnitInit();
  NewDrawing();
  Draw(host::kVK_R, At(-60, -100), At(60, 100));
  Run(kReportCommand);
  // The window goes with this program run.
  tb::ScopeExit close([] {
    if (TReportFloatWindow* w = GetReportWindow()) w->Close();
  });
  TReportFloatWindow* window = GetReportWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->ReportGrid(), nullptr);
  Prepare();
  const Case cases[] = {
      {"nothing changed", [] {}, false},
      {"a coordinate mode command", [&] { Run(kEastNorthCommand); }, false},
      {"the report command again", [&] { Run(kReportCommand); }, true},
      {"another space", [&] { Run(kSecondSpaceCommand); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->BuildReport();
    ASSERT_GT(window->ReportGrid()->GetNumberOfRows(), 0);
    c.change();
    Prepare();
    EXPECT_EQ(window->ReportGrid()->GetNumberOfRows() == 0, c.marks);
  }
}

// The palette items are updated and redrawn, and the symbol-library window
// refreshed, when the drawing marks the palettes; every preparation only
// refreshes the items.
TEST_F(RefreshMarksSessionTest, ThePalettesAreRedrawnWhenTheDrawingMarksThem) {
  NewDrawing();
  NotingItem item;
  gApplicationObject->ForwardToPaletteA(&item);
  Prepare();
  const Case cases[] = {
      {"nothing changed", [] {}, false},
      {"a coordinate mode command", [&] { Run(kEastNorthCommand); }, false},
      {"the tool palette refreshed", [&] { Front()->RefreshToolPaletteView(); }, true},
      {"another space", [&] { Run(kSecondSpaceCommand); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    item = NotingItem{};
    const std::int32_t libraryRedraws = gApplicationObject->SymbolLibraryRedraws();
    c.change();
    Prepare();
    EXPECT_GE(item.refreshes, 1);
    EXPECT_EQ(item.updates > 0 && item.redraws > 0, c.marks);
    EXPECT_EQ(gApplicationObject->SymbolLibraryRedraws() > libraryRedraws, c.marks);
  }
  gApplicationObject->ForwardToPaletteB(&item);
}

// A switch of the drawing mode has the menus that follow the mode rebuilt
// (the layer menus among them) and its state flag taken; a preparation
// with nothing marked rebuilds nothing.
TEST_F(RefreshMarksSessionTest, AModeSwitchRebuildsTheMenusThatFollowTheMode) {
  NewDrawing();
  Prepare();
  const Case cases[] = {
      {"nothing changed", [] {}, false},
      {"a coordinate mode command", [&] { Run(kEastNorthCommand); }, false},
      {"the modelling mode", [&] { Key(host::kVK_3, kCtrl); }, true},
      {"nothing changed after it", [] {}, false},
      {"the drafting mode", [&] { Key(host::kVK_2, kCtrl); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t builds = StartupBars().floatingRefreshes;
    c.change();
    Prepare();
    EXPECT_EQ(StartupBars().floatingRefreshes > builds, c.marks);
    EXPECT_FALSE(DocumentRefreshMarks().documentState);
  }
}

// A text typed in place ends its edit when the drawing's windows are tiled
// by the automatic tiling (a change of the frame's size, no command that
// would end it first): the editor belongs to the old place. A preparation
// with nothing marked leaves the edit open.
TEST_F(RefreshMarksSessionTest, TilingTheWindowsEndsATextEdit) {
  NewDrawing();
  const Case cases[] = {
      {"nothing changed", [] {}, false},
      {"the windows tiled", [&] { Front()->TileDocumentWindows(0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChooseFromMenu(kTextCommand);
    const tb::Point at = At(-40, -80);
    Click(at);
    Click(at);
    host_->TypeText("Plan");
    Settle();
    auto* editor = dynamic_cast<TFloatTEView*>(View().blockEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IsEditing());
    c.change();
    Prepare();
    EXPECT_EQ(!editor->IsEditing(), c.marks);
    if (c.marks) {
      EXPECT_GE(ElementCount(), 1) << "the text stays";
    }
    Key(host::kVK_1, kCtrl);  // the selection tool ends any edit left
  }
}

// With the page breaks shown, a page area that moved redraws the drawing
// window at the next preparation; computing the same area again, or nothing
// changed, leaves the window as it is.
TEST_F(RefreshMarksSessionTest, AMovedPageAreaRedrawsThePageBreaks) {
  NewDrawing();
  Run(kPageBreaksCommand);
  Settle();
  TLayerHandler& space = *Front()->currentSpace;
  ASSERT_TRUE(space.pageBreaksShown);
  tb::WindowPtr window = View().GetWindow()->GetWMgrWindow();
  ASSERT_NE(window, nullptr);
  TLayOut& layout = *Front()->layout;
  const Case cases[] = {
      {"nothing changed", [] {}, false},
      {"the same page area again", [&] { space.ComputePageArea(); }, false},
      {"one more page across",
       [&] {
         ++layout.pagesAcross;
         space.ComputePageArea();
       },
       true},
      {"two pages down",
       [&] {
         layout.pagesDown = 2;
         space.ComputePageArea();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settle();
    ASSERT_TRUE(tb::EmptyRgn(window->updateRgn)) << "everything drawn";
    c.change();
    Prepare();
    EXPECT_EQ(!tb::EmptyRgn(window->updateRgn), c.marks);
  }
}

}  // namespace
}  // namespace refresh_marks_session_test

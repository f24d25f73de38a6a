// Drawing in the modelling plan of the running program, on the headless host,
// with the program's 3D conversion installed as at its start: the 3D tools
// take their clicks through the snapping, onto the solids of the plan, and a
// profile that Revolve refuses is not kept where the plan cannot show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/limit_plane.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/universes.h"
#include "model3d/model3d_unit.h"
#include "platform/framework/control_text.h"
#include "render3d/display/conversion.h"
#include "tests/shell/drawing_session.h"
#include "tools/light_element.h"
#include "tools/sweep_hooks.h"
#include "tools/view_set_tools.h"
#include "views/view_3d.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kSnapToGridCommand = 5390;
constexpr fw::CommandNumber kSnapToElementsCommand = 5391;
constexpr fw::CommandNumber kRevolveSelectionCommand = 1554;
constexpr std::int16_t kSpinCentreCommand = 720;

class ModellingSessionTest : public DrawingSessionTest {
 protected:
  void SetUp() override {
    DrawingSessionTest::SetUp();
    // The 3D conversion the program installs at its start; put back at
    // the end, so that later tests of this program start without it.
    convert_ = SetConvertTo3DProc(nullptr);
    sweep_ = SetSweptMeshBuilder(nullptr);
    InitModel3DUnit();
  }
  void TearDown() override {
    SetConvertTo3DProc(convert_);
    SetSweptMeshBuilder(sweep_);
    DrawingSessionTest::TearDown();
  }
  TLayOut& Layout() { return *Front()->layout; }
  TLayerG& Solids() { return *Front()->currentSpace->list3D; }
  static std::int32_t Count(TLayerG& list) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) n += list.ElementAt(i) ? 1 : 0;
    return n;
  }
  tb::Point ScreenOf(const RealPair& world) {
    TWorkView& v = View();
    const tb::Point local = Layout().LayOutWorldToScreenPoint(world);
    const fw::VPoint at =
        v.GetWindow()->GetLocation() + v.LocalToWindow(fw::VPoint{local.v, local.h});
    return tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)};
  }
  static tb::Point Offset(const tb::Point& p, int dv, int dh) {
    return tb::Point{static_cast<std::int16_t>(p.v + dv), static_cast<std::int16_t>(p.h + dh)};
  }
  void SetSwitch(fw::CommandNumber command, bool on) {
    const bool shown =
        command == kSnapToGridCommand ? Layout().snapToGrid != 0 : Layout().snapToElementLists;
    if (shown != on) ChooseFromMenu(command);
  }
  // The modelling plan of a new drawing, the grid snap off.
  void NewModellingPlan() {
    NewDrawing();
    Key(host::kVK_3, kCtrl);
    ASSERT_EQ(Front()->displayState.documentMode, 2);
    SetSwitch(kSnapToGridCommand, false);
  }

  ConvertTo3DProc convert_ = nullptr;
  SweptMeshBuilder sweep_ = nullptr;
};

// With Snap to Elements on, the first click of each 3D tool of the modelling
// plan, chosen from its menu, lands on the corner of a block drawn there:
// the block's vertices as the plan shows them.
TEST_F(ModellingSessionTest, TheModellingToolsTakeTheSnappedPoint) {
  NewModellingPlan();
  SetSwitch(kSnapToElementsCommand, true);
  Draw(host::kVK_R, At(-120, -200), At(60, 40));
  ASSERT_EQ(Count(Solids()), 1);
  ASSERT_EQ(ElementCount(), 0);
  const ElementRecord& block = *ElementHeader(Solids().ElementAt(0));
  const RealPair corner{block.maxV, block.minH};
  struct Case {
    const char* tool;
    fw::CommandNumber command;
  };
  for (const Case& c :
       {Case{"walk through", 1843}, Case{"spot light", 2572}, Case{"horizontal limit plane", 10000},
        Case{"vertical limit plane", 10001}, Case{"line", 1850}}) {
    SCOPED_TRACE(c.tool);
    // The Modify menu is taller than the screen and scrolls to these.
    Front()->RunMenuCommand(c.command);
    Settle();
    TTool* tool = Front()->toolHandler->CurrentTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->HandlesCommand(std::int16_t(c.command)));
    Click(Offset(ScreenOf(corner), 4, -4));
    ASSERT_EQ(Front()->toolHandler->CurrentTool(), tool);
    ASSERT_GT(tool->clickedCount, 0);
    EXPECT_EQ((RealPair{tool->Points()[0].v, tool->Points()[0].h}), corner);
    tool->ResetClicks();
  }
  EXPECT_TRUE(alerts_.empty());
}

// Modify > Revolve Selection in the modelling plan makes revolving the
// construction mode, and Modify > Spin Centre's click sets the axis. A
// rectangle drawn across the axis is refused with one message and nothing
// is kept (the plan shows no 2D element, so a kept one would be out of
// sight and out of reach); one beside the axis becomes a solid.
TEST_F(ModellingSessionTest, AProfileAcrossTheAxisIsRefusedAndNotKept) {
  NewModellingPlan();
  // The Modify menu is taller than the screen and scrolls to these.
  Front()->RunMenuCommand(kRevolveSelectionCommand);
  Settle();
  ASSERT_EQ(Front()->toolHandler->mode3D, 2);
  Front()->RunMenuCommand(kSpinCentreCommand);
  Settle();
  ASSERT_TRUE(Front()->toolHandler->CurrentTool()->HandlesCommand(kSpinCentreCommand));
  Click(At(0, 0));  // the axis

  Draw(host::kVK_R, At(-50, -50), At(50, 50));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("axis"), std::string::npos) << alerts_[0];
  EXPECT_EQ(ElementCount(), 0) << "no 2D element kept out of sight";
  EXPECT_EQ(Count(Solids()), 0);
  EXPECT_FALSE(Enabled(fw::cUndo)) << "nothing was added";

  Draw(host::kVK_R, At(20, 20), At(80, 80));
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(ElementCount(), 0);
  EXPECT_EQ(Count(Solids()), 1) << "the profile beside the axis is revolved";
}

// Modify > Spin Centre shows a cross through the pointer while it moves,
// which follows the pointer without leaving a trail.
TEST_F(ModellingSessionTest, TheSpinCentreToolShowsACrossAtThePointer) {
  NewModellingPlan();
  Front()->RunMenuCommand(kSpinCentreCommand);  // Modify scrolls to it
  Settle();
  ASSERT_TRUE(Front()->toolHandler->CurrentTool()->HandlesCommand(kSpinCentreCommand));
  // The row and the column of the cross, away from the pointer.
  auto row = [&](const tb::Point& p) {
    return InkIn(
        tb::Rect{p.v, std::int16_t(p.h + 40), std::int16_t(p.v + 1), std::int16_t(p.h + 240)});
  };
  auto column = [&](const tb::Point& p) {
    return InkIn(
        tb::Rect{std::int16_t(p.v + 40), p.h, std::int16_t(p.v + 160), std::int16_t(p.h + 1)});
  };
  const tb::Point first = At(-100, -200), second = At(-40, -150);
  host_->MouseMove(first.h, first.v);
  Settle();
  EXPECT_GE(row(first), 190);
  EXPECT_GE(column(first), 110);
  host_->MouseMove(second.h, second.v);
  Settle();
  EXPECT_GE(row(second), 190);
  EXPECT_LE(row(first), 4) << "the cross left no trail";
}

// Modify > Horizontal Limit Plane: before the press a level guide follows
// the pointer across the view, and each move takes the guide before it
// away.
TEST_F(ModellingSessionTest, TheLimitPlaneGuideFollowsThePointerWithoutATrail) {
  NewModellingPlan();
  Front()->RunMenuCommand(10000);  // Modify scrolls to it
  Settle();
  ASSERT_TRUE(Front()->toolHandler->CurrentTool()->HandlesCommand(10000));
  // The ink of the row right of the point (a line; the grid's dots stand
  // alone).
  auto row = [&](const tb::Point& p) {
    return InkIn(
        tb::Rect{p.v, std::int16_t(p.h + 40), std::int16_t(p.v + 1), std::int16_t(p.h + 240)});
  };
  const tb::Point levels[4] = {At(-150, -250), At(-120, -250), At(-90, -250), At(60, -250)};
  for (int i = 0; i < 4; ++i) {
    host_->MouseMove(levels[i].h, levels[i].v);
    Settle();
    EXPECT_GE(row(levels[i]), 190) << "the level guide at move " << i;
    for (int j = 0; j < i; ++j) EXPECT_LE(row(levels[j]), 4) << "no guide left of move " << j;
  }
  WriteScreen("limit_plane_guide.png");
}

}  // namespace

namespace {

using namespace shell_test;

class ModellingItemsSessionTest : public ModellingSessionTest {
 protected:
  ViewToolCamera Camera() {
    ViewToolCamera c;
    if (Front()->show3D && ViewToolDisplay().read) ViewToolDisplay().read(*Front()->show3D, c);
    return c;
  }
  std::int32_t Universes() {
    return Front()->universes ? UniverseCount(*Front()->universes, false) : 0;
  }
  std::int16_t LastSolidKind() {
    TLayerG& list = Solids();
    for (std::int32_t i = list.ElementCount() - 1; i >= 0; --i)
      if (const TTool* t = list.ElementAt(i) ? ToolOfElement(list.ElementAt(i)) : nullptr)
        return t->kind;
    return -1;
  }
};

// Each 3D tool of the Modify menu, chosen through its command in the
// modelling plan: the walk-through and the two lights add their element to
// the plan's solids, named by the Undo item and taken away by Undo; the
// limit planes, the eye point, the eye height, the section line and the
// two universe tools change what their labels say and add nothing; the
// eye and section tools end by showing the 3D view.
TEST_F(ModellingItemsSessionTest, EachToolDoesWhatItsLabelSays) {
  NewModellingPlan();
  struct Case {
    const char* label;
    fw::CommandNumber command;
    std::vector<tb::Point> clicks;  // from the view's middle
    bool finishWithReturn;
    std::int16_t kind;  // of the element made, or -1 for none
  };
  const std::vector<Case> cases = {
      {"Walk Through", 1843, {{0, -200}, {0, 0}, {-100, 150}}, true, 39},
      {"Spot Light", 2572, {{-100, -100}, {0, 0}}, false, 44},
      {"Point Light", 2573, {{100, 100}}, false, 45},
      {"Horizontal Limit Plane",
       10000,
       {{40, -100}, {40, 100}, {-40, -100}, {-60, 100}},
       false,
       -1},
      {"Vertical Limit Plane", 10001, {{-100, 40}, {100, 40}, {-100, -40}, {100, -60}}, false, -1},
      {"Viewpoint in Plan", 140, {{100, -100}, {0, 0}}, false, -1},
      {"Viewpoint Height", 141, {{60, -100}, {0, 100}}, false, -1},
      {"Section Line", 8750, {{0, -50}, {0, 150}}, false, -1},
      {"Universe Azimuth", 351, {{0, -100}, {-60, 100}}, false, -1},
      {"Universe Height", 350, {{0, -100}, {-60, 100}}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(MenuItemCommand(6, c.label), c.command);
    const std::int32_t solids = Count(Solids());
    const ViewToolCamera camera = Camera();
    const std::int32_t universes = Universes();
    TLayerHandler& space = *Front()->currentSpace;
    const PlaneRecord lower = space.firstPlane ? space.firstPlane->Record() : PlaneRecord{};
    const std::int16_t mode = Front()->displayState.documentMode;
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++asked;
      return fw::kOkItem;
    });
    // The Modify menu is taller than the screen and scrolls to these.
    Front()->RunMenuCommand(c.command);
    Settle();
    TTool* tool = Front()->toolHandler->CurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->HandlesCommand(std::int16_t(c.command)));
    for (const tb::Point& p : c.clicks) Click(At(p.v, p.h));
    if (c.finishWithReturn) Key(host::kVK_Return);
    SetModalDialogLoop(previous);
    Settle();
    const ViewToolCamera now = Camera();
    if (c.kind >= 0) {
      ASSERT_EQ(Count(Solids()), solids + 1);
      EXPECT_EQ(LastSolidKind(), c.kind);
      const std::string undo = UndoText();
      EXPECT_NE(undo.find(c.label), std::string::npos) << undo;
      Front()->RunMenuCommand(fw::cUndo);
      Settle();
      EXPECT_EQ(Count(Solids()), solids) << "Undo";
      EXPECT_EQ(asked, c.command == 1843 ? 1 : 0) << "the walk's name is asked";
      continue;
    }
    EXPECT_EQ(Count(Solids()), solids) << "no element";
    switch (c.command) {
      case 10000:
      case 10001: {
        ASSERT_NE(space.firstPlane, nullptr);
        const PlaneRecord after = space.firstPlane->Record();
        EXPECT_TRUE(after.a != lower.a || after.b != lower.b || after.c != lower.c ||
                    after.d != lower.d)
            << "the lower plane follows the drawn line";
        break;
      }
      case 140:
        EXPECT_NE(now.azimuth, camera.azimuth);
        EXPECT_TRUE(now.eye[0] != camera.eye[0] || now.eye[1] != camera.eye[1]);
        EXPECT_EQ(now.section, 0);
        break;
      case 141:
        EXPECT_NE(now.elevation, camera.elevation);
        break;
      case 8750:
        EXPECT_EQ(now.section, 1);
        EXPECT_LT(now.nearDepth, now.farDepth);
        break;
      case 350:
      case 351:
        EXPECT_EQ(Universes(), universes + 1) << "a new universe";
        break;
    }
    // Leaving the tool gives the window back; the eye and section tools
    // then show the 3D view.
    Key(host::kVK_1, kCtrl);
    const bool shows3D = c.command == 140 || c.command == 141 || c.command == 8750;
    EXPECT_EQ(Front()->displayState.documentMode, shows3D ? 3 : mode);
    Key(host::kVK_3, kCtrl);
    ASSERT_EQ(Front()->displayState.documentMode, 2);
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

namespace {

using namespace shell_test;

// The Modify menu's construction items on a rectangle selected in Drafting:
// Extrude Selection and Extrude Drawing make a solid of it, named by the
// Undo item and taken away by Undo; Revolve Selection turns it about the
// spin axis; Sweep Selection without a sweep section says so and makes
// nothing; Extrusion Options... asks its window once.
TEST_F(ModellingItemsSessionTest, TheConstructionItemsMakeSolidsOfTheSelection) {
  struct Case {
    const char* label;
    fw::CommandNumber command;
    std::int32_t solids;  // added
    std::size_t alerts;   // shown
    int asked;            // modal windows run
  };
  const Case cases[] = {
      {"Extrude Selection", 1553, 1, 0, 0},    {"Extrude Drawing", 2200, 1, 0, 0},
      {"Revolve Selection", 1554, 1, 0, 0},    {"Sweep Selection", 1555, 0, 1, 0},
      {"Extrusion Options...", 2209, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDrawing();
    ASSERT_EQ(Front()->displayState.documentMode, 1);
    Draw(host::kVK_R, At(-60, 40), At(60, 160));
    Key(host::kVK_1, kCtrl);
    Key(host::kVK_A, kCtrl);
    ASSERT_EQ(MenuItemCommand(6, c.label), c.command);
    const std::int32_t solids = Count(Solids());
    const std::size_t alerts = alerts_.size();
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++asked;
      return fw::kOkItem;
    });
    Front()->RunMenuCommand(c.command);
    Settle();
    SetModalDialogLoop(previous);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(alerts_.size() - alerts, c.alerts);
    EXPECT_EQ(Count(Solids()), solids + c.solids);
    if (c.solids > 0) {
      const std::string undo = UndoText();
      EXPECT_NE(undo.find(c.label), std::string::npos) << undo;
      Front()->RunMenuCommand(fw::cUndo);
      Settle();
      EXPECT_EQ(Count(Solids()), solids) << "Undo";
    }
  }
}

}  // namespace

namespace {

using namespace shell_test;

// Modify > Walk Preview in the 3D view, once a walk path is drawn: the path
// chooser asks once, then every frame is drawn and the 3D display is left
// where it was.
TEST_F(ModellingItemsSessionTest, WalkPreviewAsksForThePathAndLeavesTheViewAsItWas) {
  NewModellingPlan();
  EXPECT_FALSE(Enabled(158)) << "no path yet";
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
    ++asked;
    return fw::kOkItem;
  });
  Draw(host::kVK_R, At(-60, -60), At(60, 60));
  Front()->RunMenuCommand(1843);
  Settle();
  for (const tb::Point& p : {At(100, -250), At(100, 0), At(-100, 250)}) Click(p);
  Key(host::kVK_Return);
  ASSERT_EQ(asked, 1) << "the path's name";
  ASSERT_EQ(LastSolidKind(), 39);
  Key(host::kVK_1, kCtrl);
  // The item belongs to the 3D view, where the frames are drawn.
  EXPECT_FALSE(Enabled(158)) << "in the modelling plan";
  Key(host::kVK_4, kCtrl);
  ASSERT_EQ(Front()->displayState.documentMode, 3);
  const ViewToolCamera before = Camera();
  EXPECT_TRUE(Enabled(158));
  Front()->RunMenuCommand(158);
  Settle();
  SetModalDialogLoop(previous);
  EXPECT_EQ(asked, 2) << "the path chooser";
  const ViewToolCamera after = Camera();
  EXPECT_EQ(after.azimuth, before.azimuth);
  EXPECT_EQ(after.elevation, before.elevation);
  EXPECT_EQ(after.eye[0], before.eye[0]);
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

namespace {

using namespace shell_test;

// Window > 3D Display... brings the 3D display forward and runs its render
// options once; cancelled, the display's camera stays as it was.
TEST_F(ModellingItemsSessionTest, TheDisplayItemRunsTheRenderOptions) {
  NewModellingPlan();
  const fw::CommandNumber command = MenuItemCommand(7, "3D Display...");
  ASSERT_EQ(command, 155);
  const ViewToolCamera before = Camera();
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    ++asked;
    EXPECT_NE(w.FindSubviewById(fw::MakeID("Gene")), nullptr) << "the general page's button";
    return fw::kCancelItem;
  });
  ChooseFromMenu(command);
  SetModalDialogLoop(previous);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Camera().azimuth, before.azimuth);
  EXPECT_TRUE(alerts_.empty());
}

// With "Ask before rendering" set, Modify > Shaded runs the render options
// first: Cancel leaves the 3D view as it was, OK renders it shaded.
TEST_F(ModellingItemsSessionTest, ShadedAsksForTheRenderOptionsWhenTheyAreToBeAsked) {
  NewModellingPlan();
  Key(host::kVK_4, kCtrl);  // the 3D view
  auto* view = static_cast<T3DView*>(Front()->view3D);
  ASSERT_NE(view, nullptr);
  const std::int16_t ask = gAskRenderOptions;
  gAskRenderOptions = 1;
  tb::ScopeExit restoreAsk([ask] { gAskRenderOptions = ask; });
  const fw::CommandNumber shaded = MenuItemCommand(6, "Shaded");
  ASSERT_EQ(shaded, 153);
  struct Case {
    fw::IDType answer;
    bool rendered;
  };
  for (const Case& c : {Case{fw::kCancelItem, false}, Case{fw::kOkItem, true}}) {
    SCOPED_TRACE(c.rendered ? "OK" : "Cancel");
    view->outputRenderMode = 0;
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
      ++asked;
      EXPECT_NE(w.FindSubviewById(fw::MakeID("Gene")), nullptr) << "the render options";
      return c.answer;
    });
    tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(shaded));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view->outputRenderMode == 3, c.rendered);
  }
}

}  // namespace

namespace {

using namespace shell_test;

// A double click on the palette's spot light opens its options: a power
// typed there, confirmed, and the question answered with its second button
// gives the selected spot light that power, in one step Undo takes back.
TEST_F(ModellingItemsSessionTest, TheLightOptionsApplyToTheSelectedLights) {
  NewModellingPlan();
  Front()->RunMenuCommand(2572);
  Settle();
  Click(At(-100, -100));
  Click(At(0, 0));
  ASSERT_EQ(LastSolidKind(), 44);
  tb::Handle light = Solids().ElementAt(Solids().ElementCount() - 1);
  const std::int32_t before = LightOf(light)->power;
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    if (auto* f = dynamic_cast<fw::TNumberText*>(w.FindSubviewById(fw::MakeID("Powe"))))
      f->SetValue(before + 25, false);
    return fw::kOkItem;
  });
  int questions = 0;
  const AlertPresenter presenter = SetAlertPresenter([&](const AlertRequest&) {
    ++questions;
    return std::int16_t{2};
  });
  // What the palette's double click runs.
  Front()->toolHandler->SetUpToolForCommand(2572);
  Settle();
  SetAlertPresenter(presenter);
  SetModalDialogLoop(previous);
  EXPECT_EQ(questions, 1) << "apply to the selected lights?";
  light = Solids().ElementAt(Solids().ElementCount() - 1);
  const std::int32_t changed = LightOf(light)->power;
  EXPECT_EQ(changed, before + 25);
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  light = Solids().ElementAt(Solids().ElementCount() - 1);
  const std::int32_t undone = LightOf(light)->power;
  EXPECT_EQ(undone, before) << "Undo";
}

}  // namespace

// The mode bar's extrusion check boxes in the running program, on the
// headless host: a click on Top, Walls or Base switches the flag that the
// next extrusion uses, and the box keeps showing the flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/control_popup.h"
#include "tests/shell/drawing_session.h"
#include "views/tool_bar_strips.h"

namespace {

using namespace shell_test;

TEST_F(DrawingSessionTest, ModeBarCheckBoxesSwitchTheExtrusionFlags) {
  NewDrawing();
  ChooseFromMenu(641);      // View > Show Strip C: the mode bar
  Key(host::kVK_3, kCtrl);  // the modelling mode: the boxes are on
  TModeBarView* bar = CurrentModeBar();
  ASSERT_NE(bar, nullptr);
  TToolHandler& tools = *Front()->toolHandler;
  struct Case {
    const char* label;
    fw::IDType id;
    int flag;  // of the tool handler's side flags
  };
  const Case cases[] = {{"Top", fw::MakeID("HiCo"), 1},
                        {"Walls", fw::MakeID("Extr"), 0},
                        {"Base", fw::MakeID("LoCo"), 2}};
  for (const Case& c : cases) {
    auto* box = dynamic_cast<fw::TCheckBox*>(bar->FindSubviewById(c.id));
    ASSERT_NE(box, nullptr) << c.label;
    gApplicationObject->SetupTheMenus();  // the bar shows the flags
    const bool was = tools.sideFlags[c.flag] != 0;
    ASSERT_EQ(box->IsOn(), was) << c.label;
    // The press and release of a click on the box.
    box->MouseReleased(fw::VPoint{}, tb::EventRecord{});
    Settle();
    gApplicationObject->SetupTheMenus();
    EXPECT_EQ(tools.sideFlags[c.flag] != 0, !was) << c.label << ": the flag follows the click";
    EXPECT_EQ(box->IsOn(), !was) << c.label << ": the box keeps the new state";
  }
  EXPECT_TRUE(alerts_.empty());
}

// The mode bar's pop-ups in the running program: after every menu
// preparation the other-list, layer display and view switch pop-ups show
// the drawing's state, however it was set (a Layer menu item or the
// pop-up itself), and the other list's items name the list of the mode.
TEST_F(DrawingSessionTest, ModeBarPopUpsShowTheDrawingAfterEachMenuPreparation) {
  NewDrawing();
  ChooseFromMenu(641);  // View > Show Strip C: the mode bar
  TModeBarView* bar = CurrentModeBar();
  ASSERT_NE(bar, nullptr);
  auto popup = [bar](fw::IDType id) {
    return dynamic_cast<fw::TPopup*>(bar->FindSubviewById(id));
  };
  fw::TPopup* other = popup(fw::MakeID("VW02"));
  fw::TPopup* display = popup(fw::MakeID("VW05"));
  fw::TPopup* view = popup(fw::MakeID("VW06"));
  ASSERT_TRUE(other && display && view);
  TMainDocument& d = *Front();
  auto prepare = [] { gApplicationObject->SetupTheMenus(); };
  auto items = [](fw::TPopup* p) {
    std::vector<std::string> texts;
    for (std::int16_t i = 1; i <= p->CountItems(); ++i) texts.push_back(p->GetItemText(i));
    return texts;
  };
  prepare();
  EXPECT_EQ(items(other), (std::vector<std::string>{"Hide 3D List", "Show 3D List",
                                                    "Show 3D List Read-Only"}));
  EXPECT_EQ(other->GetValue(), 1);

  // The other list from the Layer menu: the pop-up follows.
  const struct {
    fw::CommandNumber command;
    std::int32_t item;
  } layerMenu[] = {{1321, 2}, {1322, 3}, {1320, 1}};
  for (const auto& c : layerMenu) {
    SCOPED_TRACE(c.command);
    ChooseFromMenu(c.command);
    prepare();
    EXPECT_EQ(other->GetValue(), c.item);
  }
  // The layer display from the Layer menu (current layer only: item 2).
  ChooseFromMenu(15699);
  prepare();
  EXPECT_EQ(display->GetValue(), 2);
  ChooseFromMenu(15697);
  prepare();
  EXPECT_EQ(display->GetValue(), 1);

  // In the modelling mode the pop-up names the 2D list, and its items run
  // the other-list commands.
  Key(host::kVK_3, kCtrl);
  ASSERT_EQ(d.displayState.documentMode, 2);
  prepare();
  EXPECT_EQ(items(other), (std::vector<std::string>{"Hide 2D List", "Show 2D List",
                                                    "Show 2D List Read-Only"}));
  const struct {
    std::int16_t item;
    bool shown, readOnly;
  } choices[] = {{3, true, true}, {2, true, false}, {1, false, false}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.item);
    other->SetValue(c.item, false);
    bar->RespondToEvent(fw::mPopupHit, other, nullptr);
    Settle();
    EXPECT_EQ(d.displayState.otherListShown != 0, c.shown);
    EXPECT_EQ(d.displayState.otherListReadOnly != 0, c.readOnly);
    other->SetValue(c.item == 1 ? 2 : 1, false);
    prepare();
    EXPECT_EQ(other->GetValue(), c.item);
  }
  // The view switch shows the space's depth limit that its items switch.
  for (const std::int16_t item : {2, 1}) {
    SCOPED_TRACE(item);
    view->SetValue(item, false);
    bar->RespondToEvent(fw::mPopupHit, view, nullptr);
    Settle();
    ASSERT_EQ(d.currentSpace->viewBlock.depthLimitOn, item == 2 ? 1 : 0);
    view->SetValue(item == 1 ? 2 : 1, false);
    prepare();
    EXPECT_EQ(view->GetValue(), item);
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

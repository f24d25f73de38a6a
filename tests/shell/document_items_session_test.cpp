// The drawing's own menu items in the running program, on the headless
// host: layer moves and copies, the current layer, the layer display
// modes, the display switches, the drawing spaces, the drawing modes and
// the 3D construction switches. Each item is found by its label in its
// menu and chosen on a drawing of two rectangles on the first of two
// layers, both selected; the table says what the item does to the drawing
// and whether it is an edit: an edit names itself on the Undo item and
// Undo takes it back, anything else leaves the Undo item as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "tests/shell/drawing_session.h"
#include "ui/dialogs/modal_runner.h"

namespace {

using namespace shell_test;

constexpr std::int16_t kViewMenu = 3, kLayerMenu = 4, kDrawMenu = 5, kModifyMenu = 6,
                       kWindowMenu = 7;
constexpr std::int16_t kCurrentLayerMenu = 43, kCopyToLayerMenu = 133, kMoveToLayerMenu = 134;

class DocumentItemsSessionTest : public DrawingSessionTest {
 protected:
  // The second layer, named so that the layer menus can show it.
  void AddSecondLayer() {
    TLayerG& list = *Front()->currentSpace->list2D;
    ASSERT_TRUE(list.CreateLayer(&second_, false));
    list.LayerSetName(second_, tb::Str31("Walls"));
  }
  TLayerG& List() { return *Front()->currentSpace->list2D; }
  // The layer of each element, in list order.
  std::string Layers() {
    std::string out;
    TLayerG& list = List();
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (tb::Handle h = list.ElementAt(i)) {
        if (!out.empty()) out += ',';
        out += std::to_string(reinterpret_cast<const ElementRecord*>(tb::Deref(h))->layer);
      }
    return out;
  }
  std::string Selected() {
    int n = 0;
    TLayerG& list = List();
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (tb::Handle h = list.ElementAt(i))
        n += reinterpret_cast<const ElementRecord*>(tb::Deref(h))->selected ? 1 : 0;
    return std::to_string(n) + " selected";
  }
  static std::string Flag(int value) { return std::to_string(value); }

  std::int16_t second_ = 0;
};

TEST_F(DocumentItemsSessionTest, EachItemDoesWhatItsLabelSays) {
  using Probe = std::function<std::string()>;
  struct Case {
    std::int16_t menu;
    const char* label;
    Probe probe;
    const char* before;
    const char* after;
    bool edit;
    const char* undoName = "";  // what the Undo item names after an edit
  };
  auto layers = [this] { return Layers(); };
  auto current = [this] { return Flag(List().CurrentLayer()); };
  auto state = [this]() -> DisplayStateBlock& { return Front()->displayState; };
  auto tools = [this]() -> TToolHandler& { return *Front()->toolHandler; };
  const Case cases[] = {
      {kCopyToLayerMenu, "Walls", layers, "0,0", "0,0,1,1", true, "Copy to Layer"},
      {kMoveToLayerMenu, "Walls", layers, "0,0", "1,1", true, "Move to Layer"},
      {kCurrentLayerMenu, "Walls", current, "0", "1", false},
      // A new layer goes first in the layer order.
      {kLayerMenu, "Previous Layer", current, "0", "1", false},
      {kLayerMenu, "Show Current Layer Only", [this] { return Flag(List().showMode); }, "1", "3",
       false},
      {kLayerMenu, "Draw in Layer Order", [=, this] { return Flag(state().layerOrder); }, "1", "0",
       false},
      {kLayerMenu, "Grey Locked Layers", [=, this] { return Flag(state().greyLockedLayers); }, "0",
       "1", false},
      {kLayerMenu, "Show 3D List",
       [=, this] { return Flag(state().otherListShown) + Flag(state().otherListReadOnly); }, "00",
       "10", false},
      {kLayerMenu, "Show 3D List Read-Only",
       [=, this] { return Flag(state().otherListShown) + Flag(state().otherListReadOnly); }, "00",
       "11", false},
      {kLayerMenu, "Page Breaks", [this] { return Flag(Front()->currentSpace->pageBreaksShown); },
       "0", "1", false},
      {kViewMenu, "Hide Grid", [this] { return Flag(Front()->layout->gridShown); }, "1", "0",
       false},
      {kViewMenu, "Snap to Grid", [this] { return Flag(Front()->layout->snapToGrid); }, "1", "0",
       false},
      // The grid items show their spacings.
      {kViewMenu, "6.0000\" : 6.0000\"", [this] { return Flag(Front()->layout->gridPreset); }, "2",
       "3", false},
      {kDrawMenu, "Snap Grid 5", [this] { return Flag(Front()->layout->gridPreset); }, "2", "5",
       false},
      {kViewMenu, "Front", [this] { return Flag(Front()->layout->currentSpace); }, "1", "3", false},
      {kModifyMenu, "Modelling", [=, this] { return Flag(state().documentMode); }, "1", "2", false},
      {kModifyMenu, "Walls", [=, this] { return Flag(tools().sideFlags[0]); }, "1", "0", false},
      {kModifyMenu, "Top Cap", [=, this] { return Flag(tools().sideFlags[1]); }, "1", "0", false},
      {kModifyMenu, "Bottom Cap", [=, this] { return Flag(tools().sideFlags[2]); }, "1", "0",
       false},
      {kViewMenu, "Right Side", [this] { return Flag(Front()->layout->currentSpace); }, "1", "5",
       false},
      {kModifyMenu, "3D View", [=, this] { return Flag(state().documentMode); }, "1", "3", false},
      {kLayerMenu, "Show Selection Only", [this] { return Flag(List().showMode); }, "1", "2",
       false},
      {kEditMenu, "Edit Vertices", [=, this] { return Flag(tools().vertexMode != 0); }, "0", "1",
       false},
      {kEditMenu, "Show References", [this] { return Flag(Front()->xrefDisplay); }, "1", "0",
       false},
      {kLayerMenu, "Colours by Line Weight",
       [this] { return Flag(Front()->drawingContext->colourByWeight); }, "0", "1", false},
      {kDrawMenu, "Entry Absolute", [=, this] { return Flag(tools().absoluteEntry); }, "0", "1",
       false},
      {kDrawMenu, "Entry Starts in Second Field", [=, this] { return Flag(tools().firstField); },
       "1", "0", false},
      {kWindowMenu, "Model Window",
       [this] {
         int n = 0;
         for (fw::TWindow* w : Front()->drawingWindows) n += w ? 1 : 0;
         return Flag(n);
       },
       "1", "2", false},
      {kEditMenu, "Deselect All", [this] { return Selected(); }, "2 selected", "0 selected", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDrawing();
    AddSecondLayer();
    Draw(host::kVK_R, At(-120, -160), At(-40, -40));
    Draw(host::kVK_R, At(0, 0), At(80, 120));
    Key(host::kVK_1, kCtrl);  // the selection tool
    Key(host::kVK_A, kCtrl);
    const fw::CommandNumber command = MenuItemCommand(c.menu, c.label);
    ASSERT_NE(command, 0) << "no item \"" << c.label << "\"";
    ASSERT_TRUE(Enabled(command));
    const std::string undoBefore = UndoText();
    ASSERT_EQ(c.probe(), c.before);
    // The bar's menus are chosen with the mouse; a submenu's item, and one
    // of the Modify menu (taller than the test's screen), take the menu
    // choice's road.
    if (c.menu < kModifyMenu) {
      ChooseFromMenu(command);
    } else {
      ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(command));
      Settle();
    }
    EXPECT_EQ(c.probe(), c.after);
    if (c.edit) {
      EXPECT_NE(UndoText(), undoBefore) << "the Undo item still names the drawing";
      EXPECT_EQ(UndoText().substr(0, UndoText().find('\t')), std::string("Undo ") + c.undoName);
      Front()->RunMenuCommand(fw::cUndo);
      Settle();
      EXPECT_EQ(c.probe(), c.before) << "Undo takes the edit back";
    } else {
      EXPECT_EQ(UndoText(), undoBefore) << "no edit, the last one stays to undo";
    }
  }
  EXPECT_TRUE(alerts_.empty());
}

// Modify > Fillet..., Offset... and Chamfer...: the number typed into the dialog's
// length field, confirmed with Return, is what the dialog shows when it is
// opened again.
TEST_F(DocumentItemsSessionTest, ALengthTypedInAToolOptionDialogIsKept) {
  struct Case {
    const char* label;
    fw::IDType field;
    const char* typed;  // differs from what the dialog shows first
  };
  const Case cases[] = {{"Fillet...", fw::MakeID("Radi"), "3"},
                        {"Offset...", fw::MakeID("Anch"), "3"},
                        {"Chamfer...", fw::MakeID("EtD1"), "5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDrawing();
    Draw(host::kVK_R, At(-120, -160), At(-40, -40));
    Key(host::kVK_1, kCtrl);
    Key(host::kVK_A, kCtrl);
    const fw::CommandNumber command = MenuItemCommand(kModifyMenu, c.label);
    ASSERT_NE(command, 0);
    std::string before, typedText, shownAgain;
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
      w.Open();
      auto* field = dynamic_cast<fw::TEditText*>(w.FindSubviewById(c.field));
      EXPECT_NE(field, nullptr);
      if (!field) return fw::kCancelItem;
      if (++asked == 2) {
        shownAgain = field->GetText();
        return fw::kCancelItem;
      }
      before = field->GetText();
      // The field comes focused with its text selected: the user types over
      // it and presses Return.
      host_->TypeText(c.typed);
      host_->Key(host::kVK_Return);
      const fw::IDType answer = fw::PoseModally(&w);
      typedText = field->GetText();
      return answer;
    });
    tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(command));
    Settle();
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(command));
    Settle();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(typedText, c.typed);
    EXPECT_NE(shownAgain, before) << "the typed length was lost";
    EXPECT_EQ(shownAgain.rfind(c.typed, 0), 0u) << shownAgain;
  }
}

}  // namespace

// The attribute bar in the running program, on the headless host: the Grid
// box shows and hides the grid as View > Show Grid does, and leaves the
// snap to the grid as it is; the font pop-up is on while text is edited
// and gives a selected text the font chosen from its list.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "document/command_hooks.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/control_popup.h"
#include "platform/menus/popup_menu_loader.h"
#include "platform/quickdraw/ports.h"
#include "tests/shell/drawing_session.h"
#include "views/tool_bar_strips.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kShowGridCommand = 310;

TEST_F(DrawingSessionTest, TheGridBoxShowsAndHidesTheGrid) {
  NewDrawing();
  TMenuExtentView* bar = CurrentAttributeBar();
  ASSERT_TRUE(bar && bar->grid);
  TLayOut& layout = *Front()->layout;
  gApplicationObject->SetupTheMenus();
  const bool shown = layout.gridShown != 0;
  const bool snapping = layout.snapToGrid != 0;
  EXPECT_EQ(bar->grid->GetValue() != 0, shown);
  for (const bool expected : {!shown, shown}) {
    fw::TControl& box = *bar->grid;
    const fw::VRect r = box.GetExtent();
    const fw::VPoint at =
        box.GetWindow()->GetLocation() +
        box.LocalToWindow(fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
    Click(tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)});
    EXPECT_EQ(layout.gridShown != 0, expected) << "the box shows or hides the grid";
    EXPECT_EQ(layout.snapToGrid != 0, snapping) << "the snap stays as it was";
    gApplicationObject->SetupTheMenus();
    EXPECT_EQ(bar->grid->GetValue() != 0, expected) << "the box keeps what it shows";
  }
  ChooseFromMenu(kShowGridCommand);
  gApplicationObject->SetupTheMenus();
  EXPECT_EQ(bar->grid->GetValue() != 0, !shown) << "the menu item moves the box";
  EXPECT_TRUE(alerts_.empty());
}

constexpr fw::CommandNumber kOneLineTextTool = 1271;

// The font of the first text of the drawing (0: none).
std::int16_t TextFont(TLayerG& list) {
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const tb::Handle h = list.ElementAt(i);
    TTool* tool = h ? ToolOfElement(h) : nullptr;
    if (!tool || !tool->IsText()) continue;
    TextStyleRecord style;
    tool->GetTextStyle(h, style);
    return style.font;
  }
  return 0;
}

// A one-line text: the tool chosen, then its base line from a first click
// to a second one and the characters.
class TextBarSessionTest : public DrawingSessionTest {
 protected:
  void BeginOneLineText() {
    Front()->RunMenuCommand(kOneLineTextTool);
    Settle();
  }
  void TypeOneLineText(const char* text) {
    Click(At(-40, -80));
    Click(At(-40, 40));
    host_->TypeText(text);
    Settle();
  }
};

TEST_F(TextBarSessionTest, TheFontPopupIsOnWhileTextIsEditedAndSetsTheFont) {
  NewDrawing();
  TMenuExtentView* bar = CurrentAttributeBar();
  ASSERT_TRUE(bar);
  auto* font = dynamic_cast<fw::TPopup*>(bar->font);
  ASSERT_NE(font, nullptr);
  gApplicationObject->SetupTheMenus();
  EXPECT_FALSE(font->IsViewEnabled()) << "no text is edited";
  EXPECT_TRUE(font->IsDimmed()) << "an off pop-up looks off";

  // A one-line text typed with the text tool in hand.
  BeginOneLineText();
  gApplicationObject->SetupTheMenus();
  EXPECT_TRUE(font->IsViewEnabled()) << "the text tool is in hand";
  EXPECT_FALSE(font->IsDimmed());
  TypeOneLineText("Ab");
  Key(host::kVK_1, kCtrl);  // the selection tool ends the text
  TLayerG& list = *Front()->currentSpace->list2D;
  ASSERT_EQ(ElementCount(), 1);
  const std::int16_t before = TextFont(list);
  ASSERT_NE(before, 0);

  // The text selected, the other font of the list chosen.
  Key(host::kVK_A, kCtrl);
  gApplicationObject->SetupTheMenus();
  ASSERT_TRUE(font->IsViewEnabled()) << "a text is selected";
  std::int16_t other = 0;
  for (std::int16_t item = 1; item <= font->CountItems() && !other; ++item) {
    tb::Str255 name(font->GetItemText(item));
    std::int16_t number = 0;
    tb::GetFNum(name, &number);
    if (number != 0 && number != before) other = item;
  }
  ASSERT_NE(other, 0) << "the list offers another font";
  // A click on the pop-up: the tool bar is too low for the list, which
  // opens as a menu of its own; the menu's tracking is played by a stand-in
  // that chooses the other font.
  std::int16_t asked = 0;
  fw::SetPopupListPresenter([&](const fw::TPopup& popup, tb::Point) {
    asked = popup.CountItems();
    return other;
  });
  font->Focus();
  const fw::VPoint size = font->GetSize();
  const tb::Rect face = font->ViewToQDRect(fw::VRect{0, 0, size.v, size.h});
  tb::Point centre{static_cast<std::int16_t>((face.top + face.bottom) / 2),
                   static_cast<std::int16_t>((face.left + face.right) / 2)};
  tb::LocalToGlobal(&centre);
  Click(centre);
  tb::InstallPopupListPresenter();
  EXPECT_EQ(asked, font->CountItems()) << "the list opened as a menu";
  EXPECT_EQ(font->GetCurrentItem(), other);
  tb::Str255 chosenName(font->GetItemText(other));
  std::int16_t chosen = 0;
  tb::GetFNum(chosenName, &chosen);
  EXPECT_EQ(TextFont(list), chosen) << "the selected text takes the chosen font";
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  EXPECT_EQ(TextFont(list), before) << "Undo gives the text its font back";
  EXPECT_TRUE(alerts_.empty());
}

// Every face of text can be chosen: Edit > Text lists Plain and the seven
// faces, as the attribute bar's style pop-up does. With nothing selected,
// Underline makes the next text underlined (not bold and italic); chosen
// again it is off again.
TEST_F(TextBarSessionTest, EveryFaceOfTextCanBeChosenAndSetsItsOwnFace) {
  NewDrawing();
  tb::MenuHandle edit = tb::GetMenuHandle(kEditMenu);
  ASSERT_TRUE(edit);
  std::int16_t textMenu = 0;
  for (std::int16_t i = 1; i <= tb::CountMenuItems(edit) && !textMenu; ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(edit, i, &text);
    if (ShownText(text.Str()) == "Text") textMenu = tb::GetItemSubMenuID(edit, i);
  }
  ASSERT_NE(textMenu, 0) << "the Edit menu has its Text sub-menu";
  const char* const faces[] = {"Plain",   "Bold",   "Italic",    "Underline",
                               "Outline", "Shadow", "Condensed", "Extended"};
  auto* pop = dynamic_cast<fw::TPopup*>(CurrentAttributeBar()->style);
  ASSERT_NE(pop, nullptr);
  ASSERT_EQ(pop->CountItems(), 8);
  for (std::int16_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(faces[i]);
    const fw::CommandNumber command = MenuItemCommand(textMenu, faces[i]);
    EXPECT_EQ(command, 370 + i);
    EXPECT_TRUE(Enabled(command));
    EXPECT_EQ(pop->GetItemText(i + 1), faces[i]);
  }
  TToolHandler& tools = *Front()->toolHandler;
  tools.textStyle = 0;
  const fw::CommandNumber underline = MenuItemCommand(textMenu, "Underline");
  Front()->RunMenuCommand(underline);
  Settle();
  EXPECT_EQ(tools.textStyle, 4) << "underline alone";
  // A one-line text typed now is underlined.
  BeginOneLineText();
  TypeOneLineText("Ab");
  Key(host::kVK_1, kCtrl);
  TLayerG& list = *Front()->currentSpace->list2D;
  ASSERT_EQ(ElementCount(), 1);
  const tb::Handle h = list.ElementAt(0);
  TextStyleRecord style;
  ToolOfElement(h)->GetTextStyle(h, style);
  EXPECT_EQ(style.style, 4);
  Click(At(200, 200));  // the selection tool's click on paper: nothing selected
  Front()->RunMenuCommand(underline);
  Settle();
  EXPECT_EQ(tools.textStyle, 0) << "Underline again turns it off";
  EXPECT_TRUE(alerts_.empty());
}

// A one-line text typed into a drawing window that is then minimised: its
// editor closes with the view that showed it, and the text is kept.
TEST_F(TextBarSessionTest, ATextBeingTypedIsKeptWhenItsWindowIsMinimised) {
  NewDrawing();
  BeginOneLineText();
  TypeOneLineText("Ab");
  DocumentCommandHooks* hooks = GetDocumentCommandHooks();
  ASSERT_TRUE(hooks && hooks->TextEditorActive(*Front())) << "the text is being typed";
  fw::TWindow* window = Front()->currentDrawingWindow;
  ASSERT_NE(window, nullptr);
  w32::HWND native = w32::NativeWindowOf(window->GetWMgrWindow());
  ASSERT_NE(native, nullptr);
  w32::ShowWindow(native, w32::SW_MINIMIZE);
  Settle();
  EXPECT_FALSE(hooks->TextEditorActive(*Front())) << "the editor closed";
  ASSERT_EQ(ElementCount(), 1);
  const tb::Handle h = Front()->currentSpace->list2D->ElementAt(0);
  ASSERT_TRUE(ToolOfElement(h) && ToolOfElement(h)->IsText());
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

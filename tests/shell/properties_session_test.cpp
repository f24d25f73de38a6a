// The properties window beside a drawing in the running program: where the
// keys go between its fields and the drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "attributes/class_page.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "platform/framework/control_text.h"
#include "platform/framework/event_handler.h"
#include "tests/shell/drawing_session.h"
#include "ui/dialogs/dialog_unit.h"
#include "views/windows/properties_window.h"

namespace properties_session_test {
namespace {

using namespace shell_test;

// The program with the properties window's unit, as its entry installs it.
class PropertiesSessionTest : public DrawingSessionTest {
 protected:
  void SetUp() override {
    DrawingSessionTest::SetUp();
    RegisterDialogControlCreators();
    PropertiesUnitInit();
  }
  void TearDown() override {
    // The window goes before the application it hands events on to.
    if (TPropertiesFloatWindow* w = GetPropertiesWindow()) w->Close();
    SetShowPropertiesProc(nullptr);
    SetRefreshPropertiesProc(nullptr);
    SetCoordinatesEditedProc(nullptr);
    DrawingSessionTest::TearDown();
  }
  static std::string NameOf(tb::Handle element) {
    const ElementRecord* e = ElementHeader(element);
    return e ? std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]) : "(gone)";
  }
};

// A click on an element in the drawing takes the keys back from a field of
// the properties window: the name typed there is applied as the field's own
// end of edit applies it, and a key typed after the click goes to the
// drawing (Delete deletes the selected rectangle), not into the field.
TEST_F(PropertiesSessionTest, AClickInTheDrawingTakesTheKeysBackFromAField) {
  NewDrawing();
  Draw(host::kVK_R, At(-60, -80), At(40, 80));
  ASSERT_EQ(ElementCount(), 1);
  TLayerG& list = *Front()->currentSpace->list2D;
  tb::Handle rectangle = tb::kNoHandle;
  for (std::int32_t i = 0; i < list.ElementCount() && !rectangle; ++i)
    rectangle = list.ElementAt(i);
  Key(host::kVK_1, kCtrl);  // the selection tool
  ChooseFromMenu(MenuItemCommand(3, "Properties Window"));
  TPropertiesFloatWindow* window = GetPropertiesWindow();
  ASSERT_NE(window, nullptr) << "View > Properties Window opened nothing";
  Click(MiddleOf(*window->tabs[1]));  // the Class tab
  auto* classPage = dynamic_cast<TClassPropertiesView*>(window->page);
  ASSERT_TRUE(classPage && classPage->ClassPage());
  auto* field =
      dynamic_cast<fw::TEditText*>(classPage->ClassPage()->FindSubviewById(EditItemId(0)));
  ASSERT_NE(field, nullptr);
  Click(MiddleOf(*field));
  auto* editView = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  ASSERT_TRUE(editView && field->IsAncestorOf(editView)) << "the field did not take the keys";
  const std::string before = NameOf(rectangle);
  host_->TypeText("Door");
  Settle();
  ASSERT_EQ(NameOf(rectangle), before) << "applied before its edit ended";

  Click(At(40, 0));  // on the rectangle's bottom side, clear of the window
  const std::string named = NameOf(rectangle);
  EXPECT_NE(named.find("Door"), std::string::npos) << "the typed name was lost: " << named;
  EXPECT_FALSE(field->IsEditing());
  EXPECT_EQ(field->GetText(), named);
  auto* holder = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  EXPECT_FALSE(holder && holder->GetWindow() == window) << "the properties window kept the keys";
  ASSERT_TRUE(ElementHeader(rectangle)->selected);

  Key(host::kVK_ForwardDelete);
  EXPECT_EQ(ElementCount(), 0) << "Delete went into the field, not to the drawing";
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
}  // namespace properties_session_test

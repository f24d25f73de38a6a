// A display option of the Layer menu in the running program, on the
// headless host: Colours by Line Weight, found by its label, switches the
// drawing context's colours by weight on and off and shows it checked.
#include <gtest/gtest.h>

#include <string>

#include "context/drawing_context.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

constexpr std::int16_t kLayerMenuId = 4;

TEST_F(DrawingSessionTest, ColoursByLineWeightIsTheItemOfThatName) {
  NewDrawing();
  const fw::CommandNumber command = MenuItemCommand(kLayerMenuId, "Colours by Line Weight");
  ASSERT_NE(command, 0) << "no item \"Colours by Line Weight\"";
  for (const bool on : {true, false}) {
    ASSERT_TRUE(Enabled(command));
    Front()->RunMenuCommand(command);
    Settle();
    EXPECT_EQ(Front()->drawingContext->colourByWeight, on);
    gApplicationObject->SetupTheMenus();
    EXPECT_EQ(tb::IsCommandChecked(command), on);
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

namespace {

// The scale display and the zoom option of the View menu are the settings
// of File > Preferences...: a choice in either shows checked in the other,
// and the zoom menu's scales are written as the choice says.
TEST_F(DrawingSessionTest, TheViewMenuAndThePreferencesShowOneScaleAndZoomSetting) {
  constexpr std::int16_t kViewMenuId = 3;
  constexpr std::int16_t kZoomMenuId = 40;
  constexpr fw::IDType kScaleBox = fw::MakeID("ZoBS");
  NewDrawing();
  // What the preferences' check box shows when the dialog opens; the box
  // is set to `tick` (when given) and the dialog confirmed.
  auto preferenceBox = [&](fw::IDType id, int tick) {
    int shown = -1;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
      w.Open();
      Settle();
      auto* box = dynamic_cast<fw::TControl*>(w.FindSubviewById(id));
      EXPECT_NE(box, nullptr);
      if (!box) return fw::kCancelItem;
      shown = box->GetValue();
      if (tick < 0) return fw::kCancelItem;
      box->SetValue(tick, false);
      return fw::kOkItem;
    });
    tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
    ChooseFromMenu(kPreferencesCommand);
    return shown;
  };
  // The zoom menu's scale items as the user reads them.
  auto zoomScales = [&] {
    gApplicationObject->SetupTheMenus();
    std::string texts;
    tb::MenuHandle zoom = tb::GetMenuHandle(kZoomMenuId);
    for (std::int16_t i = 1; zoom && i <= tb::CountMenuItems(zoom); ++i) {
      tb::Str255 text;
      tb::GetMenuItemText(zoom, i, &text);
      texts += text.Str() + "|";
    }
    return texts;
  };
  struct Case {
    const char* label;  // the View item chosen
    const char* other;  // its partner, unchecked after the choice
    fw::IDType box;     // the preferences' check box of the setting
    int ticked;         // what the box shows then
  };
  const Case cases[] = {
      {"Scales as Ratios", "Scales as Percentages", kScaleBox, 1},
      {"Scales as Percentages", "Scales as Ratios", kScaleBox, 0},
      {"Zoom In Around a Clicked Point", "Zoom In at Once", fw::MakeID("PaZo"), 1},
      {"Zoom In at Once", "Zoom In Around a Clicked Point", fw::MakeID("PaZo"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fw::CommandNumber command = MenuItemCommand(kViewMenuId, c.label);
    const fw::CommandNumber other = MenuItemCommand(kViewMenuId, c.other);
    ASSERT_NE(command, 0);
    ASSERT_NE(other, 0);
    ASSERT_TRUE(Enabled(command));
    ChooseFromMenu(command);
    gApplicationObject->SetupTheMenus();
    EXPECT_TRUE(tb::IsCommandChecked(command));
    EXPECT_FALSE(tb::IsCommandChecked(other));
    EXPECT_EQ(preferenceBox(c.box, -1), c.ticked);
    if (c.box == kScaleBox) {
      const std::string scales = zoomScales();
      EXPECT_EQ(scales.find(c.ticked ? "1:" : " %") != std::string::npos, true) << scales;
      EXPECT_EQ(scales.find(c.ticked ? " %" : "1:") == std::string::npos, true) << scales;
    }
    // The box turned the other way in the preferences: the View menu
    // checks the partner.
    preferenceBox(c.box, c.ticked ? 0 : 1);
    gApplicationObject->SetupTheMenus();
    EXPECT_FALSE(tb::IsCommandChecked(command));
    EXPECT_TRUE(tb::IsCommandChecked(other));
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

// The render options window: the conversions of its fields, its three
// pages on screen, the clamps of the sun page, the linked picture size,
// the refused dismissal with the sun below the horizon, and Cancel.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attributes/colour_picker.h"
#include "core/alerts.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "render3d/display/conversion.h"
#include "render3d/display_dialogs.h"
#include "render3d/export/locations.h"
#include "render3d/render_options_window.h"
#include "render3d/show3d.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/render3d/renderer_fixture.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/menus/menu_control.h"

namespace renderer_test {
namespace {

// The view through which the tests read the window's number fields.
const fw::IDType kMain = fw::MakeID("VW01");

// The stored value runs against the percentage: 128 is no ambient light and 0 is full light. Read
// back, 25 % gives 128 - 32 = 96.
TEST(RenderOptionsConversions, AmbientLightAsPercentages) {
  struct Case {
    std::int16_t ambient;
    std::int16_t shown;
  };
  for (const Case& c : {Case{128, 0}, Case{64, 50}, Case{0, 100}})
    EXPECT_EQ(AmbientShown(c.ambient), c.shown) << c.ambient;
  EXPECT_EQ(AmbientRead(25), 96);
  EXPECT_EQ(AmbientRead(0), 128);
}

// Values outside the calendar or the 12-hour clock move to the nearest valid one. February has 28
// days throughout, so March 1 is day 31 + 28 + 1 = 60. A month that does not exist has 0 days.
TEST(RenderOptionsConversions, CalendarAndClockClamps) {
  EXPECT_EQ(ClampMonth(13), 12);
  EXPECT_EQ(ClampMonth(0), 1);
  EXPECT_EQ(ClampDay(2, 31), 28);
  EXPECT_EQ(ClampDay(4, 31), 30);
  EXPECT_EQ(ClampDay(12, 0), 1);
  EXPECT_EQ(ClampMinute(60), 59);
  EXPECT_EQ(ClampHour(0), 1);
  EXPECT_EQ(ClampHour(13), 12);
  struct Case {
    std::int16_t month, day, dayOfYear;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{3, 1, 60}, Case{12, 31, 365}})
    EXPECT_EQ(DayOfYear(c.month, c.day), c.dayOfYear) << c.month << "/" << c.day;
  EXPECT_EQ(DaysInMonth(13), 0);
}

// Runs the real dialog code without a user. SetUp installs a modal loop that passes the window to
// the test's own function, which works the fields and returns the item that ends the dialog.
// Alerts are collected as text, and the display starts from known settings that the expectations
// rely on.
class RenderOptionsWindowTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(800, 600);
    // The test's function is looked up at each call, so it can be set after SetUp and exchanged
    // for every case. Without one the dialog is cancelled at once and cannot wait for input.
    previous_ = SetModalDialogLoop([this](fw::TWindow& window) -> fw::IDType {
      return loop ? loop(window) : fw::kCancelItem;
    });
    // Records the message and answers 1, so that an alert does not stop the run.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    doc_ = &NewDocument();
    display_ = doc_->show3D;
    display_->lens = 500.0;
    display_->renderSizeKind = 1;
    display_->renderSizeUnit = 10;  // points
    display_->renderWidth = 200;
    display_->renderHeight = 100;
    display_->keepProportions = 1;
    display_->ambientLight = 64;
    display_->sunPositionMode = 1;
    display_->sunAltitude = 30;
    display_->sunAzimuth = 120;
    // A global that remembers the page between dialogs; reset so that one test's last page does
    // not carry over to the next.
    gRenderOptionsPanel = 1;
  }
  void TearDown() override {
    // Both installed functions hold this, so the former ones go back before the fixture is
    // destroyed. The order is the reverse of SetUp.
    SetAlertPresenter(previousAlerts_);
    SetModalDialogLoop(previous_);
    fw_test::StopHeadlessWindows();
    RendererTest::TearDown();
  }
  static TMyDialView& Main(fw::TWindow& w) {
    return *dynamic_cast<TMyDialView*>(w.FindSubviewById(kMain));
  }
  static TRenderOptionsWindow& Options(fw::TWindow& w) {
    // Casting to a reference throws when the window is of another class, so a wrong window ends
    // the test here.
    return dynamic_cast<TRenderOptionsWindow&>(w);
  }
  std::function<fw::IDType(fw::TWindow&)> loop;
  ModalDialogLoop previous_;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  host::HeadlessHost* host_ = nullptr;
  TMainDocument* doc_ = nullptr;
  TShow3D* display_ = nullptr;
};

// The fields show converted values: the lens of 500 appears as 50 and the ambient light of 64 as
// 50 %. They are read inside the loop, while the window exists. Cancel makes the dialog answer
// false, yet the page shown last is still remembered.
TEST_F(RenderOptionsWindowTest, ThreePagesShowTheDisplaysSettings) {
  double lensShown = 0;
  std::int32_t ambientShown = -1;
  double altitudeShown = 0;
  loop = [&](fw::TWindow& w) {
    fw_test::ShowWindow(*host_, w, "render_options_picture.png");
    lensShown = Main(w).GetFormatRealById(fw::MakeID("Lens"));
    Options(w).SetPage(2);
    fw_test::ShowWindow(*host_, w, "render_options_lighting.png");
    ambientShown = Main(w).GetNumberById(fw::MakeID("ALNT"));
    Options(w).SetPage(3);
    fw_test::ShowWindow(*host_, w, "render_options_sun.png");
    altitudeShown = Main(w).GetFormatRealById(fw::MakeID("Alti"));
    return fw::kCancelItem;
  };
  EXPECT_FALSE(RunRenderOptionsDialog(*display_));
  EXPECT_EQ(lensShown, 50.0);
  EXPECT_EQ(ambientShown, 50);
  EXPECT_EQ(altitudeShown, 30.0);
  EXPECT_EQ(gRenderOptionsPanel, 3) << "the page shown last is remembered";
}

TEST_F(RenderOptionsWindowTest, LinkedProportionsAndOkStoresTheFields) {
  double heightAfter = 0;
  loop = [&](fw::TWindow& w) {
    fw_test::TypeInto(w, fw::MakeID("MvZH"), "300");
    // The change is announced by hand after the text is set. The display starts at 200 x 100, so a
    // width of 300 gives 300 * 100 / 200 = 150. The height is read before OK, which shows that the
    // field itself follows and not just the stored value.
    w.RespondToEvent(fw::mTextMayHaveChanged, w.FindSubviewById(fw::MakeID("MvZH")), nullptr);
    heightAfter = Main(w).GetFormatRealById(fw::MakeID("MvZV"));
    Options(w).SetPage(2);
    fw_test::TypeInto(w, fw::MakeID("ALNT"), "25");
    return fw_test::PressItem(w, fw::kOkItem);
  };
  RunRenderOptionsDialog(*display_);
  EXPECT_EQ(heightAfter, 150.0);
  EXPECT_EQ(+display_->renderWidth, 300.0);
  EXPECT_EQ(+display_->renderHeight, 150.0);
  EXPECT_EQ(+display_->renderSizeKind, 1);
  EXPECT_EQ(+display_->ambientLight, 96);
  // The lens was not touched: it must survive the way into its field as 50 and back. The unary
  // plus hands the macro a plain value instead of a reference to the display's field.
  EXPECT_EQ(+display_->lens, 500.0);
}

// The background is picked in the colour picker: the swatch beside it
// follows at once, OK stores the colour, and Cancel keeps the display's.
TEST_F(RenderOptionsWindowTest, TheBackgroundComesFromTheColourPicker) {
  const tb::RGBColor green{0, 0xFFFF, 0}, dark{0x1000, 0x2000, 0x3000};
  // Answers in place of the colour picker: it sets green and returns true for a colour chosen.
  SetPickColourProc([&](tb::RGBColor& colour) {
    colour = green;
    return true;
  });
  struct Case {
    const char* name;
    fw::IDType button;
    tb::RGBColor stored;
  };
  for (const Case& c : {Case{"OK", fw::kOkItem, green}, Case{"Cancel", fw::kCancelItem, dark}}) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, since the OK case leaves green in the display.
    display_->backgroundColour = dark;
    tb::RGBColor shown{}, swatch{};
    loop = [&](fw::TWindow& w) {
      auto* picker = dynamic_cast<TVRELColorPicker*>(w.FindSubviewById(fw::MakeID("SBGC")));
      EXPECT_NE(picker, nullptr);
      // The function has to return an item, so ASSERT cannot be used here. A missing view is
      // reported by EXPECT, and Cancel then ends the dialog before the null pointer is used.
      if (!picker) return fw::kCancelItem;
      shown = ColorPickerResult(picker);
      auto* control = dynamic_cast<TpelMenuControl*>(picker->FindSubviewById(fw::MakeID("CMPC")));
      EXPECT_NE(control, nullptr);
      if (!control || !control->MenuObject()) return fw::kCancelItem;
      // Picks the cell for another colour and sends the menu's hit by hand, which leads to the
      // colour function set above.
      control->MenuObject()->chosenCell = kOtherColourCell;
      control->DoEvent(fw::mMenuControlHit, nullptr);
      // Read before the dialog ends, so the swatch must have followed the choice in the Cancel
      // case as well.
      if (auto* rgb = dynamic_cast<TShowRGBColorView*>(w.FindSubviewById(fw::MakeID("ShCo"))))
        swatch = rgb->colour;
      if (c.button == fw::kOkItem) fw_test::ShowWindow(*host_, w, "render_options_background.png");
      return c.button == fw::kOkItem ? fw_test::PressItem(w, fw::kOkItem) : fw::kCancelItem;
    };
    RunRenderOptionsDialog(*display_);
    EXPECT_EQ(shown, dark) << "the display's background first";
    EXPECT_EQ(swatch, green) << "the swatch follows the picker";
    EXPECT_EQ(display_->backgroundColour, c.stored);
  }
  // The installed function refers to this test's local colours and must not stay behind.
  SetPickColourProc(nullptr);
}

TEST_F(RenderOptionsWindowTest, SunPageKeepsItsFieldsInRange) {
  std::int32_t month = 0, day = 0, hour = 0, minute = 0;
  display_->sunPositionMode = 2;
  loop = [&](fw::TWindow& w) {
    Options(w).SetPage(3);
    TMyDialView& m = Main(w);
    struct Typed {
      fw::IDType id;
      const char* text;
    };
    // The order matters: 13 is a month out of range, and the 2 after it makes the 31 typed as day
    // fall back to 28. Hour 0 becomes 1 and minute 60 becomes 59.
    for (const Typed& t : {Typed{fw::MakeID("Mont"), "13"}, Typed{fw::MakeID("Mont"), "2"},
                           Typed{fw::MakeID("Day "), "31"}, Typed{fw::MakeID("Hour"), "0"},
                           Typed{fw::MakeID("Minu"), "60"}}) {
      fw_test::TypeInto(w, t.id, t.text);
      w.RespondToEvent(fw::mTextMayHaveChanged, w.FindSubviewById(t.id), nullptr);
    }
    month = m.GetNumberById(fw::MakeID("Mont"));
    day = m.GetNumberById(fw::MakeID("Day "));
    hour = m.GetNumberById(fw::MakeID("Hour"));
    minute = m.GetNumberById(fw::MakeID("Minu"));
    return fw::kCancelItem;
  };
  RunRenderOptionsDialog(*display_);
  EXPECT_EQ(month, 2);
  EXPECT_EQ(day, 28);
  EXPECT_EQ(hour, 1);
  EXPECT_EQ(minute, 59);
}

// Numbers typed key by key into the sun page's fields, confirmed with
// Return, are kept as typed (within their limits): a field is not rewritten
// under the keys, so a second digit and a minus sign count.
TEST_F(RenderOptionsWindowTest, NumbersTypedKeyByKeyOnTheSunPageAreKept) {
  struct Case {
    std::int16_t mode;  // 1 by altitude and azimuth, 2 by place and time
    fw::IDType field;
    const char* typed;
    std::function<double()> stored;
    double expected;
  };
  // The stored value is read through a function because it is wanted after the dialog has closed.
  // Minutes have no field of their own in the display: 30 typed with the hour at 9 is stored as
  // hour 9.5. Month 13 is stored as 12.
  const Case cases[] = {
      {2, fw::MakeID("Mont"), "12", [&] { return double(display_->month); }, 12},
      {2, fw::MakeID("Mont"), "13", [&] { return double(display_->month); }, 12},
      {2, fw::MakeID("Day "), "25", [&] { return double(display_->day); }, 25},
      {2, fw::MakeID("Hour"), "11", [&] { return double(display_->hour); }, 11},
      {2, fw::MakeID("Minu"), "30", [&] { return double(display_->hour); }, 9.5},
      {1, fw::MakeID("Alti"), "45", [&] { return double(display_->sunAltitude); }, 45},
      {1, fw::MakeID("Azim"), "-35", [&] { return double(display_->sunAzimuth); }, -35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts from the same values, as the one before it has stored its own through OK.
    display_->sunPositionMode = c.mode;
    display_->month = 1;
    display_->day = 10;
    display_->hour = 9;
    display_->sunAltitude = 30;
    display_->sunAzimuth = 120;
    std::string shown;
    loop = [&](fw::TWindow& w) {
      w.Open();
      Options(w).SetPage(3);
      auto* field = dynamic_cast<fw::TEditText*>(w.FindSubviewById(c.field));
      EXPECT_NE(field, nullptr);
      if (!field) return fw::kCancelItem;
      // With the old text selected, the first key replaces it instead of adding to it.
      field->SelectAll();
      host_->TypeText(c.typed);
      host_->Key(host::kVK_Return);
      // The keys wait in the headless host and are handled here by the framework's own modal loop;
      // Return ends it. The field's text is taken afterwards, while the window still exists.
      const fw::IDType answer = fw::PoseModally(&w);
      shown = field->GetText();
      return answer;
    };
    RunRenderOptionsDialog(*display_);
    // Tests for a beginning: the field must still start with what was typed. For "13" this means
    // that the limit applies to the stored month and not to the text on screen.
    EXPECT_EQ(shown.rfind(c.typed, 0), 0u) << "the field shows " << shown;
    EXPECT_DOUBLE_EQ(c.stored(), c.expected);
  }
}

// A width or height typed key by key on the picture page is a size of its
// own (the size choice becomes Custom), and with the proportions kept the
// other side follows.
TEST_F(RenderOptionsWindowTest, ASizeTypedKeyByKeyIsCustomAndKeepsTheProportions) {
  struct Case {
    const char* field;
    const char* typed;
    double width, height;
  };
  // Either side can lead. From 200 x 100, a width of 300 gives the height 150, and a height of 50
  // gives the width 100.
  const Case cases[] = {{"MvZH", "300", 300, 150}, {"MvZV", "50", 100, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Starts from a preset so that the change to 1 shows that typing made the size a custom one.
    display_->renderSizeKind = 3;  // a preset size
    display_->renderWidth = 200;
    display_->renderHeight = 100;
    display_->keepProportions = 1;
    loop = [&](fw::TWindow& w) {
      w.Open();
      const fw::IDType id = c.field[3] == 'H' ? fw::MakeID("MvZH") : fw::MakeID("MvZV");
      auto* field = dynamic_cast<fw::TEditText*>(w.FindSubviewById(id));
      EXPECT_NE(field, nullptr);
      if (!field) return fw::kCancelItem;
      field->SelectAll();
      host_->TypeText(c.typed);
      host_->Key(host::kVK_Return);
      return fw::PoseModally(&w);
    };
    RunRenderOptionsDialog(*display_);
    EXPECT_EQ(+display_->renderSizeKind, 1);
    EXPECT_DOUBLE_EQ(+display_->renderWidth, c.width);
    EXPECT_DOUBLE_EQ(+display_->renderHeight, c.height);
  }
}

TEST_F(RenderOptionsWindowTest, TheLocationPopupListsTheLocationsAfterItsFourItems) {
  // The list is shared by the whole program. It is saved here and put back before the assertions,
  // so that a failing one cannot leave the test's places behind.
  const std::vector<LocationEntry> saved = LocationList();
  LocationList().clear();
  AddLocation("B(1)<x", 0, 0, 0);
  AddLocation("A", 0, 0, 0);
  const std::string current = "B(1)<x";
  // The name is a Pascal string: its length in byte 0, the characters from byte 1.
  display_->locationName[0] = std::uint8_t(current.size());
  std::copy(current.begin(), current.end(), display_->locationName + 1);
  std::vector<std::string> items;
  std::int16_t chosen = 0;
  loop = [&](fw::TWindow& w) {
    Options(w).SetPage(3);
    if (auto* places = dynamic_cast<fw::TPopup*>(w.FindSubviewById(fw::MakeID("Loca")))) {
      // Popup items count from 1 and the vector from 0, so the chosen item 6 below is items[5].
      // "B(1)<x" was added first but comes last, behind "A". The characters ( and < have a special
      // meaning in Menu Manager item text.
      for (std::int16_t i = 1; i <= places->CountItems(); ++i)
        items.push_back(places->GetItemText(i));
      chosen = places->GetCurrentItem();
    }
    return fw::kCancelItem;
  };
  RunRenderOptionsDialog(*display_);
  LocationList() = saved;
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[3], "-");
  EXPECT_EQ(items[5], "B(1)<x") << "meta-characters stay text";
  EXPECT_EQ(chosen, 6) << "the current location is selected";
}

TEST_F(RenderOptionsWindowTest, SunBelowTheHorizonRefusesOkAndCancelChangesNothing) {
  int round = 0;
  loop = [&](fw::TWindow& w) {
    // The loop runs a second time only if OK was refused; round must therefore end at 2.
    if (round++ == 0) {
      // The altitude typed on the sun page, OK pressed on the first page.
      Options(w).SetPage(3);
      // An altitude of exactly 0 already counts as not above the horizon.
      fw_test::TypeInto(w, fw::MakeID("Alti"), "0");
      Options(w).SetPage(1);
      return fw_test::PressItem(w, fw::kOkItem);
    }
    // The dialog stays, on the sun page.
    EXPECT_EQ(Options(w).page, 3);
    return fw_test::PressItem(w, fw::MakeID("cncl"));
  };
  EXPECT_FALSE(RunRenderOptionsDialog(*display_));
  EXPECT_EQ(round, 2);
  // Stops the test when no alert came, before alerts_[0] is read.
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "The sun must stand above the horizon.");
  // The typed 0 was dropped with Cancel, and the altitude from SetUp remains.
  EXPECT_EQ(+display_->sunAltitude, 30.0);
  EXPECT_EQ(+display_->lens, 500.0);
}

// Export..., Cancel and OK each end the window, so that the runner sees
// which of them was pressed.
TEST_F(RenderOptionsWindowTest, ExportCancelAndOkEndTheWindow) {
  std::vector<std::pair<std::string, bool>> found;
  loop = [&](fw::TWindow& w) {
    const std::pair<const char*, fw::IDType> buttons[] = {
        {"Expo", fw::MakeID("Expo")}, {"cncl", fw::MakeID("cncl")}, {"ok  ", fw::kOkItem}};
    for (const auto& [name, id] : buttons) {
      auto* button = dynamic_cast<fw::TButton*>(w.FindSubviewById(id));
      // A button that is missing and one that does not end the window both give false, and the
      // name beside it tells which it was. No button is pressed here.
      found.emplace_back(name, button && button->IsDismisser());
    }
    return fw::kCancelItem;
  };
  EXPECT_FALSE(RunRenderOptionsDialog(*display_));
  const std::vector<std::pair<std::string, bool>> want = {
      {"Expo", true}, {"cncl", true}, {"ok  ", true}};
  EXPECT_EQ(found, want);
}

// Works on a window object directly, without the dialog runner. Applying is refused without a
// display and answers false while nothing differs from the display's settings.
TEST_F(RenderOptionsWindowTest, ApplyAnswersWhetherARenderingSettingChanged) {
  TRenderOptionsWindow window;
  EXPECT_FALSE(ApplyRenderOptions(window)) << "no display";
  SetRenderOptionsScene(window, *display_);
  EXPECT_FALSE(ApplyRenderOptions(window));
  window.antiAliasingChoice = 3;
  EXPECT_TRUE(ApplyRenderOptions(window));
  // The popup's position and the stored setting differ: choice 3 is stored as 4, and
  // LoadSettings() turns the 4 back into choice 3.
  EXPECT_EQ(+display_->antiAliasing, 4);
  window.LoadSettings();
  EXPECT_EQ(window.antiAliasingChoice, 3);
  window.sunAltitude = 45;
  ApplyRenderOptions(window);
  // SetUp chose the sun by altitude and azimuth, so the direction follows the altitude. Its upward
  // part is the sine of 45 degrees, the square root of 0.5.
  EXPECT_NEAR(+display_->sunDirection[2], std::sqrt(0.5), 1e-6);
}

}  // namespace
}  // namespace renderer_test

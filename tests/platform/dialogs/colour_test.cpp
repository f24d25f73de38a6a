/*
 * Checks the conversion between RGB and HSV colours and the two colour dialogs built on the
 * platform layer. The conversions are tested with known values and with a grid of colours sent
 * there and back. The dialogs run modally, so keys are queued before the call, or an idle callback
 * acts while the dialog is open.
 */
#include <gtest/gtest.h>

#include "platform/dialogs/colour_model.h"
#include "platform/dialogs/colour_picker.h"
#include "platform/dialogs/common_dialogs.h"
#include "tests/platform/dialogs/dialog_test_support.h"

namespace tb {
namespace {
using namespace tb::testing;

TEST(ColourModel, KnownColoursConvertBothWays) {
  struct Case {
    RGBColor rgb;
    HSVColor hsv;
  };
  // A full turn of hue is 65536 units: a third is 21845.3, two thirds 43690.7 and a sixth 10922.7,
  // each rounded to the nearest unit.
  const Case cases[] = {
      {{65535, 0, 0}, {0, 65535, 65535}},          // red
      {{0, 65535, 0}, {21845, 65535, 65535}},      // green at 120 degrees
      {{0, 0, 65535}, {43691, 65535, 65535}},      // blue at 240 degrees
      {{65535, 65535, 0}, {10923, 65535, 65535}},  // yellow at 60 degrees
      {{65535, 65535, 65535}, {0, 0, 65535}},      // white: no hue, no saturation
      {{0, 0, 0}, {0, 0, 0}},                      // black
      {{32896, 32896, 32896}, {0, 0, 32896}},      // grey
  };
  for (const Case& c : cases) {
    HSVColor hsv;
    RGB2HSV(&c.rgb, &hsv);
    EXPECT_EQ(hsv, c.hsv) << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue;
    // A hue in 1/65536 of a turn is not exactly a third of one: a few units
    // of 65535 either way.
    RGBColor back;
    HSV2RGB(&c.hsv, &back);
    EXPECT_NEAR(back.red, c.rgb.red, 3);
    EXPECT_NEAR(back.green, c.rgb.green, 3);
    EXPECT_NEAR(back.blue, c.rgb.blue, 3);
  }
}

TEST(ColourModel, RoundTripKeepsEveryEightBitColourOfASweep) {
  // The steps 17, 15 and 51 all divide 255, so both 0 and 255 are reached in each channel.
  for (int r = 0; r < 256; r += 17) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 51) {
        const RGBColor in{To16Bit(static_cast<std::uint8_t>(r)),
                          To16Bit(static_cast<std::uint8_t>(g)),
                          To16Bit(static_cast<std::uint8_t>(b))};
        HSVColor hsv;
        RGB2HSV(&in, &hsv);
        RGBColor out;
        HSV2RGB(&hsv, &out);
        EXPECT_EQ(To8Bit(out.red), r);
        EXPECT_EQ(To8Bit(out.green), g);
        EXPECT_EQ(To8Bit(out.blue), b);
      }
    }
  }
  EXPECT_EQ(To16Bit(255), 65535);
  EXPECT_EQ(To8Bit(65535), 255);
  // Counted in steps of 257, 0x8000 is 127.5, and 128 is the expected answer.
  EXPECT_EQ(To8Bit(0x8000), 128);
}

class ColourPickerTest : public DialogTest {};

TEST_F(ColourPickerTest, TypedRedGreenBlueIsTheAnswer) {
  RGBColor colour{65535, 0, 0};
  // The red field has the focus: replace it, then green, then blue.
  host_->TypeText("10");
  host_->Key(kVK_Tab);
  host_->TypeText("200");
  host_->Key(kVK_Tab);
  host_->TypeText("300");  // pinned to 255
  host_->Key(kVK_Return);
  // The same variable is the starting colour and the answer.
  EXPECT_TRUE(GetColor(Point{}, Str255("Pen colour:"), &colour, &colour));
  EXPECT_EQ(colour, (RGBColor{To16Bit(10), To16Bit(200), 65535}));
}

TEST_F(ColourPickerTest, ChooseColorWellsAndCancel) {
  w32::COLORREF custom[16] = {};
  custom[3] = w32::RGB(0, 128, 255);
  w32::CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = w32::RGB(255, 0, 0);
  cc.lpCustColors = custom;
  cc.Flags = w32::CC_RGBINIT | w32::CC_FULLOPEN;
  bool pictured = false;
  onIdle_ = [&] {
    WindowPtr d = FrontWindow();
    if (pictured || !d || !IsDialog(d)) return;
    pictured = true;
    // Well 3 of the first row, then the picture, then OK.
    const Rect c = GetWindowContentRect(d);
    // Wells are 32 apart, so this clicks at 122, 186 within the content, in the middle of well 3.
    host_->Click(c.left + 10 + 3 * 32 + 16, c.top + 176 + 10);
    // The picture waits for a later idle call, so that the click has been handled before the
    // screen is drawn and Return is sent.
    onIdle_ = [&] {
      PresentScreen();
      Snapshot("dialogs_colour_picker");
      host_->Key(kVK_Return);
      onIdle_ = nullptr;
    };
  };
  EXPECT_EQ(w32::ChooseColorA(&cc), w32::TRUE);
  EXPECT_EQ(cc.rgbResult, w32::RGB(0, 128, 255));

  // Cancelling must leave both the caller's colour and the custom wells as they were.
  cc.rgbResult = w32::RGB(1, 2, 3);
  host_->Key(kVK_Escape);
  EXPECT_EQ(w32::ChooseColorA(&cc), w32::FALSE);
  EXPECT_EQ(cc.rgbResult, w32::RGB(1, 2, 3));
  EXPECT_EQ(custom[3], w32::RGB(0, 128, 255));
}

}  // namespace
}  // namespace tb

// The colour picker control: its colour, the palette cells, the colour
// chooser cell and the tear-off menu of swatches.
#include <gtest/gtest.h>

#include "attributes/colour_picker.h"
#include "editors_fixture.h"
#include "platform/framework/control.h"
#include "platform/quickdraw/patterns.h"
#include "ui/menus/menu_control.h"

namespace attrtest {
namespace {

// Each test opens the picker window from its template and looks up the three views in it by their
// four-character names. The view pointers are borrowed from the window and are used only while it
// is open; TearDown just closes the window.
class ColourPicker : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    window_ = OpenTemplate(kColourPickerView);
    picker_ = Find<TVRELColorPicker>(window_, "Colr");
    swatch_ = Find<TVRELColorPickerFBView>(window_, "FBVW");
    control_ = Find<TpelMenuControl>(window_, "CMPC");
  }
  void TearDown() override {
    // A chooser procedure set by a test stays installed and may refer to that test's local
    // variables, so it is removed before the next test starts.
    SetPickColourProc(nullptr);
    window_->Close();
    EditorsTest::TearDown();
  }
  // The control reports that cell c was chosen; answers the swatch's
  // drawings that followed.
  int Choose(std::int16_t c) {
    // The count is taken before the event, so the answer covers this choice alone, whatever was
    // drawn earlier in the test.
    const std::int32_t before = swatch_->paintCount;
    control_->MenuObject()->chosenCell = c;
    control_->DoEvent(fw::mMenuControlHit, nullptr);
    Settle();
    return swatch_->paintCount - before;
  }
  // Entries count from 0. The colour is copied out before the temporary palette is disposed of.
  static tb::RGBColor Palette(std::int16_t entry) {
    tb::PaletteHandle p = tb::GetNewPalette(128);
    tb::RGBColor c{};
    tb::GetEntryColor(p, entry, &c);
    tb::DisposePalette(p);
    return c;
  }
  std::uint32_t SwatchPixel() {
    const tb::Rect r = GlobalExtent(swatch_);
    return Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  fw::TWindow* window_ = nullptr;
  TVRELColorPicker* picker_ = nullptr;
  TVRELColorPickerFBView* swatch_ = nullptr;
  TpelMenuControl* control_ = nullptr;
};

TEST_F(ColourPicker, ANewPickerShowsWhite) {
  ASSERT_NE(picker_, nullptr);
  ASSERT_NE(swatch_, nullptr);
  ASSERT_NE(control_, nullptr);
  EXPECT_TRUE(ColorPickerResult(picker_) == (tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(SwatchPixel(), 0xFFFFFFu);
  EXPECT_EQ(control_->MenuObject()->CellCount(), 193);
}

TEST_F(ColourPicker, APaletteCellSetsItsEntryAndRedrawsOnlyOnAChange) {
  // Cells count from 1 and palette entries from 0, so cell 5 must give entry 4.
  const tb::RGBColor fifth = Palette(4);
  EXPECT_EQ(Choose(5), 1);
  EXPECT_TRUE(ColorPickerResult(picker_) == fifth);
  // Colour components have 16 bits and a screen pixel 8 for each, so the high byte of each is
  // packed as red, green, blue: 0xFFFF becomes 0xFF.
  EXPECT_EQ(SwatchPixel(), (std::uint32_t(fifth.red >> 8) << 16) |
                               (std::uint32_t(fifth.green >> 8) << 8) | (fifth.blue >> 8));
  EXPECT_EQ(Choose(5), 0);
  // Setting the colour by code: equal changes nothing, a new one redraws
  // when asked.
  const std::int32_t before = swatch_->paintCount;
  SetPickedColour(picker_, fifth, true);
  Settle();
  EXPECT_EQ(swatch_->paintCount, before);
  // With false as the last argument the new colour is stored but the swatch is not redrawn, so its
  // count stays the same.
  SetPickedColour(picker_, tb::RGBColor{0, 0, 0xFFFF}, false);
  Settle();
  EXPECT_EQ(swatch_->paintCount, before);
  EXPECT_TRUE(ColorPickerResult(picker_) == (tb::RGBColor{0, 0, 0xFFFF}));
}

TEST_F(ColourPicker, TheChooserCellKeepsTheColourWhenCancelledAndTakesAConfirmedOne) {
  SetPickedColour(picker_, tb::RGBColor{0x1000, 0x2000, 0x3000}, true);
  Settle();
  tb::RGBColor offered{};
  // This chooser writes red into the colour and then answers false. The picker must therefore pass
  // a copy, or restore its own colour, when the answer is a cancel.
  SetPickColourProc([&](tb::RGBColor& c) {
    offered = c;
    c = {0xFFFF, 0, 0};
    return false;
  });
  EXPECT_EQ(Choose(193), 0);
  EXPECT_TRUE(offered == (tb::RGBColor{0x1000, 0x2000, 0x3000}));
  EXPECT_TRUE(ColorPickerResult(picker_) == (tb::RGBColor{0x1000, 0x2000, 0x3000}));
  SetPickColourProc([](tb::RGBColor& c) {
    c = {0xFFFF, 0, 0};
    return true;
  });
  // Red differs from the colour kept after the cancel, so exactly one redraw follows.
  EXPECT_EQ(Choose(193), 1);
  EXPECT_TRUE(ColorPickerResult(picker_) == (tb::RGBColor{0xFFFF, 0, 0}));
  // A cell outside the menu changes nothing.
  EXPECT_EQ(Choose(194), 0);
}

TEST_F(ColourPicker, TheTearOffShowsTheSwatchesAndTheOtherCell) {
  TMenuCObj* menu = control_->MenuObject();
  ASSERT_NE(menu, nullptr);
  // The menu is placed and drawn directly, without a mouse press. The cell rectangles are compared
  // after that.
  menu->SetOrigin(menu->ComputeOrigin());
  menu->DrawMenu();
  Png("attributes_colour_picker_menu.png");
  // The last cell fills the rest of its row.
  const MenuCell& last = menu->Cells().back();
  EXPECT_EQ(last.rect.right, menu->Bounds().right);
  EXPECT_GT(last.rect.right - last.rect.left,
            menu->Cells()[0].rect.right - menu->Cells()[0].rect.left);
}

}  // namespace
}  // namespace attrtest

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/memory/memory.h"
#include "platform/quickdraw/icons.h"
#include "ui/draw_state.h"
#include "ui/look/adorners.h"
#include "ui/look/controls.h"
#include "ui/look/icon_controls.h"
#include "ui/look/pictures.h"
#include "ui/look/windows.h"
#include "ui_fixture.h"

namespace {

using ui_test::Rgb;

template <class T>
T* Add(fw::TView* parent, int top, int left, int height, int width, std::uint32_t signature = 0) {
  auto* view = new T();
  view->IView(parent, fw::VPoint{top, left}, fw::VPoint{height, width});
  if (signature) view->SetSignature(signature);
  return view;
}

// A dialog with each basic control, the separator lines, an icon button
// and a tab panel of three tabs (the middle one selected).
T3DWindow* BuildDialog() {
  auto* w = new T3DWindow();
  w->IWindow(tb::Rect{40, 40, 340, 460}, "Controls", tb::plainDBox, false);
  const std::uint32_t stat = fw::MakeID("stat");
  Add<fw::TStaticText>(w, 12, 12, 18, 90, stat)->SetText("Length:", false);
  Add<T3DEditText>(w, 10, 110, 22, 120)->SetText("12,5 mm", false);
  Add<fw::TStaticText>(w, 42, 12, 18, 90, stat)->SetText("Copies:", false);
  auto* number = Add<T3DNumberText>(w, 40, 110, 22, 60);
  number->SetValue(3, false);
  auto* disabled = Add<T3DEditText>(w, 40, 180, 22, 50);
  disabled->SetText("off", false);
  Add<TDeltaStaticText>(w, 72, 12, 18, 120, stat)->SetText("\xC6x 40", false);
  auto* check = Add<T3DCheckBox>(w, 96, 12, 18, 130);
  check->SetTitle("Keep proportions", false);
  check->SetState(true, false);
  Add<T3DRadio>(w, 118, 12, 18, 100)->SetTitle("Inside", false);
  auto* radio = Add<T3DRadio>(w, 118, 120, 18, 100);
  radio->SetTitle("Outside", false);
  radio->SetState(true, false);
  auto* popup = Add<T3DPopup>(w, 142, 12, 22, 150);
  popup->SetItems({"Millimetres", "Centimetres", "Metres"});
  popup->SetCurrentItem(1, false);
  Add<T3DHorizontalLine>(w, 172, 12, 2, 230);
  Add<T3DHorHiliteLine>(w, 178, 12, 2, 230);
  Add<T3DVerticalLine>(w, 10, 250, 170, 2);
  auto* ok = Add<T3DButton>(w, 260, 330, 24, 76);
  ok->SetTitle("OK", false);
  ok->SetDefault(true, false);
  Add<T3DButton>(w, 260, 244, 24, 76)->SetTitle("Cancel", false);

  auto* icon = new T3DIconButton();
  icon->ConfigureButton(w, fw::VPoint{190, 12}, fw::VPoint{40, 40}, -1, 32, 3, true);
  tb::IconSuiteRef suite;
  tb::NewIconSuite(&suite);
  tb::Handle member = tb::NewHandle(256);
  std::uint8_t* bits = tb::Deref(member);
  for (int row = 0; row < 32; ++row) {
    for (int byte = 0; byte < 4; ++byte) {
      // A diagonal cross in the icon, a full mask.
      std::uint8_t v = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        if (x == row || x == 31 - row || x == row + 1 || x == 30 - row) v |= 0x80 >> bit;
      }
      bits[row * 4 + byte] = v;
      bits[128 + row * 4 + byte] = 0xFF;
    }
  }
  tb::AddIconToSuite(member, suite, tb::kIconTypes[0]);
  icon->SetIconSuiteHandle(suite, false);

  // The tab panel: three tabs over a body open at the top.
  auto* panel = Add<fw::TView>(w, 40, 264, 150, 146);
  for (int i = 0; i < 3; ++i) {
    auto* tab = Add<TTABPicture>(w, 20, 264 + i * 48, 22, 48);
    if (i == 1) tab->SetHilite(true, false);
    auto* label = Add<fw::TStaticText>(w, 25, 268 + i * 48, 14, 40);
    label->SetText(i == 0 ? "Size" : i == 1 ? "Units" : "Grid", false);
    label->SetJustification(1, false);
  }
  auto* body = new T3DTABFrameAdorner();
  body->SetUpAdorner(true);
  AttachLookAdorner(panel, body, kLookFramePriority);
  Add<fw::TStaticText>(panel, 20, 12, 18, 120, stat)->SetText("Inside the panel", false);
  // A read-only value in its sunken frame.
  Add<T3DStaticText>(panel, 50, 12, 20, 120, stat)->SetText("1 250,00", false);
  w->FinishTemplateSetup();
  disabled->ViewEnable(false, false);
  return w;
}

class LookSnapshotTest : public ui_test::UiTest {
 protected:
  void TearDown() override {
    CDrawPerDevice::SetColorDrawingAvailable(true);
    UiTest::TearDown();
  }
};

TEST_F(LookSnapshotTest, DialogWithEveryBasicControlAtDepths32And1) {
  T3DWindow* w = BuildDialog();
  w->Open();
  Settle();
  const std::string colour = Snapshot("look_dialog_32.png");
  EXPECT_TRUE(std::filesystem::exists(colour));
  // The face colour behind the controls, the window colour in a field.
  EXPECT_EQ(Pixel(40 + 200, 40 + 140), Rgb(gFaceColour));
  EXPECT_EQ(Pixel(40 + 112 + 100, 40 + 10 + 12), Rgb(gWindowColour));
  // The disabled field shows the window's gray.
  EXPECT_EQ(Pixel(40 + 225, 40 + 51), Rgb(gFaceColour));

  CDrawPerDevice::SetColorDrawingAvailable(false);
  w->DrawNow();
  Settle();
  const std::string mono = Snapshot("look_dialog_1.png");
  EXPECT_TRUE(std::filesystem::exists(mono));
  // On a 1-bit screen the background is white and frames are black.
  EXPECT_EQ(Pixel(40 + 200, 40 + 140), 0xFFFFFFu);
  EXPECT_EQ(Pixel(40 + 112, 40 + 11), 0x000000u);
  w->Close();
}

}  // namespace

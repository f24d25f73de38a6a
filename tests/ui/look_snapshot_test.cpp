#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// The controls of the dialog by kind, for the pixel checks.
using NamedViews = std::vector<std::pair<std::string, fw::TView*>>;

// A dialog with each basic control, the separator lines, an icon button
// and a tab panel of three tabs (the middle one selected).
T3DWindow* BuildDialog(NamedViews* named = nullptr) {
  NamedViews ignored;
  NamedViews& views = named ? *named : ignored;
  auto* w = new T3DWindow();
  w->IWindow(tb::Rect{40, 40, 340, 460}, "Controls", tb::plainDBox, false);
  const std::uint32_t stat = fw::MakeID("stat");
  auto* label = Add<fw::TStaticText>(w, 12, 12, 18, 90, stat);
  label->SetText("Length:", false);
  views.push_back({"static text", label});
  auto* length = Add<T3DEditText>(w, 10, 110, 22, 120);
  length->SetText("12,5 mm", false);
  views.push_back({"edit field", length});
  Add<fw::TStaticText>(w, 42, 12, 18, 90, stat)->SetText("Copies:", false);
  auto* number = Add<T3DNumberText>(w, 40, 110, 22, 60);
  number->SetValue(3, false);
  views.push_back({"number field", number});
  auto* disabled = Add<T3DEditText>(w, 40, 180, 22, 50);
  disabled->SetText("off", false);
  views.push_back({"disabled field", disabled});
  auto* delta = Add<TDeltaStaticText>(w, 72, 12, 18, 120, stat);
  delta->SetText("\xC6x 40", false);
  views.push_back({"delta text", delta});
  auto* check = Add<T3DCheckBox>(w, 96, 12, 18, 130);
  check->SetTitle("Keep proportions", false);
  check->SetState(true, false);
  views.push_back({"check box", check});
  auto* inside = Add<T3DRadio>(w, 118, 12, 18, 100);
  inside->SetTitle("Inside", false);
  views.push_back({"radio off", inside});
  auto* radio = Add<T3DRadio>(w, 118, 120, 18, 100);
  radio->SetTitle("Outside", false);
  radio->SetState(true, false);
  views.push_back({"radio on", radio});
  auto* popup = Add<T3DPopup>(w, 142, 12, 22, 150);
  popup->SetItems({"Millimetres", "Centimetres", "Metres"});
  popup->SetCurrentItem(1, false);
  views.push_back({"pop-up", popup});
  views.push_back({"horizontal line", Add<T3DHorizontalLine>(w, 172, 12, 2, 230)});
  views.push_back({"highlight line", Add<T3DHorHiliteLine>(w, 178, 12, 2, 230)});
  views.push_back({"vertical line", Add<T3DVerticalLine>(w, 10, 250, 170, 2)});
  auto* ok = Add<T3DButton>(w, 260, 330, 24, 76);
  ok->SetTitle("OK", false);
  ok->SetDefault(true, false);
  views.push_back({"default button", ok});
  auto* cancel = Add<T3DButton>(w, 260, 244, 24, 76);
  cancel->SetTitle("Cancel", false);
  views.push_back({"button", cancel});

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
  views.push_back({"icon button", icon});

  // The tab panel: three tabs over a body open at the top.
  auto* panel = Add<fw::TView>(w, 40, 264, 150, 146);
  for (int i = 0; i < 3; ++i) {
    auto* tab = Add<TTABPicture>(w, 20, 264 + i * 48, 22, 48);
    if (i == 1) tab->SetHilite(true, false);
    views.push_back({i == 1 ? "selected tab" : "tab", tab});
    auto* label = Add<fw::TStaticText>(w, 25, 268 + i * 48, 14, 40);
    label->SetText(i == 0 ? "Size" : i == 1 ? "Units" : "Grid", false);
    label->SetJustification(1, false);
  }
  auto* body = new T3DTABFrameAdorner();
  body->SetUpAdorner(true);
  AttachLookAdorner(panel, body, kLookFramePriority);
  views.push_back({"tab panel", panel});
  Add<fw::TStaticText>(panel, 20, 12, 18, 120, stat)->SetText("Inside the panel", false);
  // A read-only value in its sunken frame.
  auto* framed = Add<T3DStaticText>(panel, 50, 12, 20, 120, stat);
  framed->SetText("1 250,00", false);
  views.push_back({"framed static text", framed});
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

// On a 1-bit screen every control is black on white: no pixel of any
// control's extent is gray, in its normal, pressed and dimmed states. At
// depth 32 the faces and bevels do have gray, which the count sees.
TEST_F(LookSnapshotTest, OnA1BitScreenNoControlHasAGrayPixel) {
  NamedViews views;
  T3DWindow* w = BuildDialog(&views);
  w->Open();
  Settle();
  for (const char* kind : {"default button", "button", "pop-up", "icon button", "selected tab"}) {
    for (const auto& [name, view] : views) {
      if (name == kind) {
        EXPECT_GT(GrayPixels(GlobalExtent(view)), 0) << name << " at depth 32";
      }
    }
  }

  CDrawPerDevice::SetColorDrawingAvailable(false);
  w->DrawNow();
  Settle();
  for (const auto& [name, view] : views) EXPECT_EQ(GrayPixels(GlobalExtent(view)), 0) << name;

  // Pressed, then dimmed: every kind of each table in that state at once; a
  // pressed button, pop-up or icon button shows its face inverted.
  struct StateCase {
    const char* kind;
    bool inverted;
  };
  const std::vector<StateCase> pressed = {{"button", true},     {"default button", true},
                                          {"pop-up", true},     {"icon button", true},
                                          {"check box", false}, {"radio off", false}};
  const std::vector<StateCase> dimmed = {
      {"button", false},      {"pop-up", false},     {"check box", false},  {"radio on", false},
      {"icon button", false}, {"edit field", false}, {"static text", false}};
  for (bool press : {true, false}) {
    const auto& cases = press ? pressed : dimmed;
    auto each = [&](auto&& f) {
      for (const StateCase& c : cases) {
        int found = 0;
        for (const auto& [name, view] : views) {
          if (name != c.kind) continue;
          auto* control = dynamic_cast<fw::TControl*>(view);
          ASSERT_NE(control, nullptr) << name;
          f(c, *control);
          ++found;
        }
        EXPECT_EQ(found, 1) << c.kind;
      }
    };
    each([&](const StateCase&, fw::TControl& control) {
      control.DimState(!press, false);
      control.SetHilite(press, false);
    });
    w->DrawNow();
    Snapshot(press ? "look_dialog_pressed_1.png" : "look_dialog_dimmed_1.png");
    each([&](const StateCase& c, fw::TControl& control) {
      const tb::Rect r = GlobalExtent(&control);
      EXPECT_EQ(GrayPixels(r), 0) << c.kind << (press ? " pressed" : " dimmed");
      // The face turns black beside the middle (clear of the text).
      if (c.inverted) {
        EXPECT_EQ(Pixel((r.left + r.right) / 2 - 12, (r.top + r.bottom) / 2 - 6), 0x000000u)
            << c.kind;
      }
    });
    each([&](const StateCase&, fw::TControl& control) {
      control.SetHilite(false, false);
      control.DimState(false, false);
    });
  }
  w->Close();
}

}  // namespace

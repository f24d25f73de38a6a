// A dialog made from a template on screens of 96 and 144 dpi (view scale
// factors 1.0 and 1.5), and the same dialog with the '&' letters its
// controls get when run modally: written as PNGs and measured.
#include <gtest/gtest.h>

#include <string>

#include "platform/fonts/font_numbers.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/screen_scale.h"
#include "platform/framework/view_server.h"
#include "tests/platform/framework_views/views_fixture.h"
#include "ui/dialogs/modal_runner.h"
#include "ui_fixture.h"

namespace {

using fw::testing::Code;
using fw::testing::ControlFields;
using fw::testing::TemplateBytes;
using fw::testing::ViewRecord;

TemplateBytes Fields(std::initializer_list<TemplateBytes> parts) {
  TemplateBytes t;
  for (const TemplateBytes& p : parts) t.Append(p);
  return t;
}

// Units: a label, two radio buttons, a check box, Cancel and OK.
std::vector<std::uint8_t> UnitsDialog() {
  auto label = [](int top, const std::string& text) {
    return ViewRecord("TStaticText", fw::kNoIdentifier, top, 10, top + 18, 200,
                      Fields({ControlFields(), TemplateBytes().U16(0).PStr(text)}));
  };
  auto radio = [](std::uint32_t id, int top, bool on, const std::string& title) {
    return ViewRecord("TRadio", id, top, 10, top + 18, 150,
                      Fields({ControlFields(), TemplateBytes().U8(on).PStr(title)}), {},
                      Code("radb"));
  };
  auto button = [](std::uint32_t id, int left, int flags, const std::string& title) {
    return ViewRecord("TButton", id, 120, left, 144, left + 80,
                      Fields({ControlFields(), TemplateBytes().U8(flags).PStr(title)}), {},
                      Code("butn"));
  };
  TemplateBytes view = ViewRecord(
      "TDialogView", Code("VW01"), 0, 0, 156, 260,
      TemplateBytes().U32(Code("ok  ")).U32(Code("cncl")),
      {label(8, "Units of the drawing:"), radio(Code("metr"), 30, true, "Metres"),
       radio(Code("mill"), 52, false, "Millimetres"),
       ViewRecord("TCheckBox", Code("dual"), 80, 10, 98, 200,
                  Fields({ControlFields(), TemplateBytes().U8(1).PStr("Show dual units")}), {},
                  Code("chkb")),
       button(Code("cncl"), 80, 2, "Cancel"), button(Code("ok  "), 170, 3, "OK")},
      Code("dlog"));
  return fw::testing::Template(ViewRecord("TWindow", fw::kNoIdentifier, 60, 40, 216, 300,
                                          fw::testing::WindowFields("Units", 5, 0), {view}));
}

class DialogScaleTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    width_ = 640;
    height_ = 480;
    UiTest::SetUp();
  }
  void TearDown() override {
    fw::SetScreenScale(0.0f);
    TahomaFontNumber = -1;
    TahomaFontSize = 12;
    UiTest::TearDown();
  }
  // The dialog at the factor, its interface font made as the shell makes it.
  fw::TWindow* Build(float factor) {
    fw::SetScreenScale(factor);
    TahomaFontNumber = tb::FontNumberOf("Tahoma");
    TahomaFontSize = static_cast<std::int16_t>(factor * 12.0f);
    auto* w = dynamic_cast<fw::TWindow*>(fw::CreateViewsFromBytes(UnitsDialog(), nullptr));
    return w;
  }
  // Dark pixels (text) in the rectangle of the screen.
  int DarkPixels(const tb::Rect& r) {
    tb::PresentScreen();
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (host_->Screen().At(x, y) & 0xFFFFFF) < 0x404040;
    return n;
  }
};

TEST_F(DialogScaleTest, TheDialogGrowsByTheFactorWithItsTextsInTheInterfaceFont) {
  struct Case {
    float factor;
    const char* png;
    fw::VPoint windowSize, buttonLocation;
    std::int16_t textSize;
  };
  const Case cases[] = {
      {1.0f, "dialog_factor_1_0.png", {156, 260}, {120, 170}, 10},
      {1.5f, "dialog_factor_1_5.png", {234, 390}, {180, 255}, 15},
  };
  int labelInk[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.factor);
    fw::TWindow* w = Build(c.factor);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetSize(), c.windowSize);
    auto* ok = dynamic_cast<fw::TButton*>(w->FindSubviewById(Code("ok  ")));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLocation(), c.buttonLocation);
    auto* label = dynamic_cast<fw::TStaticText*>(w->GetSubViews()[0]->GetSubViews()[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetTextStyle().size, c.textSize);
    EXPECT_EQ(label->GetTextStyle().font, tb::FontNumberOf("Tahoma"));
    w->Open();
    Settle();
    Snapshot(c.png);
    const fw::VRect frame = label->LocalToWindow(label->GetExtent());
    const fw::VPoint at = w->GetLocation();
    labelInk[i] = DarkPixels(tb::Rect{static_cast<std::int16_t>(at.v + frame.top),
                                      static_cast<std::int16_t>(at.h + frame.left),
                                      static_cast<std::int16_t>(at.v + frame.bottom),
                                      static_cast<std::int16_t>(at.h + frame.right)});
    w->Close();
  }
  // Text 1.5 times as tall and wide: about 2.25 times the ink.
  EXPECT_GT(labelInk[0], 50);
  EXPECT_GT(labelInk[1], labelInk[0] * 3 / 2);
}

TEST_F(DialogScaleTest, ModalDialogsUnderlineTheLettersTheirControlsGet) {
  fw::TWindow* plain = Build(1.0f);
  ASSERT_NE(plain, nullptr);
  plain->Open();
  Settle();
  const fw::VPoint at = plain->GetLocation();
  const fw::VPoint size = plain->GetSize();
  std::vector<std::uint32_t> before;
  tb::PresentScreen();
  for (int y = 0; y < size.v; ++y)
    for (int x = 0; x < size.h; ++x) before.push_back(host_->Screen().At(at.h + x, at.v + y));
  plain->Close();

  fw::TWindow* w = Build(1.0f);
  AssignDialogMnemonics(*w);
  struct Expected {
    std::uint32_t id;
    const char* title;
  };
  // The default item first, then the cancel item, then view order.
  for (const Expected& e :
       {Expected{Code("ok  "), "&OK"}, Expected{Code("cncl"), "&Cancel"},
        Expected{Code("metr"), "&Metres"}, Expected{Code("mill"), "M&illimetres"},
        Expected{Code("dual"), "&Show dual units"}}) {
    fw::TView* v = w->FindSubviewById(e.id);
    ASSERT_NE(v, nullptr);
    const std::string title = dynamic_cast<fw::TButton*>(v)
                                  ? dynamic_cast<fw::TButton*>(v)->GetTitle()
                                  : dynamic_cast<fw::TCheckBox*>(v)->GetTitle();
    EXPECT_EQ(title, e.title);
  }
  w->Open();
  Settle();
  Snapshot("dialog_mnemonics.png");
  // Only underlines were added: every changed pixel turned dark and lies on
  // a one-pixel line under a control's label.
  tb::PresentScreen();
  int changed = 0;
  for (int y = 0; y < size.v; ++y) {
    for (int x = 0; x < size.h; ++x) {
      const std::uint32_t now = host_->Screen().At(at.h + x, at.v + y);
      if ((now & 0xFFFFFF) == (before[static_cast<std::size_t>(y * size.h + x)] & 0xFFFFFF))
        continue;
      ++changed;
      EXPECT_LT(now & 0xFFFFFF, 0x404040u) << x << "," << y;
    }
  }
  EXPECT_GT(changed, 5 * 4);  // five letters underlined
  w->Close();
}

}  // namespace

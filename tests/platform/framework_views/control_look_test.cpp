// The controls' look on screens of few colours: drawn through the installed
// device loop, every control shows black and white only below 4 bits per
// pixel, in its normal, pressed and dimmed states.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/control.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/control_text.h"
#include "platform/framework/grid.h"
#include "platform/framework/scroller.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// What one pass drew: its rectangle (local to the port it drew in) and the
// pixels there that are black, white or neither.
struct Pass {
  tb::Rect r;
  int black = 0, white = 0, gray = 0;
};
std::vector<Pass> gPasses;
std::int16_t gDepth = 1;

Pass Count(const tb::Rect& r) {
  Pass p{r};
  for (std::int16_t v = r.top; v < r.bottom; ++v) {
    for (std::int16_t h = r.left; h < r.right; ++h) {
      tb::RGBColor c;
      tb::GetCPixel(h, v, &c);
      const bool black = c.red == 0 && c.green == 0 && c.blue == 0;
      const bool white = c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
      (black ? p.black : white ? p.white : p.gray) += 1;
    }
  }
  return p;
}

// One pass at the test's depth, counted right after it drew.
void RecordingLoop(const tb::Rect& r, const look::DevicePass& pass) {
  pass(gDepth);
  gPasses.push_back(Count(r));
}

class ControlLookTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    previous_ = look::SetDeviceLoop(&RecordingLoop);
    gDepth = 1;
    window_ = new TWindow();
    window_->IWindow(tb::Rect{60, 60, 360, 460}, "Look", tb::movableDBoxProc, true);
    window_->SetBackground(tb::RGBColor{0xC000, 0xC000, 0xC000});
    window_->Open();
    Settle();
  }
  void TearDown() override {
    window_->Close();
    look::SetDeviceLoop(previous_);
    gPasses.clear();
    ViewsTest::TearDown();
  }
  template <class T>
  T* Add(T* view, VPoint at, VPoint size) {
    view->IView(window_, at, size);
    return view;
  }
  // Draws the view at once; answers what its passes drew.
  std::vector<Pass> DrawAndCount(TView* view) {
    gPasses.clear();
    view->DrawNow();
    return gPasses;
  }

  look::DeviceLoop previous_ = nullptr;
  TWindow* window_ = nullptr;
};

TEST_F(ControlLookTest, EveryControlIsBlackAndWhiteInEveryState) {
  auto* button = Add(new TButton(), {10, 10}, {24, 90});
  button->SetTitle("Cancel", false);
  auto* defaultButton = Add(new TButton(), {10, 110}, {24, 90});
  defaultButton->SetTitle("OK", false);
  defaultButton->SetDefault(true, false);
  auto* check = Add(new TCheckBox(), {50, 10}, {18, 150});
  check->SetTitle("Keep", false);
  check->SetState(true, false);
  auto* radio = Add(new TRadio(), {72, 10}, {18, 150});
  radio->SetTitle("Inside", false);
  radio->SetState(true, false);
  auto* text = Add(new TStaticText(), {96, 10}, {18, 150});
  text->SetText("Length:", false);
  auto* field = Add(new TEditText(), {120, 10}, {24, 100});
  field->SetText("12,5", false);
  auto* popup = Add(new TPopup(), {150, 10}, {22, 140});
  popup->SetItems({"Millimetres", "Metres"});
  TemplateBytes clusterFields;
  clusterFields.Append(ControlFields()).PStr("Units");
  auto* cluster = dynamic_cast<TCluster*>(CreateViewsFromBytes(
      Template(ViewRecord("TCluster", Code("unit"), 180, 10, 240, 210, clusterFields)), window_));
  ASSERT_NE(cluster, nullptr);
  ASSERT_EQ(cluster->GetTitle(), "Units");

  auto* bar = Add(new TScrollBar(), {10, 300}, {160, 16});
  bar->SetLimits(0, 100, false);
  bar->SetValue(40, false);
  auto* slider = Add(new AGASliderMA(), {250, 10}, {20, 160});
  slider->SetLimits(0, 10, false);
  slider->SetValue(3, false);

  struct Case {
    const char* name;
    TControl* control;
  };
  const Case cases[] = {{"button", button},    {"default button", defaultButton},
                        {"check box", check},  {"radio", radio},
                        {"static text", text}, {"edit field", field},
                        {"pop-up", popup},     {"cluster", cluster},
                        {"scroll bar", bar},   {"slider", slider}};
  for (int state = 0; state < 3; ++state) {
    const char* stateName = state == 0 ? "normal" : state == 1 ? "pressed" : "dimmed";
    for (const Case& c : cases) {
      c.control->SetHilite(state == 1, false);
      c.control->DimState(state == 2, false);
      const std::vector<Pass> passes = DrawAndCount(c.control);
      ASSERT_FALSE(passes.empty()) << c.name << " " << stateName;
      for (const Pass& p : passes) {
        EXPECT_EQ(p.gray, 0) << c.name << " " << stateName;
        EXPECT_GT(p.black, 0) << c.name << " " << stateName;
      }
      c.control->SetHilite(false, false);
      c.control->DimState(false, false);
    }
  }

  // A list's selected row is black, its text white.
  auto* list = new TTextListView();
  list->IGridView(window_, {10, 220}, 0, 1, 16, 70, true);
  list->SetItems({"Ground", "First", "Roof"});
  list->SelectCell(GridCell{2, 1}, false, false);
  const std::vector<Pass> rows = DrawAndCount(list);
  ASSERT_FALSE(rows.empty());
  for (const Pass& p : rows) {
    EXPECT_EQ(p.gray, 0) << "list";
    EXPECT_GT(p.black, 16 * 70 / 2) << "list";
  }

  // The window's own background is white too.
  gPasses.clear();
  window_->DrawNow();
  ASSERT_FALSE(gPasses.empty());
  for (const Pass& p : gPasses) EXPECT_EQ(p.gray, 0);
  Snapshot(std::string(ORB_BUILD_DIR) + "/tests/platform/framework_views/controls_1.png");

  // At the colour look's depth the same count sees the gray faces.
  gDepth = 32;
  EXPECT_GT(DrawAndCount(button).front().gray, 0);
  EXPECT_GT(DrawAndCount(popup).front().gray, 0);
  EXPECT_GT(DrawAndCount(bar).front().gray, 0);
  EXPECT_GT(DrawAndCount(slider).front().gray, 0);
}

TEST_F(ControlLookTest, PressedFacesInvertAndDimmedMarksKeepSomeOfTheirInk) {
  auto* button = Add(new TButton(), {10, 10}, {24, 90});
  button->SetTitle("Go", false);
  auto* check = Add(new TCheckBox(), {50, 10}, {18, 150});
  check->SetState(true, false);
  window_->Focus();
  // Beside the title, inside the frame: white, and black while pressed.
  auto faceAt = [&] {
    button->DrawNow();
    button->Focus();
    tb::RGBColor c;
    const tb::Rect r = button->ViewToQDRect(button->GetExtent());
    tb::GetCPixel(static_cast<std::int16_t>(r.left + 8), static_cast<std::int16_t>(r.top + 6), &c);
    return c.red;
  };
  EXPECT_EQ(faceAt(), 0xFFFF);
  button->SetHilite(true, false);
  EXPECT_EQ(faceAt(), 0);
  // A dimmed button still shows its title, thinned.
  button->SetHilite(false, false);
  button->DimState(true, false);
  gPasses.clear();
  button->DrawNow();
  const int dimmedInk = gPasses.back().black;
  button->DimState(false, false);
  gPasses.clear();
  button->DrawNow();
  EXPECT_LT(dimmedInk, gPasses.back().black);

  // The checked box's cross, inside the box's frame: fewer pixels dimmed,
  // but never none.
  auto crossInk = [&](bool dimmed) {
    check->DimState(dimmed, false);
    check->DrawNow();
    check->Focus();
    const tb::Rect r = check->ViewToQDRect(check->GetExtent());
    const auto top = static_cast<std::int16_t>(r.top + (r.bottom - r.top - 13) / 2);
    const Pass inside = Count(
        tb::Rect{static_cast<std::int16_t>(top + 1), static_cast<std::int16_t>(r.left + 1),
                 static_cast<std::int16_t>(top + 12), static_cast<std::int16_t>(r.left + 12)});
    return inside.black;
  };
  const int plain = crossInk(false);
  const int dimmed = crossInk(true);
  EXPECT_GT(plain, 10);
  EXPECT_GT(dimmed, 0);
  EXPECT_LT(dimmed, plain + 1);
}

TEST_F(ControlLookTest, ThePopUpListIsBlackAndWhiteWithTheChosenRowInverted) {
  auto* popup = Add(new TPopup(), {10, 10}, {22, 140});
  popup->SetItems({"One", "Two", "Three"});
  popup->EnableItem(3, false);
  Settle();
  window_->Focus();
  tb::Point p{static_cast<std::int16_t>(10 + 11), static_cast<std::int16_t>(10 + 30)};
  tb::Point item2{static_cast<std::int16_t>(10 + 22 + kPopupRowHeight + 9),
                  static_cast<std::int16_t>(10 + 30)};
  tb::LocalToGlobal(&p);
  tb::LocalToGlobal(&item2);
  gPasses.clear();
  host_->Drag(p.h, p.v, item2.h, item2.v);
  Settle();
  EXPECT_EQ(popup->GetCurrentItem(), 2);
  // The list's passes: as wide as the control, three rows high; while the
  // mouse is on a row that row is inverted.
  int lists = 0, inverted = 0;
  for (const Pass& pass : gPasses) {
    if (pass.r.bottom - pass.r.top != 3 * kPopupRowHeight) continue;
    ++lists;
    EXPECT_EQ(pass.gray, 0);
    EXPECT_GT(pass.black, 0);
    if (pass.black > (pass.r.right - pass.r.left) * kPopupRowHeight * 3 / 4) ++inverted;
  }
  EXPECT_GT(lists, 0);
  EXPECT_GT(inverted, 0);
}

}  // namespace
}  // namespace fw::testing

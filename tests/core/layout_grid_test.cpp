#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "core/layout.h"
#include "core/layout_links.h"
#include "layout_fixture.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "tests/common/rgb_colours.h"

namespace {

using layout_test::LayOutFixture;
using Pixels = std::set<std::pair<int, int>>;  // (h, v)

constexpr tb::RGBColor kMidGrey{0x8000, 0x8000, 0x8000};

// An offscreen port of the view's size, current while it lives: the test
// view draws into it as a drawing window would.
class GridCanvas {
 public:
  GridCanvas(std::int16_t w, std::int16_t h, tb::RGBColor fill) : w_(w), h_(h) {
    const tb::Rect r{0, 0, h, w};
    EXPECT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    tb::RGBForeColor(&fill);
    tb::PaintRect(&r);
    tb::RGBForeColor(&kBlack);
  }
  ~GridCanvas() {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
  }
  tb::RGBColor At(int h, int v) const {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
    const tb::PixMap& map = *tb::DerefAs<tb::PixMap>(pm);
    return tb::PixelValue2Color(map, tb::ReadPixelValue(map, tb::GetPixBaseAddr(pm), h, v));
  }
  Pixels Where(tb::RGBColor c) const {
    Pixels s;
    for (int v = 0; v < h_; ++v)
      for (int h = 0; h < w_; ++h)
        if (At(h, v) == c) s.insert({h, v});
    return s;
  }
  void SavePng(const std::string& name) const {
    tb::WritePixMapPNG(tb::GetGWorldPixMap(world_), std::string(ORB_BUILD_DIR) + "/" + name);
  }

 private:
  std::int16_t w_, h_;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// A drawing view of 400 × 300 pixels whose reference point is the world
// origin, so the origin shows at the view's centre.
class TestView : public TLayOutView {
 public:
  int focused = 0;
  tb::Point ViewSize() const override { return {300, 400}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {300, 400}; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, 300, 400}; }
  void FocusView() override { ++focused; }
  void RestoreFocus() override { --focused; }
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

class LayOutGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_test::gFixturePreferences.unitSystem = 1;
    layout.InitForDocument(nullptr);  // view scale 100, preset 2 (0.2 m)
    layout.view = &view;
  }
  LayOutFixture fixture_;
  TestView view;
  TLayOut layout;
};

TEST_F(LayOutGrid, CrossingsAreSinglePixels) {
  ASSERT_EQ(layout.gridPreset, 2);
  ASSERT_EQ(layout.gridSpacing[1][0], 0.2);
  const double pixel = 100 / kScreenPixelsPerMetre;  // 0.0353 m
  ASSERT_GT(0.2, 3 * pixel);

  GridCanvas canvas(400, 300, kBlack);
  layout.LayOutDrawGrid({0, 0, 300, 400});
  canvas.SavePng("layout_grid_preset2.png");

  // The crossings: the origin at (200, 150), the first axis upwards.
  Pixels expected;
  for (int j = -40; j <= 40; ++j)
    for (int k = -40; k <= 40; ++k) {
      const long h = std::lround(200 + k * 0.2 / pixel);
      const long v = std::lround(150 - j * 0.2 / pixel);
      if (h >= 0 && h < 400 && v >= 0 && v < 300) expected.insert({int(h), int(v)});
    }
  EXPECT_EQ(canvas.Where(kWhite), expected);
  EXPECT_EQ(canvas.Where(kBlack).size(), 400u * 300u - expected.size());
  EXPECT_EQ(layout.snapToGrid, 1);  // the switches are back
  EXPECT_EQ(layout.snapSwitches[0], 1);

  // A partial update draws the crossings of its rectangle (and a pixel
  // round it), and only those.
  GridCanvas part(400, 300, kBlack);
  layout.LayOutDrawGrid({100, 120, 160, 260});
  const Pixels drawn = part.Where(kWhite);
  for (const auto& [h, v] : drawn) {
    EXPECT_TRUE(expected.count({h, v})) << h << " " << v;
    EXPECT_TRUE(h >= 119 && h <= 261 && v >= 99 && v <= 161) << h << " " << v;
  }
  Pixels inside;
  for (const auto& [h, v] : expected)
    if (h >= 120 && h < 260 && v >= 100 && v < 160) inside.insert({h, v});
  for (const auto& p : inside) EXPECT_TRUE(drawn.count(p)) << p.first << " " << p.second;
}

TEST_F(LayOutGrid, TooFineHiddenOrExportedDrawsNothing) {
  struct Case {
    const char* what;
    std::int16_t preset;
    bool shown;
    bool exporting;
  };
  const Case cases[] = {
      {"0.01 m is below 3 pixels at view scale 100", 5, true, false},
      {"grid hidden", 2, false, false},
      {"drawing for export", 2, true, true},
  };
  for (const Case& c : cases) {
    GridCanvas canvas(400, 300, kBlack);
    layout.gridPreset = c.preset;
    layout.gridShown = c.shown;
    gExportDrawing = c.exporting;
    layout.LayOutDrawGrid({0, 0, 300, 400});
    gExportDrawing = false;
    EXPECT_TRUE(canvas.Where(kWhite).empty()) << c.what;
  }
}

class MarkLinks : public TLayOutLinks {
 public:
  int cleared = 0;
  bool HasToolHandler() const override { return true; }
  bool HasCurrentSpaceHandler() const override { return true; }
  bool VisibleWorldRect(RealRect& r) const override {
    r = {-1, -1, 1, 1};
    return true;
  }
  void ClearFeedback2D() override { ++cleared; }
};

TEST_F(LayOutGrid, ReferenceMarksAreASquareWithACross) {
  auto mark = [](int h, int v) {
    Pixels square, cross;
    for (int y = v - 3; y <= v + 3; ++y)
      for (int x = h - 3; x <= h + 3; ++x) square.insert({x, y});
    for (int d = -2; d <= 2; ++d) {
      cross.insert({h + d, v});
      cross.insert({h, v + d});
    }
    for (const auto& p : cross) square.erase(p);
    return std::pair{square, cross};
  };

  // Added with its mark: drawn at once when it lies in the visible area.
  MarkLinks links;
  layout.links = &links;
  GridCanvas canvas(400, 300, kMidGrey);
  const double pixel = 100 / kScreenPixelsPerMetre;
  layout.LayOutAddReferencePoint({10 * pixel, -20 * pixel}, true);  // at (180, 140)
  layout.LayOutAddReferencePoint({5.0, 5.0}, true);                 // not visible
  canvas.SavePng("layout_reference_mark.png");
  const auto [square, cross] = mark(180, 140);
  EXPECT_EQ(canvas.Where(kBlack), square);
  EXPECT_EQ(canvas.Where(kWhite), cross);
  EXPECT_EQ(links.cleared, 1);
  EXPECT_EQ(view.focused, 0);  // focus given back
  // The mark was drawn straight onto the screen: its square waits for the
  // view's redraw of the pending updates.
  ASSERT_EQ(layout.pendingUpdates.size(), 1u);
  EXPECT_EQ(layout.pendingUpdates[0], (tb::Rect{137, 177, 144, 184}));

  // Redrawing draws the marks of the points inside the rectangle grown by
  // four pixels.
  GridCanvas again(400, 300, kMidGrey);
  layout.LayOutAddReferencePoint({-30 * pixel, 40 * pixel}, false);  // at (240, 180)
  // 3.5 pixels beyond the rectangle's edge; the other points lie further.
  layout.LayOutDrawReferencePoints({-26.5 * pixel, 20 * pixel, 0, 60 * pixel});
  Pixels expectedCross = mark(240, 180).second;
  EXPECT_EQ(again.Where(kWhite), expectedCross);
  // Without the view they were collected in, nothing.
  GridCanvas none(400, 300, kMidGrey);
  TestView other;
  layout.view = &other;
  layout.LayOutDrawReferencePoints({-10, -10, 10, 10});
  EXPECT_TRUE(none.Where(kWhite).empty());
  layout.view = &view;
  layout.links = nullptr;
}

TEST_F(LayOutGrid, PresetNamesBecomeTheGridCommandsTexts) {
  // Preset 2 is 0.2 m on both axes and is current; its name is the pair as
  // lengths in the decimals shown.
  EXPECT_EQ(layout.gridNames[1].Str(), "0.2000 Mts : 0.2000 Mts");
  tb::ClearMenuBar();
  tb::ClearCommandBindings();
  tb::MenuHandle menu = tb::NewMenu(40, "Grid");
  tb::InsertMenu(menu, 0);
  for (int n = 0; n < 5; ++n) tb::AddCommandItem(5400 + n, "grid", 40);
  layout.gridNamesChanged = false;
  layout.LayOutUpdateUnitMenuTexts(false);
  tb::Str255 text;
  tb::GetMenuCommandText(5401, &text);
  EXPECT_EQ(text.Str(), "grid");  // nothing changed, nothing forced
  layout.preferredDecimals = 2;
  layout.fixedPrecision = 1;
  layout.LayOutFitDisplayPrecision();
  layout.LayOutSetGridPreset(0.5, 1.0, 3);
  layout.LayOutUpdateUnitMenuTexts(false);
  EXPECT_FALSE(layout.gridNamesChanged);
  tb::GetMenuCommandText(5401, &text);
  EXPECT_EQ(text.Str(), "0.20 Mts : 0.20 Mts");
  tb::GetMenuCommandText(5402, &text);
  EXPECT_EQ(text.Str(), "0.50 Mts : 1.00 Mts");
  tb::GetMenuCommandText(5404, &text);
  EXPECT_EQ(text.Str(), "0.01 Mts : 0.01 Mts");
  tb::ClearMenuBar();
  tb::ClearCommandBindings();
}

}  // namespace

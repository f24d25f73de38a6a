#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/adorner.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/text_drawing.h"
#include "ui/draw_state.h"
#include "ui/look/adorners.h"
#include "ui_fixture.h"

namespace {

using ui_test::Rgb;

// Where a pixel lies: an edge of the view's port rectangle plus an offset.
enum class Edge { L, R, T, B };
struct At {
  Edge x;
  int dx;
  Edge y;
  int dy;
};
// What it must be: a colour of the table, or one of the fixed ones.
enum class Is { Shadow, Highlight, Light, Dark, Face, Window, Marker, White, Black };

struct Expect {
  At at;
  Is is;
};

struct AdornerCase {
  const char* name;
  std::function<fw::TAdorner*()> make;
  std::int16_t depth;  // 32 or 1
  std::vector<Expect> pixels;
  bool savesState = true;  // the rounded frame draws in the port's state
};

fw::TAdorner* Gray(bool bevel) {
  auto* a = new TGrayBackgroundAdorner();
  a->SetBevel(bevel);
  return a;
}

template <class T>
fw::TAdorner* Make() {
  return new T();
}

constexpr Edge L = Edge::L, R = Edge::R, T = Edge::T, B = Edge::B;

// The pixels at the line ends and corners each adorner draws, on a 32-bit
// screen and in the black-and-white form. Each device pass is clipped to the
// view's extent; only the rounded frame, which draws without the device
// loop, reaches out of it.
const std::vector<AdornerCase>& Cases() {
  static const std::vector<AdornerCase> cases = {
      {"white",
       Make<TWhiteBackgroundAdorner>,
       32,
       {{{L, 0, T, 0}, Is::Window}, {{R, -1, B, -1}, Is::Window}, {{R, 0, B, 0}, Is::Marker}}},
      {"white-1bit",
       Make<TWhiteBackgroundAdorner>,
       1,
       {{{L, 0, T, 0}, Is::Marker}, {{R, -1, B, -1}, Is::Marker}}},
      {"gray",
       [] { return Gray(false); },
       32,
       {{{L, 0, T, 0}, Is::Face}, {{R, -1, B, -1}, Is::Face}, {{R, 0, B, 0}, Is::Marker}}},
      {"gray-1bit",
       [] { return Gray(false); },
       1,
       {{{L, 0, T, 0}, Is::White}, {{R, -1, B, -1}, Is::White}}},
      {"gray-bevel",
       [] { return Gray(true); },
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{L, 0, B, -2}, Is::Shadow},
        {{R, -2, T, 0}, Is::Shadow},
        {{R, -1, T, 1}, Is::Highlight},
        {{R, -1, B, -2}, Is::Highlight},
        {{R, -1, B, -1}, Is::Highlight},
        {{L, 1, B, -1}, Is::Highlight},
        {{L, 0, B, -1}, Is::Highlight},
        {{L, 1, T, 1}, Is::Face},
        {{R, -2, B, -2}, Is::Face},
        {{R, 0, B, 0}, Is::Marker}}},
      {"gray-bevel-1bit",
       [] { return Gray(true); },
       1,
       {{{L, 0, T, 0}, Is::White}, {{R, 0, B, 0}, Is::Marker}}},
      {"3d-gray",
       Make<T3DGrayBackgroundAdorner>,
       32,
       {{{R, -1, T, 0}, Is::Highlight},
        {{L, 0, T, 0}, Is::Highlight},
        {{L, 0, B, -1}, Is::Highlight},
        {{L, 1, B, -1}, Is::Shadow},
        {{R, -1, B, -1}, Is::Shadow},
        {{R, -1, T, 1}, Is::Shadow},
        {{L, 5, T, 5}, Is::Face}}},
      {"3d-gray-1bit",
       Make<T3DGrayBackgroundAdorner>,
       1,
       {{{L, 0, T, 0}, Is::White}, {{R, -1, B, -1}, Is::White}}},
      {"line-top",
       Make<T3DLineTopAdorner>,
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{R, -1, T, 0}, Is::Shadow},
        {{L, 0, T, 1}, Is::Highlight},
        {{R, -1, T, 1}, Is::Highlight},
        {{L, 0, T, 2}, Is::Marker}}},
      {"line-top-1bit",
       Make<T3DLineTopAdorner>,
       1,
       {{{L, 0, T, 0}, Is::Black}, {{R, -1, T, 0}, Is::Black}, {{L, 0, T, 1}, Is::Marker}}},
      {"line-bottom",
       Make<T3DLineBottomAdorner>,
       32,
       {{{L, 0, B, -1}, Is::Shadow}, {{R, -1, B, -1}, Is::Shadow}, {{L, 0, B, -2}, Is::Marker}}},
      {"line-bottom-1bit",
       Make<T3DLineBottomAdorner>,
       1,
       {{{L, 0, B, -1}, Is::Black}, {{L, 0, B, -2}, Is::Marker}}},
      {"line-left",
       Make<T3DLineLeftAdorner>,
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{L, 0, B, -1}, Is::Shadow},
        {{L, 1, T, 0}, Is::Highlight},
        {{L, 1, B, -1}, Is::Highlight},
        {{L, 2, T, 0}, Is::Marker}}},
      {"line-left-1bit",
       Make<T3DLineLeftAdorner>,
       1,
       {{{L, 0, T, 0}, Is::Black}, {{L, 0, B, -1}, Is::Black}, {{L, 1, T, 0}, Is::Marker}}},
      {"line-right",
       Make<T3DLineRightAdorner>,
       32,
       {{{R, -1, T, 0}, Is::Shadow}, {{R, -1, B, -1}, Is::Shadow}, {{R, -2, T, 0}, Is::Marker}}},
      {"line-right-1bit",
       Make<T3DLineRightAdorner>,
       1,
       {{{R, -1, T, 0}, Is::Black}, {{R, -2, T, 0}, Is::Marker}}},
      {"frame",
       Make<T3DFrameAdorner>,
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{L, 0, B, -1}, Is::Shadow},
        {{R, -1, B, -1}, Is::Highlight},
        {{R, -1, T, 0}, Is::Shadow},
        {{L, 1, T, 1}, Is::Dark},
        {{L, 1, B, -2}, Is::Dark},
        {{R, -2, B, -2}, Is::Light},
        {{R, -2, T, 1}, Is::Dark},
        {{L, 2, T, 2}, Is::Marker},
        {{R, 0, B, 0}, Is::Marker}}},
      {"frame-1bit",
       Make<T3DFrameAdorner>,
       1,
       {{{L, 1, T, 1}, Is::Black},
        {{R, -2, B, -2}, Is::Black},
        {{L, 0, T, 0}, Is::Marker},
        {{L, 2, T, 2}, Is::Marker}}},
      {"light-frame",
       Make<T3DLightFrameAdorner>,
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{R, -1, B, -1}, Is::Highlight},
        {{L, 1, T, 1}, Is::Marker},
        {{R, -2, B, -2}, Is::Marker}}},
      {"light-frame-1bit",
       Make<T3DLightFrameAdorner>,
       1,
       {{{L, 1, T, 1}, Is::Black}, {{L, 0, T, 0}, Is::Marker}}},
      {"tab",
       Make<T3DTABFrameAdorner>,
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{L, 0, B, -1}, Is::Shadow},
        {{R, -1, B, -1}, Is::Highlight},
        {{R, -1, T, 0}, Is::Highlight},
        {{R, -2, T, 1}, Is::Light},
        {{R, -2, B, -2}, Is::Light},
        {{L, 1, T, 1}, Is::Dark},
        {{L, 1, B, -2}, Is::Dark}}},
      {"tab-1bit",
       Make<T3DTABFrameAdorner>,
       1,
       {{{L, 1, T, 1}, Is::Black}, {{R, -2, B, -2}, Is::Black}, {{L, 0, T, 0}, Is::Marker}}},
      {"tab2",
       Make<T3DTABFrameAdorner2>,
       32,
       {{{R, -1, B, -1}, Is::Dark},
        {{R, -1, T, 0}, Is::Dark},
        {{L, 0, T, 0}, Is::Highlight},
        {{L, 0, B, -1}, Is::Highlight},
        {{R, -2, B, -2}, Is::Shadow},
        {{R, -2, T, 1}, Is::Shadow},
        {{L, 1, T, 1}, Is::Light},
        {{L, 1, B, -2}, Is::Light}}},
      {"tab2-1bit",
       Make<T3DTABFrameAdorner2>,
       1,
       {{{L, 1, T, 1}, Is::Black}, {{L, 0, T, 0}, Is::Marker}}},
      {"tab3",
       Make<T3DTABFrameAdorner3>,
       32,
       {{{L, 0, T, 0}, Is::Shadow},
        {{L, 0, B, -2}, Is::Shadow},
        {{R, -2, B, -2}, Is::Shadow},
        {{R, -2, T, 0}, Is::Shadow},
        {{L, 1, T, 0}, Is::Highlight},
        {{L, 1, B, -3}, Is::Highlight},
        {{L, 1, B, -1}, Is::Dark},
        {{R, -1, B, -1}, Is::Dark},
        {{R, -1, T, 0}, Is::Dark},
        {{R, -6, B, -6}, Is::Highlight},
        {{R, -6, T, 3}, Is::Shadow},
        {{L, 3, T, 3}, Is::Shadow},
        {{L, 3, B, -6}, Is::Shadow},
        {{R, -7, B, -7}, Is::Light},
        {{R, -7, T, 4}, Is::Dark},
        {{L, 4, T, 4}, Is::Dark},
        {{L, 4, B, -7}, Is::Dark},
        {{L, 5, T, 5}, Is::Marker}}},
      {"tab3-1bit",
       Make<T3DTABFrameAdorner3>,
       1,
       {{{L, 1, T, 1}, Is::Black}, {{L, 3, T, 3}, Is::Marker}}},
      {"rrect",
       Make<TRRectAdornerOBDR>,
       32,
       {{{L, -1, T, -1}, Is::Dark}, {{R, 0, B, 0}, Is::Dark}, {{L, 0, T, 0}, Is::Marker}},
       false},
  };
  return cases;
}

class AdornerTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Colours that differ from each other and from white and black, so
    // that a line in the wrong colour shows.
    gShadowColour = {0x0000, 0x8080, 0x0000};
    gHighlightColour = {0xFFFF, 0x0000, 0x0000};
    gLightColour = {0x0000, 0x0000, 0xFFFF};
    gDarkShadowColour = {0x8080, 0x0000, 0x8080};
    gFaceColour = {0xC0C0, 0xC0C0, 0x0000};
    gWindowColour = {0x0000, 0xFFFF, 0xFFFF};
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{100, 100, 300, 400}, "", tb::plainDBox, false);
    window_->Open();
    view_ = new fw::TView();
    view_->IView(window_, fw::VPoint{30, 20}, fw::VPoint{40, 60});
  }
  void TearDown() override {
    CDrawPerDevice::SetColorDrawingAvailable(true);
    window_->Close();
    UiTest::TearDown();
  }

  std::uint32_t Colour(Is is) const {
    switch (is) {
      case Is::Shadow:
        return Rgb(gShadowColour);
      case Is::Highlight:
        return Rgb(gHighlightColour);
      case Is::Light:
        return Rgb(gLightColour);
      case Is::Dark:
        return Rgb(gDarkShadowColour);
      case Is::Face:
        return Rgb(gFaceColour);
      case Is::Window:
        return Rgb(gWindowColour);
      case Is::Marker:
        return Rgb(kMarker);
      case Is::White:
        return 0xFFFFFF;
      case Is::Black:
        return 0x000000;
    }
    return 0;
  }

  // Focuses the view, opens the clip wide (so that only the adorner's own
  // clipping limits it) and paints the marker colour
  // around and under the view. Answers the view's port rectangle.
  tb::Rect Prepare() {
    view_->Focus();
    const tb::Rect wide{-2000, -2000, 2000, 2000};
    tb::ClipRect(&wide);
    tb::Rect r = view_->ViewToQDRect(view_->GetExtent());
    tb::Rect around = r;
    tb::InsetRect(&around, -4, -4);
    tb::RGBForeColor(&kMarker);
    tb::PaintRect(&around);
    return r;
  }

  // The global position of a port point of the focused view.
  static tb::Point Global(int h, int v) {
    tb::Point p{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
    tb::LocalToGlobal(&p);
    return p;
  }

  static constexpr tb::RGBColor kMarker{0xFFFF, 0x8080, 0x0000};
  fw::TWindow* window_ = nullptr;
  fw::TView* view_ = nullptr;
};

TEST_F(AdornerTest, EachAdornerDrawsItsLinesAndLeavesTheStateAsItWas) {
  for (const AdornerCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    CDrawPerDevice::SetColorDrawingAvailable(c.depth != 1);
    const tb::Rect r = Prepare();
    // An unusual drawing state that the adorner must hand back.
    const tb::RGBColor fore{0x1234, 0x5678, 0x9ABC}, back{0x4321, 0x8765, 0xCBA9};
    tb::RGBForeColor(&fore);
    tb::RGBBackColor(&back);
    tb::PenNormal();
    if (c.savesState) {
      tb::PenSize(3, 2);
      tb::PenMode(tb::patXor);
    }
    tb::TextFont(4);
    tb::TextFace(tb::bold);
    tb::TextSize(17);
    tb::PenState penBefore{};
    tb::GetPenState(&penBefore);

    fw::TAdorner* adorner = c.make();
    adorner->Draw(view_, view_->GetExtent());
    delete adorner;

    tb::RGBColor foreAfter, backAfter;
    tb::GetForeColor(&foreAfter);
    tb::GetBackColor(&backAfter);
    tb::PenState penAfter{};
    tb::GetPenState(&penAfter);
    tb::GrafPtr port = tb::GetQDPort();
    if (c.savesState) {
      EXPECT_EQ(foreAfter, fore);
    }
    EXPECT_EQ(backAfter, back);
    EXPECT_EQ(penAfter.pnSize, penBefore.pnSize);
    EXPECT_EQ(penAfter.pnMode, penBefore.pnMode);
    EXPECT_EQ(port->txFont, 4);
    EXPECT_EQ(port->txFace, tb::bold);
    EXPECT_EQ(port->txSize, 17);
    tb::PenNormal();

    for (const Expect& e : c.pixels) {
      const int h = (e.at.x == Edge::L ? r.left : r.right) + e.at.dx;
      const int v = (e.at.y == Edge::T ? r.top : r.bottom) + e.at.dy;
      view_->Focus();
      const tb::Point g = Global(h, v);
      EXPECT_EQ(Pixel(g.h, g.v), Colour(e.is)) << "at port (" << h << ", " << v << ")";
    }
  }
}

TEST_F(AdornerTest, IdentifiersAfterSetUp) {
  struct Case {
    fw::TAdorner* adorner;
    std::function<void(fw::TAdorner*)> setUp;
    fw::IDType identifier;
  };
  auto setUp = [](auto* a) { return [a](fw::TAdorner*) { a->SetUpAdorner(false); }; };
  auto* white = new TWhiteBackgroundAdorner();
  auto* gray = new TGrayBackgroundAdorner();
  auto* gray3d = new T3DGrayBackgroundAdorner();
  auto* light = new T3DLightFrameAdorner();
  auto* tab = new T3DTABFrameAdorner();
  auto* tab2 = new T3DTABFrameAdorner2();
  auto* target = new TWTargetFrameAdorner();
  auto* right = new T3DLineRightAdorner();
  const Case cases[] = {
      {white, setUp(white), fw::MakeID("whba")},   {gray, setUp(gray), fw::MakeID("grba")},
      {gray3d, setUp(gray3d), fw::MakeID("grba")}, {light, setUp(light), fw::MakeID("3dfr")},
      {tab, setUp(tab), fw::MakeID("3dfr")},       {tab2, setUp(tab2), fw::MakeID("    ")},
      {target, setUp(target), fw::MakeID("WTfr")}, {right, setUp(right), fw::MakeID("3dlr")},
  };
  for (const Case& c : cases) {
    c.setUp(c.adorner);
    EXPECT_EQ(c.adorner->GetIdentifier(), c.identifier) << c.adorner->GetClassName();
    EXPECT_FALSE(c.adorner->GetFreeWithView());
  }
  EXPECT_FALSE(gray->GetBevel());
  for (const Case& c : cases) delete c.adorner;
}

TEST_F(AdornerTest, TargetFrameShowsOnlyWhileTheViewIsTheTarget) {
  auto* target = new TWTargetFrameAdorner();
  target->SetUpAdorner(false);
  auto dotsAlongTop = [&] {
    const tb::Rect r = Prepare();
    target->Draw(view_, view_->GetExtent());
    view_->Focus();
    int dark = 0;
    for (int h = r.left + 2; h < r.left + 12; ++h) {
      const tb::Point g = Global(h, r.top + 2);
      if (Pixel(g.h, g.v) == Rgb(gDarkShadowColour)) ++dark;
    }
    const tb::Point inside = Global(r.left + 6, r.top + 6);
    EXPECT_EQ(Pixel(inside.h, inside.v), Rgb(kMarker));
    return dark;
  };
  EXPECT_EQ(dotsAlongTop(), 0);
  ASSERT_TRUE(fw::SetCurrentTarget(view_));
  // A dotted line: every other pixel.
  EXPECT_EQ(dotsAlongTop(), 5);
  ASSERT_TRUE(fw::SetCurrentTarget(nullptr));
  EXPECT_EQ(dotsAlongTop(), 0);
  delete target;
}

TEST_F(AdornerTest, AViewOverTwoScreensIsFramedOnBoth) {
  // The screen split in two devices at x = 150, through the view.
  tb::GDHandle main = tb::GetMainDevice();
  const tb::Rect mainRect = main->gdRect;
  tb::GDevice second = *main;
  main->gdRect = {0, 0, 480, 150};
  second.gdRect = {0, 150, 480, 640};
  second.gdNextGD = nullptr;
  main->gdNextGD = &second;
  struct Restore {
    tb::GDHandle main;
    tb::Rect rect;
    ~Restore() {
      main->gdNextGD = nullptr;
      main->gdRect = rect;
    }
  } restore{main, mainRect};

  const tb::Rect r = Prepare();
  const tb::Point topLeft = Global(r.left, r.top);
  const tb::Point bottomRight = Global(r.right - 1, r.bottom - 1);
  ASSERT_LT(topLeft.h, 150);
  ASSERT_GE(bottomRight.h, 150);
  int passes = 0;
  {
    CDrawPerDevice loop(r);
    std::int16_t depth = 0;
    while (loop.NextDevice(depth)) ++passes;
  }
  EXPECT_EQ(passes, 2);
  T3DFrameAdorner frame;
  frame.Draw(view_, view_->GetExtent());
  // The left part on the first screen, the right part on the second.
  EXPECT_EQ(Pixel(topLeft.h, topLeft.v), Rgb(gShadowColour));
  EXPECT_EQ(Pixel(bottomRight.h, bottomRight.v), Rgb(gHighlightColour));
  EXPECT_EQ(Pixel(bottomRight.h, topLeft.v), Rgb(gShadowColour));
  EXPECT_EQ(Pixel(topLeft.h + 1, bottomRight.v - 1), Rgb(gDarkShadowColour));
  EXPECT_EQ(Pixel(bottomRight.h - 1, bottomRight.v - 1), Rgb(gLightColour));
}

}  // namespace

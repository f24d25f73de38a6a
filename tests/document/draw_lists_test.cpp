// Drawing the element lists of a space: order of the lists, the Escape stop,
// redraws of part of the view, marks, feedback and picture output.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/real_rects.h"
#include "document/draw_lists.h"
#include "draw_test_support.h"
#include "platform/quickdraw/png_writer.h"
#include "tests/common/rgb_colours.h"

namespace {

using draw_test::DrawFixture;
using draw_test::kHeight;
using draw_test::kWidth;

const tb::RGBColor kGreen{0, 0xFFFF, 0};
bool Same(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class DrawLists : public DrawFixture {};

TEST_F(DrawLists, TheCurrentListDrawsOnTop) {
  // A 2D red and a 3D blue line over the same pixels: in drafting mode the
  // 2D list is drawn last, in the other modes the 3D list.
  AddLine(*line2D_, 50, 100, 250, 100, kRed);
  AddLine(*line3D_, 50, 100, 250, 100, kBlue);
  struct Case {
    std::int16_t mode;
    tb::RGBColor top;
  };
  for (const Case& c : {Case{1, kRed}, Case{2, kBlue}, Case{3, kBlue}}) {
    doc_->displayState.documentMode = c.mode;
    DrawAll();
    EXPECT_TRUE(Same(Pixel(150, 100), c.top)) << "mode " << c.mode;
  }
}

TEST_F(DrawLists, HiddenElementsAndLayersAreNotDrawnAndSelectedOnesShowHandles) {
  TLayerG& list = *store_->list2D;
  std::int16_t hiddenLayer = 0;
  ASSERT_TRUE(list.CreateLayer(&hiddenLayer, false));
  tb::Handle shown = AddLine(*line2D_, 20, 20, 120, 20, kRed, true);
  tb::Handle hidden = AddLine(*line2D_, 20, 40, 120, 40, kRed);
  line2D_->SetHidden(hidden, 1);
  ASSERT_TRUE(list.SetCurrentLayer(hiddenLayer));
  tb::Handle onHiddenLayer = AddLine(*line2D_, 20, 60, 120, 60, kRed);
  list.LayerSetVisible(hiddenLayer, false);
  // A locked layer is drawn.
  std::int16_t lockedLayer = 0;
  ASSERT_TRUE(list.CreateLayer(&lockedLayer, false));
  ASSERT_TRUE(list.SetCurrentLayer(lockedLayer));
  tb::Handle onLockedLayer = AddLine(*line2D_, 20, 80, 120, 80, kRed);
  list.LayerSetLocked(lockedLayer, true);
  for (std::uint8_t order : {0, 1}) {
    doc_->displayState.layerOrder = order;
    line2D_->drawn.clear();
    DrawAll();
    ASSERT_EQ(line2D_->drawn.size(), 2u) << "layer order " << int(order);
    EXPECT_EQ(line2D_->drawn[0], shown);
    EXPECT_EQ(line2D_->drawn[1], onLockedLayer);
    EXPECT_FALSE(Same(Pixel(70, 40), kRed));
    EXPECT_FALSE(Same(Pixel(70, 60), kRed));
    (void)onHiddenLayer;
    // The handle at the selected line's end: a 5 x 5 square around it.
    EXPECT_FALSE(Same(Pixel(22, 22), kWhite)) << "handle";
  }
}

// In layer order the layer further back in the order is drawn first, so
// that it ends up underneath; otherwise the list's own order holds.
TEST_F(DrawLists, InLayerOrderTheLayerFurtherBackDrawsFirst) {
  TLayerG& list = *store_->list2D;
  std::int16_t back = 0, front = 0;
  ASSERT_TRUE(list.CreateLayer(&back, false));
  ASSERT_TRUE(list.CreateLayer(&front, false));  // a new layer comes first in the order
  ASSERT_LT(list.LayerOrderPositionOf(front), list.LayerOrderPositionOf(back));
  ASSERT_TRUE(list.SetCurrentLayer(front));
  tb::Handle onFront = AddLine(*line2D_, 20, 20, 120, 20, kRed);
  ASSERT_TRUE(list.SetCurrentLayer(back));
  tb::Handle onBack = AddLine(*line2D_, 20, 40, 120, 40, kRed);
  const struct {
    std::uint8_t layerOrder;
    std::vector<tb::Handle> drawn;
  } cases[] = {{0, {onFront, onBack}}, {1, {onBack, onFront}}};
  for (const auto& c : cases) {
    doc_->displayState.layerOrder = c.layerOrder;
    line2D_->drawn.clear();
    DrawAll();
    EXPECT_EQ(line2D_->drawn, c.drawn) << "layer order " << int(c.layerOrder);
  }
}

TEST_F(DrawLists, EscapeStopsTheListTheOtherListAndLaterRedrawsOfTheEvent) {
  for (int i = 0; i < 200; ++i) AddLine(*line3D_, 10, 10 + i, 390, 10 + i, kBlue);
  for (int i = 0; i < 50; ++i) AddLine(*line2D_, 10, 250 + i % 40, 390, 250 + i % 40, kRed);
  doc_->displayState.layerOrder = 0;
  // The 3D list draws first in drafting mode; Escape goes down during it.
  draw_test::gEscapeFrom = 150;
  DrawAll();
  const std::size_t first = line3D_->drawn.size();
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 200u) << "the list stops at the next check";
  EXPECT_TRUE(line2D_->drawn.empty()) << "the other list is skipped";

  // Later redraws of the same event draw nothing, even with Escape up.
  draw_test::gEscapeFrom = 0xFFFFFFFF;
  DrawAll();
  EXPECT_EQ(line3D_->drawn.size(), first);
  EXPECT_TRUE(line2D_->drawn.empty());

  // The next event draws again, whole.
  NoteEventFetched();
  line3D_->drawn.clear();
  DrawAll();
  EXPECT_EQ(line3D_->drawn.size(), 200u);
  EXPECT_EQ(line2D_->drawn.size(), 50u);
}

TEST_F(DrawLists, TheBufferReachesTheScreenEveryThirtyTicksWhileDrawing) {
  for (int i = 0; i < 120; ++i) AddLine(*line2D_, 10, 10 + i, 390, 10 + i, kRed);
  const std::int32_t before = OffscreenCopyCount();
  DrawAll();
  // The clock runs on while the list draws: the buffer is copied now and
  // then, but far from after every element; the final copy comes last.
  const std::int32_t copies = OffscreenCopyCount() - before;
  EXPECT_GE(copies, 3);
  EXPECT_LE(copies, 20);
}

// The window as a full redraw leaves it, with grid, a selected element's
// handles, the origin cross and page breaks.
class PartialRedraw : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    layout_->gridShown = 1;
    layout_->gridPreset = 1;
    layout_->gridSpacing[0][0] = layout_->gridSpacing[0][1] =
        layout_->LayOutScreenToWorldLength(20);
    store_->pageBreaksShown = true;
    layout_->pagesDown = 2;
    layout_->pagesAcross = 3;
    const RealPair a = World(30, 30), b = World(370, 270);
    RealRectFromCoordinates(store_->pageRect, a.first, a.second, b.first, b.second);
    for (int i = 0; i < 60; ++i) {
      const double h = 7 * i % 380, v = 13 * i % 280;
      AddLine(*line2D_, h, v, h + 35 + i % 20, v + 5 + i % 27, kRed, i == 17);
      AddLine(*line3D_, 380 - h, v, 360 - h, v + 30, kBlue);
    }
  }
};

TEST_F(PartialRedraw, AnUpdateOfTwoHundredSquareRedrawsOnlyThatAreaWithAFullRedrawsPixels) {
  store_->SetFeedbackRect2D(World(200, 40), World(330, 120));
  DrawAll();
  EXPECT_EQ(
      tb::WritePixMapPNG(window_->portPixMap, std::string(ORB_BUILD_DIR) + "/redraw_full.png"), 0);
  const std::vector<std::uint32_t> full = Pixels();
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(window_->portPixMap);
  const std::uint32_t green = tb::Color2PixelValue(pm, kGreen);
  FillWindow(kGreen);
  const tb::Rect area{50, 100, 250, 300};
  tb::ClipRect(&area);
  line2D_->drawn.clear();
  store_->DrawElementList(area);
  const std::vector<std::uint32_t> partial = Pixels();
  int inside = 0, outside = 0;
  for (int v = 0; v < kHeight; ++v) {
    for (int h = 0; h < kWidth; ++h) {
      const std::size_t i = std::size_t(v) * kWidth + std::size_t(h);
      const bool in = v >= area.top && v < area.bottom && h >= area.left && h < area.right;
      if (in && partial[i] != full[i]) ++inside;
      if (!in && partial[i] != green) ++outside;
    }
  }
  EXPECT_EQ(inside, 0) << "pixels inside that differ from the full redraw";
  EXPECT_EQ(outside, 0) << "pixels outside the area that were touched";
  EXPECT_EQ(
      tb::WritePixMapPNG(window_->portPixMap, std::string(ORB_BUILD_DIR) + "/redraw_part.png"), 0);
  EXPECT_LT(line2D_->drawn.size(), 60u) << "only elements meeting the area are drawn";
}

TEST_F(PartialRedraw, RedrawWorldRectDrawsAtOnceInsideTheVisibleArea) {
  documentView_.drawsAtOnce = true;  // its work view is the layout's view
  DrawAll();
  const std::vector<std::uint32_t> full = Pixels();
  FillWindow(kGreen);
  const tb::Rect all{0, 0, kHeight, kWidth};
  tb::ClipRect(&all);
  const RealPair a = World(100, 50), b = World(300, 250);
  RealRect world;
  RealRectFromCoordinates(world, a.first, a.second, b.first, b.second);
  store_->RedrawWorldRect(world);
  EXPECT_EQ(view_.focused, 0) << "the focus is given back";
  EXPECT_EQ(Pixels()[std::size_t(150) * kWidth + 200], full[std::size_t(150) * kWidth + 200]);
  EXPECT_TRUE(Same(Pixel(5, 5), kGreen)) << "outside the rectangle and its 8 pixels";

  // Without a view nothing happens.
  FillWindow(kGreen);
  tb::ClipRect(&all);
  layout_->view = nullptr;
  store_->RedrawWorldRect(world);
  EXPECT_TRUE(Same(Pixel(200, 150), kGreen));
}

TEST_F(PartialRedraw, PictureOutputHasNoHandlesGridOrMarks) {
  // Screen drawing first: the grid and marks are there.
  DrawAll();
  const std::vector<std::uint32_t> screen = Pixels();
  FillWindow(kWhite);
  {
    OutputStateScope output(OutputModeFlag, true);
    DrawAll();
  }
  const std::vector<std::uint32_t> picture = Pixels();
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(window_->portPixMap);
  const std::uint32_t red = tb::Color2PixelValue(pm, kRed);
  const std::uint32_t blue = tb::Color2PixelValue(pm, kBlue);
  const std::uint32_t white = tb::Color2PixelValue(pm, kWhite);
  int marksOnScreen = 0, marksInPicture = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const bool elementColour = [&](std::uint32_t p) { return p == red || p == blue; }(picture[i]);
    if (picture[i] != white && !elementColour) ++marksInPicture;
    if (screen[i] != white && screen[i] != red && screen[i] != blue) ++marksOnScreen;
  }
  EXPECT_GT(marksOnScreen, 100) << "grid, handles, page breaks and origin on the screen";
  EXPECT_EQ(marksInPicture, 0);
}

TEST_F(DrawLists, PageBreaksDivideThePageFrame) {
  store_->pageBreaksShown = true;
  layout_->pagesDown = 2;    // first count: one horizontal line
  layout_->pagesAcross = 4;  // second count: three vertical lines
  const RealPair a = World(100, 50), b = World(300, 250);
  RealRectFromCoordinates(store_->pageRect, a.first, a.second, b.first, b.second);
  FillWindow(kWhite);
  store_->DrawPageBreaks(store_->pageRect, false);
  const tb::Rect page = layout_->LayOutWorldToScreenRect(store_->pageRect);
  // The frame 3 pixels outside the page; the grid lines 3 pixels wide
  // centred on the page divisions (grey: half their pixels are set).
  auto marks = [&](int h0, int v0, int h1, int v1) {
    int n = 0;
    for (int v = v0; v <= v1; ++v)
      for (int h = h0; h <= h1; ++h) n += !Same(Pixel(h, v), kWhite);
    return n;
  };
  EXPECT_GT(marks(page.left - 3, 120, page.left - 1, 130), 10) << "frame";
  EXPECT_EQ(marks(page.left, 120, page.left + 20, 130), 0) << "inside the first page";
  const int step = (page.bottom - page.top) / 2;
  EXPECT_GT(marks(160, page.top + step - 1, 170, page.top + step + 1), 10) << "horizontal";
  for (int i = 1; i < 4; ++i) {
    const int x = int(std::lround(page.left + i * (page.right - page.left) / 4.0));
    EXPECT_GT(marks(x - 1, 80, x + 1, 90), 10) << "vertical " << i;
    EXPECT_EQ(marks(x + 3, 80, x + 6, 90), 0) << "beside vertical " << i;
  }
  // Not shown, or in picture output: nothing.
  FillWindow(kWhite);
  store_->pageBreaksShown = false;
  store_->DrawPageBreaks(store_->pageRect, false);
  EXPECT_EQ(marks(page.left - 3, 120, page.left - 1, 130), 0);
  store_->pageBreaksShown = true;
  {
    OutputStateScope output(OutputModeFlag, true);
    store_->DrawPageBreaks(store_->pageRect, false);
  }
  EXPECT_EQ(marks(page.left - 3, 120, page.left - 1, 130), 0);
}

TEST_F(DrawLists, FeedbackArrowIsDrawnAndErasedByExclusiveOr) {
  FillWindow(kWhite);
  const std::vector<std::uint32_t> blank = Pixels();
  store_->SetFeedbackRect2D(World(100, 100), World(300, 100));
  EXPECT_EQ(store_->feedbackView2D, &view_);
  EXPECT_NE(Pixels(), blank);
  store_->ClearFeedback2D();
  EXPECT_EQ(store_->feedbackView2D, nullptr);
  EXPECT_EQ(Pixels(), blank) << "exclusive-or drawing removes it";

  // Two points on one pixel draw nothing.
  store_->SetFeedbackRect2D(World(100, 100), World(100.2, 100.1));
  EXPECT_EQ(Pixels(), blank);
  store_->ClearFeedback2D();

  // Forgetting the feedback (a tool's use ends, the window is left) takes
  // the arrow off the screen first; moved, the old arrow goes.
  store_->SetFeedbackRect2D(World(100, 100), World(300, 100));
  store_->SetFeedbackRect2D(World(120, 200), World(250, 150));
  store_->ResetFeedback();
  EXPECT_EQ(store_->feedbackView2D, nullptr);
  EXPECT_EQ(Pixels(), blank);

  // The 3D rectangle likewise; cleared it no longer qualifies.
  const RealPair a = World(50, 50), b = World(150, 120);
  RealRect rect;
  RealRectFromCoordinates(rect, a.first, a.second, b.first, b.second);
  store_->SetFeedbackRect3D(rect);
  EXPECT_NE(Pixels(), blank);
  store_->ClearFeedback3D();
  EXPECT_EQ(Pixels(), blank);
  store_->DrawFeedback3D(&view_, false);
  EXPECT_EQ(Pixels(), blank);

  // Without an active drawing view nothing is drawn.
  documentView_.active = false;
  store_->SetFeedbackRect2D(World(100, 100), World(300, 100));
  EXPECT_EQ(Pixels(), blank);
}

TEST_F(DrawLists, TheAxisLineCrossesTheViewInRevolutionModeOnly) {
  const RealPair at = World(123, 77);
  store_->viewBlock.axisData[0] = at.first;
  store_->viewBlock.axisData[1] = at.second;
  struct Case {
    std::int16_t mode, axisKind;
    bool horizontal, vertical;
  };
  // The line the revolve turns about, at the axis's second value: in plane
  // kind 1 an axis of kind 5 or 6 is the line of constant first coordinate
  // (across the view), others the line of constant second coordinate.
  for (const Case& c :
       {Case{2, 3, false, true}, Case{2, 5, true, false}, Case{1, 3, false, false}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", axis kind " + std::to_string(c.axisKind));
    doc_->toolHandler->mode3D = c.mode;
    store_->viewBlock.axisKind = c.axisKind;
    DrawAll();
    // World first is the screen's v, world second its h.
    const int y = layout_->LayOutWorldToScreenPoint({at.second, 0}).v;
    const int x = layout_->LayOutWorldToScreenPoint({0, at.second}).h;
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
    int row = 0, column = 0;
    for (int h = 0; h < kWidth; ++h) row += !Same(Pixel(h, y), kWhite);
    for (int v = 0; v < kHeight; ++v) column += !Same(Pixel(x, v), kWhite);
    // Grey: every other pixel of the line is set.
    EXPECT_EQ(row >= kWidth / 2 - 2, c.horizontal) << row;
    EXPECT_EQ(column >= kHeight / 2 - 2, c.vertical) << column;
  }
}

TEST_F(DrawLists, AtRestTheWorldClipIsTheVisibleAreaGrown) {
  const tb::Rect small{10, 10, 20, 20};
  tb::ClipRect(&small);
  store_->DrawElementList(small);
  const RealRect clip = WorldClipRect();
  RealRect visible = layout_->LayOutScreenRectToWorld({0, 0, kHeight, kWidth});
  const double eight = layout_->LayOutScreenToWorldLength(8);
  GrowRealRect(visible, eight, eight);
  EXPECT_NEAR(clip.minFirst, visible.minFirst, 1e-9);
  EXPECT_NEAR(clip.maxSecond, visible.maxSecond, 1e-9);
  EXPECT_EQ(CurrentDrawingList(), nullptr);
}

}  // namespace

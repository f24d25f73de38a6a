// Selection handles on a headless screen: a handle is drawn only inside the
// drawing context's clip rectangle (its edges included), and an element
// without vertex handles shows the four corners of its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "context/drawing_context.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tests/tools/tools_test_support.h"

namespace {

class HandleDrawingTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Handles", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    tb::Rect all{0, 0, 280, 400};
    tb::EraseRect(&all);
  }
  void TearDown() override {
    ToolsTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
  }
  // The pixel at (h, v) of the window, as 0xRRGGBB.
  std::uint32_t PixelAt(int h, int v) {
    tb::PresentScreen();
    return host_->Screen().At(h, v + 20) & 0xFFFFFF;
  }

  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
};

TEST_F(HandleDrawingTest, HandlesAreDrawnOnlyInsideTheClipRectangle) {
  TVQuickDraw* context = NewVQuickDraw();
  context->SetClipRect(tb::Rect{10, 10, 100, 200});  // top, left, bottom, right
  struct Case {
    double x, y;
    bool drawn;
  };
  const Case cases[] = {
      {50, 50, true}, {200, 100, true},  // right and bottom edges count
      {10, 10, true}, {201, 50, false}, {50, 9, false}, {300, 50, false},
  };
  for (const Case& c : cases) {
    tb::Rect all{0, 0, 280, 400};
    tb::EraseRect(&all);
    DrawHandleIfInClip(c.x, c.y, *context);
    const int h = static_cast<int>(c.x), v = static_cast<int>(c.y);
    EXPECT_EQ(PixelAt(h, v) == 0, c.drawn) << c.x << "," << c.y;
    if (c.drawn) {
      EXPECT_EQ(PixelAt(h - 2, v + 2), 0u) << "a 5 by 5 square";
      EXPECT_EQ(PixelAt(h + 3, v), 0xFFFFFFu);
    }
  }
  context->Free();
}

TEST_F(HandleDrawingTest, ElementWithoutVertexHandlesShowsItsBoundsCorners) {
  TMainDocument& d = NewDocument();
  // A kind of the base tool (the leader arrow of kind 5 shows its vertices).
  TTool& tool = *d.toolHandler->ToolOfKind(6);
  tool.drawingContext->SetClipRect(tb::Rect{0, 0, 280, 400});
  const RealPair a = d.layout->LayOutScreenToWorldPoint({60, 80});
  const RealPair b = d.layout->LayOutScreenToWorldPoint({160, 240});
  tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(2));
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  ElementVertex(h, 1)->first = a.first;
  ElementVertex(h, 1)->second = a.second;
  ElementVertex(h, 2)->first = b.first;
  ElementVertex(h, 2)->second = b.second;
  tool.ComputeElementBounds(h);
  tool.SetSelected(h, 1);
  ASSERT_FALSE(tool.ShowsVertexHandles(h));
  tool.DrawHandles(h);
  // Corners (v, h): both vertices and the two other corners.
  for (auto [v, hh] :
       {std::pair{60, 80}, std::pair{160, 240}, std::pair{60, 240}, std::pair{160, 80}}) {
    EXPECT_EQ(PixelAt(hh, v), 0u) << v << "," << hh;
  }
  EXPECT_EQ(PixelAt(160, 110), 0xFFFFFFu) << "nothing between the corners";
  tool.DisposeElement(&h);
}

}  // namespace

// Set-up of the redraw tests: a 400 x 300 window port on a 32-bit offscreen
// world, a drawing view of that size, a line kind that draws its segment on
// the document's drawing context, and a scripted clock and Escape key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/draw_lists.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document_test_support.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "context/output_state.h"
#include "tests/common/recording_drawing_view.h"

namespace draw_test {

// Window and view share this size and the view's origin is {0, 0}, so a view coordinate is also a
// port pixel. Points and rectangles take the vertical value first, hence {kHeight, kWidth}.
inline constexpr int kWidth = 400;
inline constexpr int kHeight = 300;

// Gives the layout fixed answers: shown, unscrolled, with no super view. The setters do nothing,
// so a scroll or resize request cannot shift the pixels a test reads.
class TestView : public TLayOutView {
 public:
  // Balance of FocusView and RestoreFocus: 0 once every focus was given back, 1 if one is still
  // held.
  int focused = 0;
  tb::Point ViewSize() const override { return {kHeight, kWidth}; }
  Coord3 ReferencePoint() const override { return {}; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {kHeight, kWidth}; }
  bool IsShownOnScreen() const override { return true; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, kHeight, kWidth}; }
  void FocusView() override { ++focused; }
  void RestoreFocus() override { --focused; }
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
};

// Two-point elements drawn as one stroke of the context in the element's
// pen colour. It logs what it draws and how often it is asked whether an
// element meets a rectangle.
class LineTool : public TTool {
 public:
  // Handles in drawing order, logged before the checks in DrawElement, so an element that leaves
  // no pixels counts too. DrawAll adds to the log; a test clears it before counting afresh.
  std::vector<tb::Handle> drawn;
  mutable std::int32_t intersectQueries = 0;

  void DrawElement(tb::Handle element) override {
    drawn.push_back(element);
    const ElementRecord* e = ElementHeader(element);
    if (!e || e->pointCount < 2 || !layout || !drawingContext) return;
    const Point2DRecord* p = ElementVertex(element, 1);
    const Point2DRecord* q = ElementVertex(element, 2);
    // The screen pair holds the vertical value in first and the horizontal in second, while
    // DrawLine takes the horizontal first, so the two are swapped in the call.
    const RealPair a = layout->LayOutWorldToScreenPointF({p->first, p->second});
    const RealPair b = layout->LayOutWorldToScreenPointF({q->first, q->second});
    tb::RGBForeColor(&e->penColour);
    drawingContext->DrawLine(a.second, a.first, b.second, b.first);
    // Back to black, so the next drawing does not inherit this element's pen colour.
    tb::ForeColor(tb::blackColor);
  }
  bool IntersectsRect(tb::Handle element, const RealRect& rect) const override {
    ++intersectQueries;
    return TTool::IntersectsRect(element, rect);
  }
};

inline std::uint32_t gTicks = 0;
// Tick from which Escape counts as down. The highest value keeps it up for a whole test; 150
// presses it after 30 clock readings, as each adds five.
inline std::uint32_t gEscapeFrom = 0xFFFFFFFF;
// Every reading of the clock moves it on by five ticks.
inline std::uint32_t SteppingClock() {
  // Answers the time before the step: 0, then 5, then 10. Thirty ticks thus pass in six readings,
  // however fast the machine is.
  const std::uint32_t now = gTicks;
  gTicks += 5;
  return now;
}
// Asking for the key does not move the clock, so only clock readings bring the Escape nearer.
inline bool ScriptedEscape() { return gTicks >= gEscapeFrom; }

class DrawFixture : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    // The base comes first: NewDocument below needs the open resource file and the preferences it
    // sets.
    doc_test::DocumentTest::SetUp();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    // The script lives in globals that outlast a test, so it is reset before the sources are
    // installed.
    gTicks = 0;
    gEscapeFrom = 0xFFFFFFFF;
    oldTicks_ = SetTickSource(SteppingClock);
    oldEscape_ = SetEscapeKeySource(ScriptedEscape);
    // Starts a new event; an Escape stop left by an earlier test would otherwise suppress the
    // redraws of this one.
    NoteEventFetched();
    const tb::Rect r{0, 0, kHeight, kWidth};
    ASSERT_EQ(tb::NewGWorld(&window_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    // Saved before the switch, so that TearDown can leave the window's port before disposing of
    // it.
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(window_, nullptr);

    doc_ = &NewDocument();
    store_ = doc_->Space(1);
    layout_ = doc_->layout;
    layout_->view = &view_;
    documentView_.shows2D = true;
    // Feedback needs an active drawing view in the document; without one it draws nothing.
    doc_->documentViews[0] = &documentView_;
    line2D_ = MakeTool(false);
    line3D_ = MakeTool(true);
  }
  void TearDown() override {
    ReleaseRedrawBuffer();
    // Both views are members of the fixture, so they are unhooked before the base class frees the
    // document.
    doc_->documentViews[0] = nullptr;
    layout_->view = nullptr;
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(window_);
    // Frees the document while the line tools, which point into it, still exist; the tools go
    // next.
    doc_test::DocumentTest::TearDown();
    line2D_->Free();
    line3D_->Free();
    SetTickSource(oldTicks_);
    SetEscapeKeySource(oldEscape_);
    NoteEventFetched();
    DrawnElementsLog().clear();
    ResetOutputState();
  }

  // The tool borrows the document's layout, context and store and is not entered in its tool
  // handler, so TearDown has to free it.
  LineTool* MakeTool(bool is3D) {
    auto* tool = new LineTool();
    tool->is3DKind = is3D;
    // Both tools have the same kind; is3DKind alone tells them apart and selects the list in
    // AddLine.
    tool->kind = 5;
    tool->layout = layout_;
    tool->drawingContext = doc_->drawingContext;
    tool->layerHandler = store_;
    tool->toolHandler = doc_->toolHandler;
    return tool;
  }

  // The world point at the screen pixel (h, v).
  RealPair World(double h, double v) const {
    // Vertical first: World(50, 100) starts from {100, 50}, which is then converted in place.
    RealPair p{v, h};
    layout_->LayOutScreenToWorldF(p);
    return p;
  }

  // A line between two screen points, stored in the space (3D list for the
  // 3D kind) in the colour given.
  tb::Handle AddLine(LineTool& tool, double h1, double v1, double h2, double v2,
                     tb::RGBColor colour = {0, 0, 0}, bool select = false) {
    const RealPair a = World(h1, v1), b = World(h2, v2);
    tb::Handle h = doc_test::MakeLine(tool, a.first, a.second, b.first, b.second);
    // Set after MakeLine, which has already run InitElementStyle on the record.
    ElementHeader(h)->penColour = colour;
    store_->AddElement(h, select, tool.is3DKind, false);
    return h;
  }

  tb::RGBColor Pixel(int h, int v) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(window_->portPixMap);
    return tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(window_->portPixMap), h, v));
  }
  // Row by row, so pixel (h, v) is at v * kWidth + h: (200, 150) is entry 60200.
  std::vector<std::uint32_t> Pixels() const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(window_->portPixMap);
    std::vector<std::uint32_t> out;
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h)
        out.push_back(tb::ReadPixelValue(pm, tb::GetPixBaseAddr(window_->portPixMap), h, v));
    return out;
  }
  void FillWindow(const tb::RGBColor& colour) {
    const tb::Rect r{0, 0, kHeight, kWidth};
    // Opens the clip first, as a narrower one left by a test would keep part of the window from
    // being filled.
    tb::ClipRect(&r);
    tb::RGBForeColor(&colour);
    tb::PaintRect(&r);
    tb::ForeColor(tb::blackColor);
  }
  void DrawAll() {
    const tb::Rect r{0, 0, kHeight, kWidth};
    // Clip and redraw area are both the whole window; a clip left narrow would cut the drawing
    // short.
    tb::ClipRect(&r);
    store_->DrawElementList(r);
  }

  TMainDocument* doc_ = nullptr;
  TLayerHandler* store_ = nullptr;
  TLayOut* layout_ = nullptr;
  TestView view_;
  RecordingDrawingView documentView_;
  LineTool* line2D_ = nullptr;
  LineTool* line3D_ = nullptr;
  tb::GWorldPtr window_ = nullptr;

 private:
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  TickSource oldTicks_ = nullptr;
  KeyDownSource oldEscape_ = nullptr;
};

inline bool operator==(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace draw_test

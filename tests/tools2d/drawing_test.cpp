// Lines, polylines and rectangles drawn through the drawing context into an
// offscreen world; each test writes its picture as a PNG into the build
// folder (tools2d_*.png).
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "document/file_handler.h"
#include "document/vrel_command.h"
#include "platform/framework/file.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/circle_tools.h"
#include "tools2d/origin_tools.h"

namespace tools2d_test {
namespace {

class DrawingTest : public OffscreenDrawingTest<Tools2DTest> {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    OpenScene({{2, 4, 9, 10, 13, 14, 15, 16}, 3, 6, 10, false});
    ASSERT_NE(handler_->layout, nullptr);
  }
  void TearDown() override {
    CloseScene();
    Tools2DTest::TearDown();
  }
  Figure Pixels(std::initializer_list<std::pair<int, int>> points) const {
    Figure f;
    for (auto [v, h] : points) f.push_back(At(v, h));
    return f;
  }
};

TEST_F(DrawingTest, LinesAndPolylinesWithHeads) {
  // A line with an arrow at each end, and an open polyline with one at its
  // end, drawn 3 pixels wide.
  tb::Handle& line = MakePolyline({Pixels({{30, 20}, {30, 180}})}, &Line());
  ElementHeader(line)->pen = PenRecord{2, 1, 0, 1, 1};
  tb::Handle& poly = MakePolyline({Pixels({{80, 20}, {160, 60}, {80, 100}, {160, 180}})});
  ElementHeader(poly)->pen = PenRecord{1, 1, 0, 0, 2};
  // The log is the program's; earlier tests of the executable drew too.
  DrawnElementsLog().clear();
  Draw(line);
  Draw(poly);
  WritePng("tools2d_lines.png");
  EXPECT_TRUE(Marked(30, 100));   // the line's middle
  EXPECT_TRUE(Marked(31, 100));   // 3 pixels wide
  EXPECT_TRUE(Marked(120, 40));   // on the first polyline segment
  EXPECT_FALSE(Marked(60, 100));  // between them
  // The heads spread across the line at its ends.
  EXPECT_GT(MarkedIn(24, 20, 37, 30), MarkedIn(24, 90, 37, 100));
  EXPECT_GT(MarkedIn(24, 170, 37, 181), MarkedIn(24, 90, 37, 100));
  // Both elements went through the drawn-elements log too.
  EXPECT_EQ(DrawnElementsLog().size(), 2u);
}

TEST_F(DrawingTest, FilledPolylineWithAHoleLeavesTheHoleOpen) {
  tb::Handle& h = MakePolyline({Pixels({{20, 20}, {20, 180}, {180, 180}, {180, 20}, {20, 20}}),
                                Pixels({{70, 70}, {130, 70}, {130, 130}, {70, 130}, {70, 70}})});
  ElementHeader(h)->fillPattern = 2;  // grey
  ElementHeader(h)->fillColour = {0, 0, 0xFFFF};
  ElementHeader(h)->penColour = {0xFFFF, 0, 0};
  Draw(h);
  WritePng("tools2d_polyline_hole.png");
  EXPECT_GT(MarkedIn(30, 30, 60, 170), 100);  // the band is filled
  EXPECT_EQ(MarkedIn(75, 75, 125, 125), 0);   // the hole is open
  EXPECT_TRUE(Marked(70, 100));               // the hole's outline is stroked
  EXPECT_TRUE(Marked(20, 100));               // and the outer one
  // With the fills switched off only the outlines remain.
  const tb::Rect all{0, 0, kSize, kSize};
  tb::EraseRect(&all);
  qd_.fillsEnabled = false;
  Draw(h);
  EXPECT_EQ(MarkedIn(30, 30, 60, 170), 0);
  EXPECT_TRUE(Marked(70, 100));
}

TEST_F(DrawingTest, BothRectangleKinds) {
  // Corners (20, 20)-(80, 180), outline only; centre (140, 100) with corner
  // (180, 160), filled black.
  tb::Handle& r1 = MakeRectangle(Rect1(), At(80, 180), At(20, 20));
  tb::Handle& r2 = MakeRectangle(Rect2(), At(140, 100), At(180, 160));
  ElementHeader(r2)->fillPattern = 1;
  ElementHeader(r2)->fillColour = {0, 0x8000, 0};
  Draw(r1);
  Draw(r2);
  WritePng("tools2d_rectangles.png");
  EXPECT_TRUE(Marked(20, 100));
  EXPECT_TRUE(Marked(80, 100));
  EXPECT_TRUE(Marked(50, 20));
  EXPECT_TRUE(Marked(50, 180));
  EXPECT_EQ(MarkedIn(25, 25, 75, 175), 0);           // an outline only
  EXPECT_EQ(MarkedIn(105, 45, 175, 155), 70 * 110);  // the filled one, mirrored about its centre
  EXPECT_FALSE(Marked(140, 30));
}

bool NearMark(const std::function<bool(int, int)>& marked, int v, int h) {
  for (int dv = -1; dv <= 1; ++dv)
    for (int dh = -1; dh <= 1; ++dh)
      if (marked(v + dv, h + dh)) return true;
  return false;
}

TEST_F(DrawingTest, CirclesOfEveryKindFilledAndOpen) {
  // An open oval in the box (20, 20)-(80, 90); a filled oval about (50, 140)
  // through the corner (80, 180); a filled circle about (140, 50) of radius
  // 40; an open circle through three points about (140, 140), radius 30.
  auto make = [&](std::int16_t kind, Figure points, std::int16_t fill) {
    TTool& tool = *handler_->ToolOfKind(kind);
    tb::OwnedHandle h(tb::NewHandleClear(tool.ElementHandleSize(std::int16_t(points.size()))));
    tool.InitElementStyle(h.get());
    ElementHeader(h.get())->pointCount = std::int16_t(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      ElementVertex(h.get(), std::int32_t(i + 1))->first = points[i].v;
      ElementVertex(h.get(), std::int32_t(i + 1))->second = points[i].h;
    }
    tool.ComputeElementBounds(h.get());
    ElementHeader(h.get())->fillPattern = fill;
    ElementHeader(h.get())->fillColour = {0, 0x8000, 0};
    tb::Handle& owned = Own(h.release());
    Draw(owned);
  };
  make(13, Pixels({{20, 20}, {80, 90}}), 0);
  make(14, Pixels({{50, 140}, {80, 180}}), 2);
  make(15, Pixels({{140, 50}, {140, 90}}), 1);
  make(16, Pixels({{110, 140}, {170, 140}, {140, 170}}), 0);
  WritePng("tools2d_circles.png");
  auto marked = [this](int v, int h) { return Marked(v, h); };
  // Open ones: the curve, not the inside.
  for (auto [v, h] : {std::pair{20, 55}, {80, 55}, {50, 20}, {50, 90}}) {
    EXPECT_TRUE(NearMark(marked, v, h)) << v << "," << h;
  }
  EXPECT_EQ(MarkedIn(35, 35, 65, 75), 0);
  for (auto [v, h] : {std::pair{110, 140}, {170, 140}, {140, 110}, {140, 170}}) {
    EXPECT_TRUE(NearMark(marked, v, h)) << v << "," << h;
  }
  EXPECT_EQ(MarkedIn(125, 125, 155, 155), 0);
  // Filled ones: the inside, and nothing outside the curve.
  EXPECT_EQ(MarkedIn(120, 30, 160, 70), 40 * 40);
  EXPECT_FALSE(Marked(104, 14));  // the bounds' corner lies outside the circle
  EXPECT_GT(MarkedIn(40, 120, 60, 160), 0);
  EXPECT_FALSE(Marked(22, 102));
}

TEST_F(DrawingTest, CircleRubberBandsAtTheirLastStep) {
  std::uint8_t shown = 0, drawn = 0;
  auto band = [&](std::int16_t kind, std::int16_t count, tb::Point from, tb::Point to) {
    drawn = 0;
    handler_->ToolOfKind(kind)->DrawFeedbackSegment(from, to, count, shown, drawn, 2);
    EXPECT_EQ(drawn, 1) << kind;
  };
  band(13, 1, {20, 20}, {80, 90});
  band(14, 1, {50, 140}, {80, 180});
  band(15, 1, {140, 50}, {140, 90});
  // Three points: the first clicked point, then the band from the second to
  // the mouse; all three lie on the circle about (140, 140) of radius 30.
  const ToolPoint clicked[2] = {At(110, 140), At(170, 140)};
  const tb::Handle points = tb::NewHandleClear(3 * sizeof(ToolPoint));
  std::memcpy(tb::Deref(points), clicked, sizeof clicked);
  {
    ToolPointsLoan loan(*handler_->ToolOfKind(16), 2, points);
    gArcOrientation = 0;
    band(16, 2, {170, 140}, {140, 170});
    EXPECT_NE(gArcOrientation, 0);
  }
  tb::DisposeHandle(points);
  WritePng("tools2d_circle_bands.png");
  auto marked = [this](int v, int h) { return Marked(v, h); };
  const std::pair<int, int> onBands[] = {
      {20, 55},  {80, 55},  {50, 20},  {50, 90},  {20, 140},  {80, 140},  {50, 100},  {50, 180},
      {100, 50}, {180, 50}, {140, 10}, {140, 90}, {110, 140}, {170, 140}, {140, 110}, {140, 170}};
  for (auto [v, h] : onBands) EXPECT_TRUE(NearMark(marked, v, h)) << v << "," << h;
  EXPECT_EQ(MarkedIn(35, 35, 65, 75), 0);
  EXPECT_EQ(MarkedIn(120, 30, 160, 70), 0);
  EXPECT_EQ(MarkedIn(125, 125, 155, 155), 0);
  EXPECT_TRUE(Marked(50, 138) || Marked(50, 142));  // the centre cross of kind 14
}

TEST_F(DrawingTest, PageAndOriginMarkersFollowTheMouse) {
  // The page, 60 by 100 pixels, is shown centred on the mouse at (100, 100);
  // the origin tool shows its pick cross there.
  TLayerHandler& store = *handler_->layerHandler;
  const ToolPoint a = At(0, 0), b = At(60, 100);
  store.pageRect = {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  store.pageFeedback = false;
  std::uint8_t shown = 0, drawn = 0;
  handler_->FindToolById(10002)->DrawFeedbackSegment({0, 0}, {100, 100}, 0, shown, drawn, 2);
  EXPECT_EQ(drawn, 1);
  EXPECT_TRUE(store.pageFeedback);
  drawn = 0;
  handler_->FindToolById(3500)->DrawFeedbackSegment({0, 0}, {100, 100}, 0, shown, drawn, 2);
  EXPECT_EQ(drawn, 1);
  WritePng("tools2d_page_and_origin_markers.png");
  auto marked = [this](int v, int h) { return Marked(v, h); };
  for (auto [v, h] : {std::pair{70, 80}, {130, 120}, {100, 50}, {100, 150}}) {
    EXPECT_TRUE(NearMark(marked, v, h)) << v << "," << h;
  }
  EXPECT_TRUE(Marked(100, 104));             // the cross
  EXPECT_EQ(MarkedIn(75, 55, 92, 145), 0);   // inside the frame, off the cross
  EXPECT_EQ(MarkedIn(140, 0, 200, 200), 0);  // nothing below it
  // The page itself has not moved.
  EXPECT_EQ(store.pageRect.minFirst, std::min(a.v, b.v));
}

TEST_F(DrawingTest, PiecesOfACutAreSoundPolylinesThatDrawSaveAndReopenEqual) {
  // A filled rectangle and an open polyline cut by a vertical line through
  // pixel column 100: each is split into pieces on both sides of the line.
  TLayerHandler& space = *doc_->Space(1);
  tb::Handle rect = MakeRectangle(Rect1(), At(20, 20), At(180, 180));
  owned_.pop_back();
  ElementHeader(rect)->fillPattern = 1;
  space.AddElement(rect, true, false, false);
  const Figure zigzag = Pixels({{40, 40}, {100, 160}, {160, 40}});
  tb::Handle open = NewPolylineElement(Polyline(), zigzag.data(), std::int16_t(zigzag.size()));
  space.AddElement(open, true, false, false);
  const Figure cut = Pixels({{0, 100}, {199, 100}});
  space.AddElement(NewPolylineElement(Polyline(), cut.data(), 2), true, false, false);
  TLayerG& list = *space.list2D;
  const std::int32_t before = list.ElementCount();

  auto* command = new TVrelCommand();
  command->InitForDocument(0, *doc_);
  command->CutSelectionByLine();
  command->Free();

  // Two halves of the rectangle, three pieces of the zigzag.
  std::vector<tb::Handle> pieces;
  for (std::int32_t i = before; i < list.ElementCount(); ++i)
    if (tb::Handle h = list.ElementAt(i)) pieces.push_back(h);
  ASSERT_EQ(pieces.size(), 5u);
  for (tb::Handle h : pieces) {
    const std::vector<ToolPoint> v = Vertices(h);
    SCOPED_TRACE(v.size());
    EXPECT_EQ(ToolOfElement(h), &Polyline());
    EXPECT_TRUE(Polyline().IsValidElement(h));
    const std::vector<FigureEntry> figures = Figures(h);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].first, 1);
    EXPECT_EQ(figures[0].last, ElementHeader(h)->pointCount);
    // Each piece lies on one side of the line and draws there.
    const tb::Rect all{0, 0, kSize, kSize};
    tb::EraseRect(&all);
    Draw(h);
    const int left = MarkedIn(0, 0, kSize, 99), right = MarkedIn(0, 102, kSize, kSize);
    EXPECT_TRUE((left > 0) != (right > 0)) << left << " " << right;
  }
  // The halves of the closed rectangle are closed and run counter-clockwise.
  for (std::size_t i : {0u, 1u}) {
    const std::vector<ToolPoint> v = Vertices(pieces[i]);
    EXPECT_EQ(v.front(), v.back());
    double twiceArea = 0;
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
      twiceArea += v[k].v * v[k + 1].h - v[k + 1].v * v[k].h;
    EXPECT_GT(twiceArea, 0) << i;
  }

  const std::string path = std::string(ORB_BUILD_DIR) + "/tools2d_cut_pieces.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  TMainDocument& reopened = NewDocument();
  reopened.GetFile()->Specify(path);
  reopened.ReadFromFile(false);
  std::vector<tb::Handle> back;
  TLayerG& backList = *reopened.Space(1)->list2D;
  for (std::int32_t i = 0; i < backList.ElementCount(); ++i)
    if (tb::Handle h = backList.ElementAt(i)) back.push_back(h);
  ASSERT_EQ(back.size(), pieces.size() + 1);  // the cutting line stays
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = pieces[i], b = back[i + 1];
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_TRUE(ToolOfElement(b)->IsValidElement(b));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tools2d_test

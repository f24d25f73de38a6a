// Lines, polylines and rectangles drawn through the drawing context into an
// offscreen world; each test writes its picture as a PNG into the build
// folder (tools2d_*.png).
#include <cstring>
#include <filesystem>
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
#include "tests/tools2d/tools2d_test_support.h"

namespace tools2d_test {
namespace {

template <class Entry>
class Table : public TAttributeTableAccess {
 public:
  std::vector<Entry> entries;
  std::int16_t CountEntries() override { return static_cast<std::int16_t>(entries.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    if (index < 1 || index > CountEntries()) index = 1;
    *static_cast<Entry*>(buffer) = entries[static_cast<std::size_t>(index - 1)];
  }
};

class DrawingTest : public Tools2DTest {
 protected:
  static constexpr int kSize = 200;

  void SetUp() override {
    Tools2DTest::SetUp();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    const tb::Rect r{0, 0, kSize, kSize};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    tb::EraseRect(&r);
    weights_.entries = {{1}, {3}};
    types_.entries = {LineTypeEntry{}};
    for (std::int16_t kind = 1; kind <= 8; ++kind) heads_.entries.push_back({kind, 0, 0, 6, 10});
    black_ = tb::NewPixPat();
    tb::PenPatFromPattern(black_, &tb::kBlackPat);
    gray_ = tb::NewPixPat();
    tb::PenPatFromPattern(gray_, &tb::kGrayPat);
    patterns_.entries = {{black_}, {gray_}};
    qd_.SetAttributeHandlers(&patterns_, &hatches_, &heads_, &types_, &weights_);
    qd_.SetClipRect({0, 0, kSize, kSize});
    qd_.ResetPen();
    for (std::int16_t kind : {2, 4, 9, 10}) {
      TTool* t = handler_->ToolOfKind(kind);
      saved_.push_back({t, t->drawingContext});
      t->drawingContext = &qd_;
    }
    ASSERT_NE(handler_->layout, nullptr);
  }
  void TearDown() override {
    for (auto [tool, context] : saved_) tool->drawingContext = context;
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    tb::DisposePixPat(black_);
    tb::DisposePixPat(gray_);
    ResetOutputState();
    Tools2DTest::TearDown();
  }

  // The world point drawn at the pixel (v, h).
  ToolPoint At(int v, int h) const {
    const RealPair w = handler_->layout->LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {w.first, w.second};
  }
  Figure Pixels(std::initializer_list<std::pair<int, int>> points) const {
    Figure f;
    for (auto [v, h] : points) f.push_back(At(v, h));
    return f;
  }
  void Draw(tb::Handle h) { ToolOfElement(h)->DrawElement(h); }
  bool Marked(int v, int h) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
    return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
  }
  int MarkedIn(int top, int left, int bottom, int right) const {
    int n = 0;
    for (int v = top; v < bottom; ++v)
      for (int h = left; h < right; ++h) n += Marked(v, h) ? 1 : 0;
    return n;
  }
  void WritePng(const std::string& name) const {
    EXPECT_EQ(tb::WritePixMapPNG(world_->portPixMap, std::string(ORB_BUILD_DIR) + "/" + name), 0);
  }

  TVQuickDraw qd_;
  Table<LineWeightEntry> weights_;
  Table<LineTypeEntry> types_;
  Table<LineHeadEntry> heads_;
  Table<FillPatternEntry> patterns_;
  Table<HatchEntry> hatches_;
  tb::PixPatHandle black_, gray_;
  tb::GWorldPtr world_ = nullptr;
  std::vector<std::pair<TTool*, TVQuickDraw*>> saved_;

 private:
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(DrawingTest, LinesAndPolylinesWithHeads) {
  // A line with an arrow at each end, and an open polyline with one at its
  // end, drawn 3 pixels wide.
  tb::Handle& line = MakePolyline({Pixels({{30, 20}, {30, 180}})}, &Line());
  ElementHeader(line)->pen = PenRecord{2, 1, 0, 1, 1};
  tb::Handle& poly = MakePolyline({Pixels({{80, 20}, {160, 60}, {80, 100}, {160, 180}})});
  ElementHeader(poly)->pen = PenRecord{1, 1, 0, 0, 2};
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

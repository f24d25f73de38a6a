// Line heads made into elements: each shape at a path's end, its kind,
// points, fill and colour, the drawing scale, and the cases that make none.
#include <cmath>
#include <vector>

#include "context/attribute_entries.h"
#include "context/drawing_context.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "tests/tools/tools_test_support.h"
#include "tools/line_head_elements.h"

namespace tools_test {
namespace {

class HeadTable : public TAttributeTableAccess {
 public:
  std::vector<LineHeadEntry> entries;
  std::int16_t CountEntries() override { return static_cast<std::int16_t>(entries.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    if (index < 1 || index > CountEntries()) index = 1;
    *static_cast<LineHeadEntry*>(buffer) = entries[static_cast<std::size_t>(index - 1)];
  }
};

class LineHeadTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    doc_ = &NewDocument();
    handler_ = doc_->toolHandler;
    // Head i has shape code i, width value 1 and length value 2; head 9 an
    // unknown shape code.
    for (std::int16_t code = 1; code <= 9; ++code) heads_.entries.push_back({code, 0, 0, 1, 2});
    qd_.SetAttributeHandlers(nullptr, nullptr, &heads_, nullptr, nullptr);
    saved_ = handler_->drawingContext;
    handler_->drawingContext = &qd_;
    doc_->layout->drawingScale = 1;
  }
  void TearDown() override {
    handler_->drawingContext = saved_;
    for (tb::Handle& h : made_) {
      if (h) ToolOfElement(h)->DisposeElement(&h);
    }
    ToolsTest::TearDown();
  }
  tb::Handle Make(std::int16_t index, const double e[2], const double d[2]) {
    tb::Handle h = CreateLineHeadElements(*handler_, index, e, d, kColour);
    made_.push_back(h);
    return h;
  }
  static std::vector<ToolPoint> Points(tb::Handle h) {
    std::vector<ToolPoint> out;
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i)
      out.push_back({ElementVertex(h, i)->first, ElementVertex(h, i)->second});
    return out;
  }

  static constexpr tb::RGBColor kColour{0x1000, 0x2000, 0x3000};
  TMainDocument* doc_ = nullptr;
  TToolHandler* handler_ = nullptr;
  TVQuickDraw qd_;
  HeadTable heads_;
  TVQuickDraw* saved_ = nullptr;
  std::vector<tb::Handle> made_;
};

TEST_F(LineHeadTest, EachShapeAtTheEndOfAPathAlongTheHeightAxis) {
  // E = (0, 0), D = (0, 10): u = (0, 1), w = (1, 0), L = (0, 2), W = (1, 0).
  struct Case {
    const char* what;
    std::int16_t code;
    std::int16_t kind;
    std::vector<ToolPoint> points;
    std::int16_t fill;
  };
  const Case cases[] = {
      {"solid arrow", 1, 2, {{0, 0}, {1, 4}, {-1, 4}, {0, 0}}, 1},
      {"outline arrow", 2, 2, {{0, 0}, {1, 4}, {-1, 4}, {0, 0}}, 0},
      {"solid disc", 3, 15, {{0, 0}, {1, 2}}, 1},
      {"outline disc", 4, 15, {{0, 0}, {1, 2}}, 0},
      {"solid square", 5, 2, {{1, 2}, {1, -2}, {-1, -2}, {-1, 2}, {1, 2}}, 1},
      {"outline square", 6, 2, {{1, 2}, {1, -2}, {-1, -2}, {-1, 2}, {1, 2}}, 0},
      {"open arrow", 7, 2, {{1, 4}, {0, 0}, {-1, 4}}, 0},
      {"slash", 8, 2, {{1, 2}, {-1, -2}}, 0},
  };
  const double e[2] = {0, 0}, d[2] = {0, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle h = Make(c.code, e, d);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h)->kind, c.kind);
    std::vector<ToolPoint> p = Points(h);
    if (c.kind == 15) p.resize(2);  // centre and the point the circle passes through
    EXPECT_EQ(p, c.points);
    const ElementRecord& r = *ElementHeader(h);
    EXPECT_EQ(r.fillPattern, c.fill);
    const PenRecord pen = r.pen;
    EXPECT_EQ(pen.lineWeight, 1);
    EXPECT_EQ(pen.lineType, 1);
    EXPECT_EQ(pen.lineAlignment, 0);
    EXPECT_EQ(pen.startHead, 0);
    EXPECT_EQ(pen.endHead, 0);
    EXPECT_EQ(r.penColour.green, kColour.green);
    EXPECT_EQ(r.fillColour.blue, kColour.blue);
    // Every shape is placed on E: its bounds hold it.
    const RealRect b = ElementBounds(r);
    EXPECT_LE(b.minFirst, 0);
    EXPECT_GE(b.maxFirst, 0);
    EXPECT_LE(b.minSecond, 0);
    EXPECT_GE(b.maxSecond, 0);
  }
}

TEST_F(LineHeadTest, DirectionAndDrawingScaleShapeTheHead) {
  // Along the first axis the head turns with the path; the drawing scale
  // multiplies both sizes.
  doc_->layout->drawingScale = 0.5;
  const double e[2] = {10, 5}, d[2] = {0, 5};  // u = (−1, 0), w = (0, 1)
  tb::Handle h = Make(1, e, d);
  ASSERT_TRUE(h);
  EXPECT_EQ(Points(h), (std::vector<ToolPoint>{{10, 5}, {8, 5.5}, {8, 4.5}, {10, 5}}));
}

TEST_F(LineHeadTest, NoHeadForUnknownShapesOrWithoutDirection) {
  const double e[2] = {0, 0}, d[2] = {0, 10};
  EXPECT_FALSE(Make(9, e, d));
  for (std::int16_t code = 1; code <= 8; ++code) EXPECT_FALSE(Make(code, e, e)) << code;
  handler_->drawingContext = nullptr;
  EXPECT_FALSE(Make(1, e, d));
}

}  // namespace
}  // namespace tools_test

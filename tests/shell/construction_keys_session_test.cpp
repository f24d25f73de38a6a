// The construction keys in the running program, on the headless host: while
// the line tool draws, T over a circle makes the tangent construction
// current, N over a line the perpendicular one; a click hands the
// constraint back to the line tool, whose next point lies on it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kConstructionGridSnap = 5390;

class ConstructionKeysSessionTest : public DrawingSessionTest {
 public:
  tb::Handle Last() {
    TLayerG& list = *Front()->currentSpace->list2D;
    for (std::int32_t i = list.ElementCount() - 1; i >= 0; --i)
      if (list.ElementAt(i)) return list.ElementAt(i);
    return tb::kNoHandle;
  }
  RealPair Vertex(tb::Handle h, std::int16_t i) {
    const Point2DRecord* v = ElementVertex(h, i);
    return {v->first, v->second};
  }
  void Move(const tb::Point& p) {
    host_->MouseMove(p.h, p.v);
    Settle();
  }
  std::int16_t CurrentCommand() {
    const TTool* t = Front()->toolHandler->CurrentTool();
    return t ? t->commandNumber : 0;
  }
};

// The distance from c to the line through a and b.
double DistanceFromLine(const RealPair& c, const RealPair& a, const RealPair& b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  return std::abs(dx * (c.second - a.second) - dy * (c.first - a.first)) / std::hypot(dx, dy);
}

// A line from a point beside a circle, T pressed over the circle before its
// end is clicked: the line touches the circle. A second line from a point
// beside a drawn line, N pressed over that line: it stands square on it.
// With no point clicked yet, T over the circle makes the tangent
// construction current and N over the line the perpendicular one; their
// click gives the line tool back.
TEST_F(ConstructionKeysSessionTest, TangentAndPerpendicularKeysConstrainTheNextPoint) {
  NewDrawing();
  if (Front()->layout->snapToGrid != 0) ChooseFromMenu(kConstructionGridSnap);
  Draw(host::kVK_K, At(-100, -100), At(100, 100));
  const tb::Handle circle = Last();
  const ElementRecord& box = *ElementHeader(circle);
  const RealPair centre{(box.minV + box.maxV) / 2, (box.minH + box.maxH) / 2};
  const double radius = (box.maxV - box.minV) / 2;

  // Tangent from the line's first point.
  Key(host::kVK_L, kCtrl);
  Click(At(0, -300));
  Move(At(-100, 0));
  Key(host::kVK_T);
  EXPECT_EQ(CurrentCommand(), 1850);
  Click(At(-100, 60));
  Key(host::kVK_Return);
  const tb::Handle tangent = Last();
  ASSERT_NE(tangent, circle);
  EXPECT_NEAR(DistanceFromLine(centre, Vertex(tangent, 1), Vertex(tangent, 2)), radius,
              radius * 1e-3)
      << "the line touches the circle";

  // Perpendicular from the line's first point.
  Key(host::kVK_L, kCtrl);
  Click(At(200, -300));
  Click(At(200, 300));
  Key(host::kVK_Return);
  const tb::Handle base = Last();
  Key(host::kVK_L, kCtrl);
  Click(At(120, -150));
  Move(At(200, 40));
  Key(host::kVK_N);
  Click(At(150, 40));
  Key(host::kVK_Return);
  const tb::Handle square = Last();
  ASSERT_NE(square, base);
  const RealPair a = Vertex(base, 1), b = Vertex(base, 2);
  const RealPair p = Vertex(square, 1), q = Vertex(square, 2);
  const double dot = (b.first - a.first) * (q.first - p.first) +
                     (b.second - a.second) * (q.second - p.second);
  EXPECT_NEAR(dot / (std::hypot(b.first - a.first, b.second - a.second) *
                     std::hypot(q.first - p.first, q.second - p.second)),
              0, 1e-6)
      << "the second line stands square on the first";

  // Before the first point: the construction tools, each for one click.
  const std::int32_t count = ElementCount();
  for (const auto& [key, over, construction] :
       {std::tuple{host::kVK_T, At(-100, 0), kTangentConstraintTool},
        std::tuple{host::kVK_N, At(200, 40), kPerpendicularConstraintTool}}) {
    SCOPED_TRACE(construction);
    Key(host::kVK_L, kCtrl);
    Move(over);
    Key(key);
    EXPECT_EQ(CurrentCommand(), construction);
    Click(At(-200, -200));
    EXPECT_EQ(CurrentCommand(), 1850) << "the line tool again";
    EXPECT_EQ(ElementCount(), count) << "no element";
  }
  EXPECT_TRUE(alerts_.empty());
}

// While Circle by Three Points draws, T over a first circle takes it as the
// reference (the perpendicular construction), T over a second circle
// switches to the circle tangent to both, and a click makes that circle
// through the clicked point.
TEST_F(ConstructionKeysSessionTest, TheTangentKeyOverTwoCirclesMakesACircleTouchingBoth) {
  NewDrawing();
  if (Front()->layout->snapToGrid != 0) ChooseFromMenu(kConstructionGridSnap);
  Draw(host::kVK_K, At(-60, -260), At(60, -140));
  const tb::Handle left = Last();
  Draw(host::kVK_K, At(-60, 140), At(60, 260));
  const tb::Handle right = Last();
  ChooseFromMenu(MenuItemCommand(5, "Circle by Three Points"));
  Move(At(0, -140));
  Key(host::kVK_T);
  EXPECT_EQ(CurrentCommand(), kPerpendicularConstraintTool) << "the first circle";
  Move(At(0, 140));
  Key(host::kVK_T);
  EXPECT_EQ(CurrentCommand(), kCircleTangentToTwoCirclesTool) << "the second circle";
  Click(At(-150, 0));
  EXPECT_EQ(ElementCount(), 3);
  const tb::Handle made = Last();
  ASSERT_NE(made, right);
  auto circle = [](tb::Handle h) {
    const ElementRecord& e = *ElementHeader(h);
    return std::tuple{(e.minV + e.maxV) / 2, (e.minH + e.maxH) / 2, (e.maxH - e.minH) / 2};
  };
  const auto [v, h, r] = circle(made);
  for (const tb::Handle other : {left, right}) {
    const auto [ov, oh, orad] = circle(other);
    const double d = std::hypot(v - ov, h - oh);
    EXPECT_TRUE(std::abs(d - (r + orad)) < r * 1e-3 || std::abs(d - std::abs(r - orad)) < r * 1e-3)
        << "touches the circle: centres " << d << " apart, radii " << r << " and " << orad;
  }
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace

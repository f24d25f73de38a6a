// Leader arrows: building from two points (also coinciding ones), the
// record's validity, the settings edits, the heads a fresh tool gives, and
// its stored settings without a style list.
#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"

namespace dimensions_test {
namespace {

class LeaderTest : public DimensionTest {
 protected:
  TArrowTool& Leader() { return *dynamic_cast<TArrowTool*>(handler_->ToolOfKind(5)); }
  tb::Handle& Make(RealPair a, RealPair b) {
    const ToolPoint points[2] = {{a.first, a.second}, {b.first, b.second}};
    return Own(PerformToolWithPoints(Leader(), 2, points));
  }
};

TEST_F(LeaderTest, TwoPointsMakeALeaderWithAnArrowAtTheFirst) {
  TArrowTool& tool = Leader();
  EXPECT_FALSE(tool.IsDimension());
  EXPECT_EQ(tool.capacity, 2);
  EXPECT_EQ(tool.handleStyle, 3);
  EXPECT_EQ(tool.styleList, nullptr);
  for (bool same : {false, true}) {
    SCOPED_TRACE(same);
    tb::Handle& h = Make(P(1, 2), same ? P(1, 2) : P(3, 4));
    ASSERT_TRUE(h);
    EXPECT_EQ(tb::GetHandleSize(h), 146);
    EXPECT_TRUE(tool.IsValidElement(h));
    EXPECT_EQ(ElementHeader(h)->pointCount, 2);
    EXPECT_EQ(ElementHeader(h)->pen.startHead, 1);
    EXPECT_EQ(ElementHeader(h)->pen.endHead, 0);
    EXPECT_EQ(ElementHeader(h)->fillPattern, 0);
    EXPECT_EQ(ElementVertex(h, 1)->flag, 0);
    EXPECT_EQ(ElementVertex(h, 2)->flag, 0);
    EXPECT_EQ(ElementVertex(h, 2)->first, same ? 1 : 3);
    // Drawing a leader of no length draws nothing and fails nothing.
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
    Draw(h);
  }
}

TEST_F(LeaderTest, RecordsOfAnotherSizeOrCountAreNotValid) {
  TArrowTool& tool = Leader();
  tb::Handle& h = Make(P(0, 0), P(1, 1));
  ElementHeader(h)->pointCount = 3;
  EXPECT_FALSE(tool.IsValidElement(h));
  ElementHeader(h)->pointCount = 2;
  tb::SetHandleSize(h, 147);
  EXPECT_FALSE(tool.IsValidElement(h));
  tb::SetHandleSize(h, 146);
  EXPECT_TRUE(tool.IsValidElement(h));
}

TEST_F(LeaderTest, SettingsEditsTakeTheHeadsAndUnitsChangeNothing) {
  TArrowTool& tool = Leader();
  tb::Handle& h = Make(P(0, 0), P(1, 1));
  tool.ComputeElementBounds(h);
  const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + 146);
  tool.settings.startHead = 4;
  tool.settings.endHead = 5;
  TransformRecord record;
  record.code = 35;
  EXPECT_FALSE(tool.ApplyTransform(&h, record, nullptr, nullptr));
  EXPECT_EQ(std::memcmp(tb::Deref(h), before.data(), 146), 0);
  record.code = 17;
  int called = 0;
  EXPECT_FALSE(tool.ApplyTransform(
      &h, record, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &called));
  EXPECT_EQ(called, 1);
  EXPECT_EQ(ElementHeader(h)->pen.startHead, 4);
  EXPECT_EQ(ElementHeader(h)->pen.endHead, 5);
  // Other kinds' conversions are refused.
  record.code = -12;
  EXPECT_FALSE(tool.ApplyTransform(&h, record, nullptr, nullptr));
}

TEST_F(LeaderTest, StoredSettingsCarryNoStyleListAndAStoredListIsDropped) {
  TArrowTool& tool = Leader();
  tool.settings.endHead = 6;
  const tools_test::Bytes b =
      tools_test::Capture([&](std::int16_t f) { tool.WriteToolSettings(f); });
  ASSERT_EQ(b.size(), 12u + 138 + 2);
  EXPECT_EQ(b[150], 0);

  // A record that carries a list (as a chained tool writes it), then one
  // more byte: the leader reads the list, keeps none and stops after it.
  TMultiDimTool& chained = Chained();
  chained.settings.startHead = 2;
  tools_test::Bytes withList =
      tools_test::Capture([&](std::int16_t f) { chained.WriteToolSettings(f); });
  withList.push_back(0x5A);
  TMainDocument& other = NewDocument();
  auto& back = *dynamic_cast<TArrowTool*>(other.toolHandler->ToolOfKind(5));
  EXPECT_EQ(tools_test::Replay(withList, [&](std::int16_t f) { back.ReadToolSettings(f); }),
            std::int32_t(withList.size() - 1));
  EXPECT_EQ(back.styleList, nullptr);
  EXPECT_EQ(back.settings.startHead, 2);
}

}  // namespace
}  // namespace dimensions_test

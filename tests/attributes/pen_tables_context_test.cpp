// The drawing context keeps the pen a line-weight or line-type entry gave
// while the table stays unchanged: every way the document's pen tables
// change reaches the next element the context draws.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/pen_tables.h"
#include "attributes_fixture.h"
#include "context/drawing_context.h"

namespace attrtest {
namespace {

class PenTablesInTheContext : public AttributesTest {
 protected:
  // The context reads the drawing's heads, line types and weights at 10,000
  // pixels to the metre: the built-in weight 5 (0.5 mm) is 5 pixels, line
  // type 2 (5 mm on, 2 mm off) 50 on and 20 off.
  static void Bind(TVQuickDraw& qd, TAttributeTables& tables) {
    qd.SetAttributeHandlers(nullptr, nullptr, &tables.LineHeads(), &tables.LineTypes(),
                            &tables.LineWeights());
    qd.SetPixelScale(0.0001, 0.0001, 1, 1);
  }
  static std::int16_t WidthOf(TVQuickDraw& qd, std::int16_t weight) {
    qd.ApplyPenRecord(PenRecord{weight, 1, 0, 0, 0});
    return qd.penWidth;
  }
};

TEST_F(PenTablesInTheContext, AChangedWeightTableGivesTheNewWidthAfterAKeptOne) {
  const auto userWeight = [](float metres) {
    return [metres](TAttributeTables& t) { t.LineWeights().AddEntry(&metres); };
  };
  struct Case {
    const char* what;
    std::function<void(TAttributeTables&)> before;
    std::int16_t weight;
    int widthBefore;
    std::function<void(TAttributeTables&)> change;
    int widthAfter;
  };
  const Case cases[] = {
      {"a built-in entry set in place", nullptr, 5, 5,
       [](TAttributeTables& t) {
         const float w = 0.001f;
         t.LineWeights().SetEntry(5, &w);
       },
       10},
      {"the user entries removed and another added at the same index", userWeight(0.002f), 9, 20,
       [](TAttributeTables& t) {
         t.LineWeights().RemoveUserEntries();
         const float w = 0.003f;
         t.LineWeights().AddEntry(&w);
       },
       30},
      {"the tables read from another drawing", userWeight(0.002f), 9, 20,
       [](TAttributeTables& t) {
         TAttributeTables other(nullptr);
         const float w = 0.004f;
         other.LineWeights().AddEntry(&w);
         const std::vector<std::uint8_t> block =
             WriteToMemory([&] { other.WriteAttributeTables(nullptr); });
         EXPECT_TRUE(ReadFromMemory(block, [&] { return t.ReadAttributeTables(nullptr); }));
       },
       40},
  };
  for (const Case& c : cases) {
    TAttributeTables tables(nullptr);
    TVQuickDraw qd;
    Bind(qd, tables);
    if (c.before) c.before(tables);
    // Applied twice: the second element takes the kept pen.
    EXPECT_EQ(WidthOf(qd, c.weight), c.widthBefore) << c.what;
    EXPECT_EQ(WidthOf(qd, c.weight), c.widthBefore) << c.what;
    c.change(tables);
    EXPECT_EQ(WidthOf(qd, c.weight), c.widthAfter) << c.what;
  }
}

TEST_F(PenTablesInTheContext, AChangedLineTypeGivesTheNewDashes) {
  TAttributeTables tables(nullptr);
  TVQuickDraw qd;
  Bind(qd, tables);
  qd.ApplyPenRecord(PenRecord{1, 2, 0, 0, 0});
  ASSERT_EQ(qd.dashCount, 2);
  EXPECT_FLOAT_EQ(qd.dashLengths[0], 50);
  EXPECT_FLOAT_EQ(qd.dashLengths[1], 20);
  LineTypeEntry fine{};
  fine.count = 4;
  fine.lengths[0] = fine.lengths[1] = fine.lengths[2] = fine.lengths[3] = 0.001f;
  tables.LineTypes().SetEntry(2, &fine);
  qd.ApplyPenRecord(PenRecord{1, 2, 0, 0, 0});
  EXPECT_EQ(qd.dashCount, 4);
  EXPECT_FLOAT_EQ(qd.dashLengths[0], 10);
  EXPECT_FLOAT_EQ(qd.dashLengths[3], 10);
}

TEST_F(PenTablesInTheContext, EachTableNumbersItsOwnChanges) {
  TAttributeTables tables(nullptr);
  TLineWeightsHandler& weights = tables.LineWeights();
  TLineTypesHandler& types = tables.LineTypes();
  const std::uint64_t first = weights.EntriesGeneration();
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, types.EntriesGeneration());
  // Reading changes nothing.
  float w = 0;
  weights.GetEntry(3, &w);
  (void)weights.CountEntries();
  EXPECT_EQ(weights.EntriesGeneration(), first);
  weights.SetEntry(3, &w);
  EXPECT_NE(weights.EntriesGeneration(), first);
  // A second drawing's table never shares a number with the first's.
  TAttributeTables other(nullptr);
  EXPECT_NE(other.LineWeights().EntriesGeneration(), weights.EntriesGeneration());
  EXPECT_NE(other.LineWeights().EntriesGeneration(), first);
}

}  // namespace
}  // namespace attrtest

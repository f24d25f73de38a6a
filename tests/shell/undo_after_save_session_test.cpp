// Undo after a save, in the running program on the headless host: saving
// closes up the places deleted elements left in the drawing's lists, and
// Undo of the deletion still brings back exactly what was deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "document/element_record.h"
#include "tests/shell/drawing_session.h"

namespace {

using namespace shell_test;

// The bounds of the 2D elements, left to right.
std::vector<std::array<double, 4>> BoundsOfElements(TLayerG& list) {
  std::vector<std::array<double, 4>> out;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const ElementRecord* e = ElementHeader(list.ElementAt(i));
    if (e) out.push_back({e->minH, e->minV, e->maxH, e->maxV});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Three rectangles side by side; the middle one is deleted, the drawing
// saved with Ctrl+S, and Ctrl+Z brings the middle one back beside the
// other two, whatever the save wrote.
TEST_F(DrawingSessionTest, UndoAfterSavingBringsBackTheDeletedElementAndKeepsTheOthers) {
  struct Case {
    const char* label;
    std::int16_t saveScope;  // 3: only the shown elements are written
  };
  const Case cases[] = {{"whole drawing", 0}, {"shown elements only", 3}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (round == 0) {
      NewDrawing();
    } else {
      // The same window again, emptied with Select All and Delete.
      Key(host::kVK_1, kCtrl);
      Key(host::kVK_A, kCtrl);
      Key(host::kVK_ForwardDelete);
      ASSERT_EQ(ElementCount(), 0);
    }
    Draw(host::kVK_R, At(-40, -300), At(40, -180));
    Draw(host::kVK_R, At(-40, -60), At(40, 60));
    Draw(host::kVK_R, At(-40, 180), At(40, 300));
    ASSERT_EQ(ElementCount(), 3);
    TLayerG& list = *Front()->currentSpace->list2D;
    const auto drawn = BoundsOfElements(list);

    Key(host::kVK_1, kCtrl);  // the selection tool
    Click(At(150, -250));     // nothing there: nothing selected
    const tb::Point middleSide = VerticalLineLeftOf(At(10, -20));
    const tb::Point rightSide = VerticalLineLeftOf(At(10, 240));
    Click(middleSide);
    ASSERT_TRUE(Enabled(fw::cClear)) << "the middle rectangle is selected";
    Key(host::kVK_ForwardDelete);
    ASSERT_EQ(ElementCount(), 2);
    const auto kept = BoundsOfElements(list);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], drawn[0]);
    EXPECT_EQ(kept[1], drawn[2]);

    Front()->exchangeSettings.saveScope = c.saveScope;
    Front()->GetFile()->Specify(root_ / ("Three" + std::to_string(++round) + ".obx"));
    Key(host::kVK_S, kCtrl);
    ASSERT_TRUE(fs::exists(root_ / ("Three" + std::to_string(round) + ".obx")));
    ASSERT_EQ(ElementCount(), 2);

    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 3);
    EXPECT_EQ(BoundsOfElements(list), drawn) << "the three rectangles as they were drawn";
    // The middle and the right one are on the screen where they were.
    EXPECT_EQ(VerticalLineLeftOf(At(10, -20)).h, middleSide.h);
    EXPECT_EQ(VerticalLineLeftOf(At(10, 240)).h, rightSide.h);
  }
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

}  // namespace

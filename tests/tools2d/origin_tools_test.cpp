// The origin and page tools: a click moves the user origin (and origin
// memory 2, made current) or centres the printed page on the point.
#include <cstring>

#include "core/layout.h"
#include "core/layout_records.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_protocol.h"
#include "tools2d/origin_tools.h"

namespace tools2d_test {
namespace {

// Memory numbers are 1-based. The test makes memory 3 current, then expects the click to rewrite
// memory 2, make it current and leave memory 3 untouched.
TEST_F(Tools2DTest, OriginToolMovesTheOriginIntoMemoryTwoAndLeavesTheCurrentMemory) {
  TLayOut& layout = *doc_->layout;
  TOriginMemoryList* origins = layout.originMemories;
  ASSERT_NE(origins, nullptr);
  while (origins->Count() < 3) {
    OriginRecord extra;
    InitOriginRecord(extra);
    origins->Append(extra);
  }
  // Memory 3 is current and holds its own origin.
  OriginRecord third;
  origins->GetAt(3, third);
  third.originPoint[0] = -7;
  third.originPoint[1] = 9;
  third.originShift[0] = 0.25;
  origins->ReplaceAt(3, third);
  origins->currentIndex = 3;
  // The layout keeps its own copy of the origin beside the memory list, so both are set by hand.
  // Otherwise layout and current memory would disagree before the click.
  std::memcpy(layout.originPoint, third.originPoint, sizeof layout.originPoint);
  std::memcpy(layout.originShift, third.originShift, sizeof layout.originShift);

  TTool& tool = *handler_->FindToolById(3500);
  EXPECT_EQ(tool.kind, 32);
  EXPECT_EQ(tool.capacity, 1);
  EXPECT_EQ(tool.completionCode, 6);
  const ToolPoint click{5, 5};
  EXPECT_FALSE(PerformToolWithPoints(tool, 1, &click));  // no element

  EXPECT_EQ(layout.LayOutOriginOnPlane(), (RealPair{5, 5}));
  EXPECT_EQ(origins->currentIndex, 2);
  OriginRecord second;
  origins->GetAt(2, second);
  EXPECT_EQ(std::memcmp(second.originPoint, layout.originPoint, sizeof second.originPoint), 0);
  // Memory 2 never held 0.25 here. The value came into the layout from memory 3, so the tool must
  // store the layout's whole state and not just the clicked point.
  EXPECT_EQ(second.originShift[0], 0.25);  // the layout's shift is kept
  OriginRecord after;
  origins->GetAt(3, after);
  EXPECT_EQ(std::memcmp(&after, &third, sizeof after), 0);
}

TEST_F(Tools2DTest, PageToolCentresThePageOnTheClickAndKeepsItsSize) {
  TLayerHandler& store = *handler_->layerHandler;
  store.pageRect = {10, 20, 30, 60};
  store.pageFeedback = false;
  TTool& tool = *handler_->FindToolById(10002);
  EXPECT_EQ(tool.kind, 76);
  EXPECT_TRUE(fw::IsClassDescendantOf("TSetPPageTool", "TSetOriginTool"));
  struct Case {
    ToolPoint click;
    RealRect page;
  };
  // The page is 20 by 40, so a click at (0, 0) gives -10 to 10 and -20 to 20. The second case
  // starts from the first one's result, which shows that the size survives repeated clicks.
  const Case cases[] = {{{0, 0}, {-10, -20, 10, 20}}, {{100, -3.5}, {90, -23.5, 110, 16.5}}};
  for (const Case& c : cases) {
    EXPECT_FALSE(PerformToolWithPoints(tool, 1, &c.click));
    EXPECT_EQ(store.pageRect, c.page);
    EXPECT_TRUE(store.pageFeedback);
    // The handler's pagePoint is in world coordinates; projected onto the layout plane it must
    // give the click back.
    const Coord3 point{{handler_->pagePoint[0], handler_->pagePoint[1], handler_->pagePoint[2]}};
    EXPECT_EQ(doc_->layout->LayOutPointToPlane(point), (RealPair{c.click.v, c.click.h}));
  }
}

}  // namespace
}  // namespace tools2d_test

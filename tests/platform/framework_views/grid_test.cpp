// A list of 1,000 rows in a scroller: click, Shift-click and drag select;
// the selection scrolls into view; rows come and go with the selection.
#include <gtest/gtest.h>

#include "platform/framework/grid.h"
#include "platform/framework/scroller.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

constexpr VCoordinate kRow = 18;
constexpr VCoordinate kHeight = 180;  // ten rows show

class GridTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = new TWindow();
    window_->IWindow(tb::Rect{100, 100, 100 + kHeight, 300}, "List", tb::documentProc, true);
    scroller_ = new TScroller();
    scroller_->IView(window_, {0, 0}, {kHeight, 200});
    scroller_->SetScrollUnit({kRow, 10});
    list_ = new TTextListView();
    list_->IGridView(scroller_, {0, 0}, 0, 1, kRow, 200, false);
    std::vector<std::string> items;
    for (int i = 1; i <= 1000; ++i) items.push_back("Row " + std::to_string(i));
    list_->SetItems(items);
    window_->Open();
    Settle();
    const tb::Rect content = tb::GetWindowContentRect(window_->GetWMgrWindow());
    origin_ = VPoint{content.top, content.left};
  }
  void TearDown() override {
    window_->Close();
    ViewsTest::TearDown();
  }
  // The screen point in the middle of a row now on the screen.
  VPoint RowPoint(std::int32_t row) {
    return origin_ + VPoint{(row - 1) * kRow + kRow / 2 - scroller_->GetTranslation().v, 50};
  }
  std::set<GridCell> Rows(std::int32_t from, std::int32_t to) {
    std::set<GridCell> s;
    for (std::int32_t r = from; r <= to; ++r) s.insert(GridCell{r, 1});
    return s;
  }

  TWindow* window_ = nullptr;
  TScroller* scroller_ = nullptr;
  TTextListView* list_ = nullptr;
  VPoint origin_;
};

TEST_F(GridTest, ThousandRowsSizeTheListAndTheScroller) {
  EXPECT_EQ(list_->GetNumberOfRows(), 1000);
  EXPECT_EQ(list_->GetSize(), (VPoint{1000 * kRow, 200}));
  EXPECT_EQ(scroller_->GetMaxTranslation(), (VPoint{1000 * kRow - kHeight, 0}));
  EXPECT_EQ(list_->ItemTextAt(1000), "Row 1000");
  EXPECT_EQ(list_->ItemTextAt(1001), "");
  EXPECT_EQ(list_->IdentifyPoint({kRow * 999 + 3, 5}), (GridCell{1000, 1}));
  EXPECT_EQ(list_->IdentifyPoint({kRow * 1000, 5}), (GridCell{}));
}

TEST_F(GridTest, ClickShiftClickAndDragSelect) {
  VPoint p = RowPoint(3);
  host_->Click(p.h, p.v);
  Settle();
  EXPECT_EQ(list_->GetSelection(), Rows(3, 3));
  p = RowPoint(7);
  host_->Click(p.h, p.v, host::kModShift);
  Settle();
  EXPECT_EQ(list_->GetSelection(), Rows(3, 7));
  const VPoint a = RowPoint(5), b = RowPoint(9);
  host_->Drag(a.h, a.v, b.h, b.v);
  Settle();
  EXPECT_EQ(list_->GetSelection(), Rows(5, 9));
  // Shift extends from the anchor of the last plain click (row 5).
  p = RowPoint(2);
  host_->Click(p.h, p.v, host::kModShift);
  Settle();
  EXPECT_EQ(list_->GetSelection(), Rows(2, 5));
}

TEST_F(GridTest, SingleSelectionKeepsOneRow) {
  list_->SetSingleSelection(true);
  const VPoint a = RowPoint(2), b = RowPoint(6);
  host_->Drag(a.h, a.v, b.h, b.v);
  Settle();
  EXPECT_EQ(list_->GetSelection(), Rows(6, 6));
}

TEST_F(GridTest, DragPastTheBottomAutoScrollsAndSelectsTheRowsPassed) {
  const VPoint a = RowPoint(4);
  host_->MouseDown(a.h, a.v);
  for (int i = 0; i < 20; ++i) host_->MouseMove(a.h, origin_.v + kHeight + 5);
  host_->MouseUp(a.h, origin_.v + kHeight + 5);
  Settle();
  const VCoordinate t = scroller_->GetTranslation().v;
  EXPECT_GT(t, 0);
  // The last row selected is the one under the mouse after the last scroll
  // (pinned to the visible bottom row's neighbour just below the scroller).
  const std::int32_t last = (t + kHeight + 5) / kRow + 1;
  EXPECT_EQ(list_->GetSelection(), Rows(4, last));
}

TEST_F(GridTest, SelectionScrollsIntoViewAndClicksThereAreExact) {
  list_->SelectCell({900, 1}, false, true);
  list_->ScrollSelectionIntoView(true);
  Settle();
  const VCoordinate t = scroller_->GetTranslation().v;
  EXPECT_LE(t, 899 * kRow);
  EXPECT_GE(t + kHeight, 900 * kRow);
  // Clicking row 899 (just above) on the screen selects exactly it.
  const VPoint p = RowPoint(899);
  ASSERT_LT(p.v, origin_.v + kHeight);
  host_->Click(p.h, p.v);
  Settle();
  EXPECT_EQ(list_->GetSelection(), Rows(899, 899));
  Snapshot("framework_list.png");
}

TEST_F(GridTest, InsertAndDeleteRowsMoveTheSelection) {
  list_->SelectCells({10, 1}, {12, 1}, false, true);
  list_->InsertItem(5, "New");
  EXPECT_EQ(list_->ItemTextAt(5), "New");
  EXPECT_EQ(list_->ItemTextAt(6), "Row 5");
  EXPECT_EQ(list_->GetSelection(), Rows(11, 13));
  list_->DelRowsAt(12, 5);  // takes two selected rows
  EXPECT_EQ(list_->GetSelection(), Rows(11, 11));
  EXPECT_EQ(list_->GetNumberOfRows(), 996);
  EXPECT_EQ(scroller_->GetMaxTranslation().v, 996 * kRow - kHeight);
  list_->DelRowsAt(990, 100);  // past the end: only what is there
  EXPECT_EQ(list_->GetNumberOfRows(), 989);
}

}  // namespace
}  // namespace fw::testing

// The 3D-look list's keys, deletions and focus outline; radio and picture
// clusters; the in-place editing grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialogs_fixture.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/window.h"
#include "ui/dialogs/clusters.h"
#include "ui/dialogs/lists.h"
#include "ui/draw_state.h"
#include "ui/look/windows.h"

namespace ui_test {
namespace {

constexpr std::uint16_t kShift = 0x0200;
constexpr std::uint16_t kOption = 0x0800;
constexpr std::uint16_t kControl = 0x1000;

std::vector<std::string> Names(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("Row " + std::to_string(i));
  return out;
}

std::set<std::int32_t> Rows(const fw::TGridView& grid) {
  std::set<std::int32_t> rows;
  for (const fw::GridCell& c : grid.GetSelection()) rows.insert(c.v);
  return rows;
}

class ListsTest : public DialogTest {
 protected:
  // A list of `rows` rows of 18 pixels in a frame `frameHeight` high.
  T3DTextListView* MakeList(fw::TView* parent, int rows, bool single,
                            fw::VCoordinate frameHeight = 180) {
    auto* frame = new fw::TView();
    frame->IView(parent, fw::VPoint{10, 10}, fw::VPoint{frameHeight, 200});
    auto* list = new T3DTextListView();
    list->IGridView(frame, fw::VPoint{0, 0}, 0, 1, 18, 200, single);
    list->SetItems(Names(rows));
    list->SetIdentifier(fw::MakeID("List"));
    return list;
  }
  static tb::EventRecord Key(std::uint8_t code, std::uint16_t modifiers = 0) {
    tb::EventRecord ev{};
    ev.what = tb::keyDown;
    ev.message = code;
    ev.modifiers = modifiers;
    return ev;
  }
};

TEST_F(ListsTest, KeysMoveOrExtendTheSelectionWithinTheRows) {
  struct Case {
    const char* what;
    int rows;
    bool single;
    std::set<std::int32_t> before;
    std::uint8_t key;
    std::uint16_t modifiers;
    std::set<std::int32_t> after;
    fw::VCoordinate frame = 180;  // 10 rows show
  };
  const Case cases[] = {
      {"down from nothing", 5, true, {}, 31, 0, {1}},
      {"end", 5, true, {}, 4, 0, {5}},
      {"home", 5, true, {3}, 1, 0, {1}},
      {"left", 5, true, {3}, 28, 0, {2}},
      {"right", 5, true, {3}, 29, 0, {4}},
      {"up at the top stays", 5, true, {1}, 30, 0, {1}},
      {"page down", 40, true, {3}, 12, 0, {13}},
      {"page down near the end", 40, true, {35}, 12, 0, {40}},
      {"page up", 40, true, {15}, 11, 0, {5}},
      {"shift moves in a single list", 5, true, {2}, 31, kShift, {3}},
      {"shift extends down from the last", 5, false, {2, 3}, 31, kShift, {2, 3, 4}},
      {"shift extends up from the first", 5, false, {2, 3}, 30, kShift, {1, 2, 3}},
      {"down without shift moves from the first", 5, false, {2, 3}, 31, 0, {3}},
      {"option leaves it to the framework", 5, true, {2}, 31, kOption, {2}},
      {"control leaves it to the framework", 5, true, {2}, 31, kControl, {2}},
      {"a page of no row changes nothing", 40, true, {3}, 12, 0, {3}, 10},
      {"another key changes nothing", 5, true, {2}, 'a', 0, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMyDialView* view = MakeDialog();
    T3DTextListView* list = MakeList(view, c.rows, c.single, c.frame);
    for (std::int32_t row : c.before) list->SelectCell(fw::GridCell{row, 1}, true, false);
    list->RespondToKeyDown(Key(c.key, c.modifiers));
    EXPECT_EQ(Rows(*list), c.after);
    window_->Close();
    window_ = nullptr;
  }
  // An empty list takes no key.
  T3DTextListView* empty = MakeList(MakeDialog(), 0, true);
  empty->RespondToKeyDown(Key(31));
  EXPECT_TRUE(empty->GetSelection().empty());
}

TEST_F(ListsTest, DeletingTheSelectedRowsSelectsTheRowThatTookTheFirstPlace) {
  struct Case {
    const char* what;
    std::set<std::int32_t> selected;
    std::vector<std::string> left;
    std::set<std::int32_t> after;
  };
  const Case cases[] = {
      {"rows 2 and 4", {2, 4}, {"Row 1", "Row 3", "Row 5"}, {2}},
      {"the last row", {5}, {"Row 1", "Row 2", "Row 3", "Row 4"}, {4}},
      {"nothing", {}, {"Row 1", "Row 2", "Row 3", "Row 4", "Row 5"}, {}},
      {"everything", {1, 2, 3, 4, 5}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMyDialView* view = MakeDialog();
    T3DTextListView* list = MakeList(view, 5, false);
    for (std::int32_t row : c.selected) list->SelectCell(fw::GridCell{row, 1}, true, false);
    EXPECT_EQ(list->CountSelectedItems(), std::int16_t(c.selected.size()));
    list->DeleteSelectedItems();
    std::vector<std::string> left;
    for (std::int32_t i = 1; i <= list->GetNumberOfRows(); ++i) left.push_back(list->ItemTextAt(i));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(Rows(*list), c.after);
    window_->Close();
    window_ = nullptr;
  }
}

TEST_F(ListsTest, TheOutlineFollowsTheFocusAndTheSelection) {
  TMyDialView* view = MakeDialog();
  T3DTextListView* list = MakeList(view, 8, true);
  window_->FinishTemplateSetup();
  window_->Open();
  Settle();
  list->SelectCell(fw::GridCell{3, 1}, false, true);
  EXPECT_FALSE(list->HasOutline()) << "not the target: no outline";
  ASSERT_TRUE(window_->SetTarget(list));
  EXPECT_TRUE(list->HasOutline());
  list->RespondToKeyDown(Key(31));
  EXPECT_TRUE(list->HasOutline()) << "drawn again around the new selection";
  list->SelectNone(true);
  EXPECT_FALSE(list->HasOutline()) << "no selection, no outline";
  list->SelectCell(fw::GridCell{4, 1}, false, true);
  EXPECT_TRUE(list->HasOutline());
  ASSERT_TRUE(window_->SetTarget(nullptr));
  EXPECT_FALSE(list->HasOutline()) << "erased when the list resigns";
}

TEST_F(ListsTest, AFocusedListOnTheScreenAtDepths32And1) {
  // A 3D-look dialog with a list of twelve names, row 4 selected, the list
  // the target: the dotted outline surrounds the selected row.
  auto* window = new T3DWindow();
  window->IWindow(tb::Rect{60, 60, 300, 360}, "Layers", 1, false);
  auto* view = new TMyDialView();
  view->IView(window, fw::VPoint{0, 0}, fw::VPoint{240, 300});
  T3DTextListView* list = MakeList(view, 12, true, 200);
  list->SetItems({"Ground floor", "First floor", "Roof", "Furniture", "Dimensions", "Texts",
                  "Hatches", "Site", "Survey", "Trees", "Lighting", "Notes"});
  window->FinishTemplateSetup();
  window->Open();
  Settle();
  list->SelectCell(fw::GridCell{4, 1}, false, true);
  ASSERT_TRUE(window->SetTarget(list));
  Settle();
  EXPECT_TRUE(list->HasOutline());
  const std::string colour = Snapshot("dialog_focused_list_32.png");
  EXPECT_TRUE(std::filesystem::exists(colour));
  // The outline's dots lie on the row's edge, over the highlight that fills
  // the rest of the row; they go when the list resigns.
  const fw::VRect row = list->LocalToWindow(list->GetCellRect(fw::GridCell{4, 1}));
  // The content lies where the window was given it, at (60, 60).
  const int x = 60 + row.left, y = 60 + row.top;
  const std::uint32_t highlight = Pixel(x + 150, y + 9);
  EXPECT_NE(Pixel(x, y), highlight);
  ASSERT_TRUE(window->SetTarget(nullptr));
  Settle();
  EXPECT_FALSE(list->HasOutline());
  EXPECT_EQ(Pixel(x, y), highlight);
  ASSERT_TRUE(window->SetTarget(list));
  CDrawPerDevice::SetColorDrawingAvailable(false);
  window->DrawNow();
  Settle();
  EXPECT_TRUE(std::filesystem::exists(Snapshot("dialog_focused_list_1.png")));
  CDrawPerDevice::SetColorDrawingAvailable(true);
  window->Close();
}

// ---- Clusters --------------------------------------------------------------------------------

class ClustersTest : public DialogTest {
 protected:
  template <class Member, class Cluster>
  std::vector<Member*> Fill(Cluster* cluster, const char* prefix, int n, std::uint32_t signature) {
    std::vector<Member*> members;
    for (int i = 0; i < n; ++i) {
      auto* m = new Member();
      m->IView(cluster, fw::VPoint{10 + 24 * i, 8}, fw::VPoint{20, 100});
      const char id[5] = {prefix[0], prefix[1], char('1' + i), ' ', 0};
      m->SetIdentifier(fw::MakeID(*reinterpret_cast<const char(*)[5]>(id)));
      m->SetSignature(signature);
      members.push_back(m);
    }
    return members;
  }
};

TEST_F(ClustersTest, RadioPositionsAndTheFocusSkipHiddenButtonsAndTabLeaves) {
  TMyDialView* view = MakeDialog();
  auto* cluster = Add<TRadioCluster>(view, "Clus", 10, 10, 100, 150);
  auto radios = Fill<fw::TRadio>(cluster, "Ra", 4, kRadioSignature);
  window_->FinishTemplateSetup();
  window_->Open();
  EXPECT_EQ(cluster->GetRadioIndex(), 0) << "none on";
  cluster->SelectRadioIndex(3);
  EXPECT_EQ(cluster->GetRadioIndex(), 3);
  EXPECT_EQ(cluster->GetRadioTitle(9), "");
  cluster->SetRadioTitle(2, "Two");
  EXPECT_EQ(radios[1]->GetTitle(), "Two");
  // The focus goes to the radio that is on; the arrows walk the shown,
  // enabled ones (the second is hidden) and wrap round.
  radios[1]->Show(false, false);
  ASSERT_TRUE(fw::SetCurrentTarget(cluster));
  EXPECT_TRUE(radios[2]->IsCurrentTarget());
  auto* tabber = dynamic_cast<TRadioClusterTabber*>(cluster->GetFirstBehavior());
  ASSERT_NE(tabber, nullptr);
  struct Case {
    std::uint8_t key;
    int focused;  // index of the radio that has the focus afterwards
  };
  const Case steps[] = {{31, 3}, {29, 0}, {30, 3}, {28, 2}, {28, 0}};
  for (const Case& s : steps) {
    SCOPED_TRACE(int(s.key));
    tb::EventRecord ev{};
    ev.what = tb::keyDown;
    ev.message = s.key;
    tabber->RespondToKeyDown(ev);
    EXPECT_TRUE(radios[std::size_t(s.focused)]->IsCurrentTarget());
  }
  // Tab goes to the superview; afterwards the radios are stops again.
  tb::EventRecord tab{};
  tab.what = tb::keyDown;
  tab.message = 9;
  tabber->RespondToKeyDown(tab);
  for (fw::TRadio* r : radios) EXPECT_TRUE(r->IsViewEnabled());
  // With every radio dimmed or hidden the cluster takes no focus.
  for (fw::TRadio* r : radios) r->DimState(true, false);
  EXPECT_FALSE(cluster->IsTargetable());
  radios[3]->DimState(false, false);
  EXPECT_TRUE(cluster->IsTargetable());
}

TEST_F(ClustersTest, PicturePositionsCountOnlyEnabledPicturesAndAClickHighlightsOne) {
  TMyDialView* view = MakeDialog();
  auto* cluster = Add<TPictureCluster>(view, "Pics", 10, 10, 120, 150);
  auto pictures = Fill<fw::TPicture>(cluster, "Pi", 4, kPictureSignature);
  pictures[0]->ViewEnable(false, false);  // not counted
  pictures[2]->DimState(true, false);     // dimmed, still enabled: counted
  window_->FinishTemplateSetup();
  struct Case {
    std::int16_t select;
    std::int16_t index;
    int current;  // index into pictures, -1 none
  };
  const Case cases[] = {{1, 1, 1}, {3, 3, 3}, {2, 2, 2}, {4, 2, 2}, {0, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    SelectPictureIndex(*cluster, c.select);
    EXPECT_EQ(GetPictureIndex(*cluster), c.index);
    EXPECT_EQ(cluster->GetCurrentPicture(), pictures[std::size_t(c.current)]->GetIdentifier());
  }
  // A click on the fourth: it alone is highlighted and current.
  pictures[3]->DoEvent(fw::mPictureClusterHit, nullptr);
  for (std::size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i]->IsHilited(), i == 3);
  EXPECT_EQ(GetPictureIndex(*cluster), 3);
}

TEST_F(ClustersTest, TheSizeArrowStartsFoldedAndEachClickTogglesTheWindowHeight) {
  TMyDialView* view = MakeDialog();
  auto* arrow = Add<TSizeArrowControl>(view, "SiAr", 100, 10, 14, 14);
  window_->FinishTemplateSetup();
  const fw::VCoordinate full = 300;
  EXPECT_EQ(arrow->fullHeight, full);
  EXPECT_EQ(arrow->GetState(), 0);
  EXPECT_EQ(window_->GetSize().v, 114) << "folded: the window ends below the arrow";
  EXPECT_EQ(arrow->GetFrame().left, 8) << "two pixels wider on each side";
  EXPECT_EQ(arrow->GetFrame().right, 26);
  struct Case {
    std::int16_t state;
    fw::VCoordinate height;
  };
  const Case clicks[] = {{1, full}, {0, 114}, {1, full}};
  for (const Case& c : clicks) {
    arrow->MouseReleased(fw::VPoint{5, 5}, tb::EventRecord{});
    EXPECT_EQ(arrow->GetState(), c.state);
    EXPECT_EQ(window_->GetSize().v, c.height);
  }
}

TEST_F(ClustersTest, TheSizeArrowShowsItsStatesAsAPictureButton) {
  TMyDialView* view = MakeDialog();
  auto* arrow = Add<TSizeArrowControl>(view, "SiAr", 100, 10, 14, 14);
  window_->FinishTemplateSetup();
  arrow->SetState(1);
  window_->Open();
  Settle();
  const tb::Rect at = GlobalExtent(arrow);
  // The colours of the arrow's picture area, by state.
  auto inkCounts = [&](int& text, int& grayText) {
    window_->DrawNow();
    tb::PresentScreen();
    text = grayText = 0;
    for (int y = at.top; y < at.bottom; ++y) {
      for (int x = at.left; x < at.right; ++x) {
        const std::uint32_t p = Pixel(x, y);
        text += p == Rgb(gButtonTextColour) ? 1 : 0;
        grayText += p == Rgb(gGrayTextColour) ? 1 : 0;
      }
    }
  };
  struct Case {
    const char* what;
    bool dimmed;
    bool drawnInText;  // the arrow in the button text colour, else engraved in gray
  };
  const Case cases[] = {{"enabled", false, true}, {"dimmed", true, false}, {"again", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    arrow->DimState(c.dimmed, false);
    int text = 0, grayText = 0;
    inkCounts(text, grayText);
    EXPECT_EQ(text > 0, c.drawnInText);
    EXPECT_EQ(grayText > 0, !c.drawnInText);
  }
  Snapshot("size_arrow_dimmed.png");
}

// ---- The input grid -------------------------------------------------------------------------

class TRecordingGrid : public TInputGridView {
 public:
  std::string GetText(const fw::GridCell& cell) const override {
    return "c" + std::to_string(cell.v) + std::to_string(cell.h);
  }
  void SetCellText(const fw::GridCell& cell, const std::string& text) override {
    stored.emplace_back(cell, text);
  }
  std::vector<std::pair<fw::GridCell, std::string>> stored;
};

TEST_F(ListsTest, TheInputGridCommitsTheEditedCellOnAClickAndOnDeactivation) {
  TMyDialView* view = MakeDialog();
  auto* grid = new TRecordingGrid();
  grid->IGridView(view, fw::VPoint{10, 10}, 3, 2, 20, 80, true);
  window_->FinishTemplateSetup();
  window_->Open();
  EXPECT_EQ(grid->GetEditField(), nullptr) << "no field before the first click";
  const fw::GridCell a{1, 1}, b{2, 2};
  grid->CellClicked(a, true);
  auto* field = dynamic_cast<fw::TEditText*>(grid->GetEditField());
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->IsShown());
  EXPECT_EQ(field->GetText(), "c11");
  EXPECT_EQ(field->GetFrame(), grid->GetCellRect(a));
  EXPECT_TRUE(grid->stored.empty());
  field->SetText("typed in A", false);
  grid->CellClicked(b, true);
  ASSERT_EQ(grid->stored.size(), 1u);
  EXPECT_EQ(grid->stored[0].first, a);
  EXPECT_EQ(grid->stored[0].second, "typed in A");
  EXPECT_EQ(field->GetText(), "c22");
  EXPECT_EQ(field->GetFrame(), grid->GetCellRect(b));
  // Deactivating hands over B's text and leaves the field where it is.
  field->SetText("typed in B", false);
  grid->ChangeActivation(false);
  ASSERT_EQ(grid->stored.size(), 2u);
  EXPECT_EQ(grid->stored[1].first, b);
  EXPECT_EQ(grid->stored[1].second, "typed in B");
  EXPECT_EQ(field->GetFrame(), grid->GetCellRect(b));
  EXPECT_TRUE(field->IsShown());
  // Committing stores the cell once more and hides the field.
  grid->CommitEdit();
  ASSERT_EQ(grid->stored.size(), 3u);
  EXPECT_EQ(grid->stored[2].first, b);
  EXPECT_FALSE(field->IsShown());
}

}  // namespace
}  // namespace ui_test

// The element browser's groupings and summaries, and the element report:
// its default columns, the table built from them, the text file it saves,
// the select action and the window's width.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "document/element_record.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "tests/views/windows/palette_fixture.h"
#include "tools/tools_unit.h"
#include "tools2d/rectangle_tools.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/hovered_frame.h"
#include "views/windows/element_browser.h"
#include "views/windows/report_window.h"

namespace palette_test {
namespace {

class ReportTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    ReportUnitInit();
    gFrontDocument = doc_;
    // A folder of each test's own: the tests may run at the same time.
    folder_ = std::filesystem::path(ORB_BUILD_DIR) / "tests/views/windows/report_files" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (TReportFloatWindow* w = GetReportWindow()) w->Close();
    gFrontDocument = nullptr;
    std::filesystem::remove_all(folder_);
    PaletteTest::TearDown();
  }
  // The i-th element (0-based) of the drawing's 2D list.
  tb::Handle Element(std::int32_t i) {
    tb::Handle h;
    list_->ObjectListGetAt(i, &h);
    return h;
  }
  void Name(tb::Handle element, const std::string& name) {
    ElementRecord* e = ElementHeader(element);
    e->name[0] = static_cast<std::uint8_t>(name.size());
    std::memcpy(e->name + 1, name.data(), name.size());
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string LayerName(std::int16_t layer) {
    tb::Str31 name;
    bool visible = false, locked = false;
    list_->LayerGetNameAndFlags(layer, name, &visible, &locked);
    return name.Str();
  }
  // Titles of the leaf groups of one grouping of the whole drawing.
  std::vector<std::string> Groups(std::int32_t key, std::vector<std::int32_t>* sizes = nullptr) {
    TList_of_SEArray root;
    root.BuildFromDocument(*doc_);
    root.GroupBy(key, nullptr);
    std::vector<TSortedElementsArray*> leaves;
    root.CollectLeafGroups(leaves);
    std::vector<std::string> titles;
    for (TSortedElementsArray* leaf : leaves) {
      titles.push_back(leaf->GroupTitle());
      if (sizes) sizes->push_back(leaf->Count());
    }
    return titles;
  }
  std::filesystem::path folder_;
};

TEST_F(ReportTest, GroupingsSplitTheVisibleElementsByKey) {
  // Pure red and pure green have the same colour magnitude: one group.
  ElementHeader(Element(0))->penColour = tb::RGBColor{0xFFFF, 0, 0};
  ElementHeader(Element(1))->penColour = tb::RGBColor{0, 0xFFFF, 0};
  for (std::int32_t i = 2; i < 20; ++i) ElementHeader(Element(i))->penColour = {0, 0, 0};
  std::vector<std::int32_t> sizes;
  const std::vector<std::string> colours = Groups(2, &sizes);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], "RGB:000,000,000");
  EXPECT_EQ(sizes[1], 2);
  EXPECT_TRUE(colours[1] == "RGB:100,000,000" || colours[1] == "RGB:000,100,000") << colours[1];

  struct Case {
    const char* what;
    std::int32_t key;
    std::vector<std::int32_t> sizes;
  };
  for (std::int32_t i = 0; i < 20; ++i) Name(Element(i), "");
  Name(Element(3), "Door");
  Name(Element(7), "door");
  Name(Element(9), "Wall");
  const Case cases[] = {
      // Layers 0, 1, 2, 3 and 5 hold four lines each; layer 4 is empty.
      {"layer", 10, {4, 4, 4, 4, 4}},
      {"kind", 11, {20}},
      // Unnamed elements are left out; names compare without case.
      {"name", 9, {2, 1}},
      // Material: no 2D element.
      {"material", 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int32_t> got;
    Groups(c.key, &got);
    EXPECT_EQ(got, c.sizes);
  }
  EXPECT_EQ(Groups(10)[0], LayerName(0));
  // An equal name met by the bisection goes after the new element: the
  // later "door" leads its group.
  EXPECT_EQ(Groups(9), (std::vector<std::string>{"door", "Wall"}));
}

TEST_F(ReportTest, TwoLevelsKeepTheirTitlesAndCountTheirGroups) {
  TList_of_SEArray root;
  root.BuildFromDocument(*doc_);
  root.GroupBy(10, nullptr);
  root.GroupBy(11, nullptr);
  std::vector<TSortedElementsArray*> leaves;
  root.CollectLeafGroups(leaves);
  ASSERT_EQ(leaves.size(), 5u);
  tb::Str32 kindName;
  ToolOfElement(Element(0))->GetToolName(kindName);
  EXPECT_EQ(leaves[0]->LevelTitle(0), kindName.Str());
  EXPECT_EQ(leaves[0]->LevelTitle(1), LayerName(0));
  EXPECT_EQ(leaves[0]->LevelTitle(3), "") << "past the top";

  std::vector<std::string> column;
  root.AddColumnValues(1, column);
  EXPECT_EQ(column, (std::vector<std::string>(5, "4")));
  // An empty space gives one empty array and no groups.
  for (std::int32_t i = 0; i < 20; ++i) ElementHeader(Element(i))->hidden = 1;
  TList_of_SEArray empty;
  empty.BuildFromDocument(*doc_);
  ASSERT_EQ(empty.items.size(), 1u);
  EXPECT_EQ(static_cast<TSortedElementsArray*>(empty.items[0])->Count(), 0);
  empty.GroupBy(10, nullptr);
  leaves.clear();
  empty.CollectLeafGroups(leaves);
  EXPECT_TRUE(leaves.empty());
}

// Thousands of elements fill many blocks of the sorted array: appending,
// re-sorting and reading back by position keep the order that inserting one
// element at a time by bisection gives.
TEST_F(ReportTest, ManyElementsKeepTheBisectionOrderAcrossBlocks) {
  TTool& tool = doc_test::Tool2D(*doc_);
  std::vector<tb::Handle> lines;
  for (std::int32_t i = 0; i < 2000; ++i) {
    lines.push_back(doc_test::MakeLine(tool, i, 0, i, 5));
    ElementHeader(lines.back())->layer = static_cast<std::int16_t>((i * 7) % 13);
  }
  auto* array = new TSortedElementsArray();
  array->SetDocument(doc_);
  array->SetSortKind(1, nullptr);
  for (tb::Handle h : lines) array->Append(h);
  ASSERT_EQ(array->Count(), 2000);
  for (std::int32_t i = 0; i < 2000; ++i) ASSERT_EQ(array->At(i), lines[i]) << i;

  struct Case {
    const char* what;
    std::int32_t key;
    std::int16_t (*of)(tb::Handle);
  };
  const Case cases[] = {
      {"layer: thirteen runs of equal keys", 10,
       [](tb::Handle h) { return ElementHeader(h)->layer; }},
      {"kind: every key equal", 11, [](tb::Handle) { return std::int16_t{0}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model: a plain vector, each element inserted where the bisection
    // closes or at the first equal element it meets.
    std::vector<tb::Handle> expected;
    std::vector<tb::Handle> old;
    for (std::int32_t i = 0; i < array->Count(); ++i) old.push_back(array->At(i));
    for (tb::Handle h : old) {
      std::int32_t lo = 0, hi = static_cast<std::int32_t>(expected.size()) - 1;
      while (lo <= hi) {
        const std::int32_t mid = (lo + hi) / 2;
        const std::int32_t d = c.of(h) - c.of(expected[static_cast<std::size_t>(mid)]);
        if (d == 0) {
          lo = mid;
          break;
        }
        if (d < 0)
          hi = mid - 1;
        else
          lo = mid + 1;
      }
      expected.insert(expected.begin() + lo, h);
    }
    array->SortBy(c.key, nullptr);
    ASSERT_EQ(array->Count(), 2000);
    for (std::int32_t i = 0; i < 2000; ++i)
      ASSERT_EQ(array->At(i), expected[static_cast<std::size_t>(i)]) << i;
  }
  array->Free();
  for (tb::Handle& h : lines) tool.DisposeElement(&h);
}

TEST_F(ReportTest, TheReportTabulatesSavesAndSelectsByLayer) {
  TReportFloatWindow* w = ShowReportWindow(doc_);
  ASSERT_NE(w, nullptr);
  // Layer, count, an active end and five dimmed pop-ups.
  const std::int16_t defaults[8] = {kLayerColumn, kCountColumn, kEndColumn, kEndColumn,
                                    kEndColumn,   kEndColumn,   kEndColumn, kEndColumn};
  for (int k = 1; k <= 8; ++k) {
    TReportPopUp* p = w->ColumnPopUp(k);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->command, defaults[k - 1]) << k;
    EXPECT_EQ(p->IsDimmed(), k > 3) << k;
  }
  EXPECT_EQ(w->ColumnPopUp(1)->text, "Layer");
  EXPECT_EQ(w->ColumnPopUp(2)->text, "Count");

  w->BuildReport();
  TReportGridView* grid = w->ReportGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetNumberOfRows(), 5);
  EXPECT_EQ(grid->CellTextAt(1, 1), LayerName(0));
  EXPECT_EQ(grid->CellTextAt(5, 1), LayerName(5));
  EXPECT_EQ(grid->CellTextAt(5, 2), "4");
  Snapshot("report_rows.png");

  // The saved file: header, one line per layer, CR LF after each; a layer
  // name in the program's character set is written in UTF-8.
  list_->LayerSetName(5, tb::Str31("Gr\x8An"));
  w->BuildReport();
  const std::filesystem::path file = folder_ / "report.txt";
  { std::ofstream(file) << std::string(500, 'x'); }
  w->SaveReportTo(file);
  std::string expected = "Layer\tCount\r\n";
  for (std::int16_t l : {0, 1, 2, 3}) expected += LayerName(l) + "\t4\r\n";
  expected += "Gr\xC3\xA4n\t4\r\n";
  EXPECT_EQ(Read(file), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
      << "no temporary file is left";

  // The select action with row 3 adds layer 2's elements.
  grid->OnCellClicked(fw::GridCell{3, 1}, 1);
  w->SelectRowElements();
  for (std::int32_t i = 0; i < 20; ++i) {
    const ElementRecord* e = ElementHeader(Element(i));
    EXPECT_EQ(e->selected != 0, e->layer == 2 || i >= 16) << i;
  }

  // A change of the drawing clears the table; an empty space saves the
  // header alone.
  doc_->SetChangeCount(doc_->GetChangeCount() + 1);
  RefreshReportWindow(false);
  EXPECT_FALSE(grid->HasRows());
  for (std::int32_t i = 0; i < 20; ++i) ElementHeader(Element(i))->hidden = 1;
  w->BuildReport();
  EXPECT_EQ(grid->GetNumberOfRows(), 0);
  w->SaveReportTo(file);
  EXPECT_EQ(Read(file), "Layer\tCount\r\n");
}

// The action pop-up, used with the mouse: a click opens its menu below it
// and a click on "Build Report" builds the table; a click that chooses no
// item leaves the table as it is, and "Select Elements of Row" is off while
// no row is chosen.
TEST_F(ReportTest, TheActionPopUpRunsTheItemClicked) {
  TReportFloatWindow* w = ShowReportWindow(doc_);
  ASSERT_NE(w, nullptr);
  Settle();
  auto* actions = dynamic_cast<TESPopUpMDEFMCntrl*>(w->FindSubviewById(fw::MakeID("BrPo")));
  ASSERT_NE(actions, nullptr);
  tb::Rect frame;
  GetViewGlobalFrame(*actions, frame);
  const int pressH = (frame.left + frame.right) / 2, pressV = (frame.top + frame.bottom) / 2;
  // The menu opens at the pop-up's bottom left corner; "Build Report" is
  // its first row.
  const int itemH = frame.left + 20;
  const int itemV = frame.bottom + tb::menus::kMenuBorder + tb::menus::kItemHeight / 2;
  ASSERT_FALSE(w->ReportGrid()->HasRows());

  host_->MouseDown(pressH, pressV);
  host_->MouseUp(pressH, pressV);
  host_->Click(5, 5);
  Settle();
  EXPECT_FALSE(w->ReportGrid()->HasRows()) << "a menu closed without a choice runs nothing";

  host_->MouseDown(pressH, pressV);
  host_->MouseUp(pressH, pressV);
  host_->Click(itemH, itemV);
  Settle();
  EXPECT_EQ(w->ReportGrid()->GetNumberOfRows(), 5);
  tb::MenuHandle m = actions->MenuHandle();
  ASSERT_TRUE(m);
  EXPECT_TRUE(tb::IsMenuItemEnabled(m, 2));
  EXPECT_FALSE(tb::IsMenuItemEnabled(m, 4));
}

TEST_F(ReportTest, AnotherDrawingSetsTheColumnsBackAndClearsTheTable) {
  TReportFloatWindow* w = ShowReportWindow(doc_);
  w->ColumnPopUp(2)->SetCommand(4509);
  w->ColumnPopUp(3)->SetCommand(kCountColumn);
  w->UpdatePopUpStates();
  EXPECT_FALSE(w->ColumnPopUp(4)->IsDimmed()) << "the end after the columns is active";
  w->BuildReport();
  ASSERT_TRUE(w->ReportGrid()->HasRows());
  EXPECT_EQ(w->ReportGrid()->titleColumns, 2);
  // A column pop-up's event clears the table.
  w->RespondToEvent(fw::mMenuControlHit, w->ColumnPopUp(3), nullptr);
  EXPECT_FALSE(w->ReportGrid()->HasRows());
  w->BuildReport();
  TMainDocument& other = NewDocument();
  gFrontDocument = &other;
  RefreshReportWindow(false);
  EXPECT_EQ(w->Document(), &other);
  EXPECT_FALSE(w->ReportGrid()->HasRows());
  EXPECT_EQ(w->ColumnPopUp(2)->command, kCountColumn);
  EXPECT_EQ(w->ColumnPopUp(3)->command, kEndColumn);
  EXPECT_TRUE(w->ColumnPopUp(4)->IsDimmed());
  // Without a document every column is at the end and dimmed.
  gFrontDocument = nullptr;
  RefreshReportWindow(false);
  for (int k = 1; k <= 8; ++k) EXPECT_TRUE(w->ColumnPopUp(k)->IsDimmed()) << k;
}

// The report window and its groups outlive their drawing: once it is
// closed they name no drawing (its title, its file name) and read nothing
// of it.
TEST_F(ReportTest, AClosedDrawingIsNoLongerTheReportsDrawing) {
  TMainDocument& closing = NewDocument();
  closing.SetTitle("Closing");
  gFrontDocument = &closing;
  TReportFloatWindow* w = ShowReportWindow(&closing);
  ASSERT_EQ(w->Document(), &closing);
  auto* drawingGroup = new TSortedElementsArray();
  drawingGroup->SetDocument(&closing);
  drawingGroup->SetSortKind(1, nullptr);
  EXPECT_EQ(drawingGroup->GroupTitle(), "Closing");
  gFrontDocument = nullptr;
  std::erase(documents_, &closing);
  closing.Free();
  EXPECT_EQ(w->Document(), nullptr);
  EXPECT_EQ(drawingGroup->GroupTitle(), "");
  EXPECT_FALSE(w->SaveReportAsText()) << "no drawing to name the file after";
  drawingGroup->Free();
}

TEST_F(ReportTest, ValueColumnsFollowEveryGroupingColumn) {
  TReportFloatWindow* w = ShowReportWindow(doc_);
  // Pop1 groups by layer and Pop2 counts: in Pop1 the count is taken, and a
  // grouping key is refused in Pop3 (right of a value column).
  w->ColumnPopUp(1)->UpdateMenuItems();
  tb::MenuHandle menu = tb::GetMenuHandle(kReportColumnsMenuId);
  ASSERT_TRUE(menu);
  std::int16_t menuId = 0, countItem = 0, kindItem = 0;
  ASSERT_TRUE(tb::CommandToMenuItem(kCountColumn, &menuId, &countItem));
  ASSERT_TRUE(tb::CommandToMenuItem(4509, &menuId, &kindItem));
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu, countItem));
  EXPECT_TRUE(tb::IsMenuItemEnabled(menu, kindItem));
  w->ColumnPopUp(3)->UpdateMenuItems();
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu, kindItem));
  // A value column left of a grouping column is refused too.
  w->ColumnPopUp(2)->SetCommand(4509);
  w->ColumnPopUp(1)->UpdateMenuItems();
  EXPECT_FALSE(tb::IsMenuItemEnabled(menu, countItem));
}

TEST_F(ReportTest, TheWidthSnapsToWholeColumns) {
  struct Case {
    std::int32_t asked, width;
  };
  for (const Case& c : {Case{400, 363}, Case{364, 273}, Case{100, 183}, Case{731, 723}})
    EXPECT_EQ(ReportWindowWidth(c.asked, 1.0), c.width) << c.asked;
  TReportFloatWindow* w = ShowReportWindow(doc_);
  fw::VRect frame = w->GetFrame();
  frame.right = frame.left + 400;
  w->ApplyFrameRect(frame);
  EXPECT_EQ(w->GetSize().h, 363);
  w->ApplyFrameRect(w->GetFrame());
  EXPECT_EQ(w->GetSize().h, 363) << "a frame of the same width keeps it";
  WindowSizeLimits limits{};
  ASSERT_TRUE(w->HandleNativeMessage(&limits));
  EXPECT_EQ(limits.minWidth, 183);
  EXPECT_EQ(limits.maxWidth, 731);
}

// The column pop-ups and the line under them move sideways with the table,
// through the horizontal scroll bar's arrows, and come back with it to the
// left edge.
TEST_F(ReportTest, TheColumnHeadsFollowTheTableSideways) {
  TReportFloatWindow* w = ShowReportWindow(doc_);
  ASSERT_NE(w, nullptr);
  Settle();
  auto* table = dynamic_cast<fw::TScroller*>(w->FindSubviewById(fw::MakeID("SCRL")));
  auto* heads = dynamic_cast<fw::TScroller*>(w->FindSubviewById(fw::MakeID("TVS1")));
  auto* line = dynamic_cast<fw::TScroller*>(w->FindSubviewById(fw::MakeID("TVS2")));
  fw::TView* bar = w->FindSubviewById(fw::MakeID("SBHo"));
  ASSERT_TRUE(table && heads && line && bar);
  tb::Rect frame;
  GetViewGlobalFrame(*bar, frame);
  const int v = (frame.top + frame.bottom) / 2;
  const int right = frame.right - 5, left = frame.left + 5;
  for (int i = 0; i < 3; ++i) host_->Click(right, v);
  Settle();
  ASSERT_GT(table->GetTranslation().h, 0) << "the table scrolled";
  EXPECT_EQ(heads->GetTranslation().h, table->GetTranslation().h);
  EXPECT_EQ(line->GetTranslation().h, table->GetTranslation().h);
  for (int i = 0; i < 6; ++i) host_->Click(left, v);
  Settle();
  ASSERT_EQ(table->GetTranslation().h, 0) << "the table is back at its left edge";
  EXPECT_EQ(heads->GetTranslation().h, 0);
  EXPECT_EQ(line->GetTranslation().h, 0);
}

// Dragged to a new size with the window's immediate redraw on, the corner
// is drawn at once: before any update event, the size box and both scroll
// bars show as a full redraw shows them, and the action pop-up keeps 18
// pixels narrower than the window. Without it they wait for the update.
TEST_F(ReportTest, AResizeRedrawsTheCornerAtOnceWithImmediateRedraw) {
  for (const bool immediate : {true, false}) {
    TReportFloatWindow* w = ShowReportWindow(doc_);
    ASSERT_NE(w, nullptr);
    Settle();
    w->SetImmediateRedraw(immediate);
    fw::VRect frame = w->GetFrame();
    frame.right = frame.left + 500;  // four whole columns: 453
    frame.bottom += 40;
    w->ApplyFrameRect(frame);
    ASSERT_EQ(w->GetSize().h, 453);
    EXPECT_EQ(w->FindSubviewById(fw::MakeID("BrPo"))->GetSize().h, 453 - 18);
    // The corner: the size box and the ends of the two scroll bars.
    const fw::VPoint at = w->GetLocation();
    const fw::VPoint size = w->GetSize();
    auto corner = [&] {
      tb::PresentScreen();
      std::vector<std::uint32_t> px;
      for (int y = at.v + size.v - 40; y < at.v + size.v; ++y)
        for (int x = at.h + size.h - 40; x < at.h + size.h; ++x)
          px.push_back(host_->Screen().At(x, y) & 0xFFFFFF);
      return px;
    };
    const std::vector<std::uint32_t> now = corner();
    w->ForceRedraw();
    w->Update();
    const std::vector<std::uint32_t> redrawn = corner();
    EXPECT_EQ(now == redrawn, immediate) << "immediate redraw " << immediate;
    w->Close();
  }
}

// The zoom box: while zooming the window may grow as large as the screen
// lets it; its width then snaps to whole columns, the action pop-up follows
// and the window's own limits hold again afterwards.
TEST_F(ReportTest, ZoomingFillsTheScreenInWholeColumns) {
  TReportFloatWindow* w = ShowReportWindow(doc_);
  ASSERT_NE(w, nullptr);
  Settle();
  tb::WindowPtr wm = w->GetWMgrWindow();
  ASSERT_NE(wm, nullptr);
  // The zoom box, wherever the frame puts it.
  tb::Point zoom{-1, -1};
  for (std::int16_t v = 0; v < 600 && zoom.v < 0; ++v)
    for (std::int16_t h = 0; h < 800 && zoom.v < 0; ++h) {
      tb::WindowPtr hit = nullptr;
      if (tb::FindWindow(tb::Point{v, h}, &hit) == tb::inZoomOut && hit == wm) zoom = {v, h};
    }
  ASSERT_GE(zoom.v, 0) << "no zoom box";
  const fw::VPoint minSize = w->GetMinSize(), maxSize = w->GetMaxSize();
  const std::int32_t before = w->GetSize().h;
  host_->Click(zoom.h, zoom.v);
  Settle();
  const std::int32_t width = w->GetSize().h;
  EXPECT_GT(width, before);
  EXPECT_EQ((width - 3) % 90, 0) << width;
  EXPECT_EQ(w->FindSubviewById(fw::MakeID("BrPo"))->GetSize().h, width - 18);
  EXPECT_EQ(w->zoomLimits, fw::VRect{});
  EXPECT_EQ(w->GetMinSize(), minSize);
  EXPECT_EQ(w->GetMaxSize(), maxSize);
}

// The total length of elements that measure one, cut to 15 characters:
// rectangles of the program's own kind, one short total and one too long
// for the column.
class ReportLengthTest : public ReportTest {
 protected:
  void SetUp() override {
    InitToolsUnit();
    InitTools2DUnit();
    ReportTest::SetUp();
  }
  void TearDown() override {
    ReportTest::TearDown();
    ReleaseToolsUnit();
  }
};

TEST_F(ReportLengthTest, TheLengthSummaryIsCutTo15Characters) {
  auto* rectangles = dynamic_cast<TRectangle1Tool*>(doc_->toolHandler->ToolOfKind(9));
  ASSERT_NE(rectangles, nullptr);
  // Only the rectangle is visible.
  for (std::int32_t i = 0; i < 20; ++i) ElementHeader(Element(i))->hidden = 1;
  struct Case {
    double width, height;  // in drawing units
  };
  for (const Case& c : {Case{1, 2}, Case{123456789.125, 987654321.5}}) {
    tb::Handle h = tb::NewHandleClear(rectangles->ElementHandleSize(2));
    rectangles->InitElementStyle(h);
    ElementHeader(h)->pointCount = 2;
    ElementVertex(h, 1)->first = 0;
    ElementVertex(h, 1)->second = 0;
    ElementVertex(h, 2)->first = c.height;
    ElementVertex(h, 2)->second = c.width;
    rectangles->ComputeElementBounds(h);
    space_->AddElement(h, false, false, false);
    TList_of_SEArray root;
    root.BuildFromDocument(*doc_);
    std::vector<std::string> column;
    root.AddColumnValues(2, column);
    ASSERT_EQ(column.size(), 1u);
    // The length as the drawing's units write it, before the cut.
    tb::Str255 full;
    doc_->layout->FormatAreaOrVolume(2 * c.width + 2 * c.height, 1, full);
    ASSERT_FALSE(full.Empty());
    EXPECT_EQ(column[0], full.Str().substr(0, kSummaryCellLength)) << full.Str();
    EXPECT_LE(column[0].size(), kSummaryCellLength);
    space_->DeselectAll(false);
    ElementHeader(h)->hidden = 1;
  }
  // The long total does not fit: the cut took its end.
  tb::Str255 full;
  doc_->layout->FormatAreaOrVolume(2 * (123456789.125 + 987654321.5), 1, full);
  EXPECT_GT(full.Str().size(), kSummaryCellLength);
}

}  // namespace
}  // namespace palette_test

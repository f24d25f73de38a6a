// The attribute cluster menus: which cell each marks for the current
// attributes or the selected element, their cell counts from the drawing's
// tables, and how they draw.
#include <memory>

#include "attributes/attribute_tables.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "attributes/element_header.h"
#include "context/drawing_resources.h"
#include "core/scratch_buffer.h"
#include "document/element_record.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "ui/look_colors.h"
#include "views/attribute_menus.h"
#include "views_test_support.h"

namespace views_test {
namespace {

// A kind whose elements stand for one member (as a group does).
class TResolvingTool : public TTool {
  ORB_FW_DECLARE_CLASS(TResolvingTool)
 public:
  tb::Handle member;
  tb::Handle ResolveElement(tb::Handle) override { return member; }
};
ORB_FW_DEFINE_CLASS(TResolvingTool, TTool)

class AttributeMenusTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InstallDocumentAttributeTables();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    savedScale_ = gScreenScale;
    gScreenScale = 1.0f;
  }
  void TearDown() override {
    gFrontDocument = nullptr;
    for (tb::Handle h : handles_) tb::DisposeHandle(h);
    for (TMenuCObj* m : menus_) m->Free();
    gScreenScale = savedScale_;
    UninstallDocumentAttributeTables();
    ViewsTest::TearDown();
  }
  // A drawing made current with the given current attributes.
  TMainDocument& Drawing(const CurrentAttributes& c) {
    TMainDocument& d = NewDocument();
    gFrontDocument = &d;
    DocumentCommandTarget(d)->SetCurrentAttributes(c);
    return d;
  }
  template <class Menu>
  Menu& Make(std::int16_t firstCommand = 1) {
    auto* m = new Menu();
    menus_.push_back(m);
    m->Init(4, 4, 0, firstCommand, tb::Rect{0, 0, 16, 16});
    return *m;
  }
  tb::Handle Element(const ElementAttributes& a) {
    tb::Handle h = tb::NewHandleClear(static_cast<long>(kElementAttributeHeaderSize) + 16);
    handles_.push_back(h);
    WriteElementAttributes(h, a);
    return h;
  }
  // The marked cells (mark != 0) of cells 1..n as (cell, mark) pairs.
  static std::vector<std::pair<int, int>> Marks(const TMenuCObj& m, int n) {
    std::vector<std::pair<int, int>> out;
    for (int i = 1; i <= n; ++i)
      if (const std::int16_t k = m.CellMark(static_cast<std::int16_t>(i))) out.push_back({i, k});
    return out;
  }

  std::vector<TMenuCObj*> menus_;
  std::vector<tb::Handle> handles_;
  float savedScale_ = 1.0f;
};

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

using MarkList = std::vector<std::pair<int, int>>;

// The mark of every menu follows the current attributes: weights with the
// pen offset among the leading cells (shown only in the tear-off form),
// heads with each placement, hatches marking the none cell without a fill,
// materials with their mapping cells.
TEST_F(AttributeMenusTest, MarksFollowTheCurrentAttributes) {
  struct Case {
    const char* what;
    std::int16_t weight, offset, start, end, placement, fill, material, mapping;
    int menu;  // 0 weights, 1 heads, 2 hatches, 3 materials, 4 patterns, 5 line types
    bool tearOff;
    MarkList marks;
  };
  const Case cases[] = {
      {"weight 2, offset -1", 2, -1, 0, 0, 3, 0, 1, 1, 0, true, {{1, 4}, {5, 2}}},
      {"weight 1, offset +1", 1, 1, 0, 0, 3, 0, 1, 1, 0, true, {{3, 4}, {4, 2}}},
      {"offset not shown without tear-off", 3, 0, 0, 0, 3, 0, 1, 1, 0, false, {{6, 2}}},
      {"heads at the start", 1, 0, 2, 5, 1, 0, 1, 1, 1, true, {{1, 4}, {6, 2}}},
      {"heads at the end", 1, 0, 2, 5, 2, 0, 1, 1, 1, true, {{2, 4}, {9, 2}}},
      {"both, different heads", 1, 0, 2, 5, 3, 0, 1, 1, 1, true, {{3, 4}, {6, 64}, {9, 128}}},
      {"both, the same head", 1, 0, 3, 3, 3, 0, 1, 1, 1, true, {{3, 4}, {7, 2}}},
      {"both, only a start head", 1, 0, 3, 0, 3, 0, 1, 1, 1, true, {{3, 4}, {4, 128}, {7, 2}}},
      {"hatch: no fill marks the none cell", 1, 0, 0, 0, 3, 0, 1, 1, 2, true, {{1, 2}}},
      {"hatch 2", 1, 0, 0, 0, 3, 257, 1, 1, 2, true, {{3, 2}}},
      {"hatch: a pattern fill marks nothing", 1, 0, 0, 0, 3, 7, 1, 1, 2, true, {}},
      {"material 2, mapping 1", 1, 0, 0, 0, 3, 0, 2, 1, 3, true, {{4, 4}, {6, 2}}},
      {"material 1, mapping 3", 1, 0, 0, 0, 3, 0, 1, 3, 3, true, {{1, 4}, {5, 2}}},
      {"pattern none", 1, 0, 0, 0, 3, 0, 1, 1, 4, true, {{1, 2}}},
      {"pattern 4", 1, 0, 0, 0, 3, 4, 1, 1, 4, true, {{5, 2}}},
      {"line type 1", 1, 0, 0, 0, 3, 0, 1, 1, 5, true, {{1, 2}}},
  };
  for (const Case& c : cases) {
    CurrentAttributes a;
    a.pen.lineWeight = c.weight;
    a.pen.lineType = 1;
    a.pen.lineAlignment = c.offset;
    a.pen.startHead = c.start;
    a.pen.endHead = c.end;
    a.headPlacement = c.placement;
    a.fillValue = c.fill;
    a.material = c.material;
    a.mappingMode = c.mapping;
    Drawing(a);
    TAttributeClusterObj* menu = nullptr;
    switch (c.menu) {
      case 0:
        menu = &Make<TLineWeihgtClusterObj>(3998);
        break;
      case 1:
        menu = &Make<TLineHeadsClusterObj>(7997);
        break;
      case 2:
        menu = &Make<THathMenu>(24001);
        break;
      case 3:
        menu = &Make<TMaterialMenu>(27996);
        break;
      case 4:
        menu = &Make<TPatternClusterObj>(20001);
        break;
      default:
        menu = &Make<TLineTypeClusterObj>(12001);
        break;
    }
    menu->tearOffAllowed = c.tearOff;
    EXPECT_EQ(Marks(*menu, 10), c.marks) << c.what;
  }
}

// Colour menus mark the entries whose colour equals the pen (or fill)
// colour; without a drawing no menu marks anything, and the path menu has
// four cells.
TEST_F(AttributeMenusTest, ColourMarksAndNoMarksWithoutADrawing) {
  auto& pen = Make<TColorClusterObj>(1);
  auto& fill = Make<TFillColorClusterObj>(16001);
  auto& weights = Make<TLineWeihgtClusterObj>(3998);
  auto& path = Make<TPathMenu>(1);
  EXPECT_EQ(pen.CurrentCell(), 2);
  EXPECT_EQ(weights.CurrentCell(), 3);
  EXPECT_TRUE(Marks(pen, 20).empty());
  EXPECT_TRUE(Marks(weights, 20).empty());
  EXPECT_EQ(path.CellCount(), 4);
  EXPECT_EQ(pen.CellCount(), 4);  // the template's count

  CurrentAttributes a;
  TMainDocument& d = Drawing(a);
  TColorsHandler& colours = DocumentAttributeTables(d)->Colours();
  a.penColour = colours.Colour(5);
  a.fillColour = colours.Colour(9);
  DocumentCommandTarget(d)->SetCurrentAttributes(a);
  EXPECT_EQ(pen.CellCount(), colours.CountEntries());
  EXPECT_EQ(weights.CellCount(), DocumentAttributeTables(d)->LineWeights().CountEntries() + 3);
  for (int i = 1; i <= colours.CountEntries(); ++i) {
    const bool samePen = colours.Colour(static_cast<std::int16_t>(i)) == a.penColour;
    const bool sameFill = colours.Colour(static_cast<std::int16_t>(i)) == a.fillColour;
    EXPECT_EQ(pen.CellMark(static_cast<std::int16_t>(i)) == 2, samePen) << i;
    EXPECT_EQ(fill.CellMark(static_cast<std::int16_t>(i)) == 2, sameFill) << i;
  }
  EXPECT_EQ(pen.CellMark(5), 2);
  EXPECT_EQ(fill.CellMark(9), 2);
  // While the menu tracks the pointer its current cell is the one marked.
  pen.tracking = true;
  pen.SetCurrentCell(7);
  EXPECT_EQ(Marks(pen, 10), (MarkList{{7, 2}}));
  pen.tracking = false;
}

// A selected element's values win over the tool handler's; a group shows
// the values of the member its kind resolves it to.
TEST_F(AttributeMenusTest, ASelectedGroupShowsItsResolvedMembersValues) {
  CurrentAttributes a;
  a.pen.lineWeight = 1;
  TMainDocument& d = Drawing(a);
  auto& weights = Make<TLineWeihgtClusterObj>(3998);
  weights.tearOffAllowed = false;
  EXPECT_EQ(Marks(weights, 12), (MarkList{{4, 2}}));

  ElementAttributes memberValues;
  memberValues.pen.lineWeight = 6;
  memberValues.pen.lineType = 1;
  tb::Handle member = Element(memberValues);
  auto* kind = new TResolvingTool();
  d.toolHandler->AddTool(kind, 9901);
  kind->member = member;
  ElementAttributes groupValues;
  groupValues.pen.lineWeight = 2;
  tb::Handle group = Element(groupValues);
  ElementHeader(group)->tool = kind->GetObjectId();
  d.selectedElement = group;
  EXPECT_EQ(Marks(weights, 12), (MarkList{{9, 2}}));
  const MenuMarkValues v = CurrentMenuMarkValues();
  EXPECT_TRUE(v.fromElement);
  d.selectedElement = tb::kNoHandle;
}

// The path menu has one cell outside drafting mode; the browser-select menu
// dims every cell but its current one without a drawing.
TEST_F(AttributeMenusTest, PathAndBrowserSelectMenusFollowTheDrawing) {
  auto& path = Make<TPathMenu>(1);
  auto& select = Make<TBrowserSelectMenuCObj>(700);
  select.SetCurrentCell(2);
  EXPECT_EQ(Marks(select, 4), (MarkList{{1, 1}, {2, 2}, {3, 1}, {4, 1}}));
  TMainDocument& d = Drawing(CurrentAttributes{});
  EXPECT_EQ(Marks(select, 4), (MarkList{{2, 2}}));
  EXPECT_EQ(path.CellCount(), 4);
  d.displayState.documentMode = 2;
  EXPECT_EQ(path.CellCount(), 1);
  d.displayState.documentMode = 3;
  EXPECT_EQ(path.CellCount(), 1);
}

}  // namespace
}  // namespace views_test

namespace views_test {
namespace {

// Each mapping cell of the material menu is wide enough for its text, and
// the material cells stand beside the column, not over it; with a drawing
// the menu keeps its four mapping cells besides the drawing's materials.
TEST_F(AttributeMenusTest, MaterialMappingCellsHoldTheirTexts) {
  for (const bool withDrawing : {false, true}) {
    SCOPED_TRACE(withDrawing);
    std::int16_t materials = 4;  // the template's count without a table
    if (withDrawing) {
      TMainDocument& d = Drawing(CurrentAttributes{});
      materials = DocumentAttributeTables(d)->Materials().CountEntries();
      ASSERT_GE(materials, 1);
    } else {
      gFrontDocument = nullptr;
    }
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(tb::GetScreenPort());
    auto& menu = Make<TMaterialMenu>(27996);
    menu.Init(8, 2, 0, 27996, tb::Rect{0, 0, 26, 26});
    if (withDrawing) {
      EXPECT_EQ(menu.CellCount(), materials + 4);
    }
    tb::TextFont(1);
    tb::TextSize(9);
    // The cell under a point and its rectangle, found through the menu's
    // own hit test over the whole grid.
    auto find = [&](std::int16_t cell, tb::Rect& r) {
      const tb::Rect b = menu.Bounds();
      for (std::int16_t h = b.left; h < b.right; ++h)
        for (std::int16_t v = S16(b.top - 60); v < b.bottom; ++v)
          if (menu.FindCellAt(tb::Point{v, h}, &r) == cell) return true;
      return false;
    };
    std::int16_t columnRight = -32000;
    for (std::int16_t i = 1; i <= 4; ++i) {
      SCOPED_TRACE(i);
      const std::string text = menu.MappingCellText(i);
      EXPECT_FALSE(text.empty());
      tb::Rect r{};
      ASSERT_TRUE(find(i, r));
      EXPECT_GE(r.right - r.left, tb::StringWidth(tb::Str255(text)) + 2);
      columnRight = std::max(columnRight, r.right);
    }
    tb::Rect first{};
    const bool found = find(5, first);
    tb::SetPort(saved);
    ASSERT_TRUE(found);
    EXPECT_GE(first.left, columnRight);
  }
}

// Every menu drawn with a drawing's tables and attributes, written as one
// PNG: colours, fill colours, weights, heads, line types, patterns,
// hatches, materials, head placement, pen offset and grids.
TEST_F(AttributeMenusTest, EveryMenuDraws) {
  CurrentAttributes a;
  a.pen.lineWeight = 2;
  a.pen.lineType = 1;
  a.pen.startHead = 1;
  a.pen.endHead = 2;
  a.headPlacement = 3;
  a.fillValue = 3;
  TMainDocument& d = Drawing(a);
  OpenDrawing(d);
  gFrontDocument = &d;
  a.penColour = DocumentAttributeTables(d)->Colours().Colour(3);
  DocumentCommandTarget(d)->SetCurrentAttributes(a);

  struct Item {
    TMenuCObj* menu;
    std::int16_t columns, height, width;
    tb::Point at;
  };
  const Item items[] = {
      {&Make<TColorClusterObj>(1), 16, 12, 12, {40, 10}},
      {&Make<TFillColorClusterObj>(16001), 16, 12, 12, {40, 220}},
      {&Make<TLineWeihgtClusterObj>(3998), 1, 16, 132, {300, 10}},
      {&Make<TLineHeadsClusterObj>(7997), 1, 16, 120, {300, 160}},
      {&Make<TLineTypeClusterObj>(12001), 1, 14, 110, {300, 300}},
      {&Make<TPatternClusterObj>(20001), 8, 18, 18, {40, 430}},
      {&Make<THathMenu>(24001), 6, 22, 22, {300, 430}},
      {&Make<TMaterialMenu>(27996), 6, 26, 26, {300, 600}},
      {&Make<TLineCapsClusterObj>(7997), 3, 16, 40, {40, 700}},
      {&Make<TLineExentricClusterObj>(3998), 3, 16, 40, {80, 700}},
      {&Make<TGridClusterObj>(5001), 1, 12, 140, {120, 700}},
  };
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(tb::GetScreenPort());
  for (const Item& it : items) {
    const std::int16_t count = it.menu->CellCount();
    it.menu->Init(count < 3 ? 3 : count, it.columns, 0, it.menu->FirstCommand(),
                  tb::Rect{0, 0, it.height, it.width});
    const tb::Rect b = it.menu->Bounds();
    EXPECT_GT(b.bottom - b.top, 0);
    it.menu->DrawCells(b, it.at);
  }
  tb::SetPort(saved);
  tb::PresentScreen();
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/tests/views/attribute_menus.png");
  EXPECT_EQ(items[0].menu->CellCount(), DocumentAttributeTables(d)->Colours().CountEntries());
}

}  // namespace
}  // namespace views_test

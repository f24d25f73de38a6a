// Sweeping a section along a rail: closed and open rails, caps, the end
// scales, the upright section, split results and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/alerts.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "document/vrel_command.h"
#include "editing/memory_kinds.h"
#include "model3d/comp3d_builder.h"
#include "model3d/sweep.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_strings.h"
#include "sweep_fixture.h"
#include "tools/sweep_hooks.h"
#include "tools2d/one_line_text.h"

namespace extrusion_test {
namespace {

TEST_F(SweepTest, AClosedSquareRailWithACircleGivesARingWithoutCaps) {
  tb::Handle section = MakeSection(Polygon(12, 1));
  tb::Handle& rail = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ToolOfElement(rail)->ConvertElementTo3D(&rail);
  ASSERT_TRUE(rail);
  EXPECT_TRUE(alerts_.empty());
  // The sweep memory keeps the rail, the result and a copy of the section.
  ASSERT_TRUE(ToolOfElement(rail)->IsSweepGroup());
  const tb::Handle result = GroupMember(rail, 2);
  ASSERT_TRUE(ToolOfElement(GroupMember(rail, 1))->Is3D(GroupMember(rail, 1)));
  EXPECT_TRUE(SweepSection(rail));
  EXPECT_NE(SweepSection(rail), section);
  EXPECT_EQ(int(Loops(result).size()), 4 * 12) << "side faces only";
  EXPECT_EQ(int(Vertices3D(result).size()), 4 * 12) << "the last ring merges with the first";
  EXPECT_EQ(ClosedSolid(result), 1);
  EXPECT_GT(Volume(result), 30) << "faces turn outwards";
}

// A section group whose last member is a boolean member (counted, not
// drawn) sweeps its drawn member only, as it shows.
TEST_F(SweepTest, ASectionsHiddenBooleanMemberIsNotSwept) {
  tb::Handle section = MakeSection(Polygon(12, 1));
  // A second member, a small square beside the circle, made the boolean
  // count's one.
  tb::Handle square = NewPolylineElement(
      Polyline(), tools2d_test::Figure{{3, 3}, {4, 3}, {4, 4}, {3, 4}, {3, 3}}.data(), 5);
  tb::SetHandleSize(section, tb::GetHandleSize(section) + 4);
  ElementHeader(section)->pointCount = 2;
  SetGroupMember(section, 2, square);
  SetGroupBooleanCount(section, 1);
  ToolOfElement(section)->ComputeElementBounds(section);
  tb::Handle& rail = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ToolOfElement(rail)->ConvertElementTo3D(&rail);
  ASSERT_TRUE(rail);
  ASSERT_TRUE(ToolOfElement(rail)->IsSweepGroup());
  EXPECT_EQ(int(Loops(GroupMember(rail, 2)).size()), 4 * 12) << "the circle's side faces only";
}

// Each swept piece takes the pen colour of the section member it was swept
// from, also when a member before it (a text) has no outline to sweep.
TEST_F(SweepTest, ASweptPieceTakesThePenColourOfItsOwnSectionMember) {
  tb::Handle section = MakeSection(Polygon(12, 1));
  auto* textTool = dynamic_cast<TOneLineTextTool*>(handler_->ToolOfKind(35));
  ASSERT_TRUE(textTool);
  tb::Handle text = tb::NewHandleClear(510);
  textTool->InitElementStyle(text);
  TextElement& t = *TextRecord(text);
  t.header.pointCount = 2;
  t.direction = Point2DRecord{0, 1, 0};
  t.pointSize = 12;
  t.font = 1;
  SetOneLineTextString(*textTool, text, tb::Str255("Label"));
  const tb::RGBColor blue{0, 0, 65535}, red{65535, 0, 0};
  ElementHeader(text)->penColour = blue;
  tb::Handle circle = GroupMember(section, 1);
  ElementHeader(circle)->penColour = red;
  // The text first, the circle after it.
  tb::SetHandleSize(section, ToolOfElement(section)->ElementHandleSize(2));
  ElementHeader(section)->pointCount = 2;
  SetGroupMember(section, 1, text);
  SetGroupMember(section, 2, circle);
  ToolOfElement(section)->ComputeElementBounds(section);
  tb::Handle& rail = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ToolOfElement(rail)->ConvertElementTo3D(&rail);
  ASSERT_TRUE(rail);
  ASSERT_TRUE(ToolOfElement(rail)->IsSweepGroup());
  const tb::RGBColor pen = ElementHeader(GroupMember(rail, 2))->penColour;
  EXPECT_EQ((std::vector<int>{pen.red, pen.green, pen.blue}),
            (std::vector<int>{red.red, red.green, red.blue}));
}

TEST_F(SweepTest, TheBuilderIsBegunWithTheEstimatesAndNeverRegrows) {
  tb::Handle section = MakeSection(Polygon(32, 1));
  std::vector<P3> points;
  for (int i = 0; i < 100; ++i) points.push_back({double(i), 0, 0});
  tb::Handle& h = Sweep(Rail(points), section);
  ASSERT_TRUE(h);
  EXPECT_EQ(LastSweepGrowthCount(), 0);
  EXPECT_EQ(int(Vertices3D(h).size()), 100 * 32);
}

TEST_F(SweepTest, AnOpenRailIsCappedByTheFrontAndBackFlags) {
  tb::Handle section = MakeSection(Polygon(12, 1));
  struct Case {
    int front, back;
    int loops;
    int closed;
  };
  for (const Case& c : {Case{1, 1, 2 * 12 + 2, 1}, Case{0, 1, 2 * 12 + 1, 0}}) {
    SCOPED_TRACE(c.front);
    SetFlags(1, c.front, c.back);
    tb::Handle& h = Sweep(Rail({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), section);
    ASSERT_TRUE(h);
    EXPECT_EQ(int(Loops(h).size()), c.loops);
    EXPECT_EQ(ClosedSolid(h), c.closed);
    if (c.closed) {
      EXPECT_GT(Volume(h), 1) << "faces turn outwards";
    }
  }
}

TEST_F(SweepTest, TheEndScalesGrowTheSectionAlongTheRail) {
  tb::Handle section = MakeSection({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}});
  tb::Handle& h = Sweep(Rail({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}), section, 2.0, 1.0);
  ASSERT_TRUE(h);
  // Along x the second coordinate lies across in y, the first upright in z.
  for (const P3& p : Vertices3D(h)) {
    const double scale = 1 + p[0] / 10;
    EXPECT_NEAR(std::abs(p[1]), scale, 1e-9) << p[0];
    EXPECT_NEAR(std::abs(p[2]), 1, 1e-9) << p[0];
  }
}

TEST_F(SweepTest, AnUprightSectionOnAVerticalRailWarnsAndStillSweeps) {
  tb::Handle section = MakeSection(Polygon(8, 1));
  tb::Handle& h = Sweep(Rail({{0, 0, 0}, {0, 0, 5}}), section, 1, 1, 1);
  EXPECT_TRUE(h);
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(155)});
}

TEST_F(SweepTest, AResultBeyondOneMeshIsAGroupOfPieces) {
  tb::Handle section = MakeSection(Polygon(100, 1));
  std::vector<P3> points;
  for (int i = 0; i < 200; ++i) points.push_back({double(i), 0, 0});
  tb::Handle& h = Sweep(Rail(points), section);
  ASSERT_TRUE(h);
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(121)});
  ASSERT_TRUE(ToolOfElement(h)->IsGroup());
  EXPECT_EQ(GroupType(h), kGroupOf3D);
  ASSERT_GT(GroupMemberCount(h), 1);
  for (std::int32_t i = 1; i <= GroupMemberCount(h); ++i)
    EXPECT_EQ(ClosedSolid(GroupMember(h, i)), 0);
}

// Modify > Sweep Selection sweeps the selected 2D rails with the current
// section. A polyline drawn in Modelling is extruded at once: it is a solid,
// no rail, and with only solids selected the user is told and nothing
// changes.
TEST_F(SweepTest, SweepSelectionSweepsTheSelected2DRailsAndTellsWhenThereIsNone) {
  const tb::Handle section = MakeSection(Polygon(8, 1));
  const tools2d_test::Figure path = {{0, 0}, {10, 0}, {10, 10}};
  const tb::Handle drafted = NewPolylineElement(Polyline(), path.data(), 3);
  store_->AddElement(drafted, false, false, false);
  tb::Handle modelled = NewPolylineElement(Polyline(), path.data(), 3);
  handler_->mode3D = 1;
  ToolOfElement(modelled)->ConvertElementTo3D(&modelled);
  handler_->mode3D = 3;
  ASSERT_TRUE(modelled && ToolOfElement(modelled)->Is3D(modelled));
  store_->AddElement(modelled, false, true, false);
  handler_->mode3D = 1;
  // A text has no outline to sweep along.
  auto* textTool = dynamic_cast<TOneLineTextTool*>(handler_->ToolOfKind(35));
  ASSERT_TRUE(textTool);
  tb::Handle text = tb::NewHandleClear(510);
  textTool->InitElementStyle(text);
  TextElement& t = *TextRecord(text);
  t.header.pointCount = 2;
  t.direction = Point2DRecord{0, 1, 0};
  t.pointSize = 12;
  t.font = 1;
  SetOneLineTextString(*textTool, text, tb::Str255("Rail"));
  store_->AddElement(text, false, false, false);

  struct Case {
    const char* what;
    std::vector<tb::Handle> selected;
    int swept;  // sweep elements added to the 3D list
    bool told;
    bool listClosed = false;  // the 2D list closed to edits, as in Modelling
  };
  const Case cases[] = {
      {"a rail drawn in Drafting and the section", {drafted, section}, 1, false},
      {"the rail drawn in Drafting alone", {drafted}, 1, false},
      {"a rail extruded in Modelling and the section", {modelled, section}, 0, true},
      {"the rail extruded in Modelling alone", {modelled}, 0, true},
      {"both rails and the section", {drafted, modelled, section}, 1, false},
      {"a rail drawn in Drafting, chosen in Modelling", {drafted, section}, 0, true, true},
      {"a text and the section", {text, section}, 0, true},
      // The command then only makes the sweep the construction mode.
      {"the section alone", {section}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts_.clear();
    store_->DeselectAll(false);
    for (tb::Handle h : c.selected) ToolOfElement(h)->SetSelected(h, 1);
    doc_->undo->hasRecords = false;
    const std::int32_t before = store_->list3D->ElementCount();
    const auto open = store_->list2D->active;
    if (c.listClosed) store_->list2D->active = 0;
    PerformVrelCommand(*doc_, 2202);
    store_->list2D->active = open;
    int swept = 0;
    for (std::int32_t i = before; i < store_->list3D->ElementCount(); ++i) {
      const tb::Handle h = store_->list3D->ElementAt(i);
      if (h && ToolOfElement(h)->IsSweepGroup()) ++swept;
    }
    EXPECT_EQ(swept, c.swept);
    EXPECT_EQ(store_->list3D->ElementCount() - before, c.swept) << "nothing else is added";
    EXPECT_EQ(alerts_,
              c.told ? std::vector<std::string>{Message(246)} : std::vector<std::string>{});
    // With no 2D element to convert the conversion does not even begin.
    const bool no2D =
        c.listClosed || std::count(c.selected.begin(), c.selected.end(), drafted) +
                                std::count(c.selected.begin(), c.selected.end(), text) ==
                            0;
    if (no2D) {
      EXPECT_FALSE(doc_->undo->hasRecords) << "the drawing is left as it was";
    }
    std::int32_t at = -1;
    EXPECT_TRUE(store_->list2D->ObjectListIndexOf(text, &at)) << "the text stays";
    EXPECT_EQ(handler_->mode3D, 1) << "the mode is put back";
    EXPECT_FALSE(ToolOfElement(section)->Is3D(section)) << "the section is not swept";
  }
}

TEST_F(SweepTest, WithoutASectionTheDrawnElementStays) {
  tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}}});
  const tb::Handle drawn = h;
  ToolOfElement(h)->ConvertElementTo3D(&h);
  EXPECT_EQ(h, drawn);
  EXPECT_FALSE(ToolOfElement(h)->Is3D(h));
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(95)});
}

TEST_F(SweepTest, ShortOfMemoryTheDrawnElementStays) {
  MakeSection(Polygon(100, 1));
  tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  const tb::Handle drawn = h;
  {
    tb::ScopedMemoryLimit limit(20000);
    ToolOfElement(h)->ConvertElementTo3D(&h);
  }
  EXPECT_EQ(h, drawn);
  EXPECT_EQ(ElementHeader(h)->pointCount, 4);
  EXPECT_FALSE(ToolOfElement(h)->Is3D(h));
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(99)});
}

}  // namespace
}  // namespace extrusion_test

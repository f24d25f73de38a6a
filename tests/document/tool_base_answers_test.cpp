// What the base element kind and the tool handler answer for the operations
// the kinds may give a meaning of their own: the tracking answer and its
// state hint, the parameter view, the nearest snap point, the report texts,
// the mesh tables and writing an element with its members.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/layout.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document_test_support.h"

namespace {

using doc_test::Bytes;
using doc_test::DocumentTest;
using doc_test::MakeLine;

class ToolBaseAnswersTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    d_ = &NewDocument();
    previousNamer_ = SetAttributeEntryNamer(nullptr);
    previousHint_ = SetToolStateHintProc(nullptr);
  }
  void TearDown() override {
    SetAttributeEntryNamer(previousNamer_);
    SetToolStateHintProc(previousHint_);
    for (tb::Handle& h : owned_)
      if (TTool* t = ToolOfElement(h)) t->DisposeElement(&h);
    DocumentTest::TearDown();
  }
  tb::Handle Own(tb::Handle h) {
    owned_.push_back(h);
    return h;
  }

  TMainDocument* d_ = nullptr;
  std::vector<tb::Handle> owned_;
  AttributeEntryNamer previousNamer_ = nullptr;
  ToolStateHintProc previousHint_ = nullptr;
};

std::vector<const TTool*> gHinted;
void RecordHint(const TTool& tool) { gHinted.push_back(&tool); }

TEST_F(ToolBaseAnswersTest, BeforeTrackShowsTheHintAndAnswersWhetherTheToolCanFinish) {
  struct Case {
    std::int16_t capacity, minimum, clicked;
    bool answer;
  };
  const Case cases[] = {
      {1024, 2, 0, false}, {1024, 2, 1, false}, {1024, 2, 2, true},
      {1024, 3, 7, true},  {2, 2, 2, false},  // a fixed count ends by itself, not by a double click
      {3, 1, 3, false},
  };
  TTool& tool = doc_test::Tool2D(*d_);
  const std::int16_t capacity = tool.capacity, minimum = tool.minimumPoints;
  // Without a hint installed the answer is the same and nothing is shown.
  tool.capacity = 1024;
  tool.minimumPoints = 2;
  tool.clickedCount = 2;
  EXPECT_TRUE(tool.BeforeTrack());
  SetToolStateHintProc(RecordHint);
  for (const Case& c : cases) {
    gHinted.clear();
    tool.capacity = c.capacity;
    tool.minimumPoints = c.minimum;
    tool.clickedCount = c.clicked;
    EXPECT_EQ(tool.BeforeTrack(), c.answer) << c.capacity << " " << c.minimum << " " << c.clicked;
    EXPECT_EQ(gHinted, std::vector<const TTool*>{&tool});
  }
  tool.capacity = capacity;
  tool.minimumPoints = minimum;
  tool.clickedCount = 0;
}

TEST_F(ToolBaseAnswersTest, ParameterViewIsNoneAndTheExchangeChangesNothing) {
  TTool& tool = doc_test::Tool2D(*d_);
  EXPECT_EQ(tool.CreateParamView(), nullptr);
  const tb::Handle line = Own(MakeLine(tool, 1, 2, 3, 4));
  const Bytes before(tb::Deref(line), tb::Deref(line) + tb::GetHandleSize(line));
  for (std::int16_t direction : {1, 2, 3}) tool.ExchangeParamView(direction, nullptr, line);
  tool.SpareOperation1();
  tool.SpareOperation5();
  EXPECT_EQ(Bytes(tb::Deref(line), tb::Deref(line) + tb::GetHandleSize(line)), before);
}

// The base kind meets no line (even one through the element, the count
// cleared from whatever it held), keeps no subscription and places the
// element by the low corner of its bounds on the drawing's own axes.
TEST_F(ToolBaseAnswersTest, BaseKindMeetsNoLineAndIsFramedByItsBounds) {
  TTool& tool = doc_test::Tool2D(*d_);
  const tb::Handle line = Own(MakeLine(tool, 1, 2, 3, 4));
  tool.ComputeElementBounds(line);
  RealPair points[2] = {{9, 9}, {9, 9}};
  std::int16_t count = 7;
  tool.IntersectWithGivenLine(line, {0, 0}, {5, 5}, points, 2, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(points[0].first, 9);
  tool.SetSubscriptionId(line, 5);
  EXPECT_EQ(tool.SubscriptionId(line), 0);
  RealPair origin, first, second;
  tool.GetFrameVectors(line, origin, first, second);
  EXPECT_EQ(origin.first, 1);
  EXPECT_EQ(origin.second, 2);
  EXPECT_EQ(first.second, 1);
  EXPECT_EQ(second.first, 1);
}

TEST_F(ToolBaseAnswersTest, OnlySnapPointElementsAnswerTheNearestSnapPoint) {
  TTool& snap = *d_->toolHandler->ToolOfKind(TToolHandler::kSnapKind);
  TTool& plain = doc_test::Tool2D(*d_);
  const double at[2] = {1.1, 2.05};
  for (TTool* tool : {&snap, &plain}) {
    const tb::Handle h = Own(MakeLine(*tool, 1, 2, 5, 5));
    double tolerance = 0.5;
    double best[2] = {-7, -7};
    const bool found = tool->NearestSnapPoint(h, at, &tolerance, best);
    EXPECT_EQ(found, tool == &snap);
    if (found) {
      EXPECT_EQ(best[0], 1);
      EXPECT_EQ(best[1], 2);
      EXPECT_LT(tolerance, 0.5);
    } else {
      EXPECT_EQ(best[0], -7);
    }
  }
}

// Names of the attribute entries as "<slot>:<index>".
void NameBySlot(TMainDocument&, AttributeSlot slot, std::int16_t index, tb::Str255& name) {
  name.Assign(std::to_string(static_cast<int>(slot)) + ":" + std::to_string(index));
}

// A 32-byte text of a class block.
void PutClassString(tb::Handle block, std::int32_t offset, const std::string& text) {
  std::uint8_t* at = reinterpret_cast<std::uint8_t*>(tb::Deref(block)) + offset;
  at[0] = std::uint8_t(text.size());
  std::memcpy(at + 1, text.data(), text.size());
}

TEST_F(ToolBaseAnswersTest, ReportTextsOfAPlainElement) {
  SetAttributeEntryNamer(NameBySlot);
  TLayerHandler& space = *d_->Space(1);
  TTool& tool = doc_test::Tool2D(*d_);
  const tb::Handle line = MakeLine(tool, 0, 0, 3, 4, 0);
  space.AddElement(line, false, false, false);
  space.list2D->LayerSetName(0, tb::Str31("Walls"));
  ElementRecord* e = ElementHeader(line);
  e->penColour = {0xFFFF, 0, 0};
  e->fillColour = {0x8000, 0xFFFF, 0x0001};
  e->pen = PenRecord{3, 4, 0, 1, 2};
  e->fillPattern = 6;
  e->name[0] = 4;
  std::memcpy(e->name + 1, "Door", 4);
  // The element refers to another named element of the store.
  const tb::Handle other = MakeLine(tool, 9, 9, 10, 10, 0);
  space.AddElement(other, false, false, false);
  ElementHeader(other)->name[0] = 5;
  std::memcpy(ElementHeader(other)->name + 1, "Frame", 5);
  ElementHeader(other)->attributeFlag = 1;
  ElementHeader(line)->scratch = static_cast<std::int32_t>(other.id);
  // Its class block: the class name (its note), then fields 1 and 2.
  tb::Handle block = tb::NewHandleClear(32 * 3);
  PutClassString(block, 0, "Doors");
  PutClassString(block, 64, "Oak");
  ElementHeader(line)->extraData = block.id;
  tb::Str32 kindName;
  tool.GetToolName(kindName);

  ReportQuery query;
  query.className.Assign("Doors");
  query.field = 2;
  struct Case {
    std::int16_t column;
    std::string text;
  };
  const Case cases[] = {
      {1, ""},  // applies, but has no text
      {2, "RGB:100,000,000"},
      {3, "2:3"},
      {4, "4:4"},
      {5, "3:1, 3:2"},
      {6, "RGB:050,100,000"},
      {7, "5:6"},
      {8, ""},  // does not apply to a 2D element
      {9, "Door"},
      {10, "Walls"},
      {11, kindName.Str()},
      {12, "Frame"},
      {13, "Doors"},
      {14, "0.0000"},  // the base kind measures nothing; no layout format
      {17, "Oak"},
      {18, ""},
  };
  TLayOut* const layout = tool.layout;
  tool.layout = nullptr;
  for (const Case& c : cases) {
    tb::Str255 text("junk");
    tool.GetReportText(line, c.column, &query, text);
    EXPECT_EQ(text.Str(), c.text) << c.column;
  }
  tool.layout = layout;
  // A fill number above 254 names the hatch 255 below it.
  e = ElementHeader(line);
  e->fillPattern = 257;
  tb::Str255 text;
  tool.GetReportText(line, 7, nullptr, text);
  EXPECT_EQ(text.Str(), "6:2");
  // Without a namer the attribute columns are empty; the others stay.
  SetAttributeEntryNamer(nullptr);
  tool.GetReportText(line, 3, nullptr, text);
  EXPECT_EQ(text.Str(), "");
  tool.GetReportText(line, 9, nullptr, text);
  EXPECT_EQ(text.Str(), "Door");
  // A 3D element has no pattern column; its material column is the 3D
  // kinds' own.
  SetAttributeEntryNamer(NameBySlot);
  const tb::Handle solid = MakeLine(doc_test::Tool3D(*d_), 0, 0, 1, 1, 0);
  space.AddElement(solid, false, true, false);
  for (std::int16_t column : {7, 8}) {
    doc_test::Tool3D(*d_).GetReportText(solid, column, nullptr, text);
    EXPECT_EQ(text.Str(), "") << column;
  }
}

TEST_F(ToolBaseAnswersTest, ElementWrittenWithItsMembersReadsBackWhole) {
  TToolHandler& handler = *d_->toolHandler;
  TTool& plain = doc_test::Tool2D(*d_);
  const tb::Handle group = Own(handler.NewGroupElement(2));
  ElementHeader(group)->pointCount = 2;
  SetGroupType(group, kGroupOf2D);
  SetGroupMember(group, 1, MakeLine(plain, 1, 2, 3, 4));
  SetGroupMember(group, 2, MakeLine(plain, 5, 6, 7, 8));
  ToolOfElement(group)->ComputeElementBounds(group);
  const Bytes written =
      doc_test::Capture([&](std::int16_t f) { handler.WriteElementWithMembers(group, f); });
  tb::Handle back;
  EXPECT_EQ(doc_test::Replay(written, [&](std::int16_t f) { handler.ReadElement(f, &back); }),
            std::int32_t(written.size()));
  ASSERT_TRUE(back);
  Own(back);
  ASSERT_EQ(GroupMemberCount(back), 2);
  for (std::int32_t i = 1; i <= 2; ++i) {
    const tb::Handle a = GroupMember(group, i), b = GroupMember(back, i);
    ASSERT_TRUE(b);
    EXPECT_EQ(std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(kElementRecordSize - 4)),
              0);
    EXPECT_EQ(ElementVertex(b, 2)->second, ElementVertex(a, 2)->second);
  }
  // An element without a kind writes nothing.
  const tb::Handle orphan = Own(MakeLine(plain, 0, 0, 1, 1));
  ElementHeader(orphan)->tool = 0;
  EXPECT_TRUE(doc_test::Capture([&](std::int16_t f) {
                handler.WriteElementWithMembers(orphan, f);
              }).empty());
  ElementHeader(orphan)->tool = plain.GetObjectId();
}

}  // namespace

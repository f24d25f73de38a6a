// The text description of elements (their lines, with attribute lines only
// where a value changed) and the element report's columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document_test_support.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// A text kind, for the columns that leave texts out.
class TextTool : public TTool {
 public:
  bool IsText() const override { return true; }
};

void SetName(tb::Handle h, const char* name) {
  ElementRecord* e = ElementHeader(h);
  e->name[0] = static_cast<std::uint8_t>(std::strlen(name));
  std::memcpy(e->name + 1, name, std::strlen(name));
}

using doc_test::TextLines;

class ElementTextTest : public DocumentTest {
 protected:
  // A 32-byte Pascal string at `offset` of a class block.
  static void PutString(tb::Handle block, std::int32_t offset, const char* text) {
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(tb::Deref(block)) + offset;
    at[0] = static_cast<std::uint8_t>(std::strlen(text));
    std::memcpy(at + 1, text, std::strlen(text));
  }
};

TEST_F(ElementTextTest, TwoElementsSharingAPenColourWriteOnePenColourLine) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle first = MakeLine(tool, 0, 0, 1, 2);
  tb::Handle second = MakeLine(tool, 3, 4, 5, 6);
  for (tb::Handle h : {first, second}) {
    ElementHeader(h)->penColour = tb::RGBColor{65535, 32768, 0};
    s.AddElement(h, false, false, false);
  }
  SetName(first, "Wall");
  SetName(second, "");
  ElementHeader(second)->fillPattern = 3;
  ElementHeader(second)->attributeFlag = 1;

  const doc_test::Bytes bytes = doc_test::Capture([&](std::int16_t file) {
    d.toolHandler->textExport.Reset();  // each pass starts afresh
    tool.ExportElementTextTree(file, first);
    tool.ExportElementTextTree(file, second);
  });
  const std::vector<std::string> lines = TextLines(bytes);
  const std::vector<std::string> expected = {
      "LAYER\t0",         "PEN COLOUR\t100\t50\t0", "PEN\t1\t1\t0",
      "HEADS\t0\t0",       "FILL COLOUR\t0\t0\t0",  "COLOUR MODE\t0",
      "ELEMENT\tArrow",   "\tNAME\tWall",             "\tPOINTS\t2",
  };
  ASSERT_GE(lines.size(), 11u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  // Two point lines numbered 1 and 2 (absolute, as the document's text
  // setting asks); no closing line.
  EXPECT_EQ(lines[9].rfind("\tPOINT\t1\t", 0), 0u) << lines[9];
  EXPECT_EQ(lines[10].rfind("\tPOINT\t2\t", 0), 0u) << lines[10];
  // The second element shares every value but the colour mode (the fill
  // pattern field): only that line comes before its header; its empty name
  // is a single space.
  const std::vector<std::string> rest(lines.begin() + 11, lines.end());
  ASSERT_EQ(rest.size(), 7u);
  EXPECT_EQ(rest[0], "COLOUR MODE\t3");
  EXPECT_EQ(rest[1], "ELEMENT\tArrow");
  EXPECT_EQ(rest[2], "\tNAME\t ");
  EXPECT_EQ(rest[3], "\tFLAGGED");
  EXPECT_EQ(rest[4], "\tPOINTS\t2");
  // The nesting the element entered is left again.
  EXPECT_EQ(s.textIndent, 0);

  // Lines that are not wanted are never written.
  d.toolHandler->textExport.wanted[TextExportState::kLayer] = false;
  d.toolHandler->textExport.wanted[TextExportState::kPenColour] = false;
  const std::vector<std::string> without = TextLines(doc_test::Capture([&](std::int16_t file) {
    d.toolHandler->textExport.Reset();
    tool.ExportElementTextTree(file, first);
  }));
  EXPECT_EQ(without.at(0), "PEN\t1\t1\t0");
}

TEST_F(ElementTextTest, ReportColumnsByElement) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  auto* textTool = new TextTool();
  d.toolHandler->AddTool(textTool, -1);

  tb::Handle line = MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1);
  tb::Handle named = MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1);
  SetName(named, "Door");
  tb::Handle solid = MakeLine(doc_test::Tool3D(d), 0, 0, 1, 1);
  tb::Handle text = MakeLine(*textTool, 0, 0, 1, 1);
  tb::Handle group = d.toolHandler->NewGroupElement(0);
  // A line of the class "Window" whose second field is set.
  tb::Handle classed = MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1);
  tb::Handle block = tb::NewHandleClear(544);
  PutString(block, 0, "Window");
  PutString(block, 64, "North");
  ElementHeader(classed)->extraData = block.id;
  for (tb::Handle h : {line, named, text, classed}) s.AddElement(h, false, false, false);
  s.AddElement(solid, false, true, false);
  s.AddElement(group, false, false, false);
  // New elements take default names; only one keeps a name here.
  for (tb::Handle h : {line, solid, text, group, classed}) SetName(h, "");
  SetName(named, "Door");

  ReportQuery window;
  window.className.Assign("Window");
  window.field = 2;
  // The columns that apply to each element.
  const auto row = [&](tb::Handle h, std::vector<int> applies) {
    std::string out(19, '-');
    for (int c : applies) out[std::size_t(c)] = 'x';
    std::string got(19, '-');
    for (std::int16_t c = 0; c <= 18; ++c)
      if (ToolOfElement(h)->ReportColumnApplies(h, c, &window)) got[std::size_t(c)] = 'x';
    EXPECT_EQ(got, out) << "columns 0..18";
  };
  {
    SCOPED_TRACE("line");
    row(line, {1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15});
  }
  {
    SCOPED_TRACE("named line");
    row(named, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15});
  }
  {
    SCOPED_TRACE("3D element");
    row(solid, {1, 2, 8, 10, 11, 15, 16});
  }
  {
    SCOPED_TRACE("text");
    row(text, {1, 2, 7, 10, 11});
  }
  {
    SCOPED_TRACE("group");
    row(group, {1, 10, 11});
  }
  {
    SCOPED_TRACE("classed line");
    row(classed, {1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 14, 15, 17});
  }
  // Column 17 needs the query's class and a set field.
  ReportQuery other = window;
  other.className.Assign("Door");
  EXPECT_FALSE(ToolOfElement(classed)->ReportColumnApplies(classed, 17, &other));
  other = window;
  other.field = 3;
  EXPECT_FALSE(ToolOfElement(classed)->ReportColumnApplies(classed, 17, &other));
  EXPECT_FALSE(ToolOfElement(classed)->ReportColumnApplies(classed, 17, nullptr));
  other.field = 100;  // beyond the block
  EXPECT_FALSE(ToolOfElement(classed)->ReportColumnApplies(classed, 17, &other));
}

TEST_F(ElementTextTest, ColumnTwelveTrustsOnlyALinkToAStoredElement) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle element = MakeLine(tool, 0, 0, 1, 1);
  tb::Handle flagged = MakeLine(tool, 0, 0, 2, 2);
  tb::Handle plain = MakeLine(tool, 0, 0, 3, 3);
  ElementHeader(flagged)->attributeFlag = 1;
  for (tb::Handle h : {element, flagged, plain}) s.AddElement(h, false, false, false);
  // A flagged element that is not in the drawing (a stale working value).
  tb::Handle loose = MakeLine(tool, 0, 0, 4, 4);
  ElementHeader(loose)->attributeFlag = 1;

  struct Case {
    const char* label;
    std::uint32_t scratch;
    bool applies;
  };
  const Case cases[] = {
      {"no link", 0, false},
      {"a stored element with the flag", flagged.id, true},
      {"a stored element without it", plain.id, false},
      {"an element outside the store", loose.id, false},
      {"no element at all", 0x7FFFFFF0u, false},
  };
  for (const Case& c : cases) {
    ElementHeader(element)->scratch = static_cast<std::int32_t>(c.scratch);
    EXPECT_EQ(tool.ReportColumnApplies(element, 12, nullptr), c.applies) << c.label;
  }
  tool.DisposeElement(&loose);
}

TEST_F(ElementTextTest, AGroupCountsItsMembersAndItsTreeWritesTheMembers) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  TTool& tool = doc_test::Tool2D(d);
  tb::Handle a = MakeLine(tool, 0, 0, 1, 1);
  tb::Handle b = MakeLine(tool, 2, 2, 3, 3);
  s.AddElement(a, true, false, false);
  s.AddElement(b, true, false, false);
  tb::Handle g2, g3;
  s.GroupSelection(true, &g2, &g3);
  ASSERT_TRUE(g2);
  TTool& groupTool = *ToolOfElement(g2);
  const std::vector<std::string> own = TextLines(doc_test::Capture([&](std::int16_t file) {
    d.toolHandler->textExport.Reset();
    groupTool.ExportElementText(file, g2, true);
  }));
  ASSERT_GE(own.size(), 9u);
  EXPECT_EQ(own[6], "SYMBOL\tGroup");
  EXPECT_EQ(own[8], "\tMEMBERS\t2");
  // The tree writes the group's own block (no group header), then the
  // members' point blocks one level deeper.
  const std::vector<std::string> tree = TextLines(doc_test::Capture([&](std::int16_t file) {
    d.toolHandler->textExport.Reset();
    groupTool.ExportElementTextTree(file, g2);
  }));
  EXPECT_EQ(std::count(tree.begin(), tree.end(), std::string("ELEMENT\tGroup")), 1);
  EXPECT_EQ(std::count(tree.begin(), tree.end(), std::string("\tELEMENT\tArrow")), 2);
  EXPECT_EQ(std::count(tree.begin(), tree.end(), std::string("GROUP\tGroup")), 0);
}

}  // namespace

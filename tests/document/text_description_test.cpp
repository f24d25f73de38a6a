// The keyword text of a whole store: header, lists, elements and the
// closing line, with the layout's units switched only while it is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/length_texts.h"
#include "core/stream_stack.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document_test_support.h"
#include "editing/symbol_instance.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/number_separators.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;
using doc_test::TextLines;

// A kind whose text fails midway, as a full disk would.
class FailingTool : public TTool {
 public:
  void ExportElementTextTree(std::int16_t, tb::Handle) override { tb::Failure(tb::kDskFulErr); }
};

class TextDescriptionTest : public DocumentTest {
 protected:
  // A store of two lines on layer 0, the second named "Door", walked in
  // drawing order.
  TLayerHandler& Fixture() {
    TMainDocument& d = NewDocument();
    d.displayState.layerOrder = 0;
    TLayerHandler& s = *d.Space(1);
    TTool& tool = doc_test::Tool2D(d);
    first = MakeLine(tool, 0, 0, 1, 2, 0);
    second = MakeLine(tool, 3, 4, 5, 6, 0);
    s.AddElement(first, false, false, false);
    s.AddElement(second, false, false, false);
    ElementRecord* e = ElementHeader(second);
    e->name[0] = 4;
    std::memcpy(e->name + 1, "Door", 4);
    return s;
  }
  static std::vector<std::string> Describe(TLayerHandler& s, bool visibleOnly) {
    return TextLines(
        doc_test::Capture([&](std::int16_t file) { s.WriteTextDescription(file, visibleOnly); }));
  }
  static std::vector<std::string> Names(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("NAME\t") != std::string::npos && l.find("UNIT NAMES") == std::string::npos)
        out.push_back(l);
    return out;
  }
  tb::Handle first, second;
};

TEST_F(TextDescriptionTest, TheWholeTextOfASmallStore) {
  TLayerHandler& s = Fixture();
  s.layout->unitSystem = 1;
  s.layout->numberStyle = 0;
  s.layout->decimals = 2;
  s.layout->coordinateMode = 1;
  // Cartesian coordinates, points after the first relative to the one
  // before; the 3D list is empty and writes nothing.
  s.document->textFormat.unitsFormat = 0;
  s.document->textFormat.secondUnitNames = 1;
  const std::vector<std::string> expected = {
      "DRAWING",
      "UNITS\tMETRES",
      "ANGLES\tDEGREES",
      "COORDINATES\tCARTESIAN COORDINATES",
      "CONVENTIONS\tCARTESIAN\tCARTESIAN RELATIVE",
      "SPACE\tPLAN",
      "LIST\t2D",
      "LAYER\t0",
      "PEN COLOUR\t0\t0\t0",
      "PEN\t1\t1\t0",
      "HEADS\t0\t0",
      "FILL COLOUR\t0\t0\t0",
      "COLOUR MODE\t0",
      "ELEMENT\tArrow",
      "\tNAME\tArrow 1",
      "\tPOINTS\t2",
      "\tPOINT\t1\t0.000000\t0.000000",
      "\tRELATIVE POINT\t2\t2.000000\t1.000000",
      "ELEMENT\tArrow",
      "\tNAME\tDoor",
      "\tPOINTS\t2",
      "\tPOINT\t1\t4.000000\t3.000000",
      "\tRELATIVE POINT\t2\t2.000000\t2.000000",
      "END DRAWING",
  };
  const doc_test::Bytes bytes =
      doc_test::Capture([&](std::int16_t file) { s.WriteTextDescription(file, false); });
  EXPECT_EQ(TextLines(bytes), expected);
  // Lines end in byte 13 alone; values are separated by byte 9.
  EXPECT_EQ(bytes.back(), 13);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 10), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 14), "DRAWING\rUNITS\t");
  // The drawing's own coordinate style, number style and decimals are back.
  EXPECT_EQ(s.layout->coordinateMode, 1);
  EXPECT_EQ(s.layout->numberStyle, 0);
  EXPECT_EQ(s.layout->decimals, 2);
  EXPECT_EQ(s.textIndent, 0);
}

TEST_F(TextDescriptionTest, UnitSystemDuringAndAfterTheWrite) {
  struct Case {
    std::int32_t own;
    const char* written;
  };
  const Case cases[] = {{0, "UNITS\tMETRES"},         {3, "UNITS\tMETRES"},
                        {4, "UNITS\tDECIMAL INCHES"}, {5, "UNITS\tDECIMAL INCHES"},
                        {6, "UNITS\tDECIMAL INCHES"}, {7, "UNITS\tDECIMAL INCHES"}};
  TLayerHandler& s = Fixture();
  for (const Case& c : cases) {
    s.layout->unitSystem = c.own;
    s.layout->angleStyle = 2;
    const std::vector<std::string> lines = Describe(s, false);
    EXPECT_EQ(lines.at(1), c.written) << c.own;
    EXPECT_EQ(lines.at(2), "ANGLES\tDEGREES") << c.own;
    EXPECT_EQ(s.layout->unitSystem, c.own);
    EXPECT_EQ(s.layout->angleStyle, 2);
  }
}

// The header names the units, so the numbers go bare even while the user
// has the unit suffixes on; the drawing shows them again afterwards.
TEST_F(TextDescriptionTest, NumbersAreWrittenWithoutUnitSuffixes) {
  TLayerHandler& s = Fixture();
  s.layout->numberStyle = 0;
  s.layout->decimals = 2;
  ASSERT_TRUE(CurrentLayOutPreferences().unitSuffixes);
  // Metres as they are, centimetres in metres, feet and inches in decimal
  // inches.
  for (const std::int32_t own : {1, 2, 5}) {
    s.layout->unitSystem = own;
    const std::string shown = LayOutLengthText(*s.layout, 2 * s.layout->modelUnitsPerMetre);
    std::int32_t points = 0;
    for (const std::string& l : Describe(s, false)) {
      if (l.find("POINT\t") == std::string::npos) continue;
      ++points;
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(l.back()))) << own << ": " << l;
    }
    EXPECT_EQ(points, 4) << own;
    // The drawing's own texts keep their suffixes.
    EXPECT_TRUE(CurrentLayOutPreferences().unitSuffixes);
    EXPECT_EQ(LayOutLengthText(*s.layout, 2 * s.layout->modelUnitsPerMetre), shown) << own;
  }
}

TEST_F(TextDescriptionTest, AFailureMidwayRestoresTheDrawingsState) {
  TLayerHandler& s = Fixture();
  s.layout->unitSystem = 5;
  s.layout->angleStyle = 1;
  s.layout->numberStyle = 0;
  s.layout->coordinateMode = 3;
  s.layout->dimensionSuffix = 1;
  s.document->textFormat.unitsFormat = 1;
  auto* failing = new FailingTool();
  s.document->toolHandler->AddTool(failing, -1);
  s.AddElement(MakeLine(*failing, 7, 7, 8, 8, 0), false, false, false);
  const tb::ResFileRef resources = tb::CurResFile();
  const tb::NumberSeparators before = tb::GetNumberSeparators();
  const tb::NumberSeparators comma{',', '.'};
  tb::SetNumberSeparators(comma);
  std::int16_t code = 0;
  try {
    StreamScope write(1, 1 << 16, kStreamWrite);
    s.WriteTextDescription(1, false);
  } catch (const tb::FailureError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, tb::kDskFulErr);
  EXPECT_TRUE(CurrentLayOutPreferences().unitSuffixes);
  EXPECT_EQ(s.layout->unitSystem, 5);
  EXPECT_EQ(s.layout->angleStyle, 1);
  EXPECT_EQ(s.layout->numberStyle, 0);
  EXPECT_EQ(s.layout->coordinateMode, 3);
  EXPECT_EQ(s.layout->dimensionSuffix, 1);
  EXPECT_EQ(tb::CurResFile(), resources);
  EXPECT_EQ(tb::GetNumberSeparators(), comma);
  tb::SetNumberSeparators(before);
  EXPECT_EQ(s.document->textFormat.writingDefinitions, 0);
}

TEST_F(TextDescriptionTest, VisibleOnlyLeavesOutHiddenElementsAndHiddenLayers) {
  TLayerHandler& s = Fixture();
  ElementHeader(first)->hidden = 1;
  EXPECT_EQ(Names(Describe(s, true)), std::vector<std::string>{"\tNAME\tDoor"});
  EXPECT_EQ(Names(Describe(s, false)).size(), 2u);
  ElementHeader(first)->hidden = 0;
  s.list2D->LayerSetVisible(0, false);
  EXPECT_TRUE(Names(Describe(s, true)).empty());
  EXPECT_EQ(Names(Describe(s, false)).size(), 2u);
}

TEST_F(TextDescriptionTest, ListsInOrderOfTheModeAndInactiveListsLeftOut) {
  TLayerHandler& s = Fixture();
  auto listLines = [&] {
    std::vector<std::string> out;
    for (const std::string& l : Describe(s, false))
      if (l.rfind("LIST\t", 0) == 0) out.push_back(l);
    return out;
  };
  // A list with neither elements nor symbols to define writes nothing.
  EXPECT_EQ(listLines(), (std::vector<std::string>{"LIST\t2D"}));
  TTool& tool3D = doc_test::Tool3D(*s.document);
  s.AddElement(MakeLine(tool3D, 0, 0, 1, 1, 0), false, true, false);
  ASSERT_EQ(s.list3D->ElementCount(), 1);
  EXPECT_EQ(listLines(), (std::vector<std::string>{"LIST\t2D", "LIST\t3D"}));
  s.document->displayState.documentMode = 2;
  EXPECT_EQ(listLines(), (std::vector<std::string>{"LIST\t3D", "LIST\t2D"}));
  s.list2D->active = 0;
  EXPECT_EQ(listLines(), (std::vector<std::string>{"LIST\t3D"}));
}

TEST_F(TextDescriptionTest, IndentationOnlyWithTheIndentedTextOption) {
  TLayerHandler& s = Fixture();
  s.document->textFormat.indentedText = 0;
  EXPECT_EQ(Names(Describe(s, false)).at(1), "NAME\tDoor");
  s.EnterNesting();
  EXPECT_EQ(s.textIndent, 0);
  s.document->textFormat.indentedText = 1;
  EXPECT_EQ(Names(Describe(s, false)).at(1), "\tNAME\tDoor");
  s.EnterNesting();
  s.EnterNesting();
  EXPECT_EQ(s.textIndent, 2);
  s.LeaveNesting();
  EXPECT_EQ(s.textIndent, 1);
  // A description starts at depth 0 whatever was left before.
  EXPECT_EQ(Describe(s, false).at(0), "DRAWING");
  EXPECT_EQ(s.textIndent, 0);
}

// A 2D symbol definition holding one line.
tb::Handle Symbol(TMainDocument& d, const char* name) {
  tb::Handle member = MakeLine(doc_test::Tool2D(d), 0, 0, 0, 1, 0);
  ToolOfElement(member)->ComputeElementBounds(member);
  tb::Handle g = d.toolHandler->NewGroupElement(1);
  SetGroupMember(g, 1, member);
  ElementHeader(g)->pointCount = 1;
  SetGroupType(g, kGroupOf2D);
  ToolOfElement(g)->SetElementName(g, tb::Str255(name));
  SetGroupRole(g, kLibraryPart);
  ToolOfElement(g)->ComputeElementBounds(g);
  return g;
}

// The 2D instance kind in place of the document's plain placeholder kind.
void InstallInstanceKind(TMainDocument& d) {
  TToolHandler& h = *d.toolHandler;
  TTool* old = h.tools[24];
  auto* tool = new TIndexedLibTool2D();
  tool->commandNumber = kLibraryInstanceCommand2D;
  tool->kind = 24;
  tool->toolHandler = &h;
  tool->layout = old->layout;
  tool->layerHandler = old->layerHandler;
  tool->drawingContext = old->drawingContext;
  h.tools[24] = tool;
  old->Free();
}

TEST_F(TextDescriptionTest, SymbolDefinitionsByTheLibraryMode) {
  TLayerHandler& s = Fixture();
  TMainDocument& d = *s.document;
  InstallInstanceKind(d);
  const tb::Handle door = Symbol(d, "Door");
  const tb::Handle window = Symbol(d, "Window");
  AddNamedEntry(d, door, 2, {}, 0, false);
  AddNamedEntry(d, window, 2, {}, 0, false);
  s.AddElement(PlaceSymbolInstance(*dynamic_cast<TIndexedLibTool2D*>(
                                       d.toolHandler->FindToolById(kLibraryInstanceCommand2D)),
                                   1, {0, 0}, 0, false),
               false, false, false);
  struct Case {
    std::int16_t mode;
    std::vector<std::string> definitions;
  };
  const Case cases[] = {{1, {"\tNAME\tDoor", "\tNAME\tWindow"}}, {2, {"\tNAME\tDoor"}}, {3, {}}};
  for (const Case& c : cases) {
    d.exchangeSettings.textLibraries = c.mode;
    const std::vector<std::string> lines = Describe(s, false);
    // The definitions come between the list's line and its first element.
    const auto list = std::find(lines.begin(), lines.end(), "LIST\t2D");
    ASSERT_NE(list, lines.end());
    const auto firstElement = std::find(list, lines.end(), "\tNAME\tArrow 1");
    ASSERT_NE(firstElement, lines.end());
    std::vector<std::string> written;
    for (auto it = list; it != firstElement; ++it)
      if (*it == "\tNAME\tDoor" || *it == "\tNAME\tWindow") written.push_back(*it);
    EXPECT_EQ(written, c.definitions) << c.mode;
  }
  // A definition's member lines sit one level below the definition's own,
  // and only while the text is indented.
  d.exchangeSettings.textLibraries = 2;
  const std::vector<std::string> indented = Describe(s, false);
  EXPECT_NE(std::find(indented.begin(), indented.end(), "\tELEMENT\tArrow"), indented.end());
  EXPECT_NE(std::find(indented.begin(), indented.end(), "\t\tPOINTS\t2"), indented.end());
  d.textFormat.indentedText = 0;
  for (const std::string& line : Describe(s, false)) EXPECT_NE(line[0], '\t') << line;
}

// A drawing whose symbols are defined but not placed, with no element at
// all, still writes their definitions when every definition is asked for.
TEST_F(TextDescriptionTest, ADrawingWithoutElementsStillWritesItsSymbols) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  ASSERT_EQ(s.list2D->ElementCount(), 0);
  AddNamedEntry(d, Symbol(d, "B1"), 2, {}, 0, false);
  struct Case {
    std::int16_t mode;
    bool written;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{3, false}}) {
    d.exchangeSettings.textLibraries = c.mode;
    const std::vector<std::string> lines = Describe(s, false);
    const auto list = std::find(lines.begin(), lines.end(), "LIST\t2D");
    EXPECT_EQ(list != lines.end(), c.written) << c.mode;
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "\tNAME\tB1") != lines.end(), c.written)
        << c.mode;
  }
}

// An entry whose definition is gone (a hole in the table) is passed over:
// the definitions after it are still written.
TEST_F(TextDescriptionTest, AnEntryWithoutDefinitionIsSkippedAndTheLaterOnesWritten) {
  TLayerHandler& s = Fixture();
  TMainDocument& d = *s.document;
  d.exchangeSettings.textLibraries = 1;
  AddNamedEntry(d, Symbol(d, "Stair"), 2, {}, 0, false);
  AddNamedEntry(d, 2, NamedEntryRecord{});
  NamedEntryRecord lift;
  lift.definition = Symbol(d, "Lift").id;
  AddNamedEntry(d, 2, lift);
  ASSERT_EQ(NamedEntryCount(d, 2), 3u);
  ASSERT_FALSE(NamedEntryObject(d, 1, 2));
  std::vector<std::string> written;
  for (const std::string& line : Describe(s, false))
    if (line == "\tNAME\tStair" || line == "\tNAME\tLift") written.push_back(line);
  EXPECT_EQ(written, (std::vector<std::string>{"\tNAME\tStair", "\tNAME\tLift"}));
}

}  // namespace
namespace {

TEST_F(TextDescriptionTest, LayerOrderOptionWritesLayerByLayerAndLosesNone) {
  TLayerHandler& s = Fixture();
  // The first element moves to a layer the layer order does not name.
  s.list2D->ObjectSetLayer(&first, 2);
  struct Case {
    std::uint8_t layerOrder;
    std::vector<std::string> names;
  };
  const Case cases[] = {{0, {"\tNAME\tArrow 1", "\tNAME\tDoor"}},
                        {1, {"\tNAME\tDoor", "\tNAME\tArrow 1"}}};
  for (const Case& c : cases) {
    s.document->displayState.layerOrder = c.layerOrder;
    EXPECT_EQ(Names(Describe(s, false)), c.names) << int(c.layerOrder);
  }
}

}  // namespace

// The parametric text reader: elements built from their lines, the refusal
// of every wrong line with the drawing left as it was, and the keyword
// handlers' edge cases.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "exchange/exchange_text_document.h"
#include "platform/framework/file.h"
#include "platform/framework/user_interaction.h"
#include "tests/exchange/ptf_test_support.h"
#include "tools2d/one_line_text.h"
#include "ui/dialogs/modal_runner.h"

namespace ptf_test {
namespace {

using Reader = PtfTest;

TEST_F(Reader, ALineIsBuiltFromItsPoints) {
  std::vector<std::string> lines = Head();
  for (const char* l : {"ELEMENT\tLine", "\tPOINTS\t2", "\tPOINT\t1\t1\t2",
                        "\tRELATIVE POINT\t2\t3\t4", "END DRAWING"})
    lines.push_back(l);
  ASSERT_EQ(Read(Join(lines)), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  ASSERT_EQ(e.size(), 1u);
  double p[2];
  ToolOfElement(e[0])->GetVertex(e[0], 2, p);
  EXPECT_NEAR(p[1], 4, 1e-9);
  EXPECT_NEAR(p[0], 6, 1e-9);
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

std::vector<std::string> LineElement(double x0, double y0, double x1, double y1) {
  auto n = [](double v) { return std::to_string(v); };
  return {"ELEMENT\tLine", "\tPOINTS\t2", "\tPOINT\t1\t" + n(x0) + "\t" + n(y0),
          "\tPOINT\t2\t" + n(x1) + "\t" + n(y1)};
}

std::vector<std::string> Cat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// (x, y) of vertex i of an element.
std::pair<double, double> XY(tb::Handle h, std::int16_t i) {
  double p[2];
  ToolOfElement(h)->GetVertex(h, i, p);
  return {p[1], p[0]};
}

TEST_F(Reader, AnUndefinedLayerIsCreatedAndMadeCurrent) {
  ASSERT_FALSE(Store().list2D->LayerIsDefined(40));
  ASSERT_EQ(Read(Join(Cat({Head(), {"LAYER\t40"}, LineElement(0, 0, 1, 1), {"END DRAWING"}}))), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  EXPECT_TRUE(Store().list2D->LayerIsDefined(40));
  EXPECT_EQ(Store().list2D->CurrentLayer(), 40);
  ASSERT_EQ(Elements2D().size(), 1u);
  EXPECT_EQ(ElementHeader(Elements2D()[0])->layer, 40);
}

TEST_F(Reader, SelectingTheLastTwoOfThree) {
  ASSERT_EQ(Read(Join(Cat({Head(),
                           LineElement(0, 0, 1, 1),
                           LineElement(2, 2, 3, 3),
                           LineElement(4, 4, 5, 5),
                           {"SELECT\t2", "END DRAWING"}}))),
            0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_FALSE(ElementHeader(e[0])->selected);
  EXPECT_TRUE(ElementHeader(e[1])->selected);
  EXPECT_TRUE(ElementHeader(e[2])->selected);
}

// Elements on a locked layer cannot be chosen and do not count: the last two
// that can are chosen.
TEST_F(Reader, SelectingTheLastTwoPassesOverALockedLayer) {
  ASSERT_EQ(Read(Join(Cat({Head(),
                           LineElement(0, 0, 1, 1),
                           LineElement(2, 2, 3, 3),
                           {"LAYER\t5"},
                           LineElement(4, 4, 5, 5),
                           {"END DRAWING"}}))),
            0);
  ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  Store().list2D->LayerSetLocked(5, true);
  ASSERT_EQ(Read(Join(Cat({Head(), {"SELECT\t2", "END DRAWING"}}))), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_TRUE(ElementHeader(e[0])->selected);
  EXPECT_TRUE(ElementHeader(e[1])->selected);
  EXPECT_FALSE(ElementHeader(e[2])->selected);
}

TEST_F(Reader, ATextWithoutItsTextLineSaysText) {
  ASSERT_EQ(Read(Join(Cat({Head(),
                           {"ELEMENT\tText", "\tPOINTS\t2", "\tPOINT\t1\t0\t0", "\tPOINT\t2\t0\t0",
                            "END DRAWING"}}))),
            0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  ASSERT_EQ(Elements2D().size(), 1u);
  const TextElement& t = *TextRecord(Elements2D()[0]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]), "Text");
}

TEST_F(Reader, AHeaderInColumnTwoIgnoresLinesWithFewerTabs) {
  const std::vector<std::string> lines = {
      "Some words a program wrote first",
      "\t\tDRAWING",
      "\t\tUNITS\tMETRES",
      "\t\tSPACE\tPLAN",
      "\t\tLIST\t2D",
      "NOT A KEYWORD, BUT IGNORED",
      "\tSTILL IGNORED",
      "\t\tELEMENT\tLine",
      "\t\t\tpoints\t2",
      "\t\t\tPOINT\t1\t0\t0",
      "\t\t\tpoint\t2\t1\t1",
      "\t\tend drawing",
      "LINES AFTER THE END ARE NOT READ",
  };
  ASSERT_EQ(Read(Join(lines)), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  EXPECT_EQ(Elements2D().size(), 1u);
}

// A file written by hand with commands: two lines are placed, the second
// is moved, copied, rotated, scaled and flipped.
TEST_F(Reader, AHandWrittenFileWithCommands) {
  const std::vector<std::string> lines = Cat({
      Head(),
      {"CONVENTIONS\tCARTESIAN\tCARTESIAN"},
      LineElement(0, 0, 1, 0),
      LineElement(0, 0, 0, 1),
      // Select the second and move it by (2, 0).
      {"SELECT\t1", "MOVE\t0\t0\t2\t0"},
      // A copy of it, 1 further up.
      {"SELECT\t1", "COPY\t0\t0\t0\t1"},
      // The copy turned by 90 degrees about its start (2, 1).
      {"SELECT\t1", "ROTATE\t2\t1\t90"},
      // The first line scaled by 3 along x about the origin.
      {"SELECT\tNAMED\tFirst"},
      {"SELECT\tALL", "SELECT\tLAST\t1", "SPACE\tPLAN", "LIST\t2D", "END DRAWING"},
  });
  ASSERT_EQ(Read(Join(lines)), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_NEAR(XY(e[0], 2).first, 1, 1e-9);
  EXPECT_NEAR(XY(e[1], 1).first, 2, 1e-9);
  EXPECT_NEAR(XY(e[1], 2).second, 1, 1e-9);
  // The copy began at (2, 1), going up; turned by 90 degrees it runs along
  // x, one way or the other.
  EXPECT_NEAR(XY(e[2], 1).first, 2, 1e-9);
  EXPECT_NEAR(XY(e[2], 1).second, 1, 1e-9);
  EXPECT_NEAR(std::abs(XY(e[2], 2).first - 2), 1, 1e-9);
  EXPECT_NEAR(XY(e[2], 2).second, 1, 1e-9);
  // The last selection line left the last element selected only.
  EXPECT_FALSE(ElementHeader(e[0])->selected);
  EXPECT_TRUE(ElementHeader(e[2])->selected);
}

TEST_F(Reader, ScaleAndFlipCommands) {
  const std::vector<std::string> lines = Cat({
      Head(),
      LineElement(1, 0, 2, 0),
      {"SELECT\t1", "SCALE\t0\t0\t3\t1"},
      LineElement(0, 1, 0, 2),
      {"SELECT\t1", "FLIP\t0\t0\t1\t0", "END DRAWING"},
  });
  ASSERT_EQ(Read(Join(lines)), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(XY(e[0], 1).first, 3, 1e-9);
  EXPECT_NEAR(XY(e[0], 2).first, 6, 1e-9);
  // Flipped about the x axis: y changes sign.
  EXPECT_NEAR(XY(e[1], 1).second, -1, 1e-9);
  EXPECT_NEAR(XY(e[1], 2).second, -2, 1e-9);
}

// The construction switches, settings and end scale go into the tool
// handler; a wrong word changes none of the switches.
TEST_F(Reader, ConstructionSwitchesSettingsAndEndScale) {
  TToolHandler& h = *doc_->toolHandler;
  h.sideFlags[0] = h.sideFlags[1] = h.sideFlags[2] = 1;
  ASSERT_EQ(
      Read(Join(Cat({Head(),
                     {"SWITCHES\tFIRST OFF\tSECOND ON\tTHIRD OFF", "SETTINGS\t12\t30\t0.5\t0.25",
                      "SCALE SETTING\tSCALED\t50\t200", "END DRAWING"}}))),
      0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  EXPECT_EQ(h.sideFlags[0], 0);
  EXPECT_EQ(h.sideFlags[1], 1);
  EXPECT_EQ(h.sideFlags[2], 0);
  EXPECT_EQ(h.revolveSegments, 12);
  EXPECT_NEAR(h.revolveValues[2], 30, 1e-9);
  EXPECT_NEAR(h.revolveValues[0], 0.5, 1e-9);
  EXPECT_NEAR(h.revolveValues[1], 0.25, 1e-9);
  EXPECT_EQ(h.extrudeFlag, 1);
  EXPECT_NEAR(h.extrudeValues[0], 0.5, 1e-12);
  EXPECT_NEAR(h.extrudeValues[1], 2.0, 1e-12);

  struct Case {
    const char* line;
    std::int16_t code;
  };
  const Case refused[] = {
      {"SWITCHES\tFIRST ON\tLAST\tTHIRD ON", 25},
      {"SCALE SETTING\tPOLAR\t50\t50", 25},
      {"SCALE SETTING\tUNSCALED\t0\t50", 37},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.line);
    Read(Join(Cat({Head(), {c.line, "END DRAWING"}})));
    EXPECT_EQ(LastPtfRefusal().code, c.code) << LastPtfRefusal().text;
    EXPECT_EQ(h.sideFlags[0], 0) << "no switch changed";
    EXPECT_EQ(h.extrudeFlag, 1) << "the scale switch kept";
  }
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// Through the exchange document, as File > Save As and File > Import run
// it: the drawing saved as text and imported into a new drawing.
TEST_F(Reader, SavedAndImportedThroughTheExchangeDocument) {
  Build(4, {{0, 0}, {1, 2}});
  Build(9, {{1, 1}, {3, 4}});
  const fs::path p = folder_ / "drawing.PTF";
  {
    auto* exchange = dynamic_cast<TExportParamTextDoc*>(NewExportParamTextDoc(nullptr));
    ASSERT_NE(exchange, nullptr);
    tb::ScopeExit free([exchange] { exchange->Free(); });
    exchange->BindToDocument(doc_);
    exchange->SetFile(exchange->CreateFileObject());
    exchange->GetFile()->Specify(p);
    exchange->SaveDocument(fw::cSave);
    EXPECT_GT(exchange->textLength, 0);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(p)), exchange->textLength);
  }
  TMainDocument* other = new TMainDocument();
  other->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([other] { other->Free(); });
  {
    auto* file = new fw::TFile();
    file->IFile(kParamTextFileType, kParamTextCreator, true, fw::ResourceForkUsage::kNotUsed,
                false);
    file->Specify(p);
    auto* exchange = dynamic_cast<TExportParamTextDoc*>(NewExportParamTextDoc(file));
    ASSERT_NE(exchange, nullptr);
    tb::ScopeExit free([exchange] { exchange->Free(); });
    exchange->BindToDocument(other);
    exchange->ReadFromFile(false);
    EXPECT_EQ(exchange->result, 0);
  }
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  EXPECT_EQ(other->currentSpace->list2D->ElementCount(), 2);
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// Groups side by side, between lines and after a command that selects: each
// is built around its own members, the elements already in the drawing
// keep their places and are left unselected, and the element placed last is
// the one selected. Many groups in a row read the same way.
TEST_F(Reader, SiblingGroupsAreEachBuiltAroundTheirOwnMembers) {
  const tb::Handle before1 = Build(4, {{0, 0}, {1, 1}});
  const tb::Handle before2 = Build(4, {{0, 1}, {1, 2}});
  ToolOfElement(before2)->SetSelected(before2, 1);
  auto group = [](std::vector<std::vector<std::string>> members) {
    std::vector<std::string> out = {"ELEMENT\tGroup",
                                    "\tMEMBERS\t" + std::to_string(members.size())};
    for (const auto& m : members) out.insert(out.end(), m.begin(), m.end());
    return out;
  };
  ASSERT_EQ(Read(Join(Cat({Head(),
                           LineElement(10, 0, 11, 1),
                           group({LineElement(20, 0, 21, 1)}),
                           group({LineElement(30, 0, 31, 1), LineElement(32, 0, 33, 1)}),
                           LineElement(40, 0, 41, 1),
                           {"SELECT\t2"},
                           group({LineElement(50, 0, 51, 1)}),
                           group({LineElement(60, 0, 61, 1)}),
                           {"END DRAWING"}}))),
            0);
  ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  // The first x of each element, or of each member of a group.
  struct Expected {
    bool isGroup;
    std::vector<double> x;
    bool selected;
  };
  const std::vector<Expected> expected = {
      {false, {0}, false},     {false, {1}, false},  {false, {10}, false}, {true, {20}, false},
      {true, {30, 32}, false}, {false, {40}, false}, {true, {50}, false},  {true, {60}, true},
  };
  ASSERT_EQ(e.size(), expected.size());
  EXPECT_EQ(e[0], before1);
  EXPECT_EQ(e[1], before2);
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ToolOfElement(e[i])->IsGroup(), expected[i].isGroup);
    EXPECT_EQ(ElementHeader(e[i])->selected != 0, expected[i].selected);
    if (!expected[i].isGroup) {
      EXPECT_NEAR(XY(e[i], 1).first, expected[i].x[0], 1e-9);
      continue;
    }
    ASSERT_EQ(GroupMemberCount(e[i]), static_cast<std::int32_t>(expected[i].x.size()));
    for (std::size_t m = 0; m < expected[i].x.size(); ++m) {
      const tb::Handle member = GroupMember(e[i], static_cast<std::int32_t>(m + 1));
      EXPECT_NEAR(XY(member, 1).first, expected[i].x[m], 1e-9);
      // A selected group's members are selected with it.
      EXPECT_EQ(ElementHeader(member)->selected != 0, expected[i].selected);
    }
  }

  // A thousand groups of one line each, one after the other.
  TearDown();
  SetUp();
  std::vector<std::string> many = Head();
  for (int i = 0; i < 1000; ++i) {
    const std::vector<std::string> g = group({LineElement(i, 0, i + 0.5, 0.5)});
    many.insert(many.end(), g.begin(), g.end());
  }
  many.push_back("END DRAWING");
  ASSERT_EQ(Read(Join(many)), 0);
  ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> groups = Elements2D();
  ASSERT_EQ(groups.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(GroupMemberCount(groups[static_cast<std::size_t>(i)]), 1) << i;
    EXPECT_NEAR(XY(GroupMember(groups[static_cast<std::size_t>(i)], 1), 1).first, i, 1e-9) << i;
    EXPECT_EQ(ElementHeader(groups[static_cast<std::size_t>(i)])->selected != 0, i == 999) << i;
  }
}

// A file cut short: one cut at a line's end after whole elements, inside
// a group after its MEMBERS line, or inside its last line, is refused with
// a message that says so and leaves nothing; a last line without its line
// end is read like the others.
TEST_F(Reader, AFileCutShortIsRefusedAndOneWithoutItsLastLineEndIsRead) {
  const std::string whole = Join(Cat({Head(), LineElement(0, 0, 1, 1), {"END DRAWING"}}));
  struct Case {
    const char* what;
    std::string text;
    std::int16_t code;  // 0: read
    std::int32_t line;
    std::size_t elements;
  } const cases[] = {
      {"whole", whole, 0, 0, 1},
      {"the last line without its end", whole.substr(0, whole.size() - 1), 0, 0, 1},
      {"cut before the closing line", whole.substr(0, whole.find("END DRAWING")), 50, 10, 0},
      {"cut inside the closing line", whole.substr(0, whole.find("END DRAWING") + 7), 1, 11, 0},
      {"cut inside a group, after its MEMBERS line",
       Join(Cat({Head(), {"ELEMENT\tGroup", "\tMEMBERS\t1"}})), 50, 8, 0},
      {"cut inside a group, after its first member",
       Join(Cat({Head(), {"ELEMENT\tGroup", "\tMEMBERS\t2"}, LineElement(0, 0, 1, 1)})), 50, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    EXPECT_EQ(Read(c.text), 0);
    EXPECT_EQ(LastPtfRefusal().code, c.code) << LastPtfRefusal().text;
    EXPECT_EQ(shown_.size(), c.code ? 1u : 0u);
    if (c.code) {
      EXPECT_EQ(LastPtfRefusal().lineNumber, c.line);
      EXPECT_NE(shown_.at(0).find("Line " + std::to_string(c.line) + ":"), std::string::npos)
          << shown_[0];
      // Every parameter of the message is filled in.
      EXPECT_EQ(shown_[0].find('^'), std::string::npos) << shown_[0];
    }
    EXPECT_EQ(Elements2D().size(), c.elements);
  }
  // The kept reproducer: a drawing cut at a line's end.
  TearDown();
  SetUp();
  EXPECT_EQ(
      ReadPtfFile(*doc_, fs::path(ORB_TEST_FIXTURES) / "fuzz/ptf_reader/cut_at_a_line_end.ptf"), 0);
  EXPECT_EQ(LastPtfRefusal().code, 50);
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(Elements2D().empty());
}

// Containers nested in each other, each holding a line and the next, the
// innermost a line alone.
std::vector<std::string> NestedGroups(int levels) {
  std::vector<std::string> lines = Head();
  for (int level = 0; level < levels; ++level) {
    lines.push_back("ELEMENT\tGroup");
    lines.push_back(level + 1 == levels ? "\tMEMBERS\t1" : "\tMEMBERS\t2");
    const std::vector<std::string> line = LineElement(level, 0, level + 1, 1);
    lines.insert(lines.end(), line.begin(), line.end());
  }
  lines.push_back("END DRAWING");
  return lines;
}

// Each group is built once around its members, the line first and the
// inner group second, down to the innermost line; the drawing reads back
// from its file. Containers nested deeper than a drawing file holds are
// refused at the first one too deep, and nothing of the text stays.
TEST_F(Reader, NestedGroupsAreBuiltAroundTheirMembersAsDeepAsADrawingHolds) {
  const int levels = kMaxElementNesting - 1;
  ASSERT_EQ(Read(Join(NestedGroups(levels))), 0);
  ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  ASSERT_EQ(Elements2D().size(), 1u);
  tb::Handle group = Elements2D()[0];
  for (int level = 0; level < levels; ++level) {
    const bool innermost = level + 1 == levels;
    ASSERT_TRUE(ToolOfElement(group)->IsGroup()) << level;
    ASSERT_EQ(GroupMemberCount(group), innermost ? 1 : 2) << level;
    EXPECT_FALSE(ToolOfElement(GroupMember(group, 1))->IsGroup()) << level;
    if (!innermost) group = GroupMember(group, 2);
  }
  const fs::path native = folder_ / "nested.OBX";
  doc_->GetFile()->Specify(native);
  doc_->SaveDrawingFile(kSaveCommand);
  TMainDocument* reopened = new TMainDocument();
  reopened->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([reopened] { reopened->Free(); });
  reopened->GetFile()->Specify(native);
  EXPECT_NO_THROW(reopened->ReadFromFile(false));
  EXPECT_EQ(reopened->Space(1)->list2D->ElementCount(), 1);

  for (const int deeper : {levels + 1, 2000}) {
    SCOPED_TRACE(deeper);
    TearDown();
    SetUp();
    Read(Join(NestedGroups(deeper)));
    EXPECT_EQ(LastPtfRefusal().code, 49);
    // At the container one level too deep (its six lines).
    EXPECT_GE(LastPtfRefusal().lineNumber, 7 + 6 * levels);
    EXPECT_LE(LastPtfRefusal().lineNumber, 12 + 6 * levels);
    EXPECT_TRUE(Elements2D().empty());
  }
}

// A command line that makes, links or breaks up groups acts before the next
// line is read: the move on the line after it moves what the command left
// selected (the union, the linked path, the group, the freed members), and
// the drawing ends with what the command made.
TEST_F(Reader, AGroupingCommandActsBeforeTheNextLine) {
  auto rectangle = [](int x0, int y0, int x1, int y1) {
    auto n = [](int v) { return std::to_string(v); };
    return std::vector<std::string>{"ELEMENT\tRectangle", "\tPOINTS\t2",
                                    "\tPOINT\t1\t" + n(x0) + "\t" + n(y0),
                                    "\tPOINT\t2\t" + n(x1) + "\t" + n(y1)};
  };
  const std::vector<std::string> twoLines = Cat({LineElement(0, 0, 2, 0), LineElement(2, 0, 2, 3)});
  struct Case {
    const char* command;
    std::vector<std::string> elements;  // read before "SELECT 2" and the command
    std::size_t count;                  // elements the drawing ends with
    bool (*kind)(TTool&);
  };
  const Case cases[] = {
      {"UNION", Cat({rectangle(0, 0, 2, 2), rectangle(1, 1, 3, 3)}), 1,
       [](TTool& t) { return t.IsMemoryGroup(); }},
      {"GROUP", twoLines, 1, [](TTool& t) { return t.IsLinkGroup(); }},
      {"COLLECT", twoLines, 1,
       [](TTool& t) { return t.IsGroup() && !t.IsLinkGroup() && !t.IsMemoryGroup(); }},
      {"UNGROUP", Cat({{"ELEMENT\tGroup", "\tMEMBERS\t2"}, twoLines}), 2,
       [](TTool& t) { return !t.IsGroup(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    SetUp();
    ASSERT_EQ(Read(Join(Cat({Head(), c.elements,
                             {"SELECT\tALL", c.command, "MOVE\t0\t0\t10\t10", "END DRAWING"}}))),
              0);
    ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
    // The list may keep the slots of the members a command took.
    std::vector<tb::Handle> e;
    for (const tb::Handle h : Elements2D())
      if (h) e.push_back(h);
    EXPECT_EQ(e.size(), c.count);
    for (const tb::Handle h : e) {
      EXPECT_TRUE(c.kind(*ToolOfElement(h)));
      // Moved with the selection the command left.
      const double minV = ElementHeader(h)->minV, minH = ElementHeader(h)->minH;
      EXPECT_GE(minV, 10 - 1e-9);
      EXPECT_GE(minH, 10 - 1e-9);
    }
  }
}

// A drawing read from text, saved as a native drawing and reopened, gives
// the same text again.
TEST_F(Reader, ADrawingReadFromTextSurvivesTheNativeFile) {
  const std::vector<std::string> lines = Cat({
      Head(),
      {"LAYER\t5", "PEN COLOUR\t100\t0\t0", "PEN\t2\t1\t0"},
      LineElement(0, 0, 3, 1),
      {"ELEMENT\tRectangle", "\tNAME\tRoom", "\tPOINTS\t2", "\tPOINT\t1\t1\t1",
       "\tRELATIVE POINT\t2\t2\t3"},
      {"ELEMENT\tGroup", "\tMEMBERS\t2"},
      LineElement(5, 5, 6, 6),
      LineElement(7, 5, 8, 6),
      {"END DRAWING"},
  });
  ASSERT_EQ(Read(Join(lines)), 0);
  ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  ASSERT_EQ(Elements2D().size(), 3u);
  const std::string before = Written();
  const fs::path native = folder_ / "read.OBX";
  doc_->GetFile()->Specify(native);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(fs::exists(native));
  TMainDocument* reopened = new TMainDocument();
  reopened->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit release([reopened] { reopened->Free(); });
  reopened->GetFile()->Specify(native);
  reopened->ReadFromFile(false);
  reopened->exchangeSettings = doc_->exchangeSettings;
  reopened->displayState.layerOrder = doc_->displayState.layerOrder;
  const fs::path again = folder_ / "again.ptf";
  ASSERT_EQ(WritePtfFile(*reopened, again), 0);
  std::ifstream in(again, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), before);
}

}  // namespace
}  // namespace ptf_test

namespace ptf_test {
namespace {

// The open dialog of File > Import answered with one file.
class ImportChosen : public fw::NoUserInteraction {
 public:
  explicit ImportChosen(fs::path p) : chosen(std::move(p)) {}
  bool ChooseFilesToOpen(fw::CommandNumber, std::vector<fs::path>* files) override {
    files->assign(1, chosen);
    return true;
  }
  fs::path chosen;
};

// The copies of the repeating commands, read through File > Import, rise by
// the height the command line gives: shared among the copies for REPLICATE,
// per copy for REPLICATE APART and ROTATE COPIES.
TEST_F(Reader, RepeatedCopiesRiseByTheHeightTheirLineGives) {
  const std::vector<std::string> triangle = {
      "ELEMENT\t3D Element", "\tPOINTS\t3",         "\tVERTEX\t1\t0\t0\t0",
      "\tVERTEX\t2\t1\t0\t0", "\tVERTEX\t3\t0\t1\t0", "\tFACE\t1\t3\t1\t2\t3"};
  struct Case {
    const char* command;
    std::vector<double> heights;  // of the original and its copies, in order
  };
  const Case cases[] = {
      {"REPLICATE\t2\t0\t0\t4\t0\t1", {0, 0.5, 1}},
      {"REPLICATE APART\t2\t0\t0\t4\t0\t1", {0, 1, 2}},
      {"ROTATE COPIES\t3\t0\t0\t90\t0.25", {0, 0.25, 0.5, 0.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    SetUp();
    std::vector<std::string> lines = Head();
    lines.back() = "LIST\t3D";
    lines.insert(lines.end(), triangle.begin(), triangle.end());
    for (const char* l : {"SELECT\t1", c.command, "END DRAWING"}) lines.push_back(l);
    ImportChosen dialog(WriteFile("copies.ptf", Join(lines)));
    fw::UserInteraction* previous = fw::SetUserInteraction(&dialog);
    InitExchangeTextUnit();
    // The program's application makes the import's exchange document; the
    // tests' own is told how.
    fw::TApplication* app = fw::GetApplication();
    ASSERT_NE(app, nullptr);
    const auto& kinds = app->GetDocumentKinds();
    if (std::none_of(kinds.begin(), kinds.end(),
                     [](const fw::DocumentKind& k) { return k.kind == kParamTextImportKind; }))
      app->RegisterDocumentKind(
          {kParamTextImportKind, kParamTextFileType, "ptf", "TExportParamTextDoc"});
    // The import's options dialog is confirmed as it stands.
    int optionDialogs = 0;
    const ModalDialogLoop previousLoop = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++optionDialogs;
      return fw::kOkItem;
    });
    tb::ScopeExit restore([previous, previousLoop] {
      SetModalDialogLoop(previousLoop);
      fw::SetUserInteraction(previous);
      RegisterExchangeReader(ExchangeRoute::kText, {});
      RegisterExchangeWriter(ExchangeRoute::kText, {});
    });
    doc_->RunMenuCommand(209);
    EXPECT_EQ(optionDialogs, 1) << "the import's options, confirmed";
    EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
    TLayerG& list = *Store().list3D;
    ASSERT_EQ(list.ElementCount(), static_cast<std::int32_t>(c.heights.size()));
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const MeshLists m = Lists(list.ElementAt(i));
      ASSERT_EQ(m.vertexCount, 3) << i;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.vertices[k].z, c.heights[i], 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace ptf_test

// The tool list of a new document, finding and choosing tools by command,
// and the kind questions of every kind.
#include <set>

#include "model3d/model3d_unit.h"
#include "tests/tools/tools_test_support.h"
#include "tools/tool_kinds.h"
#include "tools/tool_list.h"

namespace tools_test {
namespace {

// One row of expected values for a tool. The table serves two tests: one compares every row with
// the tool of a new document, the other makes an object of every class named in it.
struct ToolRowCase {
  // Both the argument for ToolOfKind and the value the tool must have stored, so a tool inserted
  // or left out in the middle shifts all later rows and fails them.
  std::int16_t kind;
  const char* className;
  // Not unique: 0 belongs to kinds 0, 79 and 82, and -1 to kinds 6 and 7. Looking a tool up by
  // command therefore depends on the direction of the search.
  std::int16_t command;
  std::int16_t cursor;
  // Compared with MaxPoints(), the most points the tool takes, while the next field is compared
  // with minimumPoints. A polyline has 1024 and 2; a simple line has 2 and 2, so its second click
  // is also its last.
  std::int16_t capacity;
  std::int16_t minimum;
  std::int16_t completion;
};

// The list as drawing files rely on it: position = element kind.
const ToolRowCase kListCases[] = {
    {0, "TGroupTool", 0, 2, 1024, 2, 3},
    {1, "TSelectTool", 2000, 113, 2, 1, 4},
    {2, "TMyPolyLine", 1840, 2, 1024, 2, 3},
    {3, "TTool3D", -128, 2, 1024, 2, 3},
    {4, "TSipleLine", 1850, 2, 2, 2, 3},
    {5, "TArrowTool", 1851, 2, 2, 2, 3},
    {6, "TTool", -1, 2, 1024, 2, 3},
    {7, "TTool", -1, 2, 1024, 2, 3},
    {8, "TScrCenterTool", 2600, 2, 1, 1, 6},
    {9, "TRectangle1Tool", 1860, 2, 2, 2, 3},
    {10, "TRectangle2Tool", 1861, 2, 2, 2, 3},
    {11, "TRRectangle1Tool", 1862, 2, 2, 2, 3},
    {12, "TRRectangle2Tool", 1863, 2, 2, 2, 3},
    {13, "TCircle1Tool", 1880, 2, 2, 2, 3},
    {14, "TCircle2Tool", 1881, 2, 2, 2, 3},
    {15, "TCircle3Tool", 1882, 2, 2, 2, 3},
    {16, "TCircle4Tool", 1883, 2, 3, 3, 3},
    {17, "TRegPolyTool_1", 1890, 2, 2, 2, 3},
    {18, "T3PtsArcTool", 1870, 2, 3, 3, 3},
    {19, "TPCArcTool", 1871, 2, 3, 3, 3},
    {20, "TMultiDimTool", 1520, 2, 1024, 3, 3},
    {21, "TArrowDimTool", 1522, 2, 2, 2, 3},
    {22, "TAngDimTool", 1524, 2, 5, 3, 3},
    {23, "T2ArrowsDimTool", 1523, 2, 2, 2, 3},
    {24, "TIndexedLibTool2D", 1900, 2, 2, 2, 3},
    {25, "TIndexedLibTool3D", 1901, 2, 2, 2, 3},
    {26, "TSpinCenterTool", 720, 108, 1, 1, 3},
    {27, "TTextTool", 1270, 2, 2, 2, 3},
    {28, "THashTool", 1160, 2, 1024, 2, 3},
    {29, "TParallelPolyTool", 1841, 2, 1024, 2, 3},
    {30, "TQuadraticB_splines", 1842, 2, 1024, 2, 3},
    {31, "TSnapTool", -10, 2, 1024, 2, 3},
    {32, "TSetOriginTool", 3500, 2, 1, 1, 6},
    {33, "TDistParalela", 930, 2, 1, 1, 6},
    {34, "TPictureTool", 940, 2, 1024, 2, 3},
    {35, "TOneLineTextTool", 1271, 2, 2, 2, 3},
    {36, "TPolyMorfa", 1190, 2, 1024, 2, 3},
    {37, "TClippingPlanesTool", 150, 2, 2, 2, 6},
    {38, "TNewRectZoom", 2601, 148, 2, 2, 6},
    {39, "TWalkThrough", 1843, 145, 1024, 2, 3},
    {40, "TDummyTool", 1570, 2, 1, 3, 6},
    {41, "TDummyTool", 1571, 2, 1, 3, 6},
    {42, "TDummyTool", 2570, 2, 1, 3, 6},
    {43, "TDummyTool", 2571, 2, 1, 3, 6},
    {44, "TLightSourceTool", 2572, 2, 2, 2, 3},
    {45, "TLightSourceTool", 2573, 2, 1, 1, 3},
    {46, "TPublisherTool", 550, 2, 2, 2, 3},
    {47, "TSubcriberTool", -551, 2, 2, 2, 3},
    {48, "TMemTool", -560, 2, 1024, 2, 3},
    {49, "TParallMemTool", -561, 2, 1024, 2, 3},
    {50, "TRegPolyTool_2", 1891, 2, 2, 2, 3},
    {51, "TFreeRectTool", 1864, 2, 3, 3, 3},
    {52, "TSweepMemTool", -562, 2, 1024, 2, 3},
    {53, "TLinkMemTool", -563, 2, 1024, 2, 3},
    {54, "TBaseLineDimTool", 1521, 2, 1024, 3, 3},
    {55, "TArrow_and_TextTool", 1525, 2, 1024, 2, 3},
    {56, "TFreeOvalTool", 1884, 2, 3, 3, 3},
    {57, "TFreeOvalArcTool", 1872, 2, 5, 5, 3},
    {58, "TXRefPublishTool", 18700, 2, 2, 2, 3},
    // The subscribe tool takes one point per chosen entry: none yet.
    {59, "TXRefSubscriTool", 18701, 2, 0, 1, 3},
    {60, "TProcesMove", 2300, 134, 2, 2, 5},
    {61, "TProcesCopy", 2301, 110, 2, 2, 5},
    {62, "TProcesCopyN", 2302, 110, 2, 2, 5},
    {63, "TProcesRotate", 2700, 142, 3, 1, 5},
    {64, "TProportionTool", 2720, 144, 1, 1, 5},
    {65, "TProcesCopyTransf", 2701, 143, 3, 1, 5},
    {66, "TProcesCopyTransfN", 2702, 143, 3, 1, 5},
    {67, "TProcesFlip", 2710, 114, 2, 2, 5},
    {68, "TProcesCopyFlip", 2711, 137, 2, 2, 5},
    {69, "TReplicate", 2303, 110, 2, 2, 5},
    {70, "TProcesTrim", 2130, 138, 2, 2, 3},
    {71, "TProcesChamferTrim", 2131, 139, 2, 2, 3},
    {72, "TProcesExtend", 2132, 140, 256, 2, 3},
    {73, "TProcesRoundedTrim", 2133, 139, 2, 2, 3},
    {74, "THLimitPlaneTool", 10000, 2, 4, 4, 6},
    {75, "TVLimitPlaneTool", 10001, 2, 4, 4, 6},
    {76, "TSetPPageTool", 10002, 2, 1, 1, 6},
    {77, "TSelectPointByArea", 2001, 112, 2, 2, 4},
    {78, "TSet3DViewPH", 140, 135, 2, 2, 6},
    {79, "TTool", 0, 2, 1024, 2, 3},
    {80, "TSet3DViewPV", 141, 136, 2, 2, 6},
    {81, "TSet3DViewPHV", 142, 135, 2, 2, 6},
    {82, "TDummyTool", 0, 2, 1, 3, 6},
    {83, "TTangentRestTool", -753, 2, 1, 1, 6},
    {84, "TPasteSpecialTool", 207, 2, 1, 1, 4},
    {85, "TSetTextureDirection", -8770, 2, 2, 2, 6},
    {86, "TPerpendicularRestTool", -790, 2, 1, 1, 6},
    {87, "TCirclTang_to_2CirclRestTool", -791, 2, 1, 1, 6},
    {88, "TSetUniversHeight", 350, 150, 2, 2, 6},
    {89, "TSetUniversAzimuth", 351, 149, 2, 2, 6},
    {90, "TSet3DSectionLine", 8750, 2, 2, 2, 6},
    {91, "THandPan", 2602, 9, 2, 2, 6},
    {92, "TBreakTool", 2134, 138, 1020, 1, 3},
};

// Checks each tool of a new document against the table, then the handler's shortcuts, some names
// and the starting state. Drawing files store the kind, so a change of order here would give the
// elements of existing drawings to other tools.
TEST_F(ToolsTest, NewDocumentHasTheFixedToolList) {
  InitModel3DUnit();  // the hatch kind is made by its class name
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  // These two stop the test when they fail: with a wrong number of tools or rows, the loop would
  // report a long run of follow-on errors or miss a tool that has no row.
  ASSERT_EQ(h.toolCount, 93);
  ASSERT_EQ(std::size(kListCases), 93u);
  for (const ToolRowCase& c : kListCases) {
    SCOPED_TRACE(c.kind);
    TTool* t = h.ToolOfKind(c.kind);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->GetClassName(), c.className);
    EXPECT_EQ(t->commandNumber, c.command);
    EXPECT_EQ(t->cursorId, c.cursor);
    EXPECT_EQ(t->MaxPoints(), c.capacity);
    EXPECT_EQ(t->minimumPoints, c.minimum);
    EXPECT_EQ(t->completionCode, c.completion);
    // Each tool points back to its handler and to the document's layout, and starts with no
    // clicked points and no buffer for them.
    EXPECT_EQ(t->toolHandler, &h);
    EXPECT_EQ(t->layout, d.layout);
    EXPECT_EQ(t->clickedCount, 0);
    EXPECT_FALSE(t->pointBuffer);
  }
  // Kind 92 is the last; a kind past the end gives null instead of reading outside the list.
  EXPECT_EQ(h.ToolOfKind(93), nullptr);
  // The handler's two shortcuts must be the very objects in the list, not further tools of the
  // same class.
  EXPECT_EQ(h.meshTool, h.ToolOfKind(3));
  EXPECT_EQ(h.snapTool, h.ToolOfKind(31));
  // Names come from 'STR#' 137, item kind + 1; default names follow them.
  EXPECT_EQ(h.ToolOfKind(4)->name.Str(), "Line");
  EXPECT_EQ(h.ToolOfKind(1)->name.Str(), "Selection");
  EXPECT_EQ(h.ToolOfKind(92)->name.Str(), "Break");
  // Nothing is current yet; the return-to tool is the selection tool.
  EXPECT_EQ(h.CurrentTool(), nullptr);
  // This is a kind, not a command number: 1 is TSelectTool, whose command is 2000.
  EXPECT_EQ(h.returnTo, 1);
}

// Builds two documents side by side and checks that their lists agree in content but share no
// object, and that every link leads to the tool's own document. A shared tool would carry the
// clicks of one drawing into another.
TEST_F(ToolsTest, EachDocumentOwnsItsOwnToolsAndLinks) {
  TMainDocument& a = NewDocument();
  TMainDocument& b = NewDocument();
  TToolHandler& ha = *a.toolHandler;
  TToolHandler& hb = *b.toolHandler;
  ASSERT_EQ(ha.toolCount, 93);
  ASSERT_EQ(hb.toolCount, 93);
  // Inserting a pointer that is already there returns false, so this catches a tool shared by the
  // two documents as well as one listed twice in the same document: 186 different objects are
  // needed.
  std::set<TTool*> seen;
  for (std::int16_t k = 0; k < 93; ++k) {
    SCOPED_TRACE(k);
    TTool* ta = ha.ToolOfKind(k);
    // Within this loop the name hides the namespace tb, so calls such as tb::Deref need care here.
    TTool* tb = hb.ToolOfKind(k);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(ta->commandNumber, tb->commandNumber);
    EXPECT_EQ(ta->GetClassName(), tb->GetClassName());
    EXPECT_EQ(ta->toolHandler, &ha);
    EXPECT_EQ(tb->toolHandler, &hb);
    EXPECT_TRUE(seen.insert(ta).second);
    EXPECT_TRUE(seen.insert(tb).second);
  }
  // The shortcuts are compared across the documents too, because they are stored apart from the
  // list and could point to the wrong handler while the list itself is right.
  EXPECT_NE(ha.meshTool, hb.meshTool);
  EXPECT_EQ(hb.meshTool, hb.ToolOfKind(3));
  EXPECT_EQ(hb.snapTool, hb.ToolOfKind(31));
  // Command 0 finds the group tool, never kinds 79 or 82.
  EXPECT_EQ(hb.FindToolById(0)->kind, 0);
  EXPECT_EQ(hb.FindToolById(-128)->kind, 3);

  // The tools that act on their document or its 3D display are linked to
  // their own document's.
  for (TMainDocument* d : {&a, &b}) {
    TToolHandler& h = *d->toolHandler;
    EXPECT_EQ(dynamic_cast<TSpinCenterTool*>(h.ToolOfKind(26))->document, d);
    EXPECT_EQ(dynamic_cast<TWalkThrough*>(h.ToolOfKind(39))->display, d->show3D);
    // Kind 75 is of class TVLimitPlaneTool, yet it is reached through THLimitPlaneTool, so it has
    // to derive from that class for the document link to be found.
    for (std::int16_t k : {74, 75})
      EXPECT_EQ(dynamic_cast<THLimitPlaneTool*>(h.ToolOfKind(k))->document, d) << k;
    // All six are reached through TSet3DViewPH, the section line of kind 90 included. Each needs
    // both the document and its 3D display; the check for null stops the test before a tool of
    // another class is used.
    for (std::int16_t k : {78, 80, 81, 88, 89, 90}) {
      auto* view = dynamic_cast<TSet3DViewPH*>(h.ToolOfKind(k));
      ASSERT_NE(view, nullptr) << k;
      EXPECT_EQ(view->document, d) << k;
      EXPECT_EQ(view->display, d->show3D) << k;
    }
  }
}

// Two properties of building the list: a second build changes nothing, and each family function
// appends its tools in a fixed order, taking kinds from the handler's current count.
TEST_F(ToolsTest, ToolListIsBuiltOnceAndFamiliesFillTheirKinds) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  // The count alone would not show a list that was thrown away and built anew with 93 tools; the
  // first tool's address does.
  TTool* first = h.ToolOfKind(0);
  // A second build would shift the stored kinds: it leaves the list alone.
  d.BuildToolList();
  EXPECT_EQ(h.toolCount, 93);
  EXPECT_EQ(h.ToolOfKind(0), first);

  // Each family adds its tools at the handler's next kinds, in its order.
  struct FamilyCase {
    void (*add)(TToolHandler&);
    std::vector<std::int16_t> commands;
  };
  // The order inside a family is as binding as the order of the families. The transform commands
  // do not simply ascend: 2720 stands before 2701, and 2303 comes last, the same sequence as kinds
  // 60 to 69 of the full list.
  const FamilyCase families[] = {
      {RegisterRectangleCircleTools, {1860, 1861, 1862, 1863, 1880, 1881, 1882, 1883}},
      {RegisterArcTools, {1870, 1871}},
      {AddTransformToolsToList, {2300, 2301, 2302, 2700, 2720, 2701, 2702, 2710, 2711, 2303}},
  };
  for (const FamilyCase& f : families) {
    // A bare handler without a document starts empty, so the kinds count from 0. The rectangle
    // tool with command 1860 is kind 0 here but kind 9 in a document, where nine tools come before
    // it.
    TToolHandler* fresh =
        dynamic_cast<TToolHandler*>(fw::NewObjectByClassName("TToolHandler", "TToolHandler"));
    ASSERT_NE(fresh, nullptr);
    f.add(*fresh);
    // Stops the test on a mismatch, since the loop below uses the tool count to index the expected
    // commands and could run past their end.
    ASSERT_EQ(fresh->toolCount, static_cast<std::int16_t>(f.commands.size()));
    for (std::int16_t k = 0; k < fresh->toolCount; ++k) {
      EXPECT_EQ(fresh->ToolOfKind(k)->commandNumber, f.commands[k]);
      EXPECT_EQ(fresh->ToolOfKind(k)->kind, k);
    }
    // Made by class name and owned by this test, so it is freed here in every round.
    fresh->Free();
  }
}

// Checks the class tree by name, without making objects, and then that every class of the table
// can be made by name. The kind questions rely on this inheritance: TAngDimTool, for example, is a
// dimension that also answers as a circular arc.
TEST_F(ToolsTest, ClassesDeriveAsTheirKindsNeed) {
  InitModel3DUnit();
  struct ParentCase {
    const char* className;
    const char* ancestor;
  };
  const ParentCase cases[] = {
      {"TWalkThrough", "TTool3D"},
      {"TLightSourceTool", "TTool3D"},
      {"TAngDimTool", "TPCArcTool"},
      {"TArrowTool", "TDimmTool"},
      {"TMultiDimTool", "TDimmTool"},
      {"TArrow_and_TextTool", "TTool"},
      {"TDimmTool", "TNotExtudeTool"},
      {"TTextTool", "TNotExtudeTool"},
      {"TOneLineTextTool", "TNotExtudeTool"},
      {"TPublisherTool", "TNotExtudeTool"},
      {"TXRefPublishTool", "TNotExtudeTool"},
      {"TMemTool", "TGroupTool"},
      {"TSipleLine", "TMyPolyLine"},
      {"TBreakTool", "TTool"},
  };
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_TRUE(fw::IsClassDescendantOf(c.className, c.ancestor));
  }
  // Every tool class can be made by name, as the document makes its handler.
  for (const ToolRowCase& c : kListCases) {
    // The second argument is the class the result is wanted as. Classes that occur several times
    // in the table, such as TDummyTool, are simply made again; each object is freed before the
    // next.
    fw::TObject* made = fw::NewObjectByClassName(c.className, "TTool");
    ASSERT_NE(made, nullptr) << c.className;
    made->Free();
  }
  // The handler is no TTool, so it is not part of the table and is made and checked separately.
  fw::TObject* handler = fw::NewObjectByClassName("TToolHandler");
  EXPECT_NE(dynamic_cast<TToolHandler*>(handler), nullptr);
  handler->Free();
}

// Follows one handler through a series of choices, so each step starts from the state the one
// before it left. The expected values of current and returnTo are kinds, while the arguments are
// command numbers.
TEST_F(ToolsTest, FindAndSelectFollowTheirOwnRulesForSharedCommands) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  // Finding takes the first kind from 0; choosing the last kind from 1.
  EXPECT_EQ(h.FindToolById(0), h.ToolOfKind(0));
  EXPECT_EQ(h.FindToolById(-1), h.ToolOfKind(6));
  EXPECT_EQ(h.FindToolById(1850), h.ToolOfKind(4));
  EXPECT_EQ(h.FindToolById(12345), nullptr);
  EXPECT_TRUE(h.SelectToolById(0, 0));
  EXPECT_EQ(h.current, 82);
  EXPECT_TRUE(h.SelectToolById(-1, 0));
  EXPECT_EQ(h.current, 7);
  // A command no tool handles chooses nothing and returns to selection.
  h.returnTo = 4;
  EXPECT_FALSE(h.SelectToolById(12345, 0));
  EXPECT_EQ(h.current, 7);
  EXPECT_EQ(h.returnTo, 1);
  // A drawing tool becomes the return-to tool; mode 2 leaves it alone.
  EXPECT_TRUE(h.SelectToolById(1850, 0));
  EXPECT_EQ(h.current, 4);
  EXPECT_EQ(h.returnTo, 4);
  // The second argument is the mode. With 2 the selection tool becomes current while the line
  // stays the tool to return to, as for a passing change of tool.
  EXPECT_TRUE(h.SelectToolById(2000, 2));
  EXPECT_EQ(h.current, 1);
  EXPECT_EQ(h.returnTo, 4);
  // The selection tool is already current, yet the call still has an effect: in mode 0 it also
  // makes it the return-to tool. Choosing the current tool again is therefore not entirely without
  // effect.
  EXPECT_TRUE(h.SelectToolById(2000, 0));
  EXPECT_EQ(h.returnTo, 1);
  // Choosing the current tool again keeps its points.
  ASSERT_TRUE(h.SelectToolById(1840, 0));
  tb::Point p{10, 10};
  h.TrackPoint(p);
  ASSERT_EQ(h.CurrentTool()->clickedCount, 1);
  EXPECT_TRUE(h.SelectToolById(1840, 0));
  EXPECT_EQ(h.CurrentTool()->clickedCount, 1);
}

// The kind questions: every kind against every question, as one table of
// the kinds whose answer is not the base answer.
TEST_F(ToolsTest, KindPredicatesAnswerPerKind) {
  InitModel3DUnit();
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  // One question: its name for messages, a call that asks it, the answer most kinds give, and the
  // kinds that give the opposite. The lambdas capture nothing, so they convert to plain function
  // pointers.
  struct PredicateCase {
    const char* name;
    bool (*ask)(const TTool&);
    bool base;
    std::set<int> others;
  };
  // Questions that sound alike have different sets, so one cannot stand in for another. Kind 39
  // has spatial geometry but is not Is3D; IsSolid3D adds kinds 25 and 52. IsPolyline is kind 2
  // alone, IsPolylineFamily also takes the simple line, kind 4. IsRectangle leaves out the round
  // rectangles 11 and 12. IsDimension includes kind 55, IsMeasuringDimension does not. A new kind
  // that differs from the base answer must be entered in each set it belongs to.
  const PredicateCase cases[] = {
      {"Is3D", [](const TTool& t) { return t.Is3D(tb::kNoHandle); }, false, {3, 44, 45}},
      {"HasSpatialGeometry",
       [](const TTool& t) { return t.HasSpatialGeometry(); },
       false,
       {3, 39, 44, 45}},
      {"IsMemoryGroup", [](const TTool& t) { return t.IsMemoryGroup(); }, false, {48, 49, 52, 53}},
      {"ShowsInPalette",
       [](const TTool& t) { return t.ShowsInPalette(); },
       true,
       {78, 80, 81, 88, 89, 90}},
      {"IsViewpointTool",
       [](const TTool& t) { return t.IsViewpointTool(); },
       false,
       {78, 80, 81, 88, 89, 90}},
      {"IsTangentConstraint", [](const TTool& t) { return t.IsTangentConstraint(); }, false, {83}},
      {"IsPerpendicularConstraint",
       [](const TTool& t) { return t.IsPerpendicularConstraint(); },
       false,
       {86}},
      {"IsCircularArc", [](const TTool& t) { return t.IsCircularArc(); }, false, {18, 19, 22}},
      {"IsText", [](const TTool& t) { return t.IsText(); }, false, {27, 35}},
      {"IsPolyline", [](const TTool& t) { return t.IsPolyline(); }, false, {2}},
      {"IsParallelLine", [](const TTool& t) { return t.IsParallelLine(); }, false, {29, 49}},
      {"IsSimpleKind",
       [](const TTool& t) { return t.IsSimpleKind(); },
       true,
       {0, 48, 49, 52, 53, 24, 25}},
      {"IsRoundRect", [](const TTool& t) { return t.IsRoundRect(); }, false, {11, 12}},
      {"HasSideCount", [](const TTool& t) { return t.HasSideCount(); }, false, {17, 50}},
      {"IsPolyMorph", [](const TTool& t) { return t.IsPolyMorph(); }, false, {36}},
      {"IsDimension",
       [](const TTool& t) { return t.IsDimension(); },
       false,
       {20, 21, 22, 23, 54, 55}},
      {"IsLightOr3DSymbol",
       [](const TTool& t) { return t.IsLightOr3DSymbol(); },
       false,
       {44, 45, 25}},
      {"IsMultiDimension", [](const TTool& t) { return t.IsMultiDimension(); }, false, {20, 54}},
      {"IsLibraryInstance", [](const TTool& t) { return t.IsLibraryInstance(); }, false, {24, 25}},
      {"IsPicture", [](const TTool& t) { return t.IsPicture(); }, false, {34}},
      {"IsGroup", [](const TTool& t) { return t.IsGroup(); }, false, {0, 48, 49, 52, 53}},
      {"IsPlainMemoryGroup", [](const TTool& t) { return t.IsPlainMemoryGroup(); }, false, {48}},
      {"IsCircleOrArc",
       [](const TTool& t) { return t.IsCircleOrArc(); },
       false,
       {13, 14, 15, 16, 18, 19, 22}},
      {"IsLightSource", [](const TTool& t) { return t.IsLightSource(); }, false, {44, 45}},
      {"IsEdition", [](const TTool& t) { return t.IsEdition(); }, false, {46, 47}},
      {"IsPublishingEdition", [](const TTool& t) { return t.IsPublishingEdition(); }, false, {46}},
      {"IsSubscriber", [](const TTool& t) { return t.IsSubscriber(); }, false, {47}},
      {"IsPlainGroup", [](const TTool& t) { return t.IsPlainGroup(); }, false, {0}},
      {"IsThroughThreePoints",
       [](const TTool& t) { return t.IsThroughThreePoints(); },
       false,
       {16, 18}},
      {"IsMeasuringDimension",
       [](const TTool& t) { return t.IsMeasuringDimension(); },
       false,
       {20, 21, 22, 23, 54}},
      {"IsRegularPolygon", [](const TTool& t) { return t.IsRegularPolygon(); }, false, {17, 50}},
      {"IsPolylineFamily", [](const TTool& t) { return t.IsPolylineFamily(); }, false, {2, 4}},
      {"IsSelectionTool", [](const TTool& t) { return t.IsSelectionTool(); }, false, {1, 77}},
      {"IsSweepGroup", [](const TTool& t) { return t.IsSweepGroup(); }, false, {52}},
      {"IsLinkGroup", [](const TTool& t) { return t.IsLinkGroup(); }, false, {53}},
      {"IsSpline", [](const TTool& t) { return t.IsSpline(); }, false, {30}},
      {"IsPlaneOrCentreTool",
       [](const TTool& t) { return t.IsPlaneOrCentreTool(); },
       false,
       {74, 75, 26}},
      {"IsSimpleLine", [](const TTool& t) { return t.IsSimpleLine(); }, false, {4}},
      {"IsRectangle", [](const TTool& t) { return t.IsRectangle(); }, false, {9, 10, 51}},
      {"IsChainedDimension",
       [](const TTool& t) { return t.IsChainedDimension(); },
       false,
       {20, 54}},
      {"IsLinearDimension",
       [](const TTool& t) { return t.IsLinearDimension(); },
       false,
       {20, 21, 22, 23, 54}},
      {"IsSolid3D", [](const TTool& t) { return t.IsSolid3D(); }, false, {3, 25, 39, 44, 45, 52}},
      {"IsEllipseKind", [](const TTool& t) { return t.IsEllipseKind(); }, false, {56, 57}},
      {"IsEllipticalArc", [](const TTool& t) { return t.IsEllipticalArc(); }, false, {57}},
      {"IsHatch", [](const TTool& t) { return t.IsHatch(); }, false, {28}},
      {"CarriesClassValues", [](const TTool& t) { return t.CarriesClassValues(); }, true, {24, 25}},
      {"IsWalkPath", [](const TTool& t) { return t.IsWalkPath(); }, false, {39}},
      {"AcceptsRepeatedPoint",
       [](const TTool& t) { return t.AcceptsRepeatedPoint(1); },
       false,
       {1, 27, 35, 67, 68, 74, 75, 77, 90}},
  };
  for (const PredicateCase& c : cases) {
    for (std::int16_t k = 0; k < h.toolCount; ++k) {
      // A listed kind must give the opposite of the base answer. For ShowsInPalette the base is
      // true, so kind 78 must answer false and kind 4 true; for IsText the base is false, so kind
      // 27 must answer true.
      const bool expected = c.others.count(k) ? !c.base : c.base;
      EXPECT_EQ(c.ask(*h.ToolOfKind(k)), expected) << c.name << " of kind " << k;
    }
  }
}

// The questions that look at the element: the group kind reads its subtype.
TEST_F(ToolsTest, GroupSubtypeComesFromTheGroupRecord) {
  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  TTool& group = *h.ToolOfKind(0);
  // Cleared to zero, so every byte the test does not set is known; the handle is freed at the end
  // of the test.
  tb::OwnedHandle record(tb::NewHandleClear(182));
  // The role byte tells them: 1 library part, 2 sweep section; the group
  // type beside it (2 for every 2D group) does not.
  const std::int16_t type = 2;
  std::memcpy(tb::Deref(record.get()) + 160, &type, 2);
  // With 1 only the first question is true, with 2 only the second, and with 0 neither, although
  // the group type beside it stays 2 throughout.
  const std::uint8_t subtypes[] = {1, 2, 0};
  for (std::uint8_t s : subtypes) {
    tb::Deref(record.get())[162] = s;
    EXPECT_EQ(group.IsGroupSubtype1(record.get()), s == 1);
    EXPECT_EQ(group.IsGroupSubtype2(record.get()), s == 2);
    // A memory group derives from the group tool but still answers no, even in the round where the
    // role byte is 1.
    EXPECT_FALSE(h.ToolOfKind(48)->IsGroupSubtype1(record.get()));
  }
  // Without an element there is no role byte to read, and the answer is false.
  EXPECT_FALSE(group.IsGroupSubtype1(tb::kNoHandle));
}

}  // namespace
}  // namespace tools_test

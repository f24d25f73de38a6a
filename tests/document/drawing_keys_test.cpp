// The drawing document's keys: Enter, Backspace, Tab and Escape; the arrow
// keys moving the selection by grid steps with undo; the snap keys (Space,
// 'P', 'N', 'T'); and the auxiliary command that runs a command after the
// key event.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "document/auxiliar_command.h"
#include "document/document_commands.h"
#include "document/drawing_keys.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document_test_support.h"
#include "geometry/intersection_snap.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/sound.h"
#include "tests/common/recording_drawing_view.h"

namespace {

// What the snap keys hand the construction tools, recorded in order by
// tools that stand for them.
struct ConstructionCall {
  // Explicit values are used only for equality checks on the recorded kind; the entries after the
  // first follow on as 3, 4, 5 and 6.
  enum Kind : std::int16_t {
    kTangentSolve = 2,  // TangentToSecondElement (element, case)
    kPerpendicularSetup,
    kTangentSetup,
    kCircleTangentSetup,
    kThirdCircle,
  };
  Kind kind = kTangentSolve;
  // Set only by TangentToSecondElement; the setup calls leave it at 0, which is what their rows in
  // the constraint table expect.
  std::int16_t caseNumber = 0;
  // Elements are kept as handle ids, so a test compares them with the id of the circle it made.
  std::uint32_t element = 0;
  // The second circle's id, filled only by CircleTangentSetup; 0 in the other kinds of call.
  std::uint32_t other = 0;
  const TTool* tool = nullptr;
  // The tool that was running before the perpendicular setup; null in the other kinds of call.
  const TTool* previous = nullptr;
};
// One list shared by all recording tools, so the order of calls across different tools is kept. It
// outlives each test and holds plain tool pointers, so the fixture clears it in both SetUp and
// TearDown, and table tests clear it again for each row.
std::vector<ConstructionCall>& ConstructionCalls() {
  static std::vector<ConstructionCall> calls;
  return calls;
}
// Stands in for a constraint or tangent tool: each overridden step appends one entry to the shared
// list and does no geometry, so a test sees which tool was called and with what.
class RecordingConstructionTool : public TTool {
 public:
  bool TangentSetup(tb::Handle element, const PickRecord& pick) override {
    // A pick without the tangent snap kind is refused and leaves no entry. The circles of
    // CircleKindTool carry that kind, so their picks get through.
    if (!(PickSnapKinds(pick) & kSnapTangent)) return false;
    Record(ConstructionCall::kTangentSetup, element);
    return true;
  }
  void TangentToSecondElement(tb::Handle element, const PickRecord&,
                              std::int16_t caseNumber) override {
    // Record returns the entry already stored in the list, so the case number is written into it
    // in place.
    Record(ConstructionCall::kTangentSolve, element).caseNumber = caseNumber;
  }
  // Constant, so callers take the reference to be a circle whatever element was handed over.
  bool ReferenceIsCircle() const override { return true; }
  void PerpendicularSetup(tb::Handle element, const PickRecord&, TTool* previous) override {
    Record(ConstructionCall::kPerpendicularSetup, element).previous = previous;
  }
  void CircleTangentSetup(tb::Handle first, tb::Handle second) override {
    Record(ConstructionCall::kCircleTangentSetup, first).other = second.id;
  }
  void SetThirdCircle(tb::Handle element) override {
    Record(ConstructionCall::kThirdCircle, element);
  }

 private:
  // Appends an entry with the fields common to all calls and returns a reference to the stored
  // copy, for the caller to fill in the rest. The reference holds only until the next push_back,
  // which may move the entries.
  ConstructionCall& Record(ConstructionCall::Kind kind, tb::Handle element) {
    ConstructionCall call;
    call.kind = kind;
    call.tool = this;
    call.element = element.id;
    ConstructionCalls().push_back(call);
    return ConstructionCalls().back();
  }
};

using doc_test::DocumentTest;
using doc_test::MakeLine;

// A drawing document that records the commands it is asked to run.
class RecordingDocument : public TMainDocument {
 public:
  // Nothing is carried out: a recorded Clear or Deselect All leaves the elements and the selection
  // as they were, and the Escape test relies on that to keep its line selected from row to row.
  void RunMenuCommand(fw::CommandNumber command) override { commands.push_back(command); }
  std::vector<fw::CommandNumber> commands;
};

// What the views and the tool framework would do for the keys, recorded.
class RecordingKeyHooks : public DrawingKeyHooks {
 public:
  // Also closes the pretended editor, so TextEditorOpen answers false from here on, until a test
  // opens it again.
  void EndTextEditing(TMainDocument&) override {
    ++endedEditing;
    editorOpen = false;
  }
  bool TextEditorOpen(TMainDocument&) override { return editorOpen; }
  // Mimics choosing a tool from the palette. The request is recorded before the lookup, so a
  // command with no tool still shows up in the list while the current tool stays and the answer is
  // false.
  bool SelectTool(TToolHandler& tools, std::int16_t command, std::int16_t mode) override {
    selected.emplace_back(command, mode);
    TTool* tool = tools.FindToolById(command);
    if (!tool) return false;
    // The handler refers to its current tool by kind, not by pointer or command number.
    tools.current = tool->kind;
    return true;
  }
  void FinishTool(TToolHandler&) override { ++finished; }
  void DispatchClickResult(TToolHandler&, std::int16_t code) override {
    dispatched.push_back(code);
  }
  // Identity with one chosen tool decides; while the pointer is null no tool qualifies.
  bool IsCircleByPoints(const TTool& tool) override { return &tool == circleByPoints; }

  int endedEditing = 0;
  bool editorOpen = false;
  std::vector<std::pair<std::int16_t, std::int16_t>> selected;
  int finished = 0;
  std::vector<std::int16_t> dispatched;
  const TTool* circleByPoints = nullptr;
};

class SelectionKindTool : public TTool {
 public:
  bool IsSelectionTool() const override { return true; }
};

// A circle of the given radii around its centre: its two vertices are the
// corners of its bounds; a pick near the curve answers a curve of the
// ellipse form with every snap kind.
class CircleKindTool : public TTool {
 public:
  // Answers the two radii in a and zero in b, not two points of the curve. Bounds from -2 to 2 and
  // from -5 to 5 give a = (2, 5); a true circle gives two equal values, which is how an oval can
  // be told from it.
  void GetTwoPoints(tb::Handle element, double a[2], double b[2]) const override {
    const ElementRecord* e = ElementHeader(element);
    a[0] = (e->maxV - e->minV) / 2;
    a[1] = (e->maxH - e->minH) / 2;
    b[0] = b[1] = 0;
  }
  // The distance from the pick point to the centre is compared with the first radius alone. For an
  // ellipse this is a rough test: radii 2 and 4 with a pick at the end of the second axis give |4
  // - 2| = 2, which passes because AddCircle allows a distance of 10.
  bool HitTest(tb::Handle element, PickRecord& record) override {
    const ElementRecord* e = ElementHeader(element);
    const double c[2] = {(e->minV + e->maxV) / 2, (e->minH + e->maxH) / 2};
    const double r = (e->maxV - e->minV) / 2;
    const double d = std::hypot(record.pickPoint[0] - c[0], record.pickPoint[1] - c[1]);
    if (std::abs(d - r) > record.pickDistance) return false;
    record.hitFlag = kPrimitiveEllipse;
    record.hitGeometry = kSnapIntersection | kSnapPerpendicular | kSnapTangent;
    // Three points follow as pairs: the centre, the end of the first axis and the end of the
    // second axis. A circle of radius 2 around (10, 20) gives (10, 20), (12, 20) and (10, 22).
    record.geometry[0] = c[0];
    record.geometry[1] = c[1];
    record.geometry[2] = c[0] + r;
    record.geometry[3] = c[1];
    record.geometry[4] = c[0];
    record.geometry[5] = c[1] + (e->maxH - e->minH) / 2;
    return true;
  }
  // The point argument plays no part: the centre is the middle of the bounds.
  bool GetCentre(tb::Handle element, tb::Point, double centre[2]) const override {
    const ElementRecord* e = ElementHeader(element);
    centre[0] = (e->minV + e->maxV) / 2;
    centre[1] = (e->minH + e->maxH) / 2;
    return true;
  }
};

tb::EventRecord KeyEvent(std::uint8_t character, std::int16_t virtualKey,
                         std::uint16_t modifiers = 0) {
  tb::EventRecord event;
  event.what = tb::keyDown;
  // The character sits in the low byte and the virtual key in the byte above it, as in a classic
  // Mac OS key event; virtual key 48 thus adds 48 * 256 = 12288.
  event.message = character | (static_cast<std::uint32_t>(virtualKey) << 8);
  event.modifiers = modifiers;
  return event;
}

// An element of the kind with the given vertices (first, second).
tb::Handle MakePolyline(TTool& tool, const std::vector<RealPair>& points) {
  // The caller still has to add the element to a layer. The block is the fixed record followed by
  // one vertex for each point, zeroed, and pointCount must agree with that size because the
  // vertices are reached through it.
  tb::Handle h =
      tb::NewHandleClear(kElementRecordSize + std::int32_t(points.size()) * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Vertices are numbered from 1, hence the shift from the vector's index.
    ElementVertex(h, std::int16_t(i + 1))->first = points[i].first;
    ElementVertex(h, std::int16_t(i + 1))->second = points[i].second;
  }
  return h;
}

// Gives the tool clicked points (the tracking point after them).
void SetClickedPoints(TTool& tool, const std::vector<RealPair>& points, RealPair tracking = {}) {
  // The old buffer is released first, as a test may give the same tool points several times.
  tb::DisposeHandle(tool.pointBuffer);
  // Two entries more than the clicked points: the tracking point goes directly after them and one
  // zeroed entry stays spare. With no clicked points the tracking point is entry 0.
  tool.pointBuffer =
      tb::NewHandleClear(std::int32_t(points.size() + 2) * std::int32_t(sizeof(ToolPoint)));
  ToolPoint* p = tool.Points();
  for (std::size_t i = 0; i < points.size(); ++i) p[i] = {points[i].first, points[i].second};
  p[points.size()] = {tracking.first, tracking.second};
  // The tracking point is not counted, so a tool given an empty list has no point in progress.
  tool.clickedCount = static_cast<std::int16_t>(points.size());
}

// For points the code under test computes: sums and roots may differ in the last bits, while
// points merely copied are compared exactly elsewhere.
void ExpectNear(const RealPair& actual, const RealPair& expected) {
  EXPECT_NEAR(actual.first, expected.first, 1e-12);
  EXPECT_NEAR(actual.second, expected.second, 1e-12);
}

// Shared ground for the key tests: a recording document with its hooks and view in place, an empty
// drawing, and a cursor whose world position is known, so that elements can be laid under it
// before a key is pressed.
class DrawingKeysTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Installed before the document exists, and the former hooks are kept so that TearDown can put
    // them back for other tests.
    previousHooks_ = SetDrawingKeyHooks(&hooks_);
    doc_ = new RecordingDocument();
    // Joins the base fixture's list, which TearDown walks to detach the views.
    documents_.push_back(doc_);
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    space_ = doc_->currentSpace;
    tools_ = doc_->toolHandler;
    layout_ = doc_->layout;
    // The slot points to a member of the fixture, not to a view made for the document.
    doc_->documentViews[0] = &view_;
    tb::ResetBeepCount();
    ConstructionCalls().clear();
    // The cursor, and the world point under it.
    tools_->lastMousePoint = tb::Point{100, 120};
    cursor_ = layout_->LayOutScreenToWorldPoint(tools_->lastMousePoint);
  }
  void TearDown() override {
    // The view belongs to the fixture, so the documents must let go of it before the base TearDown
    // runs.
    for (TMainDocument* d : documents_) d->documentViews[0] = nullptr;
    ConstructionCalls().clear();
    SetDrawingKeyHooks(previousHooks_);
    DocumentTest::TearDown();
  }

  // Adds a tool of the command and makes it current.
  template <class Tool = TTool>
  Tool& AddCurrentTool(std::int16_t command) {
    auto* tool = new Tool();
    tools_->AddTool(tool, command);
    tools_->SetLayerHandler(space_);
    // Set after AddTool, and by kind, so the new tool is the current one even when a loop has
    // already added others under the same command number.
    tools_->current = tool->kind;
    return *tool;
  }
  // The cursor is the midpoint of this line, so a key pressed there finds it. Its direction is (2,
  // 4), which the parallel and perpendicular tests build on.
  tb::Handle AddLineThroughCursor(bool selected = false) {
    tb::Handle h = MakeLine(doc_test::Tool2D(*doc_), cursor_.first - 1, cursor_.second - 2,
                            cursor_.first + 1, cursor_.second + 2);
    space_->AddElement(h, selected, false, false);
    return h;
  }
  // The one element of the current 2D list (edits with undo replace the
  // record of an element they change).
  Point2DRecord Vertex(std::int16_t i) {
    TLayerG& list = *space_->list2D;
    tb::Handle found;
    // Empty slots are passed over and the last filled one is taken, so the answer has a clear
    // meaning only while the list holds a single element. Looking it up afresh avoids a handle
    // that an edit has replaced.
    for (std::int32_t k = 0; k < list.ElementCount(); ++k)
      if (list.ElementAt(k)) found = list.ElementAt(k);
    // This expectation does not stop the test, so a missing element yields a zero vertex instead
    // of a null access.
    EXPECT_TRUE(found);
    return found ? *ElementVertex(found, i) : Point2DRecord{};
  }
  // Goes through the document's own key entry, so the cursor, the active view and the hit test
  // take part; tests that call a SnapKey function directly bypass that lookup.
  void Press(std::uint8_t character, std::int16_t virtualKey, std::uint16_t modifiers = 0) {
    doc_->RespondToKeyDown(KeyEvent(character, virtualKey, modifiers));
  }

  RecordingKeyHooks hooks_;
  DrawingKeyHooks* previousHooks_ = nullptr;
  RecordingDrawingView view_;
  RecordingDocument* doc_ = nullptr;
  TLayerHandler* space_ = nullptr;
  TToolHandler* tools_ = nullptr;
  TLayOut* layout_ = nullptr;
  RealPair cursor_;
};

// ---- Command keys -------------------------------------------------------------------------

TEST_F(DrawingKeysTest, CommandKeysRunClearFinishAndEndTextEditing) {
  struct Case {
    const char* name;
    std::uint8_t character;
    bool viewActive;
    std::vector<fw::CommandNumber> commands;
    int endedEditing;
    int finished;
  };
  const Case cases[] = {
      {"Backspace", kBackspaceChar, true, {kClearCommand}, 0, 0},
      {"Delete", kDeleteChar, true, {kClearCommand}, 0, 0},
      {"Enter", kEnterChar, true, {}, 1, 0},
      {"Enter without a view", kEnterChar, false, {}, 0, 0},
      {"Tab", kTabChar, true, {}, 1, 1},
      {"Tab without a view", kTabChar, false, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_->commands.clear();
    hooks_.endedEditing = hooks_.finished = 0;
    view_.active = c.viewActive;
    // The virtual key is 0 in each row, so the character alone selects the action.
    Press(c.character, 0);
    EXPECT_EQ(doc_->commands, c.commands);
    EXPECT_EQ(hooks_.endedEditing, c.endedEditing);
    EXPECT_EQ(hooks_.finished, c.finished);
  }
  // Nothing of this marks the drawing changed.
  EXPECT_EQ(doc_->GetChangeCount(), 0);
}

TEST_F(DrawingKeysTest, TabFinishesTheToolAfterTheKeyEvent) {
  // With an application present the finish is queued, so the hook must still read 0 right after
  // the key and 1 once the queue has run.
  fw::TApplication app;
  Press(kTabChar, 48);
  EXPECT_EQ(hooks_.finished, 0);
  ASSERT_EQ(app.QueuedCommandCount(), 1u);
  app.PerformQueuedCommands();
  EXPECT_EQ(hooks_.finished, 1);
  EXPECT_TRUE(doc_->commands.empty());
}

// Checks what Escape does at once, apart from what it posts for after the event. An open editor
// comes first; then the selection tool in the 2D view posts a deselect; otherwise the selection
// tool's command runs immediately and the palettes are marked for refresh.
TEST_F(DrawingKeysTest, EscapeEndsAnOpenTextEditOrDeselectsOrPicksTheSelectionTool) {
  AddLineThroughCursor(true);
  struct Case {
    const char* name;
    bool editorOpen;
    bool selectionTool;
    std::int16_t mode;
    std::vector<fw::CommandNumber> atOnce;
    std::vector<fw::CommandNumber> afterEvent;
    bool undone;
    int paletteRefreshes;
  };
  const Case cases[] = {
      // The edit ends and what was typed stays: nothing is undone.
      {"text editor open", true, true, 1, {}, {}, false, 0},
      {"selection tool", false, true, 1, {}, {kDeselectAllCommand}, false, 0},
      {"selection tool in the 3D view", false, true, 3, {kSelectionTool}, {}, false, 1},
      {"another tool", false, false, 1, {kSelectionTool}, {}, false, 1},
  };
  TTool& selection = AddCurrentTool<SelectionKindTool>(kSelectionTool);
  TTool& other = AddCurrentTool(3999);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application for each row starts with an empty queue, so nothing posted by one row runs
    // in the next.
    fw::TApplication app;
    // An edit to take back: the selected line moved by (5, 5).
    TransformRecord move;
    TransformRecordInit(move);
    move.code = 1;
    move.v = move.h = 5;
    space_->ForEachSelectedWithUndo(move, false);
    // Read again for each row because the moves add up: the line starts at the cursor's first
    // coordinate minus 1 and stands 5 further with every row.
    const double movedFirst = Vertex(1).first;
    doc_->commands.clear();
    doc_->displayState.documentMode = c.mode;
    hooks_.editorOpen = c.editorOpen;
    hooks_.endedEditing = 0;
    tools_->current = c.selectionTool ? selection.kind : other.kind;
    // The refresh marks keep counting, so the row compares the difference rather than the total.
    const std::int32_t palettes = DocumentRefreshMarks().palettes;

    Press(kEscapeChar, 53);
    EXPECT_EQ(doc_->commands, c.atOnce);
    EXPECT_EQ(hooks_.endedEditing, c.editorOpen ? 1 : 0);
    // The move made just before the key must still stand afterwards: Escape takes back no edit.
    EXPECT_EQ(Vertex(1).first, c.undone ? movedFirst - 5 : movedFirst);
    EXPECT_EQ(DocumentRefreshMarks().palettes - palettes, c.paletteRefreshes);
    // What is posted runs after the key event.
    doc_->commands.clear();
    app.PerformQueuedCommands();
    EXPECT_EQ(doc_->commands, c.afterEvent);
  }
}

// ---- Arrow keys ---------------------------------------------------------------------------

TEST_F(DrawingKeysTest, ArrowsMoveTheSelectionByGridStepsWithTheAxisSignsAndUndo) {
  // Presets count from 1, so preset 2 reads gridSpacing[1].
  layout_->gridPreset = 2;
  layout_->gridSpacing[1][0] = 2.0;  // along the first
  layout_->gridSpacing[1][1] = 3.0;  // along the second
  space_->AddElement(MakeLine(doc_test::Tool2D(*doc_), 1, 1, 4, 5), true, false, false);
  struct Case {
    std::int16_t key;
    bool shift;
    bool option;
    std::int16_t firstSign;
    std::int16_t secondSign;
    double first;  // the displacement
    double second;
  };
  // Right and Down move by step times axis sign, Left and Up by the opposite. Down with sign -1
  // and spacing 2 gives -2; Left with sign -1, Option and spacing 3 gives -(3 * 50 * -1) = 150.
  // Left and Right change the second coordinate, Up and Down the first.
  const Case cases[] = {
      {kKeyLeft, false, false, -1, 1, 0, -3}, {kKeyRight, false, false, -1, 1, 0, 3},
      {kKeyDown, false, false, -1, 1, -2, 0}, {kKeyUp, false, false, -1, 1, 2, 0},
      {kKeyRight, true, false, 1, 1, 0, 30},  // Shift: 10 steps
      {kKeyDown, false, true, 1, 1, 100, 0},  // Option: 50 steps
      {kKeyLeft, true, true, 1, -1, 0, 150},  // both: Option wins
      {kKeyUp, true, true, -1, -1, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "key " << c.key << " shift " << c.shift << " option " << c.option);
    layout_->firstAxisSign = c.firstSign;
    layout_->secondAxisSign = c.secondSign;
    const auto held = (c.shift ? tb::shiftKey : 0) | (c.option ? tb::optionKey : 0);
    // Arrows are recognised by virtual key, so the character is 0.
    Press(0, c.key, static_cast<std::uint16_t>(held));
    EXPECT_DOUBLE_EQ(Vertex(1).first, 1 + c.first);
    EXPECT_DOUBLE_EQ(Vertex(1).second, 1 + c.second);
    EXPECT_DOUBLE_EQ(Vertex(2).first, 4 + c.first);
    EXPECT_DOUBLE_EQ(Vertex(2).second, 5 + c.second);
    // A single undo must bring back the start position, which shows that one key press is one undo
    // step and lets each row begin from (1, 1).
    space_->Undo();
    EXPECT_DOUBLE_EQ(Vertex(1).first, 1);
    EXPECT_DOUBLE_EQ(Vertex(1).second, 1);
  }
  EXPECT_EQ(tb::BeepCount(), 0);
}

TEST_F(DrawingKeysTest, ArrowsNeedASelectionAndAnActiveView) {
  // Uses whatever preset is current instead of choosing one; the minus 1 turns it into an index.
  layout_->gridSpacing[layout_->gridPreset - 1][1] = 3.0;
  const tb::Handle line = MakeLine(doc_test::Tool2D(*doc_), 1, 1, 4, 5);
  space_->AddElement(line, false, false, false);
  Press(0, kKeyRight);
  EXPECT_DOUBLE_EQ(Vertex(1).second, 1);
  // The first handle can still be used here, since no move has replaced the record yet.
  doc_test::Tool2D(*doc_).SetSelected(line, 1);
  view_.active = false;
  Press(0, kKeyRight);
  EXPECT_DOUBLE_EQ(Vertex(1).second, 1);
  view_.active = true;
  Press(0, kKeyRight);
  // With a selection and an active view the same key at last moves by one step: 1 + 3 = 4.
  EXPECT_DOUBLE_EQ(Vertex(1).second, 4);
}

// ---- Snap keys ----------------------------------------------------------------------------

// Takes the reference line as the parallel-distance tool does.
struct ReferenceLineTool : TTool {
  // Keeps the latest line and counts the calls, so a test can tell a line handed to the tool from
  // one kept in the layout.
  void SetReferenceLine(const RealPair& a, const RealPair& b) override {
    ++calls;
    lineA = a;
    lineB = b;
  }
  int calls = 0;
  RealPair lineA, lineB;
};

// The same key has two outcomes. With no clicked point the parallel-distance tool is chosen and
// given the line; with a tool in progress the line becomes a snap constraint through that tool's
// last point and no tool is chosen.
TEST_F(DrawingKeysTest, ParallelPicksTheParallelDistanceToolOrAddsAConstructionLine) {
  AddLineThroughCursor();
  const RealPair a{cursor_.first - 1, cursor_.second - 2};
  const RealPair b{cursor_.first + 1, cursor_.second + 2};
  ReferenceLineTool& parallel = *new ReferenceLineTool();
  tools_->AddTool(&parallel, kParallelDistanceTool);
  struct Case {
    const char* name;
    std::vector<RealPair> clicked;
    bool picksTool;
  };
  const RealPair last{7, 9};
  const Case cases[] = {
      {"no tool in progress", {}, true},
      {"a tool in progress", {{1, 1}, last}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hooks_.selected.clear();
    parallel.calls = 0;
    // Removes the constraint line a former row may have left, so that snapState tells about this
    // row alone.
    layout_->LayOutClearState();
    // Needed in each row because the key itself may have switched to the parallel-distance tool.
    TTool& drawing = AddCurrentTool(3999);
    SetClickedPoints(drawing, c.clicked);
    Press('p', kKeyP);
    // The line runs through P parallel to the hit segment.
    const RealPair p = c.clicked.empty() ? a : last;
    // The second point is P plus (a - b), which is (-2, -4) here; from the last point (7, 9) that
    // gives (5, 5).
    const RealPair q{p.first + a.first - b.first, p.second + a.second - b.second};
    if (c.picksTool) {
      ASSERT_EQ(hooks_.selected.size(), 1u);
      EXPECT_EQ(hooks_.selected[0], std::make_pair(kParallelDistanceTool, std::int16_t(1)));
      EXPECT_EQ(tools_->CurrentTool(), &parallel);
      ASSERT_EQ(parallel.calls, 1);
      EXPECT_EQ(parallel.lineA, p);
      ExpectNear(parallel.lineB, q);
      EXPECT_EQ(layout_->snapState, kSnapNone);
    } else {
      EXPECT_TRUE(hooks_.selected.empty());
      EXPECT_EQ(parallel.calls, 0);
      EXPECT_EQ(layout_->snapState, kSnapLine);
      EXPECT_EQ(layout_->constraintPoints[0], p);
      ExpectNear(layout_->constraintPoints[1], q);
    }
  }
  EXPECT_EQ(tb::BeepCount(), 0);
}

TEST_F(DrawingKeysTest, SnapKeysBeepWithNothingUnderTheCursor) {
  // The count is reset for each key, so a key that beeps twice or stays silent is reported by its
  // own code. The drawing is empty, so the cursor finds no element.
  for (const std::int16_t key : {kKeySpace, kKeyI, kKeyP, kKeyN, kKeyT, kKeyC, kKeyX}) {
    tb::ResetBeepCount();
    Press(0, key);
    EXPECT_EQ(tb::BeepCount(), 1) << key;
  }
  EXPECT_EQ(layout_->snapState, kSnapNone);
  EXPECT_EQ(layout_->referenceCount, 0);
}

TEST_F(DrawingKeysTest, PerpendicularFromAPointOnTheLineTurnsTheSegment) {
  AddLineThroughCursor();
  const RealPair a{cursor_.first - 1, cursor_.second - 2};
  TTool& drawing = AddCurrentTool(3999);
  // The last point lies on the segment's line: the perpendicular through it.
  SetClickedPoints(drawing, {a});
  Press('n', kKeyN);
  EXPECT_EQ(layout_->snapState, kSnapLine);
  EXPECT_EQ(layout_->constraintPoints[0], a);
  // The segment runs along (2, 4); turned by a right angle and kept at the same length it becomes
  // (4, -2), since 2 * 4 + 4 * -2 = 0.
  ExpectNear(layout_->constraintPoints[1], {a.first + 4, a.second - 2});
}

// Adds a circle kind to the fixture so that snap keys can meet curves as well as lines.
class TangentKeyTest : public DrawingKeysTest {
 protected:
  void SetUp() override {
    DrawingKeysTest::SetUp();
    circleKind_ = new CircleKindTool();
    // Registered under -1 and not made current: it serves as the kind of the circle elements, not
    // as the tool in use.
    tools_->AddTool(circleKind_, -1);
    tools_->SetLayerHandler(space_);
  }
  // A circle (or ellipse with radii r1 along the first, r2 along the
  // second) around c, with a pick at the cursor point on its curve.
  tb::Handle AddCircle(const RealPair& c, double r1, double r2, PickRecord& pick) {
    // The element is made like a line, but by the circle kind, so its two vertices are read as
    // opposite corners of the bounds.
    tb::Handle h = MakeLine(*circleKind_, c.first - r1, c.second - r2, c.first + r1, c.second + r2);
    space_->AddElement(h, false, false, false);
    ClearPickRecord(pick);
    pick.pickPoint[0] = c.first;
    // The pick lies at the end of the second axis, which is on the curve for ellipses too. HitTest
    // then fills in the curve and the snap kinds.
    pick.pickPoint[1] = c.second + r2;
    pick.pickDistance = 10;
    EXPECT_TRUE(circleKind_->HitTest(h, pick));
    return h;
  }
  CircleKindTool* circleKind_ = nullptr;
};

TEST_F(TangentKeyTest, TangentFromTheLastPoint) {
  const double r = 2.0;
  const RealPair c{10, 20};
  struct Case {
    const char* name;
    RealPair last;
    double r2;
    bool beeps;
    RealPair touch;
  };
  // From a point 2r = 4 away, the touch points lie r * r / 4 = 1 along the axis and r * sqrt(3) /
  // 2, about 1.732, to either side. The pick at (10, 22) is nearer the upper one, so (11, 21.732)
  // is expected.
  const double h = r * std::sqrt(3.0) / 2;
  const Case cases[] = {
      {"outside: the touch point nearer the cursor",
       {c.first + 2 * r, c.second},
       r,
       false,
       {c.first + r / 2, c.second + h}},
      {"on the circle", {c.first + r, c.second}, r, true, {}},
      {"inside", {c.first + r / 2, c.second}, r, true, {}},
      {"an ellipse", {c.first + 3 * r, c.second}, 2 * r, true, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tb::ResetBeepCount();
    layout_->LayOutClearState();
    // Clearing the state is not relied on to drop reference points, so both are cleared; the first
    // row leaves a line and a point behind.
    layout_->LayOutClearReferencePoints();
    PickRecord pick;
    const tb::Handle circle = AddCircle(c, r, k.r2, pick);
    TTool& drawing = AddCurrentTool(3999);
    SetClickedPoints(drawing, {k.last});
    // Called directly with the element and its pick, so the circles left in the drawing by earlier
    // rows cannot be hit instead.
    SnapKeyTangent(*doc_, circle, pick);
    if (k.beeps) {
      EXPECT_EQ(tb::BeepCount(), 1);
      EXPECT_EQ(layout_->snapState, kSnapNone);
      // A refused tangent must leave neither a line nor a reference point, only the beep.
      EXPECT_EQ(layout_->referenceCount, 0);
      continue;
    }
    EXPECT_EQ(tb::BeepCount(), 0);
    EXPECT_EQ(layout_->snapState, kSnapLine);
    EXPECT_EQ(layout_->constraintPoints[0], k.last);
    EXPECT_NEAR(layout_->constraintPoints[1].first, k.touch.first, 1e-12);
    EXPECT_NEAR(layout_->constraintPoints[1].second, k.touch.second, 1e-12);
    // The touch point is also recorded as a reference point, so it can be snapped to later.
    ASSERT_EQ(layout_->referenceCount, 1);
    EXPECT_NEAR(layout_->ReferencePointAt(0).second, k.touch.second, 1e-12);
  }
}

TEST_F(TangentKeyTest, TheKeyOverACircleFromAPointOnItBeeps) {
  const double r = 3.0;
  // The centre lies r below the cursor along the second coordinate, so the key's own hit test
  // finds the curve.
  const RealPair c{cursor_.first, cursor_.second - r};  // the cursor on its top
  PickRecord unused;
  AddCircle(c, r, r, unused);
  TTool& drawing = AddCurrentTool(3999);
  SetClickedPoints(drawing, {{c.first + r, c.second}});
  Press('t', kKeyT);
  EXPECT_EQ(tb::BeepCount(), 1);
  EXPECT_EQ(layout_->snapState, kSnapNone);
  // From outside the same key adds the tangent.
  SetClickedPoints(drawing, {{c.first + 2 * r, c.second}});
  Press('t', kKeyT);
  // The count is not reset after the first key, so staying at 1 means the second key was silent.
  EXPECT_EQ(tb::BeepCount(), 1);
  EXPECT_EQ(layout_->snapState, kSnapLine);
}

TEST_F(DrawingKeysTest, SpaceRecordsTheVerticesOnceEach) {
  const RealPair v1{cursor_.first - 1, cursor_.second - 1};
  const RealPair v2{cursor_.first + 1, cursor_.second + 1};
  const RealPair v3{cursor_.first + 1, cursor_.second + 5};
  const auto middle = [](RealPair a, RealPair b) {
    return RealPair{(a.first + b.first) / 2, (a.second + b.second) / 2};
  };
  // One division point a segment: each side's middle comes after its end.
  const LayOutPreferencesProc previous = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.divisionCount = 1;
    return p;
  });
  // Runs when the test leaves by any path, including a failed ASSERT, so later tests get the
  // former preferences back.
  tb::ScopeExit restore([&] { SetLayOutPreferencesProc(previous); });
  // The polyline passes through the cursor and comes back to its start.
  const tb::Handle polyline = MakePolyline(doc_test::Tool2D(*doc_), {v1, v2, v3, v1, v2});
  space_->AddElement(polyline, false, false, false);
  Press(' ', kKeySpace);
  // Expected order for the path v1, v2, v3, v1, v2: each vertex, then the middle of the side that
  // ends there. The return to v1 and the repeated side to v2 add nothing new, so only the middle
  // of v3 and v1 follows.
  const std::vector<RealPair> once = {v1, v2, middle(v1, v2), v3, middle(v2, v3), middle(v3, v1)};
  ASSERT_EQ(layout_->referenceCount, std::int32_t(once.size()));
  for (std::size_t i = 0; i < once.size(); ++i)
    EXPECT_EQ(layout_->ReferencePointAt(std::int32_t(i)), once[i]) << i;
  // A second time adds nothing.
  Press(' ', kKeySpace);
  EXPECT_EQ(layout_->referenceCount, std::int32_t(once.size()));
  EXPECT_EQ(tb::BeepCount(), 0);
}

TEST_F(DrawingKeysTest, SpaceStopsAtTheReferencePointCapacity) {
  const tb::Handle polyline =
      MakePolyline(doc_test::Tool2D(*doc_), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  space_->AddElement(polyline, false, false, false);
  // Leaves two free places. The filler points start at 1000, well away from the polyline, so none
  // of its vertices counts as already recorded.
  for (std::int32_t i = 0; i < kReferencePointCapacity - 2; ++i)
    layout_->LayOutAddReferencePoint({1000.0 + i, 0}, false);
  SnapKeyShowElement(*doc_, polyline);
  EXPECT_EQ(layout_->referenceCount, kReferencePointCapacity);
  // The two places went to the first two vertices, (0, 0) and (1, 0); the remaining three are
  // dropped without writing past the capacity.
  EXPECT_EQ(layout_->ReferencePointAt(kReferencePointCapacity - 1), (RealPair{1, 0}));
  // No element: a beep and nothing recorded.
  SnapKeyShowElement(*doc_, tb::kNoHandle);
  EXPECT_EQ(tb::BeepCount(), 1);
}

TEST_F(DrawingKeysTest, OtherKeysPassOnAndReturnFinishesWithItsPoints) {
  // False hands the key on for other handling; the test calls the handler directly to see this
  // answer.
  EXPECT_FALSE(HandleDrawingKey(*doc_, 0));  // 'A'
  TTool& drawing = AddCurrentTool(3999);
  drawing.minimumPoints = 2;
  drawing.completionCode = 4;
  SetClickedPoints(drawing, {{0, 0}});
  // Return is taken as handled even with too few points, but no completion code is sent: one point
  // is clicked and two are needed.
  EXPECT_TRUE(HandleDrawingKey(*doc_, kKeyReturn));
  EXPECT_TRUE(hooks_.dispatched.empty());
  SetClickedPoints(drawing, {{0, 0}, {1, 1}});
  EXPECT_TRUE(HandleDrawingKey(*doc_, kKeyReturn));
  // With the minimum reached, the tool's own completion code is what gets dispatched.
  EXPECT_EQ(hooks_.dispatched, std::vector<std::int16_t>{4});
}

TEST_F(DrawingKeysTest, DirectionKeyMakesAConstructionLineToTheTrackingPoint) {
  TTool& drawing = AddCurrentTool(3999);
  // The new tool has no clicked point yet, so there is no start for a line and the state stays
  // empty.
  Press('d', kKeyD);
  EXPECT_EQ(layout_->snapState, kSnapNone);
  // One clicked point and a separate tracking point: the line must start at the former and end at
  // the latter.
  SetClickedPoints(drawing, {{1, 2}}, {4, 6});
  Press('d', kKeyD);
  EXPECT_EQ(layout_->snapState, kSnapLine);
  EXPECT_EQ(layout_->constraintPoints[0], (RealPair{1, 2}));
  EXPECT_EQ(layout_->constraintPoints[1], (RealPair{4, 6}));
}

// ---- The auxiliary command ----------------------------------------------------------------

TEST_F(DrawingKeysTest, AuxiliaryCommandFinishesOrRunsWithoutChangingTheDocument) {
  struct Case {
    std::int16_t command;
    int finished;
    std::vector<fw::CommandNumber> commands;
  };
  const Case cases[] = {
      {kFinishToolCommand, 1, {}},
      {kDeselectAllCommand, 0, {kDeselectAllCommand}},
      {kClearCommand, 0, {kClearCommand}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fw::TApplication app;
    hooks_.finished = 0;
    doc_->commands.clear();
    PostAuxiliarCommand(*doc_, c.command);
    EXPECT_EQ(hooks_.finished, 0);
    EXPECT_TRUE(doc_->commands.empty());
    ASSERT_EQ(app.QueuedCommandCount(), 1u);
    app.PerformQueuedCommands();
    EXPECT_EQ(hooks_.finished, c.finished);
    EXPECT_EQ(doc_->commands, c.commands);
    EXPECT_EQ(doc_->GetChangeCount(), 0);
    // The document keeps no last command from it, so undo still refers to whatever edit came
    // before.
    EXPECT_EQ(doc_->GetLastCommand(), nullptr);
  }
}

TEST_F(DrawingKeysTest, AuxiliaryCommandIsRegisteredAndNeverUndoable) {
  std::unique_ptr<fw::TObject, void (*)(fw::TObject*)> made(
      fw::NewObjectByClassName("TAuxiliarCommand"), [](fw::TObject* o) { o->Free(); });
  // Only a typed view of the object; ownership stays with the unique pointer above.
  auto* command = dynamic_cast<TAuxiliarCommand*>(made.get());
  ASSERT_NE(command, nullptr);
  command->Configure(std::int16_t{110}, doc_);
  EXPECT_EQ(command->GetCommandNumber(), 110);
  EXPECT_EQ(command->GetContext(), doc_);
  EXPECT_FALSE(command->CanUndo());
  EXPECT_FALSE(command->CausesChange());
}

}  // namespace

namespace {

class TangentConstraintKindTool : public RecordingConstructionTool {
 public:
  // Marks the tool as the running tangent constraint, which turns the snap keys into solving cases
  // instead of choosing a tool.
  bool IsTangentConstraint() const override { return true; }
};

// Without a point in progress 'N' and 'T' hand the element to the
// perpendicular and tangent constraint tools; while the tangent constraint
// tool runs, 'N', 'T' and 'P' are its cases 1, 2 and 3.
TEST_F(TangentKeyTest, ConstraintToolsTakeTheSnapKeys) {
  const double r = 3.0;
  PickRecord pick;
  // One circle serves all rows: its pick carries the perpendicular and tangent kinds that the
  // setups look for.
  const tb::Handle circle = AddCircle({cursor_.first, cursor_.second - r}, r, r, pick);
  TTool& perpendicular = *new RecordingConstructionTool();
  tools_->AddTool(&perpendicular, kPerpendicularConstraintTool);
  TTool& tangent = *new TangentConstraintKindTool();
  tools_->AddTool(&tangent, kTangentConstraintTool);
  // No points are given to it, so no construction is in progress and the keys hand the element
  // over.
  TTool& drawing = AddCurrentTool(3999);
  using Snap = void (*)(TMainDocument&, tb::Handle, const PickRecord&);
  struct Case {
    const char* name;
    Snap snap;
    TTool* current;
    std::int16_t selects;  // 0: no tool is chosen
    ConstructionCall::Kind call;
    std::int16_t caseNumber;
    TTool* callTool;
  };
  // The first two rows start from the drawing tool and expect a tool change followed by a setup
  // call; the last three start from the tangent tool and expect no change, only a solve with case
  // 1, 2 or 3.
  const Case cases[] = {
      {"N hands over", SnapKeyPerpendicular, &drawing, kPerpendicularConstraintTool,
       ConstructionCall::kPerpendicularSetup, 0, &perpendicular},
      {"T hands over", SnapKeyTangent, &drawing, kTangentConstraintTool,
       ConstructionCall::kTangentSetup, 0, &tangent},
      {"N in the tangent tool", SnapKeyPerpendicular, &tangent, 0, ConstructionCall::kTangentSolve,
       1, &tangent},
      {"T in the tangent tool", SnapKeyTangent, &tangent, 0, ConstructionCall::kTangentSolve, 2,
       &tangent},
      {"P in the tangent tool", SnapKeyParallel, &tangent, 0, ConstructionCall::kTangentSolve, 3,
       &tangent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hooks_.selected.clear();
    ConstructionCalls().clear();
    // Reset for each row because the hand-over rows leave a constraint tool current.
    tools_->current = c.current->kind;
    c.snap(*doc_, circle, pick);
    if (c.selects != 0) {
      EXPECT_EQ(hooks_.selected,
                (std::vector<std::pair<std::int16_t, std::int16_t>>{{c.selects, 1}}));
    } else {
      EXPECT_TRUE(hooks_.selected.empty());
    }
    ASSERT_EQ(ConstructionCalls().size(), 1u);
    EXPECT_EQ(ConstructionCalls()[0].kind, c.call);
    EXPECT_EQ(ConstructionCalls()[0].caseNumber, c.caseNumber);
    EXPECT_EQ(ConstructionCalls()[0].tool, c.callTool);
    EXPECT_EQ(ConstructionCalls()[0].element, circle.id);
    if (c.call == ConstructionCall::kPerpendicularSetup) {
      // The perpendicular tool is told which tool was running before the switch, not itself.
      EXPECT_EQ(ConstructionCalls()[0].previous, &drawing);
    }
  }
  EXPECT_EQ(tb::BeepCount(), 0);
  EXPECT_EQ(layout_->snapState, kSnapNone);
}

// A perpendicular constraint started from a circle.
class CirclePerpendicularTool : public TTool {
 public:
  bool IsPerpendicularConstraint() const override { return true; }
  // Answers whatever element the test has set as the start of the constraint, so each row can
  // begin from a circle or an oval.
  tb::Handle ConstraintElement() const override { return from; }
  tb::Handle from;
};

// A second circle while a perpendicular constraint from a first circle runs
// after a circle-by-points tool: the two-circle tangent tool takes over with
// both circles. Any condition missing, or no such tool, leaves the tools
// as they were.
TEST_F(TangentKeyTest, ASecondCircleSwitchesToTheTangentCircleTool) {
  PickRecord pick;
  const tb::Handle first = AddCircle({0, 0}, 3, 3, pick);
  const tb::Handle second = AddCircle({20, 0}, 2, 2, pick);
  // Radii 2 and 5: of the circle kind, yet not a circle, so it must be refused on either side of
  // the switch.
  const tb::Handle oval = AddCircle({40, 0}, 2, 5, pick);
  auto& perpendicular = *new CirclePerpendicularTool();
  tools_->AddTool(&perpendicular, kPerpendicularConstraintTool);
  TTool& byPoints = AddCurrentTool(3998);
  TTool& other = AddCurrentTool(3997);
  struct Case {
    const char* name;
    tb::Handle picked, from;
    TTool* previous;
    bool tangentTool;
    bool switched;
  } cases[] = {
      {"two circles", second, first, &byPoints, true, true},
      {"picked oval", oval, first, &byPoints, true, false},
      {"started from an oval", second, oval, &byPoints, true, false},
      {"another tool before", second, first, &other, true, false},
      {"no tangent circle tool", second, first, &byPoints, false, false},
  };
  // Makes this one tool count as circle-by-points; the other tool fails the same check by address.
  hooks_.circleByPoints = &byPoints;
  TTool* tangentCircle = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tangentTool && !tangentCircle) {
      tangentCircle = new RecordingConstructionTool();
      tools_->AddTool(tangentCircle, kCircleTangentToTwoCirclesTool);
    }
    // Takes the tool out of reach by clearing its command number, so a lookup by command no longer
    // finds it. The number is not restored, so this row has to stay last.
    if (!c.tangentTool && tangentCircle) tangentCircle->commandNumber = 0;
    hooks_.selected.clear();
    ConstructionCalls().clear();
    perpendicular.from = c.from;
    tools_->current = perpendicular.kind;
    // The suspended tool is the one the perpendicular constraint interrupted, and it decides
    // whether the switch may happen.
    tools_->suspended = c.previous->kind;
    EXPECT_EQ(SwitchToTangentCircleTool(*doc_, c.picked), c.switched);
    if (!c.switched) {
      // A refusal must leave the perpendicular constraint running and make no setup call.
      EXPECT_EQ(tools_->current, perpendicular.kind);
      EXPECT_TRUE(ConstructionCalls().empty());
      continue;
    }
    EXPECT_EQ(
        hooks_.selected,
        (std::vector<std::pair<std::int16_t, std::int16_t>>{{kCircleTangentToTwoCirclesTool, 1}}));
    EXPECT_EQ(tools_->CurrentTool(), tangentCircle);
    // The picked circle first, the one the perpendicular started from second.
    ASSERT_EQ(ConstructionCalls().size(), 1u);
    EXPECT_EQ(ConstructionCalls()[0].kind, ConstructionCall::kCircleTangentSetup);
    EXPECT_EQ(ConstructionCalls()[0].element, second.id);
    EXPECT_EQ(ConstructionCalls()[0].other, first.id);
  }
}

// 'X' needs a second element under the first: with one nothing happens;
// with two crossing lines the first is pending and the second meets it.
TEST_F(DrawingKeysTest, SecondIntersectionNeedsTwoElements) {
  const tb::Handle under = AddLineThroughCursor();
  TTool& drawing = AddCurrentTool(3999);
  SetClickedPoints(drawing, {{0, 0}});
  Press('x', kKeyX);
  EXPECT_EQ(layout_->snapState, kSnapNone);
  EXPECT_EQ(layout_->constraint, 0);
  // One element is not an error here: unlike an empty spot under the cursor, it gives no beep.
  EXPECT_EQ(tb::BeepCount(), 0);
  // A second line crossing the first at the cursor, drawn on top of it.
  space_->AddElement(MakeLine(doc_test::Tool2D(*doc_), cursor_.first + 1, cursor_.second - 2,
                              cursor_.first - 1, cursor_.second + 2),
                     false, false, false);
  Press('x', kKeyX);
  // The top line was pending, the one under it met it, and the crossing
  // was fed to the tool as a click; the layout is back at rest.
  EXPECT_EQ(layout_->constraint, std::int32_t(under.id));
  ExpectNear(layout_->constraintPoints[2], cursor_);
  EXPECT_EQ(layout_->snapState, kSnapNone);
}

// The snap targets: without an element only the plain items (the reset
// with a pending construction, the line from the tool's last point); over
// a circle its intersection, perpendicular, tangent and centre, and the
// second element only with no construction pending.
TEST_F(TangentKeyTest, SnapTargetsFollowThePickTheToolAndThePendingConstruction) {
  PickRecord circlePick, none, crossing;
  ClearPickRecord(none);
  ClearPickRecord(crossing);
  // The second pick offers an intersection and nothing else, which is enough for the
  // second-element item.
  crossing.hitGeometry = kSnapIntersection;
  const tb::Handle circle = AddCircle({cursor_.first, cursor_.second - 3}, 3, 3, circlePick);
  TTool& drawing = AddCurrentTool(3999);
  struct Case {
    const char* name;
    bool picked, second, pending, toolHasPoint;
    // Character n stands for item n, counting from 1. Of the varying items, the first follows the
    // pending construction, the eighth the tool's last point, and the tenth a second element with
    // nothing pending.
    const char* flags;  // items 1..11
  } cases[] = {
      {"nothing picked", false, false, false, false, "01000000001"},
      {"nothing picked, a point and a pending construction", false, false, true, true,
       "11000001001"},
      {"a circle", true, false, false, false, "01110110101"},
      {"a circle over a line", true, true, false, false, "01110110111"},
      {"a circle over a line, construction pending", true, true, true, false, "11110110101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A line in the snap state is what counts as a pending construction.
    layout_->snapState = c.pending ? kSnapLine : kSnapNone;
    SetClickedPoints(drawing,
                     c.toolHasPoint ? std::vector<RealPair>{{1, 1}} : std::vector<RealPair>{});
    const SnapTargetFlags flags =
        ClassifySnapTargets(c.picked ? circle : tb::kNoHandle, c.picked ? circlePick : none,
                            c.second, crossing, tools_);
    // Turned into text so that a failure shows the whole pattern beside the expected one.
    std::string got;
    for (bool f : flags) got += f ? '1' : '0';
    EXPECT_EQ(got, c.flags);
  }
  // The last row leaves a construction pending, which would otherwise carry over into the centre
  // checks.
  layout_->snapState = kSnapNone;

  // 'C' over the circle takes its centre without a beep; over a line,
  // which has none, it beeps.
  tb::ResetBeepCount();
  SnapKeyCentre(*doc_, circle, circlePick);
  EXPECT_EQ(tb::BeepCount(), 0);
  SnapKeyCentre(*doc_, AddLineThroughCursor(), none);
  EXPECT_EQ(tb::BeepCount(), 1);
}

}  // namespace

// The document's command dispatcher: one table of (command, document mode,
// state) against what it does — handled, the number posted, the tool
// chosen, the text editor committed or kept, the properties refresh and
// what the inherited handler sees — and the attribute palettes' entry.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "command_test_support.h"
#include "document/document_windows.h"
#include "platform/events/events.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/windows/window_manager.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/look_unit.h"

namespace {

using command_test::CommandTest;

enum class State {
  kPlain,        // one element selected, no text editor
  kEditing,      // an in-place text editor is open
  kNoSelection,  // nothing selected
  kNoWorkView,   // the document has no current work view
};

struct Row {
  const char* label;
  std::int16_t command;
  std::int16_t mode;
  State state;
  bool handled;  // what DoDocumentCommand answers
  std::vector<fw::CommandNumber> posted;
  std::optional<std::int16_t> tool;  // the tool chosen
  int commits;                       // text editing ended (each time)
  bool propertiesRefresh;
  std::vector<fw::CommandNumber> inherited;
};

class CommandDispatchTest : public CommandTest {
 protected:
  void Prepare(const Row& row) {
    doc_->displayState.documentMode = row.mode;
    space_->DeselectAll(true);
    if (row.state != State::kNoSelection) ToolOfElement(lines_[9])->SetSelected(lines_[9], 1);
    ClearRecords();
    hooks_.editorOpen = row.state == State::kEditing;
    hooks_.workView = row.state != State::kNoWorkView;
  }
};

// The fillet command asks its radius first: the dialog is built on a
// headless screen and confirmed at once, keeping the radius shown.
class ConfirmedDialogs {
 public:
  ConfirmedDialogs() {
    host::Install(std::make_unique<host::HeadlessHost>(640, 480));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    SetModalDialogLoop([](fw::TWindow&) { return fw::kOkItem; });
  }
  ~ConfirmedDialogs() {
    SetModalDialogLoop(nullptr);
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
  }
  ConfirmedDialogs(const ConfirmedDialogs&) = delete;
  ConfirmedDialogs& operator=(const ConfirmedDialogs&) = delete;
};

TEST_F(CommandDispatchTest, TheTableOfCommands) {
  const ConfirmedDialogs dialogs;
  using V = std::vector<fw::CommandNumber>;
  const Row rows[] = {
      // The tool of 142 is chosen; the views see 140 (checked below).
      {"142 picks its tool", 142, 1, State::kPlain, true, {}, 142, 2, true, {}},
      {"150 in drafting", 150, 1, State::kPlain, true, {}, 150, 2, true, {}},
      {"150 in modelling", 150, 2, State::kPlain, true, {}, 150, 2, true, {}},
      {"150 in the 3D view", 150, 3, State::kPlain, true, {}, 8750, 2, true, {}},
      {"tools need a work view", 2000, 1, State::kNoWorkView, false, {}, {}, 0, false, {2000}},
      {"the selection tool", 2000, 1, State::kPlain, true, {}, 2000, 2, true, {}},
      // 1553 and 1555 end text editing once more in the late stage.
      {"1553 extrude", 1553, 1, State::kPlain, true, V{1553}, {}, 2, false, {}},
      {"1554 revolve", 1554, 1, State::kPlain, true, V{1554}, {}, 1, false, {}},
      {"1555 sweep", 1555, 1, State::kPlain, true, V{1555}, {}, 2, false, {}},
      {"2200 in drafting posts itself", 2200, 1, State::kPlain, true, V{2200}, {}, 1, false, {}},
      {"2201 in drafting", 2201, 1, State::kPlain, true, V{2201}, {}, 1, false, {}},
      {"2200 in modelling runs 1553", 2200, 2, State::kPlain, true, V{1553}, {}, 3, true, {}},
      {"2202 in the 3D view runs 1555", 2202, 3, State::kPlain, true, V{1555}, {}, 3, true, {}},
      // The properties window opens; the inherited handler still sees them.
      {"3180 left unhandled", 3180, 1, State::kPlain, false, {}, {}, 1, true, {3180}},
      {"3181 left unhandled", 3181, 1, State::kPlain, false, {}, {}, 1, true, {3181}},
      {"106 clear posts its command", 106, 1, State::kPlain, true, V{106}, {}, 1, false, {}},
      {"106 with nothing selected", 106, 1, State::kNoSelection, true, {}, {}, 1, false, {}},
      {"104 copy posts its command", 104, 1, State::kPlain, true, V{104}, {}, 1, true, {}},
      {"110 select all", 110, 1, State::kPlain, true, {}, {}, 1, true, {}},
      {"107 duplicate posts", 107, 1, State::kPlain, true, V{107}, {}, 1, false, {}},
      {"1171 needs a selection", 1171, 1, State::kNoSelection, true, {}, {}, 1, true, {}},
      {"1171 with a selection", 1171, 1, State::kPlain, true, V{1171}, {}, 1, false, {}},
      {"text size keeps the editor", 400, 1, State::kEditing, true, {}, {}, 0, true, {}},
      {"text style keeps the editor", 371, 1, State::kEditing, true, {}, {}, 0, true, {}},
      {"text font keeps the editor", 850, 1, State::kEditing, true, {}, {}, 0, true, {}},
      {"justification keeps it", 381, 1, State::kEditing, true, {}, {}, 0, true, {}},
      {"other commands commit it", 310, 1, State::kEditing, true, {}, {}, 1, true, {}},
      {"publish with nothing to publish", 601, 1, State::kNoSelection, true, {}, 550, 2, true, {}},
      {"an unknown number", 9999, 1, State::kPlain, false, {}, {}, 1, false, {9999}},
      {"an unknown number in mode 3", 9999, 3, State::kPlain, false, {}, {}, 1, false, {9999}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Prepare(row);
    const bool handled = doc_->DoDocumentCommand(row.command);
    EXPECT_EQ(handled, row.handled);
    // Through the menu road as well, with the inherited handler.
    Prepare(row);
    doc_->RunMenuCommand(row.command);
    EXPECT_EQ(app_.posted, row.posted);
    if (row.tool) {
      EXPECT_EQ(hooks_.chosen, std::vector<std::int16_t>{*row.tool});
    } else {
      EXPECT_TRUE(hooks_.chosen.empty());
    }
    EXPECT_EQ(hooks_.commits, row.commits);
    EXPECT_EQ(DocumentRefreshMarks().propertiesWindow, row.propertiesRefresh);
    EXPECT_EQ(app_.inherited, row.inherited);
  }
}

// 11170 redraws the union of the layout's pending update rectangles once
// and empties their list; with none pending nothing is redrawn, whatever is
// selected.
TEST_F(CommandDispatchTest, PendingUpdateRectanglesAreRedrawnOnceAsTheirUnion) {
  TLayOut& l = *doc_->layout;
  ToolOfElement(lines_[9])->SetSelected(lines_[9], 1);
  view_.redrawn2D.clear();
  auto run = [this] {
    std::int16_t command = 11170;
    bool handled = false;
    FinishDocumentCommand(*doc_, command, handled);
    EXPECT_TRUE(handled);
  };
  run();
  EXPECT_TRUE(view_.redrawn2D.empty());

  l.pendingUpdates = {tb::Rect{10, 20, 17, 27}, tb::Rect{40, 5, 47, 12}};
  run();
  ASSERT_EQ(view_.redrawn2D.size(), 1u);
  const RealPair a = l.LayOutScreenToWorldPoint(tb::Point{10, 5});
  const RealPair b = l.LayOutScreenToWorldPoint(tb::Point{47, 27});
  const RealRect& r = view_.redrawn2D[0];
  EXPECT_DOUBLE_EQ(r.minFirst, std::min(a.first, b.first));
  EXPECT_DOUBLE_EQ(r.maxFirst, std::max(a.first, b.first));
  EXPECT_DOUBLE_EQ(r.minSecond, std::min(a.second, b.second));
  EXPECT_DOUBLE_EQ(r.maxSecond, std::max(a.second, b.second));
  EXPECT_TRUE(l.pendingUpdates.empty());
  run();
  EXPECT_EQ(view_.redrawn2D.size(), 1u);
}

TEST_F(CommandDispatchTest, TheViewsSee140For142AndTheCommandItselfOtherwise) {
  doc_->RunMenuCommand(142);
  const std::vector<std::pair<bool, std::int16_t>> seen{{true, 140}, {false, 140}};
  EXPECT_EQ(hooks_.viewCommands, seen);
  EXPECT_EQ(hooks_.chosen, std::vector<std::int16_t>{142});

  ClearRecords();
  // With the 3D view shown and the work view not active, the 3D view
  // reacts first.
  view_.active = false;
  hooks_.shown3D = true;
  doc_->RunMenuCommand(1500);
  const std::vector<std::pair<bool, std::int16_t>> second{{false, 1500}, {true, 1500}};
  EXPECT_EQ(hooks_.viewCommands, second);

  ClearRecords();
  hooks_.has3D = false;
  doc_->RunMenuCommand(1500);
  EXPECT_TRUE(hooks_.viewCommands.empty()) << "without a 3D view the views are left alone";
}

TEST_F(CommandDispatchTest, RangesComputeTheirNumber) {
  struct Case {
    std::int16_t command;
    std::function<bool()> check;
  };
  const std::uint8_t snap = doc_->layout->snapToGrid;
  const bool snapLists = doc_->layout->snapToElementLists;
  const Case cases[] = {
      {98, [&] { return doc_->layout->gridPreset == 3; }},
      {5404, [&] { return doc_->layout->gridPreset == 5; }},
      {15702, [&] { return space_->CurrentLayer() == space_->LayerAtOrderPosition(2); }},
      {973, [&] { return doc_->layout->coordinateMode == 3; }},
      {1551, [&] { return doc_->toolHandler->sideFlags[1] == 0; }},
      {15621, [&] { return GlobalScaleDisplayMode() == 1 && ZoomMenuStale(); }},
      {15623, [&] { return ZoomOptionGlobal() == 1; }},
      {15660, [&] { return doc_->displayState.layerOrder == 0; }},
      {15663, [&] { return doc_->displayState.greyLockedLayers == 1; }},
      // The layer display modes: the layers palette is bound again.
      {15689, [&] { return space_->list2D->showMode == 3 && DocumentRefreshMarks().layerMenu; }},
      {15687, [&] { return space_->list2D->showMode == 1 && DocumentRefreshMarks().layerMenu; }},
      {5390, [&] { return doc_->layout->snapToGrid == (snap ? 0 : 1); }},
      {5391, [&] { return doc_->layout->snapToElementLists != snapLists; }},
      {25201, [&] { return doc_->toolHandler->absoluteEntry == 1 && hooks_.finishes == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ClearRecords();
    EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
    EXPECT_TRUE(c.check());
  }
}

TEST_F(CommandDispatchTest, SaveRecordsItsModeAndResetsTheExportSettings) {
  doc_->exchangeSettings.kind = 7;
  doc_->exchangeSettings.resolution = 300;
  // A document without a file keeps its export settings; save is left to
  // the drawing's save.
  EXPECT_FALSE(doc_->DoDocumentCommand(30));
  EXPECT_EQ(doc_->saveMode, 30);
  EXPECT_EQ(doc_->exchangeSettings.kind, 7);
}

// The attribute palettes' entry: (command) -> attribute target, mapping
// value, what is posted, whether the document's switch ran.
TEST_F(CommandDispatchTest, AttributeRanges) {
  struct Case {
    std::int16_t command;
    std::int32_t target;
    std::int32_t mapping;
    std::vector<std::string> posted;
    bool reachesSwitch;  // seen as the properties refresh of a handled command
  };
  const std::vector<std::string> attributes{"attributes"};
  const Case cases[] = {
      {28000, 3, 3, {}, false},         {28001, 2, 3, {}, false},
      {28002, 4, 3, {}, false},         {28003, 1, 3, {}, false},
      {27996, 1, 3, {}, false},         {27997, 1, 2, {}, false},
      {27998, 1, 4, {}, false},         {27999, 1, 1, {}, false},
      {1, 1, 3, attributes, false},     {3997, 1, 3, attributes, false},
      {3998, 1, 3, attributes, false},  {7999, 1, 3, attributes, false},
      {9000, 1, 3, attributes, false},  {12001, 1, 3, attributes, false},
      {27995, 1, 3, attributes, false}, {28004, 1, 3, attributes, false},
      {32000, 1, 3, attributes, false}, {11170, 1, 3, {}, true},
      {9001, 1, 3, {}, false},          {-5, 1, 3, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ClearRecords();
    doc_->toolHandler->attributeTarget = 1;
    doc_->toolHandler->mappingKind = 3;
    AttributeMenuCommand(c.command);
    EXPECT_EQ(doc_->toolHandler->attributeTarget, c.target);
    EXPECT_EQ(doc_->toolHandler->mappingKind, c.mapping);
    EXPECT_EQ(app_.postedClasses, c.posted);
    if (!c.posted.empty()) {
      EXPECT_EQ(app_.posted, std::vector<fw::CommandNumber>{c.command});
    }
    EXPECT_EQ(DocumentRefreshMarks().propertiesWindow, c.reachesSwitch);
  }
}

// The material cells' entry reads 28000 to 28003 as materials 1 to 4:
// (command) -> whether the attributes command is posted. The target and
// mapping stay as they were throughout.
TEST_F(CommandDispatchTest, MaterialEntryAppliesTheFirstMaterials) {
  const struct {
    std::int16_t command;
    bool posted;
  } cases[] = {{28000, true},  {28003, true}, {28004, true}, {27996, false},
               {27999, false}, {1, true},     {9001, false}, {11170, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ClearRecords();
    doc_->toolHandler->attributeTarget = 1;
    doc_->toolHandler->mappingKind = 3;
    ApplyAttributeCommand(c.command);
    EXPECT_EQ(doc_->toolHandler->attributeTarget, 1);
    EXPECT_EQ(doc_->toolHandler->mappingKind, 3);
    EXPECT_EQ(app_.postedClasses,
              c.posted ? std::vector<std::string>{"attributes"} : std::vector<std::string>{});
    if (c.posted) {
      EXPECT_EQ(app_.posted, std::vector<fw::CommandNumber>{c.command});
    }
    // Nothing reaches the document's switch.
    EXPECT_FALSE(DocumentRefreshMarks().propertiesWindow);
  }
}

TEST_F(CommandDispatchTest, AColourWithAnOpenEditorRestylesItsText) {
  hooks_.editorOpen = true;
  AttributeMenuCommand(3);
  const std::vector<std::pair<std::int16_t, std::int32_t>> restyled{{8, 0x030000}};
  EXPECT_EQ(hooks_.restyles, restyled);
  EXPECT_EQ(app_.postedClasses, std::vector<std::string>{"attributes"});
  // Above the colours there is no editor colour.
  hooks_.restyles.clear();
  AttributeMenuCommand(4500);
  EXPECT_TRUE(hooks_.restyles.empty());
}

// What the frame was asked to arrange, in order.
std::string gArranged;

TEST_F(CommandDispatchTest, TheWindowMenusArrangementsAreTheFramesForEveryDrawing) {
  FrameArrangeCalls calls;
  calls.tileVertically = [] { gArranged += 'v'; };
  calls.tileHorizontally = [] { gArranged += 'h'; };
  calls.cascade = [] { gArranged += 'c'; };
  calls.arrangeIcons = [] { gArranged += 'i'; };
  SetFrameArrangeCalls(calls);
  const std::pair<std::int16_t, char> cases[] = {
      {29990, 'v'}, {29991, 'h'}, {29992, 'c'}, {29993, 'i'}};
  for (const auto& [command, arrangement] : cases) {
    SCOPED_TRACE(command);
    gArranged.clear();
    EXPECT_TRUE(doc_->DoDocumentCommand(command));
    EXPECT_EQ(gArranged, std::string(1, arrangement));
  }
  // Without a frame the commands do nothing.
  gArranged.clear();
  SetFrameArrangeCalls(FrameArrangeCalls{});
  EXPECT_TRUE(doc_->DoDocumentCommand(29990));
  EXPECT_EQ(gArranged, "");
}

}  // namespace

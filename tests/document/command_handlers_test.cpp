// The document's command handlers: cancelled dialogs change nothing, grid
// presets, the drawing order, the limit-plane spaces, the 3D construction
// switches, which element list shows, the text attributes, the layer steps
// at the ends of the order and publishing without anything to publish.
#include <memory>

#include "command_test_support.h"
#include "core/alerts.h"
#include "core/layout_records.h"
#include "core/number_text.h"
#include "document/object_draw_colours.h"
#include "document/text_dialogs.h"
#include "platform/framework/dialog.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"

namespace {

using command_test::CommandTest;

// Runs menu commands, and the functions behind them, against the small drawing that CommandTest
// builds, then compares the document's state with what RecordingHooks and TRecordingApp wrote
// down. The table-driven tests set a starting state, run one case and check it; some tables carry
// state from row to row, so their rows cannot be reordered. Tests that open dialogs use the
// derived fixture below, which adds a headless screen, and they queue a key or install a presenter
// before the call, because the call returns only once the dialog is answered.
class CommandHandlersTest : public CommandTest {
 protected:
  // The position of an element among the elements of its layer.
  std::int32_t PositionInLayer(tb::Handle element) {
    // Counts only filled slots on the element's own layer, so the result is zero-based and
    // independent of other layers. With five lines on the first layer, lines_[2] gives 2. An
    // element that is not in the 2D list gives -1.
    TLayerG& list = *space_->list2D;
    const std::int16_t layer = ElementHeader(element)->layer;
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const tb::Handle h = list.ElementAt(i);
      if (!h || ElementHeader(h)->layer != layer) continue;
      if (h == element) return position;
      ++position;
    }
    return -1;
  }
  void SelectOnly(tb::Handle element) {
    // Deselecting has to come first: BuildDrawing leaves lines_[9] selected, and a command acting
    // on the selection would otherwise take that line too.
    space_->DeselectAll(true);
    ToolOfElement(element)->SetSelected(element, 1);
  }
};

// Dialogs run on the headless screen, with the keys queued before they open.
class CommandDialogsTest : public CommandHandlersTest {
 protected:
  // The base set-up builds the document first, then the host goes in before the event queue is
  // reset and the windows are initialised on it. Install takes ownership of the host; host_ is
  // only a borrowed pointer for queuing keys and is dead after Uninstall.
  void SetUp() override {
    CommandHandlersTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    // The presenter captures this fixture, so TearDown must put the previous one back before the
    // fixture is destroyed. Alerts are answered at once with alertAnswer_, and their messages are
    // kept for the tests to compare.
    previousPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return alertAnswer_;
    });
  }
  // Undoes SetUp in reverse: focus and windows go while the host is still installed, and the
  // document is torn down last.
  void TearDown() override {
    SetAlertPresenter(previousPresenter_);
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    CommandHandlersTest::TearDown();
  }
  host::HeadlessHost* host_ = nullptr;
  AlertPresenter previousPresenter_;
  std::vector<std::string> alerts_;
  std::int16_t alertAnswer_ = 1;
};

TEST_F(CommandDialogsTest, CancelledDialogsChangeNothing) {
  TLayOut& layout = *doc_->layout;
  // The grid dialog's view belongs to the drawing views: its cancelling is
  // tested with them.
  host_->Key(host::kVK_Escape);
  // The queued Escape closes the dialog. Three signs together show that nothing ran: no command
  // reached the inherited handler, no refresh mark was set and no window was left open.
  RunPasteKindDialog(*doc_);
  EXPECT_TRUE(app_.inherited.empty());
  EXPECT_FALSE(DocumentRefreshMarks().propertiesWindow) << "no command ran";
  EXPECT_EQ(tb::FrontWindow(), nullptr);

  // Removing a zoom value asks first; the first button keeps it.
  layout.zoomMemories->InsertReal(layout.viewScale);
  // Taken after the insertion, so the list holds at least one value to remove. Answer 1 must leave
  // this count and answer 2 must lower it by exactly one.
  const auto count = layout.zoomMemories->GetSize();
  alertAnswer_ = 1;
  RemoveZoomValue(*doc_);
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(layout.zoomMemories->GetSize(), count);
  EXPECT_FALSE(ZoomMenuStale());
  alertAnswer_ = 2;
  RemoveZoomValue(*doc_);
  EXPECT_EQ(layout.zoomMemories->GetSize(), count - 1);
  EXPECT_TRUE(ZoomMenuStale());

  // Adding one: a cancelled text dialog adds nothing.
  ZoomMenuStale() = false;
  // Returning false stands for Cancel. The presenter is global, so the previous one is moved back
  // right after the call.
  TextDialogPresenter previous =
      SetTextDialogPresenter([](const TextDialogRequest&, std::string&) { return false; });
  AddZoomValue(*doc_);
  SetTextDialogPresenter(std::move(previous));
  EXPECT_EQ(layout.zoomMemories->GetSize(), count - 1);
  EXPECT_FALSE(ZoomMenuStale());
}

TEST_F(CommandDialogsTest, ThePasteDialogRunsItsCommand) {
  // The first kind (paste in place, 206) reaches the document's switch.
  // (The grid dialog's confirming is tested with the drawing views.)
  host_->Key(host::kVK_Return);
  // Return confirms the kind that is preselected. The properties window mark shows that the
  // command ran, and the empty inherited list shows that the document handled it itself.
  RunPasteKindDialog(*doc_);
  EXPECT_TRUE(DocumentRefreshMarks().propertiesWindow);
  EXPECT_TRUE(app_.inherited.empty());
}

TEST_F(CommandDialogsTest, TheZoomValueCheckRefusesBadAndKnownValues) {
  TLayOut& layout = *doc_->layout;
  // The known value is stored as the check is expected to look it up: converted to display units
  // and rounded to 17 decimals. Stored as a plain 2.5, it might not match the typed "2.5" when
  // display units differ.
  layout.zoomMemories->InsertReal(RoundToDecimals(layout.ToDisplayUnits(2.5), 17));
  struct Case {
    const char* text;
    bool accepted;
    std::string message;  // empty: no alert
  };
  // The expected messages come from the string resources, so rewording them there does not break
  // the test.
  tb::Str255 invalid, known;
  tb::GetIndString(invalid, 162, 96);
  tb::GetIndString(known, 162, 37);
  const Case cases[] = {
      {"", false, std::string(invalid.View())},
      {"abc", false, std::string(invalid.View())},
      {"3x", false, std::string(invalid.View())},
      {"2.5", false, std::string(known.View())},
      {"3.75", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, because the comparison below demands exactly one alert with the right
    // message, or none for the accepted 3.75.
    alerts_.clear();
    EXPECT_EQ(CheckZoomValueText(c.text, layout), c.accepted);
    if (c.message.empty()) {
      EXPECT_TRUE(alerts_.empty());
    } else {
      EXPECT_EQ(alerts_, std::vector<std::string>{c.message});
    }
  }
}

TEST_F(CommandDialogsTest, AnAddedZoomValueIsInsertedAndMarksTheZoomMenu) {
  TLayOut& layout = *doc_->layout;
  const auto count = layout.zoomMemories->GetSize();
  std::string title, prompt;
  // Plays the user typing 4.5 and confirming. The result of the request's own validation is
  // returned, so the value is added only if the real check accepts it. Title and prompt are
  // captured by reference, which is why the presenter is taken out again within this test.
  TextDialogPresenter previous =
      SetTextDialogPresenter([&](const TextDialogRequest& request, std::string& text) {
        title = request.title;
        prompt = request.prompt;
        text = "4.5";
        return request.validate(text);
      });
  AddZoomValue(*doc_);
  SetTextDialogPresenter(std::move(previous));
  tb::Str255 expectedTitle, expectedPrompt;
  tb::GetIndString(expectedTitle, 161, 12);
  tb::GetIndString(expectedPrompt, 161, 13);
  EXPECT_EQ(title, expectedTitle.View());
  EXPECT_EQ(prompt, expectedPrompt.View());
  EXPECT_EQ(layout.zoomMemories->GetSize(), count + 1);
  // IndexOfZoom gives 0 for a value that is not in the list, so any other result means that 4.5
  // was stored, in display units and rounded.
  EXPECT_NE(layout.zoomMemories->IndexOfZoom(RoundToDecimals(layout.ToDisplayUnits(4.5), 17)), 0);
  EXPECT_TRUE(ZoomMenuStale());
}

TEST_F(CommandDialogsTest, TheOtherListNoteRunsOnceAskedAndSwitchesToOneColour) {
  // The colour switch is a global that outlives the test; it is saved here and put back at the
  // end. It starts as false so that the change to true is the notice's doing.
  const bool single = gSingleColourDisplayEnabled;
  gSingleColourDisplayEnabled = false;
  OtherListNoticeFlag() = true;
  // The box left unticked: the note stays on.
  host_->Key(host::kVK_Return);
  ShowOtherListNotice(*doc_);
  EXPECT_TRUE(OtherListNoticeFlag());
  EXPECT_TRUE(gSingleColourDisplayEnabled);
  EXPECT_EQ(tb::FrontWindow(), nullptr);
  gSingleColourDisplayEnabled = single;
}

TEST_F(CommandHandlersTest, GridPresets) {
  struct Case {
    std::int16_t command;
    std::int16_t preset;
    bool gridShown;
    int redraws;
  };
  // Two runs of commands reach the same presets: 96 to 100 give command minus 95, and 5400 to 5404
  // give command minus 5399, so 100 and 5404 both give preset 5. The preset is stored even when
  // the grid is hidden, but only a shown grid costs a redraw.
  const Case cases[] = {{96, 1, false, 0},
                        {100, 5, true, 1},
                        {5400, 1, true, 1},
                        {5403, 4, false, 0},
                        {5404, 5, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ClearRecords();
    doc_->layout->gridShown = c.gridShown ? 1 : 0;
    EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
    EXPECT_EQ(doc_->layout->gridPreset, c.preset);
    EXPECT_EQ(hooks_.redraws, c.redraws);
  }
}

TEST_F(CommandHandlersTest, DrawingOrder) {
  doc_->displayState.layerOrder = 1;
  const tb::Handle moved = lines_[2];
  SelectOnly(moved);
  ASSERT_EQ(PositionInLayer(moved), 2);
  struct Case {
    std::int16_t command;
    std::int32_t position;
  };
  // To the front all the way, to the back all the way, one step forward,
  // one step back.
  const Case cases[] = {{1940, 4}, {1941, 0}, {1942, 1}, {1943, 0}, {1943, 0}};
  // Each command starts from where the last one left the line: 2 goes to 4, then 0, 1 and 0. The
  // final step back finds it already at the bottom of its five-line layer and must leave it there,
  // still reporting the command as handled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
    EXPECT_EQ(PositionInLayer(moved), c.position);
  }
  // Reordering must neither lose nor duplicate an entry: ten lines and one polyline remain.
  EXPECT_EQ(space_->list2D->ElementCount(), 11);
}

TEST_F(CommandHandlersTest, LayerStepsStopAtTheEndsOfTheOrder) {
  TLayerHandler& s = *space_;
  // Order positions count from 1, and a position past the last layer gives -1. The drawing has
  // three layers, so position 4 is the first invalid one.
  const std::int16_t first = s.LayerAtOrderPosition(1);
  const std::int16_t middle = s.LayerAtOrderPosition(2);
  const std::int16_t last = s.LayerAtOrderPosition(3);
  ASSERT_GE(last, 0);
  ASSERT_EQ(s.LayerAtOrderPosition(4), -1);
  struct Case {
    std::int16_t from;
    std::int16_t command;
    std::int16_t to;
  };
  const Case cases[] = {
      {first, 15657, middle}, {middle, 15657, last}, {last, 15657, last},
      {last, 15658, middle},  {first, 15658, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " from " << c.from);
    // SetCurrentLayer may report false when the layer is already current, as in the second case,
    // which starts where the first one ended; that is accepted too.
    ASSERT_TRUE(s.SetCurrentLayer(c.from) || s.CurrentLayer() == c.from);
    ClearRecords();
    doc_->RunMenuCommand(c.command);
    EXPECT_EQ(s.CurrentLayer(), c.to);
    // A step that cannot move is still the document's own command and must not be passed on to the
    // application.
    EXPECT_TRUE(app_.inherited.empty());
  }
}

TEST_F(CommandHandlersTest, PublishingWithoutAQualifyingElementPicksThePublisherTool) {
  // The selected element is hidden: nothing qualifies.
  ElementHeader(lines_[9])->hidden = 1;
  PublishSelection(*doc_);
  EXPECT_TRUE(hooks_.toolActions.empty());
  EXPECT_EQ(hooks_.chosen, std::vector<std::int16_t>{550});

  ClearRecords();
  ElementHeader(lines_[9])->hidden = 0;
  // Visible again, the same selected line qualifies: instead of the tool being chosen, an action
  // for tool 550 is posted with the element's bounds, in the order minV, minH, maxV, maxH.
  PublishSelection(*doc_);
  EXPECT_TRUE(hooks_.chosen.empty());
  ASSERT_EQ(hooks_.toolActions, std::vector<std::int16_t>{550});
  const ElementRecord& e = *ElementHeader(lines_[9]);
  EXPECT_EQ(hooks_.toolActionPoints, (std::vector<double>{e.minV, e.minH, e.maxV, e.maxH}));
}

TEST_F(CommandHandlersTest, LimitPlaneSpacesPickTheirTool) {
  struct Case {
    std::int16_t mode3D;
    std::int16_t space;
    std::int16_t n;
    std::vector<std::int16_t> chosen;
  };
  // In every row the target space differs from the starting one, so the last check proves a real
  // change. The fourth row picks no tool, yet the space must still change. The hooks record only
  // ids listed in their toolCommands, so a new tool id has to be added there first.
  const Case cases[] = {
      {1, 1, 3, {10000}}, {1, 3, 1, {10000}}, {1, 4, 6, {10001}},
      {3, 3, 4, {}},      {3, 5, 2, {10001}}, {2, 1, 5, {720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode3D << " " << c.space << " " << c.n);
    ClearRecords();
    doc_->toolHandler->mode3D = c.mode3D;
    doc_->ActivateSpace(c.space);
    ASSERT_EQ(doc_->layout->currentSpace, c.space);
    ActivateSpaceWithLimitTool(*doc_, c.n);
    EXPECT_EQ(hooks_.chosen, c.chosen);
    EXPECT_EQ(doc_->layout->currentSpace, c.n);
  }
}

TEST_F(CommandHandlersTest, SolidModesAndOptions) {
  struct Case {
    std::int16_t command;
    std::int16_t mode;
    bool planesMenu;
    bool sweepWindow;
  };
  // From extrude: sweep and back do not touch the planes; revolve does.
  const Case cases[] = {{1555, 3, false, true},
                        {1553, 1, false, false},
                        {1554, 2, true, false},
                        {1554, 2, false, false},
                        {1555, 3, true, true}};
  doc_->toolHandler->mode3D = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ResetDocumentRefreshMarks();
    SetSolidMode(*doc_, c.command);
    EXPECT_EQ(doc_->toolHandler->mode3D, c.mode);
    EXPECT_EQ(DocumentRefreshMarks().planesMenu, c.planesMenu);
    EXPECT_EQ(DocumentRefreshMarks().sweepSections, c.sweepWindow);
  }
  doc_->toolHandler->sideFlags[2] = 1;
  // Options count from 1 while sideFlags counts from 0, so option 3 switches sideFlags[2] from 1
  // to 0.
  ToggleSolidOption(*doc_, 3);
  EXPECT_EQ(doc_->toolHandler->sideFlags[2], 0);
  ToggleSolidOption(*doc_, 4);  // no such option
  EXPECT_EQ(doc_->toolHandler->sideFlags[0], 1);
}

TEST_F(CommandHandlersTest, OtherListDisplay) {
  // With the flag on, showing the other list could open the notice dialog, and this fixture has no
  // screen or queued key to answer it. The flag is set back to true at the end.
  OtherListNoticeFlag() = false;
  const bool single = gSingleColourDisplayEnabled;
  doc_->displayState.documentMode = 1;
  tb::Handle solid = doc_test::MakeLine(doc_test::Tool3D(*doc_), 1, 2, 3, 4);
  space_->AddElement(solid, true, true, false);
  struct Case {
    std::int16_t command;
    std::uint8_t shown, readOnly;
    std::uint8_t selected3D;  // the 3D element stays selected
  };
  // The rows build on each other: 321 shows the 3D list for editing and keeps its element
  // selected, 1322 makes it read-only and drops the selection, and 320 hides it. The 2D list stays
  // active throughout.
  const Case cases[] = {{321, 1, 0, 1}, {1322, 1, 1, 0}, {320, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
    EXPECT_EQ(doc_->displayState.otherListShown, c.shown);
    EXPECT_EQ(doc_->displayState.otherListReadOnly, c.readOnly);
    EXPECT_EQ(space_->list3D->active, c.shown);
    EXPECT_EQ(space_->list3D->readOnly, c.readOnly);
    EXPECT_EQ(space_->list2D->active, 1);
    EXPECT_EQ(ElementHeader(solid)->selected, c.selected3D);
  }
  gSingleColourDisplayEnabled = single;
  OtherListNoticeFlag() = true;
}

TEST_F(CommandHandlersTest, TextAttributesGoToTheEditorAndTheDefaults) {
  struct Case {
    std::int16_t command;
    bool editing;  // a text element is edited in place
    bool selected;
    std::vector<std::pair<std::int16_t, std::int32_t>> restyles;
    std::vector<std::int16_t> justifications;
  };
  const double factor = doc_->layout->LayOutZoomFactor();
  // An open editor works at the drawing's zoom, so it receives the size scaled and cut to a whole
  // number, while the default keeps the plain 24.
  const auto size24 = static_cast<std::int32_t>(24 * factor);
  const Case cases[] = {
      {411, true, false, {{4, size24}}, {}}, {370, true, false, {{2, 0}}, {}},
      {372, true, true, {{34, 2}}, {}},      {382, true, false, {}, {-1}},
      {380, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ClearRecords();
    // Must follow ClearRecords, which replaces the hooks with a fresh set and so closes the
    // pretended editor.
    hooks_.editorOpen = c.editing;
    doc_->toolHandler->textEditBusy = c.editing ? 1 : 0;
    doc_->toolHandler->textSize = 12.0f;
    doc_->toolHandler->textStyle = 9;
    doc_->toolHandler->textJustification = 5;
    TextAttributeCommand(*doc_, c.command, c.selected);
    EXPECT_EQ(hooks_.restyles, c.restyles);
    EXPECT_EQ(hooks_.justifications, c.justifications);
    // Defaults change only with nothing selected; the default size is not
    // scaled.
    const TToolHandler& t = *doc_->toolHandler;
    switch (c.command) {
      case 411:
        EXPECT_EQ(t.textSize, 24.0f);
        break;
      case 370:
        EXPECT_EQ(t.textStyle, 0);
        break;
      case 372:
        EXPECT_EQ(t.textStyle, 9);
        break;
      case 382:
        EXPECT_EQ(t.textJustification, -1);
        break;
      default:
        EXPECT_EQ(t.textJustification, 0);
        break;
    }
  }
  doc_->toolHandler->textEditBusy = 0;
}

// The style commands name the faces in their menu's order: Plain clears the
// style, each other one turns its own face on or off, in the style of new
// text (nothing selected) as in an open text; 378 names no face.
TEST_F(CommandHandlersTest, EachStyleCommandTurnsItsOwnFace) {
  struct Case {
    std::int16_t command;
    std::uint8_t style;  // of new text, from bold and outline (9)
    std::vector<std::pair<std::int16_t, std::int32_t>> restyles;
  };
  // Commands 371 to 377 each own one bit, 1 shifted left by command minus 371, and flip it in the
  // starting style 9, which is 1 + 8. So 371 gives 8, 372 gives 9 + 2 = 11 and 377 gives 9 + 64 =
  // 73. An open editor gets the bit itself with mode 34, not the resulting style; Plain sends 0
  // with mode 2.
  const Case cases[] = {
      {370, 0, {{2, 0}}},     // Plain
      {371, 8, {{34, 1}}},    // Bold, on before: off
      {372, 11, {{34, 2}}},   // Italic
      {373, 13, {{34, 4}}},   // Underline
      {374, 1, {{34, 8}}},    // Outline, on before: off
      {375, 25, {{34, 16}}},  // Shadow
      {376, 41, {{34, 32}}},  // Condensed
      {377, 73, {{34, 64}}},  // Extended
      {378, 9, {}},           // no face
  };
  doc_->DoDocumentCommand(111);  // Deselect All: the style goes to new text
  ASSERT_FALSE(space_->LastSelectedElement(false));
  // The default style must change in both passes, since nothing is selected; the editor's restyles
  // are compared only in the pass where one is open.
  for (const bool editing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      ClearRecords();
      hooks_.editorOpen = editing;
      doc_->toolHandler->textStyle = 9;
      EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
      EXPECT_EQ(doc_->toolHandler->textStyle, c.style);
      if (editing) {
        EXPECT_EQ(hooks_.restyles, c.restyles);
      }
    }
  }
  hooks_.editorOpen = false;
}

TEST_F(CommandHandlersTest, ExportSettingsResetAndVertexEditing) {
  // Of the starting values, 9, 3, 2, 300 and 7 occur nowhere among the expected ones, so a field
  // holding one of them would fail if the reset skipped it.
  doc_->exchangeSettings = ExchangeSettings{9, 3, 1, 2, 300, 7, 0};
  ResetExportSettings(*doc_);
  const ExchangeSettings& s = doc_->exchangeSettings;
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.saveScope, 1);
  EXPECT_EQ(s.colourLimit, 255);
  EXPECT_EQ(s.quality, 30);
  EXPECT_EQ(s.resolution, 72);
  EXPECT_EQ(s.optionFlags, 0);
  EXPECT_EQ(s.compression, 4);

  doc_->toolHandler->vertexMode = 0;
  EXPECT_TRUE(doc_->DoDocumentCommand(175));
  EXPECT_TRUE(doc_->toolHandler->VertexEditMode());
}

}  // namespace

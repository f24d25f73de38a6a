/*
 * Checks a drawing document from its set-up to its release: the spaces, lists, planes and
 * universes it starts with, switching spaces, the reading flag, the question about unsaved changes
 * and the untitled name. Documents from NewDocument are freed by the fixture's TearDown, after the
 * test body has ended. Views and alert presenters that rely on a test's locals are therefore
 * unhooked within the body. Process-wide values such as the store count and the refresh marks are
 * compared with an earlier reading or reset first.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "core/alerts.h"
#include "core/layout_records.h"
#include "core/limit_plane.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/universes.h"
#include "document_test_support.h"
#include "platform/failures/failures.h"
#include "tests/common/recording_drawing_view.h"

namespace {

using doc_test::DocumentTest;

// One set of preferences and the storey height expected from it; the label becomes part of the
// test's name.
struct NewDocumentCase {
  const char* label;
  std::int32_t unitSystem;
  double storeyHeight;
};

class NewDocumentSetUp : public DocumentTest,
                         public testing::WithParamInterface<NewDocumentCase> {};

TEST_P(NewDocumentSetUp, IsComplete) {
  const NewDocumentCase& c = GetParam();
  // Must precede NewDocument, because the set-up reads the preferences through the installed
  // procedure. The fixture puts the defaults back before each test.
  doc_test::gPreferences.unitSystem = c.unitSystem;
  // The count covers the whole process, so the test looks at the difference of six and not at the
  // total.
  const std::int32_t liveBefore = TLayerHandler::LiveCount();
  TMainDocument& d = NewDocument();

  // The layout's set-up took the preferences and stands in space 1.
  ASSERT_NE(d.layout, nullptr);
  EXPECT_EQ(d.layout->unitSystem, c.unitSystem);
  EXPECT_EQ(d.layout->currentSpace, 1);
  EXPECT_EQ(d.layout->toolHandler, d.toolHandler);
  EXPECT_EQ(d.GetFileType(), kDrawingDataKind);
  EXPECT_EQ(d.GetCreator(), kDrawingCreator);

  // Six spaces, each with its own 2D list, sharing one 3D list.
  EXPECT_EQ(TLayerHandler::LiveCount(), liveBefore + 6);
  TLayerG* shared = d.Space(1)->list3D;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->kind, 2);
  // Without the 3D display unit the document makes no display (the
  // display tests check that it shows this list).
  EXPECT_EQ(d.show3D, nullptr);
  // A set drops repeated pointers, so a size of six at the end proves that no two spaces share a
  // 2D list.
  std::set<TLayerG*> lists2D;
  for (std::int16_t n = 1; n <= 6; ++n) {
    TLayerHandler* s = d.Space(n);
    SCOPED_TRACE(n);
    EXPECT_EQ(s->list3D, shared);
    EXPECT_EQ(s->list2D->kind, 1);
    lists2D.insert(s->list2D);
    EXPECT_EQ(s->undo, d.undo);
    EXPECT_EQ(s->document, &d);
    EXPECT_EQ(s->layout, d.layout);
    // Spaces 1 and 2 start with axis kind 3, spaces 3 to 6 with kind 1.
    EXPECT_EQ(std::int16_t(s->viewBlock.axisKind), n <= 2 ? 3 : 1);
    EXPECT_EQ(double(s->viewBlock.depthBounds[1]), 4.0);
    // Two built-in plane pairs and axes; pair 1 a storey high.
    ASSERT_EQ(s->planes->GetSize(), 2);
    ASSERT_EQ(s->axes->GetSize(), 2);
    EXPECT_EQ(s->currentPlanes, 1);
    EXPECT_EQ(s->currentAxis, 1);
    // Compares pointers: the space's current plane is the very object held by pair 1, not a copy
    // of it.
    EXPECT_EQ(s->firstPlane, s->planes->At(1)->first);
    // The height is stored negated: 3.0 in the metric case gives d = -3.0, while the second plane
    // stays at 0.
    EXPECT_DOUBLE_EQ(s->firstPlane->d, -c.storeyHeight);
    EXPECT_DOUBLE_EQ(s->secondPlane->d, 0.0);
    EXPECT_EQ(s->planes->At(1)->name.Str(), "Storey");
    EXPECT_EQ(s->planes->At(2)->name.Str(), "Working planes");
    EXPECT_EQ(s->axes->At(1)->name.Str(), "Vertical axis");
    EXPECT_EQ(s->axes->At(2)->name.Str(), "Working axis");
  }
  EXPECT_EQ(lists2D.size(), 6u);
  EXPECT_EQ(d.currentSpace, d.Space(1));
  EXPECT_EQ(d.toolHandler->layerHandler, d.Space(1));

  // Layer 0 is current and visible in every list.
  lists2D.insert(shared);
  // Seven lists by now: the shared 3D list joined the set only after the count of six was checked.
  for (TLayerG* list : lists2D) {
    EXPECT_EQ(list->CurrentLayer(), 0);
    EXPECT_TRUE(list->LayerIsVisible(0));
  }

  // Two universes: the document's own spaces, and the empty working one.
  ASSERT_NE(d.universes, nullptr);
  EXPECT_EQ(UniverseCount(*d.universes, false), 2);
  EXPECT_EQ(d.currentUniverse, 1);
  EXPECT_TRUE(d.universeMenuStale);
  LayerUniverseRecord first, second;
  GetLayerUniverse(*d.universes, 1, first);
  GetLayerUniverse(*d.universes, 2, second);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(UniverseSpace(first, n), d.Space(std::int16_t(n)));
  EXPECT_EQ(UniverseSpace(second, 1), nullptr);
  EXPECT_EQ(FindUniverseByExactName(*d.universes, "Main universe"), 1);
  EXPECT_EQ(FindUniverseByExactName(*d.universes, "Working universe"), 2);
  ASSERT_NE(UniverseOrigins(first), nullptr);
  EXPECT_EQ(UniverseOrigins(first)->Count(), 2);
  // The layout has to point at the first universe's own objects; equal copies would fail here.
  EXPECT_EQ(d.layout->originMemories, UniverseOrigins(first));
  EXPECT_EQ(d.layout->savedViews, UniverseSavedViews(first));
  EXPECT_EQ(UniverseOrigins(second), nullptr);

  // The information record: its tag and zeros; empty symbol tables.
  ASSERT_EQ(tb::GetHandleSize(d.informationRecord), kInformationRecordSize);
  const std::uint8_t* info = tb::Deref(d.informationRecord);
  // The first four bytes are copied out and read as one number in the machine's byte order. The
  // loop below checks every remaining byte, starting at 4.
  EXPECT_EQ(doc_test::Field<std::uint32_t>(doc_test::Bytes(info, info + 4), 0), kInformationTag);
  for (int i = 4; i < kInformationRecordSize; ++i) EXPECT_EQ(info[i], 0) << i;
  EXPECT_EQ(d.symbolCount2D, 0u);
  EXPECT_EQ(d.symbolCount3D, 0u);
  EXPECT_EQ(tb::GetHandleSize(d.symbolRecords2D), 0);

  // The document starts drafting in 2D, with its display defaults.
  EXPECT_TRUE(d.IsDrafting2D());
  EXPECT_FALSE(d.WorksIn3D());
  EXPECT_EQ(d.displayState.layerOrder, 1);
  EXPECT_EQ(d.xrefDisplay, 1);
  EXPECT_EQ(d.exchangeSettings.saveScope, 1);
}

// The label is used as the test name's suffix, so it must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Defaults, NewDocumentSetUp,
                         testing::Values(NewDocumentCase{"builtIn", LayOutPreferences{}.unitSystem,
                                                         3.048006},
                                         NewDocumentCase{"metric", 1, 3.0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentTest, DestroyingADocumentReleasesEveryStore) {
  const std::int32_t liveBefore = TLayerHandler::LiveCount();
  // Made without NewDocument, since the test calls Free itself and the fixture would free a listed
  // document again.
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  // One element goes into a 2D list and one into the 3D list, so the release runs with both sorts
  // filled. All six spaces point at that 3D list, yet it must be released once.
  d->Space(2)->AddElement(doc_test::MakeLine(doc_test::Tool2D(*d), 0, 0, 1, 1), false, false,
                          false);
  d->Space(1)->AddElement(doc_test::MakeLine(doc_test::Tool3D(*d), 0, 0, 1, 1), false, true, false);
  EXPECT_EQ(TLayerHandler::LiveCount(), liveBefore + 6);
  d->Free();
  // Elements, lists and stores are gone (the sanitizer checks the memory).
  EXPECT_EQ(TLayerHandler::LiveCount(), liveBefore);
}

TEST_F(DocumentTest, ActivateSpaceSwitchesOnlyWithAnActiveView) {
  TMainDocument& d = NewDocument();
  const tb::Handle solid = doc_test::MakeLine(doc_test::Tool3D(d), 1, 2, 3, 4);
  d.Space(1)->AddElement(solid, false, true, false);

  // Without an active drawing view nothing happens.
  d.ActivateSpace(3);
  EXPECT_EQ(d.currentSpace, d.Space(1));
  EXPECT_EQ(d.layout->currentSpace, 1);

  // A local of the test, while the document lives until TearDown; the last line unhooks it for
  // that reason.
  RecordingDrawingView view;
  d.documentViews[0] = &view;
  // Stands for a selection; the checks compare nothing but its address.
  int marker = 0;
  d.selectionObject = &marker;
  // Feedback is placed in the space about to be left, to show that the switch clears it there.
  d.Space(1)->feedbackView2D = &view;
  d.ActivateSpace(3);
  EXPECT_EQ(d.currentSpace, d.Space(3));
  EXPECT_EQ(d.layout->currentSpace, 3);
  EXPECT_EQ(d.layout->previousSpace, 1);
  EXPECT_EQ(d.toolHandler->layerHandler, d.Space(3));
  // Each tool keeps its own pointer to the store, so switching the handler alone would leave the
  // tools on the old space.
  EXPECT_EQ(d.toolHandler->ToolOfKind(0)->layerHandler, d.Space(3));
  // The undo record now starts from the new space's lists.
  EXPECT_EQ(d.undo->list2D, d.Space(3)->list2D);
  EXPECT_EQ(d.selectionObject, nullptr);
  EXPECT_EQ(d.Space(1)->feedbackView2D, nullptr);
  EXPECT_TRUE(DocumentRefreshMarks().subscriberList);

  // The current space again: title, palettes and monitor only; the
  // selection object stays.
  ResetDocumentRefreshMarks();
  // The real switch cleared this pointer. Set again, with the marks reset, it shows what the
  // second call alone does.
  d.selectionObject = &marker;
  d.ActivateSpace(3);
  EXPECT_EQ(d.selectionObject, &marker);
  EXPECT_FALSE(DocumentRefreshMarks().subscriberList);
  EXPECT_EQ(DocumentRefreshMarks().palettes, 1);
  EXPECT_EQ(DocumentRefreshMarks().monitor, 1);

  // An inactive view does not count; numbers outside 1..6 change nothing.
  view.active = false;
  // Space 5 exists, so only the inactive view can be the reason for the refusal. The view is
  // active again for 7 and 0, which leaves the range as theirs.
  d.ActivateSpace(5);
  EXPECT_EQ(d.currentSpace, d.Space(3));
  view.active = true;
  d.ActivateSpace(7);
  d.ActivateSpace(0);
  EXPECT_EQ(d.currentSpace, d.Space(3));
  d.documentViews[0] = nullptr;
}

TEST_F(DocumentTest, KeepsPendingActionForTheListedCommands) {
  TMainDocument& d = NewDocument();
  for (std::int16_t command : {101, 370, 378, 380, 382, 400, 415, 850})
    EXPECT_TRUE(d.KeepsPendingAction(command)) << command;
  // Each refused number is next to an accepted one: 369 lies below 370, 379 between 378 and 380,
  // and 416 above 415. A range widened by one fails here.
  for (std::int16_t command : {369, 379, 383, 399, 416, 851, 100, 102})
    EXPECT_FALSE(d.KeepsPendingAction(command)) << command;
}

// Overrides the step that DoRead calls while the reading flag is set, notes the flag and then
// fails, as a file that ends too early would.
class FailingReadDocument : public TMainDocument {
 public:
  // A copy is needed because the flag itself is cleared again before the test can look at it.
  bool sawReading = false;
  void ReadDrawing(fw::TFile&, bool) override {
    sawReading = reading;
    tb::Failure(tb::kStreamPastEnd, 0, "cut short");
  }
};

TEST_F(DocumentTest, ReadingFlagIsClearedWhenAReadFails) {
  auto* d = new FailingReadDocument();
  // NewDocument makes a plain TMainDocument, so this one is entered by hand for TearDown to free.
  documents_.push_back(d);
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  fw::TFile file;
  // An empty file object will do, as the override reads nothing. The failure must still reach the
  // caller after the flag is cleared.
  EXPECT_THROW(d->DoRead(file, false), tb::FailureError);
  EXPECT_TRUE(d->sawReading);
  EXPECT_FALSE(d->reading);
  // Showing the windows sets the flag only for the duration.
  d->ShowWindowsAfterOpening(false);
  EXPECT_FALSE(d->reading);
}

TEST_F(DocumentTest, AskToSaveChangesMapsTheThreeButtons) {
  TMainDocument& d = NewDocument();
  d.SetTitle("Plan A");
  std::vector<AlertRequest> shown;
  // Captured by reference, so each assignment selects the button for the next question.
  std::int16_t press = 1;
  AlertPresenter old = SetAlertPresenter([&](const AlertRequest& r) {
    shown.push_back(r);
    return press;
  });
  EXPECT_EQ(d.AskToSaveChanges(false), 3);  // nothing to save: no question
  EXPECT_TRUE(shown.empty());
  d.SetChangeCount(1);
  // Button pressed, then answer expected. Button 2 gives 3, the same answer as with nothing to
  // save; button 3, Cancel, gives 2.
  const std::pair<std::int16_t, std::int16_t> answers[] = {{1, 1}, {2, 3}, {3, 2}};
  for (auto [button, answer] : answers) {
    press = button;
    // Only the third call passes true, which is why the last message alone ends in "before
    // quitting".
    EXPECT_EQ(d.AskToSaveChanges(button == 3), answer) << button;
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].message, "Save the changes to Plan A?");
  EXPECT_EQ(shown[2].message, "Save the changes to Plan A before quitting?");
  // The presenter refers to locals of this test, so the old one has to be back before they go.
  SetAlertPresenter(old);
  d.SetChangeCount(0);
}

// Closing a changed drawing asks through the drawing's own question: Cancel
// keeps it open with its changes.
TEST_F(DocumentTest, ClosingAChangedDrawingAsksAndCancelKeepsIt) {
  TMainDocument& d = NewDocument();
  d.SetTitle("Plan B");
  std::vector<AlertRequest> shown;
  AlertPresenter old = SetAlertPresenter([&](const AlertRequest& r) {
    shown.push_back(r);
    return std::int16_t(3);  // Cancel
  });
  d.SetChangeCount(1);
  try {
    d.Close(true);
    // Close reports Cancel by throwing, so a normal return means that the answer was ignored.
    ADD_FAILURE() << "closing went on after Cancel";
  } catch (const tb::FailureError& e) {
    EXPECT_TRUE(e.IsCancel());
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "Save the changes to Plan B before quitting?");
  EXPECT_TRUE(d.UnsavedChanges());
  SetAlertPresenter(old);
  d.SetChangeCount(0);
}

}  // namespace

namespace {

TEST_F(DocumentTest, AnOlderVariantDrawingKeepsItsNameWhenUntitled) {
  TMainDocument& d = NewDocument();
  d.SetTitle("Old plan");
  // Non-zero makes MakeUntitledTitle leave the title alone; the same call after the reset to 0
  // replaces it.
  d.olderVariant = 1;
  d.MakeUntitledTitle();
  EXPECT_EQ(d.GetTitle(), "Old plan");
  d.olderVariant = 0;
  d.MakeUntitledTitle();
  // Searching back from position 0 matches just at the start, so this tests the prefix and leaves
  // the rest of the title open.
  EXPECT_EQ(d.GetTitle().rfind("Untitled-", 0), 0u);
}

}  // namespace

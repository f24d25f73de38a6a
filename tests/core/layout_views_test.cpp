/*
 * Checks how the layout saves a view into a SnapshotRecord and brings it back, with a fake
 * document on the other end of the links interface. Capturing pulls values from the layout and the
 * fake into the record; restoring and applying push them out again. The tests edit record fields
 * between those steps, then look at the layout's fields, the fake's fields and the fake's call
 * log. The log is compared whole, so both the order of the calls and the absence of extra ones
 * matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/layout_links.h"
#include "layout_fixture.h"

namespace {

using layout_test::LayOutFixture;

// A field of a packed record as a value (never bound by reference).
template <class T>
T V(T value) {
  return value;
}

// The document's side of saved views: it keeps what the layout hands it
// and logs what the layout asks it to do.
class FakeDocument : public TLayOutLinks {
 public:
  // Only some setters add a line here. The other list switches, the 3D switch, the 3D view record
  // and the 3D settings change silently, so tests check them by value; logging them too would
  // break the exact comparisons below.
  std::vector<std::string> log;
  LayOutDisplayState handler{1, 2.5, 7.0};
  // Differs from handler in every value, so a test can tell which of the two a capture read.
  LayOutDisplayState settings3D{0, 11, 12};
  std::uint8_t shown = 1, readOnly = 0;
  std::int16_t viewKind = 2;
  // The document's own idea of the current space, separate from layout.currentSpace; SetUp makes
  // the two agree.
  std::int16_t currentSpace = 1;
  std::uint8_t display3D = 0;
  double viewPoint[2] = {0.25, 0.75};
  double viewRecord[3] = {1, 2, 3};

  std::uint32_t DocumentId() const override { return 4321; }
  void RunDocumentCommand(std::int32_t command) override {
    log.push_back("command " + std::to_string(command));
  }
  std::int16_t ViewKind() const override { return viewKind; }
  LayOutDisplayState SpaceHandlerState() const override { return handler; }
  void SetSpaceHandlerState(const LayOutDisplayState& s) override {
    handler = s;
    log.push_back("handler state");
  }
  void OtherListSwitches(std::uint8_t& s, std::uint8_t& r) const override {
    s = shown;
    r = readOnly;
  }
  void SetOtherListSwitches(std::uint8_t s, std::uint8_t r) override {
    shown = s;
    readOnly = r;
  }
  bool ActivateSpace(std::int16_t space) override {
    log.push_back("activate " + std::to_string(space));
    // Compared before the assignment, or the answer would be true every time. Going from 3 to 1
    // returns false; asking for 1 again returns true, and the layout then clears the pending fit.
    const bool already = currentSpace == space;
    currentSpace = space;
    return already;
  }
  void SetCurrentSpaceHandler(std::int16_t space) override {
    log.push_back("space handler " + std::to_string(space));
  }
  void ClearPendingFit() override { log.push_back("pending fit cleared"); }
  void ResetDrawingMode() override { log.push_back("drawing mode 0"); }
  std::uint8_t Display3DSwitch() const override { return display3D; }
  void SetDisplay3DSwitch(std::uint8_t on) override { display3D = on; }
  void Display3DViewPoint(double& a, double& b) const override {
    a = viewPoint[0];
    b = viewPoint[1];
  }
  void SetViewPoint(double a, double b) override {
    viewPoint[0] = a;
    viewPoint[1] = b;
    log.push_back("view point");
  }
  // The array parameter is really a pointer, so the caller must supply room for three doubles.
  void Display3DViewRecord(double r[3]) const override {
    for (int i = 0; i < 3; ++i) r[i] = viewRecord[i];
  }
  void SetDisplay3DViewRecord(const double r[3]) override {
    for (int i = 0; i < 3; ++i) viewRecord[i] = r[i];
  }
  LayOutDisplayState Display3DSettings() const override { return settings3D; }
  void SetDisplay3DSettings(const LayOutDisplayState& s) override { settings3D = s; }
  void Tell3DViewMode(std::int16_t mode) override {
    log.push_back("3D mode " + std::to_string(mode));
  }
  void Redraw3DView() override { log.push_back("3D redraw"); }
};

class SavedViews : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_test::gFixturePreferences.unitSystem = 1;
    layout.InitForDocument(nullptr);
    // Linked before the scale and space are set. None of these steps may leave a log entry, since
    // a test expects an empty log after an apply that does nothing.
    layout.links = &document;
    layout.LayOutSetZoomScale(50, false);
    layout.LayOutSetSpace(3);
    document.currentSpace = 3;
    layout.SetViewCentre(Coord3{{1, 2, 3}});
  }
  LayOutFixture fixture_;
  // Declared before layout, so it is destroyed after it and the links pointer stays valid for the
  // layout's whole life.
  FakeDocument document;
  TLayOut layout;
};

TEST_F(SavedViews, CapturingNamesTheViewAndItsSwitches) {
  SnapshotRecord record;
  InitSnapshotRecord(record);
  layout.SnapshotCaptureViewKind(record);
  EXPECT_EQ(V(record.document), 4321u);
  EXPECT_EQ(V(record.viewScale), 50);
  EXPECT_EQ(V(record.space), 3);
  EXPECT_EQ(V(record.viewCentre[2]), 3);
  EXPECT_EQ(V(record.viewKind), 2);
  EXPECT_EQ(V(record.handlerSwitch), 1);
  EXPECT_EQ(V(record.handlerReal1), 2.5);
  EXPECT_EQ(V(record.handlerReal2), 7.0);
  EXPECT_EQ(V(record.otherListShown), 1);

  layout.SnapshotCaptureNamed(record, "A name that is longer than thirty-one characters");
  EXPECT_EQ(V(record.document), 0u);  // stored without the document
  // The name is cut at 31 characters, here in the middle of "thirty-one".
  EXPECT_EQ(V(record.name).Str(), "A name that is longer than thir");
  EXPECT_EQ(V(record.display3DSwitch), 0);
  EXPECT_EQ(V(record.viewPoint2), 0.75);
  EXPECT_EQ(V(record.viewRecord[1]), 2);

  // A 3D view takes the switch and reals of the 3D display's settings.
  document.viewKind = 3;
  layout.SnapshotCaptureNamed(record, "3D");
  EXPECT_EQ(V(record.viewKind), 3);
  // 0 and 11 come from settings3D; the handler would have given 1 and 2.5.
  EXPECT_EQ(V(record.handlerSwitch), 0);
  EXPECT_EQ(V(record.handlerReal1), 11);
}

TEST_F(SavedViews, RestoringRunsTheViewModeCommandThroughTheDocument) {
  SnapshotRecord record;
  InitSnapshotRecord(record);
  record.viewKind = 1;
  record.space = 1;
  record.viewScale = 200;
  record.viewCentre[0] = 9;
  record.handlerSwitch = 0;
  record.handlerReal1 = 0.5;
  record.otherListShown = 0;
  record.otherListReadOnly = 1;
  // The record has no document number, yet restoring works, unlike applying. View kinds 1, 2 and 3
  // run commands 1500, 1501 and 1502. The space changes from 3 to 1, so no pending fit is cleared.
  layout.SnapshotRestore(record);
  EXPECT_EQ(document.log, (std::vector<std::string>{"drawing mode 0", "command 1500",
                                                     "activate 1", "handler state"}));
  EXPECT_EQ(layout.viewScale, 200);
  EXPECT_EQ(layout.viewCentre[0], 9);
  EXPECT_EQ(document.handler.real1, 0.5);
  EXPECT_EQ(document.readOnly, 1);

  // The space that already is current is fitted again.
  document.log.clear();
  record.viewKind = 2;
  layout.SnapshotRestore(record);
  EXPECT_EQ(document.log, (std::vector<std::string>{"drawing mode 0", "command 1501", "activate 1",
                                                     "pending fit cleared", "handler state"}));

  // A 3D view: its mode, switch, view record and view point; the scale only
  // when the 3D switch is off.
  document.log.clear();
  record.viewKind = 3;
  record.display3DSwitch = 1;
  record.viewScale = 400;
  record.viewPoint1 = 5;
  record.viewRecord[2] = 8;
  layout.SnapshotRestore(record);
  EXPECT_EQ(document.log,
            (std::vector<std::string>{"drawing mode 0", "command 1502", "activate 1",
                                      "pending fit cleared", "handler state", "3D mode 1",
                                      "view point", "3D redraw"}));
  // Still 200 from the first restore: with the 3D switch on, the record's 400 is ignored.
  EXPECT_EQ(layout.viewScale, 200);
  EXPECT_EQ(document.viewPoint[0], 5);
  EXPECT_EQ(document.viewRecord[2], 8);
  // The record's handlerReal1, set to 0.5 at the start, reaches the 3D settings as well when the
  // view kind is 3.
  EXPECT_EQ(document.settings3D.real1, 0.5);
  record.display3DSwitch = 0;
  layout.SnapshotRestore(record);
  EXPECT_EQ(layout.viewScale, 400);
}

TEST_F(SavedViews, ApplyingNeedsTheRecordsDocument) {
  SnapshotRecord record;
  InitSnapshotRecord(record);
  record.space = 5;
  record.viewScale = 25;
  layout.SnapshotApply(record);  // stored: no document
  EXPECT_EQ(layout.currentSpace, 3);
  EXPECT_TRUE(document.log.empty());

  // Gives the record the document number that applying requires. It must precede the edits,
  // because capturing fills the record from the live view.
  layout.SnapshotCaptureView(record);
  record.space = 5;
  record.viewScale = 25;
  record.handlerReal2 = 99;
  layout.SnapshotApply(record);
  EXPECT_EQ(layout.currentSpace, 5);
  EXPECT_EQ(layout.viewScale, 25);
  EXPECT_EQ(document.handler.real2, 99);
  // Applying sets the space handler directly: no view mode command, no drawing mode reset and no
  // ActivateSpace call, so document.currentSpace stays 3.
  EXPECT_EQ(document.log, (std::vector<std::string>{"space handler 5", "handler state"}));
}

}  // namespace

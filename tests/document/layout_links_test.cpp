// The drawing document's links from its layout: the snapping chain reaches
// the current space's elements, the current tool and the page frame through
// them, the saved views switch the document's space, and the layout never
// keeps links to a document that is gone.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/layout_links.h"
#include "core/layout_snapping.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/universes.h"
#include "document_test_support.h"
#include "tests/common/recording_drawing_view.h"

namespace {

using doc_test::DocumentTest;

// A document whose layout snaps within exactly 0.125 (4 pixels of 1/32),
// and to elements within 0.375 (12 pixels), without grid or angle snap, with two lines in space 1
// and a mesh line in the shared 3D list.
class LayoutLinks : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    doc_test::gPreferences.unitSystem = 1;
    d_ = &NewDocument();
    TLayOut& layout = *d_->layout;
    layout.LayOutSetResolution({32, 32}, false);
    layout.LayOutSetZoomScale(1, false);
    layout.snapToGrid = 0;
    layout.snapToElementLists = true;
    layout.snapSwitches[0] = 0;
    TLayerHandler& space = *d_->Space(1);
    space.AddElement(doc_test::MakeLine(doc_test::Tool2D(*d_), 2, 3, 6, 3), false, false, false);
    space.AddElement(doc_test::MakeLine(doc_test::Tool2D(*d_), 10, 10, 10, 20), false, false,
                     false);
    space.AddElement(doc_test::MakeLine(doc_test::Tool3D(*d_), -8, -8, -4, -8), false, true, false);
  }
  void TearDown() override {
    if (clicks_) {
      // The buffer is the test's: no tool keeps it past the test.
      for (TTool* t : d_->toolHandler->tools) {
        if (t && t->pointBuffer == clicks_) {
          t->pointBuffer = tb::kNoHandle;
          t->clickedCount = 0;
        }
      }
      tb::DisposeHandle(clicks_);
    }
    DocumentTest::TearDown();
  }

  // Makes the line tool current with one clicked point at (first, second).
  TTool& ClickLineTool(double first, double second) {
    TTool& tool = doc_test::Tool2D(*d_);
    d_->toolHandler->current = tool.kind;
    clicks_ = tb::NewHandleClear(4 * sizeof(ToolPoint));
    tool.pointBuffer = clicks_;
    tool.Points()[0] = {first, second};
    tool.clickedCount = 1;
    d_->layout->toolActive = 1;
    d_->layout->firstPointSet = 1;
    return tool;
  }

  // Unsnapped points come back through the length display, within its
  // precision; snapped ones are the target exactly.
  static void ExpectAt(RealPair r, RealPair expected) {
    EXPECT_NEAR(r.first, expected.first, 1e-5);
    EXPECT_NEAR(r.second, expected.second, 1e-5);
  }

  static RealPair SnapWorldPointOf(TLayOut& layout, RealPair p) {
    SnapWorldPoint(layout, p);
    return p;
  }
  RealPair Snap(RealPair p) { return SnapWorldPointOf(*d_->layout, p); }

  TMainDocument* d_ = nullptr;
  tb::Handle clicks_;
};

TEST_F(LayoutLinks, SnappingReachesTheDocumentsElements) {
  ASSERT_NE(d_->layout->links, nullptr);
  struct Case {
    const char* what;
    RealPair point;
    RealPair snapped;
  };
  const Case cases[] = {
      {"a vertex of a 2D line", {6.05, 3.04}, {6, 3}},
      {"the other line's far end", {9.95, 20.1}, {10, 20}},
      {"a vertex of the 3D list", {-4.1, -7.95}, {-4, -8}},
      {"far from every element", {40.5, -30.25}, {40.5, -30.25}},
      {"ten pixels off: elements reach twelve", {6.3125, 3}, {6, 3}},
      {"just out of range", {6.4, 3}, {6.4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectAt(Snap(c.point), c.snapped);
  }
}

TEST_F(LayoutLinks, SnappingFollowsTheCurrentSpace) {
  RecordingDrawingView view;
  d_->documentViews[0] = &view;
  d_->ActivateSpace(2);
  // Space 2 has no 2D lines; the shared 3D list still answers.
  ExpectAt(Snap({6.05, 3.04}), {6.05, 3.04});
  ExpectAt(Snap({-4.1, -7.95}), {-4, -8});
  d_->documentViews[0] = nullptr;
}

TEST_F(LayoutLinks, TheCurrentToolsFirstPointSnapsWhenTheToolOffersIt) {
  TTool& tool = ClickLineTool(30.5, 40.25);
  ExpectAt(Snap({30.55, 40.2}), {30.5, 40.25});
  double last[2];
  ASSERT_TRUE(d_->layout->links->NearestPointOfCurrentTool(last));
  EXPECT_DOUBLE_EQ(last[0], 30.5);
  EXPECT_DOUBLE_EQ(last[1], 40.25);

  tool.ownPointsSnap = 0;
  ExpectAt(Snap({30.55, 40.2}), {30.55, 40.2});

  // No current tool: neither point is offered.
  d_->toolHandler->current = 0;
  tool.ownPointsSnap = 1;
  ExpectAt(Snap({30.55, 40.2}), {30.55, 40.2});
  EXPECT_FALSE(d_->layout->links->NearestPointOfCurrentTool(last));
}

TEST_F(LayoutLinks, PageFrameCornersSnapOnlyWhenTheFrameIsShown) {
  TLayerHandler& space = *d_->Space(1);
  space.pageRect.minFirst = 50;
  space.pageRect.minSecond = 60;
  space.pageRect.maxFirst = 70;
  space.pageRect.maxSecond = 80;
  ExpectAt(Snap({69.95, 60.05}), {69.95, 60.05});
  space.pageBreaksShown = true;
  ExpectAt(Snap({69.95, 60.05}), {70, 60});
}

TEST_F(LayoutLinks, ActivateSpaceSwitchesTheDocumentsSpace) {
  TLayOutLinks& links = *d_->layout->links;
  RecordingDrawingView view;
  d_->documentViews[0] = &view;
  EXPECT_FALSE(links.ActivateSpace(3));
  EXPECT_EQ(d_->currentSpace, d_->Space(3));
  EXPECT_EQ(d_->layout->currentSpace, 3);
  EXPECT_EQ(d_->toolHandler->layerHandler, d_->Space(3));
  EXPECT_TRUE(links.ActivateSpace(3));
  EXPECT_EQ(d_->currentSpace, d_->Space(3));

  // The space's depth limits are what the links read and write.
  links.SetSpaceHandlerState({1, 2.5, 7.0});
  EXPECT_EQ(d_->Space(3)->viewBlock.depthLimitOn, 1);
  EXPECT_EQ(d_->Space(1)->viewBlock.depthLimitOn, 0);
  const LayOutDisplayState s = links.SpaceHandlerState();
  EXPECT_EQ(s.on, 1);
  EXPECT_EQ(s.real2, 7.0);
  d_->documentViews[0] = nullptr;
}

TEST_F(LayoutLinks, TheLayoutLosesItsLinksWhenTheDocumentGoes) {
  // A document freed in the middle of a read leaves its layout to the
  // reader: the layout must not keep links to the freed document.
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TLayOut* layout = d->layout;
  ASSERT_NE(layout->links, nullptr);
  EXPECT_EQ(layout->links->DocumentId(), d->GetObjectId());
  // What the reader's clean-up would release besides the layout.
  d->ReleaseContents();
  DisposeUniverseList(*d);
  d->undo->Free();
  d->undo = nullptr;
  d->reading = true;
  d->Free();
  EXPECT_EQ(layout->links, nullptr);
  // The chain runs on without the document (ASan sees any use of it).
  layout->snapToElementLists = true;
  layout->snapToGrid = 0;
  ExpectAt(SnapWorldPointOf(*layout, {6.05, 3.04}), {6.05, 3.04});
  layout->Dispose();
}

}  // namespace

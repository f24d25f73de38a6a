// Moving, centring and mirroring whole elements through their kind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/layout.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/update_area.h"
#include "document_test_support.h"
#include "draw_test_support.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// Each test works on a fresh document with a plain TTool added to it. Elements come from Make,
// which remembers them in made_, so a test doesn't dispose what it makes.
class PlacementTest : public DocumentTest {
 public:
  void SetUp() override {
    DocumentTest::SetUp();
    doc_ = &NewDocument();
    kind_ = new TTool();
    doc_->toolHandler->AddTool(kind_, -1);
    doc_->toolHandler->SetLayerHandler(doc_->Space(1));
  }
  void TearDown() override {
    // Disposal goes through kind_, so it runs while the document still stands, before the base
    // class takes it down.
    for (tb::Handle h : made_) kind_->DisposeElement(&h);
    DocumentTest::TearDown();
  }
  tb::Handle Make(double v1, double h1, double v2, double h2) {
    made_.push_back(MakeLine(*kind_, v1, h1, v2, h2));
    // Bounds reads the rectangle stored in the element's header, so it is computed here, before a
    // test moves or mirrors the element.
    kind_->ComputeElementBounds(made_.back());
    return made_.back();
  }
  // Returns a copy, so a later change made in place through the handle can't alter the saved
  // bytes.
  static std::vector<std::uint8_t> Bytes(tb::Handle h) {
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(tb::Deref(h));
    return {p, p + tb::GetHandleSize(h)};
  }
  static RealRect Bounds(tb::Handle h) { return ElementBounds(*ElementHeader(h)); }

  TMainDocument* doc_ = nullptr;
  TTool* kind_ = nullptr;
  std::vector<tb::Handle> made_;
};

TEST_F(PlacementTest, ReorientingMirrorsWhereTheAxesDiffer) {
  struct Case {
    std::int16_t code;
    RealRect bounds;  // of the element spanning (1, 2) .. (3, 5)
  };
  // Turning an axis over negates both ends and swaps them, so that the minimum stays below the
  // maximum: 1..3 becomes -3..-1, and 2..5 becomes -5..-2.
  const Case cases[] = {
      {1, {1, 2, 3, 5}},    // orientation 1 itself: unchanged
      {2, {-3, 2, -1, 5}},  // first axis turned over
      {4, {1, -5, 3, -2}},  // second axis turned over: mirrored about the first
  };
  for (const Case& c : cases) {
    tb::Handle h = Make(1, 2, 3, 5);
    const std::vector<std::uint8_t> before = Bytes(h);
    ReorientElement(h, c.code);
    EXPECT_EQ(Bounds(h), c.bounds) << c.code;
    if (c.code == 1) {
      EXPECT_EQ(Bytes(h), before);
    }
    EXPECT_EQ(ElementHeader(h)->selected, 0) << c.code;
  }
}

TEST_F(PlacementTest, ReorientingToTheLayoutUsesItsSigns) {
  tb::Handle h = Make(1, 2, 3, 5);
  // Both signs at -1 give the same rectangle as code 4 above: the second axis is turned over and
  // the first stays at 1..3.
  doc_->layout->secondAxisSign = -1;
  doc_->layout->firstAxisSign = -1;
  ReorientElementToLayout(h, *doc_->layout);
  EXPECT_EQ(Bounds(h), (RealRect{1, -5, 3, -2}));
}

TEST_F(PlacementTest, PastedElementsLandByTheirReferenceCorner) {
  struct Case {
    std::int16_t first, second;
    double target[2];
    RealRect bounds;
  };
  // The element measures 2 by 3. A sign of -1 makes the maximum on that axis the reference, so a
  // target of 0 gives -2..0 on the first axis or -3..0 on the second.
  const Case cases[] = {
      {1, 1, {1, 2}, {1, 2, 3, 5}},    // target on the corner: nothing moves
      {1, 1, {0, 0}, {0, 0, 2, 3}},    // minimum corner
      {-1, 1, {0, 0}, {-2, 0, 0, 3}},  // maximum along the first axis
      {1, -1, {0, 0}, {0, -3, 2, 0}},  //
  };
  for (const Case& c : cases) {
    doc_->layout->firstAxisSign = c.first;
    doc_->layout->secondAxisSign = c.second;
    tb::Handle h = Make(1, 2, 3, 5);
    // The running bounds outlive a case, so they are reset; otherwise they would still include the
    // previous element's rectangle.
    ResetRunningBounds();
    AddToRunningBounds(Bounds(h));
    OffsetPastedElements(h, c.target);
    EXPECT_EQ(Bounds(h), c.bounds);
    EXPECT_EQ(RunningBounds(), c.bounds) << "the running bounds follow";
  }
}

TEST_F(PlacementTest, MovesKeepOrClearTheSelection) {
  const double by[3] = {10, 20, 0};
  tb::Handle kept = Make(0, 0, 1, 1);
  kind_->SetSelected(kept, 1);
  MoveElements(kept, by);
  EXPECT_EQ(Bounds(kept), (RealRect{10, 20, 11, 21}));
  EXPECT_EQ(ElementHeader(kept)->selected, 1);
  tb::Handle cleared = Make(0, 0, 1, 1);
  kind_->SetSelected(cleared, 1);
  OffsetElementsBy(cleared, by);
  EXPECT_EQ(Bounds(cleared), (RealRect{10, 20, 11, 21}));
  EXPECT_EQ(ElementHeader(cleared)->selected, 0);
}

TEST_F(PlacementTest, CentringPutsTheBoundsCentreAtTheViewCentre) {
  draw_test::TestView view;
  doc_->layout->view = &view;
  const RealPair centre =
      doc_->layout->LayOutScreenToWorldPoint({draw_test::kHeight / 2, draw_test::kWidth / 2});
  tb::Handle h = Make(10, 20, 14, 30);
  CentreElementsInView(h);
  const RealRect b = Bounds(h);
  EXPECT_NEAR((b.minFirst + b.maxFirst) / 2, centre.first, 1e-9);
  EXPECT_NEAR((b.minSecond + b.maxSecond) / 2, centre.second, 1e-9);
  // The extent is still 14 - 10 = 4, so the element was moved and not scaled.
  EXPECT_NEAR(b.maxFirst - b.minFirst, 4, 1e-9);
  // The view is a local of this test, so the layout must let go of it before it is destroyed and
  // TearDown runs.
  doc_->layout->view = nullptr;
}

}  // namespace

// The index of a 2D element list by bounds: a redraw of part of the view
// visits only the elements near it, and no change of the list or of an
// element's bounds leaves the index answering from an older state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/real_rects.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "draw_test_support.h"

namespace {

using draw_test::DrawFixture;

class ElementIndexTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    doc_->displayState.layerOrder = 0;
    // Enough elements for the index to build a grid, all in the left half.
    for (int i = 0; i < 400; ++i) {
      const double h = 5 + (i * 37) % 150, v = 5 + (i * 53) % 280;
      background_.push_back(AddLine(*line2D_, h, v, h + 12, v + 4));
    }
  }

  // What a redraw of the probe rectangle (right half, bottom) draws.
  std::vector<tb::Handle> Probe() {
    line2D_->drawn.clear();
    const tb::Rect probe{200, 300, 280, 380};
    tb::ClipRect(&probe);
    store_->DrawElementList(probe);
    return line2D_->drawn;
  }

  // Moves the screen-point delta in world units.
  RealPair WorldDelta(double dh, double dv) const {
    const RealPair a = World(0, 0), b = World(dh, dv);
    return {b.first - a.first, b.second - a.second};
  }

  std::vector<tb::Handle> background_;
};

TEST_F(ElementIndexTest, ARedrawOfPartOfTheViewVisitsOnlyElementsNearIt) {
  const tb::Handle inside = AddLine(*line2D_, 320, 220, 340, 230);
  line2D_->intersectQueries = 0;
  EXPECT_EQ(Probe(), std::vector<tb::Handle>{inside});
  EXPECT_LT(line2D_->intersectQueries, 40) << "of " << store_->list2D->ElementCount();
  // The full redraw still draws every element, in drawing order.
  line2D_->drawn.clear();
  DrawAll();
  ASSERT_EQ(line2D_->drawn.size(), background_.size() + 1);
  EXPECT_EQ(line2D_->drawn.front(), background_.front());
  EXPECT_EQ(line2D_->drawn.back(), inside);
}

TEST_F(ElementIndexTest, EveryChangeOfTheListOrOfBoundsIsSeenByTheNextRedraw) {
  Probe();  // builds the index
  TLayerG& list = *store_->list2D;
  tb::Handle added;
  struct Step {
    const char* label;
    std::function<void()> change;
    std::function<std::vector<tb::Handle>()> expected;
  };
  const RealPair into = WorldDelta(320 - 5, 220 - 5);  // the first background line into the probe
  const Step steps[] = {
      {"add", [&] { added = AddLine(*line2D_, 330, 240, 350, 250); },
       [&] { return std::vector<tb::Handle>{added}; }},
      {"edit with undo moves an element in",
       [&] {
         line2D_->SetSelected(background_[0], 1);
         TransformRecord r;
         TransformRecordInit(r);
         r.code = 1;
         r.v = into.first;
         r.h = into.second;
         store_->ForEachSelectedWithUndo(r, false);
       },
       [&] {
         return std::vector<tb::Handle>{background_[0], added};
       }},
      {"undo moves it back", [&] { store_->Undo(); },
       [&] { return std::vector<tb::Handle>{added}; }},
      {"bounds computed after a vertex moved",
       [&] {
         Point2DRecord* v = ElementVertex(background_[1], 2);
         const RealPair far = World(360, 260);
         v->first = far.first;
         v->second = far.second;
         line2D_->ComputeElementBounds(background_[1]);
       },
       [&] {
         return std::vector<tb::Handle>{background_[1], added};
       }},
      {"reorder: the added line sent to the back",
       [&] {
         store_->DeselectAll(false);
         line2D_->SetSelected(added, 1);
         store_->SendSelectionBack(true);
       },
       [&] {
         return std::vector<tb::Handle>{added, background_[1]};
       }},
      {"remove",
       [&] {
         tb::Handle h = added;
         ASSERT_TRUE(list.ObjectListRemove(&h));
       },
       [&] { return std::vector<tb::Handle>{background_[1]}; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    s.change();
    EXPECT_TRUE(list.Index().Stale(list));
    EXPECT_EQ(Probe(), s.expected());
    EXPECT_FALSE(list.Index().Stale(list));
  }
}

TEST_F(ElementIndexTest, ElementsMovedAloneAreFoundWithoutARebuildUntilTheyAreMany) {
  Probe();  // builds the index
  TLayerG& list = *store_->list2D;
  // Moves background lines [from, to) into the probe, each by its kind.
  auto moveIn = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const RealPair a = World(330, 240), b = World(340, 250);
      *ElementVertex(background_[i], 1) = Point2DRecord{a.first, a.second, 0};
      *ElementVertex(background_[i], 2) = Point2DRecord{b.first, b.second, 0};
      line2D_->ComputeElementBounds(background_[i]);
    }
  };
  const struct {
    const char* label;
    std::size_t moved;  // background lines in the probe afterwards
    std::int64_t rebuilds;
  } steps[] = {{"a few", 3, 0}, {"many", 150, 1}};
  std::size_t done = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    const std::int64_t builds = list.Index().BuildCount();
    moveIn(done, step.moved);
    done = step.moved;
    EXPECT_TRUE(list.Index().Stale(list));
    const std::vector<tb::Handle> expected(background_.begin(),
                                           background_.begin() + std::ptrdiff_t(step.moved));
    EXPECT_EQ(Probe(), expected) << "in drawing order";
    EXPECT_EQ(list.Index().BuildCount() - builds, step.rebuilds);
    EXPECT_FALSE(list.Index().Stale(list));
  }
}

TEST_F(ElementIndexTest, AListReadFromItsRecordIsIndexedAfresh) {
  const tb::Handle inside = AddLine(*line2D_, 320, 220, 340, 230);
  ASSERT_EQ(Probe(), std::vector<tb::Handle>{inside});
  TLayerG& list = *store_->list2D;
  const doc_test::Bytes bytes =
      doc_test::Capture([&](std::int16_t f) { doc_->toolHandler->WriteElementList(list, f); });
  doc_test::Replay(bytes,
                   [&](std::int16_t f) { doc_->toolHandler->ReadElementList(list, f, false); });
  // The elements read are new records of the stored kind; the one inside
  // the probe is drawn by that kind.
  DrawnElementsLog().clear();
  EXPECT_TRUE(Probe().empty());
  ASSERT_EQ(DrawnElementsLog().size(), 1u);
  const double drawnLeft = ElementHeader(DrawnElementsLog()[0])->minH;
  const double readLeft = ElementHeader(list.ElementAt(400))->minH;
  EXPECT_EQ(drawnLeft, readLeft);
}

TEST_F(ElementIndexTest, LargeAndUnplaceableElementsAreNeverHidden) {
  // One line across the whole view and one whose bounds are not numbers.
  const tb::Handle across = AddLine(*line2D_, 0, 0, 399, 299);
  const tb::Handle broken = AddLine(*line2D_, 320, 220, 340, 230);
  ElementHeader(broken)->minV = std::numeric_limits<double>::quiet_NaN();
  NoteElementsChanged();
  // Both are visited; the kind decides whether they meet the rectangle.
  EXPECT_EQ(Probe(), (std::vector<tb::Handle>{across, broken}));
}

TEST_F(ElementIndexTest, AQueryOverMostOfTheGridAnswersExactlyTheElementsThatMeetIt) {
  const tb::Handle broken = AddLine(*line2D_, 20, 20, 30, 30);
  ElementHeader(broken)->minH = std::numeric_limits<double>::infinity();
  NoteElementsChanged();
  // The world rectangle of a screen rectangle, whichever way the axes run.
  auto worldRect = [this](double h0, double v0, double h1, double v1) {
    const RealPair a = World(h0, v0), b = World(h1, v1);
    return RealRect{std::min(a.first, b.first), std::min(a.second, b.second),
                    std::max(a.first, b.first), std::max(a.second, b.second)};
  };
  // Over most of the elements (one sweep, exact) and over a corner (the
  // grid's cells, a superset).
  const struct {
    const char* name;
    RealRect rect;
    bool exact;
  } probes[] = {{"most", worldRect(0, 0, 140, 250), true},
                {"corner", worldRect(0, 0, 20, 20), false}};
  for (const auto& probe : probes) {
    SCOPED_TRACE(probe.name);
    std::vector<std::int32_t> answered;
    store_->list2D->SlotsMeeting(probe.rect, answered);
    ASSERT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
      const tb::Handle e = store_->list2D->ElementAt(i);
      const bool meets = RealRectsOverlap(ElementBounds(*ElementHeader(e)), probe.rect);
      const bool found = std::binary_search(answered.begin(), answered.end(), i);
      // What meets is answered, the unplaceable element always.
      if (meets || e == broken) {
        EXPECT_TRUE(found) << i;
      }
      if (probe.exact && e != broken) {
        EXPECT_EQ(found, meets) << i;
      }
    }
  }
}

}  // namespace

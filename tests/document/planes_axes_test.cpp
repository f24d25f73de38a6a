// Reference planes and axes of an element store: saving under a name,
// the 150-entry limit, deleting saved entries, and the axis and depth as the
// views use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/limit_plane.h"
#include "document/layer_handler.h"
#include "document/planes_axes.h"
#include "document/planes_axes_records.h"
#include "document/text_dialogs.h"
#include "document_test_support.h"
#include "platform/resources/resource_strings.h"

namespace {

// Runs each test on a new document and its layer handler from Space(1), with no real dialogs. A
// save command calls askName, which hands typed_ to the store's own name check; a question from
// that check reaches the alert presenter, which records the text in alerts_ and returns answer_. A
// delete command calls pickNames, which drops the names in removed_. Tests therefore set typed_,
// answer_, removed_ and confirm_ before the command and read the store and alerts_ after it.
class PlanesAxesTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    d_ = &NewDocument();
    s_ = d_->Space(1);
    // The setter returns the previous presenter. The lambda captures this, so TearDown must put
    // the old one back before the fixture is destroyed.
    oldAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return answer_;
    });
    PlanesAxesDialogs dialogs;
    dialogs.askName = [this](const std::string&, const std::string&, std::string& name,
                             const std::function<bool(const std::string&)>& check) {
      proposed_ = name;
      if (typed_.empty()) return false;  // cancelled
      name = typed_;
      return check(name);  // a refused name: the user gives up
    };
    // The names left in the list are the ones to keep. The list is shortened even when confirm_ is
    // false, so a cancelled deletion can be recognised by the return value alone.
    dialogs.pickNames = [this](std::vector<std::string>& names) {
      std::erase_if(names, [this](const std::string& n) {
        return std::find(removed_.begin(), removed_.end(), n) != removed_.end();
      });
      return confirm_;
    };
    oldDialogs_ = SetPlanesAxesDialogs(dialogs);
  }
  void TearDown() override {
    SetPlanesAxesDialogs(oldDialogs_);
    SetAlertPresenter(oldAlerts_);
    DocumentTest::TearDown();
  }

  std::string Message(std::int16_t n) const {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, n);
    return text.Str();
  }
  std::string PlanesName(std::int16_t i) const { return s_->planes->At(i)->name.Str(); }
  // A plane keeps its height with the opposite sign in d: a height of 4.0 is stored as -4.0.
  double FirstHeight(std::int16_t i) const { return -s_->planes->At(i)->first->d; }

  TMainDocument* d_ = nullptr;
  TLayerHandler* s_ = nullptr;
  std::vector<std::string> alerts_;
  // In the replace question 1 keeps the old entry and 2 replaces it.
  std::int16_t answer_ = 1;
  std::string typed_;
  std::string proposed_;
  std::vector<std::string> removed_;
  bool confirm_ = true;
  AlertPresenter oldAlerts_;
  PlanesAxesDialogs oldDialogs_;
};

TEST_F(PlanesAxesTest, SavingChecksNamesInTheListItSavesInto) {
  // A saved axis named "Roof" must not make saving planes "Roof" ask to
  // replace, in either 3D mode.
  typed_ = "Roof";
  s_->SaveAxisAs();
  // Entries 1 and 2 are fixed, so the first saved axis becomes entry 3.
  ASSERT_EQ(s_->axes->GetSize(), 3);
  struct Case {
    const char* label;
    std::string typed;
    std::int16_t answer;  // to the replace question
    std::int32_t count;   // plane pairs afterwards
    std::int16_t current;
    std::string alert;
  };
  // The rows build on each other within one mode: the first adds entry 3, the next four leave the
  // count at 3, and "Attic" makes it 4. The two fixed names are tried with answer 2 to show that
  // agreeing to a replacement does not get them accepted.
  const Case cases[] = {
      {"new name", "Roof", 1, 3, 3, ""},
      {"built-in, other case", "STOREY", 2, 3, 3, Message(45)},
      {"working pair, other case", "working PLANES", 2, 3, 3, Message(45)},
      {"saved name, keep", "roof", 1, 3, 3, Message(13) + "'roof' ?"},
      {"saved name, replace", "ROOF", 2, 3, 3, Message(13) + "'ROOF' ?"},
      {"second new name", "Attic", 1, 4, 4, ""},
  };
  for (const std::int16_t mode : {1, 2}) {
    d_->toolHandler->mode3D = mode;
    while (s_->planes->GetSize() > 2) s_->planes->AtFree(s_->planes->GetSize());
    // After the first mode the current number was 4, an entry the loop above has freed. It is set
    // to a live entry before SelectPlanes(2) puts the store on the working pair.
    s_->currentPlanes = 1;
    s_->SelectPlanes(2);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " in mode " + std::to_string(mode));
      alerts_.clear();
      typed_ = c.typed;
      answer_ = c.answer;
      s_->SavePlanesAs();
      EXPECT_EQ(s_->planes->GetSize(), c.count);
      EXPECT_EQ(s_->currentPlanes, c.current);
      EXPECT_EQ(alerts_.empty() ? "" : alerts_.front(), c.alert);
      // The store's planes are the current entry's own.
      EXPECT_EQ(s_->firstPlane, s_->planes->At(s_->currentPlanes)->first);
    }
    // Names are matched without regard to case, but the replacement takes the spelling just typed.
    EXPECT_EQ(PlanesName(3), "ROOF") << "replaced in place";
  }
  EXPECT_EQ(PlanesName(1), "Storey");
}

TEST_F(PlanesAxesTest, ReplacingTheCurrentPairKeepsTheStoreOnLivePlanes) {
  typed_ = "Roof";
  s_->SetPlaneHeight(0, 4.0);
  s_->SavePlanesAs();
  ASSERT_EQ(s_->currentPlanes, 3);
  // Saved again under its own name: the store's planes must follow the
  // new entry, not the released one.
  answer_ = 2;
  s_->SavePlanesAs();
  EXPECT_EQ(s_->planes->GetSize(), 3);
  EXPECT_EQ(s_->currentPlanes, 3);
  // Both entries have the same height, so comparing values would not tell them apart; the pointers
  // must match.
  EXPECT_EQ(s_->firstPlane, s_->planes->At(3)->first) << "not the released entry's";
  EXPECT_DOUBLE_EQ(FirstHeight(3), 4.0);
}

TEST_F(PlanesAxesTest, ProposedNameCountsTheSavedEntries) {
  typed_ = "";
  s_->SavePlanesAs();
  // The two fixed entries are not counted: no saved entries plus one gives 1. The proposal is
  // recorded before the empty typed_ cancels the dialog.
  EXPECT_EQ(proposed_, "Planes - 1");
  EXPECT_EQ(s_->planes->GetSize(), 2) << "cancelled";
  s_->SaveAxisAs();
  EXPECT_EQ(proposed_, "Axis - 1");
}

TEST_F(PlanesAxesTest, AtMostOneHundredFiftySavedEntries) {
  // Counting from 1 inserts 149 entries straight into each list, leaving exactly one free place
  // for the save commands below.
  for (int i = 1; i < kMaxSavedPlanesOrAxes; ++i) {
    s_->planes->InsertLast(new TPlanes(0, i, "P" + std::to_string(i)));
    const double data[2] = {0, 0};
    s_->axes->InsertLast(new TAxis(data, 3, "A" + std::to_string(i)));
  }
  typed_ = "Last";
  s_->SavePlanesAs();
  s_->SaveAxisAs();
  EXPECT_EQ(s_->planes->CountUser(true), 150) << "the 150th is accepted";
  EXPECT_EQ(s_->axes->CountUser(true), 150);
  EXPECT_TRUE(alerts_.empty());
  typed_ = "Beyond";
  s_->SavePlanesAs();
  s_->SaveAxisAs();
  EXPECT_EQ(s_->planes->CountUser(true), 150);
  EXPECT_EQ(s_->axes->CountUser(true), 150);
  // One refusal for each list, in the order of the commands: 46 for planes, then 62 for axes.
  EXPECT_EQ(alerts_, (std::vector<std::string>{Message(46), Message(62)}));
  EXPECT_EQ(s_->planes->FindByName("Beyond"), 0);
}

TEST_F(PlanesAxesTest, PlaneHeightsChangeOnlyTheWorkingPair) {
  s_->SelectPlanes(1);
  const double storey = FirstHeight(1);
  s_->SetPlaneHeight(1, 7.5);
  // Entry 1 was current, yet the edit lands in entry 2 and makes that current, so the built-in
  // pair keeps its height.
  EXPECT_EQ(s_->currentPlanes, 2);
  EXPECT_DOUBLE_EQ(-s_->secondPlane->d, 7.5);
  EXPECT_DOUBLE_EQ(FirstHeight(1), storey);
  s_->SetPlaneHeight(5, 1.0);  // no such plane: nothing
  EXPECT_DOUBLE_EQ(-s_->secondPlane->d, 7.5);

  EXPECT_TRUE(s_->DefinePlaneBy3Points(0, Coord3{{0, 0, 1}}, Coord3{{1, 0, 1}}, Coord3{{0, 1, 1}}));
  // The three points share the third coordinate 1, so the plane is level and its height at any
  // other position, here (3, 4), is also 1.
  EXPECT_NEAR(PlaneHeightAt(3, 4, s_->firstPlane->Record()), 1.0, 1e-12);
  EXPECT_FALSE(
      s_->DefinePlaneBy3Points(0, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}}, Coord3{{2, 2, 2}}));
  // Three points on one line define no plane. The call returns false and also clears the plane set
  // just before, rather than leaving its height of 1.
  EXPECT_EQ(s_->firstPlane->c, 0);
  EXPECT_EQ(s_->firstPlane->d, 0);
}

TEST_F(PlanesAxesTest, DeletingTheCurrentPairKeepsItsPlanesInTheWorkingPair) {
  for (const char* name : {"A", "B", "C"}) {
    typed_ = name;
    // The heights are 10, 11 and 12 for "A", "B" and "C", so the 12.0 checked further down
    // identifies the planes of "C".
    s_->SetPlaneHeight(0, name[0] - 'A' + 10.0);
    s_->SavePlanesAs();
  }
  ASSERT_EQ(s_->currentPlanes, 5);  // "C"
  // Removing "B" (not current): "C" stays current under its new number.
  removed_ = {"B"};
  s_->DeletePlanes();
  EXPECT_EQ(s_->planes->GetSize(), 4);
  // "C" moves from entry 5 to entry 4 when "B" goes, so the current number has to follow the name.
  EXPECT_EQ(PlanesName(s_->currentPlanes), "C");
  EXPECT_EQ(s_->firstPlane, s_->planes->At(s_->currentPlanes)->first);
  EXPECT_TRUE(alerts_.empty());
  // Removing the current "C": the working pair takes its planes.
  removed_ = {"C"};
  s_->DeletePlanes();
  EXPECT_EQ(s_->planes->GetSize(), 3);
  EXPECT_EQ(s_->currentPlanes, 2);
  EXPECT_EQ(s_->firstPlane, s_->planes->At(2)->first);
  EXPECT_DOUBLE_EQ(FirstHeight(2), 12.0);
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(47)});
  // Cancelled or nothing removed: no change.
  confirm_ = false;
  removed_ = {"A"};
  s_->DeletePlanes();
  EXPECT_EQ(s_->planes->GetSize(), 3);
}

TEST_F(PlanesAxesTest, WithoutOwnDialogsTheDocumentsDialogsAsk) {
  // Empty callbacks make the commands fall back to the document's text dialog and list picker,
  // which are replaced below.
  SetPlanesAxesDialogs({});
  std::vector<std::string> titles;
  TextDialogPresenter oldText =
      SetTextDialogPresenter([&](const TextDialogRequest& request, std::string& text) {
        titles.push_back(request.title);
        text = "Mezzanine";
        return request.validate(text);
      });
  ListPickerPresenter oldPicker =
      SetListPickerPresenter([&](const std::string& title, std::vector<std::string>& names) {
        titles.push_back(title);
        std::erase(names, "Mezzanine");
        return true;
      });
  const std::int32_t before = s_->planes->GetSize();
  s_->SavePlanesAs();
  EXPECT_EQ(s_->planes->GetSize(), before + 1);
  EXPECT_EQ(PlanesName(s_->planes->GetSize()), "Mezzanine");
  s_->DeletePlanes();
  EXPECT_EQ(s_->planes->GetSize(), before);
  // These presenters hold references to the local titles, so they must be replaced before the test
  // returns.
  SetTextDialogPresenter(std::move(oldText));
  SetListPickerPresenter(std::move(oldPicker));
  tb::Str255 saveTitle, pickerTitle;
  tb::GetIndString(saveTitle, 161, 1);
  tb::GetIndString(pickerTitle, 164, 1);
  EXPECT_EQ(titles, (std::vector<std::string>{saveTitle.Str(), pickerTitle.Str()}));
}

TEST_F(PlanesAxesTest, DeletingTheCurrentAxisMakesTheWorkingAxisCurrent) {
  s_->viewBlock.axisKind = 5;
  s_->viewBlock.axisData[0] = 1.5;
  s_->viewBlock.axisData[1] = -2.0;
  typed_ = "Ridge";
  s_->SaveAxisAs();
  ASSERT_EQ(s_->currentAxis, 3);
  removed_ = {"Ridge"};
  s_->DeleteAxes();
  EXPECT_EQ(s_->axes->GetSize(), 2);
  EXPECT_EQ(s_->currentAxis, 2);
  // The working axis takes over the kind and data of the deleted one, so the view keeps its axis.
  EXPECT_EQ(s_->axes->At(2)->kind, 5);
  EXPECT_EQ(s_->axes->At(2)->data[1], -2.0);
  EXPECT_EQ(s_->viewBlock.axisKind, 5);
  EXPECT_EQ(alerts_, std::vector<std::string>{Message(61)});
}

TEST_F(PlanesAxesTest, AxisPositionInViewByPlaneKindAndAxisKind) {
  s_->viewBlock.axisData[0] = 10;
  s_->viewBlock.axisData[1] = 20;
  struct Case {
    std::int16_t planeKind, axisKind;
    bool crossing;
    double first, second;
  };
  // In these rows plane kinds 1 and 2 keep the order of axisData, 3 and 4 swap it only where the
  // axis crosses, and 5 and 6 swap it throughout. The values 10 and 20 differ so that a swap
  // shows.
  const Case cases[] = {
      {1, 3, false, 10, 20}, {2, 5, true, 10, 20},  {1, 6, true, 10, 20},  {3, 5, true, 20, 10},
      {4, 6, true, 20, 10},  {3, 3, false, 10, 20}, {4, 1, false, 10, 20}, {5, 3, true, 20, 10},
      {6, 4, true, 20, 10},  {5, 5, false, 20, 10}, {6, 1, false, 20, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("plane kind " + std::to_string(c.planeKind) + ", axis kind " +
                 std::to_string(c.axisKind));
    d_->layout->currentSpace = c.planeKind;
    s_->viewBlock.axisKind = c.axisKind;
    double first = 0, second = 0;
    // Starts as the opposite of the expected value, so a call that leaves it unset fails.
    bool crossing = !c.crossing;
    s_->AxisPositionInView(first, second, crossing);
    EXPECT_EQ(crossing, c.crossing);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

TEST_F(PlanesAxesTest, ViewPointTo3DTakesTheDepthOfTheThreeDMode) {
  s_->SetPlaneHeight(0, 1.0);  // first plane low
  s_->SetPlaneHeight(1, 4.0);  // second plane high
  s_->viewBlock.axisKind = 3;
  s_->viewBlock.axisData[0] = 7.0;
  s_->viewBlock.axisData[1] = 9.0;
  struct Case {
    std::int16_t mode, planeKind, which;
    double depth;
  };
  // In mode 1 the heights are 1 and 4. For plane kinds 1, 4 and 6, which = 1 takes the higher one;
  // for 2, 3 and 5 it takes the lower, and which = 2 takes the other. A which of 3, or mode 3,
  // gives depth 0.
  const Case cases[] = {
      {1, 1, 1, 4.0}, {1, 1, 2, 1.0}, {1, 4, 1, 4.0}, {1, 6, 2, 1.0},  // h1 not below h2
      {1, 2, 1, 1.0}, {1, 3, 2, 4.0}, {1, 5, 1, 1.0},                  // h1 not above h2
      {1, 1, 3, 0.0},                                                  // another plane
      {2, 1, 1, 7.0}, {2, 5, 2, 9.0},                                  // the axis position
      {3, 1, 1, 0.0},
  };
  const RealPair p{2.0, 3.0};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", plane kind " + std::to_string(c.planeKind) +
                 ", which " + std::to_string(c.which));
    d_->toolHandler->mode3D = c.mode;
    d_->layout->currentSpace = c.planeKind;
    Coord3 out, expected;
    s_->ViewPointTo3D(p, out, c.which);
    // The expected point uses the same conversion with the depth from the table, so the comparison
    // tests which depth was chosen.
    PlanePointTo3D(p.first, p.second, expected, c.planeKind, c.depth);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(out[i], expected[i]) << i;
  }
}

}  // namespace

// The edits of selected external references (commands 18704 to 18709) on a
// reference kind of the tests that keeps its source and scale and records
// what it is asked: each edit asks before it removes anything, keeps what
// does not fit, and is taken back by one Undo.
#include "document/xref_edits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/vrel_command.h"
#include "document_test_support.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_strings.h"

namespace {

namespace fs = std::filesystem;

// What the reference kind keeps per element (by its first vertex, which the
// undo file carries along) and what it was asked.
struct XRefState {
  // Reference kind as the edits see it. In the replace test the default 1 refuses a drawing as its
  // source, while 2 accepts one.
  std::int16_t sourceKind = 1;
  fs::path source = "/refs/site.dwg";
  TTool::XRefScale scale;
  bool found = true;
  // What RefreshXRef answers. False stands for a failed reload, after which the replace edit has
  // to restore the earlier source.
  bool reloads = true;
};
struct KindLog {
  // Kept in call order, so a test can check both which elements were handled and that links are
  // stored after the refreshes.
  std::vector<std::string> calls;
  std::map<double, XRefState> states;  // by the element's first vertex
};
// Points at the running test's log from SetUp to TearDown. The kind's state and recording methods
// dereference it unchecked, so they may run only in between.
KindLog* gLog = nullptr;

class TestXRefKind : public TTool {
 public:
  bool IsXRef() const override { return true; }
  bool IsReferenceSubscriber(tb::Handle) const override { return true; }
  // The first vertex identifies an element even after undo puts it back. No edit here may move it,
  // which is why detaching and rescaling touch vertex 2 only.
  static double Key(tb::Handle h) { return ElementVertex(h, 1)->first; }
  // Indexing the map creates a default state for a key not seen before, so an element without an
  // explicit setup answers as found and reloadable.
  XRefState& State(tb::Handle h) const { return gLog->states[Key(h)]; }
  std::int16_t FindXRefSource(tb::Handle h) override { return State(h).found ? 1 : 0; }
  bool RefreshXRef(tb::Handle h) override {
    // Records the source name held at the time of the call, which shows that a replacement source
    // is already set when the reload starts: "refresh 2 plan.OBX".
    gLog->calls.push_back("refresh " + std::to_string(int(Key(h))) + " " +
                          State(h).source.filename().string());
    return State(h).reloads;
  }
  void StoreXRefLinks(const std::vector<tb::Handle>& elements) override {
    // Only the number of elements is logged. One entry "store 1" therefore means a single call
    // covering one reference.
    gLog->calls.push_back("store " + std::to_string(elements.size()));
  }
  void DetachSubscriber(tb::Handle h) override {
    gLog->calls.push_back("detach " + std::to_string(int(Key(h))));
    // A line is made with 10 here, so 99 proves the detach ran and a return to 10 proves the undo.
    ElementVertex(h, 2)->second = 99;  // the detached element changes
  }
  std::int16_t XRefSourceKind(tb::Handle h) const override { return State(h).sourceKind; }
  fs::path XRefSource(tb::Handle h) const override { return State(h).source; }
  void SetXRefSource(tb::Handle h, const fs::path& source) override { State(h).source = source; }
  XRefScale GetXRefScale(tb::Handle h) const override { return State(h).scale; }
  void SetXRefScale(tb::Handle h, const XRefScale& s) override { State(h).scale = s; }
  void RescaleXRef(tb::Handle h, double ratio) override { ElementVertex(h, 2)->second *= ratio; }
};

XRefScaleChoice gChoice;
// Stands in for the scale dialog and always confirms. The scale the command passed in is kept,
// because copying gChoice would otherwise overwrite it with the test's default.
bool RunScale(XRefScaleChoice& choice) {
  const double shown = choice.scale;
  choice = gChoice;
  choice.scale = shown;
  return true;
}
fs::path gSource;
// Returns false when no path has been set, so a test must fill gSource before it runs the replace
// command.
bool ChooseSource(fs::path* chosen) {
  *chosen = gSource;
  return !gSource.empty();
}

class XRefEditsTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gLog = &log_;
    // Each alert takes the next queued answer, and 1 once the queue is empty. In the questions of
    // these tests 1 confirms and 2 declines, so answers {1, 2} accept the first element and spare
    // the second.
    previousPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      const std::int16_t answer = answers_.empty() ? 1 : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
    previousRunner_ = SetXRefScaleDialogRunner(RunScale);
    previousChooser_ = SetXRefSourceChooser(ChooseSource);
    // The process id keeps test processes running at the same time out of each other's folder.
    folder_ = fs::path(::testing::TempDir()) / ("xref_edits_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    d_ = &NewDocument();
    kind_ = new TestXRefKind();
    d_->toolHandler->AddTool(kind_, 18701);
    space_ = d_->Space(1);
  }
  void TearDown() override {
    // The hooks are global and the alert presenter captures this fixture, so they go back to their
    // earlier values before the fixture ends.
    SetXRefSourceChooser(previousChooser_);
    SetXRefScaleDialogRunner(previousRunner_);
    SetAlertPresenter(previousPresenter_);
    gLog = nullptr;
    gSource.clear();
    fs::remove_all(folder_);
    DocumentTest::TearDown();
  }

  // A selected reference named `name` at x = key.
  tb::Handle AddXRef(double key, const char* name, bool selected = true) {
    tb::Handle h = doc_test::MakeLine(*kind_, key, 0, key, 10);
    kind_->SetElementName(h, tb::Str255(name));
    space_->AddElement(h, selected, false, false);
    // The bare index expression is enough to create the default state for this key; an existing
    // entry is left as it is.
    log_.states[key];
    return h;
  }
  // Lists the keys in list order, skipping empty handles, so comparisons check position as well as
  // presence.
  std::vector<double> Keys() {
    std::vector<double> keys;
    for (std::int32_t i = 0; i < space_->list2D->ElementCount(); ++i)
      if (tb::Handle h = space_->list2D->ElementAt(i)) keys.push_back(TestXRefKind::Key(h));
    return keys;
  }
  // Gives the second coordinate of vertex 2: 10 as added, 99 once detached, scaled after a
  // rescale. The result is -1 if no element has the key. Exact comparison works because the keys
  // are small whole numbers that are never computed.
  double Reach(double key) {
    for (std::int32_t i = 0; i < space_->list2D->ElementCount(); ++i) {
      tb::Handle h = space_->list2D->ElementAt(i);
      if (h && TestXRefKind::Key(h) == key) return ElementVertex(h, 2)->second;
    }
    return -1;
  }
  void Run(std::int16_t command) { d_->RunMenuCommand(command); }
  void Undo() { d_->RunMenuCommand(fw::cUndo); }
  // Builds the expected alert from the same string resource the program uses, putting the name in
  // place of the first "^1", so the tests do not depend on the wording.
  std::string Message(std::int16_t item, const std::string& name = {}) {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, item);
    std::string s = text.Str();
    const std::size_t at = s.find("^1");
    if (at != std::string::npos) s.replace(at, 2, name);
    return s;
  }
  // Saves a one-line drawing from a second document. Commands still go to the document made in
  // SetUp, because Run uses the stored pointer.
  fs::path SaveDrawing(const char* file) {
    TMainDocument& other = NewDocument();
    other.Space(1)->AddElement(doc_test::MakeLine(doc_test::Tool2D(other), 0, 0, 1, 1), false,
                               false, false);
    const fs::path path = folder_ / file;
    other.GetFile()->Specify(path);
    other.SaveDrawingFile(kSaveCommand);
    return path;
  }

  KindLog log_;
  std::vector<std::string> alerts_;
  std::vector<std::int16_t> answers_;
  AlertPresenter previousPresenter_;
  XRefScaleDialogRunner previousRunner_ = nullptr;
  XRefSourceChooser previousChooser_ = nullptr;
  fs::path folder_;
  TMainDocument* d_ = nullptr;
  TestXRefKind* kind_ = nullptr;
  TLayerHandler* space_ = nullptr;
};

TEST_F(XRefEditsTest, DeleteAsksForEachAndRemovesOnlyTheConfirmed) {
  AddXRef(1, "Site");
  AddXRef(2, "Plan");
  AddXRef(3, "Other", false);
  // Confirms key 1 and declines key 2. Key 3 is not selected, so two alerts are expected and no
  // third answer is needed.
  answers_ = {1, 2};
  Run(kDeleteXRefsCommand);
  EXPECT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(Keys(), (std::vector<double>{2, 3}));
  EXPECT_TRUE(DocumentRefreshMarks().subscriberList);
  Undo();
  EXPECT_EQ(Keys(), (std::vector<double>{1, 2, 3}));

  // Nothing confirmed: nothing changes.
  alerts_.clear();
  answers_ = {2, 2};
  // The first deletion left the subscriber list marked. Without this reset the final check could
  // not tell that the declined run marks nothing.
  ResetDocumentRefreshMarks();
  Run(kDeleteXRefsCommand);
  EXPECT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(Keys(), (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(DocumentRefreshMarks().subscriberList);
}

TEST_F(XRefEditsTest, UpdateReloadsTheFoundSourcesAndStoresTheirLinks) {
  AddXRef(1, "Site");
  AddXRef(2, "Lost");
  AddXRef(3, "Unselected", false);
  // A reference whose source is not found is neither refreshed nor counted when the links are
  // stored, hence "store 1" although two are selected.
  log_.states[2].found = false;
  Run(kUpdateXRefsCommand);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"refresh 1 site.dwg", "store 1"}));
}

TEST_F(XRefEditsTest, DetachAsksWithTheNameAndUndoesInOneStep) {
  AddXRef(1, "Site");
  AddXRef(2, "Plan");
  // Declining the first shows that the edit goes on to the next reference, whose name must then
  // appear in the second alert.
  answers_ = {2, 1};
  Run(kDetachSubscribersCommand);
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[1], Message(kDetachSubscriberQuestion, "Plan"));
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"detach 2"}));
  EXPECT_EQ(Reach(2), 99);
  Undo();
  EXPECT_EQ(Reach(2), 10);
  EXPECT_EQ(Reach(1), 10);
}

TEST_F(XRefEditsTest, TheScaleComesFromTheChosenSourceAndNeverFromZero) {
  struct Case {
    const char* name;
    std::int16_t source;
    double list, typed, percent;
    double scale;
  };
  // The source number selects which field counts: 1 and 2 the list scale, 3 the typed scale, 4 the
  // percentage, where 250 / 100 gives 2.5. A typed zero becomes 1e-7, so a later division by the
  // scale stays possible.
  const Case cases[] = {
      {"architectural item", 1, 50, 0, 0, 50},
      {"engineering item", 2, 200, 0, 0, 200},
      {"typed", 3, 0, 25, 0, 25},
      {"typed zero", 3, 0, 0, 0, 1e-7},
      {"factor", 4, 0, 0, 250, 2.5},
  };
  for (const Case& c : cases) {
    XRefScaleChoice choice;
    choice.source = c.source;
    choice.listScale = c.list;
    choice.typedScale = c.typed;
    choice.factorPercent = c.percent;
    EXPECT_DOUBLE_EQ(ChosenXRefScale(choice), c.scale) << c.name;
  }
  AddXRef(1, "Site");
  // The old scale is 100 and the new one 50, so the ratio is 100 / 50 = 2 and the reach goes from
  // 10 to 20.
  log_.states[1].scale.scale = 100;
  gChoice = XRefScaleChoice{};
  gChoice.source = 3;
  gChoice.typedScale = 50;
  gChoice.textSwitch = true;
  Run(kXRefScaleCommand);
  EXPECT_EQ(log_.states[1].scale.scale, 50);
  EXPECT_TRUE(log_.states[1].scale.textSwitch);
  EXPECT_EQ(Reach(1), 20) << "rescaled by old / new";
  Undo();
  EXPECT_EQ(Reach(1), 10);
}

TEST_F(XRefEditsTest, ReplacingTheSourceKeepsWhatDoesNotFit) {
  const fs::path drawing = SaveDrawing("plan.OBX");
  AddXRef(1, "Dwg");   // a DWG reference: a drawing does not fit
  AddXRef(2, "View");  // a published view: any drawing fits
  log_.states[2].sourceKind = 2;
  log_.states[2].source = "/refs/old.OBX";
  gSource = drawing;
  Run(kReplaceXRefSourceCommand);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], Message(kXRefSourceMismatchMessage, "Dwg"));
  EXPECT_EQ(log_.states[1].source, "/refs/site.dwg");
  EXPECT_EQ(log_.states[2].source, drawing);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"refresh 2 plan.OBX"}));

  // A reload that fails puts the previous source back.
  log_.calls.clear();
  alerts_.clear();
  // The new source is set before the reload is tried, so a failing reload must end with plan.OBX
  // again, not second.OBX.
  log_.states[2].reloads = false;
  const fs::path second = SaveDrawing("second.OBX");
  gSource = second;
  Run(kReplaceXRefSourceCommand);
  EXPECT_EQ(log_.states[2].source, drawing);

  // A file that is no drawing ends the edit after its alert.
  alerts_.clear();
  log_.calls.clear();
  gSource = folder_ / "notes.txt";
  std::ofstream(gSource) << "text";
  Run(kReplaceXRefSourceCommand);
  // One alert for two selected references: the file is rejected once, before any single reference
  // is tried.
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_TRUE(log_.calls.empty());
}

}  // namespace

namespace {

// The binder of the tests gives a reference up for a plain line of the
// document's 100 further along.
TMainDocument* gBindDocument = nullptr;
// A binder gets the handle by pointer because it replaces the element: it disposes of the old one
// and leaves the new one in its place.
void BindToLine(tb::Handle* element) {
  // The key has to be read before the element is disposed of below.
  const double key = ElementVertex(*element, 1)->first;
  tb::Handle line =
      doc_test::MakeLine(doc_test::Tool2D(*gBindDocument), key + 100, 0, key + 100, 10);
  ToolOfElement(*element)->DisposeElement(element);
  *element = line;
}

TEST_F(XRefEditsTest, BindAsksForEachAndPutsTheBoundElementInItsPlace) {
  AddXRef(1, "Site");
  AddXRef(2, "Plan");
  AddXRef(3, "Other", false);
  // Without a bind service nothing is asked and nothing changes.
  Run(kBindXRefsCommand);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(Keys(), (std::vector<double>{1, 2, 3}));

  gBindDocument = d_;
  // BindToLine uses gBindDocument, so the document is set first. The earlier binder is put back
  // straight after the run, before any assertion can leave the test.
  const XRefBinder previous = SetXRefBinder(BindToLine);
  answers_ = {1, 2};
  Run(kBindXRefsCommand);
  SetXRefBinder(previous);
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], Message(kDetachSubscriberQuestion, "Site"));
  // The bound line has key 1 + 100 = 101 and stands first, so it took over the place of the
  // reference instead of being appended.
  EXPECT_EQ(Keys(), (std::vector<double>{101, 2, 3}));
  EXPECT_TRUE(DocumentRefreshMarks().subscriberList);
  Undo();
  EXPECT_EQ(Keys(), (std::vector<double>{1, 2, 3}));
}

}  // namespace

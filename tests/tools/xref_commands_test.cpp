// The commands on the references chosen in the subscriber window: which
// references each one touches, what it asks, and that one Undo takes each
// change back.
#include <gtest/gtest.h>

#include <chrono>

#include "document/group_tool.h"
#include "document/xref_edits.h"
#include "platform/resources/resource_strings.h"
#include "tests/tools/xref_test_support.h"
#include "tools/xref_commands.h"

namespace xref_test {
namespace {

// Carries values both ways: before a command it holds what the dialog is to answer, afterwards
// what the dialog was filled with. A test must therefore set it again before every use.
XRefScaleChoice gScripted;
bool ScriptedScale(XRefScaleChoice& choice) {
  // The incoming values are copied before choice is overwritten; in the other order the
  // reference's own values would be lost.
  const XRefScaleChoice shown = choice;
  choice = gScripted;
  // What the dialog was filled with stays visible to the test.
  gScripted = shown;
  return true;
}
fs::path gChosenSource;
bool ChooseScripted(fs::path* out) {
  *out = gChosenSource;
  return true;
}

// Sets up a receiving drawing with one plain line and two references to separate source files of
// equal content. The commands name references by their position from 1, so 1 is first_ and 2 is
// second_.
class XRefCommandsTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    previousScale_ = SetXRefScaleDialogRunner(ScriptedScale);
    previousChooser_ = SetXRefSourceChooser(ChooseScripted);
    kitchen_ = SaveSource();
    // A second file under its own name lets a test change the date of one source without touching
    // the other.
    fs::copy_file(kitchen_, folder_ / "S2.OBX");
    r_ = &Receiver();
    r_->Space(1)->undo->OpenFile();
    other_ = Line(*r_, 100, 100, 110, 100);
    r_->Space(1)->AddElement(other_, false, false, false);
    first_ = Subscribe(*r_, kitchen_);
    second_ = ReadDocumentAsSource(*r_, folder_ / "S2.OBX", kBlockVIEL, 2, "");
    PlaceXRefInstance(Subscriber(*r_), second_, 2);
    r_->Space(1)->AddElement(second_, false, false, false);
    // Both references start unselected, so a selection seen later comes from the command under
    // test.
    ToolOfElement(first_)->SetSelected(first_, 0);
    ToolOfElement(second_)->SetSelected(second_, 0);
    ASSERT_EQ(CountMatchingElements(*r_), 2);
    alerts_.clear();
  }
  void TearDown() override {
    SetXRefSourceChooser(previousChooser_);
    SetXRefScaleDialogRunner(previousScale_);
    XRefTest::TearDown();
  }
  std::string Message(std::int16_t item, tb::Handle named) {
    tb::Str255 name;
    // Copies the length byte and up to 31 characters of the element's name, which then fills the
    // placeholder in the message text.
    std::memcpy(name.bytes, ElementHeader(named)->name, 32);
    SetAlertParams(name, tb::Str255(), tb::Str255());
    tb::Str255 text;
    tb::GetIndString(text, 162, item);
    SubstituteAlertParams(text);
    return text.Str();
  }
  void Undo() { r_->Space(1)->Undo(); }

  fs::path kitchen_;
  TMainDocument* r_ = nullptr;
  tb::Handle other_, first_, second_;
  XRefScaleDialogRunner previousScale_ = nullptr;
  XRefSourceChooser previousChooser_ = nullptr;
};

TEST_F(XRefCommandsTest, UpdatingReadsOnlyTheChangedSourcesAndUndoesInOneStep) {
  // Only the file's time moves, by nine seconds; its contents stay the same. That is enough for
  // the source to count as changed.
  fs::last_write_time(kitchen_, fs::last_write_time(kitchen_) + std::chrono::seconds(9));
  const std::uint32_t oldMember = XRefRecord(first_)->member;
  const std::uint32_t viewMember = XRefRecord(second_)->member;
  const std::int32_t changes = r_->GetChangeCount();
  UpdateChangedXRefs(r_, {1, 2});
  // Reading a source again makes a new member element, so a different member number shows that the
  // file was really read.
  EXPECT_NE(+XRefRecord(first_)->member, oldMember);    // read again
  EXPECT_EQ(+XRefRecord(second_)->member, viewMember);  // up to date: untouched
  EXPECT_EQ(CheckXRefSource(first_, nullptr, r_), kXRefUpToDate);
  EXPECT_EQ(r_->GetChangeCount(), changes + 1);
  EXPECT_EQ(XRefListUpdateState(), 1);
  Undo();
  // The references are fetched anew after Undo and the earlier handles are not used again. The
  // restored one counts as changed once more because its file is still newer.
  const std::vector<tb::Handle> back = References(*r_);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(CheckXRefSource(back[0], nullptr, r_), kXRefChanged);

  // Nothing changed: nothing is recorded and the drawing stays unchanged.
  XRefListUpdateState() = 0;
  UpdateChangedXRefs(r_, {2});
  EXPECT_EQ(XRefListUpdateState(), 0);
  EXPECT_FALSE(r_->Space(1)->undo->hasRecords);
}

TEST_F(XRefCommandsTest, BindingAndRemovingAskForEachReference) {
  struct Case {
    const char* name;
    void (*command)(TMainDocument*, const std::vector<std::int32_t>&);
    std::int16_t question;
    std::vector<std::int16_t> answers;
    // The references asked about, in order (0 first, 1 second), and the
    // one that stays a reference.
    std::vector<int> asked;
    int kept;
  };
  // Answer 2 declines and answer 1 accepts. Binding asks in list order, so the first is declined
  // and stays; removing asks backwards, so the decline falls on the second.
  const Case cases[] = {
      {"bind the second only", BindXRefs, kXRefBindQuestion, {2, 1}, {0, 1}, 0},
      {"remove asks the last first", RemoveXRefs, kXRefRemoveQuestion, {2, 1}, {1, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tb::Handle refs[2] = {References(*r_)[0], References(*r_)[1]};
    std::vector<std::string> expected;
    // The expected questions are built before the command runs, since they take their names from
    // elements that the command may remove.
    for (int i : c.asked) expected.push_back(Message(c.question, refs[i]));
    alerts_.clear();
    answers_ = c.answers;
    c.command(r_, {1, 2});
    EXPECT_EQ(alerts_, expected);
    const std::vector<tb::Handle> now = References(*r_);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0], refs[c.kept]);
    Undo();
    EXPECT_EQ(References(*r_).size(), 2u);
  }
  // The bound member stays in the drawing as a group after a bind.
  answers_ = {1};
  // The member's number is noted while the reference still exists; after the bind it is looked up
  // by that number among the drawing's 2D elements.
  const std::uint32_t member = XRefRecord(References(*r_)[0])->member;
  BindXRefs(r_, {1});
  bool found = false;
  TLayerG& list = *r_->Space(1)->list2D;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) found |= list.ElementAt(i).id == member;
  EXPECT_TRUE(found);
}

TEST_F(XRefCommandsTest, ADrawingReferenceCannotBePointedAtADwgFile) {
  // The test writes no such file, so the refusal cannot depend on its contents. Each reference
  // gets its own message and nothing is recorded for Undo.
  gChosenSource = folder_ / "plan.dwg";
  ChangeXRefSource(r_, {1, 2});
  EXPECT_EQ(alerts_, (std::vector<std::string>{Message(kXRefMismatchMessage, first_),
                                               Message(kXRefMismatchMessage, second_)}));
  EXPECT_FALSE(r_->Space(1)->undo->hasRecords);
  // Pointed at a copy of its source, a reference reads it and names it.
  alerts_.clear();
  gChosenSource = folder_ / "S2.OBX";
  ChangeXRefSource(r_, {1});
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(Subscriber(*r_).XRefSource(first_).filename(), "S2.OBX");
  Undo();
  EXPECT_EQ(Subscriber(*r_).XRefSource(References(*r_)[0]).filename(), "S.OBX");
}

TEST_F(XRefCommandsTest, TheScaleChangesTheFactorByOldOverNewDisplayScale) {
  struct Case {
    const char* name;
    std::int16_t source;
    double typed, percent;
    double display, factor;
  };
  // The reference: source scale 50, display scale 50, factor 2.
  const Case cases[] = {
      {"percentage 50", 4, 0, 50, 100, 1},
      {"typed 25", 3, 25, 0, 25, 4},
      {"typed 0", 3, 0, 0, 1e-7, 2 * 50 / 1e-7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gScripted = XRefScaleChoice{};
    gScripted.source = c.source;
    gScripted.typedScale = c.typed;
    gScripted.factorPercent = c.percent;
    gScripted.textSwitch = true;
    ScaleXRefs(r_, {1});
    // The dialog showed the reference's own values.
    EXPECT_EQ(gScripted.scale, 50.0);
    EXPECT_EQ(gScripted.factorPercent, 100.0);
    const XRefElementRecord& r = *XRefRecord(References(*r_)[0]);
    EXPECT_DOUBLE_EQ(+r.displayScale, c.display);
    EXPECT_DOUBLE_EQ(+r.factor, c.factor);
    // Undoing inside the loop brings the factor back to 2, so every case starts from the same
    // reference.
    Undo();
    EXPECT_EQ(+XRefRecord(References(*r_)[0])->factor, 2.0);
  }
}

TEST_F(XRefCommandsTest, SelectingKeepsWhatWasSelected) {
  ToolOfElement(other_)->SetSelected(other_, 1);
  SelectXRefsInDrawing(r_, {2});
  EXPECT_EQ(+ElementHeader(other_)->selected, 1);
  EXPECT_EQ(+ElementHeader(second_)->selected, 1);
  // The member that the reference shows is selected along with it, while the plain line keeps its
  // earlier selection.
  EXPECT_EQ(+ElementHeader(tb::Handle(XRefRecord(second_)->member))->selected, 1);
  EXPECT_EQ(+ElementHeader(first_)->selected, 0);
  // Without an active document the commands do nothing.
  SelectXRefsInDrawing(nullptr, {1});
  RemoveXRefs(nullptr, {1});
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
}  // namespace xref_test

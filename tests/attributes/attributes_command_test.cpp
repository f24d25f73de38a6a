// The apply-attributes command over a selection of three lines: the current
// attribute, the element field, undo and redo.
#include <gtest/gtest.h>

#include <cstring>

#include "attributes/attribute_tables.h"
#include "attributes/attributes_command.h"
#include "attributes_fixture.h"

namespace attrtest {
namespace {

// Stands in for the drawing that an apply-attributes command works on, and checks what the command
// does to it. The fake target keeps the current attributes and four lines in public members, so a
// test arranges them, runs a command number through Run and reads the outcome back. Lines() takes
// snapshots around each step and Same() compares them, which is how undo and redo are judged. The
// command works through the raw target pointer it was given, so a test frees its command before
// TearDown destroys the target.
class FakeTarget : public TAttributeCommandTarget {
 public:
  explicit FakeTarget(TColorsHandler* colours) : colours_(colours) {}
  ~FakeTarget() override {
    // The target owns the blocks in elements; selected repeats some of the same handles, so
    // disposing that list too would free them twice.
    for (tb::Handle h : elements) tb::DisposeHandle(h);
  }
  bool IsSetUp() override { return setUp; }
  CurrentAttributes GetCurrentAttributes() override { return current; }
  void SetCurrentAttributes(const CurrentAttributes& a) override { current = a; }
  bool CurrentToolIsText() override { return textTool; }
  bool HasAttributeTargetElement() override { return attributeTarget; }
  bool ModifierKeyHeld() override { return modifier; }
  TColorsHandler* Colours() override { return colours_; }
  std::vector<tb::Handle> SelectedElements() override { return selected; }
  tb::Handle CopyElement(tb::Handle element) override {
    // HandToHand replaces the handle it is given with one to a duplicate block, so it gets a local
    // variable. A failed duplication answers kNoHandle.
    tb::Handle copy = element;
    return tb::HandToHand(&copy) == 0 ? copy : tb::kNoHandle;
  }
  void SwapElementContents(tb::Handle element, tb::Handle copy) override {
    // Both contents are copied out before either block is written; otherwise the second memcpy
    // would only put back the bytes the first had just written. The handles themselves stay the
    // same, so lists holding them remain valid.
    std::vector<std::uint8_t> a(tb::Bytes(element).begin(), tb::Bytes(element).end());
    std::vector<std::uint8_t> b(tb::Bytes(copy).begin(), tb::Bytes(copy).end());
    ASSERT_EQ(a.size(), b.size());
    std::memcpy(tb::Deref(element), b.data(), b.size());
    std::memcpy(tb::Deref(copy), a.data(), a.size());
  }
  void DisposeElementCopy(tb::Handle copy) override { tb::DisposeHandle(copy); }
  void RedrawElements(const std::vector<tb::Handle>& e) override { redrawn += e.size(); }
  void TransformSelectionByDialog(bool ask) override {
    // Keeps the mode and material as they are at the moment of the call, because the state after
    // the command no longer shows what the call saw.
    materialCalls.push_back({ask, current.materialMode, current.material});
  }
  void SelectToolById(std::int16_t command) override { tools.push_back(command); }
  void MarkPropertiesDirty() override { ++propertiesMarked; }

  struct MaterialCall {
    bool ask;
    std::uint8_t modeDuringCall;
    std::int16_t material;
  };
  bool setUp = true, textTool = false, attributeTarget = false, modifier = false;
  CurrentAttributes current;
  std::vector<tb::Handle> elements, selected;
  std::vector<MaterialCall> materialCalls;
  std::vector<std::int16_t> tools;
  std::size_t redrawn = 0;
  int propertiesMarked = 0;

 private:
  TColorsHandler* colours_;
};

class AttributesCommandTest : public AttributesTest {
 protected:
  void SetUp() override {
    AttributesTest::SetUp();
    colours_.Init(nullptr);
    target_ = std::make_unique<FakeTarget>(&colours_);
    // Three selected lines and one that is not selected.
    for (int i = 0; i < 4; ++i) {
      // Weight 2, line type 1, no fill and head 1 at both ends, so that command 4003, for example,
      // visibly changes the weight to 3.
      tb::Handle line = MakeElement(2, 1, 0, 1, 1);
      target_->elements.push_back(line);
      if (i < 3) target_->selected.push_back(line);
    }
  }
  void TearDown() override {
    target_.reset();
    AttributesTest::TearDown();
  }
  // Runs a command; the caller frees it.
  TAttributesCommand* Run(std::int32_t number) {
    auto* command = new TAttributesCommand;
    command->InitForTarget(number, target_.get());
    command->PerformAction();
    return command;
  }
  std::vector<ElementAttributes> Lines() {
    std::vector<ElementAttributes> out;
    // Walks elements rather than selected, so indexes 0 to 2 are the selected lines and 3 the
    // unselected one, even after a test clears the selection.
    for (tb::Handle h : target_->elements) out.push_back(ReadElementAttributes(h));
    return out;
  }

  TColorsHandler colours_;
  std::unique_ptr<FakeTarget> target_;
};

bool Same(const ElementAttributes& a, const ElementAttributes& b) {
  // The pen is compared byte by byte, so a change in a pen field that no case names still counts
  // as a difference.
  return std::memcmp(&a.pen, &b.pen, sizeof a.pen) == 0 && a.fillValue == b.fillValue &&
         a.penColour == b.penColour && a.fillColour == b.fillColour;
}

TEST_F(AttributesCommandTest, EachRangeSetsTheCurrentAttributeAndTheSelectedElements) {
  // A pen colour command is the entry number itself, 17 for entry 17; a fill colour command adds
  // 16000, so 16010 picks entry 10.
  const tb::RGBColor red = colours_.Colour(17), colour10 = colours_.Colour(10);
  struct Case {
    std::int32_t command;
    std::int16_t currentFill;  // before
    std::function<bool(const CurrentAttributes&)> current;
    std::function<bool(const ElementAttributes&)> element;
  };
  // The number gives both the attribute and its value: 4003 is weight 3, 12005 line type 5 and
  // 8004 head 4. Ranges lie close together: 4000 is still an alignment, although 4003 is a weight.
  // In the last range 24001 gives fill 0 but 24005 gives 259, so no single offset covers it. A
  // fill colour command keeps a current fill of 12 or 300 but turns 40 into 1.
  const Case cases[] = {
      {4003, 0, [](auto& c) { return c.pen.lineWeight == 3; },
       [](auto& e) { return e.pen.lineWeight == 3; }},
      {12005, 0, [](auto& c) { return c.pen.lineType == 5; },
       [](auto& e) { return e.pen.lineType == 5; }},
      {3998, 0, [](auto& c) { return c.pen.lineAlignment == -1; },
       [](auto& e) { return e.pen.lineAlignment == -1; }},
      {4000, 0, [](auto& c) { return c.pen.lineAlignment == 1; },
       [](auto& e) { return e.pen.lineAlignment == 1; }},
      {8004, 0, [](auto& c) { return c.pen.startHead == 4 && c.pen.endHead == 4; },
       [](auto& e) { return e.pen.startHead == 4 && e.pen.endHead == 4; }},
      {7998, 0, [](auto& c) { return c.headPlacement == 2; },
       [](auto& e) { return e.pen.startHead == 0 && e.pen.endHead == 1; }},
      {17, 0, [&](auto& c) { return c.penColour == red; },
       [&](auto& e) { return e.penColour == red; }},
      // The lines have no fill: they are filled solid in the colour.
      {16010, 40, [&](auto& c) { return c.fillColour == colour10 && c.fillValue == 1; },
       [&](auto& e) { return e.fillColour == colour10 && e.fillValue == 1; }},
      {16010, 300, [&](auto& c) { return c.fillColour == colour10 && c.fillValue == 300; },
       [&](auto& e) { return e.fillColour == colour10 && e.fillValue == 1; }},
      {16010, 12, [&](auto& c) { return c.fillValue == 12; }, [](auto&) { return true; }},
      {20006, 0, [](auto& c) { return c.fillValue == 5; },
       [](auto& e) { return e.fillValue == 5; }},
      {24005, 0, [](auto& c) { return c.fillValue == 259; },
       [](auto& e) { return e.fillValue == 259; }},
      {24001, 7, [](auto& c) { return c.fillValue == 0; },
       [](auto& e) { return e.fillValue == 0; }},
  };
  for (const Case& c : cases) {
    // The current attributes start afresh for each case, but the lines carry on from the case
    // before, so the order of the cases matters. After 8004 the lines have head 4 at both ends;
    // the end head 1 expected from 7998 therefore matches the current pen set here, not the lines.
    target_->current = CurrentAttributes{};
    target_->current.pen.startHead = target_->current.pen.endHead = 1;
    target_->current.fillValue = c.currentFill;
    const std::vector<ElementAttributes> before = Lines();
    TAttributesCommand* command = Run(c.command);
    EXPECT_TRUE(c.current(target_->current)) << c.command;
    const std::vector<ElementAttributes> after = Lines();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.element(after[i])) << c.command << " line " << i;
    EXPECT_TRUE(Same(after[3], before[3])) << c.command << ": an unselected line stays";
    EXPECT_TRUE(command->CanUndo()) << c.command;

    command->UndoAction();
    const std::vector<ElementAttributes> undone = Lines();
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Same(undone[i], before[i])) << c.command << " undo " << i;
    command->RedoAction();
    const std::vector<ElementAttributes> redone = Lines();
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Same(redone[i], after[i])) << c.command << " redo " << i;
    command->Free();
    // The elements keep the redone state once the command is gone.
    EXPECT_TRUE(Same(Lines()[0], after[0])) << c.command;
  }
}

TEST_F(AttributesCommandTest, NumbersOutsideTheRangesAndEmptySelectionsChangeNothing) {
  for (std::int32_t number : {10000, 9001, 27500, 0, 32001}) {
    const std::vector<ElementAttributes> before = Lines();
    const CurrentAttributes current = target_->current;
    TAttributesCommand* command = Run(number);
    EXPECT_TRUE(target_->current == current) << number;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Same(Lines()[i], before[i])) << number;
    // Unchanged lines could also come from writing equal values; a count of zero shows that no
    // line was recorded for undo.
    EXPECT_EQ(command->RecordedCount(), 0u);
    command->Free();
  }
  target_->selected.clear();
  TAttributesCommand* command = Run(4005);
  EXPECT_EQ(target_->current.pen.lineWeight, 5);
  EXPECT_FALSE(command->CanUndo());
  command->Free();
}

TEST_F(AttributesCommandTest, WithAnAttributeTargetTheCurrentAttributesStayAsTheyWere) {
  target_->attributeTarget = true;
  const CurrentAttributes current = target_->current;
  TAttributesCommand* command = Run(17);
  EXPECT_TRUE(target_->current == current);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Lines()[i].penColour, colours_.Colour(17));
  command->Free();

  // With the modifier key held the current attributes take the value.
  target_->modifier = true;
  // attributeTarget is still set here, so it is the modifier key that lets weight 7 through to the
  // current attributes.
  command = Run(4007);
  EXPECT_EQ(target_->current.pen.lineWeight, 7);
  command->Free();

  // A text tool takes a colour as its text colour.
  target_->attributeTarget = target_->modifier = false;
  target_->textTool = true;
  command = Run(18);
  EXPECT_EQ(target_->current.textColour, colours_.Colour(18));
  EXPECT_EQ(target_->current.penColour, current.penColour);
  command->Free();
  EXPECT_EQ(target_->propertiesMarked, 3);
}

TEST_F(AttributesCommandTest, AMaterialBecomesCurrentAndIsAssignedWithTheModeOff) {
  struct Case {
    std::uint8_t mode;
    bool selection;
    std::size_t calls;
    std::vector<std::int16_t> tools;
  };
  // The case without a selection has to come last, because the loop clears the selection and does
  // not put it back.
  const Case cases[] = {
      {0, true, 1, {}},
      {1, true, 1, {kMaterialToolCommand}},
      {1, false, 0, {}},
  };
  for (const Case& c : cases) {
    target_->current.materialMode = c.mode;
    target_->materialCalls.clear();
    target_->tools.clear();
    if (!c.selection) target_->selected.clear();
    TAttributesCommand* command = Run(28004);
    EXPECT_EQ(target_->current.material, 5);
    // The mode is off just for the assignment: a mode of 1 reads 0 in the recorded call and is 1
    // again here.
    EXPECT_EQ(target_->current.materialMode, c.mode);
    ASSERT_EQ(target_->materialCalls.size(), c.calls);
    if (c.calls) {
      EXPECT_FALSE(target_->materialCalls[0].ask);
      EXPECT_EQ(target_->materialCalls[0].modeDuringCall, 0);
      EXPECT_EQ(target_->materialCalls[0].material, 5);
    }
    EXPECT_EQ(target_->tools, c.tools);
    command->Free();
  }
}

TEST_F(AttributesCommandTest, ACommandThatIsNotSetUpFails) {
  target_->setUp = false;
  auto* command = new TAttributesCommand;
  command->InitForTarget(4003, target_.get());
  // InitForTarget stays outside the try block, so the expected failure has to come from
  // PerformAction itself.
  try {
    command->PerformAction();
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& failure) {
    EXPECT_EQ(failure.code(), tb::kMemFullErr);
  }
  EXPECT_EQ(Lines()[0].pen.lineWeight, 2);
  command->Free();
}

}  // namespace
}  // namespace attrtest

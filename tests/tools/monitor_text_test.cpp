// The monitor's static texts (a click runs their command through the
// current document) and the element class's data control (its eight label
// and value views, values cut to 31 characters, a template without a
// field).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_globals.h"
#include "platform/framework/application.h"
#include "platform/framework/control_text.h"
#include "platform/framework/document.h"
#include "platform/framework/object.h"
#include "tools/data_control.h"
#include "tools/monitor_text.h"
#include "tools/tools_unit.h"
#include "tools/unit_constants.h"
#include "ui/look/adorners.h"

namespace {

// A document that records the menu commands it is asked to run.
class RecordingDocument : public fw::TDocument {
 public:
  // Commands are kept in the order they ran, repeats included, so a test can compare the whole
  // list.
  std::vector<fw::CommandNumber> ran;
  void RunMenuCommand(fw::CommandNumber command) override { ran.push_back(command); }
};

class MonitorTextTest : public testing::Test {
 protected:
  void SetUp() override { gFrontDocument = &document_; }
  // The global is cleared and the queue emptied of this document's commands while both members
  // still exist. The document is destroyed before the application, so a command left in the queue
  // would otherwise point at a dead document.
  void TearDown() override {
    gFrontDocument = nullptr;
    app_.DiscardQueuedCommandsFor(&document_);
  }
  // Declared before the document so that it is built first and destroyed last.
  fw::TApplication app_;
  RecordingDocument document_;
};

TEST_F(MonitorTextTest, AClickPostsItsCommandAndOneWithoutACommandPostsNothing) {
  struct Case {
    std::int32_t command;
    bool document;
    std::vector<fw::CommandNumber> ran;
  };
  const Case cases[] = {
      {25198, true, {25198}}, {0, true, {}}, {25198, false, {}},  // no current document
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << (c.document ? " with" : " without"));
    document_.ran.clear();
    gFrontDocument = c.document ? &document_ : nullptr;
    TMonitorStaticText text;
    text.monitorCommand = c.command;
    const tb::EventRecord event{};
    EXPECT_TRUE(text.DoMouseCommand(fw::VPoint{2, 2}, event));
    EXPECT_TRUE(document_.ran.empty());  // posted, not run at once
    // The length of the expected list doubles as the expected queue length: one for 25198 with a
    // document, zero for command 0 or without a document.
    EXPECT_EQ(app_.QueuedCommandCount(), c.ran.size());
    // Emptying the queue here also lets the next row count from zero.
    app_.PerformQueuedCommands();
    EXPECT_EQ(document_.ran, c.ran);
  }
}

TEST_F(MonitorTextTest, TheCommandRunsItsNumberThroughItsContextOnly) {
  TMonitorStaticTextCommand direct;
  direct.Configure(25200, &document_, false, false, nullptr);
  EXPECT_FALSE(direct.CanUndo());
  EXPECT_FALSE(direct.CausesChange());
  // Called directly, without the queue, so the document has the number as soon as this returns.
  direct.PerformAction();
  EXPECT_EQ(document_.ran, (std::vector<fw::CommandNumber>{25200}));
  TMonitorStaticTextCommand none;
  none.Configure(0, &document_, false, false, nullptr);
  none.PerformAction();
  // Still the single 25200 from before: command 0 adds nothing.
  EXPECT_EQ(document_.ran.size(), 1u);
}

TEST_F(MonitorTextTest, DimmingWithRedrawPutsTheGreyBackgroundBehindTheText) {
  TMonitorStaticText text;
  // The second argument asks for the redraw; without it the state changes but no adorner is added.
  text.DimState(true, false);
  EXPECT_TRUE(text.IsDimmed());
  EXPECT_EQ(text.CountAdorners(), 0);
  // The text must be undimmed first, because a call that changes nothing adds no adorner, even
  // with redraw.
  text.DimState(false, false);
  text.DimState(true, true);
  EXPECT_EQ(text.CountAdorners(), 1);
  text.DimState(true, true);  // no change: nothing more
  EXPECT_EQ(text.CountAdorners(), 1);
  EXPECT_TRUE(text.InAlternativeState());
}

// A data control with the label and value views of the fields given.
TDataControl* MakeControl(const std::vector<int>& fields) {
  // The caller gets the control and must end with Free.
  auto* control = new TDataControl();
  for (int i : fields) {
    auto* label = new fw::TStaticText();
    // Field 3 gives "St03" for its label and "Et03" for its value. The last character is a single
    // digit, so field numbers must stay within 0 to 9.
    const char labelId[5] = {'S', 't', '0', static_cast<char>('0' + i), 0};
    label->SetIdentifier(fw::MakeID(labelId));
    control->AddSubView(label);
    auto* value = new fw::TEditText();
    const char valueId[5] = {'E', 't', '0', static_cast<char>('0' + i), 0};
    value->SetIdentifier(fw::MakeID(valueId));
    control->AddSubView(value);
  }
  return control;
}

TEST_F(MonitorTextTest, DataControlShowsAndReadsTheEightValues) {
  TDataControl* control = MakeControl({1, 2, 3, 4, 5, 6, 7, 8});
  // This fills the label and value view arrays from the identifiers, so it has to come before the
  // values are set or read.
  control->FindFieldViews();
  EXPECT_EQ(control->ready, 1);
  ClassValues values;
  for (int i = 0; i < kClassValueCount; ++i) values[i].Assign("value " + std::to_string(i + 1));
  control->SetValues(values);
  // Fields count from 1 and the arrays from 0, so index 7 is the view "Et08".
  EXPECT_EQ(control->valueViews[7]->GetText(), "value 8");
  // A typed value longer than 31 characters is cut.
  control->valueViews[2]->SetText(std::string(40, 'x'), false);
  ClassValues back;
  control->GetValues(back);
  EXPECT_EQ(back[0].Str(), "value 1");
  EXPECT_EQ(back[2].Str(), std::string(31, 'x'));
  control->EnableValues(false);
  // Dereferencing each entry is fine only because all eight fields were made; an absent field
  // leaves a null pointer.
  for (fw::TEditText* v : control->valueViews) EXPECT_FALSE(v->IsViewEnabled());
  control->EnableValues(true);
  EXPECT_TRUE(control->valueViews[4]->IsViewEnabled());
  control->SetStateWord(12);
  EXPECT_EQ(control->stateWord, 12);
  control->Free();
}

TEST_F(MonitorTextTest, DataControlWithoutAFieldLeavesItEmptyAndTheOthersWork) {
  // Field 5 is left out, so index 4 stays null while field 6 keeps index 5 instead of moving down.
  TDataControl* control = MakeControl({1, 2, 3, 4, 6, 7, 8});
  control->FindFieldViews();
  EXPECT_EQ(control->valueViews[4], nullptr);
  EXPECT_EQ(control->labelViews[4], nullptr);
  EXPECT_NE(control->valueViews[5], nullptr);
  ClassValues values;
  for (int i = 0; i < kClassValueCount; ++i) values[i].Assign(std::to_string(i + 1));
  control->SetValues(values);
  ClassValues back;
  control->GetValues(back);
  // The "5" given for the absent field is dropped and reads back as empty.
  EXPECT_EQ(back[4].Str(), "");
  EXPECT_EQ(back[5].Str(), "6");
  // Nothing is checked afterwards: the call only has to get past the null entry.
  control->EnableValues(false);
  control->Free();
}

TEST_F(MonitorTextTest, TheUnitRegistersItsClassesByName) {
  // Registers the classes looked up below; the release at the end of the test is its counterpart.
  InitToolsUnit();
  for (const char* name : {"TDataControl", "TMonitorStaticText", "TMonitorStaticTextCommand",
                           "TToolHandler", "TSnapTool", "TNewRectZoom", "TProcesCopyNWidow",
                           "TCreateComp3DElement", "TCreateSpinElement", "THandPan"}) {
    EXPECT_NE(fw::FindClassDesc(name), nullptr) << name;
  }
  EXPECT_TRUE(fw::IsClassDescendantOf("TMonitorStaticText", "T3DStaticText"));
  EXPECT_TRUE(fw::IsClassDescendantOf("TReplicate", "TProcesCopyN"));
  EXPECT_TRUE(fw::IsClassDescendantOf("TDataControl", "TControl"));
  // The view server makes the control and the monitor text by name.
  for (const char* name : {"TDataControl", "TMonitorStaticText"}) {
    fw::TObject* made = fw::NewObjectByClassName(name, "TView");
    EXPECT_NE(made, nullptr) << name;
    // EXPECT_NE lets the test go on after a failure, so null must be tested again before the call.
    if (made) made->Free();
  }
  // The unit's texts.
  const DrawingToolsConstants& k = DrawingToolsUnitConstants();
  // Element 0 holds the length and the text starts at index 1, so the label must have 1 to 31
  // characters.
  EXPECT_GT(k.versionLabel[0], 0);
  EXPECT_LE(k.versionLabel[0], 31);
  EXPECT_EQ(k.carriageReturn[1], '\r');
  EXPECT_EQ(k.tab[1], '\t');
  ReleaseToolsUnit();
}

}  // namespace

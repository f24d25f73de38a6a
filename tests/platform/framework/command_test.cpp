#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/command.h"
#include "platform/framework/menu_command_state.h"

namespace fw {
namespace {

std::vector<std::string> gCommandLog;

class TValueContext : public TCommandHandler {
 public:
  int value = 0;
  int changes = 0;

 protected:
  void CommandChangedContext(TCommand*, CommandPhase phase) override {
    changes += phase == CommandPhase::kUndone ? -1 : 1;
  }
};

class TSetValueCommand : public TCommand {
 public:
  TSetValueCommand(TValueContext* context, int newValue, std::string tag, bool canUndo = true,
                   bool causesChange = true)
      : context_(context), new_(newValue), tag_(std::move(tag)) {
    Configure(400, context, canUndo, causesChange, nullptr);
  }
  ~TSetValueCommand() override { gCommandLog.push_back(tag_ + ":freed"); }
  void PerformAction() override {
    if (new_ < 0) tb::Failure(tb::kParamErr);
    old_ = context_->value;
    context_->value = new_;
    gCommandLog.push_back(tag_ + ":do");
  }
  void UndoAction() override {
    context_->value = old_;
    gCommandLog.push_back(tag_ + ":undo");
  }
  void RedoAction() override {
    context_->value = new_;
    gCommandLog.push_back(tag_ + ":redo");
  }
  void OnCommitted() override { gCommandLog.push_back(tag_ + ":commit"); }

 private:
  TValueContext* context_;
  int new_;
  int old_ = 0;
  std::string tag_;
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCommandLog.clear();
    previous_ = SetMenuCommandState(&table);
    table.DeclareCommand(cUndo, "Undo");
    table.DeclareCommand(400, "Set Value...");
  }
  void TearDown() override { SetMenuCommandState(previous_); }
  std::string UndoText() {
    table.BeginPreparation();
    context.HandleSetupMenus();
    return table.IsCommandEnabled(cUndo) ? table.GetCommandText(cUndo) : "(disabled)";
  }
  CommandStateTable table;
  MenuCommandState* previous_ = nullptr;
  TValueContext context;
};

TEST_F(CommandTest, DoUndoRedoLeaveTheRightStateAndUndoText) {
  context.PerformCommand(new TSetValueCommand(&context, 5, "a"));
  EXPECT_EQ(context.value, 5);
  EXPECT_EQ(context.changes, 1);
  EXPECT_EQ(UndoText(), "Undo Set Value");

  context.HandleMenuCommand(cUndo);
  EXPECT_EQ(context.value, 0);
  EXPECT_EQ(context.changes, 0);
  EXPECT_TRUE(context.GetLastCommand()->IsUndone());
  EXPECT_EQ(UndoText(), "Redo Set Value");

  context.HandleMenuCommand(cUndo);
  EXPECT_EQ(context.value, 5);
  EXPECT_EQ(context.changes, 1);
  EXPECT_EQ(UndoText(), "Undo Set Value");
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"a:do", "a:undo", "a:redo"}));
}

TEST_F(CommandTest, NextCommandCommitsTheLastOneUnlessItWasUndone) {
  context.PerformCommand(new TSetValueCommand(&context, 1, "a"));
  context.PerformCommand(new TSetValueCommand(&context, 2, "b"));
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"a:do", "a:commit", "a:freed", "b:do"}));
  EXPECT_EQ(context.value, 2);

  // An undone command is thrown away, not committed.
  context.UndoLastCommand();
  gCommandLog.clear();
  context.PerformCommand(new TSetValueCommand(&context, 3, "c"));
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"b:freed", "c:do"}));
  EXPECT_EQ(context.value, 3);
}

TEST_F(CommandTest, CommandsThatNeitherUndoNorChangeLeaveTheUndoAlone) {
  context.PerformCommand(new TSetValueCommand(&context, 1, "a"));
  gCommandLog.clear();
  context.PerformCommand(new TSetValueCommand(&context, 9, "n", false, false));
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"n:do", "n:commit", "n:freed"}));
  ASSERT_NE(context.GetLastCommand(), nullptr);
  EXPECT_EQ(context.changes, 1);

  // A changing command that cannot be undone commits the last one too.
  gCommandLog.clear();
  context.PerformCommand(new TSetValueCommand(&context, 4, "m", false, true));
  EXPECT_EQ(gCommandLog,
            (std::vector<std::string>{"a:commit", "a:freed", "m:do", "m:commit", "m:freed"}));
  EXPECT_EQ(context.GetLastCommand(), nullptr);
  EXPECT_EQ(UndoText(), "(disabled)");
}

// A step of an action (a tool's point) stands on the last command; the
// action's command commits both when it ends undoable, and when it ends
// having done nothing the steps are withdrawn and the last command is
// undoable again.
TEST_F(CommandTest, StepsStandOnTheLastCommandUntilTheActionEnds) {
  auto step = [&](const char* tag) {
    auto* c = new TSetValueCommand(&context, context.value, tag);
    c->SetStandsOnLast(true);
    return c;
  };
  auto action = [&](const char* tag, bool doesSomething) {
    auto* c = new TSetValueCommand(&context, context.value + 1, tag, doesSomething);
    c->SetKeepsLastUnlessUndoable(true);
    return c;
  };
  // An action that does nothing: its two steps go, "a" is the last again.
  context.PerformCommand(new TSetValueCommand(&context, 1, "a"));
  context.PerformCommand(step("p1"));
  context.PerformCommand(step("p2"));
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"a:do", "p1:do", "p2:do"}));
  gCommandLog.clear();
  context.PerformCommand(action("none", false));
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"none:do", "p2:freed", "p1:freed", "none:commit",
                                                   "none:freed"}));
  EXPECT_EQ(UndoText(), "Undo Set Value");
  context.HandleMenuCommand(cUndo);
  EXPECT_TRUE(context.GetLastCommand()->IsUndone()) << "Undo reached a";

  // An action that does something commits the steps and what they stood
  // on, the oldest first, and is the last command itself.
  context.HandleMenuCommand(cUndo);  // redo a
  context.PerformCommand(step("q1"));
  gCommandLog.clear();
  auto* done = action("done", true);
  context.PerformCommand(done);
  EXPECT_EQ(gCommandLog,
            (std::vector<std::string>{"done:do", "a:commit", "a:freed", "q1:commit", "q1:freed"}));
  EXPECT_EQ(context.GetLastCommand(), done);

  // A step taken back that cannot be done again gives Undo back to the
  // command under it.
  auto* last = step("r1");
  context.PerformCommand(last);
  gCommandLog.clear();
  last->SetCanUndo(false);  // as a point taken back that leaves no point
  context.UndoLastCommand();
  EXPECT_EQ(context.GetLastCommand(), done);
  EXPECT_FALSE(done->IsUndone());
}

// A step that turns into an edit of its own while it runs (a click that
// opens a text for editing) makes what it stood on final and is an ordinary
// last command: an action that then ends doing nothing leaves it undoable.
TEST_F(CommandTest, AStepThatBecomesAnEditOfItsOwnMakesWhatItStoodOnFinal) {
  class TOpeningStep : public TSetValueCommand {
   public:
    using TSetValueCommand::TSetValueCommand;
    void PerformAction() override {
      TSetValueCommand::PerformAction();
      SetStandsOnLast(false);
    }
  };
  context.PerformCommand(new TSetValueCommand(&context, 1, "a"));
  auto* opening = new TOpeningStep(&context, 2, "open");
  opening->SetStandsOnLast(true);
  gCommandLog.clear();
  context.PerformCommand(opening);
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"open:do", "a:commit", "a:freed"}));
  EXPECT_EQ(context.GetLastCommand(), opening);

  auto* none = new TSetValueCommand(&context, context.value, "none", false);
  none->SetKeepsLastUnlessUndoable(true);
  context.PerformCommand(none);
  EXPECT_EQ(context.GetLastCommand(), opening) << "the action withdrew nothing but steps";
  context.UndoLastCommand();
  EXPECT_EQ(context.value, 1) << "Undo takes the opened edit back";
}

// Taking back an action's last point spends every step of the action: Undo
// goes to the command under them all, or, with none, stays grey.
TEST_F(CommandTest, TakingBackTheLastPointSpendsAllTheActionsSteps) {
  auto step = [&](const char* tag) {
    auto* c = new TSetValueCommand(&context, context.value, tag);
    c->SetStandsOnLast(true);
    return c;
  };
  struct Case {
    bool editUnder;
    const char* name;
  };
  for (const Case c : {Case{true, "an edit under the steps"}, Case{false, "nothing under them"}}) {
    context.DiscardLastCommand();
    gCommandLog.clear();
    TCommand* edit = nullptr;
    if (c.editUnder) {
      edit = new TSetValueCommand(&context, 7, "a");
      context.PerformCommand(edit);
    }
    context.PerformCommand(step("p1"));
    context.PerformCommand(step("p2"));
    auto* last = step("p3");
    context.PerformCommand(last);
    last->SetCanUndo(false);  // as a point taken back that leaves no point
    context.UndoLastCommand();
    if (c.editUnder) {
      EXPECT_EQ(context.GetLastCommand(), edit) << c.name;
      EXPECT_EQ(UndoText(), "Undo Set Value") << c.name;
      for (const char* tag : {"p1:freed", "p2:freed", "p3:freed"})
        EXPECT_NE(std::find(gCommandLog.begin(), gCommandLog.end(), tag), gCommandLog.end())
            << c.name << " " << tag;
    } else {
      ASSERT_NE(context.GetLastCommand(), nullptr) << c.name;
      EXPECT_FALSE(context.GetLastCommand()->CanUndo()) << c.name;
      EXPECT_EQ(UndoText(), "(disabled)") << c.name;
    }
  }
}

TEST_F(CommandTest, FailingCommandIsFreedAndPassedOn) {
  try {
    context.PerformCommand(new TSetValueCommand(&context, -1, "bad"));
    FAIL() << "no failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kParamErr);
  }
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"bad:freed"}));
  EXPECT_EQ(context.GetLastCommand(), nullptr);
  EXPECT_EQ(context.changes, 0);
}

TEST_F(CommandTest, DiscardingTheLastCommandMakesItFinal) {
  context.PerformCommand(new TSetValueCommand(&context, 1, "a"));
  context.DiscardLastCommand();
  EXPECT_EQ(context.GetLastCommand(), nullptr);
  EXPECT_EQ(gCommandLog, (std::vector<std::string>{"a:do", "a:commit", "a:freed"}));
  EXPECT_EQ(context.value, 1);
}

}  // namespace
}  // namespace fw

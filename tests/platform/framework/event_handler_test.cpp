/*
 * Drives chains of event handlers with behaviours attached and checks who is told of an event, and
 * in what order. The handlers and behaviours write their names into one shared log, so a single
 * comparison shows both the order and who was left out. An event reaches the target's behaviours
 * first, then the target, then each next handler, until one returns without calling its base
 * class. Menu preparation, idle time and changes of target are checked as well. The fixture swaps
 * in its own command table and clears the current target around each test, since both are shared
 * by the whole program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/behavior.h"
#include "platform/framework/menu_command_state.h"

namespace fw {
namespace {

std::vector<std::string> gHandlerLog;

// Goes through an unsigned byte, so a character above 0x7F does not spread its sign into the upper
// bits of message.
tb::EventRecord KeyEvent(char ch, std::uint16_t modifiers = 0) {
  tb::EventRecord e;
  e.what = tb::keyDown;
  e.message = static_cast<std::uint8_t>(ch);
  e.modifiers = modifiers;
  return e;
}

// A handler that logs what reaches it, handles the keys and commands it is
// given, and enables its commands.
class TLogHandler : public TEventHandler {
 public:
  // The chain is built through next, so the handler further up must exist first. The default 0
  // means that no key or command is taken.
  TLogHandler(std::string n, TEventHandler* next, char key = 0, CommandNumber command = 0)
      : name(std::move(n)), handledKey(key), handledCommand(command) {
    IEventHandler(next);
  }
  void RespondToKeyDown(const tb::EventRecord& e) override {
    gHandlerLog.push_back(name + ":key");
    // Returning here ends the event's trip; only the base class call passes it on to the next
    // handler.
    if (static_cast<char>(e.message & 0xFF) == handledKey) return;
    TEventHandler::RespondToKeyDown(e);
  }
  void RunMenuCommand(CommandNumber c) override {
    gHandlerLog.push_back(name + ":cmd" + std::to_string(c));
    if (c == handledCommand) return;
    TEventHandler::RunMenuCommand(c);
  }
  void RespondToEvent(EventNumber n, TEventHandler* source, const tb::EventRecord* e) override {
    gHandlerLog.push_back(name + ":event" + std::to_string(n));
    TEventHandler::RespondToEvent(n, source, e);
  }
  void PrepareMenus() override {
    // The base class goes first, so this handler's own Enable comes after whatever the base sets
    // and is the one that counts.
    TEventHandler::PrepareMenus();
    if (handledCommand) Enable(handledCommand, true);
  }
  // Anything but 0 refuses to give up the target role, and SetCurrentTarget then answers false.
  std::int16_t ValidateBeforeLeaving() override { return refuseToLeave ? -1 : 0; }
  void BecameTarget() override { gHandlerLog.push_back(name + ":became"); }
  void ResignedTarget() override { gHandlerLog.push_back(name + ":resigned"); }
  bool DoIdle(IdlePhase) override {
    gHandlerLog.push_back(name + ":idle");
    return false;
  }

  std::string name;
  char handledKey;
  CommandNumber handledCommand;
  bool refuseToLeave = false;
};

// Logs keys and idle calls only. Numbered events and menu commands pass through it without a trace
// in the log.
class TLogBehavior : public TBehavior {
 public:
  TLogBehavior(std::string n, IDType id, char consumeKey = 0, CommandNumber disable = 0)
      : name(std::move(n)), consume(consumeKey), disableCommand(disable) {
    IBehavior(id);
  }
  void RespondToKeyDown(const tb::EventRecord& e) override {
    gHandlerLog.push_back(name + ":key");
    if (static_cast<char>(e.message & 0xFF) == consume) return;  // consumed
    // Hands the key to the next behaviour, and after the last one to the owner.
    TBehavior::RespondToKeyDown(e);
  }
  void PrepareMenus() override {
    TBehavior::PrepareMenus();
    // Runs after the base call, so it can switch off a command that a handler further up has
    // enabled.
    if (disableCommand) Enable(disableCommand, false);
  }
  bool DoIdle(IdlePhase) override {
    gHandlerLog.push_back(name + ":idle");
    return false;
  }
  std::string name;
  char consume;
  CommandNumber disableCommand;
};

class EventHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHandlerLog.clear();
    SetCurrentTarget(nullptr);
    // Enable writes to whatever state is current, so from here on it fills this table. The earlier
    // state is kept because the table goes away with the fixture.
    previousState_ = SetMenuCommandState(&table);
  }
  void TearDown() override {
    SetCurrentTarget(nullptr);
    SetMenuCommandState(previousState_);
  }
  CommandStateTable table;
  MenuCommandState* previousState_ = nullptr;
};

TEST_F(EventHandlerTest, KeyGoesToTheTargetFirstThenUpTheChain) {
  TLogHandler app("app", nullptr, 'a');
  TLogHandler doc("doc", &app, 'd');
  // Locals are destroyed in reverse order, so each handler goes before the one its next link
  // points to.
  TLogHandler view("view", &doc, 'v');
  struct Case {
    char key;
    std::vector<std::string> log;
  };
  // The log ends with the handler that took the key: 'd' passes view and stops at doc, while 'x'
  // is taken by none and runs to the end of the chain.
  for (const Case& c : {Case{'v', {"view:key"}}, Case{'d', {"view:key", "doc:key"}},
                        Case{'x', {"view:key", "doc:key", "app:key"}}}) {
    gHandlerLog.clear();
    view.HandleKeyDown(KeyEvent(c.key));
    EXPECT_EQ(gHandlerLog, c.log) << c.key;
  }
}

TEST_F(EventHandlerTest, BehavioursSeeEventsFirstAndMayConsumeThem) {
  TLogHandler doc("doc", nullptr);
  TLogHandler view("view", &doc);
  view.AddBehavior(new TLogBehavior("b1", MakeID("eras"), 'q'));
  view.AddBehavior(new TLogBehavior("b2", MakeID("grba"), 'w'));

  gHandlerLog.clear();
  view.HandleKeyDown(KeyEvent('q'));
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"b1:key"}));
  gHandlerLog.clear();
  view.HandleKeyDown(KeyEvent('w'));
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"b1:key", "b2:key"}));
  gHandlerLog.clear();
  view.HandleKeyDown(KeyEvent('z'));
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"b1:key", "b2:key", "view:key", "doc:key"}));

  // A disabled behaviour is passed over; a removed one is gone.
  view.GetBehaviorWithIdentifier(MakeID("eras"))->SetEnable(false);
  gHandlerLog.clear();
  view.HandleKeyDown(KeyEvent('q'));
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"b2:key", "view:key", "doc:key"}));
  EXPECT_TRUE(view.RemoveBehaviorWithIdentifier(MakeID("eras")));
  // A second removal finds nothing and answers false.
  EXPECT_FALSE(view.RemoveBehaviorWithIdentifier(MakeID("eras")));
  EXPECT_EQ(view.GetBehaviorWithIdentifier(MakeID("eras")), nullptr);
  EXPECT_NE(view.GetBehaviorWithIdentifier(MakeID("grba")), nullptr);

  // Events with numbers follow the same road.
  gHandlerLog.clear();
  // b2 is still attached, but it does not log numbered events, so just the two handlers appear.
  view.HandleEvent(777, &view, nullptr);
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"view:event777", "doc:event777"}));
}

TEST_F(EventHandlerTest, OwnerLinkClearedKeepsTheKeyInsideTheBehaviours) {
  TLogHandler view("view", nullptr);
  auto* b = new TLogBehavior("b", MakeID("ckey"));
  view.AddBehavior(b);
  // Must follow AddBehavior, which ties the behaviour to the view. Without an owner the key has
  // nowhere to go after the last behaviour, so view:key is missing from the log.
  b->SetOwnerLink(nullptr);
  view.HandleKeyDown(KeyEvent('k'));
  // The link is put back before the view is destroyed, so the two part in their normal state.
  b->SetOwnerLink(&view);
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"b:key"}));
}

TEST_F(EventHandlerTest, MenuSetupEnablesOnlyWhatSomeHandlerInTheChainEnables) {
  TLogHandler app("app", nullptr, 0, 500);
  TLogHandler doc("doc", &app, 0, 600);
  TLogHandler view("view", &doc, 0, 700);
  table.EnableCommand(800, true);  // left over from an earlier round
  view.AddBehavior(new TLogBehavior("b", MakeID("hdlr"), 0, 500));

  // Clears what earlier rounds enabled, which is why 800 ends up off. It has to come before
  // HandleSetupMenus or it would wipe out the new answers too.
  table.BeginPreparation();
  view.HandleSetupMenus();
  EXPECT_FALSE(table.IsCommandEnabled(500));  // the behaviour, nearer the target, has the last word
  EXPECT_TRUE(table.IsCommandEnabled(600));
  EXPECT_TRUE(table.IsCommandEnabled(700));
  EXPECT_FALSE(table.IsCommandEnabled(800));

  // A command goes up the chain to the handler that takes it.
  gHandlerLog.clear();
  // doc takes 600, so app is never asked.
  view.HandleMenuCommand(600);
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"view:cmd600", "doc:cmd600"}));
}

TEST_F(EventHandlerTest, TargetChangesTellBothSidesAndARefusalKeepsTheTarget) {
  TLogHandler a("a", nullptr);
  TLogHandler b("b", nullptr);
  EXPECT_TRUE(a.TakeTargetRole());
  // The old target resigns before the new one is told, so at no time do two handlers think they
  // have the role.
  EXPECT_TRUE(SetCurrentTarget(&b));
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"a:became", "a:resigned", "b:became"}));
  EXPECT_TRUE(b.IsCurrentTarget());

  b.refuseToLeave = true;
  gHandlerLog.clear();
  EXPECT_FALSE(a.TakeTargetRole());
  // A refusal is settled before either side is told, so neither hook runs.
  EXPECT_TRUE(gHandlerLog.empty());
  EXPECT_EQ(GetCurrentTarget(), &b);
  // Lets go again, so the target can be cleared when the test ends.
  b.refuseToLeave = false;
}

TEST_F(EventHandlerTest, FreedTargetHandsTheRoleToItsNextHandler) {
  TLogHandler doc("doc", nullptr);
  // Made with new because Free ends the object's life; doc, its next handler, outlives it.
  auto* view = new TLogHandler("view", &doc);
  view->TakeTargetRole();
  view->Free();
  EXPECT_EQ(GetCurrentTarget(), &doc);
}

TEST_F(EventHandlerTest, IdleReachesBehavioursThenTheHandler) {
  TLogHandler view("view", nullptr);
  view.AddBehavior(new TLogBehavior("b", MakeID("idle")));
  // Neither the behaviour nor the handler answers true, so the whole call answers false.
  EXPECT_FALSE(view.HandleIdle(IdlePhase::kIdleContinue));
  EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"b:idle", "view:idle"}));
}

}  // namespace
}  // namespace fw

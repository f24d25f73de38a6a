// Keyboard-equivalent, broadcast and handler behaviours: what reaches the
// owner and the targets, the handler stream in its versions, damaged
// streams, start-up entries and releases during a walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/apple_events.h"
#include "platform/framework/application.h"
#include "platform/framework/cmd_key_behaviors.h"
#include "platform/framework/control.h"
#include "platform/framework/handler_behavior.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"

namespace fw {
namespace {

// One shared log outlives the views and behaviours that write to it, so a test can still read what
// happened after a walk has freed them. Entries are appended in call order; where a test compares
// the whole vector, an extra or reordered call fails as surely as a lost one.
std::vector<std::string> gBehaviorLog;

// Unpacks the identifier from the top byte down, the same order in which Entry packs one: for
// 'chld' shift 24 gives 'c' and shift 0 gives 'd'. Blanks are kept, so expected strings must spell
// all four characters.
std::string Name(IDType id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((id >> shift) & 0xFF);
  return s;
}

tb::EventRecord Key(char ch, std::int16_t what = tb::keyDown) {
  tb::EventRecord e;
  e.what = what;
  // Going through the unsigned byte keeps a char above 127 from being sign-extended into the upper
  // bytes of the message. The log methods read only the low byte back.
  e.message = static_cast<std::uint8_t>(ch);
  return e;
}

// A view that logs what reaches its own responses.
class TLogView : public TView {
 public:
  // The array reference takes exactly four characters and the closing zero, so an identifier
  // literal of another length does not compile. The view starts without a superview; the tests
  // link it with AddSubView.
  explicit TLogView(const char (&id)[5]) {
    SetIdentifier(MakeID(id));
    IView(nullptr, {0, 0}, {10, 10});
  }
  std::string Me() const { return Name(GetIdentifier()); }
  void RespondToEvent(EventNumber n, TEventHandler*, const tb::EventRecord*) override {
    gBehaviorLog.push_back(Me() + ":event" + std::to_string(n));
  }
  void RespondToKeyDown(const tb::EventRecord& e) override {
    gBehaviorLog.push_back(Me() + ":key" + std::string(1, static_cast<char>(e.message & 0xFF)));
  }
  void RespondToKeyUp(const tb::EventRecord& e) override {
    gBehaviorLog.push_back(Me() + ":up" + std::string(1, static_cast<char>(e.message & 0xFF)));
  }
  void RespondToCommandKey(const tb::EventRecord& e) override {
    gBehaviorLog.push_back(Me() + ":cmdkey" + std::string(1, static_cast<char>(e.message & 0xFF)));
  }
  void RunMenuCommand(CommandNumber c) override {
    gBehaviorLog.push_back(Me() + ":cmd" + std::to_string(c));
  }
  void PrepareMenus() override { gBehaviorLog.push_back(Me() + ":prepare"); }
  bool DoIdle(IdlePhase p) override {
    gBehaviorLog.push_back(Me() + ":idle" + std::to_string(static_cast<int>(p)));
    // This false is also what the idle case of the event kind test gets back from HandleIdle. A
    // true result there means something else: see the release test, where the owner is gone after
    // the call.
    return false;
  }
  void DoUpdate(std::int32_t change, TObject*, TObject*) override {
    gBehaviorLog.push_back(Me() + ":update" + std::to_string(change));
  }
  bool DoMouseCommand(const VPoint&, const tb::EventRecord&) override {
    gBehaviorLog.push_back(Me() + ":mouse");
    return true;
  }
  bool DoSetCursor(const VPoint&) override {
    gBehaviorLog.push_back(Me() + ":cursor");
    return true;
  }
};

class TLogButton : public TButton {
 public:
  TLogButton() {
    IView(nullptr, {0, 0}, {20, 60});
    // The number is arbitrary but must agree with the string "button:event77:self" that the firing
    // test searches for.
    SetEventNumber(77);
  }
  void RespondToEvent(EventNumber n, TEventHandler* source, const tb::EventRecord*) override {
    // The suffix is added only when the button itself is named as the source, so a search for the
    // full string checks the sender as well as the number.
    gBehaviorLog.push_back("button:event" + std::to_string(n) + (source == this ? ":self" : ""));
  }
};

// A behaviour that logs the keys and Apple events offered to it.
class TKeyLogBehavior : public TBehavior {
 public:
  explicit TKeyLogBehavior(std::string n) : name(std::move(n)) {}
  void RespondToKeyDown(const tb::EventRecord& e) override {
    // Logged before the inherited method runs, so whatever that call sets off appears after this
    // line and the log shows the order in which behaviours were offered the key.
    gBehaviorLog.push_back(name + ":key");
    TBehavior::RespondToKeyDown(e);
  }
  void RespondToCommandKey(const tb::EventRecord& e) override {
    gBehaviorLog.push_back(name + ":cmdkey");
    TBehavior::RespondToCommandKey(e);
  }
  bool DoAppleEvent(CommandNumber c, const tb::AppleEvent& e, tb::AppleEvent& r) override {
    gBehaviorLog.push_back(name + ":ae" + std::to_string(c));
    return TBehavior::DoAppleEvent(c, e, r);
  }
  // Kept apart from the view's identifier, so the log can tell a behaviour ("A:key") from the view
  // it sits on ("vwA :keyx"). The broadcast test depends on that difference.
  std::string name;
};

class BehaviorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gBehaviorLog.clear();
    // The table replaces the global menu state for one test, so commands enabled by one test are
    // not seen by the next. The former state is kept for TearDown.
    previous_ = SetMenuCommandState(&table_);
  }
  void TearDown() override {
    // Must happen before the fixture is destroyed: table_ is a member, and the global state would
    // otherwise keep pointing to it.
    SetMenuCommandState(previous_);
    gBehaviorLog.clear();
  }
  CommandStateTable table_;
  MenuCommandState* previous_ = nullptr;
};

// ---- TCmdKeyBehavior ------------------------------------------------------------------------

TEST_F(BehaviorsTest, CmdKeyTakesTheLowerAndUpperKeyFromTheLetter) {
  // The lower key is the letter in lower case whichever case was given; the upper key is the lower
  // one minus 0x20. That holds for characters without case too: 'o' is 0x6F and gives 0x4F, 'O',
  // while '1' is 0x31 and gives 0x11, and '.' is 0x2E and gives 0x0E.
  struct Case {
    char key;
    std::uint8_t lower, upper;
  } cases[] = {
      {'o', 'o', 'O'}, {'O', 'o', 'O'}, {'A', 'a', 'A'}, {'1', '1', 0x11}, {'.', '.', 0x0E}};
  for (const Case& c : cases) {
    TCmdKeyBehavior b;
    b.ICmdKeyBehavior(MakeID("ckey"), c.key);
    EXPECT_EQ(static_cast<std::uint8_t>(b.GetKey()), c.lower) << c.key;
    EXPECT_EQ(b.GetUpperKey(), c.upper) << c.key;
  }
}

TEST_F(BehaviorsTest, CmdKeyFlashesAndFiresItsControl) {
  // Either case of the letter fires, with or without the command key. Command-only shuts out the
  // plain key but not the command key, another letter never matches, and a dimmed control stays
  // silent on both roads. Each row builds a new button, so no state carries over.
  struct Case {
    bool commandKey;
    char ch;
    bool commandOnly;
    bool dimmed;
    bool fires;
  } cases[] = {
      {true, 'o', false, false, true},  {true, 'O', false, false, true},
      {false, 'o', false, false, true}, {false, 'O', false, false, true},
      {false, 'o', true, false, false}, {true, 'o', true, false, true},
      {true, 'p', false, false, false}, {true, 'o', false, true, false},
      {false, 'o', false, true, false},
  };
  for (const Case& c : cases) {
    gBehaviorLog.clear();
    auto* button = new TLogButton();
    auto* b = new TCmdKeyBehavior();
    b->ICmdKeyBehavior(MakeID("ckey"), 'o');
    b->SetCommandOnly(c.commandOnly);
    button->AddBehavior(b);
    // The target control is not set by the test: attaching the behaviour to a button is enough for
    // it to be found.
    EXPECT_EQ(b->GetTargetControl(), button);
    if (c.dimmed) button->DimState(true, false);
    if (c.commandKey) {
      button->HandleCommandKey(Key(c.ch));
    } else {
      button->HandleKeyDown(Key(c.ch));
    }
    const bool fired = std::find(gBehaviorLog.begin(), gBehaviorLog.end(), "button:event77:self") != gBehaviorLog.end();
    EXPECT_EQ(fired, c.fires) << c.ch << " command " << c.commandKey << " only " << c.commandOnly
                              << " dimmed " << c.dimmed;
    // The flash must leave no trace: the button is not highlighted afterwards, whether it fired or
    // not.
    EXPECT_FALSE(button->IsHilited());
    button->Free();
  }
}

// ---- TBroadcastCmdKey -----------------------------------------------------------------------

TEST_F(BehaviorsTest, BroadcastOffersTheKeyToSubviewBehavioursDepthFirst) {
  auto* root = new TLogView("root");
  auto* a = new TLogView("vwA ");
  auto* a1 = new TLogView("vwA1");
  auto* b = new TLogView("vwB ");
  auto* off = new TLogView("off ");
  auto* offChild = new TLogView("offC");
  root->AddSubView(a);
  a->AddSubView(a1);
  root->AddSubView(off);
  off->AddSubView(offChild);
  root->AddSubView(b);
  auto* broadcast = new TBroadcastCmdKey();
  broadcast->IBroadcastCmdKey(MakeID("bcst"));
  root->AddBehavior(broadcast);
  a->AddBehavior(new TKeyLogBehavior("A"));
  a1->AddBehavior(new TKeyLogBehavior("A1"));
  b->AddBehavior(new TKeyLogBehavior("B"));
  off->AddBehavior(new TKeyLogBehavior("Off"));
  offChild->AddBehavior(new TKeyLogBehavior("OffChild"));
  // Disabled only after its subview is attached. Its own behaviour "Off" must stay out of the log,
  // while "OffChild" below it is still expected.
  off->ViewEnable(false, false);

  root->HandleKeyDown(Key('x'));
  // The owner answers first; the subviews' behaviours hear the key, the
  // subviews themselves do not; a disabled view is passed over, not its
  // subviews.
  EXPECT_EQ(gBehaviorLog,
            (std::vector<std::string>{"root:keyx", "A:key", "A1:key", "OffChild:key", "B:key"}));

  gBehaviorLog.clear();
  root->HandleCommandKey(Key('x'));
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"root:cmdkeyx", "A:cmdkey", "A1:cmdkey",
                                            "OffChild:cmdkey", "B:cmdkey"}));

  gBehaviorLog.clear();
  // A repeated key reaches the owner but is not broadcast, so a key held down does not run through
  // the subviews again and again.
  root->HandleKeyDown(Key('x', tb::autoKey));
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"root:keyx"}));
  // The owner links are back.
  EXPECT_EQ(a->GetFirstBehavior()->GetOwner(), a);
  root->Free();
}

// ---- THandlerBehavior: the stream -----------------------------------------------------------

HandlerEntry Entry(std::uint8_t kind, std::uint8_t action, std::uint8_t target, std::uint32_t key,
                   std::int32_t parameter = 0, const char* view = "    ", std::string name = "",
                   bool anyKey = false) {
  HandlerEntry e;
  e.eventKind = kind;
  e.action = action;
  e.targetKind = target;
  e.anyKey = anyKey ? 1 : 0;
  e.key = key;
  e.parameter = parameter;
  e.viewIdentifier = 0;
  // Packs the four characters with the first in the top byte, as Name unpacks them. The default of
  // four blanks therefore gives 0x20202020, not zero. The window identifier is not set here; a
  // test that needs one fills it in itself.
  for (int i = 0; i < 4; ++i)
    e.viewIdentifier = (e.viewIdentifier << 8) | static_cast<std::uint8_t>(view[i]);
  e.name = std::move(name);
  return e;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // High byte first, the order used for each number in these streams.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The fields of a 'hdlr' record: the stream of the version with the entries.
std::vector<std::uint8_t> HandlerStream(std::uint16_t version,
                                        const std::vector<HandlerEntry>& entries) {
  std::vector<std::uint8_t> body;
  // Version 1 has no entry count: its entries simply run to the end of the length. The other
  // versions begin with a two-byte count.
  if (version != 1) {
    body.push_back(static_cast<std::uint8_t>(entries.size() >> 8));
    body.push_back(static_cast<std::uint8_t>(entries.size()));
  }
  for (const HandlerEntry& e : entries) {
    e.AppendTo(body);
    // Only version 1 pads in the stream. Since each entry then starts at an even offset, the
    // parity of the whole body is the parity of the entry just added: 21 bytes plus the name "ab"
    // make 23, so one zero follows; with "abc" it is 24 and none does.
    if (version == 1 && body.size() % 2) body.push_back(0);
  }
  std::vector<std::uint8_t> out;
  // The length counts the body only, neither itself nor the version. The resulting offsets are
  // used by tests that change single bytes: length at 0 to 3, version at 4 and 5, and with a count
  // at 6 and 7 the first entry begins at 8.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.push_back(static_cast<std::uint8_t>(version >> 8));
  out.push_back(static_cast<std::uint8_t>(version));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A behaviour list of one record without class name, made by signature.
std::vector<std::uint8_t> ListOf(IDType signature, const std::vector<std::uint8_t>& fields,
                                 IDType identifier = MakeID("test")) {
  std::vector<std::uint8_t> out = {0, 1, 0, 1, 0, 0};  // format 1, one record, empty name + fill
  Put32(out, signature);
  Put32(out, identifier);
  // The record states the exact length of its fields; the fill byte added below is not part of it.
  // A one-byte field list is thus announced as 1 though two bytes follow.
  out.push_back(static_cast<std::uint8_t>(fields.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(fields.size()));
  out.insert(out.end(), fields.begin(), fields.end());
  if (out.size() % 2) out.push_back(0);
  return out;
}

THandlerBehavior* LoadHandler(const std::vector<std::uint8_t>& fields) {
  // The class name is empty, so the signature alone has to select the class.
  std::vector<TBehavior*> made = CreateBehaviorsFromBytes(ListOf(kHandlerSignature, fields));
  EXPECT_EQ(made.size(), 1u);
  // The size check above does not stop the function, but at() throws on an empty list instead of
  // reading past its end. The result is null if another class was made. It has no owner yet: the
  // caller attaches it to a view or frees it.
  return dynamic_cast<THandlerBehavior*>(made.at(0));
}

TEST_F(BehaviorsTest, HandlerStreamVersionsReadTheSameEntries) {
  // Names of odd and even length: 21 + 2 is odd (one fill byte in memory),
  // 21 + 3 even (none).
  const std::vector<HandlerEntry> entries = {
      Entry(kHandlerMenuCommand, 9, 4, 500, 600, "chld", "ab"),
      Entry(kHandlerMenuCommand, 9, 4, 501, 601, "chld", "abc"),
      Entry(kHandlerKeyDown, 8, 3, 'k', 42, "    ", ""),
  };
  // Versions 0 and 2 are built with the same layout and differ only in their number; version 1
  // takes the road without count and with fill. All three must give equal entries.
  for (std::uint16_t version : {0, 1, 2}) {
    THandlerBehavior* h = LoadHandler(HandlerStream(version, entries));
    ASSERT_NE(h, nullptr);
    const std::vector<HandlerEntry> got = h->GetEntries();
    ASSERT_EQ(got.size(), entries.size()) << "version " << version;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, entries[i].name);
      EXPECT_EQ(got[i].key, entries[i].key);
      EXPECT_EQ(got[i].parameter, entries[i].parameter);
      EXPECT_EQ(got[i].viewIdentifier, entries[i].viewIdentifier);
    }
    // The length is that of the entries in memory, where each is rounded up to an even size: 23
    // becomes 24, 24 stays, and 21 with an empty name becomes 22. It is the same for each version,
    // whatever the stream held.
    EXPECT_EQ(h->GetEntriesLength(), 24u + 24u + 22u);
    // Three entries set two bits, because a flag stands for an event kind and the two menu entries
    // share one.
    EXPECT_EQ(h->GetFlags(), (1u << 7) | (1u << 5));

    // Each entry walks: commands 500 and 501 reach the child as 600 and 601.
    gBehaviorLog.clear();
    auto* owner = new TLogView("ownr");
    owner->AddSubView(new TLogView("chld"));
    // The view owns the behaviour from here on, so freeing the owner at the end of the round
    // releases it too.
    owner->AddBehavior(h);
    owner->HandleMenuCommand(500);
    owner->HandleMenuCommand(501);
    EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"chld:cmd600", "chld:cmd601"}))
        << "version " << version;
    owner->Free();
  }
}

TEST_F(BehaviorsTest, HigherHandlerVersionIsSkippedWhole) {
  std::vector<std::uint8_t> stream =
      HandlerStream(2, {Entry(kHandlerMenuCommand, 3, 3, 0, 700, "    ", "", true)});
  // Only the version number is raised to 3; length and entries stay well formed. The refusal to
  // read them thus comes from the version and not from damage.
  stream[4] = 0;
  stream[5] = 3;
  THandlerBehavior* h = LoadHandler(stream);
  // A newer version is not an error: the behaviour is made, but without entries. Its menu kind is
  // therefore off, which is why command 12 reaches the owner and command 700 is never enabled.
  EXPECT_EQ(h->GetEntriesLength(), 0u);
  auto* owner = new TLogView("ownr");
  owner->AddBehavior(h);
  owner->HandleMenuCommand(12);
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"ownr:cmd12"}));
  EXPECT_FALSE(table_.IsCommandEnabled(700));
  owner->Free();
}

TEST_F(BehaviorsTest, HandlerWrittenAndReadBackKeepsItsBytes) {
  const std::vector<std::uint8_t> stream =
      HandlerStream(2, {Entry(kHandlerEvent, 9, 4, 5, 6, "chld", "odd"),
                        Entry(kHandlerIdle, 7, 1, 0, 0, "    ", "ev")});
  THandlerBehavior* h = LoadHandler(stream);
  std::vector<std::uint8_t> written;
  h->WriteFields(written);
  // The names are three and two letters long, so one entry has a fill byte in memory and one has
  // none. Equal bytes show that this fill does not get into the written stream.
  EXPECT_EQ(written, stream);
  // Version 1 comes back as version 2.
  THandlerBehavior* h1 = LoadHandler(HandlerStream(1, h->GetEntries()));
  std::vector<std::uint8_t> written1;
  h1->WriteFields(written1);
  EXPECT_EQ(written1, stream);
  // A whole list record round-trips too.
  std::vector<std::uint8_t> list = {0, 1, 0, 1};
  AppendBehaviorRecord(list, *h, "", kHandlerSignature);
  std::vector<TBehavior*> again = CreateBehaviorsFromBytes(list);
  std::vector<std::uint8_t> written2;
  again.at(0)->WriteFields(written2);
  EXPECT_EQ(written2, stream);
  EXPECT_EQ(again.at(0)->GetIdentifier(), h->GetIdentifier());
  // None of the three was attached to a view, so no owner will release them and the test has to.
  for (TBehavior* b : {static_cast<TBehavior*>(h), static_cast<TBehavior*>(h1), again.at(0)})
    b->Free();
}

TEST_F(BehaviorsTest, DamagedStreamsAreRefusedWhole) {
  // With the name "nm" the entry takes 23 bytes, so the body with its count is 25 and the whole
  // stream 31. The changes below are worked out from these sizes.
  const HandlerEntry good = Entry(kHandlerMenuCommand, 3, 3, 1, 2, "    ", "nm");
  const std::vector<std::uint8_t> base = HandlerStream(2, {good});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> list;
  };
  std::vector<Case> cases;
  // Each change works on its own copy of the good stream, and ListOf then computes the record
  // length anew. The list around the stream is always well formed, so only the handler's own
  // checks can refuse it.
  auto mutated = [&](auto change) {
    std::vector<std::uint8_t> s = base;
    change(s);
    return ListOf(kHandlerSignature, s);
  };
  // The length goes from 25 to 35 while only 25 bytes follow the version.
  cases.push_back({"length past the end", mutated([](auto& s) { s[3] += 10; })});
  cases.push_back({"count past the length", mutated([](auto& s) { s[7] = 2; })});
  // Offset 28 is the length byte of the name: 8 bytes up to the first entry, then the last of its
  // 21 fixed bytes. It promises 40 characters where 2 are left.
  cases.push_back({"name past the length", mutated([](auto& s) { s[6 + 2 + 20] = 40; })});
  // The length is raised along with the data, so it is correct in itself. What must be caught is
  // that the one counted entry ends two bytes before it.
  cases.push_back({"bytes left over", mutated([](auto& s) {
                     s.push_back(0);
                     s.push_back(0);
                     s[3] += 2;
                   })});
  cases.push_back({"event kind 0", mutated([](auto& s) { s[8] = 0; })});
  // With kind 0 above, this tests both ends of the range: kinds run from 1 to 12. The next two
  // lines step just past the highest action, 16, and the highest target kind, 10.
  cases.push_back({"event kind 13", mutated([](auto& s) { s[8] = 13; })});
  cases.push_back({"action 17", mutated([](auto& s) { s[9] = 17; })});
  cases.push_back({"target kind 11", mutated([](auto& s) { s[10] = 11; })});
  cases.push_back({"stream shorter than its header", ListOf(kHandlerSignature, {0, 0, 0})});
  {
    // Version 1 with an odd entry that lacks its fill byte.
    std::vector<std::uint8_t> s;
    std::vector<std::uint8_t> body;
    // The 23 bytes of the entry are odd, and the length is given as 23 as well. Nothing runs past
    // the end by count; only the missing fill byte is wrong.
    good.AppendTo(body);
    Put32(s, static_cast<std::uint32_t>(body.size()));
    s.push_back(0);
    s.push_back(1);
    s.insert(s.end(), body.begin(), body.end());
    cases.push_back({"version 1 without fill", ListOf(kHandlerSignature, s)});
  }
  // The fields of a 'ckey' record are exactly two bytes, the letter and the command-only flag. One
  // byte and three bytes are both refused.
  cases.push_back({"ckey without its flag", ListOf(kCmdKeySignature, {'o'})});
  cases.push_back({"ckey with a byte too many", ListOf(kCmdKeySignature, {'o', 1, 0})});
  cases.push_back({"unknown signature", ListOf(MakeID("zzzz"), {})});
  {
    std::vector<std::uint8_t> list = ListOf(kCmdKeySignature, {'o', 1});
    list[3] = 2;  // two records announced, one there
    cases.push_back({"behaviour list count past the end", list});
  }
  for (const Case& c : cases) {
    gBehaviorLog.clear();
    try {
      CreateBehaviorsFromBytes(c.list);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const tb::FailureError& f) {
      // Any of the three codes will do, since which check notices the damage first is not the
      // point. Another failure code is reported, and an exception of another type leaves the test.
      EXPECT_TRUE(f.code() == kTemplateBadFieldErr || f.code() == kTemplateTruncatedErr ||
                  f.code() == tb::kUnknownClassErr)
          << c.what << " " << f.code();
    }
  }
  // The undamaged stream is read.
  THandlerBehavior* h = LoadHandler(base);
  EXPECT_EQ(h->GetEntries().size(), 1u);
  h->Free();
}

// ---- THandlerBehavior: event kinds, targets and actions -------------------------------------

// An owner with a child 'chld' inside a parent 'prnt'.
struct Tree {
  Tree() {
    parent = new TLogView("prnt");
    owner = new TLogView("ownr");
    child = new TLogView("chld");
    parent->AddSubView(owner);
    owner->AddSubView(child);
  }
  // Freeing the parent takes the owner, the child and their behaviours along. A test that links
  // the parent under another view must unlink it before that view is freed, or it would be freed
  // twice.
  ~Tree() { parent->Free(); }
  THandlerBehavior* Attach(std::vector<HandlerEntry> entries) {
    auto* h = new THandlerBehavior();
    // The entries go in before the behaviour is attached. Their order matters, as a walk runs
    // matching entries in the order they were added. The returned pointer is good only while the
    // owner keeps the behaviour.
    for (const HandlerEntry& e : entries) h->AddEntry(e);
    owner->AddBehavior(h);
    return h;
  }
  TLogView* parent;
  TLogView* owner;
  TLogView* child;
};

TEST_F(BehaviorsTest, EachEventKindYieldsItsEventToTheTarget) {
  struct Case {
    std::uint8_t kind;
    std::uint32_t key;
    const char* expected;  // what the child hears; the owner hears nothing
  } cases[] = {
      {kHandlerCommandKey, 'q', "chld:cmdkeyq"}, {kHandlerEvent, 31, "chld:event31"},
      {kHandlerIdle, 1, "chld:idle1"},           {kHandlerKeyDown, 'q', "chld:keyq"},
      {kHandlerKeyUp, 'q', "chld:upq"},          {kHandlerMenuCommand, 812, "chld:cmd812"},
      {kHandlerMouseDown, 0, "chld:mouse"},      {kHandlerCursor, 0, "chld:cursor"},
      {kHandlerPrepareMenus, 0, "chld:prepare"}, {kHandlerChange, 66, "chld:update66"},
  };
  for (const Case& c : cases) {
    gBehaviorLog.clear();
    Tree t;
    // A yield entry hands on the event itself, so the parameter is left at 0 and the expected text
    // comes from the event: the child logs 'q' or 812, never the parameter.
    t.Attach({Entry(c.kind, kHandlerYieldAction, 4, c.key, 0, "chld")});
    switch (c.kind) {
      case kHandlerCommandKey:
        t.owner->HandleCommandKey(Key('q'));
        break;
      case kHandlerEvent:
        t.owner->HandleEvent(31, nullptr, nullptr);
        break;
      case kHandlerIdle:
        // The entry's key is 1, which is also the number logged for this phase; the key of an idle
        // entry is compared with the phase.
        EXPECT_FALSE(t.owner->HandleIdle(IdlePhase::kIdleContinue));
        break;
      case kHandlerKeyDown:
        t.owner->HandleKeyDown(Key('q'));
        break;
      case kHandlerKeyUp:
        t.owner->HandleKeyUp(Key('q'));
        break;
      case kHandlerMenuCommand:
        t.owner->HandleMenuCommand(812);
        break;
      case kHandlerMouseDown:
        // Mouse and cursor calls are made on the behaviour directly, without going through the
        // owner. The event record is only a filler and carries no key.
        EXPECT_TRUE(t.owner->GetFirstEnabledBehavior()->DoMouseCommand({1, 1}, Key(0)));
        break;
      case kHandlerCursor:
        EXPECT_TRUE(t.owner->GetFirstEnabledBehavior()->DoSetCursor({1, 1}));
        break;
      case kHandlerPrepareMenus:
        t.owner->HandleSetupMenus();
        break;
      case kHandlerChange:
        t.owner->ReceiveUpdate(66, nullptr, nullptr);
        break;
    }
    // The exact match also proves that the owner's own response did not run, since the owner would
    // have logged under "ownr".
    EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{c.expected})) << int(c.kind);
    // The behaviour is switched on again after its walk.
    EXPECT_TRUE(t.owner->GetFirstBehavior()->IsEnabled());
  }
}

TEST_F(BehaviorsTest, KindsWithoutEntriesAndOtherKeysReachTheOwner) {
  Tree t;
  t.Attach({Entry(kHandlerKeyDown, kHandlerYieldAction, 4, 'q', 0, "chld")});
  t.owner->HandleKeyDown(Key('w'));  // the kind is on: consumed, no entry matches
  t.owner->HandleMenuCommand(5);     // the kind is off: the owner answers
  t.owner->HandleKeyDown(Key('q', tb::keyDown));
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"ownr:cmd5", "chld:keyq"}));
  // A repeated command key takes the default road even with the kind on.
  gBehaviorLog.clear();
  Tree t2;
  t2.Attach({Entry(kHandlerCommandKey, kHandlerYieldAction, 4, 'q', 0, "chld")});
  t2.owner->HandleCommandKey(Key('q', tb::autoKey));
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"ownr:cmdkeyq"}));
}

TEST_F(BehaviorsTest, AppleEventGoesToTheTargetsFirstBehaviour) {
  Tree t;
  t.Attach({Entry(kHandlerAppleEvent, kHandlerYieldAction, 4, 991, 0, "chld")});
  // The target needs a behaviour of its own here, because the event is passed to that and not to a
  // response of the view.
  t.child->AddBehavior(new TKeyLogBehavior("childB"));
  tb::AppleEvent event(1, 2), reply;
  EXPECT_TRUE(t.owner->HandleAppleEvent(991, event, reply));
  EXPECT_TRUE(t.owner->HandleAppleEvent(992, event, reply));  // consumed, nothing yielded
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"childB:ae991"}));
}

TEST_F(BehaviorsTest, AnyKeyMenuEntryEnablesItsCommandAndHidesTheCommand) {
  Tree t;
  t.Attach({Entry(kHandlerMenuCommand, 3, 3, 0, 4321, "    ", "", true)});
  EXPECT_FALSE(table_.IsCommandEnabled(4321));
  // An any-key entry matches each command, so its key of 0 is not compared. Action 3 enables the
  // command in the parameter, 4321, and not the one that came in.
  for (CommandNumber c : {1, 77, 4321}) t.owner->HandleMenuCommand(c);
  EXPECT_TRUE(table_.IsCommandEnabled(4321));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // log.
  EXPECT_TRUE(gBehaviorLog.empty()) << gBehaviorLog.front();
}

TEST_F(BehaviorsTest, TargetKindsFindTheirObjects) {
  TApplication app;
  // The tree stands in no window here, so the four kinds that go through a window (7 to 10) find
  // nothing. Kind 7 misses 'chld' although it is right below the owner, while kind 4 finds the
  // same view. A missing target skips the entry without an error.
  struct Case {
    std::uint8_t targetKind;
    const char* view;
    const char* expected;  // "" when the entry is skipped
  } cases[] = {
      {3, "    ", "ownr:event9"},
      {4, "chld", "chld:event9"},
      {4, "none", ""},
      {5, "    ", "prnt:event9"},
      {9, "    ", ""},  // no window
      {7, "chld", ""},
      {10, "none", ""},
      {8, "chld", ""},
  };
  for (const Case& c : cases) {
    gBehaviorLog.clear();
    Tree t;
    t.Attach({Entry(kHandlerEvent, 8, c.targetKind, 1, 9, c.view)});
    t.owner->HandleEvent(1, nullptr, nullptr);
    std::vector<std::string> expected;
    // An empty string stands for an empty log, not for a log with one empty line.
    if (*c.expected) expected.push_back(c.expected);
    EXPECT_EQ(gBehaviorLog, expected) << int(c.targetKind);
  }
  // The application and its current target.
  Tree t;
  THandlerBehavior* h = t.Attach({});
  EXPECT_EQ(h->FindHandlerTarget(Entry(1, 7, 1, 0)), &app);
  SetCurrentTarget(t.child);
  EXPECT_EQ(h->FindHandlerTarget(Entry(1, 7, 6, 0)), t.child);
  // Done before the tree is destroyed at the end of the test, so the application is not left with
  // a pointer to the freed child. The tree goes first because it was declared after the
  // application.
  SetCurrentTarget(nullptr);
}

TEST_F(BehaviorsTest, WindowTargetKindsFindTheirWindows) {
  TApplication app;
  // A window 'wind' holding 'prnt' > 'ownr' > 'chld', and a view 'far ' in it.
  auto* window = new TWindow();
  window->SetIdentifier(MakeID("wind"));
  window->IView(nullptr, {0, 0}, {100, 100});
  Tree t;
  window->AddSubView(t.parent);
  auto* far = new TLogView("far ");
  window->AddSubView(far);
  // A window is looked up by its identifier through the application's list, so it has to be
  // entered there for kinds 8 and 10.
  app.GetWindowList().InsertLast(window);
  // Kind 10 takes the window's identifier from the view field. Kind 8 uses both fields, the window
  // from one and the view in it from the other, so a wrong window fails even when 'far ' exists.
  // Kind 7 searches the whole window and finds 'far ', which is not below the owner.
  struct Case {
    std::uint8_t targetKind;
    const char* view;
    const char* windowId;
    TEventHandler* expected;
  } cases[] = {
      {9, "    ", "    ", window},  {7, "far ", "    ", far},      {7, "none", "    ", nullptr},
      {10, "wind", "    ", window}, {10, "none", "    ", nullptr}, {8, "far ", "wind", far},
      {8, "far ", "none", nullptr},
  };
  THandlerBehavior* h = t.Attach({});
  for (const Case& c : cases) {
    HandlerEntry e = Entry(kHandlerEvent, 8, c.targetKind, 1, 9, c.view);
    e.windowIdentifier = 0;
    for (int i = 0; i < 4; ++i)
      e.windowIdentifier = (e.windowIdentifier << 8) | std::uint8_t(c.windowId[i]);
    EXPECT_EQ(h->FindHandlerTarget(e), c.expected) << int(c.targetKind) << " " << c.view;
  }
  // A hidden window is not found by its identifier.
  window->Show(false, false);
  EXPECT_EQ(h->FindHandlerTarget(Entry(kHandlerEvent, 8, 10, 1, 9, "wind")), nullptr);
  // Taken out first so that freeing the window does not free the parent, which the Tree destructor
  // still has to do.
  t.parent->Unlink();
  window->Free();
}

class TActionHookBehavior : public THandlerBehavior {
 public:
  void HandlerAction(std::uint8_t kind, std::int32_t p, TEventHandler* t) override {
    // Receives the kind of the event, the entry's parameter and the target found. The cast holds
    // because this test's entry targets a view.
    gBehaviorLog.push_back("hook" + std::to_string(kind) + ":" + std::to_string(p) + ":" +
                   Name(static_cast<TView*>(t)->GetIdentifier()));
  }
};

TEST_F(BehaviorsTest, ActionsOnTheTarget) {
  {
    Tree t;
    // All five entries have key 1, so one event runs them in order. Action 8 sends an event, 9 a
    // menu command, 10 an update, and 11 sets the user value to 88. Action 7 comes last and adds
    // nothing to the log.
    t.Attach({Entry(kHandlerEvent, 8, 4, 1, 55, "chld"), Entry(kHandlerEvent, 9, 4, 1, 66, "chld"),
              Entry(kHandlerEvent, 10, 4, 1, 77, "chld"),
              Entry(kHandlerEvent, 11, 4, 1, 88, "chld"),
              Entry(kHandlerEvent, 7, 4, 1, 99, "chld")});
    t.owner->HandleEvent(1, nullptr, nullptr);
    EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"chld:event55", "chld:cmd66", "chld:update77"}));
    EXPECT_EQ(t.child->GetUserValue(), 88);
  }
  {
    gBehaviorLog.clear();
    Tree t;
    auto* h = new TActionHookBehavior();
    h->AddEntry(Entry(kHandlerKeyDown, 12, 4, 'z', 5, "chld"));
    t.owner->AddBehavior(h);
    t.owner->HandleKeyDown(Key('z'));
    EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"hook6:5:chld"}));
  }
  {
    // Dependencies: 13/14 make the target depend on the owner and undo it,
    // 15/16 the other way round.
    Tree t;
    // Each entry has its own key, so events 1 to 4 trigger one action at a time. Both dependencies
    // exist together after event 2, before events 3 and 4 remove them one by one; neither
    // direction may disturb the other.
    t.Attach({Entry(kHandlerEvent, 13, 4, 1, 0, "chld"), Entry(kHandlerEvent, 15, 4, 2, 0, "chld"),
              Entry(kHandlerEvent, 14, 4, 3, 0, "chld"),
              Entry(kHandlerEvent, 16, 4, 4, 0, "chld")});
    t.owner->HandleEvent(1, nullptr, nullptr);
    EXPECT_EQ(t.owner->DependentCount(), 1u);
    t.owner->HandleEvent(2, nullptr, nullptr);
    EXPECT_EQ(t.child->DependentCount(), 1u);
    t.owner->HandleEvent(3, nullptr, nullptr);
    t.owner->HandleEvent(4, nullptr, nullptr);
    EXPECT_EQ(t.owner->DependentCount(), 0u);
    EXPECT_EQ(t.child->DependentCount(), 0u);
  }
}

TEST_F(BehaviorsTest, ReleasingTheBehaviourFromItsOwnActionEndsTheWalk) {
  struct Case {
    std::uint8_t action;
    std::uint8_t kind;
  } cases[] = {{1, kHandlerMenuCommand}, {2, kHandlerMenuCommand}, {1, kHandlerIdle}};
  for (const Case& c : cases) {
    gBehaviorLog.clear();
    auto* parent = new TLogView("prnt");
    auto* owner = new TLogView("ownr");
    parent->AddSubView(owner);
    auto* h = new THandlerBehavior();
    // Closing the owner frees it and its behaviour; the entry after it must
    // not run.
    h->AddEntry(Entry(c.kind, c.action, 3, 0, 0, "    ", "", true));
    // This entry would send command 42 to the superview, which survives. Were it still run,
    // "prnt:cmd42" would appear in the log, so an empty log proves that the walk ended.
    h->AddEntry(Entry(c.kind, 9, 5, 0, 42, "    ", "", true));
    owner->AddBehavior(h);
    if (c.kind == kHandlerIdle) {
      // The true result tells the caller that the owner may no longer be there. After either call
      // neither owner nor h may be touched, only the parent.
      EXPECT_TRUE(owner->HandleIdle(IdlePhase::kIdleContinue));
    } else {
      owner->HandleMenuCommand(3);
    }
    EXPECT_TRUE(parent->GetSubViews().empty());
    EXPECT_TRUE(gBehaviorLog.empty()) << gBehaviorLog.front();
    parent->Free();
  }
}

// A key that closes the view (a dialog's close key) frees the view with
// every behaviour of it while the key is still being handled: the key
// behaviours before the closing one, and a broadcast over the subviews,
// stop there (clean under ASan).
TEST_F(BehaviorsTest, AKeyThatClosesTheViewEndsTheKeyBehaviours) {
  struct Case {
    bool broadcast;  // a broadcast before the closing entry, else a key behaviour
    bool commandKey;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    gBehaviorLog.clear();
    auto* parent = new TLogView("prnt");
    auto* owner = new TLogView("ownr");
    parent->AddSubView(owner);
    owner->AddSubView(new TLogView("sub "));
    if (c.broadcast) {
      auto* b = new TBroadcastCmdKey();
      b->IBroadcastCmdKey(MakeID("bcst"));
      owner->AddBehavior(b);
    } else {
      auto* b = new TCmdKeyBehavior();
      b->ICmdKeyBehavior(MakeID("ckey"), 'o');
      owner->AddBehavior(b);
    }
    auto* h = new THandlerBehavior();
    h->AddEntry(Entry(c.commandKey ? kHandlerCommandKey : kHandlerKeyDown, 1, 3, 0, 0, "    ", "",
                      true));
    // Added after the key behaviour or the broadcast, so that the one before it is still in the
    // middle of the key when this one closes the view. The key 'o' is the one the key behaviour
    // listens for.
    owner->AddBehavior(h);
    if (c.commandKey) {
      owner->HandleCommandKey(Key('o'));
    } else {
      owner->HandleKeyDown(Key('o'));
    }
    EXPECT_TRUE(parent->GetSubViews().empty()) << c.broadcast << c.commandKey;
    parent->Free();
  }
}

// A subview's key behaviour that closes the broadcasting view ends the
// broadcast: the subviews after it are not offered the key.
TEST_F(BehaviorsTest, ABroadcastEndsWhenASubviewClosesItsView) {
  auto* parent = new TLogView("prnt");
  auto* root = new TLogView("root");
  parent->AddSubView(root);
  auto* a = new TLogView("vwA ");
  auto* b = new TLogView("vwB ");
  root->AddSubView(a);
  root->AddSubView(b);
  auto* broadcast = new TBroadcastCmdKey();
  broadcast->IBroadcastCmdKey(MakeID("bcst"));
  root->AddBehavior(broadcast);
  auto* h = new THandlerBehavior();
  // Closes the superview of A: the broadcasting view.
  h->AddEntry(Entry(kHandlerKeyDown, 1, 5, 0, 0, "    ", "", true));
  a->AddBehavior(h);
  // Not the last behaviour of A: the broadcast unlinks the last one from
  // its view while the key runs.
  a->AddBehavior(new TKeyLogBehavior("A"));
  b->AddBehavior(new TKeyLogBehavior("B"));
  root->HandleKeyDown(Key('x'));
  EXPECT_TRUE(parent->GetSubViews().empty());
  // Only the absence of B's behaviour is required. What A's second behaviour logged is left open.
  EXPECT_EQ(std::find(gBehaviorLog.begin(), gBehaviorLog.end(), "B:key"), gBehaviorLog.end());
  parent->Free();
}

TEST_F(BehaviorsTest, AFailingActionLeavesTheBehaviourSwitchedOff) {
  Tree t;
  THandlerBehavior* h = t.Attach(
      {Entry(kHandlerMenuCommand, 5, 3, 9, 32000), Entry(kHandlerMenuCommand, 9, 4, 9, 1, "chld")});
  // Both entries match command 9. The first fails while loading its view, and the exception passes
  // through the walk to the caller, so the second entry, which would log "chld:cmd1", is not
  // reached.
  EXPECT_THROW(t.owner->HandleMenuCommand(9), tb::FailureError);  // no 'View' 32000
  // The behaviour is switched off for the length of its walk and on again at the end. An exception
  // skips that end, so it remains off.
  EXPECT_FALSE(h->IsEnabled());
  EXPECT_TRUE(gBehaviorLog.empty());
  // Freed later, it touches no walk that is over (clean under ASan).
}

// ---- Start-up entries -----------------------------------------------------------------------

TEST_F(BehaviorsTest, StartUpEntriesRunOnceAfterLoading) {
  // The application is made before the stream is loaded, because the start-up command raised by
  // loading waits in its queue.
  TApplication app;
  Tree t;
  THandlerBehavior* h = LoadHandler(HandlerStream(
      2, {Entry(kHandlerStartUp, 8, 4, 0, 14, "chld"), Entry(kHandlerStartUp, 11, 3, 0, 5)}));
  EXPECT_TRUE(h->GetFlags() & kHandlerStartUpPending);
  // The entries look for the owner and a subview of it, so the behaviour must be attached before
  // the queue runs. Attaching does not run them by itself, as the empty log shows.
  t.owner->AddBehavior(h);
  EXPECT_TRUE(gBehaviorLog.empty());
  app.PerformQueuedCommands();
  // The second pass shows that the entries run only once: a repeat would log "chld:event14" twice.
  app.PerformQueuedCommands();
  EXPECT_EQ(gBehaviorLog, (std::vector<std::string>{"chld:event14"}));
  EXPECT_EQ(t.owner->GetUserValue(), 5);
  EXPECT_FALSE(h->GetFlags() & kHandlerStartUpPending);
  EXPECT_EQ(app.QueuedCommandCount(), 0u);
}

TEST_F(BehaviorsTest, ReleaseDuringStartUpWaitsForTheCommand) {
  for (bool runQueue : {true, false}) {
    gBehaviorLog.clear();
    // Held by pointer so that the application, and its queue with it, can be destroyed at a chosen
    // moment while the tree still stands.
    auto app = std::make_unique<TApplication>();
    Tree t;
    THandlerBehavior* h =
        LoadHandler(HandlerStream(2, {Entry(kHandlerStartUp, 8, 4, 0, 14, "chld")}));
    t.owner->AddBehavior(h);
    // The owner drops it while the start-up command is pending: only noted.
    t.owner->RemoveBehavior(h);
    h->Free();
    // Reading h after Free is possible only because the release is put off while the command is
    // pending. Once the queue has run or the application is gone, the pointer is dead.
    EXPECT_TRUE(h->GetFlags() & kHandlerReleaseRequested);
    // The command frees it without running the entries; a queue dropped
    // unrun frees it too (ASan checks both).
    if (runQueue) app->PerformQueuedCommands();
    app.reset();
    EXPECT_TRUE(gBehaviorLog.empty());
  }
}

TEST_F(BehaviorsTest, BehaviourRecordsInAViewTemplateAttachToTheirView) {
  // A button with a 'ckey' record under it.
  std::vector<std::uint8_t> t = {0, 1};
  // Length byte, characters, and a zero if the buffer is then odd. The fill depends on the
  // position in the whole template, not on the string alone; both agree as long as each string
  // starts at an even offset, which rec sees to.
  auto pstr = [&](const std::string& s) {
    t.push_back(static_cast<std::uint8_t>(s.size()));
    t.insert(t.end(), s.begin(), s.end());
    if (t.size() % 2) t.push_back(0);
  };
  // Views and behaviours share this record form: name, signature, identifier, four words, a long,
  // the fields with their length, and the number of records below. Only the low byte of that
  // number is taken from the argument, so it must stay under 256.
  auto rec = [&](const std::string& cls, IDType sig, IDType id, std::vector<std::uint8_t> fields,
                 std::int16_t subviews) {
    pstr(cls);
    Put32(t, sig);
    Put32(t, id);
    for (std::int16_t v : {0, 0, 20, 60}) {
      t.push_back(static_cast<std::uint8_t>(v >> 8));
      t.push_back(static_cast<std::uint8_t>(v));
    }
    Put32(t, 0);
    t.push_back(static_cast<std::uint8_t>(fields.size() >> 8));
    t.push_back(static_cast<std::uint8_t>(fields.size()));
    t.insert(t.end(), fields.begin(), fields.end());
    if (t.size() % 2) t.push_back(0);
    t.push_back(0);
    t.push_back(static_cast<std::uint8_t>(subviews));
  };
  // The tree is written in depth-first order, and the counts give it its shape. The behaviour
  // counts as a record below its view, so the button announces 1 although it has no subview.
  rec("TView", 0, MakeID("root"), {}, 1);
  rec("TButton", 0, MakeID("okay"), {0, 1, 0, 0, 0, 0}, 1);
  // With an empty class name the signature decides the class. The fields are the letter 'K' and
  // the flag 1, which come back below as the lower key 'k' and command-only.
  rec("", kCmdKeySignature, MakeID("ck01"), {'K', 1}, 0);
  TView* root = nullptr;
  try {
    root = CreateViewsFromBytes(t, nullptr);
  } catch (const tb::FailureError& f) {
    // Ends the test at once, so root is not used when the views could not be made.
    FAIL() << f.code();
  }
  TView* button = root->FindSubviewById(MakeID("okay"));
  ASSERT_NE(button, nullptr);
  auto* ck = dynamic_cast<TCmdKeyBehavior*>(button->GetBehaviorWithIdentifier(MakeID("ck01")));
  ASSERT_NE(ck, nullptr);
  EXPECT_EQ(ck->GetKey(), 'k');
  EXPECT_TRUE(ck->GetCommandOnly());
  EXPECT_EQ(ck->GetIdentifier(), MakeID("ck01"));
  // The behaviour read from the template has found its button, just as one attached by hand does.
  EXPECT_EQ(ck->GetTargetControl(), button);
  root->Free();
}

}  // namespace
}  // namespace fw

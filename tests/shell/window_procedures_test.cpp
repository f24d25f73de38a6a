/*
 * Sends window messages to the program's frame, plain and MDI child procedures on a headless host
 * and checks what they answer, hand over and lay out. Each test class wraps a real procedure in
 * one that logs the message first, while a recorder collects the hand-over calls and a handler the
 * opened paths. The fixture builds a frame with an MDI client inside it, and the tests clear the
 * logs, send a message, pump the queue where the effect is posted, and read the logs. Most state
 * is global, so SetUp and TearDown set and reset it around each test.
 */
#include "shell/window_procedures.h"
#include "shell/shell_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/document_windows.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/native_menus.h"
#include "platform/win32/message_handover.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"
#include "shell/single_instance.h"
#include "shell/window_utilities.h"
#include "tests/platform/win32/temp_env.h"
#include "ui/look/size_limits.h"
#include "ui/look/windows.h"

namespace {

using namespace w32;

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Points at the running fixture's log_. The logging procedures write through it without a check,
// so it must be set before a window of their classes gets a message.
std::vector<Logged>* gLog = nullptr;
// What a test child answers to WM_QUERYENDSESSION.
LRESULT gChildEndSessionAnswer = 1;

// The entry is added before the real procedure runs, so messages it sends in turn come later in
// the log than the one that caused them.
LRESULT LoggedFrame(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog->push_back({h, m, w, l});
  return FrameWindowProc(h, m, w, l);
}
LRESULT LoggedPlain(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog->push_back({h, m, w, l});
  return PlainWindowProc(h, m, w, l);
}
LRESULT LoggedMdiChild(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog->push_back({h, m, w, l});
  return MDIChildWindowProc(h, m, w, l);
}
// A child that may refuse the end of the session.
LRESULT RefusingChild(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_QUERYENDSESSION) return gChildEndSessionAnswer;
  return DefMDIChildProcA(h, m, w, l);
}

constexpr const char* kFrameClass = "OrbidraftProcTestFrame";
constexpr const char* kPlainClass = "OrbidraftProcTestPlain";
constexpr const char* kMdiClass = "OrbidraftProcTestMdi";
constexpr const char* kRefusingClass = "OrbidraftProcTestRefusing";

class WindowProceduresTest : public ::testing::Test {
 protected:
  // The order matters: gLog is set before the first window exists, the host is installed before
  // the window calls, the classes are registered before windows are made of them, and the frame is
  // made before the client that has it as parent. The recorder is installed after both windows and
  // log_ is cleared at the end, so a test does not start with the messages of this set-up.
  void SetUp() override {
    gLog = &log_;
    gChildEndSessionAnswer = 1;
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    const std::pair<const char*, WNDPROC> classes[] = {{kFrameClass, LoggedFrame},
                                                       {kPlainClass, LoggedPlain},
                                                       {kMdiClass, LoggedMdiChild},
                                                       {kRefusingClass, RefusingChild}};
    for (const auto& [name, proc] : classes) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = proc;
      wc.cbWndExtra = 32;
      wc.lpszClassName = name;
      ASSERT_NE(RegisterClassA(&wc), 0);
    }
    gFrameWindow = CreateWindowExA(0, kFrameClass, "Orbidraft", 0x06CF0000, 0, 0, 800, 600, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(gFrameWindow, nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 0};
    // Made with no size of its own; the frame's layout gives it its place between the margins.
    gClientWindow = CreateWindowExA(0, "mdiclient", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                    gFrameWindow, nullptr, nullptr, &ccs);
    ASSERT_NE(gClientWindow, nullptr);
    gPortFlags = kPortFlagMdi;
    SetHandOverRecorder([this](const HandOverCall& c) { calls_.push_back(c); });
    SetOpenFilesHandler([this](const std::vector<std::string>& paths) {
      opened_.insert(opened_.end(), paths.begin(), paths.end());
    });
    // Takes out whatever is still queued, so that the copy-data test finds only what its own
    // messages put there.
    while (TakeQueuedHandOver()) {
    }
    log_.clear();
  }
  void TearDown() override {
    // The frame of a test is no program frame: no placement is saved.
    gFrameWindow = nullptr;
    gClientWindow = nullptr;
    gPortFlags = 0;
    // Reset while gLog is still set: a message that reaches a logging procedure during these steps
    // still finds a log to write to.
    ResetWindowsApi();
    ResetWindowProcedureState();
    while (TakeQueuedHandOver()) {
    }
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    gLog = nullptr;
  }
  // Returns copies in the order the calls were made, so a test may clear calls_ and keep working
  // with the result.
  std::vector<HandOverCall> CallsOf(HandOverRole role) const {
    std::vector<HandOverCall> out;
    for (const HandOverCall& c : calls_)
      if (c.role == role) out.push_back(c);
    return out;
  }
  // Counts the messages of one kind that one window got since log_ was last cleared. Within the
  // fixture this name hides the struct of the same name, which is why the struct is written
  // ::Logged there.
  int Logged(HWND h, UINT msg) const {
    int n = 0;
    for (const auto& m : log_) n += (m.hwnd == h && m.msg == msg) ? 1 : 0;
    return n;
  }
  // Made by a message to the client rather than directly, so the client knows the window as one of
  // its children and can maximise, tile and cascade it. The handle comes back as the message's
  // answer and may be null, which callers check.
  HWND NewMdiChild(const char* cls, const char* title) {
    MDICREATESTRUCTA mc{cls, title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, 300, 200, 0, 0};
    return reinterpret_cast<HWND>(
        SendMessageA(gClientWindow, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  }
  // A visible floating palette (a toolbox window of kind 128) with its
  // plain native window.
  HWND NewFloatingWindow() {
    // The order is top, left, bottom, right: a palette 200 wide and 150 high, within the 800 x 600
    // screen.
    const tb::Rect r{100, 500, 250, 700};
    tb::WindowPtr w =
        tb::NewCWindow(nullptr, &r, "Palette", true, tb::floatGrowProc, tb::kInFront, true, 0);
    tb::SetWindowKind(w, tb::kFloatingKind);
    return AttachNativeWindow(w, kPlainClass, gFrameWindow);
  }
  // Empties the queue of high-level events and tells whether a quit request was among them. The
  // event's ID is split over the point, v holding the upper 16 bits and h the lower; both go
  // through an unsigned 16-bit type first, so a negative half does not spread its sign over the
  // other. Since the events are consumed, a second call sees only requests posted after the first.
  bool QuitRequestPosted() {
    tb::EventRecord ev{};
    bool posted = false;
    while (tb::GetNextEvent(tb::highLevelEventMask, &ev)) {
      posted =
          posted || (ev.message == tb::kCoreEventClass &&
                     (static_cast<std::uint32_t>(static_cast<std::uint16_t>(ev.where.v)) << 16 |
                      static_cast<std::uint16_t>(ev.where.h)) == tb::kAEQuitApplication);
    }
    return posted;
  }

  w32::testing::TempFolders folders_;
  host::HeadlessHost* host_ = nullptr;
  std::vector<::Logged> log_;
  std::vector<HandOverCall> calls_;
  std::vector<std::string> opened_;
};

TEST_F(WindowProceduresTest, FrameCloseQuitsThroughTheMenuCommandUnlessAChildRefuses) {
  EXPECT_EQ(SendMessageA(gFrameWindow, WM_CLOSE, 0, 0), 0);
  auto commands = CallsOf(HandOverRole::kMenuCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 0xFFFFu);
  EXPECT_TRUE(QuitRequestPosted());
  EXPECT_TRUE(IsWindow(gFrameWindow));  // the default procedure did not destroy it

  // A child that does not accept the end of the session keeps everything.
  calls_.clear();
  // The call above has already emptied the event queue, so a quit request found from here on could
  // only come from the second close.
  HWND refusing = NewMdiChild(kRefusingClass, "Refusing");
  ASSERT_NE(refusing, nullptr);
  gChildEndSessionAnswer = 0;
  EXPECT_FALSE(ChildrenAcceptEndSession());
  EXPECT_EQ(SendMessageA(gFrameWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(CallsOf(HandOverRole::kMenuCommand).empty());
  EXPECT_FALSE(QuitRequestPosted());
  // With the answer changed back the same child lets the session end, which shows that the refusal
  // came from its answer and not from its being there.
  gChildEndSessionAnswer = 1;
  EXPECT_TRUE(ChildrenAcceptEndSession());
}

TEST_F(WindowProceduresTest, FrameCommandsGoToHelpTheMenuHandOverOrTheDefaultProcedure) {
  struct Case {
    WPARAM command;
    // Optional because 0 is a real value here: command 128 hands over 0, while 127 hands over
    // nothing.
    std::optional<WPARAM> menuCommand;  // what the menu-command hand-over got
    std::string help;                   // the help key asked for ("" none)
  };
  // Three outcomes stand side by side: commands that are answered but passed on to neither the
  // menu nor help, commands that reach the menu hand-over, and commands that ask for a help topic.
  // The rows at 127 and 128 and at 0x0E00 and 0xF000 lie on the two sides of a change of outcome.
  const Case cases[] = {
      {5, std::nullopt, ""},
      {127, std::nullopt, ""},
      {135, std::nullopt, ""},
      {137, std::nullopt, ""},
      {0xF000, std::nullopt, ""},
      {0xF123, std::nullopt, ""},
      {0xFFFF, std::nullopt, ""},
      {128, 0, ""},
      {512, 512, ""},
      {0x0E00, 0x0E00, ""},
      {130, std::nullopt, "command"},
      {132, std::nullopt, "keyboard"},
      {134, std::nullopt, "windows"},
  };
  gHelpPath = "/opt/orbidraft/Orbidraft.HLP";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    calls_.clear();
    EXPECT_EQ(SendMessageA(gFrameWindow, WM_COMMAND, c.command, 0), 0);
    auto commands = CallsOf(HandOverRole::kMenuCommand);
    auto help = CallsOf(HandOverRole::kHelp);
    if (c.menuCommand) {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].wParam, *c.menuCommand);
    } else {
      EXPECT_TRUE(commands.empty());
    }
    if (c.help.empty()) {
      EXPECT_TRUE(help.empty());
    } else {
      ASSERT_EQ(help.size(), 1u);
      EXPECT_EQ(help[0].msg, HELP_KEY);
      // Path and key are recorded as one text, so command 130 gives
      // "/opt/orbidraft/Orbidraft.HLP|command".
      EXPECT_EQ(help[0].text, gHelpPath + "|" + c.help);
    }
  }
  // Help on help asks without a key; WinHelp answers FALSE, there being no viewer.
  calls_.clear();
  SendMessageA(gFrameWindow, WM_COMMAND, 136, 0);
  ASSERT_EQ(CallsOf(HandOverRole::kHelp).size(), 1u);
  EXPECT_EQ(CallsOf(HandOverRole::kHelp)[0].msg, HELP_HELPONHELP);
  EXPECT_EQ(WinHelpA(gFrameWindow, gHelpPath.c_str(), HELP_HELPONHELP, 0), FALSE);
  gHelpPath.clear();
}

TEST_F(WindowProceduresTest, DroppedFilesOpenWholeAndInDropOrder) {
  // The folder part has 8 bytes, so 3992 more make 4000, far beyond the 255 characters of the last
  // case.
  const std::string longPath = "/home/u/" + std::string(3992, 'p');
  ASSERT_EQ(longPath.size(), 4000u);
  struct Case {
    const char* what;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"no files", {}},
      {"several", {"/home/u/b.obx", "/home/u/a.obx", "/home/u/c d.dwg"}},
      {"a path of 4,000 bytes", {longPath}},
      {"255 characters", {std::string(255, 'q')}},
  };
  // The same batches go to the frame and to a floating palette, because two different window
  // procedures take drops.
  for (HWND target : {gFrameWindow, NewFloatingWindow()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      calls_.clear();
      opened_.clear();
      // The procedure that gets a non-empty drop finishes it. With an empty one the handle stays
      // with the sender, so the test has to finish it itself.
      HDROP drop = CreateDrop(c.paths);
      EXPECT_EQ(SendMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0), 0);
      PumpWindowsMessages();  // the batch goes to the application
      EXPECT_EQ(opened_, c.paths);
      if (c.paths.empty()) {
        // Returned at once: no request begun, the drop not finished.
        EXPECT_TRUE(CallsOf(HandOverRole::kOpenFileBegin).empty());
        EXPECT_TRUE(DropIsLive(drop));
        DragFinish(drop);
      } else {
        // One request is begun for the whole batch, however many paths it holds; the case with
        // three files also gives one.
        EXPECT_EQ(CallsOf(HandOverRole::kOpenFileBegin).size(), 1u);
        EXPECT_FALSE(DropIsLive(drop));
      }
    }
  }
}

TEST_F(WindowProceduresTest, CopyDataAnswersOnlyTheThreeCodesWithTextEndedWithinItsLength) {
  struct Case {
    const char* what;
    std::int32_t code;
    std::vector<char> data;
    // The length stated in the message, which may be less than data holds: the case with the zero
    // just past the end has three bytes and states two.
    DWORD size;
    LRESULT answer;
    std::string queued;  // "" nothing
  };
  const Case cases[] = {
      {"open", -1234, {'/', 'a', '.', 'o', 'b', 'x', '\0'}, 7, 1, "/a.obx"},
      {"print", -1235, {'/', 'p', '\0'}, 3, 1, "/p"},
      {"the zero before the end", -1234, {'/', 'q', '\0', 'z', 'z'}, 5, 1, "/q"},
      {"another code", -1, {'/', 'a', '\0'}, 3, 0, ""},
      {"a code next to the open code", -1233, {'/', 'a', '\0'}, 3, 0, ""},
      {"no zero within cbData", -1234, {'/', 'a', 'b'}, 3, 0, ""},
      {"the zero just past cbData", -1234, {'/', 'a', '\0'}, 2, 0, ""},
      {"no data", -1235, {}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes in a buffer of exactly the stated length, so that a read past
    // cbData is caught by the sanitizer.
    std::unique_ptr<char[]> bytes(c.size ? new char[c.size] : nullptr);
    if (c.size) std::memcpy(bytes.get(), c.data.data(), c.size);
    // Widening through a signed type keeps the code negative: -1234 arrives with its upper bits
    // set, as a 64-bit sender passing a negative number would have it.
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(static_cast<std::intptr_t>(c.code)), c.size,
                       bytes.get()};
    EXPECT_EQ(SendMessageA(gFrameWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), c.answer);
    // Taking the request also removes it, so each case begins with an empty queue, and a request
    // that should not have been queued shows up in its own case.
    const auto queued = TakeQueuedHandOver();
    if (c.queued.empty()) {
      EXPECT_FALSE(queued.has_value());
    } else {
      ASSERT_TRUE(queued.has_value());
      EXPECT_EQ(queued->path, c.queued);
      EXPECT_EQ(queued->code, c.code);
    }
  }
  // A message with no structure at all is answered with 0 as well.
  EXPECT_EQ(SendMessageA(gFrameWindow, WM_COPYDATA, 0, 0), 0);
  // The ping answers whether start-up has finished.
  COPYDATASTRUCT ping{static_cast<ULONG_PTR>(static_cast<std::intptr_t>(-1236)), 0, nullptr};
  for (bool ready : {false, true}) {
    AppReadyFlag = ready;
    EXPECT_EQ(SendMessageA(gFrameWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&ping)),
              ready ? 1 : 0);
  }
  AppReadyFlag = false;
}

TEST_F(WindowProceduresTest, MenuSelectionFindsTheToolboxMenuAndItemNumber) {
  // The menu has four entries at positions 0 to 3, the sub-menu at position 1. The separator
  // counts as an entry, which makes "Last" item 4.
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 900, "Inner");
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 501, "First");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<ULONG_PTR>(sub), "More");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 502, "Last");
  SetMenuToolboxID(menu, 140);
  struct Case {
    std::int16_t item;
    bool found;
    std::int16_t itemNumber;
  };
  const Case cases[] = {
      {1, true, 2},                     // the sub-menu at position 1: position + 1
      {501, true, 1},                   // commands by their id
      {502, true, 4}, {999, false, 0},  // no such command
      {4, false, 0},                    // a position past the end that is no command either
  };
  // A selection is a position when it names a sub-menu and a command id otherwise. Thus 1 finds
  // "More" and gives item 2, while 501 is matched by id and gives item 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::int16_t id = -1, number = -1;
    EXPECT_EQ(MenuItemOfSelection(menu, c.item, &id, &number), c.found);
    EXPECT_EQ(number, c.itemNumber);
    // The menu's id is given even when no item is found; only a null menu gives 0 for both.
    EXPECT_EQ(id, 140);
  }
  std::int16_t id = -1, number = -1;
  EXPECT_FALSE(MenuItemOfSelection(nullptr, 1, &id, &number));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(number, 0);
  // The frame's WM_MENUSELECT shows the hint of what it found and hands over.
  SendMessageA(gFrameWindow, WM_MENUSELECT, static_cast<WPARAM>(MAKELPARAM(1, 0x10)),
               reinterpret_cast<LPARAM>(menu));
  // The hint packs the menu id into the upper 16 bits and the item number into the lower:
  // selection 1 is item 2 of menu 140, so 140 * 65536 + 2 = 9175042.
  EXPECT_EQ(LastMenuSelectHint(), (140 << 16) | 2);
  EXPECT_EQ(CallsOf(HandOverRole::kMenuSelect).size(), 1u);
  DestroyMenu(menu);
  DestroyMenu(sub);
}

TEST_F(WindowProceduresTest, ASizingEdgeOfAFloatingWindowStartsSizing) {
  HWND palette = NewFloatingWindow();
  ASSERT_NE(palette, nullptr);
  HWND drawing = NewMdiChild(kMdiClass, "Drawing");
  ASSERT_NE(drawing, nullptr);
  struct Case {
    HWND hwnd;
    LRESULT hit;
    // In the rows that size, this is 0xF000 plus the hit code less 9: HTLEFT is 10 and gives
    // 0xF001, HTTOP is 12 and gives 0xF003, HTBOTTOMRIGHT is 17 and gives 0xF008.
    WPARAM sizing;  // the posted system command, 0 for none
  };
  const Case cases[] = {
      {palette, HTLEFT, 0xF001},        {palette, HTTOP, 0xF003},
      {palette, HTBOTTOMRIGHT, 0xF008}, {palette, HTCAPTION, 0},
      {palette, HTCLIENT, 0},           {drawing, HTBOTTOMRIGHT, 0},  // not a plain window
  };
  const LPARAM where = MAKELPARAM(650, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    log_.clear();
    calls_.clear();
    SendMessageA(c.hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.hit), where);
    // A press that starts sizing is not also handed over as a pointer event; the other presses
    // are.
    EXPECT_EQ(CallsOf(HandOverRole::kPointer).empty(), c.sizing != 0);
    // The sizing command is posted, not sent, so it reaches the log only when the queue is pumped.
    PumpWindowsMessages();
    std::vector<::Logged> sys;
    for (const auto& m : log_)
      if (m.msg == WM_SYSCOMMAND) sys.push_back(m);
    if (c.sizing) {
      ASSERT_EQ(sys.size(), 1u);
      EXPECT_EQ(sys[0].hwnd, c.hwnd);
      EXPECT_EQ(sys[0].wParam, c.sizing);
      EXPECT_EQ(sys[0].lParam, where);
    } else {
      EXPECT_TRUE(sys.empty());
    }
  }
}

TEST_F(WindowProceduresTest, AFloatingWindowClickKeepsTheFrameCaptionActiveOnce) {
  HWND palette = NewFloatingWindow();
  ASSERT_NE(palette, nullptr);
  // The message names the window to be activated, and its lParam holds the hit code in the low
  // half and the mouse message in the high half. The click leaves a mark that the frame uses up at
  // its next deactivation.
  SendMessageA(palette, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(gFrameWindow),
               MAKELPARAM(HTCAPTION, WM_LBUTTONDOWN));
  calls_.clear();
  // Sent twice on purpose: the first deactivation is turned into an activation and the second goes
  // through unchanged, which proves that the mark lasts for one message only.
  SendMessageA(gFrameWindow, WM_NCACTIVATE, 0, 0);
  SendMessageA(gFrameWindow, WM_NCACTIVATE, 0, 0);
  auto nc = CallsOf(HandOverRole::kNonClient);
  ASSERT_EQ(nc.size(), 2u);
  EXPECT_EQ(nc[0].wParam, 1u);  // kept active
  EXPECT_EQ(nc[1].wParam, 0u);  // then deactivates normally
  // A floating window's own caption stays active when it is deactivated.
  calls_.clear();
  SendMessageA(palette, WM_NCACTIVATE, 0, 0);
  ASSERT_EQ(CallsOf(HandOverRole::kNonClient).size(), 1u);
  EXPECT_EQ(CallsOf(HandOverRole::kNonClient)[0].wParam, 1u);
}

TEST_F(WindowProceduresTest,
       FrameSizeLaysOutTheClientBetweenTheMarginsAndKeepsTheRegionWhenMinimised) {
  SetMDIClientTopMargin(30);
  SetMDIClientBottomMargin(20);
  RECT frame{}, frameClient{}, client{};
  GetWindowRect(gFrameWindow, &frame);
  GetClientRect(gFrameWindow, &frameClient);
  GetWindowRect(gClientWindow, &client);
  // A client rectangle starts at 0, so its bottom is its height, and the difference is what the
  // frame's borders and caption take. For a frame 600 high the MDI client should get 600 - 30 - 20
  // less that amount.
  const int ncHeight = (frame.bottom - frame.top) - frameClient.bottom;
  EXPECT_EQ(client.bottom - client.top, (frame.bottom - frame.top) - 30 - 20 - ncHeight);
  // The margin is counted from below the menu bar.
  EXPECT_EQ(tb::GetDesktopClientRect().top - tb::GetMBarHeight(), 30);
  calls_.clear();
  SendMessageA(gFrameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 400));
  EXPECT_EQ(DesktopRegion().right, 640);
  EXPECT_EQ(DesktopRegion().bottom, 400);
  // A minimised frame reports a size of 0 by 0. Taking it over would lose the region, so the 640
  // from before must remain and no second region be handed over.
  SendMessageA(gFrameWindow, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
  EXPECT_EQ(DesktopRegion().right, 640);
  EXPECT_EQ(CallsOf(HandOverRole::kDesktopRegion).size(), 1u);
  // -1 keeps a margin.
  SetMDIClientTopMargin(-1);
  EXPECT_EQ(gMDIClientTopMargin, 30);
}

TEST_F(WindowProceduresTest, SizeMoveFlagFollowsTheModalLoopOfAnyWindow) {
  HWND drawing = NewMdiChild(kMdiClass, "Drawing");
  ASSERT_NE(drawing, nullptr);
  calls_.clear();
  SendMessageA(drawing, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_EQ(gInSizeMove, 1);
  // The flag is set through a drawing and cleared through the frame, so it is one flag for the
  // whole program and not one for each window.
  SendMessageA(gFrameWindow, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(gInSizeMove, 0);
  // Both go on to the general handler.
  EXPECT_EQ(CallsOf(HandOverRole::kGeneral).size(), 2u);
}

TEST_F(WindowProceduresTest, AFloatingWindowsSizeLimitsBoundItsTrackingSize) {
  auto* palette = new fw::TWindow();
  palette->IWindow(tb::Rect{100, 500, 250, 700}, "Palette", tb::floatGrowProc, true);
  palette->SetFloating(true);
  // These points are given vertical first: at least 80 high and 120 wide, at most 300 high and 400
  // wide. The hand-over's text puts the width first, hence "120,80,400,300".
  palette->SetResizeLimits(fw::VPoint{80, 120}, fw::VPoint{300, 400});
  palette->Open();
  tb::WindowPtr w = palette->GetWMgrWindow();
  ASSERT_NE(w, nullptr);
  HWND h = AttachNativeWindow(w, kPlainClass, gFrameWindow);
  ASSERT_NE(h, nullptr);
  tb::Rect in{};
  tb::GetWindowFrameInsets(w, &in);
  MINMAXINFO mm{};
  calls_.clear();
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  ASSERT_EQ(CallsOf(HandOverRole::kSizeLimits).size(), 1u);
  EXPECT_EQ(CallsOf(HandOverRole::kSizeLimits)[0].text, "120,80,400,300");
  // The limits are for the window's content, while the system tracks the outer size, so the
  // frame's insets on both sides are added.
  EXPECT_EQ(mm.ptMinTrackSize.x, 120 + in.left + in.right);
  EXPECT_EQ(mm.ptMaxTrackSize.y, 300 + in.top + in.bottom);
  // A window without limits of its own follows the platform's rule.
  palette->SetResizeLimits(fw::VPoint{}, fw::VPoint{});
  calls_.clear();
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_TRUE(CallsOf(HandOverRole::kSizeLimits).empty());
  EXPECT_EQ(CallsOf(HandOverRole::kPlatformSizeLimits).size(), 1u);
  palette->Close();
  EXPECT_FALSE(IsWindow(h));  // the native window went with it
}

// A 3D-look floating window with limits of its own (as the report window
// gives them).
class OwnLimitsWindow : public T3DFloatWindow {
 public:
  // Treats the pointer it is given as the limits to fill in and writes through it, so it must not
  // be handed another kind of message. The values are the minimum height and width, then the
  // maximum height and width. Returning true says that the query was answered.
  bool HandleNativeMessage(const void* nativeEvent) override {
    *static_cast<WindowSizeLimits*>(const_cast<void*>(nativeEvent)) = {70, 183, 1024, 731};
    return true;
  }
};

// Its own answer to the size query wins over the resize limits it keeps.
TEST_F(WindowProceduresTest, AFloatingWindowsOwnSizeLimitsAreHandedOver) {
  auto* report = new OwnLimitsWindow();
  report->IWindow(tb::Rect{100, 500, 250, 700}, "Report", tb::floatGrowProc, true);
  report->SetFloating(true);
  // Kept different from the window's own answer, so the text handed over shows which of the two
  // was used.
  report->SetResizeLimits(fw::VPoint{80, 120}, fw::VPoint{300, 400});
  report->Open();
  tb::WindowPtr w = report->GetWMgrWindow();
  ASSERT_NE(w, nullptr);
  HWND h = AttachNativeWindow(w, kPlainClass, gFrameWindow);
  ASSERT_NE(h, nullptr);
  MINMAXINFO mm{};
  calls_.clear();
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  ASSERT_EQ(CallsOf(HandOverRole::kSizeLimits).size(), 1u);
  EXPECT_EQ(CallsOf(HandOverRole::kSizeLimits)[0].text, "183,70,731,1024");
  report->Close();
}

class CountingView : public fw::TView {
 public:
  // Counts instead of drawing, so a test can tell a paint that drew at once from one that was put
  // off.
  void DrawContents(const fw::VRect&) override { ++draws; }
  int draws = 0;
};

TEST_F(WindowProceduresTest, PaintDrawsAtOnceOnlyInTheSizeMoveLoopOrUnderAModalSuppression) {
  fw::TApplication app;  // the framework runs
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{120, 120, 320, 420}, "Drawing", tb::zoomDocProc, true);
  auto* view = new CountingView();
  view->IView(window, {0, 0}, {200, 300});
  window->Open();
  HWND h = AttachNativeWindow(window->GetWMgrWindow(), kMdiClass, gClientWindow);
  ASSERT_NE(h, nullptr);
  enum class State { kPlain, kSizeMove, kModal };
  struct Case {
    State state;
    bool drawnAtOnce;
  };
  const Case cases[] = {{State::kPlain, false}, {State::kSizeMove, true}, {State::kModal, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    // Clears updates left by opening the window or by the case before; the plain case leaves its
    // redraw pending, which would otherwise be drawn in the next one.
    window->Update();  // nothing pending
    view->draws = 0;
    // Gives the paint something to draw. Without it a count of 0 would not show that the drawing
    // was put off.
    view->ForceRedraw();
    if (c.state == State::kSizeMove) SendMessageA(h, WM_ENTERSIZEMOVE, 0, 0);
    // Held in an optional so that the suppression starts only in the modal case and can be ended
    // before the next case begins.
    std::optional<tb::ModalSuppressionScope> modal;
    if (c.state == State::kModal) modal.emplace();
    calls_.clear();
    SendMessageA(h, WM_PAINT, 0, 0);
    EXPECT_EQ(CallsOf(HandOverRole::kPaint).size(), 1u);
    EXPECT_EQ(view->draws > 0, c.drawnAtOnce);
    EXPECT_EQ(gPaintingDepth, 0);
    modal.reset();
    if (c.state == State::kSizeMove) SendMessageA(h, WM_EXITSIZEMOVE, 0, 0);
  }
  window->Close();
}

TEST_F(WindowProceduresTest, AMaximisedChildFollowsTheClientAreaOnEveryFrameResize) {
  HWND drawing = NewMdiChild(kMdiClass, "Drawing");
  HWND other = NewMdiChild(kMdiClass, "Other");
  ASSERT_NE(drawing, nullptr);
  ASSERT_NE(other, nullptr);
  SendMessageA(gClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(drawing), 0);
  ASSERT_TRUE(IsZoomed(drawing));
  RECT otherBefore{};
  GetWindowRect(other, &otherBefore);
  // RECT has no comparison of its own, so its four sides are compared as a tuple.
  auto asTuple = [](const RECT& r) { return std::tuple(r.left, r.top, r.right, r.bottom); };
  // Smaller, larger, and back: the program window shrunk to 600 x 420 and
  // grown again.
  const std::pair<int, int> sizes[] = {{600, 420}, {1000, 700}, {800, 600}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(width);
    log_.clear();
    // The new size is checked only after an event has been fetched, since the frame hears of it by
    // way of the host and the event queue.
    host_->ResizeScreen(width, height);
    tb::EventRecord ev{};
    tb::GetNextEvent(tb::everyEvent, &ev);
    // The frame heard of its new size.
    EXPECT_GE(Logged(gFrameWindow, WM_SIZE), 1);
    RECT client{}, child{};
    GetWindowRect(gClientWindow, &client);
    GetWindowRect(drawing, &child);
    // The client begins at the left edge of the screen, so its right side equals the width. Its
    // height may be less than the screen's, as the frame needs room above it.
    EXPECT_EQ(client.right, width);
    EXPECT_LE(client.bottom, height);
    EXPECT_EQ(asTuple(child), asTuple(client));
    EXPECT_TRUE(IsZoomed(drawing));
    // The child's own procedure was told of its maximised size.
    bool toldMaximised = false;
    for (const auto& m : log_) {
      toldMaximised =
          toldMaximised || (m.hwnd == drawing && m.msg == WM_SIZE && m.wParam == SIZE_MAXIMIZED);
    }
    EXPECT_TRUE(toldMaximised);
    // A window that is not maximised keeps its place.
    RECT otherNow{};
    GetWindowRect(other, &otherNow);
    EXPECT_EQ(asTuple(otherNow), asTuple(otherBefore));
  }
}

// The structure rectangles of the children, and the client's.
std::vector<RECT> RectsOf(const std::vector<HWND>& windows) {
  std::vector<RECT> out;
  for (HWND h : windows) {
    RECT r{};
    GetWindowRect(h, &r);
    out.push_back(r);
  }
  return out;
}

long Area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

// Strict comparisons, so neighbours that share an edge do not overlap: one ending at 400 and one
// beginning at 400 are fine, as tiles that touch must be.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Edges that coincide count as inside, since a tile may reach the client's border.
bool Inside(const RECT& r, const RECT& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
         r.bottom <= bounds.bottom;
}

TEST_F(WindowProceduresTest, TilingRestoresTheMaximisedChildAndCoversTheClientWithEveryChild) {
  struct Case {
    int children;
    void (*tile)();
    bool sideBySide;  // every child as tall as the client
    bool stacked;     // every child as wide as the client
  };
  // Two children make two full columns or two full rows. With three or four the shape is left
  // open, and only the cover of the client is checked.
  const Case cases[] = {
      {2, &TileMDIVertically, true, false},    {3, &TileMDIVertically, false, false},
      {4, &TileMDIVertically, false, false},   {2, &TileMDIHorizontally, false, true},
      {3, &TileMDIHorizontally, false, false}, {4, &TileMDIHorizontally, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.children) +
                 (c.tile == &TileMDIVertically ? " vertical" : " horizontal"));
    std::vector<HWND> kids;
    for (int i = 0; i < c.children; ++i) kids.push_back(NewMdiChild(kMdiClass, "Drawing"));
    // The front one maximised, hiding the others.
    SendMessageA(gClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(kids.back()), 0);
    log_.clear();
    c.tile();
    RECT client{};
    GetWindowRect(gClientWindow, &client);
    const std::vector<RECT> rects = RectsOf(kids);
    long covered = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      EXPECT_FALSE(IsZoomed(kids[i]));
      EXPECT_TRUE(IsWindowVisible(kids[i]));
      EXPECT_TRUE(Inside(rects[i], client));
      covered += Area(rects[i]);
      // Running j only up to i compares each pair once.
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(rects[i], rects[j]));
      if (c.sideBySide) {
        EXPECT_EQ(rects[i].bottom - rects[i].top, client.bottom - client.top);
      }
      if (c.stacked) {
        EXPECT_EQ(rects[i].right - rects[i].left, client.right - client.left);
      }
      // The child's procedure heard of its new size.
      EXPECT_GE(Logged(kids[i], WM_SIZE), 1);
    }
    // Every tile lies inside the client and no two overlap, so if their areas add up to the
    // client's there can be no gap left between them.
    EXPECT_EQ(covered, Area(client));
    // Removed so that the next case tiles only the children it makes itself.
    for (HWND h : kids) DestroyWindow(h);
  }
}

TEST_F(WindowProceduresTest, CascadeStepsEveryChildDownAndRightWithTheFrontOneLast) {
  std::vector<HWND> kids;
  for (int i = 0; i < 4; ++i) kids.push_back(NewMdiChild(kMdiClass, "Drawing"));
  // The front child starts maximised, so the cascade must restore it before it can give all four
  // the same size.
  SendMessageA(gClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(kids.back()), 0);
  CascadeMDI();
  RECT client{};
  GetWindowRect(gClientWindow, &client);
  const std::vector<RECT> rects = RectsOf(kids);
  // Made first is furthest back: it stands at the client's top left, and
  // each later one a step down and right, the same size.
  EXPECT_EQ(rects[0].left, client.left);
  EXPECT_EQ(rects[0].top, client.top);
  // Each child is measured against the one before it, so the fourth stands three steps from the
  // client's corner in both directions.
  for (std::size_t i = 0; i < kids.size(); ++i) {
    EXPECT_FALSE(IsZoomed(kids[i]));
    EXPECT_TRUE(Inside(rects[i], client));
    if (i == 0) continue;
    EXPECT_EQ(rects[i].left - rects[i - 1].left, tb::theme::kCascadeStep);
    EXPECT_EQ(rects[i].top - rects[i - 1].top, tb::theme::kCascadeStep);
    EXPECT_EQ(Area(rects[i]), Area(rects[0]));
  }
  // The front window is still in front, the others' title bars show above it.
  EXPECT_EQ(GetWindow(gClientWindow, GW_CHILD), kids.back());
  EXPECT_LT(rects[0].right - rects[0].left, client.right - client.left);
}

TEST_F(WindowProceduresTest, TheDrawingsWindowMenuCascadesTheFramesDrawings) {
  // The drawing document's Window menu reaches the frame through the calls
  // the shell installs.
  InstallFrameArrangeCalls();
  const FrameArrangeCalls& arrange = GetFrameArrangeCalls();
  ASSERT_TRUE(arrange.cascade);
  const std::vector<HWND> kids = {NewMdiChild(kMdiClass, "Drawing 1"),
                                  NewMdiChild(kMdiClass, "Drawing 2")};
  SendMessageA(gClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(kids.back()), 0);
  arrange.cascade();
  RECT client{};
  GetWindowRect(gClientWindow, &client);
  const std::vector<RECT> rects = RectsOf(kids);
  EXPECT_EQ(rects[0].left, client.left);
  EXPECT_EQ(rects[0].top, client.top);
  EXPECT_EQ(rects[1].left - rects[0].left, tb::theme::kCascadeStep);
  EXPECT_EQ(rects[1].top - rects[0].top, tb::theme::kCascadeStep);
  EXPECT_FALSE(IsZoomed(kids[1]));
  // The calls are shared by the whole process, so an empty set is put in their place for the tests
  // that follow.
  SetFrameArrangeCalls(FrameArrangeCalls{});
  for (HWND h : kids) DestroyWindow(h);
}

}  // namespace

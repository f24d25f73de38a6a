// The window manager's events reach the native windows as the messages the
// program's window procedures expect.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/host/headless/headless_host.h"
#include "platform/memory/object_registry.h"
#include "platform/quickdraw/geometry.h"
#include "platform/win32/platform_layer.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/win32/temp_env.h"

namespace w32 {
namespace {

// One call of a window procedure, as it came in. A pointer carried in lParam may be stale once the
// message has returned, so later checks should use only plain numbers from it, such as the packed
// size of WM_SIZE.
struct MdiMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Points at the running fixture's list. The procedures use it unchecked, so it must be set before
// the first window is created.
std::vector<MdiMessage>* gMdiMessages = nullptr;
// Set while the frame handles WM_CREATE; NewChild and the frame's default handling both depend on
// it.
HWND gMdiClient = nullptr;
// What child and dialog windows reply to WM_MOUSEACTIVATE. SetUp puts it back to MA_ACTIVATE so
// that one test's choice does not reach the next.
LRESULT gMouseActivateAnswer = MA_ACTIVATE;
// The limits a window answers WM_GETMINMAXINFO with (0: as given).
POINT gMaxTrack{0, 0};

// Logs the message before acting on it, so messages sent from inside a handler come later in the
// list than the one that caused them. The client window is made during WM_CREATE and therefore
// exists when the frame's creation call returns.
LRESULT MdiFrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  gMdiMessages->push_back({h, msg, wParam, lParam});
  if (msg == WM_CREATE) {
    CLIENTCREATESTRUCT ccs{nullptr, 0};
    gMdiClient = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h,
                              nullptr, nullptr, &ccs);
    return 0;
  }
  return DefFrameProcA(h, gMdiClient, msg, wParam, lParam);
}

// Logs everything, answers mouse activation and, if a test set them, the size limits, and leaves
// the rest to the default MDI child handling.
LRESULT MdiChildProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  gMdiMessages->push_back({h, msg, wParam, lParam});
  if (msg == WM_MOUSEACTIVATE) return gMouseActivateAnswer;
  // With x at 0 the message falls through and the default limits stay in force. Only the largest
  // tracking size is replaced; the other fields keep the values they came with.
  if (msg == WM_GETMINMAXINFO && gMaxTrack.x > 0) {
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = gMaxTrack;
    return 0;
  }
  return DefMDIChildProcA(h, msg, wParam, lParam);
}

LRESULT PlainProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  gMdiMessages->push_back({h, msg, wParam, lParam});
  return DefWindowProcA(h, msg, wParam, lParam);
}

// The dialog class answers the mouse activation as set (a modal dialog's
// program keeps the clicks from the windows behind it this way).
LRESULT DialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  gMdiMessages->push_back({h, msg, wParam, lParam});
  if (msg == WM_MOUSEACTIVATE) return gMouseActivateAnswer;
  return DefWindowProcA(h, msg, wParam, lParam);
}

class WindowMessagesTest : public ::testing::Test {
 protected:
  // The globals come first because the procedures already run while the frame is being created.
  // The host is installed before events and windows are set up, and the classes are registered
  // before a window names them.
  void SetUp() override {
    gMdiMessages = &messages_;
    gMouseActivateAnswer = MA_ACTIVATE;
    gMaxTrack = POINT{0, 0};
    // The host is owned by the installer; this plain pointer serves to feed in mouse input and is
    // valid until Uninstall in TearDown.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    const std::pair<const char*, WNDPROC> classes[] = {{"OrbidraftMsgFrame", MdiFrameProc},
                                                       {"OrbidraftMsgChild", MdiChildProc},
                                                       {"OrbidraftMsgPlain", PlainProc},
                                                       {"OrbidraftMsgDialog", DialogProc}};
    for (const auto& [name, proc] : classes) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = name;
      ASSERT_NE(RegisterClassA(&wc), 0);
    }
    frame_ = CreateWindowExA(0, "OrbidraftMsgFrame", "Orbidraft", 0x06CF0000, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    ResetWindowsApi();
    ResetPlatformLayer();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
  }
  // Creates a 300 by 200 child by asking the MDI client, as a program would. The structure can
  // live on the stack because SendMessageA returns only after the client has handled it. Callers
  // check the result for null.
  HWND NewChild(const char* title, int x, int y) {
    MDICREATESTRUCTA mc{"OrbidraftMsgChild", title, nullptr, x, y, 300, 200, 0, 0};
    return reinterpret_cast<HWND>(
        SendMessageA(gMdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  }
  // Keeps the order of arrival and any repeats, whatever the order of the wanted list. Comparing
  // the result therefore checks order and number at once, and a wanted message that is missing
  // from the expected list is shown to be absent.
  std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& which) const {
    std::vector<UINT> out;
    for (const MdiMessage& m : messages_) {
      if (m.hwnd != h) continue;
      for (UINT w : which)
        if (m.msg == w) out.push_back(m.msg);
    }
    return out;
  }
  int Count(HWND h, UINT msg) const {
    int n = 0;
    for (const MdiMessage& m : messages_) n += (m.hwnd == h && m.msg == msg) ? 1 : 0;
    return n;
  }

  testing::TempFolders folders_;
  host::HeadlessHost* host_ = nullptr;
  std::vector<MdiMessage> messages_;
  HWND frame_ = nullptr;
};

TEST_F(WindowMessagesTest, SelectingAWindowActivatesItsNativeWindowOnce) {
  HWND a = NewChild("A", 0, 0);
  HWND b = NewChild("B", 40, 40);
  ASSERT_TRUE(a && b);
  // Creation has sent activation messages of its own, so the log is emptied to count only those of
  // the selection. B, created last, is the active window at this point.
  messages_.clear();
  tb::SelectWindow(ToolboxWindowOf(a));
  // Both the window that gains activation and the one that loses it are told, hence one message
  // each.
  EXPECT_EQ(Count(a, WM_MDIACTIVATE), 1);
  EXPECT_EQ(Count(b, WM_MDIACTIVATE), 1);
  ASSERT_EQ(Count(a, WM_NCACTIVATE), 1);
  ASSERT_EQ(Count(b, WM_NCACTIVATE), 1);
  for (const MdiMessage& m : messages_) {
    if (m.msg == WM_NCACTIVATE) {
      // WM_NCACTIVATE carries 1 for the window becoming active and 0 for the one giving it up.
      EXPECT_EQ(m.wParam, m.hwnd == a ? 1u : 0u);
    }
  }
  EXPECT_EQ(SendMessageA(gMdiClient, WM_MDIGETACTIVE, 0, 0), reinterpret_cast<LRESULT>(a));
  // Through the client, the same once.
  messages_.clear();
  SendMessageA(gMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_EQ(Count(a, WM_MDIACTIVATE), 1);
  EXPECT_EQ(Count(b, WM_MDIACTIVATE), 1);
}

TEST_F(WindowMessagesTest, DraggingAWindowSendsTheMoveLoopMessages) {
  HWND a = NewChild("A", 0, 0);
  HWND b = NewChild("B", 200, 150);
  ASSERT_TRUE(a && b);
  tb::WindowPtr w = ToolboxWindowOf(a);
  const tb::Rect before = tb::GetWindowContentRect(w);
  const tb::Rect s = tb::GetWindowStructureRect(w);
  const int x = s.left + 40, y = s.top + 4;  // the caption of the window behind
  messages_.clear();
  // The whole gesture is queued in advance, so the drag loop below finds its moves and release
  // without a second thread. The window should end up 30 right and 20 down.
  host_->Drag(x, y, x + 30, y + 20);
  tb::EventRecord ev{};
  // The press is taken from the queue first, since its position is the starting point DragWindow
  // measures from.
  ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask, &ev));
  // The press asked for the cursor and, the window being inactive, for activation.
  EXPECT_EQ(MessagesOf(a, {WM_SETCURSOR, WM_MOUSEACTIVATE}),
            (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEACTIVATE}));
  tb::DragWindow(w, ev.where, nullptr);
  // WM_SIZE is asked for but not expected: a pure move must not report a size.
  EXPECT_EQ(MessagesOf(a, {WM_ENTERSIZEMOVE, WM_MOVE, WM_SIZE, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE}));
  const tb::Rect after = tb::GetWindowContentRect(w);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(WindowMessagesTest, AMouseActivationThatEatsTheClickKeepsItFromTheToolbox) {
  HWND a = NewChild("A", 0, 0);
  HWND b = NewChild("B", 250, 200);
  ASSERT_TRUE(a && b);
  const tb::Rect c = tb::GetWindowContentRect(ToolboxWindowOf(a));
  // The eating answer comes first because it leaves A inactive. After MA_ACTIVATE the window would
  // be active and no longer be asked, so the reverse order would not test the second answer.
  for (LRESULT answer : {MA_NOACTIVATEANDEAT, MA_ACTIVATE}) {
    SCOPED_TRACE(answer);
    gMouseActivateAnswer = answer;
    host_->Click(c.left + 10, c.top + 10);
    tb::EventRecord ev{};
    EXPECT_EQ(tb::GetNextEvent(tb::mDownMask, &ev), answer == MA_ACTIVATE);
    // Removes what is left of the click, such as the release, so that the next round starts with
    // an empty queue.
    tb::FlushEvents(tb::everyEvent, 0);
  }
}

// A list or menu popped up from a dialog takes the next click, while the
// windows that answer the activation by eating clicks keep them.
TEST_F(WindowMessagesTest, APressOnAPopUpReachesTheLoopThatTracksIt) {
  static const char kDialog[] = "OrbidraftMsgDialog";
  PlatformInitBlock block{};
  block.size = sizeof block;
  // The block carries a registered number in place of a pointer. The name has to outlive the
  // registration, which the static array ensures, and the number is given back at the end of the
  // test.
  block.dialogClassName = tb::RegisterObject(const_cast<char*>(kDialog));
  InitializePlatformLayer(block);
  gMouseActivateAnswer = MA_NOACTIVATEANDEAT;
  HWND a = NewChild("A", 0, 0);
  HWND b = NewChild("B", 250, 200);
  ASSERT_TRUE(a && b);
  // The pop-up lies over the inactive window A.
  const tb::Rect c = tb::GetWindowContentRect(ToolboxWindowOf(a));
  // A Rect lists top, left, bottom, right, so this one is 90 wide and 50 high, starting 10 pixels
  // inside A's content.
  const tb::Rect r{static_cast<std::int16_t>(c.top + 10), static_cast<std::int16_t>(c.left + 10),
                   static_cast<std::int16_t>(c.top + 60), static_cast<std::int16_t>(c.left + 100)};
  tb::WindowPtr popup =
      tb::NewCWindow(nullptr, &r, "", false, tb::plainDBox, tb::kInFront, false, 0);
  // The window is created hidden and shown only after its layer is set, so it is never visible as
  // an ordinary window.
  tb::SetWindowLayer(popup, tb::WindowLayer::kPopup);
  tb::ShowWindow(popup);
  struct Case {
    int x, y;
    bool reaches;
  };
  // The first click, 50 across and 30 down, falls inside the pop-up, which spans 10 to 100 and 10
  // to 60. The second, 150 across, misses it and hits A, which eats the click.
  for (const Case& k :
       {Case{c.left + 50, c.top + 30, true}, Case{c.left + 150, c.top + 30, false}}) {
    SCOPED_TRACE(k.x);
    host_->Click(k.x, k.y);
    tb::EventRecord ev{};
    EXPECT_EQ(tb::GetNextEvent(tb::mDownMask, &ev), k.reaches);
    tb::FlushEvents(tb::everyEvent, 0);
  }
  tb::DisposeWindow(popup);
  tb::UnregisterObject(block.dialogClassName);
}

TEST_F(WindowMessagesTest, MovesAndSizesAreToldOnceWhoeverMakesThem) {
  HWND a = NewChild("A", 0, 0);
  ASSERT_NE(a, nullptr);
  tb::WindowPtr w = ToolboxWindowOf(a);
  messages_.clear();
  // One call changes position and size together, yet each is to be reported exactly once.
  MoveWindow(a, 10, 10, 320, 240, TRUE);
  EXPECT_EQ(Count(a, WM_MOVE), 1);
  EXPECT_EQ(Count(a, WM_SIZE), 1);
  messages_.clear();
  tb::SizeWindow(w, 200, 100, true);
  EXPECT_EQ(Count(a, WM_SIZE), 1);
  EXPECT_EQ(Count(a, WM_MOVE), 0);
  RECT client{};
  GetClientRect(a, &client);
  // The size message is expected to be the last one logged, with the client width in the low word
  // and the height in the high word. The reference points into the log and is invalid after the
  // next clear.
  const MdiMessage& size = messages_.back();
  EXPECT_EQ(LOWORD(size.lParam), client.right);
  EXPECT_EQ(HIWORD(size.lParam), client.bottom);
  messages_.clear();
  tb::SizeWindow(w, 200, 100, true);  // no change, no message
  EXPECT_EQ(Count(a, WM_SIZE), 0);
}

TEST_F(WindowMessagesTest, APendingUpdateIsToldByOnePaintMessage) {
  HWND a = NewChild("A", 0, 0);
  ASSERT_NE(a, nullptr);
  tb::WindowPtr w = ToolboxWindowOf(a);
  // Stands in for a program's drawing: the pair uses up the pending update without painting
  // anything.
  auto drawUpdate = [w] {
    tb::BeginUpdate(w);
    tb::EndUpdate(w);
  };
  // A new window has an update pending from its creation; using it up first leaves the later
  // invalidation as the only cause of a paint message.
  drawUpdate();
  PumpWindowsMessages();
  messages_.clear();
  const tb::Rect r{0, 0, 20, 20};
  tb::InvalWindowRect(w, &r);
  PumpWindowsMessages();
  // The update is still pending on this second pass, but it has been told already and must not be
  // told again.
  PumpWindowsMessages();
  EXPECT_EQ(Count(a, WM_PAINT), 1);
  drawUpdate();
  PumpWindowsMessages();
  tb::InvalWindowRect(w, &r);
  PumpWindowsMessages();
  // The log was not cleared in between, so 2 means one message for each invalidation, the second
  // coming only after the first was drawn.
  EXPECT_EQ(Count(a, WM_PAINT), 2);
}

TEST_F(WindowMessagesTest, ResizingAsksTheWindowForItsSizeLimits) {
  HWND a = NewChild("A", 0, 0);
  ASSERT_NE(a, nullptr);
  tb::WindowPtr w = ToolboxWindowOf(a);
  tb::Rect in{};
  tb::GetWindowFrameInsets(w, &in);
  // The tracking limit covers the whole window while the test thinks in content size, so the frame
  // insets are added to 350 by 260.
  gMaxTrack = POINT{350 + in.left + in.right, 260 + in.top + in.bottom};
  const tb::Rect c = tb::GetWindowContentRect(w);
  messages_.clear();
  // Starts 3 pixels inside the bottom right corner and pulls 203 pixels each way, far enough to
  // run into both limits.
  host_->Drag(c.right - 3, c.bottom - 3, c.right + 200, c.bottom + 200);
  tb::EventRecord ev{};
  ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask, &ev));
  // The result packs the width into the low 16 bits and the height above them: 260 * 65536 + 350 =
  // 17039710 for a window held at its limits.
  const std::int32_t size = tb::GrowWindow(w, ev.where, nullptr);
  EXPECT_EQ(size & 0xFFFF, 350);
  EXPECT_EQ(size >> 16, 260);
  EXPECT_EQ(MessagesOf(a, {WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_EXITSIZEMOVE}));
}

TEST_F(WindowMessagesTest, ProgramWindowsGetNativeWindowsOfTheHandedOverClasses) {
  static const char kPlain[] = "OrbidraftMsgPlain";
  static const char kDialog[] = "OrbidraftMsgDialog";
  static const char kChild[] = "OrbidraftMsgChild";
  PlatformInitBlock block{};
  block.size = sizeof block;
  block.portFlags = 1;
  block.subClassName = tb::RegisterObject(const_cast<char*>(kPlain));
  block.dialogClassName = tb::RegisterObject(const_cast<char*>(kDialog));
  block.subMdiClassName = tb::RegisterObject(const_cast<char*>(kChild));
  InitializePlatformLayer(block);
  struct Case {
    std::int16_t procID;
    const char* cls;  // null: no native window
  };
  // Each window kind leads to one of the three class names in the block: the floating palette to
  // the plain class, the movable dialog to the dialog class, the document to the MDI child class.
  const Case cases[] = {
      {tb::floatGrowProc, kPlain}, {tb::movableDBoxProc, kDialog}, {tb::zoomDocProc, kChild}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procID);
    messages_.clear();
    const tb::Rect r{100, 100, 200, 300};
    tb::WindowPtr w = tb::NewCWindow(nullptr, &r, "W", true, c.procID, tb::kInFront, true, 0);
    HWND h = NativeWindowOf(w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ToolboxWindowOf(h), w);
    EXPECT_EQ(Count(h, WM_CREATE), 1);
    // Only the document window belongs to the MDI client. Comparing the name pointers works
    // because the table holds the very arrays declared above.
    EXPECT_EQ(GetParent(h) == gMdiClient, c.cls == kChild);
    // Disposing of the program's window takes the native one along.
    tb::DisposeWindow(w);
    // The handle is used here only to ask whether it still names a window, and to find its entries
    // in the log.
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Count(h, WM_DESTROY), 1);
  }
  // Pop-ups (menus, tooltips of this layer) get none.
  const tb::Rect r{10, 10, 40, 60};
  tb::WindowPtr popup =
      tb::NewCWindow(nullptr, &r, "", true, tb::plainDBox, tb::kInFront, false, 0);
  tb::SetWindowLayer(popup, tb::WindowLayer::kPopup);
  tb::DisposeWindow(popup);
  for (std::uint32_t id : {block.subClassName, block.dialogClassName, block.subMdiClassName})
    tb::UnregisterObject(id);
}

TEST_F(WindowMessagesTest, TheSizeSystemCommandSizesFromTheEdgeOfThePress) {
  // In top, left, bottom, right order this is 200 wide and 150 high, the base of the sums below.
  const tb::Rect r{100, 400, 250, 600};
  tb::WindowPtr w =
      tb::NewCWindow(nullptr, &r, "Palette", true, tb::floatGrowProc, tb::kInFront, true, 0);
  HWND h = AttachNativeWindow(w, "OrbidraftMsgPlain", frame_);
  ASSERT_NE(h, nullptr);
  const tb::Rect s = tb::GetWindowStructureRect(w);
  // The right and bottom edges lie just outside the rectangle, so one is taken off to press on the
  // last pixel inside.
  const int x = s.right - 1, y = s.bottom - 1;
  // A tb::Point takes the vertical coordinate first, hence y before x.
  ASSERT_EQ(
      tb::FindWindowEdge(w, tb::Point{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)}),
      tb::WindowEdge::kBottomRight);
  host_->Drag(x, y, x + 40, y + 30);
  tb::EventRecord ev{};
  // Taking the press off the queue leaves the button down and the rest of the drag for the sizing
  // loop that the command starts.
  ASSERT_TRUE(tb::GetNextEvent(tb::mDownMask, &ev));
  messages_.clear();
  // Adding 8 to SC_SIZE names the bottom right corner, the edge found above, and lParam gives the
  // place of the press.
  SendMessageA(h, WM_SYSCOMMAND, SC_SIZE + 8,
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  const tb::Rect c = tb::GetWindowContentRect(w);
  EXPECT_EQ(c.right - c.left, 200 + 40);
  EXPECT_EQ(c.bottom - c.top, 150 + 30);
  // WM_SIZE comes after WM_EXITSIZEMOVE: the new size is applied once, when the tracking has
  // ended.
  EXPECT_EQ(MessagesOf(h, {WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_EXITSIZEMOVE, WM_SIZE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_EXITSIZEMOVE, WM_SIZE}));
  // With the button already up nothing happens.
  messages_.clear();
  SendMessageA(h, WM_SYSCOMMAND, SC_SIZE + 8,
               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  EXPECT_EQ(Count(h, WM_ENTERSIZEMOVE), 0);
  tb::DisposeWindow(w);
}

}  // namespace
}  // namespace w32

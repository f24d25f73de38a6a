// The Windows clipboard calls: formats, ownership of blocks, text shared with
// the host clipboard, and the viewer chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/scrap/clipboard.h"

namespace w32 {
namespace {

// The block is exactly as long as the given bytes, with no zero added, so a caller that needs a
// terminator puts it in the string. Empty input skips the copy. The caller owns the block until
// SetClipboardData accepts it.
HGLOBAL GlobalWithText(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// GlobalSize gives the length rather than a search for a zero, so embedded and trailing zeros show
// up in comparisons.
std::string TextOfGlobal(HGLOBAL h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s(p, GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

struct Message {
  HWND window;
  UINT message;
  WPARAM w;
  LPARAM l;
};
// The message sink is a plain function pointer and cannot carry the fixture, so the record is a
// global. SetUp empties it after the reset so that each test counts from zero.
std::vector<Message> gMessages;
LRESULT RecordMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
  gMessages.push_back({window, message, w, l});
  return 0;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(64, 64)));
    ResetClipboard();
    gMessages.clear();
  }
  void TearDown() override {
    // The reset runs while the host is still installed, the reverse of the order in SetUp.
    ResetClipboard();
    host::Uninstall();
  }
  host::HeadlessHost* host_ = nullptr;
  // Just a number in the shape of a handle; the tests compare it and no window stands behind it.
  HWND frame_ = reinterpret_cast<HWND>(0x1000);
};

TEST_F(ClipboardTest, RegisteredFormatsAreStableAndCaseBlind) {
  const UINT obdr = RegisterClipboardFormatA("ObDr");
  const UINT pict = RegisterClipboardFormatA("Mac-PICT");
  EXPECT_GE(obdr, kFirstRegisteredFormat);
  EXPECT_NE(obdr, pict);
  EXPECT_EQ(RegisterClipboardFormatA("obdr"), obdr);
  // Room for seven characters and the zero. "Mac-PICT" has eight, so the call returns 7 and the
  // last letter is lost.
  char name[8];
  EXPECT_EQ(GetClipboardFormatNameA(pict, name, sizeof name), 7);
  EXPECT_STREQ(name, "Mac-PIC");  // cut to the buffer
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'a').c_str()), 0u);
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
}

TEST_F(ClipboardTest, DataNeedsAnOpenClipboardAndIsOwnedByIt) {
  const UINT obdr = RegisterClipboardFormatA("ObDr");
  HGLOBAL data = GlobalWithText("W5.2data");
  // A refused block still belongs to the caller, which is why the same handle can be offered again
  // once the clipboard is open.
  EXPECT_EQ(SetClipboardData(obdr, data), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(frame_));
  EXPECT_FALSE(OpenClipboard(frame_));  // once at a time
  ASSERT_TRUE(EmptyClipboard());
  // Emptying is the step that gives ownership to the window that opened the clipboard.
  EXPECT_EQ(GetClipboardOwner(), frame_);
  EXPECT_EQ(SetClipboardData(obdr, data), data);
  EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr);  // no delayed rendering
  // The value is not a block from GlobalAlloc, so it must be turned away instead of being stored
  // and freed later.
  EXPECT_EQ(SetClipboardData(CF_DIB, reinterpret_cast<HGLOBAL>(0x10)), nullptr);
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(obdr));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA("Mac-PICT")));
  EXPECT_EQ(GetClipboardData(obdr), nullptr);  // closed
  ASSERT_TRUE(OpenClipboard(frame_));
  EXPECT_EQ(TextOfGlobal(GetClipboardData(obdr)), "W5.2data");
  // Emptying frees the blocks the clipboard owned.
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsGlobalBlock(data));
  CloseClipboard();
  // Private formats never reach the host.
  EXPECT_EQ(host_->ClipboardText(), "");
}

TEST_F(ClipboardTest, TextIsSharedWithTheHost) {
  // Out: UTF-8 with CR LF, zero-terminated, becomes UTF-8 with LF.
  ASSERT_TRUE(OpenClipboard(frame_));
  EmptyClipboard();
  // Eleven bytes: eight of text, the zero, then "ju". Text ends at the first zero, so the two
  // letters after it must not reach the host.
  SetClipboardData(CF_TEXT, GlobalWithText(std::string("a\r\nb\xc3\xa9\r\n\0junk", 11)));
  EXPECT_EQ(host_->ClipboardText(), "");  // not before closing
  CloseClipboard();
  EXPECT_EQ(host_->ClipboardText(), "a\nb\xc3\xa9\n");

  // In: another program's text replaces every format; OEM text falls back to it.
  const UINT obdr = RegisterClipboardFormatA("ObDr");
  OpenClipboard(frame_);
  SetClipboardData(obdr, GlobalWithText("x"));
  CloseClipboard();
  // This changes the host behind the clipboard's back. The queries below must notice it, even with
  // the clipboard closed.
  host_->SetClipboardText("x\ny\r\nz\xc3\xa9");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(obdr));
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  ASSERT_TRUE(OpenClipboard(frame_));
  // Ten bytes: the lone LF gains a CR, the existing CR LF is not doubled, and a zero is added at
  // the end.
  EXPECT_EQ(TextOfGlobal(GetClipboardData(CF_TEXT)), std::string("x\r\ny\r\nz\xc3\xa9\0", 10));
  EXPECT_EQ(GetClipboardData(CF_OEMTEXT), GetClipboardData(CF_TEXT));
  CloseClipboard();
}

TEST_F(ClipboardTest, ViewersHearOfEveryChange) {
  SetClipboardMessageSink(&RecordMessage);
  HWND a = reinterpret_cast<HWND>(0xA0), b = reinterpret_cast<HWND>(0xB0);
  EXPECT_EQ(SetClipboardViewer(a), nullptr);
  EXPECT_EQ(SetClipboardViewer(b), a);  // b must pass messages on to a
  // Each of the two joins has sent one message; they are cleared so that the counts below start at
  // zero.
  ASSERT_EQ(gMessages.size(), 2u);
  gMessages.clear();

  const DWORD seq = GetClipboardSequenceNumber();
  OpenClipboard(frame_);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, GlobalWithText(std::string("t\0", 2)));
  // Emptying and setting are two changes, but viewers hear nothing while the clipboard is open.
  // Closing sends a single message, and it goes to the head of the chain, b.
  EXPECT_TRUE(gMessages.empty());
  CloseClipboard();
  EXPECT_GT(GetClipboardSequenceNumber(), seq);
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].window, b);
  EXPECT_EQ(gMessages[0].message, WM_DRAWCLIPBOARD);

  // Opening and closing without a change tells nobody.
  gMessages.clear();
  OpenClipboard(frame_);
  CloseClipboard();
  EXPECT_TRUE(gMessages.empty());

  // Removing a from behind b tells the head; removing the head moves it on.
  ChangeClipboardChain(a, nullptr);
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0].message, WM_CHANGECBCHAIN);
  EXPECT_EQ(gMessages[0].w, reinterpret_cast<WPARAM>(a));
  // The second argument becomes the new head as given, although a was taken out just before.
  ChangeClipboardChain(b, a);
  EXPECT_EQ(GetClipboardViewer(), a);
  SetClipboardMessageSink(nullptr);
}

TEST(GlobalMemory, BadHandlesAreRecognised) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 4u);
  // GMEM_MOVEABLE alone does not ask Win32 for zeroed memory, yet this allocator must still hand
  // out zeros.
  EXPECT_EQ(static_cast<const char*>(GlobalLock(h))[3], 0);  // never stale bytes
  GlobalUnlock(h);
  // GlobalFree answers null for success and returns the handle itself for failure, as the second
  // call on the same handle shows below.
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalAlloc(GHND, kMaxGlobalBlock + 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
}  // namespace w32

// The desk scrap: flavours, counts, the record's layout, damaged blocks, and
// text to and from the host clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/headless/headless_host.h"
#include "platform/scrap/scrap.h"
#include "platform/scrap/scrap_bridge.h"

namespace tb {
namespace {

std::string HandleText(Handle h) {
  auto b = Bytes(h);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

class ScrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(64, 64)));
    ResetScrap();
  }
  void TearDown() override {
    ResetScrap();
    host::Uninstall();
  }
  host::HeadlessHost* host_ = nullptr;
};

TEST_F(ScrapTest, FlavoursAreKeptByTypeAndCountsChangeOnZero) {
  const std::int16_t count0 = InfoScrap()->scrapCount;
  EXPECT_EQ(ZeroScrap(), 0);
  EXPECT_EQ(InfoScrap()->scrapCount, count0 + 1);
  EXPECT_GT(InfoScrap()->scrapState, 0);
  EXPECT_EQ(InfoScrap()->scrapSize, 0);

  const char obdr[] = {'W', '5', '.', '2', 0, 1, 2};  // odd length: padded
  ASSERT_EQ(PutScrap(sizeof obdr, MakeResType("ObDr"), obdr), 0);
  ASSERT_EQ(PutScrap(5, kScrapText, "hello"), 0);
  ASSERT_EQ(PutScrap(0, kScrapPicture, nullptr), 0);
  EXPECT_EQ(InfoScrap()->scrapSize, (8 + 8) + (8 + 6) + 8);
  EXPECT_EQ(InfoScrap()->scrapCount, count0 + 1);  // putting does not count

  OwnedHandle h(NewHandle(0));
  std::int32_t offset = -1;
  EXPECT_EQ(GetScrap(h.get(), kScrapText, &offset), 5);
  EXPECT_EQ(HandleText(h.get()), "hello");
  EXPECT_EQ(offset, 16 + 8);
  EXPECT_EQ(GetScrap(h.get(), MakeResType("ObDr"), nullptr), 7);
  EXPECT_EQ(std::memcmp(Deref(h.get()), obdr, 7), 0);         // byte for byte
  EXPECT_EQ(GetScrap(kNoHandle, kScrapPicture, nullptr), 0);  // length only

  // A missing type answers -102 and leaves the destination alone.
  EXPECT_EQ(GetScrap(h.get(), MakeResType("????"), nullptr), noTypeErr);
  EXPECT_EQ(GetHandleSize(h.get()), 7);

  // The first flavour of a type wins; zeroing drops them all.
  ASSERT_EQ(PutScrap(3, kScrapText, "bye"), 0);
  EXPECT_EQ(GetScrap(kNoHandle, kScrapText, nullptr), 5);
  ZeroScrap();
  EXPECT_EQ(InfoScrap()->scrapCount, count0 + 2);
  EXPECT_EQ(GetScrap(kNoHandle, kScrapText, nullptr), noTypeErr);
}

TEST_F(ScrapTest, TheRecordHasTheToolboxLayout) {
  ZeroScrap();
  PutScrap(2, kScrapText, "ab");
  ScrapStuff* s = InfoScrap();
  const auto* raw = reinterpret_cast<const std::uint8_t*>(s);
  std::int32_t size;
  std::uint32_t handle;
  std::int16_t count, state;
  std::memcpy(&size, raw, 4);
  std::memcpy(&handle, raw + 4, 4);
  std::memcpy(&count, raw + 8, 2);
  std::memcpy(&state, raw + 10, 2);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(handle, s->scrapHandle.id);
  EXPECT_EQ(count, s->scrapCount);
  EXPECT_EQ(state, 1);
}

TEST_F(ScrapTest, BadArgumentsAndDamagedBlocksAreRefused) {
  ZeroScrap();
  EXPECT_EQ(PutScrap(-1, kScrapText, "x"), kParamErr);
  EXPECT_EQ(PutScrap(4, kScrapText, nullptr), kParamErr);
  ASSERT_EQ(PutScrap(4, kScrapText, "good"), 0);
  ASSERT_EQ(PutScrap(4, kScrapPicture, "pict"), 0);
  ScrapStuff* s = InfoScrap();

  struct Case {
    const char* what;
    std::int32_t offsetOfLength;  // the length field damaged
    std::int32_t badLength;
    std::int32_t scrapSize;  // -1: unchanged
  };
  const Case cases[] = {
      {"length past the end", 12 + 4, 1000, -1},
      {"negative length", 12 + 4, -5, -1},
      {"size says more than the block holds", -1, 0, 4000},
      {"size cuts the second flavour", -1, 0, 12 + 8 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZeroScrap();
    PutScrap(4, kScrapText, "good");
    PutScrap(4, kScrapPicture, "pict");
    if (c.offsetOfLength >= 0)
      std::memcpy(Deref(s->scrapHandle) + c.offsetOfLength, &c.badLength, 4);
    if (c.scrapSize >= 0) s->scrapSize = c.scrapSize;
    OwnedHandle h(NewHandle(0));
    // The intact first flavour is still there; the damaged one is refused.
    EXPECT_EQ(GetScrap(h.get(), kScrapText, nullptr), 4);
    const std::int32_t pict = GetScrap(h.get(), kScrapPicture, nullptr);
    if (c.scrapSize == 4000) {
      EXPECT_EQ(pict, 4);  // the block's own size bounds the walk
    } else {
      EXPECT_EQ(pict, noTypeErr);
      // A new flavour goes after the intact ones.
      ASSERT_EQ(PutScrap(3, MakeResType("ObDr"), "abc"), 0);
      EXPECT_EQ(GetScrap(h.get(), MakeResType("ObDr"), nullptr), 3);
      EXPECT_EQ(HandleText(h.get()), "abc");
    }
  }

  // A scrap handle that is not a block at all reads as empty.
  s->scrapHandle = Handle(0x7FFFFFF0);
  EXPECT_EQ(GetScrap(kNoHandle, kScrapText, nullptr), noTypeErr);
  EXPECT_EQ(PutScrap(1, kScrapText, "z"), 0);
  EXPECT_EQ(GetScrap(kNoHandle, kScrapText, nullptr), 1);
}

TEST_F(ScrapTest, TextGoesToTheHostAndComesBack) {
  ZeroScrap();
  const std::string mac = "caf\x8e\rline 2";  // é in Mac Roman, CR line end
  PutScrap(static_cast<std::int32_t>(mac.size()), kScrapText, mac.data());
  ASSERT_EQ(UnloadScrap(), 0);
  EXPECT_EQ(host_->ClipboardText(), "caf\xc3\xa9\nline 2");
  EXPECT_GT(InfoScrap()->scrapState, 0);  // the scrap stays in memory

  // Nothing new on the host: loading changes nothing.
  const std::int16_t count = InfoScrap()->scrapCount;
  ASSERT_EQ(LoadScrap(), 0);
  EXPECT_EQ(InfoScrap()->scrapCount, count);

  // Another program copies text: it comes in with CR line ends and a new count.
  host_->SetClipboardText("one\r\ntwo\nthree\r\xe2\x80\xa6");
  ASSERT_EQ(LoadScrap(), 0);
  EXPECT_EQ(InfoScrap()->scrapCount, count + 1);
  OwnedHandle h(NewHandle(0));
  ASSERT_EQ(GetScrap(h.get(), kScrapText, nullptr), 15);
  EXPECT_EQ(HandleText(h.get()), "one\rtwo\rthree\r\xc9");
  ASSERT_EQ(LoadScrap(), 0);
  EXPECT_EQ(InfoScrap()->scrapCount, count + 1);

  // A scrap without text leaves the host's text, and it is not taken back in.
  ZeroScrap();
  PutScrap(3, MakeResType("ObDr"), "abc");
  ASSERT_EQ(UnloadScrap(), 0);
  ASSERT_EQ(LoadScrap(), 0);
  EXPECT_EQ(GetScrap(kNoHandle, MakeResType("ObDr"), nullptr), 3);
}

TEST_F(ScrapTest, OversizedHostTextIsRefused) {
  ZeroScrap();
  PutScrap(3, kScrapText, "old");
  host_->SetClipboardText(std::string(kMaxHostClipboardText + 1, 'x'));
  EXPECT_EQ(LoadScrap(), kParamErr);
  EXPECT_EQ(GetScrap(kNoHandle, kScrapText, nullptr), 3);
}

}  // namespace
}  // namespace tb

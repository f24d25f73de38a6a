// Cut, copy and paste: the text editor's scrap, the desk scrap, and the host
// clipboard at the far end.
#include <cstring>

#include "platform/scrap/scrap_bridge.h"
#include "te_test_support.h"

namespace tb {
namespace {

using testing::TEBench;
using TEScrap = TEBench;

// Follows text from a record's selection into the editor's own scrap, on to the desk scrap with
// TEToScrap and to the host clipboard with UnloadScrap, then back through LoadScrap, TEFromScrap
// and a paste. For plain records each transfer is a separate call, made in that order, while a
// styled copy reaches the desk scrap at once. The last tests feed in scraps with no text or with
// damaged styles and check what survives.
std::string HandleText(Handle h) {
  auto b = Bytes(h);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

TEST_F(TEScrap, CutCopyPasteRoundTripThroughTheScrap) {
  TEHandle src = Make(false);
  TEHandle dst = Make(false, Rect{150, 10, 250, 210});
  Set(src, "cut me, copy me");
  Set(dst, "[]");

  TESetSelect(8, 15, src);
  TECopy(src);
  EXPECT_EQ(Text(src), "cut me, copy me");
  EXPECT_EQ(HandleText(TEScrapHandle()), "copy me");
  EXPECT_EQ(TEGetScrapLength(), 7);

  TESetSelect(0, 8, src);
  TECut(src);
  EXPECT_EQ(Text(src), "copy me");
  EXPECT_EQ(Sel(src), std::make_pair(0, 0));
  EXPECT_EQ(HandleText(TEScrapHandle()), "cut me, ");

  // Into the desk scrap (a new count) and back.
  const std::int16_t count = InfoScrap()->scrapCount;
  ASSERT_EQ(TEToScrap(), 0);
  EXPECT_EQ(InfoScrap()->scrapCount, count + 1);
  OwnedHandle desk(NewHandle(0));
  EXPECT_EQ(GetScrap(desk.get(), kScrapText, nullptr), 8);
  // Emptying the editor's scrap first proves that the text found below came back from the desk
  // scrap and was not simply left over.
  TESetScrapLength(0);
  ASSERT_EQ(TEFromScrap(), 0);
  EXPECT_EQ(HandleText(TEScrapHandle()), "cut me, ");

  // Paste replaces the selection, twice.
  TESetSelect(1, 1, dst);
  TEPaste(dst);
  TEPaste(dst);
  EXPECT_EQ(Text(dst), "[cut me, cut me, ]");
  // The caret ends after the second paste: 1 for the bracket plus two pastes of 8 characters is
  // 17, just before the closing bracket.
  EXPECT_EQ(Sel(dst), std::make_pair(17, 17));
  TESetSelect(0, 18, dst);
  TEPaste(dst);
  EXPECT_EQ(Text(dst), "cut me, ");

  // Nothing selected: cut and copy leave the scrap alone.
  TESetSelect(3, 3, dst);
  TESetScrapLength(0);
  TECopy(dst);
  TECut(dst);
  EXPECT_EQ(TEGetScrapLength(), 0);
  EXPECT_EQ(Text(dst), "cut me, ");
}

TEST_F(TEScrap, TextTravelsToAndFromTheHostClipboard) {
  TEHandle h = Make(false);
  Set(h, "line one\rline two");
  TESetSelect(0, 17, h);
  TECopy(h);
  ASSERT_EQ(TEToScrap(), 0);
  ASSERT_EQ(UnloadScrap(), 0);
  // The record's carriage return leaves as a line feed.
  EXPECT_EQ(host_->ClipboardText(), "line one\nline two");

  host_->SetClipboardText("from outside\r\nna\xc3\xafve");
  ASSERT_EQ(LoadScrap(), 0);
  ASSERT_EQ(TEFromScrap(), 0);
  TESetSelect(0, 0, h);
  TEPaste(h);
  // CR LF shrinks to one CR and the two UTF-8 bytes of the accented i to the single Mac Roman byte
  // 95 hex, giving 18 characters. The 19th, "l", is the start of the old text, so the paste went
  // in ahead of it.
  EXPECT_EQ(Text(h).substr(0, 19), "from outside\rna\x95vel");
}

TEST_F(TEScrap, FromScrapWithoutTextKeepsTheEditorsScrap) {
  ZeroScrap();
  PutScrap(4, kScrapPicture, "pict");
  TEHandle h = Make(false);
  Set(h, "kept");
  TESetSelect(0, 4, h);
  TECopy(h);
  // The desk scrap holds only a picture, so the call reports an error and must not clear what
  // TECopy stored.
  EXPECT_EQ(TEFromScrap(), noTypeErr);
  EXPECT_EQ(HandleText(TEScrapHandle()), "kept");
}

TEST_F(TEScrap, StyledCopyPutsTextAndStylesOnTheDeskScrap) {
  TEHandle src = Make(true);
  Set(src, "plain BOLD plain");
  TESetSelect(6, 10, src);
  TextStyle bold;
  bold.tsFace = tb::bold;
  TESetStyle(doFace, &bold, false, src);

  TESetSelect(4, 12, src);  // "n BOLD p"
  TECopy(src);
  OwnedHandle styl(NewHandle(0));
  // A two-byte count and three entries of 20 bytes, 62 in all: one entry each for the plain, bold
  // and plain stretches.
  ASSERT_EQ(GetScrap(styl.get(), kScrapStyle, nullptr), 2 + 3 * 20);
  const auto* rec = DerefAs<StScrpRec>(styl.get());
  ASSERT_EQ(std::int16_t{rec->scrpNStyles}, 3);
  // The entries are packed: read them by value.
  const ScrpSTElement e0 = rec->scrpStyleTab[0], e1 = rec->scrpStyleTab[1],
                      e2 = rec->scrpStyleTab[2];
  EXPECT_EQ(std::int32_t{e0.scrpStartChar}, 0);
  // Starts count from the selection, not the record: bold begins at 6 in the source and the
  // selection at 4, giving 2.
  EXPECT_EQ(std::int32_t{e1.scrpStartChar}, 2);
  EXPECT_EQ(Style{e1.scrpFace}, tb::bold);
  EXPECT_EQ(std::int32_t{e2.scrpStartChar}, 6);

  // Pasting with styles into another styled record keeps the bold part.
  TEHandle dst = Make(true, Rect{150, 10, 250, 210});
  TEStylePaste(dst);
  EXPECT_EQ(Text(dst), "n BOLD p");
  EXPECT_EQ(StyleAt(dst, 0).tsFace, 0);
  EXPECT_EQ(StyleAt(dst, 3).tsFace, tb::bold);
  EXPECT_EQ(StyleAt(dst, 7).tsFace, 0);
}

TEST_F(TEScrap, ADamagedStyleScrapIsRefusedAndTheTextStillPastes) {
  struct Case {
    const char* what;
    std::int16_t count;
    std::int32_t size;
  };
  // A sound scrap has exactly 2 + 20 * count bytes. A count of 5 would need 102 bytes where 22 are
  // given, and a count of 1 needs 22 where 42 are given.
  const Case cases[] = {
      {"count larger than the data", 5, 2 + 20},
      {"count smaller than the data", 1, 2 + 2 * 20},
      {"negative count", -1, 2 + 20},
      {"shorter than its count field", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> styl(c.size, 0);
    // The one-byte case has no room for the count, so nothing is copied into it.
    if (c.size >= 2) std::memcpy(styl.data(), &c.count, 2);
    if (c.size >= 22) styl[2 + 12] = 72;  // a size of 72 points in the first entry
    ZeroScrap();
    PutScrap(3, kScrapText, "abc");
    PutScrap(c.size, kScrapStyle, styl.data());
    TEHandle h = Make(true);
    TEStylePaste(h);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(StyleAt(h, 1).tsSize, 12);  // the record's own style
    // The same bytes go straight to TEUseStyleScrap, so the refusal is also checked without the
    // desk scrap. A 72 instead of 12 would show that the first entry was applied.
    OwnedHandle bad;
    bad.reset(NewHandle(c.size));
    std::memcpy(Deref(bad.get()), styl.data(), styl.size());
    TESetSelect(0, 3, h);
    TEUseStyleScrap(0, 3, bad.get(), false, h);
    EXPECT_EQ(StyleAt(h, 1).tsSize, 12);
    Drop(h);
  }
}

}  // namespace
}  // namespace tb

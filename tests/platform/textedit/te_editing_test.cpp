// Typing, deleting, inserting and selecting in plain and styled records.
#include <string>

#include "platform/fonts/script_fonts.h"
#include "platform/text/script_text.h"
#include "te_test_support.h"

namespace tb {
namespace {

using testing::TEBench;
using TEEditing = TEBench;

TEST_F(TEEditing, KeysEditTheTextAroundTheCaret) {
  struct Case {
    const char* start;
    int selStart, selEnd;
    std::string keys;
    const char* text;
    int caret;
  };
  const Case cases[] = {
      {"", 0, 0, "Hello", "Hello", 5},
      {"Hello", 5, 5, "\x08\x08", "Hel", 3},          // backspace
      {"Hello", 0, 0, "\x08", "Hello", 0},            // nothing before the caret
      {"Hello", 1, 1, "\x7f", "Hllo", 1},             // forward delete
      {"Hello", 5, 5, "\x7f", "Hello", 5},            // nothing after it
      {"Hello", 1, 4, "\x08", "Ho", 1},               // a selection goes first
      {"Hello", 1, 4, "ipp", "Hippo", 4},             // typing replaces it
      {"Hello", 5, 5, "\x1c\x1cX", "HelXlo", 4},      // left twice
      {"Hello", 0, 0, "\x1c\x1d\x1dY", "HeYllo", 3},  // left stops at 0
      {"Hello", 1, 4,
       "\x1d"
       "Z",
       "HellZo", 5},                                        // right collapses to the end
      {"ab", 2, 2, "\rc", "ab\rc", 4},                      // Return is a character
      {"ab", 2, 2, std::string("\x03\x1b", 2), "ab", 2},    // other control codes are not
      {"name.obx", 8, 8, "\x01X", "Xname.obx", 1},          // Home
      {"name.obx", 0, 8, "\x04X", "name.obxX", 9},          // End after a select-all
      {"name.obx", 2, 2, "\x04\x08", "name.ob", 7},         // End, then backspace
      {"one\rtwo", 5, 5, "\x01X", "one\rXtwo", 5},          // Home of the second line
      {"one\rtwo", 1, 1, "\x04X", "oneX\rtwo", 4},          // End stops before the Return
      {"one\rtwo", 1, 1, "\x04\x1d\x04X", "one\rtwoX", 8},  // End of the last line
  };
  for (bool styled : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(styled ? "styled: " : "plain: ") + c.start + " / keys " +
                   std::to_string(c.keys.size()));
      TEHandle h = Make(styled);
      Set(h, c.start);
      TESetSelect(c.selStart, c.selEnd, h);
      Type(h, c.keys);
      EXPECT_EQ(Text(h), c.text);
      EXPECT_EQ(Sel(h), std::make_pair(c.caret, c.caret));
      EXPECT_EQ(TERecOf(h)->teLength, static_cast<int>(std::string(c.text).size()));
      Drop(h);
    }
  }
}

TEST_F(TEEditing, UpAndDownMoveBetweenLines) {
  TEHandle h = Make(false);
  Set(h, "second\rsecond\rsecond");
  TESetSelect(9, 9, h);  // "se|cond" on the second line
  TEKey(30, h);
  EXPECT_EQ(Sel(h).first, 2);
  TEKey(31, h);
  TEKey(31, h);
  EXPECT_EQ(Sel(h).first, 16);
  TEKey(31, h);
  EXPECT_EQ(Sel(h).first, 20);  // below the last line: the end
  TESetSelect(1, 1, h);
  TEKey(30, h);
  EXPECT_EQ(Sel(h).first, 0);
}

TEST_F(TEEditing, InsertKeepsTheSelectionAfterTheNewText) {
  TEHandle h = Make(false);
  Set(h, "one three");
  TESetSelect(4, 9, h);
  TEInsert("two ", 4, h);
  EXPECT_EQ(Text(h), "one two three");
  EXPECT_EQ(Sel(h), std::make_pair(8, 13));
  TEDelete(h);
  EXPECT_EQ(Text(h), "one two ");
  // Selections are pinned to the text and put in order.
  TESetSelect(100, -5, h);
  EXPECT_EQ(Sel(h), std::make_pair(0, 8));
}

TEST_F(TEEditing, TheTextStopsAt32767Characters) {
  TEHandle h = Make(false);
  std::string big(40000, 'x');
  Set(h, big);
  EXPECT_EQ(TERecOf(h)->teLength, kTEMaxLength);
  EXPECT_EQ(GetHandleSize(TEGetText(h)), kTEMaxLength);
  TEKey('y', h);  // refused: the record is full
  EXPECT_EQ(TERecOf(h)->teLength, kTEMaxLength);
  TESetSelect(0, 1, h);
  TEKey('y', h);  // replacing one character fits
  EXPECT_EQ(Text(h).substr(0, 2), "yx");
  TESetSelect(0, 0, h);
  TEInsert("zz", 2, h);
  EXPECT_EQ(TERecOf(h)->teLength, kTEMaxLength);
  EXPECT_EQ(Text(h).substr(0, 2), "yx");
}

TEST_F(TEEditing, RunningOutOfMemoryKeepsTheText) {
  for (bool styled : {false, true}) {
    SCOPED_TRACE(styled);
    TEHandle h = Make(styled);
    Set(h, "safe");
    TESetSelect(2, 2, h);
    const std::string big(20000, 'b');
    {
      ScopedMemoryLimit limit(1000);  // bytes left free
      try {
        TEInsert(big.data(), static_cast<std::int32_t>(big.size()), h);
        ADD_FAILURE() << "no failure raised";
      } catch (const FailureError& f) {
        EXPECT_EQ(f.code(), kMemFullErr);
      }
    }
    EXPECT_EQ(Text(h), "safe");
    EXPECT_EQ(TERecOf(h)->teLength, 4);
    Type(h, "!");
    EXPECT_EQ(Text(h), "sa!fe");
    Drop(h);
  }
}

TEST_F(TEEditing, FieldsChangedFromOutsideAreKeptInBounds) {
  TEHandle h = Make(false);
  Set(h, "abc");
  TERecOf(h)->teLength = 500;  // more than the text block holds
  TERecOf(h)->selStart = 400;
  TERecOf(h)->selEnd = -3;
  TECalText(h);
  EXPECT_EQ(TERecOf(h)->teLength, 3);
  EXPECT_EQ(Sel(h), std::make_pair(3, 3));
  Type(h, "d");
  EXPECT_EQ(Text(h), "abcd");
}

TEST_F(TEEditing, AShortOrFreedStyleRecordIsSurvived) {
  TEHandle h = Make(true);
  Set(h, "styled");
  SetHandleSize(TEGetStyleHandle(h), 6);  // cut inside its header
  Type(h, "!");
  EXPECT_EQ(Text(h), "styled!");
  EXPECT_EQ(StyleAt(h, 0).tsSize, 12);

  TEHandle g = Make(true);
  Set(g, "gone");
  DisposeHandle(TEGetStyleHandle(g));  // the program freed it
  Type(g, "?");
  EXPECT_EQ(Text(g), "gone?");
  EXPECT_EQ(TEGetStyleHandle(g), kNoHandle);
}

TEST_F(TEEditing, BadHandlesAreIgnored) {
  const TEHandle bad(0x7FFFFF00);
  TEKey('a', bad);
  TESetSelect(0, 1, bad);
  TEDispose(bad);
  TEDispose(kNoHandle);
  EXPECT_EQ(TEGetText(bad), kNoHandle);
  EXPECT_EQ(TERecOf(bad), nullptr);
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

using TEScripts = testing::TEBench;

// A record in a Japanese font: a two-byte character arrives as its lead and
// trail bytes, and the caret, Backspace, forward delete, a selection and a
// click never split one; the keyboard types in the script of the font at
// the caret while the record is active. A Roman record is as before.
TEST_F(TEScripts, TwoByteCharactersStayWhole) {
  const std::int16_t japanese = FontNumberInScript("Geneva", kJapaneseScript);
  ASSERT_EQ(ScriptOfFont(japanese), kJapaneseScript);
  // "A日本b": A, two two-byte characters, b.
  const std::string text = "A\x93\xFA\x96\x7B" "b";
  for (bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "styled" : "plain");
    TEHandle h = Make(styled);
    if (styled) {
      TextStyle ts;
      ts.tsFont = japanese;
      TESetStyle(doFont, &ts, false, h);
    } else {
      TERecOf(h)->txFont = japanese;
    }
    TEActivate(h);
    EXPECT_EQ(KeyboardScript(), kJapaneseScript);
    Type(h, text);
    EXPECT_EQ(Text(h), text);
    // Left from the end: before b, before 本, before 日, before A.
    std::vector<int> stops;
    for (int i = 0; i < 4; ++i) {
      TEKey(28, h);
      stops.push_back(Sel(h).first);
    }
    EXPECT_EQ(stops, (std::vector<int>{5, 3, 1, 0}));
    TEKey(29, h);
    TEKey(29, h);
    EXPECT_EQ(Sel(h), (std::pair<int, int>{3, 3}));
    // A selection from inside a character takes it whole.
    TESetSelect(2, 4, h);
    EXPECT_EQ(Sel(h), (std::pair<int, int>{1, 5}));
    TESetSelect(5, 5, h);
    TEKey(8, h);  // Backspace takes 本
    EXPECT_EQ(Text(h), "A\x93\xFA" "b");
    TESetSelect(1, 1, h);
    TEKey(127, h);  // forward delete takes 日
    EXPECT_EQ(Text(h), "Ab");
    // A lead byte followed by a byte that cannot trail it is dropped.
    TEKey(0x93, h);
    TEKey(' ', h);
    EXPECT_EQ(Text(h), "A b");
    // A click on the right half of a character puts the caret after it.
    Set(h, text);
    const Point after = TEGetPoint(3, h);
    const Point before = TEGetPoint(1, h);
    ASSERT_GT(after.h, before.h + 4) << "the character has a width";
    for (int x = before.h; x < after.h; ++x) {
      TEClick(Point{static_cast<std::int16_t>(after.v - 2), static_cast<std::int16_t>(x)}, false, h);
      EXPECT_NE(Sel(h).first, 2) << "x " << x;
    }
    TEDeactivate(h);
    EXPECT_EQ(KeyboardScript(), kRomanScript);
    Drop(h);
  }
  // In a Roman font every byte is a character of its own.
  TEHandle roman = Make(true);
  TEActivate(roman);
  EXPECT_EQ(KeyboardScript(), kRomanScript);
  Type(roman, text);
  TEKey(8, roman);
  TEKey(8, roman);
  EXPECT_EQ(Text(roman), "A\x93\xFA\x96");
  TEDeactivate(roman);
}

// A record in a Devanagari font: ISCII's pairs (OM, a code and the nukta's;
// the soft halant, the virama's and the nukta's) arrive a byte at a time and
// are one character once whole: the caret, a selection, Backspace and
// forward delete never split one. A nukta after ka is a character of its own.
TEST_F(TEScripts, IsciiPairsStayWhole) {
  const std::int16_t devanagari = FontNumberInScript("Geneva", kDevanagariScript);
  ASSERT_EQ(ScriptOfFont(devanagari), kDevanagariScript);
  // क ॐ क्‍ क़ b: ka, OM, ka and the soft halant, ka and the nukta, b.
  const std::string text = "\xB3\xA1\xE9\xB3\xE8\xE9\xB3\xE9" "b";
  for (bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "styled" : "plain");
    TEHandle h = Make(styled);
    if (styled) {
      TextStyle ts;
      ts.tsFont = devanagari;
      TESetStyle(doFont, &ts, false, h);
    } else {
      TERecOf(h)->txFont = devanagari;
    }
    TEActivate(h);
    Type(h, text);
    EXPECT_EQ(Text(h), text);
    std::vector<int> stops;
    for (int i = 0; i < 7; ++i) {
      TEKey(28, h);
      stops.push_back(Sel(h).first);
    }
    EXPECT_EQ(stops, (std::vector<int>{8, 7, 6, 4, 3, 1, 0}));
    TEKey(29, h);
    TEKey(29, h);
    EXPECT_EQ(Sel(h), (std::pair<int, int>{3, 3}));
    // A selection from inside a pair takes it whole.
    TESetSelect(2, 5, h);
    EXPECT_EQ(Sel(h), (std::pair<int, int>{1, 6}));
    TESetSelect(3, 3, h);
    TEKey(8, h);  // Backspace takes OM
    EXPECT_EQ(Text(h), "\xB3\xB3\xE8\xE9\xB3\xE9" "b");
    TESetSelect(2, 2, h);
    TEKey(127, h);  // forward delete takes the soft halant
    EXPECT_EQ(Text(h), "\xB3\xB3\xB3\xE9" "b");
    TEDeactivate(h);
    Drop(h);
  }
}

}  // namespace
}  // namespace tb

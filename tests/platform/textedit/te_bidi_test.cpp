// Lines that read partly right to left: the caret, the selection and clicks
// follow where the characters are drawn, while offsets keep the stored
// order; a bracket read right to left on its own shows as its mirror.
#include <algorithm>
#include <set>

#include "platform/fonts/script_fonts.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/text/script_text.h"
#include "te_test_support.h"
#include "tests/platform/fonts/fresh_font_table.h"

namespace tb {
namespace {

using testing::TEBench;

struct StyledRun {
  const char* family;
  int script;
  std::string utf8;
};

const std::string kShalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // שלום
const std::string kOlam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";    // עולם

class TEBidi : public TEBench {
 protected:
  static constexpr int kLeft = 10;
  static constexpr std::int16_t kSize = 18;

  // A one-line styled record of the runs, each in its font at 18 points.
  TEHandle MakeLine(const std::vector<StyledRun>& runs) {
    TEHandle h = Make(true, Rect{10, kLeft, 60, 390});
    text_.clear();
    fonts_.clear();
    std::vector<std::pair<int, int>> spans;
    for (const StyledRun& r : runs) {
      const std::string bytes = Utf8ToScript(r.utf8, r.script);
      spans.emplace_back(static_cast<int>(text_.size()),
                         static_cast<int>(text_.size() + bytes.size()));
      text_ += bytes;
    }
    Set(h, text_);
    for (std::size_t k = 0; k < runs.size(); ++k) {
      TextStyle ts;
      ts.tsFont = FontNumberInScript(runs[k].family, runs[k].script);
      EXPECT_NE(ts.tsFont, 0) << runs[k].family;
      ts.tsSize = kSize;
      TESetSelect(static_cast<std::int16_t>(spans[k].first),
                  static_cast<std::int16_t>(spans[k].second), h);
      TESetStyle(doFont | doSize, &ts, false, h);
      for (int c = spans[k].first; c < spans[k].second; ++c) fonts_.push_back(ts.tsFont);
    }
    TESetSelect(0, 0, h);
    EXPECT_EQ(TERecOf(h)->nLines, 1);
    return h;
  }
  // The width of the stored character at offset, drawn alone in its font.
  int Width(int offset) const {
    TextFont(fonts_[static_cast<std::size_t>(offset)]);
    TextSize(kSize);
    const int w = TextWidth(text_.data(), static_cast<std::int16_t>(offset), 1);
    TextFont(geneva);
    TextSize(12);
    return w;
  }
  // The width of characters [from, to).
  int Width(int from, int to) const {
    int w = 0;
    for (int c = from; c < to; ++c) w += Width(c);
    return w;
  }
  int CaretX(TEHandle h, int offset) const {
    return TEGetPoint(static_cast<std::int16_t>(offset), h).h;
  }
  // The columns of the line's middle row that a selection inverts.
  std::set<int> InvertedColumns(TEHandle h, int from, int to) {
    const int row = 10 + TERecOf(h)->lineHeight / 2;
    auto shot = [&] {
      EraseRect(&world_->portRect);
      TEUpdate(&TERecOf(h)->viewRect, h);
      std::vector<std::uint32_t> px;
      for (int x = 0; x < 400; ++x) px.push_back(Pixel(x, row));
      return px;
    };
    TESetSelect(0, 0, h);
    TEDeactivate(h);
    const std::vector<std::uint32_t> plain = shot();
    TESetSelect(static_cast<std::int16_t>(from), static_cast<std::int16_t>(to), h);
    TEActivate(h);
    const std::vector<std::uint32_t> selected = shot();
    TEDeactivate(h);
    std::set<int> out;
    for (int x = 0; x < 400; ++x)
      if (plain[static_cast<std::size_t>(x)] != selected[static_cast<std::size_t>(x)]) out.insert(x);
    return out;
  }
  static std::set<int> Columns(std::vector<std::pair<int, int>> spans) {
    std::set<int> out;
    for (auto [a, b] : spans)
      for (int x = a; x < b; ++x) out.insert(x);
    return out;
  }

  TempFontTable table_;
  std::string text_;
  std::vector<std::int16_t> fonts_;
};

// The caret for each offset: after a character, on its trailing edge (the
// left edge of a Hebrew letter); at the line's start, on the leading edge of
// the first character. In a line all right to left, offset k's caret stands
// the widths of the k characters before it left of the line's right end.
TEST_F(TEBidi, TheCaretStandsWhereTheCharactersAreDrawn) {
  struct Case {
    const char* name;
    std::vector<StyledRun> runs;
  };
  const Case rightToLeft[] = {
      {"one hebrew font", {{"DejaVu Sans", kHebrewScript, kShalom + " " + kOlam}}},
      {"two hebrew fonts",
       {{"DejaVu Sans", kHebrewScript, kShalom + " "}, {"DejaVu Serif", kHebrewScript, kOlam}}},
  };
  for (const Case& c : rightToLeft) {
    SCOPED_TRACE(c.name);
    TEHandle h = MakeLine(c.runs);
    const int n = static_cast<int>(text_.size());
    const int right = kLeft + Width(0, n);
    EXPECT_EQ(TEWidestLine(h), Width(0, n));
    for (int k = 0; k <= n; ++k) EXPECT_EQ(CaretX(h, k), right - Width(0, k)) << "offset " << k;
    Drop(h);
  }

  // Roman, Hebrew, Roman, left to right as a whole: the Hebrew word reads
  // right to left between the Roman ones. After the space before it, the
  // caret stands at the word's left (where a Roman letter typed there goes);
  // after its last letter, at the word's left too.
  TEHandle h = MakeLine({{"Geneva", kRomanScript, "ab "},
                         {"DejaVu Sans", kHebrewScript, kShalom},
                         {"Geneva", kRomanScript, " cd"}});
  ASSERT_EQ(text_.size(), 10u);
  const int word = kLeft + Width(0, 3);  // the Hebrew word's left edge
  const int wordRight = word + Width(3, 7);
  const std::pair<int, int> expected[] = {
      {0, kLeft},
      {2, kLeft + Width(0, 2)},
      {3, word},
      {4, wordRight - Width(3)},  // left of shin, the first letter, at the right
      {6, word + Width(6)},       // left of vav: mem alone is left of it
      {7, word},
      {8, wordRight + Width(7)},
      {10, wordRight + Width(7, 10)},
  };
  for (auto [offset, x] : expected) EXPECT_EQ(CaretX(h, offset), x) << "offset " << offset;
}

// The selection covers the selected characters where they are drawn: two
// middle letters of a Hebrew word in a Roman line, one box over their
// glyphs; a selection from the Roman text into the word, two boxes.
TEST_F(TEBidi, TheSelectionCoversTheSelectedCharactersGlyphs) {
  TEHandle h = MakeLine({{"Geneva", kRomanScript, "ab "},
                         {"DejaVu Sans", kHebrewScript, kShalom},
                         {"Geneva", kRomanScript, " cd"}});
  const int word = kLeft + Width(0, 3);
  const int wordRight = word + Width(3, 7);
  // Drawn left to right: mem (6), vav (5), lamed (4), shin (3).
  struct Case {
    const char* name;
    int from, to;
    std::vector<std::pair<int, int>> boxes;
  };
  const Case cases[] = {
      {"lamed and vav", 4, 6, {{word + Width(6), word + Width(4, 7)}}},
      {"b, space, shin, lamed",
       1,
       5,
       {{kLeft + Width(0), word}, {wordRight - Width(3, 5), wordRight}}},
      {"roman only", 7, 10, {{wordRight, wordRight + Width(7, 10)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InvertedColumns(h, c.from, c.to), Columns(c.boxes));
  }
}

// A click finds the character under it and takes the offset before or after
// it by the half it hits and the way it reads: the left half of the first
// Hebrew letter drawn (the word's last, mem) gives the offset after it. The
// clicks go through the mouse, a plain click and a Shift-click.
TEST_F(TEBidi, AClickTakesTheCharacterUnderIt) {
  TEHandle h = MakeLine({{"Geneva", kRomanScript, "ab "},
                         {"DejaVu Sans", kHebrewScript, kShalom},
                         {"Geneva", kRomanScript, " cd"}});
  TEActivate(h);
  const int word = kLeft + Width(0, 3);
  const int wordRight = word + Width(3, 7);
  const int row = 10 + TERecOf(h)->lineHeight / 2;
  struct Case {
    const char* where;
    int x;
    int offset;
  };
  const Case cases[] = {
      {"left half of mem", word + 1, 7},
      {"right half of mem", word + Width(6) - 1, 6},
      {"left half of shin", wordRight - Width(3) + 1, 4},
      {"right half of shin", wordRight - 1, 3},
      {"left half of a", kLeft + 1, 0},
      {"right half of b", word - Width(2) - 1, 2},
      {"left half of c", wordRight + Width(7) + 1, 8},
      {"right of the line", 300, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    host_->AdvanceTicks(100);
    host_->Click(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(row));
    ClickFromQueue(h);
    EXPECT_EQ(Sel(h), std::make_pair(c.offset, c.offset));
  }
  // Caret after mem; a Shift-click on the right half of shin selects the
  // whole word.
  host_->AdvanceTicks(100);
  host_->Click(static_cast<std::int16_t>(word + 1), static_cast<std::int16_t>(row));
  ClickFromQueue(h);
  host_->AdvanceTicks(100);
  host_->Click(static_cast<std::int16_t>(wordRight - 1), static_cast<std::int16_t>(row),
               host::kModShift);
  ClickFromQueue(h);
  EXPECT_EQ(Sel(h), std::make_pair(3, 7));
}

// Each letter of the lam-alef ligature in سلام has its own part of the
// glyph, lam's at the right: the caret after seen stands at the glyph's
// right edge, after lam inside it, after alef at its left edge. A click
// takes the letter under it by the half it hits, and selecting one letter
// inverts only its part. The clicks go through the mouse.
TEST_F(TEBidi, EachLetterOfALigatureHasItsOwnPlace) {
  TEHandle h = MakeLine({{"DejaVu Sans", kArabicScript, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"}});
  TEActivate(h);
  ASSERT_EQ(text_.size(), 4u);
  const int right = CaretX(h, 1), middle = CaretX(h, 2), left = CaretX(h, 3);
  ASSERT_GT(middle, left + 2);
  ASSERT_GT(right, middle + 2);
  const int row = 10 + TERecOf(h)->lineHeight / 2;
  struct Click {
    const char* where;
    int x;
    int offset;
  };
  const Click clicks[] = {
      {"right half of lam", right - 1, 1},
      {"left half of lam", middle + 1, 2},
      {"right half of alef", middle - 1, 2},
      {"left half of alef", left + 1, 3},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.where);
    host_->AdvanceTicks(100);
    host_->Click(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(row));
    ClickFromQueue(h);
    EXPECT_EQ(Sel(h), std::make_pair(c.offset, c.offset));
  }
  struct Selection {
    const char* name;
    int from, to;
    std::vector<std::pair<int, int>> boxes;
  };
  const Selection selections[] = {
      {"lam", 1, 2, {{middle, right}}},
      {"alef", 2, 3, {{left, middle}}},
      {"lam-alef", 1, 3, {{left, right}}},
  };
  for (const Selection& c : selections) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InvertedColumns(h, c.from, c.to), Columns(c.boxes));
  }
}

// A Devanagari conjunct (ka, virama, ssa in one glyph) is one unit of its
// writing and keeps one place: the carets inside it stand at its end, a
// click on its left half goes before it and one on its right half or past
// it after it, and selecting its first letter inverts all of it.
TEST_F(TEBidi, AnIndicConjunctKeepsOnePlace) {
  TEHandle h =
      MakeLine({{"DejaVu Sans", kDevanagariScript, "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"}});
  TEActivate(h);
  ASSERT_EQ(text_.size(), 3u);
  const int end = kLeft + TEWidestLine(h);
  ASSERT_GT(end, kLeft + 4);
  EXPECT_EQ(CaretX(h, 0), kLeft);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(CaretX(h, k), end) << "offset " << k;
  const int row = 10 + TERecOf(h)->lineHeight / 2;
  // A click on the conjunct's right half goes after all of it, never
  // between its letters.
  const std::pair<int, int> clicks[] = {
      {kLeft + 1, 0}, {end - 1, 3}, {(kLeft + end) / 2 + 2, 3}, {end + 5, 3}};
  for (auto [x, offset] : clicks) {
    host_->AdvanceTicks(100);
    host_->Click(static_cast<std::int16_t>(x), static_cast<std::int16_t>(row));
    ClickFromQueue(h);
    EXPECT_EQ(Sel(h), std::make_pair(offset, offset)) << "x " << x;
  }
  EXPECT_EQ(InvertedColumns(h, 0, 1), Columns({{kLeft, end}}));
}

// Lines all left to right keep their carets, selections and clicks: each
// character one after the other from the line's left.
TEST_F(TEBidi, RomanLinesStayAsTheyWere) {
  TEHandle h = MakeLine({{"Geneva", kRomanScript, "one "}, {"Times", kRomanScript, "two"}});
  const int n = static_cast<int>(text_.size());
  const int row = 10 + TERecOf(h)->lineHeight / 2;
  for (int k = 0; k <= n; ++k) {
    EXPECT_EQ(CaretX(h, k), kLeft + Width(0, k)) << "offset " << k;
    if (k < n) {
      const Point left{static_cast<std::int16_t>(row),
                       static_cast<std::int16_t>(kLeft + Width(0, k) + 1)};
      EXPECT_EQ(TEGetOffset(left, h), k);
    }
  }
  // The selection runs from its start's caret to its end's.
  EXPECT_EQ(InvertedColumns(h, 2, 6), Columns({{kLeft + Width(0, 2), kLeft + Width(0, 6)}}));
}

// A bracket between Hebrew runs reads right to left and is drawn on its own in
// a Roman font: it shows as its mirror. Each case's line drawn by the record
// matches its pieces drawn by hand with the bracket drawn as `shown`.
TEST_F(TEBidi, ABracketReadRightToLeftShowsMirrored) {
  struct Case {
    const char* name;
    std::vector<StyledRun> runs;
    int bracket;  // its offset
    std::string shown;
  };
  const Case cases[] = {
      {"( between hebrew runs",
       {{"DejaVu Sans", kHebrewScript, kShalom},
        {"Geneva", kRomanScript, "("},
        {"DejaVu Serif", kHebrewScript, kOlam}},
       4,
       ")"},
      {"] between hebrew runs",
       {{"DejaVu Sans", kHebrewScript, kShalom},
        {"Geneva", kRomanScript, "]"},
        {"DejaVu Serif", kHebrewScript, kOlam}},
       4,
       "["},
      {"( between roman runs",
       {{"Geneva", kRomanScript, "a"}, {"Times", kRomanScript, "("}, {"Geneva", kRomanScript, "b"}},
       1,
       "("},
  };
  auto pixels = [&] {
    std::vector<std::uint32_t> px;
    for (int v = 10; v < 60; ++v)
      for (int x = 0; x < 400; ++x) px.push_back(Pixel(x, v));
    return px;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEHandle h = MakeLine(c.runs);
    EraseRect(&world_->portRect);
    TEUpdate(&TERecOf(h)->viewRect, h);
    const std::vector<std::uint32_t> drawn = pixels();
    EXPECT_GT(Ink(TERecOf(h)->viewRect), 0);

    std::int16_t ascent = 0;
    TEGetStyle(0, nullptr, nullptr, &ascent, h);
    EraseRect(&world_->portRect);
    bool sawBracket = false;
    for (const TELinePiece& p : TEGetLinePieces(0, h)) {
      TextFont(fonts_[static_cast<std::size_t>(p.offset)]);
      TextSize(kSize);
      MoveTo(p.h, static_cast<std::int16_t>(10 + ascent));
      if (p.offset == c.bracket && p.length == 1) {
        sawBracket = true;
        DrawText(c.shown.data(), 0, 1);
      } else {
        DrawText(text_.data(), p.offset, p.length);
      }
    }
    TextFont(geneva);
    TextSize(12);
    EXPECT_TRUE(sawBracket);
    EXPECT_TRUE(pixels() == drawn);
    Drop(h);
  }
}

}  // namespace
}  // namespace tb

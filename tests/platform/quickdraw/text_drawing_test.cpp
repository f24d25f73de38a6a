// Text on ports: widths, font information, drawing at the pen through the
// text bottleneck, the text modes, clipping and turned text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/text_drawing.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// Half-open bounds of a set of pixels: right and bottom lie one past the last pixel. The start
// values are inside out, so the first pixel replaces all four, and a box that met no pixel still
// has right < left, which is what Empty tests. A single pixel at (4, 7) gives 4, 7, 5, 8.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  bool Empty() const { return right < left; }
};

// Bounds of whatever is not white in the world, painted ground included, so callers need a white
// ground for the result to mean text ink.
Box InkBox(const World& w) {
  Box b;
  for (auto [h, v] : w.Marked()) {
    b.left = std::min(b.left, h);
    b.top = std::min(b.top, v);
    b.right = std::max(b.right, h + 1);
    b.bottom = std::max(b.bottom, v + 1);
  }
  return b;
}

TEST(TextMeasure, WidthsFollowTheSizeAndByteRange) {
  World w(200, 60);
  TextFont(geneva);
  TextSize(12);
  const Str255 text("Measure this text");
  std::int16_t w12 = StringWidth(text);
  TextSize(24);
  std::int16_t w24 = StringWidth(text);
  EXPECT_GT(w12, 0);
  // The tolerance is one pixel per character, 17 for this string, so each character's width may
  // round differently at the two sizes. The next check still demands clear growth if the widths
  // are small.
  EXPECT_NEAR(w24, 2 * w12, static_cast<double>(text.Length()));
  EXPECT_GT(w24, w12 * 3 / 2);

  // TextWidth of a byte range is StringWidth of that part.
  const char* bytes = "xxMeasure";
  // The arguments are a start offset and a byte count: offset 2 skips "xx" and 7 bytes cover
  // "Measure".
  EXPECT_EQ(TextWidth(bytes, 2, 7), StringWidth(Str255("Measure")));
  EXPECT_EQ(TextWidth(bytes, 0, 0), 0);
  EXPECT_GT(CharWidth('M'), CharWidth('i'));
  EXPECT_GT(CharWidth(0xC3), 0);  // the square-root sign

  // Space extra widens every space.
  TextSize(12);
  std::int16_t plain = StringWidth(Str255("a b c"));
  // The extra is a 16.16 fixed-point number, so 3 << 16 is three pixels. "a b c" holds two spaces,
  // hence the 6 pixels expected below.
  SpaceExtra(3 << 16);
  EXPECT_EQ(StringWidth(Str255("a b c")), plain + 6);
  SpaceExtra(0);
}

TEST(TextMeasure, FontInfoIsPositive) {
  World w(10, 10);
  for (std::int16_t font : {systemFont, applFont, times, courier}) {
    TextFont(font);
    TextSize(0);  // the default size
    FontInfo fi{};
    GetFontInfo(&fi);
    EXPECT_GT(fi.ascent, 0) << font;
    EXPECT_GT(fi.descent, 0) << font;
    EXPECT_GT(fi.widMax, 0) << font;
    // Unlike the other three measures, leading may be zero, since a font can ask for no space
    // between lines.
    EXPECT_GE(fi.leading, 0) << font;
  }
}

TEST(TextDraw, DrawsOnTheBaselineAndMovesThePen) {
  World w(220, 60);
  TextFont(geneva);
  TextSize(18);
  FontInfo fi{};
  GetFontInfo(&fi);
  MoveTo(10, 40);
  const Str255 text("Baseline gy");
  DrawString(text);
  Point pen;
  GetPen(&pen);
  // The pen moves right by the measured width, so drawing and measuring must agree exactly, and it
  // stays on the baseline.
  EXPECT_EQ(pen.h, 10 + StringWidth(text));
  EXPECT_EQ(pen.v, 40);
  Box b = InkBox(w);
  ASSERT_FALSE(b.Empty());
  EXPECT_GE(b.left, 10);
  // One pixel of slack lets the last letter's smoothed edge spill past its advance width.
  EXPECT_LE(b.right, pen.h + 1);
  EXPECT_GE(b.top, 40 - fi.ascent);
  EXPECT_LT(b.top, 40 - fi.ascent / 2);  // capitals reach well above
  EXPECT_GT(b.bottom, 40);               // descenders of g and y
  EXPECT_LE(b.bottom, 40 + fi.descent);
}

TEST(TextDraw, GoesThroughTheTextBottleneck) {
  World w(100, 40);
  // A lambda that captures nothing converts to a plain function pointer, so what the hook records
  // has to live in statics. They are reset below because statics keep their values if the test
  // runs again in the same process.
  static int calls = 0;
  static std::string seen;
  calls = 0;
  seen.clear();
  QDProcs procs;
  // Fills in the standard procedures first, so replacing textProc leaves the other drawing
  // operations working.
  SetStdCProcs(&procs);
  procs.textProc = [](std::int16_t n, const void* buf, Point numer, Point denom) {
    ++calls;
    seen.assign(static_cast<const char*>(buf), static_cast<std::size_t>(n));
    // Passing the call on to the standard procedure is what puts ink on the port; without it the
    // last check would find no marked pixels.
    StdText(n, buf, numer, denom);
  };
  w.port()->grafProcs = &procs;
  MoveTo(5, 20);
  // Offset 4 and count 5 select "Drawn". The hook overwrites seen on each call, so after DrawChar
  // it holds just "!", while calls has counted both.
  DrawText("skipDrawn", 4, 5);
  DrawChar('!');
  // procs is declared after w and so is destroyed before it; the port must drop the pointer while
  // procs still exists.
  w.port()->grafProcs = nullptr;
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, "!");
  EXPECT_FALSE(w.Marked().empty());
}

TEST(TextDraw, ModesCombineAsTheToolboxDefines) {
  const RGBColor red{0xFFFF, 0, 0}, grey{0x8080, 0x8080, 0x8080}, blue{0, 0, 0xFFFF};
  struct Case {
    std::int16_t mode;
    // What the pixel under solid ink becomes, and a pixel of the cell away
    // from ink (nullopt: unchanged).
    RGBColor ink;
    // Set for the two copy modes, which fill the character's cell as well as its ink; the other
    // two leave the cell's ground alone.
    std::optional<RGBColor> cell;
  } cases[] = {
      {srcOr, red, std::nullopt},
      {srcCopy, red, blue},
      {srcBic, blue, std::nullopt},
      {notSrcCopy, blue, red},
  };
  for (const auto& c : cases) {
    World w(80, 40);
    // PaintRect uses the current foreground colour, so the grey ground has to be laid before red
    // and blue are chosen for the text.
    RGBForeColor(&grey);
    Rect all{0, 0, 40, 80};
    PaintRect(&all);
    RGBForeColor(&red);
    RGBBackColor(&blue);
    TextFont(geneva);
    TextSize(36);
    TextMode(c.mode);
    MoveTo(4, 32);
    DrawChar('I');
    // Somewhere on row 20 the stem of the I is solid ink.
    int inkH = -1;
    // Two neighbouring pixels must match exactly, which passes over the blended pixels at the
    // stem's smoothed edges. inkH stays -1 when no such pair exists.
    for (int h = 4; h < 40 && inkH < 0; ++h)
      if (w.Color(h, 20) == c.ink && w.Color(h + 1, 20) == c.ink) inkH = h;
    EXPECT_GE(inkH, 0) << "mode " << c.mode;
    RGBColor far = w.Color(70, 5);  // outside the cell: never touched
    EXPECT_EQ(far, grey) << "mode " << c.mode;
    if (c.cell) {
      // The pen starts at 4, so column 5 is in the cell but still left of the stem.
      EXPECT_EQ(w.Color(5, 20), *c.cell) << "mode " << c.mode;
    } else {
      EXPECT_EQ(w.Color(5, 5), grey) << "mode " << c.mode;
    }
  }
}

TEST(TextDraw, XorTwiceRestoresAndGrayishIsLighter) {
  World w(120, 40);
  Rect band{0, 0, 40, 60};
  PaintRect(&band);
  auto before = w.Snapshot();
  TextFont(times);
  TextSize(20);
  TextMode(srcXor);
  // The pen is set again on each pass because DrawString advances it; the second pass must hit the
  // same pixels to undo the first.
  for (int i = 0; i < 2; ++i) {
    MoveTo(8, 28);
    DrawString(Str255("XOR text"));
    // Without this check, text that drew nothing would also pass the comparison after the loop.
    if (i == 0) {
      EXPECT_NE(w.Snapshot(), before);
    }
  }
  EXPECT_EQ(w.Snapshot(), before);

  // g becomes current while w is alive. Locals are destroyed in reverse order, so g hands the port
  // back to w before w restores the one it saved.
  World g(120, 40);
  TextFont(geneva);
  TextSize(24);
  TextMode(grayishTextOr);
  MoveTo(4, 30);
  DrawChar('I');
  int darkest = 0xFFFF;
  // The ink is a shade of grey, so the red channel alone gives its darkness. With no ink the value
  // stays 0xFFFF and the upper limit below fails.
  for (auto [h, v] : g.Marked()) darkest = std::min<int>(darkest, g.Color(h, v).red);
  EXPECT_GT(darkest, 0x4000);  // dimmed: never full black
  EXPECT_LT(darkest, 0xC000);
}

// Unsmoothed text leaves only ink and paper; dimmed, it inks only the pixels
// of the gray pattern; the size limit keeps big text smoothed.
TEST(TextDraw, UnsmoothedTextHasNoGrayPixels) {
  struct Case {
    bool enable;
    std::int16_t minSize, size, mode;
    bool grays;        // some pixels between black and white
    bool patternOnly;  // ink only where h + v is even
  };
  const Case cases[] = {
      {true, 0, 14, srcOr, true, false},
      {false, 0, 14, srcOr, false, false},
      {false, 0, 14, grayishTextOr, false, true},
      {true, 12, 9, srcOr, false, false},  // below the smoothing size
      {true, 12, 14, srcOr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.enable << " " << c.minSize << " " << c.size << " " << c.mode);
    SetAntiAliasedTextEnabled(c.enable, c.minSize);
    World w(160, 40);
    TextFont(geneva);
    TextSize(c.size);
    TextMode(c.mode);
    MoveTo(4, 28);
    DrawString(Str255("Dimmed Wg"));
    // The smoothing setting outlives the world, so it is put back right after drawing, before the
    // ASSERT below can leave the test early.
    SetAntiAliasedTextEnabled(true, 0);
    bool grays = false, offPattern = false;
    const auto marked = w.Marked();
    // Both flags start false, so a nearly blank world would pass for unsmoothed text unless enough
    // ink is required first.
    ASSERT_GT(marked.size(), 20u);
    for (auto [h, v] : marked) {
      const RGBColor px = w.Color(h, v);
      // Marked already leaves out white, so a pixel that is not black either is a grey one.
      if (px.red != 0 || px.green != 0 || px.blue != 0) grays = true;
      if ((h + v) % 2 != 0) offPattern = true;
    }
    EXPECT_EQ(grays, c.grays);
    if (c.patternOnly) {
      EXPECT_FALSE(offPattern);
    }
  }
  // Starts at -1 so that reading 0 shows the call stored a value, and that the loop left the
  // setting as it should be.
  std::int16_t minSize = -1;
  EXPECT_TRUE(IsAntiAliasedTextEnabled(&minSize));
  EXPECT_EQ(minSize, 0);
}

TEST(TextDraw, StaysInsideTheClip) {
  World w(200, 40);
  Rect clip{0, 0, 40, 30};
  ClipRect(&clip);
  TextSize(24);
  MoveTo(4, 30);
  DrawString(Str255("Clipped away"));
  Box b = InkBox(w);
  ASSERT_FALSE(b.Empty());
  // right is exclusive, so 30 means the last inked column may be 29, the last one inside the clip.
  EXPECT_LE(b.right, 30);
}

TEST(TextDraw, WorksOnIndexedAndOneBitPorts) {
  for (std::int16_t depth : {1, 8, 16}) {
    World w(100, 40, depth);
    TextSize(24);
    MoveTo(4, 30);
    DrawString(Str255("Depth"));
    EXPECT_GT(w.Marked().size(), 50u) << depth;
  }
}

TEST(TextTurned, QuarterTurnDrawsAColumn) {
  World w(60, 220);
  TextFont(geneva);
  TextSize(18);
  const Str255 text("Column text");
  std::int16_t width = StringWidth(text);
  MoveTo(30, 200);
  // bytes holds the length first, so the characters begin at bytes + 1.
  DrawTextTurned(text.bytes + 1, static_cast<std::int16_t>(text.Length()), 90);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 30);
  // A positive quarter turn runs upward, so the whole width is taken from v while h stays put.
  EXPECT_EQ(pen.v, 200 - width);
  Box b = InkBox(w);
  ASSERT_FALSE(b.Empty());
  EXPECT_GT(b.bottom - b.top, 3 * (b.right - b.left));
  EXPECT_LE(b.right, 31);  // the letters stand left of the pen's vertical
  EXPECT_LE(b.bottom, 201);
  EXPECT_GE(b.top, 200 - width - 1);
}

TEST(TextPictures, SamplesForTheEye) {
  World w(420, 300);
  RGBColor paper{0xFFFF, 0xFFFF, 0xFFFF};
  RGBBackColor(&paper);
  struct Line {
    std::int16_t font, size;
    Style face;
    const char* text;
  } lines[] = {
      {geneva, 12, normal, "Geneva 12: The quick brown fox jumps."},
      {geneva, 24, normal, "Geneva 24: Orbidraft"},
      {times, 18, italic, "Times 18 italic: drawing"},
      {courier, 14, bold, "Courier 14 bold: 0123456789"},
      {helvetica, 16, underline, "Helvetica 16 underline"},
      {geneva, 20, outline, "Outline"},
      {geneva, 20, shadow, "Shadow"},
      {newYork, 18, normal, "Mac Roman: \xA1 \xBF \xC3 \xC6 \x8A \x12 \xA5"},
  };
  // Each baseline lies the previous line's size plus 10 below the one before: 22, 44, 78, 106 and
  // so on to 216.
  int v = 22;
  for (const auto& l : lines) {
    TextFont(l.font);
    TextSize(l.size);
    TextFace(l.face);
    MoveTo(8, static_cast<std::int16_t>(v));
    DrawString(Str255(l.text));
    v += l.size + 10;
  }
  TextFace(normal);
  TextSize(14);
  RGBColor red{0xCCCC, 0, 0};
  RGBForeColor(&red);
  for (int angle : {90, 30, -45}) {
    // The angle also spreads the three pens out, to h = 390, 330 and 255.
    MoveTo(static_cast<std::int16_t>(300 + angle), 280);
    const char* s = "turned text";
    DrawTextTurned(s, 11, angle);
  }
  ASSERT_EQ(WritePixMapPNG(w.port()->portPixMap, testing::OutputPath("text_samples.png")), 0);
  EXPECT_GT(w.Marked().size(), 3000u);
}

}  // namespace
}  // namespace tb

/*
 * Checks the font code from family lookup through measuring to finished masks. Spec() and Bytes()
 * build the input, TextAdvance and CharAdvance measure it, RenderTextMask draws it, and Ink()
 * boils a mask down to one number. A mask's left and top place its first pixel relative to the pen
 * on the baseline, with y growing downwards, so tests that compare two masks pixel by pixel
 * convert through pen coordinates. Glyph shapes depend on the installed fonts, so the checks
 * compare results with each other or allow a tolerance instead of storing pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>

#include "platform/fonts/font_manager.h"
#include "platform/fonts/font_substitution.h"
#include "platform/fonts/text_mask.h"

namespace {

// The span only borrows the characters, so the string must outlive it; the literals used here do.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Counts pixels with alpha above 96 of 255, which leaves out the faint edges of smoothed glyphs.
int Ink(const tb::TextMask& m) {
  return static_cast<int>(
      std::count_if(m.alpha.begin(), m.alpha.end(), [](auto a) { return a > 96; }));
}

// Fields not set here keep their defaults; the scale test changes the ratio afterwards.
tb::FontSpec Spec(std::int16_t font, std::int16_t size, tb::Style face = 0) {
  tb::FontSpec s;
  s.font = font;
  s.size = size;
  s.face = face;
  return s;
}

TEST(FontFamilies, InstalledListAndSubstitution) {
  auto families = tb::InstalledFontFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  struct Case {
    const char* asked;
    const char* installed;
  } cases[] = {{"Tahoma", "DejaVu Sans"},        {"Geneva", "DejaVu Sans"},
               {"Times", "DejaVu Serif"},        {"New York", "DejaVu Serif"},
               {"Courier", "DejaVu Sans Mono"},  {"Monaco", "DejaVu Sans Mono"},
               {"DejaVu Serif", "DejaVu Serif"}, {"Nothing Like It", "DejaVu Sans"}};
  // Holds only on a machine with the DejaVu families and without the other ones asked for. An
  // installed family answers for itself, and an unknown name ends at DejaVu Sans.
  for (const auto& c : cases) EXPECT_EQ(tb::InstalledFamilyFor(c.asked), c.installed) << c.asked;
  EXPECT_TRUE(tb::RealFont(tb::geneva, 12));
  EXPECT_FALSE(tb::RealFont(tb::geneva, 0));
  EXPECT_FALSE(tb::RealFont(7, 12));  // no family has that number
}

TEST(FontMetrics, PositiveAndGrowingWithSize) {
  for (std::int16_t font : {tb::systemFont, tb::times, tb::monaco}) {
    tb::FontInfo small = tb::FontMetrics(Spec(font, 12));
    tb::FontInfo big = tb::FontMetrics(Spec(font, 24));
    EXPECT_GT(small.ascent, 0) << font;
    EXPECT_GT(small.descent, 0) << font;
    EXPECT_GT(small.widMax, 0) << font;
    EXPECT_GE(small.leading, 0) << font;
    // Each size is rounded to whole pixels by itself, so the doubled value may be slightly off.
    EXPECT_NEAR(big.ascent, 2 * small.ascent, 2) << font;
    EXPECT_LE(small.ascent + small.descent, 12 * 3 / 2) << font;
  }
}

TEST(FontWidths, ScaleWithTheSize) {
  const std::string_view text = "Orbidraft 2.0 drawing";
  for (std::int16_t font : {tb::geneva, tb::times, tb::courier}) {
    std::int32_t w12 = tb::TextAdvance(Spec(font, 12), Bytes(text));
    std::int32_t w24 = tb::TextAdvance(Spec(font, 24), Bytes(text));
    EXPECT_GT(w12, 0);
    // Whole-pixel widths: each character may round by up to a pixel.
    EXPECT_NEAR(w24, 2 * w12, static_cast<double>(text.size())) << font;
    // The tolerance above is 21 pixels, one for each character; this bound also rules out a width
    // that hardly grows with the size.
    EXPECT_GT(w24, w12 * 3 / 2) << font;
  }
  // Fixed pitch: every character of the mono face is equally wide.
  auto mono = Spec(tb::monaco, 12);
  // In a proportional face these two letters would differ clearly.
  EXPECT_EQ(tb::CharAdvance(mono, 'i'), tb::CharAdvance(mono, 'M'));
  // Control codes take no room; the menu check mark does.
  EXPECT_EQ(tb::CharAdvance(Spec(0, 12), 0x0D), 0);
  EXPECT_GT(tb::CharAdvance(Spec(0, 12), 18), 0);
}

TEST(FontFaces, ChangeWidthsAndInk) {
  const std::string_view text = "Faces";
  auto plain = Spec(tb::geneva, 18);
  std::int32_t w = tb::TextAdvance(plain, Bytes(text));
  struct Case {
    tb::Style face;
    int minExtra, maxExtra;  // per character, against plain
  } cases[] = {{tb::kFaceBold, 0, 3},       {tb::kFaceOutline, 1, 1}, {tb::kFaceShadow, 2, 2},
               {tb::kFaceCondense, -1, -1}, {tb::kFaceExtend, 1, 1},  {tb::kFaceUnderline, 0, 0},
               {tb::kFaceItalic, -1, 1}};
  // The text has five letters, so the limits are multiplied by 5, with 2 pixels of slack at the
  // top. Outline may add 5 to 7 pixels in all, shadow 10 to 12, and condense must take away 3 to
  // 5.
  for (const auto& c : cases) {
    std::int32_t fw = tb::TextAdvance(Spec(tb::geneva, 18, c.face), Bytes(text));
    EXPECT_GE(fw - w, c.minExtra * 5) << int(c.face);
    EXPECT_LE(fw - w, c.maxExtra * 5 + 2) << int(c.face);
  }
  tb::TextMask p = tb::RenderTextMask(plain, Bytes(text));
  tb::TextMask b = tb::RenderTextMask(Spec(tb::geneva, 18, tb::kFaceBold), Bytes(text));
  tb::TextMask i = tb::RenderTextMask(Spec(tb::geneva, 18, tb::kFaceItalic), Bytes(text));
  tb::TextMask u = tb::RenderTextMask(Spec(tb::geneva, 18, tb::kFaceUnderline), Bytes(text));
  // Bold must add more than a tenth to the ink, so that a face which is accepted but not drawn
  // fails.
  EXPECT_GT(Ink(b), Ink(p) * 11 / 10);
  EXPECT_NE(i.alpha, p.alpha);  // slanted, made up when the family has no italic face
  // Underline: a full row of ink one pixel under the baseline.
  ASSERT_LE(u.top, 1);
  // Turns the line one below the baseline into a mask row: with top at -14 it is row 15.
  int row = 1 - u.top;
  // The pen stands at mask column -left, and the line has to run from there over the whole advance
  // without a gap.
  for (int x = -u.left; x < -u.left + static_cast<int>(u.advanceH); ++x)
    EXPECT_EQ(u.At(x, row), 255);
  // Outline: the letters are hollow, so less ink inside than around.
  tb::TextMask o = tb::RenderTextMask(Spec(tb::geneva, 48, tb::kFaceOutline), Bytes("I"));
  tb::TextMask solid = tb::RenderTextMask(Spec(tb::geneva, 48), Bytes("I"));
  int cx = solid.width / 2, cy = solid.height / 2;
  EXPECT_GT(solid.At(cx, cy), 200);
  // The outlined mask may start at another place, so the centre is shifted by the difference of
  // the origins: with solid.left 3 and o.left 2 it moves one column right.
  EXPECT_LT(o.At(cx + (solid.left - o.left), cy + (solid.top - o.top)), 60);
}

TEST(FontGlyphs, EveryPrintableMacRomanCodeRenders) {
  for (std::int16_t font : {tb::geneva, tb::times, tb::courier}) {
    // The counter is an int because a byte could never exceed 0xFF and the loop would not end.
    for (int code = 0x21; code <= 0xFF; ++code) {
      if (code == 0x7F || code == 0xCA) continue;  // delete, non-breaking space
      std::uint8_t c = static_cast<std::uint8_t>(code);
      tb::TextMask m = tb::RenderTextMask(Spec(font, 16), {&c, 1});
      EXPECT_GT(Ink(m), 0) << "font " << font << " code " << code;
      EXPECT_GT(tb::CharAdvance(Spec(font, 16), c), 0) << "font " << font << " code " << code;
    }
  }
  std::uint8_t check = 18;
  EXPECT_GT(Ink(tb::RenderTextMask(Spec(0, 16), {&check, 1})), 0);
}

TEST(FontRotation, QuarterTurnsAreExactAndOtherAnglesTurn) {
  const std::string_view text = "Column";
  auto spec = Spec(tb::geneva, 20);
  tb::TextMask flat = tb::RenderTextMask(spec, Bytes(text));
  tb::TextLayout up;
  up.angle = 90;
  tb::TextMask col = tb::RenderTextMask(spec, Bytes(text), up);
  EXPECT_EQ(col.width, flat.height);
  EXPECT_EQ(col.height, flat.width);
  // Up is negative, so the flat advance to the right becomes an equal negative vertical one.
  EXPECT_NEAR(col.advanceV, -flat.advanceH, 1e-9);
  EXPECT_NEAR(col.advanceH, 0, 1e-9);
  EXPECT_EQ(Ink(col), Ink(flat));
  // Counter-clockwise: the text rises from the pen, so the mask lies above it.
  EXPECT_LE(col.top + col.height, 1);
  // A flat pixel (x, y) lands on (y, -x - 1).
  for (int y = 0; y < flat.height; ++y)
    for (int x = 0; x < flat.width; ++x) {
      // For example, the flat pixel (5, -3) belongs at (-3, -6). The extra -1 is there because a
      // pixel covers x to x + 1, which after the turn is -x - 1 to -x. Taking off col.left and
      // col.top then gives the place in the mask.
      int fx = flat.left + x, fy = flat.top + y;
      int cx = fy - col.left, cy = -fx - 1 - col.top;
      ASSERT_EQ(col.At(cx, cy), flat.At(x, y));
    }
  tb::TextLayout slant;
  slant.angle = 30;
  tb::TextMask s = tb::RenderTextMask(spec, Bytes(text), slant);
  EXPECT_NEAR(s.advanceH, flat.advanceH * std::cos(3.14159265358979 / 6), 1e-6);
  // Smoothing at a slant moves pixels across the ink threshold, so the count may differ by a
  // quarter.
  EXPECT_NEAR(Ink(s), Ink(flat), Ink(flat) / 4);
}

TEST(FontScale, NumeratorAndDenominatorStretchEachAxis) {
  auto spec = Spec(tb::geneva, 12);
  spec.numerH = 3;
  spec.denomH = 1;  // three times as wide, as tall as before
  tb::TextMask wide = tb::RenderTextMask(spec, Bytes("Wide"));
  tb::TextMask plain = tb::RenderTextMask(Spec(tb::geneva, 12), Bytes("Wide"));
  // Rounding to whole pixels before or after stretching gives slightly different sums, hence the 6
  // pixels.
  EXPECT_NEAR(wide.advanceH, 3 * plain.advanceH, 6);
  EXPECT_NEAR(wide.height, plain.height, 2);
  // Absurd sizes are clamped, not rendered at gigabytes.
  tb::TextMask huge = tb::RenderTextMask(Spec(tb::geneva, 32767), Bytes("."));
  // 4096 by 4096 is about 16.8 million pixels at one alpha value each.
  EXPECT_LT(huge.alpha.size(), 4096u * 4096u);
}

TEST(FontLimit, LimitedMaskMatchesTheFullMaskInsideTheLimit) {
  auto spec = Spec(tb::geneva, 40, tb::kFaceUnderline);
  const std::string_view text = "Limited text run";
  struct Case {
    double angle;
    // The boxes are in pen coordinates and follow the run: to the right at 0 degrees, upwards at
    // 90, and rising to the right at 30.
    int left, top, right, bottom;  // a box across the middle of the run
  } cases[] = {{0, 60, -30, 140, 5}, {90, -45, -140, 10, -60}, {30, 100, -110, 160, -40}};
  for (const auto& c : cases) {
    const double angle = c.angle;
    tb::TextLayout full;
    full.angle = angle;
    // Copied from full, so the two layouts differ only in the limit.
    tb::TextLayout part = full;
    part.hasLimit = true;
    part.limitLeft = c.left;
    part.limitTop = c.top;
    part.limitRight = c.right;
    part.limitBottom = c.bottom;
    tb::TextMask a = tb::RenderTextMask(spec, Bytes(text), full);
    tb::TextMask b = tb::RenderTextMask(spec, Bytes(text), part);
    EXPECT_LT(b.alpha.size(), a.alpha.size()) << angle;
    // The limit cuts the picture, not the measure: the pen must move on as if the whole run had
    // been drawn.
    EXPECT_DOUBLE_EQ(b.advanceH, a.advanceH);
    int compared = 0;
    for (int y = part.limitTop; y < part.limitBottom; ++y)
      for (int x = part.limitLeft; x < part.limitRight; ++x) {
        // Reads a mask at a pen position. The two masks start at different places and may not fill
        // the box, so a point outside a mask counts as empty.
        auto at = [x, y](const tb::TextMask& m) -> int {
          int mx = x - m.left, my = y - m.top;
          return (mx >= 0 && my >= 0 && mx < m.width && my < m.height) ? m.At(mx, my) : 0;
        };
        ASSERT_EQ(at(a), at(b)) << angle << " at " << x << "," << y;
        // Counts the inked points, since two blank masks would otherwise agree everywhere and
        // prove nothing.
        compared += at(a) > 0;
      }
    EXPECT_GT(compared, 0) << angle;
  }
  // Enormous text limited to a small box stays small.
  tb::TextLayout tiny;
  tiny.hasLimit = true;
  tiny.limitLeft = 0;
  tiny.limitTop = -100;
  tiny.limitRight = 100;
  tiny.limitBottom = 0;
  tb::TextMask huge = tb::RenderTextMask(Spec(tb::geneva, 2000), Bytes("Huge zoomed text"), tiny);
  // The box is 100 by 100, so this leaves room for a margin of about ten pixels on each side.
  EXPECT_LE(huge.alpha.size(), 120u * 120u);
}

}  // namespace

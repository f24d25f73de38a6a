// The pictures a material derives from its texture: the frames and level
// tables of the record, the level pixels (averages of the full-size
// texture) and the 40 x 40 preview.
#include <gtest/gtest.h>

#include <vector>

#include "attributes/material_document.h"
#include "attributes/material_pictures.h"
#include "material_test_support.h"

namespace attrtest {
namespace {

// Olive has three different channel values, so channels swapped on the way would show. Pure red
// and blue could not reveal a lost green.
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kOlive{120, 130, 40};

// One row of the level tables. The rectangle is given as top, left, bottom, right, and the factor
// is the number of texture pixels that one level pixel covers in each direction.
struct Level {
  tb::Rect rect;
  std::int16_t factor, width, height;
};

struct PyramidCase {
  const char* name;
  int w, h;
  // Texture and levels side by side: the levels take a column half as wide as the texture, so a
  // width of 100 gives 150.
  tb::Rect imageFrame;
  std::vector<Level> levels;  // 1..count
};

TEST(MaterialPyramid, FramesAndLevelTablesFollowTheTextureSize) {
  // Each level halves the one before and drops fractions: 100 x 60, 50 x 30, 25 x 15, 12 x 7, 6 x
  // 3. The rectangles are stacked in the right column, each starting where the last one ended: 0,
  // 30, 45, 52. In these cases the first level with a side under 4 is the last.
  const PyramidCase cases[] = {
      {"100 x 61: odd height rounded down",
       100,
       61,
       {0, 0, 60, 150},
       {{{0, 100, 30, 150}, 2, 50, 30},
        {{30, 100, 45, 125}, 4, 25, 15},
        {{45, 100, 52, 112}, 8, 12, 7},
        {{52, 100, 55, 106}, 16, 6, 3}}},
      {"64 x 64: a 4-pixel level goes on, the 2-pixel one ends it",
       64,
       64,
       {0, 0, 64, 96},
       {{{0, 64, 32, 96}, 2, 32, 32},
        {{32, 64, 48, 80}, 4, 16, 16},
        {{48, 64, 56, 72}, 8, 8, 8},
        {{56, 64, 60, 68}, 16, 4, 4},
        {{60, 64, 62, 66}, 32, 2, 2}}},
      {"2 x 2: the smallest texture", 2, 2, {0, 0, 2, 3}, {{{0, 2, 1, 3}, 2, 1, 1}}},
  };
  for (const PyramidCase& c : cases) {
    SCOPED_TRACE(c.name);
    tb::PicHandle texture = MakeTexture(c.w, c.h, [](int, int) { return kOlive; });
    MaterialRecord record;
    const MaterialPictures made = BuildMaterialPictures(texture, record);
    // The texture size is worked back from the image frame, since c.h may be odd: 150 * 2 / 3
    // gives 100 and the bottom gives 60, not 61.
    const std::int16_t w = c.imageFrame.right * 2 / 3, h = c.imageFrame.bottom;
    EXPECT_EQ(record.textureFrame, (tb::Rect{0, 0, h, w}));
    EXPECT_EQ(record.imageFrame, c.imageFrame);
    EXPECT_EQ(record.levelsFrame, (tb::Rect{0, w, h, c.imageFrame.right}));
    // Level 0 is the texture itself with factor 1. It is not part of levelCount, so the wanted
    // levels start at index 1.
    EXPECT_EQ(record.levelRects[0], record.textureFrame);
    EXPECT_EQ(record.levelSizes[0][0], 1);
    EXPECT_EQ(record.levelSizes[0][1], w);
    EXPECT_EQ(record.levelSizes[0][2], h);
    // Fatal on purpose: the loop below compares table rows up to this count, and rows past it
    // would mean nothing.
    ASSERT_EQ(record.levelCount, static_cast<std::int16_t>(c.levels.size()));
    for (std::size_t k = 1; k <= c.levels.size(); ++k) {
      SCOPED_TRACE(k);
      const Level& want = c.levels[k - 1];
      EXPECT_EQ(record.levelRects[k], want.rect);
      EXPECT_EQ(record.levelSizes[k][0], want.factor);
      EXPECT_EQ(record.levelSizes[k][1], want.width);
      EXPECT_EQ(record.levelSizes[k][2], want.height);
    }
    // The levels picture keeps its place within the image, so its left edge is at w and not at 0.
    EXPECT_EQ(tb::GetPictureFrame(made.levels), record.levelsFrame);
    EXPECT_EQ(tb::GetPictureFrame(made.preview), (tb::Rect{0, 0, 40, 40}));
    // The built pictures belong to the caller, as does the texture, so all three are released for
    // each case.
    tb::KillPicture(made.preview);
    tb::KillPicture(made.levels);
    tb::KillPicture(texture);
  }
}

// Every pixel of every level of the levels picture.
template <class F>
void ForEachLevelPixel(const MaterialRecord& record, tb::PicHandle levels, F f) {
  // The picture is drawn once for all levels. The drawing area starts at (0, 0) and not at the
  // frame's corner, so the rectangles of the record can be used as pixel positions unchanged; the
  // callback gets positions counted from the level's own corner.
  DrawnPicture drawn(levels);
  for (int k = 1; k <= record.levelCount; ++k) {
    const tb::Rect& r = record.levelRects[k];
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) f(k, x - r.left, y - r.top, drawn.At(x, y));
  }
}

// A colour that changes from pixel to pixel without a pattern.
Rgb Scattered(int x, int y) {
  // The products wrap around in unsigned arithmetic, which is well defined. The colour depends on
  // x and y alone, so the wanted averages can be worked out again from the same function.
  const std::uint32_t v =
      (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
  return Rgb{static_cast<std::uint8_t>(v >> 3), static_cast<std::uint8_t>(v >> 11),
             static_cast<std::uint8_t>(v >> 19)};
}

TEST(MaterialPyramid, LevelsAverageTheFullSizeTexture) {
  struct PixelCase {
    const char* name;
    int w, h;
    std::function<Rgb(int, int)> texture;
    // The wanted colour of pixel (i, j) of level k (i across, j down).
    std::function<Rgb(int k, int i, int j)> level;
  };
  const PixelCase cases[] = {
      {"a uniform texture keeps its colour on every level", 48, 40, [](int, int) { return kOlive; },
       [](int, int, int) { return kOlive; }},
      {"a one-pixel checkerboard is mid-grey from level 1", 16, 16,
       [](int x, int y) {
         return (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
       },
       [](int, int, int) {
         // A 2 x 2 block holds two white and two black pixels: 2 * 255 / 4 is 127 with the
         // fraction dropped. Larger blocks have the same half share, so the value holds on every
         // level.
         return Rgb{127, 127, 127};
       }},
      {"a left half red and right half blue stays split", 32, 8,
       [](int x, int) { return x < 16 ? kRed : kBlue; },
       [](int k, int i, int) {
         // Level 1 is 16 pixels wide and level 2 is 8, split at 4. The colour edge at x = 16 falls
         // between blocks on each level, so no pixel may be a mixture.
         const int width = 16 >> (k - 1);
         return i < width / 2 ? kRed : kBlue;
       }},
      {"a scattered texture: every pixel of every level is its block's average, "
       "small factors and large alike",
       512, 256, Scattered,
       [](int k, int i, int j) {
         // A pixel of level k covers 2^k texture pixels each way, so level 3 averages 64 of them.
         // The sum is taken from the full-size texture: averaging the previous level would drop a
         // fraction at each step and drift darker.
         const int f = 1 << k;
         std::uint32_t sum[3] = {0, 0, 0};
         for (int y = j * f; y < (j + 1) * f; ++y)
           for (int x = i * f; x < (i + 1) * f; ++x) {
             const Rgb c = Scattered(x, y);
             sum[0] += c.r;
             sum[1] += c.g;
             sum[2] += c.b;
           }
         const std::uint32_t area = static_cast<std::uint32_t>(f * f);
         return Rgb{static_cast<std::uint8_t>(sum[0] / area),
                    static_cast<std::uint8_t>(sum[1] / area),
                    static_cast<std::uint8_t>(sum[2] / area)};
       }},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    tb::PicHandle texture = MakeTexture(c.w, c.h, c.texture);
    MaterialRecord record;
    const MaterialPictures made = BuildMaterialPictures(texture, record);
    int checked = 0, maxLevel = 0;
    ForEachLevelPixel(record, made.levels, [&](int k, int i, int j, Rgb got) {
      // A failed ASSERT leaves just this lambda, so the walk goes on with the next pixel.
      ASSERT_EQ(got, c.level(k, i, j)) << "level " << k << " pixel " << i << "," << j;
      maxLevel = std::max(maxLevel, k);
      ++checked;
    });
    // Without these two checks a picture with no levels, or a walk that stopped early, would pass
    // unnoticed.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(maxLevel, record.levelCount);
    tb::KillPicture(made.preview);
    tb::KillPicture(made.levels);
    tb::KillPicture(texture);
  }
}

TEST(MaterialPyramid, PreviewShowsTheCentredSquare) {
  // 300 x 200: the 50-pixel red strips left and right lie outside the
  // centred 200 x 200 square, so the preview is blue throughout.
  tb::PicHandle wide =
      MakeTexture(300, 200, [](int x, int) { return x < 50 || x >= 250 ? kRed : kBlue; });
  // 100 x 300 (higher than wide): red bands above and below the square.
  tb::PicHandle tall =
      MakeTexture(100, 300, [](int, int y) { return y < 100 || y >= 200 ? kRed : kBlue; });
  for (tb::PicHandle texture : {wide, tall}) {
    MaterialRecord record;
    const MaterialPictures made = BuildMaterialPictures(texture, record);
    DrawnPicture preview(made.preview);
    // The edge pixels matter most, as a square cut one texture pixel off would let red in there.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(preview.At(x, y), kBlue) << x << "," << y;
    tb::KillPicture(made.preview);
    tb::KillPicture(made.levels);
    tb::KillPicture(texture);
  }
}

TEST(MaterialPyramid, TexturesUnderTwoByTwoAreRefusedAndTheMaterialKeepsItsOwn) {
  struct SizeCase {
    int w, h;
    bool usable;
  };
  // One side under 2 is enough to refuse a texture, whatever the other side is. Odd sizes from 3
  // up are accepted.
  for (const SizeCase c : {SizeCase{1, 1, false}, SizeCase{3, 1, false}, SizeCase{1, 5, false},
                           SizeCase{2, 2, true}, SizeCase{3, 3, true}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    tb::PicHandle texture = MakeTexture(c.w, c.h, [](int, int) { return kOlive; });
    EXPECT_EQ(MaterialTextureUsable(texture), c.usable);
    tb::KillPicture(texture);
  }
  TMaterialDocument document;
  tb::PicHandle good = MakeTexture(8, 6, [](int, int) { return kRed; });
  ASSERT_TRUE(document.BuildMaterialPictures(good));
  // A copy, not a reference, so the later comparison is with the values from before the refused
  // texture.
  const MaterialRecord before = document.Record();
  tb::PicHandle tiny = MakeTexture(1, 1, [](int, int) { return kBlue; });
  EXPECT_FALSE(document.BuildMaterialPictures(tiny));
  // The document holds the very handle it was given, so the test does not release that one. The
  // refused texture was not taken over and is released below.
  EXPECT_EQ(document.Texture(), good);
  EXPECT_EQ(document.Record().levelCount, before.levelCount);
  EXPECT_EQ(document.Record().textureFrame, before.textureFrame);
  tb::KillPicture(tiny);
}

}  // namespace
}  // namespace attrtest

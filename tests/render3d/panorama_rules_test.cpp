#include "render3d/export/panorama_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/images/image_reader.h"
#include "render3d/show3d.h"

using namespace render3d;

TEST(StandardViewRules, AnglesSignsAndDepthLimitsOfTheSixViews) {
  // Depths of the drawing space: first 10, second 250.
  const struct {
    std::int16_t type;
    float azimuth, elevation;
    double sign;
    double nearDepth, farDepth;
  } views[] = {
      {1, -90, -90, -1, -10, -250}, {2, -90, 90, 1, 250, 10}, {3, -90, 0, 1, 250, 10},
      {4, 90, 0, -1, -10, -250},    {5, 180, 0, 1, 250, 10},  {6, 0, 0, -1, -10, -250},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.type);
    float azimuth = 1234, elevation = 1234;
    StandardViewAngles(v.type, azimuth, elevation);
    EXPECT_EQ(azimuth, v.azimuth);
    EXPECT_EQ(elevation, v.elevation);
    EXPECT_EQ(StandardViewSign(v.type), v.sign);
    const StandardViewDepths d = StandardViewDepthLimits(v.type, 10, 250);
    EXPECT_EQ(d.nearDepth, v.nearDepth);
    EXPECT_EQ(d.farDepth, v.farDepth);
  }
  const StandardViewDepths outside = StandardViewDepthLimits(7, 10, 250);
  EXPECT_EQ(outside.nearDepth, 10);
  EXPECT_EQ(outside.farDepth, 250);
}

TEST(PanoramaRules, ResolutionBecomesAntiAliasingOfA72DpiPanorama) {
  const struct {
    std::int16_t resolution, antiAliasing, wantAntiAliasing;
  } cases[] = {{72, 1, 1},  {73, 1, 2},  {144, 1, 2}, {144, 3, 3},
               {145, 1, 4}, {300, 2, 4}, {300, 8, 8}, {36, 1, 1}};
  for (const auto& c : cases) {
    const PanoramaQuality q = PanoramaRenderQuality(c.resolution, c.antiAliasing);
    EXPECT_EQ(q.resolution, 72) << c.resolution;
    EXPECT_EQ(q.antiAliasing, c.wantAntiAliasing) << c.resolution << " " << c.antiAliasing;
  }
}

TEST(PanoramaRules, StripGeometryAddsUpToTheWholeTurn) {
  EXPECT_EQ(kPanoramaStrips * kPanoramaStripWidth, kPanoramaAround);
  EXPECT_NEAR(kPanoramaStrips * kPanoramaStripDegrees, 360.0, 0.01);
  EXPECT_NEAR(PanoramaLens(), 396.39, 0.01);  // tan(4.6154 degrees) = 0.080729
  // The strip rectangle is 772 x 36: 768 x 32 grown by 2 on each side.
  EXPECT_EQ(kPanoramaStripRect.bottom - kPanoramaStripRect.top, kPanoramaHeight + 4);
  EXPECT_EQ(kPanoramaStripRect.right - kPanoramaStripRect.left, kPanoramaStripWidth + 4);
  EXPECT_EQ(RotatedStripTop(1), 2464);  // azimuth 0 at the bottom
  EXPECT_EQ(RotatedStripTop(78), 0);
}

TEST(PanoramaRules, RotationPutsTheRightmostColumnOnTop) {
  // 3 wide, 2 high:   1 2 3        3 6
  //                   4 5 6   ->   2 5
  //                                1 4
  const std::vector<std::uint32_t> in{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(RotateStripPixels(in, 3, 2), (std::vector<std::uint32_t>{3, 6, 2, 5, 1, 4}));
  EXPECT_TRUE(RotateStripPixels(in, 4, 2).empty());
  EXPECT_TRUE(RotateStripPixels({}, 0, 0).empty());
}

TEST(PanoramaRules, NamesOfTheMovieAndTheFilesBesideIt) {
  EXPECT_EQ(PanoramaDefaultName("Hall.orb"), "Hall_QTVR.mov");
  EXPECT_EQ(PanoramaDefaultName("Hall"), "Hall_QTVR.mov");
  const struct {
    const char* chosen;
    const char* movie;
    const char* image;
    const char* temporary;
  } cases[] = {
      {"/d/Hall.mov", "/d/Hall.mov", "/d/Hall.png", "/d/Hall.mot"},
      {"/d/Hall", "/d/Hall.mov", "/d/Hall.png", "/d/Hall.mot"},
      {"/d/Hall.qt", "/d/Hall.mov", "/d/Hall.png", "/d/Hall.mot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::filesystem::path movie = PanoramaMovieName(c.chosen);
    EXPECT_EQ(movie, c.movie);
    EXPECT_EQ(PanoramaImageName(movie), c.image);
    EXPECT_EQ(PanoramaTemporaryName(movie), c.temporary);
  }
  // A name ending in 't' takes the at sign.
  EXPECT_EQ(PanoramaTemporaryName("/d/Hall.mot"), "/d/Hall.mo@");
  const struct {
    const char* name;
    bool pic;
  } pics[] = {{"Hall.pict", true},
              {"Hall.PIC", true},
              {"Hall.mov", false},
              {"pic", false},
              {"Hall.pi", false}};
  for (const auto& p : pics) EXPECT_EQ(IsPicFileName(p.name), p.pic) << p.name;
}

TEST(PanoramaRules, CylindricalImagePutsStripKAtItsColumns) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "orb-panorama-image-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Strip k is grey level 3k, with a black top row.
  std::vector<std::vector<std::uint32_t>> strips;
  for (std::uint32_t k = 1; k <= 78; ++k) {
    const std::uint32_t g = 3 * k;
    std::vector<std::uint32_t> strip(32 * 768, 0xFF000000u | g << 16 | g << 8 | g);
    for (int x = 0; x < 32; ++x) strip[std::size_t(x)] = 0xFF000000u;
    strips.push_back(std::move(strip));
  }
  const std::filesystem::path png = folder / "Hall.png";
  ASSERT_EQ(WritePanoramaImage(png, strips), 0);
  const img::DecodedImage image = img::ReadImageFile(png.string());
  ASSERT_EQ(image.width, 2496);
  ASSERT_EQ(image.height, 768);
  for (int k : {1, 2, 40, 78}) {
    SCOPED_TRACE(k);
    for (int x : {(k - 1) * 32, (k - 1) * 32 + 31}) {
      EXPECT_EQ(image.Pixel(x, 100)[0], 3 * k);
      EXPECT_EQ(image.Pixel(x, 0)[0], 0);
    }
  }
  // Wrong strips write nothing and leave the older image.
  strips.pop_back();
  EXPECT_EQ(WritePanoramaImage(png, strips), -50);
  EXPECT_EQ(img::ReadImageFile(png.string()).width, 2496);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator{}),
            1);
  std::filesystem::remove_all(folder);
}

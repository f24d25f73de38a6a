// The image peer: POV-Ray renders the fixture's red box on the floor from
// the front, with an orthographic camera as wide as our parallel picture,
// and the two silhouettes of the box (box against background) agree on at
// least 98 % of the pixels. Skipped when povray is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/render3d/renderer_fixture.h"

namespace {

using namespace renderer_test;

constexpr int kRows = 80, kColumns = 120;  // the picture, 40 pixels a unit

// A binary PPM (P6, maxval 255) as 0xRRGGBB values; empty when unreadable.
std::vector<std::uint32_t> ReadPpm(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  auto token = [&]() -> std::string {
    for (;;) {
      while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
      if (at < data.size() && data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
        continue;
      }
      break;
    }
    std::string t;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) t += data[at++];
    return t;
  };
  if (token() != "P6") return {};
  width = std::atoi(token().c_str());
  height = std::atoi(token().c_str());
  if (token() != "255" || width <= 0 || height <= 0) return {};
  ++at;  // the one whitespace byte before the pixels
  if (data.size() < at + std::size_t(width * height * 3)) return {};
  std::vector<std::uint32_t> out;
  for (int i = 0; i < width * height; ++i, at += 3)
    out.push_back(std::uint32_t(std::uint8_t(data[at])) << 16 |
                  std::uint32_t(std::uint8_t(data[at + 1])) << 8 | std::uint8_t(data[at + 2]));
  return out;
}

bool IsBox(std::uint32_t p) {
  return ((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
}

TEST_F(RendererTest, PovrayPeerSeesTheSameBoxSilhouette) {
  if (std::system("command -v povray >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "povray is not installed";
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddFloor(d, {0x8000, 0x8000, 0x8000});
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  ASSERT_EQ(RenderShow3DShadedPicture(display,
                                      tb::Rect{-kRows / 2, -kColumns / 2, kRows / 2, kColumns / 2}),
            0);
  SavePng("renderer_peer_ours.png");
  std::vector<std::uint32_t> ours;
  for (int r = -kRows / 2; r < kRows / 2; ++r)
    for (int c = -kColumns / 2; c < kColumns / 2; ++c) ours.push_back(PictureAt(r, c));

  // The same scene for POV-Ray (y up, z into the picture): the eye 10 units
  // in front of the box's centre, a view 3 by 2 units.
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  const std::string scene = folder + "/peer_box.pov", image = folder + "/peer_box.ppm";
  {
    std::ofstream pov(scene);
    pov << "#version 3.7;\n"
           "global_settings { assumed_gamma 1.0 }\n"
           "background { rgb <1, 1, 1> }\n"
           "camera { orthographic location <0.5, 0.5, -10> look_at <0.5, 0.5, 0>\n"
           "         right <3, 0, 0> up <0, 2, 0> }\n"
           "box { <0, 0, 0>, <1, 1, 1> pigment { rgb <1, 0, 0> }\n"
           "      finish { ambient 1 diffuse 0 } }\n"
           "polygon { 5, <-2, 0, -2>, <3, 0, -2>, <3, 0, 3>, <-2, 0, 3>, <-2, 0, -2>\n"
           "          pigment { rgb <0.5, 0.5, 0.5> } finish { ambient 1 diffuse 0 } }\n";
  }
  const std::string command = "povray -D -GA +I" + scene + " +O" + image + " +FP +W" +
                              std::to_string(kColumns) + " +H" + std::to_string(kRows) +
                              " -A >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int width = 0, height = 0;
  const std::vector<std::uint32_t> theirs = ReadPpm(image, width, height);
  ASSERT_EQ(width, kColumns);
  ASSERT_EQ(height, kRows);
  ASSERT_EQ(theirs.size(), ours.size());
  std::remove(scene.c_str());
  std::remove(image.c_str());

  // POV-Ray's picture beside ours, to look at.
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, kRows, kColumns};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, tb::CTabHandle{}, nullptr, 0), 0);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      reinterpret_cast<std::uint32_t*>(base + r * tb::GetPixRowBytes(pm))[c] =
          theirs[std::size_t(r * kColumns + c)];
  tb::WritePixMapPNG(pm, std::string(ORB_BUILD_DIR "/") + "renderer_peer_povray.png");
  tb::DisposeGWorld(world);

  std::size_t agree = 0, boxOurs = 0, boxTheirs = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    agree += IsBox(ours[i]) == IsBox(theirs[i]);
    boxOurs += IsBox(ours[i]);
    boxTheirs += IsBox(theirs[i]);
  }
  EXPECT_GT(boxOurs, 1000u) << "the box is in our picture";
  EXPECT_GT(boxTheirs, 1000u) << "the box is in POV-Ray's picture";
  EXPECT_GE(double(agree), 0.98 * double(ours.size()))
      << agree << " of " << ours.size() << " pixels agree; box " << boxOurs << " / " << boxTheirs;
}

}  // namespace

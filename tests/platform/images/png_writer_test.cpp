// The PNG writer's rows read back exactly: across the segments it packs
// apart, at the smallest sizes, and its resolution.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/images/image_reader.h"
#include "platform/images/image_writer.h"

namespace img {
namespace {

namespace fs = std::filesystem;

// White with a diagonal line, a band of shading and noise: runs, rows that
// differ from the one above by a little and by a lot.
std::uint8_t Sample(std::int32_t x, std::int32_t y, int c) {
  if (x == y) return 0;
  if (y % 97 < 9) return std::uint8_t(x * 7 + y * 3 + c * 50);
  if ((x * 31 + y * 17) % 211 == 0) return std::uint8_t((x ^ y) * (c + 1));
  return 255;
}

TEST(PngWriter, RowsReadBackExactly) {
  const struct {
    std::int32_t width, height;
  } cases[] = {{1, 1}, {3, 2}, {1, 900}, {700, 1}, {1000, 1200}, {2500, 800}};
  const fs::path folder =
      fs::temp_directory_path() / ("orb_png_writer_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string path = (folder / "rows.png").string();
    auto writer = OpenRowImageWriter(WriteFormat::kPng, path, c.width, c.height, 300);
    std::vector<std::uint8_t> row(std::size_t(c.width) * 3);
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x)
        for (int k = 0; k < 3; ++k) row[std::size_t(x) * 3 + std::size_t(k)] = Sample(x, y, k);
      writer->WriteRow(row.data());
    }
    writer->Finish();
    writer.reset();
    const DecodedImage image = ReadImageFile(path);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    std::int64_t wrong = 0;
    for (std::int32_t y = 0; y < c.height; ++y)
      for (std::int32_t x = 0; x < c.width; ++x)
        for (int k = 0; k < 3; ++k) wrong += image.Pixel(x, y)[k] != Sample(x, y, k);
    EXPECT_EQ(wrong, 0);
  }
  fs::remove_all(folder);
}

TEST(PngWriter, RecordsItsResolution) {
  const fs::path path =
      fs::temp_directory_path() / ("orb_png_dpi_" + std::to_string(::getpid()) + ".png");
  auto writer = OpenRowImageWriter(WriteFormat::kPng, path.string(), 2, 1, 300);
  const std::uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  writer->WriteRow(row);
  writer->Finish();
  writer.reset();
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  fs::remove(path);
  // pHYs: 11811 pixels a metre (300 dpi) both ways, unit metre.
  const std::uint8_t phys[] = {'p', 'H', 'Y', 's', 0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(phys), std::end(phys)), bytes.end());
}

}  // namespace
}  // namespace img

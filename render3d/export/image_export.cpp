#include "render3d/export/image_export.h"

#include "platform/media/media_library.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

namespace render3d {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

}  // namespace

std::uint32_t ExportFormatType(std::int16_t index) {
  switch (index) {
    case 1:
      return FourCC("BMPf");
    case 2:
      return FourCC("JPEG");
    case 3:
      return FourCC("8BPS");
    case 4:
      return FourCC("PICT");
    case 5:
      return FourCC("qtif");
    case 6:
      return FourCC("TIFF");
    case 7:
      return FourCC("PNGf");
    case 8:
      return FourCC("GIFf");
    default:
      return FourCC("    ");
  }
}

std::int16_t AppendPictureToFile(std::FILE* file, std::span<const std::uint8_t> picture) {
  if (!file || picture.empty()) return 1;
  if (picture.size() > 0xFFFFFFFFu) return kCaptureMemFullErr;
  const std::uint32_t n = std::uint32_t(picture.size());
  const std::uint8_t length[4] = {std::uint8_t(n >> 24), std::uint8_t(n >> 16),
                                  std::uint8_t(n >> 8), std::uint8_t(n)};
  if (std::fwrite(length, 1, 4, file) != 4) return kCaptureEofErr;
  if (std::fwrite(picture.data(), 1, picture.size(), file) != picture.size()) return kCaptureEofErr;
  return 0;
}

std::int16_t ReadPictureFromFile(std::FILE* file, std::vector<std::uint8_t>& picture,
                                 std::size_t limit) {
  picture.clear();
  if (!file) return kCaptureEofErr;
  std::uint8_t length[4];
  if (std::fread(length, 1, 4, file) != 4) return kCaptureEofErr;
  const std::uint32_t n = std::uint32_t(length[0]) << 24 | std::uint32_t(length[1]) << 16 |
                          std::uint32_t(length[2]) << 8 | length[3];
  if (n < 1) return kCaptureEofErr;
  if (n > limit) return kCaptureMemFullErr;
  try {
    picture.resize(n);
  } catch (const std::bad_alloc&) {
    picture.clear();
    return kCaptureMemFullErr;
  }
  if (std::fread(picture.data(), 1, n, file) != n) {
    picture.clear();
    return kCaptureEofErr;
  }
  return 0;
}

std::int16_t CaptureFile::Create(const fs::path& folder) {
  Delete();
  static std::uint32_t running = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path candidate = folder / ("QTVRPctTem" + std::to_string(++running) + "_" +
                                         std::to_string(::getpid()) + "_" + std::to_string(ticks));
    // "x": never open a file that is already there.
    file_ = std::fopen(candidate.c_str(), "w+xb");
    if (file_) {
      path_ = candidate;
      return 0;
    }
    if (errno != EEXIST) break;
  }
  return -36;
}

void CaptureFile::Delete() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  path_.clear();
}

std::int16_t QuickTimeImageAvailable(std::int32_t* version) {
  if (!media::MovieWriterAvailable()) return kMediaMissingErr;
  if (version) *version = kMediaLibraryVersion;
  return 0;
}

// The panorama movie is written by the program itself; it needs the movie
// library for its image track's frames.
std::int16_t QuickTimeVRAvailable(std::int32_t* version) {
  return QuickTimeImageAvailable(version);
}

}  // namespace render3d

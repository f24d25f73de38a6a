#include "render3d/export/panorama_rules.h"

#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/failures/failures.h"
#include "platform/images/image_writer.h"
#include "render3d/export/image_export.h"
#include "render3d/show3d.h"

namespace render3d {

double PanoramaLens() {
  return kPanoramaStripWidth / std::tan(kPanoramaStripDegrees * std::numbers::pi / 180.0);
}

StandardViewDepths StandardViewDepthLimits(std::int16_t type, double first, double second) {
  if (type < 1 || type > 6) return {first, second};
  const double sign = StandardViewSign(type);
  if (sign < 0) return {first * sign, second * sign};
  return {second * sign, first * sign};
}

PanoramaQuality PanoramaRenderQuality(std::int16_t resolution, std::int16_t antiAliasing) {
  PanoramaQuality q{72, antiAliasing};
  if (resolution > 72 && resolution <= 144 && antiAliasing < 2) q.antiAliasing = 2;
  if (resolution > 144 && antiAliasing < 4) q.antiAliasing = 4;
  return q;
}

std::vector<std::uint32_t> RotateStripPixels(const std::vector<std::uint32_t>& in,
                                             std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0 || in.size() != std::size_t(width) * std::size_t(height)) return {};
  // Out is `height` wide and `width` high.
  std::vector<std::uint32_t> out(in.size());
  for (std::int32_t i = 0; i < height; ++i)
    for (std::int32_t j = 0; j < width; ++j)
      out[std::size_t(width - 1 - j) * std::size_t(height) + std::size_t(i)] =
          in[std::size_t(i) * std::size_t(width) + std::size_t(j)];
  return out;
}

std::int32_t RotatedStripTop(std::int32_t k) { return (kPanoramaStrips - k) * kPanoramaStripWidth; }

std::string PanoramaDefaultName(const std::string& documentName) {
  const std::size_t dot = documentName.rfind('.');
  const std::string base =
      dot == std::string::npos || dot == 0 ? documentName : documentName.substr(0, dot);
  return base + "_QTVR.mov";
}

std::filesystem::path PanoramaMovieName(const std::filesystem::path& chosen) {
  std::filesystem::path movie = chosen;
  movie.replace_extension(".mov");
  return movie;
}

std::filesystem::path PanoramaImageName(const std::filesystem::path& movie) {
  std::filesystem::path image = movie;
  image.replace_extension(".png");
  return image;
}

std::filesystem::path PanoramaTemporaryName(const std::filesystem::path& movie) {
  std::string name = movie.filename().string();
  if (name.empty()) return movie;
  name.back() = name.back() == 't' ? '@' : 't';
  return movie.parent_path() / name;
}

bool IsPicFileName(const std::string& name) {
  for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
    if (name[i] == '.' && std::tolower(std::uint8_t(name[i + 1])) == 'p' &&
        std::tolower(std::uint8_t(name[i + 2])) == 'i' &&
        std::tolower(std::uint8_t(name[i + 3])) == 'c')
      return true;
  }
  return false;
}

std::int16_t WritePanoramaImage(const std::filesystem::path& path,
                                const std::vector<std::vector<std::uint32_t>>& strips) {
  const std::size_t stripPixels = std::size_t(kPanoramaStripWidth) * kPanoramaHeight;
  if (strips.size() != std::size_t(kPanoramaStrips)) return -50;
  for (const auto& strip : strips)
    if (strip.size() != stripPixels) return -50;
  const std::filesystem::path temporary =
      path.parent_path() / ("." + path.filename().string() + ".part");
  std::int16_t error = 0;
  try {
    auto writer = img::OpenRowImageWriter(img::WriteFormat::kPng, temporary.string(),
                                          kPanoramaAround, kPanoramaHeight, 72);
    std::vector<std::uint8_t> row(std::size_t(kPanoramaAround) * 3);
    for (std::int32_t v = 0; v < kPanoramaHeight; ++v) {
      for (std::int32_t k = 0; k < kPanoramaStrips; ++k) {
        const std::uint32_t* source =
            &strips[std::size_t(k)][std::size_t(v) * std::size_t(kPanoramaStripWidth)];
        for (std::int32_t x = 0; x < kPanoramaStripWidth; ++x) {
          std::uint8_t* out = &row[std::size_t(k * kPanoramaStripWidth + x) * 3];
          out[0] = std::uint8_t(source[x] >> 16);
          out[1] = std::uint8_t(source[x] >> 8);
          out[2] = std::uint8_t(source[x]);
        }
      }
      writer->WriteRow(row.data());
    }
    writer->Finish();
  } catch (const tb::FailureError& f) {
    error = f.code() != 0 ? f.code() : std::int16_t(-36);
  }
  std::error_code ec;
  if (error == 0) {
    std::filesystem::rename(temporary, path, ec);
    if (ec) error = -48;
  }
  if (error != 0) std::filesystem::remove(temporary, ec);
  return error;
}

}  // namespace render3d

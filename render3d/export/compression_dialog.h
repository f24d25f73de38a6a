// The compression settings dialog of walk-through movies (view template
// 2045): the compressor ('Cdec', codecs the movie library lacks dimmed), the
// spatial quality slider ('Qual', 0..1023), the colour depth ('Dpth':
// millions, thousands, 256 colours, or 256, 16 and 4 greys), the frames per
// second ('FrRt') and the key-frame rate ('KeyR'), with the test picture
// shown in 'Prev'. OK stores the choices into the parameter block; any
// other ending leaves it as it was.
#pragma once

#include <cstdint>

#include "platform/framework/view.h"
#include "platform/quickdraw/qd_types.h"

namespace render3d {

// The standard compression parameters.
struct CompressionParams {
  std::int32_t flags = 0;
  std::uint32_t codecType = 0x6A706567;  // 'jpeg'
  std::uint32_t codec = 0;
  std::int32_t spatialQuality = 512;  // 0..1023
  std::int32_t temporalQuality = 0;
  std::int16_t depth = 32;
  std::int32_t frameRate = 15 << 16;  // 16.16 fixed
  std::int32_t keyFrameRate = 0;
  std::int32_t reserved[2] = {0, 0};
};

}  // namespace render3d

inline constexpr std::int16_t kCompressionSettingsViewId = 2045;

// The compressors of the pop-up, in item order (1-based), and the depths.
inline constexpr std::uint32_t kCompressorTypes[] = {
    0x6A706567,  // 'jpeg' Photo - JPEG
    0x706E6720,  // 'png ' PNG
    0x72617720,  // 'raw ' None
    0x726C6520,  // 'rle ' Animation
    0x63766964,  // 'cvid' Cinepak
    0x736D6320,  // 'smc ' Graphics
    0x6D703476,  // 'mp4v' MPEG-4 Video
};
inline constexpr std::int16_t kCompressionDepths[] = {32, 16, 8, 40, 36, 34};

// The pop-up item of a codec type and of a depth (1 when not listed).
std::int16_t CompressorItem(std::uint32_t codecType);
std::int16_t DepthItem(std::int16_t depth);

// Runs the dialog on the block with the test picture (none shows an empty
// frame). True when the user confirmed.
bool RunCompressionSettingsDialog(render3d::CompressionParams& params, tb::PicHandle testPicture);

struct WalkCompression;
// The dialog on the walk-through movie's compression settings, with the
// program's sample picture ('PICT' 12800) as the test picture.
bool RunWalkCompressionDialog(WalkCompression& settings);

// Shows a picture scaled into its extent, or an empty frame without one.
class TCompressionPreview : public fw::TView {
  ORB_FW_DECLARE_CLASS(TCompressionPreview)

 public:
  tb::PicHandle picture{};
  void Draw(const fw::VRect& area) override;
};

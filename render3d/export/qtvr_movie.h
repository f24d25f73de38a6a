// The panorama movie: a QuickTime VR panorama written by the program itself
// (the movie library cannot write VR tracks), big-endian, in one file with
// the movie atom first. It holds three tracks in movie time scale 3600:
//   1. the QTVR track ('qtvr', time scale 3600): its sample description
//      carries the VR world, its one sample of duration 7200 the node
//      information; it refers to track 2 as 'pano';
//   2. the panorama track ('pano', time scale 3600): one sample of duration
//      7200, the panorama sample atoms; it refers to track 3 as 'imgt';
//   3. the image track (video, disabled): one Cinepak frame per rotated
//      strip, 768 wide and 32 high, each of duration 60 in time scale 600,
//      its segment scaled to 7200;
// and the user data item 'ctyp' = 'qtvr'. The movie is written beside its
// target and renamed into place only when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace render3d {

inline constexpr std::int32_t kPanoramaTimeScale = 3600;
inline constexpr std::int32_t kPanoramaDuration = 7200;
inline constexpr std::int32_t kTileDuration = 60;
// The image track's time scale for this many strips of kTileDuration: its
// media then lasts the movie's kPanoramaDuration (78 strips: 2340).
std::int32_t ImageTimeScale(std::int32_t strips);
inline constexpr std::int32_t kTileQuality = 768;

// Hands the next rotated strip as `width` x `height` 0xAARRGGBB words (rows
// top to bottom); answers 0 or the error that stops the movie.
using ReadNextStrip = std::function<std::int16_t(std::vector<std::uint32_t>& pixels)>;

// Writes the panorama movie of `strips` strips of `stripSize` (high half the
// strip height 32, low half its width 768) read one by one from `next`.
// Answers 0, the reader's error, -50 for a bad size or count, or the movie
// library's error; nothing is left at `movie` on a failure.
std::int16_t ExportQuickTimeVR(const ReadNextStrip& next, std::int32_t strips,
                               std::uint32_t stripSize, const std::filesystem::path& movie);

}  // namespace render3d

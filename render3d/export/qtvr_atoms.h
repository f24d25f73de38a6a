// The data of the panorama movie's VR atoms, big-endian as the file holds
// them: the world header, the two panorama imaging atoms, the node
// location, the node header, the panorama sample data and its constraints.
#pragma once

#include <cstdint>
#include <vector>

namespace render3d {

using AtomData = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kPanoNodeType = 0x70616E6F;  // 'pano'

// The panorama's half tilt in degrees: atan(width x pi / (height x strips)).
double PanoramaMaxTilt(std::int32_t stripWidth, std::int32_t stripHeight, std::int32_t strips);

AtomData WorldHeaderAtom();             // 'vrsc', 24 bytes
AtomData PanoImagingAtom(bool motion);  // 'impn', 56 bytes
AtomData NodeLocationAtom();            // 'nloc', 24 bytes
AtomData NodeHeaderAtom();              // 'ndhd', 28 bytes
AtomData PanoramaConstraintsAtom();     // 'pcon', 8 bytes
// 'pdat', 84 bytes, for strips `stripWidth` wide (the image track's width,
// 768) and `stripHeight` high (32), `strips` of them, the image track
// referenced by `imageTrackIndex`.
AtomData PanoramaSampleAtom(std::uint32_t imageTrackIndex, std::int32_t stripWidth,
                            std::int32_t stripHeight, std::int32_t strips);

}  // namespace render3d

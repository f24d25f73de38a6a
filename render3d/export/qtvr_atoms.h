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

// An atom of an atom container: a leaf with data or a parent of children.
struct QTAtom {
  std::uint32_t type = 0;
  std::uint32_t id = 1;
  AtomData data;
  std::vector<QTAtom> children;
};

// The atom container's bytes: a 12-byte header (ten reserved bytes and a
// lock count, all 0), then each atom as a 20-byte header (u32 size with the
// header, u32 type, u32 id, u16 0, u16 child count, u32 0) followed by its
// data or its children.
AtomData SerializeAtomContainer(const std::vector<QTAtom>& atoms);

// The VR world: 'vrsc', 'imgp' with the motion and static 'impn' atoms
// (ids 1 and 2), 'vrnp' / 'vrni' (id 1) / 'nloc'.
std::vector<QTAtom> BuildVRWorldAtoms();
// The node information: 'ndhd'.
std::vector<QTAtom> BuildNodeInfoAtoms();
// The panorama sample: 'pdat' and 'pcon'.
std::vector<QTAtom> BuildPanoramaSampleAtoms(std::uint32_t imageTrackIndex);

}  // namespace render3d

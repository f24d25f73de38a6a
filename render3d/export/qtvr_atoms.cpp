#include "render3d/export/qtvr_atoms.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace render3d {
namespace {

class Writer {
 public:
  Writer& U16(std::uint32_t v) {
    data.push_back(std::uint8_t(v >> 8));
    data.push_back(std::uint8_t(v));
    return *this;
  }
  Writer& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
  Writer& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
  Writer& Version2() { return U16(2).U16(0); }
  AtomData data;
};

}  // namespace

double PanoramaMaxTilt(std::int32_t stripWidth, std::int32_t stripHeight, std::int32_t strips) {
  return std::atan(stripWidth * std::numbers::pi / (double(stripHeight) * strips)) * 180.0 /
         std::numbers::pi;
}

AtomData WorldHeaderAtom() {
  Writer w;
  w.Version2().U32(0).U32(1).U32(0).U32(0).U32(0);
  return w.data;
}

AtomData PanoImagingAtom(bool motion) {
  Writer w;
  w.Version2().U32(motion ? 2 : 1).U32(7).U32(2).U32(motion ? 256 : 768).U32(motion ? 1 : 0);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.U32(0).U32(0);
  return w.data;
}

AtomData NodeLocationAtom() {
  Writer w;
  w.Version2().U32(kPanoNodeType).U32(0).U32(0).U32(0).U32(0);
  return w.data;
}

AtomData NodeHeaderAtom() {
  Writer w;
  w.Version2().U32(kPanoNodeType).U32(1).U32(0).U32(0).U32(0).U32(0);
  return w.data;
}

AtomData PanoramaConstraintsAtom() {
  Writer w;
  w.F32(0.0f).F32(270.0f);
  return w.data;
}

AtomData PanoramaSampleAtom(std::uint32_t imageTrackIndex, std::int32_t stripWidth,
                            std::int32_t stripHeight, std::int32_t strips) {
  const float t = float(PanoramaMaxTilt(stripWidth, stripHeight, strips));
  Writer w;
  w.Version2().U32(imageTrackIndex).U32(0);
  w.F32(0.0f).F32(360.0f).F32(-t).F32(t).F32(0.0f).F32(2 * t);
  w.F32(0.0f).F32(0.0f).F32(2 * t * 0.8f);
  w.U32(std::uint32_t(stripWidth)).U32(std::uint32_t(stripHeight * strips));
  w.U16(1).U16(std::uint32_t(strips));
  w.U32(0).U32(0).U16(0).U16(0);
  w.U32(0).U32(0).U32(0);
  return w.data;
}

namespace {

constexpr std::uint32_t Type(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

std::size_t AtomSize(const QTAtom& atom) {
  std::size_t size = 20;
  if (atom.children.empty()) return size + atom.data.size();
  for (const QTAtom& child : atom.children) size += AtomSize(child);
  return size;
}

void PutAtom(Writer& w, const QTAtom& atom) {
  w.U32(std::uint32_t(AtomSize(atom))).U32(atom.type).U32(atom.id);
  w.U16(0).U16(std::uint32_t(atom.children.size())).U32(0);
  if (atom.children.empty()) {
    w.data.insert(w.data.end(), atom.data.begin(), atom.data.end());
    return;
  }
  for (const QTAtom& child : atom.children) PutAtom(w, child);
}

}  // namespace

AtomData SerializeAtomContainer(const std::vector<QTAtom>& atoms) {
  Writer w;
  for (int i = 0; i < 5; ++i) w.U16(0);
  w.U16(0);  // lock count
  for (const QTAtom& atom : atoms) PutAtom(w, atom);
  return w.data;
}

std::vector<QTAtom> BuildVRWorldAtoms() {
  QTAtom imaging{Type("imgp"), 1, {}, {}};
  imaging.children.push_back({Type("impn"), 1, PanoImagingAtom(true), {}});
  imaging.children.push_back({Type("impn"), 2, PanoImagingAtom(false), {}});
  QTAtom location{Type("nloc"), 1, NodeLocationAtom(), {}};
  QTAtom nodeId{Type("vrni"), 1, {}, {location}};
  QTAtom nodes{Type("vrnp"), 1, {}, {nodeId}};
  return {{Type("vrsc"), 1, WorldHeaderAtom(), {}}, imaging, nodes};
}

std::vector<QTAtom> BuildNodeInfoAtoms() { return {{Type("ndhd"), 1, NodeHeaderAtom(), {}}}; }

std::vector<QTAtom> BuildPanoramaSampleAtoms(std::uint32_t imageTrackIndex) {
  return {{Type("pdat"), 1, PanoramaSampleAtom(imageTrackIndex, 768, 32, 78), {}},
          {Type("pcon"), 1, PanoramaConstraintsAtom(), {}}};
}

}  // namespace render3d

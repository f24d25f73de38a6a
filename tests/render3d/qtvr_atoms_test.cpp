#include "render3d/export/qtvr_atoms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace render3d;

namespace {

// Reads big-endian fields in order, as a panorama viewer would.
class AtomReader {
 public:
  explicit AtomReader(const AtomData& d) : d_(d) {}
  std::uint32_t U16() {
    const std::uint32_t v = std::uint32_t(d_.at(at_)) << 8 | d_.at(at_ + 1);
    at_ += 2;
    return v;
  }
  std::uint32_t U32() {
    const std::uint32_t hi = U16();
    return hi << 16 | U16();
  }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  std::size_t Left() const { return d_.size() - at_; }

 private:
  const AtomData& d_;
  std::size_t at_ = 0;
};

}  // namespace

TEST(QtvrAtoms, PanoramaSampleFieldsInOrder) {
  const AtomData pdat = PanoramaSampleAtom(1, 768, 32, 78);
  ASSERT_EQ(pdat.size(), 84u);
  AtomReader r(pdat);
  EXPECT_EQ(r.U16(), 2u);  // major version
  EXPECT_EQ(r.U16(), 0u);
  EXPECT_EQ(r.U32(), 1u);  // image track reference
  EXPECT_EQ(r.U32(), 0u);  // hot-spot track reference
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 360.0f);
  const float minTilt = r.F32(), maxTilt = r.F32();
  EXPECT_NEAR(maxTilt, 44.03, 0.005);
  EXPECT_EQ(minTilt, -maxTilt);
  EXPECT_EQ(r.F32(), 0.0f);                            // minimum field of view
  EXPECT_FLOAT_EQ(r.F32(), 2 * maxTilt);               // maximum field of view
  EXPECT_EQ(r.F32(), 0.0f);                            // default pan
  EXPECT_EQ(r.F32(), 0.0f);                            // default tilt
  EXPECT_FLOAT_EQ(r.F32(), 2 * maxTilt * 0.8f);        // default field of view
  EXPECT_EQ(r.U32(), 768u);                            // image size x
  EXPECT_EQ(r.U32(), 2496u);                           // image size y
  EXPECT_EQ(r.U16(), 1u);                              // image frames x
  EXPECT_EQ(r.U16(), 78u);                             // image frames y
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r.U32(), 0u);  // hot-spot size
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r.U16(), 0u);  // hot-spot frames
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.U32(), 0u);  // flags, type, reserved
  EXPECT_EQ(r.Left(), 0u);
}

TEST(QtvrAtoms, WorldNodeAndImagingAtomsHoldTheirValues) {
  const struct {
    const char* name;
    AtomData data;
    std::vector<std::uint32_t> words;  // the 32-bit words after the version
  } atoms[] = {
      {"vrsc", WorldHeaderAtom(), {0, 1, 0, 0, 0}},
      {"impn motion", PanoImagingAtom(true), {2, 7, 2, 256, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"impn static", PanoImagingAtom(false), {1, 7, 2, 768, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"nloc", NodeLocationAtom(), {kPanoNodeType, 0, 0, 0, 0}},
      {"ndhd", NodeHeaderAtom(), {kPanoNodeType, 1, 0, 0, 0, 0}},
  };
  for (const auto& a : atoms) {
    SCOPED_TRACE(a.name);
    ASSERT_EQ(a.data.size(), 4 + 4 * a.words.size());
    AtomReader r(a.data);
    EXPECT_EQ(r.U16(), 2u);
    EXPECT_EQ(r.U16(), 0u);
    for (std::uint32_t w : a.words) EXPECT_EQ(r.U32(), w);
  }
  const AtomData pcon = PanoramaConstraintsAtom();
  ASSERT_EQ(pcon.size(), 8u);
  AtomReader r(pcon);
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 270.0f);
}

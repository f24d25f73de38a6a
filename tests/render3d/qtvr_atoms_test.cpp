/*
 * Checks the bytes of the QuickTime VR atoms in memory, without a movie file. Two tests read the
 * atoms' data field by field through a cursor that moves forward with each read, so a missing or
 * extra field shifts what comes after it. A third test serializes whole atom containers and
 * compares their nesting with a printed tree of type, id, child count and data size. Its last step
 * ties the two views together by finding the separately made panorama atom inside its container.
 */
#include "render3d/export/qtvr_atoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace render3d;

namespace {

// Reads big-endian fields in order, as a panorama viewer would.
class AtomReader {
 public:
  // Keeps a reference to the data, so the atom must outlive the reader.
  explicit AtomReader(const AtomData& d) : d_(d) {}
  std::uint32_t U16() {
    // at() throws past the end, so an atom that is too short fails its test instead of being read
    // beyond its bytes.
    const std::uint32_t v = std::uint32_t(d_.at(at_)) << 8 | d_.at(at_ + 1);
    at_ += 2;
    return v;
  }
  std::uint32_t U32() {
    // The high half is read in a statement of its own: each U16() moves the cursor, and the
    // operands of | have no fixed order of evaluation.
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
  // The fields read below add up to this size: 4 bytes of version, 8 of track references, 36 of
  // floats, 12 of image size and frames, 12 for the hot spots and 12 at the end.
  ASSERT_EQ(pdat.size(), 84u);
  AtomReader r(pdat);
  EXPECT_EQ(r.U16(), 2u);  // major version
  EXPECT_EQ(r.U16(), 0u);
  EXPECT_EQ(r.U32(), 1u);  // image track reference
  EXPECT_EQ(r.U32(), 0u);  // hot-spot track reference
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 360.0f);
  const float minTilt = r.F32(), maxTilt = r.F32();
  // The angle whose tangent is pi * 768 / 2496: half the picture's 768 pixels seen from the axis
  // of a cylinder 2496 pixels around, that is 384 / 397.25.
  EXPECT_NEAR(maxTilt, 44.03, 0.005);
  EXPECT_EQ(minTilt, -maxTilt);
  EXPECT_EQ(r.F32(), 0.0f);                            // minimum field of view
  EXPECT_FLOAT_EQ(r.F32(), 2 * maxTilt);               // maximum field of view
  EXPECT_EQ(r.F32(), 0.0f);                            // default pan
  EXPECT_EQ(r.F32(), 0.0f);                            // default tilt
  EXPECT_FLOAT_EQ(r.F32(), 2 * maxTilt * 0.8f);        // default field of view
  EXPECT_EQ(r.U32(), 768u);                            // image size x
  // 78 strips of 32 pixels each, 78 * 32 = 2496.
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
    // Four bytes of version and four for each listed word. Checked first, so that the loop below
    // reads exactly to the end of the atom.
    ASSERT_EQ(a.data.size(), 4 + 4 * a.words.size());
    AtomReader r(a.data);
    EXPECT_EQ(r.U16(), 2u);
    EXPECT_EQ(r.U16(), 0u);
    for (std::uint32_t w : a.words) EXPECT_EQ(r.U32(), w);
  }
  // This atom has no version in front: its eight bytes are the two floats.
  const AtomData pcon = PanoramaConstraintsAtom();
  ASSERT_EQ(pcon.size(), 8u);
  AtomReader r(pcon);
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 270.0f);
}

namespace {

// Walks a container into "type/id/children" lines, indented by depth,
// checking every size on the way.
void Walk(const AtomData& d, std::size_t at, std::size_t end, int depth, std::string& out) {
  while (at < end) {
    // A failed ASSERT returns from this level of the recursion alone; the caller goes on with its
    // next atom.
    ASSERT_LE(at + 20, end);
    auto u32 = [&](std::size_t p) {
      return std::uint32_t(d[p]) << 24 | std::uint32_t(d[p + 1]) << 16 |
             std::uint32_t(d[p + 2]) << 8 | d[p + 3];
    };
    const std::uint32_t size = u32(at), type = u32(at + 4), id = u32(at + 8);
    const std::uint32_t children = std::uint32_t(d[at + 14]) << 8 | d[at + 15];
    // A smaller size cannot hold the 20-byte header, and a size of 0 would keep the loop at the
    // same atom for ever.
    ASSERT_GE(size, 20u);
    ASSERT_LE(at + size, end);
    out += std::string(std::size_t(depth) * 2, ' ') +
           std::string{char(type >> 24), char(type >> 16), char(type >> 8), char(type)} + " " +
           std::to_string(id) + " " + std::to_string(children) + " " + std::to_string(size - 20) +
           "\n";
    // Children fill the parent's data from behind its header to its end, so a child reaching past
    // its parent fails the range check.
    if (children) Walk(d, at + 20, at + size, depth + 1, out);
    at += size;
  }
}

std::string Tree(const AtomData& d) {
  std::string out;
  EXPECT_GE(d.size(), 12u);
  // The serialized container opens with 12 zero bytes; the first atom header follows them.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(d[i], 0) << i;
  Walk(d, 12, d.size(), 0, out);
  return out;
}

}  // namespace

// A parent's data size is the sum of its children with their headers: imgp holds 2 * (20 + 56) =
// 152 bytes, and vrnp holds 20 + 44 = 64, where 44 is again 20 + 24.
TEST(QtvrAtoms, ContainersHoldTheWorldTheNodeAndThePanoramaSample) {
  EXPECT_EQ(Tree(SerializeAtomContainer(BuildVRWorldAtoms())),
            "vrsc 1 0 24\n"
            "imgp 1 2 152\n"
            "  impn 1 0 56\n"
            "  impn 2 0 56\n"
            "vrnp 1 1 64\n"
            "  vrni 1 1 44\n"
            "    nloc 1 0 24\n");
  EXPECT_EQ(Tree(SerializeAtomContainer(BuildNodeInfoAtoms())), "ndhd 1 0 28\n");
  const AtomData sample = SerializeAtomContainer(BuildPanoramaSampleAtoms(3));
  EXPECT_EQ(Tree(sample), "pdat 1 0 84\npcon 1 0 8\n");
  // The pdat data inside the container is the atom's data as made alone.
  const AtomData pdat = PanoramaSampleAtom(3, 768, 32, 78);
  // Skips the container's 12 bytes and the atom's 20-byte header.
  EXPECT_TRUE(std::equal(pdat.begin(), pdat.end(), sample.begin() + 12 + 20));
}

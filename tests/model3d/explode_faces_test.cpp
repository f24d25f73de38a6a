// Splitting a mesh into one element per face, stored and read back with the
// drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "model3d/solid_booleans.h"
#include "solid_fixtures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool3d.h"

namespace tools2d_test {
namespace {

namespace fs = std::filesystem;

// Builds a box with the document's tool handler, has its own tool take it apart, and judges the
// pieces first in the live 3D list and then in a second document opened from the saved file. Both
// documents are read side by side at the end, so the first must outlive the reopening.
class ExplodeFacesTest : public SavedDrawingTest {
 protected:
  void SetUp() override {
    SavedDrawingTest::SetUp();
    InstallSolidBooleans();
  }
};

TEST_F(ExplodeFacesTest, ABoxBecomesSixFaceElementsThatReopen) {
  TLayerHandler& store = *doc_->Space(1);
  tb::Handle box = solid_test::BuildMesh(handler_, solid_test::BoxSpec({0, 0, 0}, {1, 2, 3}));
  ASSERT_TRUE(box);
  auto* mesh = dynamic_cast<TTool3D*>(ToolOfElement(box));
  ASSERT_NE(mesh, nullptr);
  // Measured before the explosion, because ExplodeToLines leaves the handle empty.
  const double volume = solid_test::Volume(box);
  // The faces go into the store; the box is disposed of.
  mesh->ExplodeToLines(&box);
  EXPECT_FALSE(box);
  TLayerG& list = *store.list3D;
  // Stops the test on a wrong count, since the loops below fetch elements 0 to 5 without checking.
  ASSERT_EQ(list.ElementCount(), 6);
  double sum = 0;
  for (std::int32_t i = 0; i < 6; ++i) {
    tb::Handle face = list.ElementAt(i);
    MeshLists l;
    ASSERT_TRUE(GetMeshLists(face, l));
    EXPECT_EQ(l.faceCount, 1);
    EXPECT_EQ(l.vertexCount, 4);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(tb::Deref(face))[45], 0) << "not a solid";
    // A face's share of the volume is signed, so one turned the wrong way would throw the sum off.
    sum += solid_test::Volume(face);
  }
  EXPECT_NEAR(sum, volume, 1e-12) << "the faces keep their turn";

  const fs::path path = folder_ / "faces.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& reopened = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened.Space(1)->list3D;
  ASSERT_EQ(back.ElementCount(), 6);
  for (std::int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    // Equal sizes are required first, so that the byte comparison stays within both blocks; it
    // leaves out the first four bytes.
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
}

}  // namespace
}  // namespace tools2d_test

// A textured material given to the selected solids shows in the shaded
// rendering: the box's front takes the texture's colour for each mapping
// kind of the texture tools, also when the display rendered the box before.
#include <gtest/gtest.h>

#include <filesystem>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/materials_handler.h"
#include "document/element_kind.h"
#include "tests/common/textured_material.h"
#include "tests/render3d/renderer_fixture.h"

namespace renderer_test {
namespace {

namespace fs = std::filesystem;

class TextureApplicationTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // Drawings made from here on have their attribute tables.
    InstallDocumentAttributeTables();
    folder_ = fs::path(gPrivateTempFolder.folder.empty() ? "/tmp" : gPrivateTempFolder.folder) /
              ("textures-" + std::to_string(++gFolders));
    fs::create_directories(folder_ / "Materials");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    RendererTest::TearDown();
    UninstallDocumentAttributeTables();
  }

  // The drawing's materials take the blue texture; answers its entry.
  std::int16_t AddBlueMaterial(TMainDocument& d) {
    const fs::path file = folder_ / "Materials" / "Tiles.OBM";
    test_materials::WriteTexturedMaterial(file, true);
    TMaterialsHandler& m = DocumentAttributeTables(d)->Materials();
    m.SetDrawingFile(folder_ / "House.obd");
    EXPECT_EQ(m.MaterialsAddLibraryFile(new TMaterialFile("Tiles.OBM", file), false), 0);
    return m.CountEntries();
  }

  // The middle of the box's front in a shaded rendering of the display.
  static std::uint32_t FrontPixel(TShow3D& display) {
    EXPECT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-60, -60, 60, 60}), 0);
    return PictureAt(0, 0);
  }
  static bool Bluish(std::uint32_t pixel) { return (pixel & 0xFF) > ((pixel >> 16) & 0xFF); }

  fs::path folder_;
  static inline int gFolders = 0;
};

TEST_F(TextureApplicationTest, TheTexturedMaterialShowsOnTheSelectedBox) {
  struct Case {
    const char* name;
    std::int32_t mappingKind;
    bool renderedBefore;
  };
  const Case cases[] = {
      {"planar, first rendering after", 3, false},     {"planar, rendered before", 3, true},
      {"cylindrical, rendered before", 4, true},       {"by faces, rendered before", 2, true},
      {"plane of the view, rendered before", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeRenderTextures();
    TMainDocument& d = NewDocument();
    TShow3D& display = *d.show3D;
    LookFromFront(display);
    display.useMaterials = 1;
    tb::Handle box = AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
    const std::int16_t blue = AddBlueMaterial(d);
    ASSERT_GT(blue, 1);
    if (c.renderedBefore) {
      EXPECT_EQ(FrontPixel(display), kRed) << "the plain box";
    }
    ToolOfElement(box)->SetSelected(box, 1);
    TToolHandler& tools = *d.toolHandler;
    DocumentAttributeSet(d)->currentMaterial = blue;
    tools.mappingKind = c.mappingKind;
    tools.textureRadius = 0.5 * U();
    tools.ApplyTextureToSelection(false);
    ASSERT_EQ(MeshFieldsOf(box)->material, blue);
    const std::uint32_t textured = FrontPixel(display);
    SavePng("renderer_box_textured.png");
    EXPECT_NE(textured, kRed);
    EXPECT_TRUE(Bluish(textured)) << std::hex << textured;
  }
}

}  // namespace
}  // namespace renderer_test

// The 3DMF export: a drawing of a red cube, a textured two-face mesh twice
// with one material, a point light and a spot light, written and read back
// object by object; the texture coordinates of the cylindrical mapping; a
// failed write that leaves the old file alone; and the round trip through
// the import with its documented turn.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "attributes/attribute_tables.h"
#include "attributes/material_library.h"
#include "attributes/materials_handler.h"
#include "core/picture_helpers.h"
#include "document/exchange_dispatch.h"
#include "exchange/threedmf/threedmf_export.h"
#include "exchange/threedmf/threedmf_fields.h"
#include "exchange/threedmf/threedmf_file.h"
#include "model3d/comp3d_builder.h"
#include "platform/framework/file.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "render3d/renderer/render_scene.h"
#include "tests/common/textured_material.h"
#include "threedmf_test_support.h"

namespace threedmf_test {
namespace {

using test_materials::WriteTexturedMaterial;

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

class ThreeDMFExport : public ThreeDMFTest {
 protected:
  void SetUp() override {
    ThreeDMFTest::SetUp();
    ASSERT_NE(doc_->show3D, nullptr);
    doc_->show3D->ambientLight = 51;
    doc_->show3D->artificialLights = 1;
    doc_->show3D->sunDirection[0] = 1;
    doc_->show3D->sunDirection[1] = 2;
    doc_->show3D->sunDirection[2] = 3;
  }

  TMainDocument& Doc() { return *doc_; }

  // Stores a mesh built from the vertices and closed loops.
  tb::Handle AddMesh(const std::vector<MeshVertex>& vertices,
                     const std::vector<std::vector<std::int32_t>>& loops,
                     const std::vector<bool>& holes = {}) {
    TCreateComp3DElement b;
    b.Comp3DBegin(doc_->toolHandler, std::int32_t(vertices.size()), std::int32_t(loops.size()));
    b.Comp3DAddVertices(vertices.data(), std::int32_t(vertices.size()), false);
    for (std::size_t i = 0; i < loops.size(); ++i)
      b.Comp3DAddFace(loops[i].data(), std::int32_t(loops[i].size()),
                      i < holes.size() && holes[i] ? 1 : 0, false);
    tb::Handle h = b.Comp3DFinish(false, false);
    EXPECT_TRUE(h);
    doc_->currentSpace->AddElement(h, false, true, false);
    return h;
  }

  tb::Handle AddCube(tb::RGBColor colour) {
    std::vector<MeshVertex> v;
    for (int k = 0; k < 8; ++k)
      v.push_back({double(k & 1), double((k >> 1) & 1), double((k >> 2) & 1)});
    tb::Handle h = AddMesh(v, {{1, 3, 4, 2, 1},
                               {5, 6, 8, 7, 5},
                               {1, 2, 6, 5, 1},
                               {3, 7, 8, 4, 3},
                               {1, 5, 7, 3, 1},
                               {2, 4, 8, 6, 2}});
    MeshFieldsOf(h)->penColour = colour;
    return h;
  }

  // Two faces over five vertices, the first at (1, 2, 3).
  tb::Handle AddTexturedMesh(std::int16_t material) {
    tb::Handle h = AddMesh({{1, 2, 3}, {2, 2, 3}, {2, 3, 3}, {1, 3, 3}, {1, 2, 4}},
                           {{1, 2, 3, 4, 1}, {1, 2, 5, 1}});
    Mesh3DFields* f = MeshFieldsOf(h);
    f->material = material;
    f->mappingU.first = 1;
    f->mappingV.second = 1;
    return h;
  }

  // A light-source element of n vertices (the light records are larger
  // than their vertices: the cone angle stands at byte 574).
  void AddLight(std::vector<MeshVertex> vertices, std::int32_t cone) {
    TTool* tool = doc_->toolHandler->FindToolById(2572);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->IsLightSource());
    tb::Handle h = tb::NewHandleClear(600);
    tool->InitElementStyle(h);
    ElementHeader(h)->pointCount = std::int16_t(vertices.size());
    std::memcpy(tb::Deref(h) + kMeshVertexOffset, vertices.data(), 26 * vertices.size());
    std::memcpy(tb::Deref(h) + 574, &cone, 4);
    doc_->currentSpace->list3D->ObjectListAppend(h);
  }

  std::int16_t AddTextureMaterial() {
    // The drawing's own materials folder holds the file.
    const fs::path file = folder_ / "Materials" / "Tiles.OBM";
    fs::create_directories(file.parent_path());
    WriteTexturedMaterial(file);
    TMaterialsHandler& m = DocumentAttributeTables(*doc_)->Materials();
    m.SetDrawingFile(folder_ / "House.obd");
    EXPECT_EQ(m.MaterialsAddLibraryFile(new TMaterialFile("Tiles.OBM", file), false), 0);
    return m.CountEntries();
  }

  void BuildScene() {
    const std::int16_t material = AddTextureMaterial();

    AddTexturedMesh(material);
    AddTexturedMesh(material);
    AddCube({65535, 0, 0});
    AddLight({{1, 2, 3}}, 0);
    AddLight({{0, 0, 0}, {0, 0, 0}}, 30);
  }

  // The types of the objects of a list, references resolved.
  static std::vector<std::uint32_t> Types(const Q3FileObjects& f, const std::vector<Q3Node>& list) {
    std::vector<std::uint32_t> out;
    for (const Q3Node& n : list) out.push_back(f.Resolve(n)->type);
    return out;
  }
  static const Q3Node* Sub(const Q3Node& n, std::uint32_t type) {
    for (const Q3Node& s : n.subs)
      if (s.type == type) return &s;
    return nullptr;
  }
  static std::vector<float> Floats(const Q3FileObjects& f, const Q3Node& n, int count) {
    Q3Fields fields(f, n);
    std::vector<float> out(static_cast<std::size_t>(count));
    for (float& v : out) EXPECT_TRUE(fields.F32(v));
    return out;
  }
  static std::vector<std::uint32_t> Words(const Q3FileObjects& f, const Q3Node& n, int count) {
    Q3Fields fields(f, n);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
    for (auto& v : out) EXPECT_TRUE(fields.U32(v));
    return out;
  }
};

TEST_F(ThreeDMFExport, TheFileHoldsTheSceneInItsOrder) {
  BuildScene();
  const fs::path out = folder_ / "scene.3dmf";
  ASSERT_EQ(Export3DMFFile(Doc(), out), 0);
  const auto bytes = ReadAll(out);
  ASSERT_GE(bytes.size(), 24u);
  const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 24);
  EXPECT_EQ(header, (std::vector<std::uint8_t>{'3', 'D', 'M', 'F', 0, 0, 0, 16, 0, 1, 0, 6,
                                               0,   0,   0,   0,   0, 0, 0, 0,  0, 0, 0, 0}));
  Q3FileObjects f;
  ASSERT_EQ(ReadThreeDMFFile(out.string(), f), 0);
  ASSERT_EQ(Types(f, f.objects), (std::vector<std::uint32_t>{
                                     q3t::kViewHints, q3t::kInterpolationStyle,
                                     q3t::kBackfacingStyle, q3t::kFillStyle, q3t::kDisplayGroup}));
  for (int style = 1; style <= 3; ++style)
    EXPECT_EQ(Words(f, f.objects[std::size_t(style)], 1)[0], 0u) << style;
  const Q3Node& display = f.objects[4];
  EXPECT_EQ(Types(f, display.subs),
            (std::vector<std::uint32_t>{q3t::kTextureShader, q3t::kMesh, q3t::kTextureShader,
                                        q3t::kMesh, q3t::kMesh}));

  // The lights: the light-source elements, then the ambient and the
  // directional light.
  const Q3Node* group = Sub(f.objects[0], q3t::kLightGroup);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(Types(f, group->subs),
            (std::vector<std::uint32_t>{q3t::kPointLight, q3t::kSpotLight, q3t::kAmbientLight,
                                        q3t::kDirectionalLight}));
  const Q3Node& point = group->subs[0];
  const Q3Node& spot = group->subs[1];
  const Q3Node& ambient = group->subs[2];
  const Q3Node& directional = group->subs[3];
  // Light data: on, brightness, colour.
  EXPECT_EQ(Floats(f, *Sub(ambient, q3t::kLightData), 5)[1], 0.2f);
  EXPECT_EQ(Words(f, *Sub(ambient, q3t::kLightData), 1)[0], 1u);
  EXPECT_EQ(Floats(f, *Sub(point, q3t::kLightData), 5)[1], 0.2f);
  Q3Fields pf(f, point);
  Q3Point location;
  std::uint32_t attenuation = 0;
  ASSERT_TRUE(pf.Point(location) && pf.U32(attenuation));
  EXPECT_EQ(location.x, 2.0f);  // (1, 2, 3) written as (2, 3, -1)
  EXPECT_EQ(location.y, 3.0f);
  EXPECT_EQ(location.z, -1.0f);
  EXPECT_EQ(attenuation, 2u);  // inverse distance squared
  // The spot: location, direction, shadows, attenuation, hot and outer angle.
  const std::vector<float> s = Floats(f, spot, 10);
  EXPECT_EQ(s[3], 0.0f);
  EXPECT_EQ(s[4], 1.0f) << "a spot without a target points along (0, 1, 0)";
  const float hot = float(30 * std::numbers::pi / 180.0);
  EXPECT_EQ(s[8], hot);
  EXPECT_FLOAT_EQ(s[9], 1.9f * hot);
  EXPECT_EQ(Floats(f, *Sub(spot, q3t::kLightData), 5)[1], 1.0f);
  const std::vector<float> d = Floats(f, directional, 3);
  EXPECT_EQ(d, (std::vector<float>{2, 3, -1}));

  // The textured mesh: its first vertex (1, 2, 3) as (2, 3, -1), its two
  // faces coloured, its corners with texture coordinates.
  const Q3Node& textured = display.subs[1];
  const std::vector<float> first = Floats(f, textured, 4);
  EXPECT_EQ(first[1], 2.0f);
  EXPECT_EQ(first[2], 3.0f);
  EXPECT_EQ(first[3], -1.0f);
  ASSERT_NE(Sub(textured, q3t::kMeshCorners), nullptr);
  EXPECT_EQ(Words(f, *Sub(textured, q3t::kMeshCorners), 1)[0], 7u);
  // The shader is written in full before each mesh: 4 × 2 blue pixels.
  const Q3Node* pixmap = Sub(display.subs[2], q3t::kPixmapTexture);
  ASSERT_NE(pixmap, nullptr);
  EXPECT_EQ(Words(f, *pixmap, 7), (std::vector<std::uint32_t>{4, 2, 16, 32, 0, 0, 0}));
  EXPECT_EQ(Words(f, *pixmap, 8)[7], 0xFF0000FFu);
  // The cube: its faces carry its red as floats, through the mesh's set.
  const Q3Node* set = Sub(display.subs[4], q3t::kAttributeSet);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(Floats(f, *Sub(*set, q3t::kDiffuseColour), 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(Sub(display.subs[4], q3t::kMeshCorners), nullptr);
}

TEST_F(ThreeDMFExport, WithTheLightSwitchOffTheLightsAreOffAndThereIsNoDirectionalLight) {
  doc_->show3D->artificialLights = 0;
  doc_->show3D->ambientLight = 300;
  AddLight({{1, 2, 3}}, 0);
  const fs::path out = folder_ / "dark.3dmf";
  ASSERT_EQ(Export3DMFFile(Doc(), out), 0);
  Q3FileObjects f;
  ASSERT_EQ(ReadThreeDMFFile(out.string(), f), 0);
  const Q3Node* group = Sub(f.objects[0], q3t::kLightGroup);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(Types(f, group->subs),
            (std::vector<std::uint32_t>{q3t::kPointLight, q3t::kAmbientLight}));
  EXPECT_EQ(Words(f, *Sub(group->subs[0], q3t::kLightData), 1)[0], 0u);
  EXPECT_EQ(Floats(f, *Sub(group->subs[1], q3t::kLightData), 5)[1], 1.0f)
      << "an ambient level outside 0..255 gives full brightness";
  EXPECT_TRUE(f.objects[4].subs.empty()) << "no 3D elements, no meshes";
}

TEST_F(ThreeDMFExport, CylindricalTextureCoordinates) {
  const double u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  // Size 1, scale 2, repeat 3: a full turn is 1 × 2π / 2 × 3.
  const double turn = 2 * std::numbers::pi / 2 * 3;
  struct Case {
    const char* name;
    double d[3];
    std::int16_t kind;
    double scale;
    float u, v;
  } cases[] = {
      {"plain mapping keeps u and v", {2, 3, 4}, 1, 2, 2, 3},
      {"u = 0 gives a quarter turn", {0, 1, 0}, 4, 2, float(turn / 4), 0},
      {"v = 0 wins over u = 0", {0, 0, 5}, 4, 2, 0, 5},
      {"45 degrees", {1, 1, 0}, 4, 2, float(turn / 8), 0},
      {"a scale of 0 wraps nothing", {0, 1, 0}, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float tu = -1, tv = -1;
    ThreeDMFTextureCoordinates(c.d, u, v, c.kind, 1.0, c.scale, 3, tu, tv);
    EXPECT_FLOAT_EQ(tu, c.u) << c.name;
    EXPECT_FLOAT_EQ(tv, c.v) << c.name;
  }
}

// The texture coordinates of every corner of a mesh, in the order written.
std::vector<std::pair<float, float>> CornerUVs(const Q3FileObjects& f, const Q3Node& n) {
  std::vector<std::pair<float, float>> out;
  if (n.type == q3t::kShadingUV) {
    Q3Fields fields(f, n);
    float u = 0, v = 0;
    EXPECT_TRUE(fields.F32(u) && fields.F32(v));
    out.push_back({u, v});
  }
  for (const Q3Node& s : n.subs)
    for (auto uv : CornerUVs(f, s)) out.push_back(uv);
  return out;
}

// Each face takes the texture frame of the element's mapping: the origin
// and the unit directions from it to the two axis points. The cylindrical
// mapping's scale and repeat come from the renderer's material table while
// it holds the material, else from the material itself.
TEST_F(ThreeDMFExport, FacesTakeTheirTextureFrameAndTheRenderersMaterialEntry) {
  const std::int16_t material = AddTextureMaterial();
  tb::Handle h = AddTexturedMesh(material);
  Mesh3DFields* m = MeshFieldsOf(h);
  m->mappingType = 1;
  m->mappingOrigin = {1, 2, 3};
  m->mappingU = {3, 2, 3};
  m->mappingV = {1, 5, 3};
  auto exported = [&](const char* name) {
    const fs::path out = folder_ / name;
    EXPECT_EQ(Export3DMFFile(Doc(), out), 0);
    Q3FileObjects f;
    EXPECT_EQ(ReadThreeDMFFile(out.string(), f), 0);
    return CornerUVs(f, f.objects.back());
  };
  using UV = std::vector<std::pair<float, float>>;
  // Face 1 over (1,2,3) (2,2,3) (2,3,3) (1,3,3); face 2 over (1,2,3)
  // (2,2,3) (1,2,4).
  EXPECT_EQ(exported("flat.3dmf"), (UV{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {0, 0}}));

  // Cylindrical, mapping size 1: the corner (2,3,3) lies 45 degrees round.
  m->mappingType = 4;
  m->mappingRadius = 1;
  const double turn = 2 * std::numbers::pi;
  const float own = float(turn / 2.0 * 3 / 8);  // the material: scale 2, repeat 3
  EXPECT_FLOAT_EQ(exported("own.3dmf")[2].first, own);
  TMaterialsHandler& materials = DocumentAttributeTables(*doc_)->Materials();
  ASSERT_TRUE(LoadRenderTextures(doc_->currentSpace->list3D, &materials));
  RenderMaterialEntry& entry = RenderMaterialTable()[std::size_t(material - 1)];
  ASSERT_NE(entry.materialId, 0);
  entry.record.horizontalSize = 4;
  entry.record.levelSizes[0][1] = 1;
  const UV rendered = exported("rendered.3dmf");
  FreeRenderTextures();
  EXPECT_FLOAT_EQ(rendered[2].first, float(turn / 4.0 / 8));
}

TEST_F(ThreeDMFExport, AFailedWriteLeavesTheOldFileAsItWas) {
  AddCube({0, 65535, 0});
  AddCube({0, 0, 65535});
  const fs::path out = folder_ / "keep.3dmf";
  const std::vector<std::uint8_t> old(200, 0x5A);
  WriteFile("keep.3dmf", old);
  // Files may not grow past 300 bytes while the export writes.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 300;
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int32_t result = Export3DMFFile(Doc(), out);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_NE(result, 0);
  EXPECT_EQ(ReadAll(out), old);
  // Nothing is left behind but the old file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ThreeDMFExport, ARoundTripKeepsEveryCoordinate) {
  AddCube({65535, 0, 0});
  tb::Handle mesh = AddMesh(
      {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 2, 3}},
      {{1, 2, 3, 4, 1}, {5, 6, 7, 5}, {1, 2, 8, 1}}, {false, true, false});
  (void)mesh;
  const fs::path out = folder_ / "trip.3dmf";
  ASSERT_EQ(Export3DMFFile(Doc(), out), 0);
  const auto bytes = ReadAll(out);
  TearDown();
  SetUp();
  ASSERT_EQ(Import(WriteFile("trip.3dmf", bytes)), 0);
  const auto e = Elements3D();
  ASSERT_EQ(e.size(), 2u);
  // Written (y, z, -x) and read back as (-Z, X, Y): as it was.
  const std::array<double, 3> drawn[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                          {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 2, 3}};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Vertex(e[1], k), drawn[k]) << k;
  EXPECT_EQ(Vertex(e[0], 7), (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(MeshFieldsOf(e[0])->penColour, (tb::RGBColor{65535, 0, 0}));
  EXPECT_EQ(Lists(e[1]).faceCount, 3);
  EXPECT_EQ(HoleFlag(e[1], 1), 1);
  EXPECT_EQ(Loops(e[1])[1], (std::vector<int>{5, 6, 7, 5}));
}

}  // namespace
}  // namespace threedmf_test

namespace threedmf_test {
namespace {

class ThreeDMFDispatch : public ThreeDMFTest {};

TEST_F(ThreeDMFDispatch, TheUnitServesExchangeKindFive) {
  ASSERT_TRUE(QuickDraw3DAvailable());
  ASSERT_TRUE(HasExchangeWriter(ExchangeRoute::k3dmf));
  ASSERT_TRUE(HasExchangeReader(ExchangeRoute::k3dmf));
  TCreateComp3DElement b;
  b.Comp3DBegin(doc_->toolHandler, 3, 1);
  const MeshVertex v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  b.Comp3DAddVertices(v, 3, false);
  const std::int32_t loop[4] = {1, 2, 3, 1};
  b.Comp3DAddFace(loop, 4, 0, false);
  doc_->currentSpace->AddElement(b.Comp3DFinish(false, false), false, true, false);
  ExchangeRequest request{doc_, folder_ / "kind5.3dmf", 5, &doc_->exchangeSettings};
  EXPECT_EQ(Export3DMFForDispatch(*doc_, request.path), 0);
  // The exchange document stands for a '3DMF' file of creator 'ttxt' and
  // is bound to the drawing.
  auto* exchange = new TExpImp3DMF(*doc_);
  EXPECT_EQ(exchange->boundDocument, doc_);
  EXPECT_EQ(exchange->layerHandler, doc_->currentSpace);
  EXPECT_EQ(exchange->toolHandler, doc_->toolHandler);
  fw::TFile* file = exchange->CreateFileObject();
  EXPECT_EQ(file->GetFileType(), kThreeDMFFileType);
  EXPECT_EQ(file->GetCreator(), kThreeDMFCreator);
  file->Free();
  exchange->Free();
  // The import reports for itself: the dispatch gets 0 even for a bad file.
  WriteFile("bad.3dmf", std::string("not a model"));
  EXPECT_EQ(Import3DMFForDispatch(*doc_, folder_ / "bad.3dmf"), 0);
  EXPECT_EQ(alerts_, (std::vector<std::string>{MessageText(106)}));
  EXPECT_EQ(Import3DMFForDispatch(*doc_, request.path), 0);
  EXPECT_EQ(Elements3D().size(), 2u);
}

}  // namespace
}  // namespace threedmf_test

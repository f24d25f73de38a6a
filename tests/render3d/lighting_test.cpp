// Lights and shadows: the sun's raster and the shadow it casts, the light
// records' temporary files, the shadow filter, the cube faces of point
// lights and the combination of the light maps.
#include <gtest/gtest.h>

#include "core/preferences.h"
#include "platform/files/file_io.h"
#include "render3d/renderer/lighting.h"
#include "render3d/renderer/lights.h"
#include "tests/render3d/renderer_fixture.h"
#include "tools/tool_kinds.h"

namespace {

using namespace renderer_test;

class LightingTest : public RendererTest {
 protected:
  // Straight down on the floor, the box at (0..1, 0..1), the sun at 45
  // degrees towards +x: the shadow falls on x in -1..0.
  void SetUpSunScene(TMainDocument& d) {
    TShow3D& display = *d.show3D;
    LookFromFront(display);
    float az = 0, el = 0;
    StandardViewAngles(1, az, el);
    SetViewPoint(display, az, el);
    const double u = U();
    const double eye[3] = {0.5 * u, 0.5 * u, 10 * u};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    const double s = std::sqrt(0.5);
    const double sun[3] = {s, 0, s};
    std::copy(sun, sun + 3, display.sunDirection);
    display.naturalLight = 1;
    display.ambientLight = 64;
    AddFloor(d, {0x8000, 0x8000, 0x8000});
    AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  }
  // Picture pixel of a world point (units of U()).
  static std::pair<int, int> PixelOf(const TShow3D& d, double x, double y, double z) {
    const double u = U();
    const double p[3] = {x * u - d.eyePoint[0], y * u - d.eyePoint[1], z * u - d.eyePoint[2]};
    const double row = (p[0] * d.viewAxisU[0] + p[1] * d.viewAxisU[1] + p[2] * d.viewAxisU[2]) *
                       gShow3DInverseScale;
    const double col = (p[0] * d.viewAxisV[0] + p[1] * d.viewAxisV[1] + p[2] * d.viewAxisV[2]) *
                       gShow3DInverseScale;
    return {int(std::floor(row)), int(std::floor(col))};
  }
};

TEST_F(LightingTest, TheSunCastsTheBoxShadowOnTheFloor) {
  TMainDocument& d = NewDocument();
  SetUpSunScene(d);
  TShow3D& display = *d.show3D;
  const int openFiles = tb::OpenFileCount();
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-100, -100, 100, 100}), 0);
  SavePng("renderer_box_sun_shadow.png");
  ASSERT_EQ(display.lightCount, 1);
  const LightRecord& sun = LightRecords(display)[0];
  EXPECT_EQ(sun.kind, kSunLight);
  EXPECT_EQ(sun.rastersMade, 1);
  // About the budget's pixels, at most 1490 rows.
  const double pixels = double(sun.rasterWidth) * sun.rasterHeight;
  EXPECT_NEAR(pixels / (display.lightRasterBudget * 256.0), 1.0, 0.1);
  EXPECT_LE(sun.rasterHeight, 1490);
  EXPECT_EQ(tb::OpenFileCount(), openFiles + 1) << "the light's file stays open";
  // In the shadow only the ambient light: 0x80 x 64/256.
  const auto [sr, sc] = PixelOf(display, -0.5, 0.5, 0);
  EXPECT_EQ(PictureAt(sr, sc), 0x202020u);
  // Beside the box and beyond the shadow the floor is lit.
  for (auto [x, y] : {std::pair{2.0, 0.5}, std::pair{-0.5, -1.0}}) {
    const auto [r, c] = PixelOf(display, x, y, 0);
    const std::uint32_t lit = PictureAt(r, c);
    EXPECT_GT(lit & 0xFF, 0x40u) << x << ", " << y;
    EXPECT_EQ(lit & 0xFF, (lit >> 8) & 0xFF) << "grey stays grey";
  }
  ReleaseLightRecords(display);
  EXPECT_EQ(tb::OpenFileCount(), openFiles) << "closed and deleted";
}

TEST_F(LightingTest, ShadowFilterByCase) {
  LightRaster raster;
  raster.stride = 14;
  raster.items.assign(14 * 14, 0);
  raster.planes.assign(4, PolygonPlane{0, 0, 0});
  RenderPolygon opaque, clear;
  clear.transparency = 200;
  // The whole raster shows polygon 1 except a square of polygon 2 nearer
  // to the light (smaller depth: larger c), and cells under a half pane.
  for (auto& v : raster.items) v = 1;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) raster.items[std::size_t(r * 14 + c)] = 2;
  raster.planes[1] = {0, 0, 10};
  for (int c = 0; c < 10; ++c) raster.items[std::size_t(8 * 14 + c)] |= 0x80000000u;
  struct Case {
    const char* name;
    double x, y;
    std::int32_t J;
    const RenderPolygon* polygon;
    double expected;
  };
  const Case cases[] = {
      {"fully lit", 7.5, 4.5, 1, &opaque, 1.0},
      {"the polygon itself is seen", 2.5, 2.5, 2, &opaque, 1.0},
      {"behind the nearer polygon", 2.5, 2.5, 1, &opaque, 0.0},
      {"a see-through polygon is not shadowed by the pane", 12.5, 8.5, 1, &clear, 1.0},
      {"at the raster corner the cells inside count alone", 0.5, 13.5, 1, &opaque, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ShadowFactor(raster, 14, 14, c.x, c.y, c.J, *c.polygon), c.expected, 1e-9);
  }
  // One row of the 5 x 5 grid lies under the half pane: each 4 x 4 block
  // holds four of its cells.
  EXPECT_NEAR(ShadowFactor(raster, 14, 14, 7.5, 8.5, 1, opaque), (12 + 4 * (1 - 128 / 255.0)) / 16,
              1e-9);
}

TEST_F(LightingTest, ExposureFromAnEmptyLightMapAndCappedChannels) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  display.brightness = 100;
  display.ambientLight = 0;
  display.exposureFactor = 0;
  SmallRasters small(30, 30);
  RasterArrays rasters;
  rasters.pixelRows = small.pixelRows;
  rasters.depthRows = small.depthRows;
  LightMaps maps;
  maps.stride = 34;
  maps.light.assign(34 * 34, 0);
  maps.brightness.assign(34 * 34, 0);
  small.P(1, 1) = 0x808080;
  small.Z(1, 1) = 5;
  maps.Light(1, 1) = 32000;
  maps.Bright(1, 1) = 100;
  small.P(2, 2) = 0;  // pure black gets no highlight
  maps.Bright(2, 2) = 100;
  CombineLightMaps(rasters, maps, display, 30, 30);
  EXPECT_DOUBLE_EQ(display.exposureFactor, 2.0) << "200 / brightness";
  EXPECT_EQ(small.P(1, 1), 0xFFFFFFu);
  EXPECT_EQ(small.P(2, 2), 0u);
}

}  // namespace

namespace {

// Light elements made by the light tools light the scene: a spot aimed
// straight down on the floor counts one raster, a point light six.
TEST_F(LightingTest, LightElementsOfTheLightToolsLightTheFloor) {
  TMainDocument& d = NewDocument();
  SetUpSunScene(d);
  TShow3D& display = *d.show3D;
  display.naturalLight = 0;
  display.artificialLights = 1;
  auto* spot = dynamic_cast<TLightSourceTool*>(d.toolHandler->ToolOfKind(44));
  auto* point = dynamic_cast<TLightSourceTool*>(d.toolHandler->ToolOfKind(45));
  ASSERT_TRUE(spot && point);
  const double u = U();
  const Coord3 at[2] = {Coord3{{2 * u, 2 * u, 4 * u}}, Coord3{{2 * u, 2 * u, 0}}};
  tb::Handle light = spot->CreateFromPoints(at, 2);
  d.Space(1)->AddElement(light, false, true, false);
  EXPECT_EQ(CountLightRasters(display.objectList), 1);
  LightSourceFields f;
  ASSERT_TRUE(ReadLightSource(light, f));
  EXPECT_EQ(f.pointCount, 2);
  EXPECT_EQ(f.target[2], 0.0);
  EXPECT_EQ(f.coneAngle, 64);

  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-100, -100, 100, 100}), 0);
  SavePng("renderer_spot_light_element.png");
  ASSERT_EQ(display.lightCount, 1);
  EXPECT_EQ(LightRecords(display)[0].kind, kElementLight);
  const auto [r, c] = PixelOf(display, 2, 2, 0);
  const auto [dr, dc] = PixelOf(display, -1.5, -1.5, 0);
  EXPECT_GT(PictureAt(r, c) & 0xFF, PictureAt(dr, dc) & 0xFF) << "under the spot is brighter";
  ReleaseLightRecords(display);

  const Coord3 bulb = Coord3{{0, 0, 3 * u}};
  d.Space(1)->AddElement(point->CreateFromPoints(&bulb, 1), false, true, false);
  EXPECT_EQ(CountLightRasters(display.objectList), 7);
}

// A point light looks along the six standard views; working them out must
// leave the display's camera as it stands, also when it is mirrored (the
// images of mirrors are lit with the camera mirrored in each mirror, which
// no azimuth and elevation describe).
TEST_F(LightingTest, APointLightLeavesAMirroredCameraAsItStands) {
  TMainDocument& d = NewDocument();
  SetUpSunScene(d);
  TShow3D& display = *d.show3D;
  display.naturalLight = 0;
  display.artificialLights = 1;
  auto* point = dynamic_cast<TLightSourceTool*>(d.toolHandler->ToolOfKind(45));
  ASSERT_TRUE(point);
  const Coord3 bulb = Coord3{{0, 0, 3 * U()}};
  d.Space(1)->AddElement(point->CreateFromPoints(&bulb, 1), false, true, false);
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-100, -100, 100, 100}), 0);
  ASSERT_EQ(display.lightCount, 1);
  ASSERT_EQ(LightRecords(display)[0].rasterCount, 6);
  // The camera mirrored in the plane x = 0.
  for (double* axis : {display.viewAxisU, display.viewAxisV, display.viewDirection})
    axis[0] = -axis[0];
  double before[3][3];
  std::copy(display.viewAxisU, display.viewAxisU + 3, before[0]);
  std::copy(display.viewAxisV, display.viewAxisV + 3, before[1]);
  std::copy(display.viewDirection, display.viewDirection + 3, before[2]);
  SmallRasters small(4, 4);
  RasterArrays rasters;
  rasters.pixelRows = small.pixelRows;
  rasters.depthRows = small.depthRows;
  LightMaps maps;
  maps.stride = small.width;
  maps.light.assign(small.pixels.size(), 0);
  maps.brightness.assign(small.pixels.size(), 0);
  RenderPolygon polygon;
  EXPECT_EQ(ApplyAllLights(rasters, tb::Rect{0, 0, 4, 4}, gShow3DInverseScale, 1, &polygon, display,
                           maps),
            0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(display.viewAxisU[k], before[0][k]) << k;
    EXPECT_EQ(display.viewAxisV[k], before[1][k]) << k;
    EXPECT_EQ(display.viewDirection[k], before[2][k]) << k;
  }
  ReleaseLightRecords(display);
}

}  // namespace

namespace {

// Shaded renderings of a box seen from above, in front and to the right,
// lit from above: without lights (the sun direction only shades), with a
// point light over the box and with the sun. The face towards the light is
// the brightest; a box of the application's black shows its faces in shades
// of white while the show-black-as-white preference is on, and stays black
// without it (the light pass leaves black pixels alone).
TEST_F(LightingTest, ShadedBoxFacesByColourAndLight) {
  enum Light { kNone, kPoint, kSun };
  struct Case {
    const char* name;
    tb::RGBColor colour;
    bool blackAsWhite;
    Light light;
  };
  const tb::RGBColor black{0, 0, 0}, red{0xFFFF, 0, 0};
  const Case cases[] = {
      {"black, preference on, no light", black, true, kNone},
      {"black, preference on, point light", black, true, kPoint},
      {"black, preference on, sun", black, true, kSun},
      {"black, preference off, no light", black, false, kNone},
      {"black, preference off, point light", black, false, kPoint},
      {"black, preference off, sun", black, false, kSun},
      {"red, no light", red, true, kNone},
      {"red, point light", red, true, kPoint},
      {"red, sun", red, true, kSun},
  };
  const bool saved = ShowBlackAsWhite();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetShowBlackAsWhite(c.blackAsWhite);
    TMainDocument& d = NewDocument();
    TShow3D& display = *d.show3D;
    LookFromFront(display);
    SetViewPoint(display, 150, -30);
    const double u = U();
    const double eye[3] = {(0.5 - 10 * display.viewDirection[0]) * u,
                           (0.5 - 10 * display.viewDirection[1]) * u,
                           (0.5 - 10 * display.viewDirection[2]) * u};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    // From above, a little in front and to the right.
    const double s = 1 / std::sqrt(1 + 0.09 + 0.04);
    const double sun[3] = {0.2 * s, -0.3 * s, s};
    std::copy(sun, sun + 3, display.sunDirection);
    display.ambientLight = 64;
    display.naturalLight = c.light == kSun;
    display.artificialLights = c.light == kPoint;
    // A closed solid, its loops anticlockwise seen from outside as the
    // extrusion makes them.
    AddBox(d, 0, 0, 0, 1, c.colour);
    if (c.light == kPoint) {
      auto* point = dynamic_cast<TLightSourceTool*>(d.toolHandler->ToolOfKind(45));
      ASSERT_TRUE(point);
      const Coord3 bulb = Coord3{{1.6 * u, -0.9 * u, 3 * u}};
      d.Space(1)->AddElement(point->CreateFromPoints(&bulb, 1), false, true, false);
    }
    ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-100, -100, 100, 100}), 0);
    SavePng(std::string("renderer_shaded_box_") + std::to_string(&c - cases) + ".png");
    // The centres of the top, front and right faces.
    const double centres[3][3] = {{0.5, 0.5, 1}, {0.5, 0, 0.5}, {1, 0.5, 0.5}};
    std::uint32_t face[3];
    int brightness[3];
    for (int k = 0; k < 3; ++k) {
      const auto [r, col] = PixelOf(display, centres[k][0], centres[k][1], centres[k][2]);
      face[k] = PictureAt(r, col);
      brightness[k] = int(face[k] >> 16) + int((face[k] >> 8) & 0xFF) + int(face[k] & 0xFF);
    }
    ReleaseLightRecords(display);
    if (c.colour == black && !c.blackAsWhite) {
      for (std::uint32_t p : face) EXPECT_EQ(p, 0u);
      continue;
    }
    EXPECT_GT(brightness[0], brightness[1]) << std::hex << face[0] << " " << face[1];
    EXPECT_GT(brightness[0], brightness[2]) << std::hex << face[0] << " " << face[2];
    EXPECT_NE(face[1], face[2]) << "three face colours";
    for (std::uint32_t p : face) {
      if (c.colour == black) {
        EXPECT_EQ(p >> 16, p & 0xFF) << std::hex << p << " grey";
        EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF) << std::hex << p << " grey";
      } else {
        EXPECT_EQ(p & 0xFFFF, 0u) << std::hex << p << " red";
      }
      EXPECT_GT(p >> 16, 0x20u) << std::hex << p << " lit";
    }
  }
  SetShowBlackAsWhite(saved);
}

// An open box (not a closed solid: its faces are lit from both sides) ahead
// of the eye in perspective, the sun above, to the right and beyond it: the
// face towards the eye lies in the shadow of the faces the sun lights. Its
// pixels show the ambient light, with only a soft edge where the shadow
// filter reaches across the faces' shared edges; no row or column of bright
// specks where the filter answered a little below nothing.
TEST_F(LightingTest, AFaceInTheSunsShadowFadesFromItsEdgesWithoutSpecks) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  display.perspective = 1;
  SetViewPoint(display, -90, 0);  // along +x
  const double eye[3] = {0, 0, 0};
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  SetSunAngles(display, 30, 70);
  display.naturalLight = 1;
  display.artificialLights = 0;
  display.ambientLight = 64;
  // The near face, at distance 3 and 2 across, fills rows and columns
  // -279..279.
  display.lens = 837;
  AddBox(d, 3, -1, -1, 2, {0xCCCC, 0x3333, 0x1999}, false);
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-300, -300, 300, 300}), 0);
  SavePng("renderer_open_box_sun_behind.png");
  ReleaseLightRecords(display);
  auto red = [](int r, int c) { return int(PictureAt(r, c) >> 16); };
  // The ambient light alone: 0xCC x 64 / 256.
  EXPECT_EQ(PictureAt(0, 0), 0x330C06u);
  // From the top edge down and from the right edge leftwards the light only
  // fades (the filter's cells along the edge vary it a little).
  int rises = 0;
  for (int c = -260; c <= 260; c += 2)
    for (int r = -278; r <= -240; ++r)
      if (red(r, c) > red(r - 1, c) + 32) ++rises;
  for (int r = -260; r <= 260; r += 2)
    for (int c = 278; c >= 240; --c)
      if (red(r, c) > red(r, c + 1) + 32) ++rises;
  EXPECT_EQ(rises, 0);
  for (int r = -240; r <= 240; r += 3)
    for (int c = -240; c <= 240; c += 3) ASSERT_EQ(PictureAt(r, c), 0x330C06u) << r << ", " << c;
}

}  // namespace

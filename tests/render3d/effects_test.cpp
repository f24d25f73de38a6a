// Mirrors and see-through materials: the floor as a mirror shows the box
// beneath itself by its reflection value, a half-transparent pane filters
// the box behind it and adds its own colour, the progress names each pass
// as it runs (and counts the mirror steps of a tile without mirrors), and a
// parked raster that comes back with another size is an error.
#include <gtest/gtest.h>

#include <set>

#include "render3d/renderer/effects.h"
#include "render3d/renderer/lights.h"
#include "tests/core/recording_progress_host.h"
#include "tests/render3d/renderer_fixture.h"

namespace {

using namespace renderer_test;

class EffectsTest : public RendererTest {
 protected:
  // Renders the document's scene once with the given polygons changed by
  // `tweak` (the material values a material would give them).
  template <typename Tweak>
  void Render(TShow3D& d, Tweak tweak) {
    ASSERT_TRUE(LoadRenderTextures(d.objectList, d.materials));
    tb::Rect R{-80, -100, 80, 100};
    double scale = gShow3DInverseScale;
    RenderSceneOut scene;
    BuildRenderScene(d, R, scene, scale);
    RenderPolygon* p = PolygonsOf(scene.polygons);
    MakeRenderRecords(p, scene.count);
    shadingDisplay_ = &d;
    tweak(p, scene.count);
    // See-through polygons after the opaque ones, as the scene orders them.
    std::stable_partition(p, p + scene.count,
                          [](const RenderPolygon& r) { return r.transparency == 0; });
    d.reflectivePolygonCount = d.transparentPolygonCount = 0;
    for (std::int32_t i = 0; i < scene.count; ++i) {
      d.reflectivePolygonCount += p[i].reflection > 1;
      d.transparentPolygonCount += p[i].transparency > 1 && p[i].transparency < 254;
    }
    // The lights' rasters, as the shaded render makes them before the tiles.
    if (d.lightCount > 0 && !d.lightsPrepared) {
      ASSERT_TRUE(RenderShadowRasters(d, scene.count, p));
    }
    LockRenderTextures();
    d.textureFrames = scene.frames;
    if (onTiles_) onTiles_();
    ASSERT_EQ(
        RenderShow3DShaded(d, R, p, scene.count, {1, 1}, scale, scene.passKind, false, nullptr), 0);
    UnlockRenderTextures();
    ReleaseLightRecords(d);
    tb::DisposeHandle(scene.polygons);
    tb::DisposeHandle(scene.frames);
    d.textureFrames = tb::kNoHandle;
  }
  // A record as a pass sees it once its normal and shading are made; the
  // record itself is left for the passes to make them.
  RenderPolygon Shaded(const RenderPolygon& p) const {
    RenderPolygon made = p;
    PolygonShading(*shadingDisplay_).Make(made);
    return made;
  }
  bool IsFloor(const RenderPolygon& p) const {
    return p.loopCount == 1 && Shaded(p).normal[2] != 0;
  }
  // The pane: an open face half a unit in front of the box of AddBox.
  static void AddPane(TMainDocument& d, tb::RGBColor colour) {
    TCreateComp3DElement b;
    b.Comp3DBegin(d.toolHandler, 4, 1);
    const double u = U();
    const MeshVertex v[4] = {{-0.25 * u, -0.5 * u, 0.25 * u, 0, 0},
                             {1.25 * u, -0.5 * u, 0.25 * u, 0, 0},
                             {1.25 * u, -0.5 * u, 0.75 * u, 0, 0},
                             {-0.25 * u, -0.5 * u, 0.75 * u, 0, 0}};
    b.Comp3DAddVertices(v, 4, false);
    const std::int32_t f[5] = {1, 2, 3, 4, 1};
    b.Comp3DAddFace(f, 5, 0, false);
    tb::Handle pane = b.Comp3DFinish(false, false);
    MeshFieldsOf(pane)->penColour = colour;
    d.Space(1)->AddElement(pane, false, true, false);
  }
  // A closed-solid face of the box whose normal points along +y (away
  // from a viewer in front): back-facing, never seen.
  bool IsBoxBack(const RenderPolygon& p) const {
    return p.loopCount != 1 && Shaded(p).normal[1] > 0.5;
  }
  const TShow3D* shadingDisplay_ = nullptr;
  std::function<void()> onTiles_;
};

// The run messages (string list 230) the progress display is asked for.
class MessageRecordingHost : public testing_core::RecordingProgressHost {
 public:
  std::string RunMessage(std::int16_t n) override {
    messages.push_back(n);
    return RecordingProgressHost::RunMessage(n);
  }
  std::vector<std::int16_t> messages;
};

TEST_F(EffectsTest, TheFloorMirrorsTheBoxByItsReflection) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  SetViewPoint(display, 180, -20);
  const double u = U();
  double eye[3];
  for (int k = 0; k < 3; ++k) eye[k] = 0.5 * u - 10 * u * display.viewDirection[k];
  display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
  AddFloor(d, {0x8000, 0x8000, 0x8000});
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  Render(display, [](RenderPolygon*, std::int32_t) {});
  // Just below the box's bottom edge: the floor, in front of the box.
  const int row = 26, column = 0;
  const std::uint32_t plain = PictureAt(row, column);
  ASSERT_EQ(plain & 0xFF, (plain >> 16) & 0xFF) << "grey floor";
  // There the floor mirrors the foot of the box's front face, whose colour
  // the plain picture shows in its middle.
  const std::uint32_t image = PictureAt(0, 0);
  ASSERT_EQ(image, 0xFF0000u);
  for (std::uint8_t reflection : {std::uint8_t(254), std::uint8_t(2)}) {
    SCOPED_TRACE(int(reflection));
    Render(display, [this, reflection](RenderPolygon* p, std::int32_t n) {
      for (std::int32_t i = 0; i < n; ++i)
        if (IsFloor(p[i])) p[i].reflection = reflection;
    });
    if (reflection == 254) SavePng("renderer_box_mirror.png");
    const std::uint32_t mirrored = PictureAt(row, column);
    // The image of the front face at reflection / 255 over the floor's grey.
    const double k = reflection / 255.0;
    for (int s = 0; s < 24; s += 8) {
      const double expected =
          std::trunc((1 - k) * ((plain >> s) & 0xFF) + k * ((image >> s) & 0xFF));
      EXPECT_NEAR(double((mirrored >> s) & 0xFF), expected, 1.0) << "channel at bit " << s;
    }
  }
}

TEST_F(EffectsTest, AHalfPaneFiltersTheBoxAndAddsItsColour) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0x8000, 0});
  AddPane(d, {0x2000, 0x4000, 0x6000});
  // Transparency 255: the pane is not drawn at all.
  Render(display, [](RenderPolygon* p, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
      if (p[i].loopCount == 1) p[i].transparency = 255;
  });
  const std::uint32_t box = PictureAt(0, 0);  // the box's front, where the pane will be
  ASSERT_EQ(box, 0xFF8000u);
  std::uint32_t paneFull = 0, paneShaded = 0;
  Render(display, [&](RenderPolygon* p, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
      if (p[i].loopCount == 1) {
        p[i].transparency = 128;
        paneFull = p[i].fullColour;
        paneShaded = Shaded(p[i]).shadedColour;
      }
  });
  SavePng("renderer_box_pane.png");
  const std::uint32_t seen = PictureAt(0, 0);
  const double a = 128 / 255.0;
  for (int s = 0; s < 24; s += 8) {
    const double filter = (paneFull >> s) & 0xFF;
    const double m = 0.5 * filter + (a - 0.5) * 2 * (255 - 0.5 * filter);
    const double behind = std::trunc(m / 255 * ((box >> s) & 0xFF));
    // Render type 1: the pane's own colour is added without weighting.
    const double expected = std::min(255.0, behind + ((paneShaded >> s) & 0xFF));
    EXPECT_EQ(double((seen >> s) & 0xFF), expected) << "channel at bit " << s;
  }
  // Above the pane the box is unchanged.
  EXPECT_EQ(PictureAt(-15, 0), box);
}

TEST_F(EffectsTest, TheProgressNamesEachShadingPassAndCountsSkippedMirrorSteps) {
  // Colouring (6), lighting (8), finding the mirrors (19), rendering them
  // (16), lighting them (18), colouring them (17), filtering through the
  // see-through polygons (15), lighting (21) and colouring (20) them.
  const std::set<std::int16_t> shading{6, 8, 15, 16, 17, 18, 19, 20, 21};
  enum Scene { kFloorMirror, kHiddenMirror, kPane };
  struct Case {
    const char* name;
    Scene scene;
    bool sun;
    std::vector<std::int16_t> expected;
  };
  const Case cases[] = {
      {"mirror, no lights", kFloorMirror, false, {6, 19, 16, 17}},
      {"mirror, the sun", kFloorMirror, true, {8, 6, 19, 16, 18, 17}},
      {"no mirror seen, no lights", kHiddenMirror, false, {6, 19, 16, 17}},
      {"no mirror seen, the sun", kHiddenMirror, true, {8, 6, 19, 16, 18, 17}},
      {"see-through, no lights", kPane, false, {6, 15, 20}},
      {"see-through, the sun", kPane, true, {8, 6, 15, 21, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& d = NewDocument();
    TShow3D& display = *d.show3D;
    LookFromFront(display);
    display.naturalLight = c.sun ? 1 : 0;
    display.artificialLights = 0;
    display.ambientLight = 64;
    const double u = U();
    if (c.scene == kFloorMirror) {
      SetViewPoint(display, 180, -20);
      double eye[3];
      for (int k = 0; k < 3; ++k) eye[k] = 0.5 * u - 10 * u * display.viewDirection[k];
      display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
      AddFloor(d, {0x8000, 0x8000, 0x8000});
    }
    AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
    if (c.scene == kPane) AddPane(d, {0x2000, 0x4000, 0x6000});
    MessageRecordingHost host;
    ProgressHost* previous = nullptr;
    // Only the tile's passes are recorded (not the lights' rasters).
    onTiles_ = [&] { previous = SetProgressHost(&host); };
    Render(display, [&](RenderPolygon* p, std::int32_t n) {
      for (std::int32_t i = 0; i < n; ++i) {
        if (c.scene == kFloorMirror && IsFloor(p[i])) p[i].reflection = 254;
        if (c.scene == kHiddenMirror && IsBoxBack(p[i])) p[i].reflection = 254;
        if (c.scene == kPane && p[i].loopCount == 1) p[i].transparency = 128;
      }
    });
    ProgressEnd(true);
    SetProgressHost(previous);
    onTiles_ = nullptr;
    std::vector<std::int16_t> seen;
    for (const std::int16_t m : host.messages)
      if (shading.count(m)) seen.push_back(m);
    EXPECT_EQ(seen, c.expected);
  }
}

TEST_F(EffectsTest, AParkedRasterOfAnotherSizeIsAnError) {
  ReflectionTempFile file;
  ASSERT_EQ(file.Error(), 0);
  std::vector<std::uint32_t> a(6 * 4, 7), b(6 * 4, 0);
  std::vector<std::uint32_t*> rowsA, rowsB;
  for (int r = 0; r < 4; ++r)
    rowsA.push_back(&a[std::size_t(r * 6)]), rowsB.push_back(&b[std::size_t(r * 6)]);
  ASSERT_EQ(file.Save(rowsA, 6, 4), 0);
  ASSERT_EQ(file.Save(rowsA, 5, 3), 0);
  EXPECT_EQ(file.Load(rowsB, 6, 3, true), kRasterSizeMismatch);
  EXPECT_EQ(b[0], 0u) << "nothing read";
  EXPECT_EQ(file.Load(rowsB, 5, 3, false), 0) << "the next record still reads";
  EXPECT_EQ(b[0], 7u);
}

}  // namespace

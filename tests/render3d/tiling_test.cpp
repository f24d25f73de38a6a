// Tiled and stereo rendering: the same picture from one tile and from a
// grid of tiles, anti-aliasing 1, 2 and 4, and a red and blue stereo pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "document/document_parts.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/windows/window_manager.h"
#include "render3d/renderer/lights.h"
#include "tests/render3d/renderer_fixture.h"

namespace {

using namespace renderer_test;

std::vector<std::uint32_t> PicturePixels() {
  tb::PixMapHandle pm = tb::GetGWorldPixMap(LastShadedPicture());
  const tb::Rect b = tb::GetPixBounds(pm);
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  std::vector<std::uint32_t> out;
  for (int r = 0; r < b.bottom - b.top; ++r)
    for (int c = 0; c < b.right - b.left; ++c)
      out.push_back(reinterpret_cast<std::uint32_t*>(base + r * tb::GetPixRowBytes(pm))[c] &
                    0xFFFFFF);
  return out;
}

class TilingTest : public RendererTest {
 protected:
  void SetUpScene(TMainDocument& d, bool sun) {
    TShow3D& display = *d.show3D;
    LookFromFront(display);
    SetViewPoint(display, 150, -35);
    const double u = U();
    double eye[3];
    for (int k = 0; k < 3; ++k) eye[k] = 0.5 * u - 10 * u * display.viewDirection[k];
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    const double sunDir[3] = {-0.48, -0.64, 0.6};
    std::copy(sunDir, sunDir + 3, display.sunDirection);
    display.naturalLight = sun ? 1 : 0;
    AddFloor(d, {0x8000, 0x8000, 0x8000});
    AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  }
  // Renders `rect` (points) with the given grid; the averaged pixels.
  std::vector<std::uint32_t> Render(TShow3D& d, const tb::Rect& rect, TileGrid grid,
                                    double exposure, bool drawLive = false,
                                    std::int16_t expected = 0) {
    EXPECT_TRUE(LoadRenderTextures(d.objectList, d.materials));
    tb::Rect R = rect;
    double scale = gShow3DInverseScale;
    RenderSceneOut scene;
    BuildRenderScene(d, R, scene, scale);
    EXPECT_TRUE(scene.polygons);
    if (scene.passKind == 2) RenderShadowRasters(d, scene.count, PolygonsOf(scene.polygons));
    LockRenderTextures();
    d.exposureFactor = exposure;
    d.textureFrames = scene.frames;
    EXPECT_EQ(RenderShow3DShaded(d, R, PolygonsOf(scene.polygons), scene.count, grid, scale,
                                 scene.passKind, drawLive, nullptr),
              expected);
    UnlockRenderTextures();
    tb::DisposeHandle(scene.polygons);
    tb::DisposeHandle(scene.frames);
    d.textureFrames = tb::kNoHandle;
    ReleaseLightRecords(d);
    return PicturePixels();
  }
};

TEST_F(TilingTest, AGridOfTilesGivesTheSamePicture) {
  for (bool sun : {false, true}) {
    SCOPED_TRACE(sun ? "with the sun" : "without lights");
    TMainDocument& d = NewDocument();
    SetUpScene(d, sun);
    TShow3D& display = *d.show3D;
    for (std::int16_t aa : {1, 2, 4}) {
      SCOPED_TRACE(aa);
      display.antiAliasing = aa;
      const tb::Rect rect{-80, -100, 80, 100};
      // The same exposure for both, as the preview fixes it for the tiles.
      const auto whole = Render(display, rect, {1, 1}, sun ? 3000.0 : 0.0);
      const auto tiled = Render(display, rect, {4, 4}, sun ? 3000.0 : 0.0);
      ASSERT_EQ(whole.size(), tiled.size());
      std::size_t differ = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) differ += whole[i] != tiled[i];
      EXPECT_LE(double(differ), 0.001 * double(whole.size())) << differ << " pixels differ";
    }
  }
}

// The port's pixel at picture point (row, column); the fixture's port
// spans -100 to 100 both ways.
std::uint32_t PortPixel(tb::GWorldPtr port, int row, int column) {
  tb::PixMapHandle pm = tb::GetGWorldPixMap(port);
  const tb::Rect b = tb::GetPixBounds(pm);
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  return reinterpret_cast<std::uint32_t*>(base +
                                          (row - b.top) * tb::GetPixRowBytes(pm))[column - b.left] &
         0xFFFFFF;
}

void PaintPort(tb::GWorldPtr port, std::uint16_t grey) {
  tb::CGrafPtr saved = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&saved, &device);
  tb::SetGWorld(port, nullptr);
  const tb::RGBColor colour{grey, grey, grey};
  tb::RGBForeColor(&colour);
  tb::Rect all = tb::GetPixBounds(tb::GetGWorldPixMap(port));
  tb::PaintRect(&all);
  tb::ForeColor(tb::blackColor);
  tb::SetGWorld(saved, device);
}

// Drawing live, every tile shows in the port the render started in as soon
// as it is finished: the whole picture after a full render (at its size in
// points whatever the anti-aliasing), and only the first tile when Escape
// comes down as soon as that tile is on screen.
TEST_F(TilingTest, FinishedTilesAreDrawnLive) {
  TMainDocument& d = NewDocument();
  SetUpScene(d, false);
  TShow3D& display = *d.show3D;
  const tb::Rect rect{-80, -100, 80, 100};
  constexpr std::uint32_t kUntouched = 0x101010;
  for (std::int16_t aa : {1, 2}) {
    SCOPED_TRACE(aa);
    display.antiAliasing = aa;
    PaintPort(world_, 0x1010);
    const auto picture = Render(display, rect, {2, 2}, 0, true);
    std::size_t i = 0, differ = 0;
    for (int row = rect.top; row < rect.bottom; ++row)
      for (int c = rect.left; c < rect.right; ++c)
        differ += PortPixel(world_, row, c) != picture[i++];
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(PortPixel(world_, -90, 0), kUntouched) << "nothing drawn outside the picture";
  }
  // Without live drawing the port is left alone.
  display.antiAliasing = 1;
  PaintPort(world_, 0x1010);
  Render(display, rect, {2, 2}, 0, false);
  EXPECT_EQ(PortPixel(world_, 0, 0), kUntouched);

  // Escape comes down once the first tile (rows -80 to 0, columns -100 to
  // 0) is on screen.
  static tb::GWorldPtr port = nullptr;
  port = world_;
  static std::uint32_t ticks = 0;
  const TickSource previousTicks = SetTickSource([] { return ticks += 100; });
  const KeyDownSource previousKey =
      SetEscapeKeySource([] { return PortPixel(port, -1, -1) != kUntouched; });
  NoteEventFetched();
  PaintPort(world_, 0x1010);
  Render(display, rect, {2, 2}, 0, true, -128);
  SetEscapeKeySource(previousKey);
  SetTickSource(previousTicks);
  NoteEventFetched();
  std::size_t firstTile = 0, elsewhere = 0;
  for (int row = rect.top; row < rect.bottom; ++row)
    for (int c = rect.left; c < rect.right; ++c) {
      const bool drawn = PortPixel(world_, row, c) != kUntouched;
      if (row < 0 && c < 0) {
        firstTile += drawn;
      } else {
        elsewhere += drawn;
      }
    }
  EXPECT_EQ(firstTile, 80u * 100u);
  EXPECT_EQ(elsewhere, 0u);
}

// Drawn live into a window, each tile shows on the screen as soon as it is
// drawn, while the render still runs outside the event loop: between the
// tiles the host's screen holds the finished tiles and not the others.
TEST_F(TilingTest, FinishedTilesShowOnTheScreenAtOnce) {
  TMainDocument& d = NewDocument();
  SetUpScene(d, false);
  TShow3D& display = *d.show3D;
  display.antiAliasing = 1;
  auto* host = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
  tb::InitWindows();
  const tb::Rect bounds{40, 50, 260, 350};
  tb::WindowPtr window =
      tb::NewCWindow(nullptr, &bounds, "Rendering", true, 2, tb::kInFront, false, 0);
  tb::ScopeExit takeDown([&] {
    tb::SetGWorld(world_, nullptr);
    tb::DisposeWindow(window);
    tb::ShutDownWindows();
    host::Uninstall();
  });
  // The picture's points are the window's, centred in it.
  tb::SetPort(tb::GetWindowPort(window));
  tb::SetOrigin(-150, -110);
  const tb::Rect all{-110, -150, 110, 150};
  const tb::RGBColor dark{0x1010, 0x1010, 0x1010};
  tb::RGBForeColor(&dark);
  tb::PaintRect(&all);
  tb::ForeColor(tb::blackColor);
  tb::PresentScreen();
  // The host's pixel under a picture point.
  static host::HeadlessHost* shown = nullptr;
  static tb::Point corner{};
  shown = host;
  corner = tb::Point{0, 0};
  tb::LocalToGlobal(&corner);
  constexpr std::uint32_t kUntouched = 0x101010;
  auto onScreen = [](int row, int column) {
    const host::FrameBuffer& fb = shown->Screen();
    return fb.data()[(corner.v + row) * fb.width() + corner.h + column] & 0xFFFFFF;
  };
  ASSERT_EQ(onScreen(-40, -50), kUntouched);
  // The polls between the tiles note which of the four tiles show: the
  // first (top left) and the last (bottom right).
  struct Seen {
    bool first, last;
  };
  static std::vector<Seen> seen;
  static std::uint32_t (*probe)(int, int) = nullptr;
  seen.clear();
  probe = +onScreen;
  static std::uint32_t ticks = 0;
  const TickSource previousTicks = SetTickSource([] { return ticks += 100; });
  const KeyDownSource previousKey = SetEscapeKeySource([] {
    seen.push_back({probe(-40, -50) != kUntouched, probe(40, 50) != kUntouched});
    return false;
  });
  NoteEventFetched();
  Render(display, tb::Rect{-80, -100, 80, 100}, {2, 2}, 0, true);
  SetEscapeKeySource(previousKey);
  SetTickSource(previousTicks);
  NoteEventFetched();
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(seen.front().first) << "nothing shows before the first tile";
  const bool firstAlone =
      std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.first && !s.last; });
  EXPECT_TRUE(firstAlone) << "the first tile shows while the last is still to come";
  EXPECT_NE(onScreen(40, 50), kUntouched) << "the last tile shows when the render ends";
}

TEST_F(TilingTest, StereoGivesARedAndBlueAnaglyph) {
  TMainDocument& d = NewDocument();
  SetUpScene(d, false);
  TShow3D& display = *d.show3D;
  // Command 8300 turns the pair on (and off again).
  const Show3DBinding* binding = GetShow3DBinding();
  ASSERT_TRUE(binding && binding->toggleStereo);
  binding->toggleStereo(display);
  EXPECT_EQ(display.stereo, 1);
  int before = 0;
  auto spoolFiles = [] {
    tb::FSSpec probe;
    tb::NewUniqueTempFile("probe", &probe);
    std::filesystem::path path;
    tb::FSpGetFullPath(probe, &path);
    tb::FSpDelete(probe);
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
      n += e.path().filename().string().rfind("VRELTempBuff", 0) == 0;
    return n;
  };
  before = spoolFiles();
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-80, -100, 80, 100}), 0);
  SavePng("renderer_box_stereo.png");
  EXPECT_EQ(spoolFiles(), before) << "both eye files are deleted";
  ASSERT_TRUE(display.renderedPicture);
  bool red = false, blue = false, both = false;
  for (std::uint32_t p : PicturePixels()) {
    EXPECT_EQ(p & 0x00FF00, 0u) << "no green in an anaglyph";
    if ((p >> 16) != (p & 0xFF)) (p >> 16) > (p & 0xFF) ? red = true : blue = true;
    if (p == 0xFF00FF) both = true;  // white background in both eyes
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(both);
}

}  // namespace

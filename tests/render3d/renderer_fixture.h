// The fixture of the renderer tests: a document whose display looks at a
// red box on a grey floor, raster rows made by hand, and the picture of the
// last shaded rendering.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "model3d/comp3d_builder.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "render3d/renderer/colour_pass.h"
#include "render3d/renderer/raster_arrays.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/scan_fill.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"
#include "tests/tools/tools_test_support.h"

namespace renderer_test {

// Tests here count the renderer's spool files in the temporary folder; when
// test processes run side by side they would see each other's files. Each
// process therefore takes a temporary folder of its own before anything asks
// for one, and removes it at exit.
struct PrivateTempFolder {
  PrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/orbtest-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      folder = pattern;
      setenv("TMPDIR", folder.c_str(), 1);
    }
  }
  ~PrivateTempFolder() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
};
inline const PrivateTempFolder gPrivateTempFolder;

constexpr std::uint32_t kRed = 0xFF0000;

// A screen polygon closed by repeating its first entry.
inline std::vector<ScreenVertex> Closed(std::vector<ScreenVertex> v) {
  v.push_back(v.front());
  return v;
}

// Raster rows of a small tile made by hand for the span tests.
struct SmallRasters {
  explicit SmallRasters(int h, int w) : height(h + 4), width(w + 4) {
    pixels.assign(std::size_t(height * width), 0);
    depths.assign(std::size_t(height * width), kNothingDrawnDepth);
    for (int r = 0; r < height; ++r) {
      pixelRows.push_back(&pixels[std::size_t(r * width)]);
      depthRows.push_back(&depths[std::size_t(r * width)]);
    }
  }
  std::uint32_t& P(int r, int c) { return pixels[std::size_t(r * width + c)]; }
  float& Z(int r, int c) { return depths[std::size_t(r * width + c)]; }
  int height, width;
  std::vector<std::uint32_t> pixels;
  std::vector<float> depths;
  std::vector<std::uint32_t*> pixelRows;
  std::vector<float*> depthRows;
};

class RendererTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    previousMemory_ = SetRenderMemoryProbe([] { return RenderMemoryFigures{4.0e9, 4.0e9}; });
    previousVolume_ = SetTempVolumeProbe([] { return TempVolumeFigures{4096, 1.0e7}; });
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{-100, -100, 100, 100};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, tb::CTabHandle{}, nullptr, 0), 0);
    tb::SetGWorld(world_, nullptr);
    std::fill(CrossingCounts(), CrossingCounts() + kCrossingRows, std::int16_t(0));
  }
  void TearDown() override {
    FreeRenderTextures();
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    SetRenderMemoryProbe(previousMemory_);
    SetTempVolumeProbe(previousVolume_);
    SetAlertPresenter(previousAlerts_);
    ToolsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }

  // Lengths are given in units of 40 pixels of the display's scale.
  static double U() {
    UpdateShow3DInverseScale(*gCurrentShow3DForTests);
    return 40 / gShow3DInverseScale;
  }
  static inline TShow3D* gCurrentShow3DForTests = nullptr;

  // A box of `size` units standing on the origin, coloured.
  static tb::Handle AddBox(TMainDocument& d, double x, double y, double z, double size,
                           tb::RGBColor colour, bool solid = true) {
    TCreateComp3DElement b;
    b.Comp3DBegin(d.toolHandler, 8, 6);
    std::vector<MeshVertex> v;
    const double u = U();
    for (int k = 0; k < 8; ++k)
      v.push_back({(x + (k & 1) * size) * u, (y + ((k >> 1) & 1) * size) * u,
                   (z + ((k >> 2) & 1) * size) * u, 0, 0});
    b.Comp3DAddVertices(v.data(), 8, false);
    const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                      {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
    for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
    tb::Handle h = b.Comp3DFinish(false, false);
    EXPECT_TRUE(h);
    ElementHeader(h)->closedSolid = solid ? 1 : 0;
    MeshFieldsOf(h)->penColour = colour;
    d.Space(1)->AddElement(h, false, true, false);
    return h;
  }

  // The floor: one square face from (-2,-2,0) to (3,3,0).
  static tb::Handle AddFloor(TMainDocument& d, tb::RGBColor colour) {
    TCreateComp3DElement b;
    b.Comp3DBegin(d.toolHandler, 4, 1);
    const double u = U();
    const MeshVertex v[4] = {{-2 * u, -2 * u, 0, 0, 0},
                             {3 * u, -2 * u, 0, 0, 0},
                             {3 * u, 3 * u, 0, 0, 0},
                             {-2 * u, 3 * u, 0, 0, 0}};
    b.Comp3DAddVertices(v, 4, false);
    const std::int32_t f[5] = {1, 2, 3, 4, 1};
    b.Comp3DAddFace(f, 5, 0, false);
    tb::Handle h = b.Comp3DFinish(false, false);
    MeshFieldsOf(h)->penColour = colour;
    d.Space(1)->AddElement(h, false, true, false);
    return h;
  }

  // Parallel view from the front (looking along +y), 40 pixels per unit.
  static void LookFromFront(TShow3D& display) {
    gCurrentShow3DForTests = &display;
    SetViewPoint(display, 180, 0);
    display.perspective = 0;
    display.pictureScale = 1;
    UpdateShow3DInverseScale(display);
    const double u = U();
    const double eye[3] = {0.5 * u, -10 * u, 0.5 * u};
    display.SetEyePoint(&eye[1], &eye[0], &eye[2]);
    const double sun[3] = {0, -1, 0};
    std::copy(sun, sun + 3, display.sunDirection);
  }

  static std::uint32_t PictureAt(int row, int column) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(LastShadedPicture());
    const tb::Rect b = tb::GetPixBounds(pm);
    EXPECT_TRUE(row >= b.top && row < b.bottom && column >= b.left && column < b.right)
        << row << ", " << column;
    if (!(row >= b.top && row < b.bottom && column >= b.left && column < b.right)) return 0xDEAD;
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    return reinterpret_cast<std::uint32_t*>(base + (row - b.top) *
                                                       tb::GetPixRowBytes(pm))[column - b.left] &
           0xFFFFFF;
  }

  static void SavePng(const std::string& name) {
    tb::WritePixMapPNG(tb::GetGWorldPixMap(LastShadedPicture()),
                       std::string(ORB_BUILD_DIR "/") + name);
  }

  const Show3DBinding* previousBinding_ = nullptr;
  AlertPresenter previousAlerts_;
  RenderMemoryProbe previousMemory_ = nullptr;
  TempVolumeProbe previousVolume_ = nullptr;
  std::vector<std::string> alerts_;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

}  // namespace renderer_test

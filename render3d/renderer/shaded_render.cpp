#include "render3d/renderer/shaded_render.h"

#include <algorithm>
#include <cmath>

#include "core/user_abort.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "render3d/renderer/lights.h"
#include "render3d/renderer/raster_arrays.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/show3d.h"

namespace {

tb::GWorldPtr gLastPicture = nullptr;

tb::Handle FreeSceneBlocks(tb::Handle h) {
  if (h) tb::DisposeHandle(h);
  return tb::kNoHandle;
}

std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Averages the aa x aa blocks of picture rows [y0, y1) and columns
// [x0, x1) (picture pixels) from a tile's rasters into the picture world.
void AverageInto(const RasterArrays& tile, const tb::Rect& grown, std::int32_t aa,
                 tb::GWorldPtr picture, std::int32_t y0, std::int32_t y1, std::int32_t x0,
                 std::int32_t x1) {
  tb::PixMapHandle pm = tb::GetGWorldPixMap(picture);
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  const std::int32_t rowBytes = tb::GetPixRowBytes(pm) & 0x7FFF;
  const tb::Rect b = tb::GetPixBounds(pm);
  const std::int32_t rasterRows = std::int32_t(tile.pixelRows.size());
  const std::int32_t rasterColumns = grown.right - grown.left + 4;
  for (std::int32_t y = std::max<std::int32_t>(y0, b.top); y < std::min<std::int32_t>(y1, b.bottom);
       ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(base + std::int64_t(y - b.top) * rowBytes);
    for (std::int32_t x = std::max<std::int32_t>(x0, b.left);
         x < std::min<std::int32_t>(x1, b.right); ++x) {
      std::uint32_t sum[3] = {0, 0, 0}, n = 0;
      for (std::int32_t dy = 0; dy < aa; ++dy)
        for (std::int32_t dx = 0; dx < aa; ++dx) {
          const std::int32_t r = y * aa + dy - grown.top, c = x * aa + dx - grown.left;
          if (r < 0 || c < 0 || r >= rasterRows || c >= rasterColumns) continue;
          const std::uint32_t p = tile.pixelRows[std::size_t(r)][c];
          sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
          ++n;
        }
      if (n) out[x - b.left] = ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n);
    }
  }
}

}  // namespace

tb::GWorldPtr LastShadedPicture() { return gLastPicture; }

std::int16_t RenderShow3DShadedPicture(TShow3D& d, const tb::Rect& rect) {
  d.renderMode = 3;
  d.windowRect = rect;
  d.renderedPicture =
      d.renderedPicture ? (tb::DisposeHandle(d.renderedPicture), tb::kNoHandle) : tb::kNoHandle;
  UpdateShow3DInverseScale(d);
  if (!LoadRenderTextures(d.objectList, d.materials)) {
    d.renderMode = 1;
    return -108;
  }
  double scale = gShow3DInverseScale;
  tb::Rect R = rect;
  RenderSceneOut scene;
  BuildRenderScene(d, R, scene, scale);
  if (scene.tileRows == 0 || scene.tileColumns == 0) {
    d.renderMode = 1;
    return UserAbortRequested() ? -128 : -108;
  }
  if (d.textureFrames) tb::DisposeHandle(d.textureFrames);
  d.textureFrames = scene.frames;
  if (scene.passKind == 2) {
    try {
      RenderShadowRasters(d, scene.count, PolygonsOf(scene.polygons));
    } catch (...) {
      tb::DisposeHandle(scene.polygons);
      d.textureFrames = FreeSceneBlocks(d.textureFrames);
      d.renderMode = 1;
      throw;
    }
    if (UserAbortRequested()) {
      tb::DisposeHandle(scene.polygons);
      d.textureFrames = FreeSceneBlocks(d.textureFrames);
      d.renderMode = 1;
      return -128;
    }
  }
  PrepareRenderTextures(d.materials);
  LockRenderTextures();
  const std::int32_t aa = std::max(int(d.antiAliasing), 1);
  const tb::Rect frame{std::int16_t(FloorDiv(R.top, aa)), std::int16_t(FloorDiv(R.left, aa)),
                       std::int16_t(FloorDiv(R.bottom, aa)), std::int16_t(FloorDiv(R.right, aa))};
  if (gLastPicture) tb::DisposeGWorld(gLastPicture);
  gLastPicture = nullptr;
  std::int16_t result = tb::NewGWorld(&gLastPicture, 32, &frame, tb::CTabHandle{}, nullptr, 0);
  const std::int32_t H = R.bottom - R.top, W = R.right - R.left;
  const std::int32_t h = H / scene.tileRows, w = W / scene.tileColumns;
  const std::int16_t renderType = scene.passKind;
  for (std::int32_t i = 0; result == 0 && i < scene.tileRows; ++i)
    for (std::int32_t j = 0; result == 0 && j < scene.tileColumns; ++j) {
      if (UserAbortRequested()) {
        result = -128;
        break;
      }
      const std::int32_t top = R.top + i * h, left = R.left + j * w;
      const tb::Rect grown{std::int16_t(top - 2), std::int16_t(left - 2),
                           std::int16_t(top + h + aa + 2), std::int16_t(left + w + aa + 2)};
      RasterArrays rasters;
      RenderDriverArgs args;
      args.tile = args.picture = grown;
      args.scale = scale;
      args.polygonCount = scene.count;
      args.polygons = PolygonsOf(scene.polygons);
      args.renderType = renderType;
      args.nearDepth = d.nearDepth;
      args.farDepth = d.farDepth;
      args.useClipDistances = d.clipDepth != 0;
      try {
        result = RenderSceneToRasters(rasters, args, d);
      } catch (...) {
        UnlockRenderTextures();
        tb::DisposeHandle(scene.polygons);
        d.textureFrames = FreeSceneBlocks(d.textureFrames);
        d.renderMode = 1;
        throw;
      }
      if (result != 0) break;
      // Each picture pixel is taken from the tile that holds its block's
      // first render pixel; the last row and column of tiles run to the end.
      const std::int32_t y0 = FloorDiv(top, aa);
      const std::int32_t y1 = i + 1 == scene.tileRows ? frame.bottom : FloorDiv(top + h, aa);
      const std::int32_t x0 = FloorDiv(left, aa);
      const std::int32_t x1 = j + 1 == scene.tileColumns ? frame.right : FloorDiv(left + w, aa);
      AverageInto(rasters, grown, aa, gLastPicture, y0, y1, x0, x1);
    }
  UnlockRenderTextures();
  tb::DisposeHandle(scene.polygons);
  if (d.textureFrames) tb::DisposeHandle(d.textureFrames);
  d.textureFrames = tb::kNoHandle;
  if (result != 0) {
    d.renderMode = 1;
    return result;
  }
  // Stand-in until the tiles are spooled to a picture file: the picture is
  // recorded in memory from the averaged pixels.
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(gLastPicture, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(gLastPicture),
               tb::GetPortBitMapForCopyBits(gLastPicture), &frame, &frame, tb::srcCopy,
               tb::RgnHandle{});
  tb::ClosePicture();
  tb::SetGWorld(port, device);
  d.renderedPicture = picture;
  d.renderMode = picture ? 3 : 1;
  return 0;
}

/*
 * Adds mirror images and see-through polygons to a tile that is already coloured. Both passes
 * follow one path: the finished picture goes to a ReflectionTempFile, the pixel raster is zeroed
 * and scanned again so that it holds 1-based polygon indices, ShadeRasters turns those into
 * colours, and the picture is read back and combined with them. The mirror pass also changes
 * shared state on its way: the camera in the display, its single saved copy here, and the
 * shadowMark field of the polygons. Records must be loaded in the order they were saved, and each
 * mirrored camera must be restored before the next one is set.
 */
#include "render3d/renderer/effects.h"

#include <algorithm>
#include <cmath>

#include "core/progress.h"
#include "core/user_abort.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "render3d/renderer/lighting.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

// Holds one camera only, so a second MirrorCameraInPolygon before the restore would overwrite the
// original with a mirrored one.
struct SavedCamera {
  double u[3], v[3], d[3], eye[3];
  bool saved = false;
} gSavedCamera;

// Fills in what the scans of both passes share; the caller still sets renderType and whatever its
// pass needs beyond that. The row pointers are borrowed from the rasters, so they must stay in
// place while the parameters are in use.
ScanParams BaseParams(RasterArrays& r, const EffectArgs& a, TShow3D& d) {
  ScanParams p;
  p.tileTop = a.tile.top;
  p.tileLeft = a.tile.left;
  p.polygonCount = a.polygonCount;
  p.polygons = a.polygons;
  p.display = &d;
  p.scale = a.scale;
  // The clip is relative to the tile, in the order top, left, bottom, right: a tile with rows 100
  // to 356 gets 0 to 256.
  p.clip = {0, 0, double(a.tile.bottom - a.tile.top), double(a.tile.right - a.tile.left)};
  p.depthRows = r.depthRows.data();
  p.pixelRows = r.pixelRows.data();
  p.nearDepth = a.nearDepth;
  p.farDepth = a.farDepth;
  p.useClipDistances = a.useClipDistances;
  return p;
}

// Writes h + 1 rows of w + 1 cells, because row h and column w are worked too; the rasters need at
// least that margin.
void FillPixelsInclusive(RasterArrays& r, std::int32_t w, std::int32_t h, std::uint32_t v) {
  for (std::int32_t row = 0; row <= h; ++row)
    std::fill(r.pixelRows[std::size_t(row)], r.pixelRows[std::size_t(row)] + w + 1, v);
}

}  // namespace

// A failure leaves ref_ at 0, which Save, Load and the destructor all test, so callers can ask
// Error() once and return early without cleaning up.
ReflectionTempFile::ReflectionTempFile() {
  error_ = tb::NewUniqueTempFile("RefexTempBuff", &spec_);
  if (error_ == 0) error_ = tb::FSpOpenDF(spec_, 3, &ref_);
  if (error_ != 0) {
    if (ref_ == 0) (void)tb::FSpDelete(spec_);
    ref_ = 0;
  }
}

ReflectionTempFile::~ReflectionTempFile() {
  if (ref_ != 0) {
    (void)tb::FSClose(ref_);
    (void)tb::FSpDelete(spec_);
  }
}

template <typename Cell>
std::int16_t ReflectionTempFile::Save(const std::vector<Cell*>& rows, std::int32_t width,
                                      std::int32_t height) {
  // Without an open file the result is never 0, even if no error code was kept.
  if (ref_ == 0) return error_ ? error_ : std::int16_t(1);
  // The margin counts: a 256 by 256 tile is saved as 260 by 260 cells of 4 bytes, so the count is
  // 270400 and the record takes 270404 bytes.
  std::uint32_t bytes = std::uint32_t(width) * std::uint32_t(height) * sizeof(Cell);
  std::int32_t n = 4;
  std::int16_t err = tb::FSWrite(ref_, &n, &bytes);
  for (std::int32_t r = 0; err == 0 && r < height; ++r) {
    // The call takes the count by pointer and may change it, so it is set again for each row.
    n = width * std::int32_t(sizeof(Cell));
    err = tb::FSWrite(ref_, &n, rows[std::size_t(r)]);
  }
  return err;
}

template <typename Cell>
std::int16_t ReflectionTempFile::Load(const std::vector<Cell*>& rows, std::int32_t width,
                                      std::int32_t height, bool fromStart) {
  if (ref_ == 0) return error_ ? error_ : std::int16_t(1);
  // After the saves the file position is at the end, so the first load has to rewind; later loads
  // continue where the last one stopped.
  std::int16_t err = fromStart ? tb::SetFPos(ref_, tb::fsFromStart, 0) : std::int16_t(0);
  std::uint32_t bytes = 0;
  std::int32_t n = 4;
  if (err == 0) err = tb::FSRead(ref_, &n, &bytes);
  if (err != 0) return err;
  // Only the byte count is compared. Pixel and depth records of one tile are equally long, so
  // reading them in the wrong order would not be noticed here.
  if (bytes != std::uint32_t(width) * std::uint32_t(height) * sizeof(Cell)) {
    // Skip the record so that the next one can still be read.
    std::int32_t at = 0;
    (void)tb::GetFPos(ref_, &at);
    (void)tb::SetFPos(ref_, tb::fsFromStart, at + std::int32_t(bytes));
    return kRasterSizeMismatch;
  }
  for (std::int32_t r = 0; err == 0 && r < height; ++r) {
    n = width * std::int32_t(sizeof(Cell));
    err = tb::FSRead(ref_, &n, rows[std::size_t(r)]);
  }
  return err;
}

// The templates are defined in this file, so other files can link only against the cell types
// instantiated here; a new cell type needs its own pair.
template std::int16_t ReflectionTempFile::Save(const std::vector<std::uint32_t*>&, std::int32_t,
                                               std::int32_t);
template std::int16_t ReflectionTempFile::Save(const std::vector<float*>&, std::int32_t,
                                               std::int32_t);
template std::int16_t ReflectionTempFile::Load(const std::vector<std::uint32_t*>&, std::int32_t,
                                               std::int32_t, bool);
template std::int16_t ReflectionTempFile::Load(const std::vector<float*>&, std::int32_t,
                                               std::int32_t, bool);

// Computes v - 2(v·n)n in place, which is a true reflection only for a unit normal. With n = (0,
// 1, 0), the vector (1, -1, 0) gives k = 2 and becomes (1, 1, 0).
void ReflectVector(double v[3], const double n[3]) {
  const double k = -2 * (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]);
  for (int i = 0; i < 3; ++i) v[i] += k * n[i];
}

// Follows two 1-based links, each checked before use: loop 3 reads faces[2]; if its first is 9,
// indices[8] is read; if that holds 5, the result is vertices[4]. On false, out is left untouched.
bool PolygonFirstVertex(const RenderPolygon& p, double out[3]) {
  MeshLists mesh;
  if (!GetMeshLists(ElementOf(p), mesh) || p.loopIndex < 1 || p.loopIndex > mesh.faceCount)
    return false;
  const std::int16_t first = mesh.faces[p.loopIndex - 1].first;
  if (first < 1 || first > mesh.indexCount) return false;
  const std::int16_t v = mesh.indices[first - 1];
  if (v < 1 || v > mesh.vertexCount) return false;
  out[0] = mesh.vertices[v - 1].x, out[1] = mesh.vertices[v - 1].y, out[2] = mesh.vertices[v - 1].z;
  return true;
}

// The camera is saved before anything can return early, so RestoreMirroredCamera is valid after
// every call, even when index is 0 or the polygon yields no vertex and the camera stays as it was.
void MirrorCameraInPolygon(RenderPolygon* polygons, std::int32_t index, TShow3D& d) {
  std::copy(d.viewAxisU, d.viewAxisU + 3, gSavedCamera.u);
  std::copy(d.viewAxisV, d.viewAxisV + 3, gSavedCamera.v);
  std::copy(d.viewDirection, d.viewDirection + 3, gSavedCamera.d);
  std::copy(d.eyePoint, d.eyePoint + 3, gSavedCamera.eye);
  gSavedCamera.saved = true;
  if (index < 1) return;
  RenderPolygon& p = RenderRecords(polygons).At(index - 1);
  // The normal is copied only after Make has run on this record.
  PolygonShading(d).Make(p);
  const double n[3] = {p.normal[0], p.normal[1], p.normal[2]};
  double X[3];
  if (!PolygonFirstVertex(p, X)) return;
  ReflectVector(d.viewAxisU, n);
  ReflectVector(d.viewAxisV, n);
  ReflectVector(d.viewDirection, n);
  // The eye is a point, not a direction, so its distance is taken from a vertex in the plane. With
  // the plane z = 2, normal (0, 0, 1) and the eye at z = 5, k is -6 and the eye lands at z = -1.
  const double k = -2 * ((d.eyePoint[0] - X[0]) * n[0] + (d.eyePoint[1] - X[1]) * n[1] +
                         (d.eyePoint[2] - X[2]) * n[2]);
  for (int i = 0; i < 3; ++i) d.eyePoint[i] += k * n[i];
}

void RestoreMirroredCamera(TShow3D& d) {
  // Clearing the flag afterwards makes a second call do nothing, so an old camera can't come back
  // later.
  if (!gSavedCamera.saved) return;
  std::copy(gSavedCamera.u, gSavedCamera.u + 3, d.viewAxisU);
  std::copy(gSavedCamera.v, gSavedCamera.v + 3, d.viewAxisV);
  std::copy(gSavedCamera.d, gSavedCamera.d + 3, d.viewDirection);
  std::copy(gSavedCamera.eye, gSavedCamera.eye + 3, d.eyePoint);
  gSavedCamera.saved = false;
}

std::int16_t AddReflections(RasterArrays& r, const EffectArgs& a, TShow3D& d) {
  const std::int32_t w = a.tile.right - a.tile.left, h = a.tile.bottom - a.tile.top;
  const std::int32_t W = w + 4, H = h + 4;
  ReflectionTempFile file;
  std::int16_t result = file.Error();
  // Pixels first, depths second; the loads at the end rely on this order.
  if (result == 0) result = file.Save(r.pixelRows, W, H);
  if (result == 0) result = file.Save(r.depthRows, W, H);
  if (result != 0) return result;
  ProgressBegin(a.polygonCount, kFindingMirrorsMessage, 0);
  FillPixelsInclusive(r, w, h, 0);
  ScanParams p = BaseParams(r, a, d);
  p.renderType = 6;
  ScanConvertPolygons(p);
  ProgressEnd(false);
  // Mirrors numbered in the order their first pixel is met.
  MirrorSet mirrors;
  std::vector<std::uint32_t> mask(std::size_t(W) * std::size_t(H), 0);
  for (std::int32_t row = 0; row < H; ++row)
    mirrors.maskRows.push_back(&mask[std::size_t(row * W)]);
  // shadowMark is reused as the mirror's number in this tile, with 0 meaning not met yet, so old
  // values must go first.
  for (std::int32_t i = 0; i < a.polygonCount; ++i) a.polygons[i].shadowMark = 0;
  for (std::int32_t row = 0; row <= h; ++row)
    for (std::int32_t c = 0; c <= w; ++c) {
      std::uint32_t& v = r.pixelRows[std::size_t(row)][c];
      std::uint32_t& m = mirrors.maskRows[std::size_t(row)][c];
      m = 0;
      if (v >= 1 && std::int32_t(v) <= a.polygonCount) {
        RenderPolygon& poly = a.polygons[v - 1];
        // Values of 0 and 1 both count as no mirror.
        if (poly.reflection > 1) {
          if (poly.shadowMark == 0) {
            mirrors.polygons.push_back(std::int32_t(v));
            // The rectangle starts inside out, so the first pixel sets all four sides through min
            // and max. Polygons and rects stay parallel: mirror number m is at m - 1 in both.
            mirrors.rects.push_back({32767, 32767, -32767, -32767});
            poly.shadowMark = std::uint32_t(mirrors.polygons.size());
          }
          m = poly.shadowMark;
        }
      }
      // Cells outside the mirrors are emptied, so that only mirror images remain to be shaded.
      if (m == 0) v = 0;
    }
  const std::int32_t n = mirrors.Count();
  if (n > 0) {
    // Each mirror's pixels, grown by 1 and kept inside the tile.
    for (std::int32_t row = 0; row <= h; ++row)
      for (std::int32_t c = 0; c <= w; ++c)
        if (const std::uint32_t m = mirrors.maskRows[std::size_t(row)][c]) {
          tb::Rect& rr = mirrors.rects[m - 1];
          rr.top = std::int16_t(std::min<std::int32_t>(rr.top, row));
          rr.left = std::int16_t(std::min<std::int32_t>(rr.left, c));
          rr.bottom = std::int16_t(std::max<std::int32_t>(rr.bottom, row));
          rr.right = std::int16_t(std::max<std::int32_t>(rr.right, c));
        }
    for (tb::Rect& rr : mirrors.rects) {
      rr.top = std::int16_t(std::max(rr.top - 1, 0));
      rr.left = std::int16_t(std::max(rr.left - 1, 0));
      rr.bottom = std::int16_t(std::min<std::int32_t>(rr.bottom + 1, h));
      rr.right = std::int16_t(std::min<std::int32_t>(rr.right + 1, w));
    }
    // Every mirror scans all the polygons again, hence the product.
    ProgressBegin(n * a.polygonCount, kRenderingMirrorsMessage, 0);
    // The mirror surfaces' depths mask the rendering; the depth raster
    // starts empty for the images.
    std::vector<float> saved(std::size_t(W) * std::size_t(H));
    std::vector<float*> savedRows;
    for (std::int32_t row = 0; row < H; ++row) {
      savedRows.push_back(&saved[std::size_t(row * W)]);
      std::copy(r.depthRows[std::size_t(row)], r.depthRows[std::size_t(row)] + W, savedRows.back());
      std::fill(r.depthRows[std::size_t(row)], r.depthRows[std::size_t(row)] + W,
                kNothingDrawnDepth);
    }
    for (std::int32_t i = 0; i < n && !UserAbortRequested(); ++i) {
      const tb::Rect& rr = mirrors.rects[std::size_t(i)];
      // The mirror's own pixels start empty for its image.
      for (std::int32_t row = rr.top; row <= rr.bottom; ++row)
        for (std::int32_t c = rr.left; c <= rr.right; ++c)
          if (mirrors.maskRows[std::size_t(row)][c] == std::uint32_t(i + 1)) {
            r.pixelRows[std::size_t(row)][c] = 0;
            r.depthRows[std::size_t(row)][c] = kNothingDrawnDepth;
          }
      MirrorCameraInPolygon(a.polygons, mirrors.polygons[std::size_t(i)], d);
      ScanParams q = BaseParams(r, a, d);
      q.renderType = 7;
      // The mirror's rectangle includes its last row and column while the clip ends after them,
      // hence the + 1.
      q.clip = {double(rr.top), double(rr.left), double(rr.bottom + 1), double(rr.right + 1)};
      q.nearDepth = q.farDepth = 0.001;
      q.useClipDistances = false;
      // The mirror lies in the plane the camera was reflected in, so it is left out of its own
      // image.
      q.excluded = mirrors.polygons[std::size_t(i)];
      q.maskDepthRows = savedRows.data();
      q.maskIdRows = mirrors.maskRows.data();
      q.maskId = std::int16_t(i + 1);
      // A reflected camera has the opposite handedness, which turns the winding of polygons around
      // as seen on screen.
      q.facing = -1;
      ScanConvertPolygons(q);
      RestoreMirroredCamera(d);
    }
    ProgressEnd(false);
    // The images of all mirrors are shaded in one call, after the last camera has been restored.
    if (!UserAbortRequested())
      result = ShadeRasters(r, a.tile, a.scale, a.polygonCount, a.polygons, a.renderType, d, 1,
                            &mirrors);
  } else {
    // No mirror in this tile: the steps of the mirror images (rendering,
    // one lighting step per light, colouring) are counted as done, so that
    // the progress runs to its end.
    std::vector<std::int16_t> skipped{kRenderingMirrorsMessage};
    if (a.renderType == 2)
      skipped.insert(skipped.end(), std::size_t(std::max<std::int32_t>(d.lightCount, 0)),
                     kLightingMirrorsMessage);
    skipped.push_back(kColouringMirrorsMessage);
    for (const std::int16_t message : skipped) {
      ProgressBegin(1, message, 0);
      ProgressEnd(false);
    }
  }
  if (result != 0) return result;
  // The saved picture comes back and the mirror images blend into it.
  std::vector<std::uint32_t> picture(std::size_t(W) * std::size_t(H));
  std::vector<std::uint32_t*> pictureRows;
  for (std::int32_t row = 0; row < H; ++row) pictureRows.push_back(&picture[std::size_t(row * W)]);
  result = file.Load(pictureRows, W, H, true);
  if (result != 0) return result;
  for (std::int32_t row = 0; row < h; ++row)
    for (std::int32_t c = 0; c < w; ++c) {
      std::uint32_t& out = r.pixelRows[std::size_t(row)][c];
      const std::uint32_t m = mirrors.maskRows[std::size_t(row)][c];
      const std::uint32_t savedColour = pictureRows[std::size_t(row)][c];
      if (m < 1) {
        out = savedColour;
        continue;
      }
      const std::int32_t polygon = mirrors.polygons[m - 1];
      // The weight of the mirror image: reflection 51 gives k = 0.2, so a saved channel of 200 and
      // an image channel of 100 become 160 + 20 = 180. At 255 only the image remains.
      const double k = polygon >= 1 && polygon <= a.polygonCount
                           ? a.polygons[polygon - 1].reflection / 255.0
                           : 0;
      std::uint32_t blended = 0;
      for (int s = 0; s < 24; s += 8)
        blended |= std::uint32_t(
                       std::trunc((1 - k) * ((savedColour >> s) & 0xFF) + k * ((out >> s) & 0xFF)))
                   << s;
      out = blended;
    }
  // Row h and column w (the margin the picture is averaged from) keep the
  // saved colours too.
  for (std::int32_t row = 0; row < H; ++row)
    for (std::int32_t c = 0; c < W; ++c)
      if (row >= h || c >= w) r.pixelRows[std::size_t(row)][c] = pictureRows[std::size_t(row)][c];
  // Continues with the second record, which puts the depths from before the mirror pass back in
  // the raster; its error code is the result of the whole pass.
  return file.Load(r.depthRows, W, H, false);
}

// The first scan works on the picture itself and so must run before the save; the second fills the
// emptied raster with polygon indices. Only the pixels are parked, so the depth raster is not put
// back at the end.
std::int16_t AddTransparency(RasterArrays& r, const EffectArgs& a, TShow3D& d) {
  const std::int32_t w = a.tile.right - a.tile.left, h = a.tile.bottom - a.tile.top;
  const std::int32_t W = w + 4, H = h + 4;
  ProgressBegin(2 * a.polygonCount, 15, 0);
  ScanParams p = BaseParams(r, a, d);
  p.renderType = 8;
  ScanConvertPolygons(p);
  ReflectionTempFile file;
  std::int16_t result = file.Error();
  if (result == 0) result = file.Save(r.pixelRows, W, H);
  if (result != 0) {
    ProgressEnd(false);
    return result;
  }
  FillPixelsInclusive(r, w, h, 0);
  p.renderType = 4;
  ScanConvertPolygons(p);
  ProgressEnd(false);
  // The weights must be taken while the raster still holds indices, since shading replaces them
  // with colours. Cells without a polygon keep 0.
  std::vector<std::uint16_t> weights(std::size_t(W) * std::size_t(H), 0);
  for (std::int32_t row = 0; row < h; ++row)
    for (std::int32_t c = 0; c < w; ++c) {
      const std::uint32_t v = r.pixelRows[std::size_t(row)][c];
      if (v >= 1 && std::int32_t(v) <= a.polygonCount)
        weights[std::size_t(row * W + c)] = a.polygons[v - 1].transparency;
    }
  if (!UserAbortRequested()) {
    const tb::RGBColor background = d.backgroundColour;
    // The result is added to the picture, so cells with nothing drawn have to come out black or
    // the background would be counted twice. The colour is put back before the error check, so a
    // failed shading doesn't leave the display black.
    d.backgroundColour = {0, 0, 0};
    result = ShadeRasters(r, a.tile, a.scale, a.polygonCount, a.polygons, a.renderType, d, 2,
                          nullptr, &weights);
    d.backgroundColour = background;
  }
  if (result != 0) return result;
  std::vector<std::uint32_t> picture(std::size_t(W) * std::size_t(H));
  std::vector<std::uint32_t*> pictureRows;
  for (std::int32_t row = 0; row < H; ++row) pictureRows.push_back(&picture[std::size_t(row * W)]);
  result = file.Load(pictureRows, W, H, true);
  if (result != 0) return result;
  for (std::int32_t row = 0; row < H; ++row)
    for (std::int32_t c = 0; c < W; ++c) {
      std::uint32_t& out = r.pixelRows[std::size_t(row)][c];
      const std::uint32_t s0 = pictureRows[std::size_t(row)][c];
      std::uint32_t sum = 0;
      // Each channel is added on its own and capped, so 200 + 100 gives 255 and nothing carries
      // into the next channel.
      for (int s = 0; s < 24; s += 8)
        sum |= std::min<std::uint32_t>(((s0 >> s) & 0xFF) + ((out >> s) & 0xFF), 255) << s;
      out = sum;
    }
  return 0;
}

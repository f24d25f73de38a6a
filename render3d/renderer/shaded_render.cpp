/*
 * Renders a 3D display into an offscreen picture, tile by tile, and keeps the outcome on the
 * display as its rendered picture. RenderShow3DInRect chooses the drawing mode; for shaded work it
 * loads textures, builds the scene, prepares lights, may run a small preview for the exposure,
 * then calls the mono or the stereo renderer. The mono renderer averages a tile's raster into the
 * shared world gLastPicture and copies that part into a spool file, which is loaded back at the
 * end. The stereo renderer runs the mono one for two eye positions and merges the two spooled
 * pictures into red and blue. Display fields changed for a pass are put back afterwards, and
 * gLastResult carries the outcome to RenderShow3DShadedPicture.
 */
#include "render3d/renderer/shaded_render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/alerts.h"
#include "core/memory_blocks.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_list.h"
#include "platform/failures/failures.h"
#include "platform/files/file_ops.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "render3d/display/hidden_lines.h"
#include "render3d/display_dialogs.h"
#include "render3d/display/wireframe.h"
#include "render3d/export/image_export.h"
#include "render3d/export/picture_file_export.h"
#include "render3d/renderer/lights.h"
#include "render3d/renderer/raster_arrays.h"
#include "render3d/show3d.h"

// Gates the too-large alert and the export offered with it in RenderShow3DShaded.
// RenderShow3DInRect sets it anew for a mode 3 render, to false when the display is in stereo.
bool gRenderAlertsEnabled = true;

namespace {

// A cancelled export is silent; a format without a writer has its own
// message; any other failure the error alert.
void ReportExportResult(std::int16_t result) {
  if (result == -128 || result == 0) return;
  if (result == kNoImageExporterMessageErr) {
    AlertErrorFromList(kNoImageFormatMessage);
  } else {
    ReportErrorIfAny(result, tb::Str255());
  }
}

}  // namespace

// The record may be null: a picture too large to load comes here without a pending export. The
// spool file is read but not removed; deleting it stays with the caller.
void ExportSpooledPicture(const ExportRecord* record, const tb::FSSpec& spool) {
  std::int32_t version = 0;
  if (render3d::QuickTimeImageAvailable(&version) != 0 ||
      version < render3d::kMediaLibraryVersion) {
    AlertErrorFromList(kNoPictureExportMessage);
    return;
  }
  ProgressEnd(true);
  tb::Str255 message;
  tb::GetIndString(message, 162, kExportingPictureMessage);
  StatusShowMessage(message);
  std::filesystem::path path;
  std::int16_t result = tb::FSpGetFullPath(spool, &path);
  if (result == 0) result = ExportPictureFile(record, path);
  ReportExportResult(result);
}

namespace {

// Owned here and kept between renders, with its bounds in averaged picture pixels. It is replaced
// when the frame changes, and after a stereo render it holds the merged picture.
tb::GWorldPtr gLastPicture = nullptr;
// Set to 0 when RenderShow3DInRect starts and to the render's code when a mode 3 render has run
// through; an early return leaves the 0.
std::int16_t gLastResult = 0;

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero.
// FloorDiv(-5, 2) gives -((5 + 1) / 2) = -3, not -2, so pixel blocks keep the same size on both
// sides of coordinate 0.
std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Returns the empty handle, so that a caller can free a field and clear it in one statement; an
// empty handle passes through.
tb::Handle FreeHandle(tb::Handle h) {
  if (h) tb::DisposeHandle(h);
  return tb::kNoHandle;
}

void DeleteFile(const FileSpecRecord& spec) { (void)tb::FSpDelete(tb::ToFSSpec(spec)); }

// Direct access to a 32-bit world's pixels. Rows are asked for in the world's own coordinates, but
// a row pointer starts at bounds.left, so column x is found at index x - bounds.left.
struct PixelsOf {
  explicit PixelsOf(tb::GWorldPtr w) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(w);
    base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    // The top bit of a pixel map's row bytes is a flag and not part of the length, so it is masked
    // off before rows are addressed.
    rowBytes = tb::GetPixRowBytes(pm) & 0x7FFF;
    bounds = tb::GetPixBounds(pm);
  }
  std::uint32_t* Row(std::int32_t y) const {
    return reinterpret_cast<std::uint32_t*>(base + std::int64_t(y - bounds.top) * rowBytes);
  }
  std::uint8_t* base;
  std::int32_t rowBytes;
  tb::Rect bounds;
};

// Averages the aa x aa blocks of picture rows [y0, y1) and columns
// [x0, x1) from a tile's rasters into `out`; blocks are clamped inside the
// rendered raster. Raster rows outside the ones coloured read as the
// tile's `outside` pixel; picture rows made of those alone are filled.
void AverageInto(const RasterArrays& tile, const tb::Rect& grown, std::int32_t aa,
                 tb::GWorldPtr out, std::int32_t y0, std::int32_t y1, std::int32_t x0,
                 std::int32_t x1) {
  const PixelsOf o(out);
  const std::int32_t rasterRows = std::int32_t(tile.pixelRows.size());
  // Column clamping below relies on a raster row holding at least this many cells.
  const std::int32_t rasterColumns = grown.right - grown.left + 4;
  const std::int32_t xs = std::max<std::int32_t>(x0, o.bounds.left);
  const std::int32_t xe = std::min<std::int32_t>(x1, o.bounds.right);
  for (std::int32_t y = std::max<std::int32_t>(y0, o.bounds.top);
       y < std::min<std::int32_t>(y1, o.bounds.bottom); ++y) {
    std::uint32_t* row = o.Row(y);
    // Raster cells are numbered from grown.top; rows beyond the raster are pulled to its first or
    // last row.
    const auto rasterRow = [&](std::int32_t r) {
      return std::clamp(r - grown.top, 0, rasterRows - 1);
    };
    const auto coloured = [&](std::int32_t r) {
      return r >= tile.coloured.top && r < tile.coloured.bottom;
    };
    // The block misses the coloured rows if its first row lies at or past their end or its last
    // row lies before their start. With coloured rows 10 to 19, aa 2 and grown.top 0, picture row
    // 4 covers raster rows 8 and 9 and is filled, while row 5 covers 10 and 11 and is averaged.
    if (rasterRow(y * aa) >= tile.coloured.bottom ||
        rasterRow(y * aa + aa - 1) < tile.coloured.top) {
      std::fill(row + (xs - o.bounds.left), row + (xe - o.bounds.left), tile.outside & 0xFFFFFF);
      continue;
    }
    // The test above has already sent uncoloured rows away, and at aa 1 a block is a single row,
    // so no cell here needs the outside pixel.
    if (aa == 1) {
      // One raster cell a pixel: the row is copied, the columns outside the
      // raster taking its edge cells.
      const std::uint32_t* from =
          tile.pixelRows[std::size_t(std::clamp(y - grown.top, 0, rasterRows - 1))];
      const std::int32_t inFirst = std::max(xs, std::int32_t(grown.left));
      const std::int32_t inEnd = std::min(xe, grown.left + rasterColumns);
      std::int32_t x = xs;
      // The three loops share x and split the row into the part left of the raster, the part
      // inside it and the part right of it; clamping is thereby kept out of the long middle run.
      for (; x < std::min(inFirst, xe); ++x)
        row[x - o.bounds.left] = from[std::clamp(x - grown.left, 0, rasterColumns - 1)] & 0xFFFFFF;
      for (; x < inEnd; ++x) row[x - o.bounds.left] = from[x - grown.left] & 0xFFFFFF;
      for (; x < xe; ++x)
        row[x - o.bounds.left] = from[std::clamp(x - grown.left, 0, rasterColumns - 1)] & 0xFFFFFF;
      continue;
    }
    for (std::int32_t x = xs; x < xe; ++x) {
      std::uint32_t sum[3] = {0, 0, 0}, n = 0;
      for (std::int32_t dy = 0; dy < aa; ++dy)
        for (std::int32_t dx = 0; dx < aa; ++dx) {
          // A cell beyond the raster repeats the nearest edge cell and is still counted, so n
          // reaches aa * aa and an edge block is not darkened.
          const std::int32_t r = std::clamp(y * aa + dy - grown.top, 0, rasterRows - 1);
          const std::int32_t c = std::clamp(x * aa + dx - grown.left, 0, rasterColumns - 1);
          // A block may straddle the edge of the coloured rows; its uncoloured cells then
          // contribute the outside pixel, since their raster memory need not hold a colour.
          const std::uint32_t p = coloured(r) ? tile.pixelRows[std::size_t(r)][c] : tile.outside;
          sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
          ++n;
        }
      // The mean is cut down to a whole number: at aa 2, channel values 255, 255, 255 and 0 sum to
      // 765 and give 191.
      row[x - o.bounds.left] = ((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n);
    }
  }
}

// The spool's picture loaded into memory, in host order; none when it does
// not fit or cannot be read.
tb::Handle LoadSpooledPicture(const FileSpecRecord& spec) {
  std::filesystem::path path;
  std::error_code ec;
  if (tb::FSpGetFullPath(tb::ToFSSpec(spec), &path) != 0) return tb::kNoHandle;
  const auto size = std::filesystem::file_size(path, ec);
  // The file must fit and leave more than 1024000 bytes over. Both sizes are taken as doubles so
  // that a file larger than the free memory gives a negative difference instead of wrapping round.
  if (ec || double(FreeMemoryTotal()) - double(size) <= 1024000) return tb::kNoHandle;
  tb::Handle block;
  if (ReadPictureFileBody(spec, &block) != 0) return tb::kNoHandle;
  tb::PictureToHostOrder(block);
  return block;
}

// Records the view that belongs to the picture just stored. The stereo renderer calls it after
// putting the eye point back, so the middle position is recorded and not that of one eye.
void WritePictureInfo(TShow3D& d) {
  RenderedPictureInfo& i = d.pictureInfo;
  i.zero = 0;
  i.azimuth = d.viewAzimuth;
  i.elevation = d.viewElevation;
  std::copy(d.eyePoint, d.eyePoint + 3, i.eyePoint);
  i.lens = d.lens;
  i.zoom = d.pictureScale;
  i.perspective = d.perspective;
  i.nearDepth = d.nearDepth;
  i.farDepth = d.farDepth;
  i.clipFlag = d.clipDepth ? 1.0 : 0.0;
}

// Shows a finished tile at once in the port the render started in: the
// averaged part of the picture, in points (shrunk by the picture scale
// when it is above 1, around the picture's centre), over white, through a
// picture of its own so that a recording port records the tile too.
void DrawTileLive(const TShow3D& d, const tb::Rect& R, std::int32_t aa, const tb::Rect& part,
                  tb::CGrafPtr port, tb::GDHandle device) {
  if (!port || !gLastPicture) return;
  // The part is in averaged pixels, so the resolution alone converts it: at 144 dots per inch,
  // pixel 200 lies at 100 points.
  const double k = 72.0 / std::max<double>(d.resolution, 1);
  double top = part.top * k, left = part.left * k, bottom = part.bottom * k, right = part.right * k;
  if (d.pictureScale > 1.0) {
    // R counts raster cells, aa of them to a picture pixel, hence the additional divisor here.
    const double whole = 72.0 / (double(aa) * std::max<double>(d.resolution, 1));
    const double dv = (R.top + R.bottom) * whole / 2, dh = (R.left + R.right) * whole / 2;
    top = top / d.pictureScale - dv, bottom = bottom / d.pictureScale - dv;
    left = left / d.pictureScale - dh, right = right / d.pictureScale - dh;
  }
  tb::Rect dst{std::int16_t(std::floor(top)), std::int16_t(std::floor(left)),
               std::int16_t(std::floor(bottom)), std::int16_t(std::floor(right))};
  // A narrow tile can shrink to nothing once its edges are floored; there is nothing to show then.
  if (dst.bottom <= dst.top || dst.right <= dst.left) return;
  tb::CGrafPtr saved = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&saved, &savedDevice);
  tb::SetGWorld(port, device);
  tb::ForeColor(tb::whiteColor);
  tb::PaintRect(&dst);
  tb::ForeColor(tb::blackColor);
  // The world is made current for the recording, so the copy between OpenPicture and ClosePicture
  // becomes the content of the tile's picture; the live port is selected again before that picture
  // is played.
  tb::SetGWorld(gLastPicture, nullptr);
  tb::PicHandle tile = tb::OpenPicture(&dst);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(gLastPicture),
               tb::GetPortBitMapForCopyBits(gLastPicture), &part, &dst, tb::srcCopy,
               tb::RgnHandle{});
  tb::ClosePicture();
  tb::SetGWorld(port, device);
  if (tile) {
    tb::DrawPicture(tile, &dst);
    tb::KillPicture(tile);
  }
  tb::SetGWorld(saved, savedDevice);
  // The render runs outside the event loop, which shows the screen only
  // when it waits: a tile drawn into a window is shown now, not with the
  // last one.
  tb::PresentScreenChanges();
}

}  // namespace

// The world is lent, not given: a later render may draw into it again or dispose of it.
tb::GWorldPtr LastShadedPicture() { return gLastPicture; }

// Converts raster cells to points, cutting towards zero. With dpi 72 it merely divides by aa,
// which is how the renderer gets its picture frame: at aa 2, edges -301 and 301 become -150 and
// 150.
tb::Rect ScaleRectToPoints(const tb::Rect& r, std::int32_t dpi, std::int32_t aa) {
  const double k = 72.0 / (double(dpi) * aa);
  return {std::int16_t(r.top * k), std::int16_t(r.left * k), std::int16_t(r.bottom * k),
          std::int16_t(r.right * k)};
}

// Replaces the pixel by its grey mean in the red byte and zeroes the rest, so that a blue-channel
// pixel can be joined to it by a plain OR. 0xFF8000 sums to 383, and a third of that, cut to 127,
// gives 0x7F0000.
void StereoRedChannel(std::uint32_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float grey = float(((p[i] >> 16) & 0xFF) + ((p[i] >> 8) & 0xFF) + (p[i] & 0xFF)) / 3.0f;
    p[i] = std::uint32_t(grey) << 16;
  }
}

// The counterpart of StereoRedChannel: the grey mean goes into the lowest byte and the other bytes
// become zero.
void StereoBlueChannel(std::uint32_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float grey = float(((p[i] >> 16) & 0xFF) + ((p[i] >> 8) & 0xFF) + (p[i] & 0xFF)) / 3.0f;
    p[i] = std::uint32_t(grey);
  }
}

// Renders the rect once at 72 dots per inch without antialiasing, to obtain the exposure; the
// rasters are thrown away. The display fields replaced for this are saved first and restored on
// both the normal and the throwing path. d.exposureFactor is not restored and stays on the display
// for the render that follows.
std::int16_t RenderShow3DTile(TShow3D& d, const tb::Rect& rect, double lens,
                              RenderPolygon* polygons, std::int32_t count, std::int16_t type,
                              double scale, double& exposure) {
  exposure = 0;
  // Without light records there is nothing to measure; an exposure of 0 and success are returned.
  if (!d.lightRecords) return 0;
  const double savedLens = d.lens;
  const tb::Rect savedRect = d.windowRect;
  const std::int16_t aa = d.antiAliasing, resolution = d.resolution;
  const std::int32_t transparent = d.transparentPolygonCount, reflective = d.reflectivePolygonCount;
  d.transparentPolygonCount = d.reflectivePolygonCount = 0;
  d.lens = lens;
  d.windowRect = rect;
  d.antiAliasing = 1;
  d.resolution = 72;
  d.exposureFactor = 0;
  d.previewRendering = 1;
  std::int16_t result = 0;
  {
    RasterArrays rasters;
    RenderDriverArgs args;
    args.tile = args.picture = rect;
    args.scale = scale;
    args.polygonCount = count;
    args.polygons = polygons;
    args.renderType = type;
    args.nearDepth = d.nearDepth;
    args.farDepth = d.farDepth;
    args.useClipDistances = d.clipDepth != 0;
    try {
      result = RenderSceneToRasters(rasters, args, d);
    } catch (...) {
      // The display outlives a failed render, and RenderShow3DInRect catches failures and goes on
      // using it, so the borrowed fields are put back before the exception travels on.
      d.previewRendering = 0;
      d.lens = savedLens, d.windowRect = savedRect, d.antiAliasing = aa, d.resolution = resolution;
      d.transparentPolygonCount = transparent, d.reflectivePolygonCount = reflective;
      throw;
    }
  }
  d.previewRendering = 0;
  d.lens = savedLens, d.windowRect = savedRect, d.antiAliasing = aa, d.resolution = resolution;
  d.transparentPolygonCount = transparent, d.reflectivePolygonCount = reflective;
  exposure = d.exposureFactor;
  return result;
}

// R is in raster cells, aa to a picture pixel. With fileOut given, a successful render hands over
// the spool file, which the caller must then delete, and d.renderedPicture stays empty. Without it
// the picture is loaded into the display. A cancel returns -128.
std::int16_t RenderShow3DShaded(TShow3D& d, const tb::Rect& R, RenderPolygon* polygons,
                                std::int32_t count, TileGrid grid, double scale, std::int16_t type,
                                bool drawLive, FileSpecRecord* fileOut) {
  // The port the finished tiles are drawn into when drawing live.
  tb::CGrafPtr livePort = nullptr;
  tb::GDHandle liveDevice = nullptr;
  tb::GetGWorld(&livePort, &liveDevice);
  // The old picture goes first, so that its memory is free for the new one and a failed render
  // leaves none behind, which RenderShow3DInRect takes as the sign to fall back to mode 1.
  d.renderedPicture = FreeHandle(d.renderedPicture);
  const std::int32_t aa = std::max(int(d.antiAliasing), 1);
  const tb::Rect frame = ScaleRectToPoints(R, 72, aa);
  std::int16_t result = 0;
  // The last picture's world is taken again when the frame is the same:
  // the tiles together write every pixel of the frame (the first row and
  // column of tiles start at or before its edges, the last run to them).
  if (!gLastPicture || !(tb::GetPixBounds(tb::GetGWorldPixMap(gLastPicture)) == frame)) {
    if (gLastPicture) tb::DisposeGWorld(gLastPicture);
    // Cleared before the new world is requested, so that a failed request cannot leave a pointer
    // to the disposed one.
    gLastPicture = nullptr;
    result = tb::NewGWorld(&gLastPicture, 32, &frame, tb::CTabHandle{}, nullptr, 0);
    if (result != 0) return result;
  }
  FileSpecRecord spec;
  tb::CGrafPtr spoolPort = nullptr;
  result = OpenSwapFile(&spec, &spoolPort, frame);
  if (result != 0) return result;
  const std::int32_t H = R.bottom - R.top, W = R.right - R.left;
  const std::int32_t rows = std::max<std::int32_t>(grid.rows, 1);
  const std::int32_t columns = std::max<std::int32_t>(grid.columns, 1);
  // Fractional tile sizes spread the remainder over the tiles. 1001 rows in 2 tiles give h = 500.5
  // and the ranges 0 to 500 and 500 to 1001; neighbours compute their common edge from the same
  // product, so no gap or overlap arises.
  const double h = double(H) / rows, w = double(W) / columns;
  try {
    for (std::int32_t i = 0; result == 0 && i < rows; ++i)
      for (std::int32_t j = 0; result == 0 && j < columns; ++j) {
        if (UserAbortRequested()) break;
        const std::int32_t top = R.top + std::int32_t(i * h), left = R.left + std::int32_t(j * w);
        const std::int32_t bottom = R.top + std::int32_t((i + 1) * h);
        const std::int32_t right = R.left + std::int32_t((j + 1) * w);
        // The margin supplies cells for blocks that cross the tile's edges; what still lies
        // outside is clamped in AverageInto.
        const tb::Rect grown{std::int16_t(top - 2), std::int16_t(left - 2),
                             std::int16_t(bottom + aa + 2), std::int16_t(right + aa + 2)};
        RasterArrays rasters;
        RenderDriverArgs args;
        args.tile = args.picture = grown;
        args.scale = scale;
        args.polygonCount = count;
        args.polygons = polygons;
        args.renderType = type;
        args.nearDepth = d.nearDepth;
        args.farDepth = d.farDepth;
        args.useClipDistances = d.clipDepth != 0;
        // Rows without drawing are left uncoloured, which AverageInto makes good with the tile's
        // outside pixel.
        args.colourDrawnRowsOnly = true;
        result = RenderSceneToRasters(rasters, args, d);
        // The averaging below reads pixels and not depths, so the depth memory is given back
        // before the copying and live drawing start.
        ReleaseDepthWorld(rasters);
        if (result != 0 || UserAbortRequested()) break;
        // The picture pixels whose blocks start inside this tile; the last
        // row and column of tiles run to the picture's edge.
        const std::int32_t y0 = FloorDiv(top, aa);
        const std::int32_t y1 = i + 1 == rows ? frame.bottom : FloorDiv(bottom, aa);
        const std::int32_t x0 = FloorDiv(left, aa);
        const std::int32_t x1 = j + 1 == columns ? frame.right : FloorDiv(right, aa);
        AverageInto(rasters, grown, aa, gLastPicture, y0, y1, x0, x1);
        const tb::Rect part{std::int16_t(y0), std::int16_t(x0), std::int16_t(y1), std::int16_t(x1)};
        tb::CGrafPtr port = nullptr;
        tb::GDHandle device = nullptr;
        tb::GetGWorld(&port, &device);
        // Drawing into the spool port adds the tile to the spooled picture. The port in use before
        // is restored straight afterwards, as the next tile's render expects no change.
        tb::SetPort(spoolPort);
        tb::CopyBits(tb::GetPortBitMapForCopyBits(gLastPicture),
                     tb::GetPortBitMapForCopyBits(spoolPort), &part, &part, tb::srcCopy,
                     tb::RgnHandle{});
        tb::SetGWorld(port, device);
        // CopyBits returns no code, so a failed spool write is picked up here; a nonzero value
        // ends both loops.
        if (PictureSpoolMode() != 0) result = PictureSpoolMode();
        if (drawLive && result == 0) DrawTileLive(d, R, aa, part, livePort, liveDevice);
      }
  } catch (...) {
    ProgressEnd(true);
    AbandonPictureSpool();
    (void)EndPictureSpool();
    d.renderedPicture = FreeHandle(d.renderedPicture);
    d.renderMode = 1;
    d.pendingExport = nullptr;
    throw;
  }
  // The spool is closed even after a failed tile, but its own code counts just when no earlier
  // error is set.
  const std::int16_t ended = EndPictureSpool();
  if (result == 0) result = ended;
  // A cancelled tile loop leaves result at 0, so the request is asked for again here; otherwise a
  // partly drawn picture would pass as finished.
  const bool cancelled = UserAbortRequested();
  // This return comes before the loading and export steps, which the stereo renderer carries out
  // itself on the merged picture.
  if (fileOut && result == 0 && !cancelled) {
    *fileOut = spec;
    return 0;
  }
  if (result != 0 || cancelled) {
    d.pendingExport = nullptr;
    DeleteFile(spec);
    return result != 0 ? result : std::int16_t(-128);
  }
  tb::Handle picture = LoadSpooledPicture(spec);
  // A picture too large to load is announced and offered for export; a
  // pending export takes the spool file whatever its size.
  const bool tooLarge = !picture && gRenderAlertsEnabled;
  if (tooLarge) AlertErrorFromList(kRenderingTooLargeMessage);
  ExportRecord* pending = std::exchange(d.pendingExport, nullptr);
  if (pending || tooLarge) ExportSpooledPicture(pending, tb::ToFSSpec(spec));
  // Loading and exporting both read the spool file, so it can be deleted no earlier than this.
  DeleteFile(spec);
  // The handle may be empty although 0 is returned; RenderShow3DInRect then falls back to mode 1.
  d.renderedPicture = picture;
  if (picture) WritePictureInfo(d);
  return 0;
}

// Renders the scene from two eye points, set apart along viewAxisV, into two spool files and
// merges them into one red and blue picture. The second eye is rendered when the first is
// complete, and the merge needs both.
std::int16_t RenderShow3DStereo(TShow3D& d, const tb::Rect& rect, RenderPolygon* polygons,
                                std::int32_t count, TileGrid grid, double scale, std::int16_t type,
                                bool drawLive) {
  double eye[3];
  std::copy(d.eyePoint, d.eyePoint + 3, eye);
  const tb::Rect savedWindow = d.windowRect;
  const std::int16_t resolution = d.resolution;
  const std::int32_t aa = std::max(int(d.antiAliasing), 1);
  const double half = 0.065 * 0.5;
  // Moves a rect sideways without changing its width. The window moves by 20 and the render rect
  // by 20 * aa, because that one counts raster cells, aa to a picture pixel.
  auto shifted = [](tb::Rect r, std::int32_t by) {
    r.left = std::int16_t(r.left + by), r.right = std::int16_t(r.right + by);
    return r;
  };
  FileSpecRecord first, second;
  bool haveFirst = false, haveSecond = false;
  // A pending export is this render's: the eyes' renders hand their files
  // back without exporting, and the merged picture is what is exported.
  ExportRecord* const pending = std::exchange(d.pendingExport, nullptr);
  for (int k = 0; k < 3; ++k) d.eyePoint[k] = eye[k] - half * d.viewAxisV[k];
  d.windowRect = shifted(savedWindow, 20);
  std::int16_t result = 0;
  try {
    result = RenderShow3DShaded(d, shifted(rect, 20 * aa), polygons, count, grid, scale, type,
                                drawLive, &first);
    haveFirst = result == 0 && !UserAbortRequested();
    d.windowRect = savedWindow;
    if (haveFirst) {
      for (int k = 0; k < 3; ++k) d.eyePoint[k] = eye[k] + half * d.viewAxisV[k];
      d.windowRect = shifted(savedWindow, -20);
      result = RenderShow3DShaded(d, shifted(rect, -20 * aa), polygons, count, grid, scale, type,
                                  drawLive, &second);
      haveSecond = result == 0 && !UserAbortRequested();
    }
  } catch (...) {
    d.windowRect = savedWindow;
    std::copy(eye, eye + 3, d.eyePoint);
    d.resolution = resolution;
    if (haveFirst) DeleteFile(first);
    throw;
  }
  // The window and the eye point must be back before the merge: the merged picture takes its size
  // from the window, and WritePictureInfo stores the eye point.
  d.windowRect = savedWindow;
  std::copy(eye, eye + 3, d.eyePoint);
  d.resolution = resolution;
  if (haveFirst && haveSecond) {
    tb::Handle a = LoadSpooledPicture(first), b = LoadSpooledPicture(second);
    if (!a || !b) {
      result = -108;
    } else {
      const tb::Rect frame = tb::GetPictureFrame(a);
      const tb::Rect w = d.windowRect;
      const tb::Rect whole{w.top, w.left, w.bottom, w.right};
      tb::GWorldPtr red = nullptr, blue = nullptr;
      if (tb::NewGWorld(&red, 32, &whole, tb::CTabHandle{}, nullptr, 0) != 0 ||
          tb::NewGWorld(&blue, 32, &whole, tb::CTabHandle{}, nullptr, 0) != 0) {
        result = -108;
      } else {
        tb::CGrafPtr port = nullptr;
        tb::GDHandle device = nullptr;
        tb::GetGWorld(&port, &device);
        // Each eye's picture, centred as the display draws it, in grey.
        const std::int16_t fh = std::int16_t(frame.bottom - frame.top);
        const std::int16_t fw = std::int16_t(frame.right - frame.left);
        // Centres the picture on the origin without losing a row of an odd size: a height of 301
        // runs from -150 to 151.
        const tb::Rect dst{std::int16_t(-fh / 2), std::int16_t(-fw / 2), std::int16_t(fh - fh / 2),
                           std::int16_t(fw - fw / 2)};
        for (auto [world, pic] : {std::pair{red, a}, std::pair{blue, b}}) {
          tb::SetGWorld(world, nullptr);
          tb::Rect all = whole;
          tb::ForeColor(tb::whiteColor);
          tb::PaintRect(&all);
          tb::ForeColor(tb::blackColor);
          tb::DrawPicture(pic, &dst);
        }
        const PixelsOf r(red), bl(blue);
        const std::int32_t width = whole.right - whole.left;
        for (std::int32_t y = whole.top; y < whole.bottom; ++y) {
          StereoRedChannel(r.Row(y), std::size_t(width));
          StereoBlueChannel(bl.Row(y), std::size_t(width));
          // The red world has empty low bytes by now and the blue one has nothing else, so the OR
          // puts both eyes into one pixel.
          for (std::int32_t x = 0; x < width; ++x) r.Row(y)[x] |= bl.Row(y)[x] & 0xFF;
        }
        tb::SetGWorld(red, nullptr);
        tb::PicHandle merged = tb::OpenPicture(&whole);
        tb::CopyBits(tb::GetPortBitMapForCopyBits(red), tb::GetPortBitMapForCopyBits(red), &whole,
                     &whole, tb::srcCopy, tb::RgnHandle{});
        tb::ClosePicture();
        tb::SetGWorld(port, device);
        if (gLastPicture) tb::DisposeGWorld(gLastPicture);
        // Ownership of the red world passes to gLastPicture; red is cleared so that the clean-up
        // below does not dispose of it.
        gLastPicture = red;
        red = nullptr;
        d.renderedPicture = FreeHandle(d.renderedPicture);
        d.renderedPicture = merged;
        if (!merged) result = -108;
        if (merged) WritePictureInfo(d);
        // An export failure is reported but does not change result, since the merged picture
        // itself is good and stays on the display.
        if (merged && pending) ReportExportResult(ExportRenderedPicture(merged, pending));
      }
      if (red) tb::DisposeGWorld(red);
      if (blue) tb::DisposeGWorld(blue);
    }
    if (a) tb::DisposeHandle(a);
    if (b) tb::DisposeHandle(b);
  }
  // Both eye files go in every case.
  if (haveFirst) DeleteFile(first);
  if (haveSecond) DeleteFile(second);
  return result;
}

// Draws the stored picture centred on the port's origin, over white. A block too small to hold a
// picture header is ignored, as its frame could not be read.
void DrawRenderedPicture(TShow3D& d) {
  if (!d.renderedPicture || tb::GetHandleSize(d.renderedPicture) < tb::kPictHeaderSize) return;
  tb::Rect f = tb::GetPictureFrame(d.renderedPicture);
  const std::int16_t dv = std::int16_t((f.top + f.bottom) / 2),
                     dh = std::int16_t((f.left + f.right) / 2);
  // Moves the frame's centre to 0, 0: a frame of 0 to 300 by 0 to 400 becomes -150 to 150 by -200
  // to 200.
  f = {std::int16_t(f.top - dv), std::int16_t(f.left - dh), std::int16_t(f.bottom - dv),
       std::int16_t(f.right - dh)};
  tb::ForeColor(tb::whiteColor);
  tb::PaintRect(&f);
  tb::ForeColor(tb::blackColor);
  tb::DrawPicture(d.renderedPicture, &f);
}

// Mode 1 draws the wireframe, mode 2 hidden lines and mode 3 the shaded picture; another value
// just updates the display's fields. A mode 3 call that ends without a picture sets renderMode
// back to 1.
void RenderShow3DInRect(TShow3D& d, std::int32_t mode, const tb::Rect& rect, bool drawLive) {
  UpdateShow3DInverseScale(d);
  d.windowRect = rect;
  d.renderMode = mode;
  tb::PenNormal();
  tb::TextMode(1);
  tb::ForeColor(tb::blackColor);
  gLastResult = 0;
  if (UserAbortRequested()) {
    if (mode == 3 && !d.renderedPicture) d.renderMode = 1;
    return;
  }
  if (mode == 1) {
    d.FreeSegmentLists();
    FreeRenderTextures();
    ReleaseLightRecords(d);
    d.renderedPicture = FreeHandle(d.renderedPicture);
    d.pictureScale = 1.0;
    DrawShow3DWireframe(d);
    return;
  }
  if (mode == 2) {
    ComputeHiddenLines(d);
    return;
  }
  if (mode != 3) return;
  gRenderAlertsEnabled = d.stereo == 0;
  tb::CompactMem(0x7FFFFFFF);
  // Textures and light records were made for the earlier set of visible elements, so they are
  // dropped before the steps below use them. Clearing the flag lets the next render keep them.
  if (d.objectList && d.objectList->visibilityChanged) {
    FreeRenderTextures();
    ReleaseLightRecords(d);
    d.objectList->visibilityChanged = 0;
  }
  if (!LoadRenderTextures(d.objectList, d.materials)) {
    d.renderMode = 1;
    return;
  }
  // Working copies for BuildRenderScene; the preview further down starts from rect and
  // gShow3DInverseScale instead.
  double scale = gShow3DInverseScale;
  tb::Rect R = rect;
  RenderSceneOut scene;
  BuildRenderScene(d, R, scene, scale);
  std::int16_t result = 0;
  // No steps means nothing to render. The scene's blocks have not yet passed to the display, so
  // both are freed here.
  if (scene.steps == 0) {
    d.renderMode = 1;
    scene.polygons = FreeHandle(scene.polygons);
    scene.frames = FreeHandle(scene.frames);
    return;
  }
  d.textureFrames = FreeHandle(d.textureFrames);
  // The display now owns the frames; they are freed through this field after the render.
  d.textureFrames = scene.frames;
  RenderPolygon* polygons = PolygonsOf(scene.polygons);
  const TileGrid grid{scene.tileRows, scene.tileColumns};
  try {
    const bool several = grid.rows > 1 || grid.columns > 1;
    const bool allTransparent = d.polygonCount == d.transparentPolygonCount;
    // A picture split into tiles has no single tile that shows the whole view, so the exposure is
    // measured on a small render of all of it first. The same is done when all polygons are
    // transparent.
    const bool preview = d.lightRecords && (several || allTransparent);
    // Counts the progress steps. With 4 scene steps, stereo, a preview, 3 lights and no light
    // rasters to make, n goes from 4 to 9 to 14, and the progress starts with 15.
    std::int32_t n = scene.steps;
    if (d.stereo) n = 2 * n + 1;
    if (preview) n += d.lightCount + 2;
    const bool makeLights = !d.lightsPrepared && d.lightCount > 0;
    if (makeLights) n += d.lightRasterCount + 1;
    ProgressBegin(n + 1, 2, 0);
    if (makeLights) RenderShadowRasters(d, scene.count, polygons);
    PrepareRenderTextures(d.materials);
    LockRenderTextures();
    d.exposureFactor = 0;
    if (preview && !UserAbortRequested()) {
      const tb::Rect r72 = ScaleRectToPoints(rect, d.resolution, std::max(int(d.antiAliasing), 1));
      const double area = double(r72.bottom - r72.top) * double(r72.right - r72.left);
      // Scales the preview to about 14400 square points: 480 by 480 points gives k = 0.25 and a
      // 120 by 120 preview, and a smaller picture is enlarged. Lens and scale take the same
      // factor, so the view is framed alike. An empty rect keeps k at 1.
      const double k = area > 0 ? std::sqrt(14400 / area) : 1;
      const tb::Rect small{std::int16_t(r72.top * k), std::int16_t(r72.left * k),
                           std::int16_t(r72.bottom * k), std::int16_t(r72.right * k)};
      const double previewScale = gShow3DInverseScale * k;
      double exposure = 0;
      result = RenderShow3DTile(d, small, k * d.lens, polygons, scene.count, scene.passKind,
                                previewScale, exposure);
    }
    if (result == 0 && !UserAbortRequested()) {
      result = d.stereo ? RenderShow3DStereo(d, R, polygons, scene.count, grid, scale,
                                             scene.passKind, drawLive)
                        : RenderShow3DShaded(d, R, polygons, scene.count, grid, scale,
                                             scene.passKind, drawLive, nullptr);
    }
  } catch (const tb::FailureError& f) {
    // A failure without a code becomes -108, since 0 would be taken for success.
    result = f.code() ? f.code() : std::int16_t(-108);
  }
  // The clean-up from here on serves the normal, cancelled and caught-failure paths alike;
  // polygons points into the block released next and must not be used after it.
  ProgressEnd(true);
  ReleaseRenderPolygonBlock(scene.polygons);
  d.textureFrames = FreeHandle(d.textureFrames);
  UnlockRenderTextures();
  if (!d.renderedPicture) d.renderMode = 1;
  gLastResult = result;
  tb::ForeColor(tb::blackColor);
  // A cancel is not reported as an error, whether it arrives as -128 or as a pending abort
  // request.
  if (result < 0 && result != -128 && !UserAbortRequested()) ReportErrorIfAny(result, tb::Str255());
}

// Runs a shaded render without live drawing and turns the state it leaves into a code. When no
// error was recorded but no picture exists, the answer is -128 after a cancel and -108 otherwise,
// as for a picture too large to load.
std::int16_t RenderShow3DShadedPicture(TShow3D& d, const tb::Rect& rect) {
  RenderShow3DInRect(d, 3, rect, false);
  if (gLastResult != 0) return gLastResult;
  if (!d.renderedPicture) return UserAbortRequested() ? std::int16_t(-128) : std::int16_t(-108);
  return 0;
}

// Texts, picture elements and raster output of a filter export. Text goes
// to the engine as runs with font, colour, height and orientation; a block
// text is captured by letting the text editor draw it into a port whose
// text-drawing routine collects each run. Pictures and raster exports are
// rendered into 32-bit offscreen images whose pixels go to the engine as
// cell arrays of 3-byte pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "context/drawing_resources.h"
#include "context/paper_background.h"
#include "core/layout.h"
#include "core/offscreen.h"
#include "core/progress.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/output_render.h"
#include "exchange/filters/filter_export.h"
#include "exchange/filters/filter_import_translator.h"
#include "filters/cgi_calls.h"
#include "platform/failures/failures.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/text/mac_roman.h"
#include "platform/text/script_text.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"
#include "tools2d/one_line_text.h"
#include "tools2d/picture_element.h"
#include "tools2d/text_block_tool.h"

namespace {

constexpr double kTwoPi = 6.28318530717959;
constexpr std::int16_t kExportMemoryStatus = -108;

// The free memory wanted before large operations (replaceable by tests).
std::int64_t (*gReserveProc)() = nullptr;
std::int64_t DefaultReserve() { return 4 * 1024 * 1024; }

// The text-capture state, valid while a block text is drawn.
struct TextCapture {
  FilterExportContext* context = nullptr;
  double position[2] = {0, 0};
  double angle = 0;
  tb::Point corner{};
  double worldPerPixel = 0;
};
TextCapture gCapture;

// Corners P = (r2, r3), Q = (r4, r1), R = (r4, r3) of a world rectangle,
// each x 1000 x scale.
void CellArrayCorners(const FilterExportContext& c, const double r[4], double out[6]) {
  const double v[6] = {r[1], r[2], r[3], r[0], r[3], r[2]};
  for (int k = 0; k < 6; ++k) out[k] = ExportCoordinate(c, v[k]);
}

// Reverses each 4-byte pixel and packs the row into 3-byte pixels, the
// first byte of each reversed pixel dropped.
void PackRow(const std::uint8_t* pixels, std::int32_t width, std::uint8_t* out) {
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint8_t* p = pixels + 4 * x;
    // Reversed: p[3], p[2], p[1], p[0]; the first is dropped.
    out[3 * x + 0] = p[2];
    out[3 * x + 1] = p[1];
    out[3 * x + 2] = p[0];
  }
}

// The widest 32-bit image the platform makes (its rows hold at most 16383
// bytes): wider areas are rendered in tiles of columns side by side.
constexpr std::int32_t kTileColumns = 4000;

// Renders by `draw` (given the tile being drawn) into 32-bit images of
// `bounds`, tile by tile, then sends
// the pixels as one cell array over the world rectangle. False when an image
// cannot be made (status set) or locked (status -1).
template <class Draw>
bool SendRenderedImage(FilterExportContext& c, const tb::Rect& bounds, const double world[4],
                       Draw draw, bool advanceRows) {
  const std::int32_t width = bounds.right - bounds.left;
  const std::int32_t height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return true;
  std::vector<std::uint8_t> packed;
  try {
    packed.resize(std::size_t(width) * std::size_t(height) * 3);
  } catch (const std::bad_alloc&) {
    c.status = kExportMemoryStatus;
    return false;
  }
  for (std::int32_t x0 = 0; x0 < width; x0 += kTileColumns) {
    const std::int32_t columns = std::min(kTileColumns, width - x0);
    const tb::Rect tile{bounds.top, std::int16_t(bounds.left + x0), bounds.bottom,
                        std::int16_t(bounds.left + x0 + columns)};
    tb::GWorldPtr image = nullptr;
    const tb::QDErr made = tb::NewGWorld(&image, 32, &tile, tb::kNoHandle, nullptr, 0);
    if (made != 0 || !image) {
      c.status = made != 0 ? std::int16_t(made) : kExportMemoryStatus;
      return false;
    }
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(image);
    if (!tb::LockPixels(pm)) {
      tb::DisposeGWorld(image);
      c.status = -1;
      return false;
    }
    tb::SetGWorld(image, nullptr);
    tb::ClipRect(&tile);
    tb::EraseRect(&tile);
    // Other programs show the pixels on white, as on paper.
    const tb::OSErr failed = tb::CatchFailure([&] {
      PaperBackgroundScope paper;
      draw(tile);
    });
    tb::SetGWorld(savedPort, savedDevice);
    if (failed != 0) {
      tb::UnlockPixels(pm);
      tb::DisposeGWorld(image);
      c.status = failed;
      return false;
    }
    const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pm));
    const std::int32_t rowBytes = tb::GetPixRowBytes(pm);
    for (std::int32_t y = 0; y < height; ++y) {
      PackRow(base + std::size_t(y) * rowBytes, columns,
              &packed[(std::size_t(y) * width + std::size_t(x0)) * 3]);
    }
    tb::UnlockPixels(pm);
    tb::DisposeGWorld(image);
  }
  if (advanceRows) {
    for (std::int32_t y = 0; y < height; ++y) ShowImportProgress([&] { ProgressAdvance(1); });
  }
  double corners[6];
  CellArrayCorners(c, world, corners);
  Cgi(c, 107, static_cast<const double*>(corners), width, height, -24, 0,
      static_cast<const std::uint8_t*>(packed.data()));
  return true;
}

void CaptureTextRun(std::int16_t byteCount, const void* textBuf, tb::Point, tb::Point) {
  tb::GrafPtr port = tb::GetQDPort();
  if (!port || !gCapture.context || byteCount <= 0) return;
  const double k = gCapture.worldPerPixel;
  const double dx = port->pnLoc.h - gCapture.corner.h;
  const double dy = gCapture.corner.v - port->pnLoc.v;
  const std::int16_t w = tb::TextWidth(textBuf, 0, byteCount);
  const double t = -gCapture.angle * kTwoPi / 360.0;
  const double cs = std::cos(t), sn = std::sin(t);
  double start[2];
  start[1] = cs * k * dx - sn * k * dy + gCapture.position[1];
  start[0] = cs * k * dy + sn * k * dx + gCapture.position[0];
  const double end[2] = {start[0] + k * w * sn, start[1] + k * w * cs};
  const std::uint16_t colour[3] = {port->rgbFgColor.red, port->rgbFgColor.green,
                                   port->rgbFgColor.blue};
  ExportTextRun(*gCapture.context, static_cast<const char*>(textBuf), byteCount, start, end,
                port->txSize * k, colour, port->txFont);
  port->pnLoc.h = std::int16_t(port->pnLoc.h + w);
}

}  // namespace

void SetFilterExportReserveProc(std::int64_t (*proc)()) { gReserveProc = proc; }

void ExportTextRun(FilterExportContext& c, const char* text, std::int32_t count,
                   const double start[2], const double end[2], double height,
                   const std::uint16_t colour[3], std::int16_t font) {
  if (count <= 0) return;
  std::uint8_t* buffer = AcquirePolygonBuffer();
  if (!buffer) return;
  // The modules get every text in UTF-8: the run's bytes are read in the
  // character set of its font's script, so that a Greek or Japanese text
  // reaches the file as the characters it shows. A run longer than the
  // buffer is cut to what fits, between two characters.
  const std::string utf8 =
      tb::ScriptToUtf8(std::string_view(text, std::size_t(count)), tb::ScriptOfFont(font));
  const std::size_t room = std::size_t(std::max<std::int32_t>(PolygonBufferSize(buffer) - 1, 0));
  std::size_t n = std::min(utf8.size(), room);
  while (n > 0 && n < utf8.size() && (static_cast<std::uint8_t>(utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, utf8.data(), n);
  buffer[n] = 0;
  auto k = [](std::uint16_t v) { return std::int32_t(v * 0.0038910505836575876) & 0xFF; };
  const double h = height * 0.75 * 1000.0 * c.scale;
  double b[2] = {end[1] - start[1], end[0] - start[0]};
  const double length = std::hypot(b[0], b[1]);
  if (length > 0) {
    b[0] = b[0] / length * 16.0;
    b[1] = b[1] / length * 16.0;
  } else {
    b[0] = 16.0;
    b[1] = 0;
  }
  const double orientation[4] = {-b[1], b[0], b[0], b[1]};
  const double at[2] = {ExportCoordinate(c, start[1]), ExportCoordinate(c, start[0])};
  tb::Str255 name;
  tb::GetFontName(font, name);
  CgiFontName record{};
  const std::string full = tb::MacRomanToUtf8(name.Str());
  record.length = std::int32_t(std::min<std::size_t>(full.size(), 64));
  std::memcpy(record.name, full.data(), std::size_t(record.length));
  Cgi(c, 208, static_cast<const CgiFontName*>(&record));
  Cgi(c, 157, 2);
  Cgi(c, 160, k(colour[0]), k(colour[1]), k(colour[2]));
  Cgi(c, 161, h);
  Cgi(c, 162, static_cast<const double*>(orientation));
  Cgi(c, 100, static_cast<const double*>(at), 1, reinterpret_cast<const char*>(buffer));
  ReleasePolygonBuffer(buffer);
}

void ExportOneLineText(FilterExportContext& c, tb::Handle element) {
  if (tb::Bytes(element).size() < sizeof(TextElement)) return;
  const TextElement t = *TextRecord(element);
  const double start[2] = {t.start.first, t.start.second};
  const double end[2] = {t.direction.first, t.direction.second};
  const std::uint16_t colour[3] = {t.header.penColour.red, t.header.penColour.green,
                                   t.header.penColour.blue};
  const std::int32_t n = std::min<std::int32_t>(t.text[0], 255);
  ExportTextRun(c, reinterpret_cast<const char*>(t.text + 1), n, start, end, t.worldHeight, colour,
                t.font);
}

void ExportTextBlock(FilterExportContext& c, tb::Handle element) {
  TextBlockElement* r = TextBlockRecord(element);
  const tb::TEHandle te = TextBlockTextRecord(element);
  if (!r || !te) return;
  const bool wasLocked = tb::HGetState(element) & 0x80;
  tb::HLock(element);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  // The editor draws into a port of its own whose text routine is the
  // capture: nothing reaches any pixel.
  const tb::Rect unit{0, 0, 1, 1};
  tb::GWorldPtr port = nullptr;
  if (tb::NewGWorld(&port, 32, &unit, tb::kNoHandle, nullptr, 0) != 0 || !port) {
    if (!wasLocked) tb::HUnlock(element);
    return;
  }
  tb::SetGWorld(port, nullptr);
  tb::TERec* rec = tb::TERecOf(te);
  tb::GrafPtr savedInPort = rec->inPort;
  rec->inPort = port;
  gCapture.context = &c;
  gCapture.position[0] = r->frame[0].first;
  gCapture.position[1] = r->frame[0].second;
  gCapture.angle = r->angle;
  gCapture.corner = tb::Point{rec->destRect.top, rec->destRect.left};
  const double drawingScale = c.layout ? c.layout->drawingScale : 1.0;
  gCapture.worldPerPixel = drawingScale / 2834.0;
  tb::QDProcs procs;
  tb::SetStdProcs(&procs);
  tb::QDProcs* savedProcs = port->grafProcs;
  procs.textProc = CaptureTextRun;
  port->grafProcs = &procs;
  tb::RgnHandle savedClip = tb::NewRgn();
  tb::GetClip(savedClip);
  tb::Rect wide{-32000, -32000, 32000, 32000};
  tb::ClipRect(&wide);
  tb::TEUpdate(&rec->destRect, te);
  tb::SetClip(savedClip);
  tb::DisposeRgn(savedClip);
  port->grafProcs = savedProcs;
  rec = tb::TERecOf(te);
  rec->inPort = savedInPort;
  gCapture = TextCapture{};
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(port);
  if (!wasLocked) tb::HUnlock(element);
}

void ExportPicture(FilterExportContext& c, tb::Handle element) {
  const PictureElement* p = PictureRecord(element);
  if (!p) return;
  const tb::PicHandle picture(p->picture);
  if (!picture) return;
  tb::OpenCPicParams header{};
  ReadPictureHeader(picture, &header);
  std::int32_t width = header.srcRect.right - header.srcRect.left;
  const std::int32_t height = header.srcRect.bottom - header.srcRect.top;
  if (width <= 0 || height <= 0) return;
  width = (width + 3) & ~3;
  const tb::Rect bounds{0, 0, std::int16_t(height), std::int16_t(width)};
  const ElementRecord& h = *ElementHeader(element);
  const double world[4] = {h.minV, h.minH, h.maxV, h.maxH};
  SendRenderedImage(
      c, bounds, world, [&](const tb::Rect&) { tb::DrawPicture(picture, &bounds); }, false);
}

std::int32_t RasterBandCount(std::int32_t width, std::int32_t height, std::int64_t reserve) {
  const std::int64_t w = std::int64_t(width) + 32, h = std::int64_t(height) + 32;
  const std::int64_t bytes = w * h * 4;
  if (reserve <= 65536) return 0;
  const std::int64_t n = bytes / reserve + 1;
  if (n <= 0 || h / n < 5) return 0;
  return std::int32_t(std::min<std::int64_t>(n, 0x7FFFFFFF));
}

void RasterExportArea(const FilterExportContext& c, double* top, double* left, std::int32_t* width,
                      std::int32_t* height) {
  *top = *left = 0;
  *width = *height = 0;
  if (!c.layout) return;
  const RealRect worldRect{c.worldExtent[0], c.worldExtent[1], c.worldExtent[2], c.worldExtent[3]};
  RasterPixelArea(c.layout->LayOutWorldRectToScreenF(worldRect), top, left, width, height);
}

void RasterPixelArea(const RealRect& screen, double* top, double* left, std::int32_t* width,
                     std::int32_t* height) {
  // Floating error in the extent moves no corner.
  auto snapped = [](double v) {
    const double whole = std::round(v);
    return std::fabs(v - whole) <= 1e-6 ? whole : v;
  };
  const double first = snapped(std::min(screen.minFirst, screen.maxFirst));
  const double second = snapped(std::min(screen.minSecond, screen.maxSecond));
  const double bottom = std::max(screen.minFirst, screen.maxFirst);
  const double right = std::max(screen.minSecond, screen.maxSecond);
  // With its top-left corner at the origin, the rectangle's far edges are
  // its height and width, sized as every raster output's.
  *top = std::floor(first);
  *left = std::floor(second);
  *height = OutputPixelSide(bottom - *top);
  *width = OutputPixelSide(right - *left);
}

void ExportDrawingAsRaster(FilterExportContext& c) {
  if (!c.layout || !c.store || !c.document) return;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  {
    // The top-left corner of the extent at pixel (0, 0), whatever the
    // window shows; drawn as on paper, whatever the window's background.
    const RealRect area{c.worldExtent[0], c.worldExtent[1], c.worldExtent[2], c.worldExtent[3]};
    ExportRenderScope scope(*c.document, area, 72.0, c.layout->viewScale);
    double top = 0, left = 0;
    std::int32_t width = 0, height = 0;
    RasterExportArea(c, &top, &left, &width, &height);
    ShowImportProgress([&] { ProgressBegin(height - height / 20, kExportProgressItem, 1); });
    // No more bands than rows: a band of no rows would render nothing.
    const std::int32_t n = std::min(
        RasterBandCount(width, height, gReserveProc ? gReserveProc() : DefaultReserve()), height);
    // Without a band nothing could be rendered: the file is not written,
    // and the export says so, naming it.
    if (n <= 0 || width <= 0 || height <= 0) c.status = -1;
    const std::int32_t bandHeight = n > 0 ? height / n : 0;
    for (std::int32_t band = 0; band < n && c.status == 0; ++band) {
      // Each band's image is as wide as the area: the offscreen image pads
      // its own rows, and the file gets the columns of the area only.
      const std::int32_t st = std::int32_t(top) + band * bandHeight, sl = std::int32_t(left);
      // The last band takes the rows the division leaves over.
      const std::int32_t rows = band == n - 1 ? height - band * bandHeight : bandHeight;
      const tb::Rect bounds{std::int16_t(st), std::int16_t(sl), std::int16_t(st + rows),
                            std::int16_t(sl + width)};
      const RealRect w = c.layout->LayOutScreenRectToWorld(bounds);
      const double world[4] = {std::min(w.minFirst, w.maxFirst), std::min(w.minSecond, w.maxSecond),
                               std::max(w.minFirst, w.maxFirst),
                               std::max(w.minSecond, w.maxSecond)};
      if (!SendRenderedImage(
              c, bounds, world, [&](const tb::Rect& tile) { scope.Draw(tile); }, true))
        break;
    }
  }
  tb::SetGWorld(savedPort, savedDevice);
  c.layout->LayOutSetResolution({kScreenPixelsPerMetre, kScreenPixelsPerMetre}, true);
}

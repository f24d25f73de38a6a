// Cell arrays: a grid of colour cells between the corners P and Q painted
// into a 32-bit offscreen image, recorded as a picture and placed as a
// picture element. Consecutive cell arrays (a raster file's strips) stack
// one below the other from the first one's anchor.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/layout.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pict_opcodes.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "tools2d/picture_element.h"

namespace {

// Bits per cell of a precision; 0 when it is not imported.
int CellBits(std::int32_t precision) {
  switch (precision) {
    case -32767:
    case -1:
    case 0:
    case 1:
      return 1;
    case 2:
    case -2:
      return 2;
    case 4:
    case -4:
      return 4;
    case 8:
    case -8:
      return 8;
    case 24:
    case -24:
      return 24;
    default:
      return 0;
  }
}

// Big-endian words of a picture's opcodes.
std::uint16_t Word(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

bool RectAt(const std::uint8_t* p, const tb::Rect& r) {
  return std::int16_t(Word(p)) == r.top && std::int16_t(Word(p + 2)) == r.left &&
         std::int16_t(Word(p + 4)) == r.bottom && std::int16_t(Word(p + 6)) == r.right;
}

void PutRect(std::uint8_t* p, const tb::Rect& r) {
  for (const std::int16_t v : {r.top, r.left, r.bottom, r.right}) {
    *p++ = std::uint8_t(std::uint16_t(v) >> 8);
    *p++ = std::uint8_t(v);
  }
}

// The raster copy of a picture that holds one packed copy of the whole
// 32-bit image into its frame `rect` and nothing else: the header, the
// clip to the frame, the copy, the end. Recording the copy again at the
// origin would give the same bytes with the image's rectangle in place of
// the frame in four places (the frame, the header's rectangle, the clip and
// the copy's destination): the pixel rows are packed from the same pixels.
// So the bytes are copied and those four changed, instead of packing every
// row a second time. Null when the picture holds anything else (colours,
// another clip, a mask), which is then recorded again.
tb::PicHandle RasterCopyAtOrigin(tb::PicHandle picture, const tb::Rect& rect,
                                 const tb::Rect& image) {
  namespace op = tb::pict;
  const std::span<const std::uint8_t> bytes = tb::Bytes(picture);
  const std::size_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  // Header (10), version (4), header opcode (26), highlight (2), clip
  // opcode with a rectangular region (12), the copy's opcode and fields
  // (70), mode (2), then the rows and the end.
  constexpr std::size_t kRowsAt = 124;
  if (size < kRowsAt + 2) return {};
  tb::Picture head;
  std::memcpy(&head, b, sizeof head);
  if (!(head.picFrame == rect)) return {};
  if (Word(b + 10) != op::kVersion || Word(b + 12) != op::kVersion2 ||
      Word(b + 14) != op::kHeaderOp || !RectAt(b + 28, rect) || Word(b + 40) != op::kDefHilite ||
      Word(b + 42) != op::kClip || Word(b + 44) != 10 || !RectAt(b + 46, rect) ||
      Word(b + 54) != op::kDirectBitsRect) {
    return {};
  }
  const std::int32_t width = image.right - image.left, height = image.bottom - image.top;
  const std::int32_t rowBytes = Word(b + 60) & 0x3FFF;
  if (rowBytes != width * 4 || rowBytes <= 250 || !RectAt(b + 62, image) || Word(b + 72) != 4 ||
      Word(b + 88) != 32 || !RectAt(b + 106, image) || !RectAt(b + 114, rect) ||
      Word(b + 122) != tb::srcCopy) {
    return {};
  }
  std::size_t at = kRowsAt;
  for (std::int32_t y = 0; y < height; ++y) {
    if (at + 2 > size) return {};
    at += 2 + Word(b + at);
  }
  if (at & 1) ++at;
  if (at + 2 != size || Word(b + at) != op::kOpEndPic) return {};
  const tb::Handle copy = tb::NewHandle(tb::Size(size));
  if (!copy) return {};
  std::uint8_t* c = tb::Deref(copy);
  std::memcpy(c, b, size);
  head.picFrame = image;
  std::memcpy(c, &head, sizeof head);
  PutRect(c + 28, image);
  PutRect(c + 46, image);
  PutRect(c + 114, image);
  return tb::PicHandle(copy);
}

}  // namespace

// The cell value of cell k of the byte at `position`: 1-bit cells from the
// most significant bit; 2-bit cells 2 × bit (2k + 1) + bit (2k) in that
// numbering; 4-bit the high nibble first; 8-bit the byte. 0 for other bits.
std::uint32_t CellColourIndex(const std::uint8_t* cells, int bits, std::size_t position, int k) {
  const std::uint8_t byte = cells[position];
  auto bit = [byte](int n) { return (byte >> (7 - n)) & 1; };
  switch (bits) {
    case 1:
      return bit(k);
    case 2:
      return 2 * bit(2 * k + 1) + bit(2 * k);
    case 4:
      return k == 0 ? byte >> 4 : byte & 0x0F;
    case 8:
      return byte;
    default:
      return 0;
  }
}

void FilterImportTranslator::ImportCellArray(const FilterElementView& r) {
  FilterEnginePoint p, q;
  std::int32_t nx32 = 0, ny32 = 0, precision = 0;
  if (!r.Point(0, &p) || !r.Point(24, &q) || !r.Read(72, &nx32) || !r.Read(76, &ny32) ||
      !r.Read(80, &precision)) {
    return;
  }
  const std::uint32_t nx = std::uint16_t(nx32), ny = std::uint16_t(ny32);
  if (!runStarted) {
    anchor = Convert(p.x, p.y);
    anchorScreen = layout->LayOutWorldToScreenPoint(RealPair{anchor.first, anchor.second});
    runStarted = true;
  }
  const std::int32_t top = anchorScreen.v + runOffset;
  const std::int32_t left = anchorScreen.h;
  runOffset += std::int32_t(ny);
  std::int32_t start = p.y < q.y ? std::int32_t(ny) - 1 : 0;
  if (flipped) start = p.y < q.y ? 0 : std::int32_t(ny) - 1;
  const int bits = CellBits(precision);
  if (bits == 0) return;
  if (nx == 0 || ny == 0) return;
  if (std::uint64_t(nx) * ny > kFilterLargestImage) {
    errorWord = -108;
    return;
  }
  // Frames beyond QuickDraw's coordinate range cannot be made.
  if (top + std::int32_t(ny) > 32767 || left + std::int32_t(nx) > 32767 || top < -32768 ||
      left < -32768) {
    return;
  }
  const tb::Rect rect{std::int16_t(top), std::int16_t(left), std::int16_t(top + std::int32_t(ny)),
                      std::int16_t(left + std::int32_t(nx))};
  // The image at the origin: its pixels make both the picture and, for a
  // large picture, the element's raster copy.
  const tb::Rect image{0, 0, std::int16_t(ny), std::int16_t(nx)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &image, tb::kNoHandle, nullptr, 0) != 0 || !world) return;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  tb::LockPixels(pm);
  auto* pixels = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  const std::int32_t rowBytes = tb::GetPixRowBytes(pm);

  // Paint: each source row is packed and padded to four bytes; only the
  // rows the record holds whole are painted.
  const std::uint8_t* cells = r.Parameters() + 86;
  const std::uint32_t available = r.Length() > 86 ? r.Length() - 86 : 0;
  const std::size_t rowLength = bits == 24 ? std::size_t(nx) * 3 : std::size_t(nx) * bits / 8;
  const std::size_t stride = (rowLength + 3) & ~std::size_t(3);
  for (std::uint32_t i = 0; i < ny; ++i) {
    const std::size_t from = std::size_t(i) * stride;
    if (from + rowLength > available) break;
    std::uint8_t* out = pixels + std::size_t(std::abs(start - std::int32_t(i))) * rowBytes;
    const std::uint8_t* row = cells + from;
    if (bits == 24) {
      // Blue, green, red, 0 in memory: one 32-bit store a pixel. A cell's
      // three bytes and the next one, read as one word, give the pixel
      // reversed and shifted; the row's last cell is read byte by byte, so
      // nothing past the row is read.
      static_assert(std::endian::native == std::endian::little);
      for (std::uint32_t x = 0; x + 1 < nx; ++x) {
        std::uint32_t word;
        std::memcpy(&word, row + 3 * x, 4);
        const std::uint32_t v = __builtin_bswap32(word) >> 8;
        std::memcpy(out + 4 * x, &v, 4);
      }
      const std::uint8_t* c = row + 3 * (nx - 1);
      const std::uint32_t v =
          std::uint32_t(c[2]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[0]) << 16;
      std::memcpy(out + 4 * (nx - 1), &v, 4);
      continue;
    }
    const int perByte = 8 / bits;
    const std::uint32_t painted = std::uint32_t(rowLength) * perByte;
    for (std::uint32_t x = 0; x < painted && x < nx; ++x) {
      const tb::RGBColor c =
          IndexedColour(CellColourIndex(row, bits, x / perByte, int(x % perByte)));
      out[4 * x + 0] = std::uint8_t(c.blue / 257);
      out[4 * x + 1] = std::uint8_t(c.green / 257);
      out[4 * x + 2] = std::uint8_t(c.red / 257);
      out[4 * x + 3] = 0;
    }
  }

  // Record the image as a picture framed by the rectangle, drawn in a
  // scratch port when no port is current.
  tb::GWorldPtr scratch = nullptr;
  if (!savedPort) {
    const tb::Rect unit{0, 0, 1, 1};
    tb::NewGWorld(&scratch, 32, &unit, tb::kNoHandle, nullptr, 0);
    tb::SetGWorld(scratch, nullptr);
  } else {
    tb::SetGWorld(savedPort, savedDevice);
  }
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  tb::PicHandle picture = tb::OpenPicture(&rect);
  tb::ClipRect(&rect);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(world), tb::GetPortBitMapForCopyBits(port), &image,
               &rect, tb::srcCopy, tb::kNoHandle);
  tb::ClosePicture();
  // A large picture gets a raster copy: a picture of one image copy at the
  // origin, made here from the image itself rather than by the element
  // playing the picture back into a new image.
  tb::PicHandle rasterCopy;
  if (picture && tb::GetHandleSize(picture) > kRasterCopyThreshold)
    rasterCopy = RasterCopyAtOrigin(picture, rect, image);
  if (picture && !rasterCopy && tb::GetHandleSize(picture) > kRasterCopyThreshold) {
    tb::SetGWorld(world, nullptr);
    tb::ClipRect(&image);
    rasterCopy = tb::OpenPicture(&image);
    if (rasterCopy) {
      tb::CopyBits(tb::GetPortBitMapForCopyBits(world), tb::GetPortBitMapForCopyBits(world), &image,
                   &image, tb::srcCopy, tb::kNoHandle);
      tb::ClosePicture();
    }
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::UnlockPixels(pm);
  tb::DisposeGWorld(world);
  if (scratch) tb::DisposeGWorld(scratch);
  if (!picture) {
    if (rasterCopy) tb::KillPicture(rasterCopy);
    return;
  }

  tb::Handle element = tb::kNoHandle;
  auto* tool = dynamic_cast<TPictureTool*>(tools->FindToolById(kPictureCommand));
  lastCommand = kPictureCommand;
  if (!tool) {
    tb::KillPicture(picture);
    if (rasterCopy) tb::KillPicture(rasterCopy);
  }
  // The element takes both pictures, also when it fails.
  const tb::OSErr err = tb::CatchFailure([&] {
    if (tool) element = NewPictureElementTaking(*tool, picture, false, rasterCopy);
  });
  if (err != 0) {
    errorWord = err;
    return;
  }
  if (element) {
    if (PictureElement* rec = PictureRecord(element)) {
      rec->corner1 = Convert(p.x, p.y);
      rec->corner2 = Convert(q.x, q.y);
    }
    tool->ComputeElementBounds(element);
    if (inFigure) {
      collected.push_back(element);
    } else {
      store->AddElement(element, true, false, false);
    }
  }
  Keep(element, tool);
  CountElement();
}

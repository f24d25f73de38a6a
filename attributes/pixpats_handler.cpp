/*
 * Keeps the table of fill patterns and converts single patterns to and from their stored form and
 * from pictures. An entry is only the 4-byte id of a pattern handle, so the table owns blocks
 * outside its own storage, and copying, replacing or deleting an entry must also copy or free the
 * pattern behind it. Loading runs from Read through ReadPixPat, or through PictureToPixPat for the
 * older format, and ends in AddEntry; saving runs from Write through WritePixPat. The small
 * helpers at the top check block sizes before a record is used, and they answer null for one that
 * is too small.
 */
#include "attributes/pixpats_handler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attributes/attribute_stream.h"
#include "attributes/pixpat_editor.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(TPixPatsHandler, TEntryBlockHandler)

namespace {

constexpr std::int32_t kPixMapSize = sizeof(tb::PixMap);
// The top bit of rowBytes marks a pixel map as opposed to a plain bitmap. It is not part of the
// length, so RowBytes masks it off.
constexpr std::int16_t kRowBytesFlag = static_cast<std::int16_t>(0x8000);

// The pointer leads into a relocatable block. Fetch it again after any call that allocates or
// resizes memory instead of keeping it.
tb::PixPat* Rec(tb::PixPatHandle pp) {
  return tb::GetHandleSize(pp) >= static_cast<tb::Size>(sizeof(tb::PixPat))
             ? tb::DerefAs<tb::PixPat>(pp)
             : nullptr;
}

tb::PixMap* MapOf(tb::PixPatHandle pp) {
  tb::PixPat* p = Rec(pp);
  if (!p) return nullptr;
  tb::Handle map(p->patMap);
  return tb::GetHandleSize(map) >= kPixMapSize ? tb::DerefAs<tb::PixMap>(map) : nullptr;
}

// Entries are raw bytes in the table's buffer, so the id is copied out, which needs no particular
// alignment.
tb::PixPatHandle HandleIn(const void* entry) {
  std::uint32_t id = 0;
  std::memcpy(&id, entry, 4);
  return tb::PixPatHandle(id);
}

std::int32_t RowBytes(const tb::PixMap& pm) { return pm.rowBytes & 0x7FFF; }
std::int32_t Rows(const tb::PixMap& pm) { return pm.bounds.bottom - pm.bounds.top; }

void PutBlock(const AttributeDocument* doc, tb::Handle block) {
  const tb::Size size = tb::GetHandleSize(block);
  PutAttributeI32(doc, size);
  if (size > 0) PutAttributeBytes(doc, tb::Deref(block), size);
}

// Reads a u32 length and that many bytes; false when the data ends first.
bool GetBlock(const AttributeDocument* doc, std::vector<std::uint8_t>* bytes) {
  const std::int32_t length = GetAttributeI32(doc);
  // The length comes from the data, so it is checked against what is left before the buffer is
  // sized from it.
  if (!AttributeCountFits(length, 1)) return false;
  bytes->assign(static_cast<std::size_t>(length), 0);
  if (length > 0) GetAttributeBytes(doc, bytes->data(), length);
  return true;
}

// Swaps the fields in place, leaving out baseAddr and pmTable: both are stored as 0 and ReadPixPat
// sets them itself.
void SwapPixMap(tb::PixMap& pm) {
  pm.rowBytes = SwapI16(pm.rowBytes);
  pm.bounds.top = SwapI16(pm.bounds.top);
  pm.bounds.left = SwapI16(pm.bounds.left);
  pm.bounds.bottom = SwapI16(pm.bounds.bottom);
  pm.bounds.right = SwapI16(pm.bounds.right);
  pm.pmVersion = SwapI16(pm.pmVersion);
  pm.packType = SwapI16(pm.packType);
  pm.packSize = SwapI32(pm.packSize);
  pm.hRes = SwapI32(pm.hRes);
  pm.vRes = SwapI32(pm.vRes);
  pm.pixelType = SwapI16(pm.pixelType);
  pm.pixelSize = SwapI16(pm.pixelSize);
  pm.cmpCount = SwapI16(pm.cmpCount);
  pm.cmpSize = SwapI16(pm.cmpSize);
  pm.planeBytes = SwapI32(pm.planeBytes);
  pm.pmReserved = SwapI32(pm.pmReserved);
}

// Needs at least the 8 header bytes, which ReadPixPat checks first. The header is one 4-byte and
// two 2-byte fields; each entry after it is four 2-byte fields. An incomplete last entry stays
// unswapped, and PatternFieldsSound then refuses the table for its length.
void SwapColourTable(std::vector<std::uint8_t>& t) {
  SwapBytesInPlace(t.data(), 4);
  SwapBytesInPlace(t.data() + 4, 2);
  SwapBytesInPlace(t.data() + 6, 2);
  for (std::size_t at = 8; at + 8 <= t.size(); at += 8)
    for (std::size_t f = 0; f < 8; f += 2) SwapBytesInPlace(t.data() + at + f, 2);
}

// Gives the number of entries minus one. The table must already be in host byte order.
std::int16_t ColourTableSize(const std::vector<std::uint8_t>& t) {
  std::int16_t size = 0;
  std::memcpy(&size, t.data() + 6, 2);
  return size;
}

// The checks a pattern from a file must pass before it is drawn.
bool PatternFieldsSound(const tb::PixMap& pm, std::size_t tableBytes, std::int16_t tableSize,
                        std::size_t dataBytes) {
  if (tableSize < 0 || tableSize > 255) return false;
  // The size field counts from zero: a size of 1 means two entries and 8 + 16 = 24 bytes, and the
  // largest, 255, means 2056 bytes.
  if (tableBytes != 8 + 8 * std::size_t(tableSize + 1)) return false;
  const std::int32_t rows = Rows(pm);
  const std::int32_t width = pm.bounds.right - pm.bounds.left;
  const std::int16_t depth = pm.pixelSize;
  if (rows <= 0 || width <= 0) return false;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
    return false;
  // A row must have room for its pixels: 10 pixels of 1 bit fit in 2 row bytes (16 bits), but 10
  // pixels of 8 bits need at least 10.
  if (std::int64_t(width) * depth > std::int64_t(RowBytes(pm)) * 8) return false;
  // An exact match keeps later row-by-row access inside the data block, for example 8 rows of 32
  // bytes in exactly 256 bytes.
  return dataBytes == std::size_t(rows) * std::size_t(RowBytes(pm));
}

}  // namespace

// ---- Stream form of one pattern --------------------------------------------------

void WritePixPat(const AttributeDocument* doc, tb::PixPatHandle pattern) {
  tb::PixPat* p = Rec(pattern);
  PutAttributeI16(doc, p ? p->patType : 0);
  // A missing pattern still takes a full record of 14 bytes, so the count that Write puts first
  // stays true. On reading, the empty map block makes ReadPixPat answer true with no pattern.
  if (!p) {
    PutAttributeI32(doc, 0);
    PutAttributeI32(doc, 0);
    PutAttributeI32(doc, 0);
    return;
  }
  const tb::Handle data(p->patData);
  tb::Handle table;
  if (const tb::PixMap* pm = MapOf(pattern)) {
    // The base address and the colour-table field hold ids of this run's
    // memory blocks, which a reader replaces: they are written as 0, so
    // that the same drawing always gives the same bytes.
    tb::PixMap stored = *pm;
    // The table's handle is taken from the live map, because the copy's field is cleared for
    // storing.
    table = tb::Handle(pm->pmTable);
    stored.baseAddr = 0;
    stored.pmTable = 0;
    PutAttributeI32(doc, kPixMapSize);
    PutAttributeBytes(doc, &stored, kPixMapSize);
  } else {
    PutAttributeI32(doc, 0);
  }
  PutBlock(doc, table);
  PutBlock(doc, data);
}

bool ReadPixPat(const AttributeDocument* doc, tb::PixPatHandle* pattern) {
  *pattern = tb::kNoHandle;
  const bool swap = doc && doc->otherByteOrder;
  const std::int16_t type = GetAttributeI16(doc);
  std::vector<std::uint8_t> mapBytes, tableBytes, dataBytes;
  // All three blocks are read before any is judged, so a damaged pattern leaves the stream at the
  // start of the next one. Only data that ends too soon answers false.
  if (!GetBlock(doc, &mapBytes) || !GetBlock(doc, &tableBytes) || !GetBlock(doc, &dataBytes))
    return false;
  if (mapBytes.size() != std::size_t(kPixMapSize) || tableBytes.size() < 8) return true;
  tb::PixMap pm;
  std::memcpy(&pm, mapBytes.data(), sizeof pm);
  // Swapping must come before the checks below, which read the fields in host order. The pattern
  // data is swapped in groups of four bytes, the size of the pixels PictureToPixPat makes.
  if (swap) {
    SwapPixMap(pm);
    SwapColourTable(tableBytes);
    for (std::size_t at = 0; at + 4 <= dataBytes.size(); at += 4)
      SwapBytesInPlace(dataBytes.data() + at, 4);
  }
  if (!PatternFieldsSound(pm, tableBytes.size(), ColourTableSize(tableBytes), dataBytes.size()))
    return true;  // skipped: its bytes have been passed over

  // The new pattern comes with its own map, table and data blocks; these are resized and filled,
  // not exchanged for others.
  tb::PixPatHandle pp = tb::NewPixPat();
  if (!pp) return true;
  tb::PixPat* p = Rec(pp);
  tb::PixMap* target = MapOf(pp);
  tb::Handle table(target->pmTable);
  tb::SetHandleSize(table, static_cast<tb::Size>(tableBytes.size()));
  tb::Handle data(p->patData);
  tb::SetHandleSize(data, static_cast<tb::Size>(dataBytes.size()));
  // A failed resize shows only in the block's size. The answer is still true, since the stream has
  // already moved past this pattern.
  if (tb::GetHandleSize(table) != tb::Size(tableBytes.size()) ||
      tb::GetHandleSize(data) != tb::Size(dataBytes.size())) {
    tb::DisposePixPat(pp);
    return true;
  }
  std::memcpy(tb::Deref(table), tableBytes.data(), tableBytes.size());
  if (!dataBytes.empty()) std::memcpy(tb::Deref(data), dataBytes.data(), dataBytes.size());
  // The resizing may have moved blocks, so the pointers from before it are not used again.
  p = Rec(pp);
  p->patType = type;
  target = MapOf(pp);
  pm.baseAddr = 0;
  // The whole map is overwritten next, so the field must name this pattern's own table; otherwise
  // the table just filled would be lost to the pattern.
  pm.pmTable = table.id;
  *target = pm;
  *pattern = pp;
  return true;
}

// Draws the picture, scaled to the wanted size, into a 32-bit offscreen world and copies the
// pixels into a new pattern. The picture stays the caller's to free.
tb::PixPatHandle PictureToPixPat(tb::PicHandle picture, bool resize) {
  if (tb::GetHandleSize(picture) < tb::kPictHeaderSize) return tb::kNoHandle;
  const tb::Rect frame = tb::DerefAs<tb::Picture>(picture)->picFrame;
  std::int32_t width = frame.right - frame.left;
  std::int32_t height = frame.bottom - frame.top;
  if (resize) {
    // Doubles from 8 while the result stays within both the size and 128: 100 gives 64, 128 stays
    // 128, 300 gives 128. Sizes below 16 give 8, even one such as 5.
    const auto fit = [](std::int32_t size) {
      std::int32_t p = 8;
      while (p * 2 <= std::min(size, 128)) p *= 2;
      return p;
    };
    width = fit(width);
    height = fit(height);
  }
  // Without resizing, the frame may be empty or huge. At 4096 pixels a row takes 16384 bytes,
  // which still leaves the flag bit of the 16-bit rowBytes free.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return tb::kNoHandle;
  const tb::Rect box{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};

  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &box, tb::kNoHandle, nullptr, 0) != 0 || !world)
    return tb::kNoHandle;
  tb::CGrafPtr oldPort = nullptr;
  tb::GDHandle oldDevice = nullptr;
  // The current port and device are saved and put back after drawing, so that the caller's drawing
  // does not land in the temporary world.
  tb::GetGWorld(&oldPort, &oldDevice);
  tb::SetGWorld(world, nullptr);
  tb::PenNormal();
  // The world is erased first, so that places the picture does not paint have a defined
  // background.
  tb::EraseRect(&box);
  tb::DrawPicture(picture, &box);
  tb::SetGWorld(oldPort, oldDevice);

  tb::PixPatHandle pp = tb::NewPixPat();
  if (pp) {
    const tb::PixMapHandle source = tb::GetGWorldPixMap(world);
    const tb::PixMap src = *tb::DerefAs<tb::PixMap>(source);
    // Rows are packed at 4 bytes a pixel, 256 bytes for 64 pixels. The world's rows may be longer,
    // so the copy below steps through source and target with separate row lengths.
    const std::int32_t rowBytes = width * 4;
    tb::Handle data(Rec(pp)->patData);
    tb::SetHandleSize(data, height * rowBytes);
    if (tb::GetHandleSize(data) != height * rowBytes) {
      tb::DisposePixPat(pp);
      pp = tb::kNoHandle;
    } else {
      tb::PixPat* p = Rec(pp);
      p->patType = tb::kFullColorPatType;
      tb::PixMap* pm = MapOf(pp);
      pm->baseAddr = 0;
      pm->rowBytes = static_cast<std::int16_t>(rowBytes | kRowBytesFlag);
      pm->bounds = box;
      pm->pmVersion = src.pmVersion;
      pm->packType = src.packType;
      pm->packSize = src.packSize;
      pm->hRes = src.hRes;
      pm->vRes = src.vRes;
      pm->pixelType = src.pixelType;
      pm->pixelSize = src.pixelSize;
      pm->cmpCount = src.cmpCount;
      pm->cmpSize = src.cmpSize;
      const std::uint8_t* from = tb::UsablePixels(src);
      std::uint8_t* to = tb::Deref(data);
      for (std::int32_t row = 0; from && row < height; ++row)
        std::memcpy(to + std::size_t(row) * rowBytes, from + std::size_t(row) * RowBytes(src),
                    std::size_t(rowBytes));
    }
  }
  tb::DisposeGWorld(world);
  return pp;
}

// ---- The table --------------------------------------------------------------------

TPixPatsHandler::TPixPatsHandler() {
  kind_ = 6;
  builtInCount_ = 35;
  entrySize_ = 4;
  elementCode_ = 7;
  flag_ = 1;
}

// Frees built-in and user patterns alike, since the entries are only references to them.
TPixPatsHandler::~TPixPatsHandler() {
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 1; n <= count; ++n) tb::DisposePixPat(Pattern(n));
}

void TPixPatsHandler::InitEntries() {
  AllocateBuiltIns();
  for (std::int16_t n = 1; n <= builtInCount_; ++n) {
    const tb::PixPatHandle pp =
        tb::GetPixPat(static_cast<std::int16_t>(kFirstPatternResource + n - 1));
    SetEntry(n, &pp.id);  // a missing resource leaves a null reference
  }
}

tb::PixPatHandle TPixPatsHandler::Pattern(std::int16_t n) {
  // Starting from 0 gives a null pattern if GetEntry writes nothing.
  std::uint32_t id = 0;
  GetEntry(n, &id);
  return tb::PixPatHandle(id);
}

void TPixPatsHandler::DisposeEntry(std::int16_t n) {
  if (!IsUserEntry(n)) return;
  tb::DisposePixPat(Pattern(n));
  // The slot is cleared so that the destructor cannot free the same pattern a second time.
  const std::uint32_t none = 0;
  SetEntry(n, &none);
}

bool TPixPatsHandler::EntriesEqual(const void* a, const void* b) {
  const tb::PixPatHandle x = HandleIn(a), y = HandleIn(b);
  // Also makes two null references equal, while a null and a real pattern differ at the map check
  // below.
  if (x == y) return true;
  const tb::PixMap* mx = MapOf(x);
  const tb::PixMap* my = MapOf(y);
  if (!mx || !my) return false;
  if (!(mx->bounds == my->bounds)) return false;
  // A negative height counts as 0 rows; converted to an unsigned size it would become enormous.
  const std::size_t bytes = std::size_t(std::max(0, Rows(*mx))) * std::size_t(RowBytes(*mx));
  if (RowBytes(*mx) != RowBytes(*my)) return false;
  const std::span<std::uint8_t> dx = tb::Bytes(tb::Handle(Rec(x)->patData));
  const std::span<std::uint8_t> dy = tb::Bytes(tb::Handle(Rec(y)->patData));
  if (dx.size() < bytes || dy.size() < bytes) return false;
  return std::memcmp(dx.data(), dy.data(), bytes) == 0;
}

void TPixPatsHandler::PrepareTransferredEntry(void* entry) {
  const tb::PixPatHandle source = HandleIn(entry);
  tb::PixPatHandle copy = tb::NewPixPat();
  // Raised before the entry is changed, so on failure it still refers to the source pattern.
  if (!copy) tb::Failure(tb::kMemFullErr, 0);
  tb::CopyPixPat(source, copy);
  std::memcpy(entry, &copy.id, 4);
}

void TPixPatsHandler::EditEntry(std::int16_t n) {
  if (!IsUserEntry(n)) return;
  // The dialog edits a copy; the confirmed pattern replaces the old one,
  // which is freed.
  const tb::PixPatHandle old = Pattern(n);
  // The dialog works on this local reference, so the table entry stays as it was when the user
  // cancels.
  std::uint32_t buffer = old.id;
  if (!RunEntryDialog(&buffer)) return;
  SetEntry(n, &buffer);
  // Freed only after the entry refers to the new pattern, and not when both are the same, which
  // would leave the table with a freed one.
  if (old && old.id != buffer) tb::DisposePixPat(old);
  NoteUserChange();
}

bool TPixPatsHandler::RunEntryDialog(void* buffer) {
  return RunFillPatternDialog(buffer, [this](void* entry) { PrepareTransferredEntry(entry); });
}

bool TPixPatsHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                                       const void*) {
  // The new index 0 is no pattern number, and the answer is what counts here; ReplaceInElement
  // makes the same call with a real number and ignores the answer.
  return space.RemapAttributeIndex(element, 7, n, nullptr, 0);
}

void TPixPatsHandler::ReplaceInElement(TAttributeSpace& space, tb::Handle element,
                                       std::int16_t oldIndex, std::int16_t newIndex) {
  space.RemapAttributeIndex(element, 7, oldIndex, nullptr, newIndex);
}

void TPixPatsHandler::LowerReferencesAbove(TAttributeSpace& space, tb::Handle element,
                                           std::int16_t n) {
  // The upper bound keeps the shared fill field's hatch values still: after pattern 40 is deleted,
  // 41 becomes 40 and 254 becomes 253, but 255 stays.
  space.LowerAttributeIndices(element, 7, n, kLastPatternFillValue, 1);
}

void TPixPatsHandler::PixPatSize(std::int16_t n, std::int16_t* height, std::int16_t* width,
                                 std::int16_t* depth) {
  // A missing pattern gives height and width 0; the depth follows from the number alone.
  const tb::PixMap* pm = MapOf(Pattern(n));
  *height = pm ? static_cast<std::int16_t>(Rows(*pm)) : 0;
  *width = pm ? static_cast<std::int16_t>(pm->bounds.right - pm->bounds.left) : 0;
  *depth = n < 32 ? 1 : 24;
}

// Only user patterns are stored, starting with number 36; InitEntries takes the built-in ones from
// resources. Read expects the same order of tag, count and patterns.
void TPixPatsHandler::Write(const AttributeDocument* doc) {
  PutAttributeI32(doc, static_cast<std::int32_t>(versionTag_));
  PutAttributeI16(doc, userCount_);
  for (std::int16_t i = 1; i <= userCount_; ++i)
    WritePixPat(doc, Pattern(static_cast<std::int16_t>(builtInCount_ + i)));
}

bool TPixPatsHandler::Read(const AttributeDocument* doc) {
  if (GetAttributeTag(doc) != versionTag_) return false;
  const std::int16_t count = GetAttributeI16(doc);
  // Every pattern takes at least its type and three lengths (or a length).
  const std::int64_t least = doc && doc->oldFormat ? 4 : 14;
  // The least size of 14 is 2 bytes of type and three 4-byte lengths. Tag and count are checked
  // before the user entries are removed, so a block refused here leaves the table unchanged.
  if (!AttributeCountFits(count, least) || builtInCount_ + count > maximum_) return false;
  RemoveUserEntries();
  for (std::int16_t i = 0; i < count; ++i) {
    tb::PixPatHandle pp;
    if (doc && doc->oldFormat) {
      std::vector<std::uint8_t> picture;
      if (!GetBlock(doc, &picture)) return false;  // the data ends: what was read stays
      tb::PicHandle pic;
      if (picture.size() >= std::size_t(tb::kPictHeaderSize) &&
          tb::PtrToHand(picture.data(), &pic, tb::Size(picture.size())) == 0) {
        // Must come before PictureToPixPat, which reads the picture's frame as host-order numbers.
        tb::PictureToHostOrder(pic);
        pp = PictureToPixPat(pic, false);
        tb::DisposeHandle(pic);
      }
    } else if (!ReadPixPat(doc, &pp)) {
      return false;  // the data ends: what was read stays
    }
    if (pp) {
      // A pattern the full table cannot take has no other owner and is freed here; an added one
      // belongs to the table. Reading goes on either way, so the stream is passed over to the end
      // of the block.
      if (IsFull()) {
        tb::DisposePixPat(pp);
      } else {
        AddEntry(&pp.id);
      }
    }
  }
  return true;
}

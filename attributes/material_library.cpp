/*
 * Reads the front part of a material library file: version, record and preview picture. The fields
 * lie one after another, so MaterialFileReader must be called in file order, header and record
 * first, then the picture; the byte order found in the version is handed on to the later steps.
 * Failures come back as result codes or empty handles.
 */
#include "attributes/material_library.h"

#include "attributes/attribute_stream.h"
#include "platform/files/file_io.h"
#include "platform/files/file_spec.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"

namespace {

void SwapRect(tb::Rect& r) {
  r.top = SwapI16(r.top);
  r.left = SwapI16(r.left);
  r.bottom = SwapI16(r.bottom);
  r.right = SwapI16(r.right);
}

bool KnownVersion(std::uint32_t v) {
  return v == kMaterialVersion10 || v == kMaterialVersion11 || v == kMaterialVersion12;
}

}  // namespace

// Call this once, on a record still in the other byte order: a count of 3 already in host order
// would read as 768 and be refused. The name is bytes and needs no swap.
bool SwapMaterialRecord(MaterialRecord& r) {
  const std::int16_t levels = SwapI16(r.levelCount);
  if (levels < 0 || levels > kMaxMaterialLevels) return false;
  SwapBytesInPlace(&r.horizontalSize, 4);
  SwapBytesInPlace(&r.verticalSize, 4);
  r.levelCount = levels;
  SwapRect(r.imageFrame);
  SwapRect(r.textureFrame);
  SwapRect(r.levelsFrame);
  // The bound is inclusive: a count of 16 uses all 17 entries. Entries past the count stay in file
  // order.
  for (int k = 0; k <= levels; ++k) {
    SwapRect(r.levelRects[k]);
    for (std::int16_t& v : r.levelSizes[k]) v = SwapI16(v);
  }
  r.brightness1 = SwapI16(r.brightness1);
  r.brightness2 = SwapI16(r.brightness2);
  r.reflection = SwapI16(r.reflection);
  r.transparency = SwapI16(r.transparency);
  return true;
}

MaterialFileReader::MaterialFileReader(const std::filesystem::path& path) {
  tb::FSSpec spec;
  if (path.empty() || tb::PathToFSSpec(path, &spec) != 0) return;
  std::int16_t ref = 0;
  if (tb::FSpOpenDF(spec, tb::fsRdPerm, &ref) == 0) ref_ = ref;
}

MaterialFileReader::~MaterialFileReader() { Close(); }

std::int16_t MaterialFileReader::Close() {
  if (ref_ == 0) return 0;
  const std::int16_t err = tb::FSClose(ref_);
  ref_ = 0;
  return err;
}

bool MaterialFileReader::Read(void* data, std::int32_t count) {
  if (ref_ == 0 || count < 0) return false;
  std::int32_t n = count;
  return tb::FSRead(ref_, &n, data) == 0 && n == count;
}

std::int16_t MaterialFileReader::ReadHeaderAndRecord(MaterialRecord* record, bool* other) {
  std::uint32_t version = 0;
  if (!Read(&version, 4)) return -1;
  *other = (version & 0xFF) == 'V';  // the first byte written
  // On a little-endian host the bytes 'V1.0' load as 0x302E3156, whose low byte is 'V'; swapping
  // gives 0x56312E30.
  if (*other) version = static_cast<std::uint32_t>(SwapI32(static_cast<std::int32_t>(version)));
  if (!KnownVersion(version)) return -1;
  std::int32_t size = 0;
  if (!Read(&size, 4)) return -1;
  if (*other) size = SwapI32(size);
  // The record is left unread here, so the file is not positioned at the preview.
  if (size != kMaterialRecordSize) return 0;
  if (!Read(record, kMaterialRecordSize)) return -1;
  if (*other) {
    if (!SwapMaterialRecord(*record)) return -1;
  } else if (record->levelCount < 0 || record->levelCount > kMaxMaterialLevels) {
    return -1;
  }
  return 1;
}

tb::PicHandle MaterialFileReader::ReadPicture(bool other) {
  std::int32_t length = 0;
  if (!Read(&length, 4)) return tb::kNoHandle;
  if (other) length = SwapI32(length);
  if (length < tb::kPictHeaderSize) return tb::kNoHandle;
  std::int32_t eof = 0, mark = 0;
  // The mark is already past the length field. For the preview that is 4 + 4 + 344 + 4 = 356, so a
  // 1000-byte file allows at most 644 bytes.
  if (tb::GetEOF(ref_, &eof) != 0 || tb::GetFPos(ref_, &mark) != 0 || length > eof - mark)
    return tb::kNoHandle;  // a length beyond the file is never allocated
  tb::PicHandle pic = tb::NewHandle(length);
  if (!pic) return tb::kNoHandle;
  if (!Read(tb::Deref(pic), length)) {
    tb::DisposeHandle(pic);
    return tb::kNoHandle;
  }
  // Done whatever `other` says; that flag governs just the length field.
  tb::PictureToHostOrder(pic);
  return pic;
}

MaterialPreviewResult ReadMaterialLibraryFile(const std::filesystem::path& path) {
  MaterialPreviewResult out;
  MaterialFileReader file(path);
  if (!file.IsOpen()) return out;
  MaterialRecord scratch;
  const std::int16_t read = file.ReadHeaderAndRecord(&scratch, &out.otherByteOrder);
  out.result = read < 0 ? -1 : 0;
  if (read == 1) out.preview = file.ReadPicture(out.otherByteOrder);
  file.Close();
  return out;
}

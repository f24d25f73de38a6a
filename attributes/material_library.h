// The light reader of material library files (".OBM"): the version, the
// record and the preview picture, for the materials table and the library
// dialogs. A file begins with u32 version ('V1.0', 'V1.1' or 'V1.2'), u32
// record size (344) and the MaterialRecord, then three pictures (preview,
// texture, levels), each a u32 length and that many bytes, in the byte
// order of the machine that wrote it: a first byte 'V' marks the other
// byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

inline constexpr std::uint32_t kMaterialVersion10 = 0x56312E30;  // 'V1.0'
inline constexpr std::uint32_t kMaterialVersion11 = 0x56312E31;  // 'V1.1'
inline constexpr std::uint32_t kMaterialVersion12 = 0x56312E32;  // 'V1.2'
inline constexpr std::int32_t kMaterialRecordSize = 344;
inline constexpr std::int16_t kMaxMaterialLevels = 16;

#pragma pack(push, 2)
struct MaterialRecord {
  tb::Str63 name;
  float horizontalSize = 0;  // metres per texture tile
  float verticalSize = 0;
  std::int16_t levelCount = 0;  // 0: no texture
  tb::Rect imageFrame{};
  tb::Rect textureFrame{};
  tb::Rect levelsFrame{};
  tb::Rect levelRects[17]{};
  std::int16_t brightness1 = 0;
  std::int16_t brightness2 = 0;
  std::int16_t reflection = 0;
  std::int16_t transparency = 0;
  std::int16_t levelSizes[17][3]{};  // reduction factor, width, height
};
#pragma pack(pop)
static_assert(sizeof(MaterialRecord) == kMaterialRecordSize);
static_assert(offsetof(MaterialRecord, levelCount) == 72 &&
              offsetof(MaterialRecord, levelRects) == 98 &&
              offsetof(MaterialRecord, brightness1) == 234 &&
              offsetof(MaterialRecord, levelSizes) == 242);

// Reverses the record's numeric fields; false, changing nothing, when its
// level count (read in the other byte order) lies outside 0..16.
bool SwapMaterialRecord(MaterialRecord& record);

// An open library file read field by field.
class MaterialFileReader {
 public:
  explicit MaterialFileReader(const std::filesystem::path& path);
  ~MaterialFileReader();
  MaterialFileReader(const MaterialFileReader&) = delete;
  MaterialFileReader& operator=(const MaterialFileReader&) = delete;
  bool IsOpen() const { return ref_ != 0; }
  bool Read(void* data, std::int32_t count);
  // Closes the file; answers the close result.
  std::int16_t Close();

  // Version and record: 1 read (other byte order noted), 0 when the record
  // size is not 344, -1 when the version cannot be read or is unknown or
  // the record is damaged.
  std::int16_t ReadHeaderAndRecord(MaterialRecord* record, bool* otherByteOrder);
  // A picture in host order, or none (length 0, or a length or data that
  // cannot be read).
  tb::PicHandle ReadPicture(bool otherByteOrder);

 private:
  std::int16_t ref_ = 0;
};

struct MaterialPreviewResult {
  // 0: read, or no file, or a record size other than 344 (no preview);
  // -1: a version that is unknown or cannot be read, or a damaged record.
  std::int16_t result = 0;
  tb::PicHandle preview;  // the caller's to free
  bool otherByteOrder = false;
};
// Reads version, record size, record and the preview of a library file.
MaterialPreviewResult ReadMaterialLibraryFile(const std::filesystem::path& path);

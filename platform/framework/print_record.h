// The print record: the 120 bytes the standard print handler keeps, as the
// page set-up and print dialogs leave them. The first and last page are the
// 16-bit fields at 62 and 64; the rest of the record holds the destination,
// the paper, the orientation, the printer's resolution, the copies and the
// printer's name. A record of zeros reads as the defaults (a PDF file, A4
// portrait at 300 dots per inch, one copy, every page).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/memory/memory.h"

namespace fw {

#pragma pack(push, 1)
struct PrintRecordLayout {
  std::uint8_t reserved[62];
  std::int16_t firstPage;        // 62
  std::int16_t lastPage;         // 64
  std::int16_t resolutionV;      // 66, dots per inch (0: 300)
  std::int16_t resolutionH;      // 68
  std::int16_t paperWidth;       // 70, points (0: A4)
  std::int16_t paperHeight;      // 72
  std::int16_t orientation;      // 74, 0 or 1 portrait, 2 landscape
  std::int16_t copies;           // 76 (0: one)
  std::int16_t destination;      // 78, 0 a PDF file, 1 a printer
  std::uint8_t printerName[40];  // 80, length byte and up to 39 characters
};
#pragma pack(pop)
static_assert(sizeof(PrintRecordLayout) == 120);
static_assert(offsetof(PrintRecordLayout, firstPage) == 62);
static_assert(offsetof(PrintRecordLayout, lastPage) == 64);

inline constexpr std::int16_t kDefaultPrintResolution = 300;
inline constexpr std::int16_t kA4WidthPoints = 595;
inline constexpr std::int16_t kA4HeightPoints = 842;
// The unprintable margin of every side of the paper, in points.
inline constexpr std::int16_t kPrintMarginPoints = 18;

inline PrintRecordLayout ReadPrintRecord(tb::Handle record) {
  PrintRecordLayout r{};
  if (record && tb::GetHandleSize(record) >= tb::Size(sizeof r))
    std::memcpy(&r, tb::Deref(record), sizeof r);
  return r;
}
inline void WritePrintRecord(tb::Handle record, const PrintRecordLayout& r) {
  if (record && tb::GetHandleSize(record) >= tb::Size(sizeof r))
    std::memcpy(tb::Deref(record), &r, sizeof r);
}

// The effective values of a record.
inline std::int16_t RecordResolutionV(const PrintRecordLayout& r) {
  return r.resolutionV > 0 ? r.resolutionV : kDefaultPrintResolution;
}
inline std::int16_t RecordResolutionH(const PrintRecordLayout& r) {
  return r.resolutionH > 0 ? r.resolutionH : kDefaultPrintResolution;
}
// The paper as it lies (landscape turns it), in points.
inline void RecordPaper(const PrintRecordLayout& r, std::int32_t* width, std::int32_t* height) {
  std::int32_t w = r.paperWidth > 0 ? r.paperWidth : kA4WidthPoints;
  std::int32_t h = r.paperHeight > 0 ? r.paperHeight : kA4HeightPoints;
  if (r.orientation == 2) std::swap(w, h);
  *width = w;
  *height = h;
}
inline std::string RecordPrinterName(const PrintRecordLayout& r) {
  const std::size_t n = std::min<std::size_t>(r.printerName[0], sizeof r.printerName - 1);
  return std::string(reinterpret_cast<const char*>(r.printerName + 1), n);
}
inline void SetRecordPrinterName(PrintRecordLayout& r, const std::string& name) {
  const std::size_t n = std::min<std::size_t>(name.size(), sizeof r.printerName - 1);
  std::memset(r.printerName, 0, sizeof r.printerName);
  r.printerName[0] = std::uint8_t(n);
  std::memcpy(r.printerName + 1, name.data(), n);
}

}  // namespace fw

#include "platform/cadkit/dwg_reader.h"

#include <new>
#include <stdexcept>
#include <string>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_objects.h"
#include "platform/cadkit/dwg_r12.h"
#include "platform/cadkit/dwg_sections.h"
#include "platform/cadkit/kit_state.h"
#include "platform/cadkit/toolkit.h"

namespace cad {

namespace {

constexpr std::uint16_t kObjectCrcSeed = 0xC0C1;

// Checks the frame of every object the map names: its size (MS) and its
// CRC lie inside the file, the CRC matches and the object carries the handle
// the map gives it. Gives the frames read, in map order.
std::vector<DwgObjectFrame> CheckObjects(std::string_view file, const std::vector<DwgMapEntry>& map,
                                         bool r2000) {
  std::vector<DwgObjectFrame> frames;
  frames.reserve(map.size());
  for (std::size_t i = 0; i < map.size(); ++i) {
    const DwgMapEntry& e = map[i];
    DwgBitReader r(file.substr(e.address), e.address);
    const std::uint32_t size = r.MS();
    const std::size_t start = r.BytePos();
    if (size > file.size() - e.address - start || file.size() - e.address - start - size < 2)
      throw DwgDamaged{e.address, "object size overruns the file"};
    const std::size_t crcAt = e.address + start + size;
    const std::uint16_t stored =
        static_cast<std::uint16_t>(static_cast<unsigned char>(file[crcAt]) |
                                   (static_cast<unsigned char>(file[crcAt + 1]) << 8));
    if (DwgCrc16(file.substr(e.address, start + size), kObjectCrcSeed) != stored)
      throw DwgDamaged{crcAt, "object CRC does not match"};
    frames.push_back(DwgReadObjectFrame(file, e.address, r2000));
    if (frames.back().handle != e.handle)
      throw DwgDamaged{e.address, "object handle differs from its object map entry"};
  }
  return frames;
}

}  // namespace

bool DwgLooksLikeDwg(std::string_view bytes) {
  return DwgClassifyVersion(bytes) != DwgVersionKind::kNotDwg;
}

std::unique_ptr<Drawing> DwgReadDrawing(std::string_view bytes) {
  const DwgVersionKind kind = DwgClassifyVersion(bytes);
  const std::string version(bytes.substr(0, std::min<std::size_t>(bytes.size(), 6)));
  if (kind != DwgVersionKind::kReadable && version != "AC1009") {
    const std::string release = DwgReleaseName(bytes);
    DwgKitSetError(kKitVersionNotSupported,
                   "DWG " + version +
                       (release.empty() ? std::string() : " (release " + release + ")") +
                       "; save it as DXF or as DWG 2000");
    return nullptr;
  }
  try {
    // Release 11/12: a layout of its own.
    if (version == "AC1009") return DwgReadR12(bytes);
    const DwgFileHeader header = DwgReadFileHeader(bytes);
    std::size_t at = 0;
    const std::string_view vars = DwgFramedSection(
        bytes, *header.Find(kDwgSectionHeader), kDwgHeaderSentinelStart, kDwgHeaderSentinelEnd, at);
    const auto classes = DwgReadClasses(bytes, *header.Find(kDwgSectionClasses));
    const auto map = DwgReadObjectMap(bytes, *header.Find(kDwgSectionObjectMap));
    const auto frames = CheckObjects(bytes, map, header.version == "AC1015");
    auto d = std::make_unique<Drawing>();
    const auto refs = DwgReadHeaderVars(vars, at, header.version == "AC1015", *d);
    DwgDecodeObjects(bytes, header, classes, map, refs, *d, &frames);
    return d;
  } catch (const DwgDamaged& damaged) {
    DwgKitSetError(kKitDamagedFile, damaged.what + " at byte " + std::to_string(damaged.offset));
    return nullptr;
  } catch (const std::bad_alloc&) {
    DwgKitSetError(kKitNoMemory);
    return nullptr;
  } catch (const std::length_error&) {
    DwgKitSetError(kKitNoMemory);
    return nullptr;
  }
}

}  // namespace cad

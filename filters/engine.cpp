// The filter engine module "ISGDI32.DLL". For an import it relays each
// filter module's elements to the program's driver entry named in the
// parameter block: a stream opens the driver (version, then the open
// message with the reply and work sizes, the progress record and the
// capability array), frames every element in its 16-byte header, reports
// the file position to the program's progress callback and closes the
// driver at the end. For an export it offers the CGI handle and its
// function table; the export primitives are not served yet.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/filter_abi.h"

#define ORB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Stream {
  FilterDriverProc driver = nullptr;
  FilterProgressProc progress = nullptr;
  FilterProgressRecord progressRecord{};
  FilterDriverOpenRecord open{};
  std::int32_t capabilities[kFilterCapabilityCount] = {};
  std::vector<std::uint8_t> record;
  std::int32_t lastPosition = -1;
};

constexpr std::uint32_t kReplySize = 256;
constexpr std::uint32_t kWorkSize = 4096;
constexpr int kTableEntries = 400;
constexpr int kCloseEntry = 307;

using TableEntry = std::int32_t (*)(std::uintptr_t handle, ...);

// Stand-in until exporting CGM, WMF, HP-GL, PostScript and GIF through
// graphics filters lands: the export primitives of the table answer 0 and
// draw nothing.
std::int32_t Unserved(std::uintptr_t, ...) { return 0; }
std::int32_t CloseCgi(std::uintptr_t handle, ...) {
  delete reinterpret_cast<std::uint32_t*>(handle);
  return 0;
}

TableEntry* FunctionTable() {
  static TableEntry table[kTableEntries] = {};
  if (!table[0]) {
    for (TableEntry& e : table) e = Unserved;
    table[kCloseEntry] = CloseCgi;
  }
  return table;
}

}  // namespace

ORB_EXPORT std::uintptr_t C_OpenCGI(std::int32_t) {
  return reinterpret_cast<std::uintptr_t>(new std::uint32_t(0));
}

ORB_EXPORT TableEntry* C_GetGDSFAddr(std::uintptr_t handle) {
  return handle ? FunctionTable() : nullptr;
}

ORB_EXPORT void* ISG_OpenStream(const FilterImportParams* params) {
  if (!params || !params->driver || !params->driver->driverEntry) return nullptr;
  auto stream = std::make_unique<Stream>();
  stream->driver = params->driver->driverEntry;
  stream->progress = params->driver->progress;
  std::uint8_t version[4] = {};
  stream->driver(0, kFilterDriverVersion, version, 0);
  stream->progressRecord.function = stream->progress;
  stream->open.replySize = kReplySize;
  stream->open.workSize = kWorkSize;
  stream->open.progress = &stream->progressRecord;
  stream->open.capabilities = stream->capabilities;
  if (stream->driver(0, kFilterDriverOpen, &stream->open, 0) != 0) {
    stream->driver(0, kFilterDriverClose, nullptr, 0);
    return nullptr;
  }
  return stream.release();
}

ORB_EXPORT std::int32_t ISG_SendElement(void* handle, std::uint32_t id, const void* parameters,
                                        std::uint32_t length) {
  auto* s = static_cast<Stream*>(handle);
  if (!s) return 0;
  s->record.assign(sizeof(FilterElementHeader) + length, 0);
  FilterElementHeader header{};
  header.id = id;
  header.length = length;
  std::memcpy(s->record.data(), &header, sizeof header);
  if (length) std::memcpy(s->record.data() + sizeof header, parameters, length);
  return s->driver(0, kFilterDriverElement, s->record.data(), 0);
}

ORB_EXPORT void ISG_Progress(void* handle, std::int32_t position) {
  auto* s = static_cast<Stream*>(handle);
  if (!s || !s->progress || position <= s->lastPosition) return;
  s->lastPosition = position;
  s->progress(0, 0, 0, position, 0, 0, 0);
}

ORB_EXPORT std::int32_t ISG_CloseStream(void* handle) {
  std::unique_ptr<Stream> s(static_cast<Stream*>(handle));
  if (!s) return 0;
  return s->driver(0, kFilterDriverClose, nullptr, 0);
}

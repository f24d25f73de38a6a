// The filter engine module "ISGDI32.DLL". For an import it relays each
// filter module's elements to the program's driver entry named in the
// parameter block: a stream opens the driver (version, then the open
// message with the reply and work sizes, the progress record and the
// capability array), frames every element in its 16-byte header, reports
// the file position to the program's progress callback and closes the
// driver at the end. For an export it offers the CGI handle and its
// function table: every call is recorded as an element record of the
// handle's metafile, which "close the output" hands to the filter's output
// driver ("dd_entry"), unless an error is pending or the run was stopped.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "filters/cgi_calls.h"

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

// One CGI handle of an export: the metafile recorded so far (every call
// as an element record, one after the other in one block, with where each
// starts), the target and driver record the output was opened with, the
// pending error, and the call being read (reused from call to call).
struct CgiHandle {
  CgiRecordStore metafile;
  CgiCall call;
  std::string target;
  FilterDriverRecord* driver = nullptr;
  bool opened = false;
  std::int16_t pendingError = 0;
};

// Error codes of the engine (answered by the error query).
constexpr std::int16_t kNoOutputDriver = 20;
constexpr std::int16_t kOutputNotOpen = 21;

// The status block's stop flag (the program sets it when the export was
// cancelled or failed): the output then writes nothing.
bool Stopped(const FilterDriverRecord* driver) {
  if (!driver || !driver->statusInfo) return false;
  // The stop word follows the owner window, the two instance words, the
  // status window, two 16-bit words and four 32-bit progress words.
  struct StatusHead {
    std::uint32_t ownerWindow;
    std::uintptr_t instance[2];
    std::uintptr_t statusWindow;
    std::int16_t dialogCancel;
    std::int16_t busy;
    std::int32_t progress[4];
    std::int16_t stop;
  };
  return static_cast<const StatusHead*>(driver->statusInfo)->stop != 0;
}

// Hands the recorded metafile to the filter's output driver: open with the
// target, every record, close. The driver's non-zero answers become the
// pending error. The records stay where they are, unchanged, until the
// close has returned (the handle is deleted only after), so the driver may
// read them there instead of copying each one.
void WriteOutput(CgiHandle& h) {
  auto output = h.driver ? reinterpret_cast<FilterDriverProc>(h.driver->outputDriver) : nullptr;
  if (!output) {
    h.pendingError = kNoOutputDriver;
    return;
  }
  CgiOutputOpen open{h.target.c_str()};
  std::int32_t result = output(0, kFilterDriverOpen, &open, 0);
  for (std::size_t k = 0; result == 0 && k < h.metafile.size(); ++k)
    result = output(0, kFilterDriverElement, const_cast<std::uint8_t*>(h.metafile.Data(k)), 0);
  // The close commits the file only when nothing failed; with a result
  // pending it discards what was written.
  std::int32_t commit = result == 0 ? 1 : 0;
  const std::int32_t closed = output(0, kFilterDriverClose, &commit, 0);
  if (result == 0) result = closed;
  if (result != 0) h.pendingError = std::int16_t(result);
}

template <int I>
std::int32_t Entry(std::uintptr_t handle, ...) {
  auto* h = reinterpret_cast<CgiHandle*>(handle);
  if (!h) return 1;
  if constexpr (I != 299 && I != 302 && I != 306 && I != 307) {
    // A primitive or an attribute: recorded straight from its arguments.
    va_list args;
    va_start(args, handle);
    try {
      RecordCgiCall(I, args, &h->metafile);
    } catch (const std::bad_alloc&) {
      h->pendingError = -108;
    }
    va_end(args);
    return 0;
  }
  CgiCall& call = h->call;
  ClearCgiCall(&call);
  va_list args;
  va_start(args, handle);
  const bool known = ReadCgiCall(I, args, &call);
  va_end(args);
  if (!known) return 0;
  switch (I) {
    case 299:
      if (call.pendingOut) *call.pendingOut = h->pendingError != 0;
      if (call.codeOut) *call.codeOut = h->pendingError;
      return 0;
    case 302:
      h->target = call.texts.empty() ? std::string() : call.texts[0];
      h->driver = reinterpret_cast<FilterDriverRecord*>(call.ints.empty() ? 0 : call.ints.back());
      h->opened = !h->target.empty();
      if (!h->opened) return kOutputNotOpen;
      break;
    case 306:
      if (!h->opened) {
        h->pendingError = kOutputNotOpen;
        return kOutputNotOpen;
      }
      h->opened = false;
      if (h->pendingError == 0 && !Stopped(h->driver)) WriteOutput(*h);
      return h->pendingError;
    case 307:
      delete h;
      return 0;
    default:
      break;
  }
  try {
    const std::size_t length = CgiRecordLength(call);
    WriteCgiRecord(call, length, h->metafile.Add(16 + length));
  } catch (const std::bad_alloc&) {
    h->pendingError = -108;
  }
  return 0;
}

using TableEntry = std::int32_t (*)(std::uintptr_t handle, ...);

// The entries as one array initialiser (a pack expansion, not a fold:
// every compiler takes 400 of them).
template <std::size_t... I>
std::array<TableEntry, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
  return {{&Entry<int(I)>...}};
}

TableEntry* FunctionTable() {
  static std::array<TableEntry, kCgiTableEntries> table =
      MakeTable(std::make_index_sequence<kCgiTableEntries>());
  return table.data();
}

}  // namespace

ORB_EXPORT std::uintptr_t C_OpenCGI(std::int32_t) {
  auto* h = new (std::nothrow) CgiHandle();
  return reinterpret_cast<std::uintptr_t>(h);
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

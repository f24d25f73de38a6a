/*
 * Runs the driver's life from open to close and routes each element record to its handler.
 * FilterDriverEntry switches on the message: open builds one shared FilterDriverState with its
 * buffers, an element runs the handler picked from the element table, and close lets the current
 * import take a last device step before the state is freed. Handlers answer through that state,
 * with bytes in the reply buffer and a number in replyValue, which the entry returns.
 */
#include "exchange/filters/filter_driver.h"

#include <cstring>
#include <memory>
#include <new>

#include "exchange/filters/filter_element_table.h"
#include "exchange/filters/filter_import_translator.h"
#include "exchange/filters/filter_record.h"

// Each number is an index into the caller's capability array, so number 75 needs an array of at
// least 76 entries.
const FilterCapability kFilterDriverCapabilities[54] = {
    {50, -1}, {48, -1}, {0, 300}, {1, -1},  {2, -1},  {3, -1},  {4, -1},
    {5, -1},  {9, -1},  {10, -1}, {11, -1}, {12, -1}, {13, -1}, {14, -1},
    {15, -1}, {16, -1}, {17, -1}, {18, -1}, {19, 0},  {20, 0},  {21, 0},
    {22, 0},  {23, 0},  {24, -1}, {25, -1}, {26, -1}, {27, -1}, {28, -1},
    {29, -1}, {31, 0},  {32, -1}, {33, -1}, {34, -1}, {35, -1}, {36, -1},
    {37, -1}, {38, 0},  {39, 0},  {40, 0},  {41, -1}, {44, 0},  {45, 0},
    {55, -1}, {56, -1}, {57, -1}, {58, -1}, {59, -1}, {49, 19}, {75, std::int32_t(0xF000003E)},
    {60, 0},  {61, 0},  {62, 0},  {47, 0},  {54, 0},
};

namespace {

std::unique_ptr<FilterDriverState> gDriver;

}  // namespace

FilterDriverState* FilterDriverCurrentState() { return gDriver.get(); }
std::int32_t FilterDriverStateWord() { return gDriver ? gDriver->stateWord : -1; }
std::int32_t FilterDriverColourSelectionMode() {
  return gDriver ? gDriver->colourSelectionMode : 0;
}
void SetFilterDriverColourSelectionMode(std::int32_t mode) {
  if (gDriver) gDriver->colourSelectionMode = mode;
}

void CopyToReplyBuffer(const void* bytes, std::uint32_t length) {
  // Each call starts at byte 0 again, so a second copy overwrites the first. With a 4-byte buffer,
  // a copy of 8 bytes writes 4 and drops the rest.
  if (!gDriver || gDriver->reply.empty()) return;
  const std::size_t n = std::min<std::size_t>(length, gDriver->reply.size());
  std::memcpy(gDriver->reply.data(), bytes, n);
}

std::int32_t CallProgressCallback(FilterProgressProc function, std::uint32_t userData,
                                  std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                  std::int32_t e, std::int32_t f) {
  return function ? function(userData, a, b, c, d, e, f) : 0;
}

std::int32_t OpenFilterDriver(FilterDriverOpenRecord* record) {
  if (!record) return kDriverOpenFailed;
  if (!gDriver) {
    gDriver.reset(new (std::nothrow) FilterDriverState());
    if (!gDriver) return kDriverOpenFailed;
  }
  FilterDriverState& d = *gDriver;
  d.progress = record->progress;
  std::int32_t answer = 0;
  if (d.progress) {
    answer = CallProgressCallback(d.progress->function, d.progress->userData, 0, -2, 100, 0, 0, 0);
  }
  d.pendingCount = 0;
  d.secondCount = 0;
  std::memset(d.inquiryBlock, 0, sizeof d.inquiryBlock);
  d.replyValue = 0;
  // After this refusal or a failed allocation a new state object stays, but its word is still -1.
  // FilterDriverEntry takes that as not open, so a later open can try again.
  if (record->replySize > kLargestDriverBuffer || record->workSize > kLargestDriverBuffer) {
    return kDriverOpenFailed;
  }
  try {
    d.reply.assign(record->replySize, 0);
    d.work.assign(record->workSize, 0);
    d.colours[0].assign(1024, 0);
    d.colours[1].assign(768, 0);
    d.colours[2].assign(768, 0);
  } catch (const std::bad_alloc&) {
    d.reply = {};
    d.work = {};
    for (auto& c : d.colours) c = {};
    return kDriverOpenFailed;
  }
  // Points into the driver's own vector, so the caller may use it until the driver closes.
  record->replyBuffer = d.reply.empty() ? nullptr : d.reply.data();
  d.stateWord = kDriverOpen;
  if (record->capabilities) {
    for (const FilterCapability& c : kFilterDriverCapabilities) {
      record->capabilities[c.number] = c.value;
      if (c.number == 38) d.colourSelectionMode = c.value;
    }
    record->capabilities[47] = 0;
  }
  return answer;
}

void CloseFilterDriver() {
  if (!gDriver || gDriver->stateWord == -1) return;
  FilterDriverState& d = *gDriver;
  // A close inside a picture passes through the ended state: 8 becomes 16, which differs from 1,
  // so the import gets a device step without a record. A word of 1 skips that step.
  if (d.stateWord & (kPictureDescriptor | kPictureBody | kInFigure)) d.stateWord = kPictureEnded;
  if (d.stateWord != kDriverOpen) {
    d.stateWord = kDriverOpen;
    if (FilterImportTranslator* t = CurrentFilterImport()) t->TranslateDeviceStep(nullptr);
  }
  gDriver.reset();
}

extern "C" std::int32_t FilterDriverEntry(std::uint32_t, std::int32_t message, void* data,
                                          std::uint32_t) {
  // The low 16 bits are read as signed, so 0xFFFF and -1 both select close.
  switch (static_cast<std::int16_t>(message & 0xFFFF)) {
    case kFilterDriverOpen:
      if (gDriver && gDriver->stateWord != -1) return 0;
      return OpenFilterDriver(static_cast<FilterDriverOpenRecord*>(data));
    case kFilterDriverElement: {
      if (!gDriver) return 0;
      gDriver->replyValue = 0;
      // The word -1 has all bits set and would match any non-zero mask, so it is turned away
      // before the table is asked.
      if (gDriver->stateWord <= 0 || !data) return 0;
      const FilterElementView record(data);
      // The engine calls from inside a filter module: nothing may raise
      // through it. The translator's steps keep their own failures; what
      // escapes a handler stops the import as a memory failure.
      try {
        FindElementHandler(record.Id())(record);
      } catch (...) {
        if (FilterImportTranslator* t = CurrentFilterImport()) {
          // An error already recorded is kept, so the first failure is the one reported.
          if (t->errorWord == 0) t->errorWord = -108;
        }
      }
      return gDriver ? gDriver->replyValue : 0;
    }
    case kFilterDriverClose:
      if (gDriver) gDriver->replyValue = 0;
      CloseFilterDriver();
      return 0;
    case kFilterDriverVersion:
      if (data) {
        const std::uint32_t version = kFilterDriverVersionValue;
        std::memcpy(data, &version, 4);
      }
      return 4;
    default:
      return 0;
  }
}

// One element record as the element stream holds it (its size, the record,
// its extra data, then its members), of any kind. Input: one byte whose
// lowest bit says the record is of the other byte order, then the stream.
// A record read whole is checked, measured, written again, copied and
// freed, as the element lists do with what they read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byte_flips.h"
#include "core/reading_flags.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/main_document.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"
#include "platform/text/byte_order.h"
#include "tools/mesh_element.h"
#include "tools2d/polyline_tools.h"

namespace {

TMainDocument* gDocument = nullptr;

void SetUp() {
  orbfuzz::SetUpDrawingUnits();
  // The reader needs the document's tool handler only; one document serves
  // the whole run.
  static orbfuzz::DocumentScope document;
  gDocument = &*document;
}

void Flip2(std::uint8_t* p) { std::reverse(p, p + 2); }

// The 16-bit fields the kind's swap reads its counts from, at their
// offsets in the record: the point count, a polyline's figure count, a
// mesh's face count and its faces' three words.
std::vector<std::size_t> CountFields(const TTool& tool, const std::uint8_t* r, std::size_t size) {
  std::vector<std::size_t> out{38};
  std::int16_t n = 0;
  std::memcpy(&n, r + 38, 2);
  if (n < 0) return out;
  if (dynamic_cast<const TMyPolyLine*>(&tool)) {
    const std::size_t at = std::size_t(FigureCountOffset(n));
    if (at + 2 <= size) out.push_back(at);
  } else if (tool.kind == TToolHandler::kMeshKind) {
    const std::size_t at = std::size_t(kMeshVertexOffset) + 26 * std::size_t(n);
    if (at + 2 > size) return out;
    out.push_back(at);
    std::int16_t m = 0;
    std::memcpy(&m, r + at, 2);
    for (std::int16_t j = 0; j < m && at + 2 + 8 * std::size_t(j) + 6 <= size; ++j)
      for (std::size_t w = 0; w < 3; ++w) out.push_back(at + 2 + 8 * std::size_t(j) + 2 * w);
  }
  return out;
}

// A record stream in the other byte order, made with the kinds' own swaps:
// each record's count fields are turned first, so that the swap reads the
// counts it would read in a file of the other order; the swap then turns
// every field, and the count fields are turned once more.
orbfuzz::Bytes OtherOrder(const orbfuzz::Bytes& native) {
  orbfuzz::Bytes out = native;
  ReadingFlagsScope flags(1, 0);
  std::size_t at = 0;
  while (at + 4 <= out.size()) {
    std::int32_t size = 0;
    std::memcpy(&size, native.data() + at, 4);
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + 4));
    const std::size_t r = at + 4;
    if (size < kElementRecordSize || r + std::size_t(size) + 4 > out.size()) break;
    std::int32_t kind = 0;
    std::memcpy(&kind, native.data() + r, 4);
    TTool* tool = gDocument->toolHandler->ToolOfKind(kind);
    if (!tool) break;
    tb::OwnedHandle h(tb::NewHandle(size));
    std::memcpy(tb::Deref(h.get()), native.data() + r, std::size_t(size));
    const std::vector<std::size_t> counts =
        CountFields(*tool, native.data() + r, std::size_t(size));
    for (std::size_t c : counts) Flip2(tb::Deref(h.get()) + c);
    tool->SwapElementByteOrder(h.get());
    for (std::size_t c : counts) Flip2(tb::Deref(h.get()) + c);
    // The kind word is the stream's own, turned like the size.
    std::memcpy(out.data() + r, tb::Deref(h.get()), std::size_t(size));
    std::uint32_t k = tb::ReverseFourBytes(std::uint32_t(kind));
    std::memcpy(out.data() + r, &k, 4);
    const std::size_t extraAt = r + std::size_t(size);
    std::int32_t extra = 0;
    std::memcpy(&extra, native.data() + extraAt, 4);
    std::reverse(out.begin() + std::ptrdiff_t(extraAt), out.begin() + std::ptrdiff_t(extraAt + 4));
    at = extraAt + 4 + std::size_t(std::max(extra, 0));
  }
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  TToolHandler& tools = *gDocument->toolHandler;
  for (std::int16_t k = 0; k < tools.toolCount; ++k) {
    TTool* tool = tools.ToolOfKind(k);
    if (!tool) continue;
    tb::Handle h = orbfuzz::MakeElementOfKind(tools, *tool);
    if (!h) continue;
    const orbfuzz::Bytes native =
        orbfuzz::WriteToBytes([&](std::int16_t f) { tool->WriteElementTree(f, h); });
    tool->DisposeElement(&h);
    for (std::uint8_t order : {0, 1}) {
      orbfuzz::Bytes seed{order};
      const orbfuzz::Bytes body = order ? OtherOrder(native) : native;
      seed.insert(seed.end(), body.begin(), body.end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("element_records", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TToolHandler& tools = *gDocument->toolHandler;
  tb::Handle h;
  try {
    ReadingFlagsScope flags(data[0] & 1, 0);
    orbfuzz::ReadFromBytes({data + 1, size - 1},
                           [&](std::int16_t file) { tools.ReadElement(file, &h); });
  } catch (const tb::FailureError&) {
    return 0;  // refused with its code; nothing is kept
  }
  TTool* tool = ToolOfElement(h);
  if (!tool) {
    tb::DisposeHandle(h);
    return 0;
  }
  try {
    if (tool->IsValidElement(h)) {
      tool->ComputeElementBounds(h);
      orbfuzz::WriteToBytes([&](std::int16_t f) { tool->WriteElementTree(f, h); });
      tb::Handle copy = h;
      tool->DuplicateElement(&copy);
      tool->DisposeElement(&copy);
    }
  } catch (const tb::FailureError&) {
  }
  tool->DisposeElement(&h);
  return 0;
}

#include "document/edition_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/layout.h"
#include "core/stream_stack.h"
#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"

namespace {

void PutBytes(std::uint8_t*& at, const void* data, std::size_t n) {
  std::memcpy(at, data, n);
  at += n;
}

template <class T>
void Put(std::uint8_t*& at, T value) {
  PutBytes(at, &value, sizeof value);
}

template <class T>
T Get(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The drawing scale as the header keeps it: cut toward zero and held to
// what an i16 can hold, so a large scale does not wrap to a negative one.
std::int16_t HeaderScale(double scale) {
  if (!std::isfinite(scale)) return 1;
  const double cut = std::trunc(scale);
  return static_cast<std::int16_t>(std::clamp(cut, -32768.0, 32767.0));
}

}  // namespace

std::int32_t ElementStreamSize(tb::Handle element) {
  if (!element) return 0;
  TTool* tool = ToolOfElement(element);
  if (!tool) return 0;
  StreamScope counting(0, 0, kStreamCount, false);
  tool->WriteElementTree(0, element);
  return StreamGetPosition(0);
}

tb::Handle WriteAttributeTablesToHandle(TMainDocument& document) {
  return WriteAttributeTablesBlock(document);
}

tb::Handle WriteSectionNativeData(TMainDocument& document, tb::Handle group) {
  const std::int32_t e = ElementStreamSize(group);
  tb::Handle tables = WriteAttributeTablesToHandle(document);
  const std::int32_t t = tables ? static_cast<std::int32_t>(tb::GetHandleSize(tables)) : 0;
  tb::ScopeExit freeTables([&] {
    if (tables) tb::DisposeHandle(tables);
  });
  const ElementRecord* header = ElementHeader(group);
  std::uint8_t fixed[46] = {};
  std::uint8_t* at = fixed;
  Put<std::uint32_t>(at, kNativeEditionTag);
  Put<std::int32_t>(at, header ? header->pointCount + 1 : 1);
  if (header) {
    PutBytes(at, &header->minV, 32);
  } else {
    at += 32;
  }
  Put<std::int16_t>(at, HeaderScale(document.layout ? document.layout->drawingScale : 1.0));
  Put<std::int32_t>(at, e);
  // One write context over the whole block: the fields, then the group
  // written straight into it by its tools, then the tables.
  const std::int32_t total = kNativeEditionFixedSize + e + t;
  StreamScope scope(1, total, kStreamWrite, false);
  if (!StreamCurrentContext().buffer) tb::Failure(tb::kMemFullErr);
  std::int32_t n = sizeof fixed;
  StreamWriteBytes(1, n, fixed);
  if (e > 0) ToolOfElement(group)->WriteElementTree(1, group);
  n = 4;
  StreamWriteBytes(1, n, &t);
  if (t > 0) {
    n = t;
    StreamWriteBytes(1, n, tb::Bytes(tables).data());
  }
  return StreamAttachHandle(tb::kNoHandle);
}

bool ReadSectionNativeBlock(TMainDocument& document, tb::Handle block, NativeEditionContent& out) {
  out = NativeEditionContent{};
  const auto bytes = tb::Bytes(block);
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (size < kNativeEditionFixedSize || !document.toolHandler) return false;
  const std::int32_t e = Get<std::int32_t>(bytes.data() + 42);
  if (e < 0 || kNativeEditionFixedSize + std::int64_t(e) > size) return false;
  const std::int32_t t = Get<std::int32_t>(bytes.data() + 46 + e);
  if (t < 0 || kNativeEditionFixedSize + std::int64_t(e) + t > size) return false;
  const double scale = Get<std::int16_t>(bytes.data() + 40);
  if (e == 0) return false;

  TToolHandler& tools = *document.toolHandler;
  tb::Handle element = tb::kNoHandle;
  try {
    tb::Handle copy = tb::NewHandle(e);
    tb::FailNIL(copy);
    std::memcpy(tb::Bytes(copy).data(), bytes.data() + 46, static_cast<std::size_t>(e));
    StreamScope scope(1, e, kStreamRead, false);
    // The context made its own buffer for the length; the copy replaces it.
    tb::DisposeHandle(StreamAttachHandle(copy));
    tools.ReadElement(1, &element);
    if (StreamGetPosition(1) != e) tb::Failure(1, 0, "the element stream does not end at its size");
  } catch (const tb::FailureError&) {
    if (element) {
      if (TTool* tool = ToolOfElement(element)) tool->DisposeElement(&element);
    }
    return false;
  }
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool || !tool->IsValidElement(element)) {
    if (tool) tool->DisposeElement(&element);
    return false;
  }
  if (t > 0) {
    out.tables = tb::NewHandle(t);
    if (!out.tables) {
      tool->DisposeElement(&element);
      return false;
    }
    std::memcpy(tb::Bytes(out.tables).data(), bytes.data() + 50 + e, static_cast<std::size_t>(t));
  }
  out.element = element;
  out.scale = scale;
  return true;
}

// Shared set-up of the element-list tests: the program's resources, a tool
// handler with the element kinds, lists freed at the end of each test,
// alerts recorded by their message number, and byte captures of what the
// list writers write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

namespace list_test {

using Bytes = std::vector<std::uint8_t>;

// Counts what the writer writes, then writes it into a buffer of that size.
template <class Writer>
Bytes WriteToBytes(Writer&& write) {
  std::int32_t size = 0;
  {
    StreamScope counting(0, 0, kStreamCount, false);
    write();
    size = StreamGetPosition(0);
  }
  Bytes out(static_cast<std::size_t>(size));
  StreamScope writing(1, size, kStreamWrite, false);
  write();
  tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  if (size > 0) std::memcpy(out.data(), tb::Deref(block), out.size());
  tb::DisposeHandle(block);
  return out;
}

// Runs the reader over the bytes; answers how many it took.
template <class Reader>
std::int32_t ReadFromBytes(const Bytes& bytes, Reader&& read) {
  tb::Handle block = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (!bytes.empty()) std::memcpy(tb::Deref(block), bytes.data(), bytes.size());
  StreamScope reading(0, 0, kStreamRead, false);
  StreamAttachHandle(block);
  struct Detach {
    ~Detach() { tb::DisposeHandle(StreamAttachHandle(tb::kNoHandle)); }
  } detach;
  read();
  return StreamGetPosition(0);
}

// The text of message n of 'STR#' 162.
inline std::string Message(std::int16_t n) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, n);
  return text.Str();
}

class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    tools_.ToolsUnitSetup(nullptr, nullptr);
    ResetDocumentRefreshMarks();
    ClearReadingFlags();
    gXRefRefreshState = 0;
    SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
  }
  void TearDown() override {
    for (TLayerG* l : lists_) {
      l->ObjectListDisposeAll();
      l->Free();
    }
    lists_.clear();
    SetAlertPresenter({});
    ResetDocumentRefreshMarks();
    ClearReadingFlags();
    gXRefRefreshState = 0;
    NonInteractiveFlag = false;
    tb::CloseResFile(ref_);
  }

  TLayerG& NewList(std::int32_t kind = 1) {
    auto* l = new TLayerG();
    lists_.push_back(l);
    l->Initialize(kind);
    return *l;
  }

  TTool& Tool(std::int16_t kind = 5) { return *tools_.ToolOfKind(kind); }

  // A point element of the kind with the given vertices (v, h pairs).
  tb::Handle Element(std::initializer_list<double> coords, std::int16_t kind = 5) {
    const auto n = static_cast<std::int16_t>(coords.size() / 2);
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + n * kElementVertexSize);
    Tool(kind).InitElementStyle(h);
    ElementHeader(h)->pointCount = n;
    std::int32_t i = 1;
    for (auto it = coords.begin(); it != coords.end(); it += 2, ++i) {
      ElementVertex(h, i)->first = *it;
      ElementVertex(h, i)->second = *(it + 1);
    }
    Tool(kind).ComputeElementBounds(h);
    return h;
  }

  // Appends a line to the list on the layer (the current one for -1).
  tb::Handle AddLine(TLayerG& list, std::int16_t layer, double v = 0, double h = 0,
                     bool selected = false) {
    tb::Handle e = Element({v, h, v + 1, h + 1});
    list.ObjectListAppend(e);
    if (layer >= 0) list.ObjectSetLayer(&e, layer);
    if (selected) Tool().SetSelected(e, 1);
    return e;
  }

  // Whether message n was shown, and how often.
  int AlertCount(std::int16_t n) const {
    int count = 0;
    for (const std::string& m : alerts_) count += (m == Message(n));
    return count;
  }

  TToolHandler tools_;
  std::vector<TLayerG*> lists_;
  std::vector<std::string> alerts_;
  tb::ResFileRef ref_ = tb::kNoResFile;
};

}  // namespace list_test

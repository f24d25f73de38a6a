// Shared set-up of the drawing-document tests: the program's resources, a
// clean state of the process-wide marks and flags, new documents freed at
// the end of each test, element records and byte captures of records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/main_document.h"
#include "platform/resources/resource_manager.h"

namespace doc_test {

inline LayOutPreferences gPreferences;
inline LayOutPreferences TestPreferences() { return gPreferences; }

class DocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    gPreferences = LayOutPreferences{};
    oldPreferences_ = SetLayOutPreferencesProc(TestPreferences);
    ResetDocumentRefreshMarks();
    ClearReadingFlags();
  }
  void TearDown() override {
    for (TMainDocument* d : documents_) d->Free();
    documents_.clear();
    ResetDocumentRefreshMarks();
    ClearReadingFlags();
    SetLayOutPreferencesProc(oldPreferences_);
    tb::CloseResFile(ref_);
  }

  // A new document, initialised as the application makes it.
  TMainDocument& NewDocument() {
    auto* d = new TMainDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return *d;
  }

  std::vector<TMainDocument*> documents_;
  tb::ResFileRef ref_ = tb::kNoResFile;
  LayOutPreferencesProc oldPreferences_ = nullptr;
};

// A two-point element of the tool's kind from (f1, s1) to (f2, s2).
inline tb::Handle MakeLine(TTool& tool, double f1, double s1, double f2, double s2,
                           std::int16_t layer = -1) {
  tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(h);
  ElementRecord* e = ElementHeader(h);
  e->pointCount = 2;
  e->layer = layer;
  ElementVertex(h, 1)->first = f1;
  ElementVertex(h, 1)->second = s1;
  ElementVertex(h, 2)->first = f2;
  ElementVertex(h, 2)->second = s2;
  return h;
}

inline TTool& Tool2D(TMainDocument& d) { return *d.toolHandler->ToolOfKind(5); }
inline TTool& Tool3D(TMainDocument& d) {
  return *d.toolHandler->ToolOfKind(TToolHandler::kMeshKind);
}

using Bytes = std::vector<std::uint8_t>;

// What a writer writes, captured through a counting pass and a write pass.
inline Bytes Capture(const std::function<void(std::int16_t)>& writer) {
  std::int32_t length = 0;
  {
    // Counting runs without a file: positions come from the context.
    StreamScope count(0, 0, kStreamCount);
    writer(0);
    length = StreamCurrentContext().position;
  }
  StreamScope write(1, length, kStreamWrite);
  writer(1);
  EXPECT_EQ(StreamCurrentContext().position, length);
  tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  Bytes bytes(tb::Deref(block), tb::Deref(block) + tb::GetHandleSize(block));
  tb::DisposeHandle(block);
  return bytes;
}

// Text written through the stream's text lines, split at the carriage
// returns (tabs kept, line feeds dropped).
inline std::vector<std::string> TextLines(const Bytes& bytes) {
  std::vector<std::string> out;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\r') {
      out.push_back(line);
      line.clear();
    } else if (b != '\n') {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// Runs a reader over the bytes; answers the bytes it consumed.
inline std::int32_t Replay(const Bytes& bytes, const std::function<void(std::int16_t)>& reader) {
  StreamScope read(1, std::int32_t(bytes.size()), kStreamRead);
  tb::Handle block = tb::NewHandle(std::int32_t(bytes.size()));
  if (!bytes.empty()) std::memcpy(tb::Deref(block), bytes.data(), bytes.size());
  tb::DisposeHandle(StreamAttachHandle(block));
  reader(1);
  return StreamCurrentContext().position;
}

// Little-endian field access of captured bytes.
template <class T>
T Field(const Bytes& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
template <class T>
void SetField(Bytes& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Reverses the bytes of a field in place.
inline void Reverse(Bytes& bytes, std::size_t offset, std::size_t size) {
  std::reverse(bytes.begin() + std::ptrdiff_t(offset),
               bytes.begin() + std::ptrdiff_t(offset + size));
}

}  // namespace doc_test

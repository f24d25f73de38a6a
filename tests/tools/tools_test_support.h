// Shared set-up of the tool framework tests: the program's resources, an
// application with its command queue, the tool framework installed, new
// drawing documents freed at the end of each test, and byte captures of
// what a writer writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/preferences.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "dimensions/dimensions_unit.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/resources/resource_manager.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace tools_test {

class ToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    savedPreferences_ = gPreferences;
    gPreferences.returnToTool = 1;
    gPreferences.showVertices = 1;
    ResetDocumentRefreshMarks();
    ClearReadingFlags();
    ResetToolFlags();
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    InitPolylineUnit();
    DimensionUnitInit();
    // Points are converted without the snapping chain unless a test installs
    // a snap of its own.
    oldSnap_ = SetSnapWorldPointProc(nullptr);
  }
  void TearDown() override {
    for (TMainDocument* d : documents_) {
      app_.DiscardQueuedCommandsFor(d);
      d->Free();
    }
    documents_.clear();
    SetSnapWorldPointProc(oldSnap_);
    ReleaseToolsUnit();
    ResetToolFlags();
    ClearReadingFlags();
    ResetDocumentRefreshMarks();
    gPreferences = savedPreferences_;
    tb::CloseResFile(ref_);
  }

  TMainDocument& NewDocument() {
    auto* d = new TMainDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return *d;
  }

  // Reads the drawing file at `path` into a new document, freed with the
  // others; a refused file frees it and fails as the reader does.
  TMainDocument& OpenDrawing(const std::filesystem::path& path) {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->GetFile()->Specify(path);
    {
      tb::OnFailure freeIt([d] { d->Free(); });
      d->ReadFromFile(false);
      freeIt.Disarm();
    }
    documents_.push_back(d);
    return *d;
  }

  fw::TApplication app_;
  std::vector<TMainDocument*> documents_;
  tb::ResFileRef ref_ = tb::kNoResFile;
  PreferencesRecord savedPreferences_{};
  SnapWorldPointProc oldSnap_ = nullptr;
};

using Bytes = std::vector<std::uint8_t>;

// What a writer writes, through a counting pass and a write pass.
inline Bytes Capture(const std::function<void(std::int16_t)>& writer) {
  std::int32_t length = 0;
  {
    StreamScope count(0, 0, kStreamCount);
    writer(0);
    length = StreamCurrentContext().position;
  }
  StreamScope write(1, length, kStreamWrite);
  writer(1);
  tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  Bytes bytes(tb::Deref(block), tb::Deref(block) + tb::GetHandleSize(block));
  tb::DisposeHandle(block);
  return bytes;
}

// Runs a reader over the bytes; answers how many it consumed.
inline std::int32_t Replay(const Bytes& bytes, const std::function<void(std::int16_t)>& reader) {
  StreamScope read(1, std::int32_t(bytes.size()), kStreamRead);
  tb::Handle block = tb::NewHandle(std::int32_t(bytes.size()));
  if (!bytes.empty()) std::memcpy(tb::Deref(block), bytes.data(), bytes.size());
  tb::DisposeHandle(StreamAttachHandle(block));
  reader(1);
  return StreamCurrentContext().position;
}

template <class T>
T Field(const Bytes& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
template <class T>
void Put(Bytes& bytes, T value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}
// The same with the bytes in the other order.
template <class T>
void PutOther(Bytes& bytes, T value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), std::reverse_iterator(p + sizeof value), std::reverse_iterator(p));
}

}  // namespace tools_test

// Shared pieces of the attribute tests: the program's resources opened for
// the test, a temporary data folder (the program's materials folder lives
// below it), alerts answered by a recorder, memory streams, and a small
// drawing space of element headers with its symbol entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "attributes/attribute_records.h"
#include "attributes/attribute_space.h"
#include "attributes/element_header.h"
#include "core/alerts.h"
#include "core/stream_stack.h"
#include "platform/resources/resource_manager.h"

namespace attrtest {

namespace fs = std::filesystem;

// A copy of a float field of a packed record, for comparisons.
inline float V(float f) { return f; }

// Resources, a private data folder and recorded alerts for one test.
class AttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    char pattern[] = "/tmp/orb-attributes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
    ASSERT_EQ(StreamDepth(), 0);
  }
  void TearDown() override {
    SetAlertPresenter(oldPresenter_);
    if (oldDataHome_.empty()) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
    }
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    EXPECT_EQ(StreamDepth(), 0) << "stream stack left unbalanced";
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path MaterialsDir() const { return dir_ / "data" / "orbidraft" / "Materials"; }

  tb::ResFileRef ref_ = tb::kNoResFile;
  fs::path dir_;
  std::string oldDataHome_;
  AlertPresenter oldPresenter_;
  std::vector<std::string> alerts_;
};

// The bytes a writer puts out, through a counting pass and a memory
// buffer, as the document writer does.
inline std::vector<std::uint8_t> WriteToMemory(const std::function<void()>& write) {
  std::int32_t length = 0;
  {
    StreamScope count(0, 0, kStreamCount, false);
    write();
    length = StreamGetPosition(0);
  }
  if (length == 0) return {};
  StreamScope scope(1, length, kStreamWrite, false);
  write();
  EXPECT_EQ(StreamGetPosition(0), length);
  const tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  std::vector<std::uint8_t> bytes(tb::Bytes(block).begin(), tb::Bytes(block).end());
  tb::DisposeHandle(block);
  return bytes;
}

// Runs a reader over the bytes in a memory context; answers the reader's
// answer and the bytes it left unread.
template <class F>
auto ReadFromMemory(const std::vector<std::uint8_t>& bytes, F read, std::int32_t* left = nullptr) {
  StreamScope scope(0, 0, kStreamRead, false);
  tb::Handle block;
  EXPECT_EQ(tb::PtrToHand(bytes.data(), &block, static_cast<tb::Size>(bytes.size())), 0);
  StreamAttachHandle(block);
  auto answer = read();
  if (left) *left = static_cast<std::int32_t>(bytes.size()) - StreamGetPosition(0);
  return answer;
}

// An element: a block of the common header's size with its attributes.
inline tb::Handle MakeElement(std::int16_t weight = 1, std::int16_t lineType = 1,
                              std::int16_t fill = 0, std::int16_t startHead = 0,
                              std::int16_t endHead = 0) {
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>(kElementAttributeHeaderSize));
  ElementAttributes a;
  a.pen.lineWeight = weight;
  a.pen.lineType = lineType;
  a.pen.startHead = startHead;
  a.pen.endHead = endHead;
  a.fillValue = fill;
  WriteElementAttributes(h, a);
  return h;
}

// A drawing space: a 2D list, a 3D list and the elements of symbol entries,
// each element visible and editable unless marked otherwise.
class FakeSpace : public TAttributeSpace {
 public:
  ~FakeSpace() override {
    for (auto* list : {&list2D, &list3D, &named})
      for (tb::Handle h : *list) tb::DisposeHandle(h);
  }
  tb::Handle Add2D(tb::Handle h) { return list2D.push_back(h), h; }
  tb::Handle Add3D(tb::Handle h) { return list3D.push_back(h), h; }
  tb::Handle AddNamed(tb::Handle h) { return named.push_back(h), h; }

  bool ForEachElement(const ElementVisitor& visit) override {
    for (auto* list : {&list2D, &list3D})
      for (tb::Handle h : *list)
        if (visit(h)) return true;
    return false;
  }
  bool ForEachNamedEntryElement(const ElementVisitor& visit) override {
    for (tb::Handle h : named)
      if (visit(h)) return true;
    return false;
  }
  void ForEachVisibleEditableBackward(const ElementVisitor& visit) override {
    for (auto* list : {&list2D, &list3D})
      for (auto it = list->rbegin(); it != list->rend(); ++it)
        if (!hiddenOrLocked.count(it->id)) visit(*it);
  }
  bool SetSelected(tb::Handle element, bool selected) override {
    const bool was = this->selected.count(element.id) != 0;
    if (selected) {
      this->selected.insert(element.id);
    } else {
      this->selected.erase(element.id);
    }
    return was;
  }
  void BeginUpdateArea() override { ++areasBegun; }
  void AddToUpdateArea(tb::Handle element) override { updated.push_back(element.id); }
  void InvalidateUpdateArea() override { ++areasInvalidated; }
  bool ReadElementClassBlock(tb::Handle element, ElementClassBlock* block) override {
    auto it = classes.find(element.id);
    if (it == classes.end()) return false;
    *block = it->second;
    return true;
  }

  std::vector<tb::Handle> list2D, list3D, named;
  std::set<std::uint32_t> hiddenOrLocked, selected;
  std::vector<std::uint32_t> updated;
  std::map<std::uint32_t, ElementClassBlock> classes;
  int areasBegun = 0, areasInvalidated = 0;
};

}  // namespace attrtest

// Hatch records in the element stream and in drawing files: saved and
// reopened unchanged, read from the other byte order, and damaged records
// left out of a drawing with their alert while the other elements open.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/alerts.h"
#include "core/reading_flags.h"
#include "document/element_booleans.h"
#include "document/file_handler.h"
#include "document/native_file.h"
#include "model3d/hatch_element.h"
#include "model3d/model3d_unit.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_strings.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_protocol.h"

namespace hatch_test {
namespace {

namespace fs = std::filesystem;
using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

class HatchFileTest : public tools2d_test::SavedDrawingTest {
 protected:
  void SetUp() override {
    InitModel3DUnit();
    SavedDrawingTest::SetUp();
  }
  TTool& Hatch() { return *handler_->ToolOfKind(kHatchKind); }
  tb::Handle MakeHatch(TMainDocument& d, const std::vector<ToolPoint>& points) {
    return PerformToolWithPoints(*d.toolHandler->ToolOfKind(kHatchKind),
                                 std::int16_t(points.size()), points.data());
  }
  static bool SameRecord(tb::Handle a, tb::Handle b) {
    return tb::GetHandleSize(a) == tb::GetHandleSize(b) &&
           std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)) ==
               0;
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const fs::path& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  void Save(TMainDocument& d, const fs::path& path) {
    d.GetFile()->Specify(path);
    d.SaveDrawingFile(kSaveCommand);
    ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  }
};

// A hatch of an odd count with vertex flags, a boolean-result hatch (the
// engine's segments) and a line: the drawing reopens with the same bytes.
TEST_F(HatchFileTest, ADrawingOfHatchesReopensUnchanged) {
  TLayerHandler& space = *doc_->Space(1);
  tb::Handle odd = MakeHatch(*doc_, {{0, 0}, {3, 0}, {0, 1}, {3, 1}, {7, 7}});
  ElementVertex(odd, 2)->flag = 1;
  ElementHeader(odd)->penColour = {0x1111, 0x2222, 0x3333};
  tb::Handle result = MakeRectangle(Rect1(), {0, 0}, {4, 4});
  tb::Handle other = MakeRectangle(Rect1(), {2, 2}, {6, 6});
  tb::Handle boolean = BooleanOfTwoElements(*handler_, result, other, 1, 2);
  ASSERT_TRUE(boolean);
  const ToolPoint ends[2] = {{-1, -1}, {9, 9}};
  tb::Handle line = PerformToolWithPoints(*handler_->ToolOfKind(4), 2, ends);
  for (tb::Handle h : {odd, boolean, line}) space.AddElement(h, false, false, false);
  const fs::path path = folder_ / "hatches.OBX";
  Save(*doc_, path);
  TMainDocument& back = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 3);
  const tb::Handle written[3] = {odd, boolean, line};
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameRecord(list.ElementAt(i), written[i]));
  }
  EXPECT_EQ(ToolOfElement(list.ElementAt(0)), back.toolHandler->ToolOfKind(kHatchKind));
  EXPECT_EQ(ToolOfElement(list.ElementAt(1)), back.toolHandler->ToolOfKind(kHatchKind));
}

TEST_F(HatchFileTest, ARecordOfTheOtherByteOrderReadsBack) {
  tb::Handle& h = Own(MakeHatch(*doc_, {{1.5, -2}, {3, 4}, {8, 0.25}}));
  ElementVertex(h, 3)->flag = 1;
  const Bytes host = Capture([&](std::int16_t f) { Hatch().WriteElement(f, h); });
  // As a machine of the other order writes it: the size, the kind, the
  // header's numbers, each vertex's two reals and the extra-data length are
  // reversed; the flag bytes, name and padding are not.
  Bytes other = host;
  auto reverse = [&](std::size_t at, std::size_t width) {
    std::reverse(other.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(at + width));
  };
  reverse(0, 4);
  for (auto [offset, width] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 4}, {4, 8}, {12, 8}, {20, 8}, {28, 8}, {38, 2}, {48, 2}})
    reverse(4 + offset, width);
  for (std::size_t o = 86; o < 110; o += 2) reverse(4 + o, 2);
  for (std::size_t i = 0; i < 3; ++i) {
    reverse(4 + 110 + 18 * i, 8);
    reverse(4 + 118 + 18 * i, 8);
  }
  reverse(other.size() - 4, 4);
  ASSERT_NE(other, host);
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other order" : "this order");
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    EXPECT_EQ(
        Replay(foreign ? other : host, [&](std::int16_t f) { handler_->ReadElement(f, &read); }),
        std::int32_t(host.size()));
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    EXPECT_EQ(ToolOfElement(read), &Hatch());
    EXPECT_TRUE(SameRecord(read, h));
  }
}

// A hatch record damaged inside a whole frame (its size word, its bytes and
// its extra data all there) is left out when the drawing opens; the line
// and the other hatch open, and the user is told once.
TEST_F(HatchFileTest, ADamagedHatchIsLeftOutWithItsAlert) {
  struct Damage {
    const char* name;
    std::int32_t size;   // the record's new size
    std::int16_t count;  // its new point count
  } damages[] = {
      {"a count past the block", 110 + 18 * 4, 6},
      {"a block past the count", 110 + 18 * 4, 3},
      {"a single vertex", 110 + 18, 1},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    TMainDocument& d = NewDocument();
    TLayerHandler& space = *d.Space(1);
    const ToolPoint ends[2] = {{-1, -1}, {9, 9}};
    tb::Handle line = PerformToolWithPoints(*d.toolHandler->ToolOfKind(4), 2, ends);
    tb::Handle damaged = MakeHatch(d, {{0, 0}, {3, 0}, {0, 1}, {3, 1}});
    // 32 bytes of extra data: room for the frame to stay whole when the
    // record's size changes.
    ElementHeader(damaged)->extraData = tb::NewHandleClear(32).id;
    tb::Handle sound = MakeHatch(d, {{5, 5}, {6, 6}});
    for (tb::Handle h : {line, damaged, sound}) space.AddElement(h, false, false, false);
    const fs::path path = folder_ / "damaged.OBX";
    Save(d, path);
    Bytes bytes = Read(path);
    const std::size_t at = std::size_t(ElementHeader(damaged)->scratch);
    std::int32_t old = 0, extra = 0;
    std::memcpy(&old, bytes.data() + at, 4);
    ASSERT_EQ(old, tb::GetHandleSize(damaged));
    std::memcpy(&extra, bytes.data() + at + 4 + std::size_t(old), 4);
    ASSERT_EQ(extra, 32);
    // The record takes its new size and count; the extra data takes up what
    // the record gives up, so the frame keeps its length.
    Bytes record(bytes.begin() + std::ptrdiff_t(at + 4),
                 bytes.begin() + std::ptrdiff_t(at + 4 + std::size_t(old)));
    record.resize(std::size_t(damage.size), 0);
    std::memcpy(record.data() + 38, &damage.count, 2);
    Bytes frame(4);
    std::memcpy(frame.data(), &damage.size, 4);
    frame.insert(frame.end(), record.begin(), record.end());
    const std::int32_t newExtra = extra + old - damage.size;
    frame.resize(frame.size() + 4, 0);
    std::memcpy(frame.data() + 4 + std::size_t(damage.size), &newExtra, 4);
    frame.resize(frame.size() + std::size_t(newExtra), 0x5A);
    ASSERT_EQ(frame.size(), std::size_t(4 + old + 4 + extra));
    std::copy(frame.begin(), frame.end(), bytes.begin() + std::ptrdiff_t(at));
    Write(path, bytes);

    TMainDocument& back = OpenDrawing(path);
    EXPECT_EQ(alerts_, std::vector<std::string>{
                           "Damaged elements were found and removed from the drawing."});
    alerts_.clear();
    // The list check takes a record it drops out of its slot.
    TLayerG& list = *back.Space(1)->list2D;
    std::vector<tb::Handle> opened;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (list.ElementAt(i)) opened.push_back(list.ElementAt(i));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(SameRecord(opened[0], line));
    EXPECT_TRUE(SameRecord(opened[1], sound));
  }
}

}  // namespace
}  // namespace hatch_test

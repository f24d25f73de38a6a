// Chained and baseline dimensions drawn by clicks in a drawing window,
// saved and reopened unchanged; a damaged dimension record is refused with
// its alert while the rest of the drawing opens.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/file_handler.h"
#include "document/native_file.h"
#include "platform/framework/file.h"
#include "tests/dimensions/dimension_test_support.h"

namespace dimensions_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixture for drawing with real clicks, saving, patching bytes in the saved file and opening it
// again. Comparisons are made between the elements still held by the first document and those of
// the reopened one, so the first document must stay open until the test ends.
class ChainFileTest : public tools2d_test::SavedDrawingTest {
 protected:
  void Click(tb::Point p) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
  }
  // The newest element is taken to be the last in the list; an empty list gives kNoHandle, which
  // the callers' ASSERT_TRUE catches.
  tb::Handle LastElement(TMainDocument& d) {
    TLayerG& list = *d.Space(1)->list2D;
    return list.ElementCount() ? list.ElementAt(list.ElementCount() - 1) : tb::kNoHandle;
  }
  // Needs at least one click, because the double click that ends the drawing repeats the last
  // point. That repeat adds no measured point: three clicks give a record of 5 vertices, not 7.
  tb::Handle DrawWith(std::int16_t command, const std::vector<tb::Point>& clicks) {
    EXPECT_TRUE(handler_->SelectToolById(command, 0));
    for (const tb::Point& p : clicks) Click(p);
    handler_->DoubleClick(clicks.back());
    // The finished element reaches the list through a queued command, so the queue must run before
    // the list is read.
    app_.PerformQueuedCommands();
    return LastElement(*doc_);
  }
  RealPair World(tb::Point p) { return doc_->layout->LayOutScreenToWorldPoint(p); }
  // A failed ASSERT leaves only this helper; the calling test carries on after it.
  void Save(TMainDocument& d, const fs::path& path) {
    d.GetFile()->Specify(path);
    d.SaveDrawingFile(kSaveCommand);
    ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const fs::path& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // Sizes are compared first, which keeps memcmp inside both blocks. The first four bytes are left
  // out, so two records count as the same even if these differ.
  static bool SameRecord(tb::Handle a, tb::Handle b) {
    return tb::GetHandleSize(a) == tb::GetHandleSize(b) &&
           std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)) ==
               0;
  }
};

TEST_F(ChainFileTest, ClickedDimensionsAreSavedAndReopenedUnchanged) {
  // Three points clicked along a row, the third placing the line below.
  tb::Handle chained = DrawWith(1520, {{40, 40}, {40, 140}, {80, 140}});
  ASSERT_TRUE(chained);
  auto& tool = *dynamic_cast<TMultiDimTool*>(handler_->ToolOfKind(20));
  ASSERT_EQ(ToolOfElement(chained), &tool);
  // Two measured points, one text point and the two ends of the dimension line make 5; in general
  // m measured points give 2m + 1 vertices.
  ASSERT_EQ(ElementHeader(chained)->pointCount, 5);
  ExpectNear(ChainVertex(chained, 0), World({40, 40}));
  ExpectNear(ChainVertex(chained, 1), World({40, 140}));
  // The line runs through the third click, parallel to the row.
  EXPECT_NEAR(ChainVertex(chained, 3).first, World({80, 140}).first, 1e-9);
  EXPECT_NEAR(ChainVertex(chained, 4).first, World({80, 140}).first, 1e-9);
  tb::Str255 text;
  tool.GetDimensionText(chained, 1, text);
  EXPECT_FALSE(text.Empty());

  // Again the third click places the line; the fourth adds a measured point, which makes three.
  tb::Handle baseline = DrawWith(1521, {{150, 40}, {150, 100}, {190, 100}, {150, 180}});
  ASSERT_TRUE(baseline);
  ASSERT_EQ(ToolOfElement(baseline), handler_->ToolOfKind(54));
  EXPECT_EQ(MeasuredPointCount(baseline), 3);
  EXPECT_EQ(GetDimensionElementData(baseline)->mode, 2);

  // A fixed text and settings of the tool go with the drawing.
  tool.SetDimensionText(chained, 1, tb::Str255("fixed"));
  // Brings the record up to date with the fixed text before it is saved; otherwise the
  // recomputation at the end could differ from what was stored.
  tool.ComputeElementBounds(chained);
  SetStr31Field(tool.settings.suffix, " m");
  const fs::path path = folder_ / "dimensions.OBX";
  Save(*doc_, path);
  TMainDocument& back = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 2);
  EXPECT_TRUE(SameRecord(list.ElementAt(0), chained));
  EXPECT_TRUE(SameRecord(list.ElementAt(1), baseline));
  EXPECT_EQ(ToolOfElement(list.ElementAt(1))->kind, 54);
  auto& backTool = *dynamic_cast<TMultiDimTool*>(back.toolHandler->ToolOfKind(20));
  EXPECT_EQ(std::memcmp(&backTool.settings, &tool.settings, 138), 0);
  // The reopened element computes to the same record.
  backTool.ComputeElementBounds(list.ElementAt(0));
  EXPECT_TRUE(SameRecord(list.ElementAt(0), chained));
}

TEST_F(ChainFileTest, EveryDimensionKindIsSavedAndReopenedUnchanged) {
  // Builds an element straight from its points, without clicks, and adds it to the drawing's list.
  const auto make = [&](std::int16_t kind, std::vector<RealPair> points) {
    std::vector<ToolPoint> given;
    for (const RealPair& p : points) given.push_back({p.first, p.second});
    TTool& tool = *handler_->ToolOfKind(kind);
    tb::Handle h = PerformToolWithPoints(tool, std::int16_t(given.size()), given.data());
    EXPECT_TRUE(h) << kind;
    doc_->Space(1)->AddElement(h, false, false, false);
    return h;
  };
  // Braced initialisers are evaluated from left to right, so the elements enter the list in the
  // order of this vector. The comparison by index k below relies on that.
  const std::vector<tb::Handle> made = {
      make(5, {{0, 0}, {1, 1}}),
      make(20, {{0, 0}, {1, 0}, {2, 0}, {0.5, 0.4}, {1.5, 0.4}, {0, 0.3}, {2, 0.3}}),
      make(54, {{0, 0}, {1, 0}, {2, 0}, {0.5, 0.4}, {1.5, 0.4}, {0, 0.3}, {2, 0.3}}),
      make(21, {{0, 0}, {3, 0}, {4, 1}}),
      make(23, {{0, 0}, {10, 0}, {20, 5}}),
      make(22, {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0.5, 0.5}}),
  };
  const fs::path path = folder_ / "kinds.OBX";
  Save(*doc_, path);
  TMainDocument& back = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), std::int32_t(made.size()));
  for (std::size_t k = 0; k < made.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ToolOfElement(list.ElementAt(std::int32_t(k)))->kind, ToolOfElement(made[k])->kind);
    EXPECT_TRUE(SameRecord(list.ElementAt(std::int32_t(k)), made[k]));
  }
}

TEST_F(ChainFileTest, ADamagedDimensionRecordIsRefusedAndTheRestOpens) {
  tb::Handle first = DrawWith(1520, {{40, 40}, {40, 140}, {80, 140}});
  tb::Handle second = DrawWith(1520, {{150, 40}, {150, 100}, {190, 100}});
  ASSERT_TRUE(first && second);
  const fs::path path = folder_ / "damaged.OBX";
  Save(*doc_, path);
  // Saving leaves the record's position in the file in scratch, so this has to be read after Save.
  const std::size_t at = std::size_t(ElementHeader(first)->scratch);
  const Bytes good = Read(path);
  // These two checks confirm the layout before any byte is changed: the record's size stands at
  // this position, and its kind in the four bytes after it.
  ASSERT_EQ(tools_test::Field<std::int32_t>(good, at), tb::GetHandleSize(first));
  ASSERT_EQ(tools_test::Field<std::int32_t>(good, at + 4), 20);
  struct Damage {
    const char* name;
    std::int16_t count;
  };
  // A count that does not give the record's size, and one past the block.
  for (const Damage d : {Damage{"count 7 for a record of 5", 7}, Damage{"count 3000", 3000}}) {
    SCOPED_TRACE(d.name);
    // Each round starts from the undamaged bytes, so only one fault is present at a time.
    Bytes bytes = good;
    // Skips the four bytes of the size, then goes 38 bytes into the record to its 16-bit point
    // count.
    std::memcpy(bytes.data() + at + 4 + 38, &d.count, 2);
    Write(path, bytes);
    TMainDocument& back = OpenDrawing(path);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Damaged elements were found and removed from the drawing.");
    // Must be emptied, or the next round would count two alerts.
    alerts_.clear();
    TLayerG& list = *back.Space(1)->list2D;
    ASSERT_EQ(list.ElementCount(), 1);
    // The survivor is the element stored after the damaged one, so reading went on correctly past
    // the refused record.
    EXPECT_TRUE(SameRecord(list.ElementAt(0), second));
  }
}

TEST_F(ChainFileTest, DamagedRadialAndAngularRecordsAreRefused) {
  struct Case {
    const char* name;
    std::int16_t kind;
    std::vector<ToolPoint> points;
    std::int16_t count;  // written in place of the record's count
  };
  // Each count is higher than the number of points the element is built from: 4 for 3, 7 for 5 and
  // 3 for 2.
  const std::vector<Case> cases = {
      {"radius counting 4", 21, {{0, 0}, {3, 0}, {4, 1}}, 4},
      {"angular counting 7", 22, {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0.5, 0.5}}, 7},
      {"leader counting 3", 5, {{0, 0}, {1, 1}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case keeps the list down to the damaged element and the line. The
    // tools come from this document's own handler, not from handler_.
    TMainDocument& d = NewDocument();
    TTool& tool = *d.toolHandler->ToolOfKind(c.kind);
    tb::Handle damaged =
        PerformToolWithPoints(tool, std::int16_t(c.points.size()), c.points.data());
    TTool& line = *d.toolHandler->ToolOfKind(4);
    const ToolPoint ends[2] = {{0, 0}, {2, 2}};
    tb::Handle kept = PerformToolWithPoints(line, 2, ends);
    ASSERT_TRUE(damaged && kept);
    d.Space(1)->AddElement(damaged, false, false, false);
    d.Space(1)->AddElement(kept, false, false, false);
    const fs::path path = folder_ / "damaged_kinds.OBX";
    Save(d, path);
    const std::size_t at = std::size_t(ElementHeader(damaged)->scratch);
    Bytes bytes = Read(path);
    ASSERT_EQ(tools_test::Field<std::int32_t>(bytes, at + 4), c.kind);
    std::memcpy(bytes.data() + at + 4 + 38, &c.count, 2);
    Write(path, bytes);
    TMainDocument& back = OpenDrawing(path);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Damaged elements were found and removed from the drawing.");
    // Save expects no alerts, so those of this case must be gone before the next one saves.
    alerts_.clear();
    TLayerG& list = *back.Space(1)->list2D;
    ASSERT_EQ(list.ElementCount(), 1);
    EXPECT_TRUE(SameRecord(list.ElementAt(0), kept));
  }
}

}  // namespace
}  // namespace dimensions_test

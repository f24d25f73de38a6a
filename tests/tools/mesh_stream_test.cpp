// Mesh elements through the element stream: a record reads back when its
// block holds exactly the vertices, faces and index entries its counts
// name, and is refused otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/tools_test_support.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"

namespace {

using tools_test::Bytes;

class MeshStreamTest : public tools_test::ToolsTest {
 protected:
  // One triangle: 3 vertices, 1 face, index list 1 2 3 1.
  static tb::Handle MakeTriangle(TTool& tool) {
    tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(3, 1, 4));
    tool.InitElementStyle(h);
    ElementHeader(h)->pointCount = 3;
    std::uint8_t* p = tb::Deref(h);
    const MeshVertex v[3] = {{0, 0, 0, 0, 0}, {4, 0, 1, 0, 0}, {0, 3, 2, 0, 0}};
    std::memcpy(p + kMeshVertexOffset, v, sizeof v);
    const std::int16_t faces = 1;
    std::memcpy(p + kMeshVertexOffset + 78, &faces, 2);
    const MeshLoopRecord face{1, 4, -1, 0, 0};
    std::memcpy(p + kMeshVertexOffset + 80, &face, sizeof face);
    const std::int16_t indexes[4] = {1, 2, 3, 1};
    std::memcpy(p + kMeshVertexOffset + 88, indexes, sizeof indexes);
    tool.ComputeElementBounds(h);
    return h;
  }
};

TEST_F(MeshStreamTest, MeshRecordReadsBackAndDamagedCountsAreRefused) {
  TMainDocument& d = NewDocument();
  TTool& mesh = *d.toolHandler->meshTool;
  tb::Handle h = MakeTriangle(mesh);
  ASSERT_TRUE(mesh.IsValidElement(h));
  const Bytes native = tools_test::Capture([&](std::int16_t f) { mesh.WriteElement(f, h); });
  ASSERT_EQ(native.size(), std::size_t(4 + 326 + 4));

  tb::Handle back;
  tools_test::Replay(native, [&](std::int16_t f) { d.toolHandler->ReadElement(f, &back); });
  ASSERT_TRUE(back);
  EXPECT_EQ(ToolOfElement(back), &mesh);
  EXPECT_TRUE(mesh.IsValidElement(back));
  EXPECT_EQ(std::memcmp(tb::Deref(back) + 4, tb::Deref(h) + 4, 326 - 4), 0);
  mesh.DisposeElement(&back);

  // Each damage keeps the block's size but breaks what the counts name.
  struct Case {
    const char* name;
    std::size_t at;  // offset in the stream
    std::int16_t value;
  };
  const Case cases[] = {
      {"one vertex more", 4 + 38, 4},
      {"one face more", 4 + kMeshVertexOffset + 78, 2},
      {"a face past the index list", 4 + kMeshVertexOffset + 82, 5},
      {"a negative face count", 4 + kMeshVertexOffset + 78, -1},
  };
  for (const Case& c : cases) {
    Bytes damaged = native;
    std::memcpy(damaged.data() + c.at, &c.value, 2);
    const std::int64_t live = tb::LiveHandleCount();
    tb::Handle refused(12345);
    try {
      tools_test::Replay(damaged, [&](std::int16_t f) { d.toolHandler->ReadElement(f, &refused); });
      ADD_FAILURE() << c.name << ": read";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), 1) << c.name;
    }
    EXPECT_FALSE(refused) << c.name;
    EXPECT_EQ(tb::LiveHandleCount(), live) << c.name;
  }
  mesh.DisposeElement(&h);
}

// The lists of a mesh name as many index entries as its faces reach and
// its smallest first entry, wherever among the faces (one to five of them)
// the extremes stand; a list past the block is refused.
TEST_F(MeshStreamTest, MeshListsMeasureEveryFaceRecord) {
  TMainDocument& d = NewDocument();
  TTool& mesh = *d.toolHandler->meshTool;
  struct Face {
    std::int16_t first, last;
  };
  struct Case {
    const char* name;
    std::vector<Face> faces;
    std::int32_t indexCount, smallestFirst;
  };
  const Case cases[] = {
      {"one face", {{1, 4}}, 4, 1},
      {"two faces, the second reaching further", {{2, 5}, {3, 9}}, 9, 2},
      {"three faces, the smallest first at the end", {{4, 6}, {5, 8}, {2, 3}}, 8, 2},
      {"four faces, the largest last in the first", {{3, 12}, {5, 8}, {6, 7}, {4, 5}}, 12, 3},
      {"five faces, the extremes in the odd ones",
       {{7, 9}, {3, 4}, {6, 7}, {8, 15}, {5, 6}},
       15,
       3},
      {"five faces, the extremes in the last", {{7, 9}, {6, 8}, {6, 7}, {8, 10}, {2, 16}}, 16, 2},
      {"faces reaching no entry", {{0, 0}, {1, 0}, {2, 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t m = std::int32_t(c.faces.size());
    tb::Handle h = tb::NewHandleClear(mesh.ElementHandleSize(3, m, c.indexCount));
    mesh.InitElementStyle(h);
    ElementHeader(h)->pointCount = 3;
    std::uint8_t* p = tb::Deref(h);
    const std::int16_t faces = std::int16_t(m);
    std::memcpy(p + kMeshVertexOffset + 78, &faces, 2);
    for (std::int32_t j = 0; j < m; ++j) {
      const MeshLoopRecord face{c.faces[std::size_t(j)].first, c.faces[std::size_t(j)].last, 0, 0,
                                0};
      std::memcpy(p + kMeshVertexOffset + 80 + 8 * j, &face, sizeof face);
    }
    MeshLists lists;
    ASSERT_TRUE(GetMeshLists(h, lists));
    EXPECT_EQ(lists.faceCount, m);
    EXPECT_EQ(lists.indexCount, c.indexCount);
    EXPECT_EQ(lists.smallestFirst, c.smallestFirst);
    if (c.indexCount > 0) {
      tb::SetHandleSize(h, tb::GetHandleSize(h) - 1);
      EXPECT_FALSE(GetMeshLists(h, lists)) << "one byte short of the index list";
    }
    tb::DisposeHandle(h);
  }
}

}  // namespace

namespace {

void NameBySlot(TMainDocument&, AttributeSlot slot, std::int16_t index, tb::Str255& name) {
  name.Assign(std::to_string(static_cast<int>(slot)) + ":" + std::to_string(index));
}

TEST_F(MeshStreamTest, ReportNamesTheMeshsMaterial) {
  TMainDocument& d = NewDocument();
  TTool& mesh = *d.toolHandler->meshTool;
  tb::Handle h = MakeTriangle(mesh);
  MeshFieldsOf(h)->material = 4;
  const AttributeEntryNamer previous = SetAttributeEntryNamer(NameBySlot);
  struct Case {
    std::int16_t column;
    std::string text;
  };
  // The material column names entry 4 of the materials; the pattern column
  // does not apply to a 3D element.
  for (const Case& c : {Case{8, "0:4"}, Case{7, ""}}) {
    tb::Str255 text("junk");
    mesh.GetReportText(h, c.column, nullptr, text);
    EXPECT_EQ(text.Str(), c.text) << c.column;
  }
  SetAttributeEntryNamer(previous);
  mesh.DisposeElement(&h);
}

}  // namespace

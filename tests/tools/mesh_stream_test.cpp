// Mesh elements through the element stream: a record reads back when its
// block holds exactly the vertices, faces and index entries its counts
// name, and is refused otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

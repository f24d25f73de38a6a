// Symbols of DXF files: the point marks of the point-display mode, block
// definitions entered in the symbol tables in dependency order, and the
// INSERT entities that place them (arrays, rotation, scales, mirror,
// extrusion direction, attributes).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "core/view_transform.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "editing/symbol_instance.h"
#include "exchange/dwg/dwg_build.h"
#include "render3d/show3d.h"
#include "tests/dxfimport/dxf_import_fixture.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/one_line_text.h"
#include "tools2d/three_point_arc.h"

namespace {

using namespace dxfimport_test;

class DxfSymbolTest : public DxfImportTest {
 protected:
  // A block of the name with its base point; answers its handle.
  static Handle AddBlock(Drawing& d, const std::string& name, Point3 base = {},
                         std::int16_t flags = 0) {
    BlockRecord rec;
    DwgBlockHeaderDefaults(d, rec);
    rec.name = name;
    rec.flags = flags;
    rec.base = base;
    EXPECT_TRUE(DwgAddBlock(d, rec)) << name;
    return d.BlockByName(name)->handle;
  }
  static EntityList ListOf(Drawing& d, Handle block) {
    EntityList list;
    DwgBlockEntityList(d, block, list);
    return list;
  }
  static void AddLine(Drawing& d, EntityList& list, Point3 a, Point3 b, std::int16_t colour = 256) {
    Add(d, list, kEntLine, "0", colour, [&](EntityHeader&, EntityBody& body) {
      std::get<LineData>(body) = {a, b};
    });
  }
  static void AddInsert(Drawing& d, EntityList& list, Handle block, Point3 at,
                        const std::function<void(EntityHeader&, InsertData&)>& more = {}) {
    Add(d, list, kEntInsert, "0", 256, [&](EntityHeader& h, EntityBody& body) {
      auto& i = std::get<InsertData>(body);
      i.block = block;
      i.insertion = at;
      if (more) more(h, i);
    });
  }
  tb::Handle Symbol(const std::string& name, bool in3D) {
    const std::int32_t n = FindNamedEntry(*doc_, name, in3D);
    return n ? NamedEntryObject(*doc_, in3D ? 2 : 1, n) : tb::kNoHandle;
  }
  static std::vector<tb::Handle> Members(tb::Handle group) {
    std::vector<tb::Handle> out;
    for (std::int32_t i = 1; i <= GroupMemberCount(group); ++i)
      out.push_back(GroupMember(group, i));
    return out;
  }
  // The first line found in the group or its nested groups.
  static tb::Handle FirstLine(tb::Handle group) {
    for (tb::Handle m : Members(Content(group))) {
      if (KindOf(m) == 4) return m;
      // Nested groups, and instances through the copy they carry.
      if (KindOf(m) == 0 || KindOf(m) == 24) {
        if (tb::Handle inner = FirstLine(m)) return inner;
      }
    }
    return tb::kNoHandle;
  }
};

void ExpectPoint(std::pair<double, double> got, double x, double y) {
  EXPECT_NEAR(got.first, x, 1e-9);
  EXPECT_NEAR(got.second, y, 1e-9);
}

TEST_F(DxfSymbolTest, PointModesGiveTheirMarks) {
  struct Case {
    std::int32_t mode;
    std::vector<std::int16_t> kinds;  // of the symbol's members, in order
  };
  const Case cases[] = {
      {0, {}},  {1, {}},          {2, {4, 4}},     {3, {4, 4}},
      {4, {4}}, {34, {4, 4, 15}}, {66, {4, 4, 9}}, {32, {15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const fs::path path = WriteDxf("points.dxf", [&](Drawing& d, EntityList& ms) {
      HeaderVars& vars = DwgHeaderVars(d);
      vars.SetInt("$PDMODE", c.mode);
      vars.SetReal("$PDSIZE", 0);
      vars.SetPoint("$LIMMIN", {0, 0, 0}, false);
      vars.SetPoint("$LIMMAX", {20, 10, 0}, false);
      Add(d, ms, kEntPoint, "0", 1, [](EntityHeader&, EntityBody& b) {
        std::get<PointData>(b).location = {3, 4, 0};
      });
    });
    ASSERT_EQ(Import(path), 0);
    const tb::Handle symbol = Symbol("*ACADPoint", false);
    if (c.kinds.empty()) {
      EXPECT_FALSE(symbol);
      EXPECT_EQ(List2D().ElementCount(), 0);
    } else {
      ASSERT_TRUE(symbol);
      std::vector<std::int16_t> kinds;
      for (tb::Handle m : Members(symbol)) kinds.push_back(KindOf(m));
      EXPECT_EQ(kinds, c.kinds);
      // Limits 10 m high and size 0: marks of 0.05 × 10 / 2 = 0.25 m.
      const tb::Handle first = Members(symbol)[0];
      if (c.mode == 2) {
        ExpectPoint(XY(first, 1), -0.25, 0);
        ExpectPoint(XY(first, 2), 0.25, 0);
      } else if (c.mode == 3) {
        const double r = 0.25 / std::sqrt(2.0);
        ExpectPoint(XY(first, 1), -r, -r);
        ExpectPoint(XY(first, 2), r, r);
      } else if (c.mode == 4) {
        ExpectPoint(XY(first, 1), 0, 0);
        ExpectPoint(XY(first, 2), 0, 0.125);
      }
      // The point is a group of the marks at (3, 4), in its colour.
      ASSERT_EQ(List2D().ElementCount(), 1);
      const tb::Handle placed = List2D().ElementAt(0);
      EXPECT_EQ(KindOf(placed), 0);
      const std::vector<tb::Handle> marks = Members(placed);
      ASSERT_EQ(marks.size(), c.kinds.size());
      EXPECT_EQ(ElementHeader(marks[0])->penColour.red, IndexColour(1).red);
      EXPECT_EQ(ElementHeader(marks[0])->penColour.green, IndexColour(1).green);
      if (c.mode == 2) ExpectPoint(XY(marks[0], 1), 2.75, 4);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DxfSymbolTest, BlocksBecomeSymbolsAfterTheBlocksTheyInsert) {
  const fs::path path = WriteDxf("blocks.dxf", [&](Drawing& d, EntityList&) {
    const Handle a = AddBlock(d, "OUTER", {1, 2, 0});
    const Handle b = AddBlock(d, "INNER");
    const Handle both = AddBlock(d, "BOTH");
    EntityList la = ListOf(d, a), lb = ListOf(d, b), l2 = ListOf(d, both);
    AddLine(d, la, {1, 2, 0}, {3, 2, 0});
    AddInsert(d, la, b, {5, 5, 0});
    AddLine(d, lb, {0, 0, 0}, {0, 1, 0});
    AddLine(d, l2, {0, 0, 0}, {1, 1, 0});
    Add(d, l2, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
      auto& f = std::get<FaceData>(body);
      f.corners = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 1}, Point3{1, 1, 1}};
    });
  });
  ASSERT_EQ(Import(path), 0);
  // Nothing of the blocks is left in the element lists.
  EXPECT_EQ(List2D().ElementCount(), 0);
  EXPECT_EQ(List3D().ElementCount(), 0);
  const tb::Handle outer = Symbol("OUTER", false);
  ASSERT_TRUE(outer);
  EXPECT_EQ(DefinitionName(outer), "OUTER");
  // INNER, later in the table, was converted first: OUTER holds its copy.
  const std::vector<tb::Handle> members = Members(outer);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(KindOf(members[0]), 4);
  // The insert in OUTER stays an instance of INNER, carrying its copy.
  EXPECT_EQ(KindOf(members[1]), 24);
  ExpectPoint(XY(FirstLine(members[1]), 1), 5, 5);
  const Coord3 base = GroupReferencePoint(outer);
  EXPECT_DOUBLE_EQ(base[0], 2);  // vertical first
  EXPECT_DOUBLE_EQ(base[1], 1);
  EXPECT_FALSE(Symbol("OUTER", true));
  // A block of 2D and 3D entities gives a symbol of each.
  EXPECT_TRUE(Symbol("BOTH", false));
  EXPECT_TRUE(Symbol("BOTH", true));
}

TEST_F(DxfSymbolTest, ASecondFilesInsertsPlaceTheSymbolsItsBlocksReplacedOrAdded) {
  // The document holds symbols of a first file; the second file's blocks
  // replace those of their names (case aside) and add the others, and its
  // inserts place the symbols their blocks' names find, old and new.
  const fs::path first = WriteDxf("first.dxf", [&](Drawing& d, EntityList&) {
    EntityList a = ListOf(d, AddBlock(d, "ALPHA")), b = ListOf(d, AddBlock(d, "BETA"));
    AddLine(d, a, {0, 0, 0}, {1, 0, 0});
    AddLine(d, b, {0, 0, 0}, {0, 1, 0});
    EntityList g = ListOf(d, AddBlock(d, "GAMMA"));
    Add(d, g, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
      auto& f = std::get<FaceData>(body);
      f.corners = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 1}, Point3{1, 1, 1}};
    });
  });
  ASSERT_EQ(Import(first), 0);
  const fs::path second = WriteDxf("second.dxf", [&](Drawing& d, EntityList& ms) {
    const Handle beta = AddBlock(d, "beta"), delta = AddBlock(d, "DELTA");
    const Handle gamma = AddBlock(d, "gamma");
    EntityList b = ListOf(d, beta), l = ListOf(d, delta), g = ListOf(d, gamma);
    AddLine(d, b, {0, 0, 0}, {2, 2, 0});
    AddLine(d, l, {0, 0, 0}, {3, 0, 0});
    AddLine(d, g, {0, 0, 0}, {0, 4, 0});
    AddInsert(d, ms, beta, {10, 0, 0});
    AddInsert(d, ms, delta, {20, 0, 0});
    AddInsert(d, ms, gamma, {30, 0, 0});
  });
  ASSERT_EQ(Import(second), 0);
  EXPECT_EQ(NamedEntryCount(*doc_, 2), 4u);  // ALPHA, BETA, DELTA, gamma
  EXPECT_EQ(NamedEntryCount(*doc_, 3), 1u);  // GAMMA
  struct Case {
    const char* what;
    double x, y;  // the end of the placed copy's line
  };
  const Case cases[] = {
      {"beta: the first file's BETA with the new line", 12, 2},
      {"DELTA: a new symbol", 23, 0},
      {"gamma: a new 2D symbol", 30, 4},
  };
  ASSERT_EQ(List2D().ElementCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].what);
    const tb::Handle line = FirstLine(List2D().ElementAt(i));
    ASSERT_TRUE(line);
    ExpectPoint(XY(line, 2), cases[i].x, cases[i].y);
  }
  // gamma's insert also places the 3D symbol its name finds: the first
  // file's GAMMA.
  EXPECT_EQ(List3D().ElementCount(), 1);
  // The replaced symbol takes the second file's spelling of the name.
  EXPECT_EQ(DefinitionName(Symbol("BETA", false)), "beta");
}

TEST_F(DxfSymbolTest, ABlockOfMoreElementsThanAGroupHoldsBecomesAGroupOfGroups) {
  const fs::path path = WriteDxf("many.dxf", [&](Drawing& d, EntityList&) {
    EntityList l = ListOf(d, AddBlock(d, "MANY"));
    for (int i = 0; i <= 16000; ++i) AddLine(d, l, {double(i), 0, 0}, {double(i), 1, 0});
  });
  ASSERT_EQ(Import(path), 0);
  const tb::Handle symbol = Symbol("MANY", false);
  ASSERT_TRUE(symbol);
  const std::vector<tb::Handle> parts = Members(symbol);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(GroupMemberCount(parts[0]), 16000);
  EXPECT_EQ(GroupMemberCount(parts[1]), 1);
  ExpectPoint(XY(GroupMember(parts[1], 1), 1), 16000, 0);
  EXPECT_EQ(List2D().ElementCount(), 0);
}

TEST_F(DxfSymbolTest, AnonymousBlocksAreNamedByTheirPositionAndCyclesEnd) {
  const fs::path path = WriteDxf("anonymous.dxf", [&](Drawing& d, EntityList& ms) {
    const char* names[] = {"P0", "P1", "P2", "*U12", "P4", "P5", "P6", "*U30"};
    for (const char* name : names) {
      const Handle h = AddBlock(d, name, {}, name[0] == '*' ? 1 : 0);
      EntityList l = ListOf(d, h);
      AddLine(d, l, {0, 0, 0}, {1, 0, 0});
    }
    // P0 and P1 insert each other.
    EntityList l0 = ListOf(d, d.BlockByName("P0")->handle);
    EntityList l1 = ListOf(d, d.BlockByName("P1")->handle);
    AddInsert(d, l0, d.BlockByName("P1")->handle, {0, 0, 0});
    AddInsert(d, l1, d.BlockByName("P0")->handle, {0, 0, 0});
    AddInsert(d, ms, d.BlockByName("*U30")->handle, {2, 2, 0});
  });
  ASSERT_EQ(Import(path), 0);
  EXPECT_TRUE(Symbol("*U3", false));
  EXPECT_TRUE(Symbol("*U7", false));
  EXPECT_FALSE(Symbol("*U12", false));
  // The cycle ended: both blocks are symbols, the one converted first
  // without the other's copy.
  ASSERT_TRUE(Symbol("P0", false));
  ASSERT_TRUE(Symbol("P1", false));
  EXPECT_EQ(Members(Symbol("P0", false)).size(), 1u);
  EXPECT_EQ(Members(Symbol("P1", false)).size(), 2u);
  // The insert found its block under the new name.
  ASSERT_EQ(List2D().ElementCount(), 1);
  ExpectPoint(XY(FirstLine(List2D().ElementAt(0)), 1), 2, 2);
}

TEST_F(DxfSymbolTest, InsertsPlaceTheirBlockAtEveryCellScaledTurnedAndMirrored) {
  struct Case {
    const char* name;
    std::int16_t columns, rows;
    double rotationDegrees;
    Point3 scale, extrusion;
    // Start and end of each placed line, in placing order.
    std::vector<std::array<double, 4>> lines;
  };
  const double half = std::numbers::pi / 2;
  (void)half;
  const Case cases[] = {
      {"plain", 1, 1, 0, {1, 1, 1}, {0, 0, 1}, {{10, 20, 11, 20}}},
      {"array",
       3,
       2,
       0,
       {1, 1, 1},
       {0, 0, 1},
       {{10, 20, 11, 20},
        {10, 27, 11, 27},
        {15, 20, 16, 20},
        {15, 27, 16, 27},
        {20, 20, 21, 20},
        {20, 27, 21, 27}}},
      {"turned array", 2, 1, 90, {1, 1, 1}, {0, 0, 1}, {{10, 20, 10, 21}, {10, 25, 10, 26}}},
      {"scaled", 1, 1, 0, {2, 3, 1}, {0, 0, 1}, {{10, 20, 12, 20}}},
      {"mirrored", 1, 1, 0, {-1, 1, 1}, {0, 0, 1}, {{10, 20, 9, 20}}},
      {"upside down", 1, 1, 0, {1, 1, 1}, {0, 0, -1}, {{-10, 20, -11, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = WriteDxf("insert.dxf", [&](Drawing& d, EntityList& ms) {
      const Handle block = AddBlock(d, "BAR");
      EntityList l = ListOf(d, block);
      AddLine(d, l, {0, 0, 0}, {1, 0, 0});
      AddInsert(d, ms, block, {10, 20, 0}, [&](EntityHeader& h, InsertData& i) {
        i.columns = c.columns;
        i.rows = c.rows;
        i.columnSpacing = 5;
        i.rowSpacing = 7;
        i.rotation = c.rotationDegrees * std::numbers::pi / 180;
        i.scale = c.scale;
        h.extrusion = c.extrusion;
      });
    });
    ASSERT_EQ(Import(path), 0);
    ASSERT_EQ(List2D().ElementCount(), static_cast<std::int32_t>(c.lines.size()));
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      SCOPED_TRACE(k);
      const tb::Handle placed = List2D().ElementAt(static_cast<std::int32_t>(k));
      // An insert placed as it is stays an instance of its symbol; a scaled
      // or tilted one becomes a group of the symbol's members.
      const bool exploded = c.scale.x != 1 || c.scale.y != 1 || c.extrusion.z != 1;
      EXPECT_EQ(KindOf(placed), exploded ? 0 : 24);
      const tb::Handle line = FirstLine(placed);
      ASSERT_TRUE(line);
      ExpectPoint(XY(line, 1), c.lines[k][0], c.lines[k][1]);
      ExpectPoint(XY(line, 2), c.lines[k][2], c.lines[k][3]);
    }
    EXPECT_EQ(List3D().ElementCount(), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(DxfSymbolTest, AttributesFillTheNamedTextsOfTheirInsert) {
  const fs::path path = WriteDxf("attributes.dxf", [&](Drawing& d, EntityList& ms) {
    const Handle block = AddBlock(d, "ROOMTAG", {}, 2);
    EntityList l = ListOf(d, block);
    for (const char* tag : {"ROOM", "room", "AREA"}) {
      Add(d, l, kEntAttdef, "0", 256, [&](EntityHeader&, EntityBody& body) {
        auto& t = std::get<TextData>(body);
        t.height = 0.7;
        t.tag = tag;
        t.text = "default";
      });
    }
    auto attribute = [&](const char* tag, const char* value) {
      Add(d, ms, kEntAttrib, "0", 256, [&](EntityHeader&, EntityBody& body) {
        auto& t = std::get<TextData>(body);
        t.height = 0.7;
        t.tag = tag;
        t.text = value;
      });
    };
    AddInsert(d, ms, block, {0, 0, 0},
              [](EntityHeader&, InsertData& i) { i.attributesFollow = true; });
    attribute("Room", "Kitchen %%c");
    Add(d, ms, kEntSeqend, "0", 256, [](EntityHeader&, EntityBody&) {});
    // After the SEQEND no insert waits: an ATTRIB changes nothing.
    attribute("AREA", "late");
  });
  ASSERT_EQ(Import(path), 0) << (alerts_.empty() ? "" : alerts_.back());
  ASSERT_EQ(List2D().ElementCount(), 1);
  const std::vector<tb::Handle> texts = Members(List2D().ElementAt(0));
  ASSERT_EQ(texts.size(), 3u);
  auto textOf = [](tb::Handle h) {
    const std::uint8_t* p = TextRecord(h)->text;
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  };
  EXPECT_EQ(textOf(texts[0]), "Kitchen \xBF");
  EXPECT_EQ(textOf(texts[1]), "Kitchen \xBF");
  EXPECT_EQ(textOf(texts[2]), "default");
}

TEST_F(DxfSymbolTest, AttributesWithoutTheirSeqendEndAtTheNextOtherEntity) {
  const fs::path path = WriteDxf("noseqend.dxf", [&](Drawing& d, EntityList& ms) {
    const Handle block = AddBlock(d, "TAG", {}, 2);
    EntityList l = ListOf(d, block);
    Add(d, l, kEntAttdef, "0", 256, [&](EntityHeader&, EntityBody& body) {
      auto& t = std::get<TextData>(body);
      t.height = 0.7;
      t.tag = "ROOM";
      t.text = "default";
    });
    AddInsert(d, ms, block, {0, 0, 0},
              [](EntityHeader&, InsertData& i) { i.attributesFollow = true; });
    auto attribute = [&](const char* value) {
      Add(d, ms, kEntAttrib, "0", 256, [&](EntityHeader&, EntityBody& body) {
        auto& t = std::get<TextData>(body);
        t.height = 0.7;
        t.tag = "ROOM";
        t.text = value;
      });
    };
    attribute("Hall");
    AddLine(d, ms, {0, 0, 0}, {1, 0, 0});
    attribute("stray");
  });
  ASSERT_EQ(Import(path), 0) << (alerts_.empty() ? "" : alerts_.back());
  ASSERT_EQ(List2D().ElementCount(), 2);
  const tb::Handle placed = List2D().ElementAt(0);
  ASSERT_EQ(GroupMemberCount(placed), 1);
  const std::uint8_t* p = TextRecord(GroupMember(placed, 1))->text;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "Hall");
}

TEST_F(DxfSymbolTest, AnInsertOfAMissingBlockPlacesNothingAndLeavesNoPendingInsert) {
  ASSERT_TRUE(DwgKitInit(kInit));
  auto* transfer = new TExpImpAD(nullptr, folder_ / "none.dxf", doc_);
  transfer->drawing = DwgNewDrawing(kVersionAC1015);
  tb::Handle group = handler_->NewGroupElement(1);
  transfer->pendingInsert = group;
  EntityHeader header;
  header.type = kEntInsert;
  InsertData insert;
  insert.block = 0xFFFF;
  insert.attributesFollow = true;
  ImportDwgInsert(*transfer, header, insert);
  EXPECT_FALSE(transfer->pendingInsert);
  EXPECT_EQ(List2D().ElementCount(), 0);
  EXPECT_EQ(List3D().ElementCount(), 0);
  handler_->ToolOfKind(0)->DisposeElement(&group);
  DwgFreeDrawing(transfer->drawing);
  transfer->Free();
  DwgKitShutdown();
}

}  // namespace

namespace {

void CollectMeshHeights(tb::Handle* element, void* data) {
  auto& heights = *static_cast<std::vector<double>*>(data);
  MeshLists lists;
  if (!*element || !dynamic_cast<TTool3D*>(ToolOfElement(*element)) ||
      !GetMeshLists(*element, lists))
    return;
  for (std::int32_t i = 0; i < lists.vertexCount; ++i)
    heights.push_back(double{lists.vertices[i].z});
}

}  // namespace

// The height scale of an insert stretches or mirrors its 3D members about
// the insertion's height: the heights above the insertion scale with it.
TEST_F(DxfSymbolTest, AnInsertsHeightScaleStretchesItsSolidsAboutTheInsertionHeight) {
  std::map<double, std::vector<double>> above;  // by height scale
  for (double scaleZ : {2.0, -1.0, 3.0}) {
    SCOPED_TRACE(scaleZ);
    const fs::path path = WriteDxf("heights.dxf", [&](Drawing& d, EntityList& ms) {
      const Handle block = AddBlock(d, "RAMP");
      EntityList l = ListOf(d, block);
      Add(d, l, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
        std::get<FaceData>(body).corners = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 1},
                                            Point3{0, 1, 1}};
      });
      AddInsert(d, ms, block, {10, 20, 5}, [&](EntityHeader&, InsertData& i) {
        i.scale = {1, 1, scaleZ};
      });
    });
    ASSERT_EQ(Import(path), 0);
    ASSERT_EQ(List3D().ElementCount(), 1);
    tb::Handle placed = List3D().ElementAt(0);
    EXPECT_EQ(KindOf(placed), 0);  // the symbol's content, placed as a group
    std::vector<double> heights;
    ToolOfElement(placed)->ForEachMember(&placed, CollectMeshHeights, &heights);
    ASSERT_EQ(heights.size(), 4u);
    for (double& h : heights) h -= 5;
    above[scaleZ] = heights;
    TearDown();
    SetUp();
  }
  ASSERT_EQ(above.size(), 3u);
  EXPECT_GT(*std::max_element(above[2].begin(), above[2].end()) -
                *std::min_element(above[2].begin(), above[2].end()),
            0.5);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(above[2][i], -2 * above[-1][i], 1e-9);
    EXPECT_NEAR(above[3][i], 1.5 * above[2][i], 1e-9);
  }
}

namespace {

void CollectMeshVertices(tb::Handle* element, void* data) {
  auto& out = *static_cast<std::vector<MeshVertex>*>(data);
  MeshLists lists;
  if (!*element || !dynamic_cast<TTool3D*>(ToolOfElement(*element)) ||
      !GetMeshLists(*element, lists))
    return;
  out.insert(out.end(), lists.vertices, lists.vertices + lists.vertexCount);
}

// The corners (x, y, z) of the mesh members of an element, rounded, sorted
// and each once.
std::vector<std::array<double, 3>> WorldCorners(tb::Handle element) {
  std::vector<MeshVertex> vertices;
  ToolOfElement(element)->ForEachMember(&element, CollectMeshVertices, &vertices);
  std::vector<std::array<double, 3>> got;
  // A 3D point is kept (y, x, z).
  for (const MeshVertex& v : vertices)
    got.push_back({std::round(v.y * 1e6) / 1e6 + 0.0, std::round(v.x * 1e6) / 1e6 + 0.0,
                   std::round(v.z * 1e6) / 1e6 + 0.0});
  std::sort(got.begin(), got.end());
  got.erase(std::unique(got.begin(), got.end()), got.end());
  return got;
}

// A 3D display looking along +x from x = -5, the drawing's while it lives:
// with its section on, the section plane lies at x = near - 5.
class SectionDisplay {
 public:
  SectionDisplay(TMainDocument& document, std::uint8_t section, double nearDepth)
      : document_(document), previous_(document.show3D) {
    display_.clipDepth = section;
    display_.nearDepth = nearDepth;
    // Mesh records keep a point as (y, x, z).
    display_.viewDirection[1] = 1;
    display_.eyePoint[1] = -5;
    document.show3D = &display_;
  }
  ~SectionDisplay() { document_.show3D = previous_; }
  SectionDisplay(const SectionDisplay&) = delete;
  SectionDisplay& operator=(const SectionDisplay&) = delete;

 private:
  TMainDocument& document_;
  TShow3D* const previous_;
  TShow3D display_;
};

}  // namespace

// The placed 3D copy of a block keeps the block's shape: it is only moved
// to the insertion point (and turned about the vertical by the rotation),
// wherever the insertion lies and whatever view the drawing was left in.
TEST_F(DxfSymbolTest, APlacedSolidCopyKeepsItsHeightsWhereverItIsInserted) {
  struct Case {
    const char* name;
    Point3 at;
    double rotation;
    bool turnedView;
  };
  const Case cases[] = {
      {"at the origin", {0, 0, 0}, 0, false},
      {"away and raised", {10, 20, 5}, 0, false},
      {"turned a quarter", {10, 20, 5}, std::numbers::pi / 2, false},
      {"with a turned view installed", {10, 20, 5}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = WriteDxf("face.dxf", [&](Drawing& d, EntityList& ms) {
      const Handle block = AddBlock(d, "RAMP");
      EntityList l = ListOf(d, block);
      Add(d, l, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
        std::get<FaceData>(body).corners = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 1},
                                            Point3{0, 1, 1}};
      });
      AddInsert(d, ms, block, c.at, [&](EntityHeader&, InsertData& i) { i.rotation = c.rotation; });
    });
    ViewTransformRecord saved;
    FetchViewTransform(saved);
    if (c.turnedView) {
      ViewTransformRecord turned = saved;
      SetViewTransformFromAngles(turned, nullptr, 0.6, 0.9);
      InstallViewTransform(turned);
    }
    const std::int16_t result = Import(path);
    InstallViewTransform(saved);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(List3D().ElementCount(), 1);
    tb::Handle placed = Content(List3D().ElementAt(0));
    std::vector<MeshVertex> vertices;
    ToolOfElement(placed)->ForEachMember(&placed, CollectMeshVertices, &vertices);
    ASSERT_EQ(vertices.size(), 4u);
    // The corners as (x, y, z) relative to the insertion, turned back.
    const double cosR = std::cos(c.rotation), sinR = std::sin(c.rotation);
    std::vector<std::array<double, 3>> got;
    for (const MeshVertex& v : vertices) {
      // A 3D point is kept (y, x, z).
      const double x = v.y - c.at.x, y = v.x - c.at.y;
      got.push_back({std::round((cosR * x + sinR * y) * 1e6) / 1e6,
                     std::round((-sinR * x + cosR * y) * 1e6) / 1e6,
                     std::round((v.z - c.at.z) * 1e6) / 1e6});
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::array<double, 3>> want = {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}, {1, 1, 1}};
    EXPECT_EQ(got, want);
    TearDown();
    SetUp();
  }
}

// A tilted insert's 3D copy is cut at the drawing's section plane (the near
// cut of its 3D display while the section is on): the part beyond the plane
// is added beside the whole copy.
TEST_F(DxfSymbolTest, ATiltedInsertsSolidCopyIsCutAtTheSectionPlane) {
  // The face in object coordinates: (0, 0, 0), (2, 0, 0), (2, 2, 2),
  // (0, 2, 2); the insert turns the object z axis downwards (Ax = -x, Ay =
  // y), so in the world the face runs from x = 0 to x = -2 and falls to z
  // = -2 along y. The display looks along +x from x = -5; the plane lies
  // at the near distance.
  struct Case {
    const char* name;
    std::uint8_t section;
    double nearDepth;
    std::vector<std::array<double, 3>> cut;  // world (x, y, z), sorted; none: no cut
  };
  const Case cases[] = {
      {"no section", 0, 4, {}},
      {"through the face", 1, 4, {{-1, 0, 0}, {-1, 2, -2}, {0, 0, 0}, {0, 2, -2}}},
      {"before the face", 1, 1, {{-2, 0, 0}, {-2, 2, -2}, {0, 0, 0}, {0, 2, -2}}},
      {"beyond the face", 1, 6, {}},
  };
  // The display is the drawing's only while one case runs.
  auto run = [&](const Case& c) {
    const SectionDisplay display(*doc_, c.section, c.nearDepth);
    const fs::path path = WriteDxf("cut.dxf", [&](Drawing& d, EntityList& ms) {
      const Handle block = AddBlock(d, "RAMP");
      EntityList l = ListOf(d, block);
      Add(d, l, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
        std::get<FaceData>(body).corners = {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{2, 2, 2},
                                            Point3{0, 2, 2}};
      });
      AddInsert(d, ms, block, {0, 0, 0}, [&](EntityHeader& h, InsertData&) {
        h.extrusion = {0, 0, -1};
      });
    });
    ASSERT_EQ(Import(path), 0);
    ASSERT_EQ(List3D().ElementCount(), c.cut.empty() ? 1 : 2);
    if (!c.cut.empty()) {
      tb::Handle piece = List3D().ElementAt(1);
      EXPECT_EQ(WorldCorners(piece), c.cut);
      // One face of the four corners, closed as the copy's face is.
      MeshLists lists, whole;
      tb::Handle copy = List3D().ElementAt(0);
      std::vector<tb::Handle> faces;
      ToolOfElement(copy)->ForEachMember(
          &copy,
          [](tb::Handle* h, void* out) {
            if (dynamic_cast<TTool3D*>(ToolOfElement(*h)))
              static_cast<std::vector<tb::Handle>*>(out)->push_back(*h);
          },
          &faces);
      ASSERT_EQ(faces.size(), 1u);
      ASSERT_TRUE(GetMeshLists(faces[0], whole));
      ASSERT_TRUE(GetMeshLists(piece, lists));
      ASSERT_EQ(lists.faceCount, 1);
      EXPECT_EQ(lists.faces[0].last - lists.faces[0].first,
                whole.faces[0].last - whole.faces[0].first);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
    TearDown();
    SetUp();
  }
}

// Every 3D element an import adds is cut at the drawing's section plane
// while the 3D display's section is on: the part beyond the plane is added
// beside the whole element. An element wholly in front of the plane gets no
// cut; one wholly beyond it gets a whole copy; flat elements are not cut.
TEST_F(DxfSymbolTest, Imported3DElementsAreCutAtTheSectionPlane) {
  // The display looks along +x from x = -5: the plane lies at x = near - 5.
  // The face spans x 0..2 and rises to z 2 along y; the wall is a line from
  // x = 0 to x = 2 along y = 0 with a thickness of 1.
  enum class Entity { kFace, kWall, kFlatLine };
  struct Case {
    const char* name;
    Entity entity;
    std::uint8_t section;
    double nearDepth;
    std::int32_t elements3D;                 // the whole element and any cut
    std::vector<std::array<double, 3>> cut;  // the cut's corners, world (x, y, z), sorted
  };
  const Case cases[] = {
      {"a face, section off", Entity::kFace, 0, 6, 1, {}},
      {"a face across the plane",
       Entity::kFace,
       1,
       6,
       2,
       {{1, 0, 0}, {1, 2, 2}, {2, 0, 0}, {2, 2, 2}}},
      {"a face wholly beyond the plane",
       Entity::kFace,
       1,
       4,
       2,
       {{0, 0, 0}, {0, 2, 2}, {2, 0, 0}, {2, 2, 2}}},
      {"a face wholly in front of the plane", Entity::kFace, 1, 8, 1, {}},
      {"a wall across the plane",
       Entity::kWall,
       1,
       6,
       2,
       {{1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}}},
      {"a wall wholly in front of the plane", Entity::kWall, 1, 8, 1, {}},
      {"a flat line across the plane", Entity::kFlatLine, 1, 6, 0, {}},
  };
  auto run = [&](const Case& c) {
    const SectionDisplay display(*doc_, c.section, c.nearDepth);
    const fs::path path = WriteDxf("section.dxf", [&](Drawing& d, EntityList& ms) {
      if (c.entity == Entity::kFace) {
        Add(d, ms, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
          std::get<FaceData>(body).corners = {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{2, 2, 2},
                                              Point3{0, 2, 2}};
        });
      } else {
        const double thickness = c.entity == Entity::kWall ? 1 : 0;
        Add(d, ms, kEntLine, "0", 256, [&](EntityHeader& h, EntityBody& body) {
          h.thickness = thickness;
          std::get<LineData>(body) = {{0, 0, 0}, {2, 0, 0}};
        });
      }
    });
    ASSERT_EQ(Import(path), 0);
    ASSERT_EQ(List3D().ElementCount(), c.elements3D);
    if (c.entity == Entity::kFlatLine) {
      EXPECT_EQ(List2D().ElementCount(), 1);
      return;
    }
    if (c.cut.empty()) return;
    EXPECT_EQ(WorldCorners(List3D().ElementAt(1)), c.cut);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
    TearDown();
    SetUp();
  }
}

// A tilted insert's 3D copy is carried from the insert's object coordinates
// into world coordinates in space: the arbitrary-axis rule maps the object
// x, y and z axes onto Ax, Ay and the extrusion direction N.
TEST_F(DxfSymbolTest, ATiltedInsertCarriesItsSolidCopyIntoWorldCoordinates) {
  struct Case {
    const char* name;
    Point3 extrusion;
    std::vector<std::array<double, 3>> corners;  // world (x, y, z), sorted
  };
  // The face's corners in object coordinates: (10, 20, 5), (11, 20, 5),
  // (11, 21, 6), (10, 21, 6).
  const Case cases[] = {
      // N = -z: Ax = -x, Ay = y.
      {"downwards", {0, 0, -1}, {{-11, 20, -5}, {-11, 21, -6}, {-10, 20, -5}, {-10, 21, -6}}},
      // N = x: Ax = y, Ay = z.
      {"along x", {1, 0, 0}, {{5, 10, 20}, {5, 11, 20}, {6, 10, 21}, {6, 11, 21}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = WriteDxf("tilted.dxf", [&](Drawing& d, EntityList& ms) {
      const Handle block = AddBlock(d, "RAMP");
      EntityList l = ListOf(d, block);
      Add(d, l, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& body) {
        std::get<FaceData>(body).corners = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 1},
                                            Point3{0, 1, 1}};
      });
      AddInsert(d, ms, block, {10, 20, 5},
                [&](EntityHeader& h, InsertData&) { h.extrusion = c.extrusion; });
    });
    ASSERT_EQ(Import(path), 0);
    ASSERT_EQ(List3D().ElementCount(), 1);
    tb::Handle placed = List3D().ElementAt(0);
    std::vector<MeshVertex> vertices;
    ToolOfElement(placed)->ForEachMember(&placed, CollectMeshVertices, &vertices);
    std::vector<std::array<double, 3>> got;
    // A 3D point is kept (y, x, z).
    for (const MeshVertex& v : vertices)
      got.push_back(
          {std::round(v.y * 1e6) / 1e6, std::round(v.x * 1e6) / 1e6, std::round(v.z * 1e6) / 1e6});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.corners);
    TearDown();
    SetUp();
  }
}

namespace {

// The arcs (centre arcs and elliptic arcs) an element shows, through its
// groups and the copies its instances carry, at any depth.
void CollectArcs(tb::Handle element, std::vector<tb::Handle>& out) {
  const std::int16_t kind = ToolOfElement(element)->kind;
  if (kind == dwgimp::kCentreArcKind || kind == dwgimp::kOvalArcKind) {
    out.push_back(element);
  } else if (kind == 24 || kind == 25) {
    if (tb::Handle copy = TIndexedLibTool2D::InstanceCopy(element)) CollectArcs(copy, out);
  } else if (ToolOfElement(element)->IsGroup()) {
    for (std::int32_t i = 1; i <= GroupMemberCount(element); ++i)
      CollectArcs(GroupMember(element, i), out);
  }
}

}  // namespace

// A block's arc drawn from 0 to 90 degrees about the block's origin, placed
// by an insert that mirrors it, shows the mirrored quarter between the
// mirrored ends, not the other three quarters of its curve; an insert
// turned half round by both scales being negative shows the opposite
// quarter. The same for an elliptic arc and for an arc in a nested block.
TEST_F(DxfSymbolTest, MirroringInsertsKeepTheVisiblePieceOfTheirArcs) {
  enum class Content { kArc, kEllipticArc, kNestedArc };
  struct ContentCase {
    const char* name;
    Content content;
    // The curve's half axes along x and y.
    double rx, ry;
  };
  const ContentCase contents[] = {
      {"arc", Content::kArc, 10, 10},
      {"elliptic arc", Content::kEllipticArc, 10, 5},
      {"arc of a nested block", Content::kNestedArc, 10, 10},
  };
  struct Placing {
    const char* name;
    Point3 scale, extrusion;
    // The world signs of the block's x and y axes, and of the insertion's x.
    double sx, sy, insertionX;
  };
  const Placing placings[] = {
      {"as drawn", {1, 1, 1}, {0, 0, 1}, 1, 1, 1},
      {"x mirrored", {-1, 1, 1}, {0, 0, 1}, -1, 1, 1},
      {"y mirrored", {1, -1, 1}, {0, 0, 1}, 1, -1, 1},
      {"both mirrored (half turn)", {-1, -1, 1}, {0, 0, 1}, -1, -1, 1},
      {"seen from below", {1, 1, 1}, {0, 0, -1}, -1, 1, -1},
      {"x mirrored, seen from below", {-1, 1, 1}, {0, 0, -1}, 1, 1, -1},
  };
  const double quarter = std::numbers::pi / 2;
  for (const ContentCase& c : contents) {
    for (const Placing& p : placings) {
      SCOPED_TRACE(std::string(c.name) + ", " + p.name);
      const fs::path path = WriteDxf("mirror.dxf", [&](Drawing& d, EntityList& ms) {
        const Handle block = AddBlock(d, "QUARTER");
        EntityList l = ListOf(d, block);
        if (c.content == Content::kArc) {
          Add(d, l, kEntArc, "0", 256, [&](EntityHeader&, EntityBody& body) {
            std::get<ArcData>(body) = {{0, 0, 0}, 10, 0, quarter};
          });
        } else if (c.content == Content::kEllipticArc) {
          Add(d, l, kEntEllipse, "0", 256, [&](EntityHeader&, EntityBody& body) {
            std::get<EllipseData>(body) = {{0, 0, 0}, {10, 0, 0}, 0.5, 0, quarter};
          });
        } else {
          // The arc at half size in an inner block the outer one holds at
          // twice its size: a group within the placed group.
          const Handle inner = AddBlock(d, "INNER");
          EntityList il = ListOf(d, inner);
          Add(d, il, kEntArc, "0", 256, [&](EntityHeader&, EntityBody& body) {
            std::get<ArcData>(body) = {{0, 0, 0}, 5, 0, quarter};
          });
          AddInsert(d, l, inner, {0, 0, 0}, [](EntityHeader&, InsertData& i) {
            i.scale = {2, 2, 1};
          });
        }
        AddInsert(d, ms, block, {100, 50, 0}, [&](EntityHeader& h, InsertData& i) {
          i.scale = p.scale;
          h.extrusion = p.extrusion;
        });
      });
      ASSERT_EQ(Import(path), 0);
      ASSERT_EQ(List2D().ElementCount(), 1);
      std::vector<tb::Handle> arcs;
      CollectArcs(List2D().ElementAt(0), arcs);
      ASSERT_EQ(arcs.size(), 1u);
      const tb::Handle arc = arcs[0];
      EXPECT_EQ(KindOf(arc),
                c.content == Content::kEllipticArc ? dwgimp::kOvalArcKind : dwgimp::kCentreArcKind);
      const double cx = 100 * p.insertionX, cy = 50;
      // The ends: the images of the block's (rx, 0) and (0, ry), in either
      // order.
      double first[2], last[2];
      ToolOfElement(arc)->GetEndPoints(arc, first, last);
      // (The elliptic arc keeps its angles as 4-byte reals.)
      std::array<std::pair<double, double>, 2> ends = {std::pair{first[1], first[0]},
                                                       std::pair{last[1], last[0]}};
      std::array<std::pair<double, double>, 2> want = {std::pair{cx + p.sx * c.rx, cy},
                                                       std::pair{cx, cy + p.sy * c.ry}};
      const auto near = [](std::pair<double, double> a, std::pair<double, double> b) {
        return std::hypot(a.first - b.first, a.second - b.second) < 1e-4;
      };
      EXPECT_TRUE((near(ends[0], want[0]) && near(ends[1], want[1])) ||
                  (near(ends[0], want[1]) && near(ends[1], want[0])))
          << "ends (" << ends[0].first << ", " << ends[0].second << ") and (" << ends[1].first
          << ", " << ends[1].second << ")";
      // The piece shown: a quarter, every drawn point of it in the quarter
      // the block's first quadrant is placed on.
      double start = 0, end = 0;
      if (KindOf(arc) == dwgimp::kOvalArcKind) {
        TFreeOvalArcTool::StoredAngles(arc, start, end);
      } else {
        start = CircularArcRecord(arc)->startAngle;
        end = CircularArcRecord(arc)->endAngle;
      }
      EXPECT_NEAR(end - start, 90, 1e-3);
      const std::vector<Point2DRecord> drawn = dwgimp::OutlinePoints(arc);
      ASSERT_GT(drawn.size(), 2u);
      std::size_t outside = 0;
      for (const Point2DRecord& q : drawn) {
        // (The record is packed: its reals are read by value.)
        const double x = q.second, y = q.first;
        if ((x - cx) * p.sx < -1e-4 || (y - cy) * p.sy < -1e-4) ++outside;
      }
      EXPECT_EQ(outside, 0u) << "of " << drawn.size() << " drawn points";
      TearDown();
      SetUp();
    }
  }
}

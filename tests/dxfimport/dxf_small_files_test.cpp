// Small DXF texts written to files and imported: the elements, their layers
// and their points against what the file says. Undeclared layers, polylines
// with and without bulges, vertex order, an insert of a missing block, an
// elliptical arc's side, and the bytes the DWG route leaves in elements.
#include <cstring>
#include <sstream>

#include "core/preferences.h"
#include "exchange/dwg/dwg_build.h"
#include "tests/dxfimport/dxf_import_fixture.h"

namespace {

using namespace dxfimport_test;

// A DXF text given as "code value code value ...", written one group a line.
std::string Groups(const std::string& pairs) {
  std::istringstream in(pairs);
  std::string out, code, value;
  while (in >> code >> value) out += code + "\n" + value + "\n";
  return out;
}

std::string Entities(const std::string& body) {
  return Groups("0 SECTION 2 ENTITIES " + body + " 0 ENDSEC 0 EOF");
}

// The elements expected of a file: kind, layer ("" for the layer that was
// current before the import) and the vertices (x, y).
struct Element {
  std::int16_t kind;
  std::string layer;
  std::vector<std::pair<double, double>> points;
};

struct Case {
  const char* name;
  std::string text;
  std::vector<Element> elements;
};

class DxfSmallFilesTest : public DxfImportTest {
 protected:
  fs::path WriteText(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string CurrentLayerName() {
    tb::Str31 name;
    bool visible = false, locked = false;
    List2D().LayerGetNameAndFlags(List2D().CurrentLayer(), name, &visible, &locked);
    return name.Str();
  }
};

const std::string kPolyline3 =
    "0 LWPOLYLINE 8 0 90 3 70 0 10 0 20 0 42 0 10 2 20 0 42 0 10 2 20 2 42 0";
const std::string kInsertOfMissingBlock =
    "0 INSERT 8 0 66 1 2 NOSUCH 10 0 20 0 30 0 "
    "0 ATTRIB 8 0 10 0 20 0 30 0 40 1 1 VALUE 2 TAG 70 0 "
    "0 SEQEND 8 0 "
    "0 LINE 8 0 10 5 20 5 11 6 21 7";

TEST_F(DxfSmallFilesTest, EachFileGivesItsElementsOnTheirLayersWithTheirPoints) {
  const Case cases[] = {
      // A layer the file does not declare: it is made, and takes the line.
      {"undeclared_layer.dxf",
       Entities("0 LINE 8 NOTINFILE 10 0 20 0 11 1 21 1"),
       {{4, "NOTINFILE", {{0, 0}, {1, 1}}}}},
      // Bulges given, all 0: a line per segment.
      {"zero_bulges.dxf",
       Entities(kPolyline3),
       {{4, "0", {{0, 0}, {2, 0}}}, {4, "0", {{2, 0}, {2, 2}}}}},
      // No bulges: one polyline, in the file's order.
      {"no_bulges.dxf",
       Entities("0 LWPOLYLINE 8 0 90 3 70 0 10 0 20 0 10 2 20 0 10 2 20 2"),
       {{2, "0", {{0, 0}, {2, 0}, {2, 2}}}}},
      // A closed POLYLINE keeps its order and is closed by its first vertex.
      {"closed_polyline.dxf",
       Entities("0 POLYLINE 8 0 66 1 70 1 10 0 20 0 30 0 "
                "0 VERTEX 8 0 10 0 20 0 30 0 0 VERTEX 8 0 10 4 20 0 30 0 "
                "0 VERTEX 8 0 10 4 20 3 30 0 0 VERTEX 8 0 10 0 20 3 30 0 0 SEQEND 8 0"),
       {{2, "0", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}}}},
      // An open one, clockwise on the sheet.
      {"open_polyline.dxf",
       Entities("0 POLYLINE 8 0 66 1 70 0 10 0 20 0 30 0 "
                "0 VERTEX 8 0 10 0 20 0 30 0 0 VERTEX 8 0 10 0 20 3 30 0 "
                "0 VERTEX 8 0 10 4 20 3 30 0 0 VERTEX 8 0 10 4 20 0 30 0 0 SEQEND 8 0"),
       {{2, "0", {{0, 0}, {0, 3}, {4, 3}, {4, 0}}}}},
      // An insert of a block the file lacks places nothing, its attribute
      // adds nothing, and the line after it is there.
      {"missing_block.dxf", Entities(kInsertOfMissingBlock), {{4, "0", {{5, 5}, {6, 7}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file into a drawing of its own.
    doc_ = &NewDocument();
    const std::string current = CurrentLayerName();
    alerts_.clear();
    ASSERT_EQ(Import(WriteText(c.name, c.text)), 0) << (alerts_.empty() ? "" : alerts_.front());
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_EQ(e.size(), c.elements.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
      SCOPED_TRACE(i);
      const Element& want = c.elements[i];
      EXPECT_EQ(KindOf(e[i]), want.kind);
      EXPECT_EQ(LayerName(e[i]), want.layer.empty() ? current : want.layer);
      ASSERT_EQ(ElementHeader(e[i])->pointCount, static_cast<std::int16_t>(want.points.size()));
      for (std::size_t k = 0; k < want.points.size(); ++k)
        ExpectNear(XY(e[i], static_cast<std::int16_t>(k + 1)), want.points[k]);
    }
  }
}

// An insert seen from below (extrusion -Z, as mirrored drawings are
// written): its object x axis runs to the world's -x, so the block's line
// from (0, 0) to (1, 0) inserted at (5, 5) lies from x -5 to -6.
TEST_F(DxfSmallFilesTest, AnInsertSeenFromBelowLiesMirroredInTheWorld) {
  const std::string text =
      Groups("0 SECTION 2 BLOCKS 0 BLOCK 8 0 2 B 70 0 10 0 20 0 30 0 "
             "0 LINE 8 0 10 0 20 0 11 1 21 0 0 ENDBLK 8 0 0 ENDSEC "
             "0 SECTION 2 ENTITIES 0 INSERT 8 0 2 B 10 5 20 5 30 0 "
             "210 0 220 0 230 -1 0 ENDSEC 0 EOF");
  doc_ = &NewDocument();
  ASSERT_EQ(Import(WriteText("from_below_insert.dxf", text)), 0);
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 1u);
  const ElementRecord& r = *ElementHeader(e[0]);
  // Bounds: first the vertical (y), then the horizontal (x) coordinate.
  EXPECT_NEAR(r.minH, -6, 1e-6);
  EXPECT_NEAR(r.maxH, -5, 1e-6);
  EXPECT_NEAR(r.minV, 5, 1e-6);
  EXPECT_NEAR(r.maxV, 5, 1e-6);
}

// Entities on layers the LAYER table lacks (as ezdxf writes them), after a
// red LINE and a green one on declared layers: each lands on a layer of its
// own name, and one by layer takes that layer's colour 7, never the colour
// of the entity before it nor the table's last layer.
TEST_F(DxfSmallFilesTest, EntitiesOnUndeclaredLayersTakeThoseLayersAndTheirColour) {
  const std::string text = Groups(
      "0 SECTION 2 TABLES 0 TABLE 2 LAYER 70 3 "
      "0 LAYER 2 0 70 0 62 7 6 CONTINUOUS "
      "0 LAYER 2 WALLS 70 0 62 3 6 CONTINUOUS "
      "0 LAYER 2 Defpoints 70 0 62 5 6 CONTINUOUS "
      "0 ENDTAB 0 ENDSEC "
      "0 SECTION 2 ENTITIES "
      "0 LINE 8 0 62 1 10 0 20 0 11 1 21 0 "
      "0 LINE 8 DOORS 10 0 20 1 11 1 21 1 "
      "0 LINE 8 WALLS 62 3 10 0 20 2 11 1 21 2 "
      "0 CIRCLE 8 WINDOWS 62 256 10 5 20 5 40 1 "
      "0 LINE 8 WALLS 10 0 20 3 11 1 21 3 "
      "0 ENDSEC 0 EOF");
  ASSERT_EQ(Import(WriteText("undeclared_layers.dxf", text)), 0);
  struct Want {
    const char* layer;
    std::int16_t colour;  // the index the pen colour is of
  };
  const Want wants[] = {{"0", 1}, {"DOORS", 7}, {"WALLS", 3}, {"WINDOWS", 7}, {"WALLS", 3}};
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), std::size(wants));
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LayerName(e[i]), wants[i].layer);
    EXPECT_EQ(ElementHeader(e[i])->penColour, IndexColour(wants[i].colour));
  }
  for (const char* name : {"DOORS", "WINDOWS"}) {
    const std::int16_t layer = List2D().FindLayerByName(tb::Str255(name));
    ASSERT_GE(layer, 0) << name;
    EXPECT_EQ(List2D().LayerGetColour(layer), IndexColour(7)) << name;
    EXPECT_TRUE(List2D().LayerIsVisible(layer)) << name;
  }
}

// ELLIPSE centre (16, 20), major axis (0, 2), ratio 0.3, parameters 0.5 to
// 2.5: the arc runs through parameter 1.5, (15.40, 20.14), not through the
// other side, and saved again it keeps its parameters.
TEST_F(DxfSmallFilesTest, AnEllipticalArcKeepsTheSideTheFileGives) {
  const fs::path path =
      WriteText("ellipse.dxf",
                Entities("0 ELLIPSE 8 0 10 16 20 20 30 0 11 0 21 2 31 0 40 0.3 41 0.5 42 2.5"));
  ASSERT_EQ(Import(path), 0);
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(KindOf(e[0]), 57);
  auto nearest = [&](double x, double y) {
    double best = 1e9;
    for (const Point2DRecord& p : dwgimp::OutlinePoints(e[0]))
      best = std::min(best, std::hypot(p.second - x, p.first - y));
    return best;
  };
  auto onEllipse = [](double t) {
    return std::pair{16 + std::sin(t) * -0.6, 20 + std::cos(t) * 2};
  };
  const auto [inX, inY] = onEllipse(1.5);
  const auto [outX, outY] = onEllipse(1.5 + std::acos(-1.0));
  // The outline is a chain of short segments: within a segment's sag of
  // the inner point, and far from the point opposite.
  EXPECT_LT(nearest(inX, inY), 0.1);
  EXPECT_GT(nearest(outX, outY), 0.5);

  const fs::path saved = folder_ / "ellipse_saved.dxf";
  ASSERT_EQ(Export(saved), 0);
  ASSERT_TRUE(DwgKitInit(kInit));
  DwgKitSetupReaderA();
  DwgKitSetupReaderB();
  auto d = DwgLoadFile(saved.string(), 1, 1);
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  int ellipses = 0;
  for (const Entity& x : d->blocks[0].entities) {
    if (x.header.type != kEntEllipse) continue;
    ++ellipses;
    const auto& el = std::get<EllipseData>(x.data);
    EXPECT_NEAR(el.startParam, 0.5, 1e-6);
    EXPECT_NEAR(el.endParam, 2.5, 1e-6);
  }
  EXPECT_EQ(ellipses, 1);
  DwgFreeDrawing(d);
  DwgKitShutdown();
}

// "Black background": off in a new drawing; ticked, the import shows the
// drawing windows on black. The file's colours are kept either way.
TEST_F(DxfSmallFilesTest, TheBlackBackgroundChoiceSetsTheWindowColoursOnly) {
  EXPECT_EQ(doc_->exchangeSettings.dwgBlack, 0);
  const fs::path path = WriteText("colour7.dxf", Entities("0 LINE 8 0 62 7 10 0 20 0 11 1 21 1"));
  const PreferencesRecord saved = gPreferences;
  tb::ScopeExit restore([&] { gPreferences = saved; });
  for (const std::uint8_t black : {0, 1}) {
    SCOPED_TRACE(int(black));
    gPreferences.backgroundColor = tb::RGBColor{65535, 65535, 65535};
    gPreferences.gridColor = tb::RGBColor{30000, 30000, 30000};
    gPreferences.useWindowColors = 0;
    doc_ = &NewDocument();
    doc_->exchangeSettings.dwgBlack = black;
    ASSERT_EQ(Import(path), 0);
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(ElementHeader(e[0])->penColour, IndexColour(7));
    const std::uint16_t back = black ? 0 : 65535, grid = black ? 0 : 30000;
    EXPECT_EQ(gPreferences.backgroundColor, (tb::RGBColor{back, back, back}));
    EXPECT_EQ(gPreferences.gridColor, (tb::RGBColor{grid, grid, grid}));
    EXPECT_EQ(gPreferences.useWindowColors, black);
  }
}

// every_kind.dxf through a DWG file: the byte that fills each vertex record
// is 0 in every element, so that elements and saved files are the same run
// after run.
TEST_F(DxfSmallFilesTest, ElementsFromADwgFileCarryNoLeftoverBytes) {
  ASSERT_TRUE(DwgKitInit(kInit));
  DwgKitSetupReaderA();
  DwgKitSetupReaderB();
  auto d = DwgLoadFile((fs::path(ORB_DXF_FIXTURES) / "every_kind.dxf").string(), 1, 1);
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  const fs::path dwg = folder_ / "every_kind.dwg";
  ASSERT_TRUE(DwgSaveFile(*d, dwg.string(), kSaveDwg, kVersionAC1015));
  DwgFreeDrawing(d);
  DwgKitShutdown();
  ASSERT_EQ(Import(dwg), 0) << (alerts_.empty() ? "" : alerts_.front());
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_FALSE(e.empty());
  int checked = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    // Symbol instances keep 26-byte points of their own.
    if (KindOf(e[i]) == 24 || KindOf(e[i]) == 25) continue;
    ++checked;
    const std::int16_t n = ElementHeader(e[i])->pointCount;
    for (std::int16_t k = 1; k <= n; ++k) {
      std::uint8_t bytes[sizeof(Point2DRecord)];
      std::memcpy(bytes, ElementVertex(e[i], k), sizeof bytes);
      EXPECT_EQ(bytes[17], 0) << "vertex " << k << " kind " << KindOf(e[i]);
    }
  }
  EXPECT_GT(checked, 5);
}

}  // namespace

namespace {

// A 3D POLYLINE (flag 8) keeps the heights of its vertices: it becomes a 3D
// element from the lowest to the highest vertex (0.001 m high, as a line
// between two heights); a 2D one at an elevation stays at that elevation,
// and one at no elevation stays flat.
TEST_F(DxfSmallFilesTest, AThreeDimensionalPolylineKeepsTheHeightsOfItsVertices) {
  struct Case {
    const char* name;
    std::string text;
    bool is3D;
    double lowZ, highZ;
  };
  const std::string vertices =
      "0 VERTEX 8 0 70 32 10 0 20 0 30 0 0 VERTEX 8 0 70 32 10 4 20 0 30 2 "
      "0 VERTEX 8 0 70 32 10 4 20 3 30 5 0 SEQEND 8 0";
  const Case cases[] = {
      {"3d_polyline.dxf", Entities("0 POLYLINE 8 0 66 1 70 8 10 0 20 0 30 0 " + vertices), true, 0,
       5.001},
      {"raised_2d_polyline.dxf",
       Entities("0 POLYLINE 8 0 66 1 70 0 10 0 20 0 30 3 "
                "0 VERTEX 8 0 10 0 20 0 30 0 0 VERTEX 8 0 10 4 20 0 30 0 0 SEQEND 8 0"),
       true, 3, 3.001},
      {"flat_2d_polyline.dxf",
       Entities("0 POLYLINE 8 0 66 1 70 0 10 0 20 0 30 0 "
                "0 VERTEX 8 0 10 0 20 0 30 0 0 VERTEX 8 0 10 4 20 0 30 0 0 SEQEND 8 0"),
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_ = &NewDocument();
    alerts_.clear();
    ASSERT_EQ(Import(WriteText(c.name, c.text)), 0) << (alerts_.empty() ? "" : alerts_.front());
    EXPECT_EQ(List2D().ElementCount(), c.is3D ? 0 : 1);
    ASSERT_EQ(List3D().ElementCount(), c.is3D ? 1 : 0);
    if (!c.is3D) continue;
    const tb::Handle mesh = List3D().ElementAt(0);
    RealBox3D box;
    ASSERT_TRUE(ToolOfElement(mesh)->GetBounds3D(mesh, box));
    EXPECT_NEAR(box.min[2], c.lowZ, 1e-9);
    EXPECT_NEAR(box.max[2], c.highZ, 1e-9);
  }
}

}  // namespace

namespace {

// A LEADER of a release 2000 file takes its style's leader arrow (DIMLDRBLK),
// not the dimensions' arrow (DIMBLK): a style whose dimensions end in dots
// gives its leaders the arrow of a plain style, one whose leaders end in
// dots gives them another head.
TEST_F(DxfSmallFilesTest, ALeaderTakesItsStylesLeaderArrowNotTheDimensionArrow) {
  auto headOf = [&](const std::string& name, int code) -> std::int16_t {
    const fs::path path = WriteDxf(name, [&](Drawing& d, EntityList& ms) {
      Handle styleHandle = 0;
      if (code != 0) {
        BlockRecord dot;
        DwgBlockHeaderDefaults(d, dot);
        dot.name = "_DOT";
        ASSERT_TRUE(DwgAddBlock(d, dot));
        DimStyleRecord style;
        DwgDimStyleDefaults(d, style);
        style.name = "DOTS";
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llX",
                      static_cast<unsigned long long>(d.BlockByName("_DOT")->handle));
        style.Set(code, hex);
        ASSERT_TRUE(DwgAddDimStyle(d, style));
        styleHandle = d.DimStyleByName("DOTS")->handle;
      }
      Add(d, ms, kEntLeader, "0", 256, [&](EntityHeader&, EntityBody& b) {
        auto& leader = std::get<LeaderData>(b);
        leader.dimStyle = styleHandle;
        leader.vertices = {{0, 0, 0}, {2, 1, 0}, {4, 1, 0}};
      });
    });
    EXPECT_EQ(Import(path), 0) << (alerts_.empty() ? "" : alerts_.front());
    const std::vector<tb::Handle> e = Elements(List2D());
    return e.empty() ? std::int16_t(-1) : ElementHeader(e.back())->pen.startHead;
  };
  // All three into one drawing, so that equal heads are one table entry.
  const std::int16_t plain = headOf("plain_leader.dxf", 0);
  const std::int16_t dimensionDots = headOf("dimension_dots.dxf", 342);
  const std::int16_t leaderDots = headOf("leader_dots.dxf", 341);
  EXPECT_GT(plain, 0);
  EXPECT_EQ(dimensionDots, plain);
  EXPECT_GT(leaderDots, 0);
  EXPECT_NE(leaderDots, plain);
}

}  // namespace

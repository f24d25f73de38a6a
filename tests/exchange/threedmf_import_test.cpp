// The 3DMF import: each geometry in the text form and in the binary form
// (built here from the published object layouts), the walk's rules for
// transforms and colours, the results and alerts of bad files, the cancel,
// and the files of another 3DMF implementation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "attributes/attribute_tables.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/undo_file.h"
#include "model3d/comp3d_builder.h"
#include "threedmf_test_support.h"

namespace threedmf_test {
namespace {

// Tests feed 3DMF objects to the importer as text, as bytes or as files on disk, then read three
// things back: the result code, the alerts_ collected on the way and the mesh elements now in the
// document. Small helpers write the input, and the checks look at vertices, loops, hole flags and
// pen colours. Tests that run a table of cases call TearDown and SetUp by hand before each import,
// so that elements and alerts of one case are not counted in the next. A point (x, y, z) of a file
// is expected at (−z, x, y) in the drawing, and loops number their vertices from 1 while Vertex
// takes an index from 0.
testing::Environment* const kUnits = testing::AddGlobalTestEnvironment(new Units);

using Build = std::function<void(Q3BinaryWriter&)>;

// The callback writes only its objects on a fresh writer; the bytes come from Finish once it has
// returned, so a callback must have closed each object it began.
std::vector<std::uint8_t> Binary(const Build& build) {
  Q3BinaryWriter w;
  build(w);
  return w.Finish();
}

// Writes bare floats with no count in front, so a caller whose object needs a count writes it
// first. It also serves for values that are not points, such as a disk's limits or the two corners
// of a trimesh's box.
void Points(Q3BinaryWriter& w, std::initializer_list<float> xyz) {
  for (float v : xyz) w.F32(v);
}

// A rows × columns grid of points in the z = 0 plane.
std::vector<Q3Point> Grid(int rows, int columns) {
  std::vector<Q3Point> p;
  // The column runs fastest, so the point at row r and column c has index r × columns + c. The
  // large trimesh and mesh below compute their indices from this order.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) p.push_back({float(c), float(r), 0});
  return p;
}

// One or more geometries written twice, as text and as binary, with a single set of expectations:
// both forms must give the same mesh. With elements at 0 the import must report that nothing was
// imported, and the remaining expectations are not read.
struct ShapeCase {
  const char* name;
  std::string text;
  Build binary;
  int elements;
  int vertices;  // of the first element
  int loops;     // of the first element
  // Runs on the first element only and may be null.
  std::function<void(tb::Handle)> check;
};

class ThreeDMFImport : public ThreeDMFTest {};

TEST_F(ThreeDMFImport, EachGeometryInBothFormsGivesItsMesh) {
  const ShapeCase cases[] = {
      {"unit box", "Box ( 0 1 0  1 0 0  0 0 1  0 0 0 )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kBox);
         // The last three floats are the origin, and the three before them are edge vectors. The
         // corner opposite the origin is their sum, (0, 1, 0) + (1, 0, 0) + (0, 0, 1) = (1, 1, 1),
         // the point looked up in the check.
         Points(w, {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0});
         w.End();
       },
       1, 8, 6,
       [](tb::Handle h) {
         // The file's corner (1, 1, 1) is vertex 7, drawn at (−1, 1, 1).
         EXPECT_EQ(Vertex(h, 6), (std::array<double, 3>{-1, 1, 1}));
         for (const auto& loop : Loops(h)) {
           // Each side has four corners, and the loop names its first vertex again at the end,
           // which makes five entries.
           EXPECT_EQ(loop.size(), 5u);
           EXPECT_EQ(loop.front(), loop.back());
         }
         EXPECT_EQ(Loops(h)[0], (std::vector<int>{1, 4, 8, 5, 1}));
       }},
      {"disk with u and v limits", "Disk ( 2 0 0  0 2 0  0 0 0  0.25 0.5 0 1 )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kDisk);
         // The last four floats are the limits. They are expected to leave the disk whole: 12 rim
         // points 30° apart and the centre make 13 vertices and 12 triangles, although u runs only
         // from 0.25 to 0.5.
         Points(w, {2, 0, 0, 0, 2, 0, 0, 0, 0, 0.25f, 0.5f, 0, 1});
         w.End();
       },
       1, 13, 12,
       [](tb::Handle h) {
         // The centre is the last vertex, 13, and stands in the middle of each triangle. The
         // twelfth triangle joins rim point 12 back to rim point 1, which shows that the circle is
         // closed.
         EXPECT_EQ(Loops(h)[0], (std::vector<int>{1, 13, 2, 1}));
         EXPECT_EQ(Loops(h)[11], (std::vector<int>{12, 13, 1, 12}));
         // Rim point 3 lies at a = 90°: the file's (0, 2, 0).
         EXPECT_NEAR(Vertex(h, 3)[2], 2.0, 1e-6);
       }},
      {"3 × 3 trigrid", "TriGrid ( 3 3  0 0 0 1 0 0 2 0 0  0 1 0 1 1 0 2 1 0  0 2 0 1 2 0 2 2 0 )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kTriGrid);
         w.U32(3);
         w.U32(3);
         // Nine points make 2 × 2 cells, and two triangles for each cell give the 8 loops
         // expected.
         for (const Q3Point& p : Grid(3, 3)) w.Point(p);
         w.End();
       },
       1, 9, 8,
       [](tb::Handle h) {
         const auto loops = Loops(h);
         // Even cells cut from b to d, odd cells from a to e.
         EXPECT_EQ(loops[0], (std::vector<int>{1, 2, 4, 1}));
         EXPECT_EQ(loops[1], (std::vector<int>{2, 4, 5, 2}));
         // The second cell has the corners 2, 3, 6 and 5. Its cut runs from 2 to 6, where the
         // first cell was cut from 2 to 4, so the diagonals alternate along a row.
         EXPECT_EQ(loops[2], (std::vector<int>{2, 6, 5, 2}));
         EXPECT_EQ(loops[3], (std::vector<int>{3, 6, 2, 3}));
       }},
      {"trimesh of two triangles",
       "TriMesh ( 2 0 0 0 4 0  0 1 2  0 2 3  0 0 0 1 0 0 1 1 0 0 1 0  0 0 0 1 1 0 False )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kTriMesh);
         // Of the six counts the first is the triangles and the fifth the points; the others stay
         // 0, so no edge or attribute data follows.
         for (std::uint32_t v : {2u, 0u, 0u, 0u, 4u, 0u}) w.U32(v);
         // The first argument is the point count of the object, not the number of indices, and has
         // to agree with the count already written: 4 here, 7 for the mesh and 40000 for the large
         // trimesh.
         for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) w.Index(4, i);
         // Four points, then two more triples for the corners of the bounding box, (0, 0, 0) and
         // (1, 1, 0). The word written after them stands for the False that ends the text form.
         Points(w, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0});
         w.U32(0);
         w.End();
       },
       1, 4, 2,
       [](tb::Handle h) {
         EXPECT_EQ(Loops(h)[1], (std::vector<int>{1, 3, 4, 1}));
       }},
      {"trimesh of two points is ignored",
       "TriMesh ( 0 0 0 0 2 0  0 0 0 1 0 0  0 0 0 1 0 0 False )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kTriMesh);
         // Two points and no triangle: the object is well formed but has no face, so no element is
         // made and the import reports nothing imported instead of damage.
         for (std::uint32_t v : {0u, 0u, 0u, 0u, 2u, 0u}) w.U32(v);
         Points(w, {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0});
         w.U32(0);
         w.End();
       },
       0, 0, 0, nullptr},
      {"polyhedron", "Polyhedron ( 4  0 0 0 1 0 0 0 1 0 0 0 1  0 2  0 1 2 0  0 1 3 0 )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kPolyhedron);
         w.U32(4);
         Points(w, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
         w.U32(0);
         w.U32(2);
         for (std::uint32_t i : {0u, 1u, 2u}) w.Index(4, i);
         // Each triangle is three indices and then a full 32-bit word. That word is not a fourth
         // vertex: the second triangle 0 1 3 0 must come out as the loop 1, 2, 4, 1.
         w.U32(0);
         for (std::uint32_t i : {0u, 1u, 3u}) w.Index(4, i);
         w.U32(0);
         w.End();
       },
       1, 4, 2,
       [](tb::Handle h) {
         EXPECT_EQ(Loops(h)[1], (std::vector<int>{1, 2, 4, 1}));
       }},
      {"triangle and polygon",
       "Triangle ( 0 0 0 1 0 0 0 1 0 ) Polygon ( 4 0 0 0 1 0 0 1 1 0 0 1 0 )",
       [](Q3BinaryWriter& w) {
         // Two objects in one file become two elements. The vertex and loop counts of this case, 3
         // and 1, describe the triangle because only the first element is looked at.
         w.Begin(q3t::kTriangle);
         Points(w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
         w.End();
         w.Begin(q3t::kPolygon);
         w.U32(4);
         Points(w, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
         w.End();
       },
       2, 3, 1,
       [](tb::Handle h) {
         EXPECT_EQ(Loops(h)[0], (std::vector<int>{1, 2, 3, 1}));
       }},
      {"general polygon with an inner contour",
       "GeneralPolygon ( 2  4 0 0 0 4 0 0 4 4 0 0 4 0  3 1 1 0 2 1 0 1 2 0 )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kGeneralPolygon);
         // The contour count comes first, then each contour brings its own point count. The points
         // are numbered through, so the inner contour after four outer points has the vertices 5
         // to 7, and only its loop carries the hole flag.
         w.U32(2);
         w.U32(4);
         Points(w, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0});
         w.U32(3);
         Points(w, {1, 1, 0, 2, 1, 0, 1, 2, 0});
         w.End();
       },
       1, 7, 2,
       [](tb::Handle h) {
         EXPECT_EQ(HoleFlag(h, 0), 0);
         EXPECT_EQ(HoleFlag(h, 1), 1);
         EXPECT_EQ(Loops(h)[1], (std::vector<int>{5, 6, 7, 5}));
       }},
      {"mesh with a contour",
       "Mesh ( 7  0 0 0 4 0 0 4 4 0 0 4 0 1 1 0 2 1 0 1 2 0  1 1  4 0 1 2 3  -3 4 5 6 )",
       [](Q3BinaryWriter& w) {
         w.Begin(q3t::kMesh);
         w.U32(7);
         Points(w, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 2, 1, 0, 1, 2, 0});
         w.U32(1);
         w.U32(1);
         w.I32(4);
         for (std::uint32_t i : {0u, 1u, 2u, 3u}) w.Index(7, i);
         // A negative count marks a contour of the face before it: 4 opens a face of four
         // vertices, and −3 adds a hole of three. Hence the signed write, where the other counts
         // are unsigned.
         w.I32(-3);
         for (std::uint32_t i : {4u, 5u, 6u}) w.Index(7, i);
         w.End();
       },
       1, 7, 2,
       [](tb::Handle h) {
         EXPECT_EQ(HoleFlag(h, 1), 1);
         EXPECT_EQ(Loops(h)[0], (std::vector<int>{1, 2, 3, 4, 1}));
       }},
  };
  for (const ShapeCase& c : cases) {
    for (const bool text : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (text ? " (text)" : " (binary)"));
      // The framework has already run SetUp when the test body starts, so the old state is taken
      // down first. The SetUp of the last pass is matched by the framework's own TearDown.
      TearDown();
      SetUp();
      const std::int32_t result = text ? ImportText(c.text) : ImportBinary(Binary(c.binary));
      EXPECT_EQ(result, c.elements > 0 ? 0 : kThreeDMFNothingImported);
      const auto elements = Elements3D();
      // This must stop the test on a mismatch, because the lines below index the first element.
      ASSERT_EQ(int(elements.size()), c.elements);
      if (c.elements == 0) continue;
      EXPECT_EQ(Lists(elements[0]).vertexCount, c.vertices);
      EXPECT_EQ(Lists(elements[0]).faceCount, c.loops);
      EXPECT_EQ(ElementHeader(elements[0])->selected, 1);
      if (c.check) c.check(elements[0]);
    }
  }
}

TEST_F(ThreeDMFImport, LargeGeometriesAreSplitIntoSeveralElements) {
  struct Case {
    const char* name;
    Build build;
    std::size_t points;
  } cases[] = {
      {"trimesh of 40,000 points",
       [](Q3BinaryWriter& w) {
         const auto grid = Grid(200, 200);
         w.Begin(q3t::kTriMesh);
         // 199 × 199 cells of two triangles each, 79,202 in all. This count has to match the index
         // loop, which writes six indices for each cell.
         const std::uint32_t triangles = 2 * 199 * 199;
         for (std::uint32_t v : {triangles, 0u, 0u, 0u, 40000u, 0u}) w.U32(v);
         for (std::uint32_t r = 0; r < 199; ++r)
           for (std::uint32_t c = 0; c < 199; ++c) {
             const std::uint32_t a = r * 200 + c;
             // The cell at a has the corners a, a + 1, a + 201 and a + 200, since a row holds 200
             // points. Both triangles share the edge from a + 1 to a + 200.
             for (std::uint32_t i : {a, a + 1, a + 200, a + 1, a + 201, a + 200}) w.Index(40000, i);
           }
         for (const Q3Point& p : grid) w.Point(p);
         Points(w, {0, 0, 0, 199, 199, 0});
         w.U32(0);
         w.End();
       },
       40000},
      {"mesh of 16,500 vertices",
       [](Q3BinaryWriter& w) {
         // Two rows of 8,250 points: the lower row has the indices 0 to 8249 and the upper row
         // starts at 8250. Face c therefore runs c, c + 1, c + 8251, c + 8250, the first one 0, 1,
         // 8251, 8250.
         const auto grid = Grid(2, 8250);
         w.Begin(q3t::kMesh);
         w.U32(16500);
         for (const Q3Point& p : grid) w.Point(p);
         w.U32(8249);
         w.U32(0);
         for (std::uint32_t c = 0; c < 8249; ++c) {
           w.I32(4);
           for (std::uint32_t i : {c, c + 1, c + 8251, c + 8250}) w.Index(16500, i);
         }
         w.End();
       },
       16500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(ImportBinary(Binary(c.build)), 0);
    const auto elements = Elements3D();
    EXPECT_GT(elements.size(), 1u);
    std::size_t vertices = 0;
    for (tb::Handle h : elements) {
      const MeshLists l = Lists(h);
      // The split must hold for each part, not just on average. The sum taken beside it shows that
      // no vertices were lost on the way.
      EXPECT_LE(l.vertexCount, kComp3DSplitLimit);
      vertices += std::size_t(l.vertexCount);
    }
    // Vertices shared across a cut are repeated in each part.
    EXPECT_GE(vertices, c.points);
    EXPECT_TRUE(alerts_.empty());
  }
}

// A polygon of n vertices is one face of n + 1 index entries (it closes on
// its first vertex). Split builds keep whole faces, so a face of 16,000
// entries or more would make an element over the limit: that polygon is
// left out and said, and a triangle beside it is imported still.
TEST_F(ThreeDMFImport, AFaceTooLargeForAnElementIsLeftOutAndSaid) {
  // The first two cases sit on either side of the boundary: 15,998 vertices close to 15,999
  // entries and still fit, while 15,999 vertices close to 16,000 and do not.
  struct Case {
    std::uint32_t n;  // the polygon's vertices
    bool imported;
  } cases[] = {{15998, true}, {15999, false}, {20000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TearDown();
    SetUp();
    const std::uint32_t n = c.n;
    EXPECT_EQ(ImportBinary(Binary([n](Q3BinaryWriter& w) {
                w.Begin(q3t::kTriangle);
                Points(w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
                w.End();
                w.Begin(q3t::kPolygon);
                w.U32(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                  // Multiplying from the left keeps the whole expression in double, so i / n is
                  // never an integer division that would put all the points at angle 0.
                  const double t = 2 * std::acos(-1.0) * i / n;
                  w.Point(Q3Point{float(10 * std::cos(t)), float(10 * std::sin(t)), 0});
                }
                w.End();
              })),
              0);
    const auto elements = Elements3D();
    // The triangle is made in all three cases, which is also why the result stays 0 when the
    // polygon is left out.
    ASSERT_EQ(elements.size(), c.imported ? 2u : 1u);
    for (tb::Handle h : elements) {
      const MeshLists l = Lists(h);
      EXPECT_LT(l.vertexCount, kComp3DSplitLimit);
    }
    if (c.imported) {
      EXPECT_TRUE(alerts_.empty());
    } else {
      ASSERT_EQ(alerts_.size(), 1u);
      // The alert has to name the largest polygon that fits, 15998, not the size of the one that
      // was refused.
      EXPECT_NE(alerts_[0].find("15998"), std::string::npos) << alerts_[0];
    }
  }
}

// ---- The walk --------------------------------------------------------------------------

TEST_F(ThreeDMFImport, AMatrixInAGroupMovesTheGeometryAfterTheGroup) {
  // The end of a group does not restore the transform that held before it; only ResetTransform
  // does. The same triangle is placed on both sides of the reset to show the difference.
  ASSERT_EQ(ImportText("BeginGroup ( DisplayGroup ( ) )\n"
                       "  MatrixTransform ( 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1 )\n"
                       "EndGroup ( )\n"
                       "Triangle ( 1 2 3  1 0 0  0 1 0 )\n"
                       "ResetTransform ( )\n"
                       "Triangle ( 1 2 3  1 0 0  0 1 0 )\n"),
            0);
  const auto elements = Elements3D();
  ASSERT_EQ(elements.size(), 2u);
  // (1, 2, 3) + (5, 6, 7) = (6, 8, 10), drawn at (−10, 6, 8); after the
  // reset (1, 2, 3) is drawn at (−3, 1, 2).
  EXPECT_EQ(Vertex(elements[0], 0), (std::array<double, 3>{-10, 6, 8}));
  EXPECT_EQ(Vertex(elements[1], 0), (std::array<double, 3>{-3, 1, 2}));
}

TEST_F(ThreeDMFImport, ColoursComeFromTheOwnSetOrTheLastAttributeSet) {
  TAttributeTables* tables = DocumentAttributeTables(*doc_);
  ASSERT_NE(tables, nullptr);
  const std::int16_t before = tables->Colours().CountEntries();
  // Plain box first: the builder's default colour.
  ASSERT_EQ(ImportText("Box ( )\n"
                       "Container ( AttributeSet ( ) DiffuseColor ( 1 0 0.5 ) )\n"
                       "Box ( )\n"
                       "Container ( Box ( ) Container ( AttributeSet ( ) Normal ( 0 0 1 ) ) )\n"
                       "Container ( Box ( ) Container ( AttributeSet ( ) SpecularColor ( 0 1 0 )"
                       " TransparencyColor ( 0 0 1 ) ) )\n"
                       "Box ( )\n"
                       "Container ( Mesh ( 3  0 0 0 1 0 0 0 1 0  1 0  3 0 1 2 )\n"
                       "  Container ( FaceAttributeSetList ( 1 Exclude 0 )\n"
                       "    Container ( AttributeSet ( ) DiffuseColor ( 0 0 1 ) ) ) )\n"),
            0);
  // In file order: 0 the plain box, 1 the box after the pink set, 2 the box with only a normal, 3
  // the box with specular and transparency colours, 4 a plain box again, 5 the mesh. Element 4
  // shows that a set inside a geometry's container does not replace the current colour.
  const auto e = Elements3D();
  ASSERT_EQ(e.size(), 6u);
  const tb::RGBColor initial = MeshFieldsOf(e[0])->penColour;
  const tb::RGBColor pink{65535, 0, 32767};  // 0.5 × 65535 truncated
  auto colour = [&](int i) { return MeshFieldsOf(e[std::size_t(i)])->penColour; };
  EXPECT_EQ(colour(1), pink);
  EXPECT_EQ(colour(2), initial) << "a set holding only a normal changes nothing";
  EXPECT_EQ(colour(3), (tb::RGBColor{0, 65535, 0})) << "specular before transparency";
  EXPECT_EQ(colour(4), pink) << "the current colour still holds";
  EXPECT_EQ(colour(5), (tb::RGBColor{0, 0, 65535}))
      << "a mesh without a set takes its first face's";
  // Pink (taken twice), green and blue entered the colour table once each.
  EXPECT_NE(tables->FindOrAddAttributeEntry(kColoursTable, &pink, false), 0);
  EXPECT_EQ(tables->Colours().CountEntries(), before + 3);
}

TEST_F(ThreeDMFImport, ReferencesReachTheObjectsTheTableNames) {
  // The table maps the number 1 to the label tri1, so the triangle is placed once by itself and
  // once by Reference ( 1 ). Number 9 is not in the table: that reference adds nothing and does
  // not fail the import.
  ASSERT_EQ(ImportText("tri1:\n"
                       "Triangle ( 0 0 0 1 0 0 0 1 0 )\n"
                       "Reference ( 1 )\n"
                       "Reference ( 9 )\n"
                       "tableofcontents0:\n"
                       "TableOfContents ( tableofcontents1> 2 -1 0 16 1  1 tri1> )\n"),
            0);
  EXPECT_EQ(Elements3D().size(), 2u);
}

// Groups t1 .. tN, each naming the next `refs` times, the last holding the
// leaf; the file's own list holds every group and one more reference to t1.
std::string ReferenceChain(int levels, int refs, const std::string& leaf) {
  // With two references a level, the leaf is placed 2^levels − 1 times by the groups listed in the
  // file and 2^(levels − 1) times more by the last reference. Four levels give 15 + 8 = 23.
  std::string s;
  for (int i = 1; i <= levels; ++i) {
    s += "t" + std::to_string(i) + ": BeginGroup ( DisplayGroup ( ) ) ";
    // The last group names no other, which keeps the chain free of cycles. The references point
    // forward to groups not yet read, so they can be followed only through the table at the end.
    for (int r = 0; i < levels && r < refs; ++r)
      s += "Reference ( " + std::to_string(i + 1) + " ) ";
    if (i == levels) s += leaf + " ";
    s += "EndGroup ( )\n";
  }
  // The first number is one above the highest reference number in use, and the last is the count
  // of entries, which must match the loop that writes them.
  s += "Reference ( 1 )\nTableOfContents ( toc> " + std::to_string(levels + 1) + " -1 0 16 " +
       std::to_string(levels);
  for (int i = 1; i <= levels; ++i) s += " " + std::to_string(i) + " t" + std::to_string(i) + ">";
  return s + " )\n";
}

// References multiply what a file places: the walk is sized before anything
// is made, and a file past the caps (geometries, vertices, the walk's own
// steps) or whose groups name themselves is refused whole.
TEST_F(ThreeDMFImport, ReferencesThatMultiplyPastTheCapsAreRefusedBeforeAnythingIsMade) {
  const std::string triangle = "Triangle ( 0 0 0 1 0 0 0 1 0 )";
  struct Case {
    const char* name;
    std::string body;
    std::int32_t result;
    std::int16_t alert;  // 0: none
    std::size_t kept;
  } const cases[] = {
      {"4 levels, each naming the next twice: 8 + 4 + 2 + 1 + 8 triangles",
       ReferenceChain(4, 2, triangle), 0, 0, 23},
      {"40 levels of boxes: 2^40 geometries", ReferenceChain(40, 2, "Box ( )"),
       kThreeDMFReferencesTooLarge, 108, 0},
      {"40 levels of empty groups: 2^40 steps of the walk", ReferenceChain(40, 2, ""),
       kThreeDMFReferencesTooLarge, 108, 0},
      {"18 levels of a grid of 24 points: 393215 geometries, past the vertices",
       ReferenceChain(
           18, 2,
           "TriGrid ( 4 6 " +
               [] {
                 // Four rows of six points, x running fastest, to match TriGrid ( 4 6. At 24
                 // vertices each, 393,215 grids come to 9,437,160 vertices.
                 std::string p;
                 for (int i = 0; i < 24; ++i)
                   p += std::to_string(i % 6) + " " + std::to_string(i / 6) + " 0 ";
                 return p;
               }() +
               ")"),
       kThreeDMFReferencesTooLarge, 108, 0},
      {"a group naming itself",
       "t1: BeginGroup ( DisplayGroup ( ) ) Box ( ) Reference ( 1 ) "
       "EndGroup ( )\nTableOfContents ( toc> 2 -1 0 16 1 1 t1> )\n",
       kThreeDMFDamaged, 107, 0},
  };
  // The group that names itself counts as damage rather than as too large, and its box is not kept
  // although it stands before the reference, because the refusal comes before anything is made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(ImportText(c.body), c.result);
    if (c.alert) {
      tb::Str255 expected;
      tb::GetIndString(expected, 162, c.alert);
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], expected.Str());
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
    EXPECT_EQ(Elements3D().size(), c.kept);
  }
  // The kept reproducers: 40 groups, each naming the next twice; 30 groups,
  // each naming the next three times. The alert blames the references.
  for (const char* name : {"reference_dag_40_levels.3dmf", "references_30_groups_x3.3dmf"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    // The result must be the same for files read from disk as for the chains built above.
    EXPECT_EQ(Import(fs::path(ORB_TEST_FIXTURES) / "fuzz/threedmf" / name),
              kThreeDMFReferencesTooLarge);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("references"), std::string::npos) << alerts_[0];
    EXPECT_TRUE(Elements3D().empty());
  }
}

// A file whose own objects, each counted once, pass what one import makes
// is refused before anything is made, with an alert that names the caps:
// the file is too large, the memory is not short. One whose references
// multiply its objects past them blames the references. (Sized against
// small caps: the import's own need files of millions of objects.)
TEST_F(ThreeDMFImport, AFileLargerThanAnImportMakesIsRefusedNamingTheCaps) {
  // Three boxes have 24 vertices and reach the geometry cap without passing it, so a count equal
  // to a cap is still accepted. Three disks also stay at three geometries, but their 39 vertices
  // pass the cap of 30.
  ThreeDMFCaps caps;
  caps.steps = 100;
  caps.geometries = 3;
  caps.vertices = 30;
  const std::string boxes = "Box ( ) Box ( ) Box ( ) Box ( )";
  const std::string disks = "Disk ( ) Disk ( ) Disk ( )";  // 13 vertices each
  struct Case {
    const char* name;
    std::string body;
    std::int32_t result;
    const char* says;  // null: no alert
    std::size_t kept;
  } const cases[] = {
      {"three boxes", "Box ( ) Box ( ) Box ( )", 0, nullptr, 3},
      {"four boxes: past the geometries", boxes, kThreeDMFTooLarge,
       "The 3D file cannot be imported: it holds more than one import makes (at most 3 "
       "geometries, 30 vertices and 100 objects).",
       0},
      {"three disks: past the vertices", disks, kThreeDMFTooLarge,
       "The 3D file cannot be imported: it holds more than one import makes (at most 3 "
       "geometries, 30 vertices and 100 objects).",
       0},
      {"one box named four times", ReferenceChain(2, 4, "Box ( )"), kThreeDMFReferencesTooLarge,
       "references", 0},
  };
  // In the reference case the file holds one box of its own, but the chain places it 4 + 1 + 4 = 9
  // times. Counted once it fits the caps, so the alert must blame the references.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(ImportText(c.body, caps), c.result);
    if (c.says) {
      ASSERT_EQ(alerts_.size(), 1u);
      // Only a part of the alert is compared, so the wording around it may vary; the caps in the
      // message must be the ones passed in, not the defaults.
      EXPECT_NE(alerts_[0].find(c.says), std::string::npos) << alerts_[0];
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
    EXPECT_EQ(Elements3D().size(), c.kept);
  }
}

TEST_F(ThreeDMFImport, OneUndoRemovesTheWholeImport) {
  ASSERT_EQ(ImportText("Box ( ) Triangle ( 0 0 0 1 0 0 0 1 0 ) Disk ( )"), 0);
  EXPECT_EQ(Elements3D().size(), 3u);
  // A single Undo has to take back all three elements, so the import must not leave one undo step
  // for each geometry.
  doc_->currentSpace->Undo();
  EXPECT_TRUE(Elements3D().empty());
}

// ---- Results and alerts ----------------------------------------------------------------

TEST_F(ThreeDMFImport, BadFilesGiveTheirResultAndAlert) {
  // The box ahead of the broken trimesh is complete. It must be kept, which is why this case
  // expects one element together with the damaged result.
  const auto cut = [] {
    Q3BinaryWriter w;
    w.Begin(q3t::kBox);
    w.End();
    w.Begin(q3t::kTriMesh);
    for (std::uint32_t v : {1u, 0u, 0u, 0u, 3u, 0u}) w.U32(v);
    auto bytes = w.Finish();
    bytes.resize(bytes.size() - 8);  // the trimesh's size now runs past the end
    return bytes;
  };
  const auto pastTheEnd = Binary([](Q3BinaryWriter& w) {
    w.Begin(q3t::kBox);
    w.End();
    w.Begin(q3t::kTriMesh);
    for (std::uint32_t v : {1u, 0u, 0u, 0u, 3u, 0u}) w.U32(v);
    // Only three points exist, so 7 is out of range while the rest of the object is complete. The
    // index itself has to be checked, not just the object's size.
    for (std::uint32_t i : {0u, 1u, 7u}) w.Index(3, i);
    Points(w, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0});
    w.U32(0);
    w.End();
  });
  const auto hugeCount = Binary([](Q3BinaryWriter& w) {
    w.Begin(q3t::kTriGrid);
    // 65,536 × 65,536 is 2^32, which wraps to 0 in 32 bits. A size check on a 32-bit product would
    // find nothing missing, although the object holds no points at all.
    w.U32(0x10000);
    w.U32(0x10000);
    w.End();
  });
  // The cases of this table are raw file contents, so the text ones need their header written
  // here.
  const std::string text = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t result;
    std::int16_t alert;  // 0: none
    std::size_t kept;
  } cases[] = {
      {"lines, points and NURB curves only",
       [&] {
         const std::string s = text +
                               "Line ( 0 0 0 1 1 1 ) Point ( 1 2 3 )"
                               " NURBCurve ( 2 2 0 0 0 1 1 1 1 1 0 0 1 1 )";
         return std::vector<std::uint8_t>(s.begin(), s.end());
       }(),
       kThreeDMFNothingImported, 105, 0},
      {"not a 3DMF file",
       {'P', 'K', 3, 4, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       kThreeDMFNotThreeDMF,
       106,
       0},
      {"cut in the middle", cut(), kThreeDMFDamaged, 107, 1},
      {"index past the point count", pastTheEnd, kThreeDMFDamaged, 107, 1},
      {"a count larger than the object", hugeCount, kThreeDMFDamaged, 107, 0},
      {"a text count past 32 bits",
       [&] {
         const std::string s = text + "Box ( ) TriGrid ( 66666666666666666666666666 2 0 0 0 )";
         return std::vector<std::uint8_t>(s.begin(), s.end());
       }(),
       kThreeDMFDamaged, 107, 1},
      {"a text coordinate past the single-precision range",
       [&] {
         // A float ends near 3.4e38, so 1e39 fits a double but not the single precision of the
         // points.
         const std::string s = text + "Triangle ( 1e39 0 0 1 0 0 0 1 0 )";
         return std::vector<std::uint8_t>(s.begin(), s.end());
       }(),
       kThreeDMFDamaged, 107, 0},
      {"a matrix that carries points out of range",
       [&] {
         // Each number here fits a float by itself; only the product 3e38 × 10 leaves the range.
         // The check must therefore look at points after the transform, not only at the values
         // read.
         const std::string s = text +
                               "MatrixTransform ( 3e38 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 )"
                               " Triangle ( 10 0 0 1 0 0 0 1 0 )";
         return std::vector<std::uint8_t>(s.begin(), s.end());
       }(),
       kThreeDMFDamaged, 107, 0},
      {"text cut inside an object",
       [&] {
         const std::string s = text + "Box ( ) Polygon ( 4 0 0 0 1 0";
         return std::vector<std::uint8_t>(s.begin(), s.end());
       }(),
       kThreeDMFDamaged, 107, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Text and binary cases alike go in as plain bytes, so the import has to tell the forms apart
    // by the content.
    EXPECT_EQ(ImportBinary(c.bytes), c.result);
    EXPECT_EQ(Elements3D().size(), c.kept);
    if (c.alert == 0) {
      EXPECT_TRUE(alerts_.empty());
    } else {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], MessageText(c.alert));
    }
  }
}

TEST_F(ThreeDMFImport, AFileThatCannotBeReadIsReportedAsFailed) {
  // A missing file has a result code of its own but shares alert 107 with damaged files, so only
  // the code tells the two apart.
  EXPECT_EQ(Import(folder_ / "missing.3dmf"), kThreeDMFCannotOpen);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], MessageText(107));
}

std::uint32_t gImportTicks = 0;
// Each reading moves the clock on by 100 ticks, so polls that wait for time to pass see it pass
// without the test having to wait.
std::uint32_t ImportTicks() { return gImportTicks += 100; }
bool ImportEscapeHeld() { return true; }

TEST_F(ThreeDMFImport, EscapeStopsALongImportAndKeepsWhatWasAdded) {
  std::string body;
  for (int i = 0; i < 50; ++i) body += "Triangle ( 0 0 0 1 0 0 0 1 0 )\n";
  // The made-up clock runs on from now: the abort poll remembers the last
  // time it looked, which another test may have left anywhere.
  gImportTicks = CurrentTicks();
  // The real clock is read before this swap; read after it, CurrentTicks would ask the made-up
  // source. Both setters return the source they replace, and these are put back before any check
  // is made.
  const TickSource ticks = SetTickSource(ImportTicks);
  const KeyDownSource escape = SetEscapeKeySource(ImportEscapeHeld);
  const std::int32_t result = ImportText(body);
  SetTickSource(ticks);
  SetEscapeKeySource(escape);
  NoteEventFetched();
  EXPECT_EQ(result, kThreeDMFCancelled);
  EXPECT_TRUE(alerts_.empty());
  // At least one triangle shows that what was made before the cancel is kept, and fewer than 50
  // shows that the import did stop early.
  EXPECT_GE(Elements3D().size(), 1u);
  EXPECT_LT(Elements3D().size(), 50u);
}

// The files of another 3DMF implementation either import or are skipped
// with "nothing imported"; only the one that is malformed is damaged.
TEST_F(ThreeDMFImport, TheFilesOfAnotherImplementationImport) {
  fs::path folder;
  // The shared folder is looked for at two depths above the fixtures, and the first one found is
  // used. Without it the test is skipped, not failed.
  for (const char* up : {"/../../../shared/fixtures/3dmf", "/../../../../shared/fixtures/3dmf"}) {
    if (fs::exists(fs::path(ORB_TEST_FIXTURES + std::string(up)))) {
      folder = fs::path(ORB_TEST_FIXTURES + std::string(up));
      break;
    }
  }
  if (folder.empty()) GTEST_SKIP() << "the shared 3DMF fixtures are not here";
  int imported = 0, files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".3dmf") continue;
    ++files;
    TearDown();
    SetUp();
    const std::int32_t result = Import(entry.path());
    // This one's last container is never closed.
    if (entry.path().filename() == "WriteSwitchStyle.3dmf") {
      EXPECT_EQ(result, kThreeDMFDamaged);
      // The malformed file counts among the files but not among the imported ones.
      continue;
    }
    EXPECT_TRUE(result == 0 || result == kThreeDMFNothingImported)
        << entry.path().filename() << " gave " << result;
    if (result == 0) ++imported;
  }
  // These lower bounds keep the test from passing on a folder that is nearly empty, or on an
  // import that answers nothing imported to almost everything.
  EXPECT_GT(files, 100);
  EXPECT_GT(imported, 50);
}

}  // namespace
}  // namespace threedmf_test

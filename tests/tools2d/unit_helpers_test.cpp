// The drawing-tools unit helpers: side of a chord, arc points, vertex
// bounds, the byte-order conversions and the unit's start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/framework/object.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "tools2d/unit_helpers.h"

namespace {

TEST(UnitHelpers, SideOfChord) {
  struct Case {
    const char* what;
    double a[2], b[2], c[2];
    int side;
  };
  const Case cases[] = {
      {"left", {0, 0}, {1, 0}, {0.5, 1}, 1},
      {"right", {0, 0}, {1, 0}, {0.5, -1}, -1},
      {"on the line beyond the chord", {0, 0}, {1, 0}, {2, 0}, 1},
      {"on the chord, not the midpoint", {0, 0}, {1, 0}, {0.25, 0}, 1},
      {"at the midpoint", {0, 0}, {1, 0}, {0.5, 0}, -1},
      {"a equals b", {1, 1}, {1, 1}, {3, 0}, -1},
      {"left of a long chord", {0, 0}, {0, 1000}, {-1, 500}, 1},
      {"right of a long chord", {0, 0}, {0, 1000}, {1, 500}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SideOfChord(c.a, c.b, c.c), c.side);
  }
}

TEST(UnitHelpers, FillArcVertices) {
  Point2DRecord v[4] = {};
  v[0] = {0, 0, 9};
  std::uint8_t reserved[4];
  for (int i = 0; i < 4; ++i) {
    reinterpret_cast<std::uint8_t*>(&v[i])[17] = std::uint8_t(0xA0 + i);
    reserved[i] = std::uint8_t(0xA0 + i);
  }
  FillArcVertices(0, M_PI / 2, 1, 3, v);
  const double expected[3][2] = {{0, 1}, {std::sin(M_PI / 4), std::cos(M_PI / 4)}, {1, 0}};
  for (int i = 0; i < 3; ++i) {
    const Point2DRecord p = v[i];
    EXPECT_NEAR(p.first, expected[i][0], 1e-15);
    EXPECT_NEAR(p.second, expected[i][1], 1e-15);
    EXPECT_EQ(p.flag, 0);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&v[i])[17], reserved[i]);  // not written
  }
  // One point lies at the start angle about the centre in the first vertex.
  Point2DRecord one[1] = {{10, 20, 0}};
  FillArcVertices(M_PI / 2, M_PI, 2, 1, one);
  const Point2DRecord p = one[0];
  EXPECT_NEAR(p.first, 12, 1e-12);
  EXPECT_NEAR(p.second, 20, 1e-12);
  // None: the centre vertex stays.
  for (std::int16_t count : {0, -1}) {
    Point2DRecord none[1] = {{3, 4, 1}};
    FillArcVertices(0, 1, 5, count, none);
    const Point2DRecord n = none[0];
    EXPECT_EQ(n.first, 3);
    EXPECT_EQ(n.second, 4);
    EXPECT_EQ(n.flag, 1);
  }
}

TEST(UnitHelpers, VertexListBounds) {
  const Point2DRecord one[1] = {{2, 3, 0}};
  double r[4];
  VertexListBounds(one, 1, r);
  EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{2, 3, 2, 3}));
  const Point2DRecord many[4] = {{2, 3, 0}, {-1, 5, 0}, {4, -2, 0}, {0, 0, 0}};
  VertexListBounds(many, 4, r);
  EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{-1, -2, 4, 5}));
}

// ---- Byte-order conversions ----------------------------------------------------

std::set<int> Range(int from, int width) {
  std::set<int> s;
  for (int i = from; i < from + width; ++i) s.insert(i);
  return s;
}
void Add(std::set<int>& s, const std::set<int>& more) { s.insert(more.begin(), more.end()); }
std::set<int> ShortHeader() {
  std::set<int> s = Range(4, 32);
  Add(s, Range(38, 2));
  Add(s, Range(48, 2));
  return s;
}
std::set<int> FullHeader() {
  std::set<int> s = ShortHeader();
  Add(s, Range(86, 24));  // pen record, fill pattern, both colours
  return s;
}
std::set<int> Fields(std::set<int> s, std::initializer_list<std::pair<int, int>> fields) {
  for (auto [at, width] : fields) Add(s, Range(at, width));
  return s;
}

TEST(UnitHelpers, EachSwapTouchesOnlyItsFieldsAndUndoesItself) {
  struct Case {
    const char* name;
    void (*swap)(void*);
    int size;
    std::set<int> fields;
  };
  std::set<int> textCorners;
  for (int c = 0; c < 4; ++c) Add(textCorners, Range(176 + 18 * c, 16));
  std::set<int> blockPoints;
  for (int v = 0; v < 7; ++v) Add(blockPoints, Range(110 + 18 * v, 16));
  const Case cases[] = {
      {"arc", SwapArcElement, kArcRecordSize,
       Fields(FullHeader(),
              {{110, 16}, {128, 16}, {146, 16}, {164, 16}, {182, 4}, {186, 4}, {192, 32}})},
      {"one-line text", SwapOneLineTextElement, kOneLineTextRecordSize,
       Fields(Fields(FullHeader(),
                     {{110, 16}, {128, 16}, {146, 4}, {152, 4}, {156, 4}, {160, 16}, {248, 4}}),
              {})},
      {"rounded rectangle", SwapRoundRectElement, kRoundRectRecordSize,
       Fields(FullHeader(), {{110, 16}, {128, 16}, {146, 8}})},
      {"text block", SwapTextBlockElement, kTextBlockRecordSize,
       Fields(FullHeader(), {{236, 4}, {240, 16}, {260, 2}})},
      {"memory group", SwapMemGroupElement, 200,
       Fields(ShortHeader(), {{86, 48}, {134, 6}, {140, 4}, {158, 4}, {164, 4}, {168, 2}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int> fields = c.fields;
    if (c.swap == SwapOneLineTextElement) Add(fields, textCorners);
    if (c.swap == SwapTextBlockElement) Add(fields, blockPoints);
    std::vector<std::uint8_t> record(std::size_t(c.size));
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = std::uint8_t(i * 7 + 3);
    const std::vector<std::uint8_t> original = record;
    c.swap(record.data());
    std::set<int> changed;
    for (int i = 0; i < c.size; ++i) {
      if (record[std::size_t(i)] != original[std::size_t(i)]) changed.insert(i);
    }
    // Every listed field changes (the pattern has no palindromes), and
    // nothing else does.
    EXPECT_EQ(changed, fields);
    c.swap(record.data());
    EXPECT_EQ(record, original);
  }
}

TEST(UnitHelpers, FourByteRealsAreReversedAndTwoShortPointsSwappedHalfWise) {
  std::vector<std::uint8_t> arc(kArcRecordSize, 0);
  const float angle = 123.5f;
  std::uint8_t foreign[4];
  std::memcpy(foreign, &angle, 4);
  std::reverse(foreign, foreign + 4);
  std::memcpy(arc.data() + 182, foreign, 4);
  SwapArcElement(arc.data());
  float read = 0;
  std::memcpy(&read, arc.data() + 182, 4);
  EXPECT_EQ(read, angle);

  std::vector<std::uint8_t> group(200, 0);
  const std::uint8_t point[4] = {0x00, 0x05, 0x01, 0x02};  // v = 5, h = 258 in the other order
  std::memcpy(group.data() + 164, point, 4);
  SwapMemGroupElement(group.data());
  std::int16_t vh[2];
  std::memcpy(vh, group.data() + 164, 4);
  EXPECT_EQ(vh[0], 5);
  EXPECT_EQ(vh[1], 258);
}

TEST(UnitHelpers, StartUpFillsConstantsAndRegistersTheUnitClasses) {
  InitTools2DUnit();
  const DrawingToolsConstants& k = DrawingToolsUnitConstants();
  EXPECT_DOUBLE_EQ(k.log10Of2, std::log10(2.0));
  EXPECT_GT(k.productLabel[0], 0);
  EXPECT_LE(k.productLabel[0], 31);
  EXPECT_GT(k.versionLabel[0], 0);
  EXPECT_EQ(k.carriageReturn[1], '\r');
  EXPECT_EQ(k.tab[1], '\t');
  EXPECT_EQ(k.incrementSign[1], 0xC6);
  EXPECT_EQ(k.apostrophe[1], '\'');
  const std::uint16_t greys[7] = {0xEEEE, 0xDDDD, 0xCCCC, 0xBBBB, 0xAAAA, 0x8888, 0x5555};
  EXPECT_EQ(std::memcmp(k.greys, greys, sizeof greys), 0);
  struct Case {
    const char* name;
    const char* parent;
  };
  const Case cases[] = {
      {"TBDialogVie", "TMyDialView"},
      {"TUneLineTEView", "TTEView"},
      {"TOneLineTextTool", "TNotExtudeTool"},
      {"TDistParalela", "TTool"},
      {"TMyTEView", "TTEView"},
      {"TTextTool", "TNotExtudeTool"},
      {"TFloatTEView", "TTEView"},
      {"TSetOriginTool", "TTool"},
      {"TSetPPageTool", "TSetOriginTool"},
      {"TCircle3Tool", "TCircle1Tool"},
      {"TCircle4Tool", "TCircle1Tool"},
      {"TRectangle1Tool", "TTool"},
      {"TRectangle2Tool", "TRectangle1Tool"},
      {"TRRectangle1Tool", "TRectangle1Tool"},
      {"TRRectangle2Tool", "TRRectangle1Tool"},
      {"TCircle1Tool", "TRectangle1Tool"},
      {"TCircle2Tool", "TCircle1Tool"},
      {"T3PtsArcTool", "TCircle1Tool"},
      {"TPCArcTool", "T3PtsArcTool"},
      {"TSelectPointByArea", "TTool"},
      {"TSetTextureDirection", "TTool"},
      {"TFreeOvalTool", "TTool"},
      {"TFreeOvalArcTool", "TFreeOvalTool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(fw::FindClassDesc(c.name), nullptr);
    EXPECT_TRUE(fw::IsClassDescendantOf(c.name, c.parent));
  }
  // The view classes can be made by name, as view templates name them.
  fw::TObject* view = fw::NewObjectByClassName("TFloatTEView");
  ASSERT_NE(view, nullptr);
  view->Free();
}

TEST(UnitHelpers, PolylineUnitStartUpRegistersItsClasses) {
  InitPolylineUnit();
  EXPECT_EQ(DrawingToolsUnitConstants().tab[1], '\t');
  struct Case {
    const char* name;
    const char* parent;
  };
  const Case cases[] = {
      {"TMyPolyLine", "TTool"},
      {"TPolyMorfa", "TTool"},
      {"TSipleLine", "TMyPolyLine"},
      {"TRegPolyTool_1", "TTool"},
      {"TRegPolyTool_2", "TRegPolyTool_1"},
      {"TPoStepView", "TMyDialView"},
      {"TParallelPolyTool", "TTool"},
      {"TQuadraticB_splines", "TTool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(fw::FindClassDesc(c.name), nullptr);
    EXPECT_TRUE(fw::IsClassDescendantOf(c.name, c.parent));
  }
  // The spline tool is made by its name, as the tool list makes it.
  fw::TObject* spline = fw::NewObjectByClassName("TQuadraticB_splines", "TTool");
  ASSERT_NE(spline, nullptr);
  spline->Free();
}

}  // namespace

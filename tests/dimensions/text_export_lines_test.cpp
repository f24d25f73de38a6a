// The lines each dimension kind adds to the text description of a drawing
// after the common attribute lines: its text style, its lengths (where it
// has any) and its tolerances.
#include <functional>

#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"

namespace dimensions_test {
namespace {

class DimensionExportLines : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    doc_->layout->drawingScale = doc_->layout->viewScale;
    doc_->layout->unitSystem = 1;  // metric: lengths in mm with one decimal
  }
  TTool& Kind(std::int16_t kind) { return *handler_->ToolOfKind(kind); }
  tb::Handle& Make(TTool& tool, std::vector<RealPair> points) {
    std::vector<ToolPoint> given;
    for (const RealPair& p : points) given.push_back({p.first, p.second});
    return Own(PerformToolWithPoints(tool, std::int16_t(given.size()), given.data()));
  }
  tools_test::Bytes Attributes(TTool& tool, tb::Handle h) {
    return tools_test::Capture([&](std::int16_t f) { tool.WriteTextAttributes(f, h); });
  }
};

// Each kind: its records' style, lengths and tolerance fields, set directly
// so that every field reaches its own place on the line.
struct KindCase {
  const char* name;
  std::int16_t kind;
  std::vector<RealPair> points;
  std::function<void(tb::Handle)> set;  // font 3, face 2, justification 1,
                                        // precision 2, tolerances +0.1/-0.25
  const char* lengths;                  // the lengths line, or "" for none
};

TEST_F(DimensionExportLines, StyleLengthsAndTolerancesFollowTheAttributes) {
  const auto radial = [](tb::Handle h) {
    RadialDimensionElement& r = *RadialRecord(h);
    r.textFont = 3, r.textFace = 2, r.justification = 1, r.precision = 2;
    r.size1Paper = 0.0025f;
    r.plusTolerance = 0.1, r.minusTolerance = 0.25, r.tolerancesShown = 1;
  };
  const auto angular = [](tb::Handle h) {
    AngularDimElement& e = *AngularRecord(h);
    e.textFont = 3, e.textFace = 2, e.justification = 1, e.decimals = 2;
    e.plusTolerance = 0.1, e.minusTolerance = 0.25, e.tolerancesShown = 1;
  };
  const auto chained = [](tb::Handle h) {
    ChainDimData& d = *GetDimensionElementData(h);
    d.textFont = 3, d.textFace = 2, d.justification = 1, d.precision = 2;
    d.sizePaper1 = 0.001f, d.sizePaper2 = 0.002f, d.sizePaper3 = 0.003f;
    d.sizePaper4 = 0.004f, d.sizePaper5 = 0.005f;
    d.plusTolerance = 0.1, d.minusTolerance = 0.25, d.tolerancesShown = 1;
  };
  const KindCase cases[] = {
      {"radius", 21, {P(0, 0), P(10, 0), P(20, 5)}, radial, "2.5\t0.0\t0.0\t0.0\t0.0"},
      {"diameter", 23, {P(0, 0), P(10, 0), P(20, 5)}, radial, "2.5\t0.0\t0.0\t0.0\t0.0"},
      {"angular", 22, {P(0, 0), P(2, 0), P(0, 0), P(0, 2), P(1, 1)}, angular, ""},
      // Sizes in the order 1, 4, 5, 3, 2.
      {"chained", 20, {P(0, 0), P(1, 0), P(2, 0), P(1, 0.5)}, chained, "1.0\t4.0\t5.0\t3.0\t2.0"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTool& tool = Kind(c.kind);
    tb::Handle& h = Make(tool, c.points);
    ASSERT_TRUE(h);
    c.set(h);
    const tools_test::Bytes shown = Attributes(tool, h);
    const std::string style = ExportedLine(shown, "DIMENSION TEXT STYLE");
    ASSERT_FALSE(style.empty());
    EXPECT_EQ(style.substr(0, 23), "DIMENSION TEXT STYLE\t3\t");
    EXPECT_EQ(style.substr(style.size() - 4), "\t2\t1");
    EXPECT_EQ(ExportedLine(shown, "DIMENSION LENGTHS"),
              *c.lengths ? std::string("DIMENSION LENGTHS\t") + c.lengths : "");
    EXPECT_EQ(ExportedLine(shown, "DIMENSION TEXT PLACE"), "DIMENSION TEXT PLACE\t2\t0.100\t0.250");
    // Hidden tolerances are written as zeros.
    if (c.kind == 22)
      AngularRecord(h)->tolerancesShown = 0;
    else if (c.kind == 20)
      GetDimensionElementData(h)->tolerancesShown = 0;
    else
      RadialRecord(h)->tolerancesShown = 0;
    EXPECT_EQ(ExportedLine(Attributes(tool, h), "DIMENSION TEXT PLACE"),
              "DIMENSION TEXT PLACE\t2\t0.000\t0.000");
  }
}

// The radial kinds write the whole element only for a straight distance;
// its description then holds the three lines after the attributes, the two
// vertices and the text line.
TEST_F(DimensionExportLines, AStraightRadiusIsWrittenWholeAndACurveNot) {
  auto& radius = dynamic_cast<TArrowDimTool&>(Kind(21));
  radius.axisA[0] = radius.axisA[1] = 0;
  tb::Handle& straight = Make(radius, {P(0, 0), P(3, 4)});
  ASSERT_TRUE(straight);
  ASSERT_EQ(double(RadialRecord(straight)->radius), 0);
  const tools_test::Bytes all =
      tools_test::Capture([&](std::int16_t f) { radius.ExportElementText(f, straight, true); });
  for (const char* keyword :
       {"DIMENSION TEXT STYLE", "DIMENSION LENGTHS", "DIMENSION TEXT PLACE", "DIMENSION ENTRY"}) {
    SCOPED_TRACE(keyword);
    EXPECT_FALSE(ExportedLine(all, keyword).empty());
  }
  tb::Handle& curved = Make(radius, {P(0, 0), P(10, 0), P(20, 5)});
  ASSERT_GT(double(RadialRecord(curved)->radius), 0);
  EXPECT_TRUE(tools_test::Capture([&](std::int16_t f) {
                radius.ExportElementText(f, curved, true);
              }).empty());
}

}  // namespace
}  // namespace dimensions_test

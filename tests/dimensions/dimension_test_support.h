// Shared set-up of the dimensioning tests: a drawing document with its tool
// list, an offscreen scene the chained and baseline tools draw into (its
// port also measures the texts), and builders of chained records from
// clicks, from given vertices or raw.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "context/windows_drawing_calls.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dimension_kinds.h"
#include "document/group_tool.h"
#include "shell/windows_drawing.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/one_line_text.h"

namespace dimensions_test {

using tools2d_test::OffscreenDrawingTest;
using tools2d_test::Tools2DTest;

inline RealPair P(double x, double y) { return {x, y}; }

// The line of a written text description that starts with the keyword
// (indentation ignored), without its end; empty when there is none.
inline std::string ExportedLine(const std::vector<std::uint8_t>& text, const std::string& keyword) {
  const std::string all(text.begin(), text.end());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find_first_of("\r\n", start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    line.erase(0, line.find_first_not_of("\t "));
    if (line.rfind(keyword + "\t", 0) == 0) return line;
    start = end + 1;
  }
  return {};
}

class DimensionTest : public OffscreenDrawingTest<Tools2DTest> {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    OpenScene({{20, 54}, 1, 6, 10, false});
    // Rotated texts are drawn through the shell's drawing calls.
    InstallShellDrawingCalls();
  }
  void TearDown() override {
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    DrawnElementsLog().clear();
    CloseScene();
    Tools2DTest::TearDown();
  }

  TMultiDimTool& Chained() { return *dynamic_cast<TMultiDimTool*>(handler_->ToolOfKind(20)); }
  TBaseLineDimTool& Baseline() {
    return *dynamic_cast<TBaseLineDimTool*>(handler_->ToolOfKind(54));
  }

  // Builds as the tool does after clicks (interactive) or from given
  // vertices; the record is owned by the fixture and its bounds computed.
  tb::Handle& Build(TMultiDimTool& tool, const std::vector<RealPair>& points, bool interactive) {
    tb::OwnedHandle buffer(
        tb::NewHandleClear(std::int32_t(points.size() + 1) * std::int32_t(sizeof(ToolPoint))));
    auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(buffer.get()));
    for (std::size_t i = 0; i < points.size(); ++i) p[i] = {points[i].first, points[i].second};
    gNonInteractiveBuild = interactive ? 0 : 1;
    tb::Handle h;
    {
      ToolPointsLoan loan(tool, static_cast<std::int16_t>(points.size()), buffer.get());
      h = tool.BuildResult();
    }
    gNonInteractiveBuild = 0;
    EXPECT_TRUE(h);
    if (h) tool.ComputeElementBounds(h);
    return Own(h);
  }

  // The vertices of a record (0-based).
  static std::vector<RealPair> AllVertices(tb::Handle h) {
    std::vector<RealPair> out;
    for (std::int32_t k = 0; k < ElementHeader(h)->pointCount; ++k)
      out.push_back(ChainVertex(h, k));
    return out;
  }
  static std::string Text(tb::Handle h, std::int32_t i) {
    const ChainDimSegment& s = *GetDimensionSegment(h, i);
    return std::string(reinterpret_cast<const char*>(s.text + 1), s.text[0]);
  }
  // The length formatted as the dimension of the record formats it.
  std::string Formatted(tb::Handle h, double length) {
    const ChainDimData& d = *GetDimensionElementData(h);
    tb::Str255 text;
    const std::uint8_t saved = doc_->layout->dimensionSuffix;
    doc_->layout->dimensionSuffix = d.showUnitNames;
    doc_->layout->FormatLengthWithUnitSystem(length, text, d.unitSystem, d.precision);
    doc_->layout->dimensionSuffix = saved;
    return std::string(reinterpret_cast<const char*>(d.prefix + 1), d.prefix[0]) + text.Str() +
           std::string(reinterpret_cast<const char*>(d.suffix + 1), d.suffix[0]);
  }
};

inline void ExpectNear(RealPair a, RealPair b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.first, b.first, tolerance);
  EXPECT_NEAR(a.second, b.second, tolerance);
}

// A dimension converted into plain elements: each piece's kind, and the
// string and height of its texts. Every piece must carry the source's layer
// and pen colour.
struct ConvertedPiece {
  std::int32_t kind = 0;
  std::string text;
  double height = 0;
};
inline std::vector<ConvertedPiece> ConvertedPieces(tb::Handle source, tb::Handle group) {
  std::vector<ConvertedPiece> out;
  EXPECT_EQ(GroupType(group), kGroupOf2D);
  EXPECT_TRUE(ElementHeader(group)->selected);
  for (std::int32_t i = 1; i <= GroupMemberCount(group); ++i) {
    tb::Handle m = GroupMember(group, i);
    ConvertedPiece piece;
    piece.kind = ToolOfElement(m)->kind;
    EXPECT_EQ(ElementHeader(m)->layer, ElementHeader(source)->layer);
    EXPECT_EQ(ElementHeader(m)->penColour.red, ElementHeader(source)->penColour.red);
    if (piece.kind == 35) {
      const TextElement& t = *TextRecord(m);
      piece.text.assign(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
      piece.height = t.worldHeight;
    }
    out.push_back(piece);
  }
  return out;
}
// The texts among the pieces, in order.
inline std::vector<std::string> TextsOf(const std::vector<ConvertedPiece>& pieces) {
  std::vector<std::string> out;
  for (const ConvertedPiece& p : pieces)
    if (p.kind == 35) out.push_back(p.text);
  return out;
}

}  // namespace dimensions_test

// A drawing saved through the program as a DWG file opens again as the same
// drawing saved as a DXF file does: lines, outlines, a filled outline (a
// hatch), a text and dimensions of each kind the export writes, element by
// element.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "dimensions/dimm_tool.h"
#include "document/element_kind.h"
#include "exchange/dwg/dwg_export.h"
#include "tests/dxfimport/dxf_import_fixture.h"
#include "tools/tool_protocol.h"
#include "tools2d/one_line_text.h"

namespace {

using namespace dxfimport_test;

class DwgSaveTest : public DxfImportTest {
 protected:
  TTool& ToolOf(std::int16_t kind) { return *handler_->ToolOfKind(kind); }
  tb::Handle Draw(std::int16_t kind, std::vector<std::pair<double, double>> xy) {
    std::vector<Point2DRecord> points;
    for (auto [x, y] : xy) points.push_back(Point2DRecord{y, x, 0});
    tb::Handle h = BuildElementWithTool(*doc_->currentSpace, ToolOf(kind),
                                        static_cast<std::int16_t>(points.size()), points.data(),
                                        true, false, false);
    EXPECT_TRUE(h) << "kind " << kind;
    return h;
  }
};

TEST_F(DwgSaveTest, ADrawingSavedAsDwgOpensAsTheSameDrawingSavedAsDxf) {
  handler_->penColour = IndexColour(5);
  Draw(4, {{1, 1}, {4, 5}});
  Draw(2, {{0, 0}, {3, 0}, {3, 2}, {5, 4}});
  Draw(15, {{2, 3}, {3.5, 3}});
  handler_->currentFill = 1;
  handler_->fillColour = IndexColour(3);
  tb::Handle filled = Draw(2, {{10, 0}, {14, 0}, {14, 3}, {10, 3}, {10, 0}});
  ElementHeader(filled)->fillPattern = 1;
  ElementHeader(filled)->fillColour = IndexColour(3);
  handler_->currentFill = 0;
  tb::Handle text = Draw(35, {{1, 20}, {2, 20}});
  SetOneLineTextString(dynamic_cast<TOneLineTextTool&>(ToolOf(35)), text, tb::Str255("Hall"));
  // Dimensions: linear, radial, angular (two lines and three points).
  struct Dim {
    std::int16_t kind;
    std::vector<ToolPoint> points;
  } const dims[] = {
      {20, {{0, 30}, {1, 30}, {2, 30}, {0.5, 30.4}, {1.5, 30.4}, {0, 30.3}, {2, 30.3}}},
      {21, {{20, 0}, {23, 0}, {24, 1}}},
      {22, {{30, 0}, {31, 0}, {30, 0}, {30, 1}, {30.5, 0.5}}},
      {23, {{40, 0}, {50, 0}, {60, 5}}},
  };
  for (const Dim& d : dims) {
    tb::Handle h = PerformToolWithPoints(ToolOf(d.kind), static_cast<std::int16_t>(d.points.size()),
                                         d.points.data());
    ASSERT_TRUE(h) << d.kind;
    doc_->currentSpace->AddElement(h, false, false, false);
  }
  const std::size_t drawn = Elements(List2D()).size();
  const fs::path dwg = folder_ / "saved.dwg", dxf = folder_ / "saved.dxf";
  ASSERT_EQ(Export(dwg, kVersionAC1015, 1, 1, kDwgExportFormat), 0)
      << (alerts_.empty() ? "" : alerts_.front());
  ASSERT_EQ(Export(dxf), 0);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  // The DWG file holds the annotations themselves.
  {
    ASSERT_TRUE(DwgKitInit(kInit));
    DwgKitSetupReaderA();
    DwgKitSetupReaderB();
    auto d = DwgLoadFile(dwg.string());
    ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
    std::size_t dimensions = 0, hatches = 0;
    for (const Entity& e : d->ModelSpace().entities) {
      dimensions += e.header.type == kEntDimension;
      hatches += std::holds_alternative<HatchData>(e.data);
    }
    EXPECT_GE(dimensions, std::size(dims));
    EXPECT_EQ(hatches, 1u);
    DwgFreeDrawing(d);
    DwgKitShutdown();
  }

  TMainDocument* first = doc_;
  TMainDocument& fromDwg = NewDocument();
  doc_ = &fromDwg;
  ASSERT_EQ(Import(dwg), 0) << (alerts_.empty() ? "" : alerts_.front());
  const std::vector<tb::Handle> a = Elements(List2D());
  TMainDocument& fromDxf = NewDocument();
  doc_ = &fromDxf;
  ASSERT_EQ(Import(dxf), 0);
  const std::vector<tb::Handle> b = Elements(List2D());
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  EXPECT_GE(a.size(), drawn);
  ASSERT_EQ(a.size(), b.size());
  // The DXF file keeps six decimals: the geometry agrees within a
  // millionth of the drawing's extent.
  double extent = 0;
  for (tb::Handle h : b) {
    const ElementRecord& e = *ElementHeader(h);
    extent = std::max(
        {extent, std::fabs(e.minV), std::fabs(e.maxV), std::fabs(e.minH), std::fabs(e.maxH)});
  }
  const double tolerance = 1e-6 * extent;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(KindOf(a[i]), KindOf(b[i]));
    doc_ = &fromDwg;
    const std::string layerA = LayerName(a[i]);
    doc_ = &fromDxf;
    EXPECT_EQ(layerA, LayerName(b[i]));
    const ElementRecord &x = *ElementHeader(a[i]), &y = *ElementHeader(b[i]);
    EXPECT_EQ(x.penColour, y.penColour);
    EXPECT_EQ(x.fillPattern, y.fillPattern);
    EXPECT_EQ(x.fillColour, y.fillColour);
    EXPECT_NEAR(x.minV, y.minV, tolerance);
    EXPECT_NEAR(x.minH, y.minH, tolerance);
    EXPECT_NEAR(x.maxV, y.maxV, tolerance);
    EXPECT_NEAR(x.maxH, y.maxH, tolerance);
  }
  doc_ = first;
}

// The version chosen in the export dialog is the release of the DWG file,
// each opening again with the outline and the filled outline.
TEST_F(DwgSaveTest, ADwgIsSavedInTheReleaseChosen) {
  Draw(2, {{0, 0}, {3, 0}, {3, 2}, {5, 4}});
  handler_->currentFill = 1;
  tb::Handle filled = Draw(2, {{10, 0}, {14, 0}, {14, 3}, {10, 3}, {10, 0}});
  ElementHeader(filled)->fillPattern = 1;
  ElementHeader(filled)->fillColour = IndexColour(3);
  handler_->currentFill = 0;
  const struct {
    std::int16_t version;
    const char* tag;
  } kCases[] = {{kVersionAC1015, "AC1015"}, {kVersionAC1014, "AC1014"}, {kVersionAC1012, "AC1012"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tag);
    alerts_.clear();
    const fs::path dwg = folder_ / (std::string(c.tag) + ".dwg");
    ASSERT_EQ(Export(dwg, c.version, 1, 1, kDwgExportFormat), 0)
        << (alerts_.empty() ? "" : alerts_.front());
    std::ifstream in(dwg, std::ios::binary);
    char tag[7] = {};
    in.read(tag, 6);
    EXPECT_STREQ(tag, c.tag);
    EXPECT_TRUE(alerts_.empty()) << alerts_.front();
    TMainDocument* first = doc_;
    doc_ = &NewDocument();
    alerts_.clear();
    ASSERT_EQ(Import(dwg), 0) << (alerts_.empty() ? "" : alerts_.front());
    const std::vector<tb::Handle> back = Elements(List2D());
    std::size_t filledBack = 0;
    for (tb::Handle h : back) filledBack += ElementHeader(h)->fillPattern > 0;
    EXPECT_EQ(filledBack, 1u);
    EXPECT_GE(back.size(), 2u);
    doc_ = first;
  }
  // Release 12: the file is written with the messages an R12 DXF file
  // gets, and opens again with both outlines.
  alerts_.clear();
  const fs::path r12 = folder_ / "AC1009.dwg", r12dxf = folder_ / "AC1009.dxf";
  ASSERT_EQ(Export(r12, kVersionAC1009, 1, 1, kDwgExportFormat), 0)
      << (alerts_.empty() ? "" : alerts_.front());
  const std::vector<std::string> dwgAlerts = alerts_;
  alerts_.clear();
  ASSERT_EQ(Export(r12dxf, kVersionAC1009), 0);
  EXPECT_EQ(dwgAlerts, alerts_);
  {
    std::ifstream in(r12, std::ios::binary);
    char tag[7] = {};
    in.read(tag, 6);
    EXPECT_STREQ(tag, "AC1009");
  }
  TMainDocument* first = doc_;
  doc_ = &NewDocument();
  alerts_.clear();
  ASSERT_EQ(Import(r12), 0) << (alerts_.empty() ? "" : alerts_.front());
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  std::vector<std::pair<std::int16_t, std::int16_t>> kinds;
  for (tb::Handle h : Elements(List2D())) kinds.emplace_back(KindOf(h), ElementHeader(h)->fillPattern);
  // Both outlines, the filled one still filled.
  EXPECT_EQ(kinds, (std::vector<std::pair<std::int16_t, std::int16_t>>{{2, 0}, {2, 1}}));
  doc_ = first;
}

// An R12 DXF file saved through the export driver opens again with both
// outlines, the filled one still filled, as the R12 DWG file of the same
// drawing does.
TEST_F(DwgSaveTest, AnR12DxfOpensAgainWithItsOutlines) {
  Draw(2, {{0, 0}, {3, 0}, {3, 2}, {5, 4}});
  handler_->currentFill = 1;
  tb::Handle filled = Draw(2, {{10, 0}, {14, 0}, {14, 3}, {10, 3}, {10, 0}});
  ElementHeader(filled)->fillPattern = 1;
  ElementHeader(filled)->fillColour = IndexColour(3);
  handler_->currentFill = 0;
  const fs::path r12dxf = folder_ / "outlines.dxf";
  ASSERT_EQ(Export(r12dxf, kVersionAC1009), 0);
  TMainDocument* first = doc_;
  doc_ = &NewDocument();
  alerts_.clear();
  ASSERT_EQ(Import(r12dxf), 0) << (alerts_.empty() ? "" : alerts_.front());
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  std::vector<std::pair<std::int16_t, std::int16_t>> kinds;
  for (tb::Handle h : Elements(List2D())) kinds.emplace_back(KindOf(h), ElementHeader(h)->fillPattern);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::int16_t, std::int16_t>>{{2, 0}, {2, 1}}));
  doc_ = first;
}

// A damaged R12 DWG file is refused with a message and the open drawing is
// left as it was.
TEST_F(DwgSaveTest, ADamagedR12DwgIsRefusedAndNothingIsLost) {
  Draw(2, {{0, 0}, {3, 0}, {3, 2}, {5, 4}});
  const fs::path r12 = folder_ / "good.dwg";
  ASSERT_EQ(Export(r12, kVersionAC1009, 1, 1, kDwgExportFormat), 0)
      << (alerts_.empty() ? "" : alerts_.front());
  std::string bytes;
  {
    std::ifstream in(r12, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 0x700u);
  const struct {
    const char* name;
    std::string content;
  } kCases[] = {{"cut.dwg", bytes.substr(0, bytes.size() / 2)},
                {"garbled.dwg", [&] {
                   std::string g = bytes;
                   g[0x6D8] ^= 0x5A;
                   return g;
                 }()}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path bad = folder_ / c.name;
    std::ofstream(bad, std::ios::binary) << c.content;
    const std::size_t before = Elements(List2D()).size();
    alerts_.clear();
    EXPECT_NE(Import(bad), 0);
    EXPECT_FALSE(alerts_.empty());
    EXPECT_EQ(Elements(List2D()).size(), before);
  }
}

}  // namespace

// DWG files of another program imported into documents: each gives the
// same elements as the same drawing written as DXF by the toolkit and
// imported from there, and files the reader refuses leave the document as it
// was with an alert that says why.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "document/element_record.h"
#include "exchange/dwg/dwg_build.h"
#include "tests/dxfimport/dxf_import_fixture.h"

namespace {

using namespace dxfimport_test;

const fs::path kDwgFixtures = fs::path(ORB_DXF_FIXTURES) / "dwg";

class DwgFixtureTest : public DxfImportTest {
 protected:
  // The toolkit's reading of the DWG file written as an AC1015 binary DXF
  // file (its reals kept to the bit).
  fs::path AsDxf(const fs::path& dwg) {
    EXPECT_TRUE(DwgKitInit(kInit));
    DwgKitSetupReaderA();
    DwgKitSetupReaderB();
    auto d = DwgLoadFile(dwg.string());
    EXPECT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
    const fs::path out = folder_ / (dwg.stem().string() + ".dxf");
    if (d) {
      EXPECT_TRUE(DwgSaveFile(*d, out.string(), kSaveBinaryDxf, kVersionAC1015));
    }
    DwgFreeDrawing(d);
    DwgKitShutdown();
    return out;
  }
  // An element's bytes after its handle-size word, the selection left out.
  static std::vector<std::uint8_t> Bytes(tb::Handle h) {
    std::vector<std::uint8_t> p(tb::Deref(h) + 4, tb::Deref(h) + tb::GetHandleSize(h));
    p[offsetof(ElementRecord, selected) - 4] = 0;
    return p;
  }
};

// What the DWG file and its DXF form import as: the same elements, and the
// same alert naming what no element was made of (rays and construction
// lines are not converted).
TEST_F(DwgFixtureTest, EachFixtureImportsAsItsDxfImports) {
  struct Case {
    const char* file;
    std::int32_t elements;  // 2D and 3D together
    const char* said;       // the alert after each import, or null
  } const cases[] = {
      {"1arc.dwg", 1, nullptr},
      {"triple_circles.dwg", 3, nullptr},
      {"4solids.dwg", 4, nullptr},
      {"5rays_3xlines.dwg", 0,
       "8 entities of the file could not be made into elements and were left out: XLINE (3), "
       "RAY (5)."},
      {"six_3dpolylines.dwg", 6, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path dwg = kDwgFixtures / c.file;
    TMainDocument* fromDwg = &NewDocument();
    TMainDocument* fromDxf = &NewDocument();
    const std::vector<std::string> said =
        c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{};
    doc_ = fromDwg;
    alerts_.clear();
    ASSERT_EQ(Import(dwg), 0) << (alerts_.empty() ? "" : alerts_.back());
    EXPECT_EQ(alerts_, said);
    const fs::path dxf = AsDxf(dwg);
    doc_ = fromDxf;
    alerts_.clear();
    ASSERT_EQ(Import(dxf), 0) << (alerts_.empty() ? "" : alerts_.back());
    EXPECT_EQ(alerts_, said);
    std::int32_t total = 0;
    for (const bool is3D : {false, true}) {
      TLayerG& a = is3D ? *fromDwg->currentSpace->list3D : *fromDwg->currentSpace->list2D;
      TLayerG& b = is3D ? *fromDxf->currentSpace->list3D : *fromDxf->currentSpace->list2D;
      ASSERT_EQ(a.ElementCount(), b.ElementCount()) << is3D;
      total += a.ElementCount();
      for (std::int32_t i = 0; i < a.ElementCount(); ++i) {
        SCOPED_TRACE(i);
        const tb::Handle x = a.ElementAt(i), y = b.ElementAt(i);
        ASSERT_EQ(KindOf(x), KindOf(y));
        if (KindOf(x) != 0) {
          EXPECT_EQ(Bytes(x), Bytes(y));
        }
      }
    }
    EXPECT_EQ(total, c.elements);
  }
}

// The geometry the files give, read by the program: 1arc.dwg's ARC is
// centred on (75, 50) with radius 25 and runs counter-clockwise from 0° to
// 180°, over the top (the file's extent is (50, 50) to (100, 75)).
// 4solids.dwg's SOLIDs are filled in the format's corner order 1-2-4-3:
// outlines through their corners in that order, two of which cross
// themselves.
TEST_F(DwgFixtureTest, TheArcAndTheSolidsHaveTheGeometryOfTheFile) {
  {
    ASSERT_EQ(Import(kDwgFixtures / "1arc.dwg"), 0) << (alerts_.empty() ? "" : alerts_.back());
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(KindOf(e[0]), dwgimp::kCentreArcKind);
    const std::vector<Point2DRecord> outline = dwgimp::OutlinePoints(e[0]);
    ASSERT_GE(outline.size(), 8u);
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (const Point2DRecord& p : outline) {
      const double x = p.second, y = p.first;
      EXPECT_NEAR(std::hypot(x - 75, y - 50), 25, 1e-6) << x << ", " << y;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
    }
    // From 0° at (100, 50) to 180° at (50, 50), through (75, 75).
    EXPECT_NEAR(outline.front().second, 100, 1e-6);
    EXPECT_NEAR(outline.front().first, 50, 1e-6);
    EXPECT_NEAR(outline.back().second, 50, 1e-6);
    EXPECT_NEAR(outline.back().first, 50, 1e-6);
    EXPECT_NEAR(left, 50, 1e-6);
    EXPECT_NEAR(right, 100, 1e-6);
    EXPECT_NEAR(bottom, 50, 1e-6);
    EXPECT_NEAR(top, 75, 0.05);  // the outline's chord nearest the top
  }
  {
    doc_ = &NewDocument();
    ASSERT_EQ(Import(kDwgFixtures / "4solids.dwg"), 0) << (alerts_.empty() ? "" : alerts_.back());
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_EQ(e.size(), 4u);
    // The corners of each solid as the file holds them, and whether taken
    // 1-2-4-3 they cross themselves (the third is a quad whose first
    // three corners lie on one line, the fourth repeats its second).
    using XYPair = std::pair<double, double>;
    const struct {
      XYPair c[4];
      bool crossed;
    } solids[] = {
        {{{11.1159254330097, 12.27969803788},
          {17.7741632839559, 19.5812437193134},
          {29.9029535014399, 13.6824580517651},
          {21.3012299050493, 0.805840485222845}},
         true},
        {{{29.9029535014399, 13.6824580517651},
          {21.3012299050493, 0.805840485222845},
          {19.0347271333791, 12.8709665633063},
          {21.9490584868641, 16.452009846965}},
         true},
        {{{19.0347271333791, 12.8709665633063},
          {21.9490584868641, 16.452009846965},
          {25.2880651023311, 20.554881402772},
          {25.4401345865123, 16.5958827151077}},
         false},
        {{{25.2880651023311, 20.554881402772},
          {25.4401345865123, 16.5958827151077},
          {21.8093635814238, 13.0781387167842},
          {25.4401345865123, 16.5958827151077}},
         false},
    };
    for (std::size_t i = 0; i < e.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& c = solids[i].c;
      EXPECT_EQ(KindOf(e[i]), dwgimp::kPolylineKind);
      ASSERT_EQ(ElementHeader(e[i])->pointCount, 5);
      // Corners 2, 1, 3, 4 and 2 again: the cycle 1-2-4-3 run backwards.
      const XYPair order[5] = {c[1], c[0], c[2], c[3], c[1]};
      for (std::int16_t k = 0; k < 5; ++k) ExpectNear(XY(e[i], k + 1), order[k]);
      if (!solids[i].crossed) continue;
      // The sides 3-1 and 2-4 of that cycle cross: each has the other's
      // ends on either side of it.
      auto side = [](XYPair a, XYPair b, XYPair p) {
        return (b.first - a.first) * (p.second - a.second) -
               (b.second - a.second) * (p.first - a.first);
      };
      EXPECT_LT(side(c[0], c[2], c[3]) * side(c[0], c[2], c[1]), 0);
      EXPECT_LT(side(c[3], c[1], c[0]) * side(c[3], c[1], c[2]), 0);
    }
  }
}

TEST_F(DwgFixtureTest, RefusedFilesAlertAndChangeNothing) {
  const std::string good = [] {
    std::ifstream in(kDwgFixtures / "1arc.dwg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* name;
    std::string content;
    const char* says;
  } const cases[] = {
      {"later.dwg", "AC1018" + std::string(0x200, '\0'), "2004"},
      {"older.dwg", "AC1006" + std::string(0x200, '\0'), "R10"},
      {"r12-cut.dwg", "AC1009" + std::string(0x200, '\0'), "damaged"},
      {"cut.dwg", good.substr(0, good.size() / 2), "damaged"},
      {"flipped.dwg",
       [&] {
         std::string f = good;
         f[f.size() / 3] ^= 0x5A;  // inside the objects: a CRC fails
         return f;
       }(),
       "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    alerts_.clear();
    EXPECT_NE(Import(path), 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find(c.says), std::string::npos) << alerts_[0];
    EXPECT_EQ(List2D().ElementCount(), 0);
    EXPECT_EQ(List3D().ElementCount(), 0);
  }
}

}  // namespace

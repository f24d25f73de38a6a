// DWG files of another program imported into documents: each gives the
// same elements as the same drawing written as DXF by the toolkit and
// imported from there, and files the reader refuses leave the document as it
// was with an alert that says why.
#include <fstream>
#include <iterator>

#include "document/element_record.h"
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

TEST_F(DwgFixtureTest, EachFixtureImportsAsItsDxfImports) {
  struct Case {
    const char* file;
    std::int32_t elements;  // 2D and 3D together
  } const cases[] = {
      {"1arc.dwg", 1},
      {"triple_circles.dwg", 3},
      {"4solids.dwg", 4},
      {"5rays_3xlines.dwg", 0},  // rays and xlines are not converted
      {"six_3dpolylines.dwg", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path dwg = kDwgFixtures / c.file;
    TMainDocument* fromDwg = &NewDocument();
    TMainDocument* fromDxf = &NewDocument();
    doc_ = fromDwg;
    alerts_.clear();
    ASSERT_EQ(Import(dwg), 0) << (alerts_.empty() ? "" : alerts_.back());
    const fs::path dxf = AsDxf(dwg);
    doc_ = fromDxf;
    ASSERT_EQ(Import(dxf), 0) << (alerts_.empty() ? "" : alerts_.back());
    EXPECT_TRUE(alerts_.empty());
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
      {"older.dwg", "AC1009" + std::string(0x200, '\0'), "R11/R12"},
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

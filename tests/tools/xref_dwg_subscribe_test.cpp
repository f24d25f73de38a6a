// Subscribing to a DWG or DXF file: the file is read into a hidden drawing
// after the options dialog, the units dialog gives the scale it is read at,
// and the drawing's 2D part becomes one reference of the receiving drawing;
// a cancelled dialog or a file that cannot be read makes none; the file's
// dimensions keep their texts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "document/exchange_dispatch.h"
#include "exchange/dwg/dwg_import.h"
#include "dimensions/chain_dim.h"
#include "tests/tools/xref_test_support.h"
#include "ui/dialogs/modal_runner.h"

namespace xref_test {
namespace {

class XRefDwgSubscribeTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    InitDwgExchangeUnit();
    previousLoop_ = SetModalDialogLoop([this](fw::TWindow& w) -> fw::IDType {
      auto* view = dynamic_cast<TMyDialView*>(w.FindSubviewById(fw::MakeID("VW01")));
      if (!view) return fw::kCancelItem;
      // The units dialog holds the typed factor; the options dialog not.
      if (view->FindSubviewById(fw::MakeID("EsRe"))) {
        ++unitsAsked_;
        if (cancelUnits_) return fw::kCancelItem;
        view->SetFormatRealById(fw::MakeID("EsRe"), typedFactor_, tb::Str255(), 2);
      }
      return fw::kOkItem;
    });
  }
  void TearDown() override {
    SetModalDialogLoop(previousLoop_);
    XRefTest::TearDown();
  }

  ModalDialogLoop previousLoop_;
  int unitsAsked_ = 0;
  bool cancelUnits_ = false;
  double typedFactor_ = 2;
};

TEST_F(XRefDwgSubscribeTest, ADxfFileBecomesAReferenceAtTheScaleOfTheUnitsDialog) {
  const fs::path dxf = folder_ / "site.dxf";
  fs::copy_file(fs::path(ORB_DXF_FIXTURES) / "every_kind.dxf", dxf);
  const fs::path broken = folder_ / "broken.dxf";
  std::ofstream(broken) << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot a number\n";
  struct Case {
    const char* what;
    fs::path file;
    bool cancel;
    int asked;         // units dialogs run
    std::size_t made;  // references added
  };
  const Case cases[] = {
      {"read and placed", dxf, false, 1, 1},
      {"units cancelled", dxf, true, 1, 0},
      {"cannot be read", broken, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainDocument& r = Receiver();
    unitsAsked_ = 0;
    cancelUnits_ = c.cancel;
    const std::int32_t changes = r.GetChangeCount();
    SubscribeToDwg(Subscriber(r), c.file, kXRefDxfKind);
    EXPECT_EQ(unitsAsked_, c.asked);
    const std::vector<tb::Handle> refs = References(r);
    ASSERT_EQ(refs.size(), c.made);
    EXPECT_EQ(r.GetChangeCount(), changes + (c.made ? 1 : 0));
    if (c.made) {
      const XRefElementRecord& rec = *XRefRecord(refs[0]);
      EXPECT_DOUBLE_EQ(rec.sourceScale, 2);
      EXPECT_DOUBLE_EQ(rec.displayScale, 100);
      EXPECT_EQ(Subscriber(r).XRefSource(refs[0]), c.file);
      // The source's unit code is the reference's source index.
      EXPECT_EQ(rec.sourceIndex, r.exchangeSettings.dwgUnit);
    }
  }
}

// The file's own line types come with the reference: its members use the
// receiving drawing's entries of the same dash pattern, not whatever
// entries the hidden drawing's numbers stand for there.
TEST_F(XRefDwgSubscribeTest, TheFilesLineTypesComeWithTheReference) {
  // A file of one line in the line type RAILS of a dash and a gap.
  const fs::path dxf = folder_ / "rails.dxf";
  const auto write = [&](const char* dash, const char* gap) {
    std::ofstream(dxf) << "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n"
                          "  0\nLTYPE\n  2\nRAILS\n 70\n0\n  3\nRails\n 72\n65\n 73\n2\n"
                          " 40\n0.75\n 49\n"
                       << dash << "\n 49\n-" << gap
                       << "\n  0\nENDTAB\n  0\nENDSEC\n"
                          "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  6\nRAILS\n"
                          " 10\n0\n 20\n0\n 30\n0\n 11\n10\n 21\n0\n 31\n0\n"
                          "  0\nENDSEC\n  0\nEOF\n";
  };
  InstallDocumentAttributeTables();
  tb::ScopeExit uninstall([] { UninstallDocumentAttributeTables(); });
  TMainDocument& r = Receiver();
  TAttributeTables* tables = DocumentAttributeTables(r);
  ASSERT_NE(tables, nullptr);
  // The dash over the gap of the reference's one line, as the receiving
  // drawing's line-type table gives them; 0 without a dashed line type.
  const auto ratio = [&](tb::Handle reference) {
    struct Seen {
      TAttributeTables* tables;
      std::vector<LineTypeEntry> entries;
    } seen{tables, {}};
    tb::Handle group(XRefRecord(reference)->member);
    if (!group) return 0.0;
    ToolOfElement(group)->ForEachMember(
        &group,
        [](tb::Handle* m, void* data) {
          auto& s = *static_cast<Seen*>(data);
          if (ElementHeader(*m)->pointCount != 2) return;
          LineTypeEntry entry{};
          s.tables->LineTypes().GetEntry(ElementHeader(*m)->pen.lineType, &entry);
          s.entries.push_back(entry);
        },
        &seen);
    if (seen.entries.size() != 1 || seen.entries[0].count != 2) return 0.0;
    float lengths[2];  // the record is packed: its lengths are copied out
    std::memcpy(lengths, reinterpret_cast<const char*>(&seen.entries[0]) + 2, sizeof lengths);
    return lengths[1] > 0 ? double(lengths[0]) / lengths[1] : 0.0;
  };
  write("0.5", "0.25");
  SubscribeToDwg(Subscriber(r), dxf, kXRefDxfKind);
  std::vector<tb::Handle> refs = References(r);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_NEAR(ratio(refs[0]), 2, 1e-5);
  // The file changes its pattern: the refreshed reference follows it.
  write("0.75", "0.25");
  ASSERT_TRUE(Subscriber(r).RefreshXRef(refs[0]));
  refs = References(r);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_NEAR(ratio(refs[0]), 3, 1e-5);
}

// A file's dimensions come in with the texts the file gave them: each one
// in the reference keeps its wording from then on, whatever the drawing's
// units do to it later.
TEST_F(XRefDwgSubscribeTest, TheFilesDimensionsKeepTheirTexts) {
  const fs::path dxf = folder_ / "measured.dxf";
  fs::copy_file(fs::path(ORB_DXF_FIXTURES) / "dimensions.dxf", dxf);
  TMainDocument& r = Receiver();
  SubscribeToDwg(Subscriber(r), dxf, kXRefDxfKind);
  const std::vector<tb::Handle> refs = References(r);
  ASSERT_EQ(refs.size(), 1u);
  struct Seen {
    int dimensions = 0, fixed = 0;
  } seen;
  tb::Handle ref = refs[0];
  ToolOfElement(ref)->ForEachMember(
      &ref,
      [](tb::Handle* h, void* data) {
        auto& s = *static_cast<Seen*>(data);
        auto* tool = dynamic_cast<TMultiDimTool*>(ToolOfElement(*h));
        if (!tool) return;
        ++s.dimensions;
        bool all = true;
        for (std::int16_t i = 1; i <= tool->DimensionCount(*h); ++i)
          all = all && GetDimensionSegment(*h, i)->textFixed == 1;
        s.fixed += all ? 1 : 0;
      },
      &seen);
  ASSERT_GT(seen.dimensions, 0) << "the file's linear dimensions";
  EXPECT_EQ(seen.fixed, seen.dimensions);
}

}  // namespace
}  // namespace xref_test

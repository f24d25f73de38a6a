// Subscribing to a DWG or DXF file: the file is read into a hidden drawing
// after the options dialog, the units dialog gives the scale it is read at,
// and the drawing's 2D part becomes one reference of the receiving drawing;
// a cancelled dialog or a file that cannot be read makes none; the file's
// dimensions keep their texts.
#include <gtest/gtest.h>

#include <fstream>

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

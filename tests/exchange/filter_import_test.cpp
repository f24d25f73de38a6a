// Imports through the filter modules, end to end: the dispatcher's statuses
// and alerts (folder, engine, type detection, no filter, filter file
// missing, memory and other negative statuses, an empty import, a cancel),
// the filter file names, and files of each module made here (a binary CGM,
// an HP-GL plot, a BMP and a PNG) with the element kinds they give.
#include "filter_test_support.h"

#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/document_commands.h"
#include "document/element_record.h"
#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "exchange/filters/filter_engine_runs.h"
#include "platform/framework/user_interaction.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/png_writer.h"
#include "tests/core/recording_progress_host.h"
#include "tools2d/picture_element.h"

namespace filter_test {
namespace {

class FilterImport : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  }
  // A filter folder holding only the named modules of the built ones.
  fs::path FolderWith(std::initializer_list<const char*> modules) {
    const fs::path dir = folder_ / "filters";
    fs::create_directories(dir);
    for (const char* m : modules) fs::create_symlink(fs::path(ORB_FILTER_DIR) / m, dir / m);
    return dir;
  }
  std::vector<std::int16_t> Commands() const {
    std::vector<std::int16_t> out;
    for (tb::Handle h : Elements()) out.push_back(CommandOf(h));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(FilterNames, FileNamesAndExportTags) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"ISGF$EMCGM2", "EMCGM2.FLT"},
                        {"imDXF2.flt", "imDXF2.flt"},
                        {"EMCGM2", "EMCGM2.FLT"},
                        {"ISGF$EBPNG2.FLT", "EBPNG2.FLT"},
                        {"isgf$EMCGM2", "isgf$EMCGM2.FLT"},
                        {"name.flt.bak", "name.flt.bak"}}) {
    EXPECT_EQ(FilterFileName(c.in), c.out) << c.in;
  }
  std::string tag;
  EXPECT_EQ(ExportFilterTag(6, &tag), 0);
  EXPECT_EQ(tag, "ISGF$EMCGM2");
  EXPECT_EQ(ExportFilterTag(14, &tag), 0);
  EXPECT_EQ(tag, "ISGF$EMDXF2");
  for (std::int16_t code : {5, 15, 0, 20}) EXPECT_EQ(ExportFilterTag(code, &tag), 4) << code;
  EXPECT_EQ(kSnifferFilterTable[18].word, (2u << 24) | 8u);
  EXPECT_STREQ(kSnifferFilterTable[18].fileName, "imCGM2.flt");
}

TEST_F(FilterImport, EachFailureOfTheRoadShowsItsAlert) {
  const fs::path cgm = WriteFile("a.cgm", SampleCgm());
  const fs::path text = WriteFile("a.cgm.txt", std::string("nothing to see here\n"));
  struct Case {
    const char* name;
    std::function<void()> arrange;
    fs::path file;
    std::int16_t status;
    std::string alert;
  };
  const Case cases[] = {
      {"no filter folder", [&] { SetFilterFolderOverride(folder_ / "none"); }, cgm, 1,
       ListText(167, 5)},
      {"no engine", [&] { SetFilterFolderOverride(FolderWith({})); }, cgm, 2, ListText(167, 6)},
      {"no type detection", [&] { SetFilterFolderOverride(FolderWith({"ISGDI32.DLL"})); }, cgm, 3,
       ListText(167, 7)},
      {"no filter reads the file",
       [&] {
         SetFilterFolderOverride(FolderWith({"ISGDI32.DLL", "IMSTYPE.DLL"}));
       },
       text, 4, ListText(167, 8)},
      {"filter file missing",
       [&] {
         SetFilterFolderOverride(FolderWith({"ISGDI32.DLL", "IMSTYPE.DLL"}));
       },
       cgm, 5, ListText(167, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_ / "filters");
    c.arrange();
    alerts_.clear();
    EXPECT_EQ(RunGraphicsFilter(*doc_, c.file, true, 6), c.status);
    EXPECT_EQ(alerts_, std::vector<std::string>{c.alert});
    EXPECT_FALSE(c.alert.empty());
    EXPECT_TRUE(Elements().empty());
  }
  // A format without an export filter: status 4.
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  alerts_.clear();
  EXPECT_EQ(RunGraphicsFilter(*doc_, folder_ / "out.cgm", false, 15), 4);
  EXPECT_EQ(alerts_, std::vector<std::string>{ListText(167, 8)});
}

TEST_F(FilterImport, StatusAlertsCarryTheirNumbers) {
  struct Case {
    std::int16_t status;
    std::vector<std::string> alerts;
  };
  const Case cases[] = {
      {-108, {ListText(162, 103) + " -108"}},
      {-1, {ListText(167, 4) + " -1"}},
      {5355, {}},
      {0, {}},
      {300, {ListText(162, 107)}},
      {4567, {ListText(162, 107)}},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    ReportFilterStatus(c.status);
    EXPECT_EQ(alerts_, c.alerts) << c.status;
  }
}

TEST_F(FilterImport, ABinaryCgmBecomesItsElements) {
  alerts_.clear();
  ASSERT_EQ(RunGraphicsFilter(*doc_, WriteFile("sample.cgm", SampleCgm()), true, 6), 0);
  EXPECT_TRUE(alerts_.empty());
  // Polyline, polygon, circle, text, the figure's group, rectangle, picture.
  const auto commands = Commands();
  EXPECT_EQ(commands.size(), 7u);
  for (std::int16_t c : {kPolylineCommand, kCircleCommand, kOneLineTextCommand, kRectangleCommand,
                         kPictureCommand}) {
    EXPECT_EQ(std::count(commands.begin(), commands.end(), c), c == kPolylineCommand ? 2 : 1) << c;
  }
  EXPECT_EQ(LastFilterPaths().importFilter, (fs::path(ORB_FILTER_DIR) / "imCGM2.flt").string());
  EXPECT_EQ(LastFilterAppInfo().size, 36);
  // A picture without layers comes in as one group of what it drew, chosen.
  ASSERT_EQ(TopLevel().size(), 1u);
  EXPECT_TRUE(ToolOfElement(TopLevel()[0])->IsGroup());
  EXPECT_TRUE(ElementHeader(TopLevel()[0])->selected);
}

// The open dialog of File > Import answered with one file.
class ImportChosen : public fw::NoUserInteraction {
 public:
  explicit ImportChosen(fs::path p) : chosen(std::move(p)) {}
  bool ChooseFilesToOpen(fw::CommandNumber, std::vector<fs::path>* files) override {
    files->assign(1, chosen);
    return true;
  }
  fs::path chosen;
};

// File > Import of a CGM: the drawing's elements already there stay as they
// were and unchosen; the picture comes in as one chosen group, and one
// Edit > Undo takes it away again.
TEST_F(FilterImport, FileImportBringsAPictureInAsOneGroupThatUndoTakesAway) {
  {
    TTool* tool = doc_->toolHandler->FindToolById(kRectangleCommand);
    ASSERT_NE(tool, nullptr);
    Point2DRecord p[2] = {{0.2, 0.2, 0}, {0.3, 0.35, 0}};
    const tb::Handle h =
        BuildElementWithTool(*doc_->currentSpace, *tool, 2, p, false, false, false);
    ASSERT_TRUE(h);
    doc_->currentSpace->AddElement(h, true, false, false);
  }
  const tb::Handle before = TopLevel().at(0);
  ImportChosen dialog(WriteFile("sample.cgm", SampleCgm()));
  fw::UserInteraction* previous = fw::SetUserInteraction(&dialog);
  RegisterGraphicsFilterExchange();
  tb::ScopeExit restore([previous] {
    fw::SetUserInteraction(previous);
    RegisterExchangeReader(ExchangeRoute::kFilterEngine, {});
    RegisterExchangeWriter(ExchangeRoute::kFilterEngine, {});
  });
  alerts_.clear();
  doc_->RunMenuCommand(209);
  EXPECT_TRUE(alerts_.empty());
  const std::vector<tb::Handle> top = TopLevel();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0], before);
  EXPECT_FALSE(ElementHeader(before)->selected);
  ASSERT_TRUE(ToolOfElement(top[1])->IsGroup());
  EXPECT_TRUE(ElementHeader(top[1])->selected);
  EXPECT_EQ(GroupMemberCount(top[1]), 7);
  doc_->RunMenuCommand(fw::cUndo);
  ASSERT_EQ(TopLevel().size(), 1u);
  EXPECT_EQ(CommandOf(TopLevel()[0]), kRectangleCommand);
}

// A metric SCALING MODE's factor is a floating real of the declared
// precision: 32 bits under 32-bit reals, 64 bits under 64-bit reals. The
// same factor gives the same drawing either way, and half the factor half
// the size.
TEST_F(FilterImport, AMetricScaleFactorIsReadAtTheDeclaredRealPrecision) {
  using W = CgmWriter;
  auto factorBytes = [](double factor, bool wide) {
    std::vector<std::uint8_t> out;
    if (wide) {
      std::uint64_t bits;
      std::memcpy(&bits, &factor, 8);
      for (int i = 7; i >= 0; --i) out.push_back(std::uint8_t(bits >> (8 * i)));
    } else {
      const float f = float(factor);
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(bits >> (8 * i)));
    }
    return out;
  };
  auto widthOf = [&](double factor, bool wide) {
    W w;
    w.Element(0, 1, W::Str("scaled"))
        .Element(1, 1, W::Ints({1}))
        .Element(1, 5, wide ? W::Ints({0, 12, 52}) : W::Ints({0, 9, 23}))
        .Element(0, 3, W::Str("p1"))
        .Element(2, 1, Concat({W::Ints({1}), factorBytes(factor, wide)}))
        .Element(2, 6, W::Ints({0, 0, 1000, 1000}))
        .Element(0, 4)
        .Element(4, 11, W::Ints({0, 0, 1000, 500}))
        .Element(0, 5)
        .Element(0, 2);
    const std::size_t before = Elements().size();
    alerts_.clear();
    EXPECT_EQ(RunGraphicsFilter(*doc_, WriteFile("scaled.cgm", w.Bytes()), true, 6), 0);
    EXPECT_TRUE(alerts_.empty());
    const std::vector<tb::Handle> made = Elements();
    EXPECT_EQ(made.size(), before + 1);
    if (made.size() != before + 1) return 0.0;
    const ElementRecord& e = *ElementHeader(made.back());
    return std::max(e.maxH - e.minH, e.maxV - e.minV);
  };
  const double narrow = widthOf(0.5, false), wide = widthOf(0.5, true);
  ASSERT_GT(narrow, 0);
  EXPECT_NEAR(wide, narrow, narrow * 1e-6);
  EXPECT_NEAR(widthOf(0.25, true), narrow / 2, narrow * 1e-6);
  EXPECT_NEAR(widthOf(0.25, false), narrow / 2, narrow * 1e-6);
}

TEST_F(FilterImport, AnImportThatMakesNothingSaysSoAndACancelSaysNothing) {
  alerts_.clear();
  EXPECT_EQ(RunGraphicsFilter(*doc_, WriteFile("empty.cgm", SampleCgm(false)), true, 6), 0);
  EXPECT_EQ(alerts_, std::vector<std::string>{ListText(162, 105)});

  static std::uint32_t ticks = 0;
  const TickSource oldTicks = SetTickSource([] { return ticks += 100; });
  const KeyDownSource oldEscape = SetEscapeKeySource([] { return true; });
  alerts_.clear();
  const std::int16_t status = RunGraphicsFilter(*doc_, WriteFile("c.cgm", SampleCgm()), true, 6);
  SetTickSource(oldTicks);
  SetEscapeKeySource(oldEscape);
  NoteEventFetched();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_LT(Elements().size(), 7u);
}

TEST_F(FilterImport, AWindowsMetafileBecomesItsElements) {
  alerts_.clear();
  ASSERT_EQ(RunGraphicsFilter(*doc_, WriteFile("sample.wmf", SampleWmf()), true, 18), 0);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(Commands(),
            (std::vector<std::int16_t>{kOneLineTextCommand, kPolylineCommand, kPolylineCommand,
                                       kRectangleCommand, kEllipseCommand}));
}

TEST_F(FilterImport, AProgressDisplayThatCannotShowNeverStopsTheImport) {
  testing_core::ScopedRecordingHost scoped;
  scoped.host.hasStrip = false;
  alerts_.clear();
  EXPECT_EQ(RunGraphicsFilter(*doc_, WriteFile("sample.cgm", SampleCgm()), true, 6), 0);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(Elements().size(), 7u);
  EXPECT_GT(scoped.host.opens, 0);
}

TEST_F(FilterImport, HpglPenStrokesCirclesAndLabels) {
  const std::string plot =
      "IN;SP2;PU0,0;PD1000,0,1000,1000;PU;PA2000,2000;CI500;LBHello\x03;"
      "PR100,0;PD100,100;PU;EA2500,2500;SP0;";
  alerts_.clear();
  ASSERT_EQ(RunGraphicsFilter(*doc_, WriteFile("plot.hgl", plot), true, 9), 0);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(Commands(),
            (std::vector<std::int16_t>{kOneLineTextCommand, kPolylineCommand, kPolylineCommand,
                                       kRectangleCommand, kCircleCommand}));
}

TEST_F(FilterImport, RasterFilesBecomePictureElements) {
  // A PNG of 70 rows: two strips.
  const tb::Rect r{0, 0, 70, 5};
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  const fs::path png = folder_ / "image.png";
  ASSERT_EQ(tb::WritePixMapPNG(tb::GetGWorldPixMap(world), png.string()), 0);
  tb::DisposeGWorld(world);
  struct Case {
    fs::path file;
    std::int16_t code;
    std::size_t pictures;
  };
  const Case cases[] = {{WriteFile("image.bmp", SampleBmp()), 17, 1}, {png, 12, 2}};
  std::size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    alerts_.clear();
    ASSERT_EQ(RunGraphicsFilter(*doc_, c.file, true, c.code), 0);
    EXPECT_TRUE(alerts_.empty());
    total += c.pictures;
    EXPECT_EQ(Commands(), std::vector<std::int16_t>(total, kPictureCommand));
  }
  // A damaged raster imports nothing and says the file could not be read.
  alerts_.clear();
  std::vector<std::uint8_t> damaged = SampleBmp();
  damaged.resize(60);
  EXPECT_EQ(RunGraphicsFilter(*doc_, WriteFile("bad.bmp", damaged), true, 17), kFilterCouldNotRead);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("\"bad.bmp\""), std::string::npos);
  EXPECT_EQ(Commands(), std::vector<std::int16_t>(total, kPictureCommand));
}

// Each import saved as a native drawing and read back: the same elements
// in the same order, byte for byte apart from the selection flag and the
// handles of pictures (whose pictures compare by content).
TEST_F(FilterImport, ImportedDrawingsSavedAndReopenedAreUnchanged) {
  const fs::path fixtures = fs::path(ORB_TEST_FIXTURES) / "filters";
  struct Case {
    fs::path file;
    std::int16_t code;
  };
  const Case cases[] = {{WriteFile("s.cgm", SampleCgm()), 6}, {WriteFile("s.wmf", SampleWmf()), 18},
                        {fixtures / "graph.cgm", 6},          {fixtures / "graph.hgl", 9},
                        {fixtures / "pal8.bmp", 17},          {fixtures / "rgb24.png", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    doc_->Free();
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    alerts_.clear();
    ASSERT_EQ(RunGraphicsFilter(*doc_, c.file, true, c.code), 0);
    const fs::path drawing = folder_ / (c.file.stem().string() + ".OBX");
    doc_->GetFile()->Specify(drawing);
    doc_->SaveDrawingFile(kSaveCommand);
    ASSERT_TRUE(alerts_.empty()) << alerts_.front();
    auto* back = new TMainDocument();
    back->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    back->GetFile()->Specify(drawing);
    back->ReadFromFile(false);
    TLayerG& a = *doc_->currentSpace->list2D;
    TLayerG& b = *back->currentSpace->list2D;
    EXPECT_EQ(b.ElementCount(), a.ElementCount());
    for (std::int32_t i = 0; i < std::min(a.ElementCount(), b.ElementCount()); ++i) {
      SCOPED_TRACE(i);
      const tb::Handle x = a.ElementAt(i), y = b.ElementAt(i);
      ASSERT_EQ(CommandOf(y), CommandOf(x));
      ASSERT_EQ(tb::GetHandleSize(y), tb::GetHandleSize(x));
      std::vector<std::uint8_t> p(tb::Deref(x) + 4, tb::Deref(x) + tb::GetHandleSize(x));
      std::vector<std::uint8_t> q(tb::Deref(y) + 4, tb::Deref(y) + tb::GetHandleSize(y));
      p[offsetof(ElementRecord, selected) - 4] = q[offsetof(ElementRecord, selected) - 4] = 0;
      if (CommandOf(x) == kPictureCommand) {
        // The picture and raster handles differ; their contents must not.
        for (std::size_t at :
             {offsetof(PictureElement, picture), offsetof(PictureElement, raster)}) {
          std::memset(p.data() + at - 4, 0, 4);
          std::memset(q.data() + at - 4, 0, 4);
        }
        auto* tool = dynamic_cast<TPictureTool*>(ToolOfElement(x));
        tb::PicHandle px = GetPictureElementPicture(*tool, x),
                      py = GetPictureElementPicture(*tool, y);
        const auto bx = tb::Bytes(px), by = tb::Bytes(py);
        EXPECT_TRUE(std::equal(bx.begin(), bx.end(), by.begin(), by.end()));
        tb::KillPicture(px);
        tb::KillPicture(py);
      } else if (!ToolOfElement(x)->IsGroup() && !ToolOfElement(x)->IsContainer(x)) {
        // Groups (plain, memory groups and the link groups of figures) hold
        // their members' ids: their sizes compare above.
        EXPECT_EQ(p, q);
      }
    }
    back->Free();
  }
}

}  // namespace
}  // namespace filter_test

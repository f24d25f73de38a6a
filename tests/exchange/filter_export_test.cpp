// Exports through the graphics filters: the walker and the element writers
// through a recording engine (every call with its index and arguments),
// the real engine with the CGM module written and read back through the
// import filter, and the safe write that leaves an existing file alone
// when an export fails or is stopped.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "context/drawing_resources.h"
#include "context/output_state.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "exchange/filters/filter_engine_runs.h"
#include "exchange/filters/filter_export.h"
#include "filter_test_support.h"
#include "filters/cgi_calls.h"
#include "filters/module_text.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/framework/file.h"
#include "platform/images/image_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/sound.h"
#include "platform/text/script_text.h"
#include "platform/textedit/textedit.h"
#include "platform/win32/library_loading.h"
#include "tests/core/recording_progress_host.h"
#include "tools/tool_flags.h"
#include "tools2d/one_line_text.h"
#include "tools2d/picture_element.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/text_block_tool.h"

namespace filter_test {
namespace {

using Calls = std::vector<CgiCall>;
using ResetProc = void (*)(std::int32_t, int, std::int16_t);
using CallsProc = const Calls* (*)();
using HandlesProc = int (*)();

std::vector<int> Indices(const Calls& calls) {
  std::vector<int> out;
  for (const CgiCall& c : calls) out.push_back(c.index);
  return out;
}

std::vector<int> Only(const Calls& calls, std::initializer_list<int> wanted) {
  std::vector<int> out;
  for (const CgiCall& c : calls)
    if (std::find(wanted.begin(), wanted.end(), c.index) != wanted.end()) out.push_back(c.index);
  return out;
}

const CgiCall* First(const Calls& calls, int index) {
  for (const CgiCall& c : calls)
    if (c.index == index) return &c;
  return nullptr;
}

std::vector<const CgiCall*> All(const Calls& calls, int index) {
  std::vector<const CgiCall*> out;
  for (const CgiCall& c : calls)
    if (c.index == index) out.push_back(&c);
  return out;
}

// The dark pixels of a raster export's cell arrays, rows top first.
std::vector<std::vector<bool>> RasterInk(const Calls& calls) {
  std::vector<std::vector<bool>> ink;
  for (const CgiCall* c : All(calls, 107)) {
    const std::int64_t cols = c->ints[0], rows = c->ints[1];
    EXPECT_EQ(std::int64_t(c->bytes.size()), cols * rows * 3);
    if (std::int64_t(c->bytes.size()) != cols * rows * 3) break;
    for (std::int64_t y = 0; y < rows; ++y) {
      std::vector<bool> row(static_cast<std::size_t>(cols));
      for (std::int64_t x = 0; x < cols; ++x)
        row[std::size_t(x)] = c->bytes[std::size_t((y * cols + x) * 3)] < 128;
      ink.push_back(row);
    }
  }
  return ink;
}

class FilterExport : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    savedFront_ = gFrontDocument;
    gFrontDocument = doc_;
    doc_->displayState.documentMode = 1;
    // What the program sets up at start: the drawing's scratch buffer, the
    // trigonometry tables and the shared polygon buffers.
    if (!GlobalScratchBuffer().base) InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    // A filter folder whose engine records the calls.
    recording_ = folder_ / "recording";
    fs::create_directories(recording_);
    fs::create_symlink(ORB_TEST_RECORDING_ENGINE, recording_ / "ISGDI32.DLL");
    fs::create_symlink(ORB_TEST_FILTER, recording_ / "EMTST2.FLT");
    engine_ = w32::LoadLibraryA(ORB_TEST_RECORDING_ENGINE);
    ASSERT_NE(engine_, nullptr);
    reset_ = w32::GetProc<ResetProc>(engine_, "TestResetEngine");
    calls_ = w32::GetProc<CallsProc>(engine_, "TestEngineCalls");
    handles_ = w32::GetProc<HandlesProc>(engine_, "TestOpenHandles");
    ASSERT_TRUE(reset_ && calls_ && handles_);
    reset_(0, -1, 0);
  }
  void TearDown() override {
    if (engine_) w32::FreeLibrary(engine_);
    gFrontDocument = savedFront_;
    FilterTest::TearDown();
  }

  // One export with the given code through the recording engine; the calls
  // it made.
  Calls Run(std::int16_t code, std::int16_t* status = nullptr) {
    reset_(openAnswer_, errorAfter_, 77);
    FilterExportContext context;
    BeginFilterExport(context, code);
    if (status) *status = context.status;
    if (context.status == 0) {
      SetCurrentFilterExport(&context);
      FilterAppInfo app{};
      app.size = 36;
      ExportThroughFilterEngine(app, (recording_ / "EMTST2.FLT").string(),
                                (folder_ / "out.x").string(), FilterExportEntry, false, code);
      SetCurrentFilterExport(nullptr);
    }
    EndFilterExport(context);
    return *calls_();
  }

  TLayerG& List() { return *doc_->currentSpace->list2D; }

  void UseLayer(std::int16_t layer, const char* name) {
    if (!List().LayerIsDefined(layer)) {
      std::int16_t made = layer;
      ASSERT_TRUE(List().CreateLayer(&made, true));
    }
    List().LayerSetName(layer, tb::Str31(name));
    List().SetCurrentLayer(layer);
  }

  // An element built by the tool of `command` from (first, second) points.
  tb::Handle Add(std::int16_t command, std::vector<std::array<double, 2>> points,
                 std::int16_t fill = 0) {
    TTool* tool = doc_->toolHandler->FindToolById(command);
    EXPECT_NE(tool, nullptr);
    if (!tool) return {};
    std::vector<Point2DRecord> p;
    for (const auto& q : points) p.push_back(Point2DRecord{q[0], q[1], 0});
    const tb::Handle h = BuildElementWithTool(*doc_->currentSpace, *tool, std::int16_t(p.size()),
                                              p.data(), false, false, false);
    EXPECT_TRUE(h);
    if (!h) return {};
    ElementHeader(h)->fillPattern = fill;
    ElementHeader(h)->pen.startHead = 0;
    ElementHeader(h)->pen.endHead = 0;
    doc_->currentSpace->AddElement(h, false, false, false);
    return h;
  }

  fs::path recording_;
  w32::HMODULE engine_ = nullptr;
  ResetProc reset_ = nullptr;
  CallsProc calls_ = nullptr;
  HandlesProc handles_ = nullptr;
  fw::TDocument* savedFront_ = nullptr;
  std::int32_t openAnswer_ = 0;
  int errorAfter_ = -1;
};

TEST_F(FilterExport, AnEmptyDrawingIsAPictureWithAnEmptyExtentAndNoPrimitive) {
  const Calls calls = Run(6);
  const std::vector<int> expected = {315, 302, 304, 299, 65, 42,  5,   299, 29, 30,
                                     31,  32,  33,  34,  51, 62,  54,  56,  58, 309,
                                     53,  59,  6,   299, 7,  305, 306, 307};
  EXPECT_EQ(Indices(calls), expected);
  const CgiCall* extent = First(calls, 58);
  ASSERT_NE(extent, nullptr);
  EXPECT_EQ(extent->reals, (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(First(calls, 315)->texts.size(), 3u);
  EXPECT_EQ(First(calls, 302)->texts[0], (folder_ / "out.x").string());
  EXPECT_EQ(First(calls, 5)->texts[0], "PICTURE 1");
  EXPECT_EQ(First(calls, 31)->ints, (std::vector<std::int64_t>{0, 12, 52}));
  EXPECT_EQ(First(calls, 51)->reals, std::vector<double>{1.0});
  EXPECT_EQ(First(calls, 59)->ints, (std::vector<std::int64_t>{255, 255, 255}));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(handles_(), 0);
}

TEST_F(FilterExport, EngineFailuresStopTheSequenceAtTheNextQuery) {
  struct Case {
    const char* name;
    std::int32_t openAnswer;
    int errorAfter;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"output not opened", 5, -1, {315, 302, 306, 307}},
      {"error after beginning the metafile", 0, 304, {315, 302, 304, 299, 305, 306, 307}},
      {"error after beginning the picture",
       0,
       5,
       {315, 302, 304, 299, 65, 42, 5, 299, 7, 305, 306, 307}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openAnswer_ = c.openAnswer;
    errorAfter_ = c.errorAfter;
    EXPECT_EQ(Indices(Run(6)), c.expected);
    EXPECT_EQ(handles_(), 0);
  }
}

TEST_F(FilterExport, InA3DModeNothingIsWrittenAfterTheAlert) {
  Add(kPolylineCommand, {{0, 0}, {0.1, 0.1}});
  doc_->displayState.documentMode = 2;
  tb::ResetBeepCount();
  std::int16_t status = 0;
  const Calls calls = Run(6, &status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(tb::BeepCount(), 1);
  EXPECT_EQ(alerts_, std::vector<std::string>{"Only 2D Export!"});
}

TEST_F(FilterExport, LayersGiveOneBeginEndPairPerRunOfALayer) {
  UseLayer(1, "Walls");
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}});
  UseLayer(2, "Doors");
  Add(kPolylineCommand, {{0, 0}, {0.2, 0}});
  UseLayer(3, "Notes");
  Add(kPolylineCommand, {{0, 0}, {0.3, 0}});
  UseLayer(1, "Walls");
  Add(kPolylineCommand, {{0, 0}, {0.4, 0}});
  const Calls calls = Run(6);
  EXPECT_EQ(Only(calls, {255, 256, 96}),
            (std::vector<int>{255, 96, 96, 256, 255, 96, 256, 255, 96, 256}));
  std::vector<std::string> names;
  std::vector<std::int64_t> numbers;
  for (const CgiCall* c : All(calls, 255)) {
    numbers.push_back(c->ints[0]);
    names.push_back(c->texts[0]);
  }
  EXPECT_EQ(numbers, (std::vector<std::int64_t>{2, 3, 4}));
  EXPECT_EQ(names, (std::vector<std::string>{"Walls", "Doors", "Notes"}));
}

TEST_F(FilterExport, VisibleOnlyLeavesOutHiddenLayersAndHiddenElements) {
  UseLayer(1, "Shown");
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}});
  const tb::Handle hidden = Add(kPolylineCommand, {{0, 0}, {0.2, 0}});
  UseLayer(2, "Hidden");
  Add(kPolylineCommand, {{0, 0}, {0.3, 0}});
  List().LayerSetVisible(2, false);
  ElementHeader(hidden)->hidden = 1;
  struct Case {
    std::int16_t scope;
    std::size_t polylines;
  };
  for (const Case c : {Case{1, 3}, Case{3, 1}}) {
    doc_->exchangeSettings.saveScope = c.scope;
    const Calls calls = Run(6);
    EXPECT_EQ(All(calls, 96).size(), c.polylines) << c.scope;
  }
}

TEST_F(FilterExport, FilledOutlinesArePatternedOrSolidByFormat) {
  const tb::Handle filled = Add(kPolylineCommand, {{0, 0}, {0.1, 0}, {0.1, 0.1}}, 1);
  ElementHeader(filled)->fillColour = tb::RGBColor{0xFFFF, 0x8080, 0};
  const Calls calls = Run(6);
  // Begin figure, polyline, end figure; the colour x 1/257, truncated.
  EXPECT_EQ(Only(calls, {190, 96, 191}), (std::vector<int>{190, 96, 191}));
  EXPECT_EQ(First(calls, 168)->ints, std::vector<std::int64_t>{1});
  EXPECT_EQ(First(calls, 169)->ints, (std::vector<std::int64_t>{255, 128, 0}));

  // Two patterned elements of the same one-bit pattern: entries 1 and 2.
  ElementHeader(filled)->fillPattern = 5;
  Add(kPolylineCommand, {{0, 0}, {0.2, 0}, {0.2, 0.2}}, 5);
  const Calls cgm = Run(6);
  std::vector<std::int64_t> entries, indexes;
  for (const CgiCall* c : All(cgm, 178)) {
    entries.push_back(c->ints[0]);
    EXPECT_EQ(c->ints.size(), 4u);
    EXPECT_EQ(c->bytes.size(), 8u);
  }
  for (const CgiCall* c : All(cgm, 171)) indexes.push_back(c->ints[0]);
  EXPECT_EQ(entries, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(indexes, (std::vector<std::int64_t>{1, 2}));
  std::vector<std::int64_t> styles;
  for (const CgiCall* c : All(cgm, 168)) styles.push_back(c->ints[0]);
  EXPECT_EQ(styles, (std::vector<std::int64_t>{2, 2}));

  // PostScript: no patterns. The two elements are drawn alike, so the
  // hollow interior goes out once and holds for both.
  for (std::int16_t code : {7, 16}) {
    styles.clear();
    const Calls postscript = Run(code);
    for (const CgiCall* c : All(postscript, 168)) styles.push_back(c->ints[0]);
    EXPECT_EQ(styles, (std::vector<std::int64_t>{4})) << code;
    EXPECT_TRUE(All(postscript, 178).empty()) << code;
    EXPECT_EQ(All(postscript, 96).size(), 2u) << code;
  }
}

// A pen or fill attribute goes out only when it differs from the one in
// force: elements drawn alike send theirs once. A text's colour or a
// pattern in between is an attribute call of another kind (some formats
// take a text's colour for the pen), so the element after it sends its
// pen and fill again.
TEST_F(FilterExport, PensAndFillsGoOutOnlyWhenTheyChange) {
  TAttributeTables* tables = DocumentAttributeTables(*doc_);
  ASSERT_NE(tables, nullptr);
  ASSERT_GE(tables->LineWeights().CountEntries(), 2);
  struct Drawn {
    char kind;  // 'p' a polyline, 't' a one-line text
    std::uint16_t red;
    std::int16_t weight;
    std::int16_t fill;  // 0 none, 1 solid, 5 a one-bit pattern
  };
  struct Case {
    const char* name;
    std::vector<Drawn> drawn;
    std::vector<int> expected;  // the pen, fill and primitive calls
  };
  const std::vector<int> all = {149, 174, 176, 175, 150, 168};
  auto seq = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Case cases[] = {
      {"alike", {{'p', 0, 1, 0}, {'p', 0, 1, 0}, {'p', 0, 1, 0}}, seq({all, {96, 96, 96}})},
      {"a new pen colour",
       {{'p', 0, 1, 0}, {'p', 0xFFFF, 1, 0}, {'p', 0xFFFF, 1, 0}, {'p', 0, 1, 0}},
       seq({all, {96, 175, 150, 96, 96, 175, 150, 96}})},
      {"a new weight", {{'p', 0, 1, 0}, {'p', 0, 2, 0}}, seq({all, {96, 149, 174, 96}})},
      {"a solid fill, then none",
       {{'p', 0, 1, 0}, {'p', 0, 1, 1}, {'p', 0, 1, 1}, {'p', 0, 1, 0}},
       seq({all, {96, 168, 169, 96, 96, 168, 96}})},
      {"a text between",
       {{'p', 0, 1, 0}, {'t', 0, 1, 0}, {'p', 0, 1, 0}},
       seq({all, {96, 160, 100}, all, {96}})},
      {"a pattern between",
       {{'p', 0, 1, 0}, {'p', 0, 1, 5}, {'p', 0, 1, 0}},
       seq({all, {96, 168, 178, 169, 96}, all, {96}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List().ObjectListDisposeAll();
    double y = 0;
    for (const Drawn& d : c.drawn) {
      y += 0.01;
      tb::Handle h;
      if (d.kind == 't') {
        h = Add(kOneLineTextCommand, {{y, 0}, {y, 0.1}});
        ASSERT_TRUE(h);
        auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(h));
        ASSERT_NE(tool, nullptr);
        SetOneLineTextString(*tool, h, tb::Str255("Note"));
      } else {
        h = Add(kPolylineCommand, {{y, 0}, {y, 0.1}, {y + 0.005, 0.1}}, d.fill);
        ASSERT_TRUE(h);
        ElementHeader(h)->pen.lineWeight = d.weight;
      }
      ElementHeader(h)->penColour = tb::RGBColor{d.red, 0, 0};
      ElementHeader(h)->fillColour = tb::RGBColor{0, 0x8080, 0};
    }
    const Calls calls = Run(6);
    EXPECT_EQ(Only(calls, {149, 150, 160, 168, 169, 174, 175, 176, 178, 96, 100}), c.expected);
  }
}

TEST_F(FilterExport, AMultiFigurePolylineIsOnePolygonSet) {
  const tb::Handle h =
      Add(kPolylineCommand,
          {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}, {0.2, 0.3}});
  auto* tool = dynamic_cast<TMyPolyLine*>(ToolOfElement(h));
  ASSERT_NE(tool, nullptr);
  // The table: its count, then first and last vertex of each figure.
  tb::Handle table = tb::NewHandleClear(10);
  const std::int16_t words[5] = {2, 1, 3, 4, 7};
  std::memcpy(tb::Deref(table), words, sizeof words);
  tb::Handle element = h;
  tool->SetFigureTable(&element, 2, table);
  tb::DisposeHandle(table);
  ASSERT_EQ(PolylineFigureCount(element), 2);
  const Calls calls = Run(6);
  const CgiCall* set = First(calls, 106);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->ints, (std::vector<std::int64_t>{7, 1, 1, 3, 1, 1, 1, 3}));
  // Coordinates exchanged and in millimetres: the second vertex (0.1, 0).
  EXPECT_DOUBLE_EQ(set->reals[2], 0.0);
  EXPECT_DOUBLE_EQ(set->reals[3], 100.0 / doc_->layout->drawingScale);
  EXPECT_EQ(First(calls, 96), nullptr);
}

TEST_F(FilterExport, LineHeadsFollowTheirStyleAndSkipClosedPolylines) {
  TAttributeTables* tables = DocumentAttributeTables(*doc_);
  ASSERT_NE(tables, nullptr);
  struct Case {
    std::int16_t style;
    int primitive;
    std::size_t points;  // of the head's polyline
  };
  const Case cases[] = {{1, 96, 4},  {2, 96, 4}, {7, 96, 3}, {3, 110, 0},
                        {4, 110, 0}, {5, 96, 5}, {6, 96, 5}, {8, 96, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    LineHeadEntry entry;
    entry.kind = c.style;
    entry.width = 0.002f;
    entry.length = 0.004f;
    const std::int16_t index = tables->FindOrAddAttributeEntry(kLineHeadsTable, &entry, true);
    ASSERT_GT(index, 0);
    List().ObjectListDisposeAll();
    const tb::Handle open = Add(kPolylineCommand, {{0, 0}, {0.1, 0}, {0.1, 0.1}});
    ElementHeader(open)->pen.endHead = index;
    const Calls calls = Run(6);
    const auto lines = All(calls, 96);
    if (c.primitive == 110) {
      EXPECT_EQ(lines.size(), 1u);
      EXPECT_EQ(All(calls, 110).size(), 1u);
    } else {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1]->ints[0], std::int64_t(c.points));
    }
  }
}

TEST_F(FilterExport, ClosedOrHeadlessPolylinesGetNoHeads) {
  const tb::Handle closed = Add(kPolylineCommand, {{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0}});
  ElementHeader(closed)->pen.startHead = 1;
  ElementHeader(closed)->pen.endHead = 1;
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}});
  const Calls calls = Run(6);
  EXPECT_EQ(All(calls, 96).size(), 2u);
  EXPECT_EQ(All(calls, 110).size(), 0u);
}

TEST_F(FilterExport, AOneLineTextIsOneRunOnItsBaseline) {
  const tb::Handle text = Add(kOneLineTextCommand, {{0.1, 0.2}, {0.1, 0.3}});
  ASSERT_TRUE(text);
  auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
  ASSERT_NE(tool, nullptr);
  SetOneLineTextString(*tool, text, tb::Str255("Hello"));
  ElementHeader(text)->penColour = tb::RGBColor{0, 0, 0xFFFF};
  const Calls calls = Run(6);
  EXPECT_EQ(Only(calls, {208, 157, 160, 161, 162, 100}),
            (std::vector<int>{208, 157, 160, 161, 162, 100}));
  const CgiCall* run = First(calls, 100);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->texts, std::vector<std::string>{"Hello"});
  EXPECT_EQ(run->ints, std::vector<std::int64_t>{1});
  // Start point exchanged, in paper millimetres.
  const double scale = doc_->layout->drawingScale;
  EXPECT_NEAR(run->reals[0], 200.0 / scale, 1e-9);
  EXPECT_NEAR(run->reals[1], 100.0 / scale, 1e-9);
  // Base along the baseline (the second coordinate grows), length 16.
  const CgiCall* orientation = First(calls, 162);
  EXPECT_NEAR(orientation->reals[2], 16.0, 1e-9);
  EXPECT_NEAR(orientation->reals[3], 0.0, 1e-9);
  EXPECT_EQ(First(calls, 160)->ints, (std::vector<std::int64_t>{0, 0, 255}));
  EXPECT_LE(First(calls, 208)->texts[0].size(), 64u);
}

TEST_F(FilterExport, APictureIsOneCellArrayOfRowsPaddedToFourPixels) {
  ASSERT_TRUE(AddPaintedPicture(tb::Rect{0, 0, 10, 33}, tb::RGBColor{0, 0, 0}));
  const Calls calls = Run(6);
  const CgiCall* cells = First(calls, 107);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->ints, (std::vector<std::int64_t>{36, 10, -24, 0}));
  ASSERT_EQ(cells->bytes.size(), 36u * 10u * 3u);
  // The painted picture is black where it was drawn.
  EXPECT_EQ(cells->bytes[0], 0);
  EXPECT_EQ(cells->reals.size(), 6u);
}

TEST_F(FilterExport, ARasterExportIsTheDrawingAt72DotsAnInchOfPaper) {
  // 100 by 50 mm of paper: 283.46 by 141.73 pixels, 284 by 143 up to and
  // with the pixels the far edges are rounded to (the width not padded).
  const double s = doc_->layout->drawingScale;
  Add(kPolylineCommand, {{0, 0}, {0.05 * s, 0.1 * s}});
  const Calls calls = Run(8);
  std::int64_t rows = 0, cols = 0;
  for (const CgiCall* c : All(calls, 107)) {
    cols = std::max(cols, c->ints[0]);
    rows += c->ints[1];
  }
  EXPECT_EQ(cols, 284);
  EXPECT_NEAR(double(rows), 143, 3.0);
  EXPECT_EQ(First(calls, 96), nullptr);  // pixels only
}

// Lines on all four edges of the extent are in the raster: an outline along
// the drawing's edges inks the first and the last row and column. The far
// edges lie at 141.7 and 283.46 pixels, drawn on row 142 and column 283:
// the raster holds up to and with them, 143 rows and 284 columns.
TEST_F(FilterExport, ARasterExportKeepsTheLinesOnTheExtentsEdges) {
  const double s = doc_->layout->drawingScale;
  Add(kPolylineCommand, {{0, 0}, {0, 0.1 * s}, {0.05 * s, 0.1 * s}, {0.05 * s, 0}, {0, 0}});
  const Calls calls = Run(8);
  const std::vector<std::vector<bool>> ink = RasterInk(calls);
  ASSERT_GT(ink.size(), 100u);
  const std::int64_t width = std::int64_t(ink[0].size());
  auto rowInk = [&](std::size_t y) { return std::count(ink[y].begin(), ink[y].end(), true); };
  auto columnInk = [&](std::size_t x) {
    return std::count_if(ink.begin(), ink.end(), [x](const auto& r) { return r[x]; });
  };
  // 284 pixels of line across, 143 down.
  EXPECT_EQ(width, 284);
  EXPECT_GT(rowInk(0), 250);
  EXPECT_GT(columnInk(0), std::ptrdiff_t(ink.size()) - 4);
  EXPECT_GT(rowInk(ink.size() - 1), 250);
  EXPECT_GT(columnInk(std::size_t(width) - 1), std::ptrdiff_t(ink.size()) - 4);
  // Between the edges, only the near edges' lines.
  EXPECT_LT(rowInk(ink.size() / 2), 3);
  EXPECT_LT(columnInk(std::size_t(width) / 2), 3);
}

// A raster export is drawn as on paper, whatever the screen shows: black
// lines shown white on a black screen (the contrast switch on) stay black.
TEST_F(FilterExport, ARasterExportDrawsAsOnPaperWhateverTheScreensBackground) {
  struct Case {
    const char* name;
    tb::RGBColor screen;
  };
  const Case cases[] = {{"white screen", {0xFFFF, 0xFFFF, 0xFFFF}}, {"black screen", {0, 0, 0}}};
  const double s = doc_->layout->drawingScale;
  Add(kPolylineCommand, {{0, 0}, {0, 0.1 * s}, {0.05 * s, 0.1 * s}, {0.05 * s, 0}, {0, 0}});
  Add(kPolylineCommand, {{0.01 * s, 0.01 * s}, {0.04 * s, 0.09 * s}});
  const tb::RGBColor screen = DrawingBackgroundColour();
  // The contrast switch on: on the screen a colour equal to the background
  // is drawn in one that shows on it.
  const LayOutPreferencesProc previous = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.useWindowColours = true;
    return p;
  });
  std::vector<std::vector<bool>> paper;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDrawingBackgroundColour(c.screen);
    const std::vector<std::vector<bool>> ink = RasterInk(Run(8));
    SetDrawingBackgroundColour(screen);
    ASSERT_GT(ink.size(), 100u);
    std::size_t dark = 0;
    for (const auto& row : ink) dark += std::size_t(std::count(row.begin(), row.end(), true));
    // The outline's near edges and the diagonal: some 650 pixels of black
    // line (the far edges lie just past the truncated raster).
    EXPECT_GT(dark, 550u);
    EXPECT_LT(dark, 2000u);
    if (paper.empty())
      paper = ink;
    else
      EXPECT_TRUE(ink == paper);
  }
  SetLayOutPreferencesProc(previous);
}

TEST(FilterExportRaster, BandCountsFollowTheReserve) {
  struct Case {
    std::int32_t width, height;
    std::int64_t reserve;
    std::int32_t bands;
  };
  const Case cases[] = {{100, 100, 65536, 0},           // a reserve of 64 KB renders nothing
                        {100, 100, 0, 0},               //
                        {100, 100, 1 << 20, 1},         // 132 x 132 x 4 bytes fit in one band
                        {2000, 2000, 4 << 20, 4},       // 2032 x 2032 x 4 / 4 MB + 1
                        {100000, 1, 65537, 0},          // bands below five rows
                        {30000, 20000, 64 << 20, 36}};  //
  for (const Case& c : cases) {
    EXPECT_EQ(RasterBandCount(c.width, c.height, c.reserve), c.bands)
        << c.width << " x " << c.height << " reserve " << c.reserve;
  }
}

// The picture's extent is in the primitives' own coordinates (the two
// coordinates of the element record exchanged): readers that crop to it
// show the whole drawing.
TEST_F(FilterExport, TheExtentFramesEveryPrimitive) {
  Add(kPolylineCommand, {{0.1, 0.2}, {0.15, 0.6}});
  for (std::int16_t code : {6, 18}) {
    SCOPED_TRACE(code);
    const Calls calls = Run(code);
    const CgiCall* extent = First(calls, 58);
    const CgiCall* second = First(calls, 309);
    const CgiCall* line = First(calls, 96);
    ASSERT_TRUE(extent && second && line);
    EXPECT_EQ(second->reals, extent->reals);
    ASSERT_EQ(line->reals.size(), 4u);
    const double x0 = std::min(extent->reals[0], extent->reals[2]);
    const double x1 = std::max(extent->reals[0], extent->reals[2]);
    const double y0 = std::min(extent->reals[1], extent->reals[3]);
    const double y1 = std::max(extent->reals[1], extent->reals[3]);
    for (std::size_t k = 0; k < 4; k += 2) {
      EXPECT_GE(line->reals[k], x0 - 1e-9);
      EXPECT_LE(line->reals[k], x1 + 1e-9);
      EXPECT_GE(line->reals[k + 1], y0 - 1e-9);
      EXPECT_LE(line->reals[k + 1], y1 + 1e-9);
    }
    // Wider than tall, as the line is.
    EXPECT_GT(x1 - x0, y1 - y0);
  }
}

TEST_F(FilterExport, FontNamesGoOutCutAt64Characters) {
  // Family names from a font-number table of this test's own.
  const fs::path config = folder_ / "config";
  fs::create_directories(config / "orbidraft");
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const std::string names[] = {letters.substr(0, 63), letters.substr(0, 64), letters + "X",
                               letters + "XYZWV"};
  {
    std::ofstream table(config / "orbidraft" / "font-numbers");
    for (std::size_t k = 0; k < std::size(names); ++k) table << 1024 + k << ' ' << names[k] << '\n';
  }
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  tb::ReloadFontNumberTable();
  const tb::Handle text = Add(kOneLineTextCommand, {{0.1, 0.2}, {0.1, 0.3}});
  ASSERT_TRUE(text);
  auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
  ASSERT_NE(tool, nullptr);
  SetOneLineTextString(*tool, text, tb::Str255("Hello"));
  for (std::size_t k = 0; k < std::size(names); ++k) {
    SCOPED_TRACE(names[k].size());
    TextRecord(text)->font = std::int16_t(1024 + k);
    const Calls calls = Run(6);
    const CgiCall* font = First(calls, 208);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->texts.size(), 1u);
    EXPECT_EQ(font->texts[0], names[k].substr(0, 64));
    EXPECT_NE(First(calls, 100), nullptr);  // the run still goes out
  }
  if (saved) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  tb::ReloadFontNumberTable();
}

TEST_F(FilterExport, ABlockTextGoesOutRunByRunWithEachRunsStyle) {
  auto* tool = dynamic_cast<TTextTool*>(doc_->toolHandler->ToolOfKind(27));
  ASSERT_NE(tool, nullptr);
  const tb::Handle points = tb::NewHandleClear(std::int32_t(sizeof(ToolPoint) * 3));
  // A block 200 mm of paper wide: the text stays on one line.
  const double s = doc_->layout->drawingScale;
  tb::DerefAs<ToolPoint>(points)[0] = ToolPoint{0.1, 0.1};
  tb::DerefAs<ToolPoint>(points)[1] = ToolPoint{0.1, 0.1 + 0.2 * s};
  tb::Handle block;
  gNonInteractiveBuild = 1;
  {
    ToolPointsLoan loan(*tool, 2, points);
    block = tool->BuildResult();
  }
  gNonInteractiveBuild = 0;
  tb::DisposeHandle(points);
  ASSERT_TRUE(block);
  const tb::TEHandle te = AttachNewTextRecord(*tool, block);
  ASSERT_TRUE(te);
  const std::string text = "Red and blue";
  tb::TESetText(text.data(), std::int32_t(text.size()), te);
  struct StyleRun {
    std::int16_t start, end;
    std::int16_t font, size;
    tb::RGBColor colour;
  };
  const StyleRun runs[] = {{0, 4, tb::times, 12, {0xFFFF, 0, 0}},
                           {4, 12, tb::courier, 18, {0, 0, 0xFFFF}}};
  for (const StyleRun& r : runs) {
    tb::TESetSelect(r.start, r.end, te);
    tb::TextStyle style;
    style.tsFont = r.font;
    style.tsSize = r.size;
    style.tsFace = 0;
    style.tsColor = r.colour;
    tb::TESetStyle(tb::doAll | tb::doReplaceFace, &style, false, te);
  }
  tb::TESetSelect(0, 0, te);
  tool->ComputeElementBounds(block);
  doc_->currentSpace->AddElement(block, false, false, false);

  const Calls calls = Run(6);
  const std::vector<const CgiCall*> texts = All(calls, 100);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->texts, std::vector<std::string>{"Red "});
  EXPECT_EQ(texts[1]->texts, std::vector<std::string>{"and blue"});
  // Each run with its own font, colour and height, set before it.
  const std::vector<const CgiCall*> fonts = All(calls, 208);
  const std::vector<const CgiCall*> colours = All(calls, 160);
  const std::vector<const CgiCall*> heights = All(calls, 161);
  ASSERT_EQ(fonts.size(), 2u);
  ASSERT_EQ(colours.size(), 2u);
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_EQ(fonts[0]->texts[0], tb::FontNameOf(tb::times).substr(0, 64));
  EXPECT_EQ(fonts[1]->texts[0], tb::FontNameOf(tb::courier).substr(0, 64));
  EXPECT_EQ(colours[0]->ints, (std::vector<std::int64_t>{255, 0, 0}));
  EXPECT_EQ(colours[1]->ints, (std::vector<std::int64_t>{0, 0, 255}));
  EXPECT_NEAR(heights[1]->reals[0] / heights[0]->reals[0], 18.0 / 12.0, 1e-9);
  // The second run starts after the first along the same baseline: same
  // height on the page, further along it.
  EXPECT_NEAR(texts[1]->reals[1], texts[0]->reals[1], 1e-9);
  EXPECT_GT(texts[1]->reals[0], texts[0]->reals[0]);
  // The calls come in run order: attributes of a run, then the run.
  std::vector<int> order;
  for (const CgiCall& c : calls)
    if (c.index == 208 || c.index == 100) order.push_back(c.index);
  EXPECT_EQ(order, (std::vector<int>{208, 100, 208, 100}));
}

TEST_F(FilterExport, AGifOfMoreThan558Point8MillimetresSquareIsReducedInScale) {
  // Square drawings of `side` millimetres of paper exported as GIF: the
  // extent of the picture and the pixels rendered.
  struct Case {
    double side;    // mm of paper
    double extent;  // mm in the picture's extent
    double pixels;  // columns rendered, 1/72 inch each
  };
  const double limit = 312258.66936121;
  const Case cases[] = {
      {500, 500, 500 / 25.40005 * 72},
      {1000, 1000 * limit / 1e6, 1000 * limit / 1e6 / 25.40005 * 72},
  };
  const double s = doc_->layout->drawingScale;
  const double zoom = doc_->layout->viewScale;
  const tb::Handle line = Add(kPolylineCommand, {{0, 0}, {0.1, 0.1}});
  ASSERT_TRUE(line);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    *ElementVertex(line, 2) = Point2DRecord{c.side / 1000 * s, c.side / 1000 * s, 0};
    ToolOfElement(line)->ComputeElementBounds(line);
    const Calls calls = Run(8);
    const CgiCall* extent = First(calls, 58);
    ASSERT_NE(extent, nullptr);
    EXPECT_NEAR(std::fabs(extent->reals[2] - extent->reals[0]), c.extent, 1e-6);
    EXPECT_NEAR(std::fabs(extent->reals[3] - extent->reals[1]), c.extent, 1e-6);
    std::int64_t cols = 0, rows = 0;
    for (const CgiCall* cells : All(calls, 107)) {
      cols = std::max(cols, cells->ints[0]);
      rows += cells->ints[1];
    }
    EXPECT_NEAR(double(cols), c.pixels, 4.0);
    EXPECT_NEAR(double(rows), c.pixels, 4.0);
    // The screen zoom is back afterwards.
    EXPECT_EQ(doc_->layout->viewScale, zoom);
  }
}

TEST_F(FilterExport, ARasterExportRendersAtMost30000PixelsASide) {
  struct Case {
    double top, left, bottom, right;  // the extent on the screen, pixels
    std::int32_t width, height;
  };
  // The sides from the top-left pixel up to and with the pixel the far
  // edge is rounded to (a line along the right or bottom edge is inside), cut to
  // 30000; a side a rounding error off a whole pixel is that pixel.
  const Case cases[] = {{0, 0, 20000, 40000, 30000, 20001},
                        {0, 0, 40000, 20000, 20001, 30000},
                        {0, 0, 29998, 29998, 29999, 29999},
                        {0, 0, 29999, 29999, 30000, 30000},
                        {20000, 40000, 0, 0, 30000, 20001},
                        {0, 0, 480, 640, 641, 481},
                        {-1e-9, 0, 480.0000001, 640, 641, 481},
                        {0, 0, 567.7, 1234.9, 1236, 569},
                        {0, 0, 567.2, 1234.4, 1235, 568},
                        {0, 0, 141.7, 283.5, 285, 143},
                        {0, 0, 120, 35000, 30000, 121},
                        {-1e-9, 1e-9, 20000 + 1e-9, 40000 - 1e-9, 30000, 20001},
                        {17 + 1e-7, 3 - 1e-7, 497 - 1e-7, 643 + 1e-7, 641, 481},
                        {0.5, 0.25, 10.5, 10.25, 11, 12},
                        {0.6, 0.75, 10.4, 10.25, 11, 11},
                        {5, 5, 5, 5, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.top << ", " << c.left << " to " << c.bottom << ", " << c.right);
    double top = 0, left = 0;
    std::int32_t width = 0, height = 0;
    RasterPixelArea(RealRect{c.top, c.left, c.bottom, c.right}, &top, &left, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  // Through the drawing's layout: an extent of 40000 x 20000 pixels of
  // paper (1/72 inch each) renders 30000 columns and 20000 rows.
  FilterExportContext context;
  BeginFilterExport(context, 8);
  ASSERT_EQ(context.status, 0);
  const double pixel = 0.02540005 / 72 * doc_->layout->drawingScale;
  context.worldExtent[0] = 0;
  context.worldExtent[1] = 0;
  context.worldExtent[2] = 20000 * pixel;
  context.worldExtent[3] = 40000 * pixel;
  double top = 0, left = 0;
  std::int32_t width = 0, height = 0;
  RasterExportArea(context, &top, &left, &width, &height);
  EndFilterExport(context);
  EXPECT_EQ(width, 30000);
  EXPECT_NEAR(height, 20001, 1);
}

// ---- The real engine and the CGM module ----

// One element of a binary CGM: its class, id and parameters.
struct CgmElement {
  int cls;
  int id;
  std::string params;
};

// The elements of a binary CGM in file order (a long element's parts
// joined); stops at a header or part that runs past the end.
std::vector<CgmElement> CgmElements(const std::string& bytes) {
  std::vector<CgmElement> out;
  auto word = [&](std::size_t at) {
    return unsigned(std::uint8_t(bytes[at]) << 8 | std::uint8_t(bytes[at + 1]));
  };
  for (std::size_t at = 0; at + 2 <= bytes.size();) {
    const unsigned head = word(at);
    at += 2;
    CgmElement e{int(head >> 12), int((head >> 5) & 0x7F), {}};
    std::size_t length = head & 0x1F;
    bool more = false;
    do {
      if (length == 31 || more) {
        if (at + 2 > bytes.size()) return out;
        more = (word(at) & 0x8000) != 0;
        length = word(at) & 0x7FFF;
        at += 2;
      }
      if (at + length > bytes.size()) return out;
      e.params += bytes.substr(at, length);
      at += length + (length & 1);
    } while (more);
    out.push_back(std::move(e));
  }
  return out;
}

class FilterExportFiles : public FilterExport {
 protected:
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<fs::path> Leftovers() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename().string().rfind(".orbidraft-export-", 0) == 0) out.push_back(e.path());
    return out;
  }
};

TEST_F(FilterExportFiles, CgmAndWmfWrittenAndImportedAgainGiveTheSameElements) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}, {0.1, 0.05}});
  Add(kRectangleCommand, {{0.2, 0.2}, {0.3, 0.35}});
  Add(kPolylineCommand, {{0.4, 0.4}, {0.5, 0.4}, {0.5, 0.5}}, 1);
  const std::vector<tb::Handle> before = Elements();
  struct Case {
    const char* file;
    std::int16_t code;
    double tolerance;  // world units: the format's precision at the drawing scale
  };
  const Case cases[] = {{"drawing.cgm", 6, 1e-9}, {"drawing.wmf", 18, 1e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = folder_ / c.file;
    alerts_.clear();
    ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, c.code), 0);
    EXPECT_TRUE(alerts_.empty());
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(Leftovers().empty());
    if (const char* keep = std::getenv("ORB_FILTER_EXPORT_OUT")) {
      fs::copy_file(out, fs::path(keep) / c.file, fs::copy_options::overwrite_existing);
    }
    if (c.code == 6) {
      // BEGIN METAFILE first, END METAFILE last.
      const std::string bytes = Read(out);
      ASSERT_GE(bytes.size(), 4u);
      EXPECT_EQ(std::uint8_t(bytes[0]) >> 4, 0);
      EXPECT_EQ(std::uint8_t(bytes[bytes.size() - 2]), 0x00);
      EXPECT_EQ(std::uint8_t(bytes[bytes.size() - 1]), 0x40);
      // Reals are declared 64-bit floating (REAL PRECISION 0, 12, 52), so
      // SCALING MODE holds its mode and a 64-bit factor: 2 + 8 bytes.
      std::map<int, std::string> params;  // class x 128 + id -> the first one's parameters
      const std::vector<CgmElement> elements = CgmElements(bytes);
      ASSERT_FALSE(elements.empty());
      EXPECT_EQ(elements.back().cls * 128 + elements.back().id, 0 * 128 + 2) << "END METAFILE";
      for (const CgmElement& e : elements) params.emplace(e.cls * 128 + e.id, e.params);
      ASSERT_TRUE(params.count(1 * 128 + 5));
      EXPECT_EQ(params[1 * 128 + 5], std::string("\0\0\0\x0C\0\x34", 6));
      ASSERT_TRUE(params.count(2 * 128 + 1));
      const std::string scaling = params[2 * 128 + 1];
      ASSERT_EQ(scaling.size(), 10u);
      std::uint64_t bits = 0;
      for (int i = 2; i < 10; ++i) bits = bits << 8 | std::uint8_t(scaling[std::size_t(i)]);
      double factor = 0;
      std::memcpy(&factor, &bits, 8);
      EXPECT_GT(factor, 0);
      EXPECT_TRUE(std::isfinite(factor));
    }
    TMainDocument* again = new TMainDocument();
    again->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TMainDocument* saved = doc_;
    doc_ = again;
    gFrontDocument = again;
    ASSERT_EQ(RunGraphicsFilter(*again, out, true, c.code), 0);
    const std::vector<tb::Handle> after = Elements();
    EXPECT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < std::min(before.size(), after.size()); ++k) {
      // The same vertices; a rectangle may be held by its other diagonal:
      // its bounds then.
      auto a = Vertices(before[k]);
      auto b = Vertices(after[k]);
      if (CommandOf(before[k]) == kRectangleCommand) {
        const ElementRecord& x = *ElementHeader(before[k]);
        const ElementRecord& y = *ElementHeader(after[k]);
        a = {{x.minV, x.minH}, {x.maxV, x.maxH}};
        b = {{y.minV, y.minH}, {y.maxV, y.maxH}};
      }
      // A filled outline may come back closed by a repeat of its first
      // vertex (a WMF polygon): the same shape.
      if (b.size() == a.size() + 1 && std::fabs(b.back()[0] - b.front()[0]) < c.tolerance &&
          std::fabs(b.back()[1] - b.front()[1]) < c.tolerance) {
        b.pop_back();
      }
      ASSERT_EQ(a.size(), b.size()) << k;
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i][0], b[i][0], c.tolerance) << k << "/" << i;
        EXPECT_NEAR(a[i][1], b[i][1], c.tolerance) << k << "/" << i;
      }
    }
    doc_ = saved;
    gFrontDocument = saved;
    again->Free();
  }
}

// The text ghostscript finds on a PostScript page (its txtwrite device),
// in the format `options` choose.
std::string TextOfPage(const fs::path& eps, const std::string& options) {
  const std::string command = "gs -q -dBATCH -dNOPAUSE -sDEVICE=txtwrite " + options +
                              " -sOutputFile=- '" + eps.string() + "' 2>/dev/null";
  std::string shown;
  if (FILE* in = popen(command.c_str(), "r")) {
    char b[4096];
    for (std::size_t n; (n = fread(b, 1, sizeof b, in)) > 0;) shown.append(b, n);
    pclose(in);
  }
  return shown;
}

// A text goes out as the characters it shows, whatever its font's script:
// the engine gets UTF-8, each module writes its format's character set
// (a metafile in the code page and character set that hold the text;
// CGM and HP-GL in Latin-1; PostScript draws right-to-left text in the order
// it shows), and an import puts the characters back in the script that
// holds them, the font taking its number there.
TEST_F(FilterExportFiles, TextsGoOutAsTheCharactersTheyShowInEveryFormat) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  struct Text {
    std::string utf8;
    int script;
    std::string latin1;  // as CGM and HP-GL keep it, in UTF-8
  };
  const Text texts[] = {{"Caf\xC3\xA9 \xC2\xB1", tb::kRomanScript, "Caf\xC3\xA9 \xC2\xB1"},
                        {"\xCE\xB1\xCE\xB2\xCE\xB3", tb::kGreekScript, "???"},
                        {"\xD0\x96\xD0\xB8\xD0\xBB", tb::kCyrillicScript, "???"},
                        {"\xE6\x97\xA5\xE6\x9C\xAC", tb::kJapaneseScript, "??"},
                        // Hebrew and Arabic, kept in reading order, and Thai.
                        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", tb::kHebrewScript, "????"},
                        {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", tb::kArabicScript, "????"},
                        {"\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1", tb::kThaiScript, "???"}};
  double y = 0.1;
  for (const Text& t : texts) {
    const tb::Handle h = Add(kOneLineTextCommand, {{y, 0.1}, {y, 0.2}});
    ASSERT_TRUE(h);
    y += 0.1;
    const std::int16_t font = tb::FontNumberInScript("DejaVu Sans", t.script);
    ASSERT_NE(font, 0);
    TextRecord(h)->font = font;
    auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(h));
    ASSERT_NE(tool, nullptr);
    SetOneLineTextString(*tool, h, tb::Str255(tb::Utf8ToScript(t.utf8, t.script)));
  }
  // What the modules get.
  const Calls calls = Run(6);
  std::vector<std::string> runs;
  for (const CgiCall* c : All(calls, 100)) runs.push_back(c->texts.at(0));
  ASSERT_EQ(runs.size(), std::size(texts));
  for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k], texts[k].utf8) << k;

  struct Case {
    const char* file;
    std::int16_t code;
    bool everyScript;  // else Latin-1 only
  };
  const Case cases[] = {{"t.wmf", 18, true}, {"t.cgm", 6, false}, {"t.hgl", 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = folder_ / c.file;
    alerts_.clear();
    ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, c.code), 0);
    EXPECT_TRUE(alerts_.empty());
    TMainDocument* again = new TMainDocument();
    again->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    TMainDocument* saved = doc_;
    doc_ = again;
    gFrontDocument = again;
    ASSERT_EQ(RunGraphicsFilter(*again, out, true, c.code), 0);
    std::vector<std::pair<std::string, int>> back;  // UTF-8 and script, in order
    for (tb::Handle h : Elements()) {
      if (CommandOf(h) != kOneLineTextCommand) continue;
      const TextElement& t = *TextRecord(h);
      const int script = tb::ScriptOfFont(t.font);
      back.emplace_back(
          tb::ScriptToUtf8(std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]),
                           script),
          script);
    }
    doc_ = saved;
    gFrontDocument = saved;
    again->Free();
    ASSERT_EQ(back.size(), std::size(texts));
    for (std::size_t k = 0; k < back.size(); ++k) {
      SCOPED_TRACE(texts[k].utf8);
      if (c.everyScript) {
        EXPECT_EQ(back[k].first, texts[k].utf8);
        EXPECT_EQ(back[k].second, texts[k].script);
      } else {
        EXPECT_EQ(back[k].first, texts[k].latin1);
        EXPECT_EQ(back[k].second, tb::kRomanScript);
      }
    }
  }
  // PostScript draws the texts' UTF-8 (a Mac Roman accent handed on as it
  // is would be a broken sequence there, drawn as a replacement character).
  alerts_.clear();
  const fs::path eps = folder_ / "t.eps";
  ASSERT_EQ(RunGraphicsFilter(*doc_, eps, false, 7), 0);
  EXPECT_TRUE(alerts_.empty());
  if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is missing";
  const std::string shown = TextOfPage(eps, "");
  EXPECT_NE(shown.find("Caf\xC3\xA9"), std::string::npos) << shown;
  // The Hebrew word is drawn right to left: its last letter comes first on
  // the page.
  EXPECT_NE(shown.find("\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9"), std::string::npos) << shown;
}

// The glyphs ghostscript finds on a PostScript page, line by line from the
// top, each with its font's name and the character it stands for; 0 for a
// glyph that stands for no character of its own (a conjunct, a half form,
// the missing-glyph box). Empty without ghostscript.
struct ShownGlyph {
  std::string font;
  char32_t c = 0;
};
std::vector<std::vector<ShownGlyph>> ShownLines(const fs::path& eps) {
  // Format 0: a span for each run of one font, a char for each glyph.
  const std::string xml = TextOfPage(eps, "-dTextFormat=0");
  auto attribute = [](const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=\"");
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + name.size() + 3;
    return line.substr(from, line.find('"', from) - from);
  };
  std::map<int, std::vector<ShownGlyph>> lines;  // by baseline, top first
  std::string font;
  std::istringstream in(xml);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("<span ", 0) == 0) font = attribute(line, "font");
    if (line.rfind("<char ", 0) != 0) continue;
    std::istringstream box(attribute(line, "bbox"));
    int x = 0, y = 0;
    box >> x >> y;
    const std::string c = attribute(line, "c");
    char32_t cp = 0;
    if (c.rfind("&#x", 0) == 0) {
      cp = char32_t(std::stoul(c.substr(3), nullptr, 16));
    } else if (c == "&amp;" || c == "&lt;" || c == "&gt;" || c == "&quot;") {
      cp = c == "&amp;" ? U'&' : c == "&lt;" ? U'<' : c == "&gt;" ? U'>' : U'"';
    } else {
      std::size_t i = 0;
      if (!c.empty()) cp = modtext::NextUtf8(c, i);
    }
    lines[y].push_back({font, cp < 0x20 ? 0 : cp});
  }
  std::vector<std::vector<ShownGlyph>> out;
  for (auto& [y, glyphs] : lines) out.push_back(std::move(glyphs));
  return out;
}

// PostScript draws a text as the screen shows it: shaped by HarfBuzz, in
// the order it shows, characters the family lacks in the font found for
// their language. Each case is one line of the page, its glyphs left to
// right.
TEST_F(FilterExportFiles, PostScriptDrawsTextsShapedAsTheScreenShowsThem) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  struct Case {
    const char* what;
    std::string utf8;
    int script;
    std::vector<char32_t> shown;
    const char* font;  // part of every glyph's font name ("": any)
  };
  const Case cases[] = {
      {"a Devanagari conjunct is one glyph, in the Devanagari font",
       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7",
       tb::kDevanagariScript,
       {0},
       "Lohit-Devanagari"},
      {"a vowel sign shows before its consonant, a dead consonant as its half form",
       "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
       tb::kDevanagariScript,
       {0x93F, 0x939, 0, 0x926, 0x940},
       "Lohit-Devanagari"},
      {"Arabic letters join, right to left: meem alone, lam-alef, initial seen",
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
       tb::kArabicScript,
       {0x645, 0xFEFC, 0xFEB3},
       "DejaVu"},
      {"a Thai tone mark without a vowel above takes its lowered form",
       "\xE0\xB8\x97\xE0\xB9\x88",
       tb::kThaiScript,
       {0xE17, 0xF70A},
       ""},
      {"a Thai tone mark over a vowel stays the tone mark",
       "\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88",
       tb::kThaiScript,
       {0xE17, 0xE35, 0xE48},
       ""},
      {"Hebrew with digits inside Latin: the Hebrew turned round, after the digits",
       "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 cd",
       tb::kHebrewScript,
       {'a', 'b', ' ', '1', '2', ' ', 0x5DD, 0x5D5, 0x5DC, 0x5E9, ' ', 'c', 'd'},
       "DejaVu"},
      {"Latin as before", "Caf\xC3\xA9", tb::kRomanScript, {'C', 'a', 'f', 0xE9}, "DejaVu"},
      {"a character no installed font has: the family's missing-glyph box",
       "a\xEF\xA3\xBF"
       "b",
       tb::kRomanScript,
       {'a', 0, 'b'},
       "DejaVu"},
  };
  const std::size_t n = std::size(cases);
  for (std::size_t k = 0; k < n; ++k) {
    // The first case on top, a line apart, so that the page reads plainly.
    const double y = 0.5 * double(n - k);
    const tb::Handle h = Add(kOneLineTextCommand, {{y, 0.01}, {y, 0.2}});
    ASSERT_TRUE(h);
    const std::int16_t font = tb::FontNumberInScript("DejaVu Sans", cases[k].script);
    ASSERT_NE(font, 0);
    TextRecord(h)->font = font;
    auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(h));
    ASSERT_NE(tool, nullptr);
    SetOneLineTextString(*tool, h, tb::Str255(tb::Utf8ToScript(cases[k].utf8, cases[k].script)));
  }
  const fs::path eps = folder_ / "shaped.eps";
  ASSERT_EQ(RunGraphicsFilter(*doc_, eps, false, 7), 0);
  EXPECT_TRUE(alerts_.empty());
  if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is missing";
  const std::vector<std::vector<ShownGlyph>> lines = ShownLines(eps);
  ASSERT_EQ(lines.size(), n);
  for (std::size_t k = 0; k < n; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    std::vector<char32_t> shown;
    for (const ShownGlyph& g : lines[k]) {
      shown.push_back(g.c);
      EXPECT_NE(g.font.find(c.font), std::string::npos) << g.font;
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// Elements drawn alike share their pen and fill in the CGM: LINE COLOUR,
// LINE WIDTH and INTERIOR STYLE go out at each change only. The import
// keeps attributes in force until changed, so every element comes back
// with its own colours, weight and fill.
TEST_F(FilterExportFiles, PensAndFillsWrittenAtChangesReadBackPerElement) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  TAttributeTables* tables = DocumentAttributeTables(*doc_);
  ASSERT_NE(tables, nullptr);
  ASSERT_GE(tables->LineWeights().CountEntries(), 2);
  const tb::RGBColor black{0, 0, 0}, red{0xFFFF, 0, 0}, green{0, 0x8080, 0};
  struct Drawn {
    tb::RGBColor pen;
    std::int16_t weight;
    std::int16_t fill;  // 0 none, 1 solid
    tb::RGBColor fillColour;
  };
  const Drawn drawn[] = {
      {black, 1, 0, black}, {black, 1, 0, black}, {red, 1, 0, black},   {red, 2, 0, black},
      {red, 2, 1, green},   {red, 2, 1, green},   {black, 2, 0, black}, {black, 1, 0, black},
  };
  double y = 0;
  for (const Drawn& d : drawn) {
    y += 0.01;
    const tb::Handle h = Add(kPolylineCommand, {{y, 0}, {y, 0.1}, {y + 0.005, 0.1}}, d.fill);
    ASSERT_TRUE(h);
    ElementHeader(h)->pen.lineWeight = d.weight;
    ElementHeader(h)->penColour = d.pen;
    ElementHeader(h)->fillColour = d.fillColour;
  }
  const fs::path out = folder_ / "alike.cgm";
  ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, 6), 0);
  EXPECT_TRUE(alerts_.empty());
  // Three pen colours in a row (black, red, black), three weights (1, 2,
  // 1) and three interiors (hollow, solid, hollow).
  std::map<std::pair<int, int>, int> counts;
  for (const CgmElement& e : CgmElements(Read(out))) ++counts[{e.cls, e.id}];
  EXPECT_EQ((counts[{5, 4}]), 3);
  EXPECT_EQ((counts[{5, 3}]), 3);
  EXPECT_EQ((counts[{5, 22}]), 3);
  EXPECT_EQ((counts[{4, 1}]), int(std::size(drawn)));

  TMainDocument* again = new TMainDocument();
  again->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TMainDocument* saved = doc_;
  doc_ = again;
  gFrontDocument = again;
  ASSERT_EQ(RunGraphicsFilter(*again, out, true, 6), 0);
  const std::vector<tb::Handle> after = Elements();
  TAttributeTables* againTables = DocumentAttributeTables(*again);
  ASSERT_NE(againTables, nullptr);
  ASSERT_EQ(after.size(), std::size(drawn));
  for (std::size_t k = 0; k < after.size(); ++k) {
    SCOPED_TRACE(k);
    // A filled outline comes back as the figure's group of one.
    tb::Handle h = after[k];
    if (ToolOfElement(h) && ToolOfElement(h)->IsContainer(h)) h = GroupMember(h, 1);
    ASSERT_TRUE(ElementHeader(h));
    const ElementRecord& e = *ElementHeader(h);
    const Drawn& d = drawn[k];
    EXPECT_EQ(e.penColour.red, d.pen.red);
    EXPECT_EQ(e.penColour.green, d.pen.green);
    EXPECT_EQ(e.penColour.blue, d.pen.blue);
    // The import rounds widths to a tenth of a millimetre.
    EXPECT_NEAR(againTables->LineWeights().Weight(e.pen.lineWeight),
                tables->LineWeights().Weight(d.weight), 0.51e-4);
    EXPECT_EQ(e.fillPattern != 0, d.fill != 0);
    if (d.fill != 0) {
      EXPECT_EQ(e.fillColour.green, d.fillColour.green);
    }
  }
  doc_ = saved;
  gFrontDocument = saved;
  again->Free();
}

// Each module of the fixture drawing: the file is there, holds what its
// format starts with and (for the formats the filters read) reads back.
TEST_F(FilterExportFiles, EachModuleWritesItsFormat) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}, {0.1, 0.05}});
  Add(kRectangleCommand, {{0.02, 0.02}, {0.06, 0.04}});
  Add(kPolylineCommand, {{0.05, 0.05}, {0.08, 0.05}, {0.08, 0.08}}, 1);
  struct Case {
    const char* file;
    std::int16_t code;
    std::string magic;
  };
  const Case cases[] = {{"d.hgl", 9, "IN;"},
                        {"d.eps", 7, "%!PS-Adobe-3.0 EPSF-3.0"},
                        {"d.gif", 8, "GIF89a"},
                        {"d.igs", 10, "Orbidraft drawing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    alerts_.clear();
    const fs::path out = folder_ / c.file;
    ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, c.code), 0);
    EXPECT_TRUE(alerts_.empty());
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(Read(out).substr(0, c.magic.size()), c.magic);
    EXPECT_TRUE(Leftovers().empty());
    // scripts/interop hands these files to other programs.
    if (const char* keep = std::getenv("ORB_FILTER_EXPORT_OUT")) {
      fs::copy_file(out, fs::path(keep) / c.file, fs::copy_options::overwrite_existing);
    }
  }
  // The HP-GL plot read back: three polylines' worth of strokes and a
  // rectangle, at plotter-unit precision.
  const std::string plot = Read(folder_ / "d.hgl");
  EXPECT_NE(plot.find("PD"), std::string::npos);
  EXPECT_NE(plot.find("EA"), std::string::npos);
  EXPECT_NE(plot.find("PM0"), std::string::npos);
  // IGES: fixed lines of 80 columns, the sections in order, the closed
  // filled outline and the rectangle as copious data, the polyline too.
  const std::string iges = Read(folder_ / "d.igs");
  std::size_t lines = 0, copious = 0;
  std::string sections;
  for (std::size_t at = 0; at < iges.size();) {
    const std::size_t end = iges.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = iges.substr(at, end - at);
    EXPECT_EQ(line.size(), 80u) << line;
    if (sections.empty() || sections.back() != line[72]) sections += line[72];
    if (line[72] == 'D' && line.rfind("     106", 0) == 0) ++copious;
    ++lines;
    at = end + 1;
  }
  EXPECT_EQ(sections, "SGDPT");
  EXPECT_EQ(copious, 6u);  // two 106 per entity: both directory lines
}

// A GIF is as large as the drawing's extent, truncated (640 x 480 pixels
// of paper give 640 x 480, not a column or row more nor a width padded to
// 4), and drawn as on paper: the same file whatever the screen's
// background, a white pen showing black on the white paper.
TEST_F(FilterExportFiles, AGifIsAsLargeAsTheExtentAndLooksAsOnPaper) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  const double pixel = 0.02540005 / 72 * doc_->layout->drawingScale;
  const tb::Handle line = Add(kPolylineCommand, {{0, 0}, {480 * pixel, 639.9999999 * pixel}});
  ASSERT_TRUE(line);
  ElementHeader(line)->penColour = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  const tb::RGBColor screen = DrawingBackgroundColour();
  const tb::RGBColor preference = gPreferences.backgroundColor;
  tb::ScopeExit restore([&] {
    SetDrawingBackgroundColour(screen);
    gPreferences.backgroundColor = preference;
  });
  std::vector<std::string> files;
  for (const std::uint16_t back : {std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
    SCOPED_TRACE(back);
    SetDrawingBackgroundColour(tb::RGBColor{back, back, back});
    gPreferences.backgroundColor = tb::RGBColor{back, back, back};
    alerts_.clear();
    const fs::path out = folder_ / ("on" + std::to_string(back) + ".gif");
    ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, 8), 0);
    EXPECT_TRUE(alerts_.empty());
    const std::string bytes = Read(out);
    files.push_back(bytes);
    const img::DecodedImage image =
        img::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Up to and with the pixel the line ends on: 640 x 480 pixels of extent
    // are 641 columns and 481 rows.
    EXPECT_EQ(image.width, 641);
    EXPECT_EQ(image.height, 481);
    // The diagonal's middle is dark, the corners off it white.
    int dark = 0;
    for (int x = 300; x < 340; ++x)
      for (int y = 200; y < 280; ++y)
        if (image.width == 641 && image.Pixel(x, y)[0] < 64) ++dark;
    EXPECT_GT(dark, 20);
    if (image.width == 641 && image.height == 481) {
      EXPECT_EQ(image.Pixel(600, 20)[0], 255);
      EXPECT_EQ(image.Pixel(20, 460)[0], 255);
      // The line ends on the extent's far edges: its last row or column.
      int ended = 0;
      for (int x = 0; x <= 640; ++x) ended += image.Pixel(x, 480)[0] < 64;
      for (int y = 0; y <= 480; ++y) ended += image.Pixel(640, y)[0] < 64;
      EXPECT_GT(ended, 0);
    }
  }
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0] == files[1]);
}

// A GIF far wider than high is reduced in scale and written whole, however
// far the window is scrolled from it; one that cannot be rendered (no
// memory for a band) writes nothing and says so, naming the file.
TEST_F(FilterExportFiles, AWideGifIsWrittenAndOneThatCannotBeRenderedIsReported) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  const double pixel = 0.02540005 / 72 * doc_->layout->drawingScale;
  Add(kPolylineCommand, {{0, 0}, {120 * pixel, 35000 * pixel}});
  const fs::path wide = folder_ / "wide.gif";
  alerts_.clear();
  ASSERT_EQ(RunGraphicsFilter(*doc_, wide, false, 8), 0);
  EXPECT_TRUE(alerts_.empty());
  const std::string bytes = Read(wide);
  const img::DecodedImage image =
      img::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_GT(image.width, 20000);
  EXPECT_LE(image.width, 30000);
  EXPECT_GT(image.height, 60);
  // A lone line 35000 pixels long is within the area that is reduced: it
  // is cut to 30000 columns, and its one row is rendered.
  tb::Handle wideLine = List().ElementAt(0);
  List().ObjectListRemove(&wideLine);
  Add(kPolylineCommand, {{0, 0}, {0, 35000 * pixel}});
  const fs::path line = folder_ / "line.gif";
  alerts_.clear();
  ASSERT_EQ(RunGraphicsFilter(*doc_, line, false, 8), 0);
  EXPECT_TRUE(alerts_.empty());
  const std::string lineBytes = Read(line);
  const img::DecodedImage lineImage =
      img::DecodeImage(reinterpret_cast<const std::uint8_t*>(lineBytes.data()), lineBytes.size());
  EXPECT_EQ(lineImage.width, 30000);
  EXPECT_EQ(lineImage.height, 1);
  int inked = 0;
  for (int x = 0; x < lineImage.width && lineImage.height == 1; ++x)
    inked += lineImage.Pixel(x, 0)[0] < 128;
  EXPECT_GT(inked, 29000);

  SetFilterExportReserveProc([]() -> std::int64_t { return 65536; });
  tb::ScopeExit reserve([] { SetFilterExportReserveProc(nullptr); });
  const fs::path none = folder_ / "nothing.gif";
  alerts_.clear();
  EXPECT_NE(RunGraphicsFilter(*doc_, none, false, 8), 0);
  EXPECT_FALSE(fs::exists(none));
  EXPECT_TRUE(Leftovers().empty());
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("nothing.gif"), std::string::npos) << alerts_[0];
}

// The drawing other programs read back (scripts/interop): lines, a
// rectangle, a filled outline, a circle and a text in every vector and
// raster format. The text's string is in the CGM, WMF and PostScript
// files. With ORB_FILTER_EXPORT_OUT set, the files and the program's own
// rendering of the drawing ("drawing.png") are kept there.
TEST_F(FilterExportFiles, ThePeersFixtureDrawingInEveryFormat) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  const double s = doc_->layout->drawingScale;
  const double mm = s / 1000;  // world metres per millimetre of paper
  Add(kPolylineCommand, {{0, 0}, {0, 80 * mm}, {40 * mm, 80 * mm}});
  Add(kRectangleCommand, {{10 * mm, 10 * mm}, {30 * mm, 40 * mm}});
  Add(kPolylineCommand, {{40 * mm, 10 * mm}, {40 * mm, 30 * mm}, {60 * mm, 20 * mm}}, 1);
  Add(kCircleCommand, {{20 * mm, 60 * mm}, {20 * mm, 70 * mm}});
  const tb::Handle text = Add(kOneLineTextCommand, {{50 * mm, 45 * mm}, {50 * mm, 75 * mm}});
  ASSERT_TRUE(text);
  auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
  ASSERT_NE(tool, nullptr);
  SetOneLineTextString(*tool, text, tb::Str255("Orbidraft"));
  struct Case {
    const char* file;
    std::int16_t code;
    bool holdsText;
  };
  const Case cases[] = {{"drawing.cgm", 6, true},  {"drawing.wmf", 18, true},
                        {"drawing.eps", 7, true},  {"drawing.hgl", 9, false},
                        {"drawing.gif", 8, false}, {"site_plan.igs", 10, false}};
  const char* keep = std::getenv("ORB_FILTER_EXPORT_OUT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    alerts_.clear();
    const fs::path out = folder_ / c.file;
    ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, c.code), 0);
    EXPECT_TRUE(alerts_.empty());
    const std::string bytes = Read(out);
    ASSERT_FALSE(bytes.empty());
    if (c.holdsText) {
      // WMF keeps 16-bit text lengths and CGM 8-bit ones; the characters
      // themselves are plain in all three.
      EXPECT_NE(bytes.find("Orbidraft"), std::string::npos);
    }
    if (keep) fs::copy_file(out, fs::path(keep) / c.file, fs::copy_options::overwrite_existing);
  }
  if (keep) WriteDrawingPng(*doc_, fs::path(keep) / "drawing.png");

  // IGES parameter lines end after a delimiter (no number is split between
  // two lines), and each copious data entity is a 2D path of x, y pairs:
  // data type 1, then the count, the common z and count pairs.
  const std::string iges = Read(folder_ / "site_plan.igs");
  std::map<std::string, std::string> entities;  // directory pointer -> parameters
  std::vector<std::string> order;
  std::string global;
  for (std::size_t at = 0; at < iges.size();) {
    const std::size_t end = iges.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = iges.substr(at, end - at);
    at = end + 1;
    ASSERT_EQ(line.size(), 80u);
    if (line[72] == 'G') global += line.substr(0, 72);
    if (line[72] != 'P') continue;
    std::string data = line.substr(0, 64);
    data.erase(data.find_last_not_of(' ') + 1);
    ASSERT_FALSE(data.empty());
    EXPECT_TRUE(data.back() == ',' || data.back() == ';') << line;
    const std::string pointer = line.substr(64, 8);
    if (!entities.count(pointer)) order.push_back(pointer);
    entities[pointer] += data;
  }
  int paths = 0;
  for (const std::string& pointer : order) {
    const std::string& text = entities[pointer];
    if (text.rfind("106,", 0) != 0) continue;
    ++paths;
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == ',' || text[k] == ';') {
        fields.push_back(text.substr(from, k - from));
        from = k + 1;
      }
    }
    ASSERT_GE(fields.size(), 4u) << text;
    EXPECT_EQ(fields[1], "1") << text;
    EXPECT_EQ(fields.size(), 4 + 2 * std::stoul(fields[2])) << text;
  }
  EXPECT_GE(paths, 3);  // the polylines and the rectangle at least
  // The global section's third field is the name the file was saved under.
  EXPECT_NE(global.find(",13Hsite_plan.igs,"), std::string::npos) << global;
}

// The CGM of a drawing with every attribute the walker sends (layers,
// widths, colours, a pattern, heads, a filled outline, a circle and a text)
// is byte for byte the one kept in the fixtures: the encoder and the walk
// may get faster, the file stays the same. BEGIN METAFILE names the target
// path and is left out. ORB_PINNED_OUT names a folder to write the file to
// when the format is meant to change.
TEST_F(FilterExportFiles, TheCgmOfAFixedDrawingKeepsItsBytes) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  const double mm = doc_->layout->drawingScale / 1000;
  UseLayer(1, "Walls");
  Add(kPolylineCommand, {{0, 0}, {0, 80 * mm}, {40 * mm, 80 * mm}});
  const tb::Handle arrowed = Add(kPolylineCommand, {{5 * mm, 5 * mm}, {5 * mm, 50 * mm}});
  ElementHeader(arrowed)->pen.startHead = 1;
  ElementHeader(arrowed)->pen.endHead = 3;
  ElementHeader(arrowed)->penColour = tb::RGBColor{65535, 0, 0};
  Add(kRectangleCommand, {{10 * mm, 10 * mm}, {30 * mm, 40 * mm}});
  UseLayer(2, "Fills");
  Add(kPolylineCommand, {{40 * mm, 10 * mm}, {40 * mm, 30 * mm}, {60 * mm, 20 * mm}}, 1);
  const tb::Handle patterned =
      Add(kPolylineCommand, {{70 * mm, 10 * mm}, {70 * mm, 30 * mm}, {90 * mm, 20 * mm}}, 5);
  ElementHeader(patterned)->fillColour = tb::RGBColor{0, 0, 65535};
  Add(kCircleCommand, {{20 * mm, 60 * mm}, {20 * mm, 70 * mm}});
  UseLayer(1, "Walls");
  const tb::Handle text = Add(kOneLineTextCommand, {{50 * mm, 45 * mm}, {50 * mm, 75 * mm}});
  ASSERT_TRUE(text);
  auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
  ASSERT_NE(tool, nullptr);
  SetOneLineTextString(*tool, text, tb::Str255("Orbidraft"));

  const fs::path out = folder_ / "pinned.cgm";
  ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, 6), 0);
  EXPECT_TRUE(alerts_.empty());
  const std::string bytes = Read(out);
  if (const char* keep = std::getenv("ORB_PINNED_OUT"))
    fs::copy_file(out, fs::path(keep) / "drawing.cgm", fs::copy_options::overwrite_existing);
  // Everything after the first element (BEGIN METAFILE: header word, the
  // long-form length when given, the padded parameters).
  auto body = [](const std::string& cgm) -> std::string {
    if (cgm.size() < 2) return {};
    const unsigned word = std::uint8_t(cgm[0]) << 8 | std::uint8_t(cgm[1]);
    std::size_t at = 2, length = word & 0x1F;
    if (length == 31 && cgm.size() >= 4) {
      length = (std::uint8_t(cgm[2]) << 8 | std::uint8_t(cgm[3])) & 0x7FFF;
      at = 4;
    }
    at += length + (length & 1);
    return at <= cgm.size() ? cgm.substr(at) : std::string();
  };
  const std::string pinned = Read(fs::path(ORB_TEST_FIXTURES) / "exports" / "drawing.cgm");
  ASSERT_FALSE(pinned.empty());
  const std::string got = body(bytes), want = body(pinned);
  EXPECT_EQ(got.size(), want.size());
  const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  EXPECT_TRUE(got == want) << "first difference at body byte " << (differ.first - got.begin());
}

// A polyline of 3000 points has 48000 bytes of parameters: its POLYLINE
// goes in two parts, 32766 bytes with the "more" bit, then the rest, and
// the next element follows the second part.
TEST_F(FilterExportFiles, ALongPolylineGoesInTwoParts) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  std::vector<std::array<double, 2>> points;
  for (int k = 0; k < 3000; ++k) points.push_back({0.001 * k, 0.002 * (k % 7)});
  Add(kPolylineCommand, points);
  const fs::path out = folder_ / "long.cgm";
  ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, 6), 0);
  const std::string bytes = Read(out);
  // The polyline's header: class 4, id 1, long form.
  const std::string header = {char(0x40), char(0x3F)};
  const std::size_t at = bytes.find(header + char(0xFF) + char(0xFE));
  ASSERT_NE(at, std::string::npos);
  const std::size_t second = at + 4 + 32766;
  ASSERT_LE(second + 2, bytes.size());
  EXPECT_EQ((std::uint8_t(bytes[second]) << 8) | std::uint8_t(bytes[second + 1]), 48000 - 32766);
  const std::size_t end = second + 2 + (48000 - 32766);
  ASSERT_LE(end + 2, bytes.size());
  // What follows is the next element's header: END PICTURE.
  EXPECT_EQ((std::uint8_t(bytes[end]) << 8) | std::uint8_t(bytes[end + 1]), 0x00A0);
}

// The font list belongs to the descriptor at the head of the file, but the
// fonts are known only at the end: it is put in its place then, the bytes
// after it moved up. A file of a few megabytes moves in several blocks;
// every element must come through whole and in order.
TEST_F(FilterExportFiles, TheFontListOfALargeCgmSitsInItsDescriptor) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  const double mm = doc_->layout->drawingScale / 1000;
  std::vector<std::array<double, 2>> points;
  for (int k = 0; k < 2100; ++k) points.push_back({0.05 * mm * k, 0.1 * mm * (k % 13)});
  constexpr int kPolylines = 100;
  for (int i = 0; i < kPolylines / 2; ++i) Add(kPolylineCommand, points);
  const tb::Handle text = Add(kOneLineTextCommand, {{50 * mm, 45 * mm}, {50 * mm, 75 * mm}});
  ASSERT_TRUE(text);
  auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
  ASSERT_NE(tool, nullptr);
  SetOneLineTextString(*tool, text, tb::Str255("Orbidraft"));
  for (int i = 0; i < kPolylines / 2; ++i) Add(kPolylineCommand, points);

  const fs::path out = folder_ / "large.cgm";
  ASSERT_EQ(RunGraphicsFilter(*doc_, out, false, 6), 0);
  const std::string bytes = Read(out);
  ASSERT_GT(bytes.size(), std::size_t(3) << 20) << "several blocks to move";
  const std::vector<CgmElement> elements = CgmElements(bytes);
  ASSERT_FALSE(elements.empty());
  auto is = [](const CgmElement& e, int cls, int id) { return e.cls == cls && e.id == id; };
  EXPECT_TRUE(is(elements.back(), 0, 2)) << "the file ends with END METAFILE";
  std::vector<std::size_t> fontLists, pictures, polylines;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    if (is(elements[k], 1, 13)) fontLists.push_back(k);
    if (is(elements[k], 0, 3)) pictures.push_back(k);
    if (is(elements[k], 4, 1)) polylines.push_back(k);
  }
  ASSERT_EQ(fontLists.size(), 1u);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_LT(fontLists[0], pictures[0]);
  EXPECT_TRUE(is(elements[fontLists[0] - 1], 1, 12)) << "after the VDC precision";
  const std::string& list = elements[fontLists[0]].params;
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(std::size_t(std::uint8_t(list[0])) + 1, list.size()) << "one font name";
  EXPECT_TRUE(std::any_of(elements.begin(), elements.end(), [&](const CgmElement& e) {
    return is(e, 4, 4);
  })) << "the text";
  ASSERT_EQ(polylines.size(), std::size_t(kPolylines));
  for (std::size_t k : polylines) {
    EXPECT_EQ(elements[k].params.size(), points.size() * 16);
    EXPECT_EQ(elements[k].params, elements[polylines[0]].params) << "polyline at element " << k;
  }
}

// A CGM of several megabytes goes to its file a block at a time as it is
// encoded, its disk writes started along the way, and the font list is put
// in its place at the close: on a disk's file system and on a memory one
// alike the file holds every element once and in order. A write the file
// system refuses (the file size limit) leaves the old target as it was and
// is told to the user.
TEST_F(FilterExportFiles, ALargeCgmIsWholeWhereverItGoesAndARefusedWriteKeepsTheTarget) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  const double mm = doc_->layout->drawingScale / 1000;
  std::vector<std::array<double, 2>> points;
  for (int k = 0; k < 1500; ++k) points.push_back({0.05 * mm * k, 0.1 * mm * (k % 11)});
  constexpr int kPolylines = 150;
  for (int i = 0; i < kPolylines; ++i) {
    points[0][1] = 0.01 * mm * i;  // each polyline its own bytes
    Add(kPolylineCommand, points);
  }
  const tb::Handle text = Add(kOneLineTextCommand, {{50 * mm, 45 * mm}, {50 * mm, 75 * mm}});
  ASSERT_TRUE(text);
  auto* tool = dynamic_cast<TOneLineTextTool*>(ToolOfElement(text));
  ASSERT_NE(tool, nullptr);
  SetOneLineTextString(*tool, text, tb::Str255("Orbidraft"));

  const fs::path memoryFolder = fs::path("/dev/shm") / ("orb-cgm-" + std::to_string(getpid()));
  std::error_code ec;
  const bool haveMemoryFolder =
      fs::is_directory("/dev/shm") && fs::create_directory(memoryFolder, ec);
  const std::string old = "the user's old file";
  struct Case {
    const char* name;
    fs::path folder;
    std::uint64_t sizeLimit;  // 0: none
  };
  const Case cases[] = {
      {"on the disk", folder_, 0},
      {"in memory", haveMemoryFolder ? memoryFolder : fs::path(), 0},
      {"refused past 1.5 megabytes", folder_, 3u << 19},
  };
  std::vector<CgmElement> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder.empty()) continue;
    const fs::path out = c.folder / "large.cgm";
    { std::ofstream(out, std::ios::trunc) << old; }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit) {
      rlimit small = saved;
      small.rlim_cur = c.sizeLimit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    alerts_.clear();
    const std::int16_t result = RunGraphicsFilter(*doc_, out, false, 6);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    std::size_t leftovers = 0;
    for (const auto& e : fs::directory_iterator(c.folder))
      leftovers += e.path().filename().string().rfind(".orbidraft-export-", 0) == 0;
    EXPECT_EQ(leftovers, 0u);
    if (c.sizeLimit) {
      // Said, not passed off as done: the alert names the file.
      EXPECT_EQ(result, kFilterCouldNotWrite);
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_NE(alerts_[0].find("\"large.cgm\" could not be written"), std::string::npos)
          << alerts_[0];
      EXPECT_EQ(Read(out), old);
      continue;
    }
    ASSERT_EQ(result, 0);
    const std::string bytes = Read(out);
    ASSERT_GT(bytes.size(), std::size_t(3) << 20) << "several blocks";
    std::vector<CgmElement> elements = CgmElements(bytes);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.back().cls * 100 + elements.back().id, 2) << "END METAFILE";
    std::vector<std::string> polylines;
    std::size_t fontLists = 0;
    for (const CgmElement& e : elements) {
      if (e.cls == 4 && e.id == 1) polylines.push_back(e.params);
      fontLists += e.cls == 1 && e.id == 13;
    }
    EXPECT_EQ(fontLists, 1u);
    ASSERT_EQ(polylines.size(), std::size_t(kPolylines));
    for (std::size_t k = 1; k < polylines.size(); ++k) {
      ASSERT_EQ(polylines[k].size(), points.size() * 16);
      EXPECT_NE(polylines[k], polylines[k - 1]) << "polyline " << k << " is its own";
    }
    // BEGIN METAFILE names the target; everything after it is the same.
    elements.erase(elements.begin());
    if (first.empty()) {
      first = std::move(elements);
      continue;
    }
    ASSERT_EQ(elements.size(), first.size());
    for (std::size_t k = 0; k < elements.size(); ++k) {
      EXPECT_EQ(elements[k].cls * 100 + elements[k].id, first[k].cls * 100 + first[k].id);
      EXPECT_TRUE(elements[k].params == first[k].params) << "element " << k + 1;
    }
  }
  if (haveMemoryFolder) fs::remove_all(memoryFolder, ec);
}

TEST_F(FilterExportFiles, AProgressDisplayThatCannotShowNeverStopsTheExport) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  testing_core::ScopedRecordingHost scoped;
  scoped.host.hasStrip = false;
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}});
  for (std::int16_t code : {6, 8}) {
    alerts_.clear();
    const fs::path out = folder_ / (code == 6 ? "p.cgm" : "p.gif");
    EXPECT_EQ(RunGraphicsFilter(*doc_, out, false, code), 0) << code;
    EXPECT_TRUE(alerts_.empty()) << code;
    EXPECT_TRUE(fs::exists(out)) << code;
  }
}

// An export over an existing file replaces it in one step, whatever its
// size (a large one is freed after the export): the target holds the CGM,
// another name the user gave the old file still gives the old bytes, and
// nothing else is left beside the target.
TEST_F(FilterExportFiles, AnExportOverAFileLeavesOnlyTheNewFile) {
  SetFilterFolderOverride(fs::path(ORB_FILTER_DIR));
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}});
  struct Case {
    const char* name;
    std::size_t oldSize;
    bool otherName;
  };
  const Case cases[] = {
      {"small file", 100, false},
      {"large file", 3 << 20, false},
      {"large file with another name", 3 << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path place = folder_ / c.name;
    fs::create_directories(place);
    const fs::path target = place / "plan.cgm";
    const std::string old(c.oldSize, 'o');
    { std::ofstream(target, std::ios::binary) << old; }
    if (c.otherName) fs::create_hard_link(target, place / "copy.cgm");
    alerts_.clear();
    ASSERT_EQ(RunGraphicsFilter(*doc_, target, false, 6), 0);
    EXPECT_TRUE(alerts_.empty());
    fw::FinishDeferredRemovals();
    const std::string now = Read(target);
    ASSERT_GE(now.size(), 2u);
    EXPECT_EQ((std::uint8_t(now[0]) << 8 | std::uint8_t(now[1])) >> 5, 1) << "BEGIN METAFILE";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(place)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = c.otherName
                                                  ? std::vector<std::string>{"copy.cgm", "plan.cgm"}
                                                  : std::vector<std::string>{"plan.cgm"};
    EXPECT_EQ(names, expected);
    if (c.otherName) {
      EXPECT_EQ(Read(place / "copy.cgm"), old);
    }
  }
}

TEST_F(FilterExportFiles, AStoppedOrFailingExportLeavesTheTargetAlone) {
  const fs::path target = folder_ / "kept.cgm";
  { std::ofstream(target) << "the user's old file"; }
  w32::HMODULE engine = w32::LoadLibraryA((fs::path(ORB_FILTER_DIR) / "ISGDI32.DLL").c_str());
  w32::HMODULE module = w32::LoadLibraryA((fs::path(ORB_FILTER_DIR) / "EMCGM2.FLT").c_str());
  ASSERT_TRUE(engine && module);
  Add(kPolylineCommand, {{0, 0}, {0.1, 0}});
  struct Case {
    const char* name;
    bool stop;
    fs::path target;
    bool replaced;
    std::int32_t answer;  // a stop is no failure; a file not put in place is
  };
  const Case cases[] = {
      {"stopped", true, target, false, 0},
      {"cannot be renamed over a folder", false, folder_, false, kFilterCouldNotWrite},
      {"written", false, target, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterExportContext context;
    BeginFilterExport(context, 6);
    ASSERT_EQ(context.status, 0);
    SetCurrentFilterExport(&context);
    FilterStatusInfo status{};
    status.stop = c.stop ? 1 : 0;
    FilterDriverRecord driver{};
    driver.statusInfo = &status;
    driver.outputDriver = w32::GetProcAddress(module, "dd_entry");
    FilterExportParams params{};
    params.strings[0] = params.strings[1] = params.strings[2] = "";
    params.driver = &driver;
    EXPECT_EQ(FilterExportEntry(&params, c.target.c_str(), engine), c.answer);
    SetCurrentFilterExport(nullptr);
    EndFilterExport(context);
    if (c.replaced) {
      EXPECT_NE(Read(target), "the user's old file");
      EXPECT_EQ(Read(target).substr(0, 1), std::string(1, '\0'));
    } else {
      EXPECT_EQ(Read(target), "the user's old file");
    }
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(Leftovers().empty());
  }
  w32::FreeLibrary(module);
  w32::FreeLibrary(engine);
}

// The module's output driver, answering `gFailAtElement`'s element (from 1)
// with an error of its own.
FilterDriverProc gModuleOutput = nullptr;
int gFailAtElement = 0;
int gElementsSeen = 0;
constexpr std::int32_t kRefused = 77;

std::int32_t RefusingOutput(std::uint32_t reserved, std::int32_t message, void* data,
                            std::uint32_t size) {
  if (message == kFilterDriverElement && ++gElementsSeen == gFailAtElement) return kRefused;
  return gModuleOutput(reserved, message, data, size);
}

// The engine hands each call to the module as it comes: the file grows in
// a temporary file while the calls are made. However the run ends before
// the commit (stopped, a call refused, the handle given up without a
// close), the temporary file goes and the target keeps its bytes.
TEST_F(FilterExportFiles, TheFileGrowsAsTheCallsComeAndGoesUnlessCommitted) {
  const fs::path target = folder_ / "kept.cgm";
  const std::string old = "the user's old file";
  w32::HMODULE engine = w32::LoadLibraryA((fs::path(ORB_FILTER_DIR) / "ISGDI32.DLL").c_str());
  w32::HMODULE module = w32::LoadLibraryA((fs::path(ORB_FILTER_DIR) / "EMCGM2.FLT").c_str());
  ASSERT_TRUE(engine && module);
  gModuleOutput = reinterpret_cast<FilterDriverProc>(w32::GetProcAddress(module, "dd_entry"));
  auto open =
      reinterpret_cast<std::uintptr_t (*)(std::int32_t)>(w32::GetProcAddress(engine, "C_OpenCGI"));
  auto tableOf =
      reinterpret_cast<CgiEntry* (*)(std::uintptr_t)>(w32::GetProcAddress(engine, "C_GetGDSFAddr"));
  ASSERT_TRUE(gModuleOutput && open && tableOf);
  struct Case {
    const char* name;
    bool stop;
    int failAtElement;
    bool close;
    std::int32_t closeAnswer;
    bool replaced;
  };
  const Case cases[] = {
      {"stopped after the calls went out", true, 0, true, 0, false},
      {"a call refused by the module", false, 6, true, kRefused, false},
      {"given up without a close", false, 0, false, 0, false},
      {"committed", false, 0, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(target, std::ios::trunc) << old; }
    gFailAtElement = c.failAtElement;
    gElementsSeen = 0;
    FilterStatusInfo status{};
    FilterDriverRecord driver{};
    driver.statusInfo = &status;
    driver.outputDriver = reinterpret_cast<void*>(&RefusingOutput);
    const std::uintptr_t handle = open(0);
    ASSERT_NE(handle, 0u);
    CgiEntry* table = tableOf(handle);
    ASSERT_EQ(table[302](handle, target.c_str(), "", 0, std::uintptr_t(0),
                         reinterpret_cast<std::uintptr_t>(&driver)),
              0);
    table[304](handle, target.c_str());
    table[5](handle, "PICTURE 1");
    table[6](handle);
    const double points[6] = {0, 0, 10, 0, 10, 5};
    for (int k = 0; k < 4; ++k) table[96](handle, 3, points);
    table[7](handle);
    table[305](handle);
    EXPECT_EQ(Leftovers().size(), 1u) << "the file is written while the calls come";
    std::int32_t pending = 0;
    std::int16_t code = 0;
    table[299](handle, 1, &pending, &code);
    EXPECT_EQ(code, c.failAtElement ? kRefused : 0);
    status.stop = c.stop ? 1 : 0;
    if (c.close) {
      EXPECT_EQ(table[306](handle), c.closeAnswer);
    }
    table[307](handle);
    EXPECT_TRUE(Leftovers().empty());
    const std::string now = Read(target);
    if (c.replaced) {
      const std::vector<CgmElement> elements = CgmElements(now);
      ASSERT_GE(elements.size(), 2u);
      EXPECT_EQ(elements.front().cls * 100 + elements.front().id, 1) << "BEGIN METAFILE";
      EXPECT_EQ(std::count_if(elements.begin(), elements.end(),
                              [](const CgmElement& e) { return e.cls == 4 && e.id == 1; }),
                4);
      EXPECT_EQ(elements.back().cls * 100 + elements.back().id, 2) << "END METAFILE";
    } else {
      EXPECT_EQ(now, old);
    }
  }
  w32::FreeLibrary(module);
  w32::FreeLibrary(engine);
}

}  // namespace
}  // namespace filter_test

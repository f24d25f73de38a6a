// One-line texts: the derived geometry with the real font, the sizes in
// points, the operations other subsystems call, the text edits, the record
// and its stream (both byte orders, refusals, the in-edit byte), the text
// export and copies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "context/windows_drawing_calls.h"
#include "core/byte_flips.h"
#include "core/reading_flags.h"
#include "document/file_handler.h"
#include "document/native_file.h"
#include "platform/framework/file.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/window_manager.h"
#include "shell/windows_drawing.h"
#include "tests/tools2d/tools2d_test_support.h"
// After the support header: the scene draws with its tools.
#include "tests/tools2d/offscreen_scene.h"
#include "tools2d/one_line_text.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

class OneLineTextTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::InitWindows();
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Text", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    tool_ = dynamic_cast<TOneLineTextTool*>(handler_->ToolOfKind(35));
    ASSERT_NE(tool_, nullptr);
  }
  void TearDown() override {
    Tools2DTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
  }

  // Makes one point `unitsPerPoint` world units at the drawing scale.
  void SetPointSize(double unitsPerPoint) {
    TLayOut& layout = *doc_->layout;
    layout.drawingScale = unitsPerPoint / layout.unitsPerPixelSecond;
  }

  // A text built as the tool builds it from two clicks, without the editor.
  tb::Handle& MakeText(ToolPoint start, ToolPoint direction, const std::string& text,
                       std::int16_t size = 12, std::int16_t just = 0, std::int16_t align = 1) {
    tb::OwnedHandle h(tb::NewHandleClear(510));
    tool_->InitElementStyle(h.get());
    TextElement& t = *TextRecord(h.get());
    t.header.pointCount = 2;
    t.start = Point2DRecord{start.v, start.h, 0};
    t.direction = Point2DRecord{direction.v, direction.h, 0};
    t.pointSize = size;
    t.font = 1;
    t.justification = just;
    t.verticalAlignment = align;
    SetOneLineTextString(*tool_, h.get(), tb::Str255(text));
    return Own(h.release());
  }

  // The text's width, ascent and descent in the real font (screen units).
  TOneLineTextTool::TextMeasure Measure(const std::string& text, std::int16_t size = 12) {
    TextElement t{};
    t.font = 1;
    t.pointSize = size;
    const tb::Str255 s(text);
    std::memcpy(t.text, s.bytes, 256);
    return TOneLineTextTool::MeasureText(t);
  }

  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  TOneLineTextTool* tool_ = nullptr;
};

void ExpectPoint(const Point2DRecord& p, double first, double second, const char* what) {
  EXPECT_NEAR(p.first, first, 1e-9) << what;
  EXPECT_NEAR(p.second, second, 1e-9) << what;
}

TEST_F(OneLineTextTest, MeasuresComeFromTheRealFont) {
  const auto m = Measure("Orbi");
  EXPECT_GT(m.width, 10);
  EXPECT_GT(m.ascent, 5);
  EXPECT_GT(m.descent, 1);
  EXPECT_GT(Measure("Orbi", 24).width, m.width);
}

// Two clicks 10 units apart along +first (x) with a text exactly 4 units
// wide: the justification moves the text along the line, the vertical
// alignment across it; the direction point stays where it was clicked.
TEST_F(OneLineTextTest, JustificationAndAlignmentPlaceTheTextBetweenTheClicks) {
  const auto m = Measure("Orbi");
  SetPointSize(4.0 / m.width);
  const double unit = 4.0 / m.width;
  const double a = m.ascent * unit, d = m.descent * unit, height = 12 * unit;
  // Along +first the layout's turn n = (0, -W): across the line is -second.
  struct Case {
    std::int16_t just, align;
    double originFirst, originSecond;
  };
  const Case cases[] = {
      {0, 1, 0, 0},  {-1, 1, 6, 0}, {1, 1, 3, 0}, {0, 2, 0, -d}, {0, 0, 0, -(d - height / 2)},
      {0, -1, 0, a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "justification " << c.just << " alignment " << c.align);
    tb::Handle h = MakeText({0, 0}, {10, 0}, "Orbi", 12, c.just, c.align);
    const TextElement& t = *TextRecord(h);
    EXPECT_NEAR(t.originX, c.originFirst, 1e-9);
    EXPECT_NEAR(t.originY, c.originSecond, 1e-9);
    EXPECT_NEAR(t.worldHeight, height, 1e-6);
    ExpectPoint(t.direction, 10, 0, "direction point");
    // Corner 1 starts the descent line D below the baseline, corner 2 ends
    // it W further along, corners 3 and 4 lie A + D across.
    ExpectPoint(t.box[0], c.originFirst, c.originSecond + d, "corner 1");
    ExpectPoint(t.box[1], c.originFirst + 4, c.originSecond + d, "corner 2");
    ExpectPoint(t.box[2], c.originFirst + 4, c.originSecond + d - (a + d), "corner 3");
    ExpectPoint(t.box[3], c.originFirst, c.originSecond + d - (a + d), "corner 4");
    EXPECT_FLOAT_EQ(t.angle, -90.0f);
    // The bounds hold both clicks and the box.
    const RealRect b = ElementBounds(t.header);
    EXPECT_NEAR(b.maxFirst, 10, 1e-9);
    EXPECT_NEAR(b.minSecond, c.originSecond + d - (a + d), 1e-9);
  }
}

TEST_F(OneLineTextTest, DirectionGivesTheAngleAndSwappedClicksRunUpsideDown) {
  SetPointSize(0.1);
  struct Case {
    ToolPoint start, direction;
    float angle;
  };
  const Case cases[] = {
      {{0, 0}, {0, 10}, 0.0f},     // along +second: level on the screen
      {{0, 10}, {0, 0}, -180.0f},  // the same clicks swapped: upside down
      {{0, 0}, {10, 0}, -90.0f},   // along +first: up the screen
      {{0, 0}, {5, 5 * std::sqrt(3.0)}, -30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    tb::Handle h = MakeText(c.start, c.direction, "Orbi");
    const TextElement& t = *TextRecord(h);
    EXPECT_NEAR(t.angle, c.angle, 1e-4);
    // The text runs from the start point towards the direction point.
    const double along = (t.box[1].first - t.box[0].first) * (c.direction.v - c.start.v) +
                         (t.box[1].second - t.box[0].second) * (c.direction.h - c.start.h);
    EXPECT_GT(along, 0);
    ExpectPoint(Point2DRecord{t.originX, t.originY, 0}, c.start.v, c.start.h, "origin");
  }
}

TEST_F(OneLineTextTest, DirectionPointOnTheStartPointRunsAlongSecondWithNoNaN) {
  SetPointSize(0.1);
  const auto m = Measure("Orbi");
  for (std::int16_t just : {0, 1, -1}) {
    SCOPED_TRACE(just);
    tb::Handle h = MakeText({2, 3}, {2, 3}, "Orbi", 12, just);
    const TextElement& t = *TextRecord(h);
    for (const Point2DRecord& c : t.box) {
      EXPECT_TRUE(std::isfinite(c.first) && std::isfinite(c.second));
    }
    EXPECT_TRUE(std::isfinite(t.angle) && std::isfinite(t.originX) && std::isfinite(t.originY));
    EXPECT_NEAR(t.angle, 0.0f, 1e-4);
    EXPECT_NEAR(t.box[1].second - t.box[0].second, m.width * 0.1, 1e-9);
    EXPECT_NEAR(t.box[1].first - t.box[0].first, 0, 1e-9);
    FitOneLineTextToWidth(*tool_, h);
    ExpectPoint(t.direction, 2, 3 + m.width * 0.1, "fitted direction point");
  }
}

TEST_F(OneLineTextTest, SizeInPointsFollowsTheDrawingScaleAndNotTheZoom) {
  // 4 screen units per world unit at the drawing scale.
  SetPointSize(0.25);
  tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi");
  EXPECT_NEAR(TextRecord(h)->worldHeight, 3.0, 1e-6);
  TLayOut& layout = *doc_->layout;
  for (double zoom : {layout.drawingScale / 8, layout.drawingScale * 3}) {
    SCOPED_TRACE(zoom);
    layout.LayOutSetZoomScale(zoom, false);
    tool_->ComputeElementBounds(h);
    EXPECT_EQ(TextRecord(h)->pointSize, 12);
    EXPECT_NEAR(TextRecord(h)->worldHeight, 3.0, 1e-6);
  }
}

TEST_F(OneLineTextTest, ScaledSizeRescaleAndDisplayRule) {
  SetPointSize(0.5);
  struct HeightCase {
    double height;  // world units
    std::int16_t size;
  };
  for (const HeightCase& c : {HeightCase{0.6, 2}, HeightCase{2500, 3000}, HeightCase{24, 48}}) {
    SCOPED_TRACE(c.height);
    tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi");
    SetTextElementScaledSize(*tool_, h, c.height);
    EXPECT_EQ(TextRecord(h)->pointSize, c.size);
    EXPECT_NEAR(TextRecord(h)->worldHeight, c.size * 0.5, 1e-6);
  }
  struct RescaleCase {
    std::int16_t size;
    double factor;
    bool rescale;
    std::int16_t expected;
  };
  for (const RescaleCase& c : {RescaleCase{3, 0.4, true, 2}, RescaleCase{2000, 2, true, 3000},
                               RescaleCase{12, 1.5, true, 18}, RescaleCase{12, 4, false, 12}}) {
    SCOPED_TRACE(testing::Message() << c.size << " x " << c.factor);
    tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi", c.size);
    tool_->ComputeElementBoundsOf(h, c.factor, c.rescale);
    EXPECT_EQ(TextRecord(h)->pointSize, c.expected);
    EXPECT_NEAR(TextRecord(h)->worldHeight, c.expected * 0.5, 1e-6);
  }
  struct DisplayCase {
    std::int32_t in, out;
  };
  for (const DisplayCase& c :
       {DisplayCase{1234, 1200}, DisplayCase{1250, 1300}, DisplayCase{560, 560},
        DisplayCase{567, 570}, DisplayCase{45, 45}, DisplayCase{999, 1000}}) {
    EXPECT_EQ(RoundDisplaySize(c.in), c.out) << c.in;
  }
}

TEST_F(OneLineTextTest, FitToWidthSpansTheTextAlongTheOldDirection) {
  SetPointSize(0.2);
  const auto m = Measure("Orbidraft");
  tb::Handle h = MakeText({1, 1}, {4, 5}, "Orbidraft");  // direction (0.6, 0.8)
  FitOneLineTextToWidth(*tool_, h);
  const TextElement& t = *TextRecord(h);
  const double w = m.width * 0.2;
  ExpectPoint(t.direction, 1 + 0.6 * w, 1 + 0.8 * w, "direction point");
  // The box's descent line now ends on the direction point.
  ExpectPoint(t.box[1], t.box[0].first + 0.6 * w, t.box[0].second + 0.8 * w, "corner 2");
}

TEST_F(OneLineTextTest, TextSizeQueryAnswersTheSizeForBoth) {
  tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi", 12);
  std::int16_t smallest = 30000, largest = -30000;
  EXPECT_TRUE(tool_->IsTextBlock(h, &smallest, &largest));
  EXPECT_EQ(smallest, 12);
  EXPECT_EQ(largest, 12);
  // Narrowed only: a range already wider stays.
  smallest = 9;
  largest = 24;
  tool_->IsTextBlock(h, &smallest, &largest);
  EXPECT_EQ(smallest, 9);
  EXPECT_EQ(largest, 24);
}

TEST_F(OneLineTextTest, TextOperationsOfTheTransformRecord) {
  struct Case {
    std::int16_t code;
    double parameter;
    bool changed;
    std::int16_t size, font;
    std::uint8_t face;
    std::int16_t just;
  };
  const Case cases[] = {
      {27, 18.7, true, 18, 1, 3, 0},
      {-28, 22, true, 12, 22, 3, 0},
      {29, 0, true, 12, 1, 0, 0},
      {29, 1, true, 12, 1, 2, 0},
      {29, 3, true, 12, 1, 7, 0},
      {30, -1, true, 12, 1, 3, -1},
      {10, 5, false, 12, 1, 3, 0},
      {18, 5, false, 12, 1, 3, 0},
      {-34, 5, false, 12, 1, 3, 0},
      // Values past what the record holds stop at its limit, never wrap.
      {27, 70000, true, 32767, 1, 3, 0},
      {28, -40000, true, 12, -32768, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " value " << c.parameter);
    tb::Handle& h = MakeText({0, 0}, {0, 10}, "Orbi");
    TextRecord(h)->face = 3;  // bold and italic
    int calls = 0;
    TransformRecord record;
    record.code = c.code;
    record.parameter = c.parameter;
    const bool changed = tool_->ApplyTransform(
        &h, record, [](tb::Handle, void* n) { ++*static_cast<int*>(n); }, &calls);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(calls, c.changed ? 1 : 0);
    const TextElement& t = *TextRecord(h);
    EXPECT_EQ(t.pointSize, c.size);
    EXPECT_EQ(t.font, c.font);
    EXPECT_EQ(t.face, c.face);
    EXPECT_EQ(t.justification, c.just);
  }
  // Nothing applies while the editor has the text open.
  tb::Handle& open = MakeText({0, 0}, {0, 10}, "Orbi");
  TextRecord(open)->inEdit = 1;
  TransformRecord record;
  record.code = 27;
  record.parameter = 30;
  EXPECT_FALSE(tool_->ApplyTransform(&open, record, nullptr, nullptr));
  EXPECT_EQ(TextRecord(open)->pointSize, 12);
}

TEST_F(OneLineTextTest, PickedByItsBoxAndNeverWhileInEdit) {
  SetPointSize(0.1);
  tb::Handle h = MakeText({0, 0}, {0, 20}, "Orbidraft");
  const TextElement& t = *TextRecord(h);
  // The middle of the box, away from the line through the two points.
  const double mid[2] = {(t.box[0].first + t.box[2].first) / 2,
                         (t.box[0].second + t.box[2].second) / 2};
  PickRecord inside;
  inside.pickPoint[0] = mid[0] + (t.box[3].first - t.box[0].first) / 4;
  inside.pickPoint[1] = mid[1];
  inside.pickDistance = 0.001;
  EXPECT_TRUE(tool_->HitTest(h, inside));
  PickRecord outside = inside;
  outside.pickPoint[0] = t.box[3].first + 1;
  EXPECT_FALSE(tool_->HitTest(h, outside));
  TextRecord(h)->inEdit = 1;
  PickRecord again = inside;
  EXPECT_FALSE(tool_->HitTest(h, again));
}

TEST_F(OneLineTextTest, RecordStreamsWithItsExactLayout) {
  SetPointSize(0.1);
  tb::Handle h = MakeText({1.5, 2.5}, {3.5, 9.5}, "Orbidraft", 14, -1, 2);
  TextRecord(h)->face = 5;
  TextRecord(h)->padding151 = 0xA5;
  TextRecord(h)->padding509 = 0x5A;
  const Bytes bytes = Capture([&](std::int16_t f) { tool_->WriteElement(f, h); });
  // Size word, the record, no extra data.
  ASSERT_EQ(bytes.size(), 4u + 510u + 4u);
  EXPECT_EQ(tools_test::Field<std::int32_t>(bytes, 0), 510);
  const std::size_t r = 4;
  EXPECT_EQ(tools_test::Field<std::int32_t>(bytes, r + 0), 35);  // the kind
  EXPECT_EQ(tools_test::Field<std::int16_t>(bytes, r + 38), 2);
  EXPECT_EQ(tools_test::Field<double>(bytes, r + 110), 1.5);
  EXPECT_EQ(tools_test::Field<double>(bytes, r + 118), 2.5);
  EXPECT_EQ(tools_test::Field<double>(bytes, r + 128), 3.5);
  EXPECT_EQ(tools_test::Field<double>(bytes, r + 136), 9.5);
  EXPECT_EQ(tools_test::Field<std::int16_t>(bytes, r + 146), 14);
  EXPECT_EQ(tools_test::Field<std::int16_t>(bytes, r + 148), 1);
  EXPECT_EQ(bytes[r + 150], 5);
  EXPECT_EQ(bytes[r + 151], 0xA5);
  EXPECT_EQ(tools_test::Field<std::int16_t>(bytes, r + 152), -1);
  EXPECT_EQ(tools_test::Field<std::int16_t>(bytes, r + 154), 2);
  EXPECT_FLOAT_EQ(tools_test::Field<float>(bytes, r + 156), 1.4f);
  EXPECT_EQ(tools_test::Field<double>(bytes, r + 160), double{TextRecord(h)->originX});
  EXPECT_EQ(tools_test::Field<double>(bytes, r + 176 + 18), double{TextRecord(h)->box[1].first});
  EXPECT_EQ(tools_test::Field<float>(bytes, r + 248), float{TextRecord(h)->angle});
  EXPECT_EQ(bytes[r + 252], 9);
  EXPECT_EQ(std::string(bytes.begin() + r + 253, bytes.begin() + r + 262), "Orbidraft");
  EXPECT_EQ(bytes[r + 508], 0);
  EXPECT_EQ(bytes[r + 509], 0x5A);
}

// The bytes of a record in the other byte order, made field by field from
// the layout rather than by the program's own conversion.
Bytes OtherOrder(const Bytes& stream) {
  Bytes out = stream;
  auto reverse = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  reverse(0, 4);  // the size word
  const std::size_t r = 4;
  reverse(r + 0, 4);  // the kind
  // The common header's fields are converted as for every kind.
  FlipSpaceHeader(out.data() + r);
  // The one-line text's own fields.
  for (std::size_t at : {110, 118, 128, 136, 160, 168}) reverse(r + at, 8);
  for (std::size_t corner = 0; corner < 4; ++corner) {
    reverse(r + 176 + 18 * corner, 8);
    reverse(r + 184 + 18 * corner, 8);
  }
  for (std::size_t at : {146, 148, 152, 154}) reverse(r + at, 2);
  for (std::size_t at : {156, 248}) reverse(r + at, 4);
  reverse(r + 510, 4);  // no extra data
  return out;
}

TEST_F(OneLineTextTest, ReadsBackFromEitherByteOrderWithTheInEditByteCleared) {
  SetPointSize(0.1);
  tb::Handle h = MakeText({1.5, 2.5}, {3.5, 9.5}, "Orbidraft", 14, 1, 0);
  ElementHeader(h)->penColour = tb::RGBColor{0x1111, 0x2222, 0x3333};
  const Bytes host = Capture([&](std::int16_t f) { tool_->WriteElement(f, h); });
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other order" : "this order");
    Bytes stream = foreign ? OtherOrder(host) : host;
    stream[4 + 508] = 1;  // saved while the editor had it open
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    EXPECT_EQ(Replay(stream, [&](std::int16_t f) { handler_->ReadElement(f, &read); }),
              std::int32_t(stream.size()));
    ClearReadingFlags();
    ASSERT_TRUE(read);
    Own(read);
    ASSERT_EQ(ToolOfElement(read), tool_);
    const TextElement& a = *TextRecord(h);
    const TextElement& b = *TextRecord(read);
    EXPECT_EQ(b.inEdit, 0);
    EXPECT_EQ(b.pointSize, 14);
    EXPECT_EQ(b.justification, 1);
    EXPECT_EQ(b.verticalAlignment, 0);
    EXPECT_EQ(float{b.worldHeight}, float{a.worldHeight});
    EXPECT_EQ(float{b.angle}, float{a.angle});
    EXPECT_EQ(double{b.originX}, double{a.originX});
    EXPECT_EQ(double{b.box[3].second}, double{a.box[3].second});
    EXPECT_EQ(b.header.penColour.green, 0x2222);
    EXPECT_EQ(std::memcmp(b.text, a.text, 10), 0);
    // Every byte after the tool reference, but the cleared one.
    EXPECT_EQ(std::memcmp(tb::Deref(read) + 4, tb::Deref(h) + 4, 504), 0);
    // Picked again: the cleared byte leaves it visible.
    PickRecord pick;
    pick.pickPoint[0] = (b.box[0].first + b.box[2].first) / 2;
    pick.pickPoint[1] = (b.box[0].second + b.box[2].second) / 2;
    pick.pickDistance = 0.01;
    EXPECT_TRUE(tool_->HitTest(read, pick));
  }
}

TEST_F(OneLineTextTest, RecordsOfAnotherSizeOrPointCountAreRefused) {
  tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi");
  EXPECT_TRUE(tool_->IsValidElement(h));
  const Bytes good = Capture([&](std::int16_t f) { tool_->WriteElement(f, h); });
  struct Case {
    const char* what;
    std::int32_t size;
    std::int16_t count;
  };
  for (const Case& c :
       {Case{"509 bytes", 509, 2}, Case{"511 bytes", 511, 2}, Case{"three points", 510, 3}}) {
    SCOPED_TRACE(c.what);
    // The validity check on a record in memory.
    tb::OwnedHandle copy(tb::NewHandleClear(c.size));
    std::memcpy(tb::Deref(copy.get()), tb::Deref(h), std::size_t(std::min(c.size, 510)));
    ElementHeader(copy.get())->pointCount = c.count;
    EXPECT_FALSE(tool_->IsValidElement(copy.get()));
    // And the stream: refused as damaged, nothing kept.
    Bytes stream(good.begin(), good.begin() + 4);
    std::memcpy(stream.data(), &c.size, 4);
    stream.insert(stream.end(), good.begin() + 4, good.begin() + 4 + std::min(c.size, 510));
    if (c.size > 510) stream.insert(stream.end(), std::size_t(c.size - 510), 0);
    std::memcpy(stream.data() + 4 + 38, &c.count, 2);
    stream.insert(stream.end(), 4, 0);
    tb::Handle read;
    EXPECT_ANY_THROW(Replay(stream, [&](std::int16_t f) { handler_->ReadElement(f, &read); }));
    EXPECT_FALSE(read);
    ClearReadingFlags();
  }
  tb::OwnedHandle empty(tb::NewHandleClear(0));
  EXPECT_FALSE(tool_->IsValidElement(empty.get()));
}

TEST_F(OneLineTextTest, TextExportWritesTheStyleAndTheTextLines) {
  tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi draft", 14, 1);
  TextRecord(h)->face = 1;
  const Bytes bytes = Capture([&](std::int16_t f) {
    handler_->textExport.Reset();
    tool_->WriteTextAttributes(f, h);
  });
  const std::string text(bytes.begin(), bytes.end());
  // The style line: font, size, face and justification.
  EXPECT_NE(text.find("TEXT STYLE\t1\t14\t1\t1\r"), std::string::npos) << text;
  // The text line ends the block: its label, a tab, the characters and one
  // carriage return.
  const std::string tail = "TEXT\tOrbi draft\r";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST_F(OneLineTextTest, DuplicateHasItsOwnText) {
  tb::Handle& source = MakeText({0, 0}, {0, 10}, "Orbi");
  tb::Handle& copy = Own(source);
  tool_->DuplicateElement(&copy);
  ASSERT_NE(copy, source);
  SetOneLineTextString(*tool_, copy, tb::Str255("Changed"));
  EXPECT_EQ(TextRecord(source)->text[0], 4);
  EXPECT_EQ(std::memcmp(TextRecord(source)->text + 1, "Orbi", 4), 0);
  EXPECT_EQ(TextRecord(copy)->text[0], 7);
}

TEST_F(OneLineTextTest, ToolSettingsAndAttributeUse) {
  EXPECT_EQ(tool_->capacity, 2);
  EXPECT_EQ(tool_->minimumPoints, 2);
  EXPECT_EQ(tool_->handleStyle, 3);
  EXPECT_EQ(tool_->completionCode, 3);
  EXPECT_EQ(tool_->ElementHandleSize(7), 510);
  EXPECT_TRUE(tool_->IsText());
  tb::Handle h = MakeText({0, 0}, {0, 10}, "Orbi");
  ElementHeader(h)->pen.lineWeight = 2;
  for (std::int16_t table : {3, 4, 5})
    EXPECT_FALSE(tool_->RemapAttributeIndex(h, table, 2, 1, nullptr)) << table;
  // The element's style is its own, not the handler's.
  handler_->textSize = 40;
  TextStyleRecord style;
  tool_->GetTextStyle(h, style);
  EXPECT_EQ(style.size, 12);
  handler_->GetTextStyleOf(h, style);
  EXPECT_EQ(style.size, 12);
  tool_->GetTextStyle(tb::kNoHandle, style);
  EXPECT_EQ(style.size, 40);
}

TEST_F(OneLineTextTest, SavedAndReopenedUnchanged) {
  SetPointSize(0.1);
  TLayerHandler& store = *doc_->Space(1);
  const ToolPoint starts[2] = {{1, 2}, {-3, 4}};
  for (int i = 0; i < 2; ++i) {
    tb::OwnedHandle h(tb::NewHandleClear(510));
    tool_->InitElementStyle(h.get());
    TextElement& t = *TextRecord(h.get());
    t.header.pointCount = 2;
    t.start = Point2DRecord{starts[i].v, starts[i].h, 0};
    t.direction = Point2DRecord{starts[i].v + i, starts[i].h + 5, 0};
    t.pointSize = static_cast<std::int16_t>(10 + 8 * i);
    t.font = 1;
    t.face = static_cast<std::uint8_t>(i);
    t.justification = static_cast<std::int16_t>(-i);
    t.verticalAlignment = 1;
    SetOneLineTextString(*tool_, h.get(), tb::Str255(i ? "second text" : "Orbidraft"));
    store.AddElement(h.release(), false, false, false);
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / ("one_line_text_file-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path path = folder / "texts.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  TMainDocument* reopened = &OpenDrawing(path);
  TLayerG& list = *store.list2D;
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), r = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(r), reopened->toolHandler->ToolOfKind(35));
    ASSERT_EQ(tb::GetHandleSize(r), 510);
    EXPECT_EQ(std::memcmp(tb::Deref(a) + 4, tb::Deref(r) + 4, 506), 0);
  }
  fs::remove_all(folder);
}

// Texts drawn into an offscreen world through the program's rotated-text
// call: four directions, each over its filled box.
class OneLineTextDrawingTest : public OffscreenDrawingTest<OneLineTextTest> {
 protected:
  void SetUp() override {
    OneLineTextTest::SetUp();
    InstallShellDrawingCalls();
    OpenScene({{35}});
  }
  void TearDown() override {
    CloseScene();
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    OneLineTextTest::TearDown();
  }
  bool IsFill(int v, int h) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
    return c.red > 0xE000 && c.green > 0xA000 && c.green < 0xE000 && c.blue < 0x8000;
  }
  bool IsInk(int v, int h) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
    return c.red < 0x6000 && c.green < 0x6000;
  }
};

TEST_F(OneLineTextDrawingTest, TextsAtFourAnglesOverTheirFilledBoxes) {
  // 14 screen units high at this zoom.
  const double ratio = doc_->layout->LayOutZoomFactor();
  const auto size = static_cast<std::int16_t>(std::lround(14 / ratio));
  struct Case {
    double angle;
    int v, h;  // the start point's pixel
  };
  const Case cases[] = {{0, 40, 20}, {30, 110, 20}, {90, 190, 150}, {180, 75, 195}};
  std::vector<tb::Handle> texts;
  for (const Case& c : cases) {
    const ToolPoint a = At(c.v, c.h);
    const double rad = c.angle * 3.14159265358979 / 180;
    // Turned counter-clockwise on the screen: up the screen is +first.
    const ToolPoint b = At(static_cast<int>(std::lround(c.v - 80 * std::sin(rad))),
                           static_cast<int>(std::lround(c.h + 80 * std::cos(rad))));
    tb::Handle& h = MakeText(a, b, "Orbidraft", size);
    TextElement& t = *TextRecord(h);
    t.header.fillPattern = 1;
    t.header.fillColour = tb::RGBColor{0xFFFF, 0xC000, 0x4000};
    t.header.penColour = tb::RGBColor{0, 0, 0x8000};
    tool_->ComputeElementBounds(h);
    Draw(h);
    texts.push_back(h);
  }
  WritePng("tools2d_one_line_texts.png");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].angle);
    const TextElement& t = *TextRecord(texts[i]);
    // The box's middle on the screen, and the pixels around it.
    const RealPair m = doc_->layout->LayOutWorldToScreenPointF(
        {(t.box[0].first + t.box[2].first) / 2, (t.box[0].second + t.box[2].second) / 2});
    int fill = 0, ink = 0;
    for (int v = int(m.first) - 4; v <= int(m.first) + 4; ++v)
      for (int h = int(m.second) - 20; h <= int(m.second) + 20; ++h) {
        if (v < 0 || h < 0 || v >= kSize || h >= kSize) continue;
        fill += IsFill(v, h) ? 1 : 0;
        ink += IsInk(v, h) ? 1 : 0;
      }
    EXPECT_GT(fill, 20);
    EXPECT_GT(ink, 5);
  }
}

TEST_F(OneLineTextDrawingTest, NothingWhileInEditAndOnlyTheBoxWhenTooSmall) {
  const ToolPoint a = At(100, 20), b = At(100, 180);
  tb::Handle& open = MakeText(a, b, "Orbidraft", 12);
  TextRecord(open)->header.fillPattern = 1;
  TextRecord(open)->inEdit = 1;
  Draw(open);
  tool_->SetSelected(open, 1);
  tool_->DrawHandles(open);
  EXPECT_EQ(MarkedIn(0, 0, kSize, kSize), 0);
  // Out of the editor its handles show.
  TextRecord(open)->inEdit = 0;
  tool_->DrawHandles(open);
  EXPECT_GT(MarkedIn(0, 0, kSize, kSize), 0);
  const tb::Rect whole{0, 0, kSize, kSize};
  tb::EraseRect(&whole);
  // A size below half a screen unit: the box is filled, no glyph drawn.
  tb::Handle& tiny = MakeText(a, b, "Orbidraft", 12);
  TextElement& t = *TextRecord(tiny);
  t.header.fillPattern = 1;
  t.header.fillColour = tb::RGBColor{0xFFFF, 0xC000, 0x4000};
  t.header.penColour = tb::RGBColor{0, 0, 0};
  t.worldHeight = static_cast<float>(doc_->layout->LayOutScreenToWorldLength(0.4));
  Draw(tiny);
  int ink = 0;
  for (int v = 0; v < kSize; ++v)
    for (int h = 0; h < kSize; ++h) ink += IsInk(v, h) ? 1 : 0;
  EXPECT_EQ(ink, 0);
}

}  // namespace
}  // namespace tools2d_test

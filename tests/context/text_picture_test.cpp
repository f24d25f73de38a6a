// Rotated text through the shell's Windows drawing calls (PNG sheet), the
// visible part of a run, and pictures drawn into huge destinations.
#include <cmath>
#include <cstring>
#include <string>

#include "context/windows_drawing_calls.h"
#include "context_fixture.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_info.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/script_text.h"
#include "platform/textedit/textedit.h"
#include "shell/windows_drawing.h"

namespace context_test {
namespace {

// What reached the rotated-text call.
struct SentRun {
  int h = 0, v = 0;
  std::string text;
  float angle = 0;
  bool scratch = false;
};
std::vector<SentRun>& Sent() {
  static std::vector<SentRun> sent;
  return sent;
}
void CaptureRotatedText(std::int16_t h, std::int16_t v, const std::uint8_t* text,
                        std::int32_t count, const std::uint8_t*, std::int16_t, tb::Style,
                        const tb::RGBColor&, float angle, std::uint8_t* scratch) {
  Sent().push_back(
      {h, v, std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(count)),
       angle, scratch != nullptr});
}

class TextPictureTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    InstallShellDrawingCalls();
    tb::TextFont(tb::systemFont);
    tb::TextSize(12);
    Sent().clear();
  }
  void TearDown() override {
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    tb::TextSize(0);
    ContextTest::TearDown();
  }
  void Capture() {
    WindowsDrawingCalls calls = InstalledWindowsDrawingCalls();
    calls.drawRotatedText = &CaptureRotatedText;
    InstallWindowsDrawingCalls(calls);
  }
  // The box of the marked pixels: left, top, right, bottom.
  std::vector<int> MarkedBox() const {
    std::vector<int> box{kSize, kSize, -1, -1};
    for (const auto& [h, v] : MarkedPixels()) {
      box[0] = std::min(box[0], h);
      box[1] = std::min(box[1], v);
      box[2] = std::max(box[2], h);
      box[3] = std::max(box[3], v);
    }
    return box;
  }
  void Text(double h, double v, float angle, const std::string& s, std::int32_t num = 1,
            std::int32_t den = 1) {
    qd.DrawRotatedText(h, v, angle, reinterpret_cast<const std::uint8_t*>(s.data()), num, den, 0,
                       static_cast<std::int16_t>(s.size()));
  }
};

TEST_F(TextPictureTest, TextRunsTurnClockwiseOnTheScreen) {
  const struct {
    float angle;
    // Where the text goes from (100, 100): right, down, left.
    int dh, dv;
  } cases[] = {{0, 1, 0}, {30, 1, 1}, {90, 0, 1}, {180, -1, 0}};
  for (const auto& c : cases) {
    Clear();
    Text(100, 100, c.angle, "Orbidraft");
    const std::vector<int> box = MarkedBox();
    ASSERT_GE(box[2], 0) << c.angle;
    const int width = box[2] - box[0], height = box[3] - box[1];
    if (c.dh > 0) {
      EXPECT_GT(box[2], 140) << c.angle;
    }
    if (c.dh < 0) {
      EXPECT_LT(box[0], 60) << c.angle;
    }
    if (c.dv > 0) {
      EXPECT_GT(box[3], 125) << c.angle;
    }
    if (c.dv == 0) {
      EXPECT_GT(width, 2 * height) << c.angle;
    }
    if (c.dh == 0) {
      EXPECT_GT(height, 2 * width) << c.angle;
    }
  }
  // The sheet: the four angles from one point, a scaled run, a text block.
  Clear();
  for (float angle : {0.0f, 30.0f, 90.0f, 180.0f}) Text(100, 100, angle, "Orbidraft");
  Text(10, 190, 0, "Scaled", 3, 2);
  WritePng("context_text.png");
}

// A run in a family's number of a script system draws that script's
// characters: 0xE1 is alpha in Mac Greek and a middle dot in Mac Roman.
TEST_F(TextPictureTest, ARunInAScriptFontDrawsThatScriptsCharacters) {
  const std::int16_t roman = tb::FontNumberOf("DejaVu Sans");
  const std::int16_t greek = tb::FontNumberInScript("DejaVu Sans", 6);
  ASSERT_NE(roman, 0);
  ASSERT_EQ(tb::ScriptOfFont(greek), 6);
  tb::TextSize(40);
  std::size_t ink[2] = {};
  for (int i = 0; i < 2; ++i) {
    Clear();
    tb::TextFont(i == 0 ? roman : greek);
    Text(60, 120, 0, "\xE1");
    ink[i] = MarkedPixels().size();
  }
  EXPECT_GT(ink[0], 0u);
  EXPECT_GT(ink[1], 3 * ink[0]) << "the alpha has more ink than the middle dot";
}

TEST_F(TextPictureTest, OnlyTheVisiblePairsAreSentFromTheFirstVisibleOne) {
  Capture();
  const std::string line = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const int pairWidth = tb::TextWidth(line.data(), 0, 2);
  qd.SetClipRect({50, 60, 150, 140});
  Text(20, 100, 0, line);
  ASSERT_EQ(Sent().size(), 1u);
  const SentRun run = Sent()[0];
  const std::size_t first = line.find(run.text.substr(0, 2));
  EXPECT_EQ(first % 2, 0u);
  EXPECT_GT(first, 0u);
  EXPECT_EQ(run.text, line.substr(first, run.text.size()));
  // The start point advanced by the width of the pairs left out.
  EXPECT_EQ(run.h, 20 + tb::TextWidth(line.data(), 0, static_cast<std::int16_t>(first)));
  EXPECT_LE(run.h, 60);
  EXPECT_GT(run.h + pairWidth, 60);
  EXPECT_EQ(run.angle, -0.0f);
  EXPECT_TRUE(run.scratch);

  // Clip mode 1 leaves out the pair that straddles the clip's edge.
  Sent().clear();
  qd.SetTextClipMode(1);
  Text(20, 100, 0, line);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_GE(Sent()[0].h, 60);
  EXPECT_LT(Sent()[0].text.size(), run.text.size());
  EXPECT_EQ(qd.SetTextClipMode(0), 1);

  // The angle goes to the Windows layer negated; nothing visible, nothing sent.
  Sent().clear();
  Text(100, 100, 30, "AB");
  Text(100, 10, 0, "AB");
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].angle, -30.0f);
}

TEST_F(TextPictureTest, ScaleFactorsShrinkTogetherAndTinyTextIsSkipped) {
  Capture();
  // 500000 / 100000 becomes 5000 / 1000: the run is 5 times the port size.
  Text(60, 100, 0, "A", 500000, 100000);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(tb::GetQDPort()->txSize, 12);
  Sent().clear();
  Text(60, 100, 0, "A", 1, 100);  // 0.12 points
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TextPictureTest, WithBothBuffersTakenTheRunGetsABlockOfItsOwn) {
  Capture();
  std::uint8_t* a = AcquirePolygonBuffer();
  std::uint8_t* b = AcquirePolygonBuffer();
  Text(60, 100, 0, "Held");
  ReleasePolygonBuffer(a);
  ReleasePolygonBuffer(b);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_TRUE(Sent()[0].scratch);
}

TEST_F(TextPictureTest, TextWidthsAddUpInChunks) {
  const std::string s = "The quick brown fox jumps over the lazy dog";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  EXPECT_EQ(TextWidthInChunks(bytes, 0, static_cast<std::int32_t>(s.size())),
            tb::TextWidth(s.data(), 0, static_cast<std::int16_t>(s.size())));
  EXPECT_EQ(TextWidthInChunks(bytes, 4, 0), 0);
}

TEST_F(TextPictureTest, TextBlocksDrawTurnedThroughTheHookOrRunByRun) {
  const tb::Rect frame{0, 0, 60, 150};
  tb::TEHandle te = tb::TEStyleNew(&frame, &frame);
  const std::string s = "Block\rtext";
  tb::TESetText(s.data(), static_cast<std::int32_t>(s.size()), te);
  std::vector<int> boxes[2];
  for (int recording = 0; recording < 2; ++recording) {
    Clear();
    OutputStateScope flag(PictureRecordingFlag, recording == 1);
    qd.DrawTextBlock(100, 40, 90, te, {0, 0, kSize, kSize}, 1, 1, nullptr);
    boxes[recording] = MarkedBox();
    const std::vector<int>& box = boxes[recording];
    ASSERT_GE(box[2], 0) << recording;
    // Turned a quarter clockwise: the lines run downwards, left of h 100.
    EXPECT_GT(box[3] - box[1], box[2] - box[0]) << recording;
    EXPECT_LE(box[2], 101) << recording;
    EXPECT_EQ(RotatedTextState.context, nullptr);
    EXPECT_EQ(tb::TERecOf(te)->viewRect, frame);
  }
  // Both ways place the runs alike.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(boxes[0][i], boxes[1][i], 2) << i;
  tb::TEDispose(te);
}

// A line of a Roman and a Hebrew font is sent piece by piece in the order
// the whole line reads, at the same places whether the record draws it or
// a picture records it.
TEST_F(TextPictureTest, ALineOfSeveralFontsIsSentInTheOrderItReads) {
  const std::int16_t hebrew = tb::FontNumberInScript("DejaVu Sans", tb::kHebrewScript);
  ASSERT_NE(hebrew, 0);
  const tb::Rect frame{0, 0, 40, 190};
  tb::TEHandle te = tb::TEStyleNew(&frame, &frame);
  const std::string word = tb::Utf8ToScript("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", tb::kHebrewScript);
  const std::string s = "Total: " + word + " 25";
  tb::TESetText(s.data(), static_cast<std::int32_t>(s.size()), te);
  tb::TESetSelect(7, static_cast<std::int16_t>(7 + word.size()), te);
  tb::TextStyle ts;
  ts.tsFont = hebrew;
  tb::TESetStyle(tb::doFont, &ts, false, te);
  Capture();
  std::vector<SentRun> sent[2];
  for (int recording = 0; recording < 2; ++recording) {
    Sent().clear();
    OutputStateScope flag(PictureRecordingFlag, recording == 1);
    qd.DrawTextBlock(5, 40, 0, te, {0, 0, kSize, kSize}, 1, 1, nullptr);
    sent[recording] = Sent();
    std::vector<std::string> texts;
    for (const SentRun& r : sent[recording]) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Total: ", "25", " ", word})) << recording;
  }
  ASSERT_EQ(sent[0].size(), sent[1].size());
  for (std::size_t k = 0; k < sent[0].size(); ++k) {
    EXPECT_NEAR(sent[0][k].h, sent[1][k].h, 1) << k;
    EXPECT_NEAR(sent[0][k].v, sent[1][k].v, 1) << k;
    if (k > 0) {
      EXPECT_GT(sent[0][k].h, sent[0][k - 1].h) << k;
    }
  }
  tb::TEDispose(te);
}

// A bracket in the Roman font between two Hebrew runs reads right to left:
// it is sent as its mirror, drawn or recorded.
TEST_F(TextPictureTest, ABracketBetweenHebrewRunsIsSentMirrored) {
  const std::int16_t hebrew = tb::FontNumberInScript("DejaVu Sans", tb::kHebrewScript);
  ASSERT_NE(hebrew, 0);
  const tb::Rect frame{0, 0, 40, 190};
  tb::TEHandle te = tb::TEStyleNew(&frame, &frame);
  const std::string shalom =
      tb::Utf8ToScript("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", tb::kHebrewScript);
  const std::string olam = tb::Utf8ToScript("\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", tb::kHebrewScript);
  const std::string s = shalom + "(" + olam;
  tb::TESetText(s.data(), static_cast<std::int32_t>(s.size()), te);
  tb::TextStyle ts;
  ts.tsFont = hebrew;
  tb::TESetSelect(0, 4, te);
  tb::TESetStyle(tb::doFont, &ts, false, te);
  tb::TESetSelect(5, 9, te);
  tb::TESetStyle(tb::doFont, &ts, false, te);
  Capture();
  for (int recording = 0; recording < 2; ++recording) {
    Sent().clear();
    OutputStateScope flag(PictureRecordingFlag, recording == 1);
    qd.DrawTextBlock(5, 40, 0, te, {0, 0, kSize, kSize}, 1, 1, nullptr);
    std::vector<std::string> texts;
    for (const SentRun& r : Sent()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{olam, ")", shalom})) << recording;
  }
  tb::TEDispose(te);
}

TEST_F(TextPictureTest, HugeDestinationsDrawPixelByPixelLeavingWhiteOut) {
  // A 4 x 4 picture: column 1 black, the rest white.
  const tb::Rect frame{0, 0, 4, 4};
  tb::QDProcs* procs = world_->grafProcs;
  world_->grafProcs = nullptr;  // the picture records through the standard procedures
  tb::PicHandle pic = tb::OpenPicture(&frame);
  const tb::Rect column{0, 1, 4, 2};
  tb::PaintRect(&column);
  tb::ClosePicture();
  world_->grafProcs = procs;
  ASSERT_TRUE(pic);
  // Green everywhere first: white picture pixels must leave it.
  const tb::RGBColor green{0, 0xFFFF, 0};
  tb::RGBForeColor(&green);
  const tb::Rect all{0, 0, kSize, kSize};
  tb::PaintRect(&all);
  tb::ForeColor(tb::blackColor);
  recorder_ = Recorder{};
  // 40,000 pixels wide: column 1 covers h -9950 .. 50, column 2 50 .. 10050.
  qd.SetClipRect({0, 0, 100, 100});
  qd.DrawPicture({0, -19950, 50, 20050}, pic);
  EXPECT_EQ(Colour(10, 10), (tb::RGBColor{0, 0, 0}));
  EXPECT_EQ(Colour(49, 49), (tb::RGBColor{0, 0, 0}));
  EXPECT_EQ(Colour(50, 10), green);
  EXPECT_EQ(Colour(10, 50), green);
  EXPECT_EQ(Colour(150, 150), green);

  // Within range, the toolbox scales it.
  qd.SetClipRect({0, 0, kSize, kSize});
  qd.DrawPicture({100, 100, 140, 140}, pic);
  EXPECT_EQ(Colour(115, 120), (tb::RGBColor{0, 0, 0}));
  EXPECT_EQ(Colour(125, 120), green);
  // No picture or an empty destination: nothing.
  qd.DrawPicture({160, 160, 160, 190}, pic);
  EXPECT_EQ(Colour(170, 170), green);
  tb::KillPicture(pic);
  WritePng("context_picture.png");
}

TEST_F(TextPictureTest, TextRecordedIntoAPictureGoesInAsAnImage) {
  tb::QDProcs* procs = world_->grafProcs;
  world_->grafProcs = nullptr;
  const tb::Rect frame{0, 0, kSize, kSize};
  tb::PicHandle pic = tb::OpenPicture(&frame);
  Text(40, 100, 30, "Recorded");
  tb::ClosePicture();
  world_->grafProcs = procs;
  ASSERT_TRUE(pic);
  tb::PictInfo info;
  ASSERT_EQ(tb::GetPictInfo(pic, &info), 0);
  EXPECT_EQ(info.textCount, 0);
  EXPECT_GE(info.bitMapCount + info.pixMapCount, 1);
  // Played back, the image shows the text.
  const tb::Rect all{0, 0, kSize, kSize};
  tb::EraseRect(&all);
  tb::DrawPicture(pic, &frame);
  EXPECT_FALSE(MarkedPixels().empty());
  tb::KillPicture(pic);
}

TEST_F(TextPictureTest, PrintedFillsAreOnePolyPolygonWithTheHoleEmpty) {
  OutputStateScope output(OutputModeFlag, true);
  OutputStateScope printing(PrintingFlag, true);
  PointListScope list;
  for (const auto& [h, v] : std::vector<std::pair<double, double>>{
           {20, 20}, {120, 20}, {120, 120}, {20, 120}, {50, 50}, {90, 50}, {90, 90}, {50, 90}})
    AddPointToList(h, v);
  PointListBounds();
  const std::int16_t table[] = {2, 1, 4, 5, 8};
  qd.FillPath(list.get(), table, 1);
  EXPECT_TRUE(Marked(30, 30));
  EXPECT_TRUE(Marked(100, 100));
  EXPECT_FALSE(Marked(70, 70));
  EXPECT_FALSE(Marked(130, 70));
  // Without a free buffer nothing is filled.
  Clear();
  std::uint8_t* a = AcquirePolygonBuffer();
  std::uint8_t* b = AcquirePolygonBuffer();
  qd.FillPath(list.get(), table, 1);
  ReleasePolygonBuffer(a);
  ReleasePolygonBuffer(b);
  EXPECT_TRUE(MarkedPixels().empty());
}

TEST(TextHelpers, MappingRotatingAndPackedColours) {
  const PixelRect from{0, 0, 10, 20}, to{100, 200, 120, 240};
  const PointVH p = MapPointBetweenRects({5, 10}, from, to);
  EXPECT_DOUBLE_EQ(p.v, 110);
  EXPECT_DOUBLE_EQ(p.h, 220);
  EXPECT_EQ(MapRectBetweenRects(from, from, to), to);
  PointVH q[1] = {{0, 10}};
  RotatePointList(q, 1, {0, 0}, 90);
  EXPECT_NEAR(q[0].v, 10, 1e-12);
  EXPECT_NEAR(q[0].h, 0, 1e-12);
  EXPECT_EQ(PackedRGBToColour(0x00FF8001), (tb::RGBColor{0xFF00, 0x8000, 0x0100}));
}

}  // namespace
}  // namespace context_test

// A drawing read from a hand-written text, drawn into an offscreen world
// (ptf_hand_written.png in the build folder), and the refusal alert of a
// wrong line on the screen (ptf_refusal_alert.png).
#include <gtest/gtest.h>

#include "document/element_kind.h"
#include "tests/exchange/ptf_test_support.h"
#include "tests/tools2d/offscreen_scene.h"

namespace ptf_test {
namespace {

// Turns chosen pixels into point lines, reads the text into the document, draws the elements built
// from it and counts marks near those pixels, so a wrong unit, axis order or position leaves an
// expected edge empty. The fixtures stack: the document comes first, then the tool handler taken
// from it, then the scene, which must be open before a pixel can be converted. The refusal test
// needs no scene and uses the plain fixture.
class PtfPictureHandler : public PtfTest {
 protected:
  void SetUp() override {
    PtfTest::SetUp();
    handler_ = doc_->toolHandler;
  }
  TToolHandler* handler_ = nullptr;
};

class PtfPicture : public tools2d_test::OffscreenDrawingTest<PtfPictureHandler> {
 protected:
  void SetUp() override {
    PtfPictureHandler::SetUp();
    OpenScene({{2, 4, 9, 13}});
  }
  void TearDown() override {
    CloseScene();
    PtfPictureHandler::TearDown();
  }
  // The two values of a point line for the pixel (v, h), in metres.
  std::string Values(int v, int h) const {
    const ToolPoint w = At(v, h);
    // The text declares metres, so model units are divided out; h is written before v, although
    // the arguments come as v, h.
    const double m = doc_->layout->modelUnitsPerMetre;
    return std::to_string(w.h / m) + "\t" + std::to_string(w.v / m);
  }
};

TEST_F(PtfPicture, AHandWrittenDrawingIsDrawnWhereItsPointsLie) {
  const std::vector<std::string> lines = {
      "DRAWING",
      "UNITS\tMETRES",
      "SPACE\tPLAN",
      "LIST\t2D",
      "ELEMENT\tRectangle",
      "\tPOINTS\t2",
      "\tPOINT\t1\t" + Values(20, 20),
      "\tPOINT\t2\t" + Values(80, 120),
      "ELEMENT\tPolyline",
      "\tPOINTS\t4",
      "\tPOINT\t1\t" + Values(100, 140),
      "\tPOINT\t2\t" + Values(170, 190),
      "\tPOINT\t3\t" + Values(170, 130),
      "\tPOINT\t4\t" + Values(100, 140),
      "ELEMENT\tLine",
      "\tPOINTS\t2",
      "\tPOINT\t1\t" + Values(180, 10),
      "\tPOINT\t2\t" + Values(180, 100),
      "END DRAWING",
  };
  // Read also returns 0 for a refused text, so only the refusal code shows that the lines were
  // accepted.
  ASSERT_EQ(Read(Join(lines)), 0);
  ASSERT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> elements = Elements2D();
  ASSERT_EQ(elements.size(), 3u);
  for (tb::Handle h : elements) Draw(h);
  WritePng("ptf_hand_written.png");
  // Boxes are top, left, bottom, right: the side at v = 20 crosses rows 18 to 23, and about 60
  // columns are searched for more than 40 marks.
  EXPECT_GT(MarkedIn(18, 40, 23, 100), 40) << "the rectangle's top side";
  EXPECT_GT(MarkedIn(30, 18, 70, 23), 30) << "the rectangle's left side";
  EXPECT_GT(MarkedIn(178, 20, 183, 90), 50) << "the line";
  EXPECT_GT(MarkedIn(168, 135, 173, 185), 40) << "the polyline's base";
  EXPECT_EQ(MarkedIn(30, 30, 70, 110), 0) << "inside the rectangle";
}

using RefusalPicture = PtfTest;

TEST_F(RefusalPicture, TheAlertOfAWrongLineOnTheScreen) {
  alertPng_ = std::string(ORB_BUILD_DIR) + "/ptf_refusal_alert.png";
  const std::vector<std::string> lines = {"DRAWING",     "LIST\t2D",         "ELEMENT\tLine",
                                          "\tPOINTS\t2", "\tPOINT\t1\t0\t0", "\tPOINT\t3\t1\t1",
                                          "END DRAWING"};
  ASSERT_EQ(Read(Join(lines)), 0);
  // Two points are declared, but number 3 follows number 1 on the sixth line.
  EXPECT_EQ(LastPtfRefusal().code, 17);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0],
            "The text file cannot be read (17): The point number is out of order. Line 6: "
            "POINT 3 1 1");
  // The path must have been cleared during this run; the file alone could remain from an earlier
  // one.
  EXPECT_TRUE(alertPng_.empty()) << "the alert was drawn and written";
  EXPECT_TRUE(fs::exists(std::string(ORB_BUILD_DIR) + "/ptf_refusal_alert.png"));
}

}  // namespace
}  // namespace ptf_test

// The drawing bottlenecks: replaced procedures see every primitive, and an
// open picture's recorder is handed each one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/regions.h"
#include "qd_test_support.h"

namespace tb {
namespace {

using testing::World;

// One log shared by the whole test program, so a test has to clear it before recording.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Turns each recorder call into a short string holding the verb number and a few chosen arguments,
// so a whole drawing sequence can be compared as one list.
class LoggingRecorder : public PictureRecorder {
 public:
  void RecordLine(CGrafPort&, Point from, Point to) override {
    Log().push_back("line " + std::to_string(from.h) + "," + std::to_string(from.v) + "-" +
                    std::to_string(to.h) + "," + std::to_string(to.v));
  }
  void RecordRect(CGrafPort& port, GrafVerb verb, const Rect&) override {
    // The suffix appears only if the port's fill pattern is already gray when the recorder is
    // called, which checks that FillRect sets it first.
    Log().push_back("rect " + std::to_string(verb) +
                    (verb == kFill && port.fillPat == kGrayPat ? " gray" : ""));
  }
  void RecordRRect(CGrafPort&, GrafVerb verb, const Rect&, std::int16_t w, std::int16_t) override {
    Log().push_back("rrect " + std::to_string(verb) + " " + std::to_string(w));
  }
  void RecordOval(CGrafPort&, GrafVerb verb, const Rect&) override {
    Log().push_back("oval " + std::to_string(verb));
  }
  void RecordArc(CGrafPort&, GrafVerb verb, const Rect&, std::int16_t s, std::int16_t a) override {
    Log().push_back("arc " + std::to_string(verb) + " " + std::to_string(s) + " " +
                    std::to_string(a));
  }
  void RecordPoly(CGrafPort&, GrafVerb verb, PolyHandle) override {
    Log().push_back("poly " + std::to_string(verb));
  }
  void RecordRgn(CGrafPort&, GrafVerb verb, RgnHandle) override {
    Log().push_back("rgn " + std::to_string(verb));
  }
  void RecordBits(CGrafPort&, BitsRef, const Rect&, const Rect&, std::int16_t mode,
                  RgnHandle) override {
    Log().push_back("bits " + std::to_string(mode));
  }
  void RecordText(CGrafPort&, std::int16_t, const void*, Point, Point) override {
    Log().push_back("text");
  }
  void RecordComment(CGrafPort&, std::int16_t kind, std::int16_t, Handle) override {
    Log().push_back("comment " + std::to_string(kind));
  }
};

// The order of calls must match kExpected entry for entry. Text and CopyBits are not exercised
// here.
void DrawEveryPrimitive() {
  Rect r{2, 2, 12, 12};
  MoveTo(1, 1);
  LineTo(5, 6);
  FrameRect(&r);
  FillRect(&r, &kGrayPat);
  PaintRoundRect(&r, 4, 4);
  EraseOval(&r);
  InvertArc(&r, 10, 20);
  PolyHandle poly = OpenPoly();
  MoveTo(0, 0);
  LineTo(5, 0);
  LineTo(0, 5);
  ClosePoly();
  PaintPoly(poly);
  KillPoly(poly);
  RgnHandle rgn = NewRgn();
  RectRgn(rgn, &r);
  FrameRgn(rgn);
  DisposeRgn(rgn);
  StdComment(100, 0, kNoHandle);
}

// The first number after a shape is its verb: frame 0, paint 1, erase 2, invert 3, fill 4.
// PaintRoundRect with corner width 4 therefore logs "rrect 1 4".
const std::vector<std::string> kExpected = {
    "line 1,1-5,6", "rect 0", "rect 4 gray", "rrect 1 4",  "oval 2",
    "arc 3 10 20",  "poly 1", "rgn 0",       "comment 100"};  // polygon outlines stay out

TEST(Bottlenecks, RecorderSeesEveryPrimitiveWhileDrawing) {
  World w(16, 16);
  LoggingRecorder recorder;
  Log().clear();
  // The port holds a plain pointer to a local object, so it is cleared again before the recorder
  // goes out of scope.
  w.port()->picSave = &recorder;
  DrawEveryPrimitive();
  w.port()->picSave = nullptr;
  EXPECT_EQ(Log(), kExpected);
  EXPECT_FALSE(w.Marked().empty());  // drawing still happens
}

TEST(Bottlenecks, HiddenPenRecordsWithoutDrawing) {
  World w(16, 16);
  LoggingRecorder recorder;
  Log().clear();
  w.port()->picSave = &recorder;
  // A hidden pen must stop the pixels but not the recording: the log is the same as in the test
  // above while the bitmap stays unmarked. ShowPen balances the call.
  HidePen();
  DrawEveryPrimitive();
  ShowPen();
  w.port()->picSave = nullptr;
  EXPECT_EQ(Log(), kExpected);
  EXPECT_TRUE(w.Marked().empty());
}

TEST(Bottlenecks, ReplacedProceduresAreCalledAndCanDrawThrough) {
  World w(16, 16);
  QDProcs procs;
  // Fills in the standard procedures first, so the entries not replaced below keep working.
  SetStdCProcs(&procs);
  EXPECT_EQ(procs.rectProc, &StdRect);
  // Lambdas used as plain function pointers cannot capture, so the counters are static. They are
  // reset because statics keep their values if the test is repeated in one process.
  static int rects = 0, lines = 0, bits = 0;
  rects = lines = bits = 0;
  procs.rectProc = [](GrafVerb verb, const Rect* r) {
    ++rects;
    StdRect(verb, r);
  };
  procs.lineProc = [](Point) { ++lines; };  // swallows lines
  procs.bitsProc = [](BitsRef src, const Rect* s, const Rect* d, std::int16_t, RgnHandle m) {
    ++bits;
    // Passes srcCopy on in place of the mode it was given, so the srcXor requested below never
    // reaches StdBits.
    StdBits(src, s, d, srcCopy, m);
  };
  w.port()->grafProcs = &procs;
  Rect r{1, 1, 4, 4};
  PaintRect(&r);
  MoveTo(10, 10);
  LineTo(15, 15);
  // This paint goes to the second world, whose port has no replaced procedures, so rects stays at
  // 1. SetGWorld then returns to the first port for the copy.
  World src(2, 2);
  Rect all{0, 0, 2, 2};
  PaintRect(&all);
  PixMap srcMap = src.map();
  SetGWorld(w.port(), nullptr);
  Rect to{10, 10, 12, 12};
  CopyBits(srcMap, *GetPortBitMapForCopyBits(w.port()), &all, &to, srcXor, kNoHandle);
  w.port()->grafProcs = nullptr;
  EXPECT_EQ(rects, 1);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(bits, 1);
  // The line from 10,10 to 15,15 would have marked pixels beyond the 2 by 2 copy. Their absence
  // shows that the replacement swallowed it.
  EXPECT_EQ(w.Marked(), testing::RectsSet({{1, 1, 4, 4}, {10, 10, 12, 12}}));
}

}  // namespace
}  // namespace tb

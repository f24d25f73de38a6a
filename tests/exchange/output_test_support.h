// The drawing the output tests print and export: a 100 x 150 mm rectangle
// and a circle of 40 mm across at drawing scale 1:1 (world units are
// metres), laid out on 2 pages across and 3 down; helpers that read rendered
// pixels, run a program of the test machine and read a PNG back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "context/drawing_resources.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/output_render.h"
#include "platform/framework/window.h"
#include "platform/images/image_reader.h"
#include "platform/quickdraw/pixmaps.h"
#include "threedmf_test_support.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace output_test {

namespace fs = std::filesystem;
using fs::path;

class OutputTest : public threedmf_test::ThreeDMFTest {
 protected:
  void SetUp() override {
    ThreeDMFTest::SetUp();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    doc_->layout->drawingScale = 1.0;
    doc_->layout->pagesAcross = 2;
    doc_->layout->pagesDown = 3;
  }

  // The fixture's two elements in space 1: the rectangle from (0, 0) to
  // 150 mm down the first axis and 100 mm along the second, and the circle
  // of radius 20 mm centred at (75 mm, 50 mm).
  void AddFixture() {
    TTool* rect = doc_->toolHandler->ToolOfKind(9);
    tb::Handle r = tb::NewHandleClear(rect->ElementHandleSize(2));
    rect->InitElementStyle(r);
    ElementHeader(r)->pointCount = 2;
    *ElementVertex(r, 1) = Point2DRecord{0.0, 0.0, 0};
    *ElementVertex(r, 2) = Point2DRecord{0.15, 0.10, 0};
    rect->ComputeElementBounds(r);
    doc_->currentSpace->AddElement(r, false, false, false);
    TTool* circle = doc_->toolHandler->ToolOfKind(15);
    tb::Handle c = tb::NewHandleClear(circle->ElementHandleSize(2));
    circle->InitElementStyle(c);
    ElementHeader(c)->pointCount = 2;
    *ElementVertex(c, 1) = Point2DRecord{0.075, 0.05, 0};
    *ElementVertex(c, 2) = Point2DRecord{0.095, 0.05, 0};
    circle->ComputeElementBounds(c);
    doc_->currentSpace->AddElement(c, false, false, false);
  }

  std::int32_t Count2D() const { return doc_->currentSpace->list2D->ElementCount(); }

  // Runs a shell command line of the test machine; its exit status.
  static int Run(const std::string& line) {
    return std::system((line + " >/dev/null 2>&1").c_str());
  }
  static bool Have(const std::string& program) { return Run("command -v " + program) == 0; }
  // The output of a command line.
  static std::string Output(const std::string& line) {
    std::string out;
    if (FILE* p = popen(line.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
      pclose(p);
    }
    return out;
  }
};

// The columns (and rows) of an RGB image that hold a dark pixel: the
// drawing's extent in the image.
struct InkExtent {
  int left = -1, right = -1, top = -1, bottom = -1;
  int Width() const { return left < 0 ? 0 : right - left + 1; }
  int Height() const { return top < 0 ? 0 : bottom - top + 1; }
};
inline InkExtent InkOf(const img::DecodedImage& image) {
  InkExtent e;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      if (p[0] > 128 || p[1] > 128 || p[2] > 128) continue;
      if (e.left < 0 || x < e.left) e.left = int(x);
      if (x > e.right) e.right = int(x);
      if (e.top < 0) e.top = int(y);
      e.bottom = int(y);
    }
  }
  return e;
}

// An output test whose resolution dialog ('VW01' with field 'Edpi') is
// answered with `typedDpi_`; 0 cancels it. Counts the dialogs and keeps the
// last one's title.
class ResolutionDialogTest : public OutputTest {
 protected:
  explicit ResolutionDialogTest(std::int32_t dpi) : typedDpi_(dpi) {}
  void SetUp() override {
    OutputTest::SetUp();
    AddFixture();
    previousLoop_ = SetModalDialogLoop([this](fw::TWindow& window) {
      ++dialogs_;
      dialogTitle_ = window.GetTitle();
      if (auto* v = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01"))))
        v->SetNumberById(fw::MakeID("Edpi"), typedDpi_);
      return typedDpi_ ? fw::kOkItem : fw::MakeID("cncl");
    });
  }
  void TearDown() override {
    SetModalDialogLoop(previousLoop_);
    SetOutputBandMemoryForTests(0);
    OutputTest::TearDown();
  }

  std::int32_t typedDpi_;
  int dialogs_ = 0;
  std::string dialogTitle_;
  ModalDialogLoop previousLoop_;
};

}  // namespace output_test

// Shared set-up of the parametric text tests: a new drawing per test (the
// program's units are started by the exchange tests' environment), a
// temporary folder, refusal alerts answered (and their text kept) without a
// person, and helpers that build elements, write a drawing and read texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/layout.h"
#include "dimensions/dimensions_unit.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "exchange/ptf_reader.h"
#include "exchange/ptf_writer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/windows/window_manager.h"
#include "tests/exchange/threedmf_test_support.h"
#include "tools/tool_flags.h"

namespace ptf_test {

namespace fs = std::filesystem;

class PtfTest : public threedmf_test::ThreeDMFTest {
 protected:
  void SetUp() override {
    // The group, symbol and dimension kinds, once for the program.
    static const bool started = [] {
      InitEditingUnit();
      DimensionUnitInit();
      return true;
    }();
    (void)started;
    ThreeDMFTest::SetUp();
    shown_.clear();
    alertPng_.clear();
    tb::SetModalIdleHook([this] {
      tb::WindowPtr front = tb::FrontWindow();
      if (front && tb::IsDialog(front)) {
        tb::Handle h;
        std::int16_t type = 0;
        tb::Rect box;
        tb::GetDialogItem(front, 2, &type, &h, &box);
        tb::Str255 text;
        tb::GetDialogItemText(h, text);
        shown_.push_back(text.Str());
        auto* host = dynamic_cast<host::HeadlessHost*>(&host::Current());
        if (host && !alertPng_.empty()) {
          tb::PresentScreen();
          host->WritePng(alertPng_);
          alertPng_.clear();
        }
        if (host) host->Key(host::kVK_Return);
      }
    });
  }
  void TearDown() override {
    tb::SetModalIdleHook(nullptr);
    ThreeDMFTest::TearDown();
  }

  TLayerHandler& Store() { return *doc_->currentSpace; }
  TToolHandler& Tools() { return *doc_->toolHandler; }

  // An element of the kind built from (v, h) points and stored.
  tb::Handle Build(std::int16_t kind, const std::vector<std::pair<double, double>>& pts) {
    TTool* tool = Tools().ToolOfKind(kind);
    EXPECT_NE(tool, nullptr) << kind;
    if (!tool) return tb::kNoHandle;
    std::vector<Point2DRecord> p;
    for (const auto& [v, h] : pts) p.push_back(Point2DRecord{v, h, 0});
    p.push_back({});
    const std::uint8_t saved = gNonInteractiveBuild;
    gNonInteractiveBuild = 1;
    tb::Handle made = BuildElementWithTool(Store(), *tool, static_cast<std::int16_t>(pts.size()),
                                           p.data(), true, false, false);
    gNonInteractiveBuild = saved;
    EXPECT_TRUE(made) << kind;
    return made;
  }

  // The text of the drawing as the export writes it.
  std::string Written() {
    const fs::path p = folder_ / "out.ptf";
    EXPECT_EQ(WritePtfFile(*doc_, p), 0);
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
      if (c == '\r' || c == '\n') {
        if (c == '\n' && !out.empty() && line.empty() && lastWasCR_) {
          lastWasCR_ = false;
          continue;
        }
        out.push_back(line);
        line.clear();
        lastWasCR_ = c == '\r';
      } else {
        line += c;
        lastWasCR_ = false;
      }
    }
    if (!line.empty()) out.push_back(line);
    return out;
  }
  // Reads the text (lines joined with CR) into the drawing; answers the
  // reader's code (0 also for a refused file, whose refusal is kept).
  std::int16_t Read(const std::string& text) {
    return ReadPtfFile(*doc_, WriteFile("in.ptf", text));
  }
  static std::string Join(const std::vector<std::string>& lines, const char* end = "\r") {
    std::string out;
    for (const std::string& l : lines) out += l + end;
    return out;
  }
  std::vector<tb::Handle> Elements2D() {
    std::vector<tb::Handle> out;
    TLayerG* list = Store().list2D;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) out.push_back(list->ElementAt(i));
    return out;
  }

  std::vector<std::string> shown_;
  std::string alertPng_;
  static inline bool lastWasCR_ = false;
};

// The lines every file here begins with: header, units, list.
inline std::vector<std::string> Head() {
  return {"DRAWING",     "UNITS\tMETRES", "ANGLES\tDEGREES", "COORDINATES\tCARTESIAN COORDINATES",
          "SPACE\tPLAN", "LIST\t2D"};
}

}  // namespace ptf_test

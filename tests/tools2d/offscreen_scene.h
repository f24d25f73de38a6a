// The offscreen scene the drawing tools' picture tests draw into: a 200 by
// 200 pixel world at 32 bits, a drawing context with small attribute tables
// of its own (two line weights, one solid line type, heads of kinds 1 to 8,
// black and grey patterns), and the chosen tools drawing into it. A fixture
// opens it after its base's set-up and closes it before its base's tear-down;
// the tools get their own contexts back.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"

namespace tools2d_test {

template <class Entry>
class Table : public TAttributeTableAccess {
 public:
  std::vector<Entry> entries;
  std::int16_t CountEntries() override { return static_cast<std::int16_t>(entries.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    if (index < 1 || index > CountEntries()) index = 1;
    *static_cast<Entry*>(buffer) = entries[static_cast<std::size_t>(index - 1)];
  }
};

// What a scene draws with: the tools of these kinds, the second line weight,
// the heads' width and length, and whether the tool handler's own drawing
// goes to the scene too.
struct SceneSetting {
  std::initializer_list<std::int16_t> kinds;
  float secondWeight = 3;
  float headWidth = 6;
  float headLength = 10;
  bool handlerToo = false;
};

template <class Base>
class OffscreenDrawingTest : public Base {
 protected:
  static constexpr int kSize = 200;

  void OpenScene(const SceneSetting& setting) {
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    const tb::Rect r{0, 0, kSize, kSize};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    tb::EraseRect(&r);
    weights_.entries = {{1}, {setting.secondWeight}};
    types_.entries = {LineTypeEntry{}};
    for (std::int16_t kind = 1; kind <= 8; ++kind)
      heads_.entries.push_back({kind, 0, 0, setting.headWidth, setting.headLength});
    black_ = tb::NewPixPat();
    tb::PenPatFromPattern(black_, &tb::kBlackPat);
    gray_ = tb::NewPixPat();
    tb::PenPatFromPattern(gray_, &tb::kGrayPat);
    patterns_.entries = {{black_}, {gray_}};
    qd_.SetAttributeHandlers(&patterns_, &hatches_, &heads_, &types_, &weights_);
    qd_.SetClipRect({0, 0, kSize, kSize});
    qd_.ResetPen();
    for (std::int16_t kind : setting.kinds) {
      TTool* t = this->handler_->ToolOfKind(kind);
      saved_.push_back({t, t->drawingContext});
      t->drawingContext = &qd_;
    }
    if (setting.handlerToo) {
      savedHandlerContext_ = this->handler_->drawingContext;
      this->handler_->drawingContext = &qd_;
      handlerRedirected_ = true;
    }
  }
  void CloseScene() {
    if (handlerRedirected_) this->handler_->drawingContext = savedHandlerContext_;
    for (auto [tool, context] : saved_) tool->drawingContext = context;
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    tb::DisposePixPat(black_);
    tb::DisposePixPat(gray_);
    ResetOutputState();
  }

  // The world point drawn at the pixel (v, h).
  ToolPoint At(int v, int h) const {
    const RealPair w = this->handler_->layout->LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {w.first, w.second};
  }
  void Draw(tb::Handle h) { ToolOfElement(h)->DrawElement(h); }
  bool Marked(int v, int h) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
    return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
  }
  int MarkedIn(int top, int left, int bottom, int right) const {
    int n = 0;
    for (int v = top; v < bottom; ++v)
      for (int h = left; h < right; ++h) n += Marked(v, h) ? 1 : 0;
    return n;
  }
  void WritePng(const std::string& name) const {
    EXPECT_EQ(tb::WritePixMapPNG(world_->portPixMap, std::string(ORB_BUILD_DIR) + "/" + name), 0);
  }

  TVQuickDraw qd_;
  Table<LineWeightEntry> weights_;
  Table<LineTypeEntry> types_;
  Table<LineHeadEntry> heads_;
  Table<FillPatternEntry> patterns_;
  Table<HatchEntry> hatches_;
  tb::PixPatHandle black_, gray_;
  tb::GWorldPtr world_ = nullptr;
  std::vector<std::pair<TTool*, TVQuickDraw*>> saved_;

 private:
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  TVQuickDraw* savedHandlerContext_ = nullptr;
  bool handlerRedirected_ = false;
};

}  // namespace tools2d_test

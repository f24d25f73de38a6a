// The drawing-context fixture: a context on a 32-bit offscreen world with
// small hand-made attribute tables (sizes in pixels at scale 1), and a
// recorder on the line bottleneck for tests where strokes, not pixels, are
// the point.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/attribute_table.h"
#include "core/scratch_buffer.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "context/drawing_context.h"
#include "context/output_state.h"

namespace context_test {

// A table of hand-made entries; an index outside 1..count gives entry 1.
template <class Entry>
class TestTable : public TAttributeTableAccess {
 public:
  std::vector<Entry> entries;
  std::int16_t CountEntries() override { return static_cast<std::int16_t>(entries.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    if (entries.empty()) return;
    if (index < 1 || index > CountEntries()) index = 1;
    *static_cast<Entry*>(buffer) = entries[static_cast<std::size_t>(index - 1)];
  }
};

struct Stroke {
  int h0, v0, h1, v1;
  bool operator==(const Stroke&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Stroke& s) {
  return os << "(" << s.h0 << "," << s.v0 << ")-(" << s.h1 << "," << s.v1 << ")";
}

// The strokes that reach the line bottleneck, and the ovals.
struct Recorder {
  static Recorder*& Current() {
    static Recorder* r = nullptr;
    return r;
  }
  std::vector<Stroke> strokes;
  int ovals = 0;
  std::vector<std::vector<tb::Point>> polygons;
};

inline void RecordLine(tb::Point to) {
  tb::GrafPtr port = tb::GetQDPort();
  if (Recorder* r = Recorder::Current())
    r->strokes.push_back({port->pnLoc.h, port->pnLoc.v, to.h, to.v});
  tb::StdLine(to);
}
inline void RecordOval(tb::GrafVerb verb, const tb::Rect* rect) {
  if (Recorder* r = Recorder::Current()) ++r->ovals;
  tb::StdOval(verb, rect);
}
inline void RecordPoly(tb::GrafVerb verb, tb::PolyHandle poly) {
  if (Recorder* r = Recorder::Current()) {
    std::vector<tb::Point> pts;
    const std::int32_t n = tb::PolyPointCount(poly);
    const auto* bytes = tb::Deref(poly);
    for (std::int32_t i = 0; i < n; ++i) {
      tb::Point p;
      std::memcpy(&p, bytes + 10 + 4 * i, 4);
      pts.push_back(p);
    }
    r->polygons.push_back(pts);
  }
  tb::StdPoly(verb, poly);
}

using PixelSet = std::set<std::pair<int, int>>;  // (h, v)

class ContextTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 200;

  void SetUp() override {
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    scratchUsed_ = GlobalScratchBuffer().used;
    const tb::Rect r{0, 0, kSize, kSize};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    tb::SetStdCProcs(&procs_);
    procs_.lineProc = &RecordLine;
    procs_.ovalProc = &RecordOval;
    procs_.polyProc = &RecordPoly;
    world_->grafProcs = &procs_;
    Recorder::Current() = &recorder_;

    // Weights 1, 4 and 0 pixels; line types solid, 10/5 dashes, 0.4/0.4.
    weights_.entries = {{1}, {4}, {0}, {5}};
    LineTypeEntry solid{}, dashed{}, fine{};
    dashed.count = 2;
    dashed.lengths[0] = 10;
    dashed.lengths[1] = 5;
    fine.count = 2;
    fine.lengths[0] = 0.4f;
    fine.lengths[1] = 0.4f;
    types_.entries = {solid, dashed, fine};
    for (std::int16_t kind = 1; kind <= 8; ++kind) heads_.entries.push_back({kind, 0, 0, 4, 6});
    black_ = tb::NewPixPat();
    tb::PenPatFromPattern(black_, &tb::kBlackPat);
    gray_ = tb::NewPixPat();
    tb::PenPatFromPattern(gray_, &tb::kGrayPat);
    patterns_.entries = {{black_}, {gray_}};
    HatchEntry lines{}, pairs{};
    lines.families[0] = {1, 1, 1, 0, 0, 8, 0};
    pairs.families[0] = {2, 1, 1, 0, 8, 4, 0};
    hatches_.entries = {lines, pairs};
    qd.SetAttributeHandlers(&patterns_, &hatches_, &heads_, &types_, &weights_);
    qd.SetClipRect({0, 0, kSize, kSize});
    qd.ResetPen();
  }

  void TearDown() override {
    Recorder::Current() = nullptr;
    world_->grafProcs = nullptr;
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    tb::DisposePixPat(black_);
    tb::DisposePixPat(gray_);
    EXPECT_EQ(OpenPointListCount(), 0);
    EXPECT_EQ(GlobalScratchBuffer().used, scratchUsed_);
    ResetOutputState();
  }

  void Apply(std::int16_t weight, std::int16_t type, std::int16_t offset = 0,
             std::int16_t start = 0, std::int16_t end = 0) {
    qd.ApplyPenRecord(PenRecord{weight, type, offset, start, end});
  }

  // Draws the points (h, v pairs) as one polyline.
  void Polyline(const std::vector<std::pair<double, double>>& points, std::int16_t fill = 0) {
    PointListScope list;
    for (const auto& [h, v] : points) AddPointToList(h, v);
    PointListBounds();
    qd.DrawPolylineWithHeads(list.get(), fill);
  }

 public:
  bool Marked(int h, int v) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
    return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
  }
  tb::RGBColor Colour(int h, int v) const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    return tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
  }
  PixelSet MarkedPixels() const {
    PixelSet s;
    for (int v = 0; v < kSize; ++v)
      for (int h = 0; h < kSize; ++h)
        if (Marked(h, v)) s.insert({h, v});
    return s;
  }

 protected:
  void Clear() {
    const tb::Rect r{0, 0, kSize, kSize};
    tb::EraseRect(&r);
    recorder_ = Recorder{};
  }
  void WritePng(const std::string& name) const {
    EXPECT_EQ(tb::WritePixMapPNG(world_->portPixMap, std::string(ORB_BUILD_DIR) + "/" + name), 0);
  }

  TVQuickDraw qd;
  Recorder recorder_;
  TestTable<LineWeightEntry> weights_;
  TestTable<LineTypeEntry> types_;
  TestTable<LineHeadEntry> heads_;
  TestTable<FillPatternEntry> patterns_;
  TestTable<HatchEntry> hatches_;
  tb::PixPatHandle black_, gray_;
  tb::GWorldPtr world_ = nullptr;

 private:
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  tb::QDProcs procs_;
  std::int32_t scratchUsed_ = 0;
};

}  // namespace context_test

// Shared set-up of the graphics-filter tests: the program's units come from
// the exchange tests' environment (registered once for this binary by the
// 3DMF tests); element records are built here byte by byte in the stream's
// layouts and sent through the driver entry, with or without an import
// translator on a new drawing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "context/drawing_resources.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_driver.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "threedmf_test_support.h"
#include "tools2d/picture_element.h"

namespace filter_test {

namespace fs = std::filesystem;

// One element record: the 16-byte header and the parameters.
class Rec {
 public:
  Rec(std::uint32_t c, std::uint32_t n) : bytes_(16, 0) { Put32(0, c * 256 + n); }
  Rec& I16(std::int16_t v) { return Raw(&v, 2); }
  Rec& U16(std::uint16_t v) { return Raw(&v, 2); }
  Rec& I32(std::int32_t v) { return Raw(&v, 4); }
  Rec& F64(double v) { return Raw(&v, 8); }
  Rec& U8(std::uint8_t v) { return Raw(&v, 1); }
  Rec& Pad(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return Length();
  }
  Rec& Point(double x, double y, std::int16_t flag = 0) {
    F64(x).F64(y).I16(flag);
    return Pad(6);
  }
  Rec& Text(const std::string& s) {
    I32(std::int32_t(s.size()));
    return Raw(s.data(), s.size());
  }
  Rec& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return Length();
  }
  // Cuts the parameters to n bytes (the header's length follows).
  Rec& Cut(std::size_t n) {
    bytes_.resize(16 + n);
    return Length();
  }
  // Claims a parameter length other than the bytes held.
  Rec& ClaimLength(std::uint32_t n) {
    Put32(4, n);
    return *this;
  }
  void* Data() { return bytes_.data(); }

 private:
  Rec& Length() {
    Put32(4, std::uint32_t(bytes_.size() - 16));
    return *this;
  }
  void Put32(std::size_t at, std::uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
  std::vector<std::uint8_t> bytes_;
};

inline std::string ListText(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// The alert of a file the filter could not read, naming it.
inline std::string UnreadableAlert(const std::string& fileName) {
  std::string text = ListText(167, 36);
  text.replace(text.find("^1"), 2, fileName);
  return text;
}

// A binary CGM: 16-bit big-endian words, short-form headers (long form
// for parameters of 31 bytes or more), parameters padded to even length.
class CgmWriter {
 public:
  CgmWriter& Element(int cls, int code, std::vector<std::uint8_t> p = {}) {
    const std::size_t n = p.size();
    if (n < 31) {
      Word(std::uint16_t(cls << 12 | code << 5 | int(n)));
    } else {
      Word(std::uint16_t(cls << 12 | code << 5 | 31));
      Word(std::uint16_t(n));
    }
    bytes_.insert(bytes_.end(), p.begin(), p.end());
    if (n & 1) bytes_.push_back(0);
    return *this;
  }
  static std::vector<std::uint8_t> Ints(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
      out.push_back(std::uint8_t(std::uint16_t(v) >> 8));
      out.push_back(std::uint8_t(v));
    }
    return out;
  }
  static std::vector<std::uint8_t> Str(const std::string& s) {
    std::vector<std::uint8_t> out{std::uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
  }
  std::vector<std::uint8_t> Bytes() const { return bytes_; }

 private:
  void Word(std::uint16_t w) {
    bytes_.push_back(std::uint8_t(w >> 8));
    bytes_.push_back(std::uint8_t(w));
  }
  std::vector<std::uint8_t> bytes_;
};

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A drawing with a polyline, a filled polygon, a circle, a text, a figure
// of two lines, a rectangle and a 2 × 2 cell array, in direct colours.
inline std::vector<std::uint8_t> SampleCgm(bool withPrimitives = true) {
  using W = CgmWriter;
  W w;
  w.Element(0, 1, W::Str("sample"))
      .Element(1, 1, W::Ints({1}))
      .Element(0, 3, W::Str("p1"))
      .Element(2, 2, W::Ints({1}))
      .Element(2, 6, W::Ints({0, 0, 1000, 1000}))
      .Element(0, 4);
  if (withPrimitives) {
    w.Element(5, 4, {255, 0, 0})
        .Element(4, 1, W::Ints({0, 0, 500, 500, 1000, 0}))
        .Element(5, 22, W::Ints({1}))
        .Element(5, 23, {0, 0, 255})
        .Element(4, 7, W::Ints({100, 100, 200, 100, 200, 200, 100, 200}))
        .Element(4, 12, W::Ints({500, 500, 100}))
        .Element(4, 4, Concat({W::Ints({10, 10, 1}), W::Str("Hello")}))
        .Element(0, 8)
        .Element(4, 1, W::Ints({0, 0, 10, 10}))
        .Element(4, 1, W::Ints({10, 10, 20, 0}))
        .Element(0, 9)
        .Element(4, 11, W::Ints({600, 600, 900, 800}))
        // Cell array: P, Q, R; 2 × 2 cells; precision 8; packed; rows on words.
        .Element(4, 9,
                 Concat({W::Ints({0, 1000, 100, 900, 100, 1000, 2, 2, 8, 1}),
                         {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}}));
  }
  w.Element(0, 5).Element(0, 2);
  return w.Bytes();
}

inline std::vector<std::uint8_t> SampleBmp() {
  // 3 × 2, 24 bits, bottom-up rows of 9 bytes padded to 12.
  std::vector<std::uint8_t> b = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                 3,   0,   0,  0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 24, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
  const std::uint8_t rows[24] = {255, 0, 0, 0,   255, 0,   0,   0,   255, 0, 0, 0,
                                 0,   0, 0, 128, 128, 128, 255, 255, 255, 0, 0, 0};
  b.insert(b.end(), rows, rows + 24);
  return b;
}

// A placeable Windows metafile, word by word (little-endian).
class WmfWriter {
 public:
  // `objects`: the object table's size the header declares.
  explicit WmfWriter(std::uint16_t objects = 8) {
    const std::uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 1000, 1440, 0, 0};
    std::uint16_t sum = 0;
    for (std::uint16_t w : placeable) {
      Word(w);
      sum ^= w;
    }
    Word(sum);
    // Header: type 1, 9 words, version 3; sizes filled at the end.
    for (std::uint16_t w : {1, 9, 0x300, 0, 0, int(objects), 0, 0, 0}) Word(std::uint16_t(w));
  }
  WmfWriter& Record(std::uint16_t function, std::initializer_list<int> words) {
    const std::uint32_t size = 3 + std::uint32_t(words.size());
    Word(std::uint16_t(size));
    Word(std::uint16_t(size >> 16));
    Word(function);
    for (int w : words) Word(std::uint16_t(w));
    max_ = std::max(max_, size);
    return *this;
  }
  // The metafile, ended by its EOF record unless `cut`.
  std::vector<std::uint8_t> Bytes(bool cut = false) {
    if (!cut) Record(0, {});
    std::vector<std::uint8_t> out = bytes_;
    const std::uint32_t words = std::uint32_t(out.size() - 22) / 2;
    auto put = [&](std::size_t at, std::uint16_t v) {
      out[at] = std::uint8_t(v);
      out[at + 1] = std::uint8_t(v >> 8);
    };
    put(22 + 6, std::uint16_t(words));
    put(22 + 8, std::uint16_t(words >> 16));
    put(22 + 12, std::uint16_t(max_));
    put(22 + 14, std::uint16_t(max_ >> 16));
    return out;
  }

 private:
  void Word(std::uint16_t w) {
    bytes_.push_back(std::uint8_t(w));
    bytes_.push_back(std::uint8_t(w >> 8));
  }
  std::vector<std::uint8_t> bytes_;
  std::uint32_t max_ = 0;
};

// A red pen, a polyline, a blue solid brush, a polygon, a rectangle, an
// ellipse and a text.
inline std::vector<std::uint8_t> SampleWmf() {
  WmfWriter w;
  w.Record(0x020B, {0, 0})                    // SETWINDOWORG y, x
      .Record(0x020C, {1000, 1000})           // SETWINDOWEXT
      .Record(0x02FA, {0, 10, 0, 0x00FF, 0})  // CREATEPENINDIRECT solid, width 10, red
      .Record(0x012D, {0})
      .Record(0x0325, {3, 0, 0, 500, 500, 1000, 0})  // POLYLINE
      .Record(0x02FC, {0, 0, 0x00FF, 0})             // CREATEBRUSHINDIRECT solid blue
      .Record(0x012D, {1})
      .Record(0x0324, {4, 100, 100, 200, 100, 200, 200, 100, 200})  // POLYGON
      .Record(0x041B, {800, 900, 600, 600})          // RECTANGLE bottom, right, top, left
      .Record(0x0418, {400, 400, 300, 200})          // ELLIPSE
      .Record(0x0521, {2, 'H' | 'i' << 8, 50, 60});  // TEXTOUT "Hi" at y 50, x 60
  return w.Bytes();
}

inline std::int32_t Send(Rec r) { return FilterDriverEntry(0, kFilterDriverElement, r.Data(), 0); }

// The engine's side of an open: reply and work sizes, progress record and
// capability array.
struct EngineSide {
  FilterProgressRecord progress{};
  FilterDriverOpenRecord open{};
  std::int32_t capabilities[kFilterCapabilityCount] = {};
  explicit EngineSide(std::uint32_t replySize = 256, FilterProgressProc proc = nullptr) {
    progress.function = proc;
    open.replySize = replySize;
    open.workSize = 64;
    open.progress = &progress;
    open.capabilities = capabilities;
  }
  std::int32_t Open() { return FilterDriverEntry(0, kFilterDriverOpen, &open, 0); }
};

inline void CloseDriver() { FilterDriverEntry(0, kFilterDriverClose, nullptr, 0); }

// A picture element's picture drawn at its own size: rows of 0xRRGGBB.
inline std::vector<std::vector<std::uint32_t>> Pixels(tb::Handle element) {
  auto* tool = dynamic_cast<TPictureTool*>(ToolOfElement(element));
  EXPECT_NE(tool, nullptr);
  if (!tool) return {};
  tb::PicHandle picture = GetPictureElementPicture(*tool, element);
  const tb::Rect frame = tb::GetPictureFrame(picture);
  const tb::Rect r{0, 0, std::int16_t(frame.bottom - frame.top),
                   std::int16_t(frame.right - frame.left)};
  tb::GWorldPtr world = nullptr;
  EXPECT_EQ(tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::DrawPicture(picture, &r);
  tb::SetGWorld(port, device);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pm));
  std::vector<std::vector<std::uint32_t>> rows;
  for (int y = 0; y < r.bottom; ++y) {
    std::vector<std::uint32_t> row;
    for (int x = 0; x < r.right; ++x) {
      const std::uint8_t* p = base + y * tb::GetPixRowBytes(pm) + 4 * x;
      row.push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    }
    rows.push_back(row);
  }
  tb::DisposeGWorld(world);
  tb::KillPicture(picture);
  return rows;
}

// The 2D drawing as the program draws it, at `dpi` dots an inch of paper
// with a white margin of 8 pixels, written as a PNG: scripts/interop
// compares it with other programs' renderings of the same file. The
// layout's zoom and resolution are put back afterwards.
inline void WriteDrawingPng(TMainDocument& d, const fs::path& path, double dpi = 150) {
  TLayOut& layout = *d.layout;
  TLayerG& list = *d.currentSpace->list2D;
  if (list.ElementCount() == 0) return;
  // What the program sets up at start for drawing: the scratch buffer, the
  // trigonometry tables and the shared polygon buffers.
  if (!GlobalScratchBuffer().base) InitScratchBuffer(&GlobalScratchBuffer());
  InitDrawingTables();
  RealRect world = ElementBounds(*ElementHeader(list.ElementAt(0)));
  for (std::int32_t i = 1; i < list.ElementCount(); ++i) {
    const RealRect b = ElementBounds(*ElementHeader(list.ElementAt(i)));
    world.minFirst = std::min(world.minFirst, b.minFirst);
    world.minSecond = std::min(world.minSecond, b.minSecond);
    world.maxFirst = std::max(world.maxFirst, b.maxFirst);
    world.maxSecond = std::max(world.maxSecond, b.maxSecond);
  }
  const double zoom = layout.viewScale;
  layout.LayOutSetZoomScale(layout.drawingScale, false);
  layout.LayOutSetResolution({dpi / 0.02540005, dpi / 0.02540005}, true);
  const RealRect screen = layout.LayOutWorldRectToScreenF(world);
  const auto edge = [](double a, double b, double margin) {
    return std::int16_t(std::clamp(std::floor(std::min(a, b)) - margin, -32000.0, 32000.0));
  };
  const auto far = [](double a, double b, double margin) {
    return std::int16_t(std::clamp(std::ceil(std::max(a, b)) + margin, -32000.0, 32000.0));
  };
  const tb::Rect bounds{
      edge(screen.minFirst, screen.maxFirst, 8), edge(screen.minSecond, screen.maxSecond, 8),
      far(screen.minFirst, screen.maxFirst, 8), far(screen.minSecond, screen.maxSecond, 8)};
  tb::GWorldPtr image = nullptr;
  if (tb::NewGWorld(&image, 32, &bounds, tb::kNoHandle, nullptr, 0) == 0 && image) {
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(image, nullptr);
    tb::EraseRect(&bounds);
    // The drawing alone: no selection handles, no reference point.
    d.currentSpace->DeselectAll(false);
    d.currentSpace->ClearReferencePoints();
    d.currentSpace->DrawElementList(bounds);
    tb::SetGWorld(port, device);
    tb::WritePixMapPNG(tb::GetGWorldPixMap(image), path.string());
    tb::DisposeGWorld(image);
  }
  layout.LayOutSetResolution({kScreenPixelsPerMetre, kScreenPixelsPerMetre}, true);
  layout.LayOutSetZoomScale(zoom, false);
}

class FilterTest : public threedmf_test::ThreeDMFTest {
 protected:
  void TearDown() override {
    End();
    SetFilterFolderOverride(std::nullopt);
    ThreeDMFTest::TearDown();
  }
  // Opens the driver with a translator on the drawing and brings the
  // stream into the picture body (after `descriptor` elements).
  void Begin(std::vector<Rec> descriptor = {}) {
    translator_ = std::make_unique<FilterImportTranslator>(doc_);
    ASSERT_EQ(translator_->errorWord, 0);
    SetCurrentFilterImport(translator_.get());
    ASSERT_EQ(engine_.Open(), 0);
    Send(Rec(0, 1));
    Send(Rec(0, 3));
    for (Rec& r : descriptor) Send(r);
    Send(Rec(0, 4));
    ASSERT_EQ(FilterDriverStateWord(), kPictureBody);
  }
  void End() {
    if (!translator_) return;
    Send(Rec(0, 5));
    CloseDriver();
    SetCurrentFilterImport(nullptr);
    translator_.reset();
  }
  // The elements of the 2D list as they stand.
  std::vector<tb::Handle> TopLevel() const {
    std::vector<tb::Handle> out;
    TLayerG* list = doc_->currentSpace->list2D;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) out.push_back(list->ElementAt(i));
    return out;
  }
  // The elements an import made: once no import runs, the members of the
  // groups an ended import gathers its elements into stand for them (the
  // groups of figures stay groups).
  std::vector<tb::Handle> Elements() const {
    std::vector<tb::Handle> out;
    for (tb::Handle h : TopLevel()) {
      TTool* tool = ToolOfElement(h);
      if (translator_ || !tool || !tool->IsGroup()) {
        out.push_back(h);
        continue;
      }
      for (std::int32_t m = 1; m <= GroupMemberCount(h); ++m) out.push_back(GroupMember(h, m));
    }
    return out;
  }
  static std::int16_t CommandOf(tb::Handle h) {
    TTool* tool = ToolOfElement(h);
    return tool ? tool->commandNumber : 0;
  }
  // A picture element of a picture painted whole in `colour` over
  // `frame`, added to the drawing at the origin.
  tb::Handle AddPaintedPicture(const tb::Rect& frame, const tb::RGBColor& colour) {
    tb::GWorldPtr scratch = nullptr;
    EXPECT_EQ(tb::NewGWorld(&scratch, 32, &frame, tb::kNoHandle, nullptr, 0), 0);
    if (!scratch) return {};
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(scratch, nullptr);
    tb::PicHandle picture = tb::OpenPicture(&frame);
    tb::RGBForeColor(&colour);
    tb::PaintRect(&frame);
    tb::ClosePicture();
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(scratch);
    auto* tool = dynamic_cast<TPictureTool*>(doc_->toolHandler->FindToolById(kPictureCommand));
    EXPECT_NE(tool, nullptr);
    const tb::Handle element = tool ? NewPictureElement(*tool, picture, true) : tb::Handle();
    tb::KillPicture(picture);
    EXPECT_TRUE(element);
    if (element) doc_->currentSpace->AddElement(element, false, false, false);
    return element;
  }
  static std::vector<std::array<double, 2>> Vertices(tb::Handle h) {
    std::vector<std::array<double, 2>> out;
    TTool* tool = ToolOfElement(h);
    for (std::int16_t i = 1; tool && i <= tool->VertexCount(h); ++i) {
      double p[2];
      tool->GetVertex(h, i, p);
      out.push_back({p[0], p[1]});
    }
    return out;
  }

  EngineSide engine_;
  std::unique_ptr<FilterImportTranslator> translator_;
};

}  // namespace filter_test

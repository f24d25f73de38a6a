// Rendering the current drawing space for output: a picture, a raster image
// tile by tile, a raster EPS band by band, a printed page.
//
// ExportRenderScope sets the drawing's layout up for one output and puts it
// back when it ends: the zoom (the drawing scale, so that one world unit is
// its real size on paper), the device density (the output's dots per inch
// over 0.02540005 metres per inch) and, in place of the drawing view, a view
// of its own whose print origin puts the top-left corner of a chosen world
// area at pixel (0, 0). Drawing a pixel rectangle then draws the elements
// that meet it, in output mode (no background, grid, handles or marks), into
// the current port. The drawing window is not touched: a scope can run while
// the window shows the drawing at its own zoom.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "core/layout.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/qd_types.h"

class TMainDocument;

// The screen density the layout holds outside output: 72 dots per inch.
inline constexpr double kMetresPerInch = 0.02540005;
// Pixel coordinates of an output are limited to this on the far sides.
inline constexpr std::int32_t kOutputPixelLimit = 30000;

// One side of an output's pixel rectangle for an extent of `pixels` from
// pixel 0: up to and with the pixel its far edge is rounded to (567.2 gives
// 568, 567.7 gives 569, 480 gives 481), a value within 1e-6 of a whole
// pixel counting as that
// pixel, at least 1 and at most kOutputPixelLimit. Every raster output of an
// area takes its size from it.
std::int32_t OutputPixelSide(double pixels);

// The view an output draws through: no window, no size, its print origin as
// the reference point.
class OutputLayOutView : public TLayOutView {
 public:
  tb::Point ViewSize() const override { return {0, 0}; }
  Coord3 ReferencePoint() const override { return printOrigin_; }
  void SetReferencePoint(const Coord3&) override {}
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {0, 0}; }
  bool IsShownOnScreen() const override { return false; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override {}
  void SetPrintOrigin(const Coord3& origin) override { printOrigin_ = origin; }
  Coord3 PrintOrigin() const override { return printOrigin_; }

 private:
  Coord3 printOrigin_{};
};

class ExportRenderScope {
 public:
  // `area` is a world rectangle of the current space; `dotsPerInch` the
  // output's density; `zoom` the layout zoom during the output.
  ExportRenderScope(TMainDocument& document, const RealRect& area, double dotsPerInch, double zoom);
  ~ExportRenderScope();
  ExportRenderScope(const ExportRenderScope&) = delete;
  ExportRenderScope& operator=(const ExportRenderScope&) = delete;

  // Moves the output to another world area.
  void SetArea(const RealRect& area);
  // The area in pixels: top-left (0, 0), bottom and right the sides'
  // OutputPixelSide.
  tb::Rect PixelRect() const { return pixels_; }
  // Draws the elements meeting `rect` (pixels) into the current port, which
  // must cover it; `OutputModeFlag` is on while it draws.
  void Draw(const tb::Rect& rect);
  TLayOut& Layout() { return *layout_; }

 private:
  TMainDocument& document_;
  TLayOut* layout_;
  TLayOutView* savedView_;
  double savedZoom_;
  RealPair savedResolution_;
  bool savedExportDrawing_;
  OutputLayOutView view_;
  tb::Rect pixels_{};
};

// The world bounds of what an output of the current space shows: with
// `visibleOnly` the elements that are not hidden and lie on visible layers,
// else every element; an empty rectangle when there are none.
RealRect OutputBounds(TMainDocument& document, bool visibleOnly);

// A 32-bit image of a pixel rectangle of an output: white, then the
// elements that meet it drawn in. `Error()` is the platform's result when
// the image could not be made (nothing is drawn then).
class OutputBand {
 public:
  OutputBand(ExportRenderScope& scope, const tb::Rect& rect);
  ~OutputBand();
  OutputBand(const OutputBand&) = delete;
  OutputBand& operator=(const OutputBand&) = delete;

  std::int16_t Error() const { return error_; }
  const tb::Rect& Rect() const { return rect_; }
  // The row of pixels at output row `v`, from column rect.left; each pixel
  // is 0x00RRGGBB.
  const std::uint32_t* Row(std::int32_t v) const;
  tb::GWorldPtr World() const { return world_; }

 private:
  tb::Rect rect_;
  tb::GWorldPtr world_ = nullptr;
  std::int16_t error_ = 0;
  const std::uint8_t* base_ = nullptr;
  std::int32_t rowBytes_ = 0;
};

// While an output draws band by band, the rectangle (pixels) the drawing
// context clips its elements to: the whole output grown by a margin, the
// same for every band. An element cut at a band's edge would be rasterised
// from other end points, and a curve leaving the band drawn by another
// path, and so take other pixels than in one band; the port's clip keeps
// the drawing inside the band. The scope sets it and puts the old one back.
class OutputElementClipScope {
 public:
  explicit OutputElementClipScope(const tb::Rect& whole);
  ~OutputElementClipScope();
  OutputElementClipScope(const OutputElementClipScope&) = delete;
  OutputElementClipScope& operator=(const OutputElementClipScope&) = delete;

 private:
  const tb::Rect* previous_;
  tb::Rect whole_;
};
// The current output's element clip, or null outside one.
const tb::Rect* OutputElementClip();

// The memory one band or tile of an output may take: the memory the system
// offers, and never more than 16 MB, so that no output holds its whole image
// at once. Tests may lower it (0 restores the usual figure).
std::int64_t OutputBandMemory();
void SetOutputBandMemoryForTests(std::int64_t bytes);

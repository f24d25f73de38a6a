/*
 * Sets a document's layout up for output, draws the current space into pixel rectangles and
 * measures what there is to draw. An OutputBand draws through a live ExportRenderScope once, in
 * its constructor, and afterwards only hands out the finished rows. The scopes change shared
 * state, namely the layout, gExportDrawing and the element clip; they save the old values and put
 * them back, so nested scopes must end in reverse order.
 */
#include "document/output_render.h"

#include <algorithm>
#include <cmath>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/paper_background.h"
#include "core/geometry_numerics.h"
#include "core/memory_blocks.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

std::int32_t OutputPixelSide(double pixels) {
  // Floating error in the extent adds or takes no row or column.
  const double whole = std::round(pixels);
  // 479.9999999 snaps to 480 and gives 481, the same as an exact 480. The clamp works on the
  // double, before the cast, so a huge extent cannot overflow the integer.
  const double snapped = std::fabs(pixels - whole) <= 1e-6 ? whole : pixels;
  // The pixel the far edge falls on (points are rounded to pixels) is
  // inside: a line along the extent's right or bottom edge keeps its column
  // or row.
  return std::int32_t(std::clamp(std::floor(snapped + 0.5) + 1, 1.0, double(kOutputPixelLimit)));
}

ExportRenderScope::ExportRenderScope(TMainDocument& document, const RealRect& area,
                                     double dotsPerInch, double zoom)
    : document_(document),
      layout_(document.layout),
      savedView_(layout_->view),
      savedZoom_(layout_->viewScale),
      savedResolution_{layout_->pixelsPerMetreFirst, layout_->pixelsPerMetreSecond},
      savedExportDrawing_(gExportDrawing) {
  gExportDrawing = true;
  const double density = dotsPerInch / kMetresPerInch;
  layout_->LayOutSetResolution({density, density}, false);
  layout_->LayOutSetZoomScale(zoom, false);
  // The scope's own view must be in place before SetArea runs, so that the print origin goes to it
  // and the drawing's view keeps its own.
  layout_->view = &view_;
  SetArea(area);
}

void ExportRenderScope::SetArea(const RealRect& area) {
  layout_->LayOutSetPrintArea(area);
  const RealRect screen = layout_->LayOutWorldRectToScreenF(area);
  // The absolute values make the sides positive whichever way an axis runs on screen. The side
  // limit of 30000 also keeps both casts to 16 bits in range.
  const double height = std::fabs(screen.maxFirst - screen.minFirst);
  const double width = std::fabs(screen.maxSecond - screen.minSecond);
  pixels_ =
      tb::Rect{0, 0, std::int16_t(OutputPixelSide(height)), std::int16_t(OutputPixelSide(width))};
}

ExportRenderScope::~ExportRenderScope() {
  // The layout must let go of view_ here, as that member dies with the scope. The density and zoom
  // are then restored with the drawing's view back in place.
  layout_->view = savedView_;
  layout_->LayOutSetResolution(savedResolution_, false);
  layout_->LayOutSetZoomScale(savedZoom_, false);
  gExportDrawing = savedExportDrawing_;
}

void ExportRenderScope::Draw(const tb::Rect& rect) {
  TLayerHandler* store = document_.currentSpace;
  if (!store) return;
  OutputStateScope output(OutputModeFlag, true);
  PaperBackgroundScope paper;
  // Every element is clipped to the whole output, the same for every band.
  tb::Rect whole = pixels_;
  // A negative inset grows the rectangle: sides from 0 to 481 become -16 to 497.
  tb::InsetRect(&whole, -16, -16);
  OutputElementClipScope elementClip(whole);
  TVQuickDraw* context = document_.drawingContext;
  const tb::Rect previousClip = context ? context->ClipBounds() : tb::Rect{};
  // Puts the context's clip back however the function is left. The port's clip, set next, is not
  // restored here.
  tb::ScopeExit restoreClip([&] {
    if (context) context->SetClipRect(previousClip);
  });
  tb::ClipRect(&rect);
  store->DrawElementList(rect);
}

namespace {
const tb::Rect* gOutputElementClip = nullptr;
}  // namespace

OutputElementClipScope::OutputElementClipScope(const tb::Rect& whole)
    : previous_(gOutputElementClip), whole_(whole) {
  // Points at the scope's own copy, so the caller's rectangle may go away while the scope lives.
  gOutputElementClip = &whole_;
}

OutputElementClipScope::~OutputElementClipScope() { gOutputElementClip = previous_; }

const tb::Rect* OutputElementClip() { return gOutputElementClip; }

RealRect OutputBounds(TMainDocument& document, bool visibleOnly) {
  TLayerHandler* store = document.currentSpace;
  if (!store) return {};
  if (visibleOnly) {
    RealRect r;
    store->BoundsOfVisible(r);
    return r;
  }
  // The running bounds are shared, so without this reset extents gathered earlier would join the
  // result.
  ResetRunningBounds();
  // Both lists are measured in either mode; the mode only decides which goes first.
  const bool mode1 = document.IsDrafting2D();
  TLayerG* lists[2] = {mode1 ? store->list3D : store->list2D,
                       mode1 ? store->list2D : store->list3D};
  for (TLayerG* list : lists) {
    if (!list) continue;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      if (const ElementRecord* e = ElementHeader(list->ElementAt(i))) {
        AddToRunningBounds(ElementBounds(*e));
      }
    }
  }
  return RunningBounds();
}

OutputBand::OutputBand(ExportRenderScope& scope, const tb::Rect& rect) : rect_(rect) {
  error_ = tb::NewGWorld(&world_, 32, &rect_, tb::kNoHandle, nullptr, 0);
  // After a failure base_ stays null, so callers must check Error() before they use Row.
  if (error_ != 0) {
    world_ = nullptr;
    return;
  }
  tb::PixMapHandle pixels = tb::GetGWorldPixMap(world_);
  if (!tb::LockPixels(pixels)) {
    error_ = tb::kMemFullErr;
    // world_ is kept here, and the destructor disposes of it.
    return;
  }
  base_ = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pixels));
  rowBytes_ = tb::GetPixRowBytes(pixels);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world_, nullptr);
  // Gives the caller's port and device back when the constructor ends.
  struct Back {
    tb::CGrafPtr port;
    tb::GDHandle device;
    ~Back() { tb::SetGWorld(port, device); }
  } back{port, device};
  tb::ClipRect(&rect_);
  tb::EraseRect(&rect_);
  scope.Draw(rect_);
}

OutputBand::~OutputBand() {
  if (world_) tb::DisposeGWorld(world_);
}

const std::uint32_t* OutputBand::Row(std::int32_t v) const {
  // The step is in bytes, since a row may be longer than its pixels. With rect_.top at 100, row
  // 103 starts 3 * rowBytes_ after base_. `v` is not checked and must lie inside the rectangle.
  return reinterpret_cast<const std::uint32_t*>(base_ + std::ptrdiff_t(v - rect_.top) * rowBytes_);
}

namespace {
constexpr std::int64_t kOutputBandCap = 16 * 1024 * 1024;
std::int64_t gBandMemoryForTests = 0;
}  // namespace

std::int64_t OutputBandMemory() {
  // A test figure is returned as it is, without the cap.
  if (gBandMemoryForTests > 0) return gBandMemoryForTests;
  return std::min<std::int64_t>(AvailableMemoryAtLeast(), kOutputBandCap);
}

void SetOutputBandMemoryForTests(std::int64_t bytes) { gBandMemoryForTests = bytes; }

#include "views/element_preview.h"

#include <algorithm>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/app_globals.h"
#include "core/preferences.h"
#include "core/view_transform.h"
#include "document/attribute_handover.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "document/symbol_library.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "ui/draw_state.h"

ORB_FW_DEFINE_CLASS(TDrawElementInView, TWorkingViewRoot)

namespace {

constexpr tb::RGBColor kStandardDrawingColour{0, 0, 0};

std::int16_t Short(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

void DisposeThroughKind(tb::Handle element) {
  if (!element) return;
  if (TTool* tool = ToolOfElement(element)) {
    tool->DisposeElement(&element);
  } else {
    tb::DisposeHandle(element);
  }
}

RealPair Centre(const RealRect& r) {
  return {0.5 * (r.minFirst + r.maxFirst), 0.5 * (r.minSecond + r.maxSecond)};
}

// The element's world rectangle: its 2D bounds, or its 3D box seen along
// the layout's plane kind (the first coordinate horizontal).
RealRect ElementWorldRect(TTool& tool, tb::Handle element, std::int16_t planeKind) {
  const ElementRecord& e = *ElementHeader(element);
  RealRect rect = ElementBounds(e);
  RealBox3D box;
  if (!tool.GetBounds3D(element, box)) return rect;
  int a = 0, b = 1;  // x, y
  if (planeKind == 3 || planeKind == 4) a = 2, b = 1;
  if (planeKind == 5 || planeKind == 6) a = 2, b = 0;
  // Rect first = vertical, second = horizontal: the first box coordinate is
  // the horizontal one.
  rect.minSecond = std::min(box.min[a], box.max[a]);
  rect.maxSecond = std::max(box.min[a], box.max[a]);
  rect.minFirst = std::min(box.min[b], box.max[b]);
  rect.maxFirst = std::max(box.min[b], box.max[b]);
  return rect;
}

void DrawReferenceMark(TLayOut& layout, tb::Handle element, std::int16_t kind,
                       const tb::Rect& target) {
  if (tb::GetHandleSize(element) < kGroupRecordSize) return;
  const Coord3 point = GroupReferencePoint(element);
  const RealPair onPlane =
      kind == 2 ? RealPair{point[0], point[1]} : layout.LayOutPointToPlane(point);
  const tb::Point p = layout.LayOutWorldToScreenPoint(onPlane);
  tb::RgnHandle saved = tb::NewRgn();
  tb::GetClip(saved);
  tb::ClipRect(&target);
  const tb::RGBColor mark = gHighlightedObjectColour;
  tb::RGBForeColor(&mark);
  tb::PenSize(1, 1);
  tb::PenPat(&tb::kGrayPat);
  tb::MoveTo(Short(p.h - kPreviewCrossReach), p.v);
  tb::LineTo(Short(p.h + kPreviewCrossReach), p.v);
  tb::MoveTo(p.h, Short(p.v - kPreviewCrossReach));
  tb::LineTo(p.h, Short(p.v + kPreviewCrossReach));
  tb::PenPat(&tb::kBlackPat);
  const tb::Rect square{Short(p.v - 2), Short(p.h - 2), Short(p.v + 3), Short(p.h + 3)};
  tb::PaintRect(&square);
  tb::PolyHandle triangle = tb::OpenPoly();
  tb::MoveTo(target.right, p.v);
  tb::LineTo(Short(target.right - 10), Short(p.v - 4));
  tb::LineTo(Short(target.right - 10), Short(p.v + 4));
  tb::LineTo(target.right, p.v);
  tb::ClosePoly();
  tb::PaintPoly(triangle);
  tb::KillPoly(triangle);
  tb::SetClip(saved);
  tb::DisposeRgn(saved);
}

}  // namespace

TMainDocument* PreviewCurrentDocument() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

double PreviewZoom(double zoom, double worldPerPixel, std::int16_t side, double width,
                   double height) {
  const double length = double(side - kPreviewMargin) * worldPerPixel;
  double ratio = 1.0;
  if (length > 0) ratio = std::max(width / length, height / length);
  return std::clamp(zoom * ratio, kPreviewMinimumZoom, kPreviewMaximumZoom);
}

void DrawElementsInView(tb::Handle element, TDrawElementInView& view, const tb::Rect& target,
                        std::int16_t kind, bool fromScratch) {
  // The element is the drawing's: it goes on every path.
  tb::ScopeExit dispose([&] { DisposeThroughKind(element); });
  view.FocusView();
  tb::ScopeExit unfocus([&] { view.RestoreFocus(); });
  const fw::VRect visible = view.GetVisibleRect();
  const tb::Rect seen = view.ViewToQDRect(visible);
  tb::Rect common;
  if (!tb::SectRect(&seen, &target, &common)) return;
  SaveDrawState state;
  const tb::RGBColor background = gPreferences.backgroundColor;
  tb::RGBForeColor(&background);
  tb::PaintRect(&target);
  tb::RGBForeColor(&kStandardDrawingColour);
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (!tool) return;

  TMainDocument* current = PreviewCurrentDocument();
  TMainDocument* owner = tool->toolHandler ? tool->toolHandler->document : nullptr;
  if (!current) current = owner;
  // Without a scratch document the element's own (or the current)
  // document lends its layout.
  TMainDocument* scratch = fromScratch ? ScratchDrawingDocument() : nullptr;
  TMainDocument* chosen = scratch ? scratch : current;
  if (!chosen || !chosen->layout) return;
  TLayOut& layout = *chosen->layout;
  if (scratch && current && current->layout && scratch != current)
    layout.LayOutSetSpace(current->layout->currentSpace);

  ViewTransformRecord savedTransform;
  if (!fromScratch) {
    FetchViewTransform(savedTransform);
    ViewTransformRecord plan;
    SetViewTransformFromAngles(plan, nullptr, 0.0, 0.0);
    InstallViewTransform(plan);
  }
  tb::ScopeExit restoreTransform([&] {
    if (!fromScratch) InstallViewTransform(savedTransform);
  });

  tool->ComputeElementBounds(element);
  TVQuickDraw* context = chosen->drawingContext;
  const tb::Rect savedClip = context ? context->ClipBounds() : tb::Rect{};
  TLayOutView* savedView = layout.view;
  const double savedZoom = layout.viewScale;
  const double savedPreviousZoom = layout.previousViewScale;
  // Zoom (with the zoom before it), work view and visible rectangle come
  // back however the drawing ends.
  tb::ScopeExit restoreLayout([&] {
    if (TTool* t = ToolOfElement(element)) t->ComputeElementBounds(element);
    layout.view = savedView;
    layout.LayOutSetZoomScale(savedZoom, false);
    layout.previousViewScale = savedPreviousZoom;
    if (savedView && context) context->SetClipRect(savedClip);
  });

  const std::int16_t side = Short(std::min(target.right - target.left, target.bottom - target.top));
  const RealRect bounds = ElementBounds(*ElementHeader(element));
  const double zoom =
      PreviewZoom(savedZoom, layout.LayOutScreenToWorldLength(1.0), side,
                  bounds.maxSecond - bounds.minSecond, bounds.maxFirst - bounds.minFirst);
  layout.LayOutSetZoomScale(zoom, false);
  layout.view = &view;
  const RealRect world = layout.LayOutScreenRectToWorld(target);
  const RealRect own = ElementWorldRect(*tool, element, layout.currentSpace);
  const RealPair to = Centre(world), from = Centre(own);
  const double by[3] = {to.first - from.first, to.second - from.second, 0.0};
  OffsetElementsBy(element, by);
  if (context) {
    const tb::Rect grown{
        Short(target.top - kPreviewCullMargin), Short(target.left - kPreviewCullMargin),
        Short(target.bottom + kPreviewCullMargin), Short(target.right + kPreviewCullMargin)};
    context->SetClipRect(grown);
  }
  // The element takes its own colours, contrasted against the background
  // painted above, as a drawing view draws them.
  TMainDocument* const drawnBefore = gDocumentBeingDrawn;
  const tb::RGBColor backgroundBefore = DrawingBackgroundColour();
  gDocumentBeingDrawn = chosen;
  SetDrawingBackgroundColour(background);
  tb::ScopeExit restoreColours([&] {
    gDocumentBeingDrawn = drawnBefore;
    SetDrawingBackgroundColour(backgroundBefore);
  });
  if (scratch && current && scratch != current) {
    RebindMembersToDocument(element, *chosen);
    tool = ToolOfElement(element);
    tool->DrawElement(element);
    RebindMembersToDocument(element, *current);
  } else {
    tool->DrawElement(element);
  }
  tool = ToolOfElement(element);
  if (tool && (tool->IsGroupType1(element) || tool->IsGroupType2(element)))
    DrawReferenceMark(layout, element, kind, target);
}

// ---- TDrawElementInView ----------------------------------------------------------

tb::Handle TDrawElementInView::ElementToShow(std::int16_t* kind) {
  if (kind) *kind = 0;
  return tb::kNoHandle;
}

void TDrawElementInView::Draw(const fw::VRect& area) { PaintContent(area); }

void TDrawElementInView::PaintContent(const fw::VRect&) {
  const fw::VRect extent = GetExtent();
  const tb::Rect target{Short(extent.top), Short(extent.left), Short(extent.bottom),
                        Short(extent.right)};
  std::int16_t kind = 0;
  const tb::Handle element = ElementToShow(&kind);
  if (element) DrawElementsInView(element, *this, target, kind, fromScratch);
}

tb::Point TDrawElementInView::ViewSize() const {
  const fw::VPoint s = GetSize();
  return tb::Point{Short(s.v), Short(s.h)};
}

tb::Point TDrawElementInView::PortOrigin() const {
  const fw::VPoint o = GetQDOrigin();
  return tb::Point{Short(o.v), Short(o.h)};
}

tb::Point TDrawElementInView::SuperViewSize() const {
  const fw::VPoint s = GetSuperView() ? GetSuperView()->GetSize() : GetSize();
  return tb::Point{Short(s.v), Short(s.h)};
}

tb::Rect TDrawElementInView::ViewBoundsInWindow() const {
  const fw::VRect r = GetVisibleRect();
  return tb::Rect{Short(r.top), Short(r.left), Short(r.bottom), Short(r.right)};
}

void TDrawElementInView::FocusView() {
  if (!savedFocus_) savedFocus_ = new fw::FocusSaver();
  FocusForDrawing();
}

void TDrawElementInView::RestoreFocus() {
  delete savedFocus_;
  savedFocus_ = nullptr;
}

void InstallElementPreviews() { (void)TDrawElementInView::ClassRecord(); }

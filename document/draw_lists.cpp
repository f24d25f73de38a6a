// Drawing the element lists of a space into a screen rectangle.
#include "document/draw_lists.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/layout.h"
#include "core/offscreen.h"
#include "core/real_rects.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "document/output_render.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/memory/prefetch.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"

namespace {

// Everything is inside until the first redraw narrows it.
RealRect gWorldClip{-1e300, -1e300, 1e300, 1e300};
TLayerG* gDrawingList = nullptr;

// The one offscreen buffer of every redraw and the tick of its last copy.
OffscreenRecord gBuffer;
bool gBufferOpen = false;
std::uint32_t gLastCopy = 0;
std::int32_t gCopies = 0;

tb::Rect PortRectOfView(TLayOutView*) {
  tb::CGrafPtr port = tb::GetQDPort();
  return port ? port->portRect : tb::Rect{};
}

bool IsLayoutView(TLayOutView* view, TLayerHandler& store) {
  return view && store.layout && store.layout->view == view;
}

const DrawingViewQueries kOwnQueries{PortRectOfView, IsLayoutView};
const DrawingViewQueries* gQueries = &kOwnQueries;

bool RectIsEmpty(const tb::Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Saves the port's drawing state (pen, colours, text mode, background
// pattern) and puts it back.
class DrawingStateScope {
 public:
  DrawingStateScope() : port_(tb::GetQDPort()) {
    if (!port_) return;
    tb::GetPenState(&pen_);
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    textMode_ = port_->txMode;
    backPattern_ = port_->bkPat;
  }
  ~DrawingStateScope() {
    if (!port_) return;
    tb::ScopedPort scope(port_);
    tb::SetPenState(&pen_);
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
    tb::TextMode(textMode_);
    tb::BackPat(&backPattern_);
  }
  DrawingStateScope(const DrawingStateScope&) = delete;
  DrawingStateScope& operator=(const DrawingStateScope&) = delete;

 private:
  tb::CGrafPtr port_;
  tb::PenState pen_{};
  tb::RGBColor fore_, back_;
  std::int16_t textMode_ = tb::srcOr;
  tb::Pattern backPattern_{};
};

// Begins drawing into the buffer over the screen rectangle; the buffer is
// made again when the rectangle changes. False when none can be made (the
// redraw then draws on the port itself).
bool BeginBuffer(const tb::Rect& bounds) {
  if (gBuffer.world && !(gBuffer.bounds == bounds)) DisposeOffscreen(&gBuffer);
  if (!gBuffer.world) {
    NewOffscreen(&gBuffer, 32, bounds);
    if (gBuffer.error != 0) {
      DisposeOffscreen(&gBuffer);
      return false;
    }
  }
  BeginOffscreenDrawing(&gBuffer);
  gBufferOpen = true;
  gLastCopy = CurrentTicks();
  gBuffer.lastUpdateTick = static_cast<std::int32_t>(gLastCopy);
  return true;
}

void CopyBuffer() {
  if (!gBufferOpen || !gBuffer.savedPort) return;
  // Into the window's port, whose drawing state stays as it was.
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(gBuffer.savedPort, gBuffer.savedDevice);
  {
    DrawingStateScope window;
    gBuffer.transferMode = tb::srcCopy;
    CopyOffscreenToWindow(&gBuffer);
  }
  tb::SetGWorld(port, device);
  gLastCopy = CurrentTicks();
  ++gCopies;
}

// Copies the buffer when more than 30 ticks have passed since the last copy,
// by the clock as the stop poll last read it: the list walk polls every few
// elements, and reading the clock costs about as much as drawing a short line.
void CopyBufferThrottled() {
  if (gBufferOpen && LastTicksRead() - gLastCopy > kOffscreenCopyInterval) CopyBuffer();
}

void EndBuffer() {
  if (!gBufferOpen) return;
  EndOffscreenDrawing(&gBuffer);
  CopyBuffer();
  gBufferOpen = false;
}

constexpr std::uint32_t kCopyCheckEvery = 8;

void DrawWithHandles(TTool& tool, tb::Handle element) {
  tool.DrawElement(element);
  if (!OutputModeFlag) tool.DrawHandles(element);
}

// The slots of the list to visit for the world rectangle, in drawing order:
// the 2D lists answer from their index, the shared 3D list is walked whole
// (its 2D bounds follow the view being drawn).
void SlotsToVisit(const TLayerG& list, const RealRect& rect, std::vector<std::int32_t>& slots) {
  if (list.kind == 1) {
    list.SlotsMeeting(rect, slots);
    return;
  }
  slots.resize(std::size_t(std::max(list.ElementCount(), 0)));
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) slots[std::size_t(i)] = i;
}

// Working buffers of the list walks, kept between redraws so that a redraw
// of many elements allocates nothing. A walk inside a walk (an element kind
// that redraws) takes the next set.
struct WalkBuffers {
  std::vector<std::int32_t> slots, ranks, ordered;
};
constexpr int kWalkDepths = 4;
WalkBuffers gWalkBuffers[kWalkDepths];
int gWalkDepth = 0;

class WalkScope {
 public:
  WalkScope() : own_(gWalkDepth >= kWalkDepths ? new WalkBuffers() : nullptr) { ++gWalkDepth; }
  ~WalkScope() {
    --gWalkDepth;
    delete own_;
  }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
  WalkBuffers& Buffers() { return own_ ? *own_ : gWalkBuffers[gWalkDepth - 1]; }

 private:
  WalkBuffers* own_;
};

// The drawing rank of each layer: -1 for a layer that is not drawn. In
// layer order the layer at the highest order position has rank 0 (drawn
// first, underneath) and layers not in the order are not drawn; otherwise
// every visible layer has rank 0. Answers whether elements must be put in
// rank order: only when layers holding elements have different ranks.
bool LayerRanks(TLayerG& list, bool layerOrder, std::int32_t rank[kLayerCount]) {
  if (layerOrder) {
    std::fill(rank, rank + kLayerCount, -1);
    const std::int32_t positions = list.LayerOrderCount();
    for (std::int32_t p = positions; p >= 1; --p) {
      const std::int32_t layer = list.LayerOrderAt(static_cast<std::int16_t>(p));
      if (layer >= 0 && layer < kLayerCount && rank[layer] < 0 &&
          list.LayerIsVisible(static_cast<std::int16_t>(layer)))
        rank[layer] = positions - p;
    }
  } else {
    for (std::int16_t l = 0; l < kLayerCount; ++l) rank[l] = list.LayerIsVisible(l) ? 0 : -1;
  }
  list.RebuildLayerLists();
  std::int32_t used = -1;
  for (std::int16_t l = 0; l < kLayerCount; ++l) {
    if (rank[l] < 0 || list.layers[l].elementCount == 0) continue;
    if (used >= 0 && rank[l] != used) return true;
    used = rank[l];
  }
  return false;
}

std::int32_t RankOf(const ElementRecord& e, const std::int32_t rank[kLayerCount]) {
  return e.hidden ? -1 : rank[e.layer >= 0 && e.layer < kLayerCount ? e.layer : 0];
}

// Puts the slots in rank order, a bucket per rank so that elements keep
// their drawing order within a layer; elements not drawn are left out.
void OrderByRank(const TLayerG& list, const std::int32_t rank[kLayerCount], WalkBuffers& b) {
  b.ranks.resize(b.slots.size());
  std::int32_t counts[kLayerCount + 1] = {};
  for (std::size_t i = 0; i < b.slots.size(); ++i) {
    const ElementRecord* e = ElementHeader(list.ElementAt(b.slots[i]));
    b.ranks[i] = e ? RankOf(*e, rank) : -1;
    if (b.ranks[i] >= 0) ++counts[b.ranks[i] + 1];
  }
  for (std::int32_t r = 0; r < kLayerCount; ++r) counts[r + 1] += counts[r];
  b.ordered.resize(static_cast<std::size_t>(counts[kLayerCount]));
  for (std::size_t i = 0; i < b.slots.size(); ++i)
    if (b.ranks[i] >= 0) b.ordered[std::size_t(counts[b.ranks[i]]++)] = b.slots[i];
  b.slots.swap(b.ordered);
}

// The redraw asks the stop poll before every few elements: the poll reads
// the clock, which costs as much as drawing a short line, and it reads the
// keyboard only every 60 ticks anyway.
constexpr std::uint32_t kPollEvery = 4;

// How far ahead a list walk asks for the elements' blocks, and how many of
// their bytes: the header and the first vertices of a line or polyline.
constexpr std::size_t kPrefetchAhead = 16;
constexpr tb::Size kPrefetchBytes = 192;

// Draws the visible elements of the list that meet the world clip, on the
// screen (interruptible, throttled buffer copies) or into a picture.
void DrawOneList(TLayerG* list, bool layerOrder, bool screen) {
  if (!list || !list->active) return;
  gDrawingList = list;
  gListBeingDrawn = list;
  const RealRect clip = gWorldClip;
  WalkScope walk;
  WalkBuffers& buffers = walk.Buffers();
  SlotsToVisit(*list, clip, buffers.slots);
  std::int32_t rank[kLayerCount];
  if (LayerRanks(*list, layerOrder, rank)) OrderByRank(*list, rank, buffers);
  std::uint32_t visited = 0, drawn = 0;
  // Runs of elements of one kind are common: the tool found last is kept.
  std::uint32_t lastToolWord = 0;
  TTool* lastTool = nullptr;
  // The slots an index answers lie scattered over the element blocks: each
  // element's master pointer is asked for a few steps ahead and its bytes a
  // few steps after that, so that a redraw of part of a large drawing does
  // not wait on memory for every element.
  const std::size_t count = buffers.slots.size();
  for (std::size_t i = 0; i < std::min(count, kPrefetchAhead); ++i)
    tb::PrefetchMasterPointer(list->ElementAt(buffers.slots[i]));
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kPrefetchAhead < count)
      tb::PrefetchMasterPointer(list->ElementAt(buffers.slots[i + kPrefetchAhead]));
    if (i + kPrefetchAhead / 2 < count)
      tb::PrefetchBlockBytes(list->ElementAt(buffers.slots[i + kPrefetchAhead / 2]),
                             kPrefetchBytes);
    const std::int32_t slot = buffers.slots[i];
    const tb::Handle element = list->ElementAt(slot);
    const ElementRecord* e = ElementHeader(element);
    if (!e || RankOf(*e, rank) < 0) continue;
    if (screen && visited++ % kPollEvery == 0 && IntervalElapsed()) break;
    if (!screen && !RealRectsOverlap(ElementBounds(*e), clip)) continue;
    if (e->tool != lastToolWord || !lastTool) {
      lastTool = ToolOfElement(element);
      lastToolWord = e->tool;
    }
    TTool* tool = lastTool;
    if (!tool || (screen && !tool->IntersectsRect(element, clip))) continue;
    DrawWithHandles(*tool, element);
    // The copy is checked after every few elements, by the poll's reading.
    if (screen && ++drawn % kCopyCheckEvery == 0) CopyBufferThrottled();
  }
}

}  // namespace

const RealRect& WorldClipRect() { return gWorldClip; }

TLayerG* CurrentDrawingList() { return gDrawingList; }

std::int32_t OffscreenCopyCount() { return gCopies; }

void ReleaseRedrawBuffer() {
  if (gBufferOpen) EndOffscreenDrawing(&gBuffer);
  gBufferOpen = false;
  DisposeOffscreen(&gBuffer);
}

const DrawingViewQueries* SetDrawingViewQueries(const DrawingViewQueries* queries) {
  const DrawingViewQueries* previous = gQueries == &kOwnQueries ? nullptr : gQueries;
  gQueries = queries ? queries : &kOwnQueries;
  return previous;
}

bool IntervalElapsed() { return UserAbortRequested(); }

void DrawPickCross(TLayerHandler* /*store*/, tb::Point p, bool exclusiveOr) {
  if (OutputModeFlag) return;
  tb::PenNormal();
  tb::PenPat(&tb::qd.black);
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  if (exclusiveOr) tb::PenMode(tb::srcXor);
  tb::MoveTo(static_cast<std::int16_t>(p.h - 5), p.v);
  tb::LineTo(static_cast<std::int16_t>(p.h + 5), p.v);
  tb::MoveTo(p.h, static_cast<std::int16_t>(p.v - 5));
  tb::LineTo(p.h, static_cast<std::int16_t>(p.v + 5));
  const tb::Rect ring{static_cast<std::int16_t>(p.v - 3), static_cast<std::int16_t>(p.h - 3),
                      static_cast<std::int16_t>(p.v + 4), static_cast<std::int16_t>(p.h + 4)};
  tb::FrameOval(&ring);
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
}

// ---- The store's redraws -------------------------------------------------------

void TLayerHandler::SetWorldClip(RealRect& previous, const RealRect& rect, std::int16_t margin) {
  previous = gWorldClip;
  RealRect grown = rect;
  if (layout) {
    const double d = layout->LayOutScreenToWorldLength(margin);
    GrowRealRect(grown, d, d);
  }
  gWorldClip = grown;
  if (layout && document && document->drawingContext)
    document->drawingContext->SetClipRect(layout->LayOutWorldToScreenRect(grown));
}

void TLayerHandler::DrawElementList(const tb::Rect& screenRect) {
  capture = nullptr;
  DrawingStateScope state;
  // The element kinds take their colours from the document being drawn
  // (its display options and the background contrast).
  struct DocumentBeingDrawn {
    TMainDocument* previous = gDocumentBeingDrawn;
    explicit DocumentBeingDrawn(TMainDocument* d) { gDocumentBeingDrawn = d; }
    ~DocumentBeingDrawn() { gDocumentBeingDrawn = previous; }
  } beingDrawn(document);
  const bool mode1 = !document || document->IsDrafting2D();
  TLayerG* first = mode1 ? list3D : list2D;
  TLayerG* second = mode1 ? list2D : list3D;
  if (first) first->RebuildLayerLists();
  if (second) second->RebuildLayerLists();
  tb::PenNormal();
  tb::TextMode(tb::srcOr);
  if (!layout) return;

  RealRect previous;
  SetWorldClip(previous, layout->LayOutScreenRectToWorld(screenRect), 8);
  const tb::Rect clip =
      document && document->drawingContext ? document->drawingContext->ClipBounds() : screenRect;
  const bool layerOrder = document && document->displayState.layerOrder;
  TLayOutView* view = layout->view;
  const tb::Rect visible = gQueries->visibleArea(view);

  if (!RectIsEmpty(clip)) {
    if (!OutputModeFlag) {
      DrawFeedback2D(view, false);
      // A failure while drawing still gives the port back.
      struct BufferEnd {
        ~BufferEnd() { EndBuffer(); }
      } bufferEnd;
      const bool buffered = BeginBuffer(clip);
      tb::PenNormal();
      tb::TextMode(tb::srcOr);
      const tb::RGBColor background = DrawingBackgroundColour();
      tb::RGBForeColor(&background);
      tb::PaintRect(&clip);
      tb::ForeColor(tb::blackColor);
      if (layout->gridShown) layout->LayOutDrawGrid(clip);
      // The elements are clipped by the context to the whole visible area
      // (grown like the world clip), the same for every update rectangle:
      // a segment cut at the update rectangle would start from another
      // whole pixel and could take other pixels than in a full redraw. The
      // buffer's bounds keep the drawing inside the update rectangle.
      TVQuickDraw* context = document ? document->drawingContext : nullptr;
      tb::Rect elementClip = visible;
      tb::InsetRect(&elementClip, -8, -8);
      const tb::Rect worldClipOnScreen = context ? context->SetClipRect(elementClip) : clip;
      {
        ScreenTransformHold hold(layout);
        DrawOneList(first, layerOrder, true);
        DrawOneList(second, layerOrder, true);
      }
      if (context) context->SetClipRect(worldClipOnScreen);
      gDrawingList = nullptr;
      if (buffered) EndBuffer();
      layout->LayOutDrawReferencePoints(gWorldClip);
      const RealPair origin = layout->LayOutPointToPlane(layout->OriginPoint());
      if (RealPointInRect2(origin.first, origin.second, gWorldClip))
        DrawPickCross(this, layout->LayOutWorldToScreenPoint(origin), false);
      DrawPageBreaks(pageRect, false);
      DrawFeedback3D(view, false);
      DrawFeedback2D(view, false);
      DrawAxisLine();
      // The current tool's rubber band (what the handler's current-feedback
      // redraw does).
      if (toolHandler) {
        if (TTool* tool = toolHandler->CurrentTool()) {
          const tb::Rect* outer = ToolFeedbackArea();
          ToolFeedbackArea() = &clip;
          tb::ScopeExit restoreArea([&] { ToolFeedbackArea() = outer; });
          tool->RedrawFeedback();
        }
      }
    } else {
      // An output drawn band by band clips its elements to the whole output
      // in every band (see OutputElementClipScope).
      TVQuickDraw* context = document ? document->drawingContext : nullptr;
      const tb::Rect* whole = OutputElementClip();
      const tb::Rect worldClipOnScreen =
          context && whole ? context->SetClipRect(*whole) : tb::Rect{};
      tb::ScopeExit restoreClip([&] {
        if (context && whole) context->SetClipRect(worldClipOnScreen);
      });
      ScreenTransformHold hold(layout);
      DrawOneList(first, layerOrder, false);
      DrawOneList(second, layerOrder, false);
      gDrawingList = nullptr;
    }
  }
  gDrawingList = nullptr;

  // At rest the world clip is the view's visible area.
  RealRect rest;
  SetWorldClip(rest, layout->LayOutScreenRectToWorld(visible), 8);
}

void TLayerHandler::RedrawWorldRect(const RealRect& rect) {
  // Each drawing view showing 2D brings the rectangle up to date; without
  // views the layout's view is drawn here.
  bool views = false;
  if (document) {
    for (DocumentDrawingView* view : document->documentViews) {
      if (!view || !view->Shows2D()) continue;
      view->Redraw2D(*this, rect);
      views = true;
    }
  }
  if (!views) DrawWorldRectNow(rect);
}

void TLayerHandler::DrawWorldRectNow(const RealRect& rect) {
  if (!layout || !layout->view) return;
  TLayOutView* view = layout->view;
  view->FocusView();
  const double eight = layout->LayOutScreenToWorldLength(8.0);
  RealRect visible = layout->LayOutScreenRectToWorld(gQueries->visibleArea(view));
  RealRect wanted = rect;
  GrowRealRect(visible, eight, eight);
  GrowRealRect(wanted, eight, eight);
  RealRect meet;
  if (IntersectRealRects(visible, wanted, meet)) {
    const tb::Rect screen = layout->LayOutWorldToScreenRect(meet);
    if (!RectIsEmpty(screen)) {
      tb::RgnHandle saved = tb::NewRgn();
      tb::GetClip(saved);
      tb::RgnHandle narrowed = tb::NewRgn();
      tb::RectRgn(narrowed, &screen);
      tb::SectRgn(narrowed, saved, narrowed);
      tb::SetClip(narrowed);
      tb::DisposeRgn(narrowed);
      DrawElementList(screen);
      tb::SetClip(saved);
      tb::DisposeRgn(saved);
    }
  }
  view->RestoreFocus();
}

// ---- Pending feedback ------------------------------------------------------------

namespace {

// Draws into a drawing view, whichever port was current (the arrow moves
// from a mouse move, a menu command or another window): the view is focused
// for the scope and the port, origin and clip are given back at its end.
class FeedbackViewFocus {
 public:
  explicit FeedbackViewFocus(TLayOutView* view) {
    if (auto* shown = dynamic_cast<fw::TView*>(view)) {
      saved_.emplace();
      shown->FocusForDrawing();
    }
  }

 private:
  std::optional<fw::FocusSaver> saved_;
};

}  // namespace

void TLayerHandler::SetFeedbackRect2D(const RealPair& p1, const RealPair& p2) {
  ClearFeedback2D();
  feedbackSegment[0][0] = p1.first;
  feedbackSegment[0][1] = p1.second;
  feedbackSegment[1][0] = p2.first;
  feedbackSegment[1][1] = p2.second;
  if (!layout) return;
  FeedbackViewFocus focus(layout->view);
  DrawFeedback2D(layout->view, false);
}

void TLayerHandler::ClearFeedback2D() {
  if (!feedbackView2D) return;
  {
    auto* view = static_cast<TLayOutView*>(feedbackView2D);
    FeedbackViewFocus focus(view);
    DrawFeedback2D(view, true);
  }
  feedbackSegment[1][0] = feedbackSegment[0][0];
  feedbackSegment[1][1] = feedbackSegment[0][1];
  feedbackView2D = nullptr;
}

void TLayerHandler::DrawFeedback2D(TLayOutView* view, bool erasing) {
  if (OutputModeFlag || !document || !view || !layout) return;
  if (!document->HasActiveDrawingView()) return;
  if (!erasing && !gQueries->inActiveWindow(view, *this)) return;
  const RealPair a =
      layout->LayOutWorldToScreenPointF({feedbackSegment[0][0], feedbackSegment[0][1]});
  const RealPair b =
      layout->LayOutWorldToScreenPointF({feedbackSegment[1][0], feedbackSegment[1][1]});
  if (std::lround(a.first) == std::lround(b.first) &&
      std::lround(a.second) == std::lround(b.second))
    return;
  RealRect previous;
  SetWorldClip(previous, layout->LayOutScreenRectToWorld({-30000, -30000, 30000, 30000}), 8);
  tb::PenState pen;
  tb::GetPenState(&pen);
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  TVQuickDraw* context = document->drawingContext;
  if (context) {
    // The shaft through the polyline of the context; the head as two
    // strokes of 10 pixels at 25 degrees either side of the shaft.
    {
      PointListScope list;
      AddPointToList(a.second, a.first);
      AddPointToList(b.second, b.first);
      PointListBounds();
      context->DrawPolylineWithHeads(list.get(), 0);
    }
    const double dv = a.first - b.first, dh = a.second - b.second;
    const double length = std::hypot(dv, dh);
    for (const double turn : {0.4363323129985824, -0.4363323129985824}) {
      const double c = std::cos(turn), s = std::sin(turn);
      const double hv = (dv * c - dh * s) / length * 10.0;
      const double hh = (dv * s + dh * c) / length * 10.0;
      context->DrawLine(b.second, b.first, b.second + hh, b.first + hv);
    }
  }
  tb::SetPenState(&pen);
  gWorldClip = previous;
  if (context) context->SetClipRect(layout->LayOutWorldToScreenRect(previous));
  if (!erasing) feedbackView2D = view;
}

void TLayerHandler::SetFeedbackRect3D(const RealRect& rect) {
  ClearFeedback3D();
  feedbackBox.min[0] = rect.minFirst;
  feedbackBox.min[1] = rect.minSecond;
  feedbackBox.max[0] = rect.maxFirst;
  feedbackBox.max[1] = rect.maxSecond;
  if (!layout) return;
  FeedbackViewFocus focus(layout->view);
  DrawFeedback3D(layout->view, false);
}

void TLayerHandler::ClearFeedback3D() {
  if (!feedbackView3D) return;
  {
    // Drawn away in the view it was drawn in, whichever port is current.
    auto* view = static_cast<TLayOutView*>(feedbackView3D);
    FeedbackViewFocus focus(view);
    DrawFeedback3D(view, true);
  }
  feedbackBox.min[0] = feedbackBox.max[0];
  feedbackView3D = nullptr;
}

void TLayerHandler::DrawFeedback3D(TLayOutView* view, bool erasing) {
  if (OutputModeFlag || !document || !view || !layout) return;
  if (!document->HasActiveDrawingView()) return;
  if (!erasing && !gQueries->inActiveWindow(view, *this)) return;
  if (!(feedbackBox.max[0] > feedbackBox.min[0])) return;
  const RealRect world{feedbackBox.min[0], feedbackBox.min[1], feedbackBox.max[0],
                       feedbackBox.max[1]};
  tb::Rect r = layout->LayOutWorldToScreenRect(world);
  r.top = static_cast<std::int16_t>(r.top - 3);
  r.left = static_cast<std::int16_t>(r.left - 3);
  r.bottom = static_cast<std::int16_t>(r.bottom + 4);
  r.right = static_cast<std::int16_t>(r.right + 4);
  const tb::Rect visible = gQueries->visibleArea(view);
  tb::Rect meet;
  if (tb::SectRect(&r, &visible, &meet)) {
    tb::PenState pen;
    tb::GetPenState(&pen);
    tb::PenSize(3, 3);
    tb::PenMode(tb::patXor);
    tb::PenPat(&tb::qd.gray);
    tb::FrameRect(&r);
    tb::SetPenState(&pen);
  }
  if (!erasing) feedbackView3D = view;
}

void TLayerHandler::DrawPageBreaks(const RealRect& page, bool exclusiveOr) {
  if (!pageBreaksShown || OutputModeFlag || !layout) return;
  tb::PenPat(&tb::qd.gray);
  tb::PenSize(3, 3);
  if (exclusiveOr) tb::PenMode(tb::srcXor);
  const tb::Rect pageOnScreen = layout->LayOutWorldToScreenRect(page);
  tb::Rect r = pageOnScreen;
  tb::InsetRect(&r, -3, -3);
  tb::FrameRect(&r);
  const std::int32_t top = pageOnScreen.top, left = pageOnScreen.left;
  const std::int32_t bottom = pageOnScreen.bottom, right = pageOnScreen.right;
  const std::int16_t firstCount = layout->pagesDown;
  const std::int16_t secondCount = layout->pagesAcross;
  for (std::int32_t i = 1; i < secondCount; ++i) {
    const auto x = static_cast<std::int16_t>(
        std::lround(left + double(i) * double(right - left) / secondCount) - 1);
    tb::MoveTo(x, static_cast<std::int16_t>(top - 1));
    tb::LineTo(x, static_cast<std::int16_t>(bottom - 1));
  }
  if (firstCount > 0) {
    const std::int32_t step = (bottom - top) / firstCount;
    for (std::int32_t i = 1; i < firstCount; ++i) {
      const auto y = static_cast<std::int16_t>(top + i * step - 1);
      tb::MoveTo(static_cast<std::int16_t>(left - 1), y);
      tb::LineTo(static_cast<std::int16_t>(right - 1), y);
    }
  }
  tb::PenPat(&tb::qd.black);
  tb::PenNormal();
}

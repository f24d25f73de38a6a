#include "attributes/feedback_controls.h"

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/layout_support.h"
#include "core/temporary_zoom.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(TPenFeedBackControl, TFeedBackControl)
ORB_FW_DEFINE_CLASS(TFillFeedBackControl, TFeedBackControl)
ORB_FW_DEFINE_CLASS(TTextFeedBackControl, TFeedBackControl)

namespace {

TMainDocument* CurrentDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// The drawing that can be shown: with its tool handler and drawing context.
TMainDocument* ShowableDrawing() {
  TMainDocument* d = CurrentDrawing();
  return d && d->toolHandler && d->drawingContext ? d : nullptr;
}

std::uint64_t SerialOf(const TMainDocument* d) { return d ? d->GetSerial() : 0; }

// Frames the extent, remembers the drawing and answers the inside.
tb::Rect FrameAndInset(const tb::Rect& extent) {
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&extent);
  tb::Rect r = extent;
  tb::InsetRect(&r, 1, 1);
  return r;
}

void EraseWhite(const tb::Rect& r) {
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBBackColor(&white);
  tb::EraseRect(&r);
}

// Starts the paint of a pen or fill feedback: frames the extent, notes the
// drawing shown and answers the drawing to paint from with `inside` the
// framed inside; without a showable drawing the inside is left white and
// null answered.
TMainDocument* BeginPaint(TFeedBackControl& control, const tb::Rect& extent, tb::Rect& inside) {
  inside = FrameAndInset(extent);
  TMainDocument* d = ShowableDrawing();
  control.shownDocument = SerialOf(CurrentDrawing());
  if (!d) EraseWhite(inside);
  return d;
}

// The tool handler of the front drawing, whose settings a feedback compares
// with what it shows; without one, a control that showed a drawing redraws
// and null is answered.
const TToolHandler* HandlerToCompare(TFeedBackControl& control) {
  TMainDocument* d = CurrentDrawing();
  if (!d || !d->toolHandler) {
    if (control.shownDocument != 0) control.RequestRedraw();
    return nullptr;
  }
  return d->toolHandler;
}

// Whether the control last drew for the front drawing.
bool ShowsFrontDrawing(const TFeedBackControl& control) {
  return control.shownDocument == SerialOf(CurrentDrawing());
}

// Points the drawing context at the box grown by 10 pixels for the scope.
class ContextClip {
 public:
  ContextClip(TVQuickDraw* context, tb::Rect r) : context_(context) {
    tb::InsetRect(&r, -10, -10);
    previous_ = context_->SetClipRect(r);
  }
  ~ContextClip() { context_->SetClipRect(previous_); }
  ContextClip(const ContextClip&) = delete;
  ContextClip& operator=(const ContextClip&) = delete;

 private:
  TVQuickDraw* context_;
  tb::Rect previous_;
};

}  // namespace

tb::RGBColor ContrastedColour(tb::RGBColor colour) {
  LayOutPreferences preferences = CurrentLayOutPreferences();
  preferences.useWindowColours = true;
  preferences.backgroundColour = DrawingBackgroundColour();
  ContrastAgainstBackground(preferences, colour);
  return colour;
}

void TPenFeedBackControl::PaintContent(const tb::Rect& extent) {
  tb::Rect r;
  TMainDocument* d = BeginPaint(*this, extent, r);
  if (!d) return;
  penColour = d->toolHandler->penColour;
  pen = d->toolHandler->currentPen;
  TVQuickDraw* context = d->drawingContext;
  ContextClip clip(context, r);
  const tb::RGBColor background = DrawingBackgroundColour();
  tb::RGBForeColor(&background);
  tb::PaintRect(&r);
  const tb::RGBColor colour = ContrastedColour(penColour);
  tb::RGBForeColor(&colour);
  PenRecord stroke;
  stroke.lineWeight = pen.lineWeight;
  stroke.lineType = 1;
  stroke.lineAlignment = 0;
  stroke.startHead = 0;
  stroke.endHead = 0;
  context->ApplyPenRecord(stroke);
  const double v = (r.top + r.bottom) / 2.0;
  context->DrawSegmentWithHeads(r.left, v, r.right, v);
}

void TPenFeedBackControl::UpdateFromDocument() {
  const TToolHandler* handler = HandlerToCompare(*this);
  if (!handler) return;
  const TToolHandler& h = *handler;
  if (ShowsFrontDrawing(*this) && penColour == h.penColour &&
      pen.lineWeight == h.currentPen.lineWeight && pen.lineType == h.currentPen.lineType &&
      pen.lineAlignment == h.currentPen.lineAlignment)
    return;
  RequestRedraw();
}

void TFillFeedBackControl::PaintContent(const tb::Rect& extent) {
  tb::Rect r;
  TMainDocument* d = BeginPaint(*this, extent, r);
  if (!d) return;
  fillColour = d->toolHandler->fillColour;
  fillIndex = d->toolHandler->currentFill;
  TLayOut* layout = d->layout;
  TemporaryZoom zoom(layout, layout ? layout->drawingScale : 1.0);
  TVQuickDraw* context = d->drawingContext;
  {
    ContextClip clip(context, r);
    // A background equal to the standard foreground (black) is painted.
    const tb::RGBColor background = DrawingBackgroundColour();
    if (background == tb::RGBColor{0, 0, 0}) {
      tb::ForeColor(tb::blackColor);
      tb::PaintRect(&r);
    }
    const tb::RGBColor colour = ContrastedColour(fillColour);
    tb::RGBForeColor(&colour);
    if (fillIndex != 0 && fillIndex != 255) {
      context->ApplyPenRecord(PenRecord{});
      context->DrawRectPath(
          PixelRect{double(r.top), double(r.left), double(r.bottom), double(r.right)}, fillIndex);
    } else {
      EraseWhite(r);
    }
  }
}

void TFillFeedBackControl::UpdateFromDocument() {
  const TToolHandler* handler = HandlerToCompare(*this);
  if (!handler) return;
  const TToolHandler& h = *handler;
  if (ShowsFrontDrawing(*this) && fillColour == h.fillColour && fillIndex == h.currentFill) return;
  RequestRedraw();
}

void TTextFeedBackControl::PaintContent(const tb::Rect& extent) {
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&extent);
  TMainDocument* d = CurrentDrawing();
  shownDocument = SerialOf(d);
  tb::Rect r = extent;
  tb::InsetRect(&r, 1, 1);
  if (d) {
    tb::RGBForeColor(&textColour);
    tb::PaintRect(&r);
  } else {
    EraseWhite(r);
  }
}

void TTextFeedBackControl::UpdateFromDocument() {
  shownDocument = 0;
  TMainDocument* d = CurrentDrawing();
  if (d && d->toolHandler) textColour = d->toolHandler->textColour;
  RequestRedraw();
}

void FeedbackControlSetColour(TTextFeedBackControl* control, const tb::RGBColor& colour,
                              bool redraw) {
  if (!control || control->textColour == colour) return;
  control->textColour = colour;
  if (redraw) control->RequestRedraw();
}

void InitFeedBackControlClasses() {
  (void)TPenFeedBackControl::ClassRecord();
  (void)TFillFeedBackControl::ClassRecord();
  (void)TTextFeedBackControl::ClassRecord();
}

#include "document/kind_defaults.h"

#include <algorithm>

#include "context/attribute_entries.h"
#include "context/drawing_context.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "core/temporary_zoom.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"

void TTool::IntersectWithGivenLine(tb::Handle, const RealPair&, const RealPair&, RealPair*,
                                   std::int16_t, std::int16_t& count) const {
  count = 0;
}

void TTool::GetFrameVectors(tb::Handle element, RealPair& origin, RealPair& firstAxis,
                            RealPair& secondAxis) const {
  const ElementRecord* e = ElementHeader(element);
  origin = e ? RealPair{e->minV, e->minH} : RealPair{0, 0};
  firstAxis = {0, 1};
  secondAxis = {1, 0};
}

// ---- The line-head menu -----------------------------------------------------------

ORB_FW_DEFINE_CLASS(TDimmHeadsClusterObj, TMenuCObj)

namespace {

constexpr std::size_t kLineHeadsSlot = 3;
constexpr std::int16_t kHeadLineInset = 20;

TAttributeTableAccess* LineHeadsOf(const TMainDocument* document) {
  return document ? dynamic_cast<TAttributeTableAccess*>(document->attributeTables[kLineHeadsSlot])
                  : nullptr;
}

}  // namespace

TMainDocument* TDimmHeadsClusterObj::CurrentDocument() const {
  if (document) return document;
  if (fw::TApplication* app = fw::GetApplication())
    for (fw::TEventHandler* h = app->GetTarget(); h; h = h->GetNextHandler())
      if (auto* d = dynamic_cast<TMainDocument*>(h)) return d;
  return nullptr;
}

std::int16_t TDimmHeadsClusterObj::CellCount() const {
  if (TAttributeTableAccess* heads = LineHeadsOf(CurrentDocument())) return heads->CountEntries();
  return cellCount_;
}

void TDimmHeadsClusterObj::DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed,
                                    bool highlighted) {
  TMainDocument* doc = CurrentDocument();
  // A negative number stands for the current cell; cell 0 (no head) shows
  // the bare line.
  const std::int16_t head = index < 0 ? currentCell_ : index;
  tb::Rect r = rect;
  tb::EraseRect(&r);
  if (doc && doc->drawingContext && head >= 0 && head <= CellCount()) {
    const tb::RGBColor black{0, 0, 0};
    tb::RGBForeColor(&black);
    PenRecord pen;
    pen.lineWeight = 1;
    pen.lineType = 1;
    pen.startHead = head;
    pen.endHead = head;
    TVQuickDraw& context = *doc->drawingContext;
    // The heads take their size at the drawing scale, whatever the zoom of
    // the drawing's windows.
    TLayOut* layout = doc->layout;
    TemporaryZoom zoom(layout, layout ? layout->drawingScale : 1.0);
    // The context draws into the cell for the duration, with its pen put
    // back afterwards.
    const tb::Rect oldClip = context.SetClipRect(r);
    context.ApplyPenRecord(pen);
    // The line keeps 20 pixels to either edge; a narrow cell keeps a
    // quarter of its width.
    const double inset = std::min<double>(kHeadLineInset, (r.right - r.left) / 4.0);
    const double v = (r.top + r.bottom) / 2.0;
    context.DrawSegmentWithHeads(r.left + inset, v, r.right - inset, v);
    context.ResetPen();
    context.SetClipRect(oldClip);
    zoom.Restore();
    tb::PenNormal();
  }
  if (pressed) tb::InvertRect(&r);
  if (highlighted) {
    tb::Rect inner = r;
    tb::InsetRect(&inner, 1, 1);
    DrawBevelFrame(inner, true);
  }
}

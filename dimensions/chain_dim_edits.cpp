// Chained and baseline dimensions after they exist: the edit codes they
// answer (remove marked points, apply the tool's settings or the drawing's
// units, split into single dimensions, convert into lines and texts),
// vertex access along the dimension line, the dimension texts and the
// text export.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/layout_support.h"
#include "core/number_text.h"
#include "core/plane_geometry.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dim_dialog_view.h"
#include "dimensions/dim_record_fields.h"
#include "dimensions/dimension_pieces.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/text_fields.h"
#include "platform/failures/failures.h"
#include "tools/tool_protocol.h"
#include "tools2d/one_line_text.h"

namespace {

constexpr std::int16_t kArrowsItem = 22;
constexpr std::int16_t kDimensionLineItem = 33;

RealPair Add(RealPair a, RealPair b) { return {a.first + b.first, a.second + b.second}; }
RealPair Sub(RealPair a, RealPair b) { return {a.first - b.first, a.second - b.second}; }
RealPair Pt(const DimPoint& p) { return {p.x, p.y}; }

// The foot of p on the line through L1 and L0 (p when they meet).
RealPair FootOnBase(tb::Handle element, RealPair p) {
  // With m measured points an element has 2m + 1 vertices: the points, then m - 1 text points,
  // then the two ends of the dimension line. ChainVertex counts from 0 and ElementVertex from 1,
  // so the line's ends are 2m - 1 and 2m here but 2m and 2m + 1 in RemoveMarkedPoints. For m = 3
  // there are 7 vertices, and ChainVertex finds the points at 0 to 2, the text points at 3 and 4
  // and the line at 5 and 6.
  const std::int32_t m = MeasuredPointCount(element);
  PerpendicularFoot(ChainVertex(element, 2 * m), ChainVertex(element, 2 * m - 1), p);
  return p;
}

// The callback is optional. Each edit calls it ahead of its first change, so that it still sees
// the old record.
void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

// Length-prefixed field: byte 0 holds the length and the characters follow. The cut at 31 keeps
// the read inside the field even when the length byte is larger.
std::string Str(const std::uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], 31));
}

}  // namespace

// ---- Edit codes ---------------------------------------------------------------------------------

bool ApplySettingsToDimension(TMultiDimTool& tool, tb::Handle* element, TransformRecord& record,
                              BeforeChangeProc before, void* userData) {
  Before(before, *element, userData);
  TToolHandler* handler = tool.toolHandler;
  // The shared handler's switch is remembered here and put back after the bounds are computed, so
  // the value 1 set for code 17 does not leak into later work of other tools.
  const std::uint8_t relayout = handler ? handler->rescaleSwitch : 0;
  ChainDimData& d = *GetDimensionElementData(*element);
  const TLayOut* layout = tool.layout;
  // Code 17 copies the tool's full settings into the element. The other code sent here, 35, takes
  // just the units, the unit-name switch and the precision from the drawing, and changes no field
  // when there is no layout.
  if (record.code == 17) {
    if (handler) handler->rescaleSwitch = 1;
    const DimToolSettings& s = tool.settings;
    // The two marker settings cross over: secondMarker feeds arrowsOutside, and firstMarker feeds
    // extensionStyle further down.
    d.arrowsOutside = s.secondMarker;
    d.intervalPaper = s.intervalDistance;
    d.textHeightPaper = s.textSize;
    d.sizePaper1 = s.sizes[0];
    d.sizePaper2 = s.sizes[1];
    d.sizePaper3 = s.sizes[2];
    d.sizePaper4 = s.sizes[3];
    d.sizePaper5 = s.sizes[4];
    d.extensionStyle = s.firstMarker;
    // The unit system has to be stored before the precision, because the next statement uses it to
    // choose between fraction precision and decimal places. Without a layout the element's own
    // unit system decides.
    if (layout) d.unitSystem = layout->unitSystem;
    d.precision = static_cast<std::uint8_t>(IsImperialUnitSystem(d.unitSystem) ? s.fractionPrecision
                                                                               : s.decimalPlaces);
    dim_fields::TakeTextAndToleranceSettings(s, d);
    ElementRecord& h = *ElementHeader(*element);
    h.pen.startHead = s.startHead;
    h.pen.endHead = s.endHead;
  } else if (layout) {
    d.unitSystem = layout->unitSystem;
    d.showUnitNames = layout->dimensionSuffix;
    d.precision = static_cast<std::uint8_t>(
        IsImperialUnitSystem(d.unitSystem) ? layout->fractionPrecision : layout->decimals);
  }
  tool.transientFlag = 0;
  tool.ComputeElementBounds(*element);
  if (handler) handler->rescaleSwitch = relayout;
  return true;
}

// Points whose flag is not 0 are the marked ones. The unmarked ones are packed to the front, the
// line's ends and the records behind the vertices are moved down, and the block is then shortened.
bool RemoveMarkedPoints(TMultiDimTool& tool, tb::Handle* element, TransformRecord&,
                        BeforeChangeProc before, void* userData) {
  Before(before, *element, userData);
  const std::int32_t m = MeasuredPointCount(*element);
  // The data block and both line ends are held by value, since the moves below write over the
  // places they are read from.
  const ChainDimData data = *GetDimensionElementData(*element);
  const Point2DRecord l0 = *ElementVertex(*element, 2 * m),
                      l1 = *ElementVertex(*element, 2 * m + 1);
  std::int32_t kept = 0;
  for (std::int32_t k = 0; k < m; ++k) {
    const Point2DRecord v = *ElementVertex(*element, k + 1);
    // Packing in place works because kept never runs ahead of k: a vertex is written at or before
    // the position just read, so no unread point is lost.
    if (v.flag == 0) *ElementVertex(*element, ++kept) = v;
  }
  // A dimension needs two points. With fewer left the whole element is disposed of and the
  // caller's handle cleared, which counts as a change.
  if (kept < 2) {
    tool.DisposeElement(element);
    *element = tb::kNoHandle;
    return true;
  }
  const bool removed = kept != m;
  if (removed) {
    // The segment records move with the data block; the remaining texts
    // are all laid out anew (below), so what they held does not matter.
    const std::int32_t n = 2 * kept + 1;
    *ElementVertex(*element, 2 * kept) = l0;
    *ElementVertex(*element, 2 * kept + 1) = l1;
    // The records behind the vertices start at an offset that depends on this count, so it has to
    // be lowered before they are addressed at their new place.
    ElementHeader(*element)->pointCount = static_cast<std::int16_t>(n);
    // This raw pointer serves for the move alone and must not be used after SetHandleSize, which
    // may relocate the block.
    std::uint8_t* base = tb::Deref(*element);
    // Vertices start at byte 302 and take 18 bytes each. Going from m = 4 to kept = 3 means 9
    // vertices become 7, so the records move from 302 + 162 = 464 down to 302 + 126 = 428. The 390
    // bytes moved overlap their target, which is why memmove is used.
    const std::size_t segmentsFrom = 302 + 18 * std::size_t(2 * m + 1);
    const std::size_t segmentsTo = 302 + 18 * std::size_t(n);
    std::memmove(base + segmentsTo, base + segmentsFrom, 130 * std::size_t(kept));
    *GetDimensionElementData(*element) = data;
    // Shrinking comes after the move; done earlier, it would cut off the records at the end of the
    // block.
    tb::SetHandleSize(*element, tool.ElementHandleSize(n));
    // Typed texts are given up as well: 0 is the state SetDimensionText sets for "#". A text typed
    // for an old segment would no longer belong to the segment now in its place.
    for (std::int32_t i = 1; i <= kept - 1; ++i) GetDimensionSegment(*element, i)->textFixed = 0;
    // Every remaining text is placed anew over its segment.
    for (std::int32_t k = 0; k < kept; ++k) ElementVertex(*element, k + 1)->flag = 1;
  }
  tool.transientFlag = 1;
  tool.SetSelected(*element, 1);
  tool.ComputeElementBounds(*element);
  // When no point was marked the element is still selected and its bounds recomputed, but the
  // caller is told that nothing was removed.
  return removed;
}

bool TMultiDimTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                   BeforeChangeProc before, void* userData) {
  // The edits below index vertices and records by the stored point count, so an element whose
  // block does not fit that count is refused before the callback or any change.
  if (!element || !*element || !ChainDimRecordFits(*element)) return false;
  transientFlag = record.element == element->id ? 1 : 0;
  switch (record.code) {
    case 17:
    case 35:
      return ApplySettingsToDimension(*this, element, record, before, userData);
    case 5:
      return RemoveMarkedPoints(*this, element, record, before, userData);
    case 16:
      Before(before, *element, userData);
      BreakIntoParts(element);
      // Success is read from the handle: BreakIntoParts clears it once the parts, or the single
      // dimension itself, have gone to the layer handler. Without a layer handler it stays set and
      // the result is false.
      return !*element;
    case 10:
    case 36:
      Before(before, *element, userData);
      ConvertToPolyline(element);
      return true;
    default:
      return TDimmTool::ApplyTransform(element, record, before, userData);
  }
}

void TMultiDimTool::BreakIntoParts(tb::Handle* element) {
  if (!element || !*element || !layerHandler) return;
  // Five vertices mean two measured points (2 * 2 + 1), so there is nothing to split. The element
  // itself goes to the layer handler, and the caller's handle is cleared because the caller no
  // longer owns it.
  if (ElementHeader(*element)->pointCount <= 5) {
    layerHandler->AddElement(*element, true, false, true);
    *element = tb::kNoHandle;
    return;
  }
  const std::int32_t m = MeasuredPointCount(*element);
  const std::int16_t mode = GetDimensionElementData(*element)->mode;
  // Every single dimension is made before any is added: when memory runs
  // out, nothing is added and the source stays as it was.
  std::vector<tb::Handle> singles;
  // Until it is disarmed, a failure disposes of every single dimension collected so far.
  tb::OnFailure release([&] {
    for (tb::Handle& h : singles) DisposeElement(&h);
  });
  for (std::int32_t i = 1; i <= m - 1; ++i) {
    // The owner frees the new block if a step fails before it is handed to singles; from then on
    // the release handler is responsible for it.
    tb::OwnedHandle made(tb::NewHandleClear(ElementHandleSize(5)));
    if (!made.get()) tb::Failure(tb::kMemFullErr);
    tb::Handle h = made.get();
    InitElementStyle(h);
    // The count is set before the data block and segment record are copied in, because their place
    // in the block follows from the number of vertices.
    ElementHeader(h)->pointCount = 5;
    CopyElementAttributes(*element, h);
    *GetDimensionElementData(h) = *GetDimensionElementData(*element);
    *GetDimensionSegment(h, 1) = *GetDimensionSegment(*element, i);
    RealPair p, q;
    GetSegmentDimensionLine(*element, i, p, q);
    // In mode 2 each segment starts at the first point, otherwise at the point before. For segment
    // 2 the single dimension therefore spans points 0 and 2 in mode 2, and points 1 and 2 in the
    // other modes.
    SetChainVertex(h, 0, ChainVertex(*element, mode == 2 ? 0 : i - 1));
    SetChainVertex(h, 1, ChainVertex(*element, i));
    // Vertex 2 is the one text point of a five-vertex element, and 3 and 4 are the ends of its
    // dimension line, taken from this segment's part of the chain's line.
    SetChainVertex(h, 2, GetSegmentTextPoint(*element, i));
    SetChainVertex(h, 3, p);
    SetChainVertex(h, 4, q);
    singles.push_back(made.release());
    SetSelected(h, 1);
    ComputeElementBounds(h);
  }
  std::size_t added = 0;
  // The counter grows after AddElement has returned, so on a failure this takes back exactly the
  // finished additions. If the third one fails, added is 2 and singles 0 and 1 are removed.
  tb::OnFailure removeAdded([&] {
    if (!layerHandler->list2D) return;
    for (std::size_t k = 0; k < added; ++k) layerHandler->list2D->ObjectListRemove(&singles[k]);
  });
  for (; added < singles.size(); ++added)
    layerHandler->AddElement(singles[added], true, false, true);
  // With all parts in the drawing both handlers are switched off, and the source is disposed of
  // last. Up to this point a failure leaves it untouched.
  removeAdded.Disarm();
  release.Disarm();
  DisposeElement(element);
  *element = tb::kNoHandle;
}

void TMultiDimTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element || !toolHandler || !ChainDimRecordFits(*element)) return;
  // Tool kinds 4 and 35 make the line and text pieces. If either is not available the method
  // returns before creating anything, and the element stays a dimension.
  TTool* lineTool = toolHandler->ToolOfKind(4);
  auto* textTool = dynamic_cast<TOneLineTextTool*>(toolHandler->ToolOfKind(35));
  if (!lineTool || !textTool) return;
  const tb::Handle source = *element;
  const std::int32_t m = MeasuredPointCount(source);
  // Taken by value, like the segment records below, so that no reference into the source's block
  // is held while new elements are created.
  const ChainDimData data = *GetDimensionElementData(source);
  DimensionPieces pieces(source, *toolHandler);
  // A line keeps its heads, hands them out as elements of their own, or
  // has none.
  enum class Heads { kKept, kAsElements, kNone };
  // Makes one line piece and settles its heads. The bounds are computed after that, because
  // removing or splitting off heads changes what the line covers.
  const auto line = [&](RealPair a, RealPair b, Heads heads) {
    tb::Handle h = pieces.Add(*lineTool, {a, b});
    if (heads == Heads::kAsElements) {
      pieces.AddHeadsOf(*lineTool, h);
    } else if (heads == Heads::kNone) {
      ElementHeader(h)->pen.startHead = 0;
      ElementHeader(h)->pen.endHead = 0;
    }
    lineTool->ComputeElementBounds(h);
    return h;
  };
  const DimensionTextLook look{data.textFont, data.textFace, data.textHeightWorld};
  RealPair p, q;
  // A single dimension in mode 1 with arrows outside has its line drawn as two outer pieces, asked
  // for as indexes 0 and 2, in place of segment 1. Each keeps its end head and loses its start
  // head.
  if (data.mode == 1 && data.arrowsOutside != 0 && m == 2) {
    for (std::int32_t i : {0, 2}) {
      GetSegmentDimensionLine(source, i, p, q);
      tb::Handle h = line(p, q, Heads::kKept);
      ElementHeader(h)->pen.startHead = 0;
      // The helper computed the bounds while the start head was still set, so they are computed
      // again.
      lineTool->ComputeElementBounds(h);
    }
  } else {
    for (std::int32_t i = 1; i <= m - 1; ++i) {
      GetSegmentDimensionLine(source, i, p, q);
      line(p, q, Heads::kAsElements);
    }
  }
  // Each measured point gives an extension line, and each point from the second on also closes
  // segment i - 1 and gives its text. With m = 3 this makes three extension lines and two texts.
  for (std::int32_t i = 1; i <= m; ++i) {
    GetExtensionLine(source, i, p, q);
    line(p, q, Heads::kNone);
    if (i < 2) continue;
    const ChainDimSegment r = *GetDimensionSegment(source, i - 1);
    // The vector between the first two box points is passed to the text and to both tolerances, so
    // all three follow the box as laid out.
    const RealPair v = Sub(Pt(r.box[1]), Pt(r.box[0]));
    pieces.AddText(*textTool, GetSegmentTextPoint(source, i - 1), v, look, Str(r.text));
    if (data.tolerancesShown)
      pieces.AddTolerances(*textTool, Pt(r.plusPosition), Pt(r.minusPosition), v, look,
                           data.plusTolerance, data.minusTolerance, data.precision);
  }
  tb::Handle group = pieces.Finish();
  // The source stays with the caller, which keeps it for undo.
  *element = group;
}

// ---- Vertices and texts
// --------------------------------------------------------------------------

void TMultiDimTool::GetVertex(tb::Handle element, std::int16_t index, double point[2]) const {
  if (!ChainDimRecordFits(element)) return;
  const std::int32_t m = MeasuredPointCount(element);
  if (m < 1) return;
  RealPair s, e;
  // An index outside 1 to m is clamped to the nearest measured point. The result is the end of
  // that point's extension line, projected onto the dimension line; if the record does not fit,
  // the caller's values stay as they were.
  GetExtensionLine(element, std::clamp<std::int32_t>(index, 1, m), s, e);
  const RealPair f = FootOnBase(element, e);
  point[0] = f.first;
  point[1] = f.second;
}

// Moves a measured point along the direction of the dimension line and keeps its distance from
// that line. Suppose the line is y = 10, the point is (2, 3) and GetVertex gives (2, 10). A new
// position (5, 12) has its foot at (5, 10), the shift is (3, 0), and the point becomes (5, 3).
void TMultiDimTool::SetVertex(tb::Handle element, std::int16_t index, const double point[2]) {
  if (!ChainDimRecordFits(element)) return;
  const std::int32_t m = MeasuredPointCount(element);
  // Unlike the reading methods this one does not clamp: an index out of range must not move a
  // neighbouring point.
  if (index < 1 || index > m) return;
  const RealPair f = FootOnBase(element, {point[0], point[1]});
  double g[2] = {0, 0};
  GetVertex(element, index, g);
  SetChainVertex(element, index - 1,
                 Add(ChainVertex(element, index - 1), Sub(f, RealPair{g[0], g[1]})));
}

void TMultiDimTool::ForwardGetVertex2(tb::Handle element, std::int16_t index,
                                      double point[2]) const {
  if (!ChainDimRecordFits(element)) return;
  const std::int32_t m = MeasuredPointCount(element);
  if (m < 1) return;
  // Returns the measured point itself, where GetVertex returns its place on the dimension line.
  // The index is clamped from 1 to m and then turned into ChainVertex's count from 0.
  const RealPair p = ChainVertex(element, std::clamp<std::int32_t>(index, 1, m) - 1);
  point[0] = p.first;
  point[1] = p.second;
}

void TMultiDimTool::ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) {
  // Just the paper text height is scaled here. The bounds are computed afterwards in either case,
  // so they take in the new height.
  if (rescale && ChainDimRecordFits(element)) {
    ChainDimData& d = *GetDimensionElementData(element);
    d.textHeightPaper = static_cast<float>(d.textHeightPaper * factor);
  }
  ComputeElementBounds(element);
}

// Marks each text as fixed, as if it had been typed. A record that does not fit has a count of 0,
// so the loop does nothing.
void TMultiDimTool::ApplyToDimensionParts(tb::Handle element) {
  for (std::int16_t i = 1; i <= DimensionCount(element); ++i)
    GetDimensionSegment(element, i)->textFixed = 1;
}

std::int16_t TMultiDimTool::DimensionCount(tb::Handle element) const {
  if (!ChainDimRecordFits(element)) return 0;
  // m points enclose m - 1 segments; the maximum keeps an element without points from reporting
  // -1.
  return static_cast<std::int16_t>(std::max(0, MeasuredPointCount(element) - 1));
}

void TMultiDimTool::GetDimensionText(tb::Handle element, std::int16_t i, tb::Str255& out) const {
  // Clearing first means that an element without segments yields an empty text and not the
  // caller's old one. Otherwise i is clamped, so 0 gives the first text.
  out = tb::Str255();
  const std::int16_t count = DimensionCount(element);
  if (count < 1) return;
  out.Assign(Str(GetDimensionSegment(element, std::clamp<std::int16_t>(i, 1, count))->text));
}

void TMultiDimTool::SetDimensionText(tb::Handle element, std::int16_t i, const tb::Str255& text) {
  const std::int16_t count = DimensionCount(element);
  if (count < 1) return;
  ChainDimSegment& s = *GetDimensionSegment(element, std::clamp<std::int16_t>(i, 1, count));
  // The text is cut to the field's 31 characters before the comparison; a longer one would
  // otherwise differ from its own stored form each time.
  const std::string_view wanted = text.View().substr(0, 31);
  // Writing back an unchanged text leaves textFixed alone, so an automatic text does not become a
  // fixed one merely by being shown and stored again. A lone "#" clears the flag.
  if (Str(s.text) == wanted) return;
  s.textFixed = wanted == "#" ? 0 : 1;
  SetStr31Field(s.text, wanted);
}

// ---- Text export
// -----------------------------------------------------------------------------------

void TMultiDimTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TDimmTool::WriteTextAttributes(stream, element);
  if (!ChainDimRecordFits(element)) return;
  const ChainDimData& d = *GetDimensionElementData(element);
  WriteElementTextLine(stream, kArrowsItem,
                       {d.arrowsOutside == 0 ? "1" : "2", std::to_string(d.extensionStyle)});
  FormatLengthField(stream, *this, d.textFont, static_cast<float>(d.textHeightPaper), d.textFace,
                    d.justification);
  // The export order is sizes 1, 4, 5, 3, 2, which differs from the numbering of the fields. The
  // values are copied to doubles because the writer takes pointers to double.
  const double sizes[5] = {d.sizePaper1, d.sizePaper4, d.sizePaper5, d.sizePaper3, d.sizePaper2};
  const double* const values[5] = {&sizes[0], &sizes[1], &sizes[2], &sizes[3], &sizes[4]};
  WriteFiveValueField(stream, *this, values);
  const double plus = d.plusTolerance, minus = d.minusTolerance;
  WritePointField(stream, *this, d.precision, d.tolerancesShown != 0, plus, minus);
}

void TMultiDimTool::WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t) {
  // The caller's count is ignored: the base class gets the number of measured points, which leaves
  // out the text points and the line's ends. WriteTextGeometry writes those ends in a line of
  // their own.
  TDimmTool::WriteTextPart(stream, element, MeasuredPointCount(element));
}

void TMultiDimTool::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                      std::int16_t last, std::int16_t flags) {
  TDimmTool::WriteTextGeometry(stream, element, first, last, flags);
  if (!ChainDimRecordFits(element) || !layout) return;
  const std::int32_t m = MeasuredPointCount(element);
  const RealPair l0 = ChainVertex(element, 2 * m - 1), l1 = ChainVertex(element, 2 * m);
  tb::Str255 a, b, c, e;
  layout->FormatCoordinateTexts2D(nullptr, nullptr, l0, a, b);
  layout->FormatCoordinateTexts2D(flags ? &l0 : nullptr, nullptr, l1, c, e);
  WriteElementTextLine(stream, kDimensionLineItem, {a.Str(), b.Str(), c.Str(), e.Str()});
  WriteDimensionTextLines(stream, element);
}

fw::TView* TMultiDimTool::CreateParamView() { return CreateOptionsPanel(); }

// Direction 1 fills the panel from the element and direction 2 reads it back. The dimming at the
// end runs for any direction, so it can also be refreshed alone.
void TMultiDimTool::ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) {
  auto* panel = dynamic_cast<TMyDialView*>(view);
  if (!panel || !element || !GetDimensionElementData(element)) return;
  // The head chooser shows the heads of the element's drawing.
  if (direction == 1 && toolHandler) BindHeadChoosers(*panel, toolHandler->document);
  // The record is packed: it is read and written through a copy.
  ChainDimData d = *GetDimensionElementData(element);
  const bool imperial = layout && IsImperialUnitSystem(layout->unitSystem);
  const fw::IDType fraction = fw::MakeID("PrFr"), decimals = fw::MakeID("Pres");
  // Both directions use the same field, so the precision is read from where it was shown. The
  // fraction field serves imperial layouts, provided the panel has one.
  const fw::IDType precisionField =
      imperial && panel->FindSubviewById(fraction) ? fraction : decimals;
  const fw::IDType sizeFields[5] = {fw::MakeID("EdT2"), fw::MakeID("EdT3"), fw::MakeID("EdT4"),
                                    fw::MakeID("EdT5"), fw::MakeID("EdT6")};
  float* const paper[5] = {&d.sizePaper1, &d.sizePaper2, &d.sizePaper3, &d.sizePaper4,
                           &d.sizePaper5};
  const fw::IDType extension = fw::MakeID("DMC1"), arrows = fw::MakeID("DMC2"),
                   head = fw::MakeID("DMC3");
  if (direction == 1) {
    SetPreviewViewsState(panel, imperial);
    panel->SetNumberById(precisionField, d.precision);
    for (int i = 0; i < 5; ++i) {
      float size = 0;
      // The pointers lead into a packed record and may be misaligned, so the floats are copied as
      // bytes and not read through the pointer.
      std::memcpy(&size, paper[i], sizeof size);
      panel->SetSmallLengthTextById(sizeFields[i], size, layout, 0);
    }
    panel->SetFormatRealById(fw::MakeID("PoTo"), d.plusTolerance, tb::Str255(""), 3);
    panel->SetFormatRealById(fw::MakeID("NeTo"), d.minusTolerance, tb::Str255(""), 3);
    panel->SetCheckById(fw::MakeID("Tole"), d.tolerancesShown != 0);
    panel->SetFieldTextById(fw::MakeID("Pref"),
                            tb::Str255(std::string_view(reinterpret_cast<const char*>(d.prefix + 1),
                                                        std::min<int>(d.prefix[0], 31))));
    panel->SetFieldTextById(fw::MakeID("Sufi"),
                            tb::Str255(std::string_view(reinterpret_cast<const char*>(d.suffix + 1),
                                                        std::min<int>(d.suffix[0], 31))));
    FillTextStyleControls(*panel, d.textHeightPaper, d.textFont, d.textFace, d.justification);
    panel->SetControlValueById(extension, d.extensionStyle);
    // Pop-up items count from 1 while the stored switch starts at 0; reading back subtracts the 1
    // again.
    panel->SetControlValueById(arrows, d.arrowsOutside + 1);
    if (panel->FindSubviewById(head))
      panel->SetControlValueById(head, ElementHeader(element)->pen.startHead);
  } else if (direction == 2) {
    // These two are noted before the controls overwrite the copy, since a change in either one
    // calls for the new layout below.
    const float oldSize1 = d.sizePaper1;
    const std::int16_t oldJustification = d.justification;
    d.precision = static_cast<std::uint8_t>(panel->GetNumberById(precisionField));
    for (int i = 0; i < 5; ++i) {
      const auto size = static_cast<float>(panel->GetSmallLengthTextById(sizeFields[i], layout, 0));
      std::memcpy(paper[i], &size, sizeof size);
    }
    d.plusTolerance = panel->GetFormatRealById(fw::MakeID("PoTo"));
    d.minusTolerance = panel->GetFormatRealById(fw::MakeID("NeTo"));
    d.tolerancesShown = panel->GetCheckById(fw::MakeID("Tole")) ? 1 : 0;
    tb::Str255 text;
    panel->GetFieldTextById(fw::MakeID("Pref"), text);
    SetStr31Field(d.prefix, text.View());
    panel->GetFieldTextById(fw::MakeID("Sufi"), text);
    SetStr31Field(d.suffix, text.View());
    float height = d.textHeightPaper;
    std::int16_t font = d.textFont, justification = d.justification;
    std::uint8_t face = d.textFace;
    ReadTextStyleControls(*panel, height, font, face, justification);
    d.textHeightPaper = height;
    d.textFont = font;
    d.textFace = face;
    d.justification = justification;
    d.extensionStyle = static_cast<std::int16_t>(panel->GetControlValueById(extension));
    d.arrowsOutside = static_cast<std::uint8_t>(panel->GetControlValueById(arrows) - 1);
    *GetDimensionElementData(element) = d;
    if (panel->FindSubviewById(head)) {
      const auto chosen = static_cast<std::int16_t>(panel->GetControlValueById(head));
      ElementRecord& header = *ElementHeader(element);
      // Both heads are set only when the choice differs from the start head shown. With heads 3
      // and 5 and the chooser left at 3, the end head stays 5.
      if (chosen != header.pen.startHead) header.pen.startHead = header.pen.endHead = chosen;
    }
    // This works on the element itself, so it has to follow the write-back of the copy.
    RescaleDimensionSizes(*this, element);
    if (d.sizePaper1 != oldSize1 || d.justification != oldJustification) {
      // The switch is raised for this one computation and lowered straight afterwards, so later
      // bounds computations do not run with it set.
      if (toolHandler) toolHandler->rescaleSwitch = 1;
      ComputeElementBounds(element);
      if (toolHandler) toolHandler->rescaleSwitch = 0;
    }
  }
  // The extension-length field serves style 2 only, the marker size style 1.
  if (panel->FindSubviewById(extension)) {
    const std::int32_t style = panel->GetControlValueById(extension);
    panel->SetDimmedById(fw::MakeID("EdT5"), style != 2);
    panel->SetDimmedById(fw::MakeID("EdT6"), style != 1);
  }
}

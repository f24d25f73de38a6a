// The pen: line weights become pen widths, line types dash lengths that run
// on along consecutive segments, line heads the eight head shapes; and the
// pixel pen every stroke goes through.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/whole_pixels.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"

void TVQuickDraw::ApplyPenRecord(const PenRecord& pen) {
  // Every element starts its dash pattern afresh, even when its indices are
  // out of range and leave the previous weight or line type in force.
  ResetDash();
  SetLineWeightIndex(pen.lineWeight);
  penOffsetFactor = static_cast<float>(pen.lineAlignment);
  SetLineTypeIndex(pen.lineType);
  SetLineHeads(pen.startHead, pen.endHead);
}

void TVQuickDraw::SetLineWeightIndex(std::int16_t index) {
  if (!lineWeights || index < 1 || index > lineWeights->CountEntries()) return;
  ResetDash();
  lineWeightIndex = index;
  const std::uint64_t generation = lineWeights->EntriesGeneration();
  const bool outputMode = OutputModeFlag;
  KeptWeight& kept = keptWeight_;
  if (generation == 0 || kept.table != lineWeights || kept.generation != generation ||
      kept.index != index || !(kept.scale == weightScale) || kept.outputMode != outputMode) {
    LineWeightEntry entry;
    lineWeights->GetEntry(index, &entry);
    std::int32_t width = WholePixel32(weightScale * entry.weight);
    // Output devices centre odd pens on the geometry.
    if (outputMode) width = ((width - 1) / 2) * 2 + 1;
    if (width < 1) width = 1;
    if (width > 32767) width = 32767;
    kept = {lineWeights, generation, index,
            weightScale, outputMode, static_cast<std::int16_t>(width)};
  }
  penWidth = kept.width;
  halfWidth = static_cast<std::int16_t>(kept.width / 2);
}

void TVQuickDraw::SetLineTypeIndex(std::int16_t index) {
  if (!lineTypes || index < 1 || index > lineTypes->CountEntries()) return;
  ResetDash();
  lineTypeIndex = index;
  const std::uint64_t generation = lineTypes->EntriesGeneration();
  KeptLineType& kept = keptLineType_;
  if (generation != 0 && kept.table == lineTypes && kept.generation == generation &&
      kept.index == index && kept.scale == dashScale) {
    if (kept.lengthsSet) std::copy(kept.lengths, kept.lengths + 9, dashLengths);
    dashCount = kept.count;
    return;
  }
  LineTypeEntry entry;
  lineTypes->GetEntry(index, &entry);
  // A count outside 0..9, or lengths that are negative or not numbers, make
  // a damaged entry: it draws solid.
  if (entry.count < 0 || entry.count > 9) {
    dashCount = 0;
    kept = {lineTypes, generation, index, dashScale};
    return;
  }
  const float scale = static_cast<float>(dashScale);
  double sum = 0;
  bool damaged = false;
  for (int i = 0; i < 9; ++i) {
    dashLengths[i] = entry.lengths[i] * scale;
    if (i < entry.count) {
      if (!std::isfinite(dashLengths[i]) || dashLengths[i] < 0) damaged = true;
      sum += dashLengths[i];
    }
  }
  dashCount = (damaged || !(sum >= 1.0)) ? 0 : entry.count;
  kept = {lineTypes, generation, index, dashScale, dashCount, true};
  std::copy(dashLengths, dashLengths + 9, kept.lengths);
}

void TVQuickDraw::SetLineHeads(std::int16_t start, std::int16_t end) {
  if (start >= 0) startHead = start;
  if (end >= 0) endHead = end;
}

void TVQuickDraw::ResetPen() {
  SetLineWeightIndex(1);
  penOffsetFactor = 0;
  SetLineTypeIndex(1);
  SetLineHeads(0, 0);
}

void TVQuickDraw::ResetDash() {
  dashIndex = 1;
  dashRemaining = 0;
}

void TVQuickDraw::GetLineHead(std::int16_t index, LineHeadEntry* entry) {
  if (!lineHeads) return;
  lineHeads->GetEntry(index, entry);
  entry->pixelLength = static_cast<float>(sizeScale * entry->length);
  entry->pixelWidth = static_cast<float>(sizeScale * entry->width);
}

double TVQuickDraw::LineHeadInsets(std::int16_t start, std::int16_t end, double factor) {
  double reach = 0;
  for (std::int16_t index : {start, end}) {
    if (index <= 0 || !lineHeads) continue;
    LineHeadEntry entry;
    lineHeads->GetEntry(index, &entry);
    const double r =
        std::sqrt(double(entry.width) * entry.width + double(entry.length) * entry.length);
    if (r > reach) reach = r;
  }
  return reach * factor;
}

void TVQuickDraw::MovePixelPen(double h, double v) { pixelPen = {WholePixel(v), WholePixel(h)}; }

void TVQuickDraw::LinePixelPen(double h, double v) {
  const tb::Point to{WholePixel(v), WholePixel(h)};
  if (!StrokeAlongHiddenClipEdge(pixelPen, to)) {
    tb::MoveTo(pixelPen.h, pixelPen.v);
    tb::LineTo(to.h, to.v);
  }
  pixelPen = to;
}

bool TVQuickDraw::StrokeAlongHiddenClipEdge(tb::Point from, tb::Point to) const {
  if (!clipEdgesHidden) return false;
  const int w = penWidth;
  if (!clipPolygon) {
    if (to.h == from.h &&
        (std::abs(to.h - clipRect.left) <= w || std::abs(to.h - clipRect.right) <= w))
      return true;
    if (to.v == from.v &&
        (std::abs(to.v - clipRect.top) <= w || std::abs(to.v - clipRect.bottom) <= w))
      return true;
    return false;
  }
  const PointVH* e = clipPolygon->Points();
  const std::int32_t edges = clipPolygon->count - 1;
  for (std::int32_t i = 0; i < edges && i < 4; ++i) {
    const double dv = e[i + 1].v - e[i].v, dh = e[i + 1].h - e[i].h;
    const double len = std::sqrt(dv * dv + dh * dh);
    if (len == 0) continue;
    auto distance = [&](tb::Point p) {
      return std::fabs((dv * (p.h - e[i].h) - dh * (p.v - e[i].v)) / len);
    };
    if (distance(from) <= w && distance(to) <= w) return true;
  }
  return false;
}

void TVQuickDraw::DrawDashedSegment(double ha, double va, double hb, double vb) {
  tb::PenSize(penWidth, penWidth);
  segmentStart[0] = static_cast<float>(ha);
  segmentStart[1] = static_cast<float>(va);
  if (dashCount == 0) {
    const tb::Point from{WholePixel(va - halfWidth), WholePixel(ha - halfWidth)};
    const tb::Point to{WholePixel(vb - halfWidth), WholePixel(hb - halfWidth)};
    pixelPen = to;
    if (!StrokeAlongHiddenClipEdge(from, to)) {
      tb::MoveTo(from.h, from.v);
      tb::LineTo(to.h, to.v);
      // A pen without a half width is already on the segment's end.
      if (halfWidth == 0) return;
    }
  } else {
    segmentTravelled = 0;
    DashAlongSegment(ha, va, hb, vb);
  }
  tb::MoveTo(WholePixel(hb), WholePixel(vb));
}

void TVQuickDraw::AdvanceDash() {
  ++dashIndex;
  if (dashIndex > dashCount || dashIndex < 1) dashIndex = 1;
}

void TVQuickDraw::DashAlongSegment(double ha, double va, double hb, double vb) {
  const float dh = static_cast<float>(hb) - static_cast<float>(ha);
  const float dv = static_cast<float>(vb) - static_cast<float>(va);
  const float length = dh == 0   ? std::fabs(dv)
                       : dv == 0 ? std::fabs(dh)
                                 : std::sqrt(dh * dh + dv * dv);
  if (!(length > 0)) return;
  segmentDelta[0] = dh;
  segmentDelta[1] = dv;
  segmentLength = length;
  segmentLeft = length;
  if (dashIndex < 1 || dashIndex > dashCount) dashIndex = 1;
  if (dashRemaining > 0) {
    const float r = dashRemaining;
    if (r >= segmentLeft) {
      DashStep(segmentLeft);
      dashRemaining = r - segmentLeft;
      return;
    }
    DashStep(r);
    segmentLeft -= r;
    AdvanceDash();
  }
  for (;;) {
    const float e = dashLengths[dashIndex - 1];
    if (e >= segmentLeft) {
      DashStep(segmentLeft);
      dashRemaining = e - segmentLeft;
      return;
    }
    DashStep(e);
    segmentLeft -= e;
    AdvanceDash();
  }
}

void TVQuickDraw::DashStep(float d) {
  const float s0 = segmentTravelled;
  const float s1 = s0 + d;
  if (dashIndex % 2 == 1) {
    const float f0 = s0 / segmentLength, f1 = s1 / segmentLength;
    MovePixelPen(segmentStart[0] + f0 * segmentDelta[0] - halfWidth,
                 segmentStart[1] + f0 * segmentDelta[1] - halfWidth);
    LinePixelPen(segmentStart[0] + f1 * segmentDelta[0] - halfWidth,
                 segmentStart[1] + f1 * segmentDelta[1] - halfWidth);
  }
  segmentTravelled = s1;
}

bool TVQuickDraw::BuildLineHead(std::int16_t index, const PointVH& tip, const PointVH& neighbour,
                                LineHeadGeometry* head) {
  if (!lineHeads || index < 1 || index > lineHeads->CountEntries()) return false;
  const double dv = neighbour.v - tip.v, dh = neighbour.h - tip.h;
  const double len = std::sqrt(dv * dv + dh * dh);
  if (!(len > 0)) return false;
  LineHeadEntry entry;
  GetLineHead(index, &entry);
  const PointVH u{dv / len, dh / len};
  head->kind = entry.kind;
  head->length = entry.pixelLength;
  head->width = entry.pixelWidth;
  head->along = {u.v * entry.pixelLength, u.h * entry.pixelLength};
  head->across = {u.h * entry.pixelWidth, -u.v * entry.pixelWidth};
  return true;
}

void TVQuickDraw::DrawLineHead(const LineHeadGeometry& head, bool forward, const PointVH& tip) {
  if (head.kind < 1 || head.kind > 8) return;
  auto whole = [](double v, double h) {
    return PointVH{double(WholePixel32(v)), double(WholePixel32(h))};
  };
  const PointVH& a = head.along;
  const PointVH& c = head.across;
  const double sign = forward ? 2 : -2;
  const PointVH t = whole(tip.v, tip.h);
  const PointVH base{tip.v + sign * a.v, tip.h + sign * a.h};
  switch (head.kind) {
    case 1:
    case 2: {
      const PointVH p1 = whole(base.v + c.v, base.h + c.h);
      const PointVH p2 = whole(base.v - c.v, base.h - c.h);
      PointListScope list;
      AddPointToList(t.h, t.v);
      AddPointToList(p1.h, p1.v);
      AddPointToList(p2.h, p2.v);
      AddPointToList(t.h, t.v);
      PointListBounds();
      if (head.kind == 1)
        FillPath(list.get(), nullptr, 1);
      else
        FramePath(list.get());
      break;
    }
    case 3:
    case 4: {
      const double half = WholePixel32(std::sqrt(a.v * a.v + a.h * a.h));
      PixelRect r{t.v - half, t.h - half, t.v + half, t.h + half};
      DrawOvalInRect(r, head.kind == 3 ? 1 : 0);
      break;
    }
    case 5:
    case 6: {
      const PointVH q[4] = {
          whole(tip.v + a.v - c.v, tip.h + a.h - c.h), whole(tip.v + a.v + c.v, tip.h + a.h + c.h),
          whole(tip.v - a.v + c.v, tip.h - a.h + c.h), whole(tip.v - a.v - c.v, tip.h - a.h - c.h)};
      PointListScope list;
      for (const PointVH& p : q) AddPointToList(p.h, p.v);
      AddPointToList(q[0].h, q[0].v);
      PointListBounds();
      if (head.kind == 5)
        FillPath(list.get(), nullptr, 1);
      else
        FramePath(list.get());
      break;
    }
    case 7: {
      const PointVH p1 = whole(base.v + c.v, base.h + c.h);
      const PointVH p2 = whole(base.v - c.v, base.h - c.h);
      DrawLine(t.h, t.v, p1.h, p1.v);
      DrawLine(t.h, t.v, p2.h, p2.v);
      break;
    }
    case 8: {
      const PointVH p1 = whole(tip.v - a.v + c.v, tip.h - a.h + c.h);
      const PointVH p2 = whole(tip.v + a.v - c.v, tip.h + a.h - c.h);
      DrawLine(p1.h, p1.v, p2.h, p2.v);
      break;
    }
    default:
      break;
  }
}

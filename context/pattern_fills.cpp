// Area fills with fill patterns: the sub-paths are joined into one polygon
// and filled even-odd, so that holes stay empty.
#include <cstring>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/whole_pixels.h"
#include "context/windows_drawing_calls.h"
#include "core/memory_blocks.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/scan_convert.h"

namespace {

// Printing keeps up to this many sub-path counts at the end of the buffer.
constexpr std::int32_t kPrintCountBytes = 128000;
constexpr std::int32_t kMaxPrintPolygons = kPrintCountBytes / 4;
// The counts start on a 4-byte boundary (the buffer's size is not a
// multiple of 4).
constexpr std::int32_t kPrintCountOffset = (kPolygonBufferBytes - kPrintCountBytes) & ~3;
constexpr std::int32_t kMaxPrintPoints = kPrintCountOffset / 8;
// A toolbox polygon's size word holds at most this many points.
constexpr std::int32_t kMaxToolboxPolygonPoints = (65535 - tb::kPolygonHeaderSize) / 4;

// The 1-based inclusive point range of sub-path k; false when the table
// names points outside the list.
bool SubPathRange(const ScratchPointList* list, const std::int16_t* subPaths, std::int16_t k,
                  std::int32_t* first, std::int32_t* last) {
  if (!subPaths) {
    *first = 1;
    *last = list->count;
  } else {
    *first = subPaths[2 * k - 1];
    *last = subPaths[2 * k];
  }
  return *first >= 1 && *last >= *first && *last <= list->count;
}

// Adds sub-path k to the innermost list, closed.
void AddClosedSubPath(const ScratchPointList* list, std::int32_t first, std::int32_t last) {
  const PointVH* p = list->Points();
  for (std::int32_t i = first; i <= last; ++i) AddPointToList(p[i - 1].h, p[i - 1].v);
  if (p[last - 1].v != p[first - 1].v || p[last - 1].h != p[first - 1].h)
    AddPointToList(p[first - 1].h, p[first - 1].v);
}

std::int16_t PatternDepth(tb::PixPatHandle pattern) {
  const auto* pp = tb::DerefAs<tb::PixPat>(pattern);
  if (!pp || pp->patType == tb::kOneBitPatType) return 1;
  const auto* map = tb::DerefAs<tb::PixMap>(tb::Handle(pp->patMap));
  return map ? map->pixelSize : 1;
}

// A polygon too long for a toolbox polygon is filled through a region of
// its edges, with the same even-odd rule.
void FillLongPolygon(const ScratchPointList* list, tb::PixPatHandle pattern, bool oneBit) {
  std::vector<tb::Edge> edges;
  const PointVH* p = list->Points();
  edges.reserve(static_cast<std::size_t>(list->count));
  for (std::int32_t i = 0; i < list->count; ++i) {
    const PointVH& a = p[i];
    const PointVH& b = p[(i + 1) % list->count];
    edges.push_back({WholePixel(a.h), WholePixel(a.v), WholePixel(b.h), WholePixel(b.v)});
  }
  const tb::RegionShape shape = tb::EdgesShape(edges);
  tb::RgnHandle rgn = tb::NewRgn();
  if (!rgn) return;
  if (shape.ToHandle(rgn) == 0) {
    const auto* pp = tb::DerefAs<tb::PixPat>(pattern);
    if (oneBit)
      tb::FillRgn(rgn, &pp->pat1Data);
    else
      tb::FillCRgn(rgn, pattern);
  }
  tb::DisposeRgn(rgn);
}

}  // namespace

std::int16_t SubPathCount(const std::int16_t* subPaths) { return subPaths ? subPaths[0] : 1; }

void TVQuickDraw::FillPath(ScratchPointList* list, const std::int16_t* subPaths,
                           std::int16_t fillIndex) {
  if (fillIndex == 0 || !fillsEnabled || list->count <= 2) return;
  const double* b = list->bounds;
  if (clipRect.bottom < b[0] || clipRect.top > b[2] || clipRect.right < b[1] ||
      clipRect.left > b[3])
    return;
  const std::int16_t count = SubPathCount(subPaths);
  if (fillIndex >= 1 && fillIndex <= 254) {
    if (fillPatterns) {
      FillPatternEntry entry;
      fillPatterns->GetEntry(fillIndex, &entry);
      FillPathWithPattern(list, subPaths, 1, count, this, entry.pattern, fillIndex);
    }
  } else if (fillIndex >= 255 && fillIndex <= 512) {
    HatchEntry hatch;
    for (HatchFamily& f : hatch.families) ClearHatchFamily(&f);
    GetHatchEntry(this, static_cast<std::int16_t>(fillIndex - 255), &hatch);
    FillPathWithHatch(this, list, subPaths, 1, count, hatch);
  }
  tb::PenNormal();
}

void FillPathWithPattern(ScratchPointList* list, const std::int16_t* subPaths,
                         std::int16_t firstSubPath, std::int16_t lastSubPath, TVQuickDraw* context,
                         tb::PixPatHandle pattern, std::int16_t fillIndex) {
  if (!pattern) return;
  if (!(PrintingFlag && OutputModeFlag)) {
    PointListScope joined;
    bool any = false;
    PointVH start;
    for (std::int16_t k = firstSubPath; k <= lastSubPath; ++k) {
      std::int32_t first, last;
      if (!SubPathRange(list, subPaths, k, &first, &last)) continue;
      AddClosedSubPath(list, first, last);
      // Every further sub-path is joined through the first one's start:
      // the joining edges run both ways and cancel in the even-odd fill.
      if (any) AddPointToList(start.h, start.v);
      if (!any) start = list->Points()[first - 1];
      any = true;
    }
    if (!any) return;
    PointListBounds();
    if (ClipPolygonInPlace(context, joined.get()))
      ToolboxFillPolygon(joined.get(), pattern, fillIndex);
    return;
  }
  // Printing: all sub-paths, each clipped, as one poly-polygon of 32-bit
  // points relative to the port. Without a free buffer nothing is filled.
  PolygonBufferScope buffer(PolygonBufferScope::kOptional);
  if (!buffer.get()) return;
  auto* points = reinterpret_cast<std::int32_t*>(buffer.get());
  auto* counts = reinterpret_cast<std::int32_t*>(buffer.get() + kPrintCountOffset);
  const tb::Rect port = tb::GetQDPort()->portRect;
  std::int32_t pointCount = 0, polygons = 0;
  for (std::int16_t k = firstSubPath; k <= lastSubPath && polygons < kMaxPrintPolygons; ++k) {
    std::int32_t first, last;
    if (!SubPathRange(list, subPaths, k, &first, &last)) continue;
    PointListScope sub;
    AddClosedSubPath(list, first, last);
    PointListBounds();
    if (!ClipPolygonInPlace(context, sub.get())) continue;
    if (pointCount + sub->count > kMaxPrintPoints) break;
    for (std::int32_t i = 0; i < sub->count; ++i) {
      points[2 * pointCount] = WholePixel32(sub->Points()[i].h) - port.left;
      points[2 * pointCount + 1] = WholePixel32(sub->Points()[i].v) - port.top;
      ++pointCount;
    }
    counts[polygons++] = sub->count;
  }
  if (polygons == 0) return;
  if (PatternDepth(pattern) == 1) tb::PenPat(&tb::DerefAs<tb::PixPat>(pattern)->pat1Data);
  FillPolygonsWithPattern(points, pattern, counts, polygons);
}

void ToolboxFillPolygon(const ScratchPointList* list, tb::PixPatHandle pattern,
                        std::int16_t fillIndex) {
  const auto* pp = tb::DerefAs<tb::PixPat>(pattern);
  if (!pp || list->count < 1) return;
  const bool oneBit = fillIndex <= 31;
  const bool onScreen = oneBit && !OutputModeFlag;
  if (onScreen) {
    const tb::RGBColor bg = DrawingBackgroundColour();
    tb::RGBBackColor(&bg);
  }
  if (list->count > kMaxToolboxPolygonPoints) {
    FillLongPolygon(list, pattern, oneBit);
  } else {
    const std::int32_t n = list->count;
    tb::PolyHandle poly = tb::NewHandle(tb::kPolygonHeaderSize + 4 * n);
    if (poly) {
      auto* bytes = tb::Deref(poly);
      const std::int16_t size =
          static_cast<std::int16_t>(static_cast<std::uint16_t>(tb::kPolygonHeaderSize + 4 * n));
      const tb::Rect box{WholePixel(list->bounds[0]), WholePixel(list->bounds[1]),
                         WholePixel(list->bounds[2]), WholePixel(list->bounds[3])};
      std::memcpy(bytes, &size, 2);
      std::memcpy(bytes + 2, &box, 8);
      for (std::int32_t i = 0; i < n; ++i) {
        const tb::Point pt{WholePixel(list->Points()[i].v), WholePixel(list->Points()[i].h)};
        std::memcpy(bytes + tb::kPolygonHeaderSize + 4 * i, &pt, 4);
      }
      if (oneBit)
        tb::FillPoly(poly, &tb::DerefAs<tb::PixPat>(pattern)->pat1Data);
      else
        tb::FillCPoly(poly, pattern);
      tb::DisposeHandle(poly);
    }
  }
  if (onScreen) {
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
  }
}

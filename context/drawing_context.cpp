/*
 * Sets up the state that the drawing operations read: attribute tables, pen start state, pixel
 * scales and clip. The clip's two forms are kept in step, as a new rectangle drops the polygon and
 * a new polygon replaces the rectangle by its bounds. The clip and text clip setters hand back the
 * former value.
 */
#include "context/drawing_context.h"

#include <cmath>
#include <new>

#include "context/whole_pixels.h"

ORB_FW_DEFINE_CLASS(TVQuickDraw, TObject)

TVQuickDraw::TVQuickDraw() = default;
TVQuickDraw::~TVQuickDraw() = default;

TVQuickDraw* NewVQuickDraw() { return new (std::nothrow) TVQuickDraw(); }

void TVQuickDraw::SetAttributeHandlers(TAttributeTableAccess* fillPatternTable,
                                       TAttributeTableAccess* hatchTable,
                                       TAttributeTableAccess* lineHeadTable,
                                       TAttributeTableAccess* lineTypeTable,
                                       TAttributeTableAccess* lineWeightTable) {
  fillPatterns = fillPatternTable;
  hatches = hatchTable;
  lineHeads = lineHeadTable;
  lineTypes = lineTypeTable;
  lineWeights = lineWeightTable;
  dashCount = 0;
  dashRemaining = 0;
  dashIndex = 1;
  colourByWeight = false;
  penWidth = 1;
  halfWidth = 0;
  startHead = 0;
  endHead = 0;
}

void TVQuickDraw::SetPixelScale(double wx, double wy, double z100, double z) {
  const double m = (wx + wy) / 2;
  // A layout without a size yet gives no scale; the old one stays.
  if (!(m > 0) || !std::isfinite(m)) return;
  // Zooming in from m = 1, z = 100 to m = 0.5, z = 50 with z100 = 100 doubles this scale to 200,
  // while z / m stays 100.
  sizeScale = z100 / m;
  dashScale = z100 / m;
  weightScale = z / m;
}

tb::Rect TVQuickDraw::SetClipRect(const tb::Rect& r) {
  const tb::Rect old = clipRect;
  clipRect = r;
  clipPolygon = nullptr;
  return old;
}

ScratchPointList* TVQuickDraw::SetClipPolygon(ScratchPointList* polygon) {
  if (!polygon) return nullptr;
  // The clip's inside test takes one fixed side of each edge, so the winding must be right. The
  // caller's own list is reversed.
  if (SignedArea(polygon) < 0) ReversePoints(polygon);
  ScratchPointList* old = clipPolygon;
  clipPolygon = polygon;
  // The polygon's bounds must have been computed before the call.
  clipRect = {WholePixel(polygon->bounds[0]), WholePixel(polygon->bounds[1]),
              WholePixel(polygon->bounds[2]), WholePixel(polygon->bounds[3])};
  return old;
}

std::int32_t TVQuickDraw::SetTextClipMode(std::int32_t mode) {
  const std::int32_t old = textClipMode;
  textClipMode = mode;
  return old;
}

bool TVQuickDraw::SetClipEdgesDrawn(bool draw) {
  const bool wasDrawn = !clipEdgesHidden;
  clipEdgesHidden = !draw;
  return wasDrawn;
}

void GetHatchEntry(TVQuickDraw* context, std::int16_t index, HatchEntry* buffer) {
  if (context && context->hatches) context->hatches->GetEntry(index, buffer);
}

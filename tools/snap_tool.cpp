/*
 * Draws, picks and snaps to elements that are plain lists of points, builds one from the layout's
 * reference points, and adds two free-standing geometry helpers. Drawing, picking and snapping all
 * take their loop limit from HeldVertices, so a stored count larger than the block never leads
 * them past its end. Creation runs in a fixed order: allocate, style, fill in the vertices,
 * compute bounds, validate, then hand the block to the store. The two helpers at the end use no
 * state of the tool class.
 */
#include "tools/snap_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(TSnapTool, TTool)

namespace {

// The vertices the block really holds, at most the point count.
std::int32_t HeldVertices(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  // Whole vertices that fit behind the header: a 146-byte block has room for (146 - 110) / 18 = 2,
  // so a stored count of 5 is cut to 2. A block shorter than the header gives 0.
  const std::int32_t room = (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize;
  return std::clamp<std::int32_t>(e->pointCount, 0, std::max(room, 0));
}

// Rounds to the nearest pixel and saturates at the 16-bit limits, so 40000.4 becomes 32767 instead
// of wrapping to a negative coordinate.
std::int16_t Pixel(double x) {
  return static_cast<std::int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

// Fields of the symbol-like records that carry a placement.
constexpr std::size_t kCentreOffset = 134;
constexpr std::size_t kBaseHeightOffset = 150;
constexpr std::size_t kPlacementModeOffset = 160;
// The end of the mode word (160 + 2), which is the last of the three fields; a record of this size
// holds them all.
constexpr std::int32_t kPlacementRecordEnd = 162;

}  // namespace

void TSnapTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
}

bool TSnapTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  // The size must match exactly, not just suffice: a count of 2 needs 146 bytes.
  return e && e->pointCount >= 1 && tb::GetHandleSize(element) == ElementHandleSize(e->pointCount);
}

void TSnapTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  // The call gets local copies, so the colours it chooses do not change the element's own record.
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const std::int32_t n = HeldVertices(element);
  if (n <= 1) return;  // a single snap point shows no marker
  tb::RGBForeColor(&penColour);
  // The grey square shows the drawing between its pen-coloured dots: on the
  // screen its pattern's clear bits take the drawing's background colour.
  tb::RGBColor backBefore;
  tb::GetBackColor(&backBefore);
  if (!OutputModeFlag) {
    const tb::RGBColor background = DrawingBackgroundColour();
    tb::RGBBackColor(&background);
  }
  const tb::Rect clip = drawingContext->ClipBounds();
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    const RealPair s = layout->LayOutWorldToScreenPointF({v->first, v->second});
    // The pair holds the vertical coordinate first, hence the swap.
    const double x = s.second, y = s.first;
    // Tested before Pixel saturates the values; otherwise a far-off vertex would pass for one at
    // the 16-bit limit.
    if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) continue;
    const std::int16_t h = Pixel(x), vv = Pixel(y);
    tb::PenSize(5, 5);
    tb::PenPat(&tb::kGrayPat);
    // The pen hangs below and to the right of its position, so starting 2 pixels up and left
    // centres the square: for h = 100 it covers 98 to 102.
    tb::MoveTo(static_cast<std::int16_t>(h - 2), static_cast<std::int16_t>(vv - 2));
    tb::LineTo(static_cast<std::int16_t>(h - 2), static_cast<std::int16_t>(vv - 2));
    tb::PenSize(1, 1);
    tb::PenPat(&tb::kBlackPat);
    tb::MoveTo(static_cast<std::int16_t>(h - 1), vv);
    tb::LineTo(static_cast<std::int16_t>(h + 1), vv);
    tb::MoveTo(h, static_cast<std::int16_t>(vv - 1));
    tb::LineTo(h, static_cast<std::int16_t>(vv + 1));
  }
  tb::RGBBackColor(&backBefore);
}

// A single point draws no marker but can still be picked here.
bool TSnapTool::HitTest(tb::Handle element, PickRecord& record) {
  const std::int32_t n = HeldVertices(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    if (RealPointInRect(*ElementVertex(element, i), record.pickRect)) return true;
  }
  return false;
}

bool TSnapTool::NearestSnapPoint(tb::Handle element, const double point[2], double* tolerance,
                                 double best[2]) const {
  if (!tolerance) return false;
  const std::int32_t n = HeldVertices(element);
  bool found = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    const double d = std::hypot(v->first - point[0], v->second - point[1]);
    // Strictly less, so of two equally near vertices the first wins. The lowered tolerance also
    // lets a caller pass it on to further elements and keep the nearest of all.
    if (d < *tolerance) {
      *tolerance = d;
      best[0] = v->first;
      best[1] = v->second;
      found = true;
    }
  }
  return found;
}

void CreateSnapPointsElement(TTool& snapTool) {
  TLayOut* layout = snapTool.layout;
  TLayerHandler* store = snapTool.layerHandler;
  if (!layout || !store) return;
  const std::int32_t n = std::min(layout->referenceCount, kReferencePointCapacity);
  if (n <= 0) return;
  tb::OwnedHandle made(tb::NewHandleClear(snapTool.ElementHandleSize(n)));
  if (!made.get()) tb::Failure(tb::kMemFullErr, 0, "no memory for the snap points");
  store->DeselectAll(false);
  snapTool.InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = static_cast<std::int16_t>(n);
  for (std::int32_t i = 0; i < n; ++i) {
    // Reference points count from 0, vertices from 1.
    const RealPair p = layout->ReferencePointAt(i);
    *ElementVertex(made.get(), i + 1) = Point2DRecord{p.first, p.second, 0};
  }
  snapTool.ComputeElementBounds(made.get());
  if (!snapTool.IsValidElement(made.get())) return;
  store->AddElement(made.get(), true, false, true);
  (void)made.release();  // the store keeps it
}

double DistanceToSegment(const double a[2], const double b[2], const double p[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  if (dx == 0 && dy == 0) return std::hypot(p[0] - a[0], p[1] - a[1]);
  const RealPair pa{a[0], a[1]}, pb{b[0], b[1]}, pp{p[0], p[1]};
  // A second point on the perpendicular through p: for a = (0,0), b = (10,0), p = (3,4) it is
  // (3,14), the foot is (3,0) and the distance 4.
  const RealPair normalEnd{p[0] - dy, p[1] + dx};
  RealPair foot{p[0], p[1]};
  double t = 0;
  if (IntersectLines2D(pa, pb, pp, normalEnd, foot, t) == 0) {
    return std::hypot(p[0] - a[0], p[1] - a[1]);
  }
  const double minX = std::min(a[0], b[0]), maxX = std::max(a[0], b[0]);
  const double minY = std::min(a[1], b[1]), maxY = std::max(a[1], b[1]);
  // The larger extent is the reliable one: on an upright segment the x range is a single value,
  // which a rounding error in the foot would miss.
  const bool onSegment = (maxY - minY) > (maxX - minX)
                             ? (minY <= foot.second && foot.second <= maxY)
                             : (minX <= foot.first && foot.first <= maxX);
  // Callers must check for the negative value before comparing with a tolerance, or it would count
  // as very near.
  if (!onSegment) return -1.0;
  return std::hypot(p[0] - foot.first, p[1] - foot.second);
}

void SetElementCentreFromBounds(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) < kPlacementRecordEnd) return;
  std::uint8_t* bytes = tb::Deref(element);
  std::int16_t mode = 0;
  // Copied bytewise because the record is packed: offsets 134 and 150 are not aligned for doubles.
  std::memcpy(&mode, bytes + kPlacementModeOffset, 2);
  double centre[2] = {0, 0};
  double height = 0;
  if (mode == 2) {
    // The first coordinate comes from the V bounds and the second from H; minV = 10 and maxV = 30
    // give 20.
    centre[0] = (e->minV + e->maxV) * 0.5;
    centre[1] = (e->minH + e->maxH) * 0.5;
  } else if (mode == 3) {
    TTool* tool = ToolOfElement(element);
    RealBox3D box;
    if (!tool || !tool->GetBounds3D(element, box)) return;
    bytes = tb::Deref(element);  // the block may have moved
    centre[0] = (box.min[0] + box.max[0]) * 0.5;
    centre[1] = (box.min[1] + box.max[1]) * 0.5;
    height = box.min[2];
  } else {
    return;
  }
  std::memcpy(bytes + kCentreOffset, centre, sizeof centre);
  std::memcpy(bytes + kBaseHeightOffset, &height, sizeof height);
}

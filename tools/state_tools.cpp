// The tools that only set state of a drawing space's element store: the
// spin centre, the clipping planes, the two limit-plane tools. None of them
// makes an element, and what they set is not part of any undo step.
#include <algorithm>
#include <cmath>

#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/document_commands.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "tools/tool_kinds.h"

namespace {

std::int16_t CurrentSpaceOf(const TTool& tool) {
  return tool.layout ? tool.layout->currentSpace : 1;
}

TMainDocument* DocumentOf(const TTool& tool, TMainDocument* linked) {
  if (linked) return linked;
  return tool.toolHandler ? tool.toolHandler->document : nullptr;
}

void ActivateSpaceOf(TMainDocument* document, std::int16_t space) {
  if (!document || space < 1 || space > 6) return;
  if (document->layout && document->layout->currentSpace == space) return;
  document->ActivateSpace(space);
}

std::int16_t Clamp16(double x) {
  return static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0));
}

// A line through the point, `reach` pixels to each side, drawn exclusive-or.
void GuideLine(tb::Point through, double dh, double dv) {
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::MoveTo(Clamp16(through.h - dh), Clamp16(through.v - dv));
  tb::LineTo(Clamp16(through.h + dh), Clamp16(through.v + dv));
  tb::PenNormal();
}

}  // namespace

bool IsPlanSideViewPair(std::int16_t a, std::int16_t b) {
  auto plan = [](std::int16_t k) { return k == 1 || k == 2; };
  auto side = [](std::int16_t k) { return k == 5 || k == 6; };
  return (plan(a) && side(b)) || (side(a) && plan(b));
}

// ---- Spin centre ---------------------------------------------------------------------

void TSpinCenterTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (!resume) spaceAtActivation = CurrentSpaceOf(*this);
}

void TSpinCenterTool::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  spaceAtReset = CurrentSpaceOf(*this);
  ActivateSpaceOf(DocumentOf(*this, document), spaceAtActivation);
}

void TSpinCenterTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t,
                                          std::uint8_t& shown, std::uint8_t& drawn,
                                          std::int16_t mode) {
  // The cross is drawn in XOR: drawn again (mode 1) it goes away, so that
  // it follows the pointer without leaving a trail.
  GuideLine(to, 1000, 0);
  GuideLine(to, 0, 1000);
  if (mode == 2) {
    shown = 1;
    drawn = 1;
  }
}

bool TSpinCenterTool::CanStart(tb::Point) { return true; }

tb::Handle TSpinCenterTool::BuildResult() {
  const ToolPoint* p = Points();
  if (!layerHandler || !p || clickedCount < 1) return tb::kNoHandle;
  if (layerHandler->currentAxis != 2) layerHandler->SelectAxis(2);
  layerHandler->viewBlock.axisData[0] = p[0].v;
  layerHandler->viewBlock.axisData[1] = p[0].h;
  layerHandler->viewBlock.axisKind = spaceAtReset;
  if (TMainDocument* d = DocumentOf(*this, document)) RedrawDrawingWindows(*d);
  return tb::kNoHandle;
}

// ---- Clipping planes -----------------------------------------------------------------

void TClippingPlanesTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  targetSpace = CurrentSpaceOf(*this);
  ActivateSpaceOf(DocumentOf(*this, nullptr), targetSpace <= 2 ? 3 : 1);
}

void TClippingPlanesTool::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  ActivateSpaceOf(DocumentOf(*this, nullptr), targetSpace);
}

void TClippingPlanesTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t,
                                              std::uint8_t& shown, std::uint8_t& drawn,
                                              std::int16_t) {
  shown = 0;
  drawn = 1;
  if (targetSpace <= 4) {
    GuideLine(to, 4000, 0);
  } else {
    GuideLine(to, 0, 4000);
  }
}

bool TClippingPlanesTool::CanStart(tb::Point) { return true; }

tb::Handle TClippingPlanesTool::BuildResult() {
  TMainDocument* d = DocumentOf(*this, nullptr);
  const ToolPoint* p = Points();
  if (!d || !p || clickedCount < 2 || targetSpace < 1 || targetSpace > 6) return tb::kNoHandle;
  TLayerHandler* store = d->Space(targetSpace);
  if (!store) return tb::kNoHandle;
  StoreViewBlock& block = store->viewBlock;
  block.depthLimitOn = 1;
  if (targetSpace <= 4) {
    block.depthBounds[0] = p[0].v;
    block.depthBounds[1] = p[1].v;
  } else {
    block.depthBounds[0] = p[0].h;
    block.depthBounds[1] = p[1].h;
  }
  // The block is packed: its reals are swapped through copies.
  const double first = block.depthBounds[0];
  const double second = block.depthBounds[1];
  if (first < second) {
    block.depthBounds[0] = second;
    block.depthBounds[1] = first;
  }
  // The space shows the elements of its new range at once.
  RedrawDrawingWindows(*d);
  return tb::kNoHandle;
}

// ---- Limit planes --------------------------------------------------------------------

void THLimitPlaneTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (!resume) {
    rememberedKind = CurrentSpaceOf(*this);
    spareWord = 0;
  }
}

void THLimitPlaneTool::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  kindBeforeReset = CurrentSpaceOf(*this);
  ActivateSpaceOf(DocumentOf(*this, document), rememberedKind);
}

bool THLimitPlaneTool::CanStart(tb::Point) { return true; }

void THLimitPlaneTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn,
                                           std::int16_t mode) {
  // Every guide is drawn in XOR: drawing the same guide again takes it away.
  // Pass 1 takes away the guide the last pass 2 drew, pass 2 draws the new
  // one; `drawn` tells the tracking loop that a guide is on the screen.
  const bool upright = HeightCoordinate() == 1;
  if (count == 0 || count == 2) {
    // Before the first or third point: the guide through the moving point,
    // level (or upright) across the view. It is the press's to take away
    // (`shown`), and it is taken away where it was drawn.
    const tb::Point through = mode == 2 ? to : lastGuidePoint;
    if (upright) {
      GuideLine(through, 0, 4000);
    } else {
      GuideLine(through, 4000, 0);
    }
    lastGuidePoint = through;
    shown = drawn = mode == 2 ? 1 : 0;
    return;
  }
  if (mode == 2 && layout) {
    // The guide along the line being drawn, from the last two points; the
    // erasing pass draws it again with the same vector.
    const ToolPoint* p = Points();
    if (p && clickedCount >= 1) {
      const tb::Point a =
          layout->LayOutWorldToScreenPoint({p[clickedCount - 1].v, p[clickedCount - 1].h});
      double dh = double(to.h) - a.h;
      double dv = double(to.v) - a.v;
      if ((upright ? dv : dh) == 0) {
        dh = upright ? 0 : 1000;
        dv = upright ? 1000 : 0;
      } else {
        ScaleVectorToLength(dh, dv, 1000);
      }
      guide[0] = std::round(dh);
      guide[1] = std::round(dv);
    }
  }
  GuideLine(from, guide[0], guide[1]);
  shown = 0;
  drawn = mode == 2 ? 1 : 0;
}

tb::Handle THLimitPlaneTool::BuildResult() {
  const ToolPoint* p = Points();
  if (!p || clickedCount < 4 || !layerHandler) return tb::kNoHandle;
  for (int i = 0; i < 4; ++i) clicks[i] = p[i];
  const int height = HeightCoordinate();
  auto coordinate = [](const ToolPoint& q, int which) { return which == 0 ? q.v : q.h; };
  for (std::int16_t which = 0; which < 2; ++which) {
    const ToolPoint& a = clicks[2 * which];
    const ToolPoint& b = clicks[2 * which + 1];
    if (coordinate(a, height) == coordinate(b, height) ||
        coordinate(a, 1 - height) == coordinate(b, 1 - height)) {
      layerHandler->SetPlaneHeight(which, coordinate(a, height));
    } else {
      DefinePlaneFromClicks(which, std::int16_t(2 * which), std::int16_t(2 * which + 1));
    }
  }
  return tb::kNoHandle;
}

void THLimitPlaneTool::DefinePlaneFromClicks(std::int16_t which, std::int16_t a, std::int16_t b) {
  if (!layerHandler) return;
  const int height = HeightCoordinate();
  auto h = [&](std::int16_t i) { return height == 0 ? clicks[i].v : clicks[i].h; };
  auto w = [&](std::int16_t i) { return height == 0 ? clicks[i].h : clicks[i].v; };
  const bool m = IsPlanSideViewPair(rememberedKind, CurrentSpaceOf(*this));
  Coord3 pa, pb, pc;
  if (m) {
    pa = Coord3{{w(a), 0, h(a)}};
    pb = Coord3{{w(b), 0, h(b)}};
    pc = Coord3{{w(b), 100, h(b)}};
  } else {
    pa = Coord3{{0, w(a), h(a)}};
    pb = Coord3{{0, w(b), h(b)}};
    pc = Coord3{{100, w(b), h(b)}};
  }
  layerHandler->DefinePlaneBy3Points(which, pa, pb, pc);
}

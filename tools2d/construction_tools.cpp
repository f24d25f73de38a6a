#include "tools2d/construction_tools.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/layout_links.h"
#include "core/plane_geometry.h"
#include "document/document_commands.h"
#include "document/layer_handler.h"
#include "document/pick_record.h"
#include "geometry/intersection_snap.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TDistParalela, TTool)
ORB_FW_DEFINE_CLASS(TSelectPointByArea, TTool)
ORB_FW_DEFINE_CLASS(TSetTextureDirection, TTool)

namespace {

constexpr std::int16_t kDistanceView = 2026;
constexpr fw::IDType kDialogView = fw::MakeID("VW01");
constexpr fw::IDType kDistanceField = fw::MakeID("Dist");
// Half the length of the feedback line, in screen units.
constexpr double kFeedbackHalfLength = 2000.0;
constexpr std::int16_t kPatXor = 10;
constexpr std::int16_t kSrcXor = 2;

std::int16_t Pixel(double v) { return static_cast<std::int16_t>(v); }

}  // namespace

// ---- Parallel copy at a distance -----------------------------------------------------

void TDistParalela::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 6;
  clickedCount = 0;
}

void TDistParalela::DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t count, std::uint8_t&,
                                        std::uint8_t& drawn, std::int16_t mode) {
  if (count != 0 || !layout) return;
  // The line is drawn through the moving point and taken away again where
  // it was drawn: the point buffer already holds the next position when the
  // old line is erased.
  if (mode == 2 && Points()) current = Points()[clickedCount];
  // The reference line's direction on the screen, whatever the zoom and the
  // axis orientation; a line without direction shows nothing.
  const RealPair sa = layout->LayOutWorldToScreenPointF(lineA);
  const RealPair sb = layout->LayOutWorldToScreenPointF(lineB);
  double dv = sa.first - sb.first, dh = sa.second - sb.second;
  if (dv == 0 && dh == 0) return;
  ScaleVectorToLength(dv, dh, kFeedbackHalfLength);
  const RealPair c = layout->LayOutWorldToScreenPointF({current.v, current.h});
  tb::PenMode(kPatXor);
  tb::TextMode(kSrcXor);
  tb::MoveTo(Pixel(c.second + dh), Pixel(c.first + dv));
  tb::LineTo(Pixel(c.second - dh), Pixel(c.first - dv));
  drawn = mode == 2 ? 1 : 0;
}

tb::Handle TDistParalela::BuildResult() {
  if (clickedCount >= 1) current = Points()[0];
  // A reference line without direction gives no parallel: nothing is asked
  // and nothing changes.
  if (lineA == lineB || !layout) return tb::kNoHandle;
  const RealPair p{current.v, current.h};
  RealPair foot;
  const double d0 = -ProjectPointOntoLine2D(lineA, lineB, p, foot, nullptr);
  double distance = std::fabs(d0);
  if (!RunDistanceDialog(distance, layout)) return tb::kNoHandle;
  const double sign = d0 < 0 ? -1.0 : 1.0;
  // The reference direction turned by a quarter turn, towards the click.
  double mv = lineB.second - lineA.second, mh = lineA.first - lineB.first;
  if (distance == 0) {
    mv = mh = 0;
  } else {
    ScaleVectorToLength(mv, mh, sign * distance);
  }
  lineA = {lineA.first + mv, lineA.second + mh};
  lineB = {lineB.first + mv, lineB.second + mh};
  layout->LayOutClearState();
  LayOutAddConstructionLine(*layout, tb::kNoHandle, lineA, lineB, 1);
  return tb::kNoHandle;
}

bool RunDistanceDialog(double& distance, const TLayOut* layout) {
  fw::DialogScope scope{fw::MakeDialogWindow(kDistanceView), fw::GetCurrentTarget()};
  auto* view = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(kDialogView));
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(kDistanceView));
  view->SetRealById(kDistanceField, distance, layout);
  view->FocusFieldById(kDistanceField);
  if (RunModalDialogView(scope.window) != fw::kOkItem) return false;
  distance = view->GetRealById(kDistanceField);
  return true;
}

// ---- Point by area ------------------------------------------------------------------

void TSelectPointByArea::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 4;
  showMeasurement = 0;
  measurementMode = 0;
}

void TSelectPointByArea::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (toolHandler && !toolHandler->VertexEditMode() && toolHandler->document)
    EnterVertexEditing(*toolHandler->document);
}

bool TSelectPointByArea::CanStart(tb::Point) {
  if (!gLastEventShiftDown) {
    if (layerHandler) layerHandler->DeselectAll(false);
    if (toolHandler) toolHandler->vertexMode = 1;
  }
  return true;
}

void TSelectPointByArea::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                             std::uint8_t& shown, std::uint8_t& drawn,
                                             std::int16_t) {
  if (count != 1) return;
  tb::PenPat(&tb::qd.gray);
  tb::PenMode(kPatXor);
  tb::TextMode(kSrcXor);
  const tb::Rect r{std::min(from.v, to.v), std::min(from.h, to.h),
                   static_cast<std::int16_t>(std::max(from.v, to.v) + 1),
                   static_cast<std::int16_t>(std::max(from.h, to.h) + 1)};
  tb::FrameRect(&r);
  tb::PenPat(&tb::qd.black);
  // Only the segment flag: the shown flag belongs to the cross mark of the
  // phase before the first point, and set here it made the protocol draw
  // the frame once more at the second click, leaving it on the screen.
  (void)shown;
  drawn = 1;
}

tb::Handle TSelectPointByArea::BuildResult() {
  completionCode = 4;
  if (clickedCount < 2 || !layerHandler) return tb::kNoHandle;
  const ToolPoint p1 = Points()[0], p2 = Points()[1];
  PickRecord record;
  ClearPickRecord(record);
  record.mode = kPickRect;
  record.pass = kHandlePass;
  record.pickPoint[0] = p1.v;
  record.pickPoint[1] = p1.h;
  record.pickRect = RealRect{std::min(p1.v, p2.v), std::min(p1.h, p2.h), std::max(p1.v, p2.v),
                             std::max(p1.h, p2.h)};
  layerHandler->SelectInRect(record, true);
  return tb::kNoHandle;
}

// ---- Texture direction --------------------------------------------------------------

void TSetTextureDirection::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
  showMeasurement = 1;
  measurementMode = 1;
}

void TSetTextureDirection::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (toolHandler) textureModeWord = toolHandler->textureMode;
}

tb::Handle TSetTextureDirection::BuildResult() {
  if (clickedCount < 2 || !toolHandler) return tb::kNoHandle;
  const ToolPoint p1 = Points()[0], p2 = Points()[1];
  const double dv = p2.v - p1.v, dh = p2.h - p1.h;
  const double length = std::sqrt(dv * dv + dh * dh);
  // Two equal clicks give no direction: the settings stay and nothing is
  // applied.
  if (length == 0) return tb::kNoHandle;
  TToolHandler& handler = *toolHandler;
  handler.textureOrigin[0] = p1.v;
  handler.textureOrigin[1] = p1.h;
  if (handler.mappingKind == 4) handler.textureRadius = length;
  handler.textureDirection[0] = dv / length;
  handler.textureDirection[1] = dh / length;
  const std::int16_t saved = handler.textureMode;
  handler.textureMode = textureModeWord;
  handler.ApplyTextureToSelection(false);
  handler.textureMode = saved;
  return tb::kNoHandle;
}

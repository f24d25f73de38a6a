// The transform tools: each fills one transform record from its clicked
// points (and, for some, a dialog's numbers) and runs it over the selection
// with undo. The n-copies tools run the record once per copy with only the
// first run recorded, so one Undo takes the whole run back.
#include "tools/transform_tools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/memory_blocks.h"
#include "core/progress.h"
#include "core/stream_stack.h"
#include "core/user_abort.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/undo_file.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools/transform_dialogs.h"

ORB_FW_DEFINE_CLASS(TProcesTool, TTool)
ORB_FW_DEFINE_CLASS(TProcesMove, TProcesTool)
ORB_FW_DEFINE_CLASS(TProcesCopy, TProcesMove)
ORB_FW_DEFINE_CLASS(TProcesCopyN, TProcesCopy)
ORB_FW_DEFINE_CLASS(TReplicate, TProcesCopyN)
ORB_FW_DEFINE_CLASS(TProcesFlip, TProcesMove)
ORB_FW_DEFINE_CLASS(TProcesCopyFlip, TProcesFlip)
ORB_FW_DEFINE_CLASS(TProcesRotate, TProcesTool)
ORB_FW_DEFINE_CLASS(TProportionTool, TProcesRotate)
ORB_FW_DEFINE_CLASS(TProcesCopyTransf, TProcesRotate)
ORB_FW_DEFINE_CLASS(TProcesCopyTransfN, TProcesCopyTransf)

namespace {

// Message items of string list 162 and status items of list 230.
constexpr std::int16_t kNothingSelectedAlert = 97;
constexpr std::int16_t kScaledInstancesAlert = 118;
constexpr std::int16_t kNotEnoughMemoryAlert = 119;
constexpr std::int16_t kRotatedCopiesStatus = 22;
constexpr std::int16_t kCopiesStatus = 23;

// Multiplying by this turns degrees into radians; dividing by it, as MeasuredRotationAngle does,
// turns radians back into degrees.
constexpr double kDegrees = std::numbers::pi / 180.0;

// Limits before rounding, so the result fits 16 bits: 40000 becomes 32000. The limit leaves 767
// below the 16-bit maximum.
std::int16_t Clamp16(double v) {
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -32000.0, 32000.0)));
}

// The stream size of both element lists: what a full copy of the drawing
// would need.
std::int32_t MeasureStream(TLayerHandler& store) {
  // In counting mode the element writers just move the stream position forward, so the position at
  // the end is the size in bytes.
  StreamScope counting(0, 0, kStreamCount, false);
  for (TLayerG* list : {store.list2D, store.list3D}) {
    if (!list) continue;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      const tb::Handle h = list->ElementAt(i);
      // An element without a tool is passed over and adds nothing to the size.
      if (TTool* tool = ToolOfElement(h)) tool->WriteElementTree(0, h);
    }
  }
  // Has to be read while the scope above is still open, because the position belongs to its
  // context.
  return StreamCurrentContext().position;
}

// No dimension kind depends on other elements (each keeps its own points),
// so there is nothing to bring up to date before a copy.
void UpdateDimensions(TLayerHandler&) {}

// Works in double because a count times a stream size can exceed 32 bits. The comparison is
// strict: needing exactly what is free counts as too little.
bool EnoughMemoryFor(double bytes) { return bytes < static_cast<double>(FreeMemoryTotal()); }

// Runs the n-copies loop: `fill` sets the record of copy k. Only the first
// run is recorded for undo; the copies of the last run end selected. A
// cancel stops after the current copy and keeps what was made; running out
// of memory undoes the whole run and says so. When the drawing cannot be
// copied that often nothing is done at all, so the last edit stays as it is.
template <class Fill>
void RunCopies(TLayerHandler& store, std::int16_t count, std::int16_t status, Fill fill,
               bool invalidateWithUndoArea) {
  TUnDo* undo = store.undo;
  const bool wasEnabled = undo ? undo->enabled : false;
  // Counts the whole drawing for each copy, not just the selection, plus a tenth: 10 copies of a
  // 200000-byte drawing ask for 2200000 bytes.
  const double required = double(count) * double(MeasureStream(store)) * 1.1;
  if (!EnoughMemoryFor(required)) {
    AlertErrorFromList(kNotEnoughMemoryAlert);
    return;
  }
  // Gathers the areas of the single runs, so the window is invalidated once after the loop and not
  // per copy.
  UpdateArea run;
  UpdateAreaInitForView(run, store.ViewIndex());
  ProgressBegin(count, status, 0);
  try {
    for (std::int16_t k = 1; k <= count; ++k) {
      // Asked from the second copy on, so the first copy is made even when a cancel is already
      // waiting.
      if (k > 1 && UserAbortRequested()) break;
      // The flag is on for copy 1 and off for later ones. If undo was off on entry it stays off
      // throughout.
      if (undo) undo->enabled = wasEnabled && k == 1;
      // Runs at the end of each pass and also when the transform throws, so the undo flag is back
      // to its old value before the handler below calls Undo.
      tb::ScopeExit restore([&] {
        if (undo) undo->enabled = wasEnabled;
      });
      // Stays off until the last pass so that the originals remain selected. `fill` gives
      // positions counted from the originals, and selecting the copies earlier would make the
      // distances add up.
      store.selectCopies = k == count;
      TransformRecord record;
      TransformRecordInit(record);
      fill(record, k);
      const UpdateArea area = store.ForEachSelectedWithUndo(record, false);
      UpdateAreaMerge(run, area);
      ProgressAdvance(1);
    }
  } catch (const tb::FailureError& e) {
    // True is the resting value, so it is put back here as well as after a normal loop; otherwise
    // a later single copy would run with it off.
    store.selectCopies = true;
    ProgressEnd(true);
    // Other failures go on to the caller, with the progress display closed and selectCopies
    // restored.
    if (e.code() != tb::kMemFullErr) throw;
    if (undo) undo->Undo(&store);
    AlertErrorFromList(kNotEnoughMemoryAlert);
    return;
  }
  store.selectCopies = true;
  ProgressEnd(true);
  if (invalidateWithUndoArea) {
    store.InvalidateUndoArea(run);
  } else {
    store.InvalidateArea(run);
  }
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------------

double MeasuredRotationAngle(const ToolPoint& p0, const ToolPoint& p1, const ToolPoint& p2) {
  // The angle is found in two steps: the acute angle e from the absolute cosine, then the quadrant
  // from the signs of the dot and cross products. A first direction along +h and a second along +v
  // give 90, returned as -90; the other way round gives -270.
  const double uv = p1.v - p0.v, uh = p1.h - p0.h;
  const double wv = p2.v - p0.v, wh = p2.h - p0.h;
  const double lu = std::hypot(uv, uh), lw = std::hypot(wv, wh);
  if (lu == 0 || lw == 0) return 0;
  const double dot = uv * wv + uh * wh;
  // Rounding can push the quotient just above 1, and the square root below would then be taken of
  // a negative number. The limit prevents that.
  const double c = std::min(1.0, std::abs(dot) / (lu * lw));
  // sqrt(1 - c*c) / c is the tangent of the acute angle. A right angle has c == 0 and is answered
  // directly to avoid the division.
  double e = c == 0 ? 90.0 : std::atan(std::sqrt(1 - c * c) / c) / kDegrees;
  const bool dotNegative = dot < 0;
  const bool sideNegative = uh * wv - uv * wh < 0;
  // With an acute angle of 60 the four sign cases give 60 (neither negative), 120 (dot negative),
  // 240 (both negative) and 300 (side negative).
  if (dotNegative && !sideNegative) {
    e = 180 - e;
  } else if (dotNegative && sideNegative) {
    e = e + 180;
  } else if (!dotNegative && sideNegative) {
    e = 360 - e;
  }
  // The zero test keeps a negative zero from being returned.
  return e == 0 ? 0.0 : -e;
}

void MirrorLinearPart(const ToolPoint& p0, const ToolPoint& p1, TransformRecord& record) {
  // These are the values the formulas below give for phi = 0: h changes sign and v stays.
  if (p1.v == p0.v && p1.h == p0.h) {
    record.m1 = 0;
    record.m2 = -1;
    record.m3 = 1;
    record.m4 = 0;
    return;
  }
  // The axis angle from the v axis towards the h axis.
  const double phi = std::atan2(p1.h - p0.h, p1.v - p0.v);
  // Uses twice the axis angle, so clicking the axis from either end gives the same mirror. For an
  // axis along h, phi is 90 degrees and m2 = 1, m3 = -1, which turns v over; at 45 degrees m1 = m4
  // = 1 and v and h change places.
  record.m1 = std::sin(2 * phi);
  record.m2 = -std::cos(2 * phi);
  record.m3 = std::cos(2 * phi);
  record.m4 = std::sin(2 * phi);
}

// ---- TProcesTool --------------------------------------------------------------------

TProcesTool::TProcesTool() {
  selectionBounds = RealRect{};
  ownPointsSnap = 0;
}

void TProcesTool::InitMember(std::int16_t pointCapacity, std::int16_t minimum) {
  // The base defaults go first because the assignments below replace some of them. Derived tools
  // in turn set their own fields after this call.
  TTool::InitDefaults();
  capacity = pointCapacity;
  minimumPoints = minimum;
  completionCode = 5;
  clickedCount = 0;
  suspendable = 1;
  noSnapping = 0;
  alwaysTrack = 0;
  ownPointsSnap = 0;
}

void TProcesTool::NoteSelection() {
  if (!layerHandler) return;
  RealRect bounds;
  const std::int32_t count = layerHandler->BoundsOfSelection(bounds);
  // With nothing selected the bounds are set to zero, so no outline of an earlier selection is
  // left over.
  selectionBounds = count > 0 ? bounds : RealRect{};
  selectionPresent = count > 0 ? 1 : 0;
}

bool TProcesTool::CanStart(tb::Point) {
  // Later clicks keep this note, so the outline dragged between the clicks does not change midway.
  if (clickedCount == 0) NoteSelection();
  return true;
}

bool TProcesTool::RequireSelection() {
  // A run without interaction has no first click: the selection is taken
  // as it stands.
  if (gNonInteractiveBuild) NoteSelection();
  if (selectionPresent) return true;
  AlertErrorFromList(kNothingSelectedAlert);
  return false;
}

// Uses layerHandler without a test; the BuildResult methods check it before they come here.
UpdateArea TProcesTool::ApplyToSelection(TransformRecord& record, bool redraw) {
  return layerHandler->ForEachSelectedWithUndo(record, redraw);
}

void TProcesTool::DrawMovingBounds(tb::Point from, tb::Point to, std::int16_t count,
                                   std::uint8_t& shown, std::uint8_t& drawn) {
  // Before the first click there is no start point to measure a shift from, so a cross at the
  // mouse stands in for the outline.
  if (count == 0) {
    shown = 1;
    drawn = DrawCrossHair(to) ? 1 : 0;
    return;
  }
  shown = 0;
  drawn = 1;
  // Two opposite corners are converted to view points and the outline is then shifted in pixels.
  // The minimum and maximum below are needed because an axis may run the other way in the view.
  const tb::Point a = ToolViewPoint(*this, {selectionBounds.minFirst, selectionBounds.minSecond});
  const tb::Point b = ToolViewPoint(*this, {selectionBounds.maxFirst, selectionBounds.maxSecond});
  const int dv = to.v - from.v, dh = to.h - from.h;
  // QuickDraw frames inside the right and bottom edges, hence the extra 1: corners at 10 and 50
  // moved by 5 give edges 15 and 56.
  tb::Rect r{Clamp16(std::min(a.v, b.v) + dv), Clamp16(std::min(a.h, b.h) + dh),
             Clamp16(std::max(a.v, b.v) + dv + 1), Clamp16(std::max(a.h, b.h) + dh + 1)};
  tb::PenPat(&tb::qd.gray);
  tb::FrameRect(&r);
  // The pattern belongs to the port, so solid black is put back for whatever draws next.
  tb::PenPat(&tb::qd.black);
}

// ---- Move and copy ------------------------------------------------------------------

void TProcesMove::InitDefaults() { InitMember(2, 2); }

void TProcesMove::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                      std::uint8_t& shown, std::uint8_t& drawn, std::int16_t) {
  DrawMovingBounds(from, to, count, shown, drawn);
}

tb::Handle TProcesMove::BuildResult() {
  if (!layerHandler || !RequireSelection() || clickedCount < 2) return tb::kNoHandle;
  // Taken by value, so they do not depend on the click list that is reset before the selection is
  // changed.
  const ToolPoint p0 = Points()[0], p1 = Points()[1];
  TransformRecord record;
  TransformRecordInit(record);
  // Code 1 shifts the selection itself and 2 shifts a copy; 3 and 4 do the same with the linear
  // part m1 to m4. For 1 and 2, v, h and z are the shift; for 3 and 4, v and h are the point that
  // stays in place.
  record.code = 1;
  record.v = p1.v - p0.v;
  record.h = p1.h - p0.h;
  record.z = 0;
  ResetClicks();
  ApplyToSelection(record, true);
  return tb::kNoHandle;
}

void TProcesCopy::InitDefaults() {
  InitMember(2, 2);
  copyCount = 1;
  offset[0] = offset[1] = offset[2] = 0;
}

tb::Handle TProcesCopy::BuildResult() {
  if (!layerHandler || !RequireSelection() || clickedCount < 2) return tb::kNoHandle;
  const ToolPoint p0 = Points()[0], p1 = Points()[1];
  const double size = MeasureStream(*layerHandler);
  // Asks for a tenth more than the size of the drawing: 1000000 bytes need more than 1100000 free.
  // On refusal the clicks are dropped and the drawing is untouched.
  if (!EnoughMemoryFor(size + size * 0.1)) {
    ResetClicks();
    AlertErrorFromList(kNotEnoughMemoryAlert);
    return tb::kNoHandle;
  }
  UpdateDimensions(*layerHandler);
  TransformRecord record;
  TransformRecordInit(record);
  record.code = 2;
  record.v = p1.v - p0.v;
  record.h = p1.h - p0.h;
  record.z = 0;
  ResetClicks();
  ApplyToSelection(record, true);
  return tb::kNoHandle;
}

// ---- Copies n times -----------------------------------------------------------------

void TProcesCopyN::InitDefaults() { TProcesCopy::InitDefaults(); }

void TReplicate::InitDefaults() { TProcesCopyN::InitDefaults(); }

void TProcesCopyN::SetUpOptions(bool run) {
  TTool::SetUpOptions(run);
  // With any other number of clicks no dialog opens and `accepted` keeps its earlier value.
  if (!run || clickedCount != 2) return;
  accepted = RunCopiesDialog(*this) ? 1 : 0;
}

tb::Handle TProcesCopyN::BuildResult() {
  if (!layerHandler || clickedCount < 2) return tb::kNoHandle;
  if (!RequireSelection()) {
    ResetClicks();
    return tb::kNoHandle;
  }
  TLayerHandler& store = *layerHandler;
  UpdateDimensions(store);
  const ToolPoint p0 = Points()[0], p1 = Points()[1];
  // The clicked distance is what the dialog starts from; the dialog may replace it, so `step` is
  // read after SetUpOptions.
  offset[0] = p1.v - p0.v;
  offset[1] = p1.h - p0.h;
  if (gNonInteractiveBuild) {
    accepted = 1;
  } else {
    // The clicks give no height, so z starts at 0 for each dialog. A run without interaction keeps
    // the z offset and count already set in the tool.
    offset[2] = 0;
    SetUpOptions(true);
  }
  // At least one copy, which also keeps the division below from dividing by zero.
  const std::int16_t n = std::max<std::int16_t>(copyCount, 1);
  double step[3] = {offset[0], offset[1], offset[2]};
  // With `divide` the offset is the full span: 300 over 3 copies gives steps of 100 and copies at
  // 100, 200 and 300. Without it they land at 300, 600 and 900.
  if (divide) {
    for (double& s : step) s /= n;
  }
  // Done before the test of `accepted`, so a cancelled dialog also clears the clicks.
  ResetClicks();
  if (!accepted) return tb::kNoHandle;
  RunCopies(
      store, n, kCopiesStatus,
      [&](TransformRecord& record, std::int16_t k) {
        record.code = 2;
        // Each shift is counted from the original, not from the copy before, so rounding errors do
        // not build up along the row.
        record.v = k * step[0];
        record.h = k * step[1];
        record.z = k * step[2];
      },
      true);
  return tb::kNoHandle;
}

// ---- Mirror -------------------------------------------------------------------------

void TProcesFlip::InitDefaults() {
  InitMember(2, 2);
  extraCount = 1;
}

void TProcesCopyFlip::InitDefaults() { TProcesFlip::InitDefaults(); }

void TProcesFlip::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                      std::uint8_t& shown, std::uint8_t& drawn, std::int16_t) {
  drawn = 1;
  // Before the first click the vertical line is the tool's own mark, like
  // the cross of the other tools: the first click takes it away.
  shown = count == 0 ? 1 : 0;
  auto vertical = [](tb::Point p) {
    tb::MoveTo(p.h, Clamp16(p.v - 4000.0));
    tb::LineTo(p.h, Clamp16(p.v + 4000.0));
  };
  if (count == 0) {
    vertical(to);
    return;
  }
  const double dv = to.v - from.v, dh = to.h - from.h;
  const double length = std::hypot(dv, dh);
  // Both clicks on one pixel show the vertical line, matching the mirror that MirrorLinearPart
  // gives for coincident points.
  if (length == 0) {
    vertical(from);
    return;
  }
  // Stretches the direction to 1000 pixels on either side of the first click: a drag of dv 3, dh 4
  // has length 5 and gives uv 600, uh 800.
  const double uv = dv / length * 1000, uh = dh / length * 1000;
  tb::MoveTo(Clamp16(from.h - uh), Clamp16(from.v - uv));
  tb::LineTo(Clamp16(from.h + uh), Clamp16(from.v + uv));
}

tb::Handle TProcesFlip::BuildResult() {
  if (!layerHandler || !RequireSelection() || clickedCount < 1) return tb::kNoHandle;
  const ToolPoint p0 = Points()[0];
  // One click is enough: the point then stands for both ends, and the axis is the v axis line
  // through it.
  const ToolPoint p1 = clickedCount >= 2 ? Points()[1] : p0;
  TransformRecord record;
  TransformRecordInit(record);
  MirrorLinearPart(p0, p1, record);
  // Any point of the axis stays where it is under the mirror, so the first click can serve as the
  // fixed point.
  record.v = p0.v;
  record.h = p0.h;
  record.z = 0;
  record.code = copy ? 4 : 3;
  if (copy) UpdateDimensions(*layerHandler);
  ApplyToSelection(record, true);
  return tb::kNoHandle;
}

// ---- Rotate -------------------------------------------------------------------------

void TProcesRotate::InitDefaults() {
  // One click sets the centre and leaves the angle to the dialog; three clicks also measure it.
  InitMember(3, 1);
  angle = 0;
}

void TProcesCopyTransf::InitDefaults() { TProcesRotate::InitDefaults(); }

bool TProcesRotate::AxisSignsDiffer() const {
  // Without a layout the signs count as equal and angles are shown unchanged.
  return layout && layout->firstAxisSign != layout->secondAxisSign;
}

double TProcesRotate::MeasuredAngleOfClicks() const {
  // Reads three points without a check; the callers first test that clickedCount is 3.
  const ToolPoint* p = Points();
  return MeasuredRotationAngle(p[0], p[1], p[2]);
}

void TProcesRotate::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  // Once there is a click, the centre is the reference point whatever `which` asks for.
  if (clickedCount > 0 && Points()) {
    out = Points()[0];
    return;
  }
  TTool::GetReferencePoint(out, which);
}

void TProcesRotate::SetUpOptions(bool run) {
  TTool::SetUpOptions(run);
  if (!run) return;
  // With fewer than three clicks the angle keeps its last value, which the dialog then offers
  // again.
  if (clickedCount == 3 && Points()) angle = MeasuredAngleOfClicks();
  if (gNonInteractiveBuild) return;
  // The same factor converts both ways: a stored -90 is shown as 90 when the signs differ, and an
  // entered 45 is stored as -45.
  const double sign = AxisSignsDiffer() ? -1.0 : 1.0;
  double shown = angle * sign;
  if (RunAngleDialog(shown, layout)) {
    accepted = 1;
    angle = shown * sign;
  } else {
    accepted = 0;
  }
}

tb::Handle TProcesRotate::BuildResult() {
  if (!layerHandler || !RequireSelection() || clickedCount < 1) return tb::kNoHandle;
  const ToolPoint p0 = Points()[0];
  if (gNonInteractiveBuild) {
    accepted = 1;
  } else {
    SetUpOptions(true);
  }
  if (accepted) {
    // The copying variant has no BuildResult of its own; its class alone decides here between
    // turning the selection and turning a copy.
    const bool copies = dynamic_cast<TProcesCopyTransf*>(this) != nullptr;
    if (copies) UpdateDimensions(*layerHandler);
    const double a = angle * kDegrees;
    TransformRecord record;
    TransformRecordInit(record);
    record.code = copies ? 4 : 3;
    record.v = p0.v;
    record.h = p0.h;
    record.z = 0;
    // An angle of 0 gives m2 = m3 = 1 and m1 = m4 = 0, which changes nothing; 90 degrees gives m1
    // = 1, m4 = -1 and zeros on the other two.
    record.m1 = std::sin(a);
    record.m2 = std::cos(a);
    record.m3 = std::cos(a);
    record.m4 = -std::sin(a);
    ApplyToSelection(record, true);
  }
  // Puts the flag back after a cancel, so one refusal does not carry over to the next use.
  accepted = 1;
  return tb::kNoHandle;
}

// ---- Scale --------------------------------------------------------------------------

void TProportionTool::InitDefaults() {
  InitMember(1, 1);
  horizontalPercentage = 100.0;
  verticalPercentage = 100.0;
}

void TProportionTool::SetUpOptions(bool run) {
  // Calls TTool directly because the version in TProcesRotate would open the angle dialog first.
  TTool::SetUpOptions(run);
  if (!run || gNonInteractiveBuild) return;
  accepted = RunPercentagesDialog(horizontalPercentage, verticalPercentage, layout) ? 1 : 0;
}

tb::Handle TProportionTool::BuildResult() {
  if (!layerHandler || !RequireSelection() || clickedCount < 1) return tb::kNoHandle;
  const ToolPoint p0 = Points()[0];
  if (gNonInteractiveBuild) {
    accepted = 1;
  } else {
    SetUpOptions(true);
  }
  if (accepted) {
    // The counter starts at 1 and is read after the run: a higher value means the run raised it,
    // and one alert then covers the whole selection. It goes back to 0 afterwards.
    if (toolHandler) toolHandler->scaleWarningCount = 1;
    TransformRecord record;
    TransformRecordInit(record);
    record.code = 3;
    record.v = p0.v;
    record.h = p0.h;
    record.z = 0;
    record.m1 = 0;
    // m2 scales h and m3 scales v about the clicked point: 50 and 200 percent give 0.5 and 2.
    record.m2 = horizontalPercentage / 100.0;
    record.m3 = verticalPercentage / 100.0;
    record.m4 = 0;
    ApplyToSelection(record, true);
    if (toolHandler) {
      if (!gNonInteractiveBuild && toolHandler->scaleWarningCount > 1)
        AlertErrorFromList(kScaledInstancesAlert);
      toolHandler->scaleWarningCount = 0;
    }
  }
  accepted = 1;
  return tb::kNoHandle;
}

// ---- Rotated copies -----------------------------------------------------------------

void TProcesCopyTransfN::InitDefaults() {
  TProcesCopyTransf::InitDefaults();
  copyCount = 1;
  zStep = 0;
}

void TProcesCopyTransfN::SetUpOptions(bool run) {
  TTool::SetUpOptions(run);
  if (!run) return;
  if (clickedCount == 3 && Points()) angle = MeasuredAngleOfClicks();
  if (gNonInteractiveBuild) return;
  const double sign = AxisSignsDiffer() ? -1.0 : 1.0;
  double shown = angle * sign;
  // The dialog works on local values, so angle, count and z step are taken over together on
  // confirmation or not at all.
  std::int16_t count = copyCount;
  double step = zStep;
  if (RunRotatedCopiesDialog(*this, shown, count, step)) {
    accepted = 1;
    angle = shown * sign;
    copyCount = count;
    zStep = step;
  } else {
    accepted = 0;
  }
}

tb::Handle TProcesCopyTransfN::BuildResult() {
  if (!layerHandler || !RequireSelection() || clickedCount < 1) return tb::kNoHandle;
  const ToolPoint p0 = Points()[0];
  if (gNonInteractiveBuild) {
    accepted = 1;
  } else {
    SetUpOptions(true);
  }
  if (accepted) {
    UpdateDimensions(*layerHandler);
    // The angle is the turn from one copy to the next: 30 degrees and 3 copies give turns of 30,
    // 60 and 90.
    const double a = angle * kDegrees;
    const double step = zStep;
    RunCopies(
        *layerHandler, std::max<std::int16_t>(copyCount, 1), kRotatedCopiesStatus,
        [&](TransformRecord& record, std::int16_t k) {
          record.code = 4;
          record.v = p0.v;
          record.h = p0.h;
          // The height grows with the same k as the turn, so a non-zero z step makes the copies
          // climb like a spiral stair.
          record.z = k * step;
          record.m1 = std::sin(k * a);
          record.m2 = std::cos(k * a);
          record.m3 = std::cos(k * a);
          record.m4 = -std::sin(k * a);
        },
        false);
  }
  accepted = 1;
  return tb::kNoHandle;
}

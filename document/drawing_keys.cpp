// The drawing and snap keys of the drawing document.
#include "document/drawing_keys.h"

#include <algorithm>
#include <cmath>

#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/layout_links.h"
#include "core/layout_snapping.h"
#include "core/layout_support.h"
#include "document/auxiliar_command.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "geometry/intersection_snap.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/sound.h"

namespace {

DrawingKeyHooks gDefaultHooks;
DrawingKeyHooks* gHooks = nullptr;

void Beep() { tb::SysBeep(1); }

TTool* CurrentTool(const TMainDocument& document) {
  return document.toolHandler ? document.toolHandler->CurrentTool() : nullptr;
}

bool HasClickedPoints(const TTool* tool) {
  return tool && tool->clickedCount > 0 && tool->Points();
}

// The tool's last clicked point (its reference point of mode 0).
RealPair LastClickedPoint(const TTool& tool) {
  ToolPoint p;
  tool.GetReferencePoint(p, 0);
  return {p.v, p.h};
}

RealPair Plus(const RealPair& a, const RealPair& b) {
  return {a.first + b.first, a.second + b.second};
}
RealPair Minus(const RealPair& a, const RealPair& b) {
  return {a.first - b.first, a.second - b.second};
}
double Length(const RealPair& a) { return std::hypot(a.first, a.second); }
RealPair Scaled(const RealPair& a, double length) {
  const double l = Length(a);
  if (l == 0) return {0, 0};
  return {a.first * length / l, a.second * length / l};
}

bool ConstructionPending(const TLayOut& layout) { return layout.snapState != kSnapNone; }

// ---- Circles and the two-circle step ------------------------------------------------------

// Whether the element is a circle: its two radii equal within the
// drawing's precision for its bounds.
bool IsRoundCircle(tb::Handle element) {
  const TTool* owner = element ? ToolOfElement(element) : nullptr;
  const ElementRecord* e = ElementHeader(element);
  if (!owner || !e) return false;
  double radii[2] = {0, 0}, other[2] = {0, 0};
  owner->GetTwoPoints(element, radii, other);
  const double bounds[4] = {e->minV, e->minH, e->maxV, e->maxH};
  return radii[0] > 0 && radii[1] > 0 &&
         std::abs(radii[0] - radii[1]) < PrecisionScaleOfBox(bounds);
}

bool TwoCircleStep(TMainDocument& document, tb::Handle element, const PickRecord&) {
  return SwitchToTangentCircleTool(document, element);
}

// ---- Keys ------------------------------------------------------------------------------

// 'D': the segment from the last clicked point to the tracking point
// becomes a construction line.
void DirectionKey(TMainDocument& document) {
  TTool* tool = CurrentTool(document);
  if (!HasClickedPoints(tool) || !document.layout) return;
  if (tool->clickedCount > tool->MaxPoints()) return;
  const ToolPoint tracking = tool->Points()[tool->clickedCount];
  PickLineForIntersection(*document.layout, tb::kNoHandle, LastClickedPoint(*tool),
                          {tracking.v, tracking.h}, 0);
}

// The step follows the Shift and Option (Alt) keys held with the arrow key
// itself, so that a plain arrow after a Shift-click moves by one grid step.
void ArrowKey(TMainDocument& document, std::int16_t key, std::uint16_t modifiers) {
  DrawingKeyHooks& hooks = CurrentDrawingKeyHooks();
  double step = 1.0;
  // Option wins when both are down.
  if (modifiers & tb::shiftKey) step = hooks.ShiftArrowStep();
  if (modifiers & tb::optionKey) step = hooks.OptionArrowStep();

  TLayOut* layout = document.layout;
  const DocumentDrawingView* view = document.ActiveDrawingView();
  if (view && view->Shows3D() && layout && layout->links) {
    double first = 0, second = 0;
    layout->links->Display3DViewPoint(first, second);
    switch (key) {
      case kKeyLeft:
        first += step;
        break;
      case kKeyRight:
        first -= step;
        break;
      case kKeyDown:
        second -= step;
        break;
      default:
        second += step;
        break;
    }
    layout->links->SetViewPoint(first, second);
    layout->links->Redraw3DView();
  }

  TLayerHandler* space = document.currentSpace;
  if (!layout || !space || !document.HasActiveDrawingView() || !space->LastSelectedElement(false))
    return;
  const std::int16_t preset = std::clamp<std::int16_t>(layout->gridPreset, 1, 5);
  const double spacingFirst = layout->gridSpacing[preset - 1][0];
  const double spacingSecond = layout->gridSpacing[preset - 1][1];
  double first = 0, second = 0;
  switch (key) {
    case kKeyLeft:
      second = -step * spacingSecond;
      break;
    case kKeyRight:
      second = step * spacingSecond;
      break;
    case kKeyDown:
      first = step * spacingFirst;
      break;
    default:
      first = -step * spacingFirst;
      break;
  }
  TransformRecord move;
  TransformRecordInit(move);
  move.code = 1;
  move.v = first * layout->firstAxisSign;
  move.h = second * layout->secondAxisSign;
  space->ForEachSelectedWithUndo(move, true);
}

// Return: the tool acts on its finish code when it has its points.
void ReturnKey(TMainDocument& document) {
  TTool* tool = CurrentTool(document);
  if (!tool || tool->clickedCount < tool->minimumPoints) return;
  // The handler takes a drawing tool's band away; the band of any other
  // tool goes here, as with a finishing click.
  if (tool->completionCode != 3) tool->RedrawFeedback();
  CurrentDrawingKeyHooks().DispatchClickResult(*document.toolHandler, tool->completionCode);
}

// The element's hidden flag set for a scope (so that a second hit test
// finds what lies under it) and put back however the scope ends.
class HiddenForScope {
 public:
  explicit HiddenForScope(tb::Handle element) : element_(element) {
    if (ElementRecord* e = ElementHeader(element_)) {
      previous_ = e->hidden;
      e->hidden = 1;
    }
  }
  ~HiddenForScope() {
    if (ElementRecord* e = ElementHeader(element_)) e->hidden = previous_;
  }
  HiddenForScope(const HiddenForScope&) = delete;
  HiddenForScope& operator=(const HiddenForScope&) = delete;

 private:
  tb::Handle element_;
  std::uint8_t previous_ = 0;
};

// While Space shows an external reference's vertices, only the points inside
// its clipping polygon are recorded.
bool InsideReferencePolygon(const RealPair& point, void* userData) {
  const tb::Handle element(*static_cast<const std::uint32_t*>(userData));
  return CurrentDrawingKeyHooks().PointInElementPolygon(element, point);
}

class ReferencePointFilterScope {
 public:
  explicit ReferencePointFilterScope(std::uint32_t element) : element_(element) {
    previous_ = SetReferencePointFilter(InsideReferencePolygon, &element_);
  }
  ~ReferencePointFilterScope() { SetReferencePointFilter(previous_, nullptr); }
  ReferencePointFilterScope(const ReferencePointFilterScope&) = delete;
  ReferencePointFilterScope& operator=(const ReferencePointFilterScope&) = delete;

 private:
  std::uint32_t element_;
  ReferencePointFilter previous_ = nullptr;
};

void SnapKey(TMainDocument& document, std::int16_t key) {
  TLayerHandler* space = document.currentSpace;
  TToolHandler* tools = document.toolHandler;
  PickRecord firstPick, secondPick;
  ClearPickRecord(firstPick);
  ClearPickRecord(secondPick);
  tb::Handle first;
  if (space && tools) first = space->HitTest(tools->lastMousePoint, firstPick, true, true, false);
  if (!first) {
    Beep();
    return;
  }
  tb::Handle second;
  {
    HiddenForScope hidden(first);
    second = space->HitTest(tools->lastMousePoint, secondPick, true, true, false);
  }
  const SnapTargetFlags flags =
      ClassifySnapTargets(first, firstPick, bool(second), secondPick, tools);

  switch (key) {
    case kKeySpace: {
      const tb::Handle named(firstPick.element);
      const TTool* owner = named ? ToolOfElement(named) : nullptr;
      if (owner && owner->IsXRefSubscriber(named)) {
        ReferencePointFilterScope filter(named.id);
        SnapKeyShowElement(document, first);
      } else {
        SnapKeyShowElement(document, first);
      }
      break;
    }
    case kKeyI:
      if (flags[kSnapTargetIntersection]) SnapKeyIntersection(document, first, firstPick);
      break;
    case kKeyP:
      if (flags[kSnapTargetParallel]) SnapKeyParallel(document, first, firstPick);
      break;
    case kKeyN:
      if (flags[kSnapTargetPerpendicular]) SnapKeyPerpendicular(document, first, firstPick);
      break;
    case kKeyT:
      if (flags[kSnapTargetTangent]) SnapKeyTangent(document, first, firstPick);
      break;
    case kKeyC:
      if (flags[kSnapTargetCentre]) SnapKeyCentre(document, first, firstPick);
      break;
    case kKeyX:
      // The first defines the pending construction, the second meets it.
      if (flags[kSnapTargetSecond] && second) {
        SnapKeyIntersection(document, first, firstPick);
        SnapKeyIntersection(document, second, secondPick);
      }
      break;
    default:
      break;
  }
}

}  // namespace

DrawingKeyHooks* SetDrawingKeyHooks(DrawingKeyHooks* hooks) { return std::exchange(gHooks, hooks); }

DrawingKeyHooks& CurrentDrawingKeyHooks() { return gHooks ? *gHooks : gDefaultHooks; }

SnapTargetFlags ClassifySnapTargets(tb::Handle picked, const PickRecord& pickedPick, bool second,
                                    const PickRecord& secondPick, const TToolHandler* tools) {
  SnapTargetFlags flags{};
  const TLayOut* layout = tools ? tools->layout : nullptr;
  const TTool* current = tools ? tools->CurrentTool() : nullptr;
  flags[kSnapTargetReset] = layout && layout->snapState != kSnapNone;
  flags[kSnapTargetTrack] = true;
  flags[kSnapTargetLineFromLast] = current && current->clickedCount > 0;
  flags[kSnapTargetTrackCommand] = true;
  if (!picked) return flags;

  const std::int32_t bits = PickSnapKinds(pickedPick);
  flags[kSnapTargetShow] = true;
  flags[kSnapTargetIntersection] = (bits & kSnapIntersection) != 0;
  if (PickPrimitive(pickedPick) == kPrimitiveEllipse)
    flags[kSnapTargetTangent] = (bits & kSnapTangent) != 0;
  // A tangent constraint without a solution, or with solutions for another
  // kind of pick than a segment, takes neither parallels nor perpendiculars.
  bool constrained = false;
  if (current && current->IsTangentConstraint()) {
    constrained = !current->ReferenceIsCircle() || PickPrimitive(pickedPick) != kPrimitiveSegment;
  }
  if (!constrained && !(current && current->IsPerpendicularConstraint())) {
    flags[kSnapTargetParallel] = (bits & kSnapParallel) != 0;
    flags[kSnapTargetPerpendicular] = (bits & kSnapPerpendicular) != 0;
  }
  if (const TTool* tool = ToolOfElement(picked)) {
    double centre[2];
    flags[kSnapTargetCentre] =
        tool->GetCentre(picked, tools ? tools->lastMousePoint : tb::Point{}, centre);
  }
  if (!layout || layout->snapState == kSnapNone)
    flags[kSnapTargetSecond] = second && (PickSnapKinds(secondPick) & kSnapIntersection) != 0;
  return flags;
}

namespace {

// A digit, sign or decimal mark typed while a drawing tool has clicked
// points opens the numeric entry; true when it opened.
bool StartsNumericEntry(TMainDocument& document, std::uint8_t character) {
  const bool number = (character >= '0' && character <= '9') || character == '-' ||
                      character == '.' || character == ',';
  TToolHandler* tools = document.toolHandler;
  TTool* tool = CurrentTool(document);
  if (!number || !tools || !tool || tools->numericEntryOpen || tool->IsSelectionTool() ||
      !tool->HasClickedPoints() || !document.HasActiveDrawingView())
    return false;
  if (CurrentDrawingKeyHooks().TextEditorOpen(document)) return false;
  tools->StartNumericEntry();
  return tools->numericEntryOpen != 0;
}

}  // namespace

void TMainDocument::RespondToKeyDown(const tb::EventRecord& event) {
  const auto character = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  const auto virtualKey = static_cast<std::int16_t>((event.message & tb::keyCodeMask) >> 8);
  DrawingKeyHooks& hooks = CurrentDrawingKeyHooks();
  switch (character) {
    case kEnterChar:
      if (HasActiveDrawingView()) hooks.EndTextEditing(*this);
      return;
    case kBackspaceChar:
      // While the current tool holds clicked points, Backspace takes the
      // last one back (the break tool its last break); otherwise it clears
      // the selection like Delete.
      if (TTool* tool = CurrentTool(*this); tool && tool->HasClickedPoints()) {
        tool->RemoveLastPoint();
        return;
      }
      RunMenuCommand(kClearCommand);
      return;
    case kDeleteChar:
      RunMenuCommand(kClearCommand);
      return;
    case kTabChar:
      if (HasActiveDrawingView()) hooks.EndTextEditing(*this);
      // Finishes the tool after the key event.
      PostAuxiliarCommand(*this, kFinishToolCommand);
      return;
    case kEscapeChar: {
      // Auto-repeat must not run it twice: wait until the key is up (its
      // live state, so that a lost key-up cannot keep us here).
      tb::WaitEscapeReleased();
      if (HasActiveDrawingView() && hooks.TextEditorOpen(*this)) {
        // Escape ends the edit and keeps what was typed: Edit > Undo takes
        // it back when that is what the user wants.
        hooks.EndTextEditing(*this);
        return;
      }
      const TTool* tool = CurrentTool(*this);
      if (!WorksIn3D() && tool && tool->IsSelectionTool()) {
        PostAuxiliarCommand(*this, kDeselectAllCommand);
        return;
      }
      RunMenuCommand(kSelectionTool);
      if (!hooks.ToolPaletteShowsCurrent(kSelectionTool)) RefreshToolPaletteView();
      return;
    }
    default:
      break;
  }
  if (StartsNumericEntry(*this, character)) {
    // The typed character goes into the entry's first field, which now
    // takes the keys.
    if (fw::TApplication* app = fw::GetApplication(); app && app->GetTarget() != this)
      app->GetTarget()->HandleKeyDown(event);
    return;
  }
  if (!HandleDrawingKey(*this, virtualKey, event.modifiers))
    TEditionDocument::RespondToKeyDown(event);
}

bool HandleDrawingKey(TMainDocument& document, std::int16_t virtualKey, std::uint16_t modifiers) {
  switch (virtualKey) {
    case kKeyD:
      DirectionKey(document);
      return true;
    case kKeyLeft:
    case kKeyRight:
    case kKeyDown:
    case kKeyUp:
      ArrowKey(document, virtualKey, modifiers);
      return true;
    case kKeySpace:
    case kKeyI:
    case kKeyN:
    case kKeyP:
    case kKeyC:
    case kKeyX:
    case kKeyT:
      SnapKey(document, virtualKey);
      return true;
    case kKeyReturn:
      ReturnKey(document);
      return true;
    default:
      return false;
  }
}

void SnapKeyShowElement(TMainDocument& document, tb::Handle element) {
  if (!element) {
    Beep();
    return;
  }
  TLayerHandler* space = document.currentSpace;
  TLayOut* layout = document.layout;
  TTool* owner = ToolOfElement(element);
  if (!space || !layout || !owner) return;
  TTool* tool = CurrentTool(document);

  // The pending feedback is taken off the screen while the marks are drawn.
  const RealPair segment[2] = {{space->feedbackSegment[0][0], space->feedbackSegment[0][1]},
                               {space->feedbackSegment[1][0], space->feedbackSegment[1][1]}};
  const bool had2D = space->feedbackView2D != nullptr;
  const RealBox3D box = space->feedbackBox;
  const bool had3D = space->feedbackView3D != nullptr;
  space->ClearFeedback2D();
  space->ClearFeedback3D();
  if (tool) tool->RedrawFeedback();

  // The element's own snap-point walk, the one the Snap Points command
  // takes, so the key marks the points that command would make.
  owner->AddDivisionPoints(element, *owner);
  if (const ElementRecord* e = ElementHeader(element))
    layout->LayOutDrawReferencePoints(RealRect{e->minV, e->minH, e->maxV, e->maxH});

  if (had2D) space->SetFeedbackRect2D(segment[0], segment[1]);
  if (had3D) space->SetFeedbackRect3D(RealRect{box.min[0], box.min[1], box.max[0], box.max[1]});
  if (tool) tool->RedrawFeedback();
}

void SnapKeyIntersection(TMainDocument& document, tb::Handle element, const PickRecord& pick) {
  if (!element) {
    Beep();
    return;
  }
  if (!document.layout) return;
  TLayOut& layout = *document.layout;
  const RealPair a = PickPointA(pick), b = PickPointB(pick), c = PickPointC(pick);
  switch (PickPrimitive(pick)) {
    case kPrimitiveSegment:
      PickLineForIntersection(layout, element, a, b, 0);
      break;
    case kPrimitiveEllipse:
      PickEllipseForIntersection(layout, element, a, b, c, 0);
      break;
    case kPrimitiveQuadratic:
      PickQuadraticForIntersection(layout, element, a, b, c, 0);
      break;
    default:
      break;
  }
}

void SnapKeyParallel(TMainDocument& document, tb::Handle element, const PickRecord& pick) {
  TTool* tool = CurrentTool(document);
  if (tool && tool->IsTangentConstraint()) {
    tool->TangentToSecondElement(element, pick, 3);
    return;
  }
  if (!element || PickSnapKinds(pick) == 0) {
    Beep();
    return;
  }
  if (!document.layout) return;
  TLayOut& layout = *document.layout;
  const RealPair a = PickPointA(pick), b = PickPointB(pick);
  const RealPair p = HasClickedPoints(tool) ? LastClickedPoint(*tool) : a;
  // The line P-Q runs through P parallel to the hit segment.
  const RealPair q = Plus(p, Minus(a, b));
  if (!HasClickedPoints(tool) && !ConstructionPending(layout)) {
    TToolHandler* tools = document.toolHandler;
    if (tools && CurrentDrawingKeyHooks().SelectTool(*tools, kParallelDistanceTool, 1)) {
      if (TTool* chosen = tools->CurrentTool()) chosen->SetReferenceLine(p, q);
    }
    return;
  }
  PickLineForIntersection(layout, tb::kNoHandle, p, q, 0);
}

void SnapKeyPerpendicular(TMainDocument& document, tb::Handle element, const PickRecord& pick) {
  TTool* tool = CurrentTool(document);
  if (!tool) return;
  if (tool->IsTangentConstraint()) {
    tool->TangentToSecondElement(element, pick, 1);
    return;
  }
  if (TwoCircleStep(document, element, pick)) return;
  if (tool->commandNumber == kCircleTangentToTwoCirclesTool && element) {
    tool->SetThirdCircle(element);
    return;
  }
  if (PickSnapKinds(pick) == 0) {
    Beep();
    return;
  }
  TToolHandler& tools = *document.toolHandler;
  if (!HasClickedPoints(tool)) {
    if (tools.FindToolById(kPerpendicularConstraintTool) &&
        CurrentDrawingKeyHooks().SelectTool(tools, kPerpendicularConstraintTool, 1)) {
      if (TTool* chosen = tools.CurrentTool()) {
        chosen->RedrawFeedback();
        chosen->PerpendicularSetup(element, pick, tool);
      }
    }
    return;
  }
  if (!document.layout) return;
  TLayOut& layout = *document.layout;
  const RealPair p = LastClickedPoint(*tool);
  const RealPair a = PickPointA(pick), b = PickPointB(pick);
  const RealPair v = Minus(b, a);
  const double length = Length(v);
  // The distance of P from the line through A and B (from A when they meet).
  const RealPair fromA = Minus(p, a);
  const double distance =
      length > 0 ? (v.first * fromA.second - v.second * fromA.first) / length : Length(fromA);
  if (std::abs(distance) >= 1e-9) {
    RealPair foot = p;
    LayOutPick given;
    given.point[0] = pick.pickPoint[0];
    given.point[1] = pick.pickPoint[1];
    given.pickDistance = pick.pickDistance;
    given.pickRect = pick.pickRect;
    if (!SnapPointToElementGeometry(layout, element, foot, &given)) {
      if (PickPrimitive(pick) != kPrimitiveSegment || length == 0) return;
      // The foot on the hit segment's line.
      const double t = (fromA.first * v.first + fromA.second * v.second) / (length * length);
      foot = {a.first + t * v.first, a.second + t * v.second};
    }
    PickLineForIntersection(layout, tb::kNoHandle, p, foot, 0);
    return;
  }
  if (PickPrimitive(pick) != kPrimitiveSegment) return;
  // P lies on the line: the perpendicular through P (v turned a quarter).
  PickLineForIntersection(layout, tb::kNoHandle, p, Plus(p, {v.second, -v.first}), 0);
}

void SnapKeyTangent(TMainDocument& document, tb::Handle element, const PickRecord& pick) {
  double r = 0;
  if (element) {
    if (const TTool* owner = ToolOfElement(element)) {
      double radii[2] = {0, 0}, other[2] = {0, 0};
      owner->GetTwoPoints(element, radii, other);
      const ElementRecord* e = ElementHeader(element);
      const double bounds[4] = {e->minV, e->minH, e->maxV, e->maxH};
      if (radii[0] > 0 && radii[1] > 0 &&
          std::abs(radii[0] - radii[1]) < PrecisionScaleOfBox(bounds))
        r = (radii[0] + radii[1]) / 2;
    }
  }
  DrawingKeyHooks& hooks = CurrentDrawingKeyHooks();
  TTool* tool = CurrentTool(document);
  if (r != 0 && tool) {
    const TTool* previous = document.toolHandler->PreviousTool();
    if (hooks.IsCircleByPoints(*tool) ||
        (tool->IsPerpendicularConstraint() && previous && hooks.IsCircleByPoints(*previous)) ||
        tool->commandNumber == kCircleTangentToTwoCirclesTool) {
      SnapKeyPerpendicular(document, element, pick);
      return;
    }
  }
  if (TwoCircleStep(document, element, pick)) return;
  if (tool && tool->IsTangentConstraint()) {
    tool->TangentToSecondElement(element, pick, 2);
    return;
  }
  if (!element || PickSnapKinds(pick) == 0) {
    Beep();
    return;
  }
  if (!HasClickedPoints(tool)) {
    TToolHandler* tools = document.toolHandler;
    TTool* tangent = tools ? tools->FindToolById(kTangentConstraintTool) : nullptr;
    if (tangent && tangent->TangentSetup(element, pick))
      hooks.SelectTool(*tools, kTangentConstraintTool, 1);
    return;
  }
  if (r == 0) {
    Beep();
    return;
  }
  if (!document.layout) return;
  const RealPair p = LastClickedPoint(*tool);
  const RealPair c = PickPointA(pick);
  RealPair u = Minus(p, c);
  const double distance = Length(u);
  // From a point on or inside the circle there is no tangent.
  if (!(distance * distance - r * r > 0)) {
    Beep();
    return;
  }
  const double t = r * r / distance;
  const double h = std::sqrt(r * r - t * t);
  u = Scaled(u, t);
  const RealPair w = Scaled({u.second, -u.first}, h);
  const RealPair m = Plus(c, u);
  const RealPair t1 = Plus(m, w), t2 = Minus(m, w);
  const RealPair cursor{pick.pickPoint[0], pick.pickPoint[1]};
  const RealPair touch = Length(Minus(t1, cursor)) < Length(Minus(t2, cursor)) ? t1 : t2;
  PickLineForIntersection(*document.layout, tb::kNoHandle, p, touch, 0);
  document.layout->LayOutAddReferencePoint(touch, true);
}

void SnapKeyCentre(TMainDocument& document, tb::Handle element, const PickRecord&) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  TToolHandler* tools = document.toolHandler;
  double centre[2];
  if (!tool || !tools || !document.layout ||
      !tool->GetCentre(element, tools->lastMousePoint, centre)) {
    Beep();
    return;
  }
  ClickAtWorldPoint(*document.layout, RealPair{centre[0], centre[1]});
}

bool SwitchToTangentCircleTool(TMainDocument& document, tb::Handle element) {
  TToolHandler* tools = document.toolHandler;
  TTool* current = tools ? tools->CurrentTool() : nullptr;
  if (!current || !current->IsPerpendicularConstraint() || !IsRoundCircle(element)) return false;
  DrawingKeyHooks& hooks = CurrentDrawingKeyHooks();
  const TTool* previous = tools->PreviousTool();
  if (!previous || !hooks.IsCircleByPoints(*previous)) return false;
  const tb::Handle reference = current->ConstraintElement();
  if (!IsRoundCircle(reference)) return false;
  // A document without the two-circle tool goes on with the key's own step.
  if (!tools->FindToolById(kCircleTangentToTwoCirclesTool)) return false;
  if (!hooks.SelectTool(*tools, kCircleTangentToTwoCirclesTool, 1)) return false;
  TTool* tangent = tools->CurrentTool();
  if (!tangent) return false;
  // The picked circle first, the perpendicular tool's reference second.
  tangent->CircleTangentSetup(element, reference);
  return true;
}

void GiveKeysToDrawing(TMainDocument& document) {
  fw::TApplication* app = fw::GetApplication();
  if (!app) return;
  fw::TWindow* window = document.currentDrawingWindow;
  fw::TView* view = window ? window->GetTargetView() : nullptr;
  if (view)
    app->SetTarget(view);
  else
    app->SetTarget(&document);
}

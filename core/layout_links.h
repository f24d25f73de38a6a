// What the layout reaches of the layers above it: its document, the
// document's tool handler with the current tool and the current space's
// element store, and the drawing and 3D views. Core cannot call those
// layers, so it declares this interface and the document and tool layers
// implement it (one object per document, set into TLayOut::links).
//
// Every operation has a harmless default: a link that does not know a thing
// answers "none" and does nothing, so the snapping chain and the saved views
// run (doing less) before every layer has implemented its part.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"

struct RealPair;

// The question the snapping chain asks an element: which piece of geometry
// lies nearest the point. The element's kind answers with the geometry kind
// (1 segment g0-g1, 2 ellipse centre g0 with half-axis vectors g1 and g2,
// 3 quadratic curve g0 g1 g2) and its three points.
struct LayOutPick {
  std::int16_t mode = 1;
  std::int16_t pass = 2;
  double point[2] = {0, 0};  // first, second
  double pickDistance = 1e100;
  RealRect pickRect;
  tb::Handle element;
  std::int16_t geometryKind = 0;
  double g0[2] = {0, 0};
  double g1[2] = {0, 0};
  double g2[2] = {0, 0};
};

// The switch and two reals of a drawing space's element store, or of the 3D
// display's settings.
struct LayOutDisplayState {
  std::uint8_t on = 0;
  double real1 = 0;
  double real2 = 4.0;
};

class TLayOutLinks {
 public:
  virtual ~TLayOutLinks() = default;

  // ---- Tool handler and element lists --------------------------------------

  // False when the document has no tool handler (every step that needs it
  // then finds nothing).
  virtual bool HasToolHandler() const { return false; }
  // The snap points of the current space: ObjectListSnapPointAlt on the
  // current space's 2D element list with the tolerance.
  virtual bool SnapToDrawingPoints(double point[2], double tolerance) {
    (void)point, (void)tolerance;
    return false;
  }
  // The elements of the current space: ObjectListSnapPoint on the tool
  // handler's current space's first element list, then on its second.
  virtual bool SnapToElementLists(double point[2], double tolerance) {
    (void)point, (void)tolerance;
    return false;
  }
  // The current tool's first clicked point, when there is a current tool
  // with a clicked point that offers it for snapping.
  virtual bool CurrentToolSnapPoint(double point[2]) {
    (void)point;
    return false;
  }
  // NearestPointOfCurrentTool: the current tool's last clicked point; false
  // without a current tool or clicked point.
  virtual bool NearestPointOfCurrentTool(double point[2]) {
    (void)point;
    return false;
  }
  // The current tool's moving point (the one that follows the cursor); false
  // without a current tool.
  virtual bool CurrentToolPoint(double point[2]) {
    (void)point;
    return false;
  }
  // Hands the screen point to the tool handler as a mouse move, then as a
  // mouse-down; answers the current tool's result code of the click (0
  // without a current tool).
  virtual std::int16_t FeedToolClick(std::int16_t screenV, std::int16_t screenH) {
    (void)screenV, (void)screenH;
    return 0;
  }
  // The current space's page frame; false when its flag is clear.
  virtual bool PageFrame(RealRect& frame) {
    (void)frame;
    return false;
  }
  // TTool::PickElement of the element's kind; false when the element has no
  // kind.
  virtual bool PickElement(tb::Handle element, LayOutPick& pick) {
    (void)element, (void)pick;
    return false;
  }

  // ---- Reference-point marks ----------------------------------------------

  // True when the tool handler's current space handler exists.
  virtual bool HasCurrentSpaceHandler() const { return false; }
  // The world rectangle element drawing culls against.
  virtual bool VisibleWorldRect(RealRect& rect) const {
    (void)rect;
    return false;
  }
  // Erases the current space handler's pending 2D feedback.
  virtual void ClearFeedback2D() {}

  // ---- Document -----------------------------------------------------------

  // The document's object id (0 when none): what a saved view records.
  virtual std::uint32_t DocumentId() const { return 0; }
  // The document runs a command (11170 redraw, 1500..1502 view modes).
  virtual void RunDocumentCommand(std::int32_t command) { (void)command; }
  // The document's view kind: 1 and 2 the 2D modes, 3 the 3D view.
  virtual std::int16_t ViewKind() const { return 1; }
  // The current space handler's switch and two reals.
  virtual LayOutDisplayState SpaceHandlerState() const { return {}; }
  virtual void SetSpaceHandlerState(const LayOutDisplayState& state) { (void)state; }
  // The document's other-list shown and read-only switches.
  virtual void OtherListSwitches(std::uint8_t& shown, std::uint8_t& readOnly) const {
    shown = readOnly = 0;
  }
  virtual void SetOtherListSwitches(std::uint8_t shown, std::uint8_t readOnly) {
    (void)shown, (void)readOnly;
  }
  // ActivateSpace; answers true when the space already was the current one.
  virtual bool ActivateSpace(std::int16_t space) {
    (void)space;
    return false;
  }
  // The tool handler's and the document's current space handler become the
  // space's (TToolHandler::SetLayerHandler).
  virtual void SetCurrentSpaceHandler(std::int16_t space) { (void)space; }
  virtual void ClearPendingFit() {}
  // The process-wide current drawing mode := 0.
  virtual void ResetDrawingMode() {}

  // ---- 3D display ---------------------------------------------------------

  virtual std::uint8_t Display3DSwitch() const { return 1; }
  virtual void SetDisplay3DSwitch(std::uint8_t on) { (void)on; }
  virtual void Display3DViewPoint(double& a, double& b) const { a = b = 0; }
  virtual void SetViewPoint(double a, double b) { (void)a, (void)b; }
  virtual void Display3DViewRecord(double record[3]) const {
    record[0] = record[1] = record[2] = 0;
  }
  virtual void SetDisplay3DViewRecord(const double record[3]) { (void)record; }
  // The 3D display's settings: switch and two reals.
  virtual LayOutDisplayState Display3DSettings() const { return {}; }
  virtual void SetDisplay3DSettings(const LayOutDisplayState& state) { (void)state; }
  // The 3D view is told its mode (1) / redraws.
  virtual void Tell3DViewMode(std::int16_t mode) { (void)mode; }
  virtual void Redraw3DView() {}
};

// The Shift state of the last event's modifiers: the application's event
// fetch sets it; the angle snap compares it with the layout's polarity.
inline bool gLastEventShiftDown = false;

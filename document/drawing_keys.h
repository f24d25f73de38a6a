// The drawing and snap keys of a drawing document: Enter, Backspace, Tab and
// Escape, the arrow keys that move the selection by grid steps (or turn the
// 3D view), and the letter keys that snap the next point of the current
// tool to an element under the cursor (intersection, parallel,
// perpendicular, tangent, centre, its vertices).
//
// What the keys need of the layers above the document (the work view's text
// editors, the tool framework's choosing and finishing of tools, the
// modifier state of the last mouse-down, the preferences' arrow steps) comes
// through DrawingKeyHooks, which the drawing views install at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/layout.h"
#include "document/pick_record.h"
#include "platform/memory/memory.h"

class TMainDocument;
class TTool;
class TToolHandler;

// The toolbox virtual key codes the drawing keys are told apart by.
inline constexpr std::int16_t kKeyD = 2;
inline constexpr std::int16_t kKeyX = 7;
inline constexpr std::int16_t kKeyC = 8;
inline constexpr std::int16_t kKeyT = 17;
inline constexpr std::int16_t kKeyI = 34;
inline constexpr std::int16_t kKeyP = 35;
inline constexpr std::int16_t kKeyReturn = 36;
inline constexpr std::int16_t kKeyN = 45;
inline constexpr std::int16_t kKeySpace = 49;
inline constexpr std::int16_t kKeyLeft = 123;
inline constexpr std::int16_t kKeyRight = 124;
inline constexpr std::int16_t kKeyDown = 125;
inline constexpr std::int16_t kKeyUp = 126;

// The characters of the command keys.
inline constexpr std::uint8_t kEnterChar = 3;
inline constexpr std::uint8_t kBackspaceChar = 8;
inline constexpr std::uint8_t kTabChar = 9;
inline constexpr std::uint8_t kEscapeChar = 27;
inline constexpr std::uint8_t kDeleteChar = 127;

// The commands the keys run.
inline constexpr std::int16_t kClearCommand = 106;
inline constexpr std::int16_t kDeselectAllCommand = 111;
inline constexpr std::int16_t kFinishToolCommand = 749;
inline constexpr std::int16_t kSelectionTool = 2000;
inline constexpr std::int16_t kParallelDistanceTool = 930;
inline constexpr std::int16_t kTangentConstraintTool = -753;
inline constexpr std::int16_t kPerpendicularConstraintTool = -790;
inline constexpr std::int16_t kCircleTangentToTwoCirclesTool = -791;

// The snap-kind bits of a pick (PickRecord::hitGeometry) and the primitive
// kinds of its hit part (PickRecord::hitFlag: 1 a segment A-B, 2 a curve of
// the ellipse form with centre A, 3 a curve of the quadratic form).
inline constexpr std::int32_t kSnapIntersection = 1;
inline constexpr std::int32_t kSnapParallel = 2;
inline constexpr std::int32_t kSnapPerpendicular = 4;
inline constexpr std::int32_t kSnapTangent = 8;
inline constexpr std::int32_t kPrimitiveSegment = 1;
inline constexpr std::int32_t kPrimitiveEllipse = 2;
inline constexpr std::int32_t kPrimitiveQuadratic = 3;

// The pick's snap-kind bits, primitive kind and three points A, B, C.
inline std::int32_t PickSnapKinds(const PickRecord& pick) { return pick.hitGeometry; }
inline std::int32_t PickPrimitive(const PickRecord& pick) { return pick.hitFlag; }
inline RealPair PickPointA(const PickRecord& pick) { return {pick.geometry[0], pick.geometry[1]}; }
inline RealPair PickPointB(const PickRecord& pick) { return {pick.geometry[2], pick.geometry[3]}; }
inline RealPair PickPointC(const PickRecord& pick) { return {pick.geometry[4], pick.geometry[5]}; }

// The snap targets: one flag per item of the snap menu (items 1 to 11) for
// the element under the cursor and the current tool. The keys read six of
// them.
inline constexpr int kSnapTargetCount = 11;
enum SnapTarget : int {
  kSnapTargetReset = 0,  // the layout has a pending construction
  kSnapTargetTrack = 1,
  kSnapTargetShow = 2,  // an element is picked
  kSnapTargetIntersection = 3,
  kSnapTargetParallel = 4,
  kSnapTargetPerpendicular = 5,
  kSnapTargetTangent = 6,       // circles and free ovals only
  kSnapTargetLineFromLast = 7,  // the current tool has a point
  kSnapTargetCentre = 8,        // the element has a centre at the cursor
  kSnapTargetSecond = 9,        // a second element to intersect with
  kSnapTargetTrackCommand = 10,
};
using SnapTargetFlags = std::array<bool, kSnapTargetCount>;

// Fills the flags for the picked element (none allowed) and its pick, whether
// a second element is under it (`second`) and that element's pick, and the
// tool handler's current tool and mouse position.
SnapTargetFlags ClassifySnapTargets(tb::Handle picked, const PickRecord& pickedPick, bool second,
                                    const PickRecord& secondPick, const TToolHandler* tools);

// What the keys ask of the drawing views and the tool framework. Every
// operation has a harmless default, so that a document without views (the
// tests', a document being read) takes its keys without effect there.
class DrawingKeyHooks {
 public:
  virtual ~DrawingKeyHooks() = default;
  // The document's current work view ends in-place text editing (an open
  // editor is committed).
  virtual void EndTextEditing(TMainDocument&) {}
  // Whether one of the current work view's in-place text editors is open.
  virtual bool TextEditorOpen(TMainDocument&) { return false; }
  // TToolHandler::SelectToolById: true when a tool of the command was found
  // and selected.
  virtual bool SelectTool(TToolHandler&, std::int16_t /*command*/, std::int16_t /*mode*/) {
    return false;
  }
  // Finishes the current tool's pending action as if it were completed.
  virtual void FinishTool(TToolHandler&) {}
  // Acts on a tool's finish code.
  virtual void DispatchClickResult(TToolHandler&, std::int16_t /*code*/) {}
  // The preferences' arrow-key steps.
  virtual std::int16_t ShiftArrowStep() { return 10; }
  virtual std::int16_t OptionArrowStep() { return 50; }
  // Whether the current tool palette shows the command as its current item.
  virtual bool ToolPaletteShowsCurrent(std::int16_t /*command*/) { return false; }
  // Whether the point lies inside the element's clipping polygon.
  virtual bool PointInElementPolygon(tb::Handle, const RealPair&) { return true; }
  // Whether the tool draws circles by points.
  virtual bool IsCircleByPoints(const TTool&) { return false; }
};

// Installs the hooks (null: the defaults); answers the previous ones.
DrawingKeyHooks* SetDrawingKeyHooks(DrawingKeyHooks* hooks);
DrawingKeyHooks& CurrentDrawingKeyHooks();

// The circle key on a circle while a perpendicular constraint started from
// another circle (after a circle-by-points tool) runs: the tangent circle to
// two circles (command -791) becomes the current tool and takes both
// circles. False, and nothing changed, when a condition fails or the
// document has no such tool.
bool SwitchToTangentCircleTool(TMainDocument& document, tb::Handle element);

// The element's centre at the tool handler's mouse position is fed to the
// current tool as a click; an element without one beeps.
void SnapKeyCentre(TMainDocument& document, tb::Handle element, const PickRecord& pick);

// Hands the keys back to the drawing from a floating window's field: to the
// target view of its current drawing window (the work view or the 3D view),
// so that the window's own commands stay in reach; to the document itself
// while it has no drawing window.
void GiveKeysToDrawing(TMainDocument& document);

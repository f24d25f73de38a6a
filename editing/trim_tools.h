// The trim family: four tools that edit existing elements where they meet.
// Trim cuts two elements back to their meeting point (or lengthens them to
// it), extend moves the ends of one or more open elements onto a boundary,
// fillet joins two elements with a tangent arc and chamfer with a straight
// cut. Each pick is taken unsnapped and remembered with the piece of the
// element under it (a straight segment, an ellipse piece or a spline span);
// the edit runs when the last pick completes the tool, as one undo step.
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "document/update_area.h"

// Piece kinds of a pick (the pick record's hit code).
inline constexpr std::int32_t kPieceStraight = 1;
inline constexpr std::int32_t kPieceEllipse = 2;
inline constexpr std::int32_t kPieceSpline = 3;

// Variants of the family.
inline constexpr std::uint32_t kTrimVariant = 0;
inline constexpr std::uint32_t kExtendVariant = 1;
inline constexpr std::uint32_t kFilletVariant = 2;
inline constexpr std::uint32_t kChamferVariant = 3;

// The duration of the alert beeps (ticks).
inline constexpr std::int16_t kCornerAlertTicks = 60;
inline constexpr std::int16_t kFilletAlertTicks = 30;

// Kind tests of the family (by the element's tool).
// Polylines, curved polygons, three-point and centre arcs and free-oval
// arcs: the only elements the family cuts.
bool IsOpenFigureKind(const TTool& tool);
// Polylines, curved polygons, splines and the arc kinds.
bool IsCurvedKind(const TTool& tool);
// A polyline or a line.
bool IsPolylinePath(const TTool& tool);
// Rectangles, rounded rectangles and free rectangles.
bool IsBoxShape(const TTool& tool);

// Flags the corner between segments a and b of the element (1 = from vertex
// 1 to 2): neighbouring segments flag the vertex they share; the first and
// last segment of a figure are brought to the intersection of their lines
// (for extend only the end of segment a) and flag both ends. Every other
// vertex flag is cleared. False, nothing changed, for equal segments, other
// pairs or parallel first and last segments.
bool MarkCornerBetweenSegments(tb::Handle element, std::int16_t a, std::int16_t b,
                               std::uint32_t variant);

class TProcesTrim : public TTool {
  ORB_FW_DECLARE_CLASS(TProcesTrim)
 public:
  static constexpr std::int16_t kMaxPicks = 256;
  struct Piece {
    double p[3][2];
  };

  TProcesTrim();

  void InitDefaults() override;
  // Takes the pick (see the source); false drops the click.
  bool CanStart(tb::Point viewPoint) override;
  // Fillet and chamfer ask for their settings on the pick that completes
  // the tool, before the tool finishes: no later click can come between the
  // picks and the dialog. A cancelled dialog drops the picks.
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  // Performs the edit; never an element of its own.
  tb::Handle BuildResult() override;

  // Cuts or lengthens the element of pick i (from 1) at the point.
  virtual void CutPickAtPoint(std::int16_t i, const double point[2]);
  // Rounds or chamfers the flagged corner of one element.
  virtual void ConvertMarkedCorner(tb::Handle* element);
  // Whether the hit may become the next pick.
  virtual bool AcceptsPick(tb::Handle element, const PickRecord& record);
  virtual void FilletCurveCurve(tb::Handle e1, tb::Handle e2, const Piece& a, const Piece& b,
                                const double corner[2]);
  virtual void FilletLineLine(tb::Handle e1, tb::Handle e2, const double a1[2], const double a2[2],
                              const double b1[2], const double b2[2], const double corner[2]);
  virtual void FilletLineCurve(tb::Handle line, tb::Handle curve, const double l1[2],
                               const double l2[2], const Piece& c, const double corner[2]);
  virtual void ChamferLineLine(tb::Handle e1, tb::Handle e2, const double a1[2], const double a2[2],
                               const double b1[2], const double b2[2], const double corner[2]);

  // The number of picks taken in this use.
  std::int16_t PickCount() const { return clickedCount; }

  // ---- Fields ----
  std::uint32_t variant = kTrimVariant;
  tb::Handle pickedElement[kMaxPicks];
  Piece pickedPiece[kMaxPicks] = {};
  std::int16_t pickedSegment[kMaxPicks] = {};
  std::uint8_t openFlag[kMaxPicks] = {};
  std::int32_t pieceKind[kMaxPicks] = {};
  double cornerPoint[2] = {0, 0};
  // The tool mode word of the framework.
  std::int16_t toolMode = 1;
  // The list element each pick belongs to: the picked element itself, or
  // the outermost group holding the picked member. The edit records it for
  // undo and, for a member, computes its bounds again.
  tb::Handle pickedTop[kMaxPicks];
  // The list slot of that element: where the edit looks first.
  std::int32_t pickedSlot[kMaxPicks] = {};
  // Set when the settings of this use were asked at its last pick; the
  // build then does not ask again.
  std::uint8_t settingsAsked = 0;

 protected:
  // Runs the fillet radius dialog or the chamfer options for this use:
  // true to go on (also for trim and extend, and for builds without a user).
  bool AskSettings();
  // The world point of pick i (from 1), as clicked.
  void PickPoint(std::int16_t i, double out[2]) const;
  // The one-element corner of two picks on one element.
  void OneElementCorner(UpdateArea& area);
  // Adds an element built by the tool of the command from the points,
  // selected and drawn.
  void BuildWithCommand(std::int16_t command, std::int16_t count, const double (*points)[2]);
};

class TProcesChamferTrim : public TProcesTrim {
  ORB_FW_DECLARE_CLASS(TProcesChamferTrim)
 public:
  void InitDefaults() override;
  bool AcceptsPick(tb::Handle element, const PickRecord& record) override;
};

class TProcesExtend : public TProcesTrim {
  ORB_FW_DECLARE_CLASS(TProcesExtend)
 public:
  void InitDefaults() override;
  bool AcceptsPick(tb::Handle element, const PickRecord& record) override;
  // Completes at the first pick after the first that is made without Shift.
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  // No rubber line: a 7 by 7 square on the previous pick.
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
};

class TProcesRoundedTrim : public TProcesChamferTrim {
  ORB_FW_DECLARE_CLASS(TProcesRoundedTrim)
 public:
  void InitDefaults() override;
  bool AcceptsPick(tb::Handle element, const PickRecord& record) override;
};

// Registers the family's classes.
void RegisterTrimTools();

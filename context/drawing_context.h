// The 2D drawing context: every element, preview and tool feedback draws
// through it in view pixels (doubles; points (v, h) with v growing downwards,
// rectangles (top, left, bottom, right), angles in degrees growing clockwise
// on the screen). It carries the pen (weight, line type with the running dash
// state, heads, offset factor), the clip rectangle or a four-edge clip
// polygon, the scales that turn attribute sizes into pixels and the
// document's five attribute tables, which it reads only through their count
// and fetch. It draws on the current port.
//
// Calling order for a drawing operation: apply the element's pen record,
// open a point list, add the view points, compute the bounds, call the
// operation, close the list.
#pragma once

#include <cstdint>

#include "context/attribute_entries.h"
#include "context/drawing_resources.h"
#include "core/attribute_table.h"
#include "core/geometry_records.h"
#include "core/pen_record.h"
#include "core/pixel_scale_receiver.h"
#include "platform/framework/object.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/textedit/te_types.h"

// A rectangle of view pixels: minFirst is the top, minSecond the left,
// maxFirst the bottom and maxSecond the right.
using PixelRect = RealRect;

// One head as the drawing operations build it: the along vector points from
// the tip into the line and has the head's pixel length; the across vector is
// perpendicular to it with the head's pixel width.
struct LineHeadGeometry {
  std::int16_t kind = 0;
  PointVH along;
  PointVH across;
  double width = 0;
  double length = 0;
};

class TVQuickDraw : public fw::TObject, public TPixelScaleReceiver {
  ORB_FW_DECLARE_CLASS(TVQuickDraw)

 public:
  // No tables, no clip polygon, fills enabled, text clip mode 0, clip edges
  // drawn, scales 1, the pen solid and 1 pixel wide.
  TVQuickDraw();
  ~TVQuickDraw() override;

  // ---- Configuration ------------------------------------------------------
  // Stores the tables and puts the pen in its start state (solid, width 1,
  // no heads, colour by weight clear).
  void SetAttributeHandlers(TAttributeTableAccess* fillPatterns, TAttributeTableAccess* hatches,
                            TAttributeTableAccess* lineHeads, TAttributeTableAccess* lineTypes,
                            TAttributeTableAccess* lineWeights);
  // From the layout: world units per pixel (wx, wy), the zoom value of 100 %
  // and the current zoom. Line weights keep their pixel width at every zoom;
  // dashes, heads and hatches follow the view.
  void SetPixelScale(double wx, double wy, double z100, double z) override;
  // Stores the rectangle, drops the clip polygon; answers the previous one.
  tb::Rect SetClipRect(const tb::Rect& r);
  tb::Rect ClipBounds() const { return clipRect; }
  // Installs a closed five-point polygon (not copied: the caller keeps it
  // alive while it is installed), turned to a non-negative signed area; the
  // clip rectangle becomes its bounds. Null changes nothing and answers null.
  ScratchPointList* SetClipPolygon(ScratchPointList* polygon);
  std::int32_t SetTextClipMode(std::int32_t mode);
  // Answers whether clip edges were drawn before.
  bool SetClipEdgesDrawn(bool draw);
  void SetPenOffsetFactor(float factor) { penOffsetFactor = factor; }

  // ---- Pen ------------------------------------------------------------------
  void ApplyPenRecord(const PenRecord& pen);
  void SetLineWeightIndex(std::int16_t index);
  void SetLineTypeIndex(std::int16_t index);
  // Values that are not negative replace the stored indices.
  void SetLineHeads(std::int16_t start, std::int16_t end);
  void ResetPen();
  void ResetDash();
  // Entry n of the heads table with its pixel sizes filled in; without a
  // table the buffer is left as it was.
  void GetLineHead(std::int16_t index, LineHeadEntry* entry);
  // The reach of the heads in attribute units times `factor`.
  double LineHeadInsets(std::int16_t start, std::int16_t end, double factor);
  void MovePixelPen(double h, double v);
  void LinePixelPen(double h, double v);
  // LinePixelPen to each of the points in turn.
  void StrokePixelPath(const PointVH* points, std::int32_t count);
  void DrawDashedSegment(double ha, double va, double hb, double vb);
  // Builds the head of the heads-table entry `index` at `tip` on the line to
  // `neighbour`; false when the index is out of range or the points meet.
  bool BuildLineHead(std::int16_t index, const PointVH& tip, const PointVH& neighbour,
                     LineHeadGeometry* head);
  void DrawLineHead(const LineHeadGeometry& head, bool forward, const PointVH& tip);

  // ---- Lines, paths and rectangles -------------------------------------------
  void DrawLine(double ha, double va, double hb, double vb);
  void DrawSegmentWithHeads(double ha, double va, double hb, double vb);
  void DrawPath(ScratchPointList* list, std::int16_t fillIndex);
  // Strokes the list; it is clipped in place and may change.
  void FramePath(ScratchPointList* list);
  void DrawPolylineWithHeads(ScratchPointList* list, std::int16_t fillIndex);
  void DrawRectPath(const PixelRect& r, std::int16_t fillIndex);

  // ---- Fills -------------------------------------------------------------------
  // subPaths: 16-bit pairs (count, first of 1), (last of 1, first of 2) ...
  // with 1-based inclusive point indices; null for one sub-path.
  void FillPath(ScratchPointList* list, const std::int16_t* subPaths, std::int16_t fillIndex);
  void DrawHatchFamilies(ScratchPointList* path, const HatchEntry& hatch);

  // ---- Curves --------------------------------------------------------------------
  void DrawArc(PixelRect r, double startAngle, double sweep, std::int16_t fillIndex);
  // The closed curves below are drawn with `chords` chords (see
  // CurveChordCount); 360 takes the full 361-point outline.
  void DrawOvalInRect(PixelRect& r, std::int16_t fillIndex, int chords = 360);
  void DrawRoundRect(PixelRect& r, double cornerWidth, double cornerHeight, std::int16_t fillIndex);
  void DrawEllipse(const PointVH& centre, const PointVH& u, const PointVH& v,
                   std::int16_t fillIndex, int chords = 360);
  void DrawEllipticArc(const PointVH& centre, const PointVH& u, const PointVH& v, double startAngle,
                       double sweep, std::int16_t fillIndex);
  void DrawSpline(ScratchPointList* controls, std::int16_t step, std::int16_t fillIndex);

  // ---- Text and pictures ----------------------------------------------------------
  void DrawRotatedText(double h, double v, float angle, const std::uint8_t* text,
                       std::int32_t numerator, std::int32_t denominator, std::int16_t firstByte,
                       std::int16_t byteCount);
  void DrawTextBlock(double ho, double vo, double angle, tb::TEHandle record, const tb::Rect& clip,
                     std::int32_t numerator, std::int32_t denominator,
                     const tb::RGBColor* colourSource);
  void DrawPicture(const PixelRect& destination, tb::PicHandle picture);

  // ---- Fields, in the record's order -------------------------------------------
  tb::Rect clipRect{-32768, -32768, 32767, 32767};
  ScratchPointList* clipPolygon = nullptr;
  std::int16_t dashCount = 0;
  float dashLengths[9] = {};
  std::int16_t dashIndex = 1;
  float dashRemaining = 0;
  float segmentTravelled = 0;
  float penOffsetFactor = 0;
  float segmentLeft = 0;
  float segmentDelta[2] = {};  // h, v
  float segmentStart[2] = {};  // h, v
  float segmentLength = 0;
  std::int16_t lineTypeIndex = 0;
  std::int16_t penWidth = 1;
  std::int16_t halfWidth = 0;
  std::int16_t lineWeightIndex = 0;
  std::int16_t startHead = 0;
  std::int16_t endHead = 0;
  bool colourByWeight = false;
  double sizeScale = 1;
  double dashScale = 1;
  double weightScale = 1;
  bool fillsEnabled = true;
  std::int32_t textClipMode = 0;
  bool clipEdgesHidden = false;
  TAttributeTableAccess* fillPatterns = nullptr;
  TAttributeTableAccess* hatches = nullptr;
  TAttributeTableAccess* lineHeads = nullptr;
  TAttributeTableAccess* lineTypes = nullptr;
  TAttributeTableAccess* lineWeights = nullptr;
  tb::Point pixelPen{};

 private:
  // What a line-weight or line-type entry gave the pen, kept while the
  // table, its entries generation, the index and the scale stay the same
  // (only for tables that number their changes): a redraw applies the same
  // few pens to many elements.
  struct KeptWeight {
    const TAttributeTableAccess* table = nullptr;
    std::uint64_t generation = 0;
    std::int16_t index = 0;
    double scale = 0;
    bool outputMode = false;
    std::int16_t width = 1;
  };
  struct KeptLineType {
    const TAttributeTableAccess* table = nullptr;
    std::uint64_t generation = 0;
    std::int16_t index = 0;
    double scale = 0;
    std::int16_t count = 0;   // the dash count the entry gave
    bool lengthsSet = false;  // a damaged count leaves the lengths as they were
    float lengths[9] = {};
  };
  KeptWeight keptWeight_;
  KeptLineType keptLineType_;

  void DashAlongSegment(double ha, double va, double hb, double vb);
  void DashStep(float d);
  void AdvanceDash();
  bool StrokeAlongHiddenClipEdge(tb::Point from, tb::Point to) const;
  void DrawHeadsOfOpenPath(const PointVH& p0, const PointVH& p1, const PointVH& q1,
                           const PointVH& q0);
  void DrawCurveHead(std::int16_t index, const PointVH& tip, PointVH along, PointVH across,
                     bool forward);
};

// The context from the object heap, or null when there is no room.
TVQuickDraw* NewVQuickDraw();

// Hatch entry n of the context's hatches table; nothing without a table.
void GetHatchEntry(TVQuickDraw* context, std::int16_t index, HatchEntry* buffer);

// ---- Clipping (clipping.cpp) --------------------------------------------------------
// Moves a and b onto the visible part; false when nothing is visible.
bool ClipSegment(PointVH& a, PointVH& b, const tb::Rect& clip, const ScratchPointList* polygon);
// Clips the list in place (Sutherland-Hodgman, four passes); true when at
// least two points remain. Raises -108 when no polygon buffer is free.
bool ClipPolygonInPlace(TVQuickDraw* context, ScratchPointList* list);
double SignedArea(const ScratchPointList* list);
void ReversePoints(ScratchPointList* list);

// ---- Fills (pattern_fills.cpp, hatch_fills.cpp) ------------------------------------
std::int16_t SubPathCount(const std::int16_t* subPaths);
void FillPathWithPattern(ScratchPointList* list, const std::int16_t* subPaths,
                         std::int16_t firstSubPath, std::int16_t lastSubPath, TVQuickDraw* context,
                         tb::PixPatHandle pattern, std::int16_t fillIndex);
void ToolboxFillPolygon(const ScratchPointList* list, tb::PixPatHandle pattern,
                        std::int16_t fillIndex);
void FillPathWithHatch(TVQuickDraw* context, ScratchPointList* list, const std::int16_t* subPaths,
                       std::int16_t firstSubPath, std::int16_t lastSubPath,
                       const HatchEntry& hatch);
// Lays the lines of one family (sizes in pixels) over the path.
void DrawHatchFamily(TVQuickDraw* context, std::int16_t linesPerGroup, double offset,
                     double groupGap, double spacing, double angle, ScratchPointList* path);
inline constexpr std::int32_t kMaxHatchCrossings = 64;
struct HatchCrossingList {
  std::int32_t count = 0;
  PointVH points[kMaxHatchCrossings];
};
extern HatchCrossingList HatchCrossings;

// ---- Lines and curves helpers ----------------------------------------------------
// Adds the offset vertex (or two) of the joint of segments a->b and c->d of
// the list to the innermost point list.
void OffsetJoint(const ScratchPointList* list, std::int32_t a, std::int32_t b, std::int32_t c,
                 std::int32_t d, double halfWidth, double factor);
// The chords a closed curve of the given perimeter (pixels) is drawn with.
// On the screen as many as keep each chord within 4 pixels, at least 12: a
// chord that short stays within about a quarter pixel of the curve, while a
// small curve no longer costs 360 segments. Pictures, printing and exports
// (OutputModeFlag) take the full 360.
int CurveChordCount(double perimeter);
// Adds the oval points of r at whole degrees first .. last to the innermost list.
void ArcPoints(const PixelRect& r, std::int32_t firstDegree, std::int32_t lastDegree);
// Samples one quadratic piece into the innermost list.
void QuadraticPiecePoints(const PointVH& s, const PointVH& c, const PointVH& e, double step);
// The length estimate of a quadratic piece.
double QuadraticPieceLength(const PointVH& s, const PointVH& c, const PointVH& e);

// ---- Text and picture helpers -----------------------------------------------------
std::int32_t TextWidthInChunks(const std::uint8_t* text, std::int32_t firstByte,
                               std::int32_t byteCount);
// Turns the points about the centre by the angle (degrees, clockwise on screen).
void RotatePointList(PointVH* points, std::int32_t count, const PointVH& centre, double angle);
// The four corners of a text box on the baseline at (h, v), turned by the angle.
void RotatedTextBox(double h, double v, double angle, double ascent, double descent, double width,
                    PointVH corners[4]);
PointVH MapPointBetweenRects(const PointVH& p, const PixelRect& from, const PixelRect& to);
PixelRect MapRectBetweenRects(const PixelRect& r, const PixelRect& from, const PixelRect& to);
tb::RGBColor PackedRGBToColour(std::uint32_t packed);
// The hook the text-edit record calls for each run of a rotated block.
void TextBlockDrawHook(std::int16_t textOffset, std::int16_t drawLength, const void* textBuffer,
                       tb::TEHandle record);

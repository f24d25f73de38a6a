// What the 2D kinds share beyond the base tool: intersection results, the
// text writer of the element export, division points, and the element
// operations that the base tool does not declare yet.
//
// Stand-in until the base tool declares them: MeasureElement, GetCentre,
// NearestVertex, AddDivisionPoints, RemapAttributeIndex, LastPointIndex,
// IntersectionClass, the three intersections and WriteTextGeometry are
// virtual here, on TShapeOperations, which every 2D kind of this folder
// implements; the kinds answer them through ShapeOperationsOf.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/element_kind.h"
#include "document/pick_record.h"

// One intersection: the point (v, h) and a parameter. 24 bytes, as the
// callers' arrays hold them.
struct IntersectionResult {
  double v = 0;
  double h = 0;
  double parameter = 0;
};
static_assert(sizeof(IntersectionResult) == 24);

// The kinds of geometry the break and trim tools tell apart.
inline constexpr std::int16_t kIntersectNone = 0;
inline constexpr std::int16_t kIntersectSegment = 1;
inline constexpr std::int16_t kIntersectEllipticArc = 2;
inline constexpr std::int16_t kIntersectQuadratic = 3;
inline constexpr std::int16_t kIntersectStraightEdged = 4;
inline constexpr std::int16_t kIntersectClosedEllipse = 5;

// The geometry of a picked curve in a pick record, as the arc and quadratic
// intersections read it: an elliptic arc is the centre (geometry 0, 1), the
// axis vectors A (2, 3) and B (4, 5), the start angle (6) and the end angle
// (7) in degrees; a quadratic curve is its three control points (0..5).
inline constexpr int kArcCentre = 0;
inline constexpr int kArcAxisA = 2;
inline constexpr int kArcAxisB = 4;
inline constexpr int kArcStartAngle = 6;
inline constexpr int kArcEndAngle = 7;

// Stand-in until the layer handler's text writer exists: the lines of the
// element text export, each a label, a tab before every value and a
// carriage return, indented by one tab per nesting level.
class ElementTextWriter {
 public:
  void WriteLine(std::string_view label, const std::vector<std::string>& values);
  void EnterLevel() { ++nesting_; }
  void LeaveLevel() {
    if (nesting_ > 0) --nesting_;
  }
  std::int16_t Nesting() const { return nesting_; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::int16_t nesting_ = 0;
};

// Item n of string list 142 (the labels of the element lines).
std::string ElementLineLabel(std::int16_t item);
// The base point lines of vertices first..last: one line per vertex with
// label item 10, the vertex number and its two coordinates, then the
// closing line of item 28. Stand-in until the layout's coordinate
// formatters exist: coordinates are written as plain decimals.
void WriteBasePointLines(ElementTextWriter& writer, tb::Handle element, std::int16_t first,
                         std::int16_t last);

// Receives the division points of an outline: a point with the flag false
// starts a new run, with the flag true it ends a side of the run.
// Stand-in for the snap tool's segment division operation.
using DivisionPointProc = void (*)(const ToolPoint& point, bool continues, void* userData);

class TShapeOperations {
 public:
  virtual ~TShapeOperations() = default;
  // The three outputs start at 0; the length (perimeter) and area are filled
  // when asked for.
  virtual void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                              double& area, double& third) = 0;
  virtual bool GetCentre(tb::Handle element, tb::Point screen, ToolPoint& out) = 0;
  virtual bool NearestVertex(tb::Handle, const ToolPoint&, double&, ToolPoint&) { return false; }
  virtual void AddDivisionPoints(tb::Handle, DivisionPointProc, void*) {}
  // attribute: 3 line weights, 4 line types, 5 line heads, 7 fill patterns.
  // Entries equal to `from` become `to`; true when the element changed.
  virtual bool RemapAttributeIndex(tb::Handle element, std::int16_t attribute, std::int16_t from,
                                   std::int16_t to);
  virtual std::int16_t LastPointIndex(tb::Handle element) = 0;
  virtual std::int16_t IntersectionClass(tb::Handle element) = 0;
  // count: the capacity of `results` on entry, the number found on return.
  virtual void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                    IntersectionResult* results, std::int16_t& count) = 0;
  virtual void IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                IntersectionResult* results, std::int16_t& count) = 0;
  virtual void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                      IntersectionResult* results, std::int16_t& count) = 0;
  virtual void WriteTextGeometry(ElementTextWriter& writer, tb::Handle element, std::int16_t first,
                                 std::int16_t last);
};

// The shape operations of the element's tool, or null for kinds without.
TShapeOperations* ShapeOperationsOf(tb::Handle element);

// ---- Shared geometry of the 2D kinds ------------------------------------------

// Stand-in until the editing tools' polygon test exists: whether the
// closed polygon of vertices first..last holds the point (even-odd rule).
bool PointInElementPolygon(tb::Handle element, std::int16_t first, std::int16_t last,
                           const double point[2]);
// The angle of a point on the ellipse (centre, A, B) in degrees [0, 360)
// and whether it lies within start..end (end >= start) within the
// tolerance in degrees.
bool ArcAngleOfPoint(const PickRecord& geometry, double v, double h, double tolerance,
                     double& angle);
// Intersections of one segment p-q with the picked curve of the record,
// appended to the results while count < capacity. Parameter ranges are
// checked with tolerance t.
void AppendSegmentArcResults(const ToolPoint& p, const ToolPoint& q, const PickRecord& geometry,
                             double t, IntersectionResult* results, std::int16_t& count,
                             std::int16_t capacity);
void AppendSegmentQuadraticResults(const ToolPoint& p, const ToolPoint& q,
                                   const PickRecord& geometry, double t,
                                   IntersectionResult* results, std::int16_t& count,
                                   std::int16_t capacity);

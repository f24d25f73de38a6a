/*
 * Both generators reduce the box to a centre and half sizes, then place each vertex from the sine
 * and cosine of its parameter.
 */
#include "tools2d/ellipse_points.h"

#include <cmath>
#include <numbers>

namespace {

struct EllipseFrame {
  double cx, cy, rx, ry;
};

EllipseFrame FrameOfBox(const double box[4]) {
  return {(box[0] + box[2]) * 0.5, (box[1] + box[3]) * 0.5, (box[2] - box[0]) * 0.5,
          (box[3] - box[1]) * 0.5};
}

void PlaceVertex(const EllipseFrame& f, double t, Point2DRecord& vertex) {
  vertex.first = f.cx + f.rx * std::sin(t);
  vertex.second = f.cy + f.ry * std::cos(t);
}

}  // namespace

void EllipsePoints(const double box[4], double step, std::int16_t count, Point2DRecord* vertices) {
  const EllipseFrame f = FrameOfBox(box);
  for (std::int16_t i = 0; i < count; ++i) PlaceVertex(f, i * step, vertices[i]);
}

void EllipseArcPoints(const double box[4], std::int16_t count, Point2DRecord* vertices,
                      double startDegrees, double endDegrees, bool close) {
  if (count < 1) return;
  constexpr double kRadians = std::numbers::pi / 180.0;
  const EllipseFrame f = FrameOfBox(box);
  // The angle a becomes t = a − 90°, where sin t = −cos a and cos t = sin a; angle 0 therefore
  // starts at (cx − rx, cy).
  const double start = (startDegrees - 90.0) * kRadians;
  // The last vertex falls on endDegrees: 0 to 90 with 4 vertices gives steps of 30°.
  const double step = count > 1 ? (endDegrees - startDegrees) * kRadians / (count - 1) : 0.0;
  for (std::int16_t i = 0; i < count; ++i) PlaceVertex(f, start + i * step, vertices[i]);
  if (!close) return;
  // The closing pair needs room for count + 2 vertices.
  vertices[count].first = f.cx;
  vertices[count].second = f.cy;
  vertices[count + 1].first = vertices[0].first;
  vertices[count + 1].second = vertices[0].second;
}

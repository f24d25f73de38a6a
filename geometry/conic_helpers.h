// Two ellipses' crossings and the small toolkit behind them: 2D affine
// transforms, ellipse records and conic coefficients.
#pragma once

#include "core/angle_helpers.h"

#include "geometry/real_point.h"

// (x, y) maps to (m0 x + m2 y + m4, m1 x + m3 y + m5).
struct AffineTransform2D {
  double m[6] = {1, 0, 0, 1, 0, 0};
};

// The unit circle scaled by a along x and b along y, turned by angle (radians)
// and moved to the centre.
struct EllipseRecord {
  double centreX = 0;
  double centreY = 0;
  double a = 1;
  double b = 1;
  double angle = 0;
};

// A x² + 2B xy + C y² + 2D x + 2E y + F = 0.
struct ConicCoefficients {
  double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
};

using Matrix3 = double[3][3];

void AffineTranslate(AffineTransform2D& t, double dx, double dy);
void AffineRotate(AffineTransform2D& t, double angle);
void AffineScale(AffineTransform2D& t, double sx, double sy);
void AffineApplyToPoint(RealPoint& point, const AffineTransform2D& t);
void EllipseToUnitCircleTransform(const EllipseRecord& e, AffineTransform2D& t);
void UnitCircleToEllipseTransform(const EllipseRecord& e, AffineTransform2D& t);
void EllipseToConic(const EllipseRecord& e, ConicCoefficients& conic);
// The conic's image under t: the matrix becomes M⁻ᵀ Q M⁻¹.
void TransformConic(ConicCoefficients& conic, const AffineTransform2D& t);
void MultiplyMatrices3x3(const Matrix3 a, const Matrix3 b, Matrix3 out);

// 0 or 2 points; a tangent or missing line gives 0.
int IntersectLineWithCircle(RealPoint out[2], const RealPoint& centre, double radius,
                            const RealPoint& p1, const RealPoint& p2);
// The crossings of two ellipse records through the degenerate members of
// their pencil; up to 12 points (the same crossing may come more than once).
inline constexpr int kConicCandidateRoom = 12;
int IntersectConics(RealPoint out[kConicCandidateRoom], const EllipseRecord& e1,
                    const EllipseRecord& e2);

// True when an intersection was chosen; the points go to the shared list
// (each crossing once, at most four), the reference point becomes the
// nearest. Entries carry parameter 0.
bool IntersectEllipses(RealPoint c1, RealPoint a1, RealPoint b1, RealPoint c2, RealPoint a2,
                       RealPoint b2, RealPoint& reference);

// |((x − cx)/b)² + ((y − cy)/a)² − 1| < 1e-8.
bool IsPointOnEllipse(const RealPoint& centre, double a, double b, const RealPoint& point);
// point := ((point − origin)·axis2, (point − origin)·axis1); no origin: 0.
void ProjectOntoAxes(const RealPoint* origin, const RealPoint& axis1, const RealPoint& axis2,
                     RealPoint& point);
bool IsAxisAligned(const RealPoint& vector);
void SwapEllipsePairAxes(RealPoint* points[7]);

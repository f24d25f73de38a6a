#include "core/geometry_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "core/view_transform.h"

namespace {

bool ValidKind(std::int16_t kind) { return kind >= 1 && kind <= 6; }

// The plane table without any view transform.
Coord3 PlaneTo3DRaw(double u, double v, double d, std::int16_t kind) {
  switch (kind) {
    case 1:
    case 2:
      return Coord3{{u, v, d}};
    case 3:
    case 4:
      return Coord3{{d, v, u}};
    case 5:
    case 6:
      return Coord3{{v, d, u}};
    default:
      return Coord3{};
  }
}

Coord3 Point3DToPlaneRaw(const Coord3& p, std::int16_t kind) {
  switch (kind) {
    case 1:
    case 2:
      return Coord3{{p[0], p[1], p[2]}};
    case 3:
    case 4:
      return Coord3{{p[2], p[1], p[0]}};
    case 5:
    case 6:
      return Coord3{{p[2], p[0], p[1]}};
    default:
      return Coord3{};
  }
}

}  // namespace

Coord3& PlanePointTo3D(double u, double v, Coord3& out, std::int16_t planeKind, double depth) {
  out = PlaneTo3DRaw(u, v, depth, planeKind);
  if (CurrentViewTransform.nonIdentity) TransformPointByView(CurrentViewTransform, out);
  return out;
}

Coord3& Point3DToPlane(const Coord3& p, Coord3& out, std::int16_t planeKind) {
  if (!ValidKind(planeKind)) {
    out = Coord3{};
    return out;
  }
  Coord3 q = p;
  if (CurrentViewTransform.nonIdentity) TransformPointByViewInverse(CurrentViewTransform, q);
  out = Point3DToPlaneRaw(q, planeKind);
  return out;
}

void TransformPointInPlane(Coord3& p, std::int16_t planeKind, double cu, double cv, double m10,
                           double m11, double m00, double m01) {
  Coord3 uvd;
  Point3DToPlane(p, uvd, planeKind);
  const double du = uvd[0] - cu;
  const double dv = uvd[1] - cv;
  const double u = m00 * du + m01 * dv + cu;
  const double v = m10 * du + m11 * dv + cv;
  PlanePointTo3D(u, v, p, planeKind, uvd[2]);
}

void AddPlaneVectorTo3D(Coord3& p, std::int16_t planeKind, const Coord3& vector) {
  // The view's origin is set aside for this one conversion so that only its
  // rotation applies to the displacement.
  double savedOrigin[3];
  std::memcpy(savedOrigin, CurrentViewTransform.origin, sizeof savedOrigin);
  const double zero[3] = {0, 0, 0};
  std::memcpy(CurrentViewTransform.origin, zero, sizeof zero);
  Coord3 d;
  PlanePointTo3D(vector[0], vector[1], d, planeKind, vector[2]);
  std::memcpy(CurrentViewTransform.origin, savedOrigin, sizeof savedOrigin);
  for (int i = 0; i < 3; ++i) p[i] += d[i];
}

// ---- 3x3 inversion ----------------------------------------------------------

namespace {

struct Mat {
  double a[3][3];
};

void SwapRows(Mat& a, Mat& b, int r, int s) {
  for (int k = 0; k < 3; ++k) {
    std::swap(a.a[r][k], a.a[s][k]);
    std::swap(b.a[r][k], b.a[s][k]);
  }
}

void DivideRow(Mat& a, Mat& b, int r, double f) {
  for (int k = 0; k < 3; ++k) {
    a.a[r][k] /= f;
    b.a[r][k] /= f;
  }
}

double Determinant(const Mat& m) {
  const auto& a = m.a;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Elimination with the exchange-until-settled pivot search and the row
// scaling "row q := row q / f − row p". It keeps the exact results the view
// transform's rotations have always produced. Answers nothing when the
// exchanges do not settle or a pivot vanishes on the way, so that the caller
// can take the column-pivoting road.
std::optional<Mat> InvertBySettledPivots(Mat a) {
  Mat id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Three exchange pairs can reach each of the six row orders; a search that
  // has not settled after that many passes is going round in a circle.
  bool settled = false;
  for (int pass = 0; pass < 8 && !settled; ++pass) {
    bool exchanged = false;
    if (std::fabs(a.a[0][0]) < 0.5) SwapRows(a, id, 0, 1), exchanged = true;
    if (std::fabs(a.a[1][1]) < 0.5) SwapRows(a, id, 1, 2), exchanged = true;
    if (std::fabs(a.a[2][2]) < 0.5) SwapRows(a, id, 2, 0), exchanged = true;
    settled = !exchanged;
  }
  if (!settled) return std::nullopt;

  for (int p = 0; p < 2; ++p) {
    if (a.a[p][p] == 0) return std::nullopt;
    if (a.a[p][p] != 1) DivideRow(a, id, p, a.a[p][p]);
    for (int q = p + 1; q < 3; ++q) {
      const double f = a.a[q][p];
      if (f == 0) continue;
      for (int k = 0; k < 3; ++k) {
        a.a[q][k] = a.a[q][k] / f - a.a[p][k];
        id.a[q][k] = id.a[q][k] / f - id.a[p][k];
      }
    }
  }
  for (int p = 2; p >= 0; --p) {
    if (a.a[p][p] == 0) return std::nullopt;
    if (a.a[p][p] != 1) DivideRow(a, id, p, a.a[p][p]);
    for (int q = p - 1; q >= 0; --q) {
      const double f = a.a[q][p];
      if (f == 0) continue;
      for (int k = 0; k < 3; ++k) {
        a.a[q][k] = a.a[q][k] / f - a.a[p][k];
        id.a[q][k] = id.a[q][k] / f - id.a[p][k];
      }
    }
  }
  for (auto& row : id.a)
    for (double x : row)
      if (!std::isfinite(x)) return std::nullopt;
  return id;
}

// Gauss-Jordan with the largest pivot of each column.
Mat InvertByColumnPivots(Mat a) {
  Mat id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int c = 0; c < 3; ++c) {
    int best = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(a.a[r][c]) > std::fabs(a.a[best][c])) best = r;
    if (best != c) SwapRows(a, id, c, best);
    DivideRow(a, id, c, a.a[c][c]);
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = a.a[r][c];
      if (f == 0) continue;
      for (int k = 0; k < 3; ++k) {
        a.a[r][k] -= f * a.a[c][k];
        id.a[r][k] -= f * id.a[c][k];
      }
    }
  }
  return id;
}

}  // namespace

bool Invert3x3Matrix(Matrix3x3 m) {
  Mat a;
  std::memcpy(a.a, m, sizeof a.a);

  // A matrix is taken as singular when its determinant is negligible beside
  // the largest volume its rows could span (the product of their lengths).
  double rowLengths = 1;
  for (auto& row : a.a) {
    for (double x : row)
      if (!std::isfinite(x)) return false;
    rowLengths *= std::hypot(row[0], row[1], row[2]);
  }
  const double det = Determinant(a);
  if (rowLengths == 0 || !(std::fabs(det) > 1e-12 * rowLengths)) return false;

  std::optional<Mat> inv = InvertBySettledPivots(a);
  Mat result = inv ? *inv : InvertByColumnPivots(a);
  std::memcpy(m, result.a, sizeof result.a);
  return true;
}

// ---- Plane axes and planarity -------------------------------------------------

void PlaneAxesFromAngles(double a, double b, Coord3& normal, Coord3& firstAxis,
                         Coord3& secondAxis) {
  const double sa = std::sin(a), ca = std::cos(a);
  const double sb = std::sin(b), cb = std::cos(b);
  normal = Coord3{{-sa * sb, -ca * sb, -cb}};
  firstAxis = Coord3{{ca, -sa, 0}};
  secondAxis = Coord3{{-sa * cb, -ca * cb, sb}};
}

#include "core/view_transform.h"

#include <cstring>

ViewTransformRecord CurrentViewTransform;

namespace {

// V = (p1 − o1, p0 − o0, p2 − o2); p1' = o1 + row0·V, p0' = o0 + row1·V,
// p2' = o2 + row2·V. The fields are copied out because the record is packed.
void Apply(const double (&m)[9], const double (&o)[3], Coord3& p) {
  const double v0 = p[1] - o[1];
  const double v1 = p[0] - o[0];
  const double v2 = p[2] - o[2];
  const double n1 = o[1] + m[0] * v0 + m[1] * v1 + m[2] * v2;
  const double n0 = o[0] + m[3] * v0 + m[4] * v1 + m[5] * v2;
  const double n2 = o[2] + m[6] * v0 + m[7] * v1 + m[8] * v2;
  p[0] = n0;
  p[1] = n1;
  p[2] = n2;
}

void Load(const ViewTransformRecord& r, bool inverse, double (&m)[9], double (&o)[3]) {
  std::memcpy(m, inverse ? r.inverse : r.matrix, sizeof m);
  std::memcpy(o, r.origin, sizeof o);
}

}  // namespace

void TransformPointByView(const ViewTransformRecord& record, Coord3& p) {
  double m[9], o[3];
  Load(record, false, m, o);
  Apply(m, o, p);
}

void TransformPointByViewInverse(const ViewTransformRecord& record, Coord3& p) {
  double m[9], o[3];
  Load(record, true, m, o);
  Apply(m, o, p);
}

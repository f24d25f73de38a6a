#include "render3d/display/camera_clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/failures/failures.h"
#include "render3d/show3d.h"

namespace {

constexpr std::size_t kTableEntries = 31999;

struct SharedTables {
  std::vector<ScreenVertex> table[3];
  bool inUse = false;
};

SharedTables& Tables() {
  static SharedTables tables;
  return tables;
}

}  // namespace

VertexTablesUse::VertexTablesUse() {
  SharedTables& t = Tables();
  if (t.inUse) tb::Failure(kVertexTablesInUse);
  t.inUse = true;
  for (auto& table : t.table) {
    table.clear();
    table.reserve(kTableEntries);
  }
}

VertexTablesUse::~VertexTablesUse() { Tables().inUse = false; }

std::vector<ScreenVertex>& VertexTablesUse::Table(int n) {
  return Tables().table[std::clamp(n, 1, 3) - 1];
}

void TransformToCamera(const MeshVertex* vertices, std::int32_t count,
                       std::vector<ScreenVertex>& out, double& zmin, double& zmax,
                       const TShow3D& d) {
  out.resize(std::size_t(std::max<std::int32_t>(count, 0)));
  zmin = 1e300;
  zmax = -1e300;
  for (std::int32_t i = 0; i < count; ++i) {
    const double c[3] = {vertices[i].x - d.eyePoint[0], vertices[i].y - d.eyePoint[1],
                         vertices[i].z - d.eyePoint[2]};
    ScreenVertex v;
    v.row = d.viewAxisU[0] * c[0] + d.viewAxisU[1] * c[1] + d.viewAxisU[2] * c[2];
    v.column = d.viewAxisV[0] * c[0] + d.viewAxisV[1] * c[1] + d.viewAxisV[2] * c[2];
    v.depth = d.viewDirection[0] * c[0] + d.viewDirection[1] * c[1] + d.viewDirection[2] * c[2];
    zmin = std::min(zmin, v.depth);
    zmax = std::max(zmax, v.depth);
    out[std::size_t(i)] = v;
  }
}

ScreenVertex ProjectToScreen(const ScreenVertex& c, bool perspective, double focal, double scale) {
  if (!perspective) return {c.row * scale, c.column * scale, c.depth * scale};
  // A point in the eye plane cannot be projected; it is moved just in front.
  const double z = std::abs(c.depth) < 1e-12 ? 1e-12 : c.depth;
  const double k = focal / z;
  return {c.row * k, c.column * k, k * (z - 1)};
}

double PlaneScreenDepth(double d, const TShow3D& display, double lens, double scale) {
  if (display.perspective) return ProjectToScreen({0, 0, d}, true, lens, scale).depth;
  return ProjectToScreen({0, 0, d}, false, lens, scale).depth;
}

namespace {

// One pass of the rectangle clip against one side.
template <typename Inside, typename Cross>
bool ClipPass(std::vector<ScreenVertex>& in, std::vector<ScreenVertex>& out, Inside inside,
              Cross cross) {
  out.clear();
  const std::size_t m = in.size();
  if (m < 2) return false;
  std::size_t prev = m - 2;
  const bool firstOutside = !inside(in[m - 2]);
  const bool zeroInside = inside(in[0]);
  for (std::size_t k = 0; k < m; ++k) {
    const bool ik = inside(in[k]), ip = inside(in[prev]);
    if (ik != ip && !(k == 0 && firstOutside && zeroInside)) out.push_back(cross(in[prev], in[k]));
    if (ik) out.push_back(in[k]);
    prev = k;
  }
  if (out.size() < 3) {
    out.clear();
    return false;
  }
  if (firstOutside && !zeroInside) out.push_back(out.front());
  return true;
}

ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t) {
  return {a.row + (b.row - a.row) * t, a.column + (b.column - a.column) * t,
          a.depth + (b.depth - a.depth) * t};
}

}  // namespace

void ClipPolygonToRect(std::vector<ScreenVertex>& polygon, const ClipRect& r) {
  std::vector<ScreenVertex> other;
  auto colCross = [](double bound) {
    return [bound](const ScreenVertex& p, const ScreenVertex& k) {
      ScreenVertex v = Lerp(k, p, (bound - k.column) / (p.column - k.column));
      v.column = bound;
      return v;
    };
  };
  auto rowCross = [](double bound) {
    return [bound](const ScreenVertex& p, const ScreenVertex& k) {
      ScreenVertex v = Lerp(k, p, (bound - k.row) / (p.row - k.row));
      v.row = bound;
      return v;
    };
  };
  if (!ClipPass(
          polygon, other, [&](const ScreenVertex& v) { return v.column > r.left; },
          colCross(r.left)) ||
      !ClipPass(
          other, polygon, [&](const ScreenVertex& v) { return v.column < r.right; },
          colCross(r.right)) ||
      !ClipPass(
          polygon, other, [&](const ScreenVertex& v) { return v.row > r.top; }, rowCross(r.top)) ||
      !ClipPass(
          other, polygon, [&](const ScreenVertex& v) { return v.row < r.bottom; },
          rowCross(r.bottom))) {
    polygon.clear();
  }
}

void ClipPolygonToDepth(const std::vector<ScreenVertex>& src, std::vector<ScreenVertex>& out,
                        double plane, bool keepFar) {
  out.clear();
  enum Class { kOn, kIn, kOut };
  auto classOf = [&](const ScreenVertex& v) {
    if (std::abs(v.depth - plane) < 1e-9) return kOn;
    return (keepFar ? plane < v.depth : plane >= v.depth) ? kIn : kOut;
  };
  for (std::size_t k = 0; k + 1 < src.size(); ++k) {
    const Class a = classOf(src[k]), b = classOf(src[k + 1]);
    if (a != kOut) {
      ScreenVertex v = src[k];
      if (a == kOn) v.depth = plane;
      out.push_back(v);
    }
    if ((a == kIn && b == kOut) || (a == kOut && b == kIn)) {
      const ScreenVertex& p = src[k];
      const ScreenVertex& q = src[k + 1];
      const double t = (q.depth - plane) / (p.depth - q.depth);
      out.push_back({q.row - t * (p.row - q.row), q.column - (p.column - q.column) * t, plane});
    }
  }
  if (out.empty()) return;
  if (!(out.front() == out.back())) out.push_back(out.front());
  if (keepFar && SectionOutlineOpen())
    for (std::size_t k = 0; k + 1 < out.size(); ++k)
      if (out[k].depth == plane && out[k + 1].depth == plane && !(out[k] == out[k + 1]))
        AddSectionSegment(out[k], out[k + 1]);
}

namespace {

struct SectionState {
  bool open = false;
  std::vector<std::pair<ScreenVertex, ScreenVertex>> segments;
};

SectionState& Section() {
  static SectionState s;
  return s;
}

bool Near(const ScreenVertex& a, const ScreenVertex& b) {
  const double tol = 1e-9 * (1 + std::abs(a.row) + std::abs(a.column));
  return std::abs(a.row - b.row) <= tol && std::abs(a.column - b.column) <= tol;
}

}  // namespace

void BeginSectionOutline() {
  Section().open = true;
  Section().segments.clear();
}

bool SectionOutlineOpen() { return Section().open; }

void AddSectionSegment(const ScreenVertex& a, const ScreenVertex& b) {
  if (Section().open) Section().segments.emplace_back(a, b);
}

std::size_t SectionSegmentCount() { return Section().segments.size(); }

std::vector<std::vector<ScreenVertex>> EndSectionOutline() {
  SectionState& s = Section();
  s.open = false;
  std::vector<std::vector<ScreenVertex>> loops;
  std::vector<bool> used(s.segments.size(), false);
  for (std::size_t i = 0; i < s.segments.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    std::vector<ScreenVertex> loop{s.segments[i].first, s.segments[i].second};
    for (bool grown = true; grown && !Near(loop.back(), loop.front());) {
      grown = false;
      for (std::size_t j = 0; j < s.segments.size(); ++j) {
        if (used[j]) continue;
        const auto& [a, b] = s.segments[j];
        if (Near(a, loop.back()))
          loop.push_back(b);
        else if (Near(b, loop.back()))
          loop.push_back(a);
        else
          continue;
        used[j] = grown = true;
        break;
      }
    }
    if (Near(loop.back(), loop.front()))
      loop.back() = loop.front();
    else
      loop.push_back(loop.front());
    if (loop.size() >= 4) loops.push_back(std::move(loop));
  }
  s.segments.clear();
  return loops;
}

bool PolygonPlaneEquation(const std::vector<ScreenVertex>& poly, double& a, double& b, double& c) {
  return PolygonPlaneEquationOf([&poly](std::size_t i) -> const ScreenVertex& { return poly[i]; },
                                poly.size(), a, b, c);
}

int PolygonFacing(const std::vector<ScreenVertex>& poly) {
  return PolygonFacingOf([&poly](std::size_t i) -> const ScreenVertex& { return poly[i]; },
                         poly.size());
}

void SortPointsAlongLine(std::vector<ScreenVertex>& pts) {
  if (pts.size() < 2) return;
  const bool byColumn = std::abs(pts[0].column - pts[1].column) > std::abs(pts[0].row - pts[1].row);
  std::stable_sort(pts.begin(), pts.end(),
                   [byColumn](const ScreenVertex& a, const ScreenVertex& b) {
                     return byColumn ? a.column < b.column : a.row < b.row;
                   });
}

double ViewKindDepthSign(std::int16_t kind) {
  switch (kind) {
    case 2:
    case 3:
    case 5:
      return 1;
    case 1:
    case 4:
    case 6:
      return -1;
    default:
      return 0;
  }
}

std::int16_t ScreenToPixel(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

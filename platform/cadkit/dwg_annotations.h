// The annotation entities of DWG files of releases R13 to 2000: the seven
// DIMENSION kinds, LEADER, MLINE and HATCH. Each is described once as a walk
// over its fields that the reader and the writer both take (see
// dwg_fields.h); the handle references that close each one are read and
// written by the object code around it. The walks work on a "wire" form:
// the toolkit's entity data with the fields the file keeps and the toolkit
// does not (kept at their usual values when writing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cadkit/dwg_fields.h"
#include "platform/cadkit/entities.h"

namespace cad {

// Fixed types of the dimension kinds.
enum : std::int16_t {
  kDwgDimOrdinate = 20,
  kDwgDimLinear = 21,
  kDwgDimAligned = 22,
  kDwgDimAngular3 = 23,
  kDwgDimAngular2 = 24,
  kDwgDimRadius = 25,
  kDwgDimDiameter = 26,
};

// --- DIMENSION -------------------------------------------------------------

struct DwgDimension {
  DimensionData d;
  Point3 extrusion{0, 0, 1};
  Point2 textMid, insertion, p16;
  double elevation = 0;
  // Bit 1 clear: the text was placed by the user; bit 2: the block is the
  // dimension's own. The ordinate's bit 1 marks an X ordinate.
  std::uint8_t flags1 = 1, flags2 = 0;
  double horizontal = 0, insRotation = 0;
  Point3 insScale{1, 1, 1};
  std::int16_t lineSpacingStyle = 1;
  double lineSpacing = 1, measurement = 0;
};

// The fixed type of a dimension kind (0 to 6 in the low bits of `dimType`);
// a kind out of that range is written as a rotated one.
std::int16_t DwgDimensionTypeOf(std::int16_t dimType);
DwgDimension DwgDimensionOut(const DimensionData& d, const Point3& extrusion);
// The toolkit's data of a dimension read as fixed type `type`.
DimensionData DwgDimensionIn(const DwgDimension& m, std::int16_t type);

template <class IO>
void DwgDimensionFields(IO& io, std::int16_t type, DwgDimension& m, DwgRelease release) {
  DimensionData& d = m.d;
  io.P3(m.extrusion);
  io.RD2(m.textMid);
  io.BD(m.elevation);
  io.RC(m.flags1);
  io.TV(d.text);
  io.BD(d.textRotation);
  io.BD(m.horizontal);
  io.P3(m.insScale);
  io.BD(m.insRotation);
  if (release == DwgRelease::k2000) {
    io.BS(d.attachment);
    io.BS(m.lineSpacingStyle);
    io.BD(m.lineSpacing);
    io.BD(m.measurement);
  }
  io.RD2(m.insertion);
  switch (type) {
    case kDwgDimOrdinate:
      io.P3(d.definition);
      io.P3(d.p13);
      io.P3(d.p14);
      io.RC(m.flags2);
      break;
    case kDwgDimLinear:
    case kDwgDimAligned:
      io.P3(d.p13);
      io.P3(d.p14);
      io.P3(d.definition);
      io.BD(d.oblique);
      if (type == kDwgDimLinear) io.BD(d.rotation);
      break;
    case kDwgDimAngular3:
      io.P3(d.definition);
      io.P3(d.p13);
      io.P3(d.p14);
      io.P3(d.p15);
      break;
    case kDwgDimAngular2:
      io.RD2(m.p16);
      io.P3(d.p13);
      io.P3(d.p14);
      io.P3(d.p15);
      io.P3(d.definition);
      break;
    case kDwgDimRadius:
      io.P3(d.definition);
      io.P3(d.p15);
      io.BD(d.leaderLength);
      break;
    case kDwgDimDiameter:
      io.P3(d.p15);
      io.P3(d.definition);
      io.BD(d.leaderLength);
      break;
    default:
      io.Fail("unknown dimension type " + std::to_string(type));
  }
}

// --- LEADER ----------------------------------------------------------------

struct DwgLeader {
  LeaderData d;
  Point3 extrusion{0, 0, 1}, origin, xDirection{1, 0, 0}, offset, endProjection;
  bool unknown = false, hookDirection = false, arrow = true, hook = false, spare = false;
  double gap = 0.09, arrowSize = 0.18;
  std::int16_t arrowType = 0, spareShort = 0;
  bool spare2 = false, spare3 = false;
};

DwgLeader DwgLeaderOut(const LeaderData& d, const Point3& extrusion);
LeaderData DwgLeaderIn(const DwgLeader& m);

template <class IO>
void DwgLeaderFields(IO& io, DwgLeader& m, DwgRelease release) {
  LeaderData& d = m.d;
  io.B(m.unknown);
  io.BS(d.pathType);
  io.BS(d.creation);
  std::size_t n = d.vertices.size();
  io.Count(n, 32, 6, "leader vertices");
  if constexpr (IO::kReading) d.vertices.resize(n);
  for (Point3& p : d.vertices) io.P3(p);
  io.P3(m.origin);
  io.P3(m.extrusion);
  io.P3(m.xDirection);
  io.P3(m.offset);
  if (release != DwgRelease::kR13) io.P3(m.endProjection);
  if (release != DwgRelease::k2000) io.BD(m.gap);
  io.BD(d.textHeight);
  io.BD(d.textWidth);
  io.B(m.hookDirection);
  io.B(m.arrow);
  io.BS(m.arrowType);
  if (release != DwgRelease::k2000) {
    io.BD(m.arrowSize);
    io.B(m.spare2);
    io.B(m.spare3);
    io.BS(m.spareShort);
    io.BS(d.colour);
  }
  io.B(m.hook);
  io.B(m.spare);
}

// --- MLINE -----------------------------------------------------------------

struct DwgMLine {
  MLineData d;
  Point3 extrusion{0, 0, 1};
  std::uint8_t justification = 0;
};

// Every vertex gets as many element and fill lists as the style has lines.
DwgMLine DwgMLineOut(const MLineData& d, const Point3& extrusion);
MLineData DwgMLineIn(const DwgMLine& m);

template <class IO>
void DwgMLineFields(IO& io, DwgMLine& m) {
  MLineData& d = m.d;
  io.BD(d.scale);
  io.RC(m.justification);
  io.P3(d.start);
  io.P3(m.extrusion);
  io.BS(d.flags);
  std::size_t lines = static_cast<std::size_t>(d.styleElements);
  io.Count(lines, 8, 0, "multiline elements");
  d.styleElements = static_cast<std::int16_t>(lines);
  std::size_t n = d.vertices.size();
  // A vertex takes at least 9 reals of 2 bits and 2 counts per line.
  io.Count(n, 16, 18 + 4 * lines, "multiline vertices");
  if constexpr (IO::kReading) d.vertices.resize(n);
  for (MLineVertex& v : d.vertices) {
    io.P3(v.location);
    io.P3(v.direction);
    io.P3(v.miter);
    if constexpr (IO::kReading) {
      v.elementParams.resize(lines);
      v.fillParams.resize(lines);
    }
    for (std::size_t k = 0; k < lines; ++k) {
      for (auto* list : {&v.elementParams[k], &v.fillParams[k]}) {
        std::size_t np = list->size();
        io.Count(np, 16, 2, "multiline parameters");
        if constexpr (IO::kReading) list->resize(np);
        for (double& x : *list) io.BD(x);
      }
    }
  }
}

// --- HATCH -----------------------------------------------------------------

// A hatch boundary and pattern unpacked from the toolkit's chunk lists (their
// layout in cad_types.h).
struct DwgHatchEdge {
  std::uint8_t type = 1;  // 1 line, 2 circular arc, 3 elliptic arc, 4 spline
  Point2 a, b;            // line ends; arc centre and (ellipse) major axis end
  double radius = 0;      // circle radius, ellipse minor/major ratio
  double start = 0, end = 0;
  bool ccw = true;
  std::int32_t degree = 3;
  bool rational = false, periodic = false;
  std::vector<double> knots;
  std::vector<Point2> controls;
  std::vector<double> weights;
};
struct DwgHatchPath {
  std::int32_t flags = 0;
  bool bulges = false, closed = true;  // polyline paths
  std::vector<Point2> points;
  std::vector<double> bulgeValues;
  std::vector<DwgHatchEdge> edges;  // edge paths
  std::vector<Handle> sources;
};
struct DwgHatchLine {
  double angle = 0;
  Point2 base, offset;
  std::vector<double> dashes;
};
struct DwgHatch {
  HatchData d;
  Point3 extrusion{0, 0, 1};
  double elevation = 0;
  bool solid = true, associative = false, doubleHatch = false;
  std::vector<DwgHatchPath> paths;
  std::vector<DwgHatchLine> lines;
  double pixelSize = 0;
};

// False when the chunk lists do not hold what their counts say.
bool DwgHatchOut(const HatchData& d, const Point3& extrusion, DwgHatch& out);
HatchData DwgHatchIn(const DwgHatch& m);

template <class IO>
void DwgHatchFields(IO& io, DwgHatch& m) {
  HatchData& d = m.d;
  io.BD(m.elevation);
  io.P3(m.extrusion);
  io.TV(d.patternName);
  io.B(m.solid);
  io.B(m.associative);
  std::size_t np = m.paths.size();
  io.Count(np, 32, 4, "hatch boundary paths");
  if constexpr (IO::kReading) m.paths.resize(np);
  bool derived = false;
  for (DwgHatchPath& p : m.paths) {
    io.BL(p.flags);
    derived = derived || (p.flags & kHatchPathDerived);
    if (!(p.flags & kHatchPathPolyline)) {
      std::size_t ne = p.edges.size();
      io.Count(ne, 32, 8, "hatch boundary edges");
      if constexpr (IO::kReading) p.edges.resize(ne);
      for (DwgHatchEdge& e : p.edges) {
        io.RC(e.type);
        switch (e.type) {
          case 1:
            io.RD2(e.a);
            io.RD2(e.b);
            break;
          case 2:
          case 3:
            io.RD2(e.a);
            if (e.type == 3) io.RD2(e.b);
            io.BD(e.radius);
            io.BD(e.start);
            io.BD(e.end);
            io.B(e.ccw);
            break;
          case 4: {
            io.BL(e.degree);
            io.B(e.rational);
            io.B(e.periodic);
            std::size_t nk = e.knots.size(), nc = e.controls.size();
            io.Count(nk, 32, 2, "hatch spline knots");
            io.Count(nc, 32, 128, "hatch spline controls");
            if constexpr (IO::kReading) {
              e.knots.resize(nk);
              e.controls.resize(nc);
              if (e.rational) e.weights.resize(nc);
            }
            for (double& k : e.knots) io.BD(k);
            for (std::size_t i = 0; i < nc; ++i) {
              io.RD2(e.controls[i]);
              if (e.rational) io.BD(e.weights[i]);
            }
            break;
          }
          default:
            io.Fail("a hatch edge of unknown type " + std::to_string(e.type));
        }
      }
    } else {
      io.B(p.bulges);
      io.B(p.closed);
      std::size_t nv = p.points.size();
      io.Count(nv, 32, 128, "hatch polyline vertices");
      if constexpr (IO::kReading) {
        p.points.resize(nv);
        if (p.bulges) p.bulgeValues.resize(nv);
      }
      for (std::size_t i = 0; i < nv; ++i) {
        io.RD2(p.points[i]);
        if (p.bulges) io.BD(p.bulgeValues[i]);
      }
    }
    std::size_t ns = p.sources.size();
    io.Count(ns, 32, 0, "hatch boundary objects");
    // The handles follow in the handle references; the count is bounded
    // by the whole object there.
    if constexpr (IO::kReading) {
      if (ns > (1u << 20)) io.Fail("more hatch boundary objects than the object holds");
      p.sources.resize(ns);
    }
  }
  io.BS(d.style);
  io.BS(d.patternType);
  if (!m.solid) {
    io.BD(d.patternAngle);
    io.BD(d.patternScale);
    io.B(m.doubleHatch);
    std::size_t nl = m.lines.size();
    io.Count(nl, 16, 10, "hatch pattern lines");
    if constexpr (IO::kReading) m.lines.resize(nl);
    for (DwgHatchLine& l : m.lines) {
      io.BD(l.angle);
      io.BD2(l.base);
      io.BD2(l.offset);
      std::size_t nd = l.dashes.size();
      io.Count(nd, 16, 2, "hatch pattern dashes");
      if constexpr (IO::kReading) l.dashes.resize(nd);
      for (double& x : l.dashes) io.BD(x);
    }
  }
  if (derived) io.BD(m.pixelSize);
  std::size_t nseed = d.seeds.size();
  io.Count(nseed, 32, 128, "hatch seed points");
  if constexpr (IO::kReading) d.seeds.resize(nseed);
  for (Point2& s : d.seeds) io.RD2(s);
}

}  // namespace cad

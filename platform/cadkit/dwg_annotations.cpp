/*
 * Converts dimensions, leaders, multilines and hatches between the toolkit's entity data and the
 * wire forms that the field walks in the header read and write. An Out function runs before a walk
 * writes, an In function after a walk has read. Both directions start from a copy of the whole
 * entity data, so a field needs code here only where the two forms hold it differently. Wire
 * fields with no toolkit counterpart keep their struct defaults on the way out and are dropped on
 * the way in. Only the hatch can fail, because its boundary and pattern must first be unpacked
 * from counted chunk lists.
 */
#include "platform/cadkit/dwg_annotations.h"

#include <algorithm>

namespace cad {

// The mask drops the flag bits, so 70 (64 + 6) is an ordinate. Kinds 0 and 7 both become linear,
// and a 7 therefore comes back from DwgDimensionIn as 0.
std::int16_t DwgDimensionTypeOf(std::int16_t dimType) {
  switch (dimType & 7) {
    case 1:
      return kDwgDimAligned;
    case 2:
      return kDwgDimAngular2;
    case 3:
      return kDwgDimDiameter;
    case 4:
      return kDwgDimRadius;
    case 5:
      return kDwgDimAngular3;
    case 6:
      return kDwgDimOrdinate;
    default:
      return kDwgDimLinear;
  }
}

DwgDimension DwgDimensionOut(const DimensionData& d, const Point3& extrusion) {
  DwgDimension m;
  m.d = d;
  m.extrusion = extrusion;
  m.textMid = {d.textMid.x, d.textMid.y};
  // The wire form has one elevation for the whole dimension, taken from the text point; the z of
  // the insertion and of p16 is not kept.
  m.elevation = d.textMid.z;
  if (d.hasInsertion) m.insertion = {d.insertion.x, d.insertion.y};
  m.p16 = {d.p16.x, d.p16.y};
  // The text bit is inverted: 128 (placed by the user) clears bit 1, while 32 sets bit 2. A
  // dimType of 160 (128 + 32) gives 2, and a plain 0 gives 1.
  m.flags1 = static_cast<std::uint8_t>(((d.dimType & 128) ? 0 : 1) | ((d.dimType & 32) ? 2 : 0));
  m.flags2 = (d.dimType & 64) ? 1 : 0;
  return m;
}

DimensionData DwgDimensionIn(const DwgDimension& m, std::int16_t type) {
  DimensionData d = m.d;
  d.textMid = {m.textMid.x, m.textMid.y, m.elevation};
  d.p16 = {m.p16.x, m.p16.y, 0};
  // The file always keeps the block's insertion point; one at the origin is
  // taken as none given.
  d.hasInsertion = m.insertion.x != 0 || m.insertion.y != 0;
  d.insertion = d.hasInsertion ? Point3{m.insertion.x, m.insertion.y, m.elevation} : Point3{};
  // Reverses DwgDimensionTypeOf, so the two switches must change together. The linear type falls
  // to the default and keeps kind 0.
  std::int16_t kind = 0;
  switch (type) {
    case kDwgDimAligned:
      kind = 1;
      break;
    case kDwgDimAngular2:
      kind = 2;
      break;
    case kDwgDimDiameter:
      kind = 3;
      break;
    case kDwgDimRadius:
      kind = 4;
      break;
    case kDwgDimAngular3:
      kind = 5;
      break;
    case kDwgDimOrdinate:
      kind = 6;
      break;
    default:
      break;
  }
  // Undoes the packing of DwgDimensionOut: flags1 of 2 adds 128 and 32, giving 160 again for a
  // linear dimension.
  if (!(m.flags1 & 1)) kind |= 128;
  if (m.flags1 & 2) kind |= 32;
  // The walk carries flags2 for ordinates only, so for other kinds it says nothing about the file.
  if (type == kDwgDimOrdinate && (m.flags2 & 1)) kind |= 64;
  d.dimType = kind;
  return d;
}

DwgLeader DwgLeaderOut(const LeaderData& d, const Point3& extrusion) {
  DwgLeader m;
  m.d = d;
  m.extrusion = extrusion;
  // front() and back() are undefined on an empty list; a leader without vertices keeps the default
  // points.
  if (!d.vertices.empty()) {
    m.origin = d.vertices.front();
    m.endProjection = d.vertices.back();
  }
  m.arrow = d.arrowHead != 0;
  m.hook = d.hookline != 0;
  return m;
}

LeaderData DwgLeaderIn(const DwgLeader& m) {
  LeaderData d = m.d;
  d.arrowHead = m.arrow ? 1 : 0;
  d.hookline = m.hook ? 1 : 0;
  return d;
}

DwgMLine DwgMLineOut(const MLineData& d, const Point3& extrusion) {
  DwgMLine m;
  m.d = d;
  m.extrusion = extrusion;
  m.justification = static_cast<std::uint8_t>(d.justification);
  // The walk casts this count to an unsigned size, where a negative one would turn huge. The clamp
  // makes -1 into 0 and 300 into 255.
  const std::size_t lines =
      static_cast<std::size_t>(std::clamp<std::int16_t>(d.styleElements, 0, 255));
  m.d.styleElements = static_cast<std::int16_t>(lines);
  // The walk indexes both lists of each vertex up to the line count. Short lists are padded with
  // empty entries, and entries past the count are cut.
  for (MLineVertex& v : m.d.vertices) {
    v.elementParams.resize(lines);
    v.fillParams.resize(lines);
  }
  return m;
}

MLineData DwgMLineIn(const DwgMLine& m) {
  MLineData d = m.d;
  d.justification = m.justification;
  return d;
}

bool DwgHatchOut(const HatchData& d, const Point3& extrusion, DwgHatch& m) {
  // Clears what an earlier use left in the output. After a false return it may hold part of the
  // hatch and must not be written.
  m = DwgHatch{};
  m.d = d;
  m.extrusion = extrusion;
  m.elevation = d.elevation.z;
  m.solid = d.solidFill != 0;
  m.associative = d.associative != 0;
  m.doubleHatch = d.doubleHatch != 0;
  // The boundary is one flat stream without markers, so the reads must match the order and widths
  // of the writes in DwgHatchIn.
  ChunkReader r(d.boundary);
  for (std::int32_t i = 0; i < d.pathCount && !r.Failed(); ++i) {
    DwgHatchPath p;
    r.Read4(p.flags);
    std::int32_t n = 0;
    if (p.flags & kHatchPathPolyline) {
      std::int16_t bulges = 0, closed = 0;
      r.Read2(bulges);
      r.Read2(closed);
      r.Read4(n);
      p.bulges = bulges != 0;
      p.closed = closed != 0;
      // A point takes 16 bytes, so 40 bytes left allow at most 2 points. Checking first keeps a
      // bad count from driving a huge loop; missing bulges show up in the Failed test after the
      // paths.
      if (n < 0 || static_cast<std::size_t>(n) > r.Remaining() / 16) return false;
      for (std::int32_t k = 0; k < n; ++k) {
        Point2 pt;
        r.Read16(pt);
        p.points.push_back(pt);
        double b = 0;
        if (p.bulges) {
          r.Read8(b);
          p.bulgeValues.push_back(b);
        }
      }
    } else {
      r.Read4(n);
      if (n < 0 || static_cast<std::size_t>(n) > r.Remaining() / 2) return false;
      for (std::int32_t k = 0; k < n && !r.Failed(); ++k) {
        DwgHatchEdge e;
        std::int16_t type = 0, ccw = 0;
        r.Read2(type);
        e.type = static_cast<std::uint8_t>(type);
        // Switches on the full 16-bit value, not the narrowed e.type: 257 would narrow to 1 and
        // pass for a line.
        switch (type) {
          case 1:
            r.Read16(e.a);
            r.Read16(e.b);
            break;
          case 2:
          case 3:
            r.Read16(e.a);
            if (type == 3) r.Read16(e.b);
            r.Read8(e.radius);
            r.Read8(e.start);
            r.Read8(e.end);
            r.Read2(ccw);
            e.ccw = ccw != 0;
            break;
          case 4: {
            std::int16_t rational = 0, periodic = 0;
            std::int32_t nk = 0, nc = 0;
            r.Read4(e.degree);
            r.Read2(rational);
            r.Read2(periodic);
            e.rational = rational != 0;
            e.periodic = periodic != 0;
            r.Read4(nk);
            if (nk < 0 || static_cast<std::size_t>(nk) > r.Remaining() / 8) return false;
            e.knots.resize(static_cast<std::size_t>(nk));
            for (double& x : e.knots) r.Read8(x);
            r.Read4(nc);
            if (nc < 0 || static_cast<std::size_t>(nc) > r.Remaining() / 16) return false;
            e.controls.resize(static_cast<std::size_t>(nc));
            for (Point2& c : e.controls) r.Read16(c);
            // Weights have no count of their own; there is one for each control point, stored
            // after all the controls.
            if (e.rational) {
              e.weights.resize(e.controls.size());
              for (double& w : e.weights) r.Read8(w);
            }
            break;
          }
          default:
            return false;
        }
        p.edges.push_back(std::move(e));
      }
    }
    std::int32_t sources = 0;
    r.Read4(sources);
    if (sources < 0 || static_cast<std::size_t>(sources) > r.Remaining() / 8) return false;
    p.sources.resize(static_cast<std::size_t>(sources));
    for (Handle& h : p.sources) r.ReadHandle(h);
    m.paths.push_back(std::move(p));
  }
  // A negative path count skips the loop and is refused here, since the size cannot equal it.
  if (r.Failed() || static_cast<std::int32_t>(m.paths.size()) != d.pathCount) return false;
  if (!m.solid) {
    ChunkReader pr(d.pattern);
    for (std::int32_t i = 0; i < d.patternLineCount && !pr.Failed(); ++i) {
      DwgHatchLine l;
      std::int16_t nd = 0;
      pr.Read8(l.angle);
      pr.Read16(l.base);
      pr.Read16(l.offset);
      pr.Read2(nd);
      if (nd < 0 || static_cast<std::size_t>(nd) > pr.Remaining() / 8) return false;
      l.dashes.resize(static_cast<std::size_t>(nd));
      for (double& x : l.dashes) pr.Read8(x);
      m.lines.push_back(std::move(l));
    }
    if (pr.Failed()) return false;
  }
  return true;
}

HatchData DwgHatchIn(const DwgHatch& m) {
  HatchData d = m.d;
  d.elevation = {0, 0, m.elevation};
  d.solidFill = m.solid ? 1 : 0;
  d.associative = m.associative ? 1 : 0;
  d.doubleHatch = m.doubleHatch ? 1 : 0;
  // Counts are taken from the unpacked lists, so they agree with the chunks written below whatever
  // the copied data held.
  d.pathCount = static_cast<std::int32_t>(m.paths.size());
  d.boundary = {};
  ChunkWriter w(d.boundary);
  for (const DwgHatchPath& p : m.paths) {
    w.Write4(p.flags);
    if (p.flags & kHatchPathPolyline) {
      w.Write2(p.bulges ? 1 : 0);
      w.Write2(p.closed ? 1 : 0);
      w.Write4(static_cast<std::int32_t>(p.points.size()));
      for (std::size_t k = 0; k < p.points.size(); ++k) {
        w.Write16(p.points[k]);
        // Relies on bulgeValues being as long as points whenever bulges is set, as both the walk
        // and DwgHatchOut leave it.
        if (p.bulges) w.Write8(p.bulgeValues[k]);
      }
    } else {
      w.Write4(static_cast<std::int32_t>(p.edges.size()));
      for (const DwgHatchEdge& e : p.edges) {
        w.Write2(e.type);
        switch (e.type) {
          case 1:
            w.Write16(e.a);
            w.Write16(e.b);
            break;
          case 2:
          case 3:
            w.Write16(e.a);
            if (e.type == 3) w.Write16(e.b);
            w.Write8(e.radius);
            w.Write8(e.start);
            w.Write8(e.end);
            w.Write2(e.ccw ? 1 : 0);
            break;
          // Splines, type 4, are written here. The weights go after all the controls, as
          // DwgHatchOut expects, although the file walk alternates each control with its weight.
          default:
            w.Write4(e.degree);
            w.Write2(e.rational ? 1 : 0);
            w.Write2(e.periodic ? 1 : 0);
            w.Write4(static_cast<std::int32_t>(e.knots.size()));
            for (double k : e.knots) w.Write8(k);
            w.Write4(static_cast<std::int32_t>(e.controls.size()));
            for (Point2 c : e.controls) w.Write16(c);
            if (e.rational)
              for (double x : e.weights) w.Write8(x);
            break;
        }
      }
    }
    w.Write4(static_cast<std::int32_t>(p.sources.size()));
    for (Handle h : p.sources) w.WriteHandle(h);
  }
  // A solid hatch has no pattern lines, so its count is zero and its pattern list stays empty.
  d.patternLineCount = m.solid ? 0 : static_cast<std::int32_t>(m.lines.size());
  d.pattern = {};
  if (!m.solid) {
    ChunkWriter pw(d.pattern);
    for (const DwgHatchLine& l : m.lines) {
      pw.Write8(l.angle);
      pw.Write16(l.base);
      pw.Write16(l.offset);
      pw.Write2(static_cast<std::int16_t>(l.dashes.size()));
      for (double x : l.dashes) pw.Write8(x);
    }
  }
  return d;
}

}  // namespace cad

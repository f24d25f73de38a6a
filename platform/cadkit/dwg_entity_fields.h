// The fields of the common entities of DWG files of releases R13 to 2000,
// each described once as a walk that the reader and the writer both take
// (see dwg_fields.h), with the forms of each release: POINT, SOLID and
// TRACE, 3DFACE, ELLIPSE, TEXT with ATTRIB and ATTDEF, MTEXT, INSERT and
// MINSERT, the 2D POLYLINE and its VERTEX. The writer hands its entity's
// data through a walk that only reads it: values a walk sets are set only
// when reading.
#pragma once

#include <cstdint>

#include "platform/cadkit/dwg_fields.h"
#include "platform/cadkit/entities.h"

namespace cad {

template <class IO>
void DwgPointFields(IO& io, PointData& p, EntityHeader& h, bool r2000) {
  io.P3(p.location);
  io.BT(h.thickness, r2000);
  io.BE(h.extrusion, r2000);
  io.BD(p.xAxisAngle);
}

// SOLID and TRACE: four corners in the plane of the first one's height.
template <class IO>
void DwgSolidFields(IO& io, FaceData& f, EntityHeader& h, bool r2000) {
  io.BT(h.thickness, r2000);
  double elevation = f.corners[0].z;
  io.BD(elevation);
  for (Point3& c : f.corners) {
    io.RD(c.x);
    io.RD(c.y);
    if constexpr (IO::kReading) c.z = elevation;
  }
  io.BE(h.extrusion, r2000);
}

// 3DFACE: 2000 keeps the corners against each other and the edge flags
// only when some edge is invisible.
template <class IO>
void Dwg3dFaceFields(IO& io, FaceData& f, bool r2000) {
  if (!r2000) {
    for (Point3& c : f.corners) io.P3(c);
    io.BS(f.invisibleEdges);
    return;
  }
  bool noFlags = f.invisibleEdges == 0, zZero = f.corners[0].z == 0;
  io.B(noFlags);
  io.B(zZero);
  io.RD(f.corners[0].x);
  io.RD(f.corners[0].y);
  if (!zZero) io.RD(f.corners[0].z);
  for (int i = 1; i < 4; ++i) {
    io.DD(f.corners[i].x, f.corners[i - 1].x);
    io.DD(f.corners[i].y, f.corners[i - 1].y);
    io.DD(f.corners[i].z, f.corners[i - 1].z);
  }
  if (!noFlags) io.BS(f.invisibleEdges);
}

template <class IO>
void DwgEllipseFields(IO& io, EllipseData& el, EntityHeader& h) {
  io.P3(el.centre);
  io.P3(el.majorAxis);
  io.P3(h.extrusion);
  io.BD(el.ratio);
  io.BD(el.startParam);
  io.BD(el.endParam);
}

// TEXT, and the text ATTRIB and ATTDEF open with. 2000 gives a byte of
// flags for the values left at their defaults.
template <class IO>
void DwgTextFields(IO& io, TextData& t, EntityHeader& h, bool r2000) {
  if (!r2000) {
    double elevation = t.insertion.z;
    io.BD(elevation);
    io.RD(t.insertion.x);
    io.RD(t.insertion.y);
    io.RD(t.alignment.x);
    io.RD(t.alignment.y);
    if constexpr (IO::kReading) t.insertion.z = t.alignment.z = elevation;
    io.P3(h.extrusion);
    io.BD(h.thickness);
    io.BD(t.oblique);
    io.BD(t.rotation);
    io.BD(t.height);
    io.BD(t.widthFactor);
    io.TV(t.text);
    io.BS(t.generation);
    io.BS(t.hAlign);
    io.BS(t.vAlign);
    return;
  }
  std::uint8_t flags = 0;
  if constexpr (!IO::kReading) {
    if (t.insertion.z == 0) flags |= 1;
    if (t.alignment.x == 0 && t.alignment.y == 0) flags |= 2;
    if (t.oblique == 0) flags |= 4;
    if (t.rotation == 0) flags |= 8;
    if (t.widthFactor == 1) flags |= 0x10;
    if (t.generation == 0) flags |= 0x20;
    if (t.hAlign == 0) flags |= 0x40;
    if (t.vAlign == 0) flags |= 0x80;
  }
  io.RC(flags);
  double elevation = t.insertion.z;
  if (!(flags & 1)) io.RD(elevation);
  io.RD(t.insertion.x);
  io.RD(t.insertion.y);
  if constexpr (IO::kReading) t.insertion.z = elevation;
  if (!(flags & 2)) {
    io.DD(t.alignment.x, t.insertion.x);
    io.DD(t.alignment.y, t.insertion.y);
    if constexpr (IO::kReading) t.alignment.z = elevation;
  }
  io.BE(h.extrusion, true);
  io.BT(h.thickness, true);
  if (!(flags & 4)) io.RD(t.oblique);
  if (!(flags & 8)) io.RD(t.rotation);
  io.RD(t.height);
  if (!(flags & 0x10)) io.RD(t.widthFactor);
  io.TV(t.text);
  if (!(flags & 0x20)) io.BS(t.generation);
  if (!(flags & 0x40)) io.BS(t.hAlign);
  if (!(flags & 0x80)) io.BS(t.vAlign);
}

// What ATTRIB and ATTDEF add: the tag, a field length, the flags and (an
// ATTDEF's) prompt.
template <class IO>
void DwgAttributeFields(IO& io, TextData& t, bool definition) {
  io.TV(t.tag);
  std::int16_t fieldLength = 0;
  io.BS(fieldLength);
  auto flags = static_cast<std::uint8_t>(t.attributeFlags);
  io.RC(flags);
  if constexpr (IO::kReading) t.attributeFlags = flags;
  if (definition) io.TV(t.prompt);
}

template <class IO>
void DwgMTextFields(IO& io, MTextData& m, EntityHeader& h, bool r2000) {
  io.P3(m.insertion);
  io.P3(h.extrusion);
  io.P3(m.direction);
  io.BD(m.referenceWidth);
  io.BD(m.height);
  io.BS(m.attachment);
  io.BS(m.drawingDirection);
  io.BD(m.extentsHeight);
  io.BD(m.extentsWidth);
  io.TV(m.text);
  if (r2000) {
    io.BS(m.lineSpacingStyle);
    io.BD(m.lineSpacing);
    bool unknown = false;
    io.B(unknown);
  }
}

// INSERT and MINSERT (`rows`): 2000 gives the scales against 1 and each
// other; `attributes` tells whether attributes follow.
template <class IO>
void DwgInsertFields(IO& io, InsertData& in, EntityHeader& h, bool& attributes, bool rows,
                     bool r2000) {
  io.P3(in.insertion);
  Point3& s = in.scale;
  if (!r2000) {
    io.P3(s);
  } else {
    std::uint8_t form = 0;
    if constexpr (!IO::kReading)
      form = s.x == 1 && s.y == 1 && s.z == 1 ? 3 : s.x == 1 ? 1 : s.x == s.y && s.x == s.z ? 2 : 0;
    io.BB(form);
    switch (form) {
      case 3:
        if constexpr (IO::kReading) s = {1, 1, 1};
        break;
      case 1:
        if constexpr (IO::kReading) s.x = 1;
        io.DD(s.y, 1.0);
        io.DD(s.z, 1.0);
        break;
      case 2:
        io.RD(s.x);
        if constexpr (IO::kReading) s.y = s.z = s.x;
        break;
      default:
        io.RD(s.x);
        io.DD(s.y, s.x);
        io.DD(s.z, s.x);
        break;
    }
  }
  io.BD(in.rotation);
  io.P3(h.extrusion);
  io.B(attributes);
  if (rows) {
    io.BS(in.columns);
    io.BS(in.rows);
    io.BD(in.columnSpacing);
    io.BD(in.rowSpacing);
  }
}

template <class IO>
void DwgPolyline2dFields(IO& io, PolylineData& pl, EntityHeader& h, bool r2000) {
  io.BS(pl.flags);
  io.BS(pl.curveType);
  io.BD(pl.startWidth);
  io.BD(pl.endWidth);
  io.BT(h.thickness, r2000);
  io.BD(pl.elevation.z);
  io.BE(h.extrusion, r2000);
}

// A 2D VERTEX: equal widths are kept once, negated.
template <class IO>
void DwgVertex2dFields(IO& io, VertexData& v) {
  auto flags = static_cast<std::uint8_t>(v.flags);
  io.RC(flags);
  if constexpr (IO::kReading) v.flags = flags;
  io.P3(v.location);
  double start = v.startWidth != 0 && v.startWidth == v.endWidth ? -v.startWidth : v.startWidth;
  io.BD(start);
  if (start < 0) {
    if constexpr (IO::kReading) v.startWidth = v.endWidth = -start;
  } else {
    if constexpr (IO::kReading) v.startWidth = start;
    io.BD(v.endWidth);
  }
  io.BD(v.bulge);
  io.BD(v.tangent);
}

}  // namespace cad

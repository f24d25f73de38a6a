#include "platform/cadkit/dwg_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/cadkit/dwg_annotations.h"
#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_curves.h"
#include "platform/cadkit/dwg_entity_common.h"
#include "platform/cadkit/dwg_entity_fields.h"
#include "platform/cadkit/dwg_layouts.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_tables.h"
#include "platform/cadkit/kit_state.h"
#include "platform/cadkit/toolkit.h"

namespace cad {

namespace {

// Fixed type numbers the frame header does not name.
enum : std::int16_t {
  kDwgDimensionLinear = 21,
  kDwgDimensionAligned = 22,
  kDwgDimensionAngular3 = 23,
  kDwgDimensionAngular2 = 24,
  kDwgRegion = 37,
  kDwg3dSolid = 38,
  kDwgBody = 39,
  kDwgOleFrame = 43,
  kDwgTolerance = 46,
  kDwgViewControl = 60,
  kDwgView = 61,
  kDwgUcsControl = 62,
  kDwgUcs = 63,
  kDwgVportControl = 64,
  kDwgVport = 65,
  kDwgVpEntHdrControl = 70,
  kDwgVpEntHdr = 71,
  kDwgGroup = 72,
  kDwgOle2Frame = 74,
  kDwgLwPolylineFixed = 77,
  kDwgHatchFixed = 78,
  kDwgXrecord = 79,
  kDwgPlaceholder = 80,
  kDwgLayout = 82,
};

// Line weights in hundredths of a millimetre by their index in the file.
constexpr std::int16_t kLineWeights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                         53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

std::int16_t LineWeightOf(std::uint8_t index) {
  if (index < std::size(kLineWeights)) return kLineWeights[index];
  if (index == 29) return -1;  // by layer
  if (index == 30) return -2;  // by block
  return -3;                   // default
}

Point3 ReadP3(DwgBitReader& r) {
  Point3 p;
  p.x = r.BD();
  p.y = r.BD();
  p.z = r.BD();
  return p;
}

Point3 ToPoint(const double v[3]) { return {v[0], v[1], v[2]}; }

std::string HexText(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

// The name of the kinds that keep only their name: the fixed types.
const char* FixedName(std::int16_t type) {
  switch (type) {
    case kDwgShape:
      return "SHAPE";
    case kDwgViewport:
      return "VIEWPORT";
    case kDwgRegion:
      return "REGION";
    case kDwg3dSolid:
      return "3DSOLID";
    case kDwgBody:
      return "BODY";
    case kDwgRay:
      return "RAY";
    case kDwgXline:
      return "XLINE";
    case kDwgOleFrame:
      return "OLEFRAME";
    case kDwgTolerance:
      return "TOLERANCE";
    case kDwgLeader:
      return "LEADER";
    case kDwgMline:
      return "MLINE";
    case kDwgOle2Frame:
      return "OLE2FRAME";
    case kDwgLwPolylineFixed:
      return "LWPOLYLINE";
    case kDwgHatchFixed:
      return "HATCH";
    case kDwgGroup:
      return "GROUP";
    case kDwgXrecord:
      return "XRECORD";
    case kDwgPlaceholder:
      return "ACDBPLACEHOLDER";
    case kDwgLayout:
      return "LAYOUT";
    case kDwgDimensionOrdinate:
    case kDwgDimensionLinear:
    case kDwgDimensionAligned:
    case kDwgDimensionAngular3:
    case kDwgDimensionAngular2:
    case kDwgDimensionRadius:
    case kDwgDimensionDiameter:
      return "DIMENSION";
    default:
      return "";
  }
}

bool IsFixedEntity(std::int16_t type) {
  return (type >= kDwgText && type <= kDwgXline) || type == kDwgOleFrame || type == kDwgMtext ||
         type == kDwgLeader || type == kDwgTolerance || type == kDwgMline ||
         type == kDwgOle2Frame || type == kDwgLwPolylineFixed || type == kDwgHatchFixed;
}

// The extended data of a record as the toolkit keeps it: the application's
// name (resolved once the applications are known) and the items.
struct PendingXData {
  std::uint64_t app;
  std::vector<XDataItem> items;
  std::vector<std::uint64_t> layerRefs;  // indices of 1003 items hold handles
};

std::vector<XDataItem> DecodeXData(const std::string& bytes, std::size_t fileOffset) {
  DwgBitReader r(bytes, fileOffset);
  std::vector<XDataItem> items;
  while (!r.AtEnd()) {
    XDataItem x;
    const std::uint8_t code = r.RC();
    x.code = static_cast<std::int16_t>(1000 + code);
    switch (code) {
      case 0: {
        const std::uint8_t len = r.RC();
        r.RS();  // the text's code page
        x.text = r.Bytes(len);
        break;
      }
      case 2:
        x.text = r.RC() == 0 ? "{" : "}";
        break;
      case 3:
      case 5: {
        std::uint64_t h = 0;
        for (int i = 0; i < 8; ++i) h = (h << 8) | r.RC();
        x.text = HexText(h);
        break;
      }
      case 4: {
        const std::uint8_t len = r.RC();
        const std::string raw = r.Bytes(len);
        static const char kHex[] = "0123456789ABCDEF";
        for (unsigned char c : raw) {
          x.text += kHex[c >> 4];
          x.text += kHex[c & 15];
        }
        break;
      }
      case 10:
      case 11:
      case 12:
      case 13:
        x.point.x = r.RD();
        x.point.y = r.RD();
        x.point.z = r.RD();
        break;
      case 40:
      case 41:
      case 42:
        x.real = r.RD();
        break;
      case 70:
        x.integer = static_cast<std::int16_t>(r.RS());
        break;
      case 71:
        x.integer = static_cast<std::int32_t>(r.RL());
        break;
      default:
        r.Fail("unknown extended data item " + std::to_string(code));
    }
    items.push_back(std::move(x));
  }
  return items;
}

// An entity decoded but not yet placed (the entity itself is kept apart, at
// the same index, so that the block that takes most of them can take their
// list as it stands): where its owner is (a block record, or the POLYLINE or
// INSERT a vertex, attribute or sequence end belongs to) and how its line
// type is given.
struct PendingEntity {
  std::uint64_t owner = 0;
  std::uint8_t space = 0;       // entity mode: 0 owner given, 1 paper space, 2 model space
  std::uint8_t lineTypeBy = 3;  // 0 by layer, 1 by block, 2 continuous, 3 handle
  std::vector<PendingXData> xdata;
  std::uint32_t address = 0;
  bool follows = false;    // a vertex, attribute or sequence end
  std::uint64_t next = 0;  // the next entity of its owner's chain
  // A POLYLINE's or INSERT's first and last vertex or attribute and its
  // sequence end.
  std::uint64_t first = 0, last = 0, seqend = 0;
};

class Decoder {
 public:
  Decoder(std::string_view file, const DwgFileHeader& header, const std::vector<DwgClass>& classes,
          Drawing& d)
      : file_(file),
        r2000_(header.version == "AC1015"),
        r14_(header.version == "AC1014"),
        release_(r2000_ ? DwgRelease::k2000
                 : r14_ ? DwgRelease::kR14
                        : DwgRelease::kR13),
        d_(d) {
    for (const auto& c : classes) classes_.emplace(c.number, &c);
  }

  void Reserve(std::size_t objects) {
    entities_.reserve(objects);
    bodies_.reserve(objects);
  }
  // The object at `entry`, its frame read already.
  void Object(const DwgMapEntry& entry, const DwgObjectFrame& frame);
  void Finish(const DwgFileHeader& header, const std::vector<DwgHeaderRef>& refs);
  DwgDecodeReport report;

 private:
  struct Frame {
    DwgObjectFrame f;
    std::size_t handleStart = 0;
    std::size_t end = 0;
  };
  void Entity(DwgBitReader& r, const Frame& fr, std::int16_t type, std::string_view className);
  void NonEntity(DwgBitReader& r, const Frame& fr, std::int16_t type, std::string_view className);
  // Reads the handle references every object opens its handle stream with
  // (owner, reactors, extension dictionary); gives the owner.
  std::uint64_t ObjectRefs(DwgBitReader& r, const Frame& fr, const DwgObjectCommon& c);
  // Moves from the fields to the handle references, noting a decoder whose
  // fields did not end there.
  void ToHandles(DwgBitReader& r, const Frame& fr, bool decoded);
  std::vector<PendingXData> XData(const std::vector<DwgExtendedData>& xdata,
                                  std::size_t fileOffset);

  std::string_view file_;
  bool r2000_, r14_;
  DwgRelease release_;
  Drawing& d_;
  std::unordered_map<std::int16_t, const DwgClass*> classes_;
  std::vector<PendingEntity> entities_;
  std::vector<cad::Entity> bodies_;       // entities_'s entities
  std::vector<std::size_t> annotations_;  // dimensions, leaders, multilines
  std::vector<PendingEntity> blockEnds_;  // BLOCK and ENDBLK
  std::vector<cad::Entity> blockEndBodies_;
  std::vector<std::pair<std::size_t, std::vector<PendingXData>>> tableXData_;
  std::uint64_t highest_ = 0;
  std::uint32_t address_ = 0;
};

std::vector<PendingXData> Decoder::XData(const std::vector<DwgExtendedData>& xdata,
                                         std::size_t fileOffset) {
  std::vector<PendingXData> out;
  for (const auto& x : xdata) out.push_back({x.app.value, DecodeXData(x.bytes, fileOffset), {}});
  return out;
}

void Decoder::ToHandles(DwgBitReader& r, const Frame& fr, bool decoded) {
  if (decoded) {
    ++report.decoded;
    if (r2000_ && r.BitPos() != fr.handleStart) report.misfits.push_back(fr.f.handle);
  }
  r.SetBitEnd(fr.end);
  r.SetBitPos(fr.handleStart);
}

std::uint64_t Decoder::ObjectRefs(DwgBitReader& r, const Frame& fr, const DwgObjectCommon& c) {
  const std::uint64_t owner = DwgResolveHandle(r.H(), fr.f.handle);
  for (std::int32_t i = 0; i < c.reactors; ++i) r.H();
  r.H();  // extension dictionary
  return owner;
}

void Decoder::Object(const DwgMapEntry& entry, const DwgObjectFrame& frame) {
  address_ = entry.address;
  Frame fr;
  fr.f = frame;
  const std::size_t sizeBytes = fr.f.firstDataBit / 8;
  // The reader sees the rest of the file (so that it may take eight bytes
  // at a time) but reads no further than the object's end.
  DwgBitReader r(file_.substr(entry.address), entry.address);
  fr.end = (sizeBytes + fr.f.size) * 8;
  r.SetBitEnd(fr.end);
  r.SetBitPos(fr.f.bitAfterHandle);
  highest_ = std::max(highest_, fr.f.handle);
  std::int16_t type = fr.f.type;
  std::string_view className;
  bool entity = IsFixedEntity(type);
  if (type >= kDwgFirstClassType) {
    auto it = classes_.find(type);
    if (it == classes_.end()) r.Fail("object of class " + std::to_string(type) + " has no class");
    className = it->second->dxfName;
    entity = it->second->IsEntity();
  }
  if (entity)
    Entity(r, fr, type, className);
  else
    NonEntity(r, fr, type, className);
}

void Decoder::Entity(DwgBitReader& r, const Frame& frIn, std::int16_t type,
                     std::string_view className) {
  Frame fr = frIn;
  const DwgEntityCommon c = DwgReadEntityCommon(r, r2000_);
  fr.handleStart = fr.f.firstDataBit + (r2000_ ? fr.f.dataBits : c.objectBits);
  if (fr.handleStart > fr.end || fr.handleStart < r.BitPos())
    r.Fail("object data size outside the object");
  r.SetBitEnd(fr.handleStart);

  PendingEntity p;
  p.address = address_;
  // BLOCK and ENDBLK become their block record's and are kept apart.
  const bool blockEnd = type == kDwgBlock || type == kDwgEndblk;
  cad::Entity& e = blockEnd ? blockEndBodies_.emplace_back() : bodies_.emplace_back();
  EntityHeader& h = e.header;
  h.handle = fr.f.handle;
  h.colour = c.color;
  h.lineTypeScale = c.linetypeScale;
  h.invisible = c.invisible;
  if (r2000_) h.lineWeight = LineWeightOf(c.lineWeight);
  h.paperSpace = c.entityMode == 1;
  p.space = c.entityMode;
  p.xdata = XData(c.xdata, address_);
  if (r2000_)
    p.lineTypeBy = c.linetypeFlags;
  else
    p.lineTypeBy = c.byLayerLinetype ? 0 : 3;

  // What follows the common handle references.
  enum class More {
    kNone,
    kStyle,
    kInsert,
    kPolyline,
    kDimension,
    kLeader,
    kMLine,
    kHatch
  } more = More::kNone;
  DwgHatch hatch;
  bool hasAttribs = false;
  bool decoded = true;

  if (type >= kDwgFirstClassType && className == "LWPOLYLINE") type = kDwgLwPolylineFixed;
  if (type >= kDwgFirstClassType && className == "HATCH") type = kDwgHatchFixed;

  auto curve = [&](const DwgCurve& cv) {
    h.thickness = cv.thickness;
    h.extrusion = ToPoint(cv.extrusion);
  };

  DwgFieldReader io(r);
  switch (type) {
    case kDwgLine: {
      const DwgCurve cv = DwgReadLine(r, r2000_);
      curve(cv);
      h.type = kEntLine;
      e.data = LineData{ToPoint(cv.start), ToPoint(cv.end)};
      break;
    }
    case kDwgCircle: {
      const DwgCurve cv = DwgReadCircle(r, r2000_);
      curve(cv);
      h.type = kEntCircle;
      e.data = CircleData{ToPoint(cv.center), cv.radius};
      break;
    }
    case kDwgArc: {
      const DwgCurve cv = DwgReadArc(r, r2000_);
      curve(cv);
      h.type = kEntArc;
      e.data = ArcData{ToPoint(cv.center), cv.radius, cv.startAngle, cv.endAngle};
      break;
    }
    case kDwgPoint: {
      PointData pt;
      DwgPointFields(io, pt, h, r2000_);
      h.type = kEntPoint;
      e.data = pt;
      break;
    }
    case kDwg3dFace: {
      FaceData f;
      Dwg3dFaceFields(io, f, r2000_);
      h.type = kEnt3dFace;
      e.data = f;
      break;
    }
    case kDwgSolid:
    case kDwgTrace: {
      FaceData f;
      DwgSolidFields(io, f, h, r2000_);
      h.type = type == kDwgSolid ? kEntSolid : kEntTrace;
      e.data = f;
      break;
    }
    case kDwgEllipse: {
      EllipseData el;
      DwgEllipseFields(io, el, h);
      h.type = kEntEllipse;
      e.data = el;
      break;
    }
    case kDwgText:
    case kDwgAttrib:
    case kDwgAttdef: {
      TextData t;
      DwgTextFields(io, t, h, r2000_);
      if (type != kDwgText) DwgAttributeFields(io, t, type == kDwgAttdef);
      h.type = type == kDwgText ? kEntText : type == kDwgAttrib ? kEntAttrib : kEntAttdef;
      p.follows = type == kDwgAttrib;
      e.data = std::move(t);
      more = More::kStyle;
      break;
    }
    case kDwgInsert:
    case kDwgMinsert: {
      InsertData in;
      DwgInsertFields(io, in, h, hasAttribs, type == kDwgMinsert, r2000_);
      in.attributesFollow = hasAttribs;
      h.type = kEntInsert;
      e.data = in;
      more = More::kInsert;
      break;
    }
    case kDwgPolyline2d: {
      PolylineData pl;
      DwgPolyline2dFields(io, pl, h, r2000_);
      h.type = kEntPolyline;
      e.data = pl;
      more = More::kPolyline;
      break;
    }
    case kDwgPolyline3d: {
      PolylineData pl;
      const std::uint8_t spline = r.RC();
      const std::uint8_t closed = r.RC();
      pl.flags = static_cast<std::int16_t>(8 | (closed & 1));
      if (spline == 5 || spline == 6) {
        pl.flags |= 4;
        pl.curveType = spline;
      }
      h.type = kEntPolyline;
      e.data = pl;
      more = More::kPolyline;
      break;
    }
    case kDwgPolylinePface: {
      PolylineData pl;
      pl.flags = 64;
      pl.meshM = r.BS();
      pl.meshN = r.BS();
      h.type = kEntPolyline;
      e.data = pl;
      more = More::kPolyline;
      break;
    }
    case kDwgPolylineMesh: {
      PolylineData pl;
      pl.flags = static_cast<std::int16_t>(r.BS() | 16);
      pl.curveType = r.BS();
      pl.meshM = r.BS();
      pl.meshN = r.BS();
      pl.smoothM = r.BS();
      pl.smoothN = r.BS();
      h.type = kEntPolyline;
      e.data = pl;
      more = More::kPolyline;
      break;
    }
    case kDwgVertex2d: {
      VertexData v;
      DwgVertex2dFields(io, v);
      h.type = kEntVertex;
      p.follows = true;
      e.data = v;
      break;
    }
    case kDwgVertex3d:
    case kDwgVertexMesh:
    case kDwgVertexPface: {
      VertexData v;
      v.flags = r.RC();
      v.location = ReadP3(r);
      h.type = kEntVertex;
      p.follows = true;
      e.data = v;
      break;
    }
    case kDwgVertexPfaceFace: {
      VertexData v;
      v.flags = 128;
      for (auto& i : v.indices) i = r.BS();
      h.type = kEntVertex;
      p.follows = true;
      e.data = v;
      break;
    }
    case kDwgSeqend:
      h.type = kEntSeqend;
      p.follows = true;
      e.data = EmptyData{};
      break;
    case kDwgBlock: {
      BlockData b;
      b.name = r.TV();
      h.type = kEntBlock;
      e.data = b;
      break;
    }
    case kDwgEndblk:
      h.type = kEntEndBlk;
      e.data = EmptyData{};
      break;
    case kDwgLwPolylineFixed: {
      LwPolylineData lw;
      const std::int16_t flags = r.BS();
      if (flags & 4) lw.constantWidth = r.BD();
      if (flags & 8) lw.elevation = r.BD();
      if (flags & 2) h.thickness = r.BD();
      if (flags & 1) h.extrusion = ReadP3(r);
      const std::int32_t points = r.BL();
      const std::int32_t bulges = (flags & 16) ? r.BL() : 0;
      const std::int32_t widths = (flags & 32) ? r.BL() : 0;
      // Each count is bounded by the bits left: a point takes at least two
      // bits, a bulge and a width at least two.
      const std::size_t left = r.BitEnd() - r.BitPos();
      if (points < 0 || bulges < 0 || widths < 0 || static_cast<std::size_t>(points) > left / 2 ||
          static_cast<std::size_t>(bulges) > left / 2 ||
          static_cast<std::size_t>(widths) > left / 4)
        r.Fail("more polyline vertices than the object holds");
      lw.vertices.resize(static_cast<std::size_t>(points));
      for (std::size_t i = 0; i < lw.vertices.size(); ++i) {
        if (!r2000_ || i == 0) {
          lw.vertices[i].x = r.RD();
          lw.vertices[i].y = r.RD();
        } else {
          lw.vertices[i].x = r.DD(lw.vertices[i - 1].x);
          lw.vertices[i].y = r.DD(lw.vertices[i - 1].y);
        }
      }
      lw.bulges = bulges > 0;
      for (std::int32_t i = 0; i < bulges; ++i) {
        const double b = r.BD();
        if (static_cast<std::size_t>(i) < lw.vertices.size()) lw.vertices[i].bulge = b;
      }
      for (std::int32_t i = 0; i < widths; ++i) {
        const double s = r.BD(), w = r.BD();
        if (static_cast<std::size_t>(i) < lw.vertices.size()) {
          lw.vertices[i].startWidth = s;
          lw.vertices[i].endWidth = w;
        }
      }
      if (flags & 512) lw.flags |= 1;
      if (flags & 256) lw.flags |= 128;
      h.type = d_.lwPolylineType;
      e.data = std::move(lw);
      break;
    }
    case kDwgMtext: {
      MTextData m;
      DwgMTextFields(io, m, h, r2000_);
      h.type = kEntMText;
      e.data = std::move(m);
      more = More::kStyle;
      break;
    }
    case kDwgSpline: {
      SplineData s;
      const std::int16_t scenario = r.BS();
      s.degree = r.BS();
      const std::size_t left = r.BitEnd() - r.BitPos();
      auto bounded = [&](std::int32_t n, std::size_t bitsEach) {
        if (n < 0 || static_cast<std::size_t>(n) > left / bitsEach)
          r.Fail("more spline points than the object holds");
        return static_cast<std::size_t>(n);
      };
      if (scenario == 2) {
        r.BD();  // fit tolerance
        s.startTangent = ReadP3(r);
        s.endTangent = ReadP3(r);
        s.fits.resize(bounded(r.BL(), 6));
        for (auto& f : s.fits) f = ReadP3(r);
      } else if (scenario == 1) {
        const bool rational = r.B(), closed = r.B(), periodic = r.B();
        s.flags =
            static_cast<std::int16_t>((closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0));
        r.BD();  // knot tolerance
        r.BD();  // control tolerance
        s.knots.resize(bounded(r.BL(), 2));
        const std::size_t controls = bounded(r.BL(), 6);
        const bool weighted = r.B();
        for (double& k : s.knots) k = r.BD();
        s.controls.resize(controls);
        for (auto& pt : s.controls) {
          pt = ReadP3(r);
          if (weighted) s.weights.push_back(r.BD());
        }
      } else {
        r.Fail("unknown spline form " + std::to_string(scenario));
      }
      // The file keeps no planar mark: a spline whose points all lie at one
      // height is planar.
      const auto& pts = s.controls.empty() ? s.fits : s.controls;
      bool flat = !pts.empty();
      for (const auto& pt : pts) flat = flat && pt.z == pts.front().z;
      if (flat) s.flags |= 8;
      h.type = kEntSpline;
      e.data = std::move(s);
      break;
    }
    case kDwgDimensionOrdinate:
    case kDwgDimensionLinear:
    case kDwgDimensionAligned:
    case kDwgDimensionAngular3:
    case kDwgDimensionAngular2:
    case kDwgDimensionRadius:
    case kDwgDimensionDiameter: {
      DwgDimension m;
      DwgDimensionFields(io, type, m, release_);
      h.extrusion = m.extrusion;
      h.type = kEntDimension;
      e.data = DwgDimensionIn(m, type);
      annotations_.push_back(bodies_.size() - 1);
      more = More::kDimension;
      break;
    }
    case kDwgLeader: {
      DwgLeader m;
      DwgLeaderFields(io, m, release_);
      h.extrusion = m.extrusion;
      h.type = kEntLeader;
      e.data = DwgLeaderIn(m);
      annotations_.push_back(bodies_.size() - 1);
      more = More::kLeader;
      break;
    }
    case kDwgMline: {
      DwgMLine m;
      DwgMLineFields(io, m);
      h.extrusion = m.extrusion;
      h.type = kEntMLine;
      e.data = DwgMLineIn(m);
      annotations_.push_back(bodies_.size() - 1);
      more = More::kMLine;
      break;
    }
    case kDwgHatchFixed: {
      DwgHatchFields(io, hatch);
      h.extrusion = hatch.extrusion;
      h.type = d_.hatchType;
      more = More::kHatch;
      break;
    }
    default: {
      // Passed over by its stored size.
      OtherData o;
      o.dxfName = type >= kDwgFirstClassType ? std::string(className) : FixedName(type);
      if (type == kDwgRay || type == kDwgXline) {
        const Point3 at = ReadP3(r), dir = ReadP3(r);
        o.groups = {{10, RealText(at.x)},  {20, RealText(at.y)},  {30, RealText(at.z)},
                    {11, RealText(dir.x)}, {21, RealText(dir.y)}, {31, RealText(dir.z)}};
      } else {
        decoded = false;
      }
      const std::int16_t t =
          o.dxfName.empty() ? std::int16_t{kEntOther} : d_.EntityTypeOf(o.dxfName);
      // Kinds the toolkit reads into typed data but this decoder keeps as
      // read stay "other" so nothing takes them for typed ones.
      h.type = (t == kEntRay || t == kEntXline || t == kEntViewport || t == kEntRegion ||
                t == kEnt3dSolid || t == kEntBody || t == kEntTolerance || t == kEntShape)
                   ? t
                   : std::int16_t{kEntOther};
      if (o.dxfName.empty()) o.dxfName = "ACAD_PROXY_ENTITY";
      e.data = std::move(o);
      break;
    }
  }
  ToHandles(r, fr, decoded);
  const DwgEntityRefs refs = DwgReadEntityRefs(r, c, fr.f.handle, r2000_);
  h.layer = refs.layer;
  h.lineType = refs.linetype;
  p.owner = refs.owner;
  p.next = c.noLinks ? fr.f.handle + 1 : refs.next;
  auto next = [&] { return DwgResolveHandle(r.H(), fr.f.handle); };
  switch (more) {
    case More::kStyle: {
      const std::uint64_t style = next();
      if (auto* t = std::get_if<TextData>(&e.data)) t->style = style;
      if (auto* m = std::get_if<MTextData>(&e.data)) m->style = style;
      break;
    }
    case More::kInsert:
      std::get<InsertData>(e.data).block = next();
      if (hasAttribs) {
        p.first = next();
        p.last = next();
        p.seqend = next();
      }
      break;
    case More::kPolyline:
      p.first = next();
      p.last = next();
      p.seqend = next();
      break;
    case More::kDimension: {
      auto& dim = std::get<DimensionData>(e.data);
      dim.style = next();
      dim.block = next();
      break;
    }
    case More::kLeader: {
      auto& ld = std::get<LeaderData>(e.data);
      ld.annotation = next();
      ld.dimStyle = next();
      break;
    }
    case More::kMLine:
      std::get<MLineData>(e.data).style = next();
      break;
    case More::kHatch:
      for (DwgHatchPath& path : hatch.paths)
        for (Handle& source : path.sources) source = next();
      e.data = DwgHatchIn(hatch);
      break;
    default:
      break;
  }
  (blockEnd ? blockEnds_ : entities_).push_back(std::move(p));
}

void Decoder::NonEntity(DwgBitReader& r, const Frame& frIn, std::int16_t type,
                        std::string_view className) {
  Frame fr = frIn;
  const DwgObjectCommon c = DwgReadObjectCommon(r, r2000_);
  fr.handleStart = fr.f.firstDataBit + (r2000_ ? fr.f.dataBits : c.objectBits);
  if (fr.handleStart > fr.end || fr.handleStart < r.BitPos())
    r.Fail("object data size outside the object");
  r.SetBitEnd(fr.handleStart);
  const Handle handle = fr.f.handle;

  // The fields every table record opens with; the flags 16 (from an
  // external drawing) and 64 (referenced) as the DXF gives them.
  auto recordName = [&](std::int16_t& flags) {
    std::string name;
    DwgFieldReader io(r);
    DwgRecordNameFields(io, name, flags);
    return name;
  };

  switch (type) {
    case kDwgLayer: {
      const DwgLayer l = DwgReadLayer(r, r2000_);
      LayerRecord rec;
      rec.handle = handle;
      rec.name = l.name;
      rec.flags = static_cast<std::int16_t>((l.frozen ? 1 : 0) | (l.frozenInNewViewports ? 2 : 0) |
                                            (l.locked ? 4 : 0) | (l.xrefDependent ? 16 : 0));
      rec.colour = static_cast<std::int16_t>(l.off ? -l.color : l.color);
      rec.plot = l.plot;
      rec.lineWeight = r2000_ ? LineWeightOf(l.lineWeight) : -3;
      ToHandles(r, fr, true);
      ObjectRefs(r, fr, c);
      r.H();              // external drawing's block
      if (r2000_) r.H();  // plot style
      rec.lineType = DwgResolveHandle(r.H(), handle);
      d_.layers.push_back(std::move(rec));
      break;
    }
    case kDwgLtype: {
      LineTypeRecord lt;
      lt.handle = handle;
      DwgFieldReader io(r);
      DwgLineTypeFields(io, lt);
      ToHandles(r, fr, true);
      d_.lineTypes.push_back(std::move(lt));
      break;
    }
    case kDwgStyle: {
      TextStyleRecord s;
      s.handle = handle;
      DwgFieldReader io(r);
      DwgTextStyleFields(io, s);
      ToHandles(r, fr, true);
      d_.textStyles.push_back(std::move(s));
      break;
    }
    case kDwgAppid: {
      AppIdRecord a;
      a.handle = handle;
      DwgFieldReader io(r);
      DwgAppIdFields(io, a);
      ToHandles(r, fr, true);
      d_.appIds.push_back(std::move(a));
      break;
    }
    case kDwgDimstyle: {
      DimStyleRecord s;
      s.handle = handle;
      s.name = recordName(s.flags);
      DwgReadDimStyleVars(r, r2000_, s);
      ToHandles(r, fr, true);
      ObjectRefs(r, fr, c);
      r.H();  // external drawing's block
      // The text style and (2000) the arrow blocks, as handles.
      const int codes[] = {340, 341, 342, 343, 344};
      for (int i = 0; i < (r2000_ ? 5 : 1); ++i) {
        const std::uint64_t h = DwgResolveHandle(r.H(), handle);
        if (h != 0) s.Set(codes[i], HexText(h));
      }
      d_.dimStyles.push_back(std::move(s));
      break;
    }
    case kDwgVport:
    case kDwgView:
    case kDwgUcs: {
      RawTableRecord raw;
      raw.handle = handle;
      std::int16_t flags = 0;
      raw.name = recordName(flags);
      raw.groups.push_back({70, std::to_string(flags)});
      bool decoded = false;
      if (type == kDwgVport) {
        DwgVport v;
        DwgFieldReader io(r);
        DwgVportFields(io, v, r2000_);
        decoded = true;
        raw.groups.push_back({40, RealText(v.height)});
        raw.groups.push_back({41, RealText(v.aspect)});
        raw.groups.push_back({12, RealText(v.center[0])});
        raw.groups.push_back({22, RealText(v.center[1])});
      }
      ToHandles(r, fr, decoded);
      (type == kDwgVport  ? d_.viewports
       : type == kDwgView ? d_.views
                          : d_.ucss)
          .push_back(std::move(raw));
      break;
    }
    case kDwgBlockHeader: {
      BlockRecord b;
      b.handle = handle;
      DwgFieldReader io(r);
      DwgBlockRecordFields(io, b, r2000_);
      ToHandles(r, fr, true);
      d_.blocks.push_back(std::move(b));
      break;
    }
    case kDwgDictionary: {
      DictionaryObject dict;
      dict.handle = handle;
      const std::int32_t count = r.BL();
      if (r14_) r.RC();
      if (r2000_) {
        r.BS();  // cloning
        r.RC();  // hard owner
      }
      // A name takes at least its length's two bits.
      if (count < 0 || static_cast<std::size_t>(count) > (r.BitEnd() - r.BitPos()) / 2)
        r.Fail("more dictionary entries than the object holds");
      std::vector<std::string> names(static_cast<std::size_t>(count));
      for (auto& n : names) n = r.TV();
      ToHandles(r, fr, true);
      dict.owner = ObjectRefs(r, fr, c);
      for (auto& n : names)
        dict.entries.emplace_back(std::move(n), DwgResolveHandle(r.H(), handle));
      d_.dictionaries.push_back(std::move(dict));
      break;
    }
    case kDwgMlinestyle: {
      MLineStyleObject s;
      s.handle = handle;
      DwgFieldReader io(r);
      DwgMLineStyleFields(io, s);
      ToHandles(r, fr, true);
      s.owner = ObjectRefs(r, fr, c);
      d_.mlineStyles.push_back(std::move(s));
      break;
    }
    default: {
      OtherObject o;
      o.handle = handle;
      o.dxfName = type >= kDwgFirstClassType ? std::string(className) : FixedName(type);
      const bool control =
          type == kDwgBlockControl || type == kDwgLayerControl || type == kDwgStyleControl ||
          type == kDwgLtypeControl || type == kDwgViewControl || type == kDwgUcsControl ||
          type == kDwgVportControl || type == kDwgAppidControl || type == kDwgDimstyleControl ||
          type == kDwgVpEntHdrControl || type == kDwgVpEntHdr;
      bool decoded = false;
      if (className == "LAYOUT") {
        DwgLayout l;
        DwgFieldReader io(r);
        DwgLayoutFields(io, l);
        decoded = true;
        o.groups.push_back({1, l.name});
        o.groups.push_back({71, std::to_string(l.tabOrder)});
      }
      ToHandles(r, fr, decoded);
      // The control objects are the tables themselves; the database keeps
      // no record of them.
      if (!control) {
        o.owner = ObjectRefs(r, fr, c);
        if (o.dxfName.empty()) o.dxfName = "ACDBPROXYOBJECT";
        d_.otherObjects.push_back(std::move(o));
      }
      break;
    }
  }
}

void Decoder::Finish(const DwgFileHeader& header, const std::vector<DwgHeaderRef>& refs) {
  // Model space first, paper space second.
  auto bring = [&](std::size_t to, std::string_view name) {
    for (std::size_t i = to; i < d_.blocks.size(); ++i)
      if (SameName(d_.blocks[i].name, name)) {
        if (i != to) {
          BlockRecord b = std::move(d_.blocks[i]);
          d_.blocks.erase(d_.blocks.begin() + static_cast<std::ptrdiff_t>(i));
          d_.blocks.insert(d_.blocks.begin() + static_cast<std::ptrdiff_t>(to), std::move(b));
        }
        return;
      }
    BlockRecord b;
    b.name = std::string(name);
    b.handle = ++highest_;
    d_.blocks.insert(d_.blocks.begin() + static_cast<std::ptrdiff_t>(to), std::move(b));
  };
  bring(0, "*Model_Space");
  bring(1, "*Paper_Space");
  // Files keep anonymous blocks by their letter alone ("*U") and may give
  // the paper spaces of further layouts the one name: each gets a number
  // that makes its name unique, as the DXF spells them.
  for (std::size_t i = 2; i < d_.blocks.size(); ++i) {
    std::string& name = d_.blocks[i].name;
    const bool anonymous = name.size() == 2 && name[0] == '*';
    bool taken = anonymous;
    for (std::size_t k = 0; k < i && !taken; ++k) taken = SameName(d_.blocks[k].name, name);
    if (!taken) continue;
    const std::string stem = name;
    for (int n = anonymous ? 1 : 0;; ++n) {
      name = stem + std::to_string(n);
      bool clash = false;
      for (std::size_t k = 0; k < d_.blocks.size() && !clash; ++k)
        clash = k != i && SameName(d_.blocks[k].name, name);
      if (!clash) break;
    }
  }

  if (!d_.LayerByName("0")) {
    LayerRecord l;
    l.handle = ++highest_;
    l.name = "0";
    d_.layers.push_back(std::move(l));
  }
  std::unordered_map<std::uint64_t, std::size_t> layerAt, blockAt, lineTypeAt;
  for (std::size_t i = 0; i < d_.layers.size(); ++i) layerAt.emplace(d_.layers[i].handle, i);
  for (std::size_t i = 0; i < d_.blocks.size(); ++i) blockAt.emplace(d_.blocks[i].handle, i);
  for (std::size_t i = 0; i < d_.lineTypes.size(); ++i)
    lineTypeAt.emplace(d_.lineTypes[i].handle, i);
  const Handle layer0 = d_.LayerByName("0")->handle;
  auto lineTypeNamed = [&](std::string_view name) -> Handle {
    const LineTypeRecord* l = d_.LineTypeByName(name);
    return l ? l->handle : 0;
  };
  const Handle byBlock = lineTypeNamed("BYBLOCK"), continuous = lineTypeNamed("CONTINUOUS");
  for (auto& l : d_.layers)
    if (!lineTypeAt.count(l.lineType)) l.lineType = continuous;
  std::unordered_map<std::uint64_t, std::string> appNamed;
  for (const auto& a : d_.appIds) appNamed.emplace(a.handle, a.name);

  auto fail = [&](std::uint32_t at, const std::string& what) { throw DwgDamaged{at, what}; };

  // Entities that follow another (vertices, attributes, sequence ends) by
  // the handle of that one: the chain from its first to its last one and
  // its sequence end; else those that name it as their owner.
  // Only those that follow another are looked up.
  std::unordered_map<std::uint64_t, std::size_t> indexOf;
  for (std::size_t i = 0; i < entities_.size(); ++i)
    if (entities_[i].follows) indexOf.emplace(bodies_[i].header.handle, i);
  std::vector<bool> claimed(entities_.size(), false);
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> following;
  for (std::size_t pi = 0; pi < entities_.size(); ++pi) {
    const PendingEntity& p = entities_[pi];
    if (p.seqend == 0) continue;
    std::vector<std::size_t>& list = following[bodies_[pi].header.handle];
    std::uint64_t at = p.first;
    // The chain is walked at most once over all entities: a loop or a
    // link outside it ends the walk.
    for (std::size_t steps = 0; at != 0 && steps < entities_.size(); ++steps) {
      auto it = indexOf.find(at);
      if (it == indexOf.end() || claimed[it->second] || !entities_[it->second].follows) break;
      claimed[it->second] = true;
      list.push_back(it->second);
      if (at == p.last) break;
      at = entities_[it->second].next;
    }
    if (auto it = indexOf.find(p.seqend);
        it != indexOf.end() && !claimed[it->second] && entities_[it->second].follows) {
      claimed[it->second] = true;
      list.push_back(it->second);
    }
  }
  std::vector<std::vector<std::size_t>> inBlock(d_.blocks.size());
  const DimStyleRecord* standardDimStyle = d_.DimStyleByName("STANDARD");
  const Handle dimStyle0 = standardDimStyle ? standardDimStyle->handle : 0;
  // The records annotations name: a dimension's picture block that the
  // drawing lacks is dropped, a missing style is the standard one, as the
  // DXF reader takes them.
  for (std::size_t i : annotations_) {
    cad::Entity& pe = bodies_[i];
    if (auto* dim = std::get_if<DimensionData>(&pe.data)) {
      if (!blockAt.count(dim->block)) dim->block = 0;
      if (!d_.DimStyleByHandle(dim->style)) dim->style = dimStyle0;
    } else if (auto* ld = std::get_if<LeaderData>(&pe.data)) {
      if (!d_.DimStyleByHandle(ld->dimStyle)) ld->dimStyle = dimStyle0;
    } else if (auto* ml = std::get_if<MLineData>(&pe.data)) {
      const MLineStyleObject* st = d_.MLineStyleByHandle(ml->style);
      if (!st) st = d_.MLineStyleByName("STANDARD");
      ml->style = st ? st->handle : 0;
      if (st) ml->styleName = st->name;
    }
  }
  // The records an entity's header names, and the block it belongs to.
  Handle lastLayer = layer0, lastLineType = 0;
  auto settle = [&](PendingEntity& p, EntityHeader& h) {
    // Entities in a row mostly share their layer and line type: the last
    // ones found are tried first.
    if (h.layer != lastLayer) {
      if (!layerAt.count(h.layer)) h.layer = layer0;
      lastLayer = h.layer;
    }
    switch (p.lineTypeBy) {
      case 0:
        h.lineType = 0;
        break;
      case 1:
        h.lineType = byBlock;
        break;
      case 2:
        h.lineType = continuous;
        break;
      default:
        if (h.lineType != lastLineType && !lineTypeAt.count(h.lineType)) h.lineType = 0;
        lastLineType = h.lineType;
        break;
    }
    for (auto& x : p.xdata) {
      auto it = appNamed.find(x.app);
      if (it == appNamed.end()) fail(p.address, "extended data names no application");
      h.xdata.push_back({1001, it->second, {}, 0, 0});
      for (auto& item : x.items) {
        if (item.code == 1003) {
          // A layer is stored by its handle; the toolkit keeps its name.
          const LayerRecord* l = d_.LayerByHandle(std::strtoull(item.text.c_str(), nullptr, 16));
          item.text = l ? l->name : "0";
        }
        h.xdata.push_back(std::move(item));
      }
    }
    std::uint64_t owner = p.owner;
    if (p.space == 1) owner = d_.blocks[1].handle;
    if (p.space == 2) owner = d_.blocks[0].handle;
    return owner;
  };
  for (std::size_t i = 0; i < blockEnds_.size(); ++i) {
    const EntityHeader& h = blockEndBodies_[i].header;
    auto it = blockAt.find(settle(blockEnds_[i], blockEndBodies_[i].header));
    if (it == blockAt.end())
      fail(blockEnds_[i].address, "a block entity belongs to no block record");
    BlockRecord& b = d_.blocks[it->second];
    if (h.type == kEntBlock) {
      b.beginHandle = h.handle;
      b.layer = h.layer;
    } else {
      b.endHandle = h.handle;
    }
  }
  std::uint64_t lastOwner = 0;
  std::size_t lastBlock = 0;
  bool haveOwner = false;
  for (std::size_t i = 0; i < entities_.size(); ++i) {
    PendingEntity& p = entities_[i];
    const std::uint64_t owner = settle(p, bodies_[i].header);
    if (claimed[i]) continue;
    if (p.follows && p.space == 0) {
      following[p.owner].push_back(i);
      continue;
    }
    if (owner != lastOwner || !haveOwner) {
      auto it = blockAt.find(owner);
      if (it == blockAt.end()) fail(p.address, "an entity belongs to no block record");
      lastOwner = owner;
      lastBlock = it->second;
      haveOwner = true;
    }
    inBlock[lastBlock].push_back(i);
    bodies_[i].header.owner = d_.blocks[lastBlock].handle;
  }
  // Each block's entities in order, those that follow one after it.
  std::vector<std::vector<std::size_t>> order(d_.blocks.size());
  for (std::size_t b = 0; b < d_.blocks.size(); ++b) {
    order[b].reserve(inBlock[b].size());
    for (std::size_t i : inBlock[b]) {
      order[b].push_back(i);
      // Most drawings have no vertices or attributes left by now: no
      // look-up (nor a read of the entity) for each of their entities.
      if (following.empty()) continue;
      auto f = following.find(bodies_[i].header.handle);
      if (f == following.end()) continue;
      order[b].insert(order[b].end(), f->second.begin(), f->second.end());
      for (std::size_t k : f->second) bodies_[k].header.owner = d_.blocks[b].handle;
      following.erase(f);
    }
  }
  for (const auto& [owner, list] : following)
    if (!list.empty())
      fail(entities_[list.front()].address,
           "a vertex, attribute or sequence end follows no entity");
  // The largest block whose entities come in file order takes the decoded
  // list itself, closed up in place (each entity moves to a lower or the
  // same place, after the other blocks have taken theirs): no second copy
  // of the drawing's entities.
  std::size_t inPlace = d_.blocks.size();
  for (std::size_t b = 0; b < d_.blocks.size(); ++b)
    if (std::is_sorted(order[b].begin(), order[b].end()) &&
        std::adjacent_find(order[b].begin(), order[b].end()) == order[b].end() &&
        (inPlace == d_.blocks.size() || order[b].size() > order[inPlace].size()))
      inPlace = b;
  for (std::size_t b = 0; b < d_.blocks.size(); ++b) {
    if (b == inPlace) continue;
    auto& list = d_.blocks[b].entities;
    list.reserve(order[b].size());
    for (std::size_t i : order[b]) list.push_back(std::move(bodies_[i]));
  }
  if (inPlace < d_.blocks.size()) {
    const std::vector<std::size_t>& o = order[inPlace];
    for (std::size_t k = 0; k < o.size(); ++k)
      if (o[k] != k) bodies_[k] = std::move(bodies_[o[k]]);
    bodies_.erase(bodies_.begin() + static_cast<std::ptrdiff_t>(o.size()), bodies_.end());
    d_.blocks[inPlace].entities = std::move(bodies_);
  }
  for (auto& b : d_.blocks) {
    if (b.layer == 0) b.layer = layer0;
    if (b.beginHandle == 0) b.beginHandle = ++highest_;
    if (b.endHandle == 0) b.endHandle = ++highest_;
  }
  for (const auto& dict : d_.dictionaries)
    if (dict.owner == 0) {
      d_.rootDictionary = dict.handle;
      break;
    }
  // The header variables that name records: the names of the records their
  // handles give ("" for none).
  for (const DwgHeaderRef& ref : refs) {
    const std::string_view role = ref.role;
    if (role == "NAMED_OBJECTS" && d_.DictionaryByHandle(ref.handle))
      d_.rootDictionary = ref.handle;
    if (ref.name.empty()) continue;
    if (role == "HANDSEED") {
      highest_ = std::max(highest_, ref.handle == 0 ? 0 : ref.handle - 1);
      continue;
    }
    std::string name;
    auto nameIn = [&](const auto& records) {
      for (const auto& rec : records)
        if (rec.handle == ref.handle) return rec.name;
      return std::string();
    };
    int code = 2;
    if (role == "CLAYER") {
      name = nameIn(d_.layers);
      if (name.empty()) name = "0";
      code = 8;
    } else if (role == "TEXTSTYLE" || role == "DIMTXSTY") {
      name = nameIn(d_.textStyles);
      code = 7;
    } else if (role == "CELTYPE") {
      name = nameIn(d_.lineTypes);
      if (name.empty()) name = "BYLAYER";
      code = 6;
    } else if (role == "DIMSTYLE") {
      name = nameIn(d_.dimStyles);
    } else if (role == "CMLSTYLE") {
      name = nameIn(d_.mlineStyles);
    } else if (role.starts_with("DIMBLK") || role == "DIMLDRBLK") {
      name = nameIn(d_.blocks);
      code = 1;
    } else if (role == "CPSNID") {
      d_.header.SetHandle(ref.name, ref.handle, 390);
      continue;
    } else {
      name = nameIn(d_.ucss);
    }
    d_.header.SetString(ref.name, name, code);
  }

  d_.header.SetString("$ACADVER", header.version);
  d_.header.SetString("$DWGCODEPAGE", DwgCodePageKnownName(header.codePage), 3);
  if (!d_.header.Find("$CLAYER")) d_.header.SetString("$CLAYER", "0", 8);
  d_.header.SetHandle("$HANDSEED", highest_ + 1);
  d_.versionRead = static_cast<std::int16_t>(std::atoi(header.version.c_str() + 2));
  d_.NoteHandle(highest_);
}

}  // namespace

std::string_view DwgCodePageName(std::uint16_t number) {
  static constexpr const char* kNames[] = {
      "",          "ASCII",     "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5",
      "ISO8859-6", "ISO8859-7", "ISO8859-8", "ISO8859-9", "DOS437",    "DOS850",    "DOS852",
      "DOS855",    "DOS857",    "DOS860",    "DOS861",    "DOS863",    "DOS864",    "DOS865",
      "DOS869",    "DOS932",    "MACINTOSH", "BIG5",      "KSC5601",   "JOHAB",     "DOS866",
      "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312",    "ANSI_1253", "ANSI_1254", "ANSI_1255",
      "ANSI_1256", "ANSI_1257", "ANSI_874",  "ANSI_932",  "ANSI_936",  "ANSI_949",  "ANSI_950",
      "ANSI_1361", "",          "ANSI_1258"};
  return number < std::size(kNames) ? kNames[number] : "";
}

std::string_view DwgCodePageKnownName(std::uint16_t number) {
  const std::string_view page = DwgCodePageName(number);
  return page.empty() || DwgCodePageIndex(page) < 0 ? "ANSI_1252" : page;
}

std::uint16_t DwgCodePageNumber(std::string_view name) {
  const std::int16_t page = DwgCodePageIndex(name);
  std::uint16_t number = 30;
  for (std::uint16_t n = 0; n < 64; ++n)
    if (page >= 0 && DwgCodePageIndex(DwgCodePageName(n)) == page && !DwgCodePageName(n).empty())
      number = n;
  return number;
}

DwgDecodeReport DwgDecodeObjects(std::string_view file, const DwgFileHeader& header,
                                 const std::vector<DwgClass>& classes,
                                 const std::vector<DwgMapEntry>& map,
                                 const std::vector<DwgHeaderRef>& refs, Drawing& d,
                                 const std::vector<DwgObjectFrame>* frames) {
  for (const auto& c : classes) {
    if (c.dxfName == "LWPOLYLINE") d.lwPolylineType = c.number;
    if (c.dxfName == "HATCH") d.hatchType = c.number;
  }
  if (d.lwPolylineType == d.hatchType) d.hatchType = d.lwPolylineType == 500 ? 501 : 500;
  Decoder dec(file, header, classes, d);
  dec.Reserve(map.size());
  const auto& step = kit::Get().hooks.dwgStep;
  std::int32_t reported = -1;
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (frames)
      dec.Object(map[i], (*frames)[i]);
    else
      dec.Object(map[i], DwgReadObjectFrame(file, map[i].address, header.version == "AC1015"));
    const auto pos = static_cast<std::int32_t>((i + 1) * 100 / map.size());
    if (step && pos != reported) step(reported = pos);
  }
  dec.Finish(header, refs);
  return dec.report;
}

}  // namespace cad

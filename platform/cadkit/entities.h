// The toolkit's entity record: a common header (type, handle, owner, layer and
// line-type handles, colour index, thickness, extrusion, extended data) and
// the typed data of the entity's kind. Entity types are the toolkit's fixed
// numbers; HATCH and LWPOLYLINE have numbers that each drawing assigns (500
// and up, as class numbers are). Entities the program never converts
// (REGION, 3DSOLID, BODY, VIEWPORT, RAY, XLINE, TOLERANCE, IMAGE, proxies and
// unknown kinds) are kept as an `OtherData` record: their DXF name and groups
// as read, so a walk passes them over and a save writes them back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cadkit/cad_types.h"

namespace cad {

enum EntityType : std::int16_t {
  kEntNone = 0,
  kEntLine = 1,
  kEntPoint = 2,
  kEntCircle = 3,
  kEntShape = 4,
  kEntEllipse = 5,
  kEntSpline = 6,
  kEntText = 7,
  kEntArc = 8,
  kEntTrace = 9,
  kEntRegion = 10,
  kEntSolid = 11,
  kEntBlock = 12,
  kEntEndBlk = 13,
  kEntInsert = 14,
  kEntAttdef = 15,
  kEntAttrib = 16,
  kEntSeqend = 17,
  kEntPolyline = 19,
  kEntVertex = 20,
  kEnt3dLine = 21,
  kEnt3dFace = 22,
  kEntDimension = 23,
  kEntViewport = 24,
  kEnt3dSolid = 25,
  kEntRay = 26,
  kEntXline = 27,
  kEntMText = 28,
  kEntLeader = 29,
  kEntTolerance = 30,
  kEntMLine = 31,
  kEntBody = 35,
  // Kinds without a number of their own: kept as read.
  kEntOther = 99,
};

struct LineData {
  Point3 start, end;
  bool operator==(const LineData&) const = default;
};
struct PointData {
  Point3 location;
  double xAxisAngle = 0;  // radians
  bool operator==(const PointData&) const = default;
};
struct CircleData {
  Point3 centre;
  double radius = 0;
  bool operator==(const CircleData&) const = default;
};
struct ArcData {
  Point3 centre;
  double radius = 0;
  double startAngle = 0, endAngle = 0;  // radians
  bool operator==(const ArcData&) const = default;
};
struct EllipseData {
  Point3 centre;
  Point3 majorAxis;  // end of the major axis, relative to the centre
  double ratio = 1;  // minor / major
  double startParam = 0, endParam = 6.283185307179586;
  bool operator==(const EllipseData&) const = default;
};
struct SplineData {
  std::int16_t flags = 0;  // 1 closed, 2 periodic, 4 rational, 8 planar
  std::int16_t degree = 3;
  std::vector<double> knots;
  std::vector<double> weights;
  std::vector<Point3> controls;
  std::vector<Point3> fits;
  Point3 startTangent, endTangent;
  bool operator==(const SplineData&) const = default;
};
// TEXT, ATTDEF and ATTRIB.
struct TextData {
  Point3 insertion, alignment;
  double height = 0;
  double rotation = 0;  // radians
  double widthFactor = 1;
  double oblique = 0;  // radians
  Handle style = 0;
  std::int16_t generation = 0, hAlign = 0, vAlign = 0;
  std::string text;         // the value; the default value of an ATTDEF
  std::string tag, prompt;  // ATTDEF and ATTRIB
  std::int16_t attributeFlags = 0;
  bool operator==(const TextData&) const = default;
};
struct MTextData {
  Point3 insertion;
  Point3 direction{1, 0, 0};
  double height = 0, referenceWidth = 0;
  double rotation = 0;  // radians, used when no direction is given
  std::int16_t attachment = 1, drawingDirection = 1, lineSpacingStyle = 1;
  double lineSpacing = 1;
  Handle style = 0;
  // The extents of the text as laid out; kept in DWG files, not in DXF.
  double extentsHeight = 0, extentsWidth = 0;
  std::string text;  // whole text; files cut it into 250-character chunks
  bool operator==(const MTextData&) const = default;
};
// SOLID, TRACE and 3DFACE (3DFACE flags are its invisible edges).
struct FaceData {
  std::array<Point3, 4> corners;
  std::int16_t invisibleEdges = 0;
  bool operator==(const FaceData&) const = default;
};
struct PolylineData {
  std::int16_t flags =
      0;  // 1 closed, 2 curve fit, 4 spline fit, 8 3D, 16 mesh, 32 closed N, 64 polyface
  Point3 elevation;
  double startWidth = 0, endWidth = 0;
  std::int16_t meshM = 0, meshN = 0, smoothM = 0, smoothN = 0, curveType = 0;
  bool operator==(const PolylineData&) const = default;
};
struct VertexData {
  Point3 location;
  double startWidth = 0, endWidth = 0, bulge = 0, tangent = 0;
  std::int16_t flags = 0;                 // 32 3D, 64 mesh, 128 polyface, 16 spline frame, ...
  std::array<std::int16_t, 4> indices{};  // polyface face records
  bool operator==(const VertexData&) const = default;
};
struct LwVertex {
  double x = 0, y = 0, startWidth = 0, endWidth = 0, bulge = 0;
  bool operator==(const LwVertex&) const = default;
};
struct LwPolylineData {
  std::int16_t flags = 0;  // 1 closed, 128 plinegen
  double elevation = 0, constantWidth = 0;
  std::vector<LwVertex> vertices;
  // The file gives a bulge with each vertex (DXF group 42, the DWG bulge
  // count), whatever the values: a reader turns such a polyline into
  // segments of its own.
  bool bulges = false;
  bool operator==(const LwPolylineData&) const = default;
};
struct LeaderData {
  Handle dimStyle = 0;
  std::int16_t arrowHead = 1, pathType = 0, creation = 3, hookline = 0;
  double textHeight = 0, textWidth = 0;
  std::int16_t colour = 256;  // the leader's colour when its style draws it by block
  std::vector<Point3> vertices;
  Handle annotation = 0;
  bool operator==(const LeaderData&) const = default;
};
struct HatchData {
  Point3 elevation;
  std::string patternName = "SOLID";
  std::int16_t solidFill = 1, associative = 0, style = 0, patternType = 1;
  double patternAngle = 0, patternScale = 1;  // radians
  std::int16_t doubleHatch = 0;
  std::int32_t pathCount = 0, patternLineCount = 0;
  ChunkList boundary;  // layout in cad_types.h
  ChunkList pattern;
  std::vector<Point2> seeds;
  bool operator==(const HatchData&) const = default;
};
struct InsertData {
  Handle block = 0;  // the block record
  Point3 insertion;
  Point3 scale{1, 1, 1};
  double rotation = 0;  // radians
  std::int16_t columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  bool attributesFollow = false;
  bool operator==(const InsertData&) const = default;
};
struct DimensionData {
  Handle block = 0;  // the anonymous block of the picture, when any
  Handle style = 0;
  std::int16_t dimType =
      0;  // 0 rotated, 1 aligned, 2 angular, 3 diameter, 4 radius, 5 3-point angular, 6 ordinate;
          // +32 block own, +64 ordinate X, +128 user text position
  Point3 definition, textMid, p13, p14, p15, p16;
  double rotation = 0, oblique = 0, textRotation = 0, leaderLength = 0;  // angles in radians
  std::int16_t attachment = 5;
  std::string text;
  // The insertion point of the block (DXF 12), with the mark that the entity
  // stores one.
  Point3 insertion;
  bool hasInsertion = false;
  bool operator==(const DimensionData&) const = default;
};
struct MLineVertex {
  Point3 location, direction, miter;
  std::vector<std::vector<double>> elementParams;  // per element of the style
  std::vector<std::vector<double>> fillParams;
  bool operator==(const MLineVertex&) const = default;
};
struct MLineData {
  Handle style = 0;
  std::string styleName = "STANDARD";
  double scale = 1;
  std::int16_t justification = 0, flags = 1, styleElements = 0;
  Point3 start;
  std::vector<MLineVertex> vertices;
  bool operator==(const MLineData&) const = default;
};
struct BlockData {
  std::string name;
  std::int16_t flags = 0;
  Point3 base;
  std::string xrefPath, description;
  bool operator==(const BlockData&) const = default;
};
struct EmptyData {
  bool operator==(const EmptyData&) const = default;
};
// A group of an entity or object kept as read: code and value text.
struct RawGroup {
  std::int16_t code = 0;
  std::string value;
  bool operator==(const RawGroup&) const = default;
};
struct OtherData {
  std::string dxfName;
  std::vector<RawGroup> groups;  // everything after the common groups
  bool operator==(const OtherData&) const = default;
};

using EntityBody =
    std::variant<EmptyData, LineData, PointData, CircleData, ArcData, EllipseData, SplineData,
                 TextData, MTextData, FaceData, PolylineData, VertexData, LwPolylineData,
                 LeaderData, HatchData, InsertData, DimensionData, MLineData, BlockData, OtherData>;

struct EntityHeader {
  std::int16_t type = kEntNone;
  Handle handle = 0;
  Handle owner = 0;
  Handle layer = 0;
  Handle lineType = 0;        // 0 is BYLAYER
  std::int16_t colour = 256;  // 256 by layer, 0 by block, negative: layer off
  double thickness = 0;
  double lineTypeScale = 1;
  Point3 extrusion{0, 0, 1};
  bool paperSpace = false;
  bool invisible = false;
  // Group 370 (2000 files): hundredths of a millimetre; -1 by layer, -2 by
  // block, -3 the default.
  std::int16_t lineWeight = -1;
  std::vector<XDataItem> xdata;  // empty: none
  bool operator==(const EntityHeader&) const = default;
};

struct Entity {
  EntityHeader header;
  EntityBody data;
  bool operator==(const Entity&) const = default;
};

// The DXF name of an entity type, "" for `kEntOther` and unknown numbers.
const char* EntityDxfName(std::int16_t type);

}  // namespace cad

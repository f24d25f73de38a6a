/*
 * Builds a drawing in memory that holds many kinds of entity with known values, and turns an
 * entity into one line of text so that two of them can be compared. The line type, the layer and
 * the door block are made first, because later records refer to them by handle. Entities then go
 * through one helper into the list of a block, of the drawing's space or of a dimension's picture.
 * Their order in the list matters: vertices and attributes belong to the polyline or insert before
 * them, up to the closing SEQEND. The text form rounds its reals, so tiny numeric differences do
 * not show.
 */
#include "tests/cadkit/drawing_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace cad;

namespace {

// Starts from the drawing's defaults for the type, sets the common header values and then calls
// fill, which may override any of them. The fills use std::get, which throws if the body does not
// hold the data kind they name. The layer WALLS must already exist, since its record is
// dereferenced without a test.
void Add(Drawing& d, EntityList& list, std::int16_t type, auto fill,
         std::vector<XDataItem> xdata = {}) {
  EntityHeader h;
  h.type = type;
  EntityBody body;
  DwgEntityDefaults(d, h, body);
  h.layer = d.LayerByName("WALLS")->handle;
  h.colour = 3;
  h.xdata = std::move(xdata);
  fill(h, body);
  // Taken after fill has run, so a handle set by fill would be replaced.
  h.handle = DwgNextHandle(d);
  if (!DwgEntityListAppend(d, list, h, body)) std::abort();  // the fixture itself is wrong
}

// Prints five decimals and a trailing space that keeps neighbouring numbers apart. Values that
// would round to nothing become plain zero first: -0.000001 gives 0.00000 and not -0.00000, so the
// sign of a rounding error makes no difference.
std::string F(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.5f ", std::fabs(v) < 5e-6 ? 0.0 : v);
  return b;
}
std::string P(const Point3& p) { return F(p.x) + F(p.y) + F(p.z); }

}  // namespace

// Returns null if the new drawing cannot be made. Otherwise the caller owns the result.
std::unique_ptr<Drawing> MakeEveryEntityDrawing() {
  auto d = DwgNewDrawing(kVersionAC1015);
  if (!d) return d;
  Drawing& dr = *d;
  LineTypeRecord dashed;
  DwgLinetypeDefaults(dr, dashed);
  dashed.name = "DASHED";
  dashed.description = "__ __";
  // A positive length is a dash and a negative one a gap: 0.5 drawn, 0.25 left out.
  dashed.dashes = {0.5, -0.25};
  DwgAddLinetype(dr, dashed);
  LayerRecord walls;
  DwgLayerDefaults(dr, walls);
  walls.name = "WALLS";
  walls.colour = 5;
  // The layer stores the line type's handle, so the line type has to be in the drawing before this
  // lookup.
  walls.lineType = dr.LineTypeByName("DASHED")->handle;
  DwgAddLayer(dr, walls);
  DwgSetLayerState(dr, dr.LayerByName("WALLS")->handle, true, false, false, true);

  // A block with an attribute definition and a line.
  BlockRecord door;
  door.name = "DOOR";
  door.flags = 2;
  DwgAddBlock(dr, door);
  EntityList blockList;
  DwgBlockEntityList(dr, DwgFindBlockByName(dr, "DOOR"), blockList);
  Add(dr, blockList, kEntLine, [](EntityHeader&, EntityBody& b) {
    std::get<LineData>(b) = {{0, 0, 0}, {1, 2, 0}};
  });
  Add(dr, blockList, kEntAttdef, [](EntityHeader&, EntityBody& b) {
    auto& t = std::get<TextData>(b);
    t.insertion = {0.5, 0.5, 0};
    t.height = 0.25;
    t.text = "D1";
    t.tag = "NUMBER";
    t.prompt = "Door number";
  });
  // Kept for the insert further down, whose fill captures it.
  const Handle doorHandle = DwgFindBlockByName(dr, "DOOR");

  // From here on entities go into this list, except the lines that make up the dimensions'
  // pictures.
  EntityList ms;
  DwgBlockEntityList(dr, DwgSpaceBlockHandle(dr, 1), ms);
  Add(dr, ms, kEntLine, [](EntityHeader& h, EntityBody& b) {
    h.thickness = 2.5;
    std::get<LineData>(b) = {{1, 2, 3}, {4.5, -6.25, 0}};
  });
  Add(dr, ms, kEntPoint, [](EntityHeader&, EntityBody& b) {
    std::get<PointData>(b).location = {7, 8, 0};
  });
  Add(dr, ms, kEntCircle, [](EntityHeader&, EntityBody& b) {
    std::get<CircleData>(b) = {{1, 1, 0}, 2.5};
  });
  Add(dr, ms, kEntArc, [](EntityHeader&, EntityBody& b) {
    // Angles are in radians: the arc runs from 30 to 225 degrees.
    std::get<ArcData>(b) = {{2, 3, 0}, 1.5, M_PI / 6, M_PI * 1.25};
  });
  Add(dr, ms, kEntEllipse, [](EntityHeader&, EntityBody& b) {
    // The major axis is a vector of length 3 and the ratio 0.5 makes the minor one 1.5. The
    // parameters 0.25 to 3.0 leave the ellipse open, so both ends have to be kept.
    std::get<EllipseData>(b) = {{0, 0, 0}, {3, 0, 0}, 0.5, 0.25, 3.0};
  });
  Add(dr, ms, kEntSpline, [](EntityHeader&, EntityBody& b) {
    auto& s = std::get<SplineData>(b);
    s.flags = 8;
    s.degree = 3;
    // A spline needs as many knots as control points plus degree plus one: 4 + 3 + 1 = 8.
    // Repeating the end knots four times makes the curve start and end on its outer control
    // points.
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s.controls = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  });
  Add(dr, ms, kEntText, [](EntityHeader&, EntityBody& b) {
    auto& t = std::get<TextData>(b);
    t.insertion = {1, 1, 0};
    // Differs from the insertion point, so mixing up the two would show in the description.
    t.alignment = {3, 1, 0};
    t.height = 0.5;
    t.rotation = M_PI / 4;
    t.widthFactor = 0.75;
    t.hAlign = 1;
    t.vAlign = 2;
    t.text = "Hello";
  });
  Add(dr, ms, kEntMText, [](EntityHeader&, EntityBody& b) {
    auto& t = std::get<MTextData>(b);
    t.insertion = {5, 5, 0};
    t.height = 0.3;
    t.referenceWidth = 10;
    // Longer than one 250-character chunk: written with continuations.
    for (int i = 0; i < 60; ++i) t.text += "word" + std::to_string(i) + " ";
    // The loop gives 10 words of 6 characters and 50 of 7, which is 410; these five make 415. The
    // \P is the paragraph break of multiline text.
    t.text += "\\Pend";
  });
  Add(dr, ms, kEntSolid, [](EntityHeader&, EntityBody& b) {
    // Solids and traces list their corners in a zigzag, with the third above the first and the
    // fourth above the second. The 3D face below goes round its outline instead.
    std::get<FaceData>(b).corners = {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0},
                                     Point3{1, 1, 0}};
  });
  Add(dr, ms, kEntTrace, [](EntityHeader&, EntityBody& b) {
    std::get<FaceData>(b).corners = {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{0, 2, 0},
                                     Point3{2, 2, 0}};
  });
  Add(dr, ms, kEnt3dFace, [](EntityHeader&, EntityBody& b) {
    auto& f = std::get<FaceData>(b);
    f.corners = {Point3{0, 0, 1}, Point3{1, 0, 1}, Point3{1, 1, 2}, Point3{0, 1, 2}};
    // 5 is 1 + 4, so the first and third edges are hidden and the other two stay visible.
    f.invisibleEdges = 5;
  });
  // Polylines: 2D with a bulge, 3D, polyface (two vertices and a face) and a
  // 2 by 2 polygon mesh.
  auto polyline = [&](std::int16_t flags, std::vector<VertexData> vertices, std::int16_t m = 0,
                      std::int16_t n = 0) {
    // Appends the polyline itself, then its vertices, then the SEQEND. The three steps must stay
    // in this order, as nothing but position ties a vertex to its polyline here.
    Add(dr, ms, kEntPolyline, [&](EntityHeader&, EntityBody& b) {
      auto& p = std::get<PolylineData>(b);
      p.flags = flags;
      p.meshM = m;
      p.meshN = n;
    });
    for (const auto& v : vertices)
      Add(dr, ms, kEntVertex, [&](EntityHeader&, EntityBody& b) { std::get<VertexData>(b) = v; });
    Add(dr, ms, kEntSeqend, [](EntityHeader&, EntityBody&) {});
  };
  // The vertices are reused for the next polylines. Each call copies them into its own vector, so
  // later changes do not reach what was already added.
  VertexData v1, v2, v3;
  v1.location = {0, 0, 0};
  // A bulge is the tangent of a quarter of the arc's angle. With 0.5 over a chord of length 2 the
  // arc spans about 106 degrees and rises 0.5 from the chord.
  v1.bulge = 0.5;
  v2.location = {2, 0, 0};
  polyline(1, {v1, v2});
  // Reset because v1 is used again, and the 3D polyline is to have straight segments.
  v1.bulge = 0;
  // The vertex flags go with the polyline's: 32 with 8 for 3D, 192 with 64 for the polyface, 64
  // with 16 for the mesh.
  v1.flags = v2.flags = 32;
  v2.location = {2, 0, 3};
  polyline(8, {v1, v2});
  v1.flags = v2.flags = 192;
  v3.location = {};
  v3.flags = 128;
  // Face corners are vertex numbers counted from 1. The minus sign hides the edge that starts
  // there, and 0 marks an unused corner.
  v3.indices = {1, 2, -1, 0};
  // For a polyface the two sizes are the number of vertices and of faces, here 2 and 1, matching
  // the records passed.
  polyline(64, {v1, v2, v3}, 2, 1);
  std::vector<VertexData> mesh(4);
  // The second direction runs fastest: the points come out as (0,0), (0,1), (1,0), (1,1), all at
  // height 1.
  for (int i = 0; i < 4; ++i) {
    mesh[static_cast<std::size_t>(i)].location = {static_cast<double>(i / 2),
                                                  static_cast<double>(i % 2), 1};
    mesh[static_cast<std::size_t>(i)].flags = 64;
  }
  polyline(16, mesh, 2, 2);
  // The type code is asked of the drawing instead of being a constant, as for the hatch below.
  Add(dr, ms, DwgLwPolylineTypeCode(dr), [](EntityHeader&, EntityBody& b) {
    auto& p = std::get<LwPolylineData>(b);
    p.flags = 1;
    p.vertices = {{0, 0, 0, 0, 0.25}, {4, 0, 0, 0, 0}, {4, 3, 0, 0, -1}};
    p.bulges = true;
  });
  Add(dr, ms, kEntLeader, [](EntityHeader&, EntityBody& b) {
    std::get<LeaderData>(b).vertices = {{0, 0, 0}, {2, 2, 0}, {4, 2, 0}};
    std::get<LeaderData>(b).colour = 4;
  });
  Add(dr, ms, DwgHatchTypeCode(dr), [](EntityHeader&, EntityBody& b) {
    auto& hd = std::get<HatchData>(b);
    hd.patternName = "ANSI31";
    hd.solidFill = 0;
    hd.patternType = 2;
    hd.patternAngle = 0;
    hd.patternScale = 1;
    // Must agree with the number of paths written into the boundary chunk, which are the two
    // below.
    hd.pathCount = 2;
    ChunkWriter w = DwgChunkWriterOpen(hd.boundary);
    // A polyline path with bulges...
    DwgChunkWrite4(w, kHatchPathExternal | kHatchPathPolyline);
    // The two flags say that bulges are present and that the path is closed; then come the vertex
    // count and, for each vertex, a point and its bulge.
    DwgChunkWrite2(w, 1);
    DwgChunkWrite2(w, 1);
    DwgChunkWrite4(w, 3);
    for (Point2 p : {Point2{0, 0}, Point2{10, 0}, Point2{10, 10}}) {
      DwgChunkWrite16(w, p);
      // Just (10,0) gets a bulge, so the side from there to (10,10) is an arc and the other two
      // are straight.
      DwgChunkWrite8(w, p.x == 10 && p.y == 0 ? 0.5 : 0.0);
    }
    DwgChunkWrite4(w, 0);
    // ...and an edge path: a line and an arc.
    DwgChunkWrite4(w, 0);
    // Two edges follow, each led by its kind: 1 for a line with start and end, 2 for an arc with
    // centre, radius, angles and direction.
    DwgChunkWrite4(w, 2);
    DwgChunkWrite2(w, 1);
    DwgChunkWrite16(w, {2, 2});
    DwgChunkWrite16(w, {4, 2});
    DwgChunkWrite2(w, 2);
    // Centre (3,2), radius 1, from 0 to 180 degrees: the arc starts at (4,2), where the line
    // ended, and returns to (2,2), so the loop closes.
    DwgChunkWrite16(w, {3, 2});
    DwgChunkWrite8(w, 1);
    DwgChunkWrite8(w, 0);
    DwgChunkWrite8(w, M_PI);
    DwgChunkWrite2(w, 1);
    DwgChunkWrite4(w, 0);
    DwgChunkWriterClose(w);
    // Matches the single pattern line written below: its angle, base point, offset to the next
    // line, dash count and dashes.
    hd.patternLineCount = 1;
    ChunkWriter pw = DwgChunkWriterOpen(hd.pattern);
    DwgChunkWrite8(pw, M_PI / 4);
    DwgChunkWrite16(pw, {0, 0});
    // This offset is at right angles to the 45 degree line, so neighbouring lines lie about 0.707
    // apart.
    DwgChunkWrite16(pw, {-0.5, 0.5});
    DwgChunkWrite2(pw, 2);
    DwgChunkWrite8(pw, 0.5);
    DwgChunkWrite8(pw, -0.25);
  });
  Add(dr, ms, kEntInsert, [&](EntityHeader&, EntityBody& b) {
    auto& in = std::get<InsertData>(b);
    in.block = doorHandle;
    in.insertion = {10, 10, 0};
    in.scale = {2, 2, 1};
    in.rotation = M_PI / 2;
    // Three columns and two rows make an array of six doors.
    in.columns = 3;
    in.rows = 2;
    in.columnSpacing = 5;
    in.rowSpacing = 4;
    // Announces that attributes come next, so the ATTRIB and the SEQEND must directly follow this
    // insert.
    in.attributesFollow = true;
  });
  Add(dr, ms, kEntAttrib, [](EntityHeader&, EntityBody& b) {
    auto& t = std::get<TextData>(b);
    t.insertion = {10.5, 10.5, 0};
    t.height = 0.25;
    // The same tag as the attribute definition in DOOR, with a value of its own.
    t.tag = "NUMBER";
    t.text = "D7";
  });
  Add(dr, ms, kEntSeqend, [](EntityHeader&, EntityBody&) {});
  // The arguments come as code, text, real, integer, so an integer item has to pass a zero for the
  // real.
  auto item = [](std::int16_t code, std::string text, double real = 0, std::int32_t integer = 0) {
    XDataItem x;
    x.code = code;
    x.text = std::move(text);
    x.real = real;
    x.integer = integer;
    return x;
  };
  // Dimension style overrides: between the braces each 1070 item names a setting and the next item
  // holds its value. Setting 173 gets the integer 1 and setting 41 the real 0.125.
  const std::vector<XDataItem> dstyle = {
      item(1001, "ACAD"),   item(1000, "DSTYLE"),  item(1002, "{"),       item(1070, "", 0, 173),
      item(1070, "", 0, 1), item(1070, "", 0, 41), item(1040, "", 0.125), item(1002, "}")};
  for (std::int16_t type : {0, 1, 2, 3, 4, 5, 6}) {
    // Each dimension's picture is an anonymous block; they all ask for the
    // same name and the drawing numbers them.
    BlockRecord picture;
    picture.name = "*OBDR";
    picture.flags = 1;
    // The handle is chosen here and used from then on, because a lookup by name would not work
    // once the drawing has numbered the block.
    picture.handle = DwgNextHandle(dr);
    DwgAddBlock(dr, picture);
    EntityList pictureList;
    DwgBlockEntityList(dr, picture.handle, pictureList);
    Add(dr, pictureList, kEntLine, [&](EntityHeader&, EntityBody& b) {
      // The end point carries the type, so each picture differs: type 3 ends at (3,1,0).
      std::get<LineData>(b) = {{0, 0, 0}, {static_cast<double>(type), 1, 0}};
    });
    Add(
        dr, ms, kEntDimension,
        [&](EntityHeader&, EntityBody& b) {
          auto& dim = std::get<DimensionData>(b);
          dim.block = picture.handle;
          dim.dimType = type;
          if (type == 6) {
            dim.hasInsertion = true;
            dim.insertion = {0.5, 0.25, 0};
          }
          dim.definition = {1, 2, 0};
          dim.textMid = {3, 4, 0};
          // Only the points a type uses are set. Types 0, 1 and 6 get p13 and p14; type 2 gets p13
          // to p16; types 3 and 4 get p15 and a leader length; type 5 gets p13 to p15.
          if (type <= 1 || type == 2 || type >= 5) dim.p13 = {5, 6, 0};
          if (type <= 2 || type >= 5) dim.p14 = {7, 8, 0};
          if (type >= 2 && type <= 5) dim.p15 = {9, 10, 0};
          if (type == 2) dim.p16 = {11, 12, 0};
          if (type == 3 || type == 4) dim.leaderLength = 1.5;
          if (type == 0) dim.rotation = M_PI / 3;
          // The marker that stands for the measured value in a dimension's text.
          dim.text = "<>";
        },
        dstyle);
  }
  Add(dr, ms, kEntMLine, [](EntityHeader&, EntityBody& b) {
    auto& m = std::get<MLineData>(b);
    m.start = {0, 0, 0};
    for (double x : {0.0, 5.0}) {
      MLineVertex v;
      v.location = {x, 0, 0};
      v.direction = {1, 0, 0};
      v.miter = {0, 1, 0};
      // One list for each of the two elements, which lie 0.5 to either side of the line. The fill
      // lists need the same count, even though they are empty.
      v.elementParams = {{0.5, 0}, {-0.5, 0}};
      v.fillParams = {{}, {}};
      m.vertices.push_back(v);
    }
  });
  return d;
}

// Writes the header values first and then those of the entity's own data. Handles are resolved to
// names, so the text does not depend on how handles were numbered, and one that leads nowhere
// prints a placeholder.
std::string DescribeEntity(const Drawing& dc, const Entity& e) {
  // The drawing is used for nothing but lookups here; the cast lets them be called on the const
  // reference.
  Drawing& d = const_cast<Drawing&>(dc);
  const EntityHeader& h = e.header;
  std::string s = d.EntityName(h.type) +
                  " layer=" + (d.LayerByHandle(h.layer) ? d.LayerByHandle(h.layer)->name : "?") +
                  " colour=" + std::to_string(h.colour) + " thick=" + F(h.thickness) + " xdata=";
  for (const auto& x : h.xdata)
    s += std::to_string(x.code) + ":" + x.text + F(x.real) + std::to_string(x.integer) + ",";
  s += " | ";
  // Picks the branch from the data kind at compile time. A kind without a branch adds nothing to
  // the text, so a new one needs its own branch before its differences can show.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, LineData>)
          s += P(v.start) + P(v.end);
        else if constexpr (std::is_same_v<T, PointData>)
          s += P(v.location) + F(v.xAxisAngle);
        else if constexpr (std::is_same_v<T, CircleData>)
          s += P(v.centre) + F(v.radius);
        else if constexpr (std::is_same_v<T, ArcData>)
          s += P(v.centre) + F(v.radius) + F(v.startAngle) + F(v.endAngle);
        else if constexpr (std::is_same_v<T, EllipseData>)
          s += P(v.centre) + P(v.majorAxis) + F(v.ratio) + F(v.startParam) + F(v.endParam);
        else if constexpr (std::is_same_v<T, SplineData>) {
          s += std::to_string(v.flags) + " " + std::to_string(v.degree) + " ";
          for (double k : v.knots) s += F(k);
          for (const auto& p : v.controls) s += P(p);
        } else if constexpr (std::is_same_v<T, TextData>) {
          // Text, attribute definitions and attributes share this branch. The bars keep text, tag
          // and prompt apart even when some are empty.
          s += P(v.insertion) + P(v.alignment) + F(v.height) + F(v.rotation) + F(v.widthFactor) +
               v.text + "|" + v.tag + "|" + v.prompt + "|" + std::to_string(v.hAlign) +
               std::to_string(v.vAlign) +
               (d.TextStyleByHandle(v.style) ? d.TextStyleByHandle(v.style)->name : "?");
        } else if constexpr (std::is_same_v<T, MTextData>) {
          s += P(v.insertion) + F(v.height) + F(v.referenceWidth) + std::to_string(v.attachment) +
               v.text;
        } else if constexpr (std::is_same_v<T, FaceData>) {
          for (const auto& p : v.corners) s += P(p);
          s += std::to_string(v.invisibleEdges);
        } else if constexpr (std::is_same_v<T, PolylineData>) {
          s += std::to_string(v.flags) + " " + std::to_string(v.meshM) + " " +
               std::to_string(v.meshN);
        } else if constexpr (std::is_same_v<T, VertexData>) {
          s += P(v.location) + F(v.bulge) + std::to_string(v.flags);
          for (auto i : v.indices) s += " " + std::to_string(i);
        } else if constexpr (std::is_same_v<T, LwPolylineData>) {
          s += std::to_string(v.flags);
          for (const auto& p : v.vertices) s += F(p.x) + F(p.y) + F(p.bulge);
        } else if constexpr (std::is_same_v<T, LeaderData>) {
          s += std::to_string(v.colour) + " ";
          for (const auto& p : v.vertices) s += P(p);
        } else if constexpr (std::is_same_v<T, HatchData>) {
          // The byte counts reveal a chunk that grew or shrank, including a tail too short for the
          // reading loop to take.
          s += v.patternName + " " + std::to_string(v.solidFill) + F(v.patternAngle) +
               F(v.patternScale) + std::to_string(v.pathCount) + " " +
               std::to_string(v.patternLineCount) + " b" + std::to_string(v.boundary.bytes.size()) +
               " p" + std::to_string(v.pattern.bytes.size());
          ChunkReader r(v.boundary);
          double x;
          while (r.Read8(x)) s += F(x);  // the chunks as reals: any change shows
        } else if constexpr (std::is_same_v<T, InsertData>) {
          s += (d.BlockByHandle(v.block) ? d.BlockByHandle(v.block)->name : "?") + P(v.insertion) +
               P(v.scale) + F(v.rotation) + std::to_string(v.columns) + std::to_string(v.rows) +
               F(v.columnSpacing) + F(v.rowSpacing) + std::to_string(v.attributesFollow);
        } else if constexpr (std::is_same_v<T, DimensionData>) {
          // A dimension whose block is not found prints a dash instead of a name.
          s += (d.BlockByHandle(v.block) ? d.BlockByHandle(v.block)->name : "-") + " " +
               std::to_string(v.hasInsertion) + P(v.insertion) + std::to_string(v.dimType) +
               P(v.definition) + P(v.textMid) + P(v.p13) + P(v.p14) + P(v.p15) + P(v.p16) +
               F(v.rotation) + F(v.leaderLength) + v.text;
        } else if constexpr (std::is_same_v<T, MLineData>) {
          MLineStyleObject* st = d.MLineStyleByHandle(v.style);
          s += (st ? st->name : "?") + F(v.scale) + std::to_string(v.styleElements) + P(v.start);
          for (const auto& mv : v.vertices) {
            s += P(mv.location) + P(mv.direction) + P(mv.miter);
            for (const auto& ps : mv.elementParams)
              for (double p : ps) s += F(p);
          }
        } else if constexpr (std::is_same_v<T, OtherData>) {
          // For this kind the name is the only part of the data compared.
          s += v.dxfName;
        }
      },
      e.data);
  return s;
}

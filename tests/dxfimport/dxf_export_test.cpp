// Drawings saved as DXF files: elements drawn in a new document, exported
// through the driver in each version and unit, and the file read back
// through the toolkit (entity types, layers, line types, geometry) and
// through the import (the same drawing again). Failures: an abort and a
// file that cannot be written leave an existing file as it was.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>

#include <cmath>
#include <map>
#include <numbers>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pen_tables.h"
#include "context/attribute_entries.h"
#include "core/ticks.h"
#include "dimensions/chain_dim.h"
#include "dimensions/dimm_tool.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "exchange/dwg/dwg_build.h"
#include "exchange/dwg/dwg_export.h"
#include "model3d/comp3d_builder.h"
#include "platform/fonts/font_numbers.h"
#include "tests/cadkit/peer_table.h"
#include "tests/common/angles.h"
#include "tests/dxfimport/dxf_import_fixture.h"
#include "tools/mesh_element.h"
#include "tools/tool_protocol.h"
#include "tools2d/free_oval_tool.h"
#include "tools2d/one_line_text.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/round_rect.h"

namespace {

using namespace dxfimport_test;

// What a written file holds, read back by the toolkit.
struct Written {
  std::string version;
  std::vector<Entity> entities;                    // model space, in order
  std::vector<std::string> layerOf;                // per entity
  std::map<std::string, cad::LayerRecord> layers;  // by name
  std::map<std::string, LineTypeRecord> lineTypes;
  std::map<Handle, std::string> lineTypeNames;
  std::map<Handle, std::string> styleNames;
  HeaderVars header;
  // The entity types of each block other than the two spaces, by name.
  std::map<std::string, std::vector<std::int16_t>> blocks;
  std::map<std::string, std::vector<EntityHeader>> blockHeaders;
  std::map<Handle, std::string> blockNames;

  std::vector<const Entity*> OfType(std::int16_t type) const {
    std::vector<const Entity*> out;
    for (const Entity& e : entities) {
      if (e.header.type == type) out.push_back(&e);
    }
    return out;
  }
  std::map<std::string, int> CountByName(const Drawing& d) const {
    std::map<std::string, int> out;
    for (const Entity& e : entities) ++out[d.EntityName(e.header.type)];
    return out;
  }
};

class DxfExportTest : public DxfImportTest {
 protected:
  TTool& ToolOf(std::int16_t kind) { return *handler_->ToolOfKind(kind); }

  // Builds an element of the kind from (x, y) points on the current layer.
  tb::Handle Draw(std::int16_t kind, std::vector<std::pair<double, double>> xy) {
    std::vector<Point2DRecord> points;
    for (auto [x, y] : xy) points.push_back(Point2DRecord{y, x, 0});
    tb::Handle h = BuildElementWithTool(*doc_->currentSpace, ToolOf(kind),
                                        static_cast<std::int16_t>(points.size()), points.data(),
                                        true, false, false);
    EXPECT_TRUE(h) << "kind " << kind;
    return h;
  }
  tb::Handle DrawText(double x, double y, const std::string& text, double height = 0.5) {
    tb::Handle h = Draw(35, {{x, y}, {x + 1, y}});
    auto& tool = dynamic_cast<TOneLineTextTool&>(ToolOf(35));
    SetOneLineTextString(tool, h, tb::Str255(text));
    SetTextElementScaledSize(tool, h, height);
    return h;
  }
  std::int16_t NewLayer(const std::string& name, bool visible = true, bool locked = false) {
    std::int16_t layer = 0;
    EXPECT_TRUE(List2D().CreateLayer(&layer, false));
    List2D().LayerSetName(layer, tb::Str31(name));
    List2D().LayerSetVisible(layer, visible);
    List2D().LayerSetLocked(layer, locked);
    return layer;
  }
  void UseLayer(std::int16_t layer) { List2D().SetCurrentLayer(layer); }

  Written Read(const fs::path& path) {
    Written w;
    EXPECT_TRUE(DwgKitInit(kInit));
    DwgKitSetupReaderA();
    DwgKitSetupReaderB();
    DwgKitSetLoadFlag(true);
    auto d = DwgLoadFile(path.string());
    EXPECT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
    if (d) {
      w.version = DwgHeaderVars(*d).GetString("$ACADVER");
      w.header = DwgHeaderVars(*d);
      for (const cad::LayerRecord& l : d->layers) w.layers[l.name] = l;
      for (const LineTypeRecord& l : d->lineTypes) {
        w.lineTypes[l.name] = l;
        w.lineTypeNames[l.handle] = l.name;
      }
      for (const cad::TextStyleRecord& s : d->textStyles) w.styleNames[s.handle] = s.name;
      BlockRecord block;
      DwgBlockRewind(*d);
      while (DwgBlockNext(*d, block)) {
        w.blockNames[block.handle] = block.name;
        EntityList list;
        DwgBlockEntityList(*d, block.handle, list);
        EntityHeader h;
        EntityBody b;
        while (DwgEntityListNext(*d, list, h, b)) {
          w.blocks[block.name].push_back(h.type);
          w.blockHeaders[block.name].push_back(h);
        }
      }
      EntityList ms;
      DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
      Entity e;
      while (DwgEntityListNext(*d, ms, e.header, e.data)) {
        if (e.header.type == kEntBlock || e.header.type == kEntEndBlk) continue;
        w.entities.push_back(e);
        cad::LayerRecord layer;
        w.layerOf.push_back(DwgLayerByHandle(*d, e.header.layer, layer) ? layer.name : "?");
      }
      names_ = w.CountByName(*d);
      DwgFreeDrawing(d);
    }
    DwgKitShutdown();
    return w;
  }

  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::map<std::string, int> names_;
};

// Reals in a DXF file keep 6 decimals.
void ExpectPoint(const Point3& got, double x, double y) {
  EXPECT_NEAR(got.x, x, 1e-6);
  EXPECT_NEAR(got.y, y, 1e-6);
}

// ---- Driver and common attributes ------------------------------------------------------------

TEST_F(DxfExportTest, ElementsBecomeEntitiesOnTheirLayersWithTheirColours) {
  const std::int16_t walls = NewLayer("Walls-North");
  const std::int16_t doors = NewLayer("doors");
  UseLayer(walls);
  handler_->penColour = IndexColour(5);
  Draw(4, {{1, 1}, {4, 5}});
  UseLayer(doors);
  handler_->penColour = IndexColour(1);
  Draw(15, {{2, 3}, {3.5, 3}});
  Draw(2, {{0, 0}, {3, 0}, {3, 2}});
  const tb::Handle hall = DrawText(1, 2, "Hall");
  const fs::path path = folder_ / "common.dxf";
  ASSERT_EQ(Export(path), 0);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();

  const Written w = Read(path);
  EXPECT_EQ(w.version, "AC1015");
  // The hyphen becomes "_"; the case of the letters stays.
  ASSERT_TRUE(w.layers.count("Walls_North"));
  ASSERT_TRUE(w.layers.count("doors"));
  // LINE, CIRCLE, POLYLINE with 3 VERTEX and SEQEND, TEXT.
  ASSERT_EQ(w.entities.size(), 8u);
  const Entity& line = w.entities[0];
  EXPECT_EQ(line.header.type, kEntLine);
  EXPECT_EQ(w.layerOf[0], "Walls_North");
  EXPECT_EQ(line.header.colour, 5);
  ExpectPoint(std::get<LineData>(line.data).start, 1, 1);
  ExpectPoint(std::get<LineData>(line.data).end, 4, 5);
  const Entity& circle = w.entities[1];
  EXPECT_EQ(circle.header.type, kEntCircle);
  EXPECT_EQ(w.layerOf[1], "doors");
  EXPECT_EQ(circle.header.colour, 1);
  ExpectPoint(std::get<CircleData>(circle.data).centre, 2, 3);
  EXPECT_NEAR(std::get<CircleData>(circle.data).radius, 1.5, 1e-9);
  EXPECT_EQ(w.entities[2].header.type, kEntPolyline);
  EXPECT_EQ(w.entities[3].header.type, kEntVertex);
  EXPECT_EQ(w.entities.back().header.type, kEntText);
  const auto& text = std::get<TextData>(w.entities.back().data);
  EXPECT_EQ(text.text, "Hall");
  // The height the text shows, times the text height factor.
  EXPECT_NEAR(text.height, TextRecord(hall)->worldHeight * 0.7, 1e-6);
  ExpectPoint(text.insertion, 1, 2);
  EXPECT_EQ(w.styleNames.at(text.style).rfind("OBDR_", 0), 0u);
  // Created and updated today (a Julian day).
  const double today = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
  EXPECT_NEAR(w.header.GetReal("$TDCREATE"), today, 1.0);
  EXPECT_EQ(w.header.GetReal("$TDUPDATE"), w.header.GetReal("$TDCREATE"));
  // The extents carry z 0 and cover the drawing.
  EXPECT_EQ(w.header.GetPoint("$EXTMIN").z, 0);
  EXPECT_EQ(w.header.GetPoint("$EXTMAX").z, 0);
  EXPECT_LE(w.header.GetPoint("$EXTMIN").x, 0.0 + 1e-9);
  EXPECT_GE(w.header.GetPoint("$EXTMAX").y, 5.0 - 1e-9);
}

TEST_F(DxfExportTest, EachVersionWritesTheEntitiesItHas) {
  // An ellipse, a filled four-corner outline and a block-free drawing in
  // each version: ELLIPSE only from AC1012, SOLID only below AC1014.
  Draw(56, {{0, 0}, {2, 0}, {2, 1}});
  handler_->currentFill = 1;
  Draw(2, {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}});
  handler_->currentFill = 0;
  struct Case {
    std::int16_t version;
    const char* name;
    int ellipses, solids;
  };
  const Case cases[] = {{kVersionAC1009, "AC1009", 0, 1},
                        {kVersionAC1012, "AC1012", 1, 1},
                        {kVersionAC1014, "AC1014", 1, 0},
                        {kVersionAC1015, "AC1015", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / (std::string(c.name) + ".dxf");
    ASSERT_EQ(Export(path, c.version), 0);
    const Written w = Read(path);
    EXPECT_EQ(w.version, c.name);
    EXPECT_EQ(static_cast<int>(w.OfType(kEntEllipse).size()), c.ellipses);
    EXPECT_EQ(static_cast<int>(w.OfType(kEntSolid).size()), c.solids);
    // Without ELLIPSE the ellipse is its polyline form; with SOLID the
    // filled outline is nothing else.
    EXPECT_EQ(static_cast<int>(w.OfType(kEntPolyline).size()), (1 - c.ellipses) + (1 - c.solids));
  }
}

// After a save that left out what its version cannot hold, the alert
// counts the entities and names their kinds in the words of the message
// list; a save that left nothing out says nothing.
TEST_F(DxfExportTest, TheSaveLossAlertCountsAndNamesWhatWasLeftOut) {
  struct Case {
    SaveLosses losses;
    const char* said;  // null: no alert
  };
  const Case cases[] = {
      {{0, {}}, nullptr},
      {{1, {"ELLIPSE"}},
       "1 entity was left out of the file, as this version cannot hold it: ELLIPSE."},
      {{5, {"SPLINE", "MTEXT", "HATCH"}},
       "5 entities were left out of the file, as this version cannot hold them: SPLINE, MTEXT, "
       "HATCH."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.losses.count);
    alerts_.clear();
    TellDwgSaveLosses(c.losses);
    if (!c.said) {
      EXPECT_TRUE(alerts_.empty());
      continue;
    }
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], c.said);
  }
}

TEST_F(DxfExportTest, SolidCornersRunInTheOrderTheFileFillsThem) {
  handler_->currentFill = 1;
  Draw(2, {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}});
  const fs::path path = folder_ / "solid.dxf";
  ASSERT_EQ(Export(path, kVersionAC1012), 0);
  const Written w = Read(path);
  ASSERT_EQ(w.OfType(kEntSolid).size(), 1u);
  const auto& c = std::get<FaceData>(w.OfType(kEntSolid)[0]->data).corners;
  // Taken 1, 2, 4, 3 the corners run around the rectangle: each step moves
  // along one side only.
  const Point3 around[4] = {c[0], c[1], c[3], c[2]};
  for (int i = 0; i < 4; ++i) {
    const Point3 a = around[i], b = around[(i + 1) % 4];
    EXPECT_TRUE((a.x == b.x) != (a.y == b.y)) << i;
  }
}

TEST_F(DxfExportTest, UnitCodesScaleLengthsAndDashes) {
  TAttributeTables& tables = *DocumentAttributeTables(*doc_);
  LineTypeEntry dashes{};
  dashes.count = 2;
  dashes.lengths[0] = 0.01f;
  dashes.lengths[1] = 0.005f;
  tables.LineTypes().AddEntry(&dashes);
  const std::int16_t lineType = tables.LineTypes().CountEntries();
  handler_->currentPen.lineType = lineType;
  Draw(4, {{1, 2}, {3, 2}});
  struct Case {
    std::int32_t code;
    double factor;
    std::int32_t insertionUnits;  // $INSUNITS: the unit other programs scale by
  };
  const Case cases[] = {{1, 1, 6}, {2, 100, 5}, {3, 1000, 4}, {6, 1 / 0.0254, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const fs::path path = folder_ / ("unit" + std::to_string(c.code) + ".dxf");
    ASSERT_EQ(Export(path, kVersionAC1015, c.code), 0);
    const Written w = Read(path);
    EXPECT_EQ(w.header.GetInt("$INSUNITS", -1), c.insertionUnits);
    EXPECT_EQ(w.header.GetInt("$MEASUREMENT", -1), c.code == 6 ? 0 : 1);
    // The same in a DWG file; an AC1014 file has no such variable.
    const fs::path dwg = folder_ / ("unit" + std::to_string(c.code) + ".dwg");
    ASSERT_EQ(Export(dwg, kVersionAC1015, c.code, 1, kDwgExportFormat), 0);
    EXPECT_EQ(Read(dwg).header.GetInt("$INSUNITS", -1), c.insertionUnits);
    const fs::path r14 = folder_ / ("unit" + std::to_string(c.code) + "-r14.dxf");
    ASSERT_EQ(Export(r14, kVersionAC1014, c.code), 0);
    EXPECT_EQ(Read(r14).header.GetInt("$INSUNITS", -1), -1);
    ASSERT_EQ(w.OfType(kEntLine).size(), 1u);
    const Entity& line = *w.OfType(kEntLine)[0];
    ExpectPoint(std::get<LineData>(line.data).start, 1 * c.factor, 2 * c.factor);
    ExpectPoint(std::get<LineData>(line.data).end, 3 * c.factor, 2 * c.factor);
    const std::string name = w.lineTypeNames.at(line.header.lineType);
    const LineTypeRecord& lt = w.lineTypes.at(name);
    EXPECT_EQ(lt.description, "Orbidraft Linetype");
    ASSERT_EQ(lt.dashes.size(), 2u);
    EXPECT_NEAR(lt.dashes[0], 0.01 * c.factor, 1e-6 * c.factor);
    EXPECT_NEAR(lt.dashes[1], -0.005 * c.factor, 1e-6 * c.factor);
    EXPECT_NEAR(lt.patternLength, 0.015 * c.factor, 1e-6 * c.factor);
  }
}

TEST_F(DxfExportTest, AGroupWritesItsMembersButTheTrailingOnes) {
  for (int i = 0; i < 4; ++i) {
    tb::Handle h = Draw(4, {{0, double(i)}, {1, double(i)}});
    ToolOfElement(h)->SetSelected(h, 1);
  }
  tb::Handle group2D, group3D;
  doc_->currentSpace->GroupSelection(true, &group2D, &group3D);
  ASSERT_TRUE(group2D);
  ASSERT_EQ(GroupMemberCount(group2D), 4);
  SetGroupBooleanCount(group2D, 2);
  // An element on a layer the export knows nothing of keeps layer "0".
  tb::Handle stray = Draw(4, {{5, 5}, {6, 5}});
  ElementHeader(stray)->layer = 200;
  const fs::path path = folder_ / "group.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  const auto lines = w.OfType(kEntLine);
  ASSERT_EQ(lines.size(), 3u);
  // The first two members, y 0 and 1, then the stray line.
  std::vector<double> ys;
  for (const Entity* e : lines) ys.push_back(std::get<LineData>(e->data).start.y);
  EXPECT_EQ(ys, (std::vector<double>{0, 1, 5}));
  EXPECT_EQ(w.layerOf.back(), "0");
}

// ---- Layers -----------------------------------------------------------------------------------

TEST_F(DxfExportTest, LayerStatesAndTheVisibleOnlyChoice) {
  const std::int16_t locked = NewLayer("Locked", true, true);
  const std::int16_t hidden = NewLayer("Hidden", false, false);
  UseLayer(locked);
  Draw(4, {{0, 0}, {1, 0}});
  tb::Handle hiddenElement = Draw(4, {{0, 1}, {1, 1}});
  ToolOfElement(hiddenElement)->SetHidden(hiddenElement, 1);
  UseLayer(hidden);
  Draw(4, {{0, 2}, {1, 2}});
  List2D().LayerSetVisible(hidden, false);
  List2D().LayerSetLocked(locked, true);

  struct Case {
    std::int16_t scope;
    std::size_t lines;
    bool hiddenLayerWritten;
  };
  for (const Case& c : {Case{1, 3, true}, Case{3, 1, false}}) {
    SCOPED_TRACE(c.scope);
    const fs::path path = folder_ / ("scope" + std::to_string(c.scope) + ".dxf");
    ASSERT_EQ(Export(path, kVersionAC1015, 1, c.scope), 0);
    const Written w = Read(path);
    EXPECT_EQ(w.OfType(kEntLine).size(), c.lines);
    ASSERT_TRUE(w.layers.count("Locked"));
    EXPECT_GT(w.layers.at("Locked").colour, 0);
    EXPECT_TRUE(w.layers.at("Locked").flags & 4);
    EXPECT_EQ(w.layers.count("Hidden") != 0, c.hiddenLayerWritten);
    if (c.hiddenLayerWritten) {
      EXPECT_LT(w.layers.at("Hidden").colour, 0);
    }
  }
}

TEST_F(DxfExportTest, TheDrawingsLayerZeroIsTheFilesLayerZero) {
  // A drawing read from a DXF file has its layer "0".
  List2D().LayerSetName(List2D().CurrentLayer(), tb::Str31("0"));
  handler_->penColour = IndexColour(3);
  Draw(4, {{0, 0}, {1, 0}});
  const fs::path path = folder_ / "zero.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  ASSERT_EQ(w.layerOf.size(), 1u);
  EXPECT_EQ(w.layerOf[0], "0");
  EXPECT_EQ(w.layers.count("0_2"), 0u);
  EXPECT_EQ(w.entities[0].header.colour, 3);
  // The continuous line type is the file's own "CONTINUOUS".
  EXPECT_EQ(w.lineTypes.count("CONTINUOUS_2"), 0u);
}

TEST_F(DxfExportTest, NamesThatNormaliseAlikeKeepTheirOwnRecords) {
  const std::int16_t a = NewLayer("A-1");
  const std::int16_t b = NewLayer("A 1");
  UseLayer(a);
  handler_->penColour = IndexColour(1);
  Draw(4, {{0, 0}, {1, 0}});
  UseLayer(b);
  handler_->penColour = IndexColour(3);
  Draw(4, {{0, 1}, {1, 1}});
  const fs::path path = folder_ / "names.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  ASSERT_TRUE(w.layers.count("A_1"));
  ASSERT_TRUE(w.layers.count("A_1_2"));
  ASSERT_EQ(w.layerOf.size(), 2u);
  // Each line on a layer of its own, neither on the default one.
  EXPECT_NE(w.layerOf[0], w.layerOf[1]);
  for (const std::string& layer : w.layerOf) EXPECT_TRUE(layer == "A_1" || layer == "A_1_2");
}

// ---- Curves and shapes ------------------------------------------------------------------------

TEST_F(DxfExportTest, ArcsRunCounterClockwiseFromStartToEnd) {
  // Three-point arcs (two ends and a point between them, either side) and
  // arcs by centre (centre, start, end direction) in both turns: each ARC
  // covers what the element shows, its polyline form.
  struct Case {
    std::int16_t kind;
    std::vector<std::pair<double, double>> points;
  };
  const double r2 = std::sqrt(2.0);
  const Case cases[] = {
      {18, {{2, 0}, {0, 2}, {r2, r2}}},   {18, {{0, 2}, {2, 0}, {r2, r2}}},
      {18, {{2, 0}, {0, 2}, {-r2, -r2}}}, {19, {{0, 0}, {2, 0}, {0, 2}}},
      {19, {{0, 0}, {0, 2}, {2, 0}}},     {19, {{0, 0}, {-2, 0}, {0, -2}}},
  };
  std::vector<std::vector<Point2DRecord>> outlines;
  for (const Case& c : cases) outlines.push_back(dwgimp::OutlinePoints(Draw(c.kind, c.points)));
  const fs::path path = folder_ / "arcs.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  const auto arcs = w.OfType(kEntArc);
  ASSERT_EQ(arcs.size(), std::size(cases));
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& a = std::get<ArcData>(arcs[i]->data);
    ExpectPoint(a.centre, 0, 0);
    EXPECT_NEAR(a.radius, 2, 1e-6);
    const std::vector<Point2DRecord>& o = outlines[i];
    ASSERT_GE(o.size(), 3u);
    auto angle = [](const Point2DRecord& p) {  // x is the second coordinate
      const double t = std::atan2(p.first, p.second);
      return t < 0 ? t + 2 * kPi : t;
    };
    auto sweep = [](double from, double to) {
      const double d = std::fmod(to - from + 4 * kPi, 2 * kPi);
      return d;
    };
    // The ends are the outline's ends, and its middle lies on the run.
    const double s = angle(o.front()), e = angle(o.back());
    const bool forward = std::fabs(sweep(a.startAngle, s)) < 1e-5 ||
                         std::fabs(sweep(a.startAngle, s) - 2 * kPi) < 1e-5;
    const double first = forward ? s : e, last = forward ? e : s;
    EXPECT_NEAR(std::fmod(sweep(a.startAngle, first) + 1e-7, 2 * kPi), 0, 1e-5);
    EXPECT_NEAR(std::fmod(sweep(a.endAngle, last) + 1e-7, 2 * kPi), 0, 1e-5);
    EXPECT_LE(sweep(a.startAngle, angle(o[o.size() / 2])), sweep(a.startAngle, a.endAngle));
  }
}

TEST_F(DxfExportTest, RoundedRectangleCornersAreBulges) {
  struct Case {
    double radius;
    std::size_t vertices;
    double bulge;
  };
  // Radius 0: the polyline form (four corners); a radius beyond half the
  // height is cut to half the height.
  const double quarter = std::tan(kPi / 8);
  const Case cases[] = {{0.5, 8, quarter}, {5, 8, quarter}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    const double saved = FilletRadius();
    SetFilletRadius(c.radius);
    tb::Handle h = Draw(11, {{0, 0}, {4, 2}});
    SetFilletRadius(saved);
    const fs::path path = folder_ / "rrect.dxf";
    ASSERT_EQ(Export(path), 0);
    const Written w = Read(path);
    const auto vertices = w.OfType(kEntVertex);
    if (c.vertices > 0) {
      ASSERT_EQ(vertices.size(), c.vertices);
    } else {
      // The polyline form: corners only, no bulges.
      ASSERT_GE(vertices.size(), 4u);
      for (const Entity* v : vertices) {
        const Point3 p = std::get<VertexData>(v->data).location;
        EXPECT_TRUE((p.x == 0 || p.x == 4) && (p.y == 0 || p.y == 2)) << p.x << " " << p.y;
      }
    }
    ASSERT_EQ(w.OfType(kEntPolyline).size(), 1u);
    EXPECT_TRUE(std::get<PolylineData>(w.OfType(kEntPolyline)[0]->data).flags & 1);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const double bulge = std::get<VertexData>(vertices[i]->data).bulge;
      EXPECT_NEAR(std::fabs(bulge), i % 2 == 0 ? c.bulge : 0, 1e-6) << i;
    }
    if (c.radius == 5) {
      // Cut to half the height: the first vertex sits at (x1, y1 + 1).
      ExpectPoint(std::get<VertexData>(vertices[0]->data).location, 0, 1);
    }
    List2D().ObjectListRemove(&h);
  }
}

TEST_F(DxfExportTest, HatchLinesAndPolylineFigures) {
  Draw(2, {{0, 0}, {1, 0}, {1, 1}});
  const fs::path path = folder_ / "figures.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  ASSERT_EQ(w.OfType(kEntPolyline).size(), 1u);
  EXPECT_EQ(w.OfType(kEntVertex).size(), 3u);
  EXPECT_EQ(w.OfType(kEntSeqend).size(), 1u);
  EXPECT_FALSE(std::get<PolylineData>(w.OfType(kEntPolyline)[0]->data).flags & 1);
}

// ---- Symbols, meshes and fills ----------------------------------------------------------------

TEST_F(DxfExportTest, SymbolsBecomeBlocksAndInstancesInsertThem) {
  // Symbols and instances as a DXF file brings them: two blocks whose
  // names normalise alike, each inserted once, one turned a quarter.
  const fs::path source = WriteDxf("symbols.dxf", [](Drawing& d, EntityList& ms) {
    Handle blocks[2];
    const char* names[2] = {"DOOR-1", "DOOR 1"};
    for (int i = 0; i < 2; ++i) {
      BlockRecord rec;
      DwgBlockHeaderDefaults(d, rec);
      rec.name = names[i];
      ASSERT_TRUE(DwgAddBlock(d, rec));
      blocks[i] = d.BlockByName(names[i])->handle;
      EntityList list;
      DwgBlockEntityList(d, blocks[i], list);
      Add(d, list, kEntLine, "0", 256, [](EntityHeader&, EntityBody& b) {
        std::get<LineData>(b) = {{0, 0, 0}, {1, 0, 0}};
      });
      if (i == 0) {
        Add(d, list, kEntCircle, "0", 256, [](EntityHeader&, EntityBody& b) {
          std::get<CircleData>(b) = {{0, 0, 0}, 0.5};
        });
      }
    }
    Add(d, ms, kEntInsert, "0", 256, [&](EntityHeader&, EntityBody& b) {
      auto& in = std::get<InsertData>(b);
      in.block = blocks[0];
      in.insertion = {5, 5, 0};
      in.rotation = kPi / 2;
    });
    Add(d, ms, kEntInsert, "0", 256, [&](EntityHeader&, EntityBody& b) {
      auto& in = std::get<InsertData>(b);
      in.block = blocks[1];
      in.insertion = {-2, 1, 0};
    });
  });
  ASSERT_EQ(Import(source), 0);
  const fs::path path = folder_ / "exported.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  ASSERT_TRUE(w.blocks.count("DOOR_1"));
  ASSERT_TRUE(w.blocks.count("DOOR_1_2"));
  const auto inserts = w.OfType(kEntInsert);
  ASSERT_EQ(inserts.size(), 2u);
  // The instance of the block with the circle inserts the block with it.
  std::map<std::string, const InsertData*> byBlock;
  for (const Entity* e : inserts) {
    const auto& in = std::get<InsertData>(e->data);
    byBlock[w.blockNames.at(in.block)] = &in;
  }
  ASSERT_EQ(byBlock.size(), 2u);
  for (const auto& [name, in] : byBlock) {
    SCOPED_TRACE(name);
    const std::vector<std::int16_t>& types = w.blocks.at(name);
    const bool withCircle = std::find(types.begin(), types.end(), kEntCircle) != types.end();
    EXPECT_EQ(std::count(types.begin(), types.end(), kEntLine), 1);
    EXPECT_NEAR(in->scale.x, 1, 1e-9);
    EXPECT_NEAR(in->scale.y, 1, 1e-9);
    if (withCircle) {
      ExpectPoint(in->insertion, 5, 5);
      EXPECT_NEAR(in->rotation, kPi / 2, 1e-6);
    } else {
      ExpectPoint(in->insertion, -2, 1);
      EXPECT_NEAR(std::fmod(in->rotation, 2 * kPi), 0, 1e-6);
    }
  }
  // Nothing of the symbols lands in model space but the inserts.
  EXPECT_EQ(w.entities.size(), 2u);
}

TEST_F(DxfExportTest, MeshesArePolyfaceMeshesWithFacesOfFourCornersAtMost) {
  // A cube of six quadrilaterals and a pentagon.
  auto* builder = new TCreateComp3DElement();
  std::vector<MeshVertex> v;
  for (int i = 0; i < 8; ++i)
    v.push_back(MeshVertex{double(i & 1), double((i >> 1) & 1), double(i >> 2)});
  for (int i = 0; i < 5; ++i) {
    v.push_back(MeshVertex{5 + std::cos(i * 2 * kPi / 5), std::sin(i * 2 * kPi / 5), 0});
  }
  const std::vector<std::vector<std::int32_t>> faces = {
      {1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},       {3, 7, 8, 4, 3},
      {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}, {9, 10, 11, 12, 13, 9}};
  builder->Comp3DBegin(handler_, static_cast<std::int32_t>(v.size()),
                       static_cast<std::int32_t>(faces.size()));
  builder->Comp3DAddVertices(v.data(), static_cast<std::int32_t>(v.size()), false);
  for (const auto& f : faces) {
    builder->Comp3DAddFace(const_cast<std::int32_t*>(f.data()), static_cast<std::int32_t>(f.size()),
                           0, false);
  }
  std::int32_t count = 0;
  tb::Handle made = builder->Comp3DFinishSplit(count, false, false);
  builder->Free();
  ASSERT_TRUE(made);
  ASSERT_EQ(count, 1);
  tb::Handle mesh = reinterpret_cast<tb::Handle*>(tb::Deref(made))[0];
  tb::DisposeHandle(made);
  doc_->currentSpace->AddElement(mesh, false, true, false);
  MeshLists lists;
  ASSERT_TRUE(GetMeshLists(mesh, lists));
  doc_->displayState.documentMode = 2;
  const fs::path path = folder_ / "mesh.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  ASSERT_EQ(w.OfType(kEntPolyline).size(), 1u);
  const auto& p = std::get<PolylineData>(w.OfType(kEntPolyline)[0]->data);
  EXPECT_TRUE(p.flags & 64);
  EXPECT_EQ(p.meshM, lists.vertexCount);
  std::vector<const VertexData*> points, records;
  for (const Entity* e : w.OfType(kEntVertex)) {
    const auto& vd = std::get<VertexData>(e->data);
    (vd.flags == (64 | 128) ? points : records).push_back(&vd);
  }
  EXPECT_EQ(static_cast<std::int32_t>(points.size()), lists.vertexCount);
  EXPECT_EQ(static_cast<std::int16_t>(records.size()), p.meshN);
  // Six quadrilaterals and the pentagon's three triangles, every corner of
  // every face a vertex of the mesh; the pentagon's area is all there.
  int quads = 0, triangles = 0;
  double fanArea = 0;
  for (const VertexData* r : records) {
    int corners = 0;
    for (std::int16_t k : r->indices) {
      if (k == 0) continue;
      ++corners;
      EXPECT_LE(std::abs(k), lists.vertexCount);
    }
    (corners == 4 ? quads : triangles) += 1;
    if (corners == 3) {
      const Point3 a = points[std::abs(r->indices[0]) - 1]->location,
                   b = points[std::abs(r->indices[1]) - 1]->location,
                   c = points[std::abs(r->indices[2]) - 1]->location;
      fanArea += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
  }
  EXPECT_EQ(quads, 6);
  EXPECT_EQ(triangles, 3);
  EXPECT_NEAR(fanArea, 5.0 / 2 * std::sin(2 * kPi / 5), 1e-5);
}

// A face with a hole goes out as faces without holes that leave the hole
// open: a 6 by 6 square with a 2 by 2 hole in its middle covers 32.
TEST_F(DxfExportTest, AMeshFaceWithAHoleLeavesItsHoleOpen) {
  auto* builder = new TCreateComp3DElement();
  const std::vector<MeshVertex> v = {{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0},
                                     {2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};
  const std::vector<std::int32_t> outer = {1, 2, 3, 4, 1}, hole = {5, 6, 7, 8, 5};
  builder->Comp3DBegin(handler_, static_cast<std::int32_t>(v.size()), 2);
  builder->Comp3DAddVertices(v.data(), static_cast<std::int32_t>(v.size()), false);
  builder->Comp3DAddFace(const_cast<std::int32_t*>(outer.data()), 5, 0, false);
  builder->Comp3DAddFace(const_cast<std::int32_t*>(hole.data()), 5, 1, false);
  std::int32_t count = 0;
  tb::Handle made = builder->Comp3DFinishSplit(count, false, false);
  builder->Free();
  ASSERT_TRUE(made);
  ASSERT_EQ(count, 1);
  tb::Handle mesh = reinterpret_cast<tb::Handle*>(tb::Deref(made))[0];
  tb::DisposeHandle(made);
  MeshLists lists;
  ASSERT_TRUE(GetMeshLists(mesh, lists));
  ASSERT_EQ(lists.faceCount, 2);
  ASSERT_NE(lists.faces[1].hole, 0) << "the second loop is the hole";
  doc_->currentSpace->AddElement(mesh, false, true, false);
  doc_->displayState.documentMode = 2;
  const fs::path path = folder_ / "holed.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  ASSERT_EQ(w.OfType(kEntPolyline).size(), 1u);
  std::vector<const VertexData*> points, records;
  for (const Entity* e : w.OfType(kEntVertex)) {
    const auto& vd = std::get<VertexData>(e->data);
    (vd.flags == (64 | 128) ? points : records).push_back(&vd);
  }
  ASSERT_FALSE(records.empty());
  double area = 0;
  for (const VertexData* r : records) {
    std::vector<Point3> corners;
    for (std::int16_t k : r->indices) {
      if (k == 0) continue;
      ASSERT_LE(std::abs(k), static_cast<int>(points.size()));
      corners.push_back(points[std::abs(k) - 1]->location);
    }
    double twice = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point3& a = corners[i];
      const Point3& b = corners[(i + 1) % corners.size()];
      twice += a.x * b.y - b.x * a.y;
    }
    area += std::fabs(twice) / 2;
  }
  // Against the square's own area, in whatever unit the file has.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const VertexData* p : points) {
    minX = std::min(minX, p->location.x);
    maxX = std::max(maxX, p->location.x);
    minY = std::min(minY, p->location.y);
    maxY = std::max(maxY, p->location.y);
  }
  const double square = (maxX - minX) * (maxY - minY);
  ASSERT_GT(square, 0);
  EXPECT_NEAR(area / square, 32.0 / 36.0, 1e-9) << "the faces leave the hole open";
}

TEST_F(DxfExportTest, FillsAreHatchesFromAC1014) {
  TAttributeTables& tables = *DocumentAttributeTables(*doc_);
  HatchEntry lines{};
  lines.families[0] = HatchFamily{1, 1, 1, 0, 0, 0.1f, 45};
  tables.Hatches().AddEntry(&lines);
  const std::int16_t withLines = tables.Hatches().CountEntries();
  HatchEntry empty{};
  tables.Hatches().AddEntry(&empty);
  const std::int16_t withoutLines = tables.Hatches().CountEntries();
  struct Case {
    const char* what;
    std::int16_t fill;
    std::int16_t version;
    std::size_t hatches, solids;
    const char* pattern;
    std::int16_t colour;  // of the HATCH
  };
  const Case cases[] = {
      {"solid AC1014", 1, kVersionAC1014, 1, 0, "SOLID", 3},
      {"solid AC1012", 1, kVersionAC1012, 0, 1, "", 0},
      {"white", 2, kVersionAC1015, 1, 0, "SOLID",
       ColorToDrawingIndex(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF})},
      {"lines", static_cast<std::int16_t>(255 + withLines), kVersionAC1015, 1, 0, nullptr, 3},
      {"no lines", static_cast<std::int16_t>(255 + withoutLines), kVersionAC1015, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handler_->currentFill = c.fill;
    handler_->fillColour = IndexColour(3);
    handler_->penColour = IndexColour(1);
    tb::Handle h = Draw(2, {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}});
    ElementHeader(h)->fillPattern = c.fill;
    ElementHeader(h)->fillColour = IndexColour(3);
    const fs::path path = folder_ / "fill.dxf";
    ASSERT_EQ(Export(path, c.version), 0);
    const Written w = Read(path);
    std::vector<const Entity*> hatches;
    for (const Entity& e : w.entities) {
      if (std::holds_alternative<HatchData>(e.data)) hatches.push_back(&e);
    }
    EXPECT_EQ(hatches.size(), c.hatches);
    EXPECT_EQ(w.OfType(kEntSolid).size(), c.solids);
    if (!hatches.empty()) {
      const auto& hd = std::get<HatchData>(hatches[0]->data);
      EXPECT_EQ(hatches[0]->header.colour, c.colour);
      EXPECT_EQ(hd.pathCount, 1);
      if (c.pattern) {
        EXPECT_EQ(hd.patternName, c.pattern);
        EXPECT_EQ(hd.solidFill, 1);
      } else {
        EXPECT_EQ(hd.solidFill, 0);
        EXPECT_EQ(hd.patternLineCount, 1);
      }
      // The path: external, polyline, derived; closed, four corners.
      ChunkReader r(hd.boundary);
      std::int32_t flags = 0, n = 0;
      std::int16_t bulges = 0, closed = 0;
      ASSERT_TRUE(r.Read4(flags) && r.Read2(bulges) && r.Read2(closed) && r.Read4(n));
      EXPECT_EQ(flags, 7);
      EXPECT_EQ(closed, 1);
      EXPECT_EQ(n, 4);
    }
    List2D().ObjectListRemove(&h);
  }
}

TEST_F(DxfExportTest, DimensionsAreDimensionEntitiesWithTheirPicturesAndSettings) {
  struct Case {
    std::int16_t kind;
    std::vector<std::pair<double, double>> points;  // (first, second)
    std::vector<std::int16_t> types;                // of the DIMENSION entities
  };
  const std::vector<std::pair<double, double>> row = {{0, 0},     {1, 0},   {2, 0},  {0.5, 0.4},
                                                      {1.5, 0.4}, {0, 0.3}, {2, 0.3}};
  const Case cases[] = {
      {20, row, {128, 128}},
      {54, row, {128, 128}},
      {21, {{0, 0}, {3, 0}, {4, 1}}, {132}},
      {23, {{0, 0}, {10, 0}, {20, 5}}, {131}},
      {22, {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0.5, 0.5}}, {133}},
      {22, {{0, 0}, {1, 0}, {0, 0.5}, {1, 2}, {0.5, 0.5}}, {130}},
  };
  for (const Case& c : cases) {
    for (std::int16_t version : {kVersionAC1014, kVersionAC1015}) {
      SCOPED_TRACE(std::to_string(c.kind) + " " + std::string(VersionName(version)));
      std::vector<ToolPoint> given;
      for (auto [a, b] : c.points) given.push_back({a, b});
      tb::Handle h = PerformToolWithPoints(ToolOf(c.kind), static_cast<std::int16_t>(given.size()),
                                           given.data());
      ASSERT_TRUE(h);
      doc_->currentSpace->AddElement(h, false, false, false);
      const fs::path path = folder_ / "dimension.dxf";
      ASSERT_EQ(Export(path, version), 0);
      const Written w = Read(path);
      const auto dims = w.OfType(kEntDimension);
      ASSERT_EQ(dims.size(), c.types.size());
      // Arrow blocks only in AC1015 files.
      EXPECT_EQ(w.blocks.count("_Closed"), version == kVersionAC1015 ? 1u : 0u);
      for (std::size_t i = 0; i < dims.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& d = std::get<DimensionData>(dims[i]->data);
        EXPECT_EQ(d.dimType, c.types[i]);
        // The measurement itself, after the codes of the text's font.
        EXPECT_TRUE(d.text.ends_with("<>")) << d.text;
        // Its own picture: "*D" and its number, with lines and a text.
        const std::string block = w.blockNames.at(d.block);
        EXPECT_EQ(block, "*D" + std::to_string(i + 1));
        const std::vector<std::int16_t>& types = w.blocks.at(block);
        EXPECT_GE(std::count(types.begin(), types.end(), kEntText), 1);
        EXPECT_GE(std::count(types.begin(), types.end(), kEntLine) +
                      std::count(types.begin(), types.end(), kEntArc) +
                      std::count(types.begin(), types.end(), kEntPolyline),
                  1);
        // The settings as DSTYLE overrides: DIMSAH first, then the arrows
        // by name (before AC1015) or by block (AC1015, when one exists).
        const auto& x = dims[i]->header.xdata;
        ASSERT_GE(x.size(), 6u);
        EXPECT_EQ(x[1].text, "DSTYLE");
        EXPECT_EQ(x[2].text, "{");
        EXPECT_EQ(x[3].integer, 173);
        EXPECT_EQ(x.back().text, "}");
        bool arrowsByName = false, dimdec = false;
        for (std::size_t k = 3; k + 1 < x.size(); ++k) {
          if (x[k].code == 1070 && (x[k].integer == 6 || x[k].integer == 7) &&
              x[k + 1].code == 1000) {
            arrowsByName = true;
          }
          if (x[k].code == 1070 && x[k].integer == 271) dimdec = true;
        }
        EXPECT_EQ(arrowsByName, version < kVersionAC1015);
        EXPECT_TRUE(dimdec);
      }
      if (c.kind == 54) {
        // A baseline dimension measures every segment from its first point.
        ExpectPoint(std::get<DimensionData>(dims[0]->data).p13,
                    std::get<DimensionData>(dims[1]->data).p13.x,
                    std::get<DimensionData>(dims[1]->data).p13.y);
      }
      if (c.kind == 20) {
        EXPECT_NE(std::get<DimensionData>(dims[0]->data).p13,
                  std::get<DimensionData>(dims[1]->data).p13);
      }
      List2D().ObjectListRemove(&h);
    }
  }
}

// The dimensions ezdxf writes (tests/exchange/fixtures/dimensions.dxf:
// linear at 0 and 30 degrees, aligned, angular, radius, diameter), opened
// and saved again as DXF: each comes back of its kind, along its own
// direction, measuring what ezdxf measures. ezdxf puts a linear
// dimension's definition point at its base point, not over the second
// point, which once turned the dimension line.
TEST_F(DxfExportTest, DimensionsAnotherProgramWroteKeepTheirDirectionAndMeasure) {
  struct Want {
    const char* what;
    std::int16_t kind;  // of the element made
    int type;           // of the DIMENSION saved (70 & 7)
    double angle;       // of a linear one's dimension line, degrees (mod 180)
    double measure;     // length, or degrees for the angle
  };
  const Want wants[] = {
      {"linear 0", 20, 0, 0, 10},
      {"linear 30", 20, 0, 30, 11.160254037844387},
      {"aligned", 20, 0, 36.86989764584402, 10},
      {"angular", 22, -1, 0, 53.13010235415598},
      {"radius", 21, 4, 0, 4},
      {"diameter", 23, 3, 0, 6},
  };
  ASSERT_EQ(Import(fs::path(ORB_DXF_FIXTURES) / "dimensions.dxf"), 0)
      << (alerts_.empty() ? "" : alerts_.front());
  std::vector<std::int16_t> kinds;
  for (tb::Handle e : Elements(List2D())) kinds.push_back(KindOf(e));
  std::vector<std::int16_t> wanted;
  for (const Want& w : wants) wanted.push_back(w.kind);
  EXPECT_EQ(kinds, wanted);

  const fs::path path = folder_ / "dimensions-again.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written written = Read(path);
  const std::vector<const Entity*> dims = written.OfType(kEntDimension);
  ASSERT_EQ(dims.size(), std::size(wants));
  auto degrees = [](double x, double y) { return std::atan2(y, x) * 180 / std::acos(-1.0); };
  for (std::size_t i = 0; i < dims.size(); ++i) {
    const Want& w = wants[i];
    SCOPED_TRACE(w.what);
    const auto& d = std::get<DimensionData>(dims[i]->data);
    const int type = d.dimType & 7;
    if (w.type >= 0) {
      EXPECT_EQ(type, w.type);
    }
    double measure = 0;
    if (type == 0) {
      double angle = std::fmod(d.rotation * 180 / std::acos(-1.0) + 360, 180);
      if (angle > 179.999) angle -= 180;
      EXPECT_NEAR(angle, w.angle, 1e-6);
      measure = std::fabs((d.p14.x - d.p13.x) * std::cos(d.rotation) +
                          (d.p14.y - d.p13.y) * std::sin(d.rotation));
    } else if (type == 3 || type == 4) {
      measure = std::hypot(d.definition.x - d.p15.x, d.definition.y - d.p15.y);
    } else {
      // The angle between the two legs: 13 to 14 and 15 to 10 (two lines),
      // or 13 and 14 seen from the vertex 15 (three points).
      const double a = type == 2 ? degrees(d.p14.x - d.p13.x, d.p14.y - d.p13.y)
                                 : degrees(d.p13.x - d.p15.x, d.p13.y - d.p15.y);
      const double b = type == 2 ? degrees(d.definition.x - d.p15.x, d.definition.y - d.p15.y)
                                 : degrees(d.p14.x - d.p15.x, d.p14.y - d.p15.y);
      measure = std::fabs(std::remainder(b - a, 360.0));
    }
    EXPECT_NEAR(measure, w.measure, 1e-6);
  }
}

TEST_F(DxfExportTest, DimensionsComeBackAsDimensionsOfTheSameMeasure) {
  struct Case {
    std::int16_t kind;
    std::vector<ToolPoint> points;
    std::vector<std::int16_t> kinds;  // of the imported elements
  };
  const Case cases[] = {
      {20, {{0, 0}, {0, 1}, {0, 3}, {0.4, 0.5}, {0.4, 2}, {0.3, 0}, {0.3, 3}}, {20, 20}},
      {21, {{0, 0}, {3, 0}, {4, 1}}, {21}},
      {23, {{0, 0}, {10, 0}, {20, 5}}, {23}},
      {22, {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0.5, 0.5}}, {22}},
  };
  // In metres, millimetres and inches.
  for (const std::int32_t unit : {1, 3, 6})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.kind) + " in unit " + std::to_string(unit));
      TMainDocument* first = doc_;
      tb::Handle h = PerformToolWithPoints(
          ToolOf(c.kind), static_cast<std::int16_t>(c.points.size()), c.points.data());
      ASSERT_TRUE(h);
      doc_->currentSpace->AddElement(h, false, false, false);
      std::vector<std::string> measured;
      auto* dim = dynamic_cast<TDimmTool*>(ToolOfElement(h));
      for (std::int16_t i = 1; i <= (dim ? dim->DimensionCount(h) : 1); ++i) {
        tb::Str255 text;
        if (dim) {
          dim->GetDimensionText(h, i, text);
        } else {
          ToolOfElement(h)->GetDimensionText(h, text);
        }
        measured.push_back(text.Str());
      }
      const fs::path path = folder_ / "dimensions.dxf";
      ASSERT_EQ(Export(path, kVersionAC1015, unit), 0);
      List2D().ObjectListRemove(&h);

      TMainDocument& second = NewDocument();
      doc_ = &second;
      handler_ = second.toolHandler;
      const std::int32_t unitSystem = second.layout->unitSystem;
      const std::int32_t angleStyle = second.layout->angleStyle;
      ASSERT_EQ(Import(path, unit), 0);
      EXPECT_TRUE(alerts_.empty()) << alerts_.front();
      EXPECT_EQ(second.layout->unitSystem, unitSystem);
      EXPECT_EQ(second.layout->angleStyle, angleStyle);
      std::vector<std::int16_t> kinds;
      std::vector<std::string> texts;
      for (tb::Handle e : Elements(List2D())) {
        kinds.push_back(KindOf(e));
        tb::Str255 text;
        ToolOfElement(e)->GetDimensionText(e, text);
        texts.push_back(text.Str());
      }
      EXPECT_EQ(kinds, c.kinds);
      EXPECT_EQ(texts, measured);
      doc_ = first;
      handler_ = first->toolHandler;
    }
}

TEST_F(DxfExportTest, ADimensionsTextStyleAndArrowsComeFromItsOverrides) {
  // A rotated DIMENSION of another program: its text has words around the
  // measurement, its overrides name the arrow "_ARCHTICK" and a suffix;
  // its definition point lies on the second extension origin, so the
  // rotation angle gives the dimension line.
  const fs::path path = WriteDxf(
      "other.dxf",
      [](Drawing& d, EntityList& ms) {
        Add(d, ms, kEntDimension, "0", 256, [](EntityHeader& h, EntityBody& b) {
          auto& dim = std::get<DimensionData>(b);
          dim.dimType = 0;
          dim.p13 = {0, 0, 0};
          dim.p14 = {2, 0, 0};
          dim.definition = {2, 0, 0};
          dim.textMid = {1, 1, 0};
          dim.rotation = 0;
          dim.text = "about <> here";
          auto item = [&](std::int16_t code, std::int32_t i, std::string text = {}) {
            XDataItem x;
            x.code = code;
            x.integer = i;
            x.text = std::move(text);
            h.xdata.push_back(x);
          };
          item(1001, 0, "ACAD");
          item(1000, 0, "DSTYLE");
          item(1002, 0, "{");
          item(1070, 173);
          item(1070, 1);
          item(1070, 6);
          item(1000, 0, "_ARCHTICK");
          item(1070, 3);
          item(1000, 0, "<> mm");
          item(1002, 0, "}");
        });
      },
      kVersionAC1014);
  ASSERT_EQ(Import(path), 0);
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(KindOf(e[0]), 20);
  tb::Str255 text;
  ToolOfElement(e[0])->GetDimensionText(e[0], text);
  EXPECT_EQ(text.Str().rfind("about ", 0), 0u) << text.Str();
  EXPECT_TRUE(text.Str().ends_with(" mm here")) << text.Str();
  LineHeadEntry head{};
  DocumentAttributeTables(*doc_)->LineHeads().GetEntry(ElementHeader(e[0])->pen.endHead, &head);
  EXPECT_EQ(head.kind, 8);
}

TEST_F(DxfExportTest, ALeaderGetsTheArrowOfItsStyle) {
  const fs::path path = WriteDxf(
      "leaders.dxf",
      [](Drawing& d, EntityList& ms) {
        for (std::int16_t arrow : {1, 0}) {
          Add(d, ms, kEntLeader, "0", 256, [arrow](EntityHeader& h, EntityBody& b) {
            auto& l = std::get<LeaderData>(b);
            l.arrowHead = arrow;
            l.vertices = {{0, 0, 0}, {2, 1, 0}, {3, 1, 0}};
            for (auto [code, i, text] :
                 {std::tuple<std::int16_t, std::int32_t, std::string>{1001, 0, "ACAD"},
                  {1000, 0, "DSTYLE"},
                  {1002, 0, "{"},
                  {1070, 5, ""},
                  {1000, 0, "_OPEN"},
                  {1002, 0, "}"}}) {
              XDataItem x;
              x.code = code;
              x.integer = i;
              x.text = text;
              h.xdata.push_back(x);
            }
          });
        }
      },
      kVersionAC1014);
  const std::int16_t before = handler_->currentPen.startHead;
  ASSERT_EQ(Import(path), 0);
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 2u);
  LineHeadEntry head{};
  DocumentAttributeTables(*doc_)->LineHeads().GetEntry(ElementHeader(e[0])->pen.startHead, &head);
  EXPECT_EQ(head.kind, 7);
  EXPECT_EQ(ElementHeader(e[1])->pen.startHead, 0);
  // The tools keep the user's heads.
  EXPECT_EQ(handler_->currentPen.startHead, before);
}

// The arrow blocks of a 2000 file take colour and line weight from the
// dimension that inserts them (by block), but the dot's filled polyline
// keeps its layer's weight; the same in DXF and DWG files.
TEST_F(DxfExportTest, ArrowBlockEntitiesTakeTheirDimensionsColourAndLineWeight) {
  for (const std::int16_t format : {std::int16_t{3}, kDwgExportFormat}) {
    SCOPED_TRACE(format);
    const fs::path path = folder_ / (format == 3 ? "arrows.dxf" : "arrows.dwg");
    ASSERT_EQ(Export(path, kVersionAC1015, 1, 1, format), 0);
    const Written w = Read(path);
    for (const char* name :
         {"_Origin", "_Closed", "_Dot", "_Oblique", "_Open", "_BoxBlank", "_BoxFilled"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(w.blockHeaders.count(name), 1u);
      int drawn = 0;
      for (const EntityHeader& h : w.blockHeaders.at(name)) {
        if (h.type == kEntBlock || h.type == kEntEndBlk) continue;
        ++drawn;
        EXPECT_EQ(h.colour, 0);
        const bool dot = std::string(name) == "_Dot" && h.type != kEntLine;
        EXPECT_EQ(h.lineWeight, dot ? -1 : -2) << h.type;
      }
      EXPECT_GT(drawn, 0);
    }
  }
}

TEST_F(DxfExportTest, ArrowBlockNamesMapToHeadKinds) {
  struct Case {
    const char* name;
    std::int16_t kind;
  };
  const Case cases[] = {{"_ArchTick", 8}, {"_OPEN30", 7}, {"_DotSmall", 3}, {"_None", 0},
                        {"", 1},          {"MyArrow", 1}, {"_BOXBLANK", 6}, {"_Origin", 4}};
  for (const Case& c : cases) EXPECT_EQ(ArrowKindOfBlockName(c.name), c.kind) << c.name;
  // Named like an arrow block, a symbol stays out of the blocks.
  EXPECT_TRUE(IsArrowBlockName("_closedfilled"));
  EXPECT_TRUE(IsArrowBlockName("_Open-90") == false);
  EXPECT_FALSE(IsArrowBlockName("_CLOSEDFILLEDX"));
}

// A dimension drawn without arrow heads keeps them off through a 2000 file,
// DXF and DWG: its heads refer to the empty "_None" block.
TEST_F(DxfExportTest, ADimensionWithoutArrowsComesBackWithoutArrows) {
  for (const std::int16_t format : {std::int16_t{3}, kDwgExportFormat}) {
    SCOPED_TRACE(format);
    TMainDocument* first = doc_;
    const ToolPoint points[] = {{0, 0}, {3, 0}, {4, 1}};
    tb::Handle h = PerformToolWithPoints(ToolOf(21), 3, points);
    ASSERT_TRUE(h);
    // Its heads set to none, as the dimension's settings do.
    ElementHeader(h)->pen.startHead = 0;
    ElementHeader(h)->pen.endHead = 0;
    doc_->currentSpace->AddElement(h, false, false, false);
    const fs::path path = folder_ / (format == 3 ? "bare.dxf" : "bare.dwg");
    ASSERT_EQ(Export(path, kVersionAC1015, 1, 1, format), 0);
    List2D().ObjectListRemove(&h);
    // Kept for the peers (ezdxf, ogrinfo) with ORB_CADKIT_OUT set.
    if (const char* out = std::getenv("ORB_CADKIT_OUT"))
      fs::copy_file(path, fs::path(out) / path.filename(), fs::copy_options::overwrite_existing);
    const Written w = Read(path);
    ASSERT_EQ(w.blockHeaders.count("_None"), 1u);
    for (const EntityHeader& b : w.blockHeaders.at("_None"))
      EXPECT_TRUE(b.type == kEntBlock || b.type == kEntEndBlk) << b.type;

    TMainDocument& second = NewDocument();
    doc_ = &second;
    handler_ = second.toolHandler;
    ASSERT_EQ(Import(path), 0);
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(KindOf(e[0]), 21);
    EXPECT_EQ(ElementHeader(e[0])->pen.startHead, 0);
    EXPECT_EQ(ElementHeader(e[0])->pen.endHead, 0);
    doc_ = first;
    handler_ = first->toolHandler;
  }
}

// ---- Peers --------------------------------------------------------------------------------------

class DxfExportPeerTest : public DxfExportTest {
 protected:
  // A drawing of every 2D kind on three layers: a symbol and its insert
  // and a text block as a DXF file brings them, then lines, polylines,
  // circles, arcs, ellipses, rounded rectangles, texts and fills drawn.
  void DrawEveryKind() {
    const fs::path source = WriteDxf("source.dxf", [](Drawing& d, EntityList& ms) {
      BlockRecord rec;
      DwgBlockHeaderDefaults(d, rec);
      rec.name = "CHAIR";
      ASSERT_TRUE(DwgAddBlock(d, rec));
      EntityList list;
      DwgBlockEntityList(d, d.BlockByName("CHAIR")->handle, list);
      Add(d, list, kEntCircle, "0", 256, [](EntityHeader&, EntityBody& b) {
        std::get<CircleData>(b) = {{0, 0, 0}, 0.3};
      });
      Add(d, ms, kEntInsert, "0", 256, [&](EntityHeader&, EntityBody& b) {
        auto& in = std::get<InsertData>(b);
        in.block = d.BlockByName("CHAIR")->handle;
        in.insertion = {8, 8, 0};
        in.rotation = kPi / 6;
      });
      Add(d, ms, kEntMText, "0", 3, [](EntityHeader&, EntityBody& b) {
        auto& m = std::get<MTextData>(b);
        m.insertion = {10, 20, 0};
        m.height = 0.35;
        m.referenceWidth = 4;
        m.text = "Two words\\Pand a line";
      });
    });
    ASSERT_EQ(Import(source), 0);
    DocumentAttributeTables(*doc_)->LineTypes();
    const std::int16_t walls = NewLayer("Walls");
    const std::int16_t notes = NewLayer("Notes");
    UseLayer(walls);
    handler_->penColour = IndexColour(5);
    Draw(4, {{1, 1}, {4, 5}});
    Draw(2, {{0, 0}, {3, 0}, {3, 2}, {5, 4}});
    Draw(15, {{2, 3}, {3.5, 3}});
    Draw(13, {{10, 0}, {14, 2}});
    Draw(18, {{2, 0}, {0, 2}, {std::sqrt(2.0), std::sqrt(2.0)}});
    Draw(19, {{0, 0}, {2, 0}, {0, -2}});
    Draw(56, {{20, 0}, {22, 1}, {21.5, 2}});
    Draw(57, {{30, 0}, {32, 0}, {32, 1}, {32, 1}, {28, 1}});
    const double saved = FilletRadius();
    SetFilletRadius(0.5);
    Draw(11, {{0, 10}, {4, 12}});
    SetFilletRadius(saved);
    handler_->currentFill = 1;
    handler_->fillColour = IndexColour(2);
    Draw(2, {{40, 0}, {44, 0}, {44, 3}, {40, 3}, {40, 0}});
    handler_->currentFill = 0;
    UseLayer(notes);
    handler_->penColour = IndexColour(1);
    DrawText(1, 20, "Plan 1:50 %");
    // Dimensions: chained, radius, diameter and angular.
    const std::vector<std::pair<std::int16_t, std::vector<ToolPoint>>> dimensions = {
        {20, {{30, 0}, {31, 0}, {32, 0}, {30.5, 0.4}, {31.5, 0.4}, {30, 0.3}, {32, 0.3}}},
        {21, {{0, 30}, {3, 30}, {4, 31}}},
        {23, {{10, 30}, {12, 30}, {14, 35}}},
        {22, {{20, 30}, {21, 30}, {20, 30}, {20, 31}, {20.5, 30.5}}}};
    for (const auto& [kind, points] : dimensions) {
      tb::Handle h = PerformToolWithPoints(ToolOf(kind), static_cast<std::int16_t>(points.size()),
                                           points.data());
      ASSERT_TRUE(h);
      doc_->currentSpace->AddElement(h, false, false, false);
    }
  }

  // What ezdxf reads of the file: its audit's error count, and the
  // model-space entities per layer.
  struct Peer {
    int errors = -1;
    int fixes = -1;  // what the audit had to repair
    std::map<std::string, int> layers;
  };
  static Peer RunPeer(const fs::path& file) {
    Peer p;
    const std::string command = std::string("/usr/bin/python3 ") + ORB_DXF_EXPORT_PEER + " '" +
                                file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return p;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      std::istringstream in(line);
      std::string what, name;
      int count = 0;
      in >> what;
      if (what == "errors") in >> p.errors;
      if (what == "fixes") in >> p.fixes;
      if (what == "layer" && (in >> name >> count)) p.layers[name] = count;
    }
    ::pclose(pipe);
    return p;
  }
  static bool HaveEzdxf() {
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
  }
};

TEST_F(DxfExportPeerTest, EzdxfAuditsEveryVersionAndUnitWithoutErrorAndCountsAlike) {
  if (!HaveEzdxf()) GTEST_SKIP() << "ezdxf missing";
  DrawEveryKind();
  struct Form {
    std::int16_t version;
    std::int32_t unit;
  };
  for (std::int16_t version : {kVersionAC1009, kVersionAC1012, kVersionAC1014, kVersionAC1015}) {
    for (std::int32_t unit : {1, 6}) {
      const std::string name = std::string(VersionName(version)) + "_" + std::to_string(unit);
      SCOPED_TRACE(name);
      const fs::path path = folder_ / (name + ".dxf");
      ASSERT_EQ(Export(path, version, unit), 0);
      const Written w = Read(path);
      // Ours per layer, a POLYLINE with its vertices counted once.
      std::map<std::string, int> ours;
      for (std::size_t i = 0; i < w.entities.size(); ++i) {
        const std::int16_t type = w.entities[i].header.type;
        if (type != kEntVertex && type != kEntSeqend) ++ours[w.layerOf[i]];
      }
      const Peer peer = RunPeer(path);
      EXPECT_EQ(peer.errors, 0);
      EXPECT_EQ(peer.fixes, 0);
      EXPECT_EQ(peer.layers, ours);
      // GDAL finds features on every layer that has entities (it splits
      // inserts and dimensions into their parts, so only the layers are
      // compared).
      if (std::system("command -v ogrinfo >/dev/null 2>&1") == 0) {
        std::map<std::string, int> gdal;
        const std::string command = "ogrinfo -ro -al -q '" + path.string() +
                                    "' 2>/dev/null | sed -n 's/.*Layer (String) = //p'";
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
          char line[256];
          while (std::fgets(line, sizeof line, pipe)) {
            std::string layer(line);
            while (!layer.empty() && (layer.back() == '\n' || layer.back() == '\r'))
              layer.pop_back();
            ++gdal[layer];
          }
          ::pclose(pipe);
        }
        for (const auto& [layer, count] : ours) EXPECT_GT(gdal[layer], 0) << layer;
      }
      EXPECT_GE(ours["Walls"], 10);
    }
  }
}

// LibreCAD loads the newest and the oldest form; its PDFs, as PNG pictures,
// stay in "dxf_export_artefacts" beside the test program to be looked at.
TEST_F(DxfExportPeerTest, LibreCadDrawsTheNewestAndOldestForms) {
  if (std::system("command -v librecad >/dev/null && command -v xvfb-run >/dev/null && "
                  "command -v pdftoppm >/dev/null") != 0) {
    GTEST_SKIP() << "librecad, xvfb-run or pdftoppm missing";
  }
  DrawEveryKind();
  const fs::path artefacts =
      fs::read_symlink("/proc/self/exe").parent_path() / "dxf_export_artefacts";
  fs::create_directories(artefacts);
  struct Form {
    std::int16_t version;
    std::int32_t unit;
    const char* name;
  };
  for (const Form& f :
       {Form{kVersionAC1015, 1, "AC1015_metres"}, Form{kVersionAC1009, 6, "AC1009_inches"}}) {
    SCOPED_TRACE(f.name);
    const fs::path dxf = folder_ / (std::string(f.name) + ".dxf");
    ASSERT_EQ(Export(dxf, f.version, f.unit), 0);
    const fs::path pdf = folder_ / (std::string(f.name) + ".pdf");
    const std::string command = "timeout 1200 xvfb-run -a librecad dxf2pdf -a -o '" + pdf.string() +
                                "' '" + dxf.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 1000u);
    const std::string png = "pdftoppm -png -r 60 -singlefile '" + pdf.string() + "' '" +
                            (artefacts / f.name).string() + "'";
    EXPECT_EQ(std::system(png.c_str()), 0);
    EXPECT_TRUE(fs::exists(artefacts / (std::string(f.name) + ".png")));
  }
}

// The peer table of the program: what the export writes, read by ezdxf
// (with its auditor) and ogrinfo, per entity type and per layer, against
// what the toolkit reads in the same file. Rows: a drawing of every kind
// in each DXF version and as DWG; each DWG fixture imported and saved again
// as DXF and as DWG. A difference a row expects is written with its reason.
class ExportPeerTableTest : public DxfExportPeerTest {
 protected:
  void Check(const fs::path& path, const std::vector<peer_table::Expected>& differences) {
    ASSERT_TRUE(DwgKitInit(kInit));
    DwgKitSetupReaderA();
    DwgKitSetupReaderB();
    auto d = DwgLoadFile(path.string());
    ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
    const peer_table::KitCounts kit = peer_table::CountModelSpace(*d);
    DwgFreeDrawing(d);
    DwgKitShutdown();
    peer_table::ExpectSameCounts(peer_table::ReadWithPeers(kScript, path.string()), kit,
                                 differences);
    // Kept for scripts/interop and for a look with other programs.
    if (const char* out = std::getenv("ORB_CADKIT_OUT"))
      fs::copy_file(path, fs::path(out) / path.filename(), fs::copy_options::overwrite_existing);
  }
  const std::string kScript = std::string(ORB_TEST_FIXTURES) + "/../cadkit/peer_counts.py";
};

TEST_F(ExportPeerTableTest, EveryKindInEachVersionReadsTheSameInThePeers) {
  DrawEveryKind();
  struct Row {
    const char* name;
    std::int16_t version, format;
    std::vector<peer_table::Expected> differences;
  };
  // ogrinfo's DXF driver draws each DIMENSION as the entities of its
  // picture block (lines, arcs, arrows as solids or hatches, outlines, the
  // text), each a feature of its own on the dimension's layer ("Notes").
  const char* const pictures =
      "ogrinfo draws each DIMENSION as the entities of its picture block, one feature each";
  const std::vector<peer_table::Expected> dimensionsR13 = {
      {"ogr-type", "DIMENSION", -1, pictures}, {"ogr-type", "ARC", 3, pictures},
      {"ogr-type", "LINE", 11, pictures},      {"ogr-type", "POLYLINE", 12, pictures},
      {"ogr-type", "SOLID", 3, pictures},      {"ogr-type", "TEXT", 15, pictures},
      {"ogr-layer", "Notes", 38, pictures}};
  const std::vector<peer_table::Expected> dimensionsR14 = {
      {"ogr-type", "DIMENSION", -1, pictures}, {"ogr-type", "ARC", 3, pictures},
      {"ogr-type", "LINE", 11, pictures},      {"ogr-type", "POLYLINE", 15, pictures},
      {"ogr-type", "HATCH", 5, pictures},      {"ogr-type", "TEXT", 15, pictures},
      {"ogr-layer", "Notes", 42, pictures}};
  const Row rows[] = {
      {"AC1009.dxf",
       kVersionAC1009,
       3,
       {{"ogr-type", "*", -1,
         "an R12 file has no subclass markers, by which ogrinfo's types are told"},
        {"ogr-layer", "Notes", 38, pictures}}},
      {"AC1012.dxf", kVersionAC1012, 3, dimensionsR13},
      {"AC1014.dxf", kVersionAC1014, 3, dimensionsR14},
      {"AC1015.dxf", kVersionAC1015, 3, dimensionsR14},
      // GDAL's CAD driver (see platform/cadkit/README.md): its walk of model
      // space ends at the first DIMENSION (the five come last); it passes
      // over POLYLINE 2D (the outlines) and HATCH; it lists no INSERT of its
      // own.
      {"drawing.dwg",
       kVersionAC1015,
       kDwgExportFormat,
       {{"ogr-type", "DIMENSION", -1, "the CAD driver's walk ends at the first DIMENSION"},
        {"ogr-type", "POLYLINE", -1, "the CAD driver passes over POLYLINE 2D"},
        {"ogr-type", "HATCH", -1, "the CAD driver passes over HATCH"},
        {"ogr-type", "INSERT", -1, "the CAD driver lists no INSERT of its own"},
        {"ogr-layer", "Walls", 7, "the outlines and the fill: POLYLINE 2D and HATCH passed over"},
        {"ogr-layer", "Notes", 1, "the CAD driver's walk ends at the first DIMENSION"},
        {"ogr-layer", "0", 1, "the CAD driver lists no INSERT of its own"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path path = folder_ / row.name;
    ASSERT_EQ(Export(path, row.version, 1, 1, row.format), 0);
    Check(path, row.differences);
  }
}

// A chained dimension of three segments drawn first on layer DIMS, then two
// lines and a circle on layer B, saved as DWG and as DXF: GDAL's CAD driver
// (which stops its walk of model space at the first dimension) reads the
// lines and the circle of the DWG file, and both files hold the three
// DIMENSION, two LINE and one CIRCLE entities. scripts/interop reads these
// files too.
TEST_F(ExportPeerTableTest, ADrawingThatStartsWithADimensionReadsInThePeers) {
  const std::int16_t dims = NewLayer("DIMS"), lines = NewLayer("B");
  UseLayer(dims);
  const std::vector<ToolPoint> chain = {{0, 0}, {2, 0}, {4, 0},   {6, 0},  {1, 1},
                                        {3, 1}, {5, 1}, {0, 0.8}, {6, 0.8}};
  tb::Handle h =
      PerformToolWithPoints(ToolOf(20), static_cast<std::int16_t>(chain.size()), chain.data());
  ASSERT_TRUE(h);
  doc_->currentSpace->AddElement(h, false, false, false);
  UseLayer(lines);
  Draw(4, {{0, -2}, {6, -2}});
  Draw(4, {{0, -3}, {6, -4}});
  Draw(15, {{3, -6}, {4, -6}});
  const char* const pictures =
      "ogrinfo draws each DIMENSION as the entities of its picture block, one feature each";
  struct Row {
    const char* name;
    std::int16_t format;
    std::vector<peer_table::Expected> differences;
  };
  const Row rows[] = {
      {"dimension_first.dwg",
       kDwgExportFormat,
       {{"ogr-type", "DIMENSION", -1, "the CAD driver does not read DIMENSION"},
        {"ogr-layer", "DIMS", -1, "the CAD driver does not read DIMENSION"}}},
      {"dimension_first.dxf",
       3,
       {{"ogr-type", "DIMENSION", -1, pictures},
        {"ogr-type", "LINE", 23, pictures},
        {"ogr-type", "POLYLINE", 18, pictures},
        {"ogr-type", "TEXT", 18, pictures},
        {"ogr-layer", "DIMS", 57, pictures}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path path = folder_ / row.name;
    ASSERT_EQ(Export(path, kVersionAC1015, 1, 1, row.format), 0);
    const Written w = Read(path);
    EXPECT_EQ(w.OfType(kEntDimension).size(), 3u);
    EXPECT_EQ(w.OfType(kEntLine).size(), 2u);
    EXPECT_EQ(w.OfType(kEntCircle).size(), 1u);
    Check(path, row.differences);
  }
}

TEST_F(ExportPeerTableTest, EachDwgFixtureImportedAndSavedReadsTheSameInThePeers) {
  const fs::path fixtures = fs::path(ORB_DXF_FIXTURES) / "dwg";
  struct Row {
    const char* file;
    std::vector<peer_table::Expected> dxf, dwg;
  };
  // The differences are all the CAD driver's, on the DWG files (see
  // platform/cadkit/README.md).
  const char* const polyline2D = "the CAD driver passes over POLYLINE 2D";
  const Row rows[] = {
      {"1arc.dwg", {}, {}},
      // Circles with a thickness become meshes, saved as polyface meshes:
      // the driver reads them but gives them no geometry.
      {"triple_circles.dwg",
       {},
       {{"ogr-type", "POLYLINE", -1, "the CAD driver has no geometry for a polyface mesh"},
        {"ogr-type", "CADUnknown", 3, "the CAD driver has no geometry for a polyface mesh"}}},
      // Solids become filled outlines, saved as HATCH and POLYLINE 2D.
      {"4solids.dwg",
       {},
       {{"ogr-type", "HATCH", -1, "the CAD driver passes over HATCH"},
        {"ogr-type", "POLYLINE", -1, polyline2D},
        {"ogr-layer", "0", -1, "HATCH and POLYLINE 2D passed over"}}},
      // RAY and XLINE are not converted: nothing is saved.
      {"5rays_3xlines.dwg", {}, {}},
      {"six_3dpolylines.dwg",
       {},
       {{"ogr-type", "POLYLINE", -1, polyline2D}, {"ogr-layer", "0", -1, polyline2D}}},
      {"256_lwpolylines_7vertexes.dwg",
       {},
       {{"ogr-type", "POLYLINE", -1, polyline2D}, {"ogr-layer", "0", -1, polyline2D}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    doc_ = &NewDocument();
    ASSERT_EQ(Import(fixtures / row.file), 0) << (alerts_.empty() ? "" : alerts_.back());
    const std::string stem = fs::path(row.file).stem().string();
    const fs::path dxf = folder_ / (stem + ".dxf"), dwg = folder_ / (stem + ".dwg");
    ASSERT_EQ(Export(dxf), 0) << (alerts_.empty() ? "" : alerts_.back());
    Check(dxf, row.dxf);
    ASSERT_EQ(Export(dwg, kVersionAC1015, 1, 1, kDwgExportFormat), 0)
        << (alerts_.empty() ? "" : alerts_.back());
    Check(dwg, row.dwg);
  }
}

TEST_F(DxfExportTest, AFilledOutlineWithAHoleIsOneHatchOfTwoPaths) {
  handler_->currentFill = 1;
  handler_->fillColour = IndexColour(4);
  tb::Handle h = Draw(2, {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}});
  handler_->currentFill = 0;
  const Point2DRecord hole[] = {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}, {2, 2, 0}};
  dynamic_cast<TMyPolyLine&>(ToolOf(2)).AppendPointsAsFigure(&h, 5, hole);
  ASSERT_EQ(PolylineFigureCount(h), 2);
  const fs::path path = folder_ / "hole.dxf";
  ASSERT_EQ(Export(path), 0);
  const Written w = Read(path);
  std::vector<const Entity*> hatches;
  for (const Entity& e : w.entities) {
    if (std::holds_alternative<HatchData>(e.data)) hatches.push_back(&e);
  }
  ASSERT_EQ(hatches.size(), 1u);
  const auto& hd = std::get<HatchData>(hatches[0]->data);
  EXPECT_EQ(hd.pathCount, 2);
  EXPECT_EQ(hatches[0]->header.colour, 4);
  ChunkReader r(hd.boundary);
  for (std::int32_t want : {7, 6}) {
    std::int32_t flags = 0, n = 0, sources = -1;
    std::int16_t bulges = 0, closed = 0;
    ASSERT_TRUE(r.Read4(flags) && r.Read2(bulges) && r.Read2(closed) && r.Read4(n));
    EXPECT_EQ(flags, want);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(n, 4);
    for (std::int32_t i = 0; i < n; ++i) {
      Point2 p;
      ASSERT_TRUE(r.Read16(p));
    }
    ASSERT_TRUE(r.Read4(sources));
    EXPECT_EQ(sources, 0);
  }
  EXPECT_TRUE(r.AtEnd());
  // The outline is two POLYLINE figures.
  EXPECT_EQ(w.OfType(kEntPolyline).size(), 2u);
}

// ---- Failures -----------------------------------------------------------------------------------

TEST_F(DxfExportTest, AnAbortLeavesAnExistingFileAsItWas) {
  for (int i = 0; i < 20; ++i) Draw(4, {{0, double(i)}, {1, double(i)}});
  const fs::path path = folder_ / "existing.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    out << "the user's own file";
  }
  const std::int16_t lineTypes = DocumentAttributeTables(*doc_)->LineTypes().CountEntries();
  // Escape comes after the first line type, or after the tables while the
  // elements are written.
  for (int pollsBefore : {0, lineTypes + 3}) {
    SCOPED_TRACE(pollsBefore);
    static int polls = 0;
    static int limit = 0;
    polls = 0;
    limit = pollsBefore;
    static std::uint32_t ticks = 0;
    const TickSource previousTicks = SetTickSource([] { return ticks += 100; });
    const KeyDownSource previous = SetEscapeKeySource([] { return ++polls > limit; });
    NoteEventFetched();
    const std::int16_t result = Export(path);
    SetEscapeKeySource(previous);
    SetTickSource(previousTicks);
    NoteEventFetched();
    EXPECT_EQ(result, kDwgExportAborted);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(Bytes(path), "the user's own file");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    EXPECT_FALSE(DwgKitStarted());
  }
}

TEST_F(DxfExportTest, AFileThatCannotBeWrittenShowsTheToolkitErrorAndLeavesNothing) {
  Draw(4, {{0, 0}, {1, 0}});
  // A target inside a folder that does not exist cannot be written, for
  // any user.
  const fs::path path = folder_ / "missing" / "drawing.dxf";
  const std::int16_t result = Export(path);
  EXPECT_NE(result, 0);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

TEST_F(DxfExportTest, TheDwgFormatWritesTheReleaseAsked) {
  Draw(4, {{0, 0}, {1, 0}});
  const fs::path path = folder_ / "drawing.dwg";
  EXPECT_EQ(Export(path, kVersionAC1012, 1, 1, kDwgExportFormat), 0);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  ASSERT_TRUE(fs::exists(path));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 6), "AC1012");
  ASSERT_TRUE(DwgKitInit(kInit));
  DwgKitSetupReaderA();
  DwgKitSetupReaderB();
  auto d = DwgLoadMemory(bytes);
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  ASSERT_EQ(d->ModelSpace().entities.size(), 1u);
  EXPECT_EQ(d->ModelSpace().entities[0].header.type, kEntLine);
  DwgFreeDrawing(d);
  DwgKitShutdown();
}

TEST_F(DxfExportTest, TheFlipSettingWritesOtherPlanesInTheStandardOrientation) {
  // A line and an open polyline, neither symmetric about an axis, drawn in
  // the plan; the layout is then turned to the space of each case. The
  // front view's vertical axis runs the other way than the plan's, the
  // side views' horizontal axis too: with the flip setting the file holds
  // the mirror image, without it the coordinates as drawn.
  struct Case {
    const char* name;
    std::int16_t space;
    std::uint8_t flip;
    std::int16_t format;
    double sx, sy;  // the factors applied to x and y
  };
  const Case cases[] = {
      {"plan, flip", 1, 1, 3, 1, 1},
      {"front, flip", 2, 1, 3, 1, -1},
      {"front, no flip", 2, 0, 3, 1, 1},
      {"side, flip", 4, 1, 3, -1, 1},
      {"side, flip, DWG", 4, 1, kDwgExportFormat, -1, 1},
      {"side, no flip", 4, 0, 3, 1, 1},
  };
  const tb::Handle line = Draw(4, {{1, 2}, {4, 6}});
  const tb::Handle polyline = Draw(2, {{0, 0}, {3, 0}, {3, 2}});
  const std::vector<std::pair<double, double>> lineXY = {{1, 2}, {4, 6}};
  // Adding the polyline may reorder its vertices: the file follows them.
  std::vector<std::pair<double, double>> polylineXY;
  for (std::int16_t i = 1; i <= ElementHeader(polyline)->pointCount; ++i)
    polylineXY.push_back(XY(polyline, i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_->layout->LayOutSetSpace(c.space);
    doc_->exchangeSettings.dwgFlip = c.flip;
    const fs::path path = folder_ / (std::string("flip") + std::to_string(&c - cases) +
                                     (c.format == kDwgExportFormat ? ".dwg" : ".dxf"));
    ASSERT_EQ(Export(path, kVersionAC1015, 1, 1, c.format), 0);
    const Written w = Read(path);
    const auto lines = w.OfType(kEntLine);
    ASSERT_EQ(lines.size(), 1u);
    const LineData& l = std::get<LineData>(lines[0]->data);
    ExpectPoint(l.start, c.sx * lineXY[0].first, c.sy * lineXY[0].second);
    ExpectPoint(l.end, c.sx * lineXY[1].first, c.sy * lineXY[1].second);
    const auto vertices = w.OfType(kEntVertex);
    // A mirrored polyline may run the other way round: its corners count.
    std::vector<std::pair<double, double>> got, want;
    for (const Entity* v : vertices) {
      const Point3& p = std::get<VertexData>(v->data).location;
      got.emplace_back(std::round(p.x * 1e6) / 1e6, std::round(p.y * 1e6) / 1e6);
    }
    for (auto [x, y] : polylineXY) want.emplace_back(c.sx * x + 0.0, c.sy * y + 0.0);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // The drawing itself stays as drawn.
    EXPECT_EQ(XY(line, 1), lineXY[0]);
    EXPECT_EQ(XY(line, 2), lineXY[1]);
    for (std::size_t i = 0; i < polylineXY.size(); ++i)
      EXPECT_EQ(XY(polyline, static_cast<std::int16_t>(i + 1)), polylineXY[i]);
  }
  doc_->layout->LayOutSetSpace(1);
}

// ---- Round trip ---------------------------------------------------------------------------------

TEST_F(DxfExportTest, AnExportedDrawingImportsAsTheSameDrawing) {
  const std::int16_t walls = NewLayer("Walls");
  UseLayer(walls);
  handler_->penColour = IndexColour(5);
  // Each kind drawn, and the kind the import makes of its entity: the
  // same, except the three-point arc (an arc by centre comes back) and
  // the circle drawn from a rectangle (a circle by centre and point).
  struct Case {
    std::int16_t kind;
    std::vector<std::pair<double, double>> xy;
    std::int16_t back;
  };
  const double r2 = std::sqrt(2.0);
  const Case cases[] = {
      {4, {{1, 1}, {4, 5}}, 4},
      {2, {{0, 0}, {3, 0}, {3, 2}, {5, 4}}, 2},
      {15, {{2, 3}, {3.5, 3}}, 15},
      {13, {{10, 10}, {12, 12}}, 15},
      {18, {{2, 0}, {0, 2}, {r2, r2}}, 19},
      {19, {{20, 0}, {22, 0}, {20, 2}}, 19},
      {56, {{30, 0}, {32, 1}, {31.5, 2}}, 56},
      {57, {{40, 0}, {42, 0}, {42, 1}, {42, 1}, {38, 1}}, 57},
  };
  for (const Case& c : cases) Draw(c.kind, c.xy);
  DrawText(1, 20, "Hall");
  const std::vector<tb::Handle> before = Elements(List2D());
  double extent = 0;
  for (tb::Handle h : before) {
    const ElementRecord& e = *ElementHeader(h);
    extent = std::max(
        {extent, std::fabs(e.minV), std::fabs(e.maxV), std::fabs(e.minH), std::fabs(e.maxH)});
  }
  // Reals in the file keep 6 decimals: the geometry comes back within a
  // millionth of the drawing's extent.
  const double tolerance = 1e-6 * extent;

  TMainDocument* first = doc_;
  tb::ScopeExit back([&] { doc_ = first; });
  // Saved and opened in metres, millimetres and inches.
  for (const std::int32_t unit : {1, 3, 6}) {
    SCOPED_TRACE("unit " + std::to_string(unit));
    doc_ = first;
    const fs::path path = folder_ / ("roundtrip" + std::to_string(unit) + ".dxf");
    ASSERT_EQ(Export(path, kVersionAC1015, unit), 0);
    TMainDocument& second = NewDocument();
    doc_ = &second;
    ASSERT_EQ(Import(path, unit), 0);
    const std::vector<tb::Handle> after = Elements(List2D());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE(i);
      const std::int16_t want = i < std::size(cases) ? cases[i].back : std::int16_t(35);
      EXPECT_EQ(KindOf(after[i]), want);
      EXPECT_EQ(LayerName(after[i]), "Walls");
      EXPECT_EQ(ElementHeader(after[i])->penColour, IndexColour(5));
      if (auto* oval = dynamic_cast<TFreeOvalTool*>(ToolOfElement(after[i]))) {
        // Ellipses: the same centre and semi-axes (the construction points
        // may differ), and for an arc the same two ends.
        const EllipseFrame fa = oval->FrameOf(after[i]), fb = oval->FrameOf(before[i]);
        EXPECT_NEAR(fa.centre[0], fb.centre[0], tolerance);
        EXPECT_NEAR(fa.centre[1], fb.centre[1], tolerance);
        EXPECT_NEAR(std::max(fa.lengthA, fa.lengthB), std::max(fb.lengthA, fb.lengthB), tolerance);
        EXPECT_NEAR(std::min(fa.lengthA, fa.lengthB), std::min(fb.lengthA, fb.lengthB), tolerance);
        const auto oa = dwgimp::OutlinePoints(after[i]), ob = dwgimp::OutlinePoints(before[i]);
        ASSERT_FALSE(oa.empty() || ob.empty());
        auto near = [&](const Point2DRecord& p, const Point2DRecord& q) {
          return std::hypot(p.first - q.first, p.second - q.second) < tolerance;
        };
        EXPECT_TRUE((near(oa.front(), ob.front()) && near(oa.back(), ob.back())) ||
                    (near(oa.front(), ob.back()) && near(oa.back(), ob.front())));
        continue;
      }
      // The text: its start, height and characters (below); its direction
      // point lies one file unit along the line, so its bounds follow the
      // unit.
      if (i + 1 == after.size()) continue;
      const ElementRecord &a = *ElementHeader(after[i]), &b = *ElementHeader(before[i]);
      EXPECT_NEAR(a.minV, b.minV, tolerance);
      EXPECT_NEAR(a.minH, b.minH, tolerance);
      EXPECT_NEAR(a.maxV, b.maxV, tolerance);
      EXPECT_NEAR(a.maxH, b.maxH, tolerance);
    }
    const TextElement& text = *TextRecord(after.back());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.text + 1), text.text[0]), "Hall");
    EXPECT_NEAR(text.worldHeight, TextRecord(before.back())->worldHeight, 1e-6);
    EXPECT_NEAR(text.start.first, TextRecord(before.back())->start.first, tolerance);
    EXPECT_NEAR(text.start.second, TextRecord(before.back())->start.second, tolerance);
  }
}

}  // namespace

namespace {

// A rotated DIMENSION from (0, 0) to (gap, 0) with its text middle at
// (gap / 2, 1), in a dimension style whose variables are given, optionally
// naming a text style with its own lettering.
struct StyledDimension {
  const char* name;
  double gap;
  std::vector<std::pair<int, std::string>> vars;
  bool textStyle;
};

}  // namespace

// A chained dimension saved and opened again in the same unit keeps its
// extension-line lengths, whatever the unit.
TEST_F(DxfExportTest, AChainedDimensionKeepsItsExtensionLengthsInEveryUnit) {
  const std::vector<ToolPoint> points = {{0, 0},   {0, 1},   {0, 3},  {0.4, 0.5},
                                         {0.4, 2}, {0.3, 0}, {0.3, 3}};
  tb::Handle h =
      PerformToolWithPoints(ToolOf(20), static_cast<std::int16_t>(points.size()), points.data());
  ASSERT_TRUE(h);
  doc_->currentSpace->AddElement(h, false, false, false);
  const ChainDimData before = *GetDimensionElementData(h);
  for (const std::int32_t unit : {1, 3, 6}) {
    SCOPED_TRACE(unit);
    const fs::path path = folder_ / ("chain" + std::to_string(unit) + ".dxf");
    ASSERT_EQ(Export(path, kVersionAC1015, unit), 0);
    const auto back = UseNewDocument();
    ASSERT_EQ(Import(path, unit), 0);
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_FALSE(e.empty());
    ASSERT_EQ(KindOf(e[0]), 20);
    const ChainDimData after = *GetDimensionElementData(e[0]);
    EXPECT_NEAR(after.sizePaper2, before.sizePaper2, 1e-6);
    EXPECT_NEAR(after.sizePaper3, before.sizePaper3, 1e-6);
    EXPECT_NEAR(after.sizePaper5, before.sizePaper5, 1e-6);
    EXPECT_NEAR(after.sizeWorld2, before.sizeWorld2, 1e-6);
    EXPECT_NEAR(after.sizeWorld5, before.sizeWorld5, 1e-6);
    EXPECT_NEAR(after.textHeightPaper, before.textHeightPaper, 1e-5);
    EXPECT_EQ(after.precision, before.precision);
    EXPECT_EQ(after.extensionStyle, before.extensionStyle);
  }
}

TEST_F(DxfExportTest, ADimensionStylesTextAndExtensionLinesComeIntoTheChainedDimension) {
  const std::vector<std::pair<int, std::string>> base = {
      {140, "0.25"}, {41, "1.0"}, {44, "0.1"}, {42, "0.05"}, {46, "0.2"}};
  auto with = [&](std::vector<std::pair<int, std::string>> more) {
    more.insert(more.begin(), base.begin(), base.end());
    return more;
  };
  const StyledDimension cases[] = {
      {"plain", 2, with({{75, "1"}}), false},
      {"scaled", 10, with({{40, "2.0"}, {75, "1"}, {76, "1"}}), false},
      {"lettered", 2, base, true},
  };
  double plainHeight = 0;
  for (const StyledDimension& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = WriteDxf(std::string(c.name) + ".dxf", [&](Drawing& d, EntityList& ms) {
      cad::DimStyleRecord style;
      DwgDimStyleDefaults(d, style);
      style.name = "OTHER";
      for (const auto& [code, value] : c.vars) style.Set(code, value);
      if (c.textStyle) {
        cad::TextStyleRecord lettering;
        DwgTextStyleDefaults(d, lettering);
        lettering.name = "SLANTED";
        lettering.fontFile = "DejaVu Sans.ttf";
        lettering.oblique = 0.3;
        lettering.widthFactor = 1.2;
        lettering.height = 0.5;
        ASSERT_TRUE(DwgAddTextStyle(d, lettering));
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llX",
                      static_cast<unsigned long long>(d.TextStyleByName("SLANTED")->handle));
        style.Set(340, hex);
      }
      ASSERT_TRUE(DwgAddDimStyle(d, style));
      const cad::Handle styleHandle = d.DimStyleByName("OTHER")->handle;
      Add(d, ms, kEntDimension, "0", 256, [&](EntityHeader&, EntityBody& b) {
        auto& dim = std::get<DimensionData>(b);
        dim.dimType = 0;
        dim.style = styleHandle;
        dim.p13 = {0, 0, 0};
        dim.p14 = {c.gap, 0, 0};
        dim.definition = {c.gap, -0.5, 0};
        dim.textMid = {c.gap / 2, 1, 0};
        dim.text = "<>";
      });
    });
    const auto back = UseNewDocument();
    TMainDocument& second = *doc_;
    const DimToolSettings before = dynamic_cast<TDimmTool&>(ToolOf(20)).settings;
    ASSERT_EQ(Import(path), 0);
    // The user's own tool settings are as they were.
    EXPECT_EQ(std::memcmp(&before, &dynamic_cast<TDimmTool&>(ToolOf(20)).settings, sizeof before),
              0);
    const std::vector<tb::Handle> e = Elements(List2D());
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(KindOf(e[0]), 20);
    const ChainDimData data = *GetDimensionElementData(e[0]);
    const std::string name = c.name;
    // Extension lengths: drawing lengths in the file's unit (metres here),
    // times DIMSCALE, on paper at the drawing's scale.
    const double paper = (name == "scaled" ? 2.0 : 1.0) / second.layout->drawingScale;
    EXPECT_FLOAT_EQ(data.sizePaper2, float(0.1 * paper));
    EXPECT_FLOAT_EQ(data.sizePaper4, float(0.1 * paper));
    EXPECT_FLOAT_EQ(data.sizePaper5, float(0.05 * paper));
    EXPECT_FLOAT_EQ(data.sizePaper3, float(0.2 * paper));
    if (name == "plain") {
      plainHeight = data.textHeightPaper;
      EXPECT_GT(plainHeight, 0);
      EXPECT_EQ(data.textFont, 1);
      EXPECT_EQ(data.textFace, 0);
      EXPECT_EQ(data.arrowsOutside, 1);  // 2 within three arrows of 1
      EXPECT_EQ(data.extensionStyle, 1);
    } else if (name == "scaled") {
      EXPECT_NEAR(data.textHeightPaper, 2 * plainHeight, 1e-6);
      EXPECT_EQ(data.arrowsOutside, 0);  // 10 beyond three arrows of 2
      EXPECT_EQ(data.extensionStyle, 2);
    } else {
      EXPECT_NEAR(data.textHeightPaper, 2 * plainHeight, 1e-6);  // the style's fixed 0.5
      EXPECT_EQ(data.textFont, tb::FontNumberOf("DejaVu Sans"));
      EXPECT_EQ(data.textFace, 2 | 64);  // italic and extended
    }
    // The text's middle is where the file put it: as far from both
    // measured points, at the diagonal of the half gap and the height 1.
    const ChainDimSegment seg = *GetDimensionSegment(e[0], 1);
    double cx = 0, cy = 0;
    for (const DimPoint& p : seg.box) {
      cx += p.x / 4;
      cy += p.y / 4;
    }
    const RealPair p1 = ChainVertex(e[0], 0), p2 = ChainVertex(e[0], 1);
    const double gap = std::hypot(p2.first - p1.first, p2.second - p1.second);
    const double d1 = std::hypot(cx - p1.first, cy - p1.second);
    const double d2 = std::hypot(cx - p2.first, cy - p2.second);
    const double expected = std::hypot(gap / 2, gap / c.gap);
    EXPECT_NEAR(d1, expected, 1e-6 * gap);
    EXPECT_NEAR(d2, expected, 1e-6 * gap);
  }
}

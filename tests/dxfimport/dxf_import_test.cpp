// DXF files written by the toolkit, imported into a new drawing and checked
// element by element: kinds, points, layers, colours, texts; the unit
// codes; polylines with bulges and meshes; files that cannot be loaded.
#include "context/windows_drawing_calls.h"
#include "document/object_draw_colours.h"
#include "platform/resources/resource_strings.h"
#include "shell/windows_drawing.h"
#include "tests/dxfimport/dxf_import_fixture.h"

namespace {

using namespace dxfimport_test;

// Checks the elements in the order their entities were appended. Colour index 256 means by layer,
// so the line on WALLS comes out in the layer's colour 5, while the circle's own index 3 wins over
// the colour 1 of DOORS.
TEST_F(DxfImportTest, CommonEntitiesBecomeElementsOnTheirLayersWithTheirColours) {
  const fs::path path = WriteDxf("common.dxf", [](Drawing& d, EntityList& ms) {
    AddLayer(d, "WALLS", 5);
    AddLayer(d, "DOORS", 1);
    Add(d, ms, kEntLine, "WALLS", 256, [](EntityHeader&, EntityBody& b) {
      std::get<LineData>(b) = {{1, 1, 0}, {4, 5, 0}};
    });
    Add(d, ms, kEntCircle, "DOORS", 3, [](EntityHeader&, EntityBody& b) {
      std::get<CircleData>(b) = {{2, 3, 0}, 1.5};
    });
    Add(d, ms, kEntArc, "WALLS", 256, [](EntityHeader&, EntityBody& b) {
      // The angles are in radians, and acos(-1) is pi, so this is the quarter from 0 to 90
      // degrees. With radius 2 about the origin the element holds the centre, (2, 0) and (0, 2).
      std::get<ArcData>(b) = {{0, 0, 0}, 2, 0, std::acos(-1.0) / 2};
    });
    Add(d, ms, d.lwPolylineType, "DOORS", 256, [](EntityHeader&, EntityBody& b) {
      auto& lw = std::get<LwPolylineData>(b);
      // Flag 1 closes the polyline. Its three vertices become four points, because the element
      // repeats the first one at the end.
      lw.flags = 1;
      lw.vertices = {{0, 0}, {3, 0}, {3, 2}};
    });
    Add(d, ms, kEntText, "WALLS", 2, [](EntityHeader&, EntityBody& b) {
      auto& t = std::get<TextData>(b);
      t.insertion = {1, 2, 0};
      t.height = 0.7;
      t.text = "Hall";
    });
  });
  ASSERT_EQ(Import(path), 0);
  // The message after << is evaluated only when the check fails, so front() is not reached while
  // the list is empty.
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();

  const std::vector<tb::Handle> e = Elements(List2D());
  // The count must match before going on: the loop below runs over the elements and would index
  // past the end of want if there were more than five.
  ASSERT_EQ(e.size(), 5u);
  struct Expected {
    std::int16_t kind;
    std::string layer;
    tb::RGBColor colour;
    std::vector<std::pair<double, double>> points;
  };
  const Expected want[] = {
      {4, "WALLS", IndexColour(5), {{1, 1}, {4, 5}}},
      {15, "DOORS", IndexColour(3), {{2, 3}, {3.5, 3}}},
      {19, "WALLS", IndexColour(5), {{0, 0}, {2, 0}, {0, 2}}},
      // A closed outline keeps the file's vertex order.
      {2, "DOORS", IndexColour(1), {{0, 0}, {3, 0}, {3, 2}, {0, 0}}},
      // The text's second point lies where the text ends (its own test).
      {35, "WALLS", IndexColour(2), {{1, 2}}},
  };
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(KindOf(e[i]), want[i].kind);
    EXPECT_EQ(LayerName(e[i]), want[i].layer);
    EXPECT_EQ(ElementHeader(e[i])->penColour, want[i].colour);
    // Imported elements arrive selected.
    EXPECT_EQ(ElementHeader(e[i])->selected, 1);
    // At least, not exactly, since a text has more points than the one listed. Stopping here also
    // keeps the loop below from reading points the element does not have.
    ASSERT_GE(ElementHeader(e[i])->pointCount, static_cast<std::int16_t>(want[i].points.size()));
    for (std::size_t k = 0; k < want[i].points.size(); ++k) {
      ExpectNear(XY(e[i], static_cast<std::int16_t>(k + 1)), want[i].points[k]);
    }
  }
  EXPECT_EQ(ElementHeader(e[3])->pointCount, 4);
  // The text: its string and its size, 0.7 m tall in the file, 1 m here.
  const TextElement& text = *TextRecord(e[4]);
  // The string keeps its length in byte 0 and its letters from byte 1, so it is compared by length
  // and not as a zero-terminated string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.text + 1), text.text[0]), "Hall");
  // The point keeps the vertical first: 2 is the y of the insertion point (1, 2), so the text runs
  // level. Its x must pass 2, which is the insertion's 1 plus one unit.
  EXPECT_NEAR(text.direction.first, 2, 1e-9) << "along the text's rotation of 0";
  EXPECT_GT(text.direction.second, 2) << "four letters of 1 m reach beyond the unit step";
}

// One file is imported under several unit codes. The code comes from the document's exchange
// settings and not from the file, so the same 10 units give 10 m with code 1 and 0.254 m with code
// 6.
TEST_F(DxfImportTest, UnitCodesScaleLengthsToMetres) {
  struct Case {
    std::int32_t code;
    double factor;
  };
  const Case cases[] = {{1, 1}, {2, 0.01}, {3, 0.001}, {6, 0.0254}, {4, 1}};
  const fs::path path = WriteDxf("units.dxf", [](Drawing& d, EntityList& ms) {
    Add(d, ms, kEntLine, "0", 256, [](EntityHeader&, EntityBody& b) {
      std::get<LineData>(b) = {{0, 0, 0}, {10, 0, 0}};
    });
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_DOUBLE_EQ(DwgUnitsToMetres(c.code, 10), 10 * c.factor);
    // Going to metres and back must return the starting length, as the export relies on the
    // inverse conversion.
    EXPECT_DOUBLE_EQ(MetresToDwgUnits(c.code, DwgUnitsToMetres(c.code, 10)), 10);
    // The imports pile up in one document, so the new line is found at the index that was the
    // count before.
    const std::int32_t before = List2D().ElementCount();
    ASSERT_EQ(Import(path, c.code), 0);
    ASSERT_EQ(List2D().ElementCount(), before + 1);
    ExpectNear(XY(List2D().ElementAt(before), 2), {10 * c.factor, 0});
  }
}

// Covers three things the import does with layers: it matches names without regard to case, takes
// over colour and state from the file, and makes the file's current layer usable whatever its
// state there.
TEST_F(DxfImportTest, LayersAreMadeOrReusedWithTheFileStatesAndTheCurrentLayerShown) {
  // An existing layer of the same name is reused.
  std::int16_t existing = 0;
  ASSERT_TRUE(List2D().CreateLayer(&existing, false));
  // Lower case on purpose: the file's WALLS must find this layer and not add a second one.
  List2D().LayerSetName(existing, tb::Str31("walls"));
  const fs::path path = WriteDxf("layers.dxf", [](Drawing& d, EntityList& ms) {
    AddLayer(d, "WALLS", 4, true, true);
    AddLayer(d, "HIDDEN", 6, false, false);
    // Off and locked in the file, yet named as the current layer by $CLAYER. The checks below
    // expect it visible and unlocked after the import.
    AddLayer(d, "CURRENT", 2, false, true);
    DwgHeaderVars(d).SetString("$CLAYER", "CURRENT", 8);
    Add(d, ms, kEntLine, "WALLS", 256, [](EntityHeader&, EntityBody& b) {
      std::get<LineData>(b) = {{0, 0, 0}, {1, 0, 0}};
    });
  });
  ASSERT_EQ(Import(path), 0);
  TLayerG& l = List2D();
  const std::int16_t walls = l.FindLayerByName(tb::Str255("WALLS"));
  // The same index as before the import shows that the layer was reused. The colour and lock
  // checked next show that a reused layer still takes the file's values.
  EXPECT_EQ(walls, existing);
  EXPECT_EQ(l.LayerGetColour(walls), IndexColour(4));
  EXPECT_TRUE(l.LayerIsVisible(walls));
  EXPECT_TRUE(l.LayerIsLocked(walls));
  const std::int16_t hidden = l.FindLayerByName(tb::Str255("HIDDEN"));
  ASSERT_GE(hidden, 0);
  EXPECT_FALSE(l.LayerIsVisible(hidden));
  // AddLayer stores the colour of a layer that is off as a negative index, here -6. The sign must
  // be dropped on import, so that colour 6 comes back.
  EXPECT_EQ(l.LayerGetColour(hidden), IndexColour(6));
  const std::int16_t current = l.FindLayerByName(tb::Str255("CURRENT"));
  ASSERT_GE(current, 0);
  EXPECT_EQ(l.CurrentLayer(), current);
  EXPECT_TRUE(l.LayerIsVisible(current));
  EXPECT_FALSE(l.LayerIsLocked(current));
  // The 3D list has the same layers.
  EXPECT_GE(List3D().FindLayerByName(tb::Str255("HIDDEN")), 0);
}

// A polyline with a bulge is split into one element for each segment, whereas one without bulges
// stays a single outline. The first polyline here gives an arc and a line, the second one closed
// outline.
TEST_F(DxfImportTest, PolylinesWithBulgesBecomeLinesAndArcs) {
  const fs::path path = WriteDxf("bulges.dxf", [](Drawing& d, EntityList& ms) {
    Add(d, ms, d.lwPolylineType, "0", 256, [](EntityHeader&, EntityBody& b) {
      // The fifth value of a vertex is the bulge of the segment that starts there, the tangent of
      // a quarter of the arc's angle. A bulge of 1 is a half circle, so the first segment is an
      // arc and the second is straight.
      std::get<LwPolylineData>(b).vertices = {{0, 0, 0, 0, 1}, {2, 0, 0, 0, 0}, {2, 3, 0, 0, 0}};
    });
    // An old-style closed POLYLINE of four vertices and no bulges.
    Add(d, ms, kEntPolyline, "0", 256,
        [](EntityHeader&, EntityBody& b) { std::get<PolylineData>(b).flags = 1; });
    // An old-style POLYLINE carries no points itself. They follow as VERTEX entities, so the order
    // of the Add calls is part of the data.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) {
      Add(d, ms, kEntVertex, "0", 256, [x, y](EntityHeader&, EntityBody& b) {
        std::get<VertexData>(b).location = {x, y, 0};
      });
    }
    // SEQEND ends the run of vertices that belongs to the POLYLINE.
    Add(d, ms, kEntSeqend, "0", 256, [](EntityHeader&, EntityBody&) {});
  });
  ASSERT_EQ(Import(path), 0);
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 3u);
  // A bulge of 1 from (0, 0) to (2, 0) runs through (1, -1): the arc's
  // ends, then the point between them.
  EXPECT_EQ(KindOf(e[0]), 18);
  ExpectNear(XY(e[0], 1), {0, 0});
  ExpectNear(XY(e[0], 2), {2, 0});
  // The arc's rise is the bulge times half the chord, 1 × 1, so the middle of the chord, (1, 0),
  // moves down to (1, -1).
  ExpectNear(XY(e[0], 3), {1, -1});
  EXPECT_EQ(KindOf(e[1]), 4);
  ExpectNear(XY(e[1], 2), {2, 3});
  EXPECT_EQ(KindOf(e[2]), 2);
  // Four vertices and the first one repeated, which the fifth point checked below confirms.
  ASSERT_EQ(ElementHeader(e[2])->pointCount, 5);
  ExpectNear(XY(e[2], 5), {0, 0});
}

// The path type picks the element: 0 gives a polyline of kind 2, and 1 gives a spline of kind 30.
// The leader's own colour replaces the entity's when it is a real index such as 3, but the values
// 256 and 0 leave the entity's colour in place.
TEST_F(DxfImportTest, LeadersBecomePolylinesOrSplinesInTheirColour) {
  struct Case {
    std::int16_t pathType, entityColour, leaderColour;
    std::int16_t kind, colourIndex;
  };
  const Case cases[] = {
      {0, 1, 256, 2, 1},  // by layer in the leader: the entity's colour stays
      {0, 1, 3, 2, 3},
      {1, 5, 0, 30, 5},
  };
  const fs::path path = WriteDxf("leaders.dxf", [&](Drawing& d, EntityList& ms) {
    for (const Case& c : cases) {
      Add(d, ms, kEntLeader, "0", c.entityColour, [&c](EntityHeader&, EntityBody& b) {
        auto& l = std::get<LeaderData>(b);
        l.pathType = c.pathType;
        l.colour = c.leaderColour;
        l.vertices = {{0, 0, 0}, {2, 1, 0}, {4, 1, 0}};
      });
    }
  });
  ASSERT_EQ(Import(path), 0) << (alerts_.empty() ? "" : alerts_.back());
  const std::vector<tb::Handle> e = Elements(List2D());
  // The elements are matched to the cases by position, so one leader that is dropped or split
  // would shift the rest.
  ASSERT_EQ(e.size(), std::size(cases));
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(KindOf(e[i]), cases[i].kind);
    const tb::RGBColor want = IndexColour(cases[i].colourIndex);
    EXPECT_EQ(ElementHeader(e[i])->penColour.red, want.red);
    EXPECT_EQ(ElementHeader(e[i])->penColour.green, want.green);
    EXPECT_EQ(ElementHeader(e[i])->penColour.blue, want.blue);
    ExpectNear(XY(e[i], 1), {0, 0});
  }
}

// Runs the conversion on a loaded drawing whose last SEQEND has been taken away. The vertices
// collected so far must still become an element when the entity list simply ends.
TEST_F(DxfImportTest, APolylineWithoutItsSeqendIsStillBuilt) {
  const fs::path path = WriteDxf("noseqend.dxf", [](Drawing& d, EntityList& ms) {
    Add(d, ms, kEntPolyline, "0", 256, [](EntityHeader&, EntityBody&) {});
    for (double x : {0.0, 1.0, 2.0}) {
      Add(d, ms, kEntVertex, "0", 256, [x](EntityHeader&, EntityBody& b) {
        std::get<VertexData>(b).location = {x, x, 0};
      });
    }
  });
  // The writer adds the SEQEND a file needs; the toolkit drawing itself
  // can lack it, as a damaged file read leniently may.
  ASSERT_TRUE(DwgKitInit(kInit));
  // The steps up to the shutdown stand in for Import(): start the kit, load the file, convert the
  // spaces, free the drawing, stop the kit. Import() would read the file itself and leave no
  // chance to change the entities in between.
  DwgKitSetupReaderA();
  DwgKitSetLoadFlag(true);
  auto d = DwgLoadFile(path.string());
  ASSERT_TRUE(d) << DwgKitErrorText(DwgKitLastError());
  auto& list = d->BlockByHandle(DwgSpaceBlockHandle(*d, 1))->entities;
  // The SEQEND is removed only if it is really the last entity, so a list without one loses no
  // vertex.
  if (!list.empty() && list.back().header.type == kEntSeqend) list.pop_back();
  TExpImpAD transfer(nullptr, path, doc_);
  // Import() passes the unit through the document's settings. Here the transfer is driven
  // directly, so its unit code is set by hand.
  transfer.unitCode = 1;
  // The drawing now belongs to the transfer, which is why it is freed through transfer.drawing
  // below and not through d. As in WriteDxf, that happens before the kit is shut down.
  transfer.drawing = std::move(d);
  ImportDwgSpaces(transfer);
  DwgFreeDrawing(transfer.drawing);
  DwgKitShutdown();
  ASSERT_EQ(List2D().ElementCount(), 1);
  EXPECT_EQ(ElementHeader(List2D().ElementAt(0))->pointCount, 3);
  // Kind 0 means that no polyline is still being gathered, although no SEQEND ended it.
  EXPECT_EQ(transfer.polyline.kind, 0);
}

// Both a single 3D face and a polyface mesh end up as elements of kind 3 in the 3D list. Bad faces
// within a mesh must not fail the import.
TEST_F(DxfImportTest, FacesAndMeshesBecomeMeshElements) {
  const fs::path path = WriteDxf("meshes.dxf", [](Drawing& d, EntityList& ms) {
    Add(d, ms, kEnt3dFace, "0", 256, [](EntityHeader&, EntityBody& b) {
      // The fourth corner repeats the first, which makes the face a triangle.
      std::get<FaceData>(b).corners = {Point3{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    });
    // A polyface mesh with one good face, one of two indices and one naming
    // a vertex that does not exist.
    Add(d, ms, kEntPolyline, "0", 256,
        [](EntityHeader&, EntityBody& b) { std::get<PolylineData>(b).flags = 64; });
    // These vertices carry the points of the mesh, marked 64 | 128. The vertices marked 128 alone,
    // added after them, carry faces.
    for (auto p : {Point3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) {
      Add(d, ms, kEntVertex, "0", 256, [p](EntityHeader&, EntityBody& b) {
        auto& v = std::get<VertexData>(b);
        v.location = p;
        v.flags = 64 | 128;
      });
    }
    // Face indices count from 1, and 0 stands for no vertex. The first face is a triangle, the
    // second has just two corners, and the third names vertex 9 where the mesh has 3.
    for (std::array<std::int16_t, 4> f :
         {std::array<std::int16_t, 4>{1, 2, 3, 0}, {1, 2, 0, 0}, {1, 2, 9, 0}}) {
      Add(d, ms, kEntVertex, "0", 256, [f](EntityHeader&, EntityBody& b) {
        auto& v = std::get<VertexData>(b);
        v.flags = 128;
        v.indices = f;
      });
    }
    Add(d, ms, kEntSeqend, "0", 256, [](EntityHeader&, EntityBody&) {});
  });
  ASSERT_EQ(Import(path), 0);
  EXPECT_EQ(List2D().ElementCount(), 0);
  const std::vector<tb::Handle> e = Elements(List3D());
  // One element comes from the 3D face and one from the whole polyface mesh.
  ASSERT_EQ(e.size(), 2u);
  for (tb::Handle h : e) EXPECT_EQ(KindOf(h), 3);
}

// Each failure must give a non-zero result and one alert, add no element and leave the kit
// stopped, so that the next import can start it again.
TEST_F(DxfImportTest, FilesThatCannotBeLoadedAreRefusedAndChangeNothing) {
  struct Case {
    std::string name, content;
  };
  const Case cases[] = {
      {"garbage.dxf", "this is not a drawing\n"},
      {"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n"},
      {"missing.dxf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / c.name;
    // An empty content means that the file is not written at all, which makes the missing file
    // case. The temporary stream closes at the end of the statement, so the text is on disk before
    // the import reads it.
    if (!c.content.empty()) std::ofstream(path) << c.content;
    // The alerts of earlier cases are dropped, because exactly one is expected for each file.
    alerts_.clear();
    EXPECT_NE(Import(path), 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("could not be read"), std::string::npos) << alerts_[0];
    EXPECT_EQ(List2D().ElementCount(), 0);
    EXPECT_FALSE(DwgKitStarted());
  }
}

TEST_F(DxfImportTest, AMissingSupportFolderOrStartUpFileIsReported) {
  // Reads the expected messages from the program's string resources, so the test follows their
  // wording.
  auto item = [](std::int16_t n) {
    tb::Str255 text;
    tb::GetIndString(text, kSupportStringsId, n);
    return text.Str();
  };
  // Guards the comparisons below: if the resource were not found, an empty alert could match an
  // empty text.
  ASSERT_FALSE(item(kMissingKitInitItem).empty());
  fs::path found;
  // The folder is there, "adinit.dat" is not.
  EXPECT_EQ(LocateKitInitFileIn(folder_, &found, true), tb::kFnfErr);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], item(kMissingKitInitItem));
  // No folder at all.
  EXPECT_EQ(LocateKitInitFileIn(folder_ / "gone", &found, true), tb::kFnfErr);
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[1], item(kMissingSupportFolderItem));
  // Quietly when asked, and found when present.
  EXPECT_EQ(LocateKitInitFileIn(folder_ / "gone", &found, false), tb::kFnfErr);
  // Still two: the quiet call returned the error without adding an alert.
  EXPECT_EQ(alerts_.size(), 2u);
  // One letter is enough, since the function locates the file and its content plays no part in the
  // result.
  std::ofstream(folder_ / "adinit.dat") << "x";
  EXPECT_EQ(LocateKitInitFileIn(folder_, &found, true), 0);
  EXPECT_EQ(found, folder_ / "adinit.dat");
  // The program's own support folder holds it.
  EXPECT_EQ(LocateKitInitFile(&found, true), 0);
  EXPECT_EQ(found.filename(), "adinit.dat");
}

// An element is built and left selected before the import. Afterwards the selection must hold the
// new element and not the old one.
TEST_F(DxfImportTest, TheEarlierSelectionGivesWayToTheImportedElements) {
  Point2DRecord points[2] = {{0, 0, 0}, {1, 1, 0}};
  // Set just around the direct call of the builder and cleared again before the import, which has
  // to run under the normal setting.
  gNonInteractiveBuild = 1;
  tb::Handle before = BuildElementWithTool(*doc_->currentSpace, *handler_->ToolOfKind(4), 2, points,
                                           true, true, false);
  gNonInteractiveBuild = 0;
  ASSERT_TRUE(before);
  // Without this the later check for 0 would prove nothing, as the element might never have been
  // selected.
  ASSERT_EQ(ElementHeader(before)->selected, 1);
  const fs::path path = WriteDxf("selection.dxf", [](Drawing& d, EntityList& ms) {
    Add(d, ms, kEntCircle, "0", 256, [](EntityHeader&, EntityBody& b) {
      std::get<CircleData>(b) = {{5, 5, 0}, 1};
    });
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), 2);
  // The earlier element keeps its place at the front of the list, and the imported circle follows
  // it.
  EXPECT_EQ(ElementHeader(List2D().ElementAt(0))->selected, 0);
  EXPECT_EQ(ElementHeader(List2D().ElementAt(1))->selected, 1);
  // The user's text style comes back after the import.
  EXPECT_EQ(handler_->textFont, ToolSettingsBlock().textFont);
}

// Thickness, elevation, heights that differ along a line and a tilted
// direction make a flat entity a 3D element extruded along its direction;
// a plain one stays flat. Drawing units are metres (unit code 1).
TEST_F(DxfImportTest, ThicknessElevationAndDirectionMakeExtrudedElements) {
  struct Case {
    const char* name;
    std::int16_t type;
    Point3 a, b;  // line ends, or the circle's centre and (radius, 0, 0)
    double thickness;
    Point3 direction;
    bool is3D;
    double lowZ, highZ;  // of the 3D element's bounds
  };
  // A shape that must be 3D but has no thickness gets a depth of 0.001 along its direction: the
  // circle raised to 3 spans 3 to 3.001, and the upside-down one spans -0.001 to 0. The tilted
  // circle faces along x, so it stands upright and its radius of 1 gives the heights -1 to 1.
  const Case cases[] = {
      {"plain line", kEntLine, {1, 1, 0}, {4, 5, 0}, 0, {0, 0, 1}, false, 0, 0},
      {"thick line", kEntLine, {1, 1, 0}, {4, 5, 0}, 2, {0, 0, 1}, true, 0, 2},
      {"line up to 2", kEntLine, {1, 1, 0}, {4, 5, 2}, 0, {0, 0, 1}, true, 0, 2.001},
      {"raised circle", kEntCircle, {5, 5, 3}, {1, 0, 0}, 0, {0, 0, 1}, true, 3, 3.001},
      {"thick circle", kEntCircle, {5, 5, 0}, {1, 0, 0}, 0.5, {0, 0, 1}, true, 0, 0.5},
      {"upside-down circle", kEntCircle, {5, 5, 0}, {1, 0, 0}, 0, {0, 0, -1}, true, -0.001, 0},
      {"tilted circle", kEntCircle, {0, 0, 0}, {1, 0, 0}, 0, {1, 0, 0}, true, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = WriteDxf("thick.dxf", [&](Drawing& d, EntityList& ms) {
      Add(d, ms, c.type, "0", 256, [&](EntityHeader& h, EntityBody& b) {
        h.thickness = c.thickness;
        h.extrusion = c.direction;
        if (c.type == kEntLine) {
          std::get<LineData>(b) = {c.a, c.b};
        } else {
          // For a circle the second point is only a carrier: its x is the radius.
          std::get<CircleData>(b) = {c.a, c.b.x};
        }
      });
    });
    ASSERT_EQ(Import(path, 1), 0);
    // The element goes to one of the two lists and not to both.
    EXPECT_EQ(List2D().ElementCount(), c.is3D ? 0 : 1);
    ASSERT_EQ(List3D().ElementCount(), c.is3D ? 1 : 0);
    if (c.is3D) {
      const tb::Handle mesh = List3D().ElementAt(0);
      RealBox3D box;
      ASSERT_TRUE(ToolOfElement(mesh)->GetBounds3D(mesh, box));
      EXPECT_NEAR(box.min[2], c.lowZ, 1e-9);
      EXPECT_NEAR(box.max[2], c.highZ, 1e-9);
    }
    // Gives each case a new document and scratch folder, so the counts start at 0. The pair ends
    // with SetUp because the test framework calls TearDown once more after the body.
    TearDown();
    SetUp();
  }
}

// A table entry holds up to eight lengths, alternately dash and gap, starting with a dash. A
// pattern that begins with a gap therefore gets a dash of length 0 in front: {-0.25, 0.5} becomes
// three lengths. EIGHTGAP would need nine in this way and is left out, like NINE, which has nine
// already.
TEST_F(DxfImportTest, LineTypePatternsBecomeTableEntriesWithinEightLengths) {
  struct Case {
    const char* name;
    std::vector<double> dashes;
    std::vector<float> lengths;  // empty: not imported
  };
  // Inches: 0.5 is 0.0127 m, 0.25 is 0.00635 m.
  const Case cases[] = {
      {"DASHED", {0.5, -0.25}, {0.0127f, 0.00635f}},
      {"GAPFIRST", {-0.25, 0.5}, {0, 0.00635f, 0.0127f}},
      {"EIGHTDASH",
       {1, -1, 1, -1, 1, -1, 1, -1},
       {0.0254f, 0.0254f, 0.0254f, 0.0254f, 0.0254f, 0.0254f, 0.0254f, 0.0254f}},
      {"EIGHTGAP", {-1, 1, -1, 1, -1, 1, -1, 1}, {}},
      {"NINE", {1, -1, 1, -1, 1, -1, 1, -1, 1}, {}},
  };
  const fs::path path = WriteDxf("linetypes.dxf", [&](Drawing& d, EntityList& ms) {
    for (const Case& c : cases) {
      LineTypeRecord rec;
      DwgLinetypeDefaults(d, rec);
      rec.name = c.name;
      rec.dashes = c.dashes;
      ASSERT_TRUE(DwgAddLinetype(d, rec));
    }
    Add(d, ms, kEntLine, "0", 256, [&d](EntityHeader& h, EntityBody& b) {
      // Refers to the line type by its handle, so the types have to be added to the drawing before
      // this line.
      h.lineType = d.LineTypeByName("GAPFIRST")->handle;
      std::get<LineData>(b) = {{0, 0, 0}, {1, 0, 0}};
    });
  });
  TAttributeTables& tables = *DocumentAttributeTables(*doc_);
  // Unit code 6 reads the dashes as inches, which gives the metre values in the cases.
  ASSERT_EQ(Import(path, 6), 0);
  std::int16_t gapFirstIndex = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t found = 0;
    if (!c.lengths.empty()) {
      LineTypeEntry want{};
      want.count = static_cast<std::int16_t>(c.lengths.size());
      for (std::size_t i = 0; i < c.lengths.size(); ++i) want.lengths[i] = c.lengths[i];
      // The entry is looked up by its lengths, not by its name. An index above 0 shows that the
      // table knows the pattern.
      found = tables.FindOrAddAttributeEntry(kLineTypesTable, &want, false);
      EXPECT_GT(found, 0);
      // The name is a plain character pointer, and wrapping it in a string compares the letters
      // and not the addresses.
      if (std::string(c.name) == "GAPFIRST") gapFirstIndex = found;
    }
  }
  // The line drawn with the gap-first pattern takes its table entry.
  ASSERT_EQ(List2D().ElementCount(), 1);
  EXPECT_EQ(ElementHeader(List2D().ElementAt(0))->pen.lineType, gapFirstIndex);
}

// The slant and the width factor of a text turn into bits of its face: 2 from 15 degrees of slant
// upwards, 32 for a factor below 1 and 64 for one above 1. The bits combine, so 20 degrees with a
// factor of 1.5 gives 2 | 64 = 66.
TEST_F(DxfImportTest, TextFacesFollowObliquingAndWidthFactor) {
  struct Case {
    double obliqueDegrees, widthFactor;
    std::uint8_t face;
  };
  const Case cases[] = {
      {15, 1, 2}, {14.9, 1, 0}, {0, 0.8, 32}, {0, 1.2, 64}, {20, 1.5, 2 | 64},
  };
  const fs::path path = WriteDxf("faces.dxf", [&](Drawing& d, EntityList& ms) {
    for (const Case& c : cases) {
      Add(d, ms, kEntText, "0", 256, [&c](EntityHeader&, EntityBody& b) {
        auto& t = std::get<TextData>(b);
        t.height = 0.7;
        // The file takes radians. The case of exactly 15 degrees goes through this conversion and
        // must still reach the limit after rounding.
        t.oblique = c.obliqueDegrees * std::acos(-1.0) / 180;
        t.widthFactor = c.widthFactor;
        t.text = "Face";
      });
    }
  });
  ASSERT_EQ(Import(path), 0);
  ASSERT_EQ(List2D().ElementCount(), static_cast<std::int32_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TextRecord(List2D().ElementAt(static_cast<std::int32_t>(i)))->face, cases[i].face);
  }
}

// Stopping by Escape is not treated as an error: the import returns 0 and shows no alert, but it
// must have stopped before all 50 lines and shut the kit down.
TEST_F(DxfImportTest, EscapeStopsTheImportWhichStillEndsCleanly) {
  const fs::path path = WriteDxf("abort.dxf", [](Drawing& d, EntityList& ms) {
    for (int i = 0; i < 50; ++i) {
      Add(d, ms, kEntLine, "0", 256, [i](EntityHeader&, EntityBody& b) {
        std::get<LineData>(b) = {{0, double(i), 0}, {1, double(i), 0}};
      });
    }
  });
  // Escape is down, and a poll's worth of time passes at every look.
  static std::uint32_t ticks = 0;
  const TickSource previousTicks = SetTickSource([] { return ticks += 100; });
  const KeyDownSource previous = SetEscapeKeySource([] { return true; });
  NoteEventFetched();
  const std::int16_t result = Import(path);
  // Both sources are global. They are put back before the checks so that later tests do not run
  // with Escape held down.
  SetEscapeKeySource(previous);
  SetTickSource(previousTicks);
  NoteEventFetched();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_LT(List2D().ElementCount(), 50);
  EXPECT_FALSE(DwgKitStarted());
}

// Compares the records of the imported elements byte by byte with those read back from a saved
// drawing, so a field that is lost or left unset on the way shows up even if no other test looks
// at it.
TEST_F(DxfImportTest, AnImportedDrawingSavedAndReopenedIsTheSame) {
  const fs::path path = WriteDxf("saved.dxf", [](Drawing& d, EntityList& ms) {
    AddLayer(d, "WALLS", 5);
    Add(d, ms, kEntLine, "WALLS", 256, [](EntityHeader&, EntityBody& b) {
      std::get<LineData>(b) = {{1, 1, 0}, {4, 5, 0}};
    });
    Add(d, ms, kEntCircle, "WALLS", 3, [](EntityHeader&, EntityBody& b) {
      std::get<CircleData>(b) = {{2, 3, 0}, 1.5};
    });
    Add(d, ms, d.lwPolylineType, "0", 256, [](EntityHeader&, EntityBody& b) {
      std::get<LwPolylineData>(b).vertices = {{0, 0, 0, 0, 0.5}, {2, 0, 0, 0, 0}, {2, 3, 0, 0, 0}};
    });
    Add(d, ms, kEntText, "WALLS", 2, [](EntityHeader&, EntityBody& b) {
      auto& t = std::get<TextData>(b);
      t.insertion = {1, 2, 0};
      t.height = 0.7;
      t.text = "Hall";
    });
  });
  ASSERT_EQ(Import(path), 0);
  const fs::path drawing = folder_ / "saved.OBX";
  doc_->GetFile()->Specify(drawing);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& back = OpenDrawing(drawing);
  // List2D() still reads doc_, the imported document. The reopened drawing is reached through
  // back.
  TLayerG& a = List2D();
  TLayerG& b = *back.Space(1)->list2D;
  // Four entities give five elements, because the polyline with a bulge splits into an arc and a
  // line.
  ASSERT_EQ(a.ElementCount(), 5);
  ASSERT_EQ(b.ElementCount(), a.ElementCount());
  for (std::int32_t i = 0; i < a.ElementCount(); ++i) {
    SCOPED_TRACE(i);
    const tb::Handle x = a.ElementAt(i), y = b.ElementAt(i);
    EXPECT_EQ(KindOf(y), KindOf(x));
    // The sizes must agree first, as the byte at the selection mark is written in both copies
    // below.
    ASSERT_EQ(tb::GetHandleSize(y), tb::GetHandleSize(x));
    // Past the kind's pointer, and with the selection mark, which a
    // drawing does not keep.
    std::vector<std::uint8_t> p(tb::Deref(x) + 4, tb::Deref(x) + tb::GetHandleSize(x));
    std::vector<std::uint8_t> q(tb::Deref(y) + 4, tb::Deref(y) + tb::GetHandleSize(y));
    // The copies start 4 bytes into the record, so the field's offset is reduced by 4 to hit the
    // same byte.
    p[offsetof(ElementRecord, selected) - 4] = q[offsetof(ElementRecord, selected) - 4] = 0;
    EXPECT_EQ(p, q);
  }
  tb::Str31 name;
  bool visible = false, locked = false;
  // The comparison above covers the layer's number in the record. The name shows that the layer
  // itself was saved as well.
  b.LayerGetNameAndFlags(ElementHeader(b.ElementAt(0))->layer, name, &visible, &locked);
  EXPECT_EQ(name.Str(), "WALLS");
}

// Joins the import fixture to an offscreen scene. Entities are placed by pixel through FileAt, so
// after the import a test can look for ink at known rows and columns.
class DxfPictureTest : public tools2d_test::OffscreenDrawingTest<DxfImportTest> {
 protected:
  void SetUp() override {
    // The document has to exist before the scene is opened on it. TearDown goes the other way
    // round and closes the scene first.
    DxfImportTest::SetUp();
    OpenScene({{2, 3, 4, 15, 18, 19, 35}, 2, 6, 10, false});
  }
  void TearDown() override {
    DrawnElementsLog().clear();
    CloseScene();
    DxfImportTest::TearDown();
  }
  // The file point (metres) drawn at pixel (v, h).
  Point3 FileAt(int v, int h) const {
    const ToolPoint w = At(v, h);
    // Screen points are given as (v, h), while the file wants x first, so the two change places.
    return {w.h, w.v, 0};
  }
};

TEST_F(DxfPictureTest, AnImportedDrawingDrawsEveryConvertedKind) {
  const fs::path path = WriteDxf("picture.dxf", [this](Drawing& d, EntityList& ms) {
    AddLayer(d, "RED", 1);
    AddLayer(d, "BLUE", 5);
    Add(d, ms, kEntLine, "RED", 256, [this](EntityHeader&, EntityBody& b) {
      std::get<LineData>(b) = {FileAt(20, 20), FileAt(20, 180)};
    });
    Add(d, ms, kEntCircle, "BLUE", 256, [this](EntityHeader&, EntityBody& b) {
      // The second point lies 30 pixels to the right of the centre, so the radius is 30 pixels at
      // whatever scale the scene has. The rim then crosses row 40 above the centre at row 70,
      // where the check below looks for it.
      const Point3 c = FileAt(70, 50), r = FileAt(70, 80);
      std::get<CircleData>(b) = {c, std::fabs(r.x - c.x)};
    });
    Add(d, ms, kEntArc, "RED", 3, [this](EntityHeader&, EntityBody& b) {
      const Point3 c = FileAt(70, 140), r = FileAt(70, 170);
      std::get<ArcData>(b) = {c, std::fabs(r.x - c.x), 0, std::acos(-1.0)};
    });
    Add(d, ms, d.lwPolylineType, "BLUE", 256, [this](EntityHeader&, EntityBody& b) {
      auto& lw = std::get<LwPolylineData>(b);
      // The first segment is straight and the second, from (120, 80) to (160, 80), is a half
      // circle, so this polyline gives two elements.
      for (auto [v, h, bulge] : {std::tuple{120, 20, 0.0}, {120, 80, 1.0}, {160, 80, 0.0}}) {
        const Point3 p = FileAt(v, h);
        lw.vertices.push_back({p.x, p.y, 0, 0, bulge});
      }
    });
    Add(d, ms, d.lwPolylineType, "RED", 256, [this](EntityHeader&, EntityBody& b) {
      auto& lw = std::get<LwPolylineData>(b);
      lw.flags = 1;
      for (auto [v, h] : {std::pair{120, 110}, {120, 180}, {170, 180}, {170, 110}}) {
        const Point3 p = FileAt(v, h);
        lw.vertices.push_back({p.x, p.y, 0, 0, 0});
      }
    });
    Add(d, ms, kEntText, "RED", 256, [this](EntityHeader&, EntityBody& b) {
      auto& t = std::get<TextData>(b);
      t.insertion = FileAt(190, 20);
      const Point3 top = FileAt(178, 20);
      t.height = std::fabs(top.y - t.insertion.y) * 0.7;
      t.text = "Imported";
    });
  });
  ASSERT_EQ(Import(path), 0);
  // Line, circle, arc, two pieces of the bulged polyline, closed rectangle and text.
  ASSERT_EQ(List2D().ElementCount(), 7);
  for (tb::Handle h : Elements(List2D())) Draw(h);
  WritePng("dxfimport_every_kind.png");
  // The text, 0.7 × 12 pixels tall in the file, is 12 pixels tall here.
  const TextElement& text = *TextRecord(List2D().ElementAt(6));
  EXPECT_NEAR(handler_->layout->LayOutWorldToScreenLengthF(text.worldHeight), 12, 0.5);
  // The line along the top, the circle's rim, the closed rectangle's edge.
  EXPECT_GT(MarkedIn(18, 40, 23, 160), 100);
  EXPECT_GT(MarkedIn(38, 45, 43, 55), 0);
  // The rectangle's upper edge lies on row 120, between columns 110 and 180, and the box takes in
  // 30 columns of it.
  EXPECT_GT(MarkedIn(118, 130, 123, 160), 20);
}

// The same scene idea for text blocks, hatches, multilines and block arrays. It needs more than
// DxfPictureTest: a fixed zoom, the globals naming the document and list being drawn, and the
// shell's drawing calls.
class DxfKindsPictureTest : public tools2d_test::OffscreenDrawingTest<DxfImportTest> {
 protected:
  void SetUp() override {
    DxfImportTest::SetUp();
    OpenScene({{0, 2, 4, 15, 18, 19, 27, 35}, 2, 6, 10, false});
    // Text blocks draw at the drawing's own scale, through the shell's
    // turned-text calls.
    TLayOut& l = *handler_->layout;
    // View and zoom are set before any pixel is turned into a file point, since the positions in
    // the test depend on them.
    l.viewScale = l.drawingScale;
    l.LayOutSetZoomScale(l.drawingScale, false);
    gDocumentBeingDrawn = doc_;
    gListBeingDrawn = doc_->currentSpace->list2D;
    InstallShellDrawingCalls();
  }
  void TearDown() override {
    // Puts back an empty set of calls and clears the globals before the document's fixture is torn
    // down, so nothing of this test is left for the next one.
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    gDocumentBeingDrawn = nullptr;
    gListBeingDrawn = nullptr;
    DrawnElementsLog().clear();
    CloseScene();
    DxfImportTest::TearDown();
  }
  Point3 FileAt(int v, int h) const {
    const ToolPoint w = At(v, h);
    return {w.h, w.v, 0};
  }
  // File length of a pixel.
  double Pixel() const { return std::fabs(FileAt(0, 1).x - FileAt(0, 0).x); }
};

// Builds four kinds of entity in separate parts of the picture, so that each check counts the
// marks of one of them.
TEST_F(DxfKindsPictureTest, TextsHatchesMultilinesAndInsertArraysDraw) {
  const fs::path path = WriteDxf("kinds.dxf", [this](Drawing& d, EntityList& ms) {
    AddLayer(d, "ANNO", 1);
    AddLayer(d, "FILL", 5);
    AddLayer(d, "WALL", 3);
    Add(d, ms, kEntMText, "ANNO", 256, [this](EntityHeader&, EntityBody& b) {
      auto& m = std::get<MTextData>(b);
      m.insertion = FileAt(8, 10);
      m.height = 10 * Pixel() * 0.7;
      m.text = "Imported {\\Lblock} text";
    });
    Add(d, ms, DwgHatchTypeCode(d), "FILL", 256, [this](EntityHeader&, EntityBody& b) {
      auto& h = std::get<HatchData>(b);
      // Must equal the number of paths written to the boundary below, here the two calls of
      // square.
      h.pathCount = 2;
      ChunkWriter w(h.boundary);
      // Writes one closed polyline path in the order the hatch expects: flags with 2 for a
      // polyline, no bulges, closed, the count of 4, the corners and a final 0.
      auto square = [&](std::int32_t flags, int top, int left, int bottom, int right) {
        w.Write4(flags | 2);
        w.Write2(0);
        w.Write2(1);
        w.Write4(4);
        for (auto [v, x] : {std::pair{top, left}, {top, right}, {bottom, right}, {bottom, left}}) {
          const Point3 p = FileAt(v, x);
          w.Write16(Point2{p.x, p.y});
        }
        w.Write4(0);
      };
      square(1, 40, 10, 90, 60);
      // The second path lacks the flag 1 of an external boundary and lies inside the first, so it
      // becomes a hole.
      square(0, 55, 25, 75, 45);
    });
    // Changes the style the new drawing already has. The multiline refers to it by its handle.
    MLineStyleObject& style = d.mlineStyles.at(0);
    style.flags = 2 | 16 | 256;
    style.elements = {{0.5, 256, "BYLAYER"}, {-0.5, 256, "BYLAYER"}};
    Add(d, ms, kEntMLine, "WALL", 256, [&, this](EntityHeader&, EntityBody& b) {
      auto& m = std::get<MLineData>(b);
      m.style = style.handle;
      m.justification = 1;
      // The style's lines lie at 0.5 and -0.5, which this scale turns into 4 pixels to either side
      // of the path. Along row 40 they fall on rows 36 and 44, the middles of the two boxes
      // checked below.
      m.scale = 8 * Pixel();
      for (auto [v, x] : {std::pair{40, 80}, {40, 180}, {90, 180}}) {
        MLineVertex vertex;
        vertex.location = FileAt(v, x);
        // One list for each line of the style, so the two elements above call for two entries here
        // and in the fill parameters.
        vertex.elementParams = {{0}, {0}};
        vertex.fillParams = {{}, {}};
        m.vertices.push_back(vertex);
      }
      m.start = m.vertices.front().location;
    });
    BlockRecord pin;
    DwgBlockHeaderDefaults(d, pin);
    pin.name = "PIN";
    ASSERT_TRUE(DwgAddBlock(d, pin));
    EntityList inPin;
    DwgBlockEntityList(d, d.BlockByName("PIN")->handle, inPin);
    Add(d, inPin, kEntCircle, "ANNO", 256, [this](EntityHeader&, EntityBody& b) {
      // The block is drawn about its origin, so the insertion point of each copy is the centre of
      // its circle.
      std::get<CircleData>(b) = {{0, 0, 0}, 6 * Pixel()};
    });
    Add(d, inPin, kEntLine, "ANNO", 256, [this](EntityHeader&, EntityBody& b) {
      std::get<LineData>(b) = {{-9 * Pixel(), 0, 0}, {9 * Pixel(), 0, 0}};
    });
    Add(d, ms, kEntInsert, "ANNO", 256, [&, this](EntityHeader&, EntityBody& b) {
      auto& i = std::get<InsertData>(b);
      i.block = d.BlockByName("PIN")->handle;
      i.insertion = FileAt(175, 20);
      i.columns = 4;
      i.rows = 2;
      i.columnSpacing = 25 * Pixel();
      i.rowSpacing = 35 * Pixel();
    });
  });
  ASSERT_EQ(Import(path), 0) << (alerts_.empty() ? "" : alerts_.back());
  for (tb::Handle h : Elements(List2D())) Draw(h);
  WritePng("dxfimport_kinds.png");
  // The hatch: filled around its hole.
  EXPECT_GT(MarkedIn(42, 12, 53, 58), 400);
  // The box stays 3 pixels inside the hole, so that the hole's edge does not count as a mark.
  EXPECT_EQ(MarkedIn(58, 28, 72, 42), 0);
  // The multiline's two lines and the joint at its corner.
  EXPECT_GT(MarkedIn(34, 100, 38, 160), 50);
  EXPECT_GT(MarkedIn(42, 100, 46, 160), 50);
  // Every cell of the array: 4 columns, 2 rows.
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE(testing::Message() << c << " " << r);
      // Columns step 25 pixels to the right and rows 35 pixels up the screen, as a positive row
      // spacing goes towards larger y. Cell (3, 1) is centred on row 140, column 95.
      const int v = 175 - 35 * r, h = 20 + 25 * c;
      // The pin's line crosses the whole width of the box, 18 pixels, so more than 10 marks prove
      // that the cell was drawn.
      EXPECT_GT(MarkedIn(v - 1, h - 9, v + 2, h + 9), 10);
    }
  }
  // The text block at the top.
  EXPECT_GT(MarkedIn(5, 8, 25, 120), 30);
}

TEST_F(DxfImportTest, TheReaderIsRegisteredForTheDwgAndDxfRoute) {
  // The registry is shared by the whole program. An empty reader is set first, so that a
  // registration made earlier cannot satisfy the check, and again at the end to leave nothing
  // behind.
  RegisterExchangeReader(ExchangeRoute::kDwgDxf, {});
  RegisterDwgImport();
  EXPECT_TRUE(HasExchangeReader(ExchangeRoute::kDwgDxf));
  RegisterExchangeReader(ExchangeRoute::kDwgDxf, {});
}

}  // namespace

namespace {

TEST(DxfRecognition, FilesAreKnownByNameOrByContent) {
  // The process number keeps runs that go on at the same time out of each other's folder.
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("dxfsniff_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::string content;
    bool expected;
  };
  // A known extension is enough, in either case and with any content. Otherwise the start of the
  // content decides: a group 0 followed by SECTION, with blanks and either line ending allowed, or
  // a version mark such as AC1015. The second line is matched by its beginning, so SECTIONS in
  // notes.txt passes too, while 0 followed by EOF does not.
  const Case cases[] = {
      {"plan.DXF", "anything", true},
      {"plan.dwg", "", true},
      {"drawing", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n", true},
      {"drawing2", "0\nSECTION\n", true},
      {"old", std::string("AC1015\0\0", 8), true},
      {"notes.txt", "0\nSECTIONS are not tables\n", true},
      {"plain.txt", "hello\n", false},
      {"zero", "0\nEOF\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / c.name;
    // Binary mode keeps the line endings and zero bytes of the cases as they are, and the stream
    // closes before the file is looked at.
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(IsDwgOrDxfFile(path), c.expected);
  }
  fs::remove_all(folder);
}

}  // namespace

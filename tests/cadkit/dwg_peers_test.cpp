// GDAL's ogrinfo (its CAD driver) reads the DWG 2000 files the writer makes:
// the layers, the features of each layer and the geometry of lines,
// circles, arcs and polylines, equal to the drawing's within 1e-9. Skips when
// ogrinfo or its CAD driver is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/cadkit/dwg_writer.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool HaveCadDriver() {
  return RunCommand("ogrinfo --formats 2>/dev/null").find("CAD -") != std::string::npos;
}

// One feature as ogrinfo lists it: its layer, kind and points.
struct Feature {
  std::string layer, kind;
  std::vector<Point3> points;
};

std::vector<Feature> OgrFeatures(const std::string& path, std::map<std::string, int>& counts) {
  std::vector<Feature> out;
  std::istringstream in(RunCommand("ogrinfo -ro -al '" + path + "' 2>/dev/null"));
  std::string line, layer;
  while (std::getline(in, line)) {
    if (line.starts_with("Layer name: ")) layer = line.substr(12);
    if (line.starts_with("Feature Count: ")) counts[layer] = std::atoi(line.c_str() + 15);
    if (line.starts_with("OGRFeature(")) out.push_back({layer, "", {}});
    const std::string kindKey = "  cadgeom_type (String) = ";
    if (line.starts_with(kindKey) && !out.empty()) out.back().kind = line.substr(kindKey.size());
    for (const char* g : {"  LINESTRING Z (", "  CIRCULARSTRING Z (", "  POINT Z ("}) {
      if (!line.starts_with(g) || out.empty()) continue;
      std::string body = line.substr(std::string(g).size());
      body = body.substr(0, body.find(')'));
      std::istringstream pts(body);
      std::string p;
      while (std::getline(pts, p, ',')) {
        Point3 v;
        std::istringstream(p) >> v.x >> v.y >> v.z;
        out.back().points.push_back(v);
      }
    }
  }
  return out;
}

class DwgPeers : public KitTest {};

TEST_F(DwgPeers, OgrinfoReadsOurDwgLayersFeaturesAndGeometry) {
  if (!HaveCadDriver()) GTEST_SKIP() << "ogrinfo or its CAD driver missing";
  auto d = DwgNewDrawing(kVersionAC1015);
  LayerRecord walls;
  DwgLayerDefaults(*d, walls);
  walls.name = "WALLS";
  DwgAddLayer(*d, walls);
  EntityList ms;
  DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
  auto add = [&](std::int16_t type, const char* layer, auto fill) {
    EntityHeader h;
    h.type = type;
    EntityBody body;
    DwgEntityDefaults(*d, h, body);
    h.layer = d->LayerByName(layer)->handle;
    fill(body);
    h.handle = DwgNextHandle(*d);
    ASSERT_TRUE(DwgEntityListAppend(*d, ms, h, body));
  };
  // Flat lines: GDAL reads the z of a 3D line as a BD where the file has an
  // RD (its own fault), so heights are left to our reader's tests.
  add(kEntLine, "WALLS", [](EntityBody& b) {
    std::get<LineData>(b) = {{1, 2, 0}, {4.5, -6.25, 0}};
  });
  add(kEntLine, "0", [](EntityBody& b) {
    std::get<LineData>(b) = {{0.1, 0.2, 0}, {1e3, 2e-3, 0}};
  });
  add(kEntCircle, "WALLS", [](EntityBody& b) { std::get<CircleData>(b) = {{10, 20, 0}, 2.5}; });
  add(kEntArc, "0", [](EntityBody& b) { std::get<ArcData>(b) = {{-3, 4, 0}, 1.75, 0.25, 2.5}; });
  add(DwgLwPolylineTypeCode(*d), "WALLS", [](EntityBody& b) {
    std::get<LwPolylineData>(b).vertices = {
        {0, 0, 0, 0, 0}, {5, 0.5, 0, 0, 0}, {5, 7.125, 0, 0, 0}};
  });
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("dwg_peers_" + std::to_string(::getpid()) + ".dwg"))
                               .string();
  std::ofstream(path, std::ios::binary) << DwgWriteDrawing(*d);
  std::map<std::string, int> counts;
  const std::vector<Feature> got = OgrFeatures(path, counts);
  if (!std::getenv("ORB_CADKIT_OUT")) std::filesystem::remove(path);
  const std::map<std::string, int> want = {{"WALLS", 3}, {"0", 2}};
  EXPECT_EQ(counts, want);
  ASSERT_EQ(got.size(), 5u);
  auto near = [](const Point3& a, const Point3& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 &&
           std::fabs(a.z - b.z) < 1e-9;
  };
  auto find = [&](const std::string& kind, const std::string& layer) -> const Feature* {
    for (const Feature& f : got)
      if (f.kind == kind && f.layer == layer) return &f;
    return nullptr;
  };
  const Feature* line = find("CADLine", "WALLS");
  ASSERT_TRUE(line && line->points.size() == 2);
  EXPECT_TRUE(near(line->points[0], {1, 2, 0}) && near(line->points[1], {4.5, -6.25, 0}));
  const Feature* flat = find("CADLine", "0");
  ASSERT_TRUE(flat && flat->points.size() == 2);
  EXPECT_TRUE(near(flat->points[0], {0.1, 0.2, 0}) && near(flat->points[1], {1e3, 2e-3, 0}));
  // Circles and arcs as circular strings: every point on the circle. GDAL
  // places an arc's points at its start, middle and end angles turned into
  // degrees and then taken as radians (as it does with other programs'
  // files): the points are where that puts ours.
  const Feature* circle = find("CADCircle", "WALLS");
  ASSERT_TRUE(circle && !circle->points.empty());
  for (const Point3& p : circle->points) EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), 2.5, 1e-9);
  const Feature* arc = find("CADArc", "0");
  ASSERT_TRUE(arc && arc->points.size() >= 2);
  for (const Point3& p : arc->points) EXPECT_NEAR(std::hypot(p.x + 3, p.y - 4), 1.75, 1e-9);
  auto onArc = [](double radians) {
    const double a = radians * 180 / M_PI;
    return Point3{-3 + 1.75 * std::cos(a), 4 + 1.75 * std::sin(a), 0};
  };
  ASSERT_EQ(arc->points.size(), 3u);
  EXPECT_TRUE(near(arc->points[0], onArc(0.25)));
  EXPECT_TRUE(near(arc->points[1], onArc((0.25 + 2.5) / 2)));
  EXPECT_TRUE(near(arc->points[2], onArc(2.5)));
  const Feature* poly = find("CADLWPolyline", "WALLS");
  ASSERT_TRUE(poly && poly->points.size() == 3);
  EXPECT_TRUE(near(poly->points[0], {0, 0, 0}) && near(poly->points[1], {5, 0.5, 0}) &&
              near(poly->points[2], {5, 7.125, 0}));
}

}  // namespace

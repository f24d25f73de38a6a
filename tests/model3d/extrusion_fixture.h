// A drawing with the 3D conversion installed, for the extrusion, spin and
// sweep tests: working planes at depths 0 and 2 in space 1, helpers that
// read a mesh back as loops of 3D points.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "document/layer_handler.h"
#include "model3d/extrusion.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/mesh_element.h"

namespace extrusion_test {

using P3 = std::array<double, 3>;

class ExtrusionTest : public tools2d_test::SavedDrawingTest {
 protected:
  void SetUp() override {
    SavedDrawingTest::SetUp();
    previousConvert_ = SetConvertTo3DProc(ConvertElementTo3DByMode);
    store_ = doc_->Space(1);
    store_->SetPlaneHeight(0, 2.0);
    store_->SetPlaneHeight(1, 0.0);
    SetFlags(1, 1, 1);
    handler_->mode3D = 1;
  }
  void TearDown() override {
    SetConvertTo3DProc(previousConvert_);
    SavedDrawingTest::TearDown();
  }

  void SetFlags(int side, int front, int back) {
    handler_->sideFlags[kSideFlag] = std::uint8_t(side);
    handler_->sideFlags[kFrontFlag] = std::uint8_t(front);
    handler_->sideFlags[kBackFlag] = std::uint8_t(back);
  }

  // A polyline of the figures in order, owned by the fixture.
  tb::Handle& PolylineOf(const std::vector<tools2d_test::Figure>& figures) {
    tb::Handle h = NewPolylineElement(Polyline(), figures[0].data(),
                                      static_cast<std::int16_t>(figures[0].size()));
    for (std::size_t k = 1; k < figures.size(); ++k) {
      std::vector<Point2DRecord> v;
      for (const ToolPoint& p : figures[k]) v.push_back(Point2DRecord{p.v, p.h, 0});
      Polyline().AppendPointsAsFigure(&h, static_cast<std::int16_t>(v.size()), v.data());
    }
    return Own(h);
  }

  struct Loop {
    std::vector<std::int16_t> numbers;
    int hole;
  };
  static std::vector<Loop> Loops(tb::Handle h) {
    std::vector<Loop> out;
    MeshLists l;
    EXPECT_TRUE(GetMeshLists(h, l));
    for (std::int32_t f = 0; f < l.faceCount; ++f) {
      Loop loop{{}, l.faces[f].hole};
      for (std::int32_t k = l.faces[f].first; k <= l.faces[f].last; ++k)
        loop.numbers.push_back(l.indices[k - 1]);
      out.push_back(loop);
    }
    return out;
  }
  static std::vector<P3> Vertices3D(tb::Handle h) {
    MeshLists l;
    EXPECT_TRUE(GetMeshLists(h, l));
    std::vector<P3> out;
    for (std::int32_t i = 0; i < l.vertexCount; ++i)
      out.push_back({l.vertices[i].x, l.vertices[i].y, l.vertices[i].z});
    return out;
  }
  static int ClosedSolid(tb::Handle h) { return ElementHeader(h)->closedSolid; }

  // The signed volume of a mesh by the divergence theorem over its loops
  // (holes are loops of their own); positive when the loops turn outwards.
  static double Volume(tb::Handle h) {
    const std::vector<P3> v = Vertices3D(h);
    double sum = 0;
    for (const Loop& loop : Loops(h)) {
      const P3& o = v[std::size_t(loop.numbers.front() - 1)];
      for (std::size_t k = 1; k + 1 < loop.numbers.size(); ++k) {
        const P3& a = v[std::size_t(loop.numbers[k] - 1)];
        const P3& b = v[std::size_t(loop.numbers[k + 1] - 1)];
        sum += o[0] * (a[1] * b[2] - a[2] * b[1]) - o[1] * (a[0] * b[2] - a[2] * b[0]) +
               o[2] * (a[0] * b[1] - a[1] * b[0]);
      }
    }
    return sum / 6;
  }

  TLayerHandler* store_ = nullptr;
  ConvertTo3DProc previousConvert_ = nullptr;
};

}  // namespace extrusion_test

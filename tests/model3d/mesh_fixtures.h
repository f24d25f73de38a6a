// Meshes the 3D tests build: a closed box from the builder and an open
// one-face mesh, with a tool handler that holds the program's tool list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "attributes/materials_handler.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/main_document.h"
#include "model3d/comp3d_builder.h"
#include "tools/tool3d.h"
#include "tools/tools_unit.h"

namespace mesh_test {

class MeshTest : public testing::Test {
 protected:
  void SetUp() override {
    InitToolsUnit();
    handler_ = new TToolHandler();
    handler_->ToolsUnitSetup(nullptr, nullptr);
  }
  void TearDown() override {
    for (tb::Handle h : elements_) tb::DisposeHandle(h);
    elements_.clear();
    handler_->document = nullptr;
    if (drawing_) drawing_->Free();
    drawing_ = nullptr;
    materials_.reset();
    handler_->Free();
    ReleaseToolsUnit();
    NonInteractiveFlag = false;
  }

  // Gives the handler a drawing whose material table holds `count` entries:
  // the built-in material and library materials without files.
  void UseMaterialCount(std::int16_t count) {
    if (!drawing_) {
      materials_ = std::make_unique<TMaterialsHandler>();
      materials_->Init(nullptr);
      drawing_ = new TMainDocument();
      drawing_->attributeTables[std::size_t(AttributeSlot::kMaterials)] = materials_.get();
      handler_->document = drawing_;
    }
    for (std::int16_t n = materials_->CountEntries(); n < count; ++n)
      materials_->MaterialsAddLibraryFile(new TMaterialFile("M" + std::to_string(n + 1), {}),
                                          false);
    ASSERT_EQ(materials_->CountEntries(), count);
  }

  TTool3D& MeshTool() { return *static_cast<TTool3D*>(handler_->meshTool); }

  // Keeps the element to free it at the end.
  tb::Handle Keep(tb::Handle h) {
    if (h) elements_.push_back(h);
    return h;
  }

  // The unit box from (0,0,0) to (1,1,1): 8 shared vertices, 6 closed
  // quadrilateral loops turned outwards, marked as a closed solid.
  tb::Handle MakeBox(double size = 1.0) {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, 8, 6);
    std::vector<MeshVertex> v;
    for (int k = 0; k < 8; ++k)
      v.push_back({(k & 1) * size, ((k >> 1) & 1) * size, ((k >> 2) & 1) * size, 0, 0});
    b.Comp3DAddVertices(v.data(), 8, false);
    const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                      {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
    for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
    tb::Handle h = Keep(b.Comp3DFinish(false, false));
    ElementHeader(h)->closedSolid = 1;
    return h;
  }

  // One open square face at height 2.
  tb::Handle MakeOpenFace() {
    TCreateComp3DElement b;
    b.Comp3DBegin(handler_, 4, 1);
    const MeshVertex v[4] = {{0, 0, 2, 0, 0}, {3, 0, 2, 0, 0}, {3, 3, 2, 0, 0}, {0, 3, 2, 0, 0}};
    b.Comp3DAddVertices(v, 4, false);
    const std::int32_t f[5] = {1, 2, 3, 4, 1};
    b.Comp3DAddFace(f, 5, 0, false);
    return Keep(b.Comp3DFinish(false, false));
  }

  static std::vector<std::int16_t> IndexList(tb::Handle h) {
    MeshLists l;
    EXPECT_TRUE(GetMeshLists(h, l));
    return std::vector<std::int16_t>(l.indices, l.indices + l.indexCount);
  }

  TToolHandler* handler_ = nullptr;
  std::vector<tb::Handle> elements_;
  std::unique_ptr<TMaterialsHandler> materials_;
  TMainDocument* drawing_ = nullptr;
};

template <typename T>
T At(tb::Handle h, std::size_t offset) {
  T v;
  std::memcpy(&v, tb::Deref(h) + offset, sizeof v);
  return v;
}

}  // namespace mesh_test

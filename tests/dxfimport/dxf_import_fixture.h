// The fixture of the DXF import tests: drawings written by the toolkit into
// a scratch folder, imported into a new document, and the element lists
// read back.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "context/attribute_entries.h"
#include "core/alerts.h"
#include "core/drawing_colors.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/element_list.h"
#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "editing/symbol_instance.h"
#include "exchange/dwg/dwg_export.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/cadkit/toolkit.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "tests/tools/tools_test_support.h"
#include "tests/tools2d/offscreen_scene.h"
#include "tools/tool_flags.h"
#include "tools2d/one_line_text.h"

namespace dxfimport_test {

namespace fs = std::filesystem;
using namespace cad;
class DxfImportTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    InstallDocumentAttributeTables();
    doc_ = &NewDocument();
    handler_ = doc_->toolHandler;
    folder_ = fs::path(::testing::TempDir()) /
              ("dxfimport_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    ToolsTest::TearDown();
    UninstallDocumentAttributeTables();
    fs::remove_all(folder_);
  }

  // A drawing made by the toolkit: `fill` adds the tables and entities of
  // model space; written as an AC1015 DXF file.
  fs::path WriteDxf(const std::string& name, const std::function<void(Drawing&, EntityList&)>& fill,
                    std::int16_t version = kVersionAC1015) {
    EXPECT_TRUE(DwgKitInit(kInit)) << DwgKitErrorText(DwgKitLastError());
    auto d = DwgNewDrawing(version);
    EntityList ms;
    DwgBlockEntityList(*d, DwgSpaceBlockHandle(*d, 1), ms);
    fill(*d, ms);
    const fs::path path = folder_ / name;
    EXPECT_TRUE(DwgSaveFile(*d, path.string(), kSaveDxf, version))
        << DwgKitErrorText(DwgKitLastError());
    DwgFreeDrawing(d);
    DwgKitShutdown();
    return path;
  }

  static void AddLayer(Drawing& d, const std::string& name, std::int16_t colour, bool on = true,
                       bool locked = false) {
    cad::LayerRecord rec;
    DwgLayerDefaults(d, rec);
    rec.name = name;
    rec.colour = on ? colour : static_cast<std::int16_t>(-colour);
    ASSERT_TRUE(DwgAddLayer(d, rec));
    DwgSetLayerState(d, d.LayerByName(name)->handle, on, false, false, locked);
  }

  // Appends an entity of the type on the layer with the colour index.
  static void Add(Drawing& d, EntityList& list, std::int16_t type, const std::string& layer,
                  std::int16_t colour,
                  const std::function<void(EntityHeader&, EntityBody&)>& fill) {
    EntityHeader h;
    h.type = type;
    EntityBody body;
    DwgEntityDefaults(d, h, body);
    h.layer = d.LayerByName(layer)->handle;
    h.colour = colour;
    fill(h, body);
    h.handle = DwgNextHandle(d);
    ASSERT_TRUE(DwgEntityListAppend(d, list, h, body));
  }

  // Makes a new document current, with its tool handler, until the scope
  // it returns ends; the document before is current again then.
  auto UseNewDocument() {
    TMainDocument* first = doc_;
    TMainDocument& second = NewDocument();
    doc_ = &second;
    handler_ = second.toolHandler;
    return tb::ScopeExit([this, first] {
      doc_ = first;
      handler_ = first->toolHandler;
    });
  }

  std::int16_t Import(const fs::path& path, std::int32_t unitCode = 1) {
    doc_->exchangeSettings.dwgUnit = unitCode;
    auto* transfer = new TExpImpAD(nullptr, path, doc_);
    const std::int16_t result = ImportDwgDrawing(*transfer);
    transfer->Free();
    return result;
  }

  // The current space saved through the export driver: a DXF file
  // (format 3) or a DWG file, in the version and unit code given.
  std::int16_t Export(const fs::path& path, std::int16_t version = kVersionAC1015,
                      std::int32_t unit = 1, std::int16_t scope = 1, std::int16_t format = 3) {
    ExchangeSettings& s = doc_->exchangeSettings;
    s.kind = format;
    s.saveScope = scope;
    s.dwgUnit = unit;
    s.dwgVersionCode = version;
    auto* transfer = new TExpImpAD(nullptr, path, doc_);
    const std::int16_t result = ExportDwgDrawing(*transfer);
    transfer->Free();
    return result;
  }

  TLayerG& List2D() { return *doc_->currentSpace->list2D; }
  TLayerG& List3D() { return *doc_->currentSpace->list3D; }
  std::vector<tb::Handle> Elements(TLayerG& list) {
    std::vector<tb::Handle> out;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) out.push_back(list.ElementAt(i));
    return out;
  }
  static std::int16_t KindOf(tb::Handle h) { return ToolOfElement(h)->kind; }
  // What an element shows: for a symbol instance the copy of its symbol it
  // carries (a group), for any other element the element itself.
  static tb::Handle Content(tb::Handle h) {
    const std::int16_t kind = KindOf(h);
    return kind == 24 || kind == 25 ? TIndexedLibTool2D::InstanceCopy(h) : h;
  }
  // Vertex i (from 1) as (x, y): the record keeps the vertical first.
  static std::pair<double, double> XY(tb::Handle h, std::int16_t i) {
    const double x = ElementVertex(h, i)->second, y = ElementVertex(h, i)->first;
    return {x, y};
  }
  std::string LayerName(tb::Handle h, bool is3D = false) {
    tb::Str31 name;
    bool visible = false, locked = false;
    (is3D ? List3D() : List2D())
        .LayerGetNameAndFlags(ElementHeader(h)->layer, name, &visible, &locked);
    return name.Str();
  }
  static tb::RGBColor IndexColour(std::int16_t index) {
    tb::RGBColor c;
    DrawingIndexToColor(index, c);
    return c;
  }

  static constexpr const char* kInit = ORB_CADKIT_INIT;
  TMainDocument* doc_ = nullptr;
  TToolHandler* handler_ = nullptr;
  fs::path folder_;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

inline void ExpectNear(std::pair<double, double> got, std::pair<double, double> want) {
  EXPECT_NEAR(got.first, want.first, 1e-9);
  EXPECT_NEAR(got.second, want.second, 1e-9);
}

}  // namespace dxfimport_test

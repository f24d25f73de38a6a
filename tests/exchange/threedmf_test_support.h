// Shared set-up of the 3DMF tests: the program's units started once (tools,
// 3D kinds, 3D display, attribute tables, the 3DMF unit), a new drawing
// document per test, the alerts recorded instead of shown, a temporary
// folder, and helpers that import bytes and read back the 3D list.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "attributes/document_binding.h"
#include "core/alerts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/threedmf/threedmf_document.h"
#include "exchange/threedmf/threedmf_import.h"
#include "exchange/threedmf/threedmf_writer.h"
#include "model3d/model3d_unit.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/host/headless/headless_host.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace threedmf_test {

namespace fs = std::filesystem;

// Starts the program's units once for the whole test run. There is no TearDown, so what is started
// here stays up until the process ends.
class Units : public testing::Environment {
 public:
  void SetUp() override {
    host::Install(std::make_unique<host::HeadlessHost>(640, 480));
    tb::ResetEvents();
    tb::InitWindows();
    // An unset or empty ORB_RESOURCE_DIR falls back to the resources folder of the build.
    // ORB_BUILD_DIR must be a string literal macro, since it is joined to the literal next to it.
    const char* dir = std::getenv("ORB_RESOURCE_DIR");
    const std::string folder = dir && *dir ? dir : ORB_BUILD_DIR "/resources";
    // A fatal failure here leaves SetUp at once, so no unit below is started without its
    // resources.
    ASSERT_NE(tb::OpenResFile(folder + "/" + tb::kApplicationResFileName), tb::kNoResFile);
    // The static pointer makes the application once even if SetUp runs again, and it is never
    // deleted.
    static fw::TApplication* application = new fw::TApplication();
    (void)application;
    InitToolsUnit();
    InitTools2DUnit();
    InitPolylineUnit();
    InitModel3DUnit();
    Show3DUnitInit();
    InstallDocumentAttributeTables();
    InitThreeDMFUnit();
  }
};

// Looks the text up in the resource list, so that a test can compare a recorded alert with it
// without repeating its wording.
inline std::string MessageText(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  return text.Str();
}

class ThreeDMFTest : public testing::Test {
 protected:
  void SetUp() override {
    alerts_.clear();
    // Owned by the fixture and given up through Free in TearDown, not through delete.
    doc_ = new TMainDocument();
    doc_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    // The lambda holds `this`, so it must not outlive the fixture: TearDown puts the earlier
    // presenter back. Each alert is answered with 1 at once, so no test waits for a user.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    // The process id keeps parallel runs of one test apart.
    folder_ =
        fs::temp_directory_path() / ("orb-3dmf-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id would otherwise bring its files into
    // this test.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    SetAlertPresenter(previousAlerts_);
    doc_->Free();
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The stream is closed when the function returns, so the bytes are on file before the caller
  // opens the path.
  fs::path WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path p = folder_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  fs::path WriteFile(const std::string& name, const std::string& text) {
    return WriteFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  std::int32_t Import(const fs::path& p, const ThreeDMFCaps& caps = {}) {
    return Import3DMFFile(*doc_, p, caps);
  }
  // Puts the text header line in front, so `body` holds just the objects. The file name is fixed:
  // a second call in one test overwrites the first file.
  std::int32_t ImportText(const std::string& body, const ThreeDMFCaps& caps = {}) {
    return Import(WriteFile("t.3dmf", "3DMetafile ( 1 6 Normal tableofcontents0> )\n" + body),
                  caps);
  }
  // No header is added here, so the bytes must be the complete file.
  std::int32_t ImportBinary(const std::vector<std::uint8_t>& bytes) {
    return Import(WriteFile("b.3dmf", bytes));
  }

  std::vector<tb::Handle> Elements3D() const {
    std::vector<tb::Handle> out;
    TLayerG* list = doc_->currentSpace->list3D;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) out.push_back(list->ElementAt(i));
    return out;
  }
  static MeshLists Lists(tb::Handle h) {
    MeshLists l;
    // A non-fatal check, because the function returns a value. After a failure the caller goes on
    // with whatever the lists then hold.
    EXPECT_TRUE(GetMeshLists(h, l));
    return l;
  }
  // Vertex i (0-based) of a mesh element as (x, y, z).
  static std::array<double, 3> Vertex(tb::Handle h, int i) {
    const MeshLists l = Lists(h);
    const MeshVertex v = l.vertices[i];
    return {v.x, v.y, v.z};
  }
  static std::uint8_t HoleFlag(tb::Handle h, int f) {
    const MeshLists l = Lists(h);
    const MeshLoopRecord r = l.faces[f];
    return r.hole;
  }
  // The loops of an element as vertex-number lists (closing repeat kept).
  static std::vector<std::vector<int>> Loops(tb::Handle h) {
    std::vector<std::vector<int>> out;
    const MeshLists l = Lists(h);
    for (int f = 0; f < l.faceCount; ++f) {
      std::vector<int> loop;
      // `first` and `last` are 1-based and inclusive: a loop with first 1 and last 5 reads
      // indices[0] to indices[4], a quad and its closing repeat.
      for (int k = l.faces[f].first; k <= l.faces[f].last; ++k) loop.push_back(l.indices[k - 1]);
      out.push_back(loop);
    }
    return out;
  }

  TMainDocument* doc_ = nullptr;
  std::vector<std::string> alerts_;
  AlertPresenter previousAlerts_;
  fs::path folder_;
};

}  // namespace threedmf_test

// The light tools' options dialog and properties panel, the light symbol
// as the views' mesh, and the light's text geometry.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools/tools_test_support.h"
#include "tools/mesh_element.h"
#include "tools/options_dialog.h"
#include "tools/tool_kinds.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace tools_test {
namespace {

// Drives the light tools' user interface without a user, on a headless 640 by 400 screen. A dialog
// test installs a modal loop that types into items and presses a button, then calls SetUpOptions,
// which runs that loop and may raise an alert; the fixture records the alert and returns a chosen
// answer. The loop and the alert presenter live outside the fixture, so teardown has to put them
// back.
const fw::IDType kOk = fw::MakeID("ok  ");
const fw::IDType kCancel = fw::MakeID("CA__");

class LightOptionsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(640, 400);
    doc_ = &NewDocument();
    spot_ = dynamic_cast<TLightSourceTool*>(doc_->toolHandler->ToolOfKind(44));
    point_ = dynamic_cast<TLightSourceTool*>(doc_->toolHandler->ToolOfKind(45));
    ASSERT_TRUE(spot_ && point_);
    // The answer is read when the alert comes, not when the presenter is installed, so a test can
    // change alertAnswer_ between two calls.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return alertAnswer_;
    });
  }
  void TearDown() override {
    // The installed loop may hold references to locals of a finished test body, and the presenter
    // holds this fixture, so both go before the fixture does.
    SetModalDialogLoop(nullptr);
    SetAlertPresenter(previousAlerts_);
    fw_test::StopHeadlessWindows();
    ToolsTest::TearDown();
  }
  // A light takes its values from the tool's settings at this moment, so settings are changed
  // first. A point light ignores the target. The tests do not dispose of the handle once the list
  // has it.
  tb::Handle AddLight(TLightSourceTool& tool, Coord3 at, Coord3 target) {
    const Coord3 points[2] = {at, target};
    tb::Handle h = tool.CreateFromPoints(points, 2);
    doc_->Space(1)->AddElement(h, false, true, false);
    return h;
  }
  TMainDocument* doc_ = nullptr;
  TLightSourceTool* spot_ = nullptr;
  TLightSourceTool* point_ = nullptr;
  host::HeadlessHost* host_ = nullptr;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  std::int16_t alertAnswer_ = 1;
};

TEST_F(LightOptionsTest, PanelShowsTheAngleOnlyForSpots) {
  for (TLightSourceTool* tool : {spot_, point_}) {
    fw::TView* panel = tool->CreateParamView();
    ASSERT_TRUE(panel);
    const bool spot = tool == spot_;
    // Both panels contain the angle items; the point tool's are hidden, not absent.
    EXPECT_EQ(panel->FindSubviewById(fw::MakeID("Angl"))->IsShown(), spot);
    EXPECT_EQ(panel->FindSubviewById(fw::MakeID("StAn"))->IsShown(), spot);
    auto* picture = dynamic_cast<fw::TPicture*>(panel->FindSubviewById(fw::MakeID("LPic")));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetPictureId(), spot ? 0 : 29450);
    panel->Free();
  }
}

TEST_F(LightOptionsTest, DialogTakesWholeNumbersAndButtonTwoReappliesToTheSelection) {
  spot_->settings.power = 99.9f;
  spot_->settings.coneAngle = 45.8f;
  tb::Handle selected = AddLight(*spot_, {{0, 0, 0}}, {{1, 0, 0}});
  tb::Handle other = AddLight(*point_, {{5, 5, 5}}, {});
  // A mark set on this light alone: a re-apply that copied the coefficients from the settings
  // would wipe it out.
  LightOf(selected)->coefficients[0] = 3.0f;
  spot_->SetSelected(selected, 1);
  std::vector<std::int32_t> shown;
  // Runs inside SetUpOptions, once per case. The numbers are read before typing, so they are what
  // the dialog opened with.
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    shown.push_back(view->GetNumberById(fw::MakeID("Powe")));
    shown.push_back(view->GetNumberById(fw::MakeID("Angl")));
    fw_test::ShowWindow(*host_, window, "tools_light_options.png");
    fw_test::TypeInto(window, fw::MakeID("Powe"), "150");
    fw_test::TypeInto(window, fw::MakeID("Angl"), "30");
    return fw_test::PressItem(window, kOk);
  });
  struct Case {
    const char* name;
    std::int16_t answer;
    std::int32_t power;
  };
  // The order counts: the first case expects the 99 from creation, which the second overwrites
  // with 150.
  const Case cases[] = {{"the other button keeps the light", 1, 99}, {"button 2 applies", 2, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spot_->settings.power = 99.9f;
    spot_->settings.coneAngle = 45.8f;
    alerts_.clear();
    alertAnswer_ = c.answer;
    spot_->SetUpOptions(true);
    EXPECT_EQ(+spot_->settings.power, 150.0f);
    EXPECT_EQ(+spot_->settings.coneAngle, 30.0f);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(+LightOf(selected)->power, c.power);
    EXPECT_EQ(+LightOf(selected)->coneAngle, c.answer == 2 ? 30 : 45);
    EXPECT_EQ(+LightOf(selected)->coefficients[0], 3.0f);  // kind and coefficients stay
    EXPECT_EQ(+LightOf(other)->power, 100);                // not selected
  }
  EXPECT_EQ(shown[0], 99);  // shown truncated
  EXPECT_EQ(shown[1], 45);
}

TEST_F(LightOptionsTest, CancelChangesNothing) {
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    fw_test::TypeInto(window, fw::MakeID("Powe"), "7");
    return fw_test::PressItem(window, kCancel);
  });
  // The 7 is typed but cancelled, so the power stays 100 and no question about the selection comes
  // up.
  point_->SetUpOptions(true);
  EXPECT_EQ(+point_->settings.power, 100.0f);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(LightOptionsTest, SymbolIsTheMeshAndTheTextIsTheLightsVertices) {
  tb::Handle spot = AddLight(*spot_, {{1, 2, 3}}, {{4, 2, 3}});
  tb::Handle point = AddLight(*point_, {{7, 8, 9}}, {});
  struct Case {
    tb::Handle light;
    std::int32_t vertices, faces;
  };
  for (const Case& c : {Case{spot, 5, 4}, Case{point, 6, 8}}) {
    MeshLists lists;
    ASSERT_TRUE(GetMeshLists(c.light, lists));
    EXPECT_EQ(lists.vertexCount, c.vertices);
    EXPECT_EQ(lists.faceCount, c.faces);
    // The mesh points into the light's own record instead of a copy, so it must not outlive that
    // block.
    EXPECT_EQ(lists.vertices, LightOf(c.light)->symbol);
    // last is the one-based end of a face's index range, hence the minus 1. Vertex numbers are
    // one-based too: the spot's final face ends on 1, its apex, and the point's on 6, the last of
    // six.
    EXPECT_EQ(lists.indices[lists.faces[c.faces - 1].last - 1], c.faces == 4 ? 1 : 6);
  }
  const Bytes text = Capture([&](std::int16_t f) { spot_->WriteTextGeometry(f, spot, 1, 100, 0); });
  const std::string s(text.begin(), text.end());
  // Two vertex lines (position and target) and no face lines.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\r'), 2) << s;
  // A 4 can come from the target (4, 2, 3); the position (1, 2, 3) has none.
  EXPECT_NE(s.find('4'), std::string::npos) << s;
}

}  // namespace
}  // namespace tools_test

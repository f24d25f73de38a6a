// The fillet, chamfer and parallel-line option dialogs: what they show, what
// 'ok  ', 'draw' and Cancel store, the refused negative lengths, the chamfer
// window's modes, and the document commands that run them as one undoable
// edit. PNGs of the dialogs are written to the build folder
// (tool_options_*.png).
#include "document/tool_option_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/vrel_command.h"
#include "document_test_support.h"
#include "platform/events/events.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look_unit.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

const fw::IDType kOk = fw::kOkItem;
const fw::IDType kCancel = fw::kCancelItem;
const fw::IDType kDraw = fw::MakeID("draw");
const fw::IDType kRadius = fw::MakeID("Radi");
const fw::IDType kWidth = fw::MakeID("Anch");
const fw::IDType kShift = fw::MakeID("Exen");
const fw::IDType kD1 = fw::MakeID("EtD1");
const fw::IDType kD2 = fw::MakeID("EtD2");
const fw::IDType kD3 = fw::MakeID("EtD3");
const fw::IDType kAngle = fw::MakeID("EtAn");

// A line kind whose corner edits (chamfer, fillet) note the record and move
// the first point by the parameter, so that an edit and its undo show.
class CornerTool : public TTool {
 public:
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override {
    codes.push_back(record.code);
    if (record.code != kChamferTransform && record.code != kFilletTransform)
      return TTool::ApplyTransform(element, record, before, userData);
    seen.push_back({record.code, record.parameter});
    if (before) before(*element, userData);
    ElementVertex(*element, 1)->first += record.parameter + 1.0;
    return true;
  }
  struct Seen {
    std::int16_t code;
    double parameter;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  std::vector<std::int16_t> codes;  // of every edit
};

// The parallel polyline kind: found by its command number only.
class ParallelTool : public TTool {};

class ToolOptionDialogsTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(800, 600);
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    fw::SetValidationAlert([this](fw::TEditText&, std::int16_t code) { refused_.push_back(code); });
    savedRadius_ = ::gPreferences.roundingRadius;
    ::gPreferences.roundingRadius = 0.5;
    doc_ = &NewDocument();
    gFrontDocument = doc_;
    space_ = doc_->Space(1);
    corner_ = new CornerTool();
    doc_->toolHandler->AddTool(corner_, -1);
    doc_->toolHandler->AddTool(new ParallelTool(), kParallelPolyCommand);
    doc_->toolHandler->SetLayerHandler(space_);
  }
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    fw::SetValidationAlert(nullptr);
    SetAlertPresenter(previousAlerts_);
    SetParallelPolyAccess({});
    ::gPreferences.roundingRadius = savedRadius_;
    gFrontDocument = nullptr;
    fw_test::StopHeadlessWindows();
    DocumentTest::TearDown();
  }

  // Opens the dialog's window, lets it draw and writes the screen.
  void Show(fw::TWindow& window, const std::string& png) {
    fw_test::ShowWindow(*host_, window, png);
  }

  static fw::TEditText* Field(fw::TWindow& window, fw::IDType id) {
    return dynamic_cast<fw::TEditText*>(window.FindSubviewById(id));
  }
  static std::string Text(fw::TWindow& window, fw::IDType id) {
    fw::TEditText* field = Field(window, id);
    return field ? field->GetText() : "<none>";
  }
  // Types into an edit field as the user would.
  static void Type(fw::TWindow& window, fw::IDType id, const std::string& text) {
    fw_test::TypeInto(window, id, text);
  }
  // Presses an item; answers the dismissing item, or 0 while still open.
  static fw::IDType Press(fw::TWindow& window, fw::IDType item) {
    return fw_test::PressItem(window, item);
  }
  // The item pressed by a user: the control's own press, as a mouse click.
  static void Click(fw::TWindow& window, fw::IDType item) {
    auto* control = dynamic_cast<fw::TControl*>(window.FindSubviewById(item));
    ASSERT_TRUE(control);
    control->MouseReleased(fw::VPoint{}, tb::EventRecord{});
  }

  std::string Length(double value) const {
    tb::Str255 text;
    doc_->layout->FormatLength(value, text);
    return text.Str();
  }
  double Parse(const std::string& text) const {
    tb::Str255 t(text);
    return doc_->layout->ParseLength(t);
  }
  std::string Message(std::int16_t item) const {
    tb::Str255 text;
    tb::GetIndString(text, 162, item);
    return text.Str();
  }

  tb::Handle AddLine(double v1, double h1, double v2, double h2, bool selected) {
    tb::Handle h = MakeLine(*corner_, v1, h1, v2, h2);
    space_->AddElement(h, selected, false, false);
    return h;
  }
  std::vector<double> FirstCoordinates() const {
    std::vector<double> out;
    for (std::int32_t i = 0; i < space_->list2D->ElementCount(); ++i)
      if (tb::Handle h = space_->list2D->ElementAt(i)) {
        const double first = ElementVertex(h, 1)->first;  // records are packed
        out.push_back(first);
      }
    return out;
  }
  void SetChamfer(std::int32_t mode, double d1, double d2, double d3, double angle) {
    TToolHandler& t = *doc_->toolHandler;
    t.chamferKind = mode;
    t.chamferDistances[0] = d1;
    t.chamferDistances[1] = d2;
    t.chamferDistances[2] = d3;
    t.chamferAngle = angle;
  }
  ChamferSettings Chamfer() const {
    const TToolHandler& t = *doc_->toolHandler;
    ChamferSettings s;
    s.mode = t.chamferKind;
    for (int i = 0; i < 3; ++i) s.distance[i] = t.chamferDistances[i];
    s.angle = t.chamferAngle;
    return s;
  }

  host::HeadlessHost* host_ = nullptr;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  std::vector<std::int16_t> refused_;
  double savedRadius_ = 0;
  TMainDocument* doc_ = nullptr;
  TLayerHandler* space_ = nullptr;
  CornerTool* corner_ = nullptr;
};

void ExpectSame(const ChamferSettings& a, const ChamferSettings& b) {
  EXPECT_EQ(a.mode, b.mode);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(a.distance[i], b.distance[i]) << "distance " << i;
  EXPECT_DOUBLE_EQ(a.angle, b.angle);
}

// ---- Fillet radius ----------------------------------------------------------------------

TEST_F(ToolOptionDialogsTest, FilletRadiusDialogStoresOnlyAConfirmedUsableRadius) {
  struct Case {
    const char* typed;
    fw::IDType button;
    bool confirmed;
    bool stored;
    bool alerted;
  };
  const Case cases[] = {
      {"0.25", kOk, true, true, false},
      {"0", kOk, true, true, false},
      {"7", kCancel, false, false, false},
      // A negative radius would corrupt the selection's geometry.
      {"-1", kOk, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ::gPreferences.roundingRadius = 0.5;
    alerts_.clear();
    std::string shown;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      shown = Text(window, kRadius);
      Type(window, kRadius, c.typed);
      return Press(window, c.button);
    });
    EXPECT_EQ(RunFilletRadiusDialog(*doc_), c.confirmed);
    EXPECT_EQ(shown, Length(0.5));
    EXPECT_DOUBLE_EQ(::gPreferences.roundingRadius, c.stored ? Parse(c.typed) : 0.5);
    EXPECT_EQ(alerts_, c.alerted ? std::vector<std::string>{Message(kNegativeLengthMessage)}
                                 : std::vector<std::string>{});
  }
  EXPECT_FALSE(Message(kNegativeLengthMessage).empty());

  // A text with no number keeps the dialog open with the field's message.
  refused_.clear();
  bool stayedOpen = false;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    Type(window, kRadius, "abc");
    stayedOpen = Press(window, kOk) == fw::IDType(0);
    return Press(window, kCancel);
  });
  EXPECT_FALSE(RunFilletRadiusDialog(*doc_));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(refused_, std::vector<std::int16_t>{fw::kNotANumber});
}

TEST_F(ToolOptionDialogsTest, TheRadiusIsSharedByEveryDrawing) {
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    Show(window, "tool_options_fillet.png");
    Type(window, kRadius, "0.125");
    return Press(window, kOk);
  });
  ASSERT_TRUE(RunFilletRadiusDialog(*doc_));
  const double stored = Parse("0.125");

  // A second drawing shows the same radius and fillets with it.
  TMainDocument& second = NewDocument();
  std::string shown;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    shown = Text(window, kRadius);
    return Press(window, kOk);
  });
  ASSERT_TRUE(RunFilletRadiusDialog(second));
  tb::Str255 expected;
  second.layout->FormatLength(stored, expected);
  EXPECT_EQ(shown, expected.Str());
  EXPECT_DOUBLE_EQ(::gPreferences.roundingRadius, stored);
}

// ---- Parallel line ----------------------------------------------------------------------

TEST_F(ToolOptionDialogsTest, ParallelLineWidthAndShiftBecomeTheTwoOffsets) {
  struct Case {
    const char* width;
    const char* shift;
  };
  // The last shift is more than half the width: the left offset is negative
  // and stays so (shown back unchanged, not clamped).
  const Case cases[] = {{"1", "0.25"}, {"2", "0"}, {"1", "0.75"}, {"0.5", "-0.5"}};
  TTool* tool = doc_->toolHandler->FindToolById(kParallelPolyCommand);
  ASSERT_TRUE(tool);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " / " + c.shift);
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      Type(window, kWidth, c.width);
      Type(window, kShift, c.shift);
      return Press(window, kOk);
    });
    ASSERT_TRUE(RunParallelLineOptionsDialog(*doc_));
    const float w = static_cast<float>(Parse(c.width));
    const float s = static_cast<float>(Parse(c.shift));
    const float right = w / 2.0f + s;
    const float left = w / 2.0f - s;
    const ParallelPolyAccess access = CurrentParallelPolyAccess();
    EXPECT_FLOAT_EQ(static_cast<float>(access.widthSum(*tool)), right + left);
    EXPECT_FLOAT_EQ(access.halfDifference(*tool), (right - left) / 2.0f);
    // Shown again as typed.
    std::string shownWidth, shownShift;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      shownWidth = Text(window, kWidth);
      shownShift = Text(window, kShift);
      return Press(window, kCancel);
    });
    EXPECT_FALSE(RunParallelLineOptionsDialog(*doc_));
    EXPECT_EQ(shownWidth, Length(static_cast<double>(right) + static_cast<double>(left)));
    EXPECT_EQ(shownShift, Length((right - left) / 2.0f));
  }
}

TEST_F(ToolOptionDialogsTest, ParallelLineDialogHandsWidthAndShiftToTheTool) {
  // The tool's own accessors, installed by its unit, get the typed values.
  static float gotWidth = 0, gotShift = 0;
  static int calls = 0;
  calls = 0;
  SetParallelPolyAccess({[](TTool&) { return 3.0; }, [](TTool&) { return -0.5f; },
                         [](TTool&, float w, float s) {
                           gotWidth = w;
                           gotShift = s;
                           ++calls;
                         }});
  std::string shownWidth, shownShift;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    shownWidth = Text(window, kWidth);
    shownShift = Text(window, kShift);
    Show(window, "tool_options_parallel.png");
    Type(window, kWidth, "4");
    Type(window, kShift, "1");
    return Press(window, kOk);
  });
  ASSERT_TRUE(RunParallelLineOptionsDialog(*doc_));
  EXPECT_EQ(shownWidth, Length(3.0));
  EXPECT_EQ(shownShift, Length(-0.5));
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(gotWidth, static_cast<float>(Parse("4")));
  EXPECT_FLOAT_EQ(gotShift, static_cast<float>(Parse("1")));

  // Cancelled: nothing reaches the tool.
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    Type(window, kWidth, "9");
    return Press(window, kCancel);
  });
  EXPECT_FALSE(RunParallelLineOptionsDialog(*doc_));
  EXPECT_EQ(calls, 1);
}

// ---- Chamfer window ---------------------------------------------------------------------

TEST_F(ToolOptionDialogsTest, ChamferWindowEnablesTheFieldsOfEachMode) {
  struct Case {
    std::int32_t mode;
    bool d1, d2, d3, angle;
    std::int16_t radio;  // 0: as the template has it (the first)
    fw::IDType focused;
  };
  const Case cases[] = {
      {0, false, false, false, false, 1, kD1},
      {1, true, false, false, true, 1, kD1},
      {2, true, true, false, false, 2, kD1},
      {3, false, false, true, true, 3, kD3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetChamfer(c.mode, 0.5, 0.75, 1.25, 30.0);
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      Show(window, "tool_options_chamfer_mode" + std::to_string(c.mode) + ".png");
      const bool expected[4] = {c.d1, c.d2, c.d3, c.angle};
      const fw::IDType ids[4] = {kD1, kD2, kD3, kAngle};
      for (int i = 0; i < 4; ++i) {
        fw::TEditText* field = Field(window, ids[i]);
        EXPECT_EQ(field->IsViewEnabled() && !field->IsDimmed(), expected[i]) << i;
      }
      auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_EQ(view->GetRadioIndexById(fw::MakeID("RaCu")), c.radio);
      EXPECT_EQ(Text(window, kD1), Length(0.5));
      EXPECT_EQ(Text(window, kD2), Length(0.75));
      EXPECT_EQ(Text(window, kD3), Length(1.25));
      tb::Str255 angle;
      doc_->layout->FormatAngleByStyle(30.0 / kDegreesPerRadian, angle, doc_->layout->decimals);
      EXPECT_EQ(Text(window, kAngle), angle.Str());
      // The mode's first field takes the typing.
      if (c.mode != 0) {
        EXPECT_TRUE(Field(window, c.focused)->IsEditing());
      }
      return Press(window, kCancel);
    });
    const ChamferSettings before = Chamfer();
    EXPECT_EQ(RunChamferOptionsDialog(*doc_), 0);
    ExpectSame(Chamfer(), before);
  }
}

TEST_F(ToolOptionDialogsTest, ChoosingAModeKeepsTheTypedDistances) {
  SetChamfer(1, 0.5, 0.5, 0.5, 45.0);
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    Type(window, kD1, "2");
    Click(window, fw::MakeID("D1D2"));
    // Both first distances on, the third and the angle off, the insertion
    // point in the first distance with its text selected.
    EXPECT_TRUE(Field(window, kD2)->IsViewEnabled());
    EXPECT_FALSE(Field(window, kD3)->IsViewEnabled());
    EXPECT_FALSE(Field(window, kAngle)->IsViewEnabled());
    EXPECT_TRUE(Field(window, kD1)->IsEditing());
    EXPECT_EQ(Text(window, kD1), Length(Parse("2")));
    Type(window, kD2, "3");
    Click(window, fw::MakeID("D3An"));
    EXPECT_TRUE(Field(window, kD3)->IsEditing());
    EXPECT_FALSE(Field(window, kD1)->IsViewEnabled());
    EXPECT_EQ(Text(window, kD2), Length(Parse("3")));
    Type(window, kD3, "4");
    return Press(window, kOk);
  });
  EXPECT_EQ(RunChamferOptionsDialog(*doc_), 1);
  ChamferSettings expected;
  expected.mode = 3;
  expected.distance[0] = Parse("2");
  expected.distance[1] = Parse("3");
  expected.distance[2] = Parse("4");
  expected.angle = 45.0;
  ExpectSame(Chamfer(), expected);
}

TEST_F(ToolOptionDialogsTest, ChamferDialogAnswersByItsButtonAndRefusesNegativeDistances) {
  struct Case {
    const char* label;
    const char* typed;  // into the first distance
    fw::IDType button;
    std::int16_t result;
    bool stored;
    bool alerted;
  };
  const Case cases[] = {
      {"ok", "1.5", kOk, 1, true, false},
      {"draw", "1.5", kDraw, 2, true, false},
      {"cancel", "1.5", kCancel, 0, false, false},
      {"negative", "-1.5", kOk, 0, false, true},
      {"negative draw", "-1.5", kDraw, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetChamfer(1, 0.5, 0.5, 0.5, 45.0);
    alerts_.clear();
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      Type(window, kD1, c.typed);
      Type(window, kAngle, "60");
      return Press(window, c.button);
    });
    const ChamferSettings before = Chamfer();
    EXPECT_EQ(RunChamferOptionsDialog(*doc_), c.result);
    if (c.stored) {
      ChamferSettings expected = before;
      expected.distance[0] = Parse(c.typed);
      tb::Str255 typedAngle("60");
      expected.angle = doc_->layout->ParseAngleByStyle(typedAngle) * kDegreesPerRadian;
      ExpectSame(Chamfer(), expected);
    } else {
      ExpectSame(Chamfer(), before);
    }
    EXPECT_EQ(alerts_.size(), c.alerted ? 1u : 0u);
    if (c.alerted && !alerts_.empty()) {
      EXPECT_EQ(alerts_[0], Message(kNegativeLengthMessage));
    }
  }
}

TEST_F(ToolOptionDialogsTest, AWindowWithoutItsFieldsNeitherShowsNorReads) {
  fw::DialogScope scope{fw::MakeDialogWindow(kFilletRadiusView), fw::GetCurrentTarget()};
  auto* window = new TChamferWindow();
  window->settings.mode = 2;
  window->settings.distance[0] = 7.0;
  window->distanceFields[0] = Field(*scope.window, kRadius);  // one field only
  ShowChamferSettings(*window);
  ReadChamferFields(*window);
  EXPECT_EQ(window->settings.mode, 2);
  EXPECT_EQ(window->settings.distance[0], 7.0);
  EXPECT_EQ(Text(*scope.window, kRadius), "");
  // Without a tool handler nothing is loaded or stored.
  LoadChamferSettings(*window, nullptr);
  StoreChamferSettings(*window, nullptr);
  EXPECT_EQ(window->settings.distance[0], 7.0);
  window->distanceFields[0] = nullptr;
  window->Free();
}

// ---- The document's commands ------------------------------------------------------------

TEST_F(ToolOptionDialogsTest, CommandsAskFirstAndEditTheSelectionAsOneUndoableStep) {
  struct Case {
    const char* label;
    fw::CommandNumber command;
    fw::IDType button;
    bool edited;
    CornerTool::Seen seen;
  };
  const Case cases[] = {
      {"fillet", 1171, kOk, true, {kFilletTransform, 0.25}},
      {"fillet cancelled", 1171, kCancel, false, {}},
      {"chamfer ok", 1175, kOk, true, {kChamferTransform, 0.25}},
      // The document's chamfer treats 'draw' as 'ok  '.
      {"chamfer draw", 1175, kDraw, true, {kChamferTransform, 0.25}},
      {"chamfer cancelled", 1175, kCancel, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    ::gPreferences.roundingRadius = 0.25;
    AddLine(0, 0, 4, 0, true);
    AddLine(4, 0, 4, 4, true);
    AddLine(10, 10, 12, 10, false);
    const std::vector<double> before = FirstCoordinates();
    int dialogs = 0;
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      ++dialogs;
      return Press(window, c.button);
    });
    doc_->RunMenuCommand(c.command);
    EXPECT_EQ(dialogs, 1);
    if (!c.edited) {
      EXPECT_TRUE(corner_->seen.empty());
      EXPECT_EQ(FirstCoordinates(), before);
      continue;
    }
    EXPECT_EQ(corner_->seen, (std::vector<CornerTool::Seen>{c.seen, c.seen}));
    EXPECT_EQ(FirstCoordinates(), (std::vector<double>{1.25, 5.25, 10}));
    doc_->RunMenuCommand(fw::cUndo);
    EXPECT_EQ(FirstCoordinates(), before);
  }
}

TEST_F(ToolOptionDialogsTest, CommandsWithoutASelectionAskNothing) {
  AddLine(0, 0, 4, 0, false);
  int dialogs = 0;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    ++dialogs;
    return Press(window, kOk);
  });
  for (fw::CommandNumber command : {1171, 1172, 1175}) doc_->RunMenuCommand(command);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(corner_->seen.empty());
}

TEST_F(ToolOptionDialogsTest, ParallelLineCommandRunsOnlyWhenConfirmed) {
  AddLine(0, 0, 4, 0, true);
  AddLine(10, 10, 12, 10, false);
  // Cancelled, no edit; confirmed, the selection gets the parallel-line edit.
  const std::pair<fw::IDType, std::vector<std::int16_t>> cases[] = {{kCancel, {}}, {kOk, {11}}};
  for (const auto& [button, codes] : cases) {
    corner_->codes.clear();
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType { return Press(window, button); });
    doc_->RunMenuCommand(1172);
    EXPECT_EQ(corner_->codes, codes);
  }
}

}  // namespace

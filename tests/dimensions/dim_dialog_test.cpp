// The dimension settings dialog: its controls filled from and read into the
// tool's settings, OK adopting the edited style list and Cancel changing
// nothing, and the named styles behind the style pop-up (choosing, moving
// to the current settings, saving, replacing, deleting, the enabled items).
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "context/attribute_entries.h"
#include "context/drawing_context.h"
#include "core/alerts.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "dimensions/angular_dim.h"
#include "dimensions/arrow_text_tool.h"
#include "dimensions/dim_dialog_view.h"
#include "dimensions/radial_dim.h"
#include "document/kind_defaults.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/text_dialogs.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_tracking.h"
#include "platform/menus/popup_menu_loader.h"
#include "platform/resources/resource_strings.h"
#include "tests/dimensions/dimension_test_support.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools/tools_test_support.h"
#include "tools/tool_protocol.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/look_unit.h"

namespace dimensions_test {
namespace {

fw::IDType Id(const char (&id)[5]) { return fw::MakeID(id); }

std::string Message(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, 162, item);
  return std::string(text.Str());
}

DimensionStyle Named(const std::string& name, std::int16_t decimals) {
  DimensionStyle s{};
  SetMetricStyleDefaults(s);
  SetStr31Field(s.name, name);
  s.decimalPlaces = decimals;
  return s;
}

class DimDialogTest : public DimensionTest {
 protected:
  void SetUp() override {
    DimensionTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(800, 600);
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    tb::InstallPopupMenuLoader();
    oldAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      return answer;
    });
    oldText_ = SetTextDialogPresenter([this](const TextDialogRequest& r, std::string& text) {
      proposedName = text;
      for (const std::string& typed : typedNames) {
        if (!r.validate || r.validate(typed)) {
          text = typed;
          return true;
        }
      }
      return false;
    });
    oldPicker_ =
        SetListPickerPresenter([this](const std::string&, std::vector<std::string>& names) {
          std::erase_if(names, [this](const std::string& n) {
            return std::find(deleted.begin(), deleted.end(), n) != deleted.end();
          });
          return true;
        });
  }
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    SetListPickerPresenter(oldPicker_);
    SetTextDialogPresenter(oldText_);
    SetAlertPresenter(oldAlerts_);
    fw::SetPopupMenuLoader(nullptr);
    fw_test::StopHeadlessWindows();
    DimensionTest::TearDown();
  }

  // Runs the tool's settings dialog; `steps` works the open dialog and
  // answers the item that ends it.
  void RunDialog(TTool& tool, std::function<fw::IDType(fw::TWindow&, TDimDialogView&)> steps) {
    SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
      auto* view = dynamic_cast<TDimDialogView*>(window.FindSubviewById(Id("VW01")));
      EXPECT_NE(view, nullptr);
      if (!view) return fw::kCancelItem;
      return steps(window, *view);
    });
    tool.SetUpOptions(true);
    SetModalDialogLoop(nullptr);
  }

  static fw::TPopup& StylePopup(TDimDialogView& view) {
    return *dynamic_cast<fw::TPopup*>(view.FindSubviewById(Id("SetM")));
  }
  // Chooses item k of the style pop-up as a click does.
  static void Choose(TDimDialogView& view, std::int16_t k) {
    fw::TPopup& popup = StylePopup(view);
    popup.SetCurrentItem(k, false);
    view.RespondToEvent(popup.DefaultEventNumber(), &popup, nullptr);
  }
  // Types into a field and tells the view, as leaving the field does.
  static void Edit(TDimDialogView& view, const char (&id)[5], std::int32_t number) {
    view.SetNumberById(Id(id), number);
    view.RespondToEvent(4, view.FindSubviewById(Id(id)), nullptr);
  }
  static std::vector<std::string> Items(TDimDialogView& view) {
    std::vector<std::string> out;
    fw::TPopup& popup = StylePopup(view);
    for (std::int16_t i = 1; i <= popup.CountItems(); ++i) out.push_back(popup.GetItemText(i));
    return out;
  }

  // A radius element from given points (centre, elbow, text point), owned
  // by the test.
  tb::Handle& RadialElement(TArrowDimTool& tool) {
    const ToolPoint points[3] = {{0, 0}, {0.01, 0}, {0.02, 0.005}};
    tb::OwnedHandle buffer(tb::NewHandleClear(4 * std::int32_t(sizeof(ToolPoint))));
    std::memcpy(tb::Deref(buffer.get()), points, sizeof points);
    gNonInteractiveBuild = 1;
    tb::Handle made;
    {
      ToolPointsLoan loan(tool, 3, buffer.get());
      made = tool.BuildResult();
    }
    gNonInteractiveBuild = 0;
    return Own(made);
  }

  // The chained tool with named user styles after its current settings.
  void GiveStyles(TDimmTool& tool, const std::vector<std::string>& names) {
    if (!tool.styleList) tool.CreateStyleList();
    for (std::size_t i = 0; i < names.size(); ++i)
      tool.styleList->Append(Named(names[i], static_cast<std::int16_t>(i)));
  }

  host::HeadlessHost* host_ = nullptr;
  AlertPresenter oldAlerts_;
  TextDialogPresenter oldText_;
  ListPickerPresenter oldPicker_;
  std::vector<std::string> alerts;
  std::int16_t answer = 1;
  std::vector<std::string> typedNames;
  std::string proposedName;
  std::vector<std::string> deleted;
};

// The controls show the tool's settings; OK stores what was typed and
// adopts the edited list, Cancel leaves settings and list as they were.
TEST_F(DimDialogTest, OkReadsTheControlsAndCancelChangesNothing) {
  TMultiDimTool& tool = Chained();
  ASSERT_EQ(tool.commandNumber, 1520);
  tool.settings.decimalPlaces = 2;
  SetStr31Field(tool.settings.prefix, "L=");
  const DimToolSettings before = tool.settings;
  RunDialog(tool, [&](fw::TWindow& window, TDimDialogView& view) -> fw::IDType {
    tb::Str255 prefix;
    view.GetFieldTextById(Id("Pref"), prefix);
    EXPECT_EQ(std::string(prefix.Str()), "L=");
    EXPECT_EQ(view.GetNumberById(Id("Pres")), 2);
    Edit(view, "Pres", 4);
    fw_test::ShowWindow(*host_, window, "dimension_dialog.png");
    return fw::kCancelItem;
  });
  EXPECT_EQ(std::memcmp(&before, &tool.settings, sizeof before), 0);

  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    Edit(view, "Pres", 4);
    view.SetFieldTextById(Id("Sufi"), tb::Str255(std::string(40, 'x')));
    return fw::kOkItem;
  });
  EXPECT_EQ(tool.settings.decimalPlaces, 4);
  EXPECT_EQ(tool.settings.suffix[0], 31);  // cut to 31 characters
  ASSERT_NE(tool.styleList, nullptr);
  EXPECT_EQ(tool.styleList->currentStyle, 6);
  DimensionStyle current{};
  tool.styleList->GetAt(1, current);
  EXPECT_EQ(current.decimalPlaces, 4);
}

// A value typed into a field and confirmed with OK straight away (the
// field never sent its left event) is what the saved drawing reads back.
TEST_F(DimDialogTest, AValueTypedAndConfirmedWithOkIsReadBackFromTheSavedDrawing) {
  struct Case {
    const char* name;
    std::int16_t kind;
    std::function<std::int32_t(TTool&)> places;
  };
  const Case cases[] = {
      {"radius", 21,
       [](TTool& t) {
         return std::int32_t(dynamic_cast<TArrowDimTool&>(t).settings.decimalPlaces);
       }},
      {"angular", 22,
       [](TTool& t) { return std::int32_t(dynamic_cast<TAngDimTool&>(t).settings.decimalPlaces); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTool& tool = *handler_->ToolOfKind(c.kind);
    RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
      view.SetNumberById(Id("Pres"), 3);
      return fw::kOkItem;
    });
    EXPECT_EQ(c.places(tool), 3);
    const tools_test::Bytes b =
        tools_test::Capture([&](std::int16_t f) { tool.WriteToolSettings(f); });
    TMainDocument& other = NewDocument();
    TTool& back = *other.toolHandler->ToolOfKind(c.kind);
    EXPECT_EQ(tools_test::Replay(b, [&](std::int16_t f) { back.ReadToolSettings(f); }),
              std::int32_t(b.size()));
    EXPECT_EQ(c.places(back), 3);
  }
}

// Choosing a built-in style loads it; a change afterwards moves the
// selection to the current settings, listed as item 10; item 7 is enabled
// only there, item 8 only with a named style.
TEST_F(DimDialogTest, ChoosingAStyleAndChangingAControl) {
  TMultiDimTool& tool = Chained();
  // Without a menu loader (as in the program) the pop-up still gets the
  // fixed items of menu 117.
  fw::SetPopupMenuLoader(nullptr);
  RunDialog(tool, [&](fw::TWindow& window, TDimDialogView& view) -> fw::IDType {
    const std::vector<std::string> items = Items(view);
    EXPECT_GE(items.size(), 10u);
    if (items.size() >= 8) {
      EXPECT_EQ(items[0], "Imperial");
      EXPECT_EQ(items[6], "Save Settings as Style...");
      EXPECT_EQ(items[7], "Delete Styles...");
    }
    Choose(view, 1);  // imperial
    EXPECT_EQ(view.Selection(), 1);
    DimensionStyle imperial{};
    BuiltInDimensionStyles->GetAt(1, imperial);
    EXPECT_EQ(view.GetNumberById(Id("Pres")), imperial.decimalPlaces);
    EXPECT_EQ(view.GetControlValueById(Id("Unit")), imperial.dialogUnit);
    view.PrepareMenus();
    EXPECT_EQ(StylePopup(view).GetCurrentItem(), 1);
    EXPECT_FALSE(StylePopup(view).IsItemEnabled(7));
    EXPECT_FALSE(StylePopup(view).IsItemEnabled(8));

    Edit(view, "Pres", imperial.decimalPlaces + 1);
    EXPECT_EQ(view.Selection(), 6);
    EXPECT_EQ(StylePopup(view).GetCurrentItem(), 10);
    EXPECT_EQ(Items(view).size(), 10u);
    EXPECT_TRUE(StylePopup(view).IsItemEnabled(7));
    fw_test::ShowWindow(*host_, window, "dimension_dialog_styles.png");
    return fw::kCancelItem;
  });
}

// Saving the current settings as a named style: the proposed name, a
// built-in name refused (45), an existing name replaced only when the user
// agrees (13), and no 33rd named style (72).
TEST_F(DimDialogTest, SavingNamedStyles) {
  TMultiDimTool& tool = Chained();
  GiveStyles(tool, {"Site"});
  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    Edit(view, "Pres", 5);
    EXPECT_EQ(view.Selection(), 6);

    typedNames = {"metric", "Plans"};  // the first is a built-in name
    Choose(view, 7);
    EXPECT_EQ(proposedName, "Style - 2");
    EXPECT_EQ(alerts, std::vector<std::string>{Message(45)});
    EXPECT_EQ(view.editedList->GetSize(), 3);
    EXPECT_EQ(view.Selection(), 3 + 5);
    view.PrepareMenus();
    EXPECT_EQ(Items(view).back(), "Plans");
    EXPECT_EQ(StylePopup(view).GetCurrentItem(), 3 + 5 + 3);

    // Replacing "Site": refused, then accepted.
    Edit(view, "Pres", 6);
    alerts.clear();
    answer = 1;
    typedNames = {"SITE"};
    Choose(view, 7);
    EXPECT_EQ(alerts, std::vector<std::string>{Message(13) + "'SITE' ?"});
    EXPECT_EQ(view.editedList->GetSize(), 3);
    EXPECT_EQ(view.Selection(), 6);
    answer = 2;
    Choose(view, 7);
    EXPECT_EQ(view.editedList->GetSize(), 3);
    DimensionStyle site{};
    view.editedList->GetAt(2, site);
    EXPECT_EQ(site.decimalPlaces, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(site.name + 1), site.name[0]), "SITE");
    EXPECT_EQ(view.Selection(), 7);
    return fw::kCancelItem;
  });
  // Cancel keeps the tool's own list.
  EXPECT_EQ(tool.styleList->GetSize(), 2);

  std::vector<std::string> many;
  for (int i = 1; i <= 31; ++i) many.push_back("S" + std::to_string(i));
  GiveStyles(tool, many);
  ASSERT_EQ(tool.styleList->Count(true), 32);
  alerts.clear();
  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    Edit(view, "Pres", 7);
    typedNames = {"One more"};
    Choose(view, 7);
    EXPECT_EQ(alerts, std::vector<std::string>{Message(72)});
    EXPECT_EQ(view.editedList->Count(true), 32);
    return fw::kOkItem;
  });
}

// Deleting styles: the selected one gives its settings to the current
// settings (73); another deletion keeps the selected style at its new index.
TEST_F(DimDialogTest, DeletingNamedStyles) {
  struct Case {
    const char* name;
    std::vector<std::string> deleted;
    std::int32_t selection;
    std::vector<std::string> alerts;
    std::int32_t count;
  };
  const std::vector<Case> cases = {
      {"the selected style", {"B"}, 6, {Message(73)}, 3},
      {"styles before the selected one", {"A"}, 2 + 5, {}, 3},
      {"all but the selected one", {"A", "C"}, 2 + 5, {}, 2},
      {"nothing", {}, 3 + 5, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMultiDimTool& tool = Chained();
    tool.CreateStyleList();
    GiveStyles(tool, {"A", "B", "C"});
    alerts.clear();
    deleted = c.deleted;
    RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
      // The tool's settings differ from the built-in style its list names,
      // so the dialog opens on the current settings: item 10, then A, B, C.
      EXPECT_EQ(view.Selection(), 6);
      Choose(view, 12);  // "B", entry 3
      EXPECT_EQ(view.Selection(), 8);
      EXPECT_EQ(view.GetNumberById(Id("Pres")), 1);
      view.PrepareMenus();
      EXPECT_TRUE(StylePopup(view).IsItemEnabled(8));
      Choose(view, 8);
      EXPECT_EQ(alerts, c.alerts);
      EXPECT_EQ(view.Selection(), c.selection);
      EXPECT_EQ(view.editedList->GetSize(), c.count);
      DimensionStyle current{};
      view.editedList->GetAt(1, current);
      if (c.selection == 6) {
        EXPECT_EQ(current.decimalPlaces, 1);  // B's settings
      }
      return fw::kOkItem;
    });
    EXPECT_EQ(tool.styleList->GetSize(), c.count);
  }
}

// The angular tool's command neither fills nor reads 'EdT2'; the leader
// arrow, which keeps no styles, shows only its current settings, disabled.
TEST_F(DimDialogTest, AngularSizeAndLeaderWithoutStyles) {
  TMultiDimTool& tool = Chained();
  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    view.SetFieldTextById(Id("EdT2"), tb::Str255("9"));
    tool.commandNumber = 1524;
    DimensionStyle s{};
    SetMetricStyleDefaults(s);
    s.sizes[0] = 0.5f;
    view.FillFromStyle(s);
    tb::Str255 text;
    view.GetFieldTextById(Id("EdT2"), text);
    EXPECT_EQ(std::string(text.Str()), "9");
    view.ReadIntoStyle(s);
    EXPECT_FLOAT_EQ(s.sizes[0], 0.5f);
    tool.commandNumber = 1520;
    return fw::kCancelItem;
  });

  auto* leader = dynamic_cast<TDimmTool*>(handler_->ToolOfKind(5));
  ASSERT_NE(leader, nullptr);
  ASSERT_EQ(leader->styleList, nullptr);
  RunDialog(*leader, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    EXPECT_EQ(view.editedList, nullptr);
    EXPECT_EQ(Items(view).size(), 1u);
    EXPECT_TRUE(view.FindSubviewById(Id("SetM"))->IsDimmed());
    Edit(view, "Pres", 3);
    return fw::kOkItem;
  });
  EXPECT_EQ(leader->settings.decimalPlaces, 3);
  EXPECT_EQ(leader->styleList, nullptr);
}

// The angular tool's dialog: its panel has no 'EdT2' and no fraction
// control; OK stores its settings and, with an angular dimension selected,
// asks (75) whether to apply them; only the first button applies them.
TEST_F(DimDialogTest, TheAngularDialogOffersTheUpdate) {
  auto& tool = *dynamic_cast<TAngDimTool*>(handler_->ToolOfKind(22));
  ASSERT_EQ(tool.commandNumber, 1524);
  tool.settings.decimalPlaces = 0;
  const ToolPoint points[5] = {{0, 0}, {0.02, 0}, {0, 0}, {0, 0.02}, {0.01, 0.01}};
  tb::Handle h = PerformToolWithPoints(tool, 5, points);
  ASSERT_TRUE(h);
  doc_->Space(1)->AddElement(h, true, false, false);
  ASSERT_EQ(AngularRecord(h)->decimals, 0);
  struct Case {
    std::int16_t answer;
    std::int16_t decimals;
    std::uint8_t stored;
  };
  for (const Case c : {Case{2, 2, 0}, Case{1, 3, 3}}) {
    SCOPED_TRACE(c.answer);
    alerts.clear();
    answer = c.answer;
    RunDialog(tool, [&](fw::TWindow& window, TDimDialogView& view) -> fw::IDType {
      EXPECT_EQ(view.FindSubviewById(Id("EdT2")), nullptr);
      EXPECT_EQ(view.FindSubviewById(Id("PrFr")), nullptr);
      Edit(view, "Pres", c.decimals);
      view.SetControlValueById(Id("DMC3"), 4);
      if (c.answer == 1) fw_test::ShowWindow(*host_, window, "dimension_dialog_angular.png");
      return fw::kOkItem;
    });
    EXPECT_EQ(tool.settings.decimalPlaces, c.decimals);
    EXPECT_EQ(tool.settings.startHead, 4);
    EXPECT_EQ(tool.settings.endHead, 4);
    EXPECT_EQ(alerts, std::vector<std::string>{Message(75)});
    EXPECT_EQ(AngularRecord(h)->decimals, c.stored);
  }
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// The point the snapping takes from the radius and angular tools while
// they collect clicks.
TEST_F(DimensionTest, ReferencePointsWhileClicking) {
  auto& radius = *dynamic_cast<TArrowDimTool*>(handler_->ToolOfKind(21));
  auto& angular = *dynamic_cast<TAngDimTool*>(handler_->ToolOfKind(22));
  tb::OwnedHandle buffer(tb::NewHandleClear(4 * std::int32_t(sizeof(ToolPoint))));
  auto* p = tb::DerefAs<ToolPoint>(buffer.get());
  p[0] = {1, 1};
  p[1] = {11, 11};
  p[2] = {4, 6};
  const auto take = [&](TTool& tool, std::int16_t clicks) {
    const tb::Handle own = tool.pointBuffer;
    const std::int16_t ownCount = tool.clickedCount;
    tool.pointBuffer = buffer.get();
    tool.clickedCount = clicks;
    ToolPoint out{};
    tool.GetReferencePoint(out, 0);
    tool.pointBuffer = own;
    tool.clickedCount = ownCount;
    return out;
  };
  const double s = 5 / std::sqrt(2.0);
  struct Case {
    const char* name;
    TTool* tool;
    std::function<void()> setUp;
    std::int16_t clicks;
    ToolPoint expected;
  };
  const std::vector<Case> cases = {
      {"a circle of radius 5 picked: on it towards the moving point",
       &radius,
       [&] {
         radius.pickedCentre[0] = radius.pickedCentre[1] = 1;
         radius.axisA[0] = 5, radius.axisA[1] = 0;
         radius.axisB[0] = 0, radius.axisB[1] = 5;
       },
       1,
       {1 + s, 1 + s}},
      {"no curve picked: the first click",
       &radius,
       [&] { radius.axisA[0] = radius.axisA[1] = radius.axisB[0] = radius.axisB[1] = 0; },
       1,
       {1, 1}},
      {"two clicks: the first click", &radius, [] {}, 2, {1, 1}},
      {"angular by centre: the centre", &angular, [&] { angular.capacity = 3; }, 2, {1, 1}},
      {"angular after a picked line: where it was picked",
       &angular,
       [&] {
         angular.capacity = 5;
         angular.linePicked = 1;
         angular.lastPick[0] = 7, angular.lastPick[1] = 8;
       },
       2,
       {7, 8}},
      {"angular otherwise: the last click", &angular, [&] { angular.linePicked = 0; }, 2, {11, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    const ToolPoint out = take(*c.tool, c.clicks);
    EXPECT_NEAR(out.v, c.expected.v, 1e-9);
    EXPECT_NEAR(out.h, c.expected.h, 1e-9);
  }
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// The arrow-with-text options: Cancel keeps all six, OK takes the tail
// length, the head and the text style from the dialog.
TEST_F(DimDialogTest, TheArrowWithTextOptions) {
  auto& tool = *dynamic_cast<TArrow_and_TextTool*>(handler_->ToolOfKind(55));
  const double tail = tool.tailLength;
  const float size = tool.textSize;
  RunDialog(tool, [&](fw::TWindow& window, TDimDialogView& view) -> fw::IDType {
    EXPECT_NEAR(view.GetRealById(Id("EdT1")), tail, 1e-9);
    EXPECT_EQ(view.GetControlValueById(Id("DMC1")), tool.arrowHead);
    view.SetRealById(Id("EdT1"), 0.5, doc_->layout);
    view.SetControlValueById(Id("DMC1"), 3);
    view.SelectRadioIndexById(Id("RaCu"), 3);
    fw_test::ShowWindow(*host_, window, "arrow_text_options.png");
    return fw::kCancelItem;
  });
  EXPECT_EQ(tool.tailLength, tail);
  EXPECT_EQ(tool.arrowHead, 1);
  EXPECT_EQ(tool.justification, 0);
  EXPECT_EQ(tool.textSize, size);

  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    view.SetRealById(Id("EdT1"), 0.5, doc_->layout);
    view.SetControlValueById(Id("DMC1"), 3);
    view.SelectRadioIndexById(Id("RaCu"), 3);
    return fw::kOkItem;
  });
  EXPECT_NEAR(tool.tailLength, 0.5, 1e-9);
  EXPECT_EQ(tool.arrowHead, 3);
  EXPECT_EQ(tool.justification, -1);
  EXPECT_EQ(tool.textSize, size);
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// The chained element's panel in the properties window shows the
// element's settings and stores edited ones; a new head replaces both.
TEST_F(DimDialogTest, TheChainedPanelExchangesTheElementsSettings) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = Build(tool, {P(0, 0), P(0.01, 0), P(0.02, 0), P(0.01, 0.005)}, false);
  ASSERT_TRUE(h);
  {
    ChainDimData& d = *GetDimensionElementData(h);
    d.precision = 2;
    d.extensionStyle = 2;
    d.arrowsOutside = 0;
    SetStr31Field(d.prefix, "P");
  }
  ElementHeader(h)->pen.startHead = ElementHeader(h)->pen.endHead = 1;
  fw::TView* root = tool.CreateParamView();
  ASSERT_NE(root, nullptr);
  auto* panel = new TMyDialView();
  panel->AddSubView(root);
  tool.ExchangeParamView(1, panel, h);
  const bool imperial = IsImperialUnitSystem(doc_->layout->unitSystem);
  const fw::IDType precision = Id(imperial ? "PrFr" : "Pres");
  EXPECT_EQ(panel->GetNumberById(precision), 2);
  tb::Str255 prefix;
  panel->GetFieldTextById(Id("Pref"), prefix);
  EXPECT_EQ(std::string(prefix.Str()), "P");
  EXPECT_EQ(panel->GetControlValueById(Id("DMC1")), 2);
  EXPECT_EQ(panel->GetControlValueById(Id("DMC2")), 1);
  EXPECT_FALSE(panel->FindSubviewById(Id("EdT5"))->IsDimmed());
  EXPECT_TRUE(panel->FindSubviewById(Id("EdT6"))->IsDimmed());

  // Read back unchanged, the sizes stay within the shown decimals.
  const ChainDimData shown = *GetDimensionElementData(h);
  tool.ExchangeParamView(2, panel, h);
  {
    const ChainDimData& back = *GetDimensionElementData(h);
    EXPECT_NEAR(back.sizePaper1, shown.sizePaper1, 0.0001);
    EXPECT_NEAR(back.sizePaper5, shown.sizePaper5, 0.0001);
    EXPECT_EQ(back.precision, 2);
    EXPECT_EQ(back.prefix[0], 1);
    tb::Str255 fontBack, fontShown;  // the same font, maybe under its own number
    tb::GetFontName(back.textFont, fontBack);
    tb::GetFontName(shown.textFont, fontShown);
    EXPECT_EQ(std::string(fontBack.Str()), fontShown.Str());
  }

  panel->SetNumberById(precision, 3);
  panel->SetControlValueById(Id("DMC1"), 1);
  panel->SetControlValueById(Id("DMC2"), 2);
  panel->SetFieldTextById(Id("Sufi"), tb::Str255(std::string(40, 's')));
  tool.ExchangeParamView(2, panel, h);
  const ChainDimData& d = *GetDimensionElementData(h);
  EXPECT_EQ(d.precision, 3);
  EXPECT_EQ(d.extensionStyle, 1);
  EXPECT_EQ(d.arrowsOutside, 1);
  EXPECT_EQ(d.suffix[0], 31);
  EXPECT_EQ(ElementHeader(h)->pen.startHead, 1);
  EXPECT_TRUE(panel->FindSubviewById(Id("EdT5"))->IsDimmed());
  EXPECT_FALSE(panel->FindSubviewById(Id("EdT6"))->IsDimmed());
  panel->Free();
}

// Each size field of the chained panel edits the size its label names: a
// number typed into the field beside the label changes that size and no
// other.
TEST_F(DimDialogTest, TheChainedPanelsSizeLabelsNameTheSizesTheirFieldsEdit) {
  TMultiDimTool& tool = Chained();
  tb::Handle& h = Build(tool, {P(0, 0), P(0.01, 0), P(0.02, 0), P(0.01, 0.005)}, false);
  ASSERT_TRUE(h);
  fw::TView* root = tool.CreateParamView();
  ASSERT_NE(root, nullptr);
  auto* panel = new TMyDialView();
  panel->AddSubView(root);
  // The views of the panel, depth first.
  std::vector<fw::TView*> views;
  std::function<void(fw::TView*)> walk = [&](fw::TView* v) {
    views.push_back(v);
    for (fw::TView* sub : v->GetSubViews()) walk(sub);
  };
  walk(panel);
  // The edit field on the label's row nearest to its right.
  auto fieldBeside = [&](const std::string& label) -> fw::TView* {
    const fw::TStaticText* text = nullptr;
    for (fw::TView* v : views)
      if (auto* t = dynamic_cast<fw::TStaticText*>(v); t && t->GetText() == label) text = t;
    if (!text) return nullptr;
    const fw::VRect l = text->GetFrame();
    fw::TView* best = nullptr;
    for (fw::TView* v : views) {
      if (!dynamic_cast<fw::TEditText*>(v) || v->GetSuperView() != text->GetSuperView()) continue;
      const fw::VRect f = v->GetFrame();
      const bool sameRow = std::abs((f.top + f.bottom) - (l.top + l.bottom)) <= 12;
      if (sameRow && f.left >= l.right - 8 && (!best || f.left < best->GetFrame().left)) best = v;
    }
    return best;
  };
  struct Case {
    const char* label;
    float ChainDimData::*size;
  };
  const Case cases[] = {
      {"Text offset:", &ChainDimData::sizePaper1},
      {"Extension overrun:", &ChainDimData::sizePaper2},
      {"Overshoot:", &ChainDimData::sizePaper3},
      {"Extension length:", &ChainDimData::sizePaper4},
      {"Extension gap:", &ChainDimData::sizePaper5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tool.ExchangeParamView(1, panel, h);
    fw::TView* field = fieldBeside(c.label);
    ASSERT_NE(field, nullptr);
    const ChainDimData before = *GetDimensionElementData(h);
    panel->SetFieldTextById(field->GetIdentifier(), tb::Str255("0.5"));
    tool.ExchangeParamView(2, panel, h);
    const ChainDimData after = *GetDimensionElementData(h);
    for (const Case& other : cases) {
      if (other.size == c.size)
        EXPECT_GT(std::fabs(after.*other.size - before.*other.size), 1e-5f);
      else
        EXPECT_NEAR(after.*other.size, before.*other.size, 1e-5f) << other.label;
    }
  }
  panel->Free();
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// The angular element's panel: shown and stored; a head chosen anew becomes
// both heads; the justification read from the panel is not taken.
TEST_F(DimDialogTest, TheAngularPanelExchangesTheElementsSettings) {
  auto& tool = *dynamic_cast<TAngDimTool*>(handler_->ToolOfKind(22));
  const ToolPoint points[5] = {{0, 0}, {0.02, 0}, {0, 0}, {0, 0.02}, {0.01, 0.01}};
  tb::Handle& h = Own(PerformToolWithPoints(tool, 5, points));
  ASSERT_TRUE(h);
  AngularRecord(h)->decimals = 1;
  SetStr31Field(AngularRecord(h)->suffix, " deg");
  ElementHeader(h)->pen.startHead = 2;
  ElementHeader(h)->pen.endHead = 3;
  const std::int16_t justification = AngularRecord(h)->justification;
  auto* panel = new TMyDialView();
  panel->AddSubView(tool.CreateParamView());
  tool.ExchangeParamView(1, panel, h);
  EXPECT_EQ(panel->GetNumberById(Id("Pres")), 1);
  EXPECT_EQ(panel->GetControlValueById(Id("DMC3")), 2);
  tb::Str255 suffix;
  panel->GetFieldTextById(Id("Sufi"), suffix);
  EXPECT_EQ(std::string(suffix.Str()), " deg");

  tool.ExchangeParamView(2, panel, h);  // the same head: both stay
  EXPECT_EQ(ElementHeader(h)->pen.endHead, 3);
  panel->SetNumberById(Id("Pres"), 4);
  panel->SetControlValueById(Id("DMC3"), 5);
  panel->SetCheckById(Id("Tole"), true);
  panel->SelectRadioIndexById(Id("RaCu"), 3);
  tool.ExchangeParamView(2, panel, h);
  EXPECT_EQ(AngularRecord(h)->decimals, 4);
  EXPECT_EQ(AngularRecord(h)->tolerancesShown, 1);
  EXPECT_EQ(ElementHeader(h)->pen.startHead, 5);
  EXPECT_EQ(ElementHeader(h)->pen.endHead, 5);
  EXPECT_EQ(AngularRecord(h)->justification, justification);
  panel->Free();
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// The radius element's panel: the head shown is the end head (else the
// start head); a new head replaces only the heads that are set.
TEST_F(DimDialogTest, TheRadialPanelExchangesTheElementsSettings) {
  auto& tool = *dynamic_cast<TArrowDimTool*>(handler_->ToolOfKind(21));
  tb::Handle& h = RadialElement(tool);
  ASSERT_TRUE(h);
  tool.ComputeElementBounds(h);
  struct Case {
    std::int16_t start, end, shown, chosen, startAfter, endAfter;
  };
  const Case cases[] = {{0, 4, 4, 6, 0, 6}, {4, 0, 4, 6, 6, 0}, {2, 3, 3, 6, 6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start * 10 + c.end);
    ElementHeader(h)->pen.startHead = c.start;
    ElementHeader(h)->pen.endHead = c.end;
    auto* panel = new TMyDialView();
    panel->AddSubView(tool.CreateParamView());
    tool.ExchangeParamView(1, panel, h);
    EXPECT_EQ(panel->GetControlValueById(Id("DMC3")), c.shown);
    // The chooser shows the heads of the element's drawing.
    auto* chooser = dynamic_cast<TDimmHeadsMenuControl*>(panel->FindSubviewById(Id("DMC3")));
    ASSERT_NE(chooser, nullptr);
    auto* heads = dynamic_cast<TDimmHeadsClusterObj*>(chooser->MenuObject());
    ASSERT_NE(heads, nullptr);
    EXPECT_EQ(heads->document, doc_);
    panel->SetControlValueById(Id("DMC3"), c.chosen);
    panel->SetFieldTextById(Id("Pref"), tb::Str255("R="));
    tool.ExchangeParamView(2, panel, h);
    EXPECT_EQ(ElementHeader(h)->pen.startHead, c.startAfter);
    EXPECT_EQ(ElementHeader(h)->pen.endHead, c.endAfter);
    EXPECT_EQ(RadialRecord(h)->prefix[0], 2);
    panel->Free();
  }
}

// Both element panels show a damaged prefix (a length byte past 31) as its
// 31 characters, store a suffix typed longer than 31 cut to 31, and carry
// the tolerances both ways.
TEST_F(DimDialogTest, TheAngularAndRadialPanelsKeepAffixesWithinTheirFields) {
  auto& angular = *dynamic_cast<TAngDimTool*>(handler_->ToolOfKind(22));
  const ToolPoint corner[5] = {{0, 0}, {0.02, 0}, {0, 0}, {0, 0.02}, {0.01, 0.01}};
  tb::Handle& a = Own(PerformToolWithPoints(angular, 5, corner));
  auto& radial = *dynamic_cast<TArrowDimTool*>(handler_->ToolOfKind(21));
  tb::Handle& r = RadialElement(radial);
  ASSERT_TRUE(a);
  ASSERT_TRUE(r);
  auto check = [](const char* what, TTool& tool, tb::Handle h, auto record) {
    SCOPED_TRACE(what);
    record()->prefix[0] = 200;
    std::memset(record()->prefix + 1, 'p', 31);
    record()->plusTolerance = 0.5;
    record()->tolerancesShown = 1;
    auto* panel = new TMyDialView();
    panel->AddSubView(tool.CreateParamView());
    tool.ExchangeParamView(1, panel, h);
    tb::Str255 prefix;
    panel->GetFieldTextById(Id("Pref"), prefix);
    EXPECT_EQ(std::string(prefix.Str()), std::string(31, 'p'));
    EXPECT_TRUE(panel->GetCheckById(Id("Tole")));
    EXPECT_NEAR(panel->GetFormatRealById(Id("PoTo")), 0.5, 1e-9);
    panel->SetFieldTextById(Id("Sufi"), tb::Str255(std::string(40, 's')));
    panel->SetFormatRealById(Id("NeTo"), 0.25, tb::Str255(""), 3);
    panel->SetCheckById(Id("Tole"), false);
    tool.ExchangeParamView(2, panel, h);
    EXPECT_EQ(record()->prefix[0], 31);
    EXPECT_EQ(record()->suffix[0], 31);
    EXPECT_EQ(record()->suffix[31], 's');
    EXPECT_NEAR(record()->plusTolerance, 0.5, 1e-9);
    EXPECT_NEAR(record()->minusTolerance, 0.25, 1e-9);
    EXPECT_EQ(record()->tolerancesShown, 0);
    panel->Free();
  };
  check("angular", angular, a, [&] { return AngularRecord(a); });
  check("radial", radial, r, [&] { return RadialRecord(r); });
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// A change of 'Unit' keeps the lengths shown and writes them again in the
// new unit; a style with another unit refills the interval distance too.
TEST_F(DimDialogTest, ChangingTheUnitKeepsTheLengths) {
  TMultiDimTool& tool = Chained();
  tool.settings.dialogUnit = 3;  // millimetres
  tool.settings.sizes[0] = 0.002f;
  tool.settings.sizes[1] = 0.003f;
  tool.settings.intervalDistance = 0.005f;
  auto chooseUnit = [](TDimDialogView& view, std::int16_t unit) {
    fw::TView* control = view.FindSubviewById(Id("Unit"));
    ASSERT_NE(control, nullptr);
    view.SetControlValueById(Id("Unit"), unit);
    auto* popup = dynamic_cast<fw::TPopup*>(control);
    view.RespondToEvent(popup ? popup->DefaultEventNumber() : 4, control, nullptr);
  };
  auto shown = [](TDimDialogView& view, const char(&id)[5], std::int16_t unit) {
    return view.GetSmallLengthTextById(Id(id), nullptr, unit);
  };
  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    chooseUnit(view, 6);  // inches
    EXPECT_NEAR(shown(view, "EdT2", 6), 0.002, 1e-4);
    EXPECT_NEAR(shown(view, "EdT3", 6), 0.003, 1e-4);
    EXPECT_NEAR(shown(view, "IntD", 6), 0.005, 1e-4);
    tb::Str255 text;
    view.GetFieldTextById(Id("EdT2"), text);
    EXPECT_NE(std::string(text.Str()).find("0.0"), std::string::npos) << text.Str();
    chooseUnit(view, 3);  // and back
    EXPECT_NEAR(shown(view, "EdT2", 3), 0.002, 1e-4);
    return fw::kOkItem;
  });
  EXPECT_EQ(tool.settings.dialogUnit, 3);
  EXPECT_NEAR(tool.settings.sizes[0], 0.002, 1e-4);
  EXPECT_NEAR(tool.settings.intervalDistance, 0.005, 1e-4);

  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    chooseUnit(view, 6);
    return fw::kOkItem;
  });
  EXPECT_EQ(tool.settings.dialogUnit, 6);
  EXPECT_NEAR(tool.settings.sizes[0], 0.002, 1e-4);
  EXPECT_NEAR(tool.settings.intervalDistance, 0.005, 1e-4);

  // A style in other units: the interval distance, which no style holds,
  // keeps its length in the style's unit.
  DimensionStyle metric{};
  BuiltInDimensionStyles->GetAt(2, metric);
  ASSERT_EQ(metric.dialogUnit, 3);
  RunDialog(tool, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    Choose(view, 2);
    EXPECT_EQ(view.GetControlValueById(Id("Unit")), 3);
    EXPECT_NEAR(shown(view, "IntD", 3), 0.005, 1e-4);
    EXPECT_NEAR(shown(view, "EdT2", 3), metric.sizes[0], 1e-4);
    return fw::kOkItem;
  });
  EXPECT_NEAR(tool.settings.intervalDistance, 0.005, 1e-4);
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// A line-head table of n heads of the eight shapes, 5 by 9 pixels at the
// context's scale.
class HeadsTable : public fw::TObject, public TAttributeTableAccess {
 public:
  HeadsTable(std::int16_t n, double scale) {
    for (std::int16_t i = 0; i < n; ++i)
      heads.push_back({std::int16_t(i % 8 + 1), 0, 0, float(5 / scale), float(9 / scale)});
  }
  std::int16_t CountEntries() override { return std::int16_t(heads.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    if (index < 1 || index > CountEntries()) index = 1;
    std::memcpy(buffer, &heads[std::size_t(index - 1)], sizeof(LineHeadEntry));
  }
  std::vector<LineHeadEntry> heads;
};

// The arrow-head chooser: a grid with a cell per line head of the drawing,
// popped up by a press on the control and worked here by the keys (five
// steps and Return choose head 5). OK gives the tool the head (the radius
// none at its centre); Cancel, or a pop-up left with Escape, keeps the old
// one.
TEST_F(DimDialogTest, TheHeadChooserPopsUpTheDrawingsHeads) {
  struct Case {
    std::int16_t kind;
    std::vector<std::uint16_t> keys;
    fw::IDType ending;
    std::int16_t shown, startAfter, endAfter;
  };
  const std::vector<std::uint16_t> five(5, host::kVK_RightArrow);
  std::vector<std::uint16_t> choose = five, escape = five;
  choose.push_back(host::kVK_Return);
  escape.push_back(host::kVK_Escape);
  const Case cases[] = {
      {21, choose, fw::kOkItem, 5, 0, 5},     {23, choose, fw::kOkItem, 5, 5, 5},
      {23, choose, fw::kCancelItem, 5, 1, 1}, {22, escape, fw::kOkItem, 1, 1, 1},
      {20, choose, fw::kOkItem, 5, 5, 5},
  };
  // The drawing's line heads: twelve, of eight shapes, 5 by 9 pixels.
  TVQuickDraw& context = *doc_->drawingContext;
  HeadsTable table(12, context.sizeScale);
  fw::TObject* const savedTable = doc_->attributeTables[3];
  TAttributeTableAccess* const savedHeads = context.lineHeads;
  TAttributeTableAccess* const savedPatterns = context.fillPatterns;
  doc_->attributeTables[3] = &table;
  context.lineHeads = &table;
  context.fillPatterns = &patterns_;  // the filled heads
  tb::ScopeExit restore([&] {
    doc_->attributeTables[3] = savedTable;
    context.lineHeads = savedHeads;
    context.fillPatterns = savedPatterns;
  });
  bool pictured = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TTool& tool = *handler_->ToolOfKind(c.kind);
    auto* angular = dynamic_cast<TAngDimTool*>(&tool);
    auto* linear = dynamic_cast<TDimmTool*>(&tool);
    ASSERT_TRUE(angular || linear);
    std::int16_t& start = angular ? angular->settings.startHead : linear->settings.startHead;
    std::int16_t& end = angular ? angular->settings.endHead : linear->settings.endHead;
    start = end = 1;
    RunDialog(tool, [&](fw::TWindow& window, TDimDialogView& view) -> fw::IDType {
      auto* chooser = dynamic_cast<TDimmHeadsMenuControl*>(view.FindSubviewById(Id("DMC3")));
      EXPECT_NE(chooser, nullptr);
      if (!chooser) return fw::kCancelItem;
      auto* heads = dynamic_cast<TDimmHeadsClusterObj*>(chooser->MenuObject());
      EXPECT_NE(heads, nullptr);
      if (!heads) return fw::kCancelItem;
      EXPECT_EQ(heads->document, doc_);
      EXPECT_EQ(heads->CellCount(), 12);
      EXPECT_EQ(heads->Cells().size(), 12u);
      EXPECT_EQ(view.GetControlValueById(Id("DMC3")), 1);
      window.Open();
      fw_test::SettleWindows(*host_);
      std::string png;
      tb::SetMenuSelectHook([&](std::int16_t, std::int16_t item) {
        if (item != 5 || pictured || !png.empty()) return;
        tb::PresentScreen();
        png = std::string(ORB_BUILD_DIR) + "/dimension_head_chooser.png";
        host_->WritePng(png);
      });
      for (std::uint16_t key : c.keys) host_->Key(key);
      tb::EventRecord press{};
      const fw::VRect e = chooser->GetExtent();
      chooser->OnMouseDownInside(fw::VPoint{(e.top + e.bottom) / 2, (e.left + e.right) / 2}, press,
                                 1);
      tb::SetMenuSelectHook(nullptr);
      if (!png.empty()) pictured = true;
      EXPECT_EQ(view.GetControlValueById(Id("DMC3")), c.shown);
      if (c.kind == 21) fw_test::DrawAndWrite(*host_, window, "dimension_head_chosen.png");
      return c.ending;
    });
    EXPECT_EQ(start, c.startAfter);
    EXPECT_EQ(end, c.endAfter);
  }
  EXPECT_TRUE(pictured);
}

// A value the grid has no cell for leaves the chooser as it was.
TEST_F(DimDialogTest, TheHeadChooserTakesOnlyItsCells) {
  auto& radius = *dynamic_cast<TDimmTool*>(handler_->ToolOfKind(21));
  RunDialog(radius, [&](fw::TWindow&, TDimDialogView& view) -> fw::IDType {
    for (const std::int32_t v : {3, 13, -1, 0}) {
      SCOPED_TRACE(v);
      view.SetControlValueById(Id("DMC3"), v);
      EXPECT_EQ(view.GetControlValueById(Id("DMC3")), v == 0 ? 0 : 3);
    }
    return fw::kCancelItem;
  });
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// The style pop-up opened by the mouse: items 6 and 9 are separator lines
// that a release does not choose; a release on a style chooses it, even one
// named "-". The list
// is pictured open (dimension_dialog_style_list.png).
TEST_F(DimDialogTest, TheStyleListsSeparatorsChooseNothing) {
  TMultiDimTool& tool = Chained();
  GiveStyles(tool, {"-"});  // a name, not a separator
  RunDialog(tool, [&](fw::TWindow& window, TDimDialogView& view) -> fw::IDType {
    window.Open();
    fw_test::SettleWindows(*host_);
    fw::TPopup& popup = StylePopup(view);
    EXPECT_TRUE(popup.IsSeparator(6));
    EXPECT_TRUE(popup.IsSeparator(9));
    EXPECT_FALSE(popup.IsSeparator(7));
    // Releases at the middle of a row of the open list.
    const auto release = [&](std::int16_t item) {
      fw::FocusSaver saver;
      popup.Focus();
      const tb::Rect row = popup.ViewToQDRect(popup.ItemRect(item));
      tb::Point at{std::int16_t((row.top + row.bottom) / 2), std::int16_t(row.left + 20)};
      tb::LocalToGlobal(&at);
      host_->MouseMove(at.h, at.v);
      host_->MouseUp(at.h, at.v);
      tb::EventRecord press{};
      popup.DoMouseCommand(fw::VPoint{}, press);
    };
    Choose(view, 2);
    EXPECT_EQ(view.Selection(), 2);
    view.PrepareMenus();
    EXPECT_EQ(popup.GetItemText(10), "-");
    EXPECT_FALSE(popup.IsSeparator(10));
    struct Case {
      std::int16_t item;
      std::int16_t shown;  // the pop-up's item afterwards
      std::int32_t selection;
    };
    for (const Case c : {Case{6, 2, 2}, Case{9, 2, 2}, Case{10, 10, 7}, Case{1, 1, 1}}) {
      SCOPED_TRACE(c.item);
      release(c.item);
      EXPECT_EQ(popup.GetCurrentItem(), c.shown);
      EXPECT_EQ(view.Selection(), c.selection);
      if (c.item == 9) {
        // The list stays on the screen until the window's next update.
        tb::PresentScreen();
        host_->WritePng(std::string(ORB_BUILD_DIR) + "/dimension_dialog_style_list.png");
      }
      fw_test::SettleWindows(*host_);
    }
    return fw::kCancelItem;
  });
}

}  // namespace
}  // namespace dimensions_test

namespace dimensions_test {
namespace {

// A head cell is drawn at the drawing scale: zooming the drawing in four
// times leaves the cell's picture as it was, and the zoom is put back.
TEST_F(DimensionTest, AHeadCellIsDrawnAtTheDrawingScale) {
  TVQuickDraw& context = *doc_->drawingContext;
  TLayOut& layout = *doc_->layout;
  layout.LayOutSetZoomScale(layout.drawingScale, false);
  HeadsTable table(12, context.sizeScale);
  fw::TObject* const savedTable = doc_->attributeTables[3];
  TAttributeTableAccess* const savedHeads = context.lineHeads;
  TAttributeTableAccess* const savedPatterns = context.fillPatterns;
  doc_->attributeTables[3] = &table;
  context.lineHeads = &table;
  context.fillPatterns = &patterns_;
  tb::ScopeExit restore([&] {
    doc_->attributeTables[3] = savedTable;
    context.lineHeads = savedHeads;
    context.fillPatterns = savedPatterns;
  });
  TDimmHeadsClusterObj menu;
  menu.document = doc_;
  const tb::Rect cell{20, 20, 44, 140};
  const auto drawn = [&] {
    tb::EraseRect(&cell);
    menu.DrawCell(2, cell, false, false);
    int n = 0;
    for (int v = cell.top; v < cell.bottom; ++v)
      for (int h = cell.left; h < cell.right; ++h) n += Marked(v, h) ? 1 : 0;
    return n;
  };
  const int atDrawingScale = drawn();
  EXPECT_GT(atDrawingScale, 80 + 2 * 20);  // the line and an open arrow at either end
  const double zoomed = layout.drawingScale * 4;
  layout.LayOutSetZoomScale(zoomed, false);
  const double zoomBefore = layout.LayOutZoomFactor();
  EXPECT_EQ(drawn(), atDrawingScale);
  EXPECT_EQ(layout.LayOutZoomFactor(), zoomBefore);
  WritePng("dimension_head_cell.png");
}

}  // namespace
}  // namespace dimensions_test

// The in-place text editors and the tool bar's attribute bar: a new text is
// checked against the size the bar's size control shows, an open editor
// shows the style at its selection start in the bar (in points), and the
// bar's size, style and justification controls restyle the open text.
#include <cstdlib>
#include <string>

#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "editing/editing_unit.h"
#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/menu_command_state.h"
#include "platform/resources/resource_strings.h"
#include "platform/textedit/textedit.h"
#include "shell/shell_helpers.h"
#include "shell/windows_drawing.h"
#include "tests/views/views_test_support.h"
#include "tools2d/float_text_editor.h"
#include "tools2d/one_line_text.h"
#include "tools2d/one_line_text_editor.h"
#include "tools2d/text_block_tool.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/popup_controls.h"
#include "views/browser_window.h"
#include "views/tool_bar_strips.h"

namespace views_test {
namespace {

constexpr std::int16_t kOneLineTool = 1271;
constexpr std::int16_t kTextBlockTool = 1270;

class TextStyleBarTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    InstallShellDrawingCalls();
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    // The tool bar first: the drawing window is the active one.
    toolBar_ = fw::NewWindowFromTemplate(kToolBarWindowTemplate);
    ASSERT_NE(toolBar_, nullptr);
    bar_ = dynamic_cast<TMenuExtentView*>(toolBar_->FindSubviewById(fw::MakeID("AllC")));
    ASSERT_NE(bar_, nullptr);
    toolBar_->Open();
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    view_ = window_->workView;
    handler_ = doc_->toolHandler;
    gFrontDocument = doc_;
    // One point is one screen unit.
    doc_->layout->LayOutSetZoomScale(doc_->layout->drawingScale, false);
    sizes_ = dynamic_cast<TFontSizeMDEFMCntrl*>(bar_->size);
    styles_ = dynamic_cast<fw::TPopup*>(bar_->style);
    fonts_ = dynamic_cast<fw::TPopup*>(bar_->font);
    ASSERT_TRUE(sizes_ && styles_ && fonts_);
  }
  void TearDown() override {
    if (toolBar_) toolBar_->Close();
    SetAlertPresenter(previous_);
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    ViewsTest::TearDown();
    FreeScratchBuffer(&GlobalScratchBuffer());
  }

  void Click(int dh) {
    const fw::VPoint m = VisibleMiddle(*view_);
    const fw::VPoint g = Global(*view_, fw::VPoint{m.v, m.h + dh});
    host_->AdvanceTicks(120);  // never a double click
    host_->MouseDown(g.h, g.v, 0, 1);
    host_->MouseUp(g.h, g.v);
    Pump();
  }
  // Places a text with the tool: the one-line text by two clicks along the
  // middle row, the block by one click.
  void Place(std::int16_t tool) {
    ASSERT_TRUE(handler_->SelectToolById(tool, 0));
    Click(-120);
    Click(tool == kOneLineTool ? 120 : -120);
  }
  void Type(const std::string& text) {
    host_->TypeText(text);
    Pump();
  }
  fw::TTEView* Editor(std::int16_t tool) {
    if (tool == kOneLineTool) return dynamic_cast<fw::TTEView*>(view_->oneLineEditor);
    return dynamic_cast<fw::TTEView*>(view_->blockEditor);
  }
  bool Editing(std::int16_t tool) {
    if (tool == kOneLineTool) return dynamic_cast<TUneLineTEView&>(*Editor(tool)).IsEditing();
    return dynamic_cast<TFloatTEView&>(*Editor(tool)).IsEditing();
  }
  // Ends the edit as a click in the drawing would; answers the element.
  tb::Handle EndEdit(std::int16_t tool) {
    if (tool == kOneLineTool) {
      auto& editor = dynamic_cast<TUneLineTEView&>(*Editor(tool));
      const tb::Handle element = editor.GetElement();
      editor.EndEditing();
      return element;
    }
    auto& editor = dynamic_cast<TFloatTEView&>(*Editor(tool));
    editor.EndEditing();
    return editor.element;
  }
  std::int32_t Count() { return doc_->currentSpace->list2D->ElementCount(); }
  static std::string Message(std::int16_t item) {
    tb::Str255 text;
    tb::GetIndString(text, 162, item);
    return text.Str();
  }
  static std::int16_t FontNumber(const std::string& name) {
    std::int16_t number = 0;
    tb::GetFNum(tb::Str255(name), &number);
    return number;
  }
  // The size, face and justification the finished element keeps.
  struct Kept {
    std::int16_t size;
    std::int16_t face;
    std::int16_t justification;
  };
  static Kept KeptStyle(std::int16_t tool, tb::Handle element) {
    if (tool == kOneLineTool) {
      const TextElement& t = *TextRecord(element);
      return {t.pointSize, t.face, t.justification};
    }
    tb::TEHandle te = TextBlockTextRecord(element);
    tb::TextStyle style;
    std::int16_t height = 0, ascent = 0;
    tb::TEGetStyle(0, &style, &height, &ascent, te);
    return {style.tsSize, style.tsFace, TextBlockRecord(element)->justification};
  }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TWorkView* view_ = nullptr;
  TToolHandler* handler_ = nullptr;
  fw::TWindow* toolBar_ = nullptr;
  TMenuExtentView* bar_ = nullptr;
  TFontSizeMDEFMCntrl* sizes_ = nullptr;
  fw::TPopup* styles_ = nullptr;
  fw::TPopup* fonts_ = nullptr;
  AlertPresenter previous_;
  std::vector<std::string> alerts_;
};

// A new text opens only when the size the bar's size control shows can be
// shown (6 to 500 screen units); the tool handler's own size does not
// decide. A refused new text leaves nothing in the drawing.
TEST_F(TextStyleBarTest, ANewTextIsCheckedAtTheSizeTheBarShows) {
  struct Case {
    const char* name;
    std::int16_t tool;
    std::int16_t barSize;
    float handlerSize;
    bool opens;
    std::int16_t message;  // 0: none
  };
  const Case cases[] = {
      {"one_line_bar_too_small", kOneLineTool, 4, 12, false, 160},
      {"one_line_bar_too_large", kOneLineTool, 600, 12, false, 161},
      {"one_line_bar_fits_handler_small", kOneLineTool, 24, 3, true, 0},
      {"block_bar_too_small", kTextBlockTool, 4, 12, false, 160},
      {"block_bar_too_large", kTextBlockTool, 600, 12, false, 161},
      {"block_bar_fits_handler_small", kTextBlockTool, 24, 5, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    sizes_->size = c.barSize;
    handler_->textSize = c.handlerSize;
    const std::int32_t before = Count();
    Place(c.tool);
    EXPECT_EQ(Editing(c.tool), c.opens);
    if (c.message) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], Message(c.message));
      EXPECT_EQ(Count(), before);
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
    if (Editing(c.tool)) {
      Type("x");
      EndEdit(c.tool);
    }
    handler_->CancelTool(false);
  }
}

// While a text is edited at twice its size on the screen, the bar shows
// the style at the selection start in points: font, size, face and
// justification. The tool handler's style for new text stays as it is; an
// empty block editor shows that style instead.
TEST_F(TextStyleBarTest, TheOpenEditorShowsItsStyleInTheBar) {
  struct Case {
    const char* name;
    std::int16_t tool;
    const char* typed;  // empty: a new block left empty
    std::int16_t shownSize;
    const char* shownFont;
    const char* justification;  // the radio button that is on
  };
  const Case cases[] = {
      {"one_line", kOneLineTool, "Menus", 18, "Geneva", "CeJu"},
      {"block", kTextBlockTool, "Menus", 18, "Geneva", "CeJu"},
      {"empty_block_shows_the_style_of_new_text", kTextBlockTool, "", 40, "Tahoma", "RiJu"},
  };
  TLayOut& layout = *doc_->layout;
  const double oneToOne = layout.drawingScale;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->textSize = 18;
    handler_->textFont = FontNumber("Geneva");
    handler_->textStyle = 0;
    handler_->textJustification = 1;
    layout.LayOutSetZoomScale(oneToOne, false);
    if (c.typed[0]) {
      // Typed at one point a screen unit, reopened at twice that.
      Place(c.tool);
      ASSERT_TRUE(Editing(c.tool));
      Type(c.typed);
      const tb::Handle element = EndEdit(c.tool);
      ASSERT_TRUE(element);
      layout.LayOutSetZoomScale(oneToOne / 2, false);
      const ElementRecord& e = *ElementHeader(element);
      const tb::Point middle =
          layout.LayOutWorldToScreenPoint({(e.minV + e.maxV) / 2, (e.minH + e.maxH) / 2});
      ToolOfElement(element)->OpenElementProperties(element, middle);
      Pump();
    } else {
      layout.LayOutSetZoomScale(oneToOne / 2, false);
      Place(c.tool);
    }
    ASSERT_TRUE(Editing(c.tool));
    // The style of new text changes meanwhile.
    handler_->textSize = 40;
    handler_->textFont = FontNumber("Tahoma");
    handler_->textJustification = -1;
    sizes_->size = 7;
    fw::GetMenuCommandState().BeginPreparation();
    Editor(c.tool)->HandleSetupMenus();
    EXPECT_EQ(sizes_->size, c.shownSize);
    EXPECT_EQ(fonts_->GetCurrentItemText(), c.shownFont);
    EXPECT_EQ(styles_->GetCurrentItemText(), "Plain");
    for (const char* id : {"LeJu", "CeJu", "RiJu"}) {
      auto* radio = dynamic_cast<fw::TControl*>(
          bar_->FindSubviewById(fw::MakeID({id[0], id[1], id[2], id[3], 0})));
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->GetValue(), std::string(id) == c.justification ? 1 : 0) << id;
    }
    EXPECT_EQ(handler_->textSize, 40.0f);
    EXPECT_EQ(handler_->textFont, FontNumber("Tahoma"));
    EXPECT_EQ(handler_->textJustification, -1);
    EndEdit(c.tool);
    handler_->CancelTool(false);
  }
}

// A text opens for editing in a font that has the glyphs of the script the
// user types in (the locale's): the font the bar shows when it has them,
// otherwise the font fontconfig names for the script, which the bar then
// shows and new text takes. In the Roman script nothing changes.
TEST_F(TextStyleBarTest, ATextOpensInAFontOfTheScriptTheUserTypesIn) {
  InstallTextScriptServices();
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* locale;
    std::int16_t tool;
    const char* font;  // the element's and the bar's after opening
  };
  const std::string cjk = tb::FamilyForLanguage("ja");
  ASSERT_TRUE(tb::FamilyCoversLanguage(cjk, "ja")) << "a font with Japanese glyphs is installed";
  const Case cases[] = {
      {"C", kOneLineTool, "Geneva"},
      {"en_GB.UTF-8", kTextBlockTool, "Geneva"},
      {"el_GR.UTF-8", kOneLineTool, "Geneva"},
      {"ru_RU.UTF-8", kTextBlockTool, "Geneva"},
      {"ja_JP.UTF-8", kOneLineTool, cjk.c_str()},
      {"ja_JP.UTF-8", kTextBlockTool, cjk.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.tool == kOneLineTool ? " one line" : " block"));
    ::setenv("LC_ALL", c.locale, 1);
    handler_->textFont = FontNumber("Geneva");
    handler_->textSize = 18;
    fonts_->SetCurrentItemByText("Geneva", false);
    Place(c.tool);
    ASSERT_TRUE(Editing(c.tool));
    EXPECT_EQ(fonts_->GetCurrentItemText(), c.font);
    EXPECT_EQ(handler_->textFont, FontNumber(c.font));
    Type("x");
    const tb::Handle element = EndEdit(c.tool);
    ASSERT_TRUE(element);
    if (c.tool == kOneLineTool) {
      EXPECT_EQ(TextRecord(element)->font, FontNumber(c.font));
    } else {
      tb::TextStyle style;
      std::int16_t height = 0, ascent = 0;
      tb::TEGetStyle(0, &style, &height, &ascent, TextBlockTextRecord(element));
      EXPECT_EQ(style.tsFont, FontNumber(c.font));
    }
    handler_->CancelTool(false);
  }
  if (saved)
    ::setenv("LC_ALL", savedValue.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  InstallTextScriptCalls(TextScriptCalls{});
}

// With no editor open, the document's menu preparation shows the selected
// text's style in the bar; with no text selected and a text tool in hand,
// the style new text gets.
TEST_F(TextStyleBarTest, ASelectedTextShowsItsStyleWithNoEditorOpen) {
  struct Case {
    const char* name;
    std::int16_t tool;
    bool keepSelected;
    std::int16_t shownSize;
    const char* shownFont;
    const char* justification;
  };
  const Case cases[] = {
      {"selected_one_line_text", kOneLineTool, true, 18, "Geneva", "CeJu"},
      {"selected_block", kTextBlockTool, true, 18, "Geneva", "CeJu"},
      {"nothing_selected_text_tool_in_hand", kOneLineTool, false, 40, "Tahoma", "RiJu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->textSize = 18;
    handler_->textFont = FontNumber("Geneva");
    handler_->textStyle = 0;
    handler_->textJustification = 1;
    Place(c.tool);
    ASSERT_TRUE(Editing(c.tool));
    Type("Shown");
    const tb::Handle element = EndEdit(c.tool);
    ASSERT_TRUE(element);
    ASSERT_FALSE(Editing(c.tool));
    TLayerG& list = *doc_->currentSpace->list2D;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const tb::Handle h = list.ElementAt(i);
      ToolOfElement(h)->SetSelected(h, c.keepSelected && h == element ? 1 : 0);
    }
    // The style of new text differs from the element's.
    handler_->textSize = 40;
    handler_->textFont = FontNumber("Tahoma");
    handler_->textJustification = -1;
    sizes_->size = 7;
    fw::GetMenuCommandState().BeginPreparation();
    doc_->HandleSetupMenus();
    EXPECT_EQ(sizes_->size, c.shownSize);
    EXPECT_EQ(fonts_->GetCurrentItemText(), c.shownFont);
    for (const char* id : {"LeJu", "CeJu", "RiJu"}) {
      auto* radio = dynamic_cast<fw::TControl*>(
          bar_->FindSubviewById(fw::MakeID({id[0], id[1], id[2], id[3], 0})));
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->GetValue(), std::string(id) == c.justification ? 1 : 0) << id;
    }
    handler_->CancelTool(false);
  }
}

// A size, a style or a justification chosen in the bar while a text is
// typed restyles the text, which keeps it when the edit ends.
TEST_F(TextStyleBarTest, ChoicesInTheBarRestyleTheOpenText) {
  struct Case {
    const char* name;
    std::int16_t tool;
  };
  const Case cases[] = {{"one_line", kOneLineTool}, {"block", kTextBlockTool}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->textSize = 12;
    handler_->textStyle = 0;
    handler_->textJustification = 0;
    Place(c.tool);
    ASSERT_TRUE(Editing(c.tool));
    Type("Styled");
    Editor(c.tool)->SetSelection(0, Editor(c.tool)->GetTextLength(), false);

    // A press that chose nothing changes nothing; then 24 is chosen.
    sizes_->size = 36;
    sizes_->DoEvent(fw::mPopupHit, nullptr);
    sizes_->size = 24;
    ++sizes_->choices;
    sizes_->DoEvent(fw::mPopupHit, nullptr);
    styles_->SetCurrentItem(2, false);  // Bold
    styles_->DoEvent(fw::mPopupHit, nullptr);
    bar_->justification[2]->SetValue(1, false);  // right
    bar_->justification[2]->DoEvent(fw::mRadioHit, nullptr);
    Pump();
    ASSERT_TRUE(Editing(c.tool)) << "the bar's choices keep the edit open";
    EXPECT_EQ(bar_->justification[0]->GetValue(), 0);

    const tb::Handle element = EndEdit(c.tool);
    ASSERT_TRUE(element);
    const Kept kept = KeptStyle(c.tool, element);
    EXPECT_EQ(kept.size, 24);
    EXPECT_EQ(kept.face, tb::bold);
    EXPECT_EQ(kept.justification, -1);
    handler_->CancelTool(false);
  }
}

}  // namespace
}  // namespace views_test

// The in-place text editors and the tool bar's attribute bar: a new text is
// checked against the size the bar's size control shows, an open editor
// shows the style at its selection start in the bar (in points), and the
// bar's size, style and justification controls restyle the open text.
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "context/drawing_resources.h"
#include "context/windows_drawing_calls.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/script_fonts.h"
#include "platform/framework/command.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/menu_command_state.h"
#include "platform/host/keys.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/script_text.h"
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

  void Click(int dh, int dv = 0) {
    const fw::VPoint m = VisibleMiddle(*view_);
    const fw::VPoint g = Global(*view_, fw::VPoint{m.v + dv, m.h + dh});
    host_->AdvanceTicks(120);  // never a double click
    host_->MouseDown(g.h, g.v, 0, 1);
    host_->MouseUp(g.h, g.v);
    Pump();
  }
  // Places a text with the tool: the one-line text by two clicks along the
  // middle row, the block by one click.
  void Place(std::int16_t tool, int dv = 0, int dh = 0) {
    ASSERT_TRUE(handler_->SelectToolById(tool, 0));
    Click(dh - 120, dv);
    Click(dh + (tool == kOneLineTool ? 120 : -120), dv);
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
  // The script of a text's font.
  static int ScriptOfText(const TTool& kind, tb::Handle element) {
    TextStyleRecord style;
    kind.GetTextStyle(element, style);
    return tb::ScriptOfFont(style.font);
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
    // The family's number in the script, whose texts are in its character
    // set (the Roman number in the Roman script).
    const std::int16_t font =
        tb::FontNumberInScript(c.font, tb::WritingSystemOfLocale(c.locale).script);
    EXPECT_EQ(handler_->textFont, font);
    Type("x");
    const tb::Handle element = EndEdit(c.tool);
    ASSERT_TRUE(element);
    if (c.tool == kOneLineTool) {
      EXPECT_EQ(TextRecord(element)->font, font);
    } else {
      tb::TextStyle style;
      std::int16_t height = 0, ascent = 0;
      tb::TEGetStyle(0, &style, &height, &ascent, TextBlockTextRecord(element));
      EXPECT_EQ(style.tsFont, font);
    }
    handler_->CancelTool(false);
  }
  if (saved)
    ::setenv("LC_ALL", savedValue.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  InstallTextScriptCalls(TextScriptCalls{});
}

// A font chosen in the bar while typing in Greek or Cyrillic ("Tahoma", whose
// face has both) takes the
// family's number in that script, so what is typed next keeps its
// characters; a one-line text that already holds script characters keeps
// them in the chosen family's number of their script.
TEST_F(TextStyleBarTest, AFontChosenWhileTypingInAScriptKeepsTheScript) {
  InstallTextScriptServices();
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* locale;
    int script;
    std::int16_t tool;
    const char* before;  // typed before the choice (UTF-8)
    const char* after;   // typed after it
  };
  const Case cases[] = {
      {"el_GR.UTF-8", tb::kGreekScript, kOneLineTool, "", "\xCE\xB1\xCE\xB2"},
      {"el_GR.UTF-8", tb::kGreekScript, kOneLineTool, "\xCE\xB3", "\xCE\xB4"},
      {"el_GR.UTF-8", tb::kGreekScript, kTextBlockTool, "\xCE\xB3 ", "\xCE\xB1\xCE\xB2"},
      {"ru_RU.UTF-8", tb::kCyrillicScript, kTextBlockTool, "", "\xD0\x96\xD1\x83"},
      {"ru_RU.UTF-8", tb::kCyrillicScript, kOneLineTool, "ab ", "\xD0\x96"},
  };
  int dv = -200;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.tool == kOneLineTool ? " one line " : " block ") +
                 c.before);
    ::setenv("LC_ALL", c.locale, 1);
    handler_->textFont = FontNumber("Geneva");
    handler_->textSize = 18;
    fonts_->SetCurrentItemByText("Geneva", false);
    dv += 60;
    Place(c.tool, dv);
    ASSERT_TRUE(Editing(c.tool));
    Type(c.before);
    ASSERT_TRUE(fonts_->SetCurrentItemByText("Tahoma", false));
    fonts_->DoEvent(fw::mPopupHit, nullptr);
    Pump();
    ASSERT_TRUE(Editing(c.tool)) << "the choice keeps the edit open";
    Type(c.after);
    const std::int16_t font = tb::FontNumberInScript("Tahoma", c.script);
    ASSERT_NE(font, 0);
    const tb::Handle element = EndEdit(c.tool);
    ASSERT_TRUE(element);
    TTool* kind = ToolOfElement(element);
    ASSERT_TRUE(kind);
    EXPECT_EQ(tb::ScriptToUtf8(kind->TextCharacters(element), c.script),
              std::string(c.before) + c.after);
    if (c.tool == kOneLineTool) {
      EXPECT_EQ(TextRecord(element)->font, font);
    } else {
      tb::TextStyle style;
      std::int16_t height = 0, ascent = 0;
      const std::int32_t last = tb::TERecOf(TextBlockTextRecord(element))->teLength - 1;
      tb::TEGetStyle(last, &style, &height, &ascent, TextBlockTextRecord(element));
      EXPECT_EQ(style.tsFont, font);
    }
    handler_->CancelTool(false);
  }
  if (saved)
    ::setenv("LC_ALL", savedValue.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  InstallTextScriptCalls(TextScriptCalls{});
}

// A block written in Roman and reopened while the user types Greek: the
// Roman characters keep their font, what is typed at the caret goes in the
// family's Greek number and keeps its characters.
TEST_F(TextStyleBarTest, ABlockReopenedInAnotherScriptTypesInThatScript) {
  InstallTextScriptServices();
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  ::setenv("LC_ALL", "C", 1);
  handler_->textFont = FontNumber("Geneva");
  handler_->textSize = 18;
  fonts_->SetCurrentItemByText("Geneva", false);
  Place(kTextBlockTool);
  ASSERT_TRUE(Editing(kTextBlockTool));
  Type("ab");
  const tb::Handle element = EndEdit(kTextBlockTool);
  ASSERT_TRUE(element);

  ::setenv("LC_ALL", "el_GR.UTF-8", 1);
  // A first click of the tool inside the block opens it again.
  const TextBlockElement r = *TextBlockRecord(element);
  const RealPair mid{(r.frame[0].first + r.frame[2].first) / 2,
                     (r.frame[0].second + r.frame[2].second) / 2};
  tb::Point inside = doc_->layout->LayOutWorldToScreenPoint(mid);
  ASSERT_TRUE(handler_->SelectToolById(kTextBlockTool, 0));
  handler_->MouseMoved(inside);
  handler_->TrackPoint(inside);
  Pump();
  ASSERT_TRUE(Editing(kTextBlockTool));
  const std::int32_t at = Editor(kTextBlockTool)->GetSelStart();
  ASSERT_GE(at, 0);
  ASSERT_LE(at, 2);
  Type("\xCE\xB1\xCE\xB2");
  EXPECT_EQ(EndEdit(kTextBlockTool), element);
  const tb::TEHandle te = TextBlockTextRecord(element);
  ASSERT_TRUE(te);
  const tb::TERec* rec = tb::TERecOf(te);
  const auto* bytes = reinterpret_cast<const char*>(tb::Deref(rec->hText));
  const std::string text(bytes, bytes + rec->teLength);
  ASSERT_EQ(text.size(), 4u);
  // "ab" with the two Greek letters at the caret, each in its own font.
  EXPECT_EQ(text.substr(0, std::size_t(at)) + text.substr(std::size_t(at) + 2), "ab");
  EXPECT_EQ(tb::ScriptToUtf8(text.substr(std::size_t(at), 2), tb::kGreekScript),
            "\xCE\xB1\xCE\xB2");
  for (std::int32_t k = 0; k < 4; ++k) {
    tb::TextStyle style;
    std::int16_t height = 0, ascent = 0;
    tb::TEGetStyle(k, &style, &height, &ascent, te);
    const bool greek = k >= at && k < at + 2;
    EXPECT_EQ(style.tsFont,
              greek ? tb::FontNumberInScript("Geneva", tb::kGreekScript) : FontNumber("Geneva"))
        << k;
  }
  handler_->CancelTool(false);
  if (saved)
    ::setenv("LC_ALL", savedValue.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  InstallTextScriptCalls(TextScriptCalls{});
}

// Texts typed in Greek, Cyrillic, Japanese, Korean, Chinese, Hebrew, Arabic,
// Thai and the Indic scripts (the locale's script) are kept
// in the script's character set, in the font's number for the script: typed
// through the tools, a two-byte character deleted whole by Backspace,
// characters the script cannot hold left out, drawn with the font's glyphs,
// copied to the clipboard and pasted back as UTF-8, and saved and reopened
// byte for byte.
TEST_F(TextStyleBarTest, TextsTypedInAScriptAreKeptInItsCharacterSet) {
  InstallTextScriptServices();
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* locale;
    int script;
    const char* typed;  // typed into the text
    const char* kept;   // what the text keeps (UTF-8)
    const char* afterBackspace;
  };
  const Case cases[] = {
      // "Αβγ δ" and a Japanese character Mac Greek has no code for.
      {"el_GR.UTF-8", tb::kGreekScript, "\xCE\x91\xCE\xB2\xCE\xB3 \xCE\xB4\xE6\x97\xA5",
       "\xCE\x91\xCE\xB2\xCE\xB3 \xCE\xB4", "\xCE\x91\xCE\xB2\xCE\xB3 "},
      // "Żółć łąk", and a Spanish n with tilde, which Mac Central European
      // lacks.
      {"pl_PL.UTF-8", tb::kCentralEuroScript,
       "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xC5\x82\xC4\x85\xC3\xB1k",
       "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xC5\x82\xC4\x85k",
       "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xC5\x82\xC4\x85"},
      // "Жук ёж" and an omega, which Mac Cyrillic lacks.
      {"ru_RU.UTF-8", tb::kCyrillicScript, "\xD0\x96\xD1\x83\xD0\xBA \xD1\x91\xD0\xB6\xCF\x89",
       "\xD0\x96\xD1\x83\xD0\xBA \xD1\x91\xD0\xB6", "\xD0\x96\xD1\x83\xD0\xBA \xD1\x91"},
      // "日本語 テキスト" and an e acute, which Shift-JIS lacks.
      {"ja_JP.UTF-8", tb::kJapaneseScript,
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"
       "\xC3\xA9",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"},
      // "한국어" and "中文字" with an Arabic letter neither set holds.
      {"ko_KR.UTF-8", tb::kKoreanScript, "\xED\x95\x9C\xEA\xB5\xAD\xD8\xA8\xEC\x96\xB4",
       "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "\xED\x95\x9C\xEA\xB5\xAD"},
      {"zh_CN.UTF-8", tb::kSimpChineseScript, "\xE4\xB8\xAD\xE6\x96\x87\xD8\xA8\xE5\xAD\x97",
       "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "\xE4\xB8\xAD\xE6\x96\x87"},
      // "שלום עולם" (kept in the order typed) and a Thai letter Windows 1255
      // lacks.
      {"he_IL.UTF-8", tb::kHebrewScript,
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xE0\xB8\xAA\xD7\x9D",
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C"},
      // "سلام نص" and a Hebrew letter Windows 1256 lacks.
      {"ar_EG.UTF-8", tb::kArabicScript,
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\xD7\xA9 \xD9\x86\xD8\xB5",
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\x86\xD8\xB5",
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\x86"},
      // "สวัสดี", its vowel and tone marks bytes of their own, and an Arabic
      // letter Windows 874 lacks; Backspace takes the last mark.
      {"th_TH.UTF-8", tb::kThaiScript,
       "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xD8\xB3\xE0\xB8\x94\xE0\xB8\xB5",
       "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",
       "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94"},
      // "नमस्ते क़ ॐ" in ISCII, the virama and vowel sign bytes of their own,
      // and a Thai letter ISCII lacks; क़ is kept as क and the nukta, OM as
      // its pair, which Backspace takes whole.
      {"hi_IN.UTF-8", tb::kDevanagariScript,
       "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"
       "\xE0\xB8\xAA \xE0\xA5\x98 \xE0\xA5\x90",
       "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"
       " \xE0\xA4\x95\xE0\xA4\xBC \xE0\xA5\x90",
       "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"
       " \xE0\xA4\x95\xE0\xA4\xBC "},
      // Bengali "বাংলা ৎ ড়" and the AU length mark, which ISCII lacks; ৎ
      // is kept as ত, the virama and the joiner, ড় as ড and the nukta.
      {"bn_IN.UTF-8", tb::kBengaliScript,
       "\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE\xE0\xA7\x97 "
       "\xE0\xA7\x8E \xE0\xA7\x9C",
       "\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE "
       "\xE0\xA6\xA4\xE0\xA7\x8D\xE2\x80\x8D \xE0\xA6\xA1\xE0\xA6\xBC",
       "\xE0\xA6\xAC\xE0\xA6\xBE\xE0\xA6\x82\xE0\xA6\xB2\xE0\xA6\xBE "
       "\xE0\xA6\xA4\xE0\xA7\x8D\xE2\x80\x8D \xE0\xA6\xA1"},
      // Gurmukhi "ਗੁਰਮੁਖੀ ਖ਼", the tippi ISCII lacks; ਖ਼ is kept as ਖ and the nukta.
      {"pa_IN.UTF-8", tb::kGurmukhiScript,
       "\xE0\xA8\x97\xE0\xA9\x81\xE0\xA8\xB0\xE0\xA8\xAE\xE0\xA9\x81\xE0\xA8\x96\xE0\xA9\x80\xE0"
       "\xA9\xB0 \xE0\xA9\x99",
       "\xE0\xA8\x97\xE0\xA9\x81\xE0\xA8\xB0\xE0\xA8\xAE\xE0\xA9\x81\xE0\xA8\x96\xE0\xA9\x80 "
       "\xE0\xA8\x96\xE0\xA8\xBC",
       "\xE0\xA8\x97\xE0\xA9\x81\xE0\xA8\xB0\xE0\xA8\xAE\xE0\xA9\x81\xE0\xA8\x96\xE0\xA9\x80 "
       "\xE0\xA8\x96"},
      // Gujarati "ગુજરાતી ક્ષ" and the rupee sign, which ISCII lacks.
      {"gu_IN.UTF-8", tb::kGujaratiScript,
       "\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4\xE0\xAB\x80\xE0"
       "\xAB\xB1 \xE0\xAA\x95\xE0\xAB\x8D\xE0\xAA\xB7",
       "\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4\xE0\xAB\x80 "
       "\xE0\xAA\x95\xE0\xAB\x8D\xE0\xAA\xB7",
       "\xE0\xAA\x97\xE0\xAB\x81\xE0\xAA\x9C\xE0\xAA\xB0\xE0\xAA\xBE\xE0\xAA\xA4\xE0\xAB\x80 "
       "\xE0\xAA\x95\xE0\xAB\x8D"},
      // Oriya "ଓଡ଼ିଆ କ୍ଷ" (ଡ଼ kept as ଡ and the nukta) and ୱ, which ISCII lacks.
      {"or_IN.UTF-8", tb::kOriyaScript,
       "\xE0\xAC\x93\xE0\xAD\x9C\xE0\xAC\xBF\xE0\xAC\x86\xE0\xAD\xB1 "
       "\xE0\xAC\x95\xE0\xAD\x8D\xE0\xAC\xB7",
       "\xE0\xAC\x93\xE0\xAC\xA1\xE0\xAC\xBC\xE0\xAC\xBF\xE0\xAC\x86 "
       "\xE0\xAC\x95\xE0\xAD\x8D\xE0\xAC\xB7",
       "\xE0\xAC\x93\xE0\xAC\xA1\xE0\xAC\xBC\xE0\xAC\xBF\xE0\xAC\x86 \xE0\xAC\x95\xE0\xAD\x8D"},
      // Tamil "தமிழ் க்ஷ ௐ" and the AU length mark, which ISCII lacks; OM is
      // kept as its pair, which Backspace takes whole.
      {"ta_IN.UTF-8", tb::kTamilScript,
       "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D\xE0\xAF\x97 "
       "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7 \xE0\xAF\x90",
       "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D "
       "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7 \xE0\xAF\x90",
       "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D "
       "\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\xB7 "},
      // Telugu "తెలుగు క్ష" and ౘ, which ISCII lacks.
      {"te_IN.UTF-8", tb::kTeluguScript,
       "\xE0\xB0\xA4\xE0\xB1\x86\xE0\xB0\xB2\xE0\xB1\x81\xE0\xB0\x97\xE0\xB1\x81\xE0\xB1\x98 "
       "\xE0\xB0\x95\xE0\xB1\x8D\xE0\xB0\xB7",
       "\xE0\xB0\xA4\xE0\xB1\x86\xE0\xB0\xB2\xE0\xB1\x81\xE0\xB0\x97\xE0\xB1\x81 "
       "\xE0\xB0\x95\xE0\xB1\x8D\xE0\xB0\xB7",
       "\xE0\xB0\xA4\xE0\xB1\x86\xE0\xB0\xB2\xE0\xB1\x81\xE0\xB0\x97\xE0\xB1\x81 "
       "\xE0\xB0\x95\xE0\xB1\x8D"},
      // Kannada "ಕನ್ನಡ ಕ್ಷ" and the sign ೱ, which ISCII lacks.
      {"kn_IN.UTF-8", tb::kKannadaScript,
       "\xE0\xB2\x95\xE0\xB2\xA8\xE0\xB3\x8D\xE0\xB2\xA8\xE0\xB2\xA1\xE0\xB3\xB1 "
       "\xE0\xB2\x95\xE0\xB3\x8D\xE0\xB2\xB7",
       "\xE0\xB2\x95\xE0\xB2\xA8\xE0\xB3\x8D\xE0\xB2\xA8\xE0\xB2\xA1 "
       "\xE0\xB2\x95\xE0\xB3\x8D\xE0\xB2\xB7",
       "\xE0\xB2\x95\xE0\xB2\xA8\xE0\xB3\x8D\xE0\xB2\xA8\xE0\xB2\xA1 \xE0\xB2\x95\xE0\xB3\x8D"},
      // Malayalam "മലയാളം ൽ ക്ക" and the chillu ൔ, which ISCII lacks; ൽ is
      // kept as ല, the virama and the joiner.
      {"ml_IN.UTF-8", tb::kMalayalamScript,
       "\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82\xE0\xB5\x94 "
       "\xE0\xB5\xBD \xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\x95",
       "\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82 "
       "\xE0\xB4\xB2\xE0\xB5\x8D\xE2\x80\x8D \xE0\xB4\x95\xE0\xB5\x8D\xE0\xB4\x95",
       "\xE0\xB4\xAE\xE0\xB4\xB2\xE0\xB4\xAF\xE0\xB4\xBE\xE0\xB4\xB3\xE0\xB4\x82 "
       "\xE0\xB4\xB2\xE0\xB5\x8D\xE2\x80\x8D \xE0\xB4\x95\xE0\xB5\x8D"},
  };
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "script_texts";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Each text on a row of its own, clear of the others: twelve rows down
  // each of three columns, the right-to-left, Thai and Indic texts in the
  // two on the right.
  int slot = 0;
  for (const Case& c : cases) {
    if (c.script == tb::kHebrewScript) slot = 12;
    for (std::int16_t tool : {kOneLineTool, kTextBlockTool}) {
      SCOPED_TRACE(std::string(c.locale) + (tool == kOneLineTool ? " one line" : " block"));
      ::setenv("LC_ALL", c.locale, 1);
      handler_->textFont = FontNumber("Geneva");
      handler_->textSize = 18;
      fonts_->SetCurrentItemByText("Geneva", false);
      Place(tool, -200 + 44 * (slot % 12), -330 + 330 * (slot / 12));
      ++slot;
      ASSERT_TRUE(Editing(tool));
      Type(c.typed);
      const std::string kept = tb::Utf8ToScript(c.kept, c.script);
      ASSERT_EQ(tb::ScriptToUtf8(kept, c.script), c.kept);

      // Copied as UTF-8; pasted back from another program's UTF-8.
      Editor(tool)->HandleMenuCommand(fw::cSelectAll);
      Editor(tool)->HandleMenuCommand(fw::cCopy);
      EXPECT_EQ(host_->ClipboardText(), c.kept);
      host_->SetClipboardText(std::string(c.kept) + " " + c.kept);
      Editor(tool)->HandleMenuCommand(fw::cPaste);
      Pump();
      const std::string pasted = Editor(tool)->GetText();
      EXPECT_EQ(tb::ScriptToUtf8(pasted, c.script), std::string(c.kept) + " " + c.kept);
      Editor(tool)->HandleMenuCommand(fw::cSelectAll);
      Type(c.kept);

      // Backspace takes the last character whole (two bytes in Japanese and
      // for an ISCII pair).
      host_->Key(host::kVK_Backspace);
      Pump();
      const tb::Handle element = EndEdit(tool);
      ASSERT_TRUE(element);
      TTool* kind = ToolOfElement(element);
      ASSERT_TRUE(kind);
      const std::string text = kind->TextCharacters(element);
      EXPECT_EQ(tb::ScriptToUtf8(text, c.script), c.afterBackspace);
      EXPECT_EQ(ScriptOfText(*kind, element), c.script);

      // Drawn with glyphs of the font: every character has ink.
      const std::int16_t font = tb::FontNumberInScript(tb::FontNameOf(handler_->textFont),
                                                       tb::WritingSystemOfLocale(c.locale).script);
      EXPECT_EQ(handler_->textFont, font);
      EXPECT_EQ(tb::ScriptOfFont(font), c.script);
      tb::FontSpec spec;
      spec.font = font;
      spec.size = 24;
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                text.size());
      for (std::size_t i = 0; i < bytes.size();) {
        const std::uint16_t code = tb::NextGlyphCode(font, bytes, i);
        if (code == ' ') continue;
        EXPECT_NE(tb::GlyphCharacter(font, code), 0u) << code;
        const tb::Glyph& glyph = tb::GetGlyph(spec, code);
        EXPECT_GT(glyph.width * glyph.height, 0) << "code " << code;
      }

      // Saved and reopened: the same bytes in the same font.
      const fs::path path =
          folder / (std::to_string(c.script) + "-" + std::to_string(tool) + ".OBX");
      doc_->GetFile()->Specify(path);
      doc_->SaveDrawingFile(kSaveCommand);
      auto* reopened = new TMainDocument();
      reopened->InitMainDocument(kDrawingDataKind, kDrawingCreator);
      reopened->GetFile()->Specify(path);
      reopened->ReadFromFile(false);
      TLayerG& back = *reopened->Space(1)->list2D;
      bool found = false;
      for (std::int32_t i = 0; i < back.ElementCount(); ++i) {
        const tb::Handle r = back.ElementAt(i);
        TTool* rk = ToolOfElement(r);
        if (!rk || !rk->IsText() || rk->TextCharacters(r) != text) continue;
        found = true;
        EXPECT_EQ(ScriptOfText(*rk, r), c.script);
      }
      EXPECT_TRUE(found) << "the text reads back";
      EXPECT_EQ(tb::FontNameOf(font), tb::FontNameOf(handler_->textFont));
      reopened->Free();
      handler_->CancelTool(false);
    }
  }
  fs::remove_all(folder);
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

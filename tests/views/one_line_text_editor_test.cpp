// The one-line text editor in a drawing window, driven by mouse and key
// events: placing and typing a text, Enter and Return, reopening by a click
// of the tool and by a double click, undo of an edit, an edit that ends
// empty, the size limits and their alerts, the 255-character limit, style
// commands on the open editor, and the screen with texts and the editor.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "context/drawing_resources.h"
#include "context/windows_drawing_calls.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/element_list.h"
#include "document/text_style_palette.h"
#include "document/undo_file.h"
#include "platform/framework/menu_command_state.h"
#include "platform/fonts/script_fonts.h"
#include "platform/host/keys.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/script_text.h"
#include "shell/shell_helpers.h"
#include "shell/windows_drawing.h"
#include "tests/views/views_test_support.h"
#include "tools2d/one_line_text.h"
#include "tools2d/one_line_text_editor.h"

namespace views_test {
namespace {

class OneLineEditorTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // Texts draw through the shell's rotated-text call, as in the program.
    InstallShellDrawingCalls();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    view_ = window_->workView;
    editor_ = dynamic_cast<TUneLineTEView*>(view_->oneLineEditor);
    ASSERT_NE(editor_, nullptr);
    tool_ = dynamic_cast<TOneLineTextTool*>(doc_->toolHandler->ToolOfKind(35));
    ASSERT_NE(tool_, nullptr);
    // One point is one screen unit now: the editor shows the text's size.
    doc_->layout->LayOutSetZoomScale(doc_->layout->drawingScale, false);
    ResetClickCount();
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    ViewsTest::TearDown();
    FreeScratchBuffer(&GlobalScratchBuffer());
  }

  fw::VPoint Middle() { return VisibleMiddle(*view_); }
  void Click(const fw::VPoint& local, int clicks = 1) {
    const fw::VPoint g = Global(*view_, local);
    if (clicks == 1) host_->AdvanceTicks(120);  // never a double click
    host_->MouseDown(g.h, g.v, 0, clicks);
    host_->MouseUp(g.h, g.v);
    Settle();
  }
  void Type(const std::string& text) {
    host_->TypeText(text);
    Pump();
  }
  void Key(std::uint16_t keyCode, int times = 1) {
    for (int i = 0; i < times; ++i) host_->Key(keyCode);
    Pump();
  }
  TLayerG& List() { return *doc_->currentSpace->list2D; }
  std::string TextOf(tb::Handle h) {
    const TextElement& t = *TextRecord(h);
    return std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
  }
  // Places a text with the tool by two clicks along the view's middle row
  // and types it; Enter ends the edit.
  tb::Handle PlaceText(const std::string& text, int dv = 0) {
    EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
    const fw::VPoint m = Middle();
    const std::int32_t before = List().ElementCount();
    Click({m.v + dv, m.h - 120});
    Click({m.v + dv, m.h + 120});
    EXPECT_EQ(List().ElementCount(), before + 1);
    EXPECT_TRUE(editor_->IsEditing());
    Type(text);
    Key(host::kVK_PadEnter);
    return List().ElementCount() > before ? List().ElementAt(List().ElementCount() - 1)
                                          : tb::kNoHandle;
  }
  // Black or dark blue: the texts' ink on the white drawing.
  static bool IsInk(std::uint32_t rgb) {
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r < 0x60 && g < 0x60 && (b < 0x60 || b > 0x70);
  }
  // Ink pixels inside the screen rectangle of the element's box.
  int DarkPixelsOver(tb::Handle h) {
    const TextElement& t = *TextRecord(h);
    double minV = 1e9, minH = 1e9, maxV = -1e9, maxH = -1e9;
    for (const Point2DRecord& c : t.box) {
      const RealPair s = doc_->layout->LayOutWorldToScreenPointF({c.first, c.second});
      minV = std::min(minV, s.first);
      maxV = std::max(maxV, s.first);
      minH = std::min(minH, s.second);
      maxH = std::max(maxH, s.second);
    }
    const fw::VPoint a = Global(*view_, {fw::VCoordinate(minV), fw::VCoordinate(minH)});
    const fw::VPoint b = Global(*view_, {fw::VCoordinate(maxV), fw::VCoordinate(maxH)});
    Settle();
    tb::PresentScreen();
    int dark = 0;
    for (int y = a.v; y <= b.v; ++y)
      for (int x = a.h; x <= b.h; ++x)
        if (IsInk(Pixel(x, y))) ++dark;
    return dark;
  }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TWorkView* view_ = nullptr;
  TUneLineTEView* editor_ = nullptr;
  TOneLineTextTool* tool_ = nullptr;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

TEST_F(OneLineEditorTest, TwoClicksThenTypingAndEnterMakeTheText) {
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  Click({m.v, m.h - 120});
  Click({m.v, m.h + 120});
  ASSERT_EQ(List().ElementCount(), 1);
  tb::Handle h = List().ElementAt(0);
  EXPECT_TRUE(editor_->IsEditing());
  EXPECT_TRUE(editor_->IsShown());
  EXPECT_EQ(doc_->toolHandler->textEditBusy, 1);
  EXPECT_EQ(TextRecord(h)->inEdit, 1);
  EXPECT_EQ(fw::GetCurrentTarget(), editor_);
  Type("Orbidraft");
  // Return inserts nothing and the edit goes on.
  Key(host::kVK_Return);
  EXPECT_EQ(editor_->GetText(), "Orbidraft");
  EXPECT_TRUE(editor_->IsEditing());
  WriteScreen("one_line_editor_open.png");
  Key(host::kVK_PadEnter);
  EXPECT_FALSE(editor_->IsEditing());
  EXPECT_FALSE(editor_->IsShown());
  EXPECT_EQ(doc_->toolHandler->textEditBusy, 0);
  ASSERT_EQ(List().ElementCount(), 1);
  EXPECT_EQ(TextOf(h), "Orbidraft");
  EXPECT_EQ(TextRecord(h)->inEdit, 0);
  EXPECT_EQ(TextRecord(h)->pointSize, 12);
  // The text's glyphs are drawn where its box lies.
  EXPECT_GT(DarkPixelsOver(h), 20);
  WriteScreen("one_line_text_placed.png");
}

TEST_F(OneLineEditorTest, AClickOfTheToolReopensTheTextAndUndoTakesTheEditBack) {
  tb::Handle h = PlaceText("Orbidraft");
  ASSERT_TRUE(h);
  ASSERT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  // A first click on the text opens it at the click; no point is taken.
  Click({m.v - 4, m.h - 110});
  ASSERT_TRUE(editor_->IsEditing());
  EXPECT_EQ(editor_->GetElement(), h);
  EXPECT_FALSE(doc_->toolHandler->CurrentTool()->HasClickedPoints());
  Key(host::kVK_RightArrow, 12);
  Key(host::kVK_Backspace);
  Key(host::kVK_PadEnter);
  EXPECT_EQ(TextOf(h), "Orbidraf");
  doc_->currentSpace->Undo();
  ASSERT_EQ(List().ElementCount(), 1);
  EXPECT_EQ(TextOf(List().ElementAt(0)), "Orbidraft");
  EXPECT_EQ(TextRecord(List().ElementAt(0))->inEdit, 0);
}

// A text reopened while the user types in another script keeps its
// characters: it takes the script's font only when each of them has a code
// in the script (its bytes then in the script's set), otherwise it keeps its
// Roman font and what it cannot hold of the typing is left out.
TEST_F(OneLineEditorTest, ATextReopenedInAnotherScriptKeepsItsCharacters) {
  InstallTextScriptServices();
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  struct Case {
    const char* placed;  // typed in the Roman script (UTF-8)
    const char* after;   // after "\xCE\xB1" (alpha) is typed at its end in Greek
    int script;          // of its font then
  };
  const Case cases[] = {
      {"Cafe 10\xC2\xB0", "Cafe 10\xC2\xB0\xCE\xB1", tb::kGreekScript},  // Mac Greek has the degree
      {"T\xC3\xA5g", "T\xC3\xA5g", tb::kRomanScript},                    // but no a ring
  };
  int dv = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placed);
    dv -= 80;  // each text on a row of its own
    ::setenv("LC_ALL", "C", 1);
    tb::Handle h = PlaceText(c.placed, dv);
    ASSERT_TRUE(h);
    EXPECT_EQ(tb::ScriptOfFont(TextRecord(h)->font), tb::kRomanScript);
    ::setenv("LC_ALL", "el_GR.UTF-8", 1);
    ASSERT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
    const fw::VPoint m = Middle();
    Click({m.v + dv - 4, m.h - 110});
    ASSERT_TRUE(editor_->IsEditing());
    EXPECT_EQ(editor_->GetElement(), h);
    Key(host::kVK_RightArrow, 12);
    Type("\xCE\xB1");
    Key(host::kVK_PadEnter);
    EXPECT_EQ(tb::ScriptOfFont(TextRecord(h)->font), c.script);
    EXPECT_EQ(tb::ScriptToUtf8(TextOf(h), c.script), c.after);
  }
  if (saved)
    ::setenv("LC_ALL", savedValue.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  InstallTextScriptCalls(TextScriptCalls{});
}

TEST_F(OneLineEditorTest, ADoubleClickReopensTheText) {
  tb::Handle h = PlaceText("Orbidraft");
  ASSERT_TRUE(h);
  // The double-click operation of the element's tool, as the tool handler
  // runs it for the element under a double click.
  const fw::VPoint m = Middle();
  tool_->OpenElementProperties(
      h, tb::Point{static_cast<std::int16_t>(m.v - 4), static_cast<std::int16_t>(m.h - 60)});
  Settle();
  ASSERT_TRUE(editor_->IsEditing());
  Key(host::kVK_RightArrow, 12);
  Key(host::kVK_Backspace);
  Key(host::kVK_PadEnter);
  EXPECT_EQ(TextOf(h), "Orbidraf");
}

TEST_F(OneLineEditorTest, AnEditThatEndsEmptyRemovesTheTextAndUndoBringsItBack) {
  tb::Handle h = PlaceText("Orbi");
  ASSERT_TRUE(h);
  tool_->OpenElementProperties(h, tb::Point{static_cast<std::int16_t>(Middle().v),
                                            static_cast<std::int16_t>(Middle().h - 100)});
  Settle();
  ASSERT_TRUE(editor_->IsEditing());
  editor_->SelectAll(false);
  Key(host::kVK_Backspace);
  Key(host::kVK_PadEnter);
  EXPECT_FALSE(editor_->IsEditing());
  // The slot is empty: the element went out of the list and was freed.
  for (std::int32_t i = 0; i < List().ElementCount(); ++i) EXPECT_FALSE(List().ElementAt(i));
  doc_->currentSpace->Undo();
  ASSERT_EQ(List().ElementCount(), 1);
  ASSERT_TRUE(List().ElementAt(0));
  EXPECT_EQ(TextOf(List().ElementAt(0)), "Orbi");
}

TEST_F(OneLineEditorTest, ANewTextLeftEmptyIsRemovedAndUndoOfItsPlacingFreesNothingTwice) {
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  Click({m.v, m.h - 120});
  Click({m.v, m.h + 120});
  ASSERT_TRUE(editor_->IsEditing());
  Key(host::kVK_PadEnter);
  EXPECT_FALSE(editor_->IsEditing());
  for (std::int32_t i = 0; i < List().ElementCount(); ++i) EXPECT_FALSE(List().ElementAt(i));
  // Undoing the placing finds the element already gone: nothing comes back
  // and nothing is freed again (the sanitizer watches).
  doc_->currentSpace->Undo();
  for (std::int32_t i = 0; i < List().ElementCount(); ++i) EXPECT_FALSE(List().ElementAt(i));
  EXPECT_EQ(doc_->toolHandler->textEditBusy, 0);
}

TEST_F(OneLineEditorTest, SizesTheEditorCannotShowAreRefusedWithTheirAlert) {
  tb::Str255 tooSmall, tooLarge;
  tb::GetIndString(tooSmall, kMessageListId, 160);
  tb::GetIndString(tooLarge, kMessageListId, 161);
  struct Case {
    float size;
    std::string message;
  };
  const Case cases[] = {{1500, tooLarge.Str()}, {5, tooSmall.Str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    alerts_.clear();
    doc_->toolHandler->textSize = c.size;
    ASSERT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
    const std::int32_t before = List().ElementCount();
    const fw::VPoint m = Middle();
    Click({m.v, m.h - 50});
    Click({m.v, m.h + 50});
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], c.message);
    // The new text was disposed: nothing joined the drawing.
    EXPECT_EQ(List().ElementCount(), before);
    EXPECT_FALSE(editor_->IsEditing());
    EXPECT_EQ(doc_->toolHandler->textEditBusy, 0);
  }
}

TEST_F(OneLineEditorTest, AnEmptyTextInTheDrawingThatTheEditorRefusesStaysInIt) {
  // An import may leave a text with no characters in the drawing; opened at
  // a size the editor cannot show, it is refused but not freed.
  tb::OwnedHandle made(tb::NewHandleClear(510));
  tool_->InitElementStyle(made.get());
  TextElement& t = *TextRecord(made.get());
  t.header.pointCount = 2;
  t.direction.second = 10;
  t.pointSize = 12;
  t.font = 1;
  t.verticalAlignment = 1;
  const tb::Handle h = made.release();
  doc_->currentSpace->AddElement(h, false, false, false);
  ASSERT_EQ(List().ElementAt(List().ElementCount() - 1), h);
  doc_->toolHandler->textSize = 5;
  alerts_.clear();
  tool_->OpenElementProperties(
      h, tb::Point{static_cast<std::int16_t>(Middle().v), static_cast<std::int16_t>(Middle().h)});
  Settle();
  tb::Str255 tooSmall;
  tb::GetIndString(tooSmall, kMessageListId, 160);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], tooSmall.Str());
  EXPECT_FALSE(editor_->IsEditing());
  ASSERT_EQ(List().ElementAt(List().ElementCount() - 1), h);
  EXPECT_EQ(tb::GetHandleSize(h), 510);
  EXPECT_EQ(TextRecord(h)->inEdit, 0);
  EXPECT_EQ(TextRecord(h)->pointSize, 12);
}

TEST_F(OneLineEditorTest, KeysPastTheLimitAreRefusedSoTheShownTextIsStored) {
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  Click({m.v, m.h - 200});
  Click({m.v, m.h - 150});
  ASSERT_TRUE(editor_->IsEditing());
  tb::Handle h = editor_->GetElement();
  Type(std::string(250, 'a') + "bcdefghij");
  EXPECT_EQ(editor_->GetTextLength(), 255);
  const std::string shown = editor_->GetText();
  Key(host::kVK_PadEnter);
  EXPECT_EQ(TextOf(h), shown);
  EXPECT_EQ(shown, std::string(250, 'a') + "bcdef");
}

TEST_F(OneLineEditorTest, StyleCommandsChangeTheOpenEditorOnly) {
  tb::Handle other = PlaceText("Other", -80);
  ASSERT_TRUE(other);
  tool_->SetSelected(other, 1);
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  Click({m.v + 60, m.h - 120});
  Click({m.v + 60, m.h + 120});
  ASSERT_TRUE(editor_->IsEditing());
  tb::Handle h = editor_->GetElement();
  Type("Styled");
  doc_->HandleMenuCommand(411);  // 24 points
  doc_->HandleMenuCommand(382);  // justified to the end
  doc_->HandleMenuCommand(371);  // the style menu's second entry
  Settle();
  // The editor and its element changed; the editing goes on.
  ASSERT_TRUE(editor_->IsEditing());
  EXPECT_EQ(editor_->GetTextStyle().tsSize, 24);
  EXPECT_EQ(editor_->GetJustification(), -1);
  EXPECT_NE(editor_->GetTextStyle().tsFace, 0);
  Key(host::kVK_PadEnter);
  EXPECT_EQ(TextRecord(h)->pointSize, 24);
  EXPECT_EQ(TextRecord(h)->justification, -1);
  EXPECT_NE(TextRecord(h)->face, 0);
  EXPECT_EQ(TextOf(h), "Styled");
  // The selected text was not touched.
  EXPECT_EQ(TextRecord(other)->pointSize, 12);
  EXPECT_EQ(TextRecord(other)->justification, 0);
  EXPECT_EQ(TextRecord(other)->face, 0);
}

TEST_F(OneLineEditorTest, TextsAtFourAnglesAreDrawnTurned) {
  const RealPair centre = doc_->layout->LayOutScreenToWorldPoint(
      tb::Point{static_cast<std::int16_t>(Middle().v), static_cast<std::int16_t>(Middle().h)});
  const double unit = doc_->layout->LayOutScreenToWorldLength(1.0);
  const double angles[] = {0, 30, 90, 180};
  std::vector<tb::Handle> texts;
  for (std::size_t i = 0; i < 4; ++i) {
    tb::Handle h = tb::NewHandleClear(510);
    tool_->InitElementStyle(h);
    TextElement& t = *TextRecord(h);
    t.header.pointCount = 2;
    t.header.penColour = tb::RGBColor{0, 0, 0x8000};
    t.pointSize = 18;
    t.font = 1;
    t.verticalAlignment = 1;
    // A screen direction turned by the angle, counter-clockwise: up the
    // screen is +first.
    const double a = angles[i] * 3.14159265358979 / 180;
    const double s0 = centre.first + (i < 2 ? 60 : -60) * unit * -1;
    const double s1 = centre.second + (i % 2 == 0 ? -150 : 40) * unit;
    t.start = Point2DRecord{s0, s1, 0};
    t.direction = Point2DRecord{s0 + std::sin(a) * 100 * unit, s1 + std::cos(a) * 100 * unit, 0};
    SetOneLineTextString(*tool_, h, tb::Str255("Orbidraft"));
    doc_->currentSpace->AddElement(h, false, false, true);
    texts.push_back(h);
  }
  view_->ForceRedraw();
  Settle();
  for (tb::Handle h : texts) {
    SCOPED_TRACE(TextRecord(h)->angle);
    EXPECT_GT(DarkPixelsOver(h), 20);
  }
  EXPECT_NEAR(TextRecord(texts[1])->angle, -30.0f, 1e-3);
  WriteScreen("one_line_texts_angles.png");
}

TEST_F(OneLineEditorTest, AClickElsewhereOrAMenuCommandCommitsTheEdit) {
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  Click({m.v, m.h - 120});
  Click({m.v, m.h + 120});
  tb::Handle first = editor_->GetElement();
  Type("First");
  // A press in the drawing ends the edit before the tool takes the click.
  Click({m.v + 100, m.h - 120});
  EXPECT_EQ(TextOf(first), "First");
  EXPECT_EQ(TextRecord(first)->inEdit, 0);
  EXPECT_FALSE(editor_->IsEditing());
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  Click({m.v + 100, m.h - 120});
  Click({m.v + 100, m.h + 120});
  ASSERT_TRUE(editor_->IsEditing());
  tb::Handle second = editor_->GetElement();
  Type("Second");
  // A menu command that is no text style ends it too.
  doc_->HandleMenuCommand(fw::cSelectAll);
  Settle();
  EXPECT_FALSE(editor_->IsEditing());
  EXPECT_EQ(TextOf(second), "Second");
  EXPECT_EQ(doc_->toolHandler->textEditBusy, 0);
}

TEST_F(OneLineEditorTest, MenusOfTheOpenEditorAndTheStyleItShows) {
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  doc_->toolHandler->textSize = 18;
  Click({m.v, m.h - 120});
  Click({m.v, m.h + 120});
  ASSERT_TRUE(editor_->IsEditing());
  Type("Menus");
  doc_->toolHandler->textSize = 40;  // changed elsewhere meanwhile
  struct Case {
    std::int32_t from, to;
    bool copy, cut;
  };
  for (const Case& c : {Case{5, 5, false, false}, Case{1, 3, true, true}}) {
    SCOPED_TRACE(c.to - c.from);
    editor_->SetSelection(c.from, c.to, false);
    fw::GetMenuCommandState().BeginPreparation();
    editor_->HandleSetupMenus();
    EXPECT_EQ(fw::GetMenuCommandState().IsCommandEnabled(fw::cCopy), c.copy);
    EXPECT_EQ(fw::GetMenuCommandState().IsCommandEnabled(fw::cCut), c.cut);
    EXPECT_TRUE(fw::GetMenuCommandState().IsCommandEnabled(fw::cSelectAll));
    // The editor shows its style in the text style palette; the style of
    // new text stays what it was set to.
    EXPECT_EQ(doc_->toolHandler->textSize, 40.0f);
  }
  Key(host::kVK_PadEnter);
}

// An undoable command of the editor's own, which says when it is made final.
class TCountedCommand : public fw::TCommand {
 public:
  explicit TCountedCommand(int* committed) : committed_(committed) {}
  void OnCommitted() override { ++*committed_; }

 private:
  int* committed_;
};

TEST_F(OneLineEditorTest, LeavingTheEditorMakesItsLastCommandFinal) {
  EXPECT_TRUE(doc_->toolHandler->SelectToolById(1271, 0));
  const fw::VPoint m = Middle();
  Click({m.v, m.h - 120});
  Click({m.v, m.h + 120});
  ASSERT_TRUE(editor_->IsEditing());
  int committed = 0;
  auto* command = new TCountedCommand(&committed);
  command->Configure(9999, editor_, true, false, nullptr);
  editor_->PerformCommand(command);
  ASSERT_EQ(editor_->GetLastCommand(), command);
  Type("x");
  Key(host::kVK_PadEnter);
  EXPECT_EQ(editor_->GetLastCommand(), nullptr);
  EXPECT_EQ(committed, 1);
}

}  // namespace
}  // namespace views_test

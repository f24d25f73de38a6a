// TTEView: typing through the window's key path, the maximum length, the size
// rules, style runs over a range, the edit menu's state and commands, the
// caret from a click, drawing, and a view built from a template.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/menu_command_state.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/text_view.h"
#include "platform/framework/view_server.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/scrap/scrap.h"
#include "platform/text/mac_roman.h"
#include "platform/textedit/textedit.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace fw::testing {
namespace {

// Keeps what reached the window past the text view.
class KeyKeepingWindow : public TWindow {
 public:
  // Leaves out TWindow's own handler, so a key that gets this far is recorded and goes no further.
  // The mask keeps the character code and drops the key code that shares the message.
  void RespondToKeyDown(const tb::EventRecord& event) override {
    passedOn.push_back(static_cast<char>(event.message & tb::charCodeMask));
  }
  std::string passedOn;
};

// Each test gets a new open window whose content starts at screen point (100, 100); the tests that
// use literal pixel positions count on that.
class TextViewTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = new KeyKeepingWindow();
    window_->IWindow(tb::Rect{100, 100, 300, 500}, "Text", tb::zoomDocProc, true);
    window_->Open();
    Settle();
  }
  // The TextEdit scrap outlives the window, so it is emptied here; text cut in one test must not
  // show up in the next.
  void TearDown() override {
    window_->Close();
    tb::TEResetScrap();
    ViewsTest::TearDown();
  }
  // Points and sizes are vertical first: {20, 200} is 20 high and 200 wide. Both determiners
  // default to fixed, so a test that wants the view to grow with its text has to ask for it.
  TTEView* NewTextView(VPoint location, VPoint size, SizeDeterminer h = SizeDeterminer::kSizeFixed,
                       SizeDeterminer v = SizeDeterminer::kSizeFixed) {
    auto* view = new TTEView();
    view->ITEView(window_, location, size, h, v);
    return view;
  }
  // Typed keys reach the view only once it is the target. An ASSERT in a helper returns from the
  // helper alone, so the calling test still runs on after a failure here.
  void Target(TTEView* view) {
    ASSERT_TRUE(window_->SetTarget(view));
    Settle();
  }

  KeyKeepingWindow* window_ = nullptr;
};

// Backspace takes back the "d", which leaves "ab", a Return and "c". Enter and Escape are no edits
// to the view; they pass on to the window in the order they were pressed.
TEST_F(TextViewTest, TypedKeysEditReturnBreaksAndEnterGoesOn) {
  TTEView* view =
      NewTextView({10, 10}, {20, 200}, SizeDeterminer::kSizeFixed, SizeDeterminer::kSizeVariable);
  Target(view);
  host_->TypeText("ab");
  host_->Key(host::kVK_Return);
  host_->TypeText("cd");
  host_->Key(host::kVK_Backspace);
  host_->Key(host::kVK_PadEnter);
  host_->Key(host::kVK_Escape);
  Settle();
  EXPECT_EQ(view->GetText(), "ab\rc");
  EXPECT_EQ(window_->passedOn, std::string({char(host::kEnterChar), char(host::kEscapeChar)}));
  // Two lines now: the variable height fits both.
  std::int16_t lineHeight = 0;
  // Only the line height is wanted, so the other outputs are null. Both lines have the same style,
  // so one height counts twice.
  tb::TEGetStyle(0, nullptr, &lineHeight, nullptr, view->GetHTE());
  EXPECT_EQ(view->GetSize().v, 2 * lineHeight);
  EXPECT_EQ(view->GetSize().h, 200);
}

// Home and End take the caret to the start and the end of its line; with
// Shift the selection grows to there, as do the arrow keys with Shift.
TEST_F(TextViewTest, HomeAndEndMoveOnTheLineAndShiftSelects) {
  TTEView* view =
      NewTextView({10, 10}, {40, 200}, SizeDeterminer::kSizeFixed, SizeDeterminer::kSizeVariable);
  Target(view);
  view->SetText("first\rsecond line\rlast", false);
  // Offsets: "second line" runs from 6 to 17, its Return at 17.
  struct Case {
    const char* name;
    std::int32_t start, end;  // the selection before
    std::uint16_t key;
    std::uint16_t modifiers;
    std::int32_t wantStart, wantEnd;
  };
  // Without Shift the selection collapses to the new place; with Shift the far end stays, as when
  // 7..9 becomes 7..17. "last" runs from 18 to 22, so End from 20 stops at the end of the text,
  // with no Return there.
  const Case cases[] = {
      {"end", 9, 9, host::kVK_End, 0, 17, 17},
      {"home", 9, 9, host::kVK_Home, 0, 6, 6},
      {"shift home", 17, 17, host::kVK_Home, tb::shiftKey, 6, 17},
      {"shift end", 9, 9, host::kVK_End, tb::shiftKey, 9, 17},
      {"shift end of a selection", 7, 9, host::kVK_End, tb::shiftKey, 7, 17},
      {"shift left", 9, 9, host::kVK_LeftArrow, tb::shiftKey, 8, 9},
      {"shift right", 7, 9, host::kVK_RightArrow, tb::shiftKey, 7, 10},
      {"end on the last line", 20, 20, host::kVK_End, 0, 22, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set afresh for each case, so that no case starts from where the one before left the caret.
    view->SetSelection(c.start, c.end, false);
    host_->Key(c.key, c.modifiers);
    Settle();
    EXPECT_EQ(view->GetSelStart(), c.wantStart);
    EXPECT_EQ(view->GetSelEnd(), c.wantEnd);
  }
  EXPECT_EQ(view->GetText(), "first\rsecond line\rlast") << "moving keys type nothing";
}

TEST_F(TextViewTest, KeysPastTheMaximumAreRefusedButReplacingASelectionIsNot) {
  TTEView* view = NewTextView({10, 10}, {20, 200});
  view->SetMaxLength(5);
  Target(view);
  // With a maximum of 5, "f" and "g" find no room and are dropped.
  host_->TypeText("abcdefg");
  Settle();
  EXPECT_EQ(view->GetText(), "abcde");
  // The selected characters make room for the new one: "abcde" without 1..3 is "ade", and the "X"
  // goes in at 1. The result has four characters, within the maximum.
  view->SetSelection(1, 3, false);
  host_->TypeText("X");
  Settle();
  EXPECT_EQ(view->GetText(), "aXde");
  // The maximum holds for text set from code as well: it is cut to the first five characters, not
  // refused as a whole.
  view->SetText("0123456789", false);
  EXPECT_EQ(view->GetText(), "01234");
  // With editing off, neither an insertion nor a deletion from the keyboard may change the text.
  view->SetEditable(false);
  host_->TypeText("Z");
  host_->Key(host::kVK_Backspace);
  Settle();
  EXPECT_EQ(view->GetText(), "01234");
}

TEST_F(TextViewTest, SizeRulesFitTheTextOrKeepTheSize) {
  struct Case {
    const char* name;
    bool wrap;
    SizeDeterminer h, v;
    bool widthFits, heightFits;
  };
  // Wrapping needs a given width to break lines at, so in the second case the width stays at 60
  // although it is asked to vary; only the height follows the text.
  const Case cases[] = {
      {"fit both, no wrap", false, SizeDeterminer::kSizeVariable, SizeDeterminer::kSizeVariable,
       true, true},
      {"wrap at a fixed width", true, SizeDeterminer::kSizeVariable, SizeDeterminer::kSizeVariable,
       false, true},
      {"fixed", false, SizeDeterminer::kSizeFixed, SizeDeterminer::kSizeFixed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A side that does not fit itself to the text must still have its starting measure at the end:
    // 15 high or 60 wide.
    TTEView* view = NewTextView({10, 10}, {15, 60}, c.h, c.v);
    view->SetWordWrap(c.wrap, false);
    view->SetText("one two three four five\rsix", false);
    tb::TEHandle te = view->GetHTE();
    ASSERT_TRUE(te);
    const tb::TERec* rec = tb::TERecOf(te);
    const VPoint size = view->GetSize();
    if (c.widthFits) {
      // The fitted width is that of the widest line plus 2 pixels. The next check makes sure the
      // view really grew from its 60.
      EXPECT_EQ(size.h, tb::TEWidestLine(te) + 2);
      EXPECT_GT(size.h, 60);
    } else {
      EXPECT_EQ(size.h, 60);
    }
    // Without wrap only the Return breaks; with it the 60-pixel width does too.
    EXPECT_EQ(rec->nLines > 2, c.wrap);
    if (c.heightFits)
      EXPECT_EQ(size.v, tb::TEGetHeight(rec->nLines, 1, te));
    else
      EXPECT_EQ(size.v, 15);
    // Each case has a view of its own, closed here so that they do not pile up in the window at
    // the same place.
    view->Close();
  }
}

TEST_F(TextViewTest, RedrawTextStylesARangeAndTheWholeTextSetsTheViewStyle) {
  TTEView* view = NewTextView({10, 10}, {40, 300});
  view->SetText("plain bold", false);
  tb::TextStyle bold;
  bold.tsFace = tb::bold;
  // The end of a range is exclusive: 6..10 is "bold" in "plain bold". The text then has two runs,
  // split at offset 6.
  view->RedrawText(6, 10, tb::doFace, bold, true);
  EXPECT_EQ(tb::TENumStyles(0, 10, view->GetHTE()), 2);
  EXPECT_EQ(view->GetStyleAt(7).tsFace, tb::bold);
  EXPECT_EQ(view->GetStyleAt(1).tsFace, tb::normal);
  EXPECT_EQ(view->GetTextStyle().tsFace, tb::normal);  // only part of the text

  // The mode says which fields of a style count. With doSize only tsSize is applied, so the second
  // run stays bold although this style does not ask for it.
  tb::TextStyle big;
  big.tsSize = 24;
  // 0..10 covers the whole text, so this time the view's own style changes too, unlike after the
  // call for 6..10.
  view->RedrawText(0, 10, tb::doSize, big, true);
  EXPECT_EQ(view->GetTextStyle().tsSize, 24);
  EXPECT_EQ(view->GetStyleAt(7).tsSize, 24);
  EXPECT_EQ(view->GetStyleAt(7).tsFace, tb::bold);  // the size alone changed

  // An empty text keeps the style for what is typed next.
  view->SetText("", false);
  tb::TextStyle italic;
  italic.tsFace = tb::italic;
  // There are no characters to restyle here, so the face has to wait for the next typed one. The
  // "x" also comes out at 24, since that size outlives the emptying of the text.
  view->RedrawText(0, 0, tb::doFace, italic, false);
  Target(view);
  host_->TypeText("x");
  Settle();
  // Only the italic bit is tested; other face bits may be set beside it.
  EXPECT_EQ(view->GetStyleAt(0).tsFace & tb::italic, tb::italic);
  EXPECT_EQ(view->GetStyleAt(0).tsSize, 24);
}

TEST_F(TextViewTest, PrepareMenusEnablesTheEditCommandsBySelection) {
  struct Case {
    const char* text;
    std::int32_t from, to;
    bool editable;
    bool cut, copy, clear, selectAll;
  };
  // Cut and Clear need a selection and an editable view, Copy only a selection, and Select All
  // only some text. The last two rows differ in editing alone, which turns off Cut and Clear but
  // leaves Copy.
  const Case cases[] = {
      {"", 0, 0, true, false, false, false, false},
      {"abc", 3, 3, true, false, false, false, true},
      {"abc", 0, 2, true, true, true, true, true},
      {"abc", 0, 2, false, false, true, false, true},
  };
  TTEView* view = NewTextView({10, 10}, {20, 200});
  Target(view);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" " << c.from << ".." << c.to);
    view->SetText(c.text, false);
    view->SetSelection(c.from, c.to, false);
    view->SetEditable(c.editable);
    // The command state is shared, so each row starts a new preparation; otherwise a command
    // enabled for the row before could still count.
    GetMenuCommandState().BeginPreparation();
    view->HandleSetupMenus();
    MenuCommandState& state = GetMenuCommandState();
    EXPECT_EQ(state.IsCommandEnabled(cCut), c.cut);
    EXPECT_EQ(state.IsCommandEnabled(cCopy), c.copy);
    EXPECT_EQ(state.IsCommandEnabled(cClear), c.clear);
    EXPECT_EQ(state.IsCommandEnabled(cSelectAll), c.selectAll);
  }
}

TEST_F(TextViewTest, EditCommandsCutClearAndSelectAll) {
  TTEView* view = NewTextView({10, 10}, {20, 200});
  Target(view);
  view->SetText("hello world", false);
  // 0..6 takes "hello" with its space, which is why the scrap then holds 6 characters and "world"
  // is left.
  view->SetSelection(0, 6, false);
  view->HandleMenuCommand(cCut);
  EXPECT_EQ(view->GetText(), "world");
  EXPECT_EQ(tb::TEGetScrapLength(), 6);
  view->HandleMenuCommand(cSelectAll);
  EXPECT_EQ(view->GetSelStart(), 0);
  EXPECT_EQ(view->GetSelEnd(), 5);
  view->SetSelection(0, 2, false);
  view->HandleMenuCommand(cClear);
  EXPECT_EQ(view->GetText(), "rld");
  EXPECT_EQ(tb::TEGetScrapLength(), 6);  // Clear leaves the scrap alone
}

// Cut and Copy put the selected text on the system clipboard as UTF-8.
TEST_F(TextViewTest, CutAndCopyPutTheTextOnTheSystemClipboard) {
  // Starts from an empty scrap, so the clipboard text checked below comes from this test's own
  // commands.
  tb::ResetScrap();
  TTEView* view = NewTextView({10, 10}, {20, 200});
  Target(view);
  // The literals are split before the "e" because a hex escape would take it in as one more digit.
  // The word has seven bytes in UTF-8 but five in Mac Roman, and the view's offsets count the
  // latter, so 0..5 is the whole word.
  view->SetText(tb::Utf8ToMacRoman("Gr\xC3\xB6\xC3\x9F"
                                   "e und Breite"),
                false);
  view->SetSelection(0, 5, false);
  view->HandleMenuCommand(cCopy);
  EXPECT_EQ(host_->ClipboardText(),
            "Gr\xC3\xB6\xC3\x9F"
            "e");
  const std::vector<std::string> targets = host_->ClipboardTargets();
  // The clipboard may list several formats; the text one has to be among them, in any position.
  EXPECT_NE(std::find(targets.begin(), targets.end(), host::kTextTarget), targets.end());
  // 6..9 is "und" without the spaces around it, so two spaces are left side by side in the text.
  view->SetSelection(6, 9, false);
  view->HandleMenuCommand(cCut);
  EXPECT_EQ(host_->ClipboardText(), "und");
  EXPECT_EQ(view->GetText(), tb::Utf8ToMacRoman("Gr\xC3\xB6\xC3\x9F"
                                                "e  Breite"));
}

// Paste is offered while typing when the system clipboard holds text, and
// puts it at the caret, as much as the maximum length leaves room for.
TEST_F(TextViewTest, PasteTakesAnotherProgramsTextAtTheCaret) {
  struct Case {
    const char* clipboard;  // UTF-8; null: nothing on the clipboard
    bool editable;
    std::int32_t maxLength;
    bool enabled;
    const char* after;  // Mac Roman
  };
  // In the third row "abcd" leaves room for two characters under the maximum of 6, so only "He"
  // goes in at offset 2. In the second, each two-byte UTF-8 letter arrives as one Mac Roman byte.
  const Case cases[] = {
      {"Hello", true, 100, true, "abHellocd"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       true, 100, true,
       "abGr\x9A\xA7"
       "ecd"},
      {"Hello", true, 6, true, "abHecd"},
      {"Hello", false, 100, false, "abcd"},
      {nullptr, true, 100, false, "abcd"},
  };
  TTEView* view = NewTextView({10, 10}, {20, 200});
  Target(view);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.clipboard ? c.clipboard : "(empty)") << " editable "
                                      << c.editable << " max " << c.maxLength);
    // Both the program's scrap and the host's clipboard are emptied, so that a row without
    // clipboard text has nothing left over to paste.
    tb::ResetScrap();
    host_->SetClipboardItems({});
    if (c.clipboard) host_->SetClipboardText(c.clipboard);
    // Lifts the limits left by the row before while the text and caret are set; this row's own
    // limits go on last.
    view->SetEditable(true);
    view->SetMaxLength(100);
    view->SetText("abcd", false);
    view->SetSelection(2, 2, false);
    view->SetEditable(c.editable);
    view->SetMaxLength(c.maxLength);
    GetMenuCommandState().BeginPreparation();
    view->HandleSetupMenus();
    EXPECT_EQ(GetMenuCommandState().IsCommandEnabled(cPaste), c.enabled);
    // Sent even when the menu would have it disabled: the view itself must then leave the text as
    // it is.
    view->HandleMenuCommand(cPaste);
    EXPECT_EQ(view->GetText(), c.after);
  }
}

// The view is not made the target by hand. The first click has to do it, or the "s" typed at the
// end would not reach the text.
TEST_F(TextViewTest, AClickTakesTheTargetAndPutsTheCaretUnderIt) {
  TTEView* view = NewTextView({10, 10}, {20, 300});
  view->SetText("caret", false);
  // The window's content starts at (100, 100); the view at (10, 10) in it.
  host_->Click(100 + 10 + 1, 100 + 10 + 5);
  Settle();
  EXPECT_EQ(GetCurrentTarget(), view);
  EXPECT_EQ(view->GetSelStart(), 0);
  EXPECT_EQ(view->GetSelEnd(), 0);
  // 250 pixels in is well past the short word, so the caret goes to its end, offset 5, and the
  // typed letter is appended.
  host_->Click(100 + 10 + 250, 100 + 10 + 5);
  Settle();
  EXPECT_EQ(view->GetSelStart(), 5);
  host_->TypeText("s");
  Settle();
  EXPECT_EQ(view->GetText(), "carets");
}

TEST_F(TextViewTest, TextSetBeforeTheWindowExistsIsKeptAndDrawn) {
  auto* view = new TTEView();
  // Without a window the view has no TextEdit record yet. It holds the text and alignment itself
  // and must hand both to the record it makes later.
  view->SetText("Orbidraft", false);
  view->SetJustification(1, false);
  EXPECT_FALSE(view->HasTE());
  EXPECT_EQ(view->GetText(), "Orbidraft");
  window_->AddSubView(view);
  view->SetFrame(VRect{10, 10, 40, 210}, false);
  ASSERT_TRUE(view->GetHTE());
  EXPECT_EQ(view->GetText(), "Orbidraft");
  EXPECT_EQ(tb::TERecOf(view->GetHTE())->just, tb::teCenter);
  view->ForceRedraw();
  Settle();
  // Dark glyph pixels in the view's middle, none at its left end (centred).
  int dark = 0, darkLeft = 0;
  // The view's frame of 10, 10, 40, 210 lies at rows 110 to 139 and columns 110 to 309 on the
  // screen. Centred text must leave the first 30 columns free of dark pixels; text set at the left
  // would not.
  for (int y = 110; y < 140; ++y)
    for (int x = 110; x < 310; ++x)
      if ((Pixel(x, y) & 0xFF) < 0x80) {
        ++dark;
        if (x < 140) ++darkLeft;
      }
  EXPECT_GT(dark, 30);
  EXPECT_EQ(darkLeft, 0);
}

TEST_F(TextViewTest, TemplateFieldsGiveAlignmentWrapAndEditing) {
  TemplateBytes fields;
  // The alignment is a signed 16-bit field, so -1 is written as its unsigned pattern. The two flag
  // bytes after it are both 0, which turns wrapping and editing off.
  fields.U16(static_cast<std::uint16_t>(-1)).U8(0).U8(0);
  const std::vector<std::uint8_t> bytes =
      Template(ViewRecord("TTEView", Code("text"), 0, 0, 20, 100, fields));
  auto* view = dynamic_cast<TTEView*>(CreateViewsFromBytes(bytes, window_));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetJustification(), -1);
  EXPECT_FALSE(view->GetWordWrap());
  EXPECT_FALSE(view->IsEditable());
}

}  // namespace
}  // namespace fw::testing

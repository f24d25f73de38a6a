// The two text tools in the running program, on the headless host: a text
// is placed with the tool's menu command and two clicks, typed in place and
// ended by choosing the selection tool; Undo takes it away again.
#include <gtest/gtest.h>

#include "core/layout.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "platform/textedit/textedit.h"
#include "tests/shell/drawing_session.h"
#include "tools2d/one_line_text.h"
#include "tools2d/text_block_tool.h"
#include "ui/dialogs/modal_runner.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kOneLineTextTool = 1271;
constexpr fw::CommandNumber kTextBlockTool = 1270;
constexpr fw::CommandNumber kLineTool = 1850;

struct TextToolCase {
  const char* name;
  fw::CommandNumber command;
  const char* undoText;
  int reopenV, reopenH;  // a click of the tool on the text, from the view's centre
};

class TextToolSessionTest : public DrawingSessionTest,
                            public testing::WithParamInterface<TextToolCase> {
 protected:
  // A new drawing, the case's tool chosen through its menu command, the
  // text's two clicks and the characters typed into the editor that opens.
  void PlaceAndType(const char* characters) {
    NewDrawing();
    Front()->RunMenuCommand(GetParam().command);
    Settle();
    Click(At(-40, -80));
    Click(At(-40, 40));
    host_->TypeText(characters);
    Settle();
  }
  // The characters of the drawing's first element, a text of the case's tool.
  std::string FirstText() {
    const tb::Handle h = Front()->currentSpace->list2D->ElementAt(0);
    if (GetParam().command == kOneLineTextTool) {
      const TextElement& t = *TextRecord(h);
      return std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
    }
    const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
    return te ? std::string(reinterpret_cast<const char*>(tb::Deref(te->hText)), te->teLength)
              : std::string();
  }
};

// A new text cannot be built again from its two clicks (its characters are
// not among them): after Undo the Undo item offers no Redo, and choosing it
// neither brings back an empty text nor opens the editor on one.
TEST_P(TextToolSessionTest, UndoOfANewTextOffersNoRedoThatWouldLoseIt) {
  const TextToolCase& c = GetParam();
  PlaceAndType("Ab");
  Key(host::kVK_1, kCtrl);  // the selection tool ends the edit
  ASSERT_EQ(ElementCount(), 1);
  TToolHandler& tools = *Front()->toolHandler;
  EXPECT_EQ(tools.textEditBusy, 0);
  const tb::Handle text = Front()->currentSpace->list2D->ElementAt(0);
  if (c.command == kOneLineTextTool) {
    const TextElement& t = *TextRecord(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]), "Ab");
  }
  EXPECT_EQ(UndoText(), c.undoText);

  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(ElementCount(), 0) << "Undo takes the text away";
  EXPECT_FALSE(Enabled(fw::cUndo)) << "and offers nothing more";

  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(ElementCount(), 0) << "the key again brings back no empty text";
  EXPECT_EQ(tools.textEditBusy, 0) << "and opens no editor";
  EXPECT_TRUE(alerts_.empty());
}

// Ctrl+Z while a new text is still being typed: the edit ends first and
// Undo takes the text back as it stands; the editor is left holding
// nothing, so the keys and the click that follow change nothing more.
TEST_P(TextToolSessionTest, UndoWhileTypingEndsTheEditAndTakesTheTextBack) {
  PlaceAndType("Hello");
  TToolHandler& tools = *Front()->toolHandler;
  ASSERT_NE(tools.textEditBusy, 0) << "the text is being typed";
  ASSERT_EQ(ElementCount(), 1);

  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(tools.textEditBusy, 0) << "the edit has ended";
  EXPECT_EQ(ElementCount(), 0) << "Undo takes the new text back";

  host_->TypeText("abc");
  Settle();
  Key(host::kVK_1, kCtrl);
  Click(At(120, 120));
  EXPECT_EQ(ElementCount(), 0);
  EXPECT_EQ(tools.textEditBusy, 0);
  EXPECT_TRUE(alerts_.empty());
}

// A click of the tool on a text it made opens that text for editing; the
// edit ended, Undo brings the text back as it was. (The press's tracking
// command stood last and took Undo with nothing to take back.)
TEST_P(TextToolSessionTest, UndoTakesBackAnEditOpenedByAClickOfTheTool) {
  const TextToolCase& c = GetParam();
  PlaceAndType("Hello");
  Key(host::kVK_1, kCtrl);
  ASSERT_EQ(ElementCount(), 1);
  TToolHandler& tools = *Front()->toolHandler;
  const auto text = [&] { return FirstText(); };
  ASSERT_EQ(text(), "Hello");

  Front()->RunMenuCommand(c.command);
  Settle();
  Click(At(c.reopenV, c.reopenH));
  ASSERT_NE(tools.textEditBusy, 0) << "the click opens the text";
  host_->TypeText("QQ");
  Settle();
  Key(host::kVK_1, kCtrl);
  ASSERT_EQ(tools.textEditBusy, 0);
  ASSERT_NE(text(), "Hello") << "the edit is in the text";
  EXPECT_TRUE(Enabled(fw::cUndo));
  EXPECT_EQ(UndoText(), c.undoText) << "the Undo item names the text it brings back";

  Key(host::kVK_Z, kCtrl);
  ASSERT_EQ(ElementCount(), 1);
  EXPECT_EQ(text(), "Hello") << "Undo brings the text back as it was";
  EXPECT_TRUE(alerts_.empty());
}

// A double click with the selection tool opens a text for editing; the
// edit ended, the Undo item names the text's tool (not the command before
// the edit, here a line) and takes back the edit alone, with no Redo.
TEST_P(TextToolSessionTest, UndoOfADoubleClickEditNamesTheTextAndTakesItBack) {
  const TextToolCase& c = GetParam();
  PlaceAndType("Hello");
  Key(host::kVK_1, kCtrl);
  ASSERT_EQ(FirstText(), "Hello");
  Front()->RunMenuCommand(kLineTool);
  Settle();
  Click(At(100, -100));
  Click(At(100, 100));
  ASSERT_EQ(ElementCount(), 2);
  ASSERT_EQ(UndoText(), "Undo Line\tCtrl+Z");

  Key(host::kVK_1, kCtrl);  // the selection tool
  const tb::Point on = At(c.reopenV, c.reopenH);
  DoubleClick(on);
  TToolHandler& tools = *Front()->toolHandler;
  ASSERT_NE(tools.textEditBusy, 0) << "the double click opens the text";
  host_->TypeText("QQ");
  Settle();
  Key(host::kVK_1, kCtrl);
  ASSERT_EQ(tools.textEditBusy, 0);
  ASSERT_NE(FirstText(), "Hello") << "the edit is in the text";
  EXPECT_EQ(UndoText(), c.undoText);

  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(FirstText(), "Hello") << "Undo brings the text back as it was";
  EXPECT_EQ(ElementCount(), 2) << "and leaves the line";
  EXPECT_FALSE(Enabled(fw::cUndo)) << "the edit is not done again";
  EXPECT_TRUE(alerts_.empty());
}

// Zoomed out to 25 %, a text is too small on screen to edit: the alert says
// so in its own window and, once it is answered with OK, the program goes
// on. A new text is not made; one already in the drawing, opened with a
// double click, stays as it was and is not left open.
TEST_P(TextToolSessionTest, ATextTooSmallToEditIsRefusedAndTheDrawingGoesOn) {
  PlaceAndType("Keep");
  Key(host::kVK_1, kCtrl);
  ASSERT_EQ(ElementCount(), 1);
  const tb::Handle kept = Front()->currentSpace->list2D->ElementAt(0);
  const std::int32_t size = tb::GetHandleSize(kept);
  Key(host::kVK_F8);
  Key(host::kVK_F8);
  TToolHandler& tools = *Front()->toolHandler;
  const AlertPresenter capture = SetAlertPresenter(nullptr);  // the alert's own window
  const std::uint32_t alertsBefore = ModalDialogCount();

  Front()->RunMenuCommand(GetParam().command);
  Settle();
  host_->AdvanceTicks(120);
  for (const tb::Point& p : {At(-150, -200), At(-150, 100)}) {
    host_->AdvanceTicks(120);
    host_->MouseDown(p.h, p.v);
    host_->MouseUp(p.h, p.v);
  }
  host_->Key(host::kVK_Return);  // the alert's OK
  Settle();
  EXPECT_EQ(ModalDialogCount(), alertsBefore + 1) << "the alert was shown";
  EXPECT_EQ(ElementCount(), 1) << "no new text";
  EXPECT_EQ(tools.textEditBusy, 0);

  // The text in the drawing, double-clicked with the selection tool.
  Key(host::kVK_1, kCtrl);
  const ElementRecord& e = *ElementHeader(kept);
  const RealPair middle =
      Front()->layout->LayOutWorldToScreenPointF({(e.minV + e.maxV) / 2, (e.minH + e.maxH) / 2});
  const tb::Point on = ScreenOf(View(), fw::VPoint{static_cast<fw::VCoordinate>(middle.first),
                                                   static_cast<fw::VCoordinate>(middle.second)});
  host_->AdvanceTicks(120);
  for (int i = 0; i < 2; ++i) {
    host_->MouseDown(on.h, on.v);
    host_->MouseUp(on.h, on.v);
  }
  host_->Key(host::kVK_Return);
  Settle();
  SetAlertPresenter(capture);
  EXPECT_EQ(ModalDialogCount(), alertsBefore + 2) << "the alert was shown again";
  EXPECT_EQ(tools.textEditBusy, 0) << "the text is not open";
  ASSERT_EQ(ElementCount(), 1);
  EXPECT_EQ(Front()->currentSpace->list2D->ElementAt(0), kept);
  EXPECT_EQ(tb::GetHandleSize(kept), size);
  EXPECT_EQ(FirstText(), "Keep");
}

INSTANTIATE_TEST_SUITE_P(
    TextTools, TextToolSessionTest,
    testing::Values(TextToolCase{"OneLine", kOneLineTextTool, "Undo One-Line Text\tCtrl+Z", -44,
                                 -70},
                    TextToolCase{"Block", kTextBlockTool, "Undo Text\tCtrl+Z", -35, -70}),
    [](const testing::TestParamInfo<TextToolCase>& info) { return std::string(info.param.name); });

}  // namespace

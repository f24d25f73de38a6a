// The edit command of cut, copy and clear on a drawing's selection: clear
// deletes the selected elements of the current space as one undoable step
// and leaves the clipboard alone; a cut or copy whose selection cannot be
// taken changes nothing and cannot be undone.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "document/cut_copy_clear_command.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document_test_support.h"
#include "platform/scrap/scrap.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// The list's elements as "(f,s)-(f,s)" with " sel" when selected; empty
// slots are passed over.
std::vector<std::string> DescribeCutList(TLayerG& list) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const tb::Handle h = list.ElementAt(i);
    if (!h) continue;
    std::ostringstream line;
    line << "(" << ElementVertex(h, 1)->first << "," << ElementVertex(h, 1)->second << ")-("
         << ElementVertex(h, 2)->first << "," << ElementVertex(h, 2)->second << ")"
         << (ElementHeader(h)->selected ? " sel" : "");
    out.push_back(line.str());
  }
  return out;
}

class CutCopyClearTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    tb::ResetScrap();
    doc_ = &NewDocument();
    TLayerHandler& space = *doc_->currentSpace;
    TTool& tool = doc_test::Tool2D(*doc_);
    space.AddElement(MakeLine(tool, 0, 0, 1, 1), true, false, false);
    space.AddElement(MakeLine(tool, 2, 2, 3, 3), false, false, false);
    space.AddElement(MakeLine(tool, 4, 4, 5, 5), true, false, false);
    // Text on the clipboard, which clear must leave there.
    tb::ZeroScrap();
    tb::PutScrap(5, tb::MakeResType("TEXT"), "notes");
  }
  void TearDown() override {
    tb::ResetScrap();
    DocumentTest::TearDown();
  }
  TLayerG& List() { return *doc_->currentSpace->list2D; }
  std::string ScrapText() {
    tb::Handle h = tb::NewHandle(0);
    std::int32_t offset = 0;
    const std::int32_t n = tb::GetScrap(h, tb::MakeResType("TEXT"), &offset);
    std::string text = n > 0 ? std::string(reinterpret_cast<const char*>(tb::Bytes(h).data()),
                                           static_cast<std::size_t>(n))
                             : std::string();
    tb::DisposeHandle(h);
    return text;
  }

  TMainDocument* doc_ = nullptr;
};

TEST_F(CutCopyClearTest, TheCommandSaysWhatItChanges) {
  struct Case {
    fw::CommandNumber number;
    bool changesDocument, changesClipboard;
  };
  const Case cases[] = {
      {fw::cCut, true, true},
      {fw::cCopy, false, true},
      {fw::cClear, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TCutCopyClearCommand command;
    command.ICutCopyClearCommand(c.number, *doc_);
    EXPECT_EQ(command.GetCommandNumber(), c.number);
    EXPECT_EQ(command.GetContext(), doc_);
    EXPECT_EQ(command.document, doc_);
    EXPECT_TRUE(command.CanUndo());
    EXPECT_EQ(command.CausesChange(), c.changesDocument);
    EXPECT_EQ(command.ChangesClipboard(), c.changesClipboard);
  }
}

TEST_F(CutCopyClearTest, ClearDeletesTheSelectionInOneUndoableStepAndLeavesTheClipboard) {
  const std::vector<std::string> before = DescribeCutList(List());
  const std::vector<std::string> cleared{"(2,2)-(3,3)"};
  const std::int16_t changes = doc_->GetChangeCount();
  auto* command = new TCutCopyClearCommand();
  command->ICutCopyClearCommand(fw::cClear, *doc_);
  doc_->PerformCommand(command);
  ASSERT_EQ(doc_->GetLastCommand(), command);
  EXPECT_TRUE(command->CanUndo());
  EXPECT_EQ(DescribeCutList(List()), cleared);
  EXPECT_NE(doc_->GetChangeCount(), changes);
  EXPECT_EQ(ScrapText(), "notes");

  doc_->RunMenuCommand(fw::cUndo);  // Undo: both come back, selected
  EXPECT_TRUE(command->IsUndone());
  EXPECT_EQ(DescribeCutList(List()), before);
  doc_->RunMenuCommand(fw::cUndo);  // Redo
  EXPECT_FALSE(command->IsUndone());
  EXPECT_EQ(DescribeCutList(List()), cleared);
  EXPECT_EQ(ScrapText(), "notes");
}

// Until the clipboard view exists a cut or copy takes nothing: the drawing
// stays and the command is not kept for Undo.
TEST_F(CutCopyClearTest, ACutOrCopyThatTakesNothingChangesNothing) {
  // Nothing selected: the selection cannot be taken.
  doc_->currentSpace->DeselectAll(true);
  const std::vector<std::string> before = DescribeCutList(List());
  for (fw::CommandNumber number : {fw::cCut, fw::cCopy}) {
    SCOPED_TRACE(number);
    auto* command = new TCutCopyClearCommand();
    command->ICutCopyClearCommand(number, *doc_);
    doc_->PerformCommand(command);
    EXPECT_NE(doc_->GetLastCommand(), command);
    EXPECT_EQ(DescribeCutList(List()), before);
    EXPECT_EQ(ScrapText(), "notes");
  }
}

}  // namespace

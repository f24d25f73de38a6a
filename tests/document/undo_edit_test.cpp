// Element edits of a store's selection recorded in the undo file and undone
// from it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document_test_support.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/undo_file.h"
#include "platform/resources/resource_strings.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// A kind whose edits lose the closed-solid mark: it raises the edit
// warning as it moves its element.
class WarningTool : public TTool {
 public:
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override {
    toolHandler->editWarning = 1;
    return TTool::ApplyTransform(element, record, before, userData);
  }
};

// The bytes of one element record as undo must give it back: the
// extra-data handle and the working field are the run's own.
using RecordBytes = std::vector<std::uint8_t>;
RecordBytes Comparable(tb::Handle h) {
  RecordBytes bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
  std::memset(bytes.data() + offsetof(ElementRecord, extraData), 0, 4);
  std::memset(bytes.data() + offsetof(ElementRecord, scratch), 0, 4);
  // A group's member handles are the run's too; its members are compared
  // through the list's own records only.
  if (ToolOfElement(h)->IsGroup() && bytes.size() > std::size_t(kGroupMembersOffset))
    std::fill(bytes.begin() + kGroupMembersOffset, bytes.end(), 0);
  return bytes;
}

struct ListState {
  std::vector<RecordBytes> records2D, records3D;
  bool operator==(const ListState&) const = default;
};

// Names the records that differ, for a readable failure.
void PrintTo(const ListState& state, std::ostream* out) {
  *out << state.records2D.size() << " 2D and " << state.records3D.size() << " 3D records";
  for (const RecordBytes& r : state.records2D) {
    const auto* e = reinterpret_cast<const ElementRecord*>(r.data());
    *out << " [size " << r.size() << " layer " << e->layer << " sel " << int(e->selected) << " n "
         << e->pointCount << "]";
  }
}

ListState StateOf(TLayerHandler& s) {
  ListState state;
  s.list2D->ObjectListCompact();
  s.list3D->ObjectListCompact();
  for (std::int32_t i = 0; i < s.list2D->ElementCount(); ++i)
    state.records2D.push_back(Comparable(s.list2D->ElementAt(i)));
  for (std::int32_t i = 0; i < s.list3D->ElementCount(); ++i)
    state.records3D.push_back(Comparable(s.list3D->ElementAt(i)));
  return state;
}

class UndoEditTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      asked_.push_back(r.message);
      return answer_;
    });
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    DocumentTest::TearDown();
  }

  // Three layers, eight 2D lines spread over them and two 3D elements;
  // elements 2, 3, 5 and one 3D element are selected.
  TLayerHandler& BuildDrawing(TMainDocument& d) {
    TLayerHandler& s = *d.Space(1);
    std::int16_t layer = 0;
    EXPECT_TRUE(s.list2D->CreateLayer(&layer, false));
    EXPECT_TRUE(s.list2D->CreateLayer(&layer, false));
    for (int i = 0; i < 8; ++i) {
      tb::Handle h = MakeLine(doc_test::Tool2D(d), i, 2 * i, i + 3, 2 * i + 1,
                              static_cast<std::int16_t>(i % 3));
      s.AddElement(h, false, false, false);
      // Stored elements take the current layer; the fixture spreads them.
      s.list2D->ObjectSetLayer(&h, static_cast<std::int16_t>(i % 3));
    }
    for (int i = 0; i < 2; ++i) {
      tb::Handle h = MakeLine(doc_test::Tool3D(d), 10 + i, 0, 12 + i, 4);
      s.AddElement(h, false, true, false);
    }
    for (std::int32_t i : {2, 3, 5}) Select(s.list2D->ElementAt(i));
    Select(s.list3D->ElementAt(1));
    return s;
  }
  static void Select(tb::Handle h) { ToolOfElement(h)->SetSelected(h, 1); }
  static std::vector<std::int32_t> SelectedIndexes(TLayerG& list) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i)
      if (const ElementRecord* e = ElementHeader(list.ElementAt(i)); e && e->selected)
        out.push_back(i);
    return out;
  }

  std::vector<std::string> asked_;
  std::int16_t answer_ = 1;
  AlertPresenter previous_;
};

TransformRecord Edit(std::int16_t code, double v = 0, double h = 0) {
  TransformRecord r;
  TransformRecordInit(r);
  r.code = code;
  r.v = v;
  r.h = h;
  return r;
}

TEST_F(UndoEditTest, EachSelectionEditIsUndoneToTheOriginalElements) {
  struct Case {
    const char* label;
    std::function<void(TLayerHandler&)> edit;
    std::function<void(TLayerHandler&)> check;  // the edit's own effect
  };
  const Case cases[] = {
      {"delete",
       [](TLayerHandler& s) {
         TransformRecord r = Edit(5);
         s.ForEachSelectedWithUndo(r, true);
       },
       [](TLayerHandler& s) {
         // The deleted elements leave empty slots until the list is compacted.
         std::int32_t kept = 0;
         for (std::int32_t i = 0; i < s.list2D->ElementCount(); ++i) kept += s.list2D->ElementAt(i) ? 1 : 0;
         EXPECT_EQ(kept, 5);
       }},
      {"move",
       [](TLayerHandler& s) {
         TransformRecord r = Edit(1, 10, 5);
         s.ForEachSelectedWithUndo(r, true);
       },
       [](TLayerHandler& s) { EXPECT_DOUBLE_EQ(ElementVertex(s.list2D->ElementAt(2), 1)->first, 12); }},
      {"copy, copies selected",
       [](TLayerHandler& s) {
         TransformRecord r = Edit(2, 10, 0);
         s.ForEachSelectedWithUndo(r, true);
       },
       [](TLayerHandler& s) {
         ASSERT_EQ(s.list2D->ElementCount(), 11);
         EXPECT_EQ(SelectedIndexes(*s.list2D), (std::vector<std::int32_t>{8, 9, 10}));
         // Each copy lies on its source's layer (sources 2, 3, 5: layers 2, 0, 2).
         EXPECT_EQ(ElementHeader(s.list2D->ElementAt(8))->layer, 2);
         EXPECT_EQ(ElementHeader(s.list2D->ElementAt(9))->layer, 0);
         EXPECT_EQ(ElementHeader(s.list2D->ElementAt(10))->layer, 2);
         EXPECT_TRUE(s.selectCopies);
       }},
      {"copy, sources stay selected",
       [](TLayerHandler& s) {
         s.selectCopies = false;
         TransformRecord r = Edit(2, 10, 0);
         s.ForEachSelectedWithUndo(r, true);
       },
       [](TLayerHandler& s) {
         ASSERT_EQ(s.list2D->ElementCount(), 11);
         EXPECT_EQ(SelectedIndexes(*s.list2D), (std::vector<std::int32_t>{2, 3, 5}));
         EXPECT_TRUE(s.selectCopies);
       }},
      {"group across layers",
       [](TLayerHandler& s) {
         tb::Handle g2, g3;
         s.GroupSelection(true, &g2, &g3);
         ASSERT_TRUE(g2);
         ASSERT_TRUE(g3);
       },
       [](TLayerHandler& s) {
         ASSERT_EQ(s.list2D->ElementCount(), 9);
         const tb::Handle g = s.list2D->ElementAt(8);
         EXPECT_TRUE(ToolOfElement(g)->IsGroup());
         EXPECT_EQ(GroupMemberCount(g), 3);
         ASSERT_EQ(s.list3D->ElementCount(), 3);
         EXPECT_EQ(GroupType(s.list3D->ElementAt(2)), kGroupOf3D);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMainDocument& d = NewDocument();
    TLayerHandler& s = BuildDrawing(d);
    const ListState before = StateOf(s);
    c.edit(s);
    c.check(s);
    EXPECT_TRUE(d.undo->hasRecords);
    s.Undo();
    EXPECT_EQ(StateOf(s), before);
    EXPECT_EQ(SelectedIndexes(*s.list2D), (std::vector<std::int32_t>{2, 3, 5}));
    EXPECT_EQ(SelectedIndexes(*s.list3D), (std::vector<std::int32_t>{1}));
    // A second undo finds nothing to do.
    s.Undo();
    EXPECT_EQ(StateOf(s), before);
  }
}

// A save, an import or any other walk that closes up the empty slots of
// the lists between an edit and its undo (or in the middle of the edit)
// does not change what the undo gives back: the slots the record names are
// opened again first.
TEST_F(UndoEditTest, ClosingUpTheListsBeforeTheUndoKeepsEveryElement) {
  auto compact = [](TLayerHandler& s) {
    s.list2D->ObjectListCompact();
    s.list3D->ObjectListCompact();
  };
  auto deleteSelection = [](TLayerHandler& s) {
    TransformRecord r = Edit(5);
    s.ForEachSelectedWithUndo(r, true);
  };
  struct Case {
    const char* label;
    std::function<void(TLayerHandler&)> edit;
    std::function<void(TLayerHandler&)> between;
  };
  const Case cases[] = {
      {"delete, then closed up as a save does", deleteSelection, compact},
      {"delete, then closed up twice", deleteSelection,
       [&](TLayerHandler& s) {
         compact(s);
         compact(s);
       }},
      {"delete, closed up and an element added in the same edit, as an import",
       [&](TLayerHandler& s) {
         deleteSelection(s);
         compact(s);
         s.AddElement(MakeLine(doc_test::Tool2D(*s.document), 50, 50, 60, 60), false, false, false);
       },
       compact},
      {"an element recorded after the list was closed up in the same edit",
       [&](TLayerHandler& s) {
         TUnDo& undo = *s.undo;
         undo.Begin(&s);
         undo.BeginBatch(kStreamWrite);
         // Slot 2 is recorded and emptied; after the close-up the element
         // of slot 5 stands at slot 4 when it is recorded and moved.
         s.list2D->forwardCursor = 3;
         undo.RecordElement(s.list2D->ElementAt(2), false);
         tb::Handle gone = s.list2D->ElementAt(2);
         tb::Handle none;
         s.list2D->ObjectListSetAt(2, &none);
         ToolOfElement(gone)->DisposeElement(&gone);
         compact(s);
         s.list2D->forwardCursor = 5;
         undo.RecordElement(s.list2D->ElementAt(4), false);
         ElementVertex(s.list2D->ElementAt(4), 1)->first += 40;
         undo.EndBatch();
       },
       compact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMainDocument& d = NewDocument();
    TLayerHandler& s = BuildDrawing(d);
    const ListState before = StateOf(s);
    c.edit(s);
    c.between(s);
    s.Undo();
    EXPECT_EQ(StateOf(s), before);
    EXPECT_EQ(SelectedIndexes(*s.list2D), (std::vector<std::int32_t>{2, 3, 5}));
  }
}

TEST_F(UndoEditTest, GroupingOverSeveralLayersAsksAndTheSecondButtonChangesNothing) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  const ListState before = StateOf(s);
  answer_ = 2;
  tb::Handle g2, g3;
  s.GroupSelection(true, &g2, &g3);
  EXPECT_FALSE(g2);
  EXPECT_FALSE(g3);
  ASSERT_EQ(asked_.size(), 1u);
  tb::Str255 fifty;
  tb::GetIndString(fifty, 162, 50);
  EXPECT_EQ(asked_[0], fifty.Str());
  EXPECT_EQ(StateOf(s), before);
}

TEST_F(UndoEditTest, UngroupIsUndoneToTheGroup) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  tb::Handle g2, g3;
  s.GroupSelection(true, &g2, &g3);
  const ListState grouped = StateOf(s);
  s.UngroupSelection();
  // The group's slot is empty; its members follow the list's elements.
  ASSERT_EQ(s.list2D->ElementCount(), 9);
  EXPECT_FALSE(s.list2D->ElementAt(5));
  EXPECT_EQ(SelectedIndexes(*s.list2D), (std::vector<std::int32_t>{6, 7, 8}));
  EXPECT_EQ(s.list3D->ElementCount(), 3);
  s.Undo();
  EXPECT_EQ(StateOf(s), grouped);
}

TEST_F(UndoEditTest, OnlyTheLastEditUndoesAndItsCommandIsNoLongerUndoable) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  TransformRecord first = Edit(1, 1, 0);
  s.ForEachSelectedWithUndo(first, true);
  const ListState afterFirst = StateOf(s);
  TransformRecord second = Edit(1, 0, 7);
  s.ForEachSelectedWithUndo(second, true);
  s.Undo();
  EXPECT_EQ(StateOf(s), afterFirst);
}

TEST_F(UndoEditTest, TheEditWarningsSecondButtonRestoresTheDrawing) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  auto* tool = new WarningTool();
  d.toolHandler->AddTool(tool, -1);
  tool->layerHandler = &s;
  tb::Handle h = MakeLine(*tool, 1, 1, 2, 2, 1);
  s.AddElement(h, true, false, false);
  const ListState before = StateOf(s);
  for (std::int16_t answer : {1, 2}) {
    SCOPED_TRACE(answer);
    answer_ = answer;
    asked_.clear();
    TransformRecord r = Edit(1, 4, 4);
    s.ForEachSelectedWithUndo(r, true);
    ASSERT_EQ(asked_.size(), 1u);
    if (answer == 2) {
      EXPECT_EQ(StateOf(s), before);
    } else {
      EXPECT_NE(StateOf(s), before);
      s.Undo();
    }
  }
  // The one-element edit asks the same way and names the restored element.
  answer_ = 2;
  TransformRecord one = Edit(1, 3, 3);
  one.element = s.list2D->ElementAt(8).id;
  EditElementWithUndo(s, one);
  EXPECT_EQ(StateOf(s), before);
  EXPECT_EQ(one.element, s.list2D->ElementAt(8).id);
}

// The undo file is read back a block at a time: a move of more elements
// than one block holds comes back whole and in slot order, records that
// cross a block's end included. A later, smaller edit leaves the file as
// long as the larger one made it; its undo reads only its own records.
TEST_F(UndoEditTest, AMoveOfManyElementsIsUndoneWholeAndInOrder) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = *d.Space(1);
  constexpr int kCount = 3000;
  for (int i = 0; i < kCount; ++i) {
    tb::Handle h = MakeLine(doc_test::Tool2D(d), i, -i, i + 0.5, 2 * i + 1);
    s.AddElement(h, false, false, false);
    // Every seventh element stays unselected and unchanged.
    if (i % 7 != 3) Select(h);
  }
  const ListState before = StateOf(s);
  TransformRecord move = Edit(1, 3, -2);
  s.ForEachSelectedWithUndo(move, false);
  ASSERT_GT(d.undo->recordCount, 2000);
  EXPECT_DOUBLE_EQ(ElementVertex(s.list2D->ElementAt(kCount - 2), 1)->first, kCount - 2 + 3);
  EXPECT_DOUBLE_EQ(ElementVertex(s.list2D->ElementAt(3), 1)->first, 3);
  s.Undo();
  EXPECT_EQ(StateOf(s), before);
  EXPECT_FALSE(d.undo->hasRecords);

  s.ForEachSelectedWithUndo(move, false);
  s.DeselectAll(false);
  const ListState moved = StateOf(s);
  Select(s.list2D->ElementAt(10));
  TransformRecord small = Edit(1, 100, 100);
  s.ForEachSelectedWithUndo(small, false);
  EXPECT_EQ(d.undo->recordCount, 1);
  s.Undo();
  s.DeselectAll(false);
  EXPECT_EQ(StateOf(s), moved);
}

TEST_F(UndoEditTest, RecordsOnlyWhatReachesTheFileAndSkipsPositionlessRecords) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  TUnDo& u = *d.undo;
  // Restored elements come back selected.
  Select(s.list2D->ElementAt(1));
  Select(s.list3D->ElementAt(0));
  const ListState before = StateOf(s);
  u.Begin(&s);
  // Without a write context nothing is written, so nothing is counted.
  s.list2D->forwardCursor = 2;
  u.RecordElement(s.list2D->ElementAt(1), false);
  EXPECT_EQ(u.recordCount, 0);
  u.BeginBatch(kStreamWrite);
  // A cursor on no element gives position 0; the records after it still
  // count, and so does the relink.
  s.list2D->forwardCursor = 0;
  u.RecordElement(s.list2D->ElementAt(0), false);
  s.list2D->forwardCursor = 2;
  u.RecordElement(s.list2D->ElementAt(1), false);
  s.list3D->forwardCursor = 1;
  u.RecordElement(s.list3D->ElementAt(0), true);
  u.EndBatch();
  EXPECT_EQ(u.recordCount, 3);
  ElementVertex(s.list2D->ElementAt(1), 1)->first = 99;
  ElementVertex(s.list3D->ElementAt(0), 1)->first = 99;
  s.AddElement(MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1), false, false, false);
  s.Undo();
  EXPECT_EQ(StateOf(s), before);
  EXPECT_FALSE(u.hasRecords);
  EXPECT_EQ(u.recordCount, 0);
}

TEST_F(UndoEditTest, PositionsOfNoListElementNeverReplaceOne) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  TUnDo& u = *d.undo;
  // The undo file's record of element 1 of the 2D list, its position word
  // then changed as a damaged file holds it.
  const struct {
    std::int32_t position;
    bool in3D;
    std::int32_t replaced;  // -1: the copy replaces nothing
  } cases[] = {
      {std::numeric_limits<std::int32_t>::min(), true, -1},
      {std::numeric_limits<std::int32_t>::max(), false, -1},
      {-3, true, -1},
      {-2, true, 1},
      {2, false, 1},
  };
  for (const auto& c : cases) {
    const ListState before = StateOf(s);
    u.Begin(&s);
    u.BeginBatch(kStreamWrite);
    s.list2D->forwardCursor = 2;
    u.RecordElement(s.list2D->ElementAt(1), false);
    u.EndBatch();
    ASSERT_EQ(u.recordCount, 1);
    {
      std::fstream file(u.FilePath(), std::ios::in | std::ios::out | std::ios::binary);
      file.write(reinterpret_cast<const char*>(&c.position), 4);
    }
    // The copy comes back selected, every vertex marked.
    tb::Handle selected = s.list2D->ElementAt(1);
    TTool& tool = *ToolOfElement(selected);
    tool.DuplicateElement(&selected);
    tool.SetSelected(selected, 1);
    const RecordBytes copy = Comparable(selected);
    tool.DisposeElement(&selected);
    s.Undo();
    ListState expected = before;
    if (c.replaced >= 0) {
      auto& records = c.in3D ? expected.records3D : expected.records2D;
      records[std::size_t(c.replaced)] = copy;
    }
    EXPECT_EQ(StateOf(s), expected) << "position " << c.position;
    EXPECT_FALSE(u.hasRecords);
  }
}

TEST_F(UndoEditTest, TheUndoFileIsOwnerOnlyAndGoneAfterClose) {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  const std::string path = d->undo->FilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("VRELUnDoFile", 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second document gets a file of its own.
  TMainDocument& other = NewDocument();
  EXPECT_NE(other.undo->FilePath(), path);
  d->Free();
  // Another program running at the same time may since have made a file of
  // the same name; this document's own file must be gone.
  struct stat after {};
  if (stat(path.c_str(), &after) == 0) {
    EXPECT_FALSE(after.st_ino == st.st_ino && after.st_dev == st.st_dev);
  }
}

}  // namespace

namespace {

std::string NameOfElement(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return e ? std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]) : "";
}

// A named group (a symbol's group) is ungrouped and its members are edited:
// grouped again, alone or with elements drawn since, the new group takes the
// old name. A selection that takes in elements from before, or grouping
// after the ungroup was undone, gives a group of its own name.
TEST_F(UndoEditTest, ARegroupedGroupKeepsItsName) {
  struct Case {
    const char* what;
    std::function<void(TMainDocument&, TLayerHandler&)> edit;
    bool keepsName;
  };
  const Case cases[] = {
      {"regrouped as they are", [](TMainDocument&, TLayerHandler&) {}, true},
      {"a member moved and a line drawn since",
       [](TMainDocument& d, TLayerHandler& s) {
         TransformRecord move = Edit(1, 0, 7);
         s.ForEachSelectedWithUndo(move, true);
         tb::Handle h = MakeLine(doc_test::Tool2D(d), 40, 40, 44, 48);
         s.AddElement(h, false, false, false);
         Select(h);
       },
       true},
      {"with an element from before",
       [](TMainDocument&, TLayerHandler& s) { Select(s.list2D->ElementAt(0)); }, false},
      {"after the ungroup was undone",
       [](TMainDocument&, TLayerHandler& s) {
         s.Undo();
         for (std::int32_t i = 0; i < s.list2D->ElementCount(); ++i)
           if (tb::Handle h = s.list2D->ElementAt(i)) ToolOfElement(h)->SetSelected(h, 1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainDocument& d = NewDocument();
    TLayerHandler& s = BuildDrawing(d);
    tb::Handle solid = s.list3D->ElementAt(1);
    ToolOfElement(solid)->SetSelected(solid, 0);
    tb::Handle g2, g3;
    s.GroupSelection(true, &g2, &g3);
    ASSERT_TRUE(g2);
    ASSERT_FALSE(g3);
    ASSERT_TRUE(ToolOfElement(g2)->SetElementName(g2, tb::Str255("Chair")));
    s.UngroupSelection();
    ASSERT_EQ(SelectedIndexes(*s.list2D), (std::vector<std::int32_t>{9, 10, 11}));
    c.edit(d, s);
    s.GroupSelection(true, &g2, &g3);
    ASSERT_TRUE(g2);
    EXPECT_EQ(NameOfElement(g2) == "Chair", c.keepsName) << NameOfElement(g2);
    EXPECT_FALSE(NameOfElement(g2).empty());
  }
}

// Two groups ungrouped at once leave no name to give back.
TEST_F(UndoEditTest, GroupsUngroupedTogetherGiveNoNameBack) {
  TMainDocument& d = NewDocument();
  TLayerHandler& s = BuildDrawing(d);
  tb::Handle g2, g3;
  s.GroupSelection(true, &g2, &g3);
  ASSERT_TRUE(g2 && g3);
  ASSERT_TRUE(ToolOfElement(g2)->SetElementName(g2, tb::Str255("Chair")));
  ASSERT_TRUE(ToolOfElement(g3)->SetElementName(g3, tb::Str255("Table")));
  s.UngroupSelection();
  s.GroupSelection(true, &g2, &g3);
  ASSERT_TRUE(g2 && g3);
  EXPECT_NE(NameOfElement(g2), "Chair");
  EXPECT_NE(NameOfElement(g3), "Table");
}

}  // namespace

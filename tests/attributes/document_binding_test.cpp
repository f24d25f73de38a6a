// The attribute tables bound to a real drawing document: every new document
// gets its tables and hands five to its drawing context; deleting entries,
// selecting their users and the apply-attributes command act on the
// document's element lists, with undo and redo through the document.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "attribute_choice.h"
#include "attributes/document_binding.h"
#include "attributes/materials_handler.h"
#include "attributes_fixture.h"
#include "core/layout.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "tests/common/recording_drawing_view.h"

namespace attrtest {
namespace {

// Documents made here get real attribute tables, because the maker is installed before the first
// document is created. The fixture owns the documents and frees them at the end of each test.
class DocumentBinding : public AttributesTest {
 protected:
  void SetUp() override {
    AttributesTest::SetUp();
    ResetDocumentRefreshMarks();
    // Setting null returns the maker that was in place, which TearDown needs. The next call then
    // installs the one under test.
    previous_ = SetAttributeTablesMaker(nullptr);
    InstallDocumentAttributeTables();
  }
  void TearDown() override {
    // Documents are freed first, while the maker and the base fixture's environment still stand.
    for (TMainDocument* d : documents_) d->Free();
    documents_.clear();
    SetAttributeTablesMaker(previous_);
    ResetDocumentRefreshMarks();
    AttributesTest::TearDown();
  }

  TMainDocument& NewDocument() {
    auto* d = new TMainDocument();
    // The document is listed before it is initialised, so TearDown frees it even if the test ends
    // early. The returned reference is good until then.
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return *d;
  }

  // A line of the document's 2D line kind (or a 3D element) with the given
  // line weight, not in any list.
  static tb::Handle MakeLine(TMainDocument& d, std::int16_t weight, bool in3D = false) {
    TTool& tool = *d.toolHandler->ToolOfKind(in3D ? TToolHandler::kMeshKind : 5);
    // The block holds the header and two vertices, all zero, so the first vertex stays at the
    // origin.
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    // The style is set before the weight below; the other way round it could overwrite the weight
    // the test asked for.
    tool.InitElementStyle(h);
    ElementRecord* e = ElementHeader(h);
    e->pointCount = 2;
    // Vertices count from 1. The second one is moved off the origin to give the line an extent,
    // and the bounds are computed last, once the points are final.
    ElementVertex(h, 2)->first = 1;
    ElementVertex(h, 2)->second = 2;
    e->pen.lineWeight = weight;
    tool.ComputeElementBounds(h);
    return h;
  }
  // The line added to the 2D list of a space of the document (or to its 3D
  // list).
  static tb::Handle AddLine(TMainDocument& d, std::int16_t weight, bool in3D = false,
                            bool select = false, std::int16_t spaceNumber = 1) {
    tb::Handle h = MakeLine(d, weight, in3D);
    // The space takes the element into its 2D or 3D list, and the handle stays usable for later
    // checks.
    d.Space(spaceNumber)->AddElement(h, select, in3D, false);
    return h;
  }
  // A group holding the element.
  static tb::Handle GroupOf(TMainDocument& d, tb::Handle member) {
    tb::Handle g = d.toolHandler->NewGroupElement(1);
    // The member is stored before the count is raised to include it. The bounds come last because
    // they depend on the member.
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, kGroupOf2D);
    ToolOfElement(g)->ComputeElementBounds(g);
    return g;
  }
  // The group holding the element, as the definition of a 2D symbol.
  static tb::Handle SymbolOf(TMainDocument& d, tb::Handle member) {
    tb::Handle g = GroupOf(d, member);
    ToolOfElement(g)->SetElementName(g, tb::Str255("Door"));
    SetGroupRole(g, kLibraryPart);
    // The definition is registered as a named entry and put in no list of a space, so only a
    // search of the named entries reaches the line inside.
    AddNamedEntry(d, g, 2, {}, 0, false);
    return g;
  }

  static std::int16_t Weight(tb::Handle h) { return ElementHeader(h)->pen.lineWeight; }

  std::vector<TMainDocument*> documents_;
  // The maker is global to the program, so the one found at the start is kept here and put back.
  AttributeTablesMaker previous_ = nullptr;
};

TEST_F(DocumentBinding, EveryDocumentOwnsItsTablesAndItsContextReadsFiveOfThem) {
  TMainDocument& a = NewDocument();
  TMainDocument& b = NewDocument();
  TAttributeTables* ta = DocumentAttributeTables(a);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(DocumentAttributeTables(b), nullptr);
  EXPECT_NE(ta, DocumentAttributeTables(b));
  // The slots in their order, each pointing into the document's own set.
  const fw::TObject* expected[] = {&ta->Materials(), &ta->Colours(),       &ta->LineWeights(),
                                   &ta->LineHeads(), &ta->LineTypes(),     &ta->FillPatterns(),
                                   &ta->Hatches(),   &ta->ElementClasses()};
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(a.attributeTables[i], expected[i]);
  EXPECT_EQ(ta->Colours().CountEntries(), 192);

  const TVQuickDraw& qd = *a.drawingContext;
  // The context keeps its tables as TAttributeTableAccess, a base of the handlers. The casts bring
  // both sides to that same base, as its address may differ from the handler's own.
  EXPECT_EQ(qd.fillPatterns, static_cast<TAttributeTableAccess*>(&ta->FillPatterns()));
  EXPECT_EQ(qd.hatches, static_cast<TAttributeTableAccess*>(&ta->Hatches()));
  EXPECT_EQ(qd.lineHeads, static_cast<TAttributeTableAccess*>(&ta->LineHeads()));
  EXPECT_EQ(qd.lineTypes, static_cast<TAttributeTableAccess*>(&ta->LineTypes()));
  EXPECT_EQ(qd.lineWeights, static_cast<TAttributeTableAccess*>(&ta->LineWeights()));
  // The counts are read through that base, which shows that the context reaches the built-in
  // entries: 8 weights, 35 patterns and 15 hatches.
  EXPECT_EQ(qd.lineWeights->CountEntries(), 8);
  EXPECT_EQ(qd.fillPatterns->CountEntries(), 35);
  EXPECT_EQ(qd.hatches->CountEntries(), 15);

  // Without a maker a document has no tables, and its context none either.
  SetAttributeTablesMaker(nullptr);
  TMainDocument& c = NewDocument();
  EXPECT_EQ(DocumentAttributeTables(c), nullptr);
  for (fw::TObject* slot : c.attributeTables) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(c.drawingContext->lineWeights, nullptr);
}

TEST_F(DocumentBinding, TheLayoutKeepsTheContextsScalesCurrent) {
  TMainDocument& d = NewDocument();
  TLayOut& layout = *d.layout;
  const TVQuickDraw& qd = *d.drawingContext;
  EXPECT_EQ(layout.drawingContext, static_cast<TPixelScaleReceiver*>(d.drawingContext));
  // Zoom 1 gives the values to compare with. At zoom 4 one pixel covers a quarter of the distance,
  // so the first two scales fall to a quarter. The tolerance is relative to each value.
  layout.LayOutSetZoomScale(1.0, false);
  const double size = qd.sizeScale;
  const double weight = qd.weightScale;
  layout.LayOutSetZoomScale(4.0, false);
  // Dashes and heads follow the view; line weights keep their pixel width.
  EXPECT_NEAR(qd.sizeScale, size / 4.0, size * 1e-9);
  EXPECT_NEAR(qd.dashScale, size / 4.0, size * 1e-9);
  EXPECT_NEAR(qd.weightScale, weight, weight * 1e-9);
}

TEST_F(DocumentBinding, AnEntryInUseInTheDocumentIsRefused) {
  struct Case {
    const char* where;
    bool in3D;
    bool hiddenOnLockedLayer;
    std::int16_t space;
  };
  // The last case puts the user in space 4, while the deletion below is asked through space 1. The
  // search has to cover the other spaces of the document as well.
  const Case cases[] = {
      {"2D list", false, false, 1},
      {"3D list", true, false, 1},
      {"hidden on a locked layer", false, true, 1},
      {"another space's 2D list", false, false, 4},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    // A new document for each case keeps users from earlier cases out of the search.
    TMainDocument& d = NewDocument();
    TAttributeTables& t = *DocumentAttributeTables(d);
    const float w = 0.003f;
    t.LineWeights().AddEntry(&w);
    // A line of weight 2 shares the list, so the refusal cannot come from the mere presence of
    // elements.
    AddLine(d, 2);
    tb::Handle user = AddLine(d, 9, c.in3D, false, c.space);
    if (c.hiddenOnLockedLayer) {
      TLayerG& list = *d.Space(c.space)->list2D;
      // The element is hidden and its layer is locked as well. Neither may take it out of the
      // in-use search.
      ElementHeader(user)->hidden = 1;
      list.LayerSetLocked(ElementHeader(user)->layer, true);
    }
    // The adapter is built on one space but reaches the rest of the document through it.
    TDocumentAttributeSpace space(*d.Space(1));
    EXPECT_FALSE(t.LineWeights().DeleteEntry(9, space)) << c.where;
    EXPECT_EQ(t.LineWeights().CountEntries(), 9) << c.where;
    ASSERT_EQ(alerts_.size(), 1u) << c.where;
    EXPECT_EQ(alerts_[0], "Line weight 9 is still in use and cannot be deleted.") << c.where;
  }
}

TEST_F(DocumentBinding, DeletingAMiddleEntryLowersTheReferencesAboveItInEveryList) {
  TMainDocument& d = NewDocument();
  TAttributeTables& t = *DocumentAttributeTables(d);
  // User entries start at 9 after the eight built-in ones, and each weight tells its original
  // number.
  for (int i = 9; i <= 12; ++i) {
    const float w = 0.001f * static_cast<float>(i);
    t.LineWeights().AddEntry(&w);
  }
  const tb::Handle a = AddLine(d, 12);
  const tb::Handle b = AddLine(d, 11, true);
  const tb::Handle c = AddLine(d, 9);
  const tb::Handle e = AddLine(d, 3, true);
  // This line lies in another space than the one the deletion is asked through, and its reference
  // must move from 11 to 10 all the same.
  const tb::Handle elsewhere = AddLine(d, 11, false, false, 6);
  TDocumentAttributeSpace space(*d.Space(1));
  // Entry 10 has no users. References 12 and 11 drop by one, while 9 and 3 lie below it and stay.
  ASSERT_TRUE(t.LineWeights().DeleteEntry(10, space));
  EXPECT_EQ(Weight(elsewhere), 10);
  EXPECT_EQ(t.LineWeights().CountEntries(), 11);
  EXPECT_EQ(Weight(a), 11);
  EXPECT_EQ(Weight(b), 10);
  EXPECT_EQ(Weight(c), 9);
  EXPECT_EQ(Weight(e), 3);
  // The former entry 11 has moved down with its value, so the renumbered lines keep the width they
  // had.
  EXPECT_FLOAT_EQ(t.LineWeights().Weight(10), 0.011f);
}

// An entry that only a line held by another element uses: each element kind
// answers for what it holds. The unused entry below it goes and the line's
// reference moves down with its entry, in every copy the element keeps;
// the used entry is then refused.
TEST_F(DocumentBinding, EachElementKindAnswersForTheEntriesItHolds) {
  struct Case {
    const char* where;
    std::function<void(TMainDocument&, tb::Handle line)> place;
  };
  // The element is added unselected to the 2D list. The symbol case does not use this, as its
  // definition lies in no space.
  const auto inSpace = [](TMainDocument& d, tb::Handle h) {
    d.Space(1)->AddElement(h, false, false, false);
  };
  // The nested case wraps the line in two groups, so looking only at the direct members of a group
  // would miss it.
  const Case cases[] = {
      {"group member", [&](TMainDocument& d, tb::Handle l) { inSpace(d, GroupOf(d, l)); }},
      {"member of a nested group",
       [&](TMainDocument& d, tb::Handle l) { inSpace(d, GroupOf(d, GroupOf(d, l))); }},
      {"symbol definition", [&](TMainDocument& d, tb::Handle l) { SymbolOf(d, l); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    alerts_.clear();
    TMainDocument& d = NewDocument();
    TAttributeTables& t = *DocumentAttributeTables(d);
    for (int i = 9; i <= 11; ++i) {
      const float w = 0.001f * static_cast<float>(i);
      t.LineWeights().AddEntry(&w);
    }
    // Elements are told apart by their tool, which picks the lines out from the groups around
    // them.
    TTool& lines = *d.toolHandler->ToolOfKind(5);
    c.place(d, MakeLine(d, 11));
    TDocumentAttributeSpace space(*d.Space(1));
    std::vector<tb::Handle> held;
    // Both functions answer false, so the walk is not cut short and every line is gathered. An
    // in-use search answers true at the first user instead.
    const auto note = [&](tb::Handle h) {
      space.ForEachElementAndMember(h, [&](tb::Handle m) {
        if (ToolOfElement(m) == &lines) held.push_back(m);
        return false;
      });
      return false;
    };
    // The lines are gathered after they were placed, because an element may keep copies of its
    // own. The original handle alone would not show whether every copy was renumbered.
    space.ForEachElement(note);
    space.ForEachNamedEntryElement(note);
    // With nothing gathered, the loop over the lines further down would pass without checking
    // anything.
    ASSERT_FALSE(held.empty());

    // The line uses entry 11 and entry 10 is free. After this deletion both the entry and the
    // reference have become 10.
    ASSERT_TRUE(t.LineWeights().DeleteEntry(10, space)) << "unused";
    EXPECT_TRUE(alerts_.empty());
    for (tb::Handle m : held) EXPECT_EQ(Weight(m), 10);
    // The same number now names the entry that was 11, which the line uses, so it is refused and
    // ten entries remain.
    EXPECT_FALSE(t.LineWeights().DeleteEntry(10, space)) << "in use";
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(t.LineWeights().CountEntries(), 10);
  }
}

TEST_F(DocumentBinding, SelectingTheUsersTakesOnlyVisibleEditableElements) {
  TMainDocument& d = NewDocument();
  TAttributeTables& t = *DocumentAttributeTables(d);
  TLayerG& list = *d.Space(1)->list2D;
  const tb::Handle plain = AddLine(d, 4);
  const tb::Handle in3D = AddLine(d, 4, true);
  const tb::Handle other = AddLine(d, 5);
  const tb::Handle hidden = AddLine(d, 4);
  ElementHeader(hidden)->hidden = 1;
  const tb::Handle locked = AddLine(d, 4);
  const tb::Handle invisible = AddLine(d, 4);
  // Both layers are defined and receive their element before one is locked and the other made
  // invisible, so those states cannot stand in the way of the move.
  for (auto [element, layer] : {std::pair{locked, 7}, std::pair{invisible, 8}}) {
    list.LayerSetDefined(static_cast<std::int16_t>(layer), true);
    // The call takes the address of a handle, so it is given a local copy.
    tb::Handle h = element;
    list.ObjectSetLayer(&h, static_cast<std::int16_t>(layer));
  }
  list.LayerSetLocked(7, true);
  list.LayerSetVisible(8, false);
  RecordingDrawingView view;
  d.documentViews[0] = &view;

  TDocumentAttributeSpace space(*d.Space(1));
  t.LineWeights().SelectElementsUsing(4, space);
  // An element is taken only if it has weight 4, is not hidden, and lies on a layer that is both
  // visible and unlocked. The four refused elements each fail just one of these.
  const struct {
    const char* name;
    tb::Handle element;
    bool selected;
  } expected[] = {{"plain", plain, true},          {"3D", in3D, true},
                  {"other weight", other, false},  {"hidden", hidden, false},
                  {"locked layer", locked, false}, {"invisible layer", invisible, false}};
  for (const auto& e : expected)
    EXPECT_EQ(ElementHeader(e.element)->selected != 0, e.selected) << e.name;
  // The newly selected elements are redrawn in the drawing's view.
  EXPECT_FALSE(view.redrawn2D.empty());
  // The view is local to this test while the document lives until TearDown, so the document must
  // let go of it here.
  d.documentViews[0] = nullptr;
}

TEST_F(DocumentBinding, ApplyingAttributesToThreeSelectedElementsUndoesAndRedoes) {
  struct Case {
    std::int32_t command;
    // The check gets the document too, since colours are compared with the value in that
    // document's own table.
    std::function<bool(const ElementRecord&, TMainDocument&)> changed;
    std::function<bool(TToolHandler&)> current;
  };
  // Each command picks an attribute by its range and an entry by the rest: 4005 gives weight 5 and
  // 12003 line type 3. The fill commands count from one higher, so 20004 gives pattern 3 and 24002
  // gives 256, which is hatch 1.
  const Case cases[] = {
      {4005, [](const ElementRecord& e, TMainDocument&) { return e.pen.lineWeight == 5; },
       [](TToolHandler& h) { return h.currentPen.lineWeight == 5; }},
      {12003, [](const ElementRecord& e, TMainDocument&) { return e.pen.lineType == 3; },
       [](TToolHandler& h) { return h.currentPen.lineType == 3; }},
      {20004, [](const ElementRecord& e, TMainDocument&) { return e.fillPattern == 3; },
       [](TToolHandler& h) { return h.currentFill == 3; }},
      {24002, [](const ElementRecord& e, TMainDocument&) { return e.fillPattern == 256; },
       [](TToolHandler& h) { return h.currentFill == 256; }},
      {17,
       [](const ElementRecord& e, TMainDocument& d) {
         // Elements store the colour and not its number, so the table is asked for the value of
         // entry 17.
         return e.penColour == DocumentAttributeTables(d)->Colours().Colour(17);
       },
       [](TToolHandler& h) { return !(h.penColour == tb::RGBColor{}); }},
      {16010,
       [](const ElementRecord& e, TMainDocument& d) {
         return e.fillColour == DocumentAttributeTables(d)->Colours().Colour(10);
       },
       [](TToolHandler& h) { return !(h.fillColour == tb::RGBColor{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TMainDocument& d = NewDocument();
    // The selection spans both lists, two lines in 2D and one element in 3D, and one command must
    // change them together.
    std::vector<tb::Handle> selected = {AddLine(d, 1, false, true), AddLine(d, 1, false, true),
                                        AddLine(d, 1, true, true)};
    const tb::Handle unselected = AddLine(d, 1);
    // One element carries extra data, which must travel with undo and redo.
    tb::Handle extra = tb::NewHandleClear(64);
    // A single marked byte is enough to recognise the block after undo.
    tb::Deref(extra)[0] = 0x5A;
    ElementHeader(selected[0])->extraData = extra.id;
    // The headers without the extra-data reference: undo may hand back an
    // equal copy of the block under another handle.
    const auto header = [](tb::Handle h) {
      // The record is copied and the reference cleared in the copy, so the element itself is not
      // touched. The bytes are then compared as a whole, which catches any field that undo fails
      // to restore.
      ElementRecord e = *ElementHeader(h);
      e.extraData = 0;
      return std::vector<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&e),
                                       reinterpret_cast<std::uint8_t*>(&e) + sizeof e);
    };
    std::vector<std::vector<std::uint8_t>> before;
    // The headers are taken before the command runs, as it changes the elements in place.
    for (tb::Handle h : selected) before.push_back(header(h));
    RecordingDrawingView view;
    d.documentViews[0] = &view;

    AttributeChooser chooser;
    TAttributesCommand* command = chooser.Choose(d, c.command);
    ASSERT_NE(command, nullptr);
    // Only the three selected elements are recorded for undo; the unselected one is left out.
    EXPECT_EQ(command->RecordedCount(), 3u);
    for (tb::Handle h : selected) EXPECT_TRUE(c.changed(*ElementHeader(h), d));
    EXPECT_FALSE(c.changed(*ElementHeader(unselected), d));
    // The choice also becomes the current attribute of the tool handler, besides changing the
    // selection.
    EXPECT_TRUE(c.current(*d.toolHandler));
    EXPECT_FALSE(view.redrawn2D.empty());

    d.UndoLastCommand();
    // The same handles are used after undo, so it must restore the contents of the elements in
    // place and not swap in new ones.
    for (std::size_t i = 0; i < selected.size(); ++i)
      EXPECT_EQ(header(selected[i]), before[i]) << i;
    // The reference is read again from the header, because the handle made at the start may no
    // longer be the one in use.
    const tb::Handle restoredExtra(ElementHeader(selected[0])->extraData);
    ASSERT_TRUE(restoredExtra);
    EXPECT_EQ(tb::Deref(restoredExtra)[0], 0x5A);

    d.RedoLastCommand();
    // Redo must reach all three elements again, in both lists.
    for (tb::Handle h : selected) EXPECT_TRUE(c.changed(*ElementHeader(h), d));
    d.documentViews[0] = nullptr;
  }
}

// A material command gives the selection the chosen material through the
// assigner the tool framework installs, with the mapping's options asked.
TEST_F(DocumentBinding, AMaterialCommandAssignsTheMaterialToTheSelection) {
  struct Call {
    TToolHandler* handler;
    bool ask;
    std::int16_t material;
  };
  // The assigner is a function without captures, which can use static variables but not ordinary
  // locals.
  static std::vector<Call> calls;
  static TMainDocument* current = nullptr;
  calls.clear();
  // The assigner is global to the program, so the previous one is kept and put back at the end of
  // the test.
  const DocumentMaterialAssigner previous = SetDocumentMaterialAssigner([](TToolHandler& h,
                                                                           bool ask) {
    // The current material is read at the moment of the call. This records whether it had been set
    // before the assigner ran.
    calls.push_back({&h, ask, DocumentCommandTarget(*current)->GetCurrentAttributes().material});
  });
  struct Case {
    const char* name;
    bool selection;
    std::uint8_t mode;
    std::size_t calls;
  };
  // Only the selection decides whether the assigner is called. The material mode must neither
  // prevent the call nor be changed by it.
  const Case cases[] = {
      {"selection, mode off", true, 0, 1},
      {"selection, mode on", true, 1, 1},
      {"no selection", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    TMainDocument& d = NewDocument();
    // The assigner looks up its document here, so this has to be set before a command is chosen.
    current = &d;
    AddLine(d, 1, true, c.selection);
    // The attributes are read, changed in one field and written back, which leaves the others as
    // the document had them.
    CurrentAttributes a = DocumentCommandTarget(d)->GetCurrentAttributes();
    a.materialMode = c.mode;
    DocumentCommandTarget(d)->SetCurrentAttributes(a);
    // Material numbers lie one above the command's offset from 28000, so 28003 means material 4
    // and 28001 below means material 2.
    AttributeChooser().Choose(d, 28003);
    EXPECT_EQ(DocumentCommandTarget(d)->GetCurrentAttributes().material, 4);
    EXPECT_EQ(DocumentCommandTarget(d)->GetCurrentAttributes().materialMode, c.mode);
    ASSERT_EQ(calls.size(), c.calls);
    // Without a call there is no record to look at, and reading the first one would go past the
    // end.
    if (c.calls == 0) continue;
    EXPECT_EQ(calls[0].handler, d.toolHandler);
    EXPECT_TRUE(calls[0].ask) << "the options are asked";
    EXPECT_EQ(calls[0].material, 4) << "the material is current before it is assigned";
  }
  // Without an assigner the choice is only kept as the current material.
  SetDocumentMaterialAssigner(nullptr);
  calls.clear();
  TMainDocument& d = NewDocument();
  AddLine(d, 1, true, true);
  AttributeChooser().Choose(d, 28001);
  EXPECT_EQ(DocumentCommandTarget(d)->GetCurrentAttributes().material, 2);
  EXPECT_TRUE(calls.empty());
  SetDocumentMaterialAssigner(previous);
}

TEST_F(DocumentBinding, WithAnAttributeTargetTheToolHandlersAttributesStay) {
  TMainDocument& d = NewDocument();
  const tb::Handle line = AddLine(d, 1, false, true);
  // The pen is copied by value, so a later change in the tool handler would show in the
  // comparison.
  const PenRecord pen = d.toolHandler->currentPen;
  d.selectionObject = reinterpret_cast<void*>(&d);  // any last selected element
  ASSERT_NE(AttributeChooser().Choose(d, 4006), nullptr);
  // The selected line takes weight 6 as usual. Without a target, the same kind of command also
  // changes the current pen.
  EXPECT_EQ(ElementHeader(line)->pen.lineWeight, 6);
  EXPECT_EQ(d.toolHandler->currentPen.lineWeight, pen.lineWeight);
  // The pointer leads to the document and not to an element, so it is cleared before TearDown
  // frees the document.
  d.selectionObject = nullptr;
}

}  // namespace
}  // namespace attrtest

namespace attrtest {
namespace {

// The user entries travel with the drawing file and come back on opening.
TEST_F(DocumentBinding, UserEntriesAreSavedWithTheDrawingAndReadBack) {
  TMainDocument& a = NewDocument();
  TAttributeTables* ta = DocumentAttributeTables(a);
  ASSERT_NE(ta, nullptr);
  // Entries go in and out by address, without a type. A 32-bit integer has the size of the float
  // used elsewhere and can be compared exactly after the round trip.
  const std::int32_t weight = 12345;
  ta->LineWeights().AddEntry(&weight);
  ASSERT_EQ(ta->LineWeights().CountEntries(), 9);
  const std::filesystem::path path = dir_ / "with_weight.obx";
  // The path has to be set before saving or reading, as neither call takes one.
  a.GetFile()->Specify(path);
  a.SaveDrawingFile(kSaveCommand);

  TMainDocument& b = NewDocument();
  b.GetFile()->Specify(path);
  b.ReadFromFile(false);
  TAttributeTables* tb2 = DocumentAttributeTables(b);
  ASSERT_NE(tb2, nullptr);
  // The second document starts with its own eight built-in weights, so the ninth can only have
  // come from the file.
  ASSERT_EQ(tb2->LineWeights().CountEntries(), 9);
  std::int32_t read = 0;
  tb2->LineWeights().GetEntry(9, &read);
  EXPECT_EQ(read, weight);
}

// A drawing's materials table names its library files; opening the drawing
// looks for each in the materials folder beside the drawing first, then in
// the program's own materials folder.
TEST_F(DocumentBinding, AnOpenedDrawingFindsItsMaterialFilesBesideItFirst) {
  TMainDocument& a = NewDocument();
  TAttributeTables* ta = DocumentAttributeTables(a);
  ASSERT_NE(ta, nullptr);
  // The file object is handed to the table and not freed here. An answer of 0 means that the
  // library was added.
  ASSERT_EQ(ta->Materials().MaterialsAddLibraryFile(
                new TMaterialFile("brick.OBM", MaterialsDir() / "brick.OBM"), false),
            0);
  const std::int16_t entries = ta->Materials().CountEntries();
  ASSERT_GE(entries, 2);
  const std::filesystem::path site = dir_ / "site", elsewhere = dir_ / "elsewhere";
  // Only the site folder gets a materials folder beside the drawing. The other has none, so its
  // drawing has to fall back on the program's folder.
  for (const auto& folder : {site / "Materials", elsewhere, MaterialsDir()}) {
    std::filesystem::create_directories(folder);
  }
  // Each stream is a temporary, closed at the end of its statement, so the files are complete
  // before a drawing is opened.
  std::ofstream(site / "Materials" / "brick.OBM") << "beside";
  std::ofstream(MaterialsDir() / "brick.OBM") << "program";
  a.GetFile()->Specify(site / "plan.obx");
  a.SaveDrawingFile(kSaveCommand);
  // Both drawings have the same contents, so their location alone decides which library file is
  // found.
  std::filesystem::copy_file(site / "plan.obx", elsewhere / "plan.obx");

  struct Case {
    std::filesystem::path drawing, found;
  };
  for (const Case& c : {Case{site / "plan.obx", site / "Materials" / "brick.OBM"},
                        Case{elsewhere / "plan.obx", MaterialsDir() / "brick.OBM"}}) {
    SCOPED_TRACE(c.drawing.string());
    TMainDocument& b = NewDocument();
    b.GetFile()->Specify(c.drawing);
    b.ReadFromFile(false);
    TMaterialsHandler& materials = DocumentAttributeTables(b)->Materials();
    // No entry may be lost or added on opening, wherever the library was found.
    ASSERT_EQ(materials.CountEntries(), entries);
    // The name is found in capitals and without its suffix. The entry number must be above 1, as
    // the first entry was there before the library.
    const std::int16_t n = materials.MaterialsFindByName("BRICK");
    ASSERT_GT(n, 1);
    // The file is checked first, since the next line reads its path.
    ASSERT_NE(materials.File(n), nullptr);
    EXPECT_EQ(materials.File(n)->Path(), c.found);
  }
}

}  // namespace
}  // namespace attrtest

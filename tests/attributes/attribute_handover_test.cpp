// Handing attribute entries over between documents: incoming elements read
// with the scratch document's tables bring exactly the user entries they use
// into the receiving drawing, and are renumbered once.
#include "document/attribute_handover.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "attributes/document_binding.h"
#include "attributes_fixture.h"
#include "core/stream_stack.h"
#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "platform/framework/file.h"

namespace attrtest {
namespace {

// Runs each test with two real documents: elements come in numbered by the scratch document's
// tables, and the hand-over moves them to the receiving one's. The program-wide table maker and
// scratch document are replaced for the test and put back after it.
class AttributeHandOver : public AttributesTest {
 protected:
  void SetUp() override {
    AttributesTest::SetUp();
    // Setting null hands back the maker that was installed, which TearDown needs. The documents'
    // own maker must be in place before NewDocument, so that both get their tables.
    previous_ = SetAttributeTablesMaker(nullptr);
    InstallDocumentAttributeTables();
    scratch_ = &NewDocument();
    receiving_ = &NewDocument();
    previousScratch_ = SetScratchDrawingDocument(scratch_);
  }
  void TearDown() override {
    // The elements go first, because their tools belong to the documents freed below. The scratch
    // setting is put back before that too, so it does not point at a freed document.
    for (tb::Handle h : incoming_) ToolOfElement(h)->DisposeElement(&h);
    SetScratchDrawingDocument(previousScratch_);
    for (TMainDocument* d : documents_) d->Free();
    UninstallDocumentAttributeTables();
    SetAttributeTablesMaker(previous_);
    AttributesTest::TearDown();
  }

  TMainDocument& NewDocument() {
    auto* d = new TMainDocument();
    // Listed before it is initialised, so TearDown frees it even when a test stops early; the
    // reference is good until then.
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return *d;
  }
  TAttributeTables& Tables(TMainDocument& d) { return *DocumentAttributeTables(d); }

  // An incoming line of the scratch document (in no list), or an element of
  // another kind.
  tb::Handle Incoming(std::int16_t weight, tb::RGBColor pen = {}, std::int16_t kind = 5) {
    TTool& tool = *scratch_->toolHandler->ToolOfKind(kind);
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    // The style is set first and the fields the test cares about after it, so that the tool's
    // defaults do not overwrite them.
    tool.InitElementStyle(h);
    ElementRecord* e = ElementHeader(h);
    e->pointCount = 2;
    e->pen.lineWeight = weight;
    e->penColour = pen;
    // The same list is what the tests hand over and what TearDown disposes of.
    incoming_.push_back(h);
    return h;
  }
  static std::int16_t Weight(tb::Handle h) { return ElementHeader(h)->pen.lineWeight; }

  // User weights from 9 up to `last`, each a distinct value.
  static void FillWeights(TAttributeTables& t, std::int16_t last, float base) {
    // Starts after the entries already there, so `last` is the resulting count and not the number
    // added. Tests give the two documents bases 1 and 2 so that their weights do not match by
    // chance: weight 201 is 1.0201 in one, and the other starts above 2.
    for (std::int16_t n = t.LineWeights().CountEntries() + 1; n <= last; ++n) {
      const float w = base + 0.0001f * float(n);
      t.LineWeights().AddEntry(&w);
    }
  }

  // The scratch tables written as a serialised tables handle.
  tb::Handle SerialisedScratchTables() {
    const AttributeDocument doc{};
    std::int32_t length = 0;
    {
      // The first pass only counts, to learn the length that the writing pass below needs for its
      // stream. The position must be read before this scope closes.
      StreamScope count(0, 0, kStreamCount, false);
      Tables(*scratch_).WriteAttributeTables(&doc);
      length = StreamGetPosition(0);
    }
    StreamScope scope(1, length, kStreamWrite, false);
    Tables(*scratch_).WriteAttributeTables(&doc);
    return StreamAttachHandle(tb::kNoHandle);
  }

  std::vector<TMainDocument*> documents_;
  std::vector<tb::Handle> incoming_;
  TMainDocument* scratch_ = nullptr;
  TMainDocument* receiving_ = nullptr;
  TMainDocument* previousScratch_ = nullptr;
  AttributeTablesMaker previous_ = nullptr;
};

TEST_F(AttributeHandOver, UsedEntriesAreFoundOrAddedAndEachUseRenumberedOnce) {
  TAttributeTables& s = Tables(*scratch_);
  TAttributeTables& r = Tables(*receiving_);
  // Colours: scratch user colours 193..201; the receiver's 195 equals the
  // scratch's 201, nothing of the receiver equals its 200.
  for (std::uint16_t n = 193; n <= 201; ++n) {
    // Red is the number times 100, so 200 is 20000 and 201 is 20100, the value the receiver has at
    // 195.
    const tb::RGBColor c{std::uint16_t(n * 100), 7, 7};
    s.Colours().AddEntry(&c);
  }
  for (std::uint16_t n : {1, 2, 20100}) {
    const tb::RGBColor c{n, 7, 7};
    r.Colours().AddEntry(&c);
  }
  // Weights: the same shape with the receiver's next number equal to 201,
  // the number of the scratch entry that maps onto its 195.
  FillWeights(s, 201, 1.0f);
  FillWeights(r, 200, 2.0f);
  const float w201 = s.LineWeights().Weight(201);
  // Makes the trap: 201 must become 195 while 200 is added as the new 201. Renumbering one entry
  // after the other over the elements would move the first element on from 201 to 195.
  r.LineWeights().SetEntry(195, &w201);
  // An unused scratch entry stays out of the receiver.
  // Hatches and heads: the scratch's hatch 16 and head 9 are new to a
  // receiver that has a hatch 16 and a head 9 of its own.
  HatchEntry hatch;
  s.Hatches().GetEntry(2, &hatch);
  // Both documents get a hatch 16, with angles 33 and 12. Equal numbers with different content
  // must not count as the same entry.
  hatch.families[0].angle = 33.0f;
  s.Hatches().AddEntry(&hatch);
  hatch.families[0].angle = 12.0f;
  r.Hatches().AddEntry(&hatch);
  std::vector<std::uint8_t> head = s.LineHeads().EntryBuffer();
  s.LineHeads().GetEntry(2, head.data());
  // Changing the last byte is enough to make the heads differ, 77 here and 78 in the receiver.
  head.back() = 77;
  s.LineHeads().AddEntry(head.data());
  head.back() = 78;
  r.LineHeads().AddEntry(head.data());
  const float w200 = s.LineWeights().Weight(200);
  const tb::Handle a = Incoming(200, s.Colours().Colour(200));
  const tb::Handle b = Incoming(201, s.Colours().Colour(201));
  // A hatch fill is stored as the base plus the hatch number, so the hatch part is renumbered from
  // 16 to 17 while the base stays.
  ElementHeader(a)->fillPattern = kHatchFillBase + 16;
  ElementHeader(b)->pen.startHead = 9;
  // Both ends use the same head, so both fields must be renumbered although the entry is added
  // once.
  ElementHeader(b)->pen.endHead = 9;

  HandOverAttributeTables(*receiving_, SerialisedScratchTables(), incoming_);

  EXPECT_EQ(Weight(a), 201) << "200 added at the end";
  EXPECT_EQ(Weight(b), 195) << "201 found at 195, and not taken for the new 201";
  EXPECT_EQ(r.LineWeights().CountEntries(), 201);
  EXPECT_EQ(r.LineWeights().Weight(201), w200);
  EXPECT_EQ(ElementHeader(a)->fillPattern, kHatchFillBase + 17);
  EXPECT_EQ(ElementHeader(b)->pen.startHead, 10);
  EXPECT_EQ(ElementHeader(b)->pen.endHead, 10);
  // The receiver had 195 colours; 201 was found among them, so just the 20000 colour was added.
  EXPECT_EQ(r.Colours().CountEntries(), 196);
  EXPECT_EQ(r.Colours().Colour(196), (tb::RGBColor{20000, 7, 7}));
  for (std::int16_t k = kMaterialsTable; k <= kElementClassesTable; ++k)
    EXPECT_EQ(s.Table(k)->UserCount(), 0) << "scratch table " << k << " cleared";
}

// A mesh keeps its material where a line keeps its fill value: renumbering
// the fill the incoming line uses leaves the mesh's field alone, whatever
// number it holds.
TEST_F(AttributeHandOver, AMeshsMaterialIsNoFillToRenumber) {
  TAttributeTables& s = Tables(*scratch_);
  TAttributeTables& r = Tables(*receiving_);
  HatchEntry hatch;
  s.Hatches().GetEntry(2, &hatch);
  hatch.families[0].angle = 33.0f;
  s.Hatches().AddEntry(&hatch);
  hatch.families[0].angle = 12.0f;
  r.Hatches().AddEntry(&hatch);
  // Hatch 16 in both documents, but with different angles, so the receiver has to add the
  // scratch's as 17.
  const std::int16_t n = s.Hatches().CountEntries();
  const tb::Handle line = Incoming(1);
  ElementHeader(line)->fillPattern = std::int16_t(kHatchFillBase + n);
  const tb::Handle mesh = Incoming(1, {}, TToolHandler::kMeshKind);
  ElementHeader(mesh)->fillPattern = std::int16_t(kHatchFillBase + n);  // its material field

  HandOverAttributeTables(*receiving_, SerialisedScratchTables(), incoming_);

  EXPECT_EQ(ElementHeader(line)->fillPattern, kHatchFillBase + n + 1) << "added at the end";
  EXPECT_EQ(ElementHeader(mesh)->fillPattern, kHatchFillBase + n) << "the mesh's field stays";
}

TEST_F(AttributeHandOver, BuiltInEntriesChangeNothingAndIndicesEndPositive) {
  TAttributeTables& r = Tables(*receiving_);
  const tb::Handle plain = Incoming(3);
  // An index left negative by an earlier step is made positive.
  const tb::Handle negative = Incoming(-4);
  // The scratch document has no user entries here, so nothing is looked up or added and the change
  // of sign is the whole effect.
  ElementHeader(negative)->pen.lineType = -2;
  ElementHeader(negative)->fillPattern = -5;
  std::vector<std::int16_t> before;
  for (std::int16_t k = kMaterialsTable; k <= kElementClassesTable; ++k)
    before.push_back(r.Table(k)->CountEntries());

  HandOverAttributeTables(*receiving_, tb::kNoHandle, incoming_);

  EXPECT_EQ(Weight(plain), 3);
  const ElementRecord& e = *ElementHeader(negative);
  EXPECT_EQ(e.pen.lineWeight, 4);
  EXPECT_EQ(e.pen.lineType, 2);
  EXPECT_EQ(e.fillPattern, 5);
  // `before` was filled from kMaterialsTable on, so indexing it by k is right as long as that
  // constant is 0.
  for (std::int16_t k = kMaterialsTable; k <= kElementClassesTable; ++k)
    EXPECT_EQ(r.Table(k)->CountEntries(), before[std::size_t(k)]) << k;
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(AttributeHandOver, AFullReceivingTableGivesTheFirstEntryAndOneAlert) {
  TAttributeTables& s = Tables(*scratch_);
  TAttributeTables& r = Tables(*receiving_);
  FillWeights(s, 11, 1.0f);
  FillWeights(r, kMaxAttributeEntries, 2.0f);
  ASSERT_TRUE(r.LineWeights().IsFull());
  const tb::Handle a = Incoming(9);
  const tb::Handle b = Incoming(10);
  const tb::Handle c = Incoming(2);

  HandOverAttributeTables(*receiving_, SerialisedScratchTables(), incoming_);

  // Neither 9 nor 10 has a match and there is no room to add them, so both fall back to weight 1.
  // Built-in 2 needs no new entry and stays.
  EXPECT_EQ(Weight(a), 1);
  EXPECT_EQ(Weight(b), 1);
  EXPECT_EQ(Weight(c), 2);
  EXPECT_EQ(r.LineWeights().CountEntries(), kMaxAttributeEntries);
  // Two entries failed, but the user is told once.
  EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(AttributeHandOver, ATablesHandleCutShortIsRefusedAndLeavesNoHalfTables) {
  TAttributeTables& s = Tables(*scratch_);
  TAttributeTables& r = Tables(*receiving_);
  FillWeights(s, 12, 1.0f);
  HatchEntry hatch;
  s.Hatches().GetEntry(2, &hatch);
  hatch.families[0].angle = 33.0f;
  s.Hatches().AddEntry(&hatch);
  tb::Handle tables = SerialisedScratchTables();
  // With the scratch tables emptied, the handle is the one source of entries, and what is left
  // afterwards shows what the failed read did.
  s.ClearUserAttributeEntries();
  // Cut inside the hatches: colours to patterns read whole, the rest not.
  tb::SetHandleSize(tables, tb::GetHandleSize(tables) - 40);
  const tb::Handle a = Incoming(10);
  const std::int16_t weightsBefore = r.LineWeights().CountEntries();

  HandOverAttributeTables(*receiving_, tables, incoming_);
  tb::DisposeHandle(tables);

  EXPECT_EQ(Weight(a), 10) << "indices as they were";
  // The weights lie before the cut and were read whole, yet they must not reach the receiver:
  // either the tables come over complete or not at all.
  EXPECT_EQ(r.LineWeights().CountEntries(), weightsBefore);
  for (std::int16_t k = kMaterialsTable; k <= kElementClassesTable; ++k)
    EXPECT_EQ(s.Table(k)->UserCount(), 0) << "scratch table " << k;
}

TEST_F(AttributeHandOver, OnlyUsedEntriesComeOverAndFindOrAddAnswersByPosition) {
  TAttributeTables& s = Tables(*scratch_);
  TAttributeTables& r = Tables(*receiving_);
  FillWeights(s, 10, 1.0f);
  const float w10 = s.LineWeights().Weight(10);
  const std::int16_t receivingWeights = r.LineWeights().CountEntries();
  // Built-in 2 and user 10 are used, by the first and the second element;
  // user 9 by none.
  const tb::Handle builtIn = Incoming(2);
  const tb::Handle user = Incoming(10);

  // With no tables handle the scratch document's tables are used as they stand, which is why the
  // test fills them directly.
  HandOverAttributeTables(*receiving_, tb::kNoHandle, incoming_);

  EXPECT_EQ(Weight(builtIn), 2);
  EXPECT_EQ(r.LineWeights().CountEntries(), receivingWeights + 1) << "9 stays out";
  EXPECT_EQ(Weight(user), receivingWeights + 1);
  EXPECT_EQ(r.LineWeights().Weight(Weight(user)), w10);
  const float fresh = 7.5f;
  const std::int16_t next = std::int16_t(receivingWeights + 2);
  // The last argument allows adding. Without it an unknown value answers 0; with it the value gets
  // the next number, and the repeat finds that entry instead of adding a second.
  EXPECT_EQ(r.FindOrAddAttributeEntry(kLineWeightsTable, &fresh, false), 0);
  EXPECT_EQ(r.FindOrAddAttributeEntry(kLineWeightsTable, &fresh, true), next);
  EXPECT_EQ(r.FindOrAddAttributeEntry(kLineWeightsTable, &fresh, true), next);
  EXPECT_EQ(r.FindOrAddAttributeEntry(8, &fresh, true), 0) << "no table 8";
}

TEST_F(AttributeHandOver, AReloadedSymbolBringsItsEntriesAndADamagedBlockIsRefused) {
  // A library whose Door uses its own line weight 9.
  TMainDocument& lib = NewDocument();
  const float w9 = 0.0123f;
  Tables(lib).LineWeights().AddEntry(&w9);
  // Makes a group named Door holding one line. The library's door uses weight 9 and the drawing's
  // own uses 3, so the weight tells which of them is in place after a reload.
  auto door = [](TMainDocument& d, std::int16_t weight) {
    TTool& tool = *d.toolHandler->ToolOfKind(5);
    tb::Handle line = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    tool.InitElementStyle(line);
    ElementHeader(line)->pointCount = 2;
    ElementVertex(line, 2)->first = 1;
    ElementHeader(line)->pen.lineWeight = weight;
    tb::Handle g = d.toolHandler->NewGroupElement(1);
    SetGroupMember(g, 1, line);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, kGroupOf2D);
    ToolOfElement(g)->SetElementName(g, tb::Str255("Door"));
    return g;
  };
  lib.Space(1)->AddElement(door(lib, 9), false, false, false);
  const fs::path path = dir_ / "Doors.OBX";
  lib.GetFile()->Specify(path);
  lib.SaveDrawingFile(kSaveCommand);
  std::ifstream in(path, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tb::Handle hasn = LoadBlockByTypeAndId(path, kBlockHASN, 1);
  ASSERT_TRUE(hasn);
  const std::string block(reinterpret_cast<const char*>(tb::Deref(hasn)),
                          std::size_t(tb::GetHandleSize(hasn)));
  tb::DisposeHandle(hasn);
  // Looks for the block's bytes in the saved file to learn where it starts, so the test can damage
  // it without knowing the file's layout.
  const std::size_t at = good.find(block);
  ASSERT_NE(at, std::string::npos);

  struct Case {
    const char* name;
    bool damaged;
    std::int32_t result;
    std::int16_t memberWeight, weights;
  };
  // The fresh drawing has 8 weights: a good reload adds the library's as 9, and a refused one
  // leaves 8 weights and the old door with weight 3.
  const Case cases[] = {{"whole", false, kReloadDone, 9, 9},
                        {"attribute block cut short", true, kReloadSymbolNotInLibrary, 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    if (c.damaged) {
      // The colours' count (after their tag) far beyond the block.
      const std::int16_t count = 30000;
      // Steps over the 4-byte tag to the 2-byte count. The file keeps its size, so the damage is
      // found while the attributes are read.
      std::memcpy(bytes.data() + at + 4, &count, 2);
    }
    // The library is written anew for each case from the good bytes, and is closed before the
    // reload opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    TMainDocument& d = NewDocument();
    AddNamedEntry(d, door(d, 3), 2, path, 1, false);
    const tb::Handle definition(NamedEntry(d, 2, 0).definition);
    EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 0), c.result);
    const std::uint32_t kept = NamedEntry(d, 2, 0).definition;
    // The reload must put the new content behind the same handle, so whatever refers to the
    // definition stays valid; on refusal the handle is untouched as well.
    EXPECT_EQ(kept, definition.id);
    EXPECT_EQ(Weight(GroupMember(definition, 1)), c.memberWeight);
    EXPECT_EQ(Tables(d).LineWeights().CountEntries(), c.weights);
    // The library's entries pass through the scratch tables, which must be empty again after
    // success and refusal alike, or the next hand-over would start with leftovers.
    for (std::int16_t k = kMaterialsTable; k <= kElementClassesTable; ++k)
      EXPECT_EQ(Tables(*scratch_).Table(k)->UserCount(), 0) << k;
  }
}

}  // namespace
}  // namespace attrtest

// Deleting entries (the in-use check and the renumbering of element
// references) and selecting the elements that use an entry.
#include <gtest/gtest.h>

#include "attributes/attribute_tables.h"
#include "attributes_fixture.h"

namespace attrtest {
namespace {

class DeleteAndSelect : public AttributesTest {};

std::int16_t Weight(tb::Handle e) { return ReadElementAttributes(e).pen.lineWeight; }
std::int16_t Fill(tb::Handle e) { return ReadElementAttributes(e).fillValue; }

TEST_F(DeleteAndSelect, AnEntryInUseAnywhereIsRefusedWithTheMessage) {
  struct Case {
    const char* where;
    std::function<void(FakeSpace&, tb::Handle)> place;
  };
  // Each case puts the element that uses weight 9 in a different place. Every one of them must
  // block the deletion.
  const Case cases[] = {
      {"2D list", [](FakeSpace& s, tb::Handle e) { s.Add2D(e); }},
      {"3D list", [](FakeSpace& s, tb::Handle e) { s.Add3D(e); }},
      {"hidden on a locked layer",
       [](FakeSpace& s, tb::Handle e) {
         // Being hidden or locked does not free the entry: the element would still point at it
         // once it is shown again. Selecting, in contrast, skips such elements.
         s.Add2D(e);
         s.hiddenOrLocked.insert(e.id);
       }},
      {"symbol definition", [](FakeSpace& s, tb::Handle e) { s.AddNamed(e); }},
  };
  for (const Case& c : cases) {
    alerts_.clear();
    TAttributeTables t(nullptr);
    const float w = 0.003f;
    // The tables start with eight built-in weights, so the added one gets number 9.
    t.LineWeights().AddEntry(&w);
    FakeSpace space;
    // An element with another weight is present too, to show that only users of entry 9 matter.
    space.Add2D(MakeElement(2));
    c.place(space, MakeElement(9));
    EXPECT_FALSE(t.LineWeights().DeleteEntry(9, space)) << c.where;
    EXPECT_EQ(t.LineWeights().CountEntries(), 9) << c.where;
    ASSERT_EQ(alerts_.size(), 1u) << c.where;
    EXPECT_EQ(alerts_[0], "Line weight 9 is still in use and cannot be deleted.") << c.where;
  }
  // An unused built-in entry stays, without a message.
  alerts_.clear();
  TAttributeTables t(nullptr);
  FakeSpace space;
  // Built-in entries are kept even in an empty space. The refusal is silent because the message
  // speaks of use only.
  EXPECT_FALSE(t.LineWeights().DeleteEntry(3, space));
  EXPECT_EQ(t.LineWeights().CountEntries(), 8);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(DeleteAndSelect, DeletingLowersTheReferencesAboveTheEntryEverywhere) {
  struct Case {
    const char* name;
    std::int16_t deleted;
    std::int16_t lastBefore;  // entry count before
    std::vector<std::int16_t> before, after;
  };
  // A reference above the deleted entry drops by one and the others stay. Deleting 10 turns 12,
  // 11, 3, 9 into 11, 10, 3, 9; deleting the last entry changes none.
  const Case cases[] = {
      {"a middle entry", 10, 12, {12, 11, 3, 9}, {11, 10, 3, 9}},
      {"the first user entry", 9, 12, {12, 10, 8, 1}, {11, 9, 8, 1}},
      {"the last entry", 12, 12, {11, 10, 9, 2}, {11, 10, 9, 2}},
  };
  for (const Case& c : cases) {
    TAttributeTables t(nullptr);
    for (int i = 9; i <= c.lastBefore; ++i) {
      // Each weight is derived from its entry number, so no two are equal and a wrongly moved
      // entry shows up.
      const float w = 0.001f * static_cast<float>(i);
      t.LineWeights().AddEntry(&w);
    }
    FakeSpace space;
    // References spread over both lists and a symbol definition; the last
    // is on a hidden element.
    space.Add2D(MakeElement(c.before[0]));
    space.Add3D(MakeElement(c.before[1]));
    space.AddNamed(MakeElement(c.before[2]));
    space.hiddenOrLocked.insert(space.Add2D(MakeElement(c.before[3])).id);
    // The weight of the following entry is read before the deletion, since afterwards it must be
    // found under the deleted number. It is compared only if there is an entry after the deleted
    // one.
    const float next = t.LineWeights().Weight(static_cast<std::int16_t>(c.deleted + 1));
    EXPECT_TRUE(t.LineWeights().DeleteEntry(c.deleted, space)) << c.name;
    EXPECT_EQ(t.LineWeights().CountEntries(), c.lastBefore - 1) << c.name;
    if (c.deleted < c.lastBefore) {
      EXPECT_EQ(t.LineWeights().Weight(c.deleted), next) << c.name;
    }
    // The order matches the case's list: 2D, 3D, symbol definition, then the hidden element, which
    // was added to the 2D list second.
    const std::vector<std::int16_t> after = {Weight(space.list2D[0]), Weight(space.list3D[0]),
                                             Weight(space.named[0]), Weight(space.list2D[1])};
    EXPECT_EQ(after, c.after) << c.name;
  }
}

TEST_F(DeleteAndSelect, PatternsAndHatchesKeepTheirRangesOfTheFillField) {
  TAttributeTables t(nullptr);
  for (int i = 0; i < 6; ++i) {
    const tb::PixPatHandle copy = t.FillPatterns().Pattern(static_cast<std::int16_t>(2 + i));
    std::uint32_t id = copy.id;
    t.FillPatterns().PrepareTransferredEntry(&id);  // an own copy for the user entry
    t.FillPatterns().AddEntry(&id);
    HatchEntry h;
    t.Hatches().GetEntry(static_cast<std::int16_t>(1 + i), &h);
    // A changed angle makes each added hatch differ from the built-in one it was copied from.
    h.families[0].angle = 10.0f * static_cast<float>(i + 1);
    t.Hatches().AddEntry(&h);
  }
  ASSERT_EQ(t.FillPatterns().CountEntries(), 41);
  ASSERT_EQ(t.Hatches().CountEntries(), 21);
  FakeSpace space;
  // One field holds both kinds. A pattern is stored as its own number and hatch n as 255 + n, so
  // 258 is hatch 3 and 272 is hatch 17. Neither 0 nor 513 belongs to an entry here.
  for (std::int16_t fill : {40, 258, 272, 260, 36 + 0, 0, 513})
    space.Add2D(MakeElement(1, 1, fill));
  // Fill 36 uses pattern 36, 272 uses hatch 17.
  EXPECT_FALSE(t.FillPatterns().DeleteEntry(36, space));
  EXPECT_FALSE(t.Hatches().DeleteEntry(17, space));
  // Index 4 is the element with fill 36. Its handle is disposed of before the list forgets it.
  tb::DisposeHandle(space.list2D[4]);
  space.list2D.erase(space.list2D.begin() + 4);
  alerts_.clear();

  // Pattern 37 is unused. Fill 40 becomes 39, while the hatch values stay although they are larger
  // numbers than 37.
  EXPECT_TRUE(t.FillPatterns().DeleteEntry(37, space));
  std::vector<std::int16_t> fills;
  for (tb::Handle e : space.list2D) fills.push_back(Fill(e));
  EXPECT_EQ(fills, (std::vector<std::int16_t>{39, 258, 272, 260, 0, 513}));

  // Hatch 16 would be stored as 271, which nothing uses. Only 272 lies above it within the hatch
  // range and becomes 271; 39 is a pattern and 513 lies beyond the range.
  EXPECT_TRUE(t.Hatches().DeleteEntry(16, space));
  fills.clear();
  for (tb::Handle e : space.list2D) fills.push_back(Fill(e));
  EXPECT_EQ(fills, (std::vector<std::int16_t>{39, 258, 271, 260, 0, 513}));
  EXPECT_EQ(t.FillPatterns().CountEntries(), 40);
  EXPECT_EQ(t.Hatches().CountEntries(), 20);
  EXPECT_TRUE(alerts_.empty());
}

// Whether the element uses entry n, asked as the in-use test of a deletion
// asks: with the entry's value.
bool Uses(TAttributesHandler& table, TAttributeSpace& space, tb::Handle element, std::int16_t n) {
  // The buffer comes from the table because entry sizes differ. Both number and value are passed
  // on: heads are compared by number, colours by value.
  std::vector<std::uint8_t> entry = table.EntryBuffer();
  table.GetEntry(n, entry.data());
  return table.ElementUsesEntry(space, element, n, entry.data());
}

TEST_F(DeleteAndSelect, HeadsColoursAndClassesAnswerForTheirOwnFields) {
  TAttributeTables t(nullptr);
  FakeSpace space;
  // The last two arguments are the heads, 3 at the start and 5 at the end. Use at either end
  // counts.
  tb::Handle line = space.Add2D(MakeElement(1, 1, 0, 3, 5));
  EXPECT_TRUE(Uses(t.LineHeads(), space, line, 3));
  EXPECT_TRUE(Uses(t.LineHeads(), space, line, 5));
  EXPECT_FALSE(Uses(t.LineHeads(), space, line, 4));
  // Only the end that holds the old number is changed.
  t.LineHeads().ReplaceInElement(space, line, 3, 9);
  EXPECT_EQ(ReadElementAttributes(line).pen.startHead, 9);
  EXPECT_EQ(ReadElementAttributes(line).pen.endHead, 5);

  // Colours: elements hold values; the selector picks pen or fill colour.
  const tb::RGBColor teal{0, 30000, 30000}, sand{60000, 50000, 30000};
  // The two user colours follow the 192 built-in ones as entries 193 and 194.
  t.Colours().AddEntry(&teal);
  t.Colours().AddEntry(&sand);
  ElementAttributes a = ReadElementAttributes(line);
  a.fillColour = teal;
  WriteElementAttributes(line, a);
  struct ColourCase {
    std::int32_t selector;
    std::int16_t n;
    bool uses;
  };
  // Selector 0 looks at both colours, 2 at the pen alone and 6 at the fill alone. Teal is the fill
  // colour, so entry 193 is found with 0 and 6 but not with 2.
  for (const ColourCase c :
       {ColourCase{0, 193, true}, ColourCase{2, 193, false}, ColourCase{6, 193, true},
        ColourCase{0, 194, false}, ColourCase{2, 2, true}}) {
    t.Colours().SetColourSelector(c.selector);
    EXPECT_EQ(Uses(t.Colours(), space, line, c.n), c.uses) << c.selector << " " << c.n;
  }
  // For a deletion both colours must count, so the selector is set back to 0 first. With 2 the
  // teal fill would be overlooked.
  t.Colours().SetColourSelector(0);
  EXPECT_FALSE(t.Colours().DeleteEntry(193, space));
  EXPECT_TRUE(t.Colours().DeleteEntry(194, space));
  EXPECT_EQ(tb::GetHandleSize(t.Colours().UserBlock()), 38);
  // Elements hold the colour itself, so removing an entry gives them nothing to renumber.
  EXPECT_EQ(ReadElementAttributes(line).fillColour, teal);

  // Classes: an element names its class.
  ElementClassRecord doors = InitClassRecord();
  doors.name.Assign("Doors");
  t.ElementClasses().AddEntry(&doors);
  ElementClassBlock data;
  // The class is found although the case of its first letter differs from the entry's name.
  data.className.Assign("doors");
  space.classes[line.id] = data;
  alerts_.clear();
  EXPECT_FALSE(t.ElementClasses().DeleteEntry(2, space));
  EXPECT_EQ(alerts_.size(), 1u);
  space.classes.clear();
  EXPECT_TRUE(t.ElementClasses().DeleteEntry(2, space));
  EXPECT_EQ(t.ElementClasses().CountEntries(), 1);
}

TEST_F(DeleteAndSelect, SelectingTakesOnlyVisibleEditableElementsAndKeepsTheSelection) {
  TAttributeTables t(nullptr);
  FakeSpace space;
  tb::Handle a = space.Add2D(MakeElement(4));
  tb::Handle hidden = space.Add2D(MakeElement(4));
  space.hiddenOrLocked.insert(hidden.id);
  tb::Handle already = space.Add3D(MakeElement(4));
  // One selected element uses the weight and one does not. Both must stay selected, and neither is
  // reported as updated.
  space.selected.insert(already.id);
  tb::Handle other = space.Add3D(MakeElement(5));
  space.selected.insert(other.id);
  tb::Handle b = space.Add3D(MakeElement(4));

  t.LineWeights().SelectElementsUsing(4, space);
  EXPECT_EQ(space.selected, (std::set<std::uint32_t>{a.id, already.id, other.id, b.id}));
  // Only the newly selected ones are redrawn, in the walk's order.
  EXPECT_EQ(space.updated, (std::vector<std::uint32_t>{a.id, b.id}));
  // The whole walk shares one update area, begun once and invalidated once, instead of one for
  // each element.
  EXPECT_EQ(space.areasBegun, 1);
  EXPECT_EQ(space.areasInvalidated, 1);

  // Selecting by fill colour only.
  const tb::RGBColor red{65535, 0, 0};
  ElementAttributes attrs = ReadElementAttributes(other);
  attrs.fillColour = red;
  WriteElementAttributes(other, attrs);
  space.selected.clear();
  space.updated.clear();
  // Selector 6 restricts the search to fill colours, so an element that merely draws its lines in
  // colour 17 would not be taken.
  t.Colours().SetColourSelector(6);
  t.Colours().SelectElementsUsing(17, space);
  EXPECT_EQ(space.selected, (std::set<std::uint32_t>{other.id}));
}

}  // namespace
}  // namespace attrtest

// Built-in entries, numbering, defaults, names and lookups of the tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "attributes/attribute_tables.h"
#include "attributes_fixture.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/patterns.h"

namespace attrtest {
namespace {

// Checks the attribute tables as they stand right after construction, and how they behave once
// entries are added. Each test builds its own TAttributeTables, so entries added in one do not
// reach another; within a test the order counts, since later checks rely on entries added earlier.
// Entries are numbered from 1, built-in ones first and added ones after them, and a search that
// finds nothing answers 0. The base fixture supplies the resource file, a fresh data folder and
// the recorded alerts that the checks depend on.
class BuiltinEntries : public AttributesTest {};

TEST_F(BuiltinEntries, EveryTableHasItsBuiltInEntriesAndStreamFields) {
  TAttributeTables t(nullptr);
  struct Case {
    const char* name;
    TAttributesHandler* table;
    std::int16_t count;
    std::int32_t entrySize;
    std::uint32_t tag;
    std::int32_t code;
  };
  // The materials count of 1 depends on the fixture, which points XDG_DATA_HOME at a new temporary
  // folder that holds no library files.
  const Case cases[] = {
      {"colours", &t.Colours(), 192, 38, tb::FourCC("V0.2"), 0},
      {"weights", &t.LineWeights(), 8, 4, tb::FourCC("V0.1"), 3},
      {"heads", &t.LineHeads(), 8, 18, tb::FourCC("V0.1"), 5},
      {"line types", &t.LineTypes(), 8, 38, tb::FourCC("V0.1"), 4},
      {"patterns", &t.FillPatterns(), 35, 4, tb::FourCC("V0.1"), 7},
      {"hatches", &t.Hatches(), 15, 88, tb::FourCC("V0.1"), 7},
      {"classes", &t.ElementClasses(), 1, 288, tb::FourCC("V0.1"), 13},
      {"materials (no library files)", &t.Materials(), 1, 8, tb::FourCC("V0.2"), 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table->CountEntries(), c.count) << c.name;
    EXPECT_EQ(c.table->BuiltInCount(), c.count) << c.name;
    EXPECT_EQ(c.table->UserCount(), 0) << c.name;
    EXPECT_EQ(c.table->EntrySize(), c.entrySize) << c.name;
    EXPECT_EQ(c.table->VersionTag(), c.tag) << c.name;
    EXPECT_EQ(c.table->ElementCode(), c.code) << c.name;
    // The count is also the number of the last built-in entry, so this checks the border: colour
    // 192 is still built in.
    EXPECT_FALSE(c.table->IsUserEntry(c.count)) << c.name;
  }
  EXPECT_EQ(t.LineHeads().Flag(), 1);
  EXPECT_EQ(t.FillPatterns().Flag(), 1);
  EXPECT_EQ(t.LineWeights().Flag(), 0);
}

// The built-in lengths are decimal millimetres: each stored float is the one
// nearest the decimal value in metres, byte for byte (little-endian).
TEST_F(BuiltinEntries, BuiltInLengthsAreTheFloatsNearestTheirDecimals) {
  TAttributeTables t(nullptr);
  using Bytes = std::array<std::uint8_t, 4>;
  // Copying the bytes avoids binding a float reference to a field of a packed record, and
  // comparing them tells neighbouring floats apart. The 5 mm of line type 3 is 0A D7 A3 3B and the
  // 2.5 mm of line type 8 is 0A D7 23 3B: halving lowers the exponent by one and leaves the
  // fraction bits alone.
  auto bytesOf = [](const void* field) {
    Bytes b;
    std::memcpy(b.data(), field, 4);
    return b;
  };
  struct Case {
    const char* label;
    std::function<Bytes()> stored;
    Bytes expected;
  };
  // Entry numbers start at 1 but array indexes at 0, so family 2 of hatch 2 is h2.families[1]. The
  // cases capture these locals by reference and read them when the loop calls stored, so they must
  // live until then.
  HatchEntry h2, h9, h15;
  t.Hatches().GetEntry(2, &h2);
  t.Hatches().GetEntry(9, &h9);
  t.Hatches().GetEntry(15, &h15);
  LineTypeEntry lt3, lt8;
  t.LineTypes().GetEntry(3, &lt3);
  t.LineTypes().GetEntry(8, &lt8);
  LineHeadEntry head1;
  t.LineHeads().GetEntry(1, &head1);
  const float weight3 = t.LineWeights().Weight(3);
  const Case cases[] = {
      {"hatch 2 family 2 offset 4.3 mm",
       [&] { return bytesOf(&h2.families[1].offset); },
       {0x04, 0xE7, 0x8C, 0x3B}},
      {"hatch 2 family 1 spacing 10.6 mm",
       [&] { return bytesOf(&h2.families[0].spacing); },
       {0x9F, 0xAB, 0x2D, 0x3C}},
      {"hatch 9 family 3 gap 7.4 mm",
       [&] { return bytesOf(&h9.families[2].groupGap); },
       {0xB3, 0x7B, 0xF2, 0x3B}},
      {"hatch 15 family 3 offset 3.2 mm",
       [&] { return bytesOf(&h15.families[2].offset); },
       {0x17, 0xB7, 0x51, 0x3B}},
      {"line type 3 dash 5 mm", [&] { return bytesOf(&lt3.lengths[0]); }, {0x0A, 0xD7, 0xA3, 0x3B}},
      {"line type 8 dash 2.5 mm",
       [&] { return bytesOf(&lt8.lengths[1]); },
       {0x0A, 0xD7, 0x23, 0x3B}},
      {"head 1 length 1.5 mm", [&] { return bytesOf(&head1.length); }, {0xA6, 0x9B, 0xC4, 0x3A}},
      {"weight 3, 0.35 mm", [&] { return bytesOf(&weight3); }, {0x34, 0x80, 0xB7, 0x39}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.stored(), c.expected) << c.label;
}

TEST_F(BuiltinEntries, ChosenEntriesAndOutOfRangeDefaults) {
  TAttributeTables t(nullptr);
  // Colours: built-in n is palette entry n - 1; anything else is black.
  struct ColourCase {
    std::int16_t n;
    tb::RGBColor expected;
  };
  const ColourCase colours[] = {
      {1, {65535, 65535, 65535}},
      {2, {0, 0, 0}},
      {17, {65535, 0, 0}},
      {0, {0, 0, 0}},
      {-1, {0, 0, 0}},
      {193, {0, 0, 0}},
  };
  for (const ColourCase& c : colours) EXPECT_EQ(t.Colours().Colour(c.n), c.expected) << c.n;
  tb::RGBColor def;
  t.Colours().GetDefaultEntry(&def);
  // The default entry is white, unlike the black answered for a number outside the table.
  EXPECT_EQ(def, (tb::RGBColor{65535, 65535, 65535}));

  // Line weights in metres; 0 outside.
  const std::pair<std::int16_t, float> weights[] = {{1, 0.00025f}, {4, 0.00045f}, {8, 0.0014f},
                                                    {0, 0.0f},     {9, 0.0f},     {-3, 0.0f}};
  for (auto [n, w] : weights) EXPECT_EQ(t.LineWeights().Weight(n), w) << n;

  // Heads: kind n, 1 mm wide, 1.5 mm long for 1, 2 and 7; zeros outside.
  for (std::int16_t n = 0; n <= 9; ++n) {
    LineHeadEntry head;
    // A kind that no head has, so a GetEntry that left the record untouched outside 1 to 8 would
    // show as 99 instead of 0.
    head.kind = 99;
    t.LineHeads().GetEntry(n, &head);
    const bool inRange = n >= 1 && n <= 8;
    EXPECT_EQ(head.kind, inRange ? n : 0) << n;
    EXPECT_EQ(V(head.width), inRange ? 0.001f : 0.0f) << n;
    EXPECT_EQ(V(head.length), !inRange                       ? 0.0f
                              : (n == 1 || n == 2 || n == 7) ? 0.0015f
                                                             : 0.001f)
        << n;
  }

  // Line types: 4 lengths 5, 2, 0, 2 mm at 3; 2.5, 2.5 at 8; solid outside.
  LineTypeEntry lt;
  t.LineTypes().GetEntry(3, &lt);
  EXPECT_EQ(lt.count, 4);
  EXPECT_EQ(V(lt.lengths[0]), 0.005f);
  EXPECT_EQ(V(lt.lengths[1]), 0.002f);
  EXPECT_EQ(V(lt.lengths[2]), 0.0f);
  EXPECT_EQ(V(lt.lengths[3]), 0.002f);
  EXPECT_EQ(V(lt.lengths[4]), 0.0f);
  t.LineTypes().GetEntry(8, &lt);
  EXPECT_EQ(lt.count, 2);
  EXPECT_EQ(V(lt.lengths[0]), 0.0025f);
  // The numbers just outside the eight entries. lt still holds line type 8 with its count of 2, so
  // a count of 0 means that GetEntry overwrote it.
  for (std::int16_t n : {0, 9}) {
    t.LineTypes().GetEntry(n, &lt);
    EXPECT_EQ(lt.count, 0) << n;
  }

  // Hatches: hatch 5 and hatch 8 (only its third family); hatch 1 outside.
  HatchEntry h;
  t.Hatches().GetEntry(5, &h);
  EXPECT_EQ(h.families[0].linesPerGroup, 255);
  EXPECT_EQ(h.families[0].lineType, 8);
  EXPECT_EQ(h.families[0].lineWeight, 1);
  EXPECT_EQ(V(h.families[0].angle), -45.0f);
  EXPECT_EQ(V(h.families[0].spacing), 0.0053f);
  EXPECT_EQ(V(h.families[1].offset), 0.0011f);
  EXPECT_EQ(h.families[2].linesPerGroup, 0);
  t.Hatches().GetEntry(8, &h);
  EXPECT_EQ(h.families[0].linesPerGroup, 0);
  EXPECT_EQ(h.families[1].linesPerGroup, 0);
  EXPECT_EQ(h.families[2].linesPerGroup, 255);
  EXPECT_EQ(V(h.families[2].spacing), 0.0035f);
  HatchEntry first;
  t.Hatches().GetEntry(1, &first);
  // The records are compared whole, so the answer outside 1 to 15 must match hatch 1 in each
  // family, used or not. Before the first call h still holds hatch 8.
  for (std::int16_t n : {0, 16}) {
    t.Hatches().GetEntry(n, &h);
    EXPECT_EQ(std::memcmp(&h, &first, sizeof h), 0) << n;
  }

  // Patterns: every built-in pattern came from its resource; pattern 1 is
  // solid; none outside.
  for (std::int16_t n = 1; n <= 35; ++n) EXPECT_TRUE(t.FillPatterns().Pattern(n)) << n;
  EXPECT_FALSE(t.FillPatterns().Pattern(0));
  EXPECT_FALSE(t.FillPatterns().Pattern(36));
  const tb::RGBColor fg{0, 0, 0}, bk{65535, 65535, 65535};
  EXPECT_EQ(tb::PixPatColor(t.FillPatterns().Pattern(1), 3, 5, fg, bk), fg);
  // Pattern 31 has depth 1 and its neighbour 32 has depth 24, so callers cannot assume one depth
  // for the whole table.
  std::int16_t height = 0, width = 0, depth = 0;
  t.FillPatterns().PixPatSize(31, &height, &width, &depth);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(depth, 1);
  t.FillPatterns().PixPatSize(32, &height, &width, &depth);
  EXPECT_EQ(depth, 24);

  // The default class from 'STR#' 151.
  ElementClassRecord cls;
  t.ElementClasses().GetEntry(1, &cls);
  EXPECT_EQ(cls.name.Str(), "General");
  EXPECT_EQ(cls.fieldNames[0].Str(), "Name");
  EXPECT_EQ(cls.fieldNames[7].Str(), "Remark");
}

TEST_F(BuiltinEntries, NamesOfEachTable) {
  TAttributeTables t(nullptr);
  struct Case {
    TAttributesHandler* table;
    std::int16_t n;
    const char* expected;
  };
  const Case cases[] = {
      {&t.LineWeights(), 3, "Line weight 3"},  {&t.LineWeights(), 0, "No Line weight"},
      {&t.LineWeights(), 9, "No Line weight"}, {&t.LineHeads(), 8, "Line head 8"},
      {&t.LineTypes(), 1, "Line type 1"},      {&t.FillPatterns(), 36, "No Pattern"},
      {&t.Hatches(), 1, "Diagonal"},           {&t.Hatches(), 15, "Vertical bands"},
      {&t.Hatches(), 0, "No Hatch"},           {&t.Colours(), 1, "R: 100 G: 100 B: 100"},
      {&t.Colours(), 17, "R: 100 G: 0 B: 0"},  {&t.ElementClasses(), 1, "General"},
      {&t.Materials(), 1, "No material"},
  };
  for (const Case& c : cases) {
    // Starts from a known text because the tables differ outside their range: line weights write
    // "No Line weight" for 0 and 9, while colours write nothing.
    tb::Str255 name("unchanged");
    c.table->GetEntryName(c.n, name);
    EXPECT_EQ(name.Str(), c.expected) << c.table->GetClassName() << " " << c.n;
  }
  // Colours and classes leave the name alone outside their range.
  for (TAttributesHandler* table : {static_cast<TAttributesHandler*>(&t.Colours()),
                                    static_cast<TAttributesHandler*>(&t.ElementClasses())}) {
    tb::Str255 name("unchanged");
    table->GetEntryName(0, name);
    EXPECT_EQ(name.Str(), "unchanged");
  }
  // Components read as whole percentages of 65535: 32768 is about 50.0008 percent and appears as
  // 50.
  EXPECT_EQ(GeneratedColourName({65535, 32768, 0}).Str(), "R: 100 G: 50 B: 0");
}

TEST_F(BuiltinEntries, FindEntryPrefersTheBuiltInEntryAndNamesIgnoreCase) {
  TAttributeTables t(nullptr);
  const float weight = 0.00045f;
  t.LineWeights().AddEntry(&weight);
  // AddEntry does not turn duplicates away: the equal weight becomes entry 9, and the search below
  // still answers the built-in 4.
  EXPECT_EQ(t.LineWeights().CountEntries(), 9);
  EXPECT_EQ(t.LineWeights().FindEntry(&weight), 4);

  const tb::RGBColor red{65535, 0, 0};
  t.Colours().AddEntry(&red);
  EXPECT_EQ(t.Colours().FindEntry(&red), 17);
  // The user colour carries the same generated name: the lower index wins.
  EXPECT_EQ(t.Colours().FindEntryByName(tb::Str255("r: 100 g: 0 b: 0")), 17);

  // Lengths beyond the count do not count.
  LineTypeEntry dashes;
  t.LineTypes().GetEntry(2, &dashes);
  dashes.lengths[5] = 0.7f;
  t.LineTypes().AddEntry(&dashes);
  EXPECT_EQ(t.LineTypes().FindEntry(&dashes), 2);

  // Heads differing only in their work fields are equal.
  LineHeadEntry head;
  t.LineHeads().GetEntry(6, &head);
  head.pixelLength = 12.5f;
  head.pixelWidth = 3;
  t.LineHeads().AddEntry(&head);
  EXPECT_EQ(t.LineHeads().FindEntry(&head), 6);

  HatchEntry hatch;
  t.Hatches().GetEntry(3, &hatch);
  t.Hatches().AddEntry(&hatch);
  EXPECT_EQ(t.Hatches().FindEntry(&hatch), 3);

  struct NameCase {
    TAttributesHandler* table;
    const char* name;
    std::int16_t expected;
  };
  // These answers depend on the entries added above. "Line weight 9" exists because of the added
  // weight, while the added dashes bring the line types to 9, so "line type 10" answers 0.
  const NameCase names[] = {
      {&t.LineWeights(), "LINE WEIGHT 9", 9}, {&t.LineWeights(), "line weight 2", 2},
      {&t.Hatches(), "diagonal CROSS", 2},    {&t.ElementClasses(), "general", 1},
      {&t.LineTypes(), "line type 10", 0},    {&t.Materials(), "NO MATERIAL", 1},
  };
  for (const NameCase& c : names)
    EXPECT_EQ(c.table->FindEntryByName(tb::Str255(c.name)), c.expected) << c.name;
}

TEST_F(BuiltinEntries, AFullTableAddsNothingAndFindOrAddAnswersNoEntry) {
  TAttributeTables t(nullptr);
  TLineWeightsHandler& weights = t.LineWeights();
  for (std::int32_t i = weights.CountEntries(); i < kMaxAttributeEntries; ++i) {
    // The added weights must differ from one another and from the values searched for below. They
    // start above 0.02, well over the largest built-in weight of 0.0014, and even 32000 steps of a
    // millionth reach just 0.052, short of 0.5.
    const float w = 0.02f + static_cast<float>(i) * 1e-6f;
    weights.AddEntry(&w);
  }
  ASSERT_EQ(weights.CountEntries(), kMaxAttributeEntries);
  const float fresh = 0.5f;
  weights.AddEntry(&fresh);
  EXPECT_EQ(weights.CountEntries(), kMaxAttributeEntries);
  EXPECT_EQ(weights.FindEntry(&fresh), 0);

  EXPECT_EQ(t.FindOrAddAttributeEntry(kLineWeightsTable, &fresh, true), 0);
  EXPECT_EQ(weights.NewEntry(), 0);
  // Three calls met the full table, AddEntry, FindOrAddAttributeEntry and NewEntry, and together
  // they raise two alerts. The fixture's presenter records and answers them, so no dialog waits.
  EXPECT_EQ(alerts_.size(), 2u);
  EXPECT_NE(alerts_.front().find("32000"), std::string::npos);
  // An equal entry is still found.
  const float builtIn = 0.0003f;
  // 0.3 mm is built-in line weight 2, so the search succeeds and the full table does not matter.
  EXPECT_EQ(t.FindOrAddAttributeEntry(kLineWeightsTable, &builtIn, true), 2);
  // Below the maximum, find-or-add adds and answers the new index.
  LineTypeEntry pattern;
  pattern.count = 2;
  pattern.lengths[0] = pattern.lengths[1] = 0.003f;
  // The last argument permits adding. With false the answer is 0 and the table stays as it was;
  // with true the pattern becomes entry 9 after the eight built-in ones, and the repeated call
  // finds 9 instead of adding a tenth.
  EXPECT_EQ(t.FindOrAddAttributeEntry(kLineTypesTable, &pattern, false), 0);
  EXPECT_EQ(t.FindOrAddAttributeEntry(kLineTypesTable, &pattern, true), 9);
  EXPECT_EQ(t.FindOrAddAttributeEntry(kLineTypesTable, &pattern, true), 9);
}

TEST_F(BuiltinEntries, FillMenuPutsEveryNameAsPlainText) {
  TAttributeTables t(nullptr);
  ElementClassRecord cls = InitClassRecord();
  cls.name.Assign("Walls;(x/W<B!");  // characters that are menu markup elsewhere
  t.ElementClasses().AddEntry(&cls);
  tb::MenuHandle menu = tb::NewMenu(300, "Classes");
  ASSERT_TRUE(menu);
  // Four old items against two classes: a count of 2 afterwards shows that FillMenu replaces the
  // menu's items and leaves no surplus ones behind.
  for (const char* old : {"one", "two", "three", "four"}) tb::AppendMenuItemText(menu, old);
  t.ElementClasses().FillMenu(menu);
  ASSERT_EQ(tb::CountMenuItems(menu), 2);
  tb::Str255 text;
  tb::GetMenuItemText(menu, 2, &text);
  EXPECT_EQ(text.Str(), "Walls;(x/W<B!");
  // Filling the same menu from a larger table takes it from 2 items to 8, one for each built-in
  // weight.
  t.LineWeights().FillMenu(menu);
  ASSERT_EQ(tb::CountMenuItems(menu), 8);
  tb::GetMenuItemText(menu, 8, &text);
  EXPECT_EQ(text.Str(), "Line weight 8");
  t.LineWeights().FillMenu(tb::kNoHandle);  // no menu: nothing happens
  tb::DisposeMenu(menu);
}

}  // namespace
}  // namespace attrtest

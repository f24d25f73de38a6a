#include <gtest/gtest.h>

#include "exchange/exp_imp_ad.h"
#include "platform/fonts/font_numbers.h"
#include "tests/cadkit/kit_fixture.h"

namespace {

TADLayerEntry Layer(const char* name, std::int16_t layer2D, std::uint8_t last) {
  TADLayerEntry e;
  e.name.Assign(name);
  e.layer2D = layer2D;
  e.handle = {0, 0, 0, 0, 0, 0, 0, last};
  return e;
}

TEST(DwgNameLists, NormaliseNames) {
  const struct {
    const char* in;
    bool upper;
    const char* out;
  } cases[] = {
      {"wall-north 2", true, "WALL_NORTH_2"},
      {"wall-north 2", false, "wall_north_2"},
      {"$ref_9", true, "$REF_9"},
      {"\x8A"
       "b",
       true, "_B"},  // a Mac Roman a-umlaut is not a name character
      {"", true, ""},
  };
  for (const auto& c : cases) {
    tb::Str255 s(c.in);
    NormalizeDwgName(s, c.upper);
    EXPECT_EQ(s.Str(), c.out) << c.in;
  }
  EXPECT_TRUE(IsDwgNameChar('$'));
  EXPECT_FALSE(IsDwgNameChar('-'));
}

TEST(DwgNameLists, LayerAndLineTypeLookups) {
  TExpImpAD transfer;
  transfer.layerList->AppendLayerEntry(Layer("Walls", 3, 1));
  transfer.layerList->AppendLayerEntry(Layer("WALLS", 4, 2));
  transfer.layerList->AppendLayerEntry(Layer("Doors", -1, 3));
  EXPECT_EQ(transfer.layerList->FindLayerEntryByName("walls"), 1);  // case-blind, the first
  EXPECT_EQ(transfer.layerList->FindLayerEntryByName("D\x97ors"),
            0);  // marks count (Mac Roman o-acute)
  EXPECT_EQ(transfer.layerList->FindLayerEntryByName("DOORS"), 3);
  transfer.layerList->AppendLayerEntry(Layer("\x8Arger", -1, 4));      // a-umlaut, Mac Roman
  EXPECT_EQ(transfer.layerList->FindLayerEntryByName("\x80RGER"), 4);  // its capital matches
  EXPECT_EQ(transfer.layerList->FindLayerEntryByName("none"), 0);
  EXPECT_EQ(transfer.layerList->FindLayerEntryByLayer(4, false), 2);
  EXPECT_EQ(transfer.layerList->FindLayerEntryByLayer(4, true), 0);
  TADLayerEntry got;
  transfer.layerList->GetLayerEntry(2, got);
  EXPECT_EQ(got.name.Str(), "WALLS");

  TADLineTypeEntry lt;
  lt.name.Assign("Dashed");
  lt.lineType = 5;
  lt.ordinal = 2;
  transfer.lineTypeList->AppendLineTypeEntry(lt);
  EXPECT_EQ(transfer.lineTypeList->FindLineTypeEntryByName("DASHED"), 1);
  EXPECT_EQ(transfer.lineTypeList->FindLineTypeEntryByIndex(5), 1);
  EXPECT_EQ(transfer.lineTypeList->FindLineTypeEntryByIndex(2), 0);
}

TEST(DwgNameLists, BlockEntriesReleaseTheirReferenceListsAndKeepTheirHandles) {
  TExpImpAD transfer;
  EXPECT_EQ(transfer.blockList->GetOwner(), &transfer);
  TADBlockHdrEntry a, b;
  a.handle = {1, 0, 0, 0, 0, 0, 0, 7};
  b.handle = {0, 0, 0, 0, 0, 0, 0, 7};
  a.symbol = 11;
  b.symbol = 12;
  auto* refs = new fw::TLongintList();
  refs->InsertLast(2);
  b.references = refs->GetObjectId();
  transfer.blockList->AppendBlockEntry(a);
  transfer.blockList->AppendBlockEntry(b);
  EXPECT_EQ(transfer.blockList->FindBlockEntryBySymbol(11), 1);
  transfer.blockList->ReleaseReferenceLists();  // frees the list (ASan would tell)
  TADBlockHdrEntry got;
  transfer.blockList->GetBlockEntry(2, got);
  EXPECT_EQ(got.references, 0u);
  EXPECT_EQ(got.handle, b.handle);
  EXPECT_EQ(cad::BytesToHandle(cad::HandleToBytes(0x0102030405060708ull)), 0x0102030405060708ull);
}

// The first entry of a symbol, as a search from the start finds it, also
// after the list took more entries.
TEST(DwgNameLists, BlockEntryOfSymbolIsTheFirst) {
  TExpImpAD transfer;
  TADBlockHdrList& list = *transfer.blockList;
  EXPECT_EQ(list.FindBlockEntryBySymbol(1), 0);  // empty list
  for (const std::int32_t symbol : {11, 12, 11, 0}) {
    TADBlockHdrEntry e;
    e.symbol = symbol;
    list.AppendBlockEntry(e);
  }
  const struct {
    std::int32_t symbol;
    fw::ArrayIndex at;
  } cases[] = {{11, 1}, {12, 2}, {0, 4}, {13, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(list.FindBlockEntryBySymbol(c.symbol), c.at) << c.symbol;
  TADBlockHdrEntry later;
  later.symbol = 13;
  list.AppendBlockEntry(later);
  EXPECT_EQ(list.FindBlockEntryBySymbol(13), 5);
  EXPECT_EQ(list.FindBlockEntryBySymbol(11), 1);
}

class DwgShapeFiles : public KitTest {};

TEST_F(DwgShapeFiles, FontAddedOnceAndLikeNamesKeepTheirOwnStyles) {
  TExpImpAD transfer;
  transfer.drawing = cad::DwgNewDrawing(cad::kVersionAC1015);
  TADShapeFileList& list = *transfer.shapeFileList;
  EXPECT_EQ(list.FindOrAddShapeFile(1, false, transfer), 0);
  const std::string name = tb::FontNameOf(1);
  ASSERT_FALSE(name.empty());
  const fw::ArrayIndex first = list.FindOrAddShapeFile(1, true, transfer);
  ASSERT_EQ(first, 1);
  const std::size_t styles = transfer.drawing->textStyles.size();
  EXPECT_EQ(list.FindOrAddShapeFile(1, true, transfer), 1);  // no second style
  EXPECT_EQ(transfer.drawing->textStyles.size(), styles);
  TADShapeFileEntry entry;
  list.GetShapeFileEntry(1, entry);
  cad::TextStyleRecord style;
  ASSERT_TRUE(
      cad::DwgTextStyleByHandle(*transfer.drawing, cad::BytesToHandle(entry.handle), style));
  tb::Str255 expected("OBDR_" + name);
  NormalizeDwgName(expected, false);
  EXPECT_EQ(style.name, expected.Str().substr(0, 31));
  EXPECT_EQ(style.fontFile, name);

  // A style of the same name already in the drawing (as a font whose name
  // normalises alike would make): the next font takes "_2".
  std::int16_t other = 0;
  for (std::int16_t f = 2; f < 200 && other == 0; ++f)
    if (!tb::FontNameOf(f).empty() && tb::FontNameOf(f) != name) other = f;
  if (other == 0) GTEST_SKIP() << "only one font installed";
  tb::Str255 clash("OBDR_" + tb::FontNameOf(other));
  NormalizeDwgName(clash, false);
  cad::TextStyleRecord taken;
  cad::DwgTextStyleDefaults(*transfer.drawing, taken);
  taken.name = clash.Str().substr(0, 31);
  ASSERT_TRUE(cad::DwgAddTextStyle(*transfer.drawing, taken));
  const fw::ArrayIndex second = list.FindOrAddShapeFile(other, true, transfer);
  ASSERT_EQ(second, 2);
  list.GetShapeFileEntry(2, entry);
  ASSERT_TRUE(
      cad::DwgTextStyleByHandle(*transfer.drawing, cad::BytesToHandle(entry.handle), style));
  EXPECT_LE(style.name.size(), 31u);
  EXPECT_EQ(style.name.substr(style.name.size() - 2), "_2");
}

TEST_F(DwgShapeFiles, AddsRefuseNamesEqualIgnoringCase) {
  auto d = cad::DwgNewDrawing(cad::kVersionAC1015);
  cad::LayerRecord layer;
  cad::DwgLayerDefaults(*d, layer);
  layer.name = "Walls";
  EXPECT_TRUE(cad::DwgAddLayer(*d, layer));
  layer.name = "WALLS";
  layer.handle = 0;
  EXPECT_FALSE(cad::DwgAddLayer(*d, layer));
  EXPECT_EQ(cad::DwgKitLastError(), cad::kKitDuplicateName);
  cad::TextStyleRecord s;
  cad::DwgTextStyleDefaults(*d, s);
  s.name = "standard";
  EXPECT_FALSE(cad::DwgAddTextStyle(*d, s));
  s.name.clear();
  EXPECT_FALSE(cad::DwgAddTextStyle(*d, s));
  EXPECT_EQ(cad::DwgKitLastError(), cad::kKitBadArgument);
}

}  // namespace

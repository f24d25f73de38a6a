// The name lists of one DWG or DXF exchange. Each is a dynamic array of
// fixed-size entries, byte for byte as the exchange keeps them, in the order
// they were added: entries are appended, read by their 1-based position and
// searched one by one from the first ("not found" is 0). Names are
// length-prefixed; handles are the file's 8-byte handles, most significant
// byte first, compared byte for byte. The rule that makes names valid in the
// file (`IsDwgNameChar`, `NormalizeDwgName`) lives here too.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/cadkit/cad_types.h"
#include "platform/framework/dynamic_array.h"
#include "platform/framework/list.h"
#include "platform/text/pstring.h"

class TExpImpAD;

#pragma pack(push, 1)
struct TADLayerEntry {
  std::int16_t layer2D = -1;  // index in the 2D layer list, -1 none
  std::int16_t layer3D = -1;  // index in the 3D layer list, -1 none
  std::uint8_t on = 1;
  std::uint8_t locked = 0;
  std::uint16_t colour[3] = {0, 0, 0};
  tb::Str31 name;
  cad::HandleBytes handle{};
};
static_assert(sizeof(TADLayerEntry) == 52);
static_assert(offsetof(TADLayerEntry, colour) == 6 && offsetof(TADLayerEntry, name) == 12 &&
              offsetof(TADLayerEntry, handle) == 44);

struct TADLineTypeEntry {
  std::int16_t lineType = 0;  // index in the drawing's line-type table
  std::int16_t ordinal = 0;   // position in the file's table, from 0
  tb::Str31 name;
  cad::HandleBytes handle{};
};
static_assert(sizeof(TADLineTypeEntry) == 44);
static_assert(offsetof(TADLineTypeEntry, name) == 4 && offsetof(TADLineTypeEntry, handle) == 36);

struct TADShapeFileEntry {
  std::int16_t font = 0;  // the platform's font number
  cad::HandleBytes handle{};
};
static_assert(sizeof(TADShapeFileEntry) == 10);

struct TADBlockHdrEntry {
  tb::Str255 name;
  std::int32_t symbol = 0;          // the drawing's symbol-table entry
  std::int32_t referenceCount = 0;  // INSERT entities found in the block
  std::uint32_t references = 0;     // object id of the owned TLongintList, 0 none
  cad::HandleBytes handle{};
  std::uint8_t converted = 0;
  std::uint8_t pad = 0;
};
static_assert(sizeof(TADBlockHdrEntry) == 278);
static_assert(offsetof(TADBlockHdrEntry, symbol) == 256 &&
              offsetof(TADBlockHdrEntry, references) == 264 &&
              offsetof(TADBlockHdrEntry, handle) == 268 &&
              offsetof(TADBlockHdrEntry, converted) == 276);

struct TADTextStyle {
  std::int16_t font = 1;
  std::uint8_t face = 0;
  std::uint8_t pad = 0;
  std::int16_t size = 0;
  std::uint16_t colour[3] = {0, 0, 0};
};
static_assert(sizeof(TADTextStyle) == 12);
#pragma pack(pop)

class TADLayerList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TADLayerList)
 public:
  void IADLayerList() { IDynamicArray(8, sizeof(TADLayerEntry)); }
  void AppendLayerEntry(const TADLayerEntry& entry) { InsertLast(&entry); }
  // The first entry whose name equals `name` ignoring case (diacritical
  // marks count).
  fw::ArrayIndex FindLayerEntryByName(std::string_view name) const;
  void GetLayerEntry(fw::ArrayIndex position, TADLayerEntry& entry) const {
    AtGet(position, &entry);
  }
  // The first entry whose 2D (or 3D) layer index is `layer`.
  fw::ArrayIndex FindLayerEntryByLayer(std::int16_t layer, bool is3D) const;
};

class TADLineTypeList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TADLineTypeList)
 public:
  void IADLineTypeList() { IDynamicArray(8, sizeof(TADLineTypeEntry)); }
  void AppendLineTypeEntry(const TADLineTypeEntry& entry) { InsertLast(&entry); }
  fw::ArrayIndex FindLineTypeEntryByName(std::string_view name) const;
  void GetLineTypeEntry(fw::ArrayIndex position, TADLineTypeEntry& entry) const {
    AtGet(position, &entry);
  }
  fw::ArrayIndex FindLineTypeEntryByIndex(std::int16_t lineType) const;
};

class TADShapeFileList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TADShapeFileList)
 public:
  void IADShapeFileList() { IDynamicArray(4, sizeof(TADShapeFileEntry)); }
  void AppendShapeFileEntry(const TADShapeFileEntry& entry) { InsertLast(&entry); }
  void GetShapeFileEntry(fw::ArrayIndex position, TADShapeFileEntry& entry) const {
    AtGet(position, &entry);
  }
  // The position of the font's entry. When the font has none and `create`
  // is set, a text style "OBDR_" + the font's name (normalised) is added to
  // the transfer object's drawing and an entry for it appended; 0 when the
  // font has no name, there is no drawing or the toolkit refuses the style.
  fw::ArrayIndex FindOrAddShapeFile(std::int16_t font, bool create, TExpImpAD& transfer);
};

class TADBlockHdrList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TADBlockHdrList)
 public:
  void IADBlockHdrList(TExpImpAD* owner) {
    IDynamicArray(8, sizeof(TADBlockHdrEntry));
    owner_ = owner;
  }
  TExpImpAD* GetOwner() const { return owner_; }
  void AppendBlockEntry(const TADBlockHdrEntry& entry) { InsertLast(&entry); }
  void GetBlockEntry(fw::ArrayIndex position, TADBlockHdrEntry& entry) const {
    AtGet(position, &entry);
  }
  // The position of the first entry of the symbol, 0 when none. Found
  // through an index of the entries by symbol, made on the first call and
  // again when the list no longer holds as many entries as it was made
  // from: an export fills the list before it looks its instances' symbols
  // up, one look-up per instance, and changes no entry's symbol after.
  fw::ArrayIndex FindBlockEntryBySymbol(std::int32_t symbol) const;
  // Frees every entry's reference list and writes the entry back.
  void ReleaseReferenceLists();

 private:
  TExpImpAD* owner_ = nullptr;
  mutable std::unordered_map<std::int32_t, fw::ArrayIndex> bySymbol_;
  mutable fw::ArrayIndex indexedBySymbol_ = -1;
};

// A character the file's names may hold: an ASCII letter, a digit, "$" or
// "_".
bool IsDwgNameChar(char c);
// Replaces every character that is not valid by "_" and, with `upperCase`,
// upper-cases a to z. The length does not change.
void NormalizeDwgName(tb::Str255& name, bool upperCase);

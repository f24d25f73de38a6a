#include "exchange/dwg_name_lists.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "exchange/exp_imp_ad.h"
#include "platform/cadkit/toolkit.h"
#include "platform/fonts/font_numbers.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TADLayerList, fw::TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TADLineTypeList, fw::TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TADShapeFileList, fw::TSortedDynamicArray)
ORB_FW_DEFINE_CLASS(TADBlockHdrList, fw::TSortedDynamicArray)

namespace {

template <class Entry, class List, class Pred>
fw::ArrayIndex FindFirst(const List& list, Pred pred) {
  for (fw::ArrayIndex i = 1; i <= list.GetSize(); ++i)
    if (pred(*static_cast<const Entry*>(list.At(i)))) return i;
  return 0;
}

// The longest name a text style record takes.
constexpr std::size_t kStyleNameMax = 31;

}  // namespace

fw::ArrayIndex TADLayerList::FindLayerEntryByName(std::string_view name) const {
  return FindFirst<TADLayerEntry>(*this, [&](const TADLayerEntry& e) {
    return tb::EqualString(e.name.View(), name, false, true);
  });
}

fw::ArrayIndex TADLayerList::FindLayerEntryByLayer(std::int16_t layer, bool is3D) const {
  return FindFirst<TADLayerEntry>(
      *this, [&](const TADLayerEntry& e) { return (is3D ? e.layer3D : e.layer2D) == layer; });
}

fw::ArrayIndex TADLineTypeList::FindLineTypeEntryByName(std::string_view name) const {
  return FindFirst<TADLineTypeEntry>(*this, [&](const TADLineTypeEntry& e) {
    return tb::EqualString(e.name.View(), name, false, true);
  });
}

fw::ArrayIndex TADLineTypeList::FindLineTypeEntryByIndex(std::int16_t lineType) const {
  return FindFirst<TADLineTypeEntry>(
      *this, [&](const TADLineTypeEntry& e) { return e.lineType == lineType; });
}

fw::ArrayIndex TADShapeFileList::FindOrAddShapeFile(std::int16_t font, bool create,
                                                    TExpImpAD& transfer) {
  const fw::ArrayIndex found = FindFirst<TADShapeFileEntry>(
      *this, [&](const TADShapeFileEntry& e) { return e.font == font; });
  if (found != 0 || !create) return found;
  const std::string fontName = tb::FontNameOf(font);
  if (fontName.empty() || !transfer.drawing) return 0;
  tb::Str255 styleName("OBDR_" + fontName);
  NormalizeDwgName(styleName, false);
  const std::string base = styleName.Str();
  cad::Drawing& drawing = *transfer.drawing;
  cad::TextStyleRecord style;
  // Two fonts whose names normalise alike would otherwise share a name the
  // toolkit refuses; the later one takes "_2", "_3", ... so that each font
  // keeps a style of its own.
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::string name = base;
    if (attempt > 1) {
      const std::string suffix = "_" + std::to_string(attempt);
      name = base.substr(0, std::min(base.size(), kStyleNameMax - suffix.size())) + suffix;
    } else if (name.size() > kStyleNameMax) {
      name.resize(kStyleNameMax);
    }
    cad::DwgTextStyleDefaults(drawing, style);
    style.name = name;
    style.fontFile = fontName;
    style.handle = cad::DwgNextHandle(drawing);
    if (cad::DwgAddTextStyle(drawing, style)) {
      TADShapeFileEntry entry;
      entry.font = font;
      entry.handle = cad::HandleToBytes(style.handle);
      AppendShapeFileEntry(entry);
      return GetSize();
    }
    if (cad::DwgKitLastError() != cad::kKitDuplicateName) return 0;
  }
  return 0;
}

fw::ArrayIndex TADBlockHdrList::FindBlockEntryBySymbol(std::int32_t symbol) const {
  if (indexedBySymbol_ != GetSize()) {
    bySymbol_.clear();
    bySymbol_.reserve(std::size_t(GetSize()));
    for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
      // Entries stand 278 bytes apart: the field is copied out, not read in
      // place.
      std::int32_t entrySymbol;
      std::memcpy(&entrySymbol,
                  static_cast<const std::uint8_t*>(At(i)) + offsetof(TADBlockHdrEntry, symbol),
                  sizeof entrySymbol);
      bySymbol_.try_emplace(entrySymbol, i);
    }
    indexedBySymbol_ = GetSize();
  }
  const auto it = bySymbol_.find(symbol);
  return it == bySymbol_.end() ? 0 : it->second;
}

void TADBlockHdrList::ReleaseReferenceLists() {
  for (fw::ArrayIndex i = 1; i <= GetSize(); ++i) {
    TADBlockHdrEntry entry;
    GetBlockEntry(i, entry);
    if (entry.references != 0) {
      fw::FreeIfObject(fw::ResolveObjectId<fw::TLongintList>(entry.references));
      entry.references = 0;
      AtPut(i, &entry);
    }
  }
}

bool IsDwgNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
         c == '_';
}

void NormalizeDwgName(tb::Str255& name, bool upperCase) {
  const std::size_t n = name.Length();
  for (std::size_t i = 1; i <= n; ++i) {
    char c = static_cast<char>(name.bytes[i]);
    if (!IsDwgNameChar(c))
      c = '_';
    else if (upperCase && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    name.bytes[i] = static_cast<std::uint8_t>(c);
  }
}

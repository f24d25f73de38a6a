/*
 * Keeps the dimension styles: their default values, comparison, byte order and storage in a
 * stream, and the list that holds them. Styles travel as whole fixed-size records, written as they
 * lie in memory and swapped after reading when ForeignByteOrderFlag is set. A tool's stored
 * settings are its block followed by an optional style list; the block is read first, then the
 * styles, which are merged into the tool's list as a last step. The built-in styles live in one
 * shared list that has to be built before use and released at the end.
 */
#include "dimensions/dimension_style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/reading_flags.h"
#include "document/stream_fields.h"
#include "platform/failures/failures.h"
#include "platform/fonts/font_numbers.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/text/byte_order.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TDimSettingList, fw::TSortedDynamicArray)

TDimSettingList* BuiltInDimensionStyles = nullptr;

namespace {

constexpr std::int16_t kStyleMenu = 117;

// Sets what the imperial and metric defaults share. The name is not touched, so a caller that
// starts from raw memory has to clear the record first.
void CommonDefaults(DimensionStyle& s) {
  s.fractionPrecision = 6;
  s.secondMarker = 0;
  s.firstMarker = 2;
  s.textFont = tb::applFont;
  s.textFace = 0;
  s.padding45 = 0;
  s.justification = 1;
  s.decimalPlaces = 2;
  s.tolerancesShown = 0;
  s.plusTolerance = 0.1;
  s.minusTolerance = 0.1;
  s.intervalDistance = 0;
}

// An absolute tolerance, used for sizes and tolerances alike: 0.003175 and 0.0035 differ by
// 0.000325 and count as different, while 0.003 and 0.00305 count as equal.
bool RealsDiffer(double a, double b) { return std::fabs(a - b) > 0.0001; }

}  // namespace

// Text beyond 31 bytes is cut. The whole field is cleared first, so no bytes of a longer earlier
// text stay behind the new one and reach the stream with the record.
void SetStr31Field(std::uint8_t field[32], std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 31);
  std::memset(field, 0, 32);
  field[0] = static_cast<std::uint8_t>(n);
  std::memcpy(field + 1, text.data(), n);
}

void SetImperialStyleDefaults(DimensionStyle& s) {
  CommonDefaults(s);
  s.textSize = 0.003175f;
  s.sizes[0] = 0.0015875f;
  s.sizes[1] = 0.0015875f;
  s.sizes[2] = 0.0015875f;
  s.sizes[3] = 0.003175f;
  s.sizes[4] = 0.0015875f;
  s.dialogUnit = 6;
}

void SetMetricStyleDefaults(DimensionStyle& s) {
  CommonDefaults(s);
  s.textSize = 0.0035f;
  s.sizes[0] = 0.002f;
  s.sizes[1] = 0.003f;
  s.sizes[2] = 0.003f;
  s.sizes[3] = 0.003f;
  s.sizes[4] = 0.002f;
  s.dialogUnit = 3;
}

void InitDimensionStyle(DimensionStyle& s) {
  std::memset(&s, 0, sizeof s);
  SetImperialStyleDefaults(s);
}

// The name, padding45 and intervalDistance are not compared, so a style saved under another name
// still matches the settings it was made from.
bool DimensionStylesDiffer(const DimensionStyle& a, const DimensionStyle& b) {
  if (a.secondMarker != b.secondMarker || a.firstMarker != b.firstMarker ||
      a.textFont != b.textFont || a.textFace != b.textFace || a.justification != b.justification ||
      a.decimalPlaces != b.decimalPlaces || a.fractionPrecision != b.fractionPrecision ||
      a.tolerancesShown != b.tolerancesShown || a.dialogUnit != b.dialogUnit)
    return true;
  if (RealsDiffer(a.textSize, b.textSize)) return true;
  for (int i = 0; i < 5; ++i)
    if (RealsDiffer(a.sizes[i], b.sizes[i])) return true;
  return RealsDiffer(a.plusTolerance, b.plusTolerance) ||
         RealsDiffer(a.minusTolerance, b.minusTolerance);
}

// Reverses each multi-byte number in place; a second call restores the record. The name and
// textFace consist of single bytes and stay as they are. A new multi-byte field has to be added
// here too, or it reads wrongly from a stream of the other byte order.
void SwapDimensionStyle(DimensionStyle& s) {
  for (std::int16_t* f : {&s.fractionPrecision, &s.secondMarker, &s.firstMarker, &s.textFont,
                          &s.justification, &s.decimalPlaces, &s.tolerancesShown})
    tb::SwapTwoBytesAt(f);
  tb::ReverseFourBytesAt(&s.textSize);
  // The five sizes are reached by byte offset, 48 to 64 in steps of 4, so this loop depends on the
  // record's layout.
  for (int i = 0; i < 5; ++i)
    tb::ReverseFourBytesAt(reinterpret_cast<std::uint8_t*>(&s) + 48 + 4 * i);
  tb::ReverseFourBytesAt(&s.intervalDistance);
  tb::ReverseEightBytesAt(&s.plusTolerance);
  tb::ReverseEightBytesAt(&s.minusTolerance);
  tb::ReverseFourBytesAt(&s.dialogUnit);
}

void WriteDimensionStyle(const DimensionStyle& style, std::int16_t stream) {
  stream_fields::WriteRaw(stream, &style, kDimensionStyleSize);
}

void ReadDimensionStyle(DimensionStyle& style, std::int16_t stream) {
  stream_fields::ReadRaw(stream, &style, kDimensionStyleSize);
  if (ForeignByteOrderFlag) SwapDimensionStyle(style);
}

void SwapDimToolSettings(DimToolSettings& b) {
  for (std::int16_t* f : {&b.startHead, &b.endHead, &b.firstMarker, &b.textFont, &b.justification,
                          &b.decimalPlaces, &b.fractionPrecision, &b.reserved132})
    tb::SwapTwoBytesAt(f);
  tb::ReverseFourBytesAt(&b.textSize);
  // Here the sizes start at offset 18 and end with the one at 34; these offsets are not multiples
  // of 4, hence the byte pointer.
  for (int i = 0; i < 5; ++i)
    tb::ReverseFourBytesAt(reinterpret_cast<std::uint8_t*>(&b) + 18 + 4 * i);
  tb::ReverseFourBytesAt(&b.intervalDistance);
  tb::ReverseEightBytesAt(&b.plusTolerance);
  tb::ReverseEightBytesAt(&b.minusTolerance);
  tb::ReverseFourBytesAt(&b.dialogUnit);
  tb::ReverseFourBytesAt(&b.reserved134);
}

// ---- The list ---------------------------------------------------------------------------------

void TDimSettingList::Configure() { IDynamicArray(4, kDimensionStyleSize); }

void TDimSettingList::Append(const DimensionStyle& style) { InsertLast(&style); }

void TDimSettingList::GetAt(std::int32_t i, DimensionStyle& style) const { AtGet(i, &style); }

void TDimSettingList::SetAt(std::int32_t i, const DimensionStyle& style) { AtPut(i, &style); }

void TDimSettingList::RemoveAt(std::int32_t i) { AtDelete(i); }

std::int32_t TDimSettingList::Count(bool lessOne) const { return GetSize() - (lessOne ? 1 : 0); }

// Entries count from 1, so 0 means not found. Case is ignored but accents count, and of several
// equal names the first is returned.
std::int32_t TDimSettingList::FindByName(std::string_view name) const {
  for (std::int32_t i = 1; i <= GetSize(); ++i) {
    const auto* s = static_cast<const DimensionStyle*>(At(i));
    const std::string_view own(reinterpret_cast<const char*>(s->name + 1),
                               std::min<std::size_t>(s->name[0], 31));
    if (tb::EqualString(own, name, false, true)) return i;
  }
  return 0;
}

// A second call does nothing while the list exists. Entry k takes its name from item k of the
// style menu, so list index and menu item agree for 1 to 5; entries 2 to 5 share the metric values
// and differ only in name.
void BuildBuiltInDimensionStyles() {
  if (BuiltInDimensionStyles) return;
  auto* list = new TDimSettingList();
  // Frees the half-built list if a later step fails; the global is set only once all five entries
  // are in, so it never points to a partial list.
  tb::OnFailure release([list] { list->Free(); });
  list->Configure();
  tb::MenuHandle menu = tb::GetMenu(kStyleMenu);
  for (std::int16_t k = 1; k <= 5; ++k) {
    DimensionStyle s;
    std::memset(&s, 0, sizeof s);
    if (k == 1)
      SetImperialStyleDefaults(s);
    else
      SetMetricStyleDefaults(s);
    tb::Str255 text;
    if (menu) tb::GetMenuItemText(menu, k, &text);
    SetStr31Field(s.name, text.View());
    list->Append(s);
  }
  release.Disarm();
  BuiltInDimensionStyles = list;
}

void ReleaseBuiltInDimensionStyles() {
  if (BuiltInDimensionStyles) BuiltInDimensionStyles->Free();
  BuiltInDimensionStyles = nullptr;
}

void WriteDimensionToolSettings(std::int16_t file, std::uint32_t signature,
                                std::int32_t elementCounter, const void* block,
                                std::int32_t blockSize, const TDimSettingList* styles) {
  stream_fields::Write<std::uint32_t>(file, signature);
  stream_fields::Write<std::int32_t>(file, elementCounter);
  stream_fields::Write<std::int32_t>(file, blockSize);
  stream_fields::WriteRaw(file, block, blockSize);
  // Two bytes, of which the first tells whether a style list follows; the reader consumes both
  // even when there is none.
  const std::uint8_t flag[2] = {static_cast<std::uint8_t>(styles ? 1 : 0), 0};
  stream_fields::WriteRaw(file, flag, 2);
  if (!styles) return;
  stream_fields::Write<std::int32_t>(file, styles->GetSize());
  stream_fields::Write<std::int32_t>(file, styles->currentStyle);
  for (std::int32_t i = 1; i <= styles->GetSize(); ++i) {
    DimensionStyle s;
    styles->GetAt(i, s);
    WriteDimensionStyle(s, file);
  }
}

// Returns true only when the stored length equals blockSize. Otherwise the stored bytes are
// skipped, the caller's block stays unchanged and the stream stands just behind them, ready for
// the style flag. The bytes are not swapped here, which leaves the byte order to the caller.
bool ReadDimensionSettingsBlock(std::int16_t file, std::int32_t length, void* block,
                                std::int32_t blockSize, std::int32_t kind) {
  const std::int64_t left = stream_fields::BytesLeft();
  if (length < 0 || (left >= 0 && length > left)) {
    stream_fields::Damaged("tool settings of kind " + std::to_string(kind) + ": own length " +
                           std::to_string(length));
  }
  if (length != blockSize) {
    std::uint8_t scratch[256];
    while (length > 0) {
      const std::int32_t n = std::min<std::int32_t>(length, 256);
      stream_fields::ReadRaw(file, scratch, n);
      length -= n;
    }
    return false;
  }
  stream_fields::ReadRaw(file, block, blockSize);
  return true;
}

std::optional<StoredDimensionStyles> ReadStoredDimensionStyles(std::int16_t file,
                                                               std::int32_t kind) {
  std::uint8_t flag[2] = {0, 0};
  stream_fields::ReadRaw(file, flag, 2);
  // No stored list is distinct from a stored list with no entries, which comes back as a value
  // with an empty vector.
  if (flag[0] == 0) return std::nullopt;
  StoredDimensionStyles stored;
  const std::int32_t count = stream_fields::Read<std::int32_t>(file);
  stored.current = stream_fields::Read<std::int32_t>(file);
  // Checked before the resize, because the count comes from the stream and sets how much memory is
  // taken.
  stream_fields::CheckCount(count, kDimensionStyleSize,
                            "dimension styles of kind " + std::to_string(kind));
  stored.styles.resize(static_cast<std::size_t>(count));
  for (DimensionStyle& s : stored.styles) ReadDimensionStyle(s, file);
  return stored;
}

// The first stored style replaces entry 1 and the others are appended: a list of 1 entry merged
// with 3 stored ones ends with 3, a list of 4 with 6.
void MergeStoredDimensionStyles(const StoredDimensionStyles& stored, TDimSettingList* list) {
  if (!list) return;
  for (std::size_t i = 0; i < stored.styles.size(); ++i) {
    if (i == 0 && list->GetSize() >= 1)
      list->SetAt(1, stored.styles[0]);
    else
      list->Append(stored.styles[i]);
  }
  // The stored index is taken over unchanged. It fits the merged entries when the list held at
  // most one entry before, since the stored styles then keep their positions.
  list->currentStyle = stored.current;
}

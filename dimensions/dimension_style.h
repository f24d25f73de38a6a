// Dimension styles and the settings block of every dimension tool.
//
// A `DimensionStyle` (96 bytes) is a named set of text, size, precision and
// tolerance settings; `DimToolSettings` (138 bytes) is the block a tool fills
// every new dimension from. Both are file formats: the block and the tool's
// style list are written raw with the tool's settings into every drawing, so
// their offsets, widths and padding are fixed by the static_asserts below.
// Reals are IEEE in the writer's byte order; a drawing of the other order is
// swapped field by field after reading (texts and bytes are never swapped).
//
// `TDimSettingList` keeps styles in insertion order with a current style
// index: 1 to 5 name the built-in styles (`BuiltInDimensionStyles`, built
// once by `DimensionUnitInit`), 6 and above name entry index - 5 of a tool's
// own list, whose first entry holds the tool's current settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/framework/dynamic_array.h"
#include "platform/text/pstring.h"

#pragma pack(push, 2)
struct DimensionStyle {
  std::uint8_t name[32];           // length byte and at most 31 characters
  std::int16_t fractionPrecision;  // imperial unit systems
  std::int16_t secondMarker;       // arrows-outside choice (low byte used)
  std::int16_t firstMarker;        // extension-line style
  std::int16_t textFont;
  float textSize;  // metres
  std::uint8_t textFace;
  std::uint8_t padding45;
  std::int16_t justification;  // 0 left, 1 centre, -1 right
  float sizes[5];              // metres on paper
  std::int16_t decimalPlaces;
  std::int16_t tolerancesShown;  // low byte used
  double plusTolerance;
  double minusTolerance;
  std::int32_t dialogUnit;  // 3 millimetres, else inches
  float intervalDistance;   // metres on paper
};

struct DimToolSettings {
  std::int16_t startHead;
  std::int16_t endHead;
  std::uint8_t secondMarker;
  std::uint8_t padding5;
  std::int16_t firstMarker;
  std::int16_t textFont;
  float textSize;
  std::uint8_t textFace;
  std::uint8_t padding15;
  std::int16_t justification;
  float sizes[5];
  std::int16_t decimalPlaces;
  std::uint8_t tolerancesShown;
  std::uint8_t padding41;
  double plusTolerance;
  double minusTolerance;
  std::int32_t dialogUnit;
  float intervalDistance;
  std::uint8_t prefix[32];
  std::uint8_t suffix[32];
  std::int16_t fractionPrecision;
  std::int16_t reserved132;
  std::int32_t reserved134;
};
#pragma pack(pop)

static_assert(sizeof(DimensionStyle) == 96);
static_assert(offsetof(DimensionStyle, fractionPrecision) == 32);
static_assert(offsetof(DimensionStyle, secondMarker) == 34);
static_assert(offsetof(DimensionStyle, firstMarker) == 36);
static_assert(offsetof(DimensionStyle, textFont) == 38);
static_assert(offsetof(DimensionStyle, textSize) == 40);
static_assert(offsetof(DimensionStyle, textFace) == 44);
static_assert(offsetof(DimensionStyle, justification) == 46);
static_assert(offsetof(DimensionStyle, sizes) == 48);
static_assert(offsetof(DimensionStyle, decimalPlaces) == 68);
static_assert(offsetof(DimensionStyle, tolerancesShown) == 70);
static_assert(offsetof(DimensionStyle, plusTolerance) == 72);
static_assert(offsetof(DimensionStyle, minusTolerance) == 80);
static_assert(offsetof(DimensionStyle, dialogUnit) == 88);
static_assert(offsetof(DimensionStyle, intervalDistance) == 92);

static_assert(sizeof(DimToolSettings) == 138);
static_assert(offsetof(DimToolSettings, secondMarker) == 4);
static_assert(offsetof(DimToolSettings, firstMarker) == 6);
static_assert(offsetof(DimToolSettings, textFont) == 8);
static_assert(offsetof(DimToolSettings, textSize) == 10);
static_assert(offsetof(DimToolSettings, textFace) == 14);
static_assert(offsetof(DimToolSettings, justification) == 16);
static_assert(offsetof(DimToolSettings, sizes) == 18);
static_assert(offsetof(DimToolSettings, decimalPlaces) == 38);
static_assert(offsetof(DimToolSettings, tolerancesShown) == 40);
static_assert(offsetof(DimToolSettings, plusTolerance) == 42);
static_assert(offsetof(DimToolSettings, minusTolerance) == 50);
static_assert(offsetof(DimToolSettings, dialogUnit) == 58);
static_assert(offsetof(DimToolSettings, intervalDistance) == 62);
static_assert(offsetof(DimToolSettings, prefix) == 66);
static_assert(offsetof(DimToolSettings, suffix) == 98);
static_assert(offsetof(DimToolSettings, fractionPrecision) == 130);
static_assert(offsetof(DimToolSettings, reserved132) == 132);
static_assert(offsetof(DimToolSettings, reserved134) == 134);

inline constexpr std::int32_t kDimToolSettingsSize = 138;
inline constexpr std::int32_t kDimensionStyleSize = 96;

// Empty name, imperial defaults.
void InitDimensionStyle(DimensionStyle& style);
// Every field but the name.
void SetImperialStyleDefaults(DimensionStyle& style);
void SetMetricStyleDefaults(DimensionStyle& style);
// Whether the settings differ: the integer fields exactly, the reals beyond
// 0.0001; the name and the interval distance are not compared.
bool DimensionStylesDiffer(const DimensionStyle& a, const DimensionStyle& b);
// Reverses the numbers of a style read from the other byte order; the name
// and the face byte stay.
void SwapDimensionStyle(DimensionStyle& style);
void WriteDimensionStyle(const DimensionStyle& style, std::int16_t stream);
// Reads 96 bytes and swaps them while a drawing of the other order is read.
void ReadDimensionStyle(DimensionStyle& style, std::int16_t stream);
// Reverses the numbers of a settings block; bytes, padding, prefix and
// suffix stay.
void SwapDimToolSettings(DimToolSettings& block);
// Sets a length-prefixed 32-byte field, cut to 31 characters.
void SetStr31Field(std::uint8_t field[32], std::string_view text);

// A list of styles in insertion order (1-based) with the current style index.
class TDimSettingList : public fw::TSortedDynamicArray {
  ORB_FW_DECLARE_CLASS(TDimSettingList)

 public:
  TDimSettingList() = default;
  TDimSettingList(const TDimSettingList& other)
      : fw::TSortedDynamicArray(other), currentStyle(other.currentStyle) {}
  // Element size 96.
  void Configure();
  void Append(const DimensionStyle& style);
  void GetAt(std::int32_t i, DimensionStyle& style) const;
  void SetAt(std::int32_t i, const DimensionStyle& style);
  void RemoveAt(std::int32_t i);
  // The number of styles, one less when `lessOne`.
  std::int32_t Count(bool lessOne) const;
  // The first style whose name equals `name` (case ignored, diacritical
  // marks kept); 0 when none does.
  std::int32_t FindByName(std::string_view name) const;

  std::int32_t currentStyle = 0;
};

// The five built-in styles; null until DimensionUnitInit has run.
extern TDimSettingList* BuiltInDimensionStyles;
// Fills the built-in list from the names of menu 117 (once).
void BuildBuiltInDimensionStyles();
void ReleaseBuiltInDimensionStyles();

// A dimension tool's settings in a drawing: its signature, element counter,
// own length and block, a flag and, when the flag is set, its style list
// (count, current style, the styles).
void WriteDimensionToolSettings(std::int16_t file, std::uint32_t signature,
                                std::int32_t elementCounter, const void* block,
                                std::int32_t blockSize, const TDimSettingList* styles);
// Reads the block after the settings header into `block`. A length that runs
// past the stream is damage; a block of another size is skipped whole and
// false returned, so the tool keeps its own settings.
bool ReadDimensionSettingsBlock(std::int16_t file, std::int32_t length, void* block,
                                std::int32_t blockSize, std::int32_t kind);
// The styles stored after a settings block, read whole before anything is
// changed; none when the block was stored without a list.
struct StoredDimensionStyles {
  std::vector<DimensionStyle> styles;
  std::int32_t current = 0;
};
std::optional<StoredDimensionStyles> ReadStoredDimensionStyles(std::int16_t file,
                                                               std::int32_t kind);
// The first stored style replaces the list's first, the others are appended.
// A tool without a list (the leader) drops what was stored.
void MergeStoredDimensionStyles(const StoredDimensionStyles& stored, TDimSettingList* list);

// Dimension styles and the settings block: their bytes for the built-in
// defaults, the "differ" rule, the stream form of a tool's settings with and
// without a style list, blocks of another length, the other byte order, and
// which fields a style loads into which tool.
#include <cstring>

#include "dimensions/dimension_style.h"
#include "tests/dimensions/dimension_test_support.h"
#include "tests/tools/tools_test_support.h"

namespace dimensions_test {
namespace {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

// A field of a record: its offset, its type and the imperial and metric
// default values.
enum class Type { kI16, kI32, kF32, kF64, kByte };
// One row serves both default sets. The values are held as doubles whatever the field's type, so a
// single table can describe shorts, longs, floats, doubles and single bytes. The offset counts
// bytes from the start of the record.
struct FieldDefault {
  std::size_t offset;
  Type type;
  double imperial, metric;
};

// Reads one field out of raw bytes and widens it to double, which is exact for every type listed.
// It goes by offset rather than by member name, so a member that moves in the record makes the
// tests fail. The copy through memcpy matters because the settings block has numbers at unaligned
// offsets, such as a double at 42.
double FieldValue(const std::uint8_t* bytes, const FieldDefault& f) {
  switch (f.type) {
    case Type::kI16: {
      std::int16_t v;
      std::memcpy(&v, bytes + f.offset, 2);
      return v;
    }
    case Type::kI32: {
      std::int32_t v;
      std::memcpy(&v, bytes + f.offset, 4);
      return v;
    }
    case Type::kF32: {
      float v;
      std::memcpy(&v, bytes + f.offset, 4);
      return v;
    }
    case Type::kF64: {
      double v;
      std::memcpy(&v, bytes + f.offset, 8);
      return v;
    }
    // Single bytes land here and are read unsigned, 0 to 255.
    default:
      return bytes[f.offset];
  }
}

void ExpectFields(const std::uint8_t* bytes, const std::vector<FieldDefault>& fields,
                  bool imperial) {
  for (const FieldDefault& f : fields) {
    SCOPED_TRACE(f.offset);
    const double want = imperial ? f.imperial : f.metric;
    // A float field can't hold most of the decimal values exactly. The expected value is therefore
    // rounded to float first: 0.0035 stored as a float and widened again is not the double 0.0035,
    // and an exact comparison without this step would fail.
    if (f.type == Type::kF32)
      EXPECT_EQ(FieldValue(bytes, f), double(float(want)));
    else
      EXPECT_EQ(FieldValue(bytes, f), want);
  }
}

// The last row starts at 92 and is four bytes long, giving the 96 bytes that a style takes in the
// stream. Only the first byte of the name is checked, which is its length, and byte 45 has no row,
// so its value is not tested.
const std::vector<FieldDefault> kStyleFields = {
    {0, Type::kByte, 0, 0},  // empty name
    {32, Type::kI16, 6, 6},
    {34, Type::kI16, 0, 0},
    {36, Type::kI16, 2, 2},
    {38, Type::kI16, 1, 1},
    {40, Type::kF32, 0.003175, 0.0035},
    {44, Type::kByte, 0, 0},
    {46, Type::kI16, 1, 1},
    {48, Type::kF32, 0.0015875, 0.002},
    {52, Type::kF32, 0.0015875, 0.003},
    {56, Type::kF32, 0.0015875, 0.003},
    {60, Type::kF32, 0.003175, 0.003},
    {64, Type::kF32, 0.0015875, 0.002},
    {68, Type::kI16, 2, 2},
    {70, Type::kI16, 0, 0},
    {72, Type::kF64, 0.1, 0.1},
    {80, Type::kF64, 0.1, 0.1},
    {88, Type::kI32, 6, 3},
    {92, Type::kF32, 0, 0},
};

// The block of a chained tool loaded from the style; heads 8, empty prefix
// and suffix.
const std::vector<FieldDefault> kBlockFields = {
    {0, Type::kI16, 8, 8},
    {2, Type::kI16, 8, 8},
    {4, Type::kByte, 0, 0},
    {6, Type::kI16, 2, 2},
    {8, Type::kI16, 1, 1},
    {10, Type::kF32, 0.003175, 0.0035},
    {14, Type::kByte, 0, 0},
    {16, Type::kI16, 1, 1},
    {18, Type::kF32, 0.0015875, 0.002},
    {22, Type::kF32, 0.0015875, 0.003},
    {26, Type::kF32, 0.0015875, 0.003},
    {30, Type::kF32, 0.003175, 0.003},
    {34, Type::kF32, 0.0015875, 0.002},
    {38, Type::kI16, 2, 2},
    {40, Type::kByte, 0, 0},
    {42, Type::kF64, 0.1, 0.1},
    {50, Type::kF64, 0.1, 0.1},
    {58, Type::kI32, 6, 3},
    {62, Type::kF32, 0, 0},
    {66, Type::kByte, 0, 0},
    {98, Type::kByte, 0, 0},
    {130, Type::kI16, 6, 6},
};

using StyleTest = DimensionTest;

TEST_F(StyleTest, DefaultsAreTheRecordedBytes) {
  DimensionStyle s;
  // The fill pattern exposes any listed field that the initialiser leaves alone: a short would
  // then read as 0xABAB instead of its default.
  std::memset(&s, 0xAB, sizeof s);
  InitDimensionStyle(s);
  ExpectFields(reinterpret_cast<const std::uint8_t*>(&s), kStyleFields, true);
  // Applied on top of the imperial values, so rows with the same number in both columns also check
  // that the metric step leaves those fields right.
  SetMetricStyleDefaults(s);
  ExpectFields(reinterpret_cast<const std::uint8_t*>(&s), kStyleFields, false);

  // The built-in list: imperial first, then four metric styles named by
  // the menu.
  ASSERT_TRUE(BuiltInDimensionStyles);
  ASSERT_EQ(BuiltInDimensionStyles->Count(false), 5);
  const char* names[] = {"Imperial", "Metric", "Metric (building)", "Metric (engineering)",
                         "Metric (survey)"};
  // Style numbers start at 1, while the array of names starts at 0.
  for (std::int32_t k = 1; k <= 5; ++k) {
    BuiltInDimensionStyles->GetAt(k, s);
    // Names carry their length in byte 0 and their characters from byte 1, so the string is built
    // from both and needs no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.name + 1), s.name[0]), names[k - 1]);
    EXPECT_EQ(s.dialogUnit, k == 1 ? 6 : 3);
  }

  // A new chained tool follows built-in style 1; style 2 loads the metric
  // values.
  TMultiDimTool& tool = Chained();
  ASSERT_TRUE(tool.styleList);
  EXPECT_EQ(tool.styleList->currentStyle, 1);
  ExpectFields(reinterpret_cast<const std::uint8_t*>(&tool.settings), kBlockFields, true);
  // The index only selects a style. The block holds its own values, and these are checked after
  // the load call has brought in those of style 2.
  tool.styleList->currentStyle = 2;
  tool.LoadCurrentStyle();
  ExpectFields(reinterpret_cast<const std::uint8_t*>(&tool.settings), kBlockFields, false);
}

// Lengths are in metres, so 0.0001 is the tenth of a millimetre. The cases lie on either side of
// it, 0.00005 counting as equal and 0.0002 as different; the exact limit itself is not tested.
TEST_F(StyleTest, StylesDifferBeyondATenthOfAMillimetreAndNotByNameOrInterval) {
  DimensionStyle base;
  InitDimensionStyle(base);
  struct Case {
    const char* name;
    void (*change)(DimensionStyle&);
    bool differ;
  };
  const Case cases[] = {
      {"nothing", [](DimensionStyle&) {}, false},
      {"text size by 0.00005", [](DimensionStyle& s) { s.textSize += 0.00005f; }, false},
      {"text size by 0.0002", [](DimensionStyle& s) { s.textSize += 0.0002f; }, true},
      {"interval distance", [](DimensionStyle& s) { s.intervalDistance = 0.01f; }, false},
      {"name", [](DimensionStyle& s) { SetStr31Field(s.name, "Other"); }, false},
      {"size 5", [](DimensionStyle& s) { s.sizes[4] = 0.01f; }, true},
      {"font", [](DimensionStyle& s) { s.textFont = 3; }, true},
      {"face", [](DimensionStyle& s) { s.textFace = 1; }, true},
      {"minus tolerance", [](DimensionStyle& s) { s.minusTolerance = 0.2; }, true},
      {"dialog unit", [](DimensionStyle& s) { s.dialogUnit = 3; }, true},
      {"fraction precision", [](DimensionStyle& s) { s.fractionPrecision = 4; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so one change can't hide or cause the result of the
    // next.
    DimensionStyle other = base;
    c.change(other);
    EXPECT_EQ(DimensionStylesDiffer(base, other), c.differ);
    // Asked both ways round, because the sign of a difference must not affect the answer.
    EXPECT_EQ(DimensionStylesDiffer(other, base), c.differ);
  }
}

TEST_F(StyleTest, SwappingReversesNumbersAndKeepsNameAndFace) {
  DimensionStyle s;
  InitDimensionStyle(s);
  SetStr31Field(s.name, "Mine");
  s.textFace = 5;
  // The two bytes differ on purpose. A value such as 0x0101 would look the same after the swap and
  // prove nothing.
  s.textFont = 0x0102;
  DimensionStyle swapped = s;
  SwapDimensionStyle(swapped);
  EXPECT_EQ(std::memcmp(swapped.name, s.name, 32), 0);
  EXPECT_EQ(swapped.textFace, 5);
  EXPECT_EQ(swapped.textFont, 0x0201);
  // Swapping twice must give back the starting record. This alone would also pass if the swap did
  // nothing, which is why the single swap is checked first.
  SwapDimensionStyle(swapped);
  EXPECT_EQ(std::memcmp(&swapped, &s, sizeof s), 0);

  DimToolSettings b = Chained().settings;
  SetStr31Field(b.prefix, "ab");
  SetStr31Field(b.suffix, "cd");
  b.textFace = 3;
  DimToolSettings sb = b;
  SwapDimToolSettings(sb);
  EXPECT_EQ(std::memcmp(sb.prefix, b.prefix, 32), 0);
  EXPECT_EQ(std::memcmp(sb.suffix, b.suffix, 32), 0);
  EXPECT_EQ(sb.textFace, 3);
  // The head was 8, or 0x0008, in a new tool, so its reversed form is 0x0800.
  EXPECT_EQ(sb.startHead, 0x0800);
  SwapDimToolSettings(sb);
  EXPECT_EQ(std::memcmp(&sb, &b, sizeof b), 0);
}

TEST_F(StyleTest, SettingsAreWrittenAndReadBackWithTheirStyleList) {
  TMultiDimTool& tool = Chained();
  DimensionStyle mine;
  InitDimensionStyle(mine);
  SetMetricStyleDefaults(mine);
  SetStr31Field(mine.name, "Mine");
  mine.textSize = 0.005f;
  tool.styleList->Append(mine);
  // Indexes 1 to 5 mean the built-in styles and 6 onwards the tool's own list. The list had one
  // entry before the append, so the new style is entry 2 and index 5 + 2 = 7.
  tool.styleList->currentStyle = 7;  // the second entry of the own list
  tool.LoadCurrentStyle();
  // A new tool has an empty prefix and start head 8, so finding these values in the reader shows
  // that they came from the stream.
  SetStr31Field(tool.settings.prefix, "L=");
  tool.settings.startHead = 3;
  tool.elementCounter = 12;
  const Bytes b = Capture([&](std::int16_t f) { tool.WriteToolSettings(f); });
  // Twelve leading bytes, the 138-byte block, a flag byte and a zero byte, the list's count and
  // current index at four bytes each, then two styles of 96 bytes: 352 in all.
  ASSERT_EQ(b.size(), 12u + 138 + 2 + 8 + 2 * 96);
  EXPECT_EQ(tools_test::Field<std::int32_t>(b, 8), 138);
  EXPECT_EQ(b[150], 1);
  EXPECT_EQ(b[151], 0);
  EXPECT_EQ(tools_test::Field<std::int32_t>(b, 152), 2);
  EXPECT_EQ(tools_test::Field<std::int32_t>(b, 156), 7);

  TMainDocument& other = NewDocument();
  auto& back = *dynamic_cast<TMultiDimTool*>(other.toolHandler->ToolOfKind(20));
  EXPECT_EQ(Replay(b, [&](std::int16_t f) { back.ReadToolSettings(f); }), std::int32_t(b.size()));
  EXPECT_EQ(std::memcmp(&back.settings, &tool.settings, 138), 0);
  EXPECT_EQ(back.elementCounter, 12);
  // The list read replaces the reader's own. A new tool already has one entry, so adding to it
  // would give 3.
  ASSERT_EQ(back.styleList->Count(false), 2);
  EXPECT_EQ(back.styleList->currentStyle, 7);
  // The lookup ignores case and returns the position within the list, 2, not the style index 7.
  EXPECT_EQ(back.styleList->FindByName("MINE"), 2);
  EXPECT_FLOAT_EQ(back.settings.textSize, 0.005f);

  // Flag 0: no list follows; the reader's list and index stay.
  Bytes noList(b.begin(), b.begin() + 152);
  noList[150] = 0;
  TMainDocument& third = NewDocument();
  auto& plain = *dynamic_cast<TMultiDimTool*>(third.toolHandler->ToolOfKind(20));
  // 12 + 138 + 2 = 152 bytes are used up, and the reader must not look for a count after the zero
  // flag.
  EXPECT_EQ(Replay(noList, [&](std::int16_t f) { plain.ReadToolSettings(f); }), 152);
  EXPECT_EQ(plain.styleList->Count(false), 1);
  EXPECT_EQ(plain.styleList->currentStyle, 1);
  // The block is still taken from the stream even though no list came with it; the prefix length 2
  // is that of "L=".
  EXPECT_EQ(plain.settings.startHead, 3);
  EXPECT_EQ(plain.settings.prefix[0], 2);

  // A block of another length is skipped whole; the reader keeps its own
  // and the stream goes on after it.
  Bytes other40(b.begin(), b.begin() + 12);
  // Bytes 8 to 11 hold the block length. With 40 there, the reader should stop after 12 + 40 = 52
  // bytes and leave the final 0x42 unread.
  std::int32_t forty = 40;
  std::memcpy(other40.data() + 8, &forty, 4);
  other40.insert(other40.end(), 40, 0x77);
  other40.push_back(0x42);
  const DimToolSettings before = plain.settings;
  EXPECT_EQ(Replay(other40, [&](std::int16_t f) { plain.ReadToolSettings(f); }), 52);
  EXPECT_EQ(std::memcmp(&plain.settings, &before, 138), 0);
}

TEST_F(StyleTest, SettingsOfTheOtherByteOrderReadAsWritten) {
  TMultiDimTool& tool = Chained();
  // The tool follows its own style, whose face and sizes come back from
  // the list when the settings are read.
  DimensionStyle own;
  tool.styleList->GetAt(1, own);
  SetMetricStyleDefaults(own);
  own.textFace = 0x12;
  own.textSize = 0.0042f;
  // The edit is made on a copy, so it has to be stored back before index 6, the first own style,
  // is loaded.
  tool.styleList->SetAt(1, own);
  tool.styleList->currentStyle = 6;
  tool.LoadCurrentStyle();
  SetStr31Field(tool.settings.prefix, "pre");
  SetStr31Field(tool.settings.suffix, "suf");
  tool.settings.endHead = 5;
  // The bytes a machine of the other order writes: every number reversed.
  DimToolSettings foreign = tool.settings;
  SwapDimToolSettings(foreign);
  DimensionStyle style;
  tool.styleList->GetAt(1, style);
  SwapDimensionStyle(style);
  Bytes b;
  // The leading twelve bytes are three reversed numbers: a fixed opening value, the element
  // counter 9 and the block length 138.
  tools_test::Put<std::uint32_t>(b, __builtin_bswap32(0x54563031u));
  tools_test::Put<std::int32_t>(b, __builtin_bswap32(9));
  tools_test::Put<std::int32_t>(b, __builtin_bswap32(138));
  const auto* fb = reinterpret_cast<const std::uint8_t*>(&foreign);
  b.insert(b.end(), fb, fb + 138);
  // The flag and the byte after it are single bytes, so they are the same in either order.
  b.push_back(1);
  b.push_back(0);
  tools_test::Put<std::int32_t>(b, __builtin_bswap32(1));
  tools_test::Put<std::int32_t>(b, __builtin_bswap32(6));
  const auto* sb = reinterpret_cast<const std::uint8_t*>(&style);
  b.insert(b.end(), sb, sb + 96);

  TMainDocument& other = NewDocument();
  auto& back = *dynamic_cast<TMultiDimTool*>(other.toolHandler->ToolOfKind(20));
  // The flag is global, so it is set just for this read and cleared straight afterwards; left on,
  // it would still be set for later reads.
  ForeignByteOrderFlag = 1;
  Replay(b, [&](std::int16_t f) { back.ReadToolSettings(f); });
  ForeignByteOrderFlag = 0;
  EXPECT_EQ(std::memcmp(&back.settings, &tool.settings, 138), 0);
  EXPECT_EQ(back.settings.endHead, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.settings.prefix + 1), 3), "pre");
  EXPECT_EQ(back.settings.textFace, 0x12);
  // Exact equality holds for the float because reversing its bytes twice restores the same bits.
  EXPECT_EQ(back.settings.textSize, 0.0042f);
  EXPECT_EQ(back.styleList->currentStyle, 6);
  EXPECT_EQ(back.elementCounter, 9);
}

TEST_F(StyleTest, StyleIndexesPickBuiltInOrOwnStylesAndRadiusToolsKeepTheirChainSizes) {
  TMultiDimTool& tool = Chained();
  DimensionStyle own;
  tool.styleList->GetAt(1, own);
  own.textSize = 0.01f;
  tool.styleList->SetAt(1, own);
  struct Case {
    std::int32_t index;
    float textSize;
  };
  // Index 5 is the last built-in style and 6 the first own one, so the border between the two
  // lists is covered. Ending with 1 checks the way back from an own style to a built-in one.
  for (const Case c : {Case{5, 0.0035f}, Case{6, 0.01f}, Case{1, 0.003175f}}) {
    SCOPED_TRACE(c.index);
    tool.styleList->currentStyle = c.index;
    tool.LoadCurrentStyle();
    EXPECT_EQ(tool.settings.textSize, c.textSize);
  }

  // Radius (1522) and diameter (1523) tools take size 1 but not sizes 2 to
  // 5, the marker choices or the interval distance.
  for (std::int16_t kind : {std::int16_t(21), std::int16_t(23)}) {
    SCOPED_TRACE(kind);
    auto& radius = *dynamic_cast<TDimmTool*>(handler_->ToolOfKind(kind));
    // The planted 0.5 matches no built-in size, and the markers and interval below are likewise
    // unlike the defaults, so any value the load overwrites will show.
    radius.settings.sizes[1] = radius.settings.sizes[2] = 0.5f;
    radius.settings.sizes[3] = radius.settings.sizes[4] = 0.5f;
    radius.settings.firstMarker = 9;
    radius.settings.secondMarker = 9;
    radius.settings.intervalDistance = 0.25f;
    radius.styleList->currentStyle = 2;
    radius.LoadCurrentStyle();
    // Size 1 and the unit must change to the metric values. Without these two checks, the ones
    // below would also pass if the load did nothing at all.
    EXPECT_EQ(radius.settings.sizes[0], 0.002f);
    EXPECT_EQ(radius.settings.dialogUnit, 3);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(radius.settings.sizes[i], 0.5f);
    EXPECT_EQ(radius.settings.firstMarker, 9);
    EXPECT_EQ(radius.settings.secondMarker, 9);
    EXPECT_EQ(radius.settings.intervalDistance, 0.25f);
  }
}

}  // namespace
}  // namespace dimensions_test

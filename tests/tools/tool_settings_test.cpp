// The tool-handler section of a drawing file: its bytes for a new document,
// writing and reading back, the other byte order and damaged sections.
#include "tests/tools/tools_test_support.h"

namespace tools_test {
namespace {

constexpr std::uint32_t kTagV10 = 0x56312E30;   // 'V1.0'
constexpr std::uint32_t kTagTV01 = 0x54563031;  // 'TV01'

class ToolSettingsTest : public ToolsTest {
 protected:
  Bytes Section(TToolHandler& h) {
    return Capture([&](std::int16_t f) { h.Write(f); });
  }
  // The block bytes of a handler.
  static Bytes BlockOf(TToolHandler& h) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&SettingsBlockOf(h));
    return Bytes(p, p + 204);
  }
  static std::int16_t ReadFailure(TToolHandler& h, const Bytes& bytes) {
    try {
      Replay(bytes, [&](std::int16_t f) { h.Read(f); });
    } catch (const tb::FailureError& e) {
      return e.code();
    }
    return 0;
  }
};

TEST_F(ToolSettingsTest, NewDocumentWritesTheDefaultSection) {
  gPreferences.roundingRadius = 0.25;
  TMainDocument& d = NewDocument();
  const Bytes b = Section(*d.toolHandler);
  // Every tool's record is 12 bytes; the parallel polyline's (kind 29)
  // carries its 18 bytes of band settings behind, and the chained,
  // radius, diameter and baseline dimension tools (kinds 20, 21, 23, 54)
  // their settings block, list flag, list head and one style; the leader
  // (kind 5) its block and the list flag 0; the angular dimension (kind
  // 22) its own block of 106 bytes and its list; the two light tools
  // (kinds 44 and 45) their 26 bytes each; the walk-through (kind 39) its
  // 44 bytes of movie settings.
  ASSERT_EQ(b.size(), 4u + 204 + 2 + 92 * 12 + 18 + 4 * (138 + 2 + 8 + 96) + 138 + 2 +
                          (106 + 2 + 8 + 96) + 2 * 26 + 44);
  EXPECT_EQ(Field<std::int32_t>(b, 0), 204);
  const std::size_t k = 4;  // the block
  struct FieldCase {
    std::size_t offset;
    double value;
    int size;  // 2, 4 (int), -4 (float), 8 (double), 1
  };
  const FieldCase fields[] = {
      {4, 1, 2},      {6, 1, 2},      {8, 0, 2},      {10, 0, 2},     {12, 0, 2},
      {14, 0, 2},     {16, 3, 4},     {20, 0, 1},     {22, 0.0, 8},   {30, 1.0, 8},
      {38, 0, 8},     {46, 0, 8},     {54, 1.0, 8},   {62, 1, 2},     {64, 0, 2},
      {70, 0, 2},     {76, 12.0, -4}, {82, 0, 1},     {84, 0, 2},     {86, 0, 2},
      {92, 1, 2},     {94, 1.0, 8},   {102, 1.0, 8},  {110, 0, 1},    {112, 20, 2},
      {114, 0, 8},    {122, 0, 8},    {130, 18.0, 8}, {138, 1, 1},    {139, 1, 1},
      {140, 1, 1},    {141, 0, 1},    {142, 0, 8},    {166, 0, 2},    {168, 1, 4},
      {172, 0.25, 8}, {180, 0.25, 8}, {188, 0.25, 8}, {196, 45.0, 8},
  };
  EXPECT_EQ(Field<std::uint32_t>(b, k), kTagV10);
  EXPECT_EQ(b[k], '0');  // the tag in this machine's order
  for (const FieldCase& f : fields) {
    SCOPED_TRACE(f.offset);
    switch (f.size) {
      case 1:
        EXPECT_EQ(b[k + f.offset], f.value);
        break;
      case 2:
        EXPECT_EQ(Field<std::int16_t>(b, k + f.offset), f.value);
        break;
      case 4:
        EXPECT_EQ(Field<std::int32_t>(b, k + f.offset), f.value);
        break;
      case -4:
        EXPECT_EQ(Field<float>(b, k + f.offset), f.value);
        break;
      default:
        EXPECT_EQ(Field<double>(b, k + f.offset), f.value);
        break;
    }
  }
  EXPECT_EQ(Field<std::int16_t>(b, 208), 93);
  constexpr int kParallelRecord = 28;  // kind 29
  // Records 19, 20, 22 and 53: kinds 20, 21, 23 and 54; record 4: the
  // leader; record 21: the angular dimension.
  const auto isDimensionRecord = [](int i) { return i == 19 || i == 20 || i == 22 || i == 53; };
  constexpr int kLeaderRecord = 4;
  constexpr int kAngularRecord = 21;
  std::size_t r = 210;
  for (int i = 0; i < 92; ++i) {
    std::int32_t own = 0;
    if (i == kParallelRecord) own = 18;
    if (isDimensionRecord(i) || i == kLeaderRecord) own = 138;
    if (i == kAngularRecord) own = 106;
    if (i == 43 || i == 44) own = 26;  // the spot and point lights
    if (i == 38) own = 44;             // the walk-through's movie settings
    EXPECT_EQ(Field<std::uint32_t>(b, r), kTagTV01) << "record " << i;
    EXPECT_EQ(Field<std::int32_t>(b, r + 4), 0);
    EXPECT_EQ(Field<std::int32_t>(b, r + 8), own) << "record " << i;
    r += 12 + std::size_t(own);
    if (isDimensionRecord(i) || i == kAngularRecord) {
      // The list flag, one style and current style 1.
      EXPECT_EQ(b[r], 1) << "record " << i;
      EXPECT_EQ(Field<std::int32_t>(b, r + 2), 1);
      EXPECT_EQ(Field<std::int32_t>(b, r + 6), 1);
      r += 2 + 8 + 96;
    }
    if (i == kLeaderRecord) {
      EXPECT_EQ(b[r], 0);  // no style list
      r += 2;
    }
  }
  EXPECT_EQ(r, b.size());
}

TEST_F(ToolSettingsTest, ReadingBackRestoresSettingsAndTheNameCount) {
  TMainDocument& a = NewDocument();
  TToolHandler& ha = *a.toolHandler;
  ha.currentPen = PenRecord{4, 5, 1, 2, 3};
  ha.textSize = 17.5f;
  ha.chamferKind = 3;
  ha.drawIn3D = 1;
  ha.walkPathCounter = 7;
  tb::Str31 name;
  for (int i = 0; i < 5; ++i) ha.ToolOfKind(4)->NextElementName(name);
  ha.ToolOfKind(92)->elementCounter = 41;
  const Bytes b = Section(ha);

  TMainDocument& c = NewDocument();
  TToolHandler& hc = *c.toolHandler;
  EXPECT_EQ(Replay(b, [&](std::int16_t f) { hc.Read(f); }), std::int32_t(b.size()));
  EXPECT_EQ(BlockOf(hc), BlockOf(ha));
  EXPECT_EQ(hc.ToolOfKind(92)->elementCounter, 41);
  hc.ToolOfKind(4)->NextElementName(name);
  EXPECT_EQ(name.Str(), "Line 6");
  EXPECT_EQ(hc.ToolOfKind(4)->settingsMismatch, 0);
}

// A section as a machine of the other byte order writes it, built from this
// test's own table of fields.
TEST_F(ToolSettingsTest, OtherByteOrderReadsBackEveryField) {
  Bytes b;
  PutOther<std::int32_t>(b, 204);
  PutOther<std::uint32_t>(b, kTagV10);
  for (std::int16_t v : {2, 3, -1, 4, 5}) PutOther(b, v);  // pen
  PutOther<std::int16_t>(b, 6);                            // fill pattern
  PutOther<std::int32_t>(b, 4);                            // mapping kind
  b.push_back(1);                                          // placing flag
  b.push_back(0xEE);                                       // padding, kept
  for (double v : {0.6, 0.8, 10.5, -3.25, 2.5}) PutOther(b, v);
  PutOther<std::int16_t>(b, 2);                               // texture mode
  for (std::uint16_t v : {1, 2, 3, 4, 5, 6}) PutOther(b, v);  // pen, fill colour
  PutOther<float>(b, 9.5f);                                   // text size
  PutOther<std::int16_t>(b, 21);                              // font
  b.push_back(5);                                             // style
  b.push_back(0);
  PutOther<std::int16_t>(b, -1);                     // justification
  for (std::uint16_t v : {7, 8, 9}) PutOther(b, v);  // text colour
  PutOther<std::int16_t>(b, 3);                      // 3D mode
  for (double v : {2.0, 3.0}) PutOther(b, v);
  b.push_back(1);
  b.push_back(0);
  PutOther<std::int16_t>(b, 12);
  for (double v : {1.5, 2.5, 30.0}) PutOther(b, v);
  for (std::uint8_t v : {0, 1, 0, 1}) b.push_back(v);  // side flags, 3D drawing
  for (double v : {0.1, 0.2, 0.3}) PutOther(b, v);
  PutOther<std::int16_t>(b, 4);  // walk-path counter
  PutOther<std::int32_t>(b, 2);  // chamfer kind
  for (double v : {0.5, 0.75, 1.0, 30.0}) PutOther(b, v);
  ASSERT_EQ(b.size(), 208u);
  PutOther<std::int16_t>(b, 93);
  for (int k = 1; k < 93; ++k) {
    PutOther<std::uint32_t>(b, kTagTV01);
    PutOther<std::int32_t>(b, k == 4 ? 258 : 0);
    PutOther<std::int32_t>(b, 0);
  }

  TMainDocument& d = NewDocument();
  TToolHandler& h = *d.toolHandler;
  ForeignByteOrderFlag = 1;
  EXPECT_EQ(Replay(b, [&](std::int16_t f) { h.Read(f); }), std::int32_t(b.size()));
  ForeignByteOrderFlag = 0;
  // The tag is taken as it stands in the file, in the writer's order.
  EXPECT_EQ(+h.settingsTag, 0x302E3156u);
  EXPECT_EQ(+h.currentPen.lineType, 3);
  EXPECT_EQ(+h.currentPen.lineAlignment, -1);
  EXPECT_EQ(+h.currentPen.endHead, 5);
  EXPECT_EQ(+h.currentFill, 6);
  EXPECT_EQ(+h.mappingKind, 4);
  EXPECT_EQ(+h.texturePlacing, 1);
  EXPECT_EQ(+h.padding21, 0xEE);
  EXPECT_EQ(+h.textureDirection[1], 0.8);
  EXPECT_EQ(+h.textureRadius, 2.5);
  EXPECT_EQ(+h.textureMode, 2);
  EXPECT_EQ(+h.fillColour.blue, 6);
  EXPECT_EQ(+h.textSize, 9.5f);
  EXPECT_EQ(+h.textFont, 21);
  EXPECT_EQ(+h.textStyle, 5);
  EXPECT_EQ(+h.textJustification, -1);
  EXPECT_EQ(+h.textColour.green, 8);
  EXPECT_EQ(+h.mode3D, 3);
  EXPECT_EQ(+h.extrudeValues[1], 3.0);
  EXPECT_EQ(+h.revolveSegments, 12);
  EXPECT_EQ(+h.revolveValues[2], 30.0);
  EXPECT_EQ(+h.sideFlags[1], 1);
  EXPECT_EQ(+h.drawIn3D, 1);
  EXPECT_EQ(+h.constructionReals[2], 0.3);
  EXPECT_EQ(+h.walkPathCounter, 4);
  EXPECT_EQ(+h.chamferKind, 2);
  EXPECT_EQ(+h.chamferDistances[1], 0.75);
  EXPECT_EQ(+h.chamferAngle, 30.0);
  EXPECT_EQ(+h.ToolOfKind(4)->elementCounter, 258);
}

TEST_F(ToolSettingsTest, DamagedSectionsFollowTheRulesAndARefusalChangesNothing) {
  TMainDocument& source = NewDocument();
  source.toolHandler->textSize = 30.0f;
  source.toolHandler->chamferAngle = 10.0;
  source.toolHandler->ToolOfKind(4)->elementCounter = 9;
  const Bytes good = Section(*source.toolHandler);
  const Bytes block(good.begin() + 4, good.begin() + 208);
  const Bytes tail(good.begin() + 208, good.end());  // tool count and records

  auto withLength = [&](std::int32_t length, std::size_t blockBytes, std::size_t extra) {
    Bytes b;
    Put(b, length);
    b.insert(b.end(), block.begin(),
             block.begin() + std::ptrdiff_t(std::min<std::size_t>(blockBytes, 204)));
    b.insert(b.end(), extra, 0xAB);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  Bytes extraTools = good;
  // Two more tools than this program has: their records are skipped,
  // the second with 3 bytes of own settings.
  extraTools[208] = 95;
  for (int i = 0; i < 2; ++i) {
    Put<std::uint32_t>(extraTools, kTagTV01);
    Put<std::int32_t>(extraTools, 77);
    Put<std::int32_t>(extraTools, i == 1 ? 3 : 0);
  }
  extraTools.insert(extraTools.end(), 3, 0x11);
  Bytes ownLength = good;
  // Kind 6 follows the leader's record (kind 5: 12 + 138 + 2 bytes).
  constexpr std::size_t kKind6 = 210 + 12 * 4 + 152;
  std::memcpy(ownLength.data() + kKind6 + 8, "\x05\x00\x00\x00", 4);
  // Kind 5 keeps own settings in a later version: 3 bytes, skipped.
  Bytes ownSettings(good.begin(), good.begin() + 210 + 12 * 4);
  Put<std::uint32_t>(ownSettings, kTagTV01);
  Put<std::int32_t>(ownSettings, 0);
  Put<std::int32_t>(ownSettings, 3);
  ownSettings.insert(ownSettings.end(), 3, 0x22);
  ownSettings.insert(ownSettings.end(), good.begin() + kKind6, good.end());
  Bytes cut(good.begin(), good.begin() + 400);
  Bytes hugeOwn = extraTools;
  std::memcpy(hugeOwn.data() + hugeOwn.size() - 3 - 4, "\xFF\xFF\x00\x00", 4);

  struct DamageCase {
    const char* name;
    Bytes bytes;
    std::int16_t failure;  // 0: read
    float textSize;        // after the read
    double chamferAngle;
  };
  const DamageCase cases[] = {
      // Longer: 204 bytes are taken and the rest skipped.
      {"length 300", withLength(300, 204, 96), 0, 30.0f, 10.0},
      // Shorter: the text size (offset 76) is read, the chamfer angle
      // (offset 196) keeps its value.
      {"length 100", withLength(100, 100, 0), 0, 30.0f, 45.0},
      {"length -1", withLength(-1, 0, 0), 1, 12.0f, 45.0},
      {"length past the data", withLength(5000, 204, 0), 1, 12.0f, 45.0},
      {"tool count above 93", extraTools, 0, 30.0f, 10.0},
      {"base record with own length 5", ownLength, 1, 12.0f, 45.0},
      {"own settings of a later kind", ownSettings, 0, 30.0f, 10.0},
      {"own length past the data", hugeOwn, 1, 12.0f, 45.0},
      {"cut short", cut, 1, 12.0f, 45.0},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& d = NewDocument();
    TToolHandler& h = *d.toolHandler;
    h.ToolOfKind(4)->elementCounter = 2;
    const Bytes before = BlockOf(h);
    EXPECT_EQ(ReadFailure(h, c.bytes), c.failure);
    EXPECT_EQ(+h.textSize, c.textSize);
    EXPECT_EQ(+h.chamferAngle, c.chamferAngle);
    if (c.failure != 0) {
      EXPECT_EQ(BlockOf(h), before);
      EXPECT_EQ(+h.ToolOfKind(4)->elementCounter, 2);
    } else {
      EXPECT_EQ(+h.ToolOfKind(4)->elementCounter, 9);
      EXPECT_EQ(Replay(c.bytes, [&](std::int16_t f) { h.Read(f); }), std::int32_t(c.bytes.size()));
    }
  }
}

}  // namespace
}  // namespace tools_test

// Material library files: the bytes a material document writes, reading
// them back in either byte order, older versions brought up to date, and
// damaged files that must leave the document as it was made.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "attributes/material_document.h"
#include "attributes/material_pictures.h"
#include "material_test_support.h"
#include "platform/framework/stream.h"
#include "platform/quickdraw/picture_files.h"

namespace attrtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes HandleBytes(tb::Handle h) { return Bytes(tb::Bytes(h).begin(), tb::Bytes(h).end()); }

Bytes Written(TMaterialDocument& doc) {
  fw::THandleStream stream(tb::NewHandle(0), true);
  doc.WriteMaterial(stream);
  return HandleBytes(stream.GetHandle());
}

void ReadInto(TMaterialDocument& doc, const Bytes& bytes) {
  tb::Handle block;
  ASSERT_EQ(tb::PtrToHand(bytes.data(), &block, static_cast<tb::Size>(bytes.size())), 0);
  fw::THandleStream stream(block, true);
  doc.ReadMaterial(stream);
}

// A picture's bytes as the file holds them (header big-endian).
Bytes Stored(tb::PicHandle pic) {
  Bytes b = HandleBytes(pic);
  tb::FlipPictureHeader(b);
  return b;
}

// Appends numbers big-endian or in host order.
struct Writer {
  bool big = false;
  Bytes b;
  void Raw(const void* p, std::size_t n) {
    b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
  }
  void Num(const void* p, std::size_t n) {
    Bytes v(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    if (big) std::reverse(v.begin(), v.end());
    Raw(v.data(), n);
  }
  void U32(std::uint32_t v) { Num(&v, 4); }
  void I16(std::int16_t v) { Num(&v, 2); }
  void F32(float v) { Num(&v, 4); }
  void R(const tb::Rect& r) {
    for (std::int16_t v : {r.top, r.left, r.bottom, r.right}) I16(v);
  }
  // The record from its field table, field by field.
  void Record(const MaterialRecord& r) {
    Raw(&r.name, 64);
    F32(r.horizontalSize);
    F32(r.verticalSize);
    I16(r.levelCount);
    R(r.imageFrame);
    R(r.textureFrame);
    R(r.levelsFrame);
    for (const tb::Rect& level : r.levelRects) R(level);
    I16(r.brightness1);
    I16(r.brightness2);
    I16(r.reflection);
    I16(r.transparency);
    for (const auto& size : r.levelSizes)
      for (std::int16_t v : size) I16(v);
  }
  void Picture(tb::PicHandle pic) {
    if (!pic) {
      U32(0);
      return;
    }
    const Bytes stored = Stored(pic);
    U32(static_cast<std::uint32_t>(stored.size()));
    Raw(stored.data(), stored.size());
  }
};

// A material with an 8 x 6 texture and every value set.
void MakeSample(TMaterialDocument& doc) {
  ASSERT_TRUE(doc.BuildMaterialPictures(MakeTexture(8, 6, [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 40), 90};
  })));
  doc.Record().name.Assign("Granite");
  doc.SetMaterialParameters(128, 64, 200, 256, 0.75f);
  doc.SetTrailingValue(0x01020304);
}

void ExpectSameRecord(const MaterialRecord& a, const MaterialRecord& b) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(a.name.Str(), b.name.Str());
  EXPECT_FLOAT_EQ(a.horizontalSize, b.horizontalSize);
  EXPECT_FLOAT_EQ(a.verticalSize, b.verticalSize);
}

TEST(MaterialFile, WrittenBytesFollowTheLayout) {
  TMaterialDocument doc;
  MakeSample(doc);
  EXPECT_FLOAT_EQ(doc.Record().verticalSize, 0.5625f);  // 0.75 x 6 / 8
  const Bytes b = Written(doc);
  ASSERT_GE(b.size(), 8u + 344u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "2.1V");
  EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 344);
  EXPECT_EQ(std::memcmp(b.data() + 8, &doc.Record(), 344), 0);
  std::size_t at = 352;
  for (tb::PicHandle pic : {doc.Preview(), doc.Texture(), doc.Levels()}) {
    ASSERT_TRUE(pic);
    const Bytes stored = Stored(pic);
    std::uint32_t length = 0;
    std::memcpy(&length, b.data() + at, 4);
    ASSERT_EQ(length, stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), b.begin() + at + 4));
    at += 4 + length;
  }
  std::int32_t trailing = 0;
  ASSERT_EQ(b.size(), at + 4);
  std::memcpy(&trailing, b.data() + at, 4);
  EXPECT_EQ(trailing, 0x01020304);
  // The document's pictures stay in host order.
  EXPECT_EQ(tb::GetPictureFrame(doc.Preview()), (tb::Rect{0, 0, 40, 40}));
}

TEST(MaterialFile, BothByteOrdersReadToTheSameMaterial) {
  TMaterialDocument sample;
  MakeSample(sample);
  Writer big;
  big.big = true;
  big.U32(kMaterialVersion12);
  big.U32(344);
  big.Record(sample.Record());
  big.Picture(sample.Preview());
  big.Picture(sample.Texture());
  big.Picture(sample.Levels());
  big.U32(0x01020304);
  ASSERT_EQ(big.b[0], 'V');
  for (const Bytes& bytes : {Written(sample), big.b}) {
    SCOPED_TRACE(bytes[0] == 'V' ? "big-endian" : "little-endian");
    TMaterialDocument doc;
    ReadInto(doc, bytes);
    ExpectSameRecord(doc.Record(), sample.Record());
    EXPECT_EQ(HandleBytes(doc.Preview()), HandleBytes(sample.Preview()));
    EXPECT_EQ(HandleBytes(doc.Texture()), HandleBytes(sample.Texture()));
    EXPECT_EQ(HandleBytes(doc.Levels()), HandleBytes(sample.Levels()));
    // The trailing value is kept as its four bytes stand, in either order.
    EXPECT_EQ(doc.TrailingValue(), bytes[0] == 'V' ? 0x04030201 : 0x01020304);
  }
}

TEST(MaterialFile, OlderVersionsGetTheirPreviewAndLevelsMadeAnew) {
  TMaterialDocument sample;
  MakeSample(sample);
  struct OldCase {
    std::uint32_t version;
    bool texture;
    std::int32_t trailingAfter;
  };
  const OldCase cases[] = {
      {kMaterialVersion10, true, 1}, {kMaterialVersion11, true, 7}, {kMaterialVersion11, false, 7}};
  for (const OldCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.version & 0xFF) + (c.texture ? " with" : " without"));
    // Stale frames and an empty preview and levels: only the texture counts.
    MaterialRecord record = sample.Record();
    record.imageFrame = tb::Rect{1, 2, 3, 4};
    record.levelCount = c.texture ? 2 : 0;
    Writer w;
    w.U32(c.version);
    w.U32(344);
    w.Record(record);
    w.U32(0);
    w.Picture(c.texture ? sample.Texture() : tb::kNoHandle);
    w.U32(0);
    if (c.version != kMaterialVersion10) w.U32(7);
    TMaterialDocument doc;
    ReadInto(doc, w.b);
    EXPECT_EQ(doc.TrailingValue(), c.trailingAfter);
    EXPECT_EQ(doc.Record().name.Str(), "Granite");
    EXPECT_EQ(doc.Record().brightness1, 128);
    if (c.texture) {
      ASSERT_TRUE(doc.Preview());
      ASSERT_TRUE(doc.Levels());
      EXPECT_EQ(HandleBytes(doc.Preview()), HandleBytes(sample.Preview()));
      EXPECT_EQ(HandleBytes(doc.Levels()), HandleBytes(sample.Levels()));
      EXPECT_EQ(doc.Record().imageFrame, sample.Record().imageFrame);
      EXPECT_EQ(doc.Record().levelCount, sample.Record().levelCount);
    } else {
      EXPECT_FALSE(doc.Preview());
      EXPECT_FALSE(doc.Levels());
    }
  }
}

TEST(MaterialFile, DamagedFilesKeepTheConstructionValues) {
  TMaterialDocument sample;
  MakeSample(sample);
  const TMaterialDocument fresh;
  struct DamageCase {
    const char* name;
    std::function<void(Writer&)> write;
    bool recordTaken;
  };
  const auto body = [&](Writer& w, std::uint32_t version, std::uint32_t size, std::int16_t levels) {
    w.U32(version);
    w.U32(size);
    MaterialRecord r = sample.Record();
    r.levelCount = levels;
    w.Record(r);
  };
  const DamageCase cases[] = {
      {"unknown version",
       [&](Writer& w) {
         body(w, 0x56322E30, 344, 3);
         w.Picture(sample.Preview());
       },
       false},
      {"record size 300",
       [&](Writer& w) {
         body(w, kMaterialVersion12, 300, 3);
         w.Picture(sample.Preview());
       },
       false},
      {"level count 200",
       [&](Writer& w) {
         body(w, kMaterialVersion12, 344, 200);
         w.Picture(sample.Preview());
       },
       false},
      {"level count 200, other byte order",
       [&](Writer& w) {
         w.big = true;
         body(w, kMaterialVersion12, 344, 200);
         w.Picture(sample.Preview());
       },
       false},
      {"picture length past the end",
       [&](Writer& w) {
         body(w, kMaterialVersion12, 344, 3);
         w.U32(0x7FFFFFF0);
         w.Picture(sample.Texture());
       },
       true},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    c.write(w);
    TMaterialDocument doc;
    ReadInto(doc, w.b);
    EXPECT_FALSE(doc.Preview());
    EXPECT_FALSE(doc.Texture());
    EXPECT_FALSE(doc.Levels());
    EXPECT_EQ(doc.TrailingValue(), 1);
    if (c.recordTaken) {
      EXPECT_EQ(doc.Record().name.Str(), "Granite");
    } else {
      ExpectSameRecord(doc.Record(), fresh.Record());
    }
  }
}

TEST(MaterialFile, NewMaterialsAreNumberedInARow) {
  TMaterialDocument first, second;
  const std::string a = first.MakeUntitledName();
  const std::string b = second.MakeUntitledName();
  ASSERT_EQ(a.rfind("Material-", 0), 0u);
  ASSERT_EQ(b.rfind("Material-", 0), 0u);
  EXPECT_EQ(std::stoi(b.substr(9)), std::stoi(a.substr(9)) + 1);
  // A document with a title keeps it.
  first.SetTitle("Slate");
  EXPECT_EQ(first.MakeUntitledName(), "Slate");
}

}  // namespace
}  // namespace attrtest

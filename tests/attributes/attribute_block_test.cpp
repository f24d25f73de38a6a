// The attribute block: a drawing's user entries written, read into a fresh
// drawing and written again; the same block in the other byte order; and
// damaged blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "attributes/attribute_tables.h"
#include "attributes/materials_folder.h"
#include "attributes_fixture.h"
#include "platform/files/file_spec.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"

namespace attrtest {
namespace {

// A picture of two coloured rectangles, recorded on an offscreen world.
tb::PicHandle MakePicture(std::int16_t height, std::int16_t width) {
  const tb::Rect frame{0, 0, height, width};
  tb::GWorldPtr world = nullptr;
  EXPECT_EQ(tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr oldPort = nullptr;
  tb::GDHandle oldDevice = nullptr;
  // The port and device in use are saved here and set again before the world is disposed of, so
  // that the current port does not point at a world that is gone.
  tb::GetGWorld(&oldPort, &oldDevice);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle pic = tb::OpenPicture(&frame);
  const tb::RGBColor red{65535, 0, 0}, blue{0, 0, 65535};
  tb::RGBForeColor(&red);
  // The width is halved as an integer: 20 gives red columns 0 to 9 and blue 10 to 19, and an odd
  // width leaves the extra column to blue.
  const tb::Rect left{0, 0, height, static_cast<std::int16_t>(width / 2)};
  tb::PaintRect(&left);
  tb::RGBForeColor(&blue);
  const tb::Rect right{0, static_cast<std::int16_t>(width / 2), height, width};
  tb::PaintRect(&right);
  tb::ClosePicture();
  tb::SetGWorld(oldPort, oldDevice);
  tb::DisposeGWorld(world);
  // The handle passes to the caller, which must dispose of it.
  return pic;
}

// Little-endian bytes of a hand-made material library file.
std::vector<std::uint8_t> MaterialFileBytes(std::int16_t levelCount, bool withPreview,
                                            std::uint32_t version = kMaterialVersion12) {
  std::vector<std::uint8_t> b;
  const auto put = [&](const void* p, std::size_t n) {
    b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
  };
  const std::int32_t size = kMaterialRecordSize;
  // Version and record size take the first 8 bytes, so the record starts at file offset 8. The
  // test of damaged library files patches bytes by these positions.
  put(&version, 4);
  put(&size, 4);
  MaterialRecord r;
  r.name.Assign("Walnut");
  r.horizontalSize = 0.5f;
  r.verticalSize = 0.25f;
  r.levelCount = levelCount;
  r.brightness1 = 128;
  put(&r, sizeof r);
  std::vector<std::uint8_t> preview;
  if (withPreview) {
    tb::PicHandle pic = MakePicture(40, 40);
    // The bytes are copied out of the handle, so the header is flipped in the copy and the handle
    // can go at once.
    preview.assign(tb::Bytes(pic).begin(), tb::Bytes(pic).end());
    tb::FlipPictureHeader(preview);  // stored form
    tb::DisposeHandle(pic);
  }
  // Without a preview the vector is empty, so the length written is 0 and no bytes follow it.
  const std::int32_t length = static_cast<std::int32_t>(preview.size()), none = 0, trailing = 1;
  put(&length, 4);
  put(preview.data(), preview.size());
  put(&none, 4);
  put(&none, 4);
  put(&trailing, 4);
  return b;
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // An ofstream does not create missing folders, so they are made first. The stream below is a
  // temporary: the file is closed at the end of the statement and can be read straight away.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Reverses the fields of a block written little-endian, walking it with a
// field table of its own: 'n' numbers of the given width, 't' text.
class OtherOrder {
 public:
  explicit OtherOrder(std::vector<std::uint8_t> b) : b_(std::move(b)) {}
  // Takes the value before turning its bytes round, so counts and lengths come back usable while
  // the block changes under the walk. The copy fills the low bytes of v, which gives the right
  // number on a little-endian machine.
  std::uint32_t Num(int width) {
    std::uint32_t v = 0;
    std::memcpy(&v, &b_[at_], static_cast<std::size_t>(width));
    std::reverse(b_.begin() + at_, b_.begin() + at_ + width);
    at_ += static_cast<std::size_t>(width);
    return v;
  }
  void Nums(std::initializer_list<int> widths) {
    for (int w : widths) Num(w);
  }
  void Text(std::size_t n) { at_ += n; }
  std::vector<std::uint8_t> Done() {
    // A field table that stops short of the end would leave the tail in the old order, so the walk
    // has to end exactly at the block's size.
    EXPECT_EQ(at_, b_.size()) << "the field table covers the whole block";
    return b_;
  }

  void Counted(int repeat, const std::function<void()>& record) {
    Num(4);  // tag
    const auto count = static_cast<std::int16_t>(Num(2));
    // `repeat` is for entries made of several equal parts: one hatch with repeat 4 runs the record
    // four times.
    for (int i = 0; i < count * repeat; ++i) record();
  }

 private:
  std::vector<std::uint8_t> b_;
  std::size_t at_ = 0;
};

// Turns a block into what a machine of the other byte order would write. The tables must come in
// the order the writer uses, because nothing but the running position tells where the next one
// starts.
std::vector<std::uint8_t> ToOtherByteOrder(const std::vector<std::uint8_t>& block) {
  OtherOrder o(block);
  // A colour is three 2-byte numbers and 32 bytes of text, 38 bytes together; text has no byte
  // order and is stepped over.
  o.Counted(1, [&] { o.Nums({2, 2, 2}), o.Text(32); });           // colours
  o.Counted(1, [&] { o.Num(4); });                                // weights
  o.Counted(1, [&] { o.Nums({2, 4, 4, 4, 4}); });                 // heads
  o.Counted(1, [&] { o.Nums({2, 4, 4, 4, 4, 4, 4, 4, 4, 4}); });  // line types
  o.Counted(1, [&] {                                              // patterns
    o.Num(2);
    EXPECT_EQ(o.Num(4), 50u);
    // The pixel map field by field: 4 + 7 x 2 + 3 x 4 + 4 x 2 + 3 x 4 = 50 bytes, the length
    // checked just above.
    o.Nums({4, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 2, 2, 2, 2, 4, 4, 4});
    const std::uint32_t tableBytes = o.Num(4);
    o.Nums({4, 2, 2});
    // The colour table's 8-byte head has been turned already, so the count starts at 8; a table of
    // 16 bytes has one entry of four 2-byte numbers left.
    for (std::uint32_t e = 8; e < tableBytes; e += 8) o.Nums({2, 2, 2, 2});
    const std::uint32_t dataBytes = o.Num(4);
    // Pixel data is turned in 4-byte words, so 64 bytes make 16 words.
    for (std::uint32_t w = 0; w < dataBytes; w += 4) o.Num(4);
  });
  o.Counted(4, [&] { o.Nums({2, 2, 2, 4, 4, 4, 4}); });  // hatches, four families
  o.Counted(1, [&] {                                     // materials
    // Num turns the length round but answers its old value, which is how many bytes of name to
    // step over.
    o.Text(o.Num(4));
    o.Text(o.Num(4));  // the preview is in stored form either way
  });
  // A class record is handled as 288 bytes of text, so nothing in it is turned.
  o.Counted(1, [&] { o.Text(288); });  // classes
  return o.Done();
}

class AttributeBlock : public AttributesTest {
 protected:
  // The drawing of the fixture: two user colours, a weight, a head, a line
  // type, a pattern made from a picture, a hatch, a class and a material.
  void Fill(TAttributeTables& t) {
    const tb::RGBColor c1{1000, 2000, 3000}, c2{65535, 32768, 1};
    t.Colours().AddEntry(&c1);
    t.Colours().AddEntry(&c2);
    const float weight = 0.0042f;
    t.LineWeights().AddEntry(&weight);
    LineHeadEntry head{5, 1.5f, 2.5f, 0.002f, 0.003f};
    t.LineHeads().AddEntry(&head);
    LineTypeEntry dashes;
    dashes.count = 4;
    dashes.lengths[0] = 0.004f;
    dashes.lengths[1] = 0.001f;
    dashes.lengths[2] = 0.0005f;
    dashes.lengths[3] = 0.001f;
    t.LineTypes().AddEntry(&dashes);
    tb::PicHandle pic = MakePicture(20, 300);
    // The picture is 300 wide and 20 high on purpose: neither side is kept by the conversion, and
    // a test below checks the resulting 128 x 16.
    tb::PixPatHandle pattern = PictureToPixPat(pic, true);
    tb::DisposeHandle(pic);
    EXPECT_TRUE(pattern);
    t.FillPatterns().AddEntry(&pattern.id);
    HatchEntry hatch;
    hatch.families[0] = HatchFamily{3, 2, 4, 0.001f, 0.002f, 0.004f, 60.0f};
    // Filling the first and the fourth family, with two left at their defaults, shows a family
    // that is dropped or shifted.
    hatch.families[3] = HatchFamily{255, 1, 1, 0, 0, 0.01f, -15.0f};
    t.Hatches().AddEntry(&hatch);
    ElementClassRecord cls = InitClassRecord();
    cls.name.Assign("Doors");
    cls.fieldNames[0].Assign("Width");
    cls.fieldNames[7].Assign("Fire rating");
    t.ElementClasses().AddEntry(&cls);
    // The library has to be on disk before it is added, since the entry is made from the file.
    WriteFile(MaterialsDir() / "Walnut.OBM", MaterialFileBytes(0, true));
    EXPECT_EQ(t.Materials().MaterialsAddLibraryFile(
                  new TMaterialFile("Walnut.OBM", MaterialsDir() / "Walnut.OBM"), true),
              0);
  }
  std::vector<std::uint8_t> Block(TAttributeTables& t, const AttributeDocument* doc = nullptr) {
    return WriteToMemory([&] { t.WriteAttributeTables(doc); });
  }
};

TEST_F(AttributeBlock, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  TAttributeTables drawing(nullptr);
  Fill(drawing);
  const std::vector<std::uint8_t> first = Block(drawing);

  TAttributeTables fresh(nullptr);
  // Starts at -1, so that a 0 afterwards can come from the reader alone and means the whole block
  // was used.
  std::int32_t left = -1;
  EXPECT_TRUE(ReadFromMemory(
      first, [&] { return fresh.ReadAttributeTables(nullptr); }, &left));
  EXPECT_EQ(left, 0);
  const std::vector<std::uint8_t> again = Block(fresh);
  EXPECT_EQ(again.size(), first.size());
  // Stops at the first differing byte: after one shifted field the rest would differ too and bury
  // the useful position.
  for (std::size_t i = 0; i < std::min(again.size(), first.size()); ++i)
    if (again[i] != first[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      break;
    }

  // What was read is what was written.
  EXPECT_EQ(fresh.Colours().CountEntries(), 194);
  EXPECT_EQ(fresh.Colours().Colour(194), (tb::RGBColor{65535, 32768, 1}));
  EXPECT_EQ(fresh.LineWeights().Weight(9), 0.0042f);
  const std::uint32_t written = drawing.FillPatterns().Pattern(36).id;
  const std::uint32_t read = fresh.FillPatterns().Pattern(36).id;
  // A pattern entry is a handle id, so the two tables must hold different ids. EntriesEqual has to
  // look at the patterns behind them to find them equal.
  EXPECT_NE(written, read);
  EXPECT_TRUE(drawing.FillPatterns().EntriesEqual(&written, &read));
  std::int16_t height = 0, width = 0, depth = 0;
  fresh.FillPatterns().PixPatSize(36, &height, &width, &depth);
  EXPECT_EQ(height, 16);  // a picture 300 x 20 makes a pattern 128 x 16
  EXPECT_EQ(width, 128);
  tb::Str255 name;
  fresh.ElementClasses().GetEntryName(2, name);
  EXPECT_EQ(name.Str(), "Doors");
  fresh.Materials().GetEntryName(2, name);
  // The list name comes out in capitals and without the extension, while the path checked next
  // keeps the spelling of the file.
  EXPECT_EQ(name.Str(), "WALNUT");
  EXPECT_EQ(fresh.Materials().File(2)->Path(), MaterialsDir() / "Walnut.OBM");
  EXPECT_TRUE(fresh.Materials().Preview(2));
}

TEST_F(AttributeBlock, AnEmptyDrawingWritesTagsAndZeroCountsOnly) {
  TAttributeTables drawing(nullptr);
  const std::vector<std::uint8_t> block = Block(drawing);
  // Eight tables, each a 4-byte tag and a 2-byte count, make 48 bytes; built-in entries are not
  // written.
  EXPECT_EQ(block.size(), 8u * 6u);
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 6),
            (std::vector<std::uint8_t>{'2', '.', '0', 'V', 0, 0}));  // 'V0.2' written little-endian
}

TEST_F(AttributeBlock, TheOtherByteOrderReadsToTheSameEntries) {
  TAttributeTables drawing(nullptr);
  Fill(drawing);
  const std::vector<std::uint8_t> ours = Block(drawing);
  const std::vector<std::uint8_t> theirs = ToOtherByteOrder(ours);
  // Were the converter to change nothing, the rest of the test would pass without trying the other
  // byte order.
  ASSERT_NE(theirs, ours);

  TAttributeTables fresh(nullptr);
  AttributeDocument other;
  other.otherByteOrder = true;
  std::int32_t left = -1;
  EXPECT_TRUE(ReadFromMemory(
      theirs, [&] { return fresh.ReadAttributeTables(&other); }, &left));
  EXPECT_EQ(left, 0);
  // Writing the fresh tables in this machine's order must give the first block again, which
  // compares every stored field at once.
  EXPECT_EQ(Block(fresh), ours);
  tb::Str255 name;
  fresh.Colours().GetEntryName(193, name);
  // The name shows percentages of 65535 with the fraction cut off: 1000 is 1.5 and gives 1, 2000
  // is 3.05 and gives 3, 3000 is 4.6 and gives 4.
  EXPECT_EQ(name.Str(), "R: 1 G: 3 B: 4");
}

TEST_F(AttributeBlock, OlderColourRecordsKeepTheirNamesInEitherByteOrder) {
  ColourEntry records[3];
  const char* names[3] = {"Sky", "Sand", "Moss"};
  for (int i = 0; i < 3; ++i) {
    // Green and blue change when their bytes are swapped (2 becomes 512, 0x0102 becomes 0x0201),
    // so a missed swap shows.
    records[i].colour = tb::RGBColor{static_cast<std::uint16_t>(100 * (i + 1)), 2, 0x0102};
    records[i].name.Assign(names[i]);
  }
  for (bool other : {false, true}) {
    std::vector<std::uint8_t> block = {'1', '.', '0', 'V', 3, 0};
    // The loop takes a copy of each record; swapping it leaves `records` as the expected values
    // for the checks below.
    for (ColourEntry r : records) {
      if (other) {
        for (std::uint16_t* c : {&r.colour.red, &r.colour.green, &r.colour.blue})
          *c = static_cast<std::uint16_t>((*c >> 8) | (*c << 8));
      }
      const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
      block.insert(block.end(), p, p + sizeof r);
    }
    // The comma puts both steps under the `if`: the tag is reversed as one 4-byte number and the
    // count as one 2-byte number. The block then starts V, 0, ., 1, 0, 3.
    if (other) std::reverse(block.begin(), block.begin() + 4), std::swap(block[4], block[5]);
    TColorsHandler colours;
    colours.Init(nullptr);
    AttributeDocument doc;
    doc.otherByteOrder = other;
    EXPECT_TRUE(ReadFromMemory(block, [&] { return colours.Read(&doc); }));
    // Stops here on a wrong count, since the loop below asks for entries 193 to 195 by number.
    ASSERT_EQ(colours.UserCount(), 3) << other;
    for (int i = 0; i < 3; ++i) {
      const auto n = static_cast<std::int16_t>(193 + i);
      EXPECT_EQ(colours.Colour(n), records[i].colour) << other << " " << i;
      tb::Str255 name;
      colours.GetEntryName(n, name);
      EXPECT_EQ(name.Str(), names[i]);
    }
  }
}

// ---- Damaged blocks -----------------------------------------------------------------

std::vector<std::uint8_t> Le16(std::int16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}
// Splits the number into halves, low one first. A low half above 32767 turns negative in the cast
// but keeps its bits: 50000 becomes the bytes 50 C3 00 00.
std::vector<std::uint8_t> Le32(std::int32_t v) {
  auto a = Le16(static_cast<std::int16_t>(v)), b = Le16(static_cast<std::int16_t>(v >> 16));
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
const std::vector<std::uint8_t> kV01 = {'1', '.', '0', 'V'};
const std::vector<std::uint8_t> kV02 = {'2', '.', '0', 'V'};

// Each block is sound up to one point. The expected counts are the built-in entries plus what
// stands before the damage, so 194 colours means that both user colours were kept.
TEST_F(AttributeBlock, AnUnknownTagOrACountBeyondTheDataEndsTheBlockAndKeepsTheTables) {
  // Two colour records of 38 bytes make the 76 bytes; their content does not matter here.
  const std::vector<std::uint8_t> twoColours =
      Cat({kV02, Le16(2), std::vector<std::uint8_t>(76, 7)});
  // One weight after its tag and count: 0x3A000000 is the float 2 to the power -11, about 0.00049.
  const std::vector<std::uint8_t> sevenWeights = Cat({kV01, Le16(1), Le32(0x3A000000)});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    std::int16_t colours, weights;
  };
  // The counts are far beyond what follows: 3000 weights would need 12000 bytes where 4 are left.
  // A reader that trusted the number would run off the data or add empty entries.
  const Case cases[] = {
      {"unknown tag of the weights", Cat({twoColours, {'9', '.', '9', 'V'}, Le16(1), Le32(5)}), 194,
       8},
      {"weights count beyond the data", Cat({twoColours, kV01, Le16(3000), Le32(5)}), 194, 8},
      {"negative weights count", Cat({twoColours, kV01, Le16(-4), Le32(5)}), 194, 8},
      {"colour count beyond the data", Cat({kV02, Le16(30000), Le32(5)}), 192, 8},
      {"tag cut short", {'2', '.'}, 192, 8},
      {"weights read, the heads' tag unknown", Cat({twoColours, sevenWeights, Le32(1)}), 194, 9},
  };
  for (const Case& c : cases) {
    TAttributeTables fresh(nullptr);
    // Refusal can come as a false answer or as a thrown failure, and both end as false here;
    // starting from true makes sure one of them happened.
    bool answer = true;
    try {
      answer = ReadFromMemory(c.block, [&] { return fresh.ReadAttributeTables(nullptr); });
    } catch (const tb::FailureError&) {
      answer = false;  // the data ended inside a field: the reader's failure
    }
    EXPECT_FALSE(answer) << c.name;
    EXPECT_EQ(fresh.Colours().CountEntries(), c.colours) << c.name;
    EXPECT_EQ(fresh.LineWeights().CountEntries(), c.weights) << c.name;
    // The tables behind the damage must still hold their built-in entries: 8 heads, 15 hatches and
    // 1 class.
    EXPECT_EQ(fresh.LineHeads().CountEntries(), 8) << c.name;
    EXPECT_EQ(fresh.Hatches().CountEntries(), 15) << c.name;
    EXPECT_EQ(fresh.ElementClasses().CountEntries(), 1) << c.name;
    // The stream opened for reading must be closed after a throw as well; one left open would
    // still be on the stack for the next case.
    EXPECT_EQ(StreamDepth(), 0) << c.name;
  }
}

// One pattern in stream form: a 2 x 8 pattern of 32-bit pixels.
std::vector<std::uint8_t> PatternBytes(std::int32_t mapLength, std::int16_t tableSize,
                                       std::int32_t dataLength) {
  tb::PixMap pm{};
  // A row is 8 pixels of 4 bytes, 32 bytes; the top bit marks a pixel map as opposed to a plain
  // bitmap.
  pm.rowBytes = static_cast<std::int16_t>(32 | 0x8000);
  pm.bounds = tb::Rect{0, 0, 2, 8};
  pm.pixelSize = 32;
  pm.cmpCount = 3;
  pm.cmpSize = 8;
  std::vector<std::uint8_t> map(reinterpret_cast<std::uint8_t*>(&pm),
                                reinterpret_cast<std::uint8_t*>(&pm) + sizeof pm);
  // The map is cut or padded to the length that is written, so with 49 the length field is true
  // and the size itself is the damage.
  map.resize(static_cast<std::size_t>(mapLength));
  std::vector<std::uint8_t> table = Cat({Le32(0), Le16(0), Le16(tableSize)});
  // The size field counts entries less one: 0 gives 8 + 8 = 16 bytes and 300 gives 2416. A
  // negative size is laid out like 0, so the stream still lines up.
  table.resize(8 + 8 * std::size_t(std::max<std::int16_t>(tableSize, 0) + 1), 0);
  return Cat({Le16(1), Le32(mapLength), map, Le32(static_cast<std::int32_t>(table.size())), table,
              Le32(dataLength), std::vector<std::uint8_t>(std::size_t(dataLength), 0x5A)});
}

// The damaged pattern stands between two sound ones. The second sound one can be read only if the
// reader steps over exactly the damaged record's bytes.
TEST_F(AttributeBlock, DamagedPatternsAreSkippedAndTheRestIsRead) {
  const auto sound = PatternBytes(50, 0, 64);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> damaged;
  };
  // The sound pattern has 2 rows of 32 bytes, 64 in all, so a data length of 60 contradicts its
  // own pixel map.
  const Case cases[] = {
      {"pixel map of 49 bytes", PatternBytes(49, 0, 64)},
      {"colour table size out of range", PatternBytes(50, 300, 64)},
      {"colour table size negative", PatternBytes(50, -2, 64)},
      {"data not rows x row bytes", PatternBytes(50, 0, 60)},
  };
  for (const Case& c : cases) {
    TPixPatsHandler patterns;
    patterns.Init(nullptr);
    const auto block = Cat({kV01, Le16(3), sound, c.damaged, sound});
    std::int32_t left = -1;
    EXPECT_TRUE(ReadFromMemory(
        block, [&] { return patterns.Read(nullptr); }, &left))
        << c.name;
    EXPECT_EQ(left, 0) << c.name;
    // 35 built-in patterns and the two sound ones.
    EXPECT_EQ(patterns.CountEntries(), 37) << c.name;
  }
  // Lengths beyond the data end the block; what was read stays.
  TPixPatsHandler patterns;
  patterns.Init(nullptr);
  // The second pattern promises a pixel map of 50000 bytes and the data ends right there, so there
  // is no next record to go on to.
  const auto cut = Cat({kV01, Le16(2), sound, Le16(1), Le32(50000)});
  EXPECT_FALSE(ReadFromMemory(cut, [&] { return patterns.Read(nullptr); }));
  EXPECT_EQ(patterns.CountEntries(), 36);
}

TEST_F(AttributeBlock, OlderDrawingsStorePatternsAsPicturesOfTheirOwnSize) {
  tb::PicHandle pic = MakePicture(12, 20);
  std::vector<std::uint8_t> stored(tb::Bytes(pic).begin(), tb::Bytes(pic).end());
  tb::DisposeHandle(pic);
  tb::FlipPictureHeader(stored);
  const auto block = Cat({kV01,
                          Le16(2),
                          Le32(static_cast<std::int32_t>(stored.size())),
                          stored,
                          Le32(4),
                          {1, 2, 3, 4}});  // the second is no picture
  TPixPatsHandler patterns;
  patterns.Init(nullptr);
  AttributeDocument old;
  old.oldFormat = true;
  std::int32_t left = -1;
  EXPECT_TRUE(ReadFromMemory(
      block, [&] { return patterns.Read(&old); }, &left));
  EXPECT_EQ(left, 0);
  // One entry beyond the 35 built-in ones: the four bytes that are no picture were used up, as
  // nothing is left over, but made no pattern.
  ASSERT_EQ(patterns.CountEntries(), 36);
  std::int16_t height = 0, width = 0, depth = 0;
  patterns.PixPatSize(36, &height, &width, &depth);
  EXPECT_EQ(height, 12);  // not resized
  EXPECT_EQ(width, 20);
  const tb::RGBColor white{65535, 65535, 65535};
  // Column 2 lies in the red half and column 15 in the blue half of the 20 columns, so the picture
  // is neither mirrored nor scaled.
  EXPECT_EQ(tb::PixPatColor(patterns.Pattern(36), 2, 5, white, white), (tb::RGBColor{65535, 0, 0}));
  EXPECT_EQ(tb::PixPatColor(patterns.Pattern(36), 15, 5, white, white),
            (tb::RGBColor{0, 0, 65535}));
}

TEST_F(AttributeBlock, MaterialNamesResolveOnlyInsideTheMaterialsFolders) {
  TAttributeTables drawing(nullptr);  // makes the program's materials folder
  WriteFile(MaterialsDir() / "Walnut.OBM", MaterialFileBytes(0, true));
  WriteFile(MaterialsDir() / "Pine", MaterialFileBytes(0, true));  // without its extension
  WriteFile(dir_ / "data" / "orbidraft" / "evil.OBM", MaterialFileBytes(0, true));
  fs::create_directories(MaterialsDir() / "sub");
  // The link lies inside the materials folder but leads out of it, so comparing the stored name
  // alone would not show where the file is.
  fs::create_symlink(dir_ / "data" / "orbidraft" / "evil.OBM", MaterialsDir() / "sub" / "link.OBM");
  struct Case {
    std::string stored;
    fs::path expected;  // empty: a missing entry
  };
  // The first three names reach a file, with the extension added or dropped as needed. The
  // absolute path names a library that exists, so its empty result is a refusal and not a file
  // that was not found.
  const Case cases[] = {
      {"Walnut.OBM", MaterialsDir() / "Walnut.OBM"},
      {"Walnut", MaterialsDir() / "Walnut.OBM"},
      {"Pine.OBM", MaterialsDir() / "Pine"},
      {"../evil.OBM", {}},
      {"sub/../../evil.OBM", {}},
      {(dir_ / "data" / "orbidraft" / "evil.OBM").string(), {}},
      {"C:evil.OBM", {}},
      {"..\\evil.OBM", {}},
      {"sub/link.OBM", {}},
  };
  for (const Case& c : cases) {
    const auto block = Cat({kV02, Le16(1), Le32(static_cast<std::int32_t>(c.stored.size())),
                            std::vector<std::uint8_t>(c.stored.begin(), c.stored.end()), Le32(0)});
    TMaterialsHandler materials;
    materials.Init(nullptr);
    EXPECT_TRUE(ReadFromMemory(block, [&] { return materials.Read(nullptr); })) << c.stored;
    // An entry is made even when the name leads to no file; dropping it would shift the numbers of
    // the materials after it.
    ASSERT_EQ(materials.CountEntries(), 2) << c.stored;
    EXPECT_EQ(materials.File(2)->Path(), c.expected) << c.stored;
    MaterialRecord record;
    tb::PicHandle texture, levels;
    EXPECT_EQ(materials.MaterialsGetRecord(2, &record, &texture, &levels), !c.expected.empty())
        << c.stored;
    EXPECT_EQ(record.levelCount, 0);
    if (!c.expected.empty()) {
      EXPECT_EQ(record.name.Str(), "Walnut") << c.stored;
    }
  }
  // A stored preview length beyond the data ends the block.
  const auto cut = Cat({kV02, Le16(1), Le32(3), {'O', 'a', 'k'}, Le32(100000)});
  TMaterialsHandler materials;
  materials.Init(nullptr);
  EXPECT_FALSE(ReadFromMemory(cut, [&] { return materials.Read(nullptr); }));
}

TEST_F(AttributeBlock, OlderDrawingsStoreFileRecordsAndOldSpellings) {
  struct Case {
    std::int32_t length;
    const char* stored;
    const char* expected;
  };
  // Of the old names, the first has its spelling corrected and keeps the border, the second loses
  // its border suffix. The extension goes in both.
  const Case cases[] = {
      {70, "Shinny Steel w/border.OBM", "SHINY STEEL W/BORDER"},
      {70, "Oak w/border.OBM", "OAK"},
      {69, "Oak.OBM", "No material"},  // a record of another size is not taken
  };
  for (const Case& c : cases) {
    tb::FileSpecRecord spec;
    spec.name.Assign(c.stored);
    std::vector<std::uint8_t> record(reinterpret_cast<std::uint8_t*>(&spec),
                                     reinterpret_cast<std::uint8_t*>(&spec) + sizeof spec);
    // At 69 the last byte of the record is cut off and the length field agrees, so the size is
    // what the reader turns down.
    record.resize(static_cast<std::size_t>(c.length));
    const auto block = Cat({kV02, Le16(1), Le32(c.length), record, Le32(0)});
    TMaterialsHandler materials;
    materials.Init(nullptr);
    AttributeDocument old;
    old.oldFormat = true;
    EXPECT_TRUE(ReadFromMemory(block, [&] { return materials.Read(&old); }));
    tb::Str255 name;
    materials.GetEntryName(2, name);
    EXPECT_EQ(name.Str(), c.expected) << c.stored;
  }
}

TEST_F(AttributeBlock, TheLightReaderRefusesDamagedLibraryFiles) {
  const auto bigEndian = [](std::vector<std::uint8_t> b) {
    // Version, record size and the level count, as a big-endian machine
    // writes them (the rest of the record is zeros).
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 8);
    // The level count is at offset 72 of the record, after the file's 8 leading bytes, so its two
    // bytes are 80 and 81.
    std::swap(b[8 + 72], b[8 + 73]);
    return b;
  };
  auto wrongSize = MaterialFileBytes(0, true);
  auto cut = MaterialFileBytes(0, true);
  // 100 bytes hold the 8 leading bytes and 92 of the record.
  cut.resize(100);
  // Byte 4 is the low byte of the record size; with the 1 in the next byte the size reads 256 + 44
  // = 300.
  wrongSize[4] = 44;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int16_t result;
    bool preview;
  };
  // Up to 16 levels are taken. In the other byte order an unturned 16 would read as 4096 and be
  // refused, so the 0 for that case shows that the count is turned before it is checked.
  const Case cases[] = {
      {"sound", MaterialFileBytes(0, true), 0, true},
      {"no preview", MaterialFileBytes(0, false), 0, false},
      {"unknown version", MaterialFileBytes(0, true, 0x56312E39), -1, false},
      {"record size 300", wrongSize, 0, false},
      {"level count 17, other byte order", bigEndian(MaterialFileBytes(17, false)), -1, false},
      {"level count 16, other byte order", bigEndian(MaterialFileBytes(16, false)), 0, false},
      {"level count 17", MaterialFileBytes(17, true), -1, false},
      {"cut inside the record", cut, -1, false},
  };
  for (const Case& c : cases) {
    const fs::path path = dir_ / "library.OBM";
    WriteFile(path, c.bytes);
    MaterialPreviewResult read = ReadMaterialLibraryFile(path);
    EXPECT_EQ(read.result, c.result) << c.name;
    EXPECT_EQ(bool(read.preview), c.preview) << c.name;
    // The preview belongs to the caller, so it is disposed of after each case.
    tb::DisposeHandle(read.preview);
  }
  // A file that does not exist answers 0 as well, so a result of 0 alone does not show that a
  // library was read.
  EXPECT_EQ(ReadMaterialLibraryFile(dir_ / "none.OBM").result, 0);
}

}  // namespace
}  // namespace attrtest

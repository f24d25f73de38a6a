// Resource forks of files copied from classic Mac systems: the fork format,
// the three places Linux keeps a fork (AppleDouble, extended attribute,
// MacBinary), and the fork opened through the resource manager.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/resource_forks.h"
#include "platform/framework/file.h"
#include "platform/resources/classic_fork_format.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/byte_order.h"
#include "tests/platform/resources/test_files.h"

namespace tb {
namespace {

using testing::Res;
using ByteVec = std::vector<std::uint8_t>;

std::string TextOf(Handle h) {
  auto b = Bytes(h);
  return std::string(b.begin(), b.end());
}

std::vector<ResourceRecord> SampleResources() {
  return {Res("HASN", 1, "attribute tables"), Res("HASN", 2, "zooms", "Zooms"), Res("LIBL", 3, ""),
          Res("STR ", -4, "minus four", "", kResPurgeable)};
}

TEST(ClassicResourceForkTest, WhatTheWriterMakesReadsBack) {
  const std::vector<ResourceRecord> records = SampleResources();
  const ByteVec fork = BuildClassicResourceFork(records);
  const std::vector<ResourceMapEntry> entries = ParseClassicResourceFork(fork);
  ASSERT_EQ(entries.size(), records.size());
  // Sorted by type, then id.
  const char order[][5] = {"HASN", "HASN", "LIBL", "STR "};
  const ResID ids[] = {1, 2, 3, -4};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].type, MakeResType(order[i])) << i;
    EXPECT_EQ(entries[i].id, ids[i]) << i;
  }
  EXPECT_EQ(entries[1].name, "Zooms");
  EXPECT_EQ(entries[0].name, "");
  EXPECT_EQ(entries[3].attributes, kResPurgeable);
  const std::string zooms(fork.begin() + entries[1].offset,
                          fork.begin() + entries[1].offset + entries[1].length);
  EXPECT_EQ(zooms, "zooms");
  EXPECT_EQ(entries[2].length, 0u);
  // A fork with no resources at all is a valid one.
  EXPECT_TRUE(ParseClassicResourceFork(BuildClassicResourceFork({})).empty());
}

TEST(ClassicResourceForkTest, ADamagedForkIsRefusedAsSuch) {
  const ByteVec good = BuildClassicResourceFork(SampleResources());
  const std::uint32_t mapOffset = BigEndian32(good.data() + 4);
  const std::uint32_t dataOffset = BigEndian32(good.data());
  struct Case {
    const char* what;
    std::function<void(ByteVec&)> damage;
  };
  const Case cases[] = {
      {"shorter than its header", [](ByteVec& b) { b.resize(10); }},
      {"map past the end", [](ByteVec& b) { b.resize(b.size() - 3); }},
      {"type list offset past the map",
       [&](ByteVec& b) { PutBigEndian16(b.data() + mapOffset + 24, 0xFFF0); }},
      {"too many types", [&](ByteVec& b) { PutBigEndian16(b.data() + mapOffset + 28, 400); }},
      {"a resource's data past the data",
       [&](ByteVec& b) { PutBigEndian32(b.data() + dataOffset, 0x00FFFFFF); }},
      {"a name past the map",
       [&](ByteVec& b) {
         // The second reference of the first type (HASN 2) names "Zooms".
         std::uint8_t* ref = b.data() + mapOffset + 28 + 2 + 3 * 8 + 12;
         PutBigEndian16(ref + 2, 0x7000);
       }},
      {"a resource twice",
       [&](ByteVec& b) {
         std::uint8_t* refs = b.data() + mapOffset + 28 + 2 + 3 * 8;
         std::memcpy(refs + 12, refs, 2);  // HASN 2 becomes a second HASN 1
       }},
      // The type entries (HASN, LIBL, STR ) hold their list's offset at 6.
      {"two types naming one reference list",
       [&](ByteVec& b) {
         std::uint8_t* types = b.data() + mapOffset + 28 + 2;
         std::memcpy(types + 8 + 6, types + 6, 2);  // LIBL names HASN's list
       }},
      {"a type's references starting inside another's",
       [&](ByteVec& b) {
         std::uint8_t* types = b.data() + mapOffset + 28 + 2;
         PutBigEndian16(types + 8 + 6, std::uint16_t(BigEndian16(types + 6) + 12));
       }},
  };
  for (const Case& c : cases) {
    ByteVec bad = good;
    c.damage(bad);
    try {
      ParseClassicResourceFork(bad);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const FailureError& e) {
      EXPECT_EQ(e.code(), kMapReadErr) << c.what;
    }
  }
}

// A fork of `types` type entries that all name one list of `references`
// references (ids 0 up, each a resource of no bytes), as a hostile file
// makes one: its map lists types x references resources in a fraction of
// the bytes.
ByteVec SharedReferencesFork(std::size_t types, std::size_t references) {
  ByteVec map(28 + 2 + 8 * types + 12 * references, 0);
  PutBigEndian16(map.data() + 24, 28);
  PutBigEndian16(map.data() + 26, std::uint16_t(std::min<std::size_t>(map.size(), 0xFFFF)));
  PutBigEndian16(map.data() + 28, std::uint16_t(types - 1));
  for (std::size_t t = 0; t < types; ++t) {
    std::uint8_t* entry = map.data() + 30 + 8 * t;
    PutBigEndian32(entry, MakeResType("HASN") + std::uint32_t(t));
    PutBigEndian16(entry + 4, std::uint16_t(references - 1));
    PutBigEndian16(entry + 6, std::uint16_t(2 + 8 * types));
  }
  for (std::size_t r = 0; r < references; ++r) {
    std::uint8_t* ref = map.data() + 30 + 8 * types + 12 * r;
    PutBigEndian16(ref, std::uint16_t(r));
    PutBigEndian16(ref + 2, 0xFFFF);
  }
  const std::uint32_t dataOffset = 256, dataLength = 4;
  ByteVec fork(dataOffset + dataLength, 0);
  PutBigEndian32(fork.data(), dataOffset);
  PutBigEndian32(fork.data() + 4, dataOffset + dataLength);
  PutBigEndian32(fork.data() + 8, dataLength);
  PutBigEndian32(fork.data() + 12, std::uint32_t(map.size()));
  fork.insert(fork.end(), map.begin(), map.end());
  return fork;
}

// Type entries that share their references would list far more resources
// than the map holds (256 types over one list of 4,096: a million entries
// from 50 KB); such a fork is refused whole, one whose types each have a
// list of their own is read.
TEST(ClassicResourceForkTest, TypesSharingTheirReferencesAreRefused) {
  struct Case {
    std::size_t types, references;
    bool refused;
  } const cases[] = {{1, 4096, false}, {2, 1, true}, {256, 4096, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.types) + " types over " + std::to_string(c.references));
    const ByteVec fork = SharedReferencesFork(c.types, c.references);
    try {
      EXPECT_EQ(ParseClassicResourceFork(fork).size(), c.references);
      EXPECT_FALSE(c.refused);
    } catch (const FailureError& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(e.code(), kMapReadErr);
    }
  }
}

TEST(MacBinaryTest, OnlyAHeaderWithItsChecksumAndForksThatFitCounts) {
  const ByteVec data = {'d', 'a', 't', 'a'};
  const ByteVec rsrc(300, 7);
  const ByteVec file = MakeMacBinary("plan", MakeResType("OBDR"), MakeResType("ORBI"), data, rsrc);
  ASSERT_EQ(file.size(), 128u + 128u + 384u);
  const auto forks = ReadMacBinaryHeader(file, file.size());
  ASSERT_TRUE(forks);
  EXPECT_EQ(forks->dataOffset, 128u);
  EXPECT_EQ(forks->dataLength, 4u);
  EXPECT_EQ(forks->resourceOffset, 256u);
  EXPECT_EQ(forks->resourceLength, 300u);

  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"a checksum that does not hold", 2, 'P', file.size()},
      {"a first byte other than zero", 0, 1, file.size()},
      {"an empty name", 1, 0, file.size()},
      {"a file cut short", 0, 0, file.size() - 200},
  };
  for (const Case& c : cases) {
    ByteVec bad = file;
    bad[c.at] = c.value;
    EXPECT_FALSE(ReadMacBinaryHeader(bad, c.size)) << c.what;
  }
  // A drawing of our own is never taken for one.
  ByteVec drawing(256, 0);
  std::memcpy(drawing.data(), "9.4V", 4);
  EXPECT_FALSE(ReadMacBinaryHeader(drawing, drawing.size()));
}

// Puts the fork beside, on or around the file, as the copying tools do.
enum class Form { kAppleDouble, kAttribute, kMacBinary };

class ResourceForkFileTest : public ::testing::TestWithParam<Form> {
 protected:
  // Writes "plan.OBX" with the data and the fork in the form; false when the
  // file system takes no extended attributes.
  bool Make(const ByteVec& data, const ByteVec& fork) {
    path_ = folder_.path() / "plan.OBX";
    switch (GetParam()) {
      case Form::kAppleDouble:
        folder_.Write("plan.OBX", data);
        folder_.Write("._plan.OBX", MakeAppleDouble(fork));
        return true;
      case Form::kAttribute:
        folder_.Write("plan.OBX", data);
        if (::setxattr(path_.c_str(), kResourceForkAttribute, fork.data(), fork.size(), 0) != 0)
          return false;
        return true;
      case Form::kMacBinary:
        folder_.Write("plan.OBX", MakeMacBinary("plan", MakeResType("OBDR"), 0, data, fork));
        return true;
    }
    return false;
  }
  void TearDown() override {
    if (CurResFile() != kNoResFile && CurResFile() == opened_) CloseResFile(opened_);
  }

  testing::TempFolder folder_;
  std::filesystem::path path_;
  ResFileRef opened_ = kNoResFile;
};

TEST_P(ResourceForkFileTest, TheForkOpensAsAResourceFileThatIsNeverWritten) {
  if (!Make({'9', '.', '4', 'V'}, BuildClassicResourceFork(SampleResources())))
    GTEST_SKIP() << "this file system takes no extended attributes";
  ASSERT_TRUE(ReadResourceFork(path_));
  opened_ = OpenResourceForkOf(path_.string());
  ASSERT_NE(opened_, kNoResFile) << ResError();
  EXPECT_EQ(CurResFile(), opened_);
  EXPECT_EQ(TextOf(Get1Resource(MakeResType("HASN"), 1)), "attribute tables");
  Handle zooms = Get1NamedResource(MakeResType("HASN"), "zooms");
  EXPECT_EQ(TextOf(zooms), "zooms");
  // Opened again, the same file answers.
  EXPECT_EQ(OpenResourceForkOf(path_.string()), opened_);
  // Changes stay in memory: the file is somebody else's.
  ChangedResource(zooms);
  UpdateResFile(opened_);
  EXPECT_EQ(ResError(), kWrPermErr);
  CloseResFile(opened_);
  opened_ = kNoResFile;
}

TEST_P(ResourceForkFileTest, ADamagedForkAndNoForkAreAnswered) {
  ByteVec fork = BuildClassicResourceFork(SampleResources());
  fork.resize(fork.size() - 5);
  if (!Make({'9', '.', '4', 'V'}, fork)) GTEST_SKIP() << "no extended attributes here";
  EXPECT_EQ(OpenResourceForkOf(path_.string()), kNoResFile);
  EXPECT_EQ(ResError(), kMapReadErr);

  testing::TempFolder other;
  const std::string plain = other.Write("plain.OBX", {'9', '.', '4', 'V'});
  EXPECT_FALSE(ReadResourceFork(plain));
  EXPECT_EQ(OpenResourceForkOf(plain), kNoResFile);
  EXPECT_EQ(ResError(), kEofErr);
  EXPECT_EQ(OpenResourceForkOf((other.path() / "missing.OBX").string()), kNoResFile);
  EXPECT_EQ(ResError(), kFnfErr);
}

TEST_P(ResourceForkFileTest, TheDataForkReadsAsTheFileItself) {
  const ByteVec data = {'9', '.', '4', 'V', 1, 2, 3, 4, 5};
  if (!Make(data, BuildClassicResourceFork(SampleResources())))
    GTEST_SKIP() << "no extended attributes here";
  fw::TFile file;
  file.Specify(path_);
  file.OpenFile(fw::FilePermission::kRead);
  ASSERT_EQ(file.GetDataLength(), std::int32_t(data.size()));
  ByteVec read(data.size());
  file.ReadData(0, read.data(), std::int32_t(read.size()));
  EXPECT_EQ(read, data);
  // Reading past the data fork meets its end, not the fork behind it.
  std::uint8_t byte = 0;
  EXPECT_THROW(file.ReadData(std::int32_t(data.size()), &byte, 1), FailureError);
  file.CloseFile();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ResourceForkFileTest,
                         ::testing::Values(Form::kAppleDouble, Form::kAttribute, Form::kMacBinary),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           switch (info.param) {
                             case Form::kAppleDouble:
                               return std::string("AppleDouble");
                             case Form::kAttribute:
                               return std::string("Attribute");
                             case Form::kMacBinary:
                               return std::string("MacBinary");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace tb

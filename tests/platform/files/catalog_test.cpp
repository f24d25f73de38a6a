/*
 * Checks folder listing in batches and the single-item catalog query against a real folder. The
 * fixture builds that folder and turns its path into the id that both calls take. Positions count
 * from 1 in listing order, and kFnfErr marks the end of a listing as well as a missing name. The
 * query uses one parameter block for input and output, so its fields must be set again before it
 * is reused.
 */
#include "platform/files/catalog.h"

#include <map>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace tb::testing {
namespace {

class CatalogTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    std::filesystem::create_directory(work() / "lib");
    // Created out of order and in mixed case, so the expected order has to come from the listing
    // itself. Each file holds its own name as content, which fixes its length.
    for (const char* name : {"b.PICT", "A.obx", "c.OBM", "notes", "e.DWG"})
      WriteNative(work() / "lib" / name, name);
    std::filesystem::create_directory(work() / "lib" / "Sub");
    WriteNative(work() / "lib" / ".hidden", "h");
    ASSERT_EQ(PathToFolderId(work() / "lib", nullptr, &lib_), kNoErr);
  }
  std::int32_t lib_ = 0;
};

TEST_F(CatalogTest, ListingGivesFilesWithTheirTypesInBatches) {
  std::map<std::string, OSType> seen;
  std::vector<std::string> order;
  std::int16_t index = 1;
  std::vector<CatalogEntry> batch;
  OSErr err = kNoErr;
  int batches = 0;
  // A call can return its last entries together with kFnfErr, so the batch is used before err is
  // tested. With room for 2, the five files need at least three calls. The limit of 10 ends the
  // loop if the index ever stops moving.
  do {
    err = ReadFolderEntries(0, lib_, true, false, 2, &index, &batch);
    ++batches;
    for (const CatalogEntry& e : batch) {
      EXPECT_FALSE(e.isFolder);
      EXPECT_EQ(+e.spec.parID, lib_);
      seen[e.spec.name.Str()] = e.fileType;
      order.push_back(e.spec.name.Str());
    }
  } while (err == kNoErr && batches < 10);
  EXPECT_EQ(err, kFnfErr);  // the end of the listing
  EXPECT_EQ(order, (std::vector<std::string>{"A.obx", "b.PICT", "c.OBM", "e.DWG", "notes"}));
  EXPECT_EQ(seen["A.obx"], FourCC("QBDa"));
  EXPECT_EQ(seen["b.PICT"], FourCC("PICT"));
  EXPECT_EQ(seen["c.OBM"], FourCC("VLML"));
  EXPECT_EQ(seen["e.DWG"], FourCC("DWG "));
  EXPECT_EQ(seen["notes"], 0u);
}

TEST_F(CatalogTest, ABatchStopsAtItsCapacityAndTheIndexMovesOn) {
  std::int16_t index = 1;
  std::vector<CatalogEntry> batch;
  EXPECT_EQ(ReadFolderEntries(0, lib_, true, true, 2, &index, &batch), kNoErr);
  ASSERT_EQ(batch.size(), 2u);
  // Two entries were taken from position 1, so the next call would go on at position 3.
  EXPECT_EQ(index, 3);
  // Folders only: the one folder, then the end.
  index = 1;
  EXPECT_EQ(ReadFolderEntries(0, lib_, false, true, 10, &index, &batch), kFnfErr);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_TRUE(batch[0].isFolder);
  EXPECT_EQ(batch[0].spec.name.View(), "Sub");
}

TEST_F(CatalogTest, ListingErrors) {
  std::vector<CatalogEntry> batch;
  // Positions start at 1, so zero and negative values are refused.
  for (std::int16_t bad : {0, -3}) {
    std::int16_t index = bad;
    EXPECT_EQ(ReadFolderEntries(0, lib_, true, true, 4, &index, &batch), kParamErr);
  }
  std::int16_t index = 1;
  std::int32_t fileAsFolder = 0;
  CInfoPBRec pb;
  Str255 name("notes");
  pb.ioNamePtr = &name;
  // On input ioDirID is the folder to search. On return it holds the number of the item found,
  // which is how the test gets the number of a file.
  pb.ioDirID = lib_;
  ASSERT_EQ(PBGetCatInfoSync(&pb), kNoErr);
  fileAsFolder = pb.ioDirID;  // a file's number is no folder id
  EXPECT_EQ(ReadFolderEntries(0, fileAsFolder, true, true, 4, &index, &batch), kDirNFErr);
  EXPECT_EQ(ReadFolderEntries(0, 999999, true, true, 4, &index, &batch), kDirNFErr);
}

TEST_F(CatalogTest, QueryByNameIndexAndFolder) {
  Str255 name("c.OBM");
  CInfoPBRec pb;
  pb.ioNamePtr = &name;
  pb.ioDirID = lib_;
  ASSERT_EQ(PBGetCatInfoSync(&pb), kNoErr);
  EXPECT_EQ(pb.ioResult, kNoErr);
  EXPECT_EQ(pb.ioFlAttrib & kDirectoryAttrib, 0);
  EXPECT_EQ(+pb.ioFlFndrInfo.fdType, FourCC("VLML"));
  // The content is the text "c.OBM", five bytes.
  EXPECT_EQ(pb.ioFlLgLen, 5);
  EXPECT_EQ(pb.ioFlParID, lib_);
  EXPECT_GT(pb.ioFlMdDat, static_cast<std::uint32_t>(kMacEpochOffset));  // after 1970

  name.Assign("Sub");
  // A fresh block is needed because the last query wrote its results over the input fields.
  pb = CInfoPBRec{};
  pb.ioNamePtr = &name;
  pb.ioDirID = lib_;
  ASSERT_EQ(PBGetCatInfoSync(&pb), kNoErr);
  EXPECT_EQ(pb.ioFlAttrib & kDirectoryAttrib, kDirectoryAttrib);
  std::filesystem::path subPath;
  ASSERT_EQ(FolderPathForId(pb.ioDirID, &subPath), kNoErr);
  EXPECT_EQ(subPath, work() / "lib" / "Sub");

  // The folder itself (index -1): its own id, its name and its parent.
  pb = CInfoPBRec{};
  pb.ioNamePtr = &name;
  pb.ioDirID = lib_;
  pb.ioFDirIndex = -1;
  ASSERT_EQ(PBGetCatInfoSync(&pb), kNoErr);
  EXPECT_EQ(pb.ioDirID, lib_);
  EXPECT_EQ(name.View(), "lib");
  EXPECT_EQ(pb.ioFlParID, workId());
  // Five files and Sub make six. The file .hidden is not counted.
  EXPECT_EQ(pb.ioDrNmFls, 6);

  // By index: names come back in listing order; past the end is -43.
  pb = CInfoPBRec{};
  pb.ioNamePtr = &name;
  pb.ioDirID = lib_;
  pb.ioFDirIndex = 2;
  ASSERT_EQ(PBGetCatInfoSync(&pb), kNoErr);
  EXPECT_EQ(name.View(), "b.PICT");
  // The query before this one replaced the folder id with the number of b.PICT, so it is put back.
  // Position 7 is one past the six entries.
  pb.ioDirID = lib_;
  pb.ioFDirIndex = 7;
  EXPECT_EQ(PBGetCatInfoSync(&pb), kFnfErr);

  name.Assign("absent");
  pb = CInfoPBRec{};
  pb.ioNamePtr = &name;
  pb.ioDirID = lib_;
  EXPECT_EQ(PBGetCatInfoSync(&pb), kFnfErr);
  EXPECT_EQ(pb.ioResult, kFnfErr);
}

TEST_F(CatalogTest, ListingSeesChangesToTheFolder) {
  std::int16_t index = 1;
  std::vector<CatalogEntry> batch;
  ReadFolderEntries(0, lib_, true, false, 20, &index, &batch);
  EXPECT_EQ(batch.size(), 5u);
  WriteNative(work() / "lib" / "f.GIF", "g");
  // The listing above moved the index on, so it goes back to 1 to read the folder from the start.
  // The new file then sorts between e.DWG and notes, at batch[4].
  index = 1;
  ReadFolderEntries(0, lib_, true, false, 20, &index, &batch);
  ASSERT_EQ(batch.size(), 6u);
  EXPECT_EQ(batch[4].spec.name.View(), "f.GIF");
  EXPECT_EQ(batch[4].fileType, FourCC("GIF "));
}

}  // namespace
}  // namespace tb::testing

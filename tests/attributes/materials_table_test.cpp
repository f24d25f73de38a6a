// The materials table: the folder scan, adding library files, names,
// finding by name, and relinking entries after a hand-over.
#include <gtest/gtest.h>

#include <fstream>

#include "attributes/materials_folder.h"
#include "attributes/materials_handler.h"
#include "attributes_fixture.h"

namespace attrtest {
namespace {

// A library file with a record and no pictures.
void MakeLibraryFile(const fs::path& path, const char* name = "Sample") {
  fs::create_directories(path.parent_path());
  std::vector<std::uint8_t> b;
  const auto put = [&](const void* p, std::size_t n) {
    b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
  };
  // The file is built by hand in this order: version, record size, record, three zeros and a final
  // 1. Each number takes four bytes in the machine's own byte order.
  const std::uint32_t version = kMaterialVersion12;
  const std::int32_t size = kMaterialRecordSize, none = 0, trailing = 1;
  put(&version, 4);
  put(&size, 4);
  MaterialRecord r;
  // By default the name inside the record differs from the file name, so a test can tell which of
  // the two it got back.
  r.name.Assign(name);
  put(&r, sizeof r);
  for (int i = 0; i < 3; ++i) put(&none, 4);
  put(&trailing, 4);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class MaterialsTable : public AttributesTest {
 protected:
  std::vector<std::string> Names(TMaterialsHandler& m) {
    std::vector<std::string> out;
    // Entries count from 1, and the built-in "No material" comes first, so it heads each list of
    // names.
    for (std::int16_t n = 1; n <= m.CountEntries(); ++n) {
      tb::Str255 name;
      m.GetEntryName(n, name);
      out.push_back(name.Str());
    }
    return out;
  }
};

TEST_F(MaterialsTable, TheScanListsTheStandardFilesFoundInEitherFolder) {
  // The drawing's own folder holds Oak (without its extension); the
  // program's folder Brick and Glass; Concrete is nowhere.
  const fs::path drawing = dir_ / "project" / "House.obd";
  MakeLibraryFile(dir_ / "project" / "Materials" / "Oak");
  MakeLibraryFile(MaterialsDir() / "Brick.OBM");
  MakeLibraryFile(MaterialsDir() / "Glass.OBM");
  MakeLibraryFile(MaterialsDir() / "Oak.OBM");
  TMaterialsHandler m;
  m.Init(nullptr);
  AttributeDocument doc;
  doc.drawingFile = drawing;
  m.MaterialsScanLibraryFolder(&doc);
  // The order is the scan's own and not alphabetical. Oak lies in both folders but is listed once,
  // and Concrete leaves no gap.
  EXPECT_EQ(Names(m), (std::vector<std::string>{"No material", "BRICK", "OAK", "GLASS"}));
  EXPECT_EQ(m.BuiltInCount(), 1);
  EXPECT_EQ(m.UserCount(), 3);
  EXPECT_EQ(m.File(3)->Path(), dir_ / "project" / "Materials" / "Oak");  // the drawing's first
  // The search ignores case and gives the entry's number; 0 means not found.
  EXPECT_EQ(m.MaterialsFindByName("glass"), 4);
  EXPECT_EQ(m.MaterialsFindByName("concrete"), 0);
  EXPECT_NE(m.MaterialsGetIdByIndex(2), 0);
  // The built-in entry has no file behind it, so its id is 0 and reading its record below fails.
  EXPECT_EQ(m.MaterialsGetIdByIndex(1), 0);
  MaterialRecord record;
  EXPECT_TRUE(m.MaterialsGetRecordByIndex(2, &record));
  EXPECT_EQ(record.name.Str(), "Sample");
  EXPECT_FALSE(m.MaterialsGetRecordByIndex(1, &record));
}

TEST_F(MaterialsTable, AddingANameThatDiffersOnlyInCaseOrExtensionAddsNothing) {
  MakeLibraryFile(MaterialsDir() / "Walnut.OBM");
  MakeLibraryFile(MaterialsDir() / "walnut");
  MakeLibraryFile(MaterialsDir() / "Broken.OBM");
  {
    // Opened for reading and writing so that just the first four bytes change; opening for writing
    // alone would empty the file. The block closes it before the table reads it.
    std::fstream f(MaterialsDir() / "Broken.OBM", std::ios::in | std::ios::out | std::ios::binary);
    f.write("XXXX", 4);  // an unknown version
  }
  TMaterialsHandler m;
  m.Init(nullptr);
  m.MaterialsScanLibraryFolder(nullptr);
  struct Case {
    const char* file;
    std::int16_t result;
    std::int16_t count;
  };
  // Result 0 with an unchanged count means the material is already there, while -1 means the file
  // was refused. The count stays 2: "No material" and one walnut.
  const Case cases[] = {
      {"Walnut.OBM", 0, 2},
      {"walnut", 0, 2},
      {"Broken.OBM", -1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.MaterialsAddLibraryFile(new TMaterialFile(c.file, MaterialsDir() / c.file), true),
              c.result)
        << c.file;
    EXPECT_EQ(m.CountEntries(), c.count) << c.file;
  }
  EXPECT_EQ(m.MaterialsAddLibraryFile(nullptr, true), -1);
  // Entries compare by name without case and extension.
  MaterialEntry a, b;
  m.GetEntry(2, &a);
  // This file has no path and differs in case, so a match can rest on the name alone.
  TMaterialFile other("WALNUT.obm", {});
  b.file = other.GetObjectId();
  EXPECT_TRUE(m.EntriesEqual(&a, &b));
  EXPECT_EQ(m.FindEntry(&b), 2);
  MaterialEntry none;
  // An entry without a file matches the built-in first one.
  EXPECT_EQ(m.FindEntry(&none), 1);
}

TEST_F(MaterialsTable, RelinkingFindsFilesWithoutTheirExtensionAndRenamesThem) {
  MakeLibraryFile(MaterialsDir() / "Slate");
  TMaterialsHandler m;
  m.Init(nullptr);
  m.MaterialsScanLibraryFolder(nullptr);
  MaterialEntry e;
  // The entries get a name and an empty path, so relinking has to find the files by name.
  e.file = (new TMaterialFile("Slate.OBM", {}))->GetObjectId();
  m.AddEntry(&e);
  e.file = (new TMaterialFile("Gone.OBM", {}))->GetObjectId();
  m.AddEntry(&e);
  // Alerts from the steps before are dropped, so the count below covers relinking alone.
  alerts_.clear();
  m.MaterialsRelinkEntries(nullptr);
  // The file was found as "Slate", and it is renamed on disk so that it matches the name in the
  // entry.
  EXPECT_TRUE(fs::exists(MaterialsDir() / "Slate.OBM"));
  EXPECT_FALSE(fs::exists(MaterialsDir() / "Slate"));
  EXPECT_EQ(m.File(2)->Path(), MaterialsDir() / "Slate.OBM");
  // The missing one is asked for once, and keeps its entry.
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Gone.OBM"), std::string::npos);
  EXPECT_EQ(m.CountEntries(), 3);
  EXPECT_TRUE(m.File(3)->Path().empty());
}

TEST_F(MaterialsTable, NamesOfABigEndianBlockTurnColonsIntoSlashes) {
  MakeLibraryFile(MaterialsDir() / "Woods" / "Teak.OBM");
  const std::string stored = ":Woods:Teak";
  std::vector<std::uint8_t> block = {'V', '0', '.', '2', 0, 1};
  // Appends the highest byte first, so the length 11 of the stored name becomes 0, 0, 0, 11.
  const auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) block.push_back(static_cast<std::uint8_t>(v >> s));
  };
  be32(static_cast<std::uint32_t>(stored.size()));
  block.insert(block.end(), stored.begin(), stored.end());
  be32(0);
  TMaterialsHandler m;
  m.Init(nullptr);
  m.MaterialsScanLibraryFolder(nullptr);
  EXPECT_TRUE(ReadFromMemory(block, [&] { return m.Read(nullptr); }));
  ASSERT_EQ(m.CountEntries(), 2);
  // The leading colon goes, the inner one becomes a slash, and the extension is added:
  // ":Woods:Teak" gives "Woods/Teak.OBM".
  EXPECT_EQ(m.File(2)->Name(), "Woods/Teak.OBM");
  EXPECT_EQ(m.File(2)->Path(), MaterialsDir() / "Woods" / "Teak.OBM");
}

TEST_F(MaterialsTable, UnsafeNamesAreRefusedBeforeAnyFolderIsLookedAt) {
  // A name may lead into a subfolder, but not start at the root, step through "." or "..", contain
  // an empty part, or use a colon or backslash.
  const std::pair<const char*, bool> cases[] = {
      {"Oak.OBM", true},         {"Woods/Oak.OBM", true},   {"", false},
      {"/etc/passwd", false},    {"../Oak.OBM", false},     {"Woods/../../Oak", false},
      {"C:Oak.OBM", false},      {"Woods\\Oak.OBM", false}, {"./Oak.OBM", false},
      {"Woods//Oak.OBM", false},
  };
  for (auto [name, safe] : cases) EXPECT_EQ(IsSafeMaterialName(name), safe) << name;
  // Toggling removes the extension in either case and adds it in capitals. WithMaterialExtension
  // replaces another extension, but a dot in a folder name is not taken for one.
  EXPECT_EQ(ToggleMaterialExtension("Oak.obm"), "Oak");
  EXPECT_EQ(ToggleMaterialExtension("Oak"), "Oak.OBM");
  EXPECT_EQ(WithMaterialExtension("Oak.pict"), "Oak.OBM");
  EXPECT_EQ(WithMaterialExtension("Old.Woods/Oak"), "Old.Woods/Oak.OBM");
  // The misspelt name is corrected and keeps its "w/border", while plain "Brass w/border" loses
  // it.
  EXPECT_EQ(MendOldMaterialName("Shinny Brass w/border"), "Shiny Brass w/border");
  EXPECT_EQ(MendOldMaterialName("Brass w/border"), "Brass");
  // A refused name comes back as an error result.
  EXPECT_EQ(ResolveMaterialFile("../x", {}).result, -50);
}

}  // namespace
}  // namespace attrtest

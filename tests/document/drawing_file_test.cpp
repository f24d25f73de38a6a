// Saving a drawing to its file and opening it again: the file's layout, the
// other byte order, the older variant, damaged files and the block loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/xattr.h>
#include <csignal>

#include "../core/recording_progress_host.h"
#include "core/alerts.h"
#include "core/progress.h"
#include "core/reading_flags.h"
#include "document/document_blocks.h"
#include "document/file_handler.h"
#include "document/native_file.h"
#include "document/symbol_tables.h"
#include "document_test_support.h"
#include "drawing_fixture.h"
#include "platform/failures/failures.h"
#include "platform/files/resource_forks.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/file.h"
#include "platform/framework/menu_command_state.h"
#include "platform/resources/classic_fork_format.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"

namespace {

namespace fs = std::filesystem;
using doc_fixture::Swapper;
using doc_test::Bytes;
using doc_test::Field;
using doc_test::MakeLine;
using doc_test::SetField;

constexpr std::size_t kLayoutBlock = 4 + 1784;

Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The offset of the first difference (the shorter size when one is a
// prefix of the other), for failure messages.
std::size_t FirstDifference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

void PutBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string FileMessage(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  return text.Str();
}

std::uint32_t Tag(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

class DrawingFileTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    folder_ = fs::path(::testing::TempDir()) /
              ("drawing_file_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    // The menu items that name the published views, as the program's menus
    // hold them.
    menus_.DeclareCommand(1500, "Drafting");
    menus_.DeclareCommand(1501, "Modelling");
    const char* const spaces[] = {"Plan", "Underside", "Front", "Back", "Right Side", "Left Side"};
    for (int n = 0; n < 6; ++n) menus_.DeclareCommand(130 + n, spaces[n]);
    previousMenus_ = fw::SetMenuCommandState(&menus_);
  }
  void TearDown() override {
    fw::SetMenuCommandState(previousMenus_);
    SetAlertPresenter(previous_);
    fs::remove_all(folder_);
    DocumentTest::TearDown();
  }

  // The fixture drawing: three layers, two configurations, ten lines in
  // space 1, two in space 3, one 3D element, two symbols in each table and
  // a third universe.
  TMainDocument& FixtureDrawing() {
    TMainDocument& d = NewDocument();
    doc_fixture::BuildFixture(d);
    d.Space(3)->AddElement(MakeLine(doc_test::Tool2D(d), 0, 0, 5, 5), false, false, false);
    d.Space(3)->AddElement(MakeLine(doc_test::Tool2D(d), 1, 1, -5, 5), false, false, false);
    for (std::int16_t table : {2, 3}) {
      for (int i = 0; i < 2; ++i) {
        NamedEntryRecord r;
        r.volume = std::int16_t(table * 10 + i);
        r.directory = 0x01020304u + std::uint32_t(i);
        r.fileName[0] = 7;
        std::memcpy(r.fileName + 1, "Library", 7);
        r.modificationDate = 0xA0B0C0D0u + std::uint32_t(table);
        r.definition = MakeLine(doc_test::Tool2D(d), i, table, i + 1, -table).id;
        AddNamedEntry(d, table, r);
      }
    }
    d.displayState.greyLockedLayers = 1;
    d.displayState.documentMode = 1;
    return d;
  }

  void Save(TMainDocument& d, const fs::path& path) {
    d.GetFile()->Specify(path);
    d.SaveDrawingFile(kSaveCommand);
  }

  // The drawing as the older variant wrote it: tag, length, then the
  // sections from the layout block to the universes.
  Bytes OlderVariantOf(TMainDocument& d);

  // Opens a new document from the file; a failure frees it and is passed on.
  TMainDocument& Open(const fs::path& path) {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->GetFile()->Specify(path);
    tb::OnFailure freeIt([d] { d->Free(); });
    d->ReadFromFile(false);
    freeIt.Disarm();
    documents_.push_back(d);
    return *d;
  }

  fs::path folder_;
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
  fw::CommandStateTable menus_;
  fw::MenuCommandState* previousMenus_ = nullptr;
};

// The directory's entries as (type, id, offset) of a file's bytes.
struct Entry {
  std::uint32_t type;
  std::int16_t id;
  std::uint32_t offset;
  std::string name;
};
std::vector<Entry> Directory(const Bytes& b) {
  const std::uint32_t at = Field<std::uint32_t>(b, 8);
  const std::uint32_t count = Field<std::uint32_t>(b, at + 8);
  std::vector<Entry> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = at + 12 + 74 * i;
    out.push_back({Field<std::uint32_t>(b, e), Field<std::int16_t>(b, e + 4),
                   Field<std::uint32_t>(b, e + 6),
                   std::string(reinterpret_cast<const char*>(&b[e + 11]), b[e + 10])});
  }
  return out;
}

// Where the view list blocks of lists 1 to 7 start (0: no block), by list.
std::vector<std::uint32_t> ViewListBlocks(const Bytes& b) {
  std::vector<std::uint32_t> at(8, 0);
  for (const Entry& e : Directory(b))
    if (e.type == Tag("VIEL") && e.id >= 1 && e.id <= 7) at[std::size_t(e.id)] = e.offset + 10;
  return at;
}

TEST_F(DrawingFileTest, SavedDrawingReopensAndSavesAgainToTheSameFile) {
  TMainDocument& a = FixtureDrawing();
  const fs::path first = folder_ / "plan.OBX";
  Save(a, first);
  ASSERT_TRUE(alerts_.empty());
  const Bytes written = FileBytes(first);
  ASSERT_GT(written.size(), 12u);
  const std::uint8_t tag[] = {0x32, 0x2E, 0x35, 0x57};
  EXPECT_EQ(0, std::memcmp(written.data(), tag, 4));
  EXPECT_EQ(Field<std::uint32_t>(written, 4), written.size());
  const std::uint32_t directoryAt = Field<std::uint32_t>(written, 8);
  const std::uint32_t count = Field<std::uint32_t>(written, directoryAt + 8);
  EXPECT_EQ(Field<std::uint32_t>(written, directoryAt), 8 + 74 * count);
  EXPECT_EQ(directoryAt + 4 + 8 + 74 * count, written.size());

  TMainDocument& b = Open(first);
  EXPECT_EQ(b.Space(1)->list2D->ElementCount(), 10);
  EXPECT_EQ(b.Space(3)->list2D->ElementCount(), 2);
  EXPECT_EQ(b.Space(1)->list3D->ElementCount(), 1);
  EXPECT_EQ(b.symbolCount2D, 2u);
  EXPECT_EQ(b.symbolCount3D, 2u);
  EXPECT_EQ(std::uint32_t(NamedEntry(b, 3, 1).modificationDate), 0xA0B0C0D3u);
  EXPECT_EQ(UniverseCount(*b.universes, false), 3);
  EXPECT_EQ(b.displayState.greyLockedLayers, 1);
  EXPECT_FALSE(b.reading);
  EXPECT_EQ(ForeignByteOrderFlag + OldFormatFlag, 0);
  // The definitions carry their tables once the file is read.
  EXPECT_EQ(b.DefinitionMarker(tb::Handle(NamedEntry(b, 2, 0).definition)), 2);
  EXPECT_EQ(b.DefinitionMarker(tb::Handle(NamedEntry(b, 3, 1).definition)), 3);

  const fs::path second = folder_ / "again.OBX";
  Save(b, second);
  const Bytes again = FileBytes(second);
  EXPECT_TRUE(again == written) << "differs at " << FirstDifference(again, written) << " of "
                                << written.size();
}

TEST_F(DrawingFileTest, DirectoryListsTheBlocksInOrderWithTheirContents) {
  TMainDocument& a = FixtureDrawing();
  a.SetTitle("plan.OBX");
  const fs::path path = folder_ / "plan.OBX";
  Save(a, path);
  const Bytes b = FileBytes(path);
  const std::vector<Entry> entries = Directory(b);
  const std::vector<std::pair<std::uint32_t, std::int16_t>> expected = {
      {Tag("LIBL"), 3}, {Tag("LIBL"), 4}, {Tag("HASN"), 1}, {Tag("HASN"), 2},
      {Tag("VIEL"), 1}, {Tag("VIEL"), 2}, {Tag("VIEL"), 3}, {Tag("VIEL"), 4},
      {Tag("VIEL"), 5}, {Tag("VIEL"), 6}, {Tag("VIEL"), 7}, {Tag("LGIR"), 0}};
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].type, expected[i].first);
    EXPECT_EQ(entries[i].id, expected[i].second);
    // Each entry points at its block's type field.
    EXPECT_EQ(Field<std::uint32_t>(b, entries[i].offset), expected[i].first);
    EXPECT_EQ(Field<std::int16_t>(b, entries[i].offset + 4), expected[i].second);
  }
  // No group elements: both library lists are empty.
  EXPECT_EQ(Field<std::uint32_t>(b, entries[0].offset + 6), 0u);

  // The element index: counts and first element of lists 1..7.
  const std::uint32_t lgir = entries[11].offset + 10;
  ASSERT_EQ(Field<std::uint32_t>(b, entries[11].offset + 6), 60u);
  EXPECT_EQ(Field<std::uint32_t>(b, lgir), 0x56312E30u);
  const std::uint32_t counts[7] = {10, 0, 2, 0, 0, 0, 1};
  for (int n = 0; n < 7; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(Field<std::uint32_t>(b, lgir + 4 + 4 * n), counts[n]);
    const std::uint32_t first = Field<std::uint32_t>(b, lgir + 32 + 4 * n);
    if (counts[n] == 0) {
      EXPECT_EQ(first, 0u);
      continue;
    }
    // An element record: its size, then its kind.
    const std::int32_t kind = n == 6 ? TToolHandler::kMeshKind : 5;
    EXPECT_EQ(Field<std::int32_t>(b, first + 4), kind);
  }

  // The published view of space 3: its header and the file positions of
  // its two elements, the first being the list's first element.
  const std::uint32_t viel3 = entries[6].offset + 10;
  EXPECT_EQ(Field<std::uint32_t>(b, entries[6].offset + 6), 198u + 2 * 4);
  EXPECT_EQ(Field<std::uint32_t>(b, viel3), 0x56523031u);
  EXPECT_EQ(Field<std::uint32_t>(b, viel3 + 4), Tag("VIEL"));
  EXPECT_EQ(Field<std::uint32_t>(b, viel3 + 8), 1u);
  EXPECT_EQ(Field<std::int16_t>(b, viel3 + 180), 3);
  EXPECT_EQ(Field<std::int32_t>(b, viel3 + 190), 2);
  EXPECT_EQ(Field<std::uint32_t>(b, viel3 + 198), Field<std::uint32_t>(b, lgir + 32 + 8));
  EXPECT_DOUBLE_EQ(Field<double>(b, viel3 + 76), -5.0);  // bounds of both lines
  EXPECT_DOUBLE_EQ(Field<double>(b, viel3 + 100), 5.0);
  // Named by the file and the menu items that show the list.
  EXPECT_EQ(entries[6].name, "plan - Drafting - Front");
  EXPECT_EQ(entries[10].name, "plan - Modelling");
  // The 3D list's view is of list kind 2.
  EXPECT_EQ(Field<std::uint32_t>(b, entries[10].offset + 10 + 8), 2u);
}

// ---- The other byte order, made with the tests' own field table ------------

void SwapLayoutBlock(Swapper& s) {
  const std::size_t base = s.at;
  const std::pair<std::size_t, std::size_t> fields[] = {
      {0, 4},   {4, 4},   {8, 2},   {10, 4},   {14, 4},   {18, 4},   {22, 8},   {30, 8},
      {38, 8},  {70, 2},  {72, 2},  {74, 8},   {82, 2},   {84, 2},   {326, 2},  {328, 2},
      {330, 2}, {334, 4}, {342, 2}, {1770, 4}, {1774, 4}, {1780, 2}, {1782, 2}, {1784, 2}};
  for (auto [offset, size] : fields) doc_test::Reverse(s.b, base + offset, size);
  auto run = [&](std::size_t at, std::size_t size, int n) {
    for (int i = 0; i < n; ++i) doc_test::Reverse(s.b, base + at + size * i, size);
  };
  run(46, 8, 3);
  run(86, 8, 10);
  run(344, 2, 6);
  run(358, 8, 6);
  s.Skip(kLayoutBlock);
}

void SwapElementRecord(Swapper& s) {
  const std::int32_t size = s.I32();
  const std::int16_t points = Field<std::int16_t>(s.b, s.at + 4 + 38);
  s.Fields({4});
  s.Fields(
      {4, 8, 8, 8, 8, 1, 1, 2, -4, 1, 1, 1, 1, 2, -32, -4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  for (std::int16_t p = 0; p < points; ++p) s.Fields({8, 8, 1, 1});
  s.Skip(std::size_t(size - 110 - 18 * points));
  const std::int32_t extra = s.I32();
  s.Fields({4});
  s.Skip(std::size_t(extra));
}

void SwapTaggedBlock(Swapper& s) {
  const std::uint32_t type = Field<std::uint32_t>(s.b, s.at);
  const std::uint32_t length = Field<std::uint32_t>(s.b, s.at + 6);
  s.Fields({4, 2, 4});
  const std::size_t end = s.at + length;
  if (type == Tag("HASN") || type == Tag("LGIR")) {
    while (s.at < end) s.Fields({type == Tag("LGIR") ? 4 : 8});
  } else if (type == Tag("VIEL")) {
    const std::int32_t count = Field<std::int32_t>(s.b, s.at + 190);
    s.Fields({4, 4, 4, -64, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 2, 8, 4, 4});
    for (std::int32_t i = 0; i < count; ++i) s.Fields({4});
  }
  ASSERT_EQ(s.at, end);
}

// Where the field walk found the universe count and the end of the
// universes (the older variant stops there).
struct Walk {
  std::size_t universesAt = 0;
  std::size_t sectionsEnd = 0;
};

// The whole file in the other byte order.
Bytes FileInOtherByteOrder(Bytes b, Walk* walk = nullptr) {
  const std::uint32_t directoryAt = Field<std::uint32_t>(b, 8);
  Swapper s{b};
  s.Fields({-4, 4, 4});
  SwapLayoutBlock(s);
  const std::uint32_t count2 = s.I32();
  s.Fields({4});
  const std::uint32_t count3 = s.I32();
  s.Fields({4});
  for (std::uint32_t i = 0; i < count2 + count3; ++i) {
    s.Fields({2, 4, -64, 4, 4});
    SwapElementRecord(s);
  }
  for (int n = 1; n <= 6; ++n) doc_fixture::SwapStoreRecord(s, n == 1);
  if (walk) walk->universesAt = s.at;
  const std::int16_t universes = s.I16();
  s.Fields({2});
  const std::int16_t current = s.I16();
  s.Fields({2});
  (void)current;
  for (std::int16_t u = 1; u <= universes; ++u) {
    doc_fixture::SwapUniverse(s, s.b[s.at + 218] == 1);  // as its record says
  }
  if (walk) walk->sectionsEnd = s.at;
  const std::int32_t toolLength = s.I32();
  s.Fields({4});
  s.Skip(std::size_t(toolLength));              // dropped by the reader of the other order
  s.Fields({2, 4, 4, 1, 1, 2, 1, 1, 1, 1, 2});  // tool count, 3D section, display state
  while (s.at < directoryAt) SwapTaggedBlock(s);
  const std::uint32_t entries = Field<std::uint32_t>(b, s.at + 8);
  s.Fields({4, 4, 4});
  for (std::uint32_t i = 0; i < entries; ++i) s.Fields({4, 2, 4, -64});
  EXPECT_EQ(s.at, b.size());
  // The tag as a writer of the other order stores it.
  const std::uint8_t tag[] = {0x56, 0x35, 0x2E, 0x32};
  std::memcpy(b.data(), tag, 4);
  return b;
}

Bytes DrawingFileTest::OlderVariantOf(TMainDocument& d) {
  const fs::path native = folder_ / "current.OBX";
  Save(d, native);
  const Bytes written = FileBytes(native);
  Walk walk;
  FileInOtherByteOrder(written, &walk);
  Bytes older(written.begin(), written.begin() + 8);
  older.insert(older.end(), written.begin() + 12,
               written.begin() + std::ptrdiff_t(walk.sectionsEnd));
  const std::uint8_t tag[] = {0x39, 0x2E, 0x34, 0x56};
  std::memcpy(older.data(), tag, 4);
  SetField<std::uint32_t>(older, 4, std::uint32_t(older.size()));
  return older;
}

TEST_F(DrawingFileTest, DrawingOfTheOtherByteOrderOpensWithEqualContent) {
  TMainDocument& a = FixtureDrawing();
  const fs::path native = folder_ / "plan.OBX";
  Save(a, native);
  const Bytes written = FileBytes(native);
  const Bytes other = FileInOtherByteOrder(written);
  ASSERT_NE(other, written);
  const fs::path foreign = folder_ / "other.OBX";
  PutBytes(foreign, other);

  TMainDocument& b = Open(foreign);
  EXPECT_EQ(ForeignByteOrderFlag, 0);
  EXPECT_EQ(std::uint32_t(NamedEntry(b, 2, 1).directory), 0x01020305u);
  const fs::path again = folder_ / "again.OBX";
  Save(b, again);
  EXPECT_EQ(FileBytes(again), written);
}

// The view-list blocks another drawing offers (named views, references)
// load from a drawing of the other byte order as from the native one: the
// header's numbers and the element positions that follow.
TEST_F(DrawingFileTest, ViewBlocksOfTheOtherByteOrderLoadAsTheNativeOnes) {
  TMainDocument& a = FixtureDrawing();
  const fs::path native = folder_ / "plan.OBX";
  Save(a, native);
  const fs::path foreign = folder_ / "other.OBX";
  PutBytes(foreign, FileInOtherByteOrder(FileBytes(native)));
  auto bytes = [](tb::Handle h) {
    Bytes b = h ? Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)) : Bytes();
    tb::DisposeHandle(h);
    return b;
  };
  std::int32_t listed = 0;
  for (std::int16_t id = 1; id <= 7; ++id) {
    SCOPED_TRACE(id);
    const Bytes mine = bytes(LoadBlockByTypeAndId(native, Tag("VIEL"), id));
    const Bytes theirs = bytes(LoadBlockByTypeAndId(foreign, Tag("VIEL"), id));
    EXPECT_EQ(theirs, mine);
    if (mine.size() < 198) continue;
    EXPECT_EQ(Field<std::uint32_t>(theirs, 4), Tag("VIEL"));
    listed += Field<std::int32_t>(theirs, 190);
  }
  EXPECT_GT(listed, 0) << "the fixture lists elements";
}

// A view-list block read for the reference window: the fixed part alone,
// in native order from a drawing of either order (the count of the elements
// it lists included), filled out with zeros when the block is shorter; none
// for a block the drawing does not hold or another kind of block.
TEST_F(DrawingFileTest, AViewBlockIsReadAsItsFixedPartFromEitherByteOrder) {
  TMainDocument& a = FixtureDrawing();
  const fs::path native = folder_ / "plan.OBX";
  Save(a, native);
  const Bytes written = FileBytes(native);
  const fs::path foreign = folder_ / "other.OBX";
  PutBytes(foreign, FileInOtherByteOrder(written));
  auto bytes = [](tb::Handle h) {
    Bytes b = h ? Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)) : Bytes();
    tb::DisposeHandle(h);
    return b;
  };
  std::int16_t listing = 0;
  for (std::int16_t id = 1; id <= 7; ++id) {
    SCOPED_TRACE(id);
    const Bytes whole = bytes(LoadBlockByTypeAndId(native, Tag("VIEL"), id));
    const Bytes mine = bytes(ReadViewBlockFromFile(native, Tag("VIEL"), id));
    const Bytes theirs = bytes(ReadViewBlockFromFile(foreign, Tag("VIEL"), id));
    if (whole.empty()) {
      EXPECT_TRUE(mine.empty());
      EXPECT_TRUE(theirs.empty());
      continue;
    }
    ASSERT_EQ(mine.size(), 198u);
    EXPECT_EQ(mine, Bytes(whole.begin(), whole.begin() + std::min<std::size_t>(198, whole.size())));
    EXPECT_EQ(theirs, mine);
    if (whole.size() > 198 && Field<std::int32_t>(theirs, 190) > 0) listing = id;
  }
  ASSERT_GT(listing, 0) << "the fixture has a view that lists elements";
  EXPECT_FALSE(ReadViewBlockFromFile(native, Tag("VIEL"), 99)) << "no such block";
  EXPECT_FALSE(ReadViewBlockFromFile(native, Tag("LIBL"), 3)) << "not a view-list block";

  // The listing view's block stored with 100 bytes only: those, then zeros.
  tb::Handle directory = tb::kNoHandle;
  ASSERT_EQ(ReadBlockDirectoryFromBytes(written.data(), std::int64_t(written.size()), &directory),
            0);
  std::uint32_t at = 0;
  for (std::int32_t i = 0; i < DirectoryCount(directory); ++i) {
    const BlockDirectoryEntry e = DirectoryEntry(directory, i);
    if (e.type == Tag("VIEL") && e.id == listing) at = e.offset;
  }
  tb::DisposeHandle(directory);
  ASSERT_GT(at, 0u);
  Bytes cut = written;
  SetField<std::uint32_t>(cut, at + 6, 100);
  const fs::path shorter = folder_ / "shorter.OBX";
  PutBytes(shorter, cut);
  const Bytes full = bytes(ReadViewBlockFromFile(native, Tag("VIEL"), listing));
  const Bytes part = bytes(ReadViewBlockFromFile(shorter, Tag("VIEL"), listing));
  ASSERT_EQ(part.size(), 198u);
  EXPECT_EQ(Bytes(part.begin(), part.begin() + 100), Bytes(full.begin(), full.begin() + 100));
  EXPECT_EQ(Bytes(part.begin() + 100, part.end()), Bytes(98, 0));
}

TEST_F(DrawingFileTest, OlderVariantOpensWithoutTheLaterSections) {
  TMainDocument& a = FixtureDrawing();
  const Bytes older = OlderVariantOf(a);
  const fs::path path = folder_ / "older.OBX";
  PutBytes(path, older);

  TMainDocument& b = Open(path);
  EXPECT_EQ(b.olderVariant, 1);
  EXPECT_EQ(OldFormatFlag, 0);
  EXPECT_EQ(b.Space(1)->list2D->ElementCount(), 10);
  EXPECT_EQ(b.Space(3)->list2D->ElementCount(), 2);
  EXPECT_EQ(b.symbolCount3D, 2u);
  EXPECT_EQ(UniverseCount(*b.universes, false), 3);
  // Saved in the current variant, it holds what the original held.
  const fs::path converted = folder_ / "converted.OBX";
  Save(b, converted);
  TMainDocument& c = Open(converted);
  EXPECT_EQ(c.olderVariant, 0);
  EXPECT_EQ(c.Space(1)->list2D->ElementCount(), 10);
}

// The save-as dialog of the conversion: answers the path the test sets.
fs::path gConvertTo;
bool AnswerConversionDialog(const SaveDialogParameters&, const std::vector<fw::OSType>&,
                            SaveDialogAnswer* answer) {
  if (gConvertTo.empty()) return false;
  answer->type = kDrawingFileType;
  answer->path = gConvertTo;
  return true;
}

// The application's open of a file: read, named after the file, windows
// shown.
void OpenAsTheApplicationDoes(TMainDocument& d) {
  d.ReadFromFile(false);
  d.SetTitle(d.GetFile()->GetName());
  d.ShowWindowsAfterOpening(false);
}

TEST_F(DrawingFileTest, OlderVariantIsConvertedAsItOpens) {
  TMainDocument& a = FixtureDrawing();
  const Bytes older = OlderVariantOf(a);
  const fs::path path = folder_ / "old plan.OBX";
  PutBytes(path, older);
  const SaveDialogRunner previous = SetSaveDialogRunner(AnswerConversionDialog);
  tb::ScopeExit restore([&] {
    SetSaveDialogRunner(previous);
    gConvertTo.clear();
  });

  // Cancelled: the drawing stays as read, named after its file.
  TMainDocument& kept = NewDocument();
  kept.GetFile()->Specify(path);
  OpenAsTheApplicationDoes(kept);
  EXPECT_EQ(kept.olderVariant, 1);
  EXPECT_EQ(kept.GetTitle(), "old plan.OBX");
  EXPECT_EQ(FileBytes(path), older);

  // A conversion that cannot be saved is told; the drawing stays open as
  // read.
  gConvertTo = folder_ / "no such folder" / "new plan.OBX";
  TMainDocument& failed = NewDocument();
  failed.GetFile()->Specify(path);
  {
    fw::RecordingFailureReporter reports;
    const fw::ScopedFailureReporter reporting(&reports);
    EXPECT_NO_THROW(OpenAsTheApplicationDoes(failed));
    EXPECT_EQ(reports.reports.size(), 1u);
  }
  EXPECT_EQ(failed.olderVariant, 1);
  EXPECT_EQ(failed.Space(1)->list2D->ElementCount(), 10);
  EXPECT_EQ(FileBytes(path), older);

  gConvertTo = folder_ / "new plan.OBX";
  TMainDocument& b = NewDocument();
  b.GetFile()->Specify(path);
  OpenAsTheApplicationDoes(b);
  EXPECT_EQ(b.olderVariant, 0);
  EXPECT_EQ(b.GetFile()->GetPath(), gConvertTo);
  EXPECT_EQ(b.GetTitle(), "new plan.OBX");
  EXPECT_FALSE(b.UnsavedChanges());
  EXPECT_EQ(FileBytes(path), older);  // the older file is left as it was
  const Bytes converted = FileBytes(gConvertTo);
  ASSERT_GE(converted.size(), 4u);
  EXPECT_EQ(Field<std::uint32_t>(converted, 0), kDrawingFileTag);
  TMainDocument& c = Open(gConvertTo);
  EXPECT_EQ(c.Space(1)->list2D->ElementCount(), 10);
  EXPECT_EQ(c.symbolCount2D, 2u);
}

// The older variant kept its attribute tables and zoom memories in its
// resource fork, which reaches Linux beside the file, in an extended
// attribute or around the file as MacBinary.
TEST_F(DrawingFileTest, OlderVariantTakesItsTablesAndZoomsFromItsResourceFork) {
  TMainDocument& a = FixtureDrawing();
  const Bytes older = OlderVariantOf(a);
  TZoomList zooms;
  zooms.InsertReal(75.0);
  zooms.InsertReal(250.0);
  tb::Handle zoomBlock = zooms.ToRealsBlock();
  tb::ScopeExit freeZooms([&] { tb::DisposeHandle(zoomBlock); });
  const auto zoomBytes = tb::Bytes(zoomBlock);
  const std::vector<tb::ResourceRecord> resources = {
      {kBlockHASN, 1, 0, "", {'t', 'a', 'b', 'l', 'e', 's'}},
      {kBlockHASN, 2, 0, "", Bytes(zoomBytes.begin(), zoomBytes.end())},
      {kBlockLIBL, 3, 0, "", Bytes(44, 0x5A)},
  };
  const Bytes fork = tb::BuildClassicResourceFork(resources);

  enum class Form { kAppleDouble, kAttribute, kMacBinary };
  for (Form form : {Form::kAppleDouble, Form::kAttribute, Form::kMacBinary}) {
    const fs::path path = folder_ / ("older " + std::to_string(int(form)) + ".OBX");
    if (form == Form::kMacBinary) {
      PutBytes(path, tb::MakeMacBinary("older", kDrawingFileType, kDrawingCreator, older, fork));
    } else {
      PutBytes(path, older);
      if (form == Form::kAppleDouble) {
        PutBytes(tb::AppleDoublePath(path), tb::MakeAppleDouble(fork));
      } else if (::setxattr(path.c_str(), tb::kResourceForkAttribute, fork.data(), fork.size(),
                            0) != 0) {
        continue;  // a file system without extended attributes
      }
    }
    SCOPED_TRACE(path.filename().string());
    TMainDocument& b = Open(path);
    EXPECT_EQ(b.olderVariant, 1);
    EXPECT_EQ(b.Space(1)->list2D->ElementCount(), 10);
    ASSERT_TRUE(b.keptAttributeTables);
    const auto kept = tb::Bytes(b.keptAttributeTables);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "tables");
    ASSERT_TRUE(b.layout->zoomMemories);
    ASSERT_EQ(b.layout->zoomMemories->GetSize(), 2);
    EXPECT_EQ(b.layout->zoomMemories->IndexOfZoom(75.0), 1);
    EXPECT_EQ(b.layout->zoomMemories->IndexOfZoom(250.0), 2);
    // The symbol library's index comes from the fork as well.
    tb::Handle list = LoadBlockByTypeAndId(path, kBlockLIBL, 3);
    tb::ScopeExit freeList([&] { tb::DisposeHandle(list); });
    ASSERT_TRUE(list);
    EXPECT_EQ(tb::GetHandleSize(list), 44);
  }
  // Without a fork the drawing opens with the built-in entries.
  const fs::path bare = folder_ / "bare.OBX";
  PutBytes(bare, older);
  TMainDocument& c = Open(bare);
  EXPECT_FALSE(c.keptAttributeTables);
  EXPECT_TRUE(alerts_.empty());
}

// A damaged fork (here the second type's references are the first type's,
// which would list 'HASN' 1 as 'LIBL' 1 too) is read as none: the drawing
// opens with the built-in entries and the user is told; the preview the
// Open dialog asks of the fork is none.
TEST_F(DrawingFileTest, AnOlderDrawingWithADamagedForkOpensWithTheBuiltInEntriesAndSaysSo) {
  TMainDocument& a = FixtureDrawing();
  const Bytes older = OlderVariantOf(a);
  const std::vector<tb::ResourceRecord> resources = {
      {kBlockHASN, 1, 0, "", {'t', 'a', 'b', 'l', 'e', 's'}},
      {kBlockLIBL, 3, 0, "", Bytes(44, 0x5A)},
      {kBlockPICT, 0, 0, "", Bytes(10, 0)},
  };
  Bytes fork = tb::BuildClassicResourceFork(resources);
  // The type list: 'HASN', 'LIBL', 'PICT', each with its list's offset at 6.
  std::uint8_t* types = fork.data() + tb::BigEndian32(fork.data() + 4) + 30;
  std::memcpy(types + 8 + 6, types + 6, 2);
  const fs::path path = folder_ / "damaged fork.OBX";
  PutBytes(path, older);
  PutBytes(tb::AppleDoublePath(path), tb::MakeAppleDouble(fork));
  alerts_.clear();
  TMainDocument& b = Open(path);
  EXPECT_EQ(b.Space(1)->list2D->ElementCount(), 10);
  EXPECT_FALSE(b.keptAttributeTables);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0],
            "The resource fork of \"damaged fork.OBX\" is damaged: the drawing opens with the "
            "standard attribute tables and zooms.");
  EXPECT_FALSE(LoadBlockByTypeAndId(path, kBlockPICT, 0));
}

// The preview the views would make: a small block of known bytes.
tb::Handle TestPreview(TMainDocument&) {
  tb::Handle h = tb::NewHandle(6);
  std::memcpy(tb::Deref(h), "pictur", 6);
  return h;
}

TEST_F(DrawingFileTest, APreviewIsWrittenOnlyWhenAViewMakesOne) {
  TMainDocument& a = FixtureDrawing();
  const fs::path path = folder_ / "plan.OBX";
  const PreviewMaker previous = SetPreviewMaker(TestPreview);
  testing_core::RecordingProgressHost host;
  ProgressHost* previousHost = SetProgressHost(&host);
  Save(a, path);
  StatusClearMessage(true);
  SetProgressHost(previousHost);
  SetPreviewMaker(previous);
  // The status line names the preview step, then the save.
  tb::Str255 making, saving;
  tb::GetIndString(making, kMessageListId, kMakingPreviewMessage);
  tb::GetIndString(saving, kMessageListId, kSavingMessage);
  ASSERT_GE(host.statusSets.size(), 2u);
  const std::vector<std::string> shown(host.statusSets.begin(), host.statusSets.begin() + 2);
  EXPECT_EQ(shown, (std::vector<std::string>{making.Str(), saving.Str()}));
  EXPECT_FALSE(a.previewPicture);  // released after the save
  tb::Handle picture = LoadBlockByTypeAndId(path, kBlockPICT, 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tb::Deref(picture)), 6), "pictur");
  tb::DisposeHandle(picture);
  // The next save without a preview writes no 'PICT' block.
  Save(a, path);
  EXPECT_EQ(CountBlocksOfType(path, kBlockPICT), 0);
  TMainDocument& b = Open(path);
  EXPECT_EQ(b.Space(1)->list2D->ElementCount(), 10);
}

// ---- Refused files -------------------------------------------------------------

struct Damage {
  const char* name;
  std::int16_t code;  // 0: refused with the not-a-drawing alert
  std::function<void(Bytes&)> apply;
};

TEST_F(DrawingFileTest, DamagedFilesAreRefusedAndLeaveNothingOpen) {
  TMainDocument& a = FixtureDrawing();
  const fs::path native = folder_ / "plan.OBX";
  Save(a, native);
  const Bytes written = FileBytes(native);
  const std::vector<Entry> entries = Directory(written);
  const std::uint32_t lgir = entries.back().offset + 10;
  const std::uint32_t firstElement = Field<std::uint32_t>(written, lgir + 32);
  const std::size_t symbols = 12 + kLayoutBlock;
  Walk walk;
  FileInOtherByteOrder(written, &walk);

  const Damage cases[] = {
      {"unknown tag", 0, [](Bytes& b) { b[0] = 'X'; }},
      {"older tag written the other way", 0,
       [](Bytes& b) {
         const std::uint8_t t[] = {0x56, 0x34, 0x2E, 0x39};
         std::memcpy(b.data(), t, 4);
       }},
      {"cut inside a space record", 1,
       [&](Bytes& b) {
         b.resize(firstElement + 20);
         SetField<std::uint32_t>(b, 4, std::uint32_t(b.size()));
         SetField<std::uint32_t>(b, 8, 0);
       }},
      {"length beyond the file", 1,
       [](Bytes& b) { SetField<std::uint32_t>(b, 4, std::uint32_t(b.size() + 1)); }},
      {"element kind beyond the tool list", 1,
       [&](Bytes& b) { SetField<std::int32_t>(b, firstElement + 4, 500); }},
      {"symbol count that cannot fit", 1,
       [&](Bytes& b) { SetField<std::uint32_t>(b, symbols, 0x10000000u); }},
      {"block longer than the file", 1,
       [&](Bytes& b) { SetField<std::uint32_t>(b, entries[3].offset + 6, 0x7FFFFFF0u); }},
      {"current universe beyond the count", 1,
       [&](Bytes& b) { SetField<std::int16_t>(b, walk.universesAt + 2, 4); }},
      {"current universe 0", 1,
       [&](Bytes& b) { SetField<std::int16_t>(b, walk.universesAt + 2, 0); }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = written;
    c.apply(damaged);
    const fs::path path = folder_ / "damaged.OBX";
    PutBytes(path, damaged);
    alerts_.clear();
    std::int16_t code = -1;
    try {
      Open(path);
    } catch (const tb::FailureError& e) {
      code = e.IsCancel() ? 0 : e.code();
    }
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      ASSERT_EQ(alerts_.size(), 1u);
      // The alert names the file.
      EXPECT_EQ(alerts_[0], "\"damaged.OBX\" is not a drawing that this version can read.");
    }
    EXPECT_EQ(ForeignByteOrderFlag + OldFormatFlag, 0);
    EXPECT_EQ(StreamDepth(), 0);
  }
  // The drawing already open is unchanged.
  const fs::path again = folder_ / "again.OBX";
  Save(a, again);
  EXPECT_EQ(FileBytes(again), written);
}

// ---- Saving ---------------------------------------------------------------------

TEST_F(DrawingFileTest, InvalidElementStopsTheSaveAndTheNextSaveWritesTheCleanedDrawing) {
  TMainDocument& a = FixtureDrawing();
  const fs::path path = folder_ / "plan.OBX";
  Save(a, path);
  const Bytes before = FileBytes(path);
  tb::Handle bad = MakeLine(doc_test::Tool2D(a), 0, 0, 1, 1);
  ElementHeader(bad)->pointCount = 1;
  a.Space(2)->list2D->ObjectListAppend(bad);
  Save(a, path);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], FileMessage(kDamagedElementsMessage));
  EXPECT_EQ(FileBytes(path), before);
  tb::DisposeHandle(bad);
  alerts_.clear();
  Save(a, path);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(FileBytes(path), before);
}

// Each view list names the file positions of the elements a visible walk
// of its list meets, in slot order, and their bounds: hidden elements and
// those of a hidden layer are left out, whatever else the list holds.
TEST_F(DrawingFileTest, ViewListsNameThePositionsOfTheShownElements) {
  TMainDocument& a = FixtureDrawing();
  TLayerG& plan = *a.Space(1)->list2D;
  // Elements 5..9 of space 1 lie on its second layer.
  const std::int16_t second = ElementHeader(plan.ElementAt(9))->layer;
  ASSERT_NE(second, ElementHeader(plan.ElementAt(0))->layer);
  plan.LayerSetVisible(second, false);
  ElementHeader(plan.ElementAt(2))->hidden = 1;
  for (int i = 0; i < 3; ++i) {
    a.Space(3)->AddElement(MakeLine(doc_test::Tool2D(a), -i, 3.0 * i, i, 8.0 - i), false, false,
                           false);
  }
  const fs::path path = folder_ / "views.OBX";
  Save(a, path);
  ASSERT_TRUE(alerts_.empty());
  const Bytes b = FileBytes(path);
  const std::vector<std::uint32_t> at = ViewListBlocks(b);

  struct Case {
    std::int16_t list;
    std::size_t shown;
  };
  const Case cases[] = {{1, 4}, {2, 0}, {3, 5}, {7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ASSERT_GT(at[std::size_t(c.list)], 0u);
    const std::uint32_t v = at[std::size_t(c.list)];
    TLayerG& list = c.list == 7 ? *a.Space(1)->list3D : *a.Space(c.list)->list2D;
    // What the save left in the records: each element's file position.
    std::vector<std::int32_t> positions;
    double bounds[4] = {};
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
      const ElementRecord& e = *ElementHeader(list.ElementAt(i));
      if (e.hidden || !list.LayerIsVisible(e.layer)) continue;
      const double r[4] = {e.minV, e.minH, e.maxV, e.maxH};
      for (int k = 0; k < 4; ++k) {
        const bool lower = k < 2 ? r[k] < bounds[k] : r[k] > bounds[k];
        if (positions.empty() || lower) bounds[k] = r[k];
      }
      positions.push_back(std::int32_t{e.scratch});
    }
    ASSERT_EQ(positions.size(), c.shown);
    ASSERT_EQ(Field<std::int32_t>(b, v + 190), std::int32_t(c.shown));
    for (std::size_t k = 0; k < c.shown; ++k) {
      EXPECT_EQ(Field<std::int32_t>(b, v + 198 + 4 * std::uint32_t(k)), positions[k]) << k;
      // An element record starts there: its size, then its kind.
      EXPECT_EQ(Field<std::int32_t>(b, std::uint32_t(positions[k]) + 4),
                c.list == 7 ? TToolHandler::kMeshKind : 5);
    }
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(Field<double>(b, v + 76 + 8 * k), bounds[k]) << k;
  }
}

// Each view list carries the view centre as its reference point: a 2D list
// in its own space's plane coordinates (depth 0), the 3D list as the 3D
// point, so that a placement from the list lines up in elevations too.
TEST_F(DrawingFileTest, EachViewListsReferencePointLiesOnItsSpacesPlane) {
  TMainDocument& a = FixtureDrawing();
  a.layout->SetViewCentre(Coord3{{2.0, 3.0, 5.0}});  // (y, x, z)
  const fs::path path = folder_ / "centre.OBX";
  Save(a, path);
  ASSERT_TRUE(alerts_.empty());
  const Bytes b = FileBytes(path);
  const std::vector<std::uint32_t> at = ViewListBlocks(b);
  struct Case {
    std::int16_t list;
    double point[3];
  };
  const Case cases[] = {
      {1, {2, 3, 0}}, {2, {2, 3, 0}},  // plan: (y, x)
      {3, {5, 3, 0}}, {4, {5, 3, 0}},  // front: (z, x)
      {5, {5, 2, 0}}, {6, {5, 2, 0}},  // side: (z, y)
      {7, {2, 3, 5}},                  // the 3D list: the point itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::uint32_t v = at[std::size_t(c.list)];
    ASSERT_GT(v, 0u);
    for (std::uint32_t k = 0; k < 3; ++k)
      EXPECT_DOUBLE_EQ(Field<double>(b, v + 156 + 8 * k), c.point[k]) << k;
  }
}

// The bytes of a save are known from a file written before: how the writer
// moves its bytes may change, which bytes it writes may not.
TEST_F(DrawingFileTest, SaveWritesTheKnownBytes) {
  TMainDocument& a = FixtureDrawing();
  for (int i = 0; i < 100; ++i) {
    a.Space(2)->AddElement(MakeLine(doc_test::Tool2D(a), i, 0.25 * i, -i, 1.0 / (i + 1)), false,
                           false, false);
  }
  a.SetTitle("known.OBX");
  const fs::path path = folder_ / "known.OBX";
  Save(a, path);
  ASSERT_TRUE(alerts_.empty());
  const Bytes known = FileBytes(fs::path(ORB_TEST_FIXTURES) / "drawings" / "known.OBX");
  ASSERT_GT(known.size(), 200000u);  // several of the blocks handed over
  const Bytes written = FileBytes(path);
  EXPECT_TRUE(written == known) << "differs at " << FirstDifference(written, known) << " of "
                                << known.size();
  // Saving again, with the document's lengths from the first save, writes
  // the same bytes.
  Save(a, path);
  EXPECT_TRUE(FileBytes(path) == known);
}

// The name of the next sweep's section goes with the drawing. A drawing
// that names none writes no block for it, as before the name was kept, and
// opens with none; a block whose length byte runs past its end gives the
// characters the block holds.
TEST_F(DrawingFileTest, TheSweepSectionNameIsSavedAndReadBack) {
  TMainDocument& a = FixtureDrawing();
  const fs::path unnamed = folder_ / "unnamed.OBX";
  Save(a, unnamed);
  EXPECT_EQ(CountBlocksOfType(unnamed, kBlockSWSN), 0);

  // A short name and one of the full 31 characters.
  for (const std::string name : {"Rail", "A section named with 31 chars.."}) {
    a.sweepSectionName = tb::Str31(name);
    const fs::path named = folder_ / "named.OBX";
    Save(a, named);
    EXPECT_EQ(CountBlocksOfType(named, kBlockSWSN), 1) << name;
    EXPECT_EQ(Open(named).sweepSectionName.Str(), name);
  }
  EXPECT_TRUE(Open(unnamed).sweepSectionName.Empty());

  // The block of "Rail" with its length byte damaged to 200.
  a.sweepSectionName = tb::Str31("Rail");
  const fs::path damaged = folder_ / "damaged.OBX";
  Save(a, damaged);
  Bytes b = FileBytes(damaged);
  std::size_t at = 0;
  for (const Entry& e : Directory(b))
    if (e.type == Tag("SWSN")) at = e.offset;
  ASSERT_GT(at, 0u);
  ASSERT_EQ(Field<std::uint32_t>(b, at + 6), 5u);
  b[at + 10] = 200;
  PutBytes(damaged, b);
  EXPECT_EQ(Open(damaged).sweepSectionName.Str(), "Rail");
  EXPECT_TRUE(alerts_.empty());
}

// Writes beyond `limit` bytes of any file fail (as on a full disk) while
// the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit now = old_;
    now.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(DrawingFileTest, AWriteFailingMidwayFailsTheSaveAndKeepsTheFile) {
  TMainDocument& a = FixtureDrawing();
  const fs::path path = folder_ / "plan.OBX";
  Save(a, path);
  const Bytes before = FileBytes(path);
  for (int i = 0; i < 450; ++i) {
    a.Space(2)->AddElement(MakeLine(doc_test::Tool2D(a), i, i, -i, 1), false, false, false);
  }
  a.SetChangeCount(1);
  std::int16_t code = 0;
  {
    // Far into the file, past the first blocks handed over.
    FileSizeLimit limit(40000);
    try {
      Save(a, path);
    } catch (const tb::FailureError& e) {
      code = e.code();
    }
  }
  EXPECT_EQ(code, tb::kDskFulErr);
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_TRUE(a.UnsavedChanges());
  EXPECT_EQ(StreamDepth(), 0);
  // Nothing is left beside the drawing.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  // With room again the same document saves and reopens whole.
  Save(a, path);
  EXPECT_FALSE(a.UnsavedChanges());
  EXPECT_EQ(Open(path).Space(2)->list2D->ElementCount(), 450);
}

TEST_F(DrawingFileTest, VisibleObjectsScopeWritesOnlyWhatIsShown) {
  TMainDocument& a = FixtureDrawing();
  TTool& tool = doc_test::Tool2D(a);
  tb::Handle first = a.Space(1)->list2D->ElementAt(0);
  tool.SetHidden(first, 1);
  a.SetChangeCount(0);
  a.exchangeSettings.saveScope = 3;
  const fs::path path = folder_ / "shown.OBX";
  Save(a, path);
  EXPECT_EQ(a.Space(1)->list2D->ElementCount(), 10);
  EXPECT_EQ(a.Space(1)->list2D->ElementAt(0), first);
  EXPECT_EQ(a.Space(3)->list2D->ElementCount(), 2);
  EXPECT_TRUE(a.UnsavedChanges());
  a.exchangeSettings.saveScope = 1;
  TMainDocument& b = Open(path);
  EXPECT_EQ(b.Space(1)->list2D->ElementCount(), 9);
  EXPECT_EQ(b.Space(3)->list2D->ElementCount(), 0);  // not the current space
}

TEST_F(DrawingFileTest, SaveAsTemplateWritesTheTemplateAndKeepsTheDocumentsFile) {
  TMainDocument& a = FixtureDrawing();
  const fs::path own = folder_ / "plan.OBX";
  a.SetTitle("plan.OBX");
  Save(a, own);
  const fs::path templ = folder_ / "plan.OBT";
  auto* target = new fw::TFile();
  target->Specify(templ);
  RunSaveCommand(a, kSaveAsTemplateCommand, target);
  EXPECT_TRUE(fs::exists(templ));
  EXPECT_EQ(a.GetFile()->GetPath(), own);
  EXPECT_EQ(a.GetTitle(), "plan.OBX");
  EXPECT_EQ(FileBytes(templ), FileBytes(own));
}

// ---- The block loaders ----------------------------------------------------------

TEST_F(DrawingFileTest, LoadersTakeTheFirstByIdAndTheLastByName) {
  // A hand-made file: header, three blocks, the directory.
  Bytes b(12, 0);
  std::vector<std::pair<std::uint32_t, std::string>> dir;
  auto block = [&](std::int16_t id, const std::string& name, const std::string& data) {
    dir.emplace_back(std::uint32_t(b.size()), name);
    const std::uint32_t type = Tag("TEST");
    b.resize(b.size() + 10);
    SetField<std::uint32_t>(b, b.size() - 10, type);
    SetField<std::int16_t>(b, b.size() - 6, id);
    SetField<std::uint32_t>(b, b.size() - 4, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return id;
  };
  const std::int16_t ids[] = {block(1, "Plan", "first"), block(1, "plan", "second"),
                              block(2, "Elevation", "third")};
  const std::uint32_t at = std::uint32_t(b.size());
  b.resize(b.size() + 12 + 74 * dir.size());
  SetField<std::uint32_t>(b, at, std::uint32_t(8 + 74 * dir.size()));
  SetField<std::uint32_t>(b, at + 8, std::uint32_t(dir.size()));
  for (std::size_t i = 0; i < dir.size(); ++i) {
    const std::size_t e = at + 12 + 74 * i;
    SetField<std::uint32_t>(b, e, Tag("TEST"));
    SetField<std::int16_t>(b, e + 4, ids[i]);
    SetField<std::uint32_t>(b, e + 6, dir[i].first);
    b[e + 10] = std::uint8_t(dir[i].second.size());
    std::memcpy(&b[e + 11], dir[i].second.data(), dir[i].second.size());
  }
  const std::uint8_t tag[] = {0x32, 0x2E, 0x35, 0x57};
  std::memcpy(b.data(), tag, 4);
  SetField<std::uint32_t>(b, 4, std::uint32_t(b.size()));
  SetField<std::uint32_t>(b, 8, at);
  const fs::path path = folder_ / "blocks.OBX";
  PutBytes(path, b);

  auto text = [](tb::Handle h) {
    std::string s = h ? std::string(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)) : "(none)";
    tb::DisposeHandle(h);
    return s;
  };
  struct Case {
    const char* what;
    tb::Handle got;
    const char* expected;
  };
  const Case cases[] = {
      {"by id 1", LoadBlockByTypeAndId(path, Tag("TEST"), 1), "first"},
      {"by id 2", LoadBlockByTypeAndId(path, Tag("TEST"), 2), "third"},
      {"by id 3", LoadBlockByTypeAndId(path, Tag("TEST"), 3), "(none)"},
      {"by name PLAN", LoadBlockByTypeAndName(path, Tag("TEST"), "PLAN"), "second"},
      {"by name elevation", LoadBlockByTypeAndName(path, Tag("TEST"), "elevation"), "third"},
      {"other type", LoadBlockByTypeAndId(path, Tag("VIEL"), 1), "(none)"},
      {"missing file", LoadBlockByTypeAndId(folder_ / "none.OBX", Tag("TEST"), 1), "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.got), c.expected) << c.what;
  EXPECT_EQ(CountBlocksOfType(path, Tag("TEST")), 3);

  // A count claiming more entries than the directory holds yields those
  // that fit; a block longer than the file is not loaded.
  SetField<std::uint32_t>(b, at + 8, 50);
  SetField<std::uint32_t>(b, dir[2].first + 6, 1000);
  PutBytes(path, b);
  EXPECT_EQ(CountBlocksOfType(path, Tag("TEST")), 3);
  EXPECT_EQ(text(LoadBlockByTypeAndName(path, Tag("TEST"), "Plan")), "second");
  EXPECT_EQ(text(LoadBlockByTypeAndId(path, Tag("TEST"), 2)), "(none)");
}

TEST(FileTypesForCommand, KindListsFollowTheCommandAndMode) {
  auto types = [](fw::CommandNumber c, std::int16_t mode) {
    std::string s;
    fw::TFile file;
    file.SetFileType(Tag("QBDa"));
    for (fw::OSType t : FileTypesForCommand(c, &file, mode)) {
      for (int i = 3; i >= 0; --i) s += char((t >> (8 * i)) & 0xFF);
      s += ',';
    }
    return s;
  };
  struct Case {
    fw::CommandNumber command;
    std::int16_t mode;
    const char* types;
  };
  // Only what can be written is offered: no QuickTime image ('qtif').
  const Case cases[] = {
      {kSaveAsTemplateCommand, 1,
       "QBDa,QBDt,AI  ,BMP ,CGM ,DWF ,DWG ,DXF ,EPSF,GIF ,HPGL,IGES,JPEG,PICT,PNG ,8BPS,TEXT,TIFF,"
       "WMF ,"},
      {kSaveAsTemplateCommand, 2, "QBDa,QBDt,3DMF,DWG ,DXF ,TEXT,"},
      {kSaveAsTemplateCommand, 3, "QBDa,QBDt,"},
      {kSaveAsTemplateCommand, 4, ""},
      {kExportRenderingCommand, 1, "BMP ,JPEG,8BPS,PICT,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " in mode " << c.mode);
    EXPECT_EQ(types(c.command, c.mode), c.types);
  }
  EXPECT_EQ(types(kSaveCommand, 1), "QBDa,");
}

}  // namespace

// ---- Reverting ---------------------------------------------------------------------

TEST_F(DrawingFileTest, RevertReadsTheSavedDrawingIntoFreshSpaces) {
  TMainDocument& a = FixtureDrawing();
  const fs::path path = folder_ / "plan.OBX";
  Save(a, path);
  const Bytes written = FileBytes(path);
  TLayerHandler* oldSpace = a.Space(1);

  // Changes after the save: elements in two spaces, a symbol and the
  // element that menu preparation keeps.
  a.Space(1)->AddElement(MakeLine(doc_test::Tool2D(a), 7, 7, 9, 9), false, false, false);
  a.Space(4)->AddElement(MakeLine(doc_test::Tool2D(a), 1, 2, 3, 4), false, false, false);
  NamedEntryRecord extra;
  extra.definition = MakeLine(doc_test::Tool2D(a), 0, 0, 1, 1).id;
  AddNamedEntry(a, 2, extra);
  a.SetChangeCount(3);
  int marker = 0;
  a.selectionObject = &marker;

  a.Revert();
  EXPECT_FALSE(a.reverting);
  EXPECT_EQ(a.selectionObject, nullptr);
  EXPECT_EQ(a.GetChangeCount(), 0);
  ASSERT_NE(a.currentSpace, nullptr);
  EXPECT_EQ(a.currentSpace, a.Space(1));
  EXPECT_EQ(a.toolHandler->layerHandler, a.currentSpace);
  EXPECT_NE(a.Space(1), oldSpace);
  EXPECT_EQ(a.Space(1)->list2D->ElementCount(), 10);
  EXPECT_EQ(a.Space(3)->list2D->ElementCount(), 2);
  EXPECT_EQ(a.Space(4)->list2D->ElementCount(), 0);
  EXPECT_EQ(a.Space(1)->list3D->ElementCount(), 1);
  EXPECT_EQ(a.symbolCount2D, 2u);
  EXPECT_EQ(a.symbolCount3D, 2u);
  ASSERT_NE(a.universes, nullptr);
  EXPECT_EQ(UniverseCount(*a.universes, false), 3);

  // What was read is what was saved: saving again writes the same bytes.
  const fs::path again = folder_ / "again.OBX";
  Save(a, again);
  const Bytes rewritten = FileBytes(again);
  EXPECT_TRUE(rewritten == written) << "differs at " << FirstDifference(rewritten, written);
}

TEST_F(DrawingFileTest, RevertOfAMissingFileFailsAndKeepsTheChanges) {
  TMainDocument& a = FixtureDrawing();
  const fs::path path = folder_ / "plan.OBX";
  Save(a, path);
  a.Space(1)->AddElement(MakeLine(doc_test::Tool2D(a), 7, 7, 9, 9), false, false, false);
  a.SetChangeCount(1);
  TLayerHandler* space = a.Space(1);
  fs::remove(path);

  EXPECT_THROW(a.Revert(), tb::FailureError);
  EXPECT_FALSE(a.reverting);
  EXPECT_EQ(a.Space(1), space);
  EXPECT_EQ(a.Space(1)->list2D->ElementCount(), 11);
  EXPECT_EQ(a.GetChangeCount(), 1);
}

TEST_F(DrawingFileTest, RevertOfADamagedFileClosesTheDrawingAndPassesTheFailureOn) {
  TMainDocument& a = FixtureDrawing();
  const fs::path path = folder_ / "plan.OBX";
  Save(a, path);
  Bytes damaged = FileBytes(path);
  SetField<std::uint32_t>(damaged, 4, std::uint32_t(damaged.size() + 1));
  PutBytes(path, damaged);

  // The framework frees the half-read drawing: the fixture must not.
  documents_.erase(std::find(documents_.begin(), documents_.end(), &a));
  EXPECT_THROW(a.Revert(), tb::FailureError);
  EXPECT_EQ(StreamDepth(), 0);
}

TEST_F(DrawingFileTest, ReleasingTheContentsLeavesFreshSpacesOnlyDuringARevert) {
  for (const bool reverting : {false, true}) {
    SCOPED_TRACE(reverting ? "reverting" : "closing");
    TMainDocument& d = FixtureDrawing();
    d.reverting = reverting;
    d.ReleaseContents();
    d.reverting = false;
    EXPECT_EQ(d.symbolCount2D, 0u);
    EXPECT_EQ(d.symbolCount3D, 0u);
    if (!reverting) {
      for (std::int16_t n = 1; n <= kSpaceCount; ++n) EXPECT_EQ(d.Space(n), nullptr) << n;
      EXPECT_EQ(d.currentSpace, nullptr);
      EXPECT_EQ(d.universes, nullptr);
      continue;
    }
    for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
      ASSERT_NE(d.Space(n), nullptr) << n;
      EXPECT_EQ(d.Space(n)->list2D->ElementCount(), 0) << n;
      EXPECT_EQ(d.Space(n)->list3D, d.Space(1)->list3D) << n;
      EXPECT_EQ(d.Space(n)->undo, d.undo) << n;
    }
    EXPECT_EQ(d.Space(1)->list3D->ElementCount(), 0);
    EXPECT_EQ(d.currentSpace, d.Space(1));
    ASSERT_NE(d.universes, nullptr);
    EXPECT_EQ(UniverseCount(*d.universes, false), 2);
    EXPECT_EQ(d.currentUniverse, 1);
  }
}

namespace {

// The vertices of every element of a list, in list order.
std::vector<std::vector<std::pair<double, double>>> ListVertices(const TLayerG& list) {
  std::vector<std::vector<std::pair<double, double>>> out;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const tb::Handle h = list.ElementAt(i);
    if (!h) continue;
    std::vector<std::pair<double, double>> v;
    for (std::int32_t k = 1; k <= ElementHeader(h)->pointCount; ++k)
      v.push_back({double(ElementVertex(h, k)->first), double(ElementVertex(h, k)->second)});
    out.push_back(v);
  }
  return out;
}

TEST_F(DrawingFileTest, ElementsFinishedInThe3DDrawingModeAreKeptAndReopen) {
  TMainDocument& a = NewDocument();
  TLayerHandler& s = *a.Space(1);
  a.toolHandler->drawIn3D = 1;
  ConversionTo3DNoticeGiven() = false;
  Point2DRecord first[2] = {{1, 2, 0}, {3, 5, 0}};
  Point2DRecord second[2] = {{-4, 0.5, 0}, {7, 8, 0}};
  ASSERT_TRUE(BuildElementWithTool(s, doc_test::Tool2D(a), 2, first, true, false, false));
  ASSERT_TRUE(BuildElementWithTool(s, doc_test::Tool2D(a), 2, second, true, false, false));
  a.toolHandler->drawIn3D = 0;
  // Told once that the conversion is not there, for both elements.
  EXPECT_EQ(alerts_, std::vector<std::string>{FileMessage(kNoConversionTo3DMessage)});
  const auto drawn = ListVertices(*s.list2D);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1], (std::vector<std::pair<double, double>>{{-4, 0.5}, {7, 8}}));
  EXPECT_EQ(s.list3D->ElementCount(), 0);

  const fs::path path = folder_ / "drawn_in_3d.OBX";
  Save(a, path);
  TMainDocument& b = Open(path);
  EXPECT_EQ(ListVertices(*b.Space(1)->list2D), drawn);
  EXPECT_EQ(b.Space(1)->list3D->ElementCount(), 0);
}

}  // namespace

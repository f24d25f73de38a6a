// Drawings whose blocks and inserts ask for a lot: arrays of copies past
// what one insert may make are refused with a message naming the insert,
// before anything is placed; thousands of blocks become symbols in name
// order; blocks inserting each other in a long chain import whole.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "document/file_handler.h"
#include "document/symbol_entries.h"
#include "platform/cadkit/dxf_tokenizer.h"
#include "platform/framework/file.h"
#include "tests/dxfimport/dxf_import_fixture.h"

namespace {

using namespace dxfimport_test;

// The smallest DXF text the toolkit reads: a BLOCKS section of the given
// blocks, an ENTITIES section of the given entities.
struct DxfText {
  std::ostringstream blocks, entities;
  static void Pair(std::ostringstream& out, int code, const std::string& value) {
    out << code << "\n" << value << "\n";
  }
  static void Line(std::ostringstream& out, int i) {
    Pair(out, 0, "LINE");
    Pair(out, 8, "0");
    for (auto [code, v] : {std::pair{10, i}, {20, 0}, {30, 0}, {11, i + 1}, {21, 1}, {31, 0}})
      Pair(out, code, std::to_string(v));
  }
  static void Insert(std::ostringstream& out, const std::string& block, int columns = 0,
                     int rows = 0) {
    Pair(out, 0, "INSERT");
    Pair(out, 8, "0");
    Pair(out, 2, block);
    for (int code : {10, 20, 30}) Pair(out, code, "0");
    if (columns) {
      Pair(out, 70, std::to_string(columns));
      Pair(out, 71, std::to_string(rows));
      Pair(out, 44, "2");
      Pair(out, 45, "2");
    }
  }
  // A block holding `lines` lines and, when named, an insert of another
  // (an array of `columns` by `rows` when given).
  void Block(const std::string& name, int lines, const std::string& inserts = {}, int columns = 0,
             int rows = 0) {
    Pair(blocks, 0, "BLOCK");
    Pair(blocks, 8, "0");
    Pair(blocks, 2, name);
    Pair(blocks, 70, "0");
    for (int code : {10, 20, 30}) Pair(blocks, code, "0");
    for (int i = 0; i < lines; ++i) Line(blocks, i);
    if (!inserts.empty()) Insert(blocks, inserts, columns, rows);
    Pair(blocks, 0, "ENDBLK");
    Pair(blocks, 8, "0");
  }
  std::string Text() const {
    return "0\nSECTION\n2\nBLOCKS\n" + blocks.str() + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
           entities.str() + "0\nENDSEC\n0\nEOF\n";
  }
};

class DxfLargeDrawingTest : public DxfImportTest {
 protected:
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> SymbolNames() {
    std::vector<std::string> names;
    // The point-mark symbol the import may add stays out.
    for (const NamedEntryRecord& r : NamedEntryRecords(*doc_, 2)) {
      const std::string name = DefinitionName(tb::Handle(r.definition));
      if (name != "*ACADPoint") names.push_back(name);
    }
    return names;
  }
};

TEST_F(DxfLargeDrawingTest, AnArrayPastWhatOneInsertMakesIsRefusedNamingTheInsert) {
  struct Case {
    const char* what;
    int columns, rows, lines;
    const char* says;
  } const cases[] = {
      {"32767 by 32767 copies", 32767, 32767, 1, "asks for 1073676289 copies"},
      {"just past 100,000 copies", 317, 316, 1, "asks for 100172 copies"},
      {"copies of a large block", 300, 300, 200, "would make 18090000 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DxfText dxf;
    dxf.Block("X", c.lines);
    DxfText::Insert(dxf.entities, "X", c.columns, c.rows);
    alerts_.clear();
    EXPECT_EQ(Import(Write("minsert.dxf", dxf.Text())), kKitDamagedFile);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("\"minsert.dxf\": the insert of block \"X\""), std::string::npos)
        << alerts_[0];
    EXPECT_NE(alerts_[0].find(c.says), std::string::npos) << alerts_[0];
    EXPECT_EQ(List2D().ElementCount(), 0);
  }
  // The kept reproducer: a 214-byte file of 32767 columns and rows.
  alerts_.clear();
  EXPECT_EQ(Import(fs::path(ORB_TEST_FIXTURES) / "fuzz/dxf_import/minsert_32767x32767.dxf"),
            kKitDamagedFile);
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(List2D().ElementCount(), 0);
}

// The arrays of a file count together: past what one insert may make in
// all, the user is asked before anything is made; cancelling leaves the
// drawing as it was, continuing imports the file. Arrays each under the cap
// are each allowed, and an array past it alone is refused by itself.
TEST_F(DxfLargeDrawingTest, ArraysPastWhatAFileMakesWithoutAskingAskFirst) {
  auto arrays = [](const char* block, int lines, int count, int columns, int rows) {
    DxfText dxf;
    dxf.Block(block, lines);
    for (int i = 0; i < count; ++i) DxfText::Insert(dxf.entities, block, columns, rows);
    return dxf.Text();
  };
  struct Case {
    const char* what;
    std::string text;
    std::int16_t answer;  // 1 Continue, 2 Cancel
    bool asked;
    std::int16_t result;
    std::int32_t elements;
  } const cases[] = {
      {"five arrays of 10 by 10", arrays("X", 1, 5, 10, 10), 1, false, 0, 500},
      {"two arrays of 300 by 200, cancelled", arrays("X", 1, 2, 300, 200), 2, true, kKitUserAbort,
       0},
      // An empty block places nothing however many copies it is asked for.
      {"two arrays of 300 by 200 of an empty block, continued", arrays("E", 0, 2, 300, 200), 1,
       true, 0, 0},
  };
  std::int16_t answer = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetAlertPresenter([&](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return r.cancelButton != 0 ? answer : std::int16_t(1);
    });
    answer = c.answer;
    alerts_.clear();
    EXPECT_EQ(Import(Write("arrays.dxf", c.text)), c.result);
    ASSERT_EQ(alerts_.size(), c.asked ? 1u : 0u) << (alerts_.empty() ? "" : alerts_.back());
    if (c.asked) {
      EXPECT_NE(alerts_[0].find("\"arrays.dxf\" ask for 120000 copies in all, more than 100000"),
                std::string::npos)
          << alerts_[0];
    }
    EXPECT_EQ(List2D().ElementCount(), c.elements);
  }
  // The kept reproducer: 50 arrays of 316 by 316 in 3 KB, cancelled.
  answer = 2;
  alerts_.clear();
  EXPECT_EQ(Import(fs::path(ORB_TEST_FIXTURES) / "fuzz/dxf_import/minserts_50_of_316x316.dxf"),
            kKitUserAbort);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("4992800 copies"), std::string::npos) << alerts_[0];
  EXPECT_EQ(List2D().ElementCount(), 0);
}

// An array inside a block is made as many times as its block is: for the
// block's symbol, and again for each copy of the block that an insert
// places, itself counted so. The copies asked about are the product through
// every level of nesting, so that a small file of nested arrays asks first.
TEST_F(DxfLargeDrawingTest, NestedArraysCountTheirCopiesThroughEveryLevel) {
  // X is one line; A holds an array of X; B (when used) an array of A.
  auto nested = [](int innerColumns, int innerRows, auto placeA) {
    DxfText dxf;
    dxf.Block("X", 1);
    dxf.Block("A", 0, "X", innerColumns, innerRows);
    placeA(dxf);
    return dxf.Text();
  };
  struct Case {
    const char* what;
    std::string text;
    const char* asked;  // the copies in all; null when not asked
  } const cases[] = {
      // 10,000 copies for A's symbol and for each of the 50 copies of A,
      // and the 50.
      {"100 by 100 in a block placed by an array of 50 by 1",
       nested(100, 100, [](DxfText& d) { DxfText::Insert(d.entities, "A", 50, 1); }), "510050"},
      {"100 by 100 in a block placed by 20 inserts",
       nested(100, 100,
              [](DxfText& d) {
                for (int i = 0; i < 20; ++i) DxfText::Insert(d.entities, "A");
              }),
       "210000"},
      // X 10 by 10 in A; A 10 by 10 in B; B 10 by 1: A is made 1 + 100 x 11
      // times, B 11 times.
      {"three levels of 10 by 10, 10 by 10 and 10 by 1",
       nested(10, 10,
              [](DxfText& d) {
                d.Block("B", 0, "A", 10, 10);
                DxfText::Insert(d.entities, "B", 10, 1);
              }),
       "111210"},
      {"100 by 100 in a block placed once",
       nested(100, 100, [](DxfText& d) { DxfText::Insert(d.entities, "A"); }), nullptr},
      // The kept reproducer: 333 bytes of the first case.
      {"the kept reproducer",
       [] {
         std::ifstream in(fs::path(ORB_TEST_FIXTURES) /
                          "fuzz/dxf_import/nested_100x100_in_1x50.dxf");
         return std::string(std::istreambuf_iterator<char>(in), {});
       }(),
       "510050"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetAlertPresenter([&](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return r.cancelButton != 0 ? r.cancelButton : std::int16_t(1);
    });
    alerts_.clear();
    EXPECT_EQ(Import(Write("nested.dxf", c.text)), c.asked ? kKitUserAbort : 0);
    if (c.asked) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_NE(alerts_[0].find("\"nested.dxf\" ask for " + std::string(c.asked) +
                                " copies in all, more than 100000"),
                std::string::npos)
          << alerts_[0];
      EXPECT_EQ(List2D().ElementCount(), 0);
    } else {
      EXPECT_TRUE(alerts_.empty()) << alerts_.front();
      EXPECT_EQ(List2D().ElementCount(), 1);
    }
  }
}

// A text value longer than any entity can use is refused at its line, as
// the file is read; one at the bound is imported, its text cut to what the
// element holds, and the user is told of the cut.
TEST_F(DxfLargeDrawingTest, AValueLongerThanAnyEntityCanUseIsRefusedAtItsLine) {
  const std::string head =
      "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n";
  for (const std::size_t length : {kMaxDxfValueLength, kMaxDxfValueLength + 1}) {
    SCOPED_TRACE(length);
    TearDown();
    SetUp();
    alerts_.clear();
    const std::string text = head + std::string(length, 'A') + "\n0\nENDSEC\n0\nEOF\n";
    const bool refused = length > kMaxDxfValueLength;
    EXPECT_EQ(Import(Write("huge_value.dxf", text)), refused ? kKitDamagedFile : 0);
    ASSERT_EQ(alerts_.size(), 1u);
    if (refused) {
      EXPECT_NE(alerts_[0].find("line 18: the value is longer than any entity can use"),
                std::string::npos)
          << alerts_[0];
    } else {
      EXPECT_EQ(alerts_[0],
                "1 text of the file was longer than its element holds and was cut short.");
    }
    EXPECT_EQ(List2D().ElementCount(), refused ? 0 : 1);
  }
}

TEST_F(DxfLargeDrawingTest, ThousandsOfBlocksBecomeSymbolsInNameOrder) {
  // Blocks named out of order and in both cases; each inserted once.
  DxfText dxf;
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = (i % 2 ? "k" : "K") + std::to_string((i * 7919) % 2000);
    names.push_back(name);
    dxf.Block(name, 1);
    DxfText::Insert(dxf.entities, name);
  }
  ASSERT_EQ(Import(Write("blocks.dxf", dxf.Text())), 0);
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(),
            [](const std::string& a, const std::string& b) { return CompareEntryNames(a, b) < 0; });
  EXPECT_EQ(SymbolNames(), expected);
  EXPECT_EQ(List2D().ElementCount(), 2000);
  // Every insert found its own symbol.
  for (const char* name : {"K0", "k1", "K1998"}) EXPECT_NE(FindNamedEntry(*doc_, name, false), 0);
}

// Blocks inserting each other in a chain: B0 inserts B1, which inserts B2
// ... the last holds a line; B0 is placed. Each level nests two levels of
// elements (the instance and the copy it carries): a chain whose placed
// copy a drawing file could not read back is refused, naming the insert;
// the longest that fits imports whole and reopens from the saved drawing.
TEST_F(DxfLargeDrawingTest, AChainOfBlocksImportsWholeOrIsRefusedWhereADrawingCouldNotHoldIt) {
  auto chain = [&](int count) {
    DxfText dxf;
    for (int i = 0; i < count; ++i)
      dxf.Block("B" + std::to_string(i), i + 1 == count ? 1 : 0,
                i + 1 < count ? "B" + std::to_string(i + 1) : std::string());
    DxfText::Insert(dxf.entities, "B0");
    return Write("chain.dxf", dxf.Text());
  };
  for (const int count : {1000, 32}) {
    SCOPED_TRACE(count);
    alerts_.clear();
    EXPECT_EQ(Import(chain(count)), kKitDamagedFile);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("nests blocks deeper than a drawing holds"), std::string::npos)
        << alerts_[0];
    EXPECT_EQ(List2D().ElementCount(), 0);
    TearDown();
    SetUp();
  }
  ASSERT_EQ(Import(chain(31)), 0);
  EXPECT_EQ(NamedEntryCount(*doc_, 2), 31u);
  ASSERT_EQ(List2D().ElementCount(), 1);
  const fs::path saved = folder_ / "chain.OBX";
  doc_->GetFile()->Specify(saved);
  doc_->SaveDrawingFile(kSaveCommand);
  auto* reopened = new TMainDocument();
  reopened->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  reopened->GetFile()->Specify(saved);
  EXPECT_NO_THROW(reopened->ReadFromFile(false));
  EXPECT_EQ(NamedEntryCount(*reopened, 2), 31u);
  EXPECT_EQ(reopened->Space(1)->list2D->ElementCount(), 1);
  reopened->Free();
}

}  // namespace

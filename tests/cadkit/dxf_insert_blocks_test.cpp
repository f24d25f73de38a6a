// Which block a DXF file's inserts place: the first block record of the
// name, case-blind, whether the inserts come after the blocks or before
// them, and none for a name no block has.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cadkit/drawing.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

std::string Groups(std::initializer_list<std::pair<int, const char*>> pairs) {
  std::string s;
  for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

std::string Record(const char* handle, const char* name) {
  return Groups({{0, "BLOCK_RECORD"}, {5, handle}, {2, name}});
}

std::string Block(const char* handle, const char* owner, const char* name, const char* end) {
  std::string s = Groups({{0, "BLOCK"}, {5, handle}});
  if (owner) s += Groups({{330, owner}});
  s += Groups({{8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}});
  return s + Groups({{0, "ENDBLK"}, {5, end}, {8, "0"}});
}

std::string Insert(const char* name) {
  return Groups({{0, "INSERT"}, {8, "0"}, {2, name}, {10, "1"}, {20, "2"}, {30, "0"}});
}

std::string Section(const char* name, const std::string& body) {
  return Groups({{0, "SECTION"}, {2, name}}) + body + Groups({{0, "ENDSEC"}});
}

std::string Table(const std::string& records) {
  return Section("TABLES", Groups({{0, "TABLE"}, {2, "BLOCK_RECORD"}, {70, "4"}}) + records +
                               Groups({{0, "ENDTAB"}}));
}

std::string Spaces() { return Record("1F", "*Model_Space") + Record("1B", "*Paper_Space"); }

std::string SpaceBlocks() {
  return Block("20", "1F", "*Model_Space", "21") + Block("1C", "1B", "*Paper_Space", "1D");
}

class DxfInsertBlocks : public KitTest {};

TEST_F(DxfInsertBlocks, EachInsertPlacesTheFirstBlockOfItsName) {
  // The expected blocks by handle; 0 for none. A name instead where the
  // reader makes the record (files without a table of block records).
  struct Expected {
    Handle handle;
    const char* made = nullptr;
  };
  // Forty blocks without a table, each inserted in another case and in the
  // reverse order: the names are noted one by one as the blocks come, past
  // the room the index of names starts with.
  std::vector<std::string> shelves;
  for (int i = 0; i < 40; ++i) shelves.push_back("Shelf" + std::to_string(i));
  std::string shelfBlocks, shelfInserts;
  std::vector<Expected> shelfPlaced;
  for (std::size_t i = 0; i < shelves.size(); ++i) {
    const std::string begin = std::to_string(0x100 + 2 * i), end = std::to_string(0x101 + 2 * i);
    shelfBlocks += Block(begin.c_str(), nullptr, shelves[i].c_str(), end.c_str());
  }
  for (std::size_t i = shelves.size(); i-- > 0;) {
    std::string upper = shelves[i];
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    shelfInserts += Insert(upper.c_str());
    shelfPlaced.push_back({0, shelves[i].c_str()});
  }
  // Forty records whose blocks come half in the table's order and half in
  // the reverse of it, each inserted once in the table's order.
  std::string shelfRecords, tabledBlocks, tabledInserts;
  std::vector<Expected> tabledPlaced;
  std::vector<std::string> handles(shelves.size());
  for (std::size_t i = 0; i < shelves.size(); ++i) {
    char h[16];
    std::snprintf(h, sizeof h, "%zX", 0x200 + 4 * i);
    handles[i] = h;
    shelfRecords += Record(h, shelves[i].c_str());
    tabledInserts += Insert(shelves[i].c_str());
    tabledPlaced.push_back({Handle(0x200 + 4 * i)});
  }
  auto tabledBlock = [&](std::size_t i) {
    char begin[16], end[16];
    std::snprintf(begin, sizeof begin, "%zX", 0x201 + 4 * i);
    std::snprintf(end, sizeof end, "%zX", 0x202 + 4 * i);
    return Block(begin, handles[i].c_str(), shelves[i].c_str(), end);
  };
  for (std::size_t i = 0; i < shelves.size() / 2; ++i) tabledBlocks += tabledBlock(i);
  for (std::size_t i = shelves.size(); i-- > shelves.size() / 2;) tabledBlocks += tabledBlock(i);
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Expected> inserts;
  } cases[] = {
      {"blocks before the inserts, any case, one missing",
       Table(Spaces() + Record("30", "Chair") + Record("40", "TABLE")) +
           Section("BLOCKS", SpaceBlocks() + Block("31", "30", "Chair", "32") +
                                 Block("41", "40", "TABLE", "42")) +
           Section("ENTITIES", Insert("chair") + Insert("Table") + Insert("SOFA")) +
           Groups({{0, "EOF"}}),
       {{0x30}, {0x40}, {0}}},
      {"two records of one name: the table's first, whatever order the blocks come in",
       Table(Spaces() + Record("30", "Twin") + Record("40", "TWIN")) +
           Section("BLOCKS", SpaceBlocks() + Block("41", "40", "TWIN", "42") +
                                 Block("31", "30", "Twin", "32")) +
           Section("ENTITIES", Insert("twin")) + Groups({{0, "EOF"}}),
       {{0x30}}},
      {"a record without its BLOCK still comes first",
       Table(Spaces() + Record("30", "Lamp") + Record("40", "lamp")) +
           Section("BLOCKS", SpaceBlocks() + Block("41", "40", "lamp", "42")) +
           Section("ENTITIES", Insert("LAMP")) + Groups({{0, "EOF"}}),
       {{0x30}}},
      {"model space named by an insert",
       Table(Spaces() + Record("30", "Chair")) +
           Section("BLOCKS", SpaceBlocks() + Block("31", "30", "Chair", "32")) +
           Section("ENTITIES", Insert("*MODEL_SPACE") + Insert("Chair")) + Groups({{0, "EOF"}}),
       {{0x1F}, {0x30}}},
      {"no table, the inserts before the blocks",
       Section("ENTITIES", Insert("door") + Insert("WINDOW")) +
           Section("BLOCKS", Block("31", nullptr, "DOOR", "32")) + Groups({{0, "EOF"}}),
       {{0, "DOOR"}, {0}}},
      {"no table, the blocks before the inserts",
       Section("BLOCKS", Block("31", nullptr, "Door", "32")) + Section("ENTITIES", Insert("DOOR")) +
           Groups({{0, "EOF"}}),
       {{0, "Door"}}},
      {"no table, forty blocks, their inserts after them",
       Section("BLOCKS", shelfBlocks) + Section("ENTITIES", shelfInserts) + Groups({{0, "EOF"}}),
       shelfPlaced},
      {"forty records, their blocks partly out of the table's order",
       Table(Spaces() + shelfRecords) + Section("BLOCKS", SpaceBlocks() + tabledBlocks) +
           Section("ENTITIES", tabledInserts) + Groups({{0, "EOF"}}),
       tabledPlaced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = DwgLoadMemory(c.bytes);
    ASSERT_NE(d, nullptr) << DwgKitErrorText(DwgKitLastError());
    std::vector<Handle> placed;
    for (const Entity& e : d->ModelSpace().entities)
      if (const auto* insert = std::get_if<InsertData>(&e.data)) placed.push_back(insert->block);
    ASSERT_EQ(placed.size(), c.inserts.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      SCOPED_TRACE(i);
      if (c.inserts[i].made) {
        const BlockRecord* made = d->BlockByName(c.inserts[i].made);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(placed[i], made->handle);
      } else {
        EXPECT_EQ(placed[i], c.inserts[i].handle);
      }
    }
  }
}

}  // namespace

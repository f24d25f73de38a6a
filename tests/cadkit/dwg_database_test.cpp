#include <gtest/gtest.h>

#include "tests/cadkit/drawing_fixture.h"
#include "tests/cadkit/kit_fixture.h"

using namespace cad;

namespace {

class DwgDatabase : public KitTest {};

// An entity of a kind with the drawing's defaults, and the list of model
// space it goes to.
struct NewEntity {
  NewEntity(Drawing& d, std::int16_t type) {
    DwgBlockEntityList(d, DwgSpaceBlockHandle(d, 1), ms);
    h.type = type;
    DwgEntityDefaults(d, h, body);
  }
  EntityList ms;
  EntityHeader h;
  EntityBody body;
};

TEST_F(DwgDatabase, NewDrawingHoldsTheStandardRecords) {
  auto d = DwgNewDrawing(kVersionAC1015);
  ASSERT_TRUE(d);
  for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
    EXPECT_NE(d->LineTypeByName(name), nullptr) << name;
  ASSERT_NE(d->LayerByName("0"), nullptr);
  EXPECT_EQ(d->LayerByName("0")->lineType, d->LineTypeByName("CONTINUOUS")->handle);
  TextStyleRecord standard;
  ASSERT_TRUE(DwgTextStyleRewind(*d) && DwgTextStyleNext(*d, standard));
  EXPECT_EQ(standard.name, "STANDARD");
  EXPECT_EQ(standard.fontFile, "txt");  // from adinit.dat
  DimStyleRecord dim;
  ASSERT_TRUE(DwgDimStyleRewind(*d) && DwgDimStyleNext(*d, dim));
  EXPECT_EQ(dim.GetReal(41), 0.18);                // DIMASZ of adinit.dat
  EXPECT_EQ(dim.GetHandle(340), standard.handle);  // DIMTXSTY
  AppIdRecord app;
  ASSERT_TRUE(DwgAppIdRewind(*d) && DwgAppIdNext(*d, app));
  EXPECT_EQ(app.name, "ACAD");
  EXPECT_FALSE(DwgAppIdNext(*d, app));
  EXPECT_EQ(d->blocks[0].name, "*Model_Space");
  EXPECT_EQ(DwgSpaceBlockHandle(*d, 0), d->blocks[1].handle);  // 0 is paper space
  EXPECT_EQ(DwgSpaceBlockHandle(*d, 1), d->blocks[0].handle);
  EXPECT_EQ(DwgSpaceBlockHandle(*d, 2), 0u);
  MLineStyleObject ml;
  ASSERT_TRUE(DwgObjectByHandle(*d, d->MLineStyleByName("STANDARD")->handle, ml));
  EXPECT_EQ(ml.elements.size(), 2u);
  EXPECT_EQ(DwgNewDrawing(3), nullptr);
  EXPECT_EQ(DwgKitLastError(), kKitVersionNotSupported);
}

TEST_F(DwgDatabase, BlocksAddReplaceDeleteAndWalk) {
  auto d = DwgNewDrawing(kVersionAC1015);
  BlockRecord b;
  DwgBlockHeaderDefaults(*d, b);
  b.name = "CHAIR";
  ASSERT_TRUE(DwgAddBlock(*d, b));
  const Handle chair = DwgFindBlockByName(*d, "chair");  // case-blind
  ASSERT_NE(chair, 0u);
  EXPECT_FALSE(DwgAddBlock(*d, b));  // a named block's name is refused twice
  // Anonymous blocks of one name are numbered.
  BlockRecord anon;
  anon.name = "*OBDR";
  anon.flags = 1;
  for (int i = 0; i < 3; ++i) {
    anon.handle = 0;
    ASSERT_TRUE(DwgAddBlock(*d, anon));
  }
  EXPECT_NE(d->BlockByName("*OBDR"), nullptr);
  EXPECT_NE(d->BlockByName("*OBDR1"), nullptr);
  EXPECT_NE(d->BlockByName("*OBDR2"), nullptr);
  EXPECT_EQ(d->BlockByName("*OBDR2")->flags & 1, 1);

  // The walk hands out BLOCK, the entities, ENDBLK.
  EntityList list;
  ASSERT_TRUE(DwgBlockEntityList(*d, chair, list));
  EntityHeader h;
  EntityBody body;
  h.type = kEntBlock;
  body = BlockData{"CHAIR", 0, {1, 2, 0}, "", ""};
  ASSERT_TRUE(DwgEntityListAppend(*d, list, h, body));  // sets the base point
  h.type = kEntCircle;
  DwgEntityDefaults(*d, h, body);
  std::get<CircleData>(body).radius = 3;
  ASSERT_TRUE(DwgEntityListAppend(*d, list, h, body));
  h.type = kEntEndBlk;
  ASSERT_TRUE(DwgEntityListAppend(*d, list, h, EmptyData{}));
  ASSERT_TRUE(DwgBlockEntityList(*d, chair, list));
  std::vector<std::int16_t> types;
  while (DwgEntityListNext(*d, list, h, body)) {
    types.push_back(h.type);
    if (h.type == kEntBlock) {
      EXPECT_EQ(std::get<BlockData>(body).base, (Point3{1, 2, 0}));
    }
  }
  EXPECT_EQ(types, (std::vector<std::int16_t>{kEntBlock, kEntCircle, kEntEndBlk}));

  // Renaming through replacement keeps the entities; a taken name is refused.
  BlockRecord renamed;
  ASSERT_TRUE(DwgBlockByHandle(*d, chair, renamed));
  renamed.name = "SEAT";
  renamed.entities.clear();
  ASSERT_TRUE(DwgReplaceBlock(*d, renamed));
  EXPECT_EQ(d->BlockByHandle(chair)->entities.size(), 1u);
  renamed.name = "*obdr1";
  EXPECT_FALSE(DwgReplaceBlock(*d, renamed));
  EXPECT_EQ(DwgKitLastError(), kKitDuplicateName);

  // Block cursor: the blocks after the two spaces, in order.
  std::vector<std::string> names;
  ASSERT_TRUE(DwgBlockRewind(*d));
  while (DwgBlockNext(*d, b)) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SEAT", "*OBDR", "*OBDR1", "*OBDR2"}));
  EXPECT_EQ(DwgBlockCount(*d), 6);

  ASSERT_TRUE(DwgDeleteBlock(*d, chair));
  EXPECT_EQ(DwgFindBlockByName(*d, "SEAT"), 0u);
  EXPECT_FALSE(DwgDeleteBlock(*d, DwgSpaceBlockHandle(*d, 1)));  // the spaces stay
  EXPECT_FALSE(DwgBlockEntityList(*d, chair, list));
}

// A list keeps walking its own block when blocks before it go (the block
// moves up the table), and fails once its block went, whichever block
// stands where it stood.
TEST_F(DwgDatabase, AListFollowsItsBlockWhereverItStands) {
  auto d = DwgNewDrawing(kVersionAC1015);
  std::vector<Handle> blocks;  // FIRST, WALKED, LAST; a circle of radius 1, 2, 3 each
  for (const char* name : {"FIRST", "WALKED", "LAST"}) {
    BlockRecord b;
    DwgBlockHeaderDefaults(*d, b);
    b.name = name;
    ASSERT_TRUE(DwgAddBlock(*d, b));
    blocks.push_back(DwgFindBlockByName(*d, name));
    EntityList list;
    ASSERT_TRUE(DwgBlockEntityList(*d, blocks.back(), list));
    NewEntity circle(*d, kEntCircle);
    std::get<CircleData>(circle.body).radius = double(blocks.size());
    ASSERT_TRUE(DwgEntityListAppend(*d, list, circle.h, circle.body));
  }
  EntityList walked;
  ASSERT_TRUE(DwgBlockEntityList(*d, blocks[1], walked));
  EntityHeader h;
  EntityBody body;
  ASSERT_TRUE(DwgEntityListNext(*d, walked, h, body));  // BLOCK
  EXPECT_EQ(std::get<BlockData>(body).name, "WALKED");
  ASSERT_TRUE(DwgDeleteBlock(*d, blocks[0]));  // WALKED moves up
  ASSERT_TRUE(DwgEntityListNext(*d, walked, h, body));
  ASSERT_EQ(h.type, kEntCircle);
  EXPECT_EQ(std::get<CircleData>(body).radius, 2);
  EXPECT_EQ(h.owner, blocks[1]);
  ASSERT_TRUE(DwgDeleteBlock(*d, blocks[1]));  // LAST takes its place
  EXPECT_FALSE(DwgEntityListNext(*d, walked, h, body));
  EXPECT_EQ(DwgKitLastError(), kKitNoSuchRecord);
  NewEntity line(*d, kEntLine);
  EXPECT_FALSE(DwgEntityListAppend(*d, walked, line.h, line.body));
  EXPECT_EQ(DwgKitLastError(), kKitNoSuchRecord);
}

// Renames through a name map made once answer as the search through every
// block does, step after step, also where two blocks share a name (as a
// file may bring them) and where a block takes its own name back.
TEST_F(DwgDatabase, ReplaceThroughBlockNamesAnswersAsTheSearch) {
  struct Made {
    std::unique_ptr<Drawing> d;
    std::vector<Handle> handles;  // CHAIR, TABLE, TWIN, TWIN
  };
  auto make = [] {
    Made m{DwgNewDrawing(kVersionAC1015), {}};
    for (const char* name : {"CHAIR", "TABLE", "TWIN"}) {
      BlockRecord b;
      DwgBlockHeaderDefaults(*m.d, b);
      b.name = name;
      b.handle = DwgNextHandle(*m.d);
      EXPECT_TRUE(DwgAddBlock(*m.d, b));
      m.handles.push_back(b.handle);
    }
    // The second TWIN written straight into the table, as a reader does.
    BlockRecord twin = m.d->blocks.back();
    twin.handle = DwgNextHandle(*m.d);
    twin.beginHandle = twin.endHandle = 0;
    m.d->blocks.push_back(twin);
    m.handles.push_back(twin.handle);
    return m;
  };
  const struct {
    int block;  // into `handles`; -1 a handle no block has
    const char* name;
    std::int16_t error;  // 0: done
  } steps[] = {
      {0, "SEAT", 0},
      {1, "seat", kKitDuplicateName},
      {0, "Seat", 0},                  // its own name
      {1, "CHAIR", 0},                 // freed by the first step
      {2, "TWIN", kKitDuplicateName},  // the other TWIN holds it
      {3, "SOLO", 0},
      {2, "twin", 0},
      {0, "SOLO", kKitDuplicateName},
      {-1, "NOBODY", kKitNoSuchRecord},
      {1, "", kKitBadArgument},
  };
  Made searched = make(), mapped = make();
  BlockNames names(*mapped.d);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    auto ask = [&](Made& m, BlockNames* map) {
      BlockRecord rec;
      if (step.block >= 0) {
        rec = *m.d->BlockByHandle(m.handles[std::size_t(step.block)]);
      } else {
        rec.handle = 0x7FFF;
      }
      rec.name = step.name;
      rec.entities.clear();
      const bool done = map ? DwgReplaceBlock(*m.d, rec, *map) : DwgReplaceBlock(*m.d, rec);
      return done ? std::int16_t{0} : DwgKitLastError();
    };
    EXPECT_EQ(ask(searched, nullptr), step.error);
    EXPECT_EQ(ask(mapped, &names), step.error);
  }
  std::vector<std::string> a, b;
  for (const auto& r : searched.d->blocks) a.push_back(r.name);
  for (const auto& r : mapped.d->blocks) b.push_back(r.name);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b[b.size() - 3], "CHAIR");  // TABLE, renamed
}

// Adds, finds and deletions through a name map made once answer as the
// search through every block does, step after step: names that differ in
// case only, anonymous blocks numbered past the names taken, a name two
// blocks share (as a file may bring them: the first one found), and a
// name freed by a deletion and taken again.
TEST_F(DwgDatabase, AddThroughBlockNamesAnswersAsTheSearch) {
  auto make = [] {
    std::unique_ptr<Drawing> d = DwgNewDrawing(kVersionAC1015);
    for (const char* name : {"TWIN", "*OBDR", "*OBDR1"}) {
      BlockRecord b;
      DwgBlockHeaderDefaults(*d, b);
      b.name = name;
      b.flags = name[0] == '*' ? 1 : 0;
      EXPECT_TRUE(DwgAddBlock(*d, b));
    }
    // A second "twin" written straight into the table, as a reader does.
    BlockRecord twin = d->blocks[2];
    twin.name = "twin";
    twin.handle = DwgNextHandle(*d);
    twin.beginHandle = twin.endHandle = 0;
    d->blocks.push_back(twin);
    return d;
  };
  enum Op { kAdd, kFind, kDelete };
  const struct {
    Op op;
    const char* name;
    std::int16_t flags;
    std::int16_t error;  // of an add or deletion; 0: done
  } steps[] = {
      {kAdd, "CHAIR", 0, 0},
      {kAdd, "chair", 0, kKitDuplicateName},
      {kAdd, "Chair", 1, 0},  // anonymous: "Chair1"
      {kAdd, "*obdr", 1, 0},  // "*obdr2": "*OBDR" and "*OBDR1" are taken
      {kAdd, "*Obdr2", 0, kKitDuplicateName},
      {kFind, "twin", 0, 0},  // the first of the two
      {kFind, "CHAIR1", 0, 0},
      {kFind, "TABLE", 0, 0},
      {kDelete, "TWIN", 0, 0},
      {kFind, "Twin", 0, 0},  // the second one now
      {kAdd, "TWIN", 0, kKitDuplicateName},
      {kDelete, "twin", 0, 0},
      {kAdd, "Twin", 0, 0},
      {kDelete, "NOBODY", 0, kKitNoSuchRecord},
      {kAdd, "", 0, kKitBadArgument},
  };
  std::unique_ptr<Drawing> searched = make(), mapped = make();
  BlockNames names(*mapped);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // What the step answers: the error of an add or deletion, the position
    // of the block a find finds (-1 none).
    auto ask = [&](Drawing& d, BlockNames* map) -> long {
      auto positionOf = [&d](Handle h) {
        for (std::size_t i = 0; i < d.blocks.size(); ++i)
          if (h != 0 && d.blocks[i].handle == h) return long(i);
        return -1L;
      };
      const Handle found = map ? map->Find(step.name) : DwgFindBlockByName(d, step.name);
      if (step.op == kFind) return positionOf(found);
      bool done = false;
      if (step.op == kDelete) {
        done = map ? DwgDeleteBlock(d, found, *map) : DwgDeleteBlock(d, found);
      } else {
        BlockRecord b;
        DwgBlockHeaderDefaults(d, b);
        b.name = step.name;
        b.flags = step.flags;
        done = map ? DwgAddBlock(d, b, *map) : DwgAddBlock(d, b);
      }
      return done ? 0 : DwgKitLastError();
    };
    const long answer = ask(*searched, nullptr);
    if (step.op != kFind) {
      EXPECT_EQ(answer, step.error);
    }
    EXPECT_EQ(ask(*mapped, &names), answer);
  }
  std::vector<std::string> a, b;
  for (const auto& r : searched->blocks) a.push_back(r.name);
  for (const auto& r : mapped->blocks) b.push_back(r.name);
  EXPECT_EQ(a, b);
  const std::vector<std::string> last(b.end() - 4, b.end());
  EXPECT_EQ(last, (std::vector<std::string>{"CHAIR", "Chair1", "*obdr2", "Twin"}));
}

TEST_F(DwgDatabase, AppendRefusesAHandleInUse) {
  auto d = DwgNewDrawing(kVersionAC1015);
  NewEntity entity(*d, kEntLine);
  auto& [ms, h, body] = entity;
  h.handle = d->LayerByName("0")->handle;
  EXPECT_FALSE(DwgEntityListAppend(*d, ms, h, body));
  EXPECT_EQ(DwgKitLastError(), kKitBadArgument);
  h.handle = 0;  // a fresh one is given
  ASSERT_TRUE(DwgEntityListAppend(*d, ms, h, body));
  EXPECT_NE(d->ModelSpace().entities.back().header.handle, 0u);
  EXPECT_EQ(d->ModelSpace().entities.back().header.owner, d->ModelSpace().handle);
}

// The check of an append's handle follows every change of the drawing: the
// toolkit's adds, a block's replacement and deletion, a block's BEGIN taking
// another handle, and a table edited directly as the readers build one.
TEST_F(DwgDatabase, AppendSeesTheHandlesTheDrawingHoldsNow) {
  auto d = DwgNewDrawing(kVersionAC1015);
  NewEntity entity(*d, kEntLine);
  auto& [ms, h, body] = entity;
  auto append = [&](Handle handle) {
    h.handle = handle;
    return DwgEntityListAppend(*d, ms, h, body);
  };
  ASSERT_TRUE(append(0x5000));  // the first check builds the index

  BlockRecord gone;
  gone.name = "GONE";
  gone.handle = 0x6000;
  gone.beginHandle = 0x6001;
  Entity member;
  member.header.type = kEntCircle;
  member.header.handle = 0x6002;
  member.data = CircleData{{0, 0, 0}, 1};
  gone.entities.push_back(member);
  ASSERT_TRUE(DwgAddBlock(*d, gone));
  BlockRecord kept = gone;
  kept.name = "KEPT";
  kept.handle = 0x6100;
  kept.beginHandle = 0x6101;
  kept.entities[0].header.handle = 0x6102;
  ASSERT_TRUE(DwgAddBlock(*d, kept));
  EXPECT_NE(d->BlockByName("KEPT")->endHandle, 0x6101u);  // END has a handle of its own
  ASSERT_TRUE(DwgDeleteBlock(*d, 0x6000));
  // KEPT is replaced by a record whose entity has another handle.
  kept.entities[0].header.handle = 0x6103;
  ASSERT_TRUE(DwgReplaceBlock(*d, kept));
  EntityList keptList;
  ASSERT_TRUE(DwgBlockEntityList(*d, 0x6100, keptList));
  EntityHeader begin;
  begin.type = kEntBlock;
  begin.handle = 0x6104;
  ASSERT_TRUE(DwgEntityListAppend(*d, keptList, begin, BlockData{}));
  LayerRecord direct;
  DwgLayerDefaults(*d, direct);
  direct.name = "DIRECT";
  direct.handle = 0x7000;
  d->layers.push_back(direct);

  const struct {
    Handle handle;
    bool accepted;
  } cases[] = {
      {0x5000, false},                                    // appended before
      {0x6000, true},  {0x6001, true},  {0x6002, true},   // the deleted block's
      {0x6100, false}, {0x6102, true},  {0x6103, false},  // replaced entity
      {0x6101, true},  {0x6104, false},                   // BEGIN's old and new
      {0x7000, false},                                    // the direct edit
  };
  for (const auto& c : cases) EXPECT_EQ(append(c.handle), c.accepted) << std::hex << c.handle;
}

TEST_F(DwgDatabase, SaveWritesTheDecimalsAskedFor) {
  auto d = DwgNewDrawing(kVersionAC1015);
  NewEntity entity(*d, kEntCircle);
  auto& [ms, h, body] = entity;
  std::get<CircleData>(body).radius = 1.0 / 3;
  DwgEntityListAppend(*d, ms, h, body);
  for (const auto& [decimals, text] :
       {std::pair{6, " 40\n0.333333\n"}, std::pair{2, " 40\n0.33\n"}}) {
    std::string out;
    ASSERT_TRUE(
        DwgSaveMemory(*d, kSaveDxf, kVersionAC1015, out, static_cast<std::int16_t>(decimals)));
    EXPECT_NE(out.find(text), std::string::npos) << decimals;
  }
}

TEST_F(DwgDatabase, ExtendedDataApplicationsAreRegisteredInTheFile) {
  auto d = DwgNewDrawing(kVersionAC1015);
  NewEntity entity(*d, kEntLine);
  auto& [ms, h, body] = entity;
  XDataItem app, value;
  app.code = 1001;
  app.text = "ORBIDRAFT";
  value.code = 1071;
  value.integer = 70000;
  h.xdata = {app, value};
  DwgEntityListAppend(*d, ms, h, body);
  std::string out;
  ASSERT_TRUE(DwgSaveMemory(*d, kSaveBinaryDxf, kVersionAC1015, out));
  auto back = DwgLoadMemory(out);
  ASSERT_TRUE(back);
  EXPECT_NE(back->AppIdByName("ORBIDRAFT"), nullptr);
  ASSERT_EQ(back->ModelSpace().entities.at(0).header.xdata.size(), 2u);
  EXPECT_EQ(back->ModelSpace().entities[0].header.xdata[1].integer, 70000);
}

}  // namespace

// Symbol instances: placement from the symbol tables, the frame (turned,
// mirrored, dragged by its handles), selection, the proportion tool, the
// bindings a drawing reopens with, the conversion into 3D and the 3D frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/layout.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/symbol_tables.h"
#include "editing/symbol_instance.h"
#include "platform/framework/file.h"
#include "tests/editing/editing_test_support.h"
#include "tests/tools/mesh_support.h"
#include "tools/mesh_element.h"
#include "tools/tool3d.h"
#include "tools/transform_tools.h"
#include "ui/dialogs/modal_runner.h"

namespace editing_test {
namespace {

class SymbolInstanceTest : public tools2d_test::SavedDrawingTest {
 protected:
  TIndexedLibTool2D& Tool2D() {
    return *dynamic_cast<TIndexedLibTool2D*>(handler_->ToolOfKind(24));
  }
  TIndexedLibTool3D& Tool3D() {
    return *dynamic_cast<TIndexedLibTool3D*>(handler_->ToolOfKind(25));
  }

  tb::Handle Line(double v1, double h1, double v2, double h2) {
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    return PerformToolWithPoints(*handler_->ToolOfKind(4), 2, p);
  }
  // A symbol of one line from the reference point (0, 0) to `end`, added to
  // table 2 or 3 of the document.
  tb::Handle Symbol(const char* name, double endV, double endH, std::int16_t table = 2) {
    tb::Handle member = Line(0, 0, endV, endH);
    tb::Handle g = handler_->NewGroupElement(1);
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, table == 2 ? kGroupOf2D : kGroupOf3D);
    ToolOfElement(g)->SetElementName(g, tb::Str255(name));
    SetGroupRole(g, kLibraryPart);
    SetGroupReferencePoint(g, Coord3{{0, 0, 0}});
    ToolOfElement(g)->ComputeElementBounds(g);
    AddNamedEntry(*doc_, g, table, {}, 0, false);
    return g;
  }
  // Places record `index` of the 2D table from the clicks a and b.
  tb::Handle& Place(std::int16_t index, ToolPoint a, ToolPoint b) {
    return Own(Build(index, a, b));
  }
  // The same, not owned (a store takes it).
  tb::Handle Build(std::int16_t index, ToolPoint a, ToolPoint b) {
    Tool2D().selectedSymbol = index;
    const ToolPoint p[2] = {a, b};
    return PerformToolWithPoints(Tool2D(), 2, p);
  }
  // The placed line of an instance (the copy's single member).
  static std::vector<double> PlacedLine(tb::Handle instance) {
    const tb::Handle line = GroupMember(TIndexedLibTool2D::InstanceCopy(instance), 1);
    return {ElementVertex(line, 1)->first, ElementVertex(line, 1)->second,
            ElementVertex(line, 2)->first, ElementVertex(line, 2)->second};
  }
  static void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
  }
};

TEST_F(SymbolInstanceTest, NothingIsPlacedWithoutAChosenSymbol) {
  Symbol("Door", 0, 2);
  EXPECT_FALSE(Place(0, {0, 0}, {0, 1}));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Please choose a symbol first.");
}

TEST_F(SymbolInstanceTest, TheFrameTurnsAndMirrorsTheSymbol) {
  // The symbol is a line along its own y axis and then along its x axis;
  // its reference point lands on the first click, its y axis follows the
  // direction to the second, and a mirrored frame flips its x axis.
  Symbol("AlongY", 0, 2);
  Symbol("AlongX", 2, 0);
  struct Case {
    const char* what;
    const char* symbol;
    ToolPoint b;
    bool mirror;
    std::vector<double> line;
  };
  const Case cases[] = {
      {"upright", "AlongY", {10, 11}, false, {10, 10, 10, 12}},
      {"turned a quarter", "AlongY", {9, 10}, false, {10, 10, 8, 10}},
      {"x axis, plain", "AlongX", {10, 11}, false, {10, 10, 12, 10}},
      {"x axis, mirrored", "AlongX", {10, 11}, true, {10, 10, 8, 10}},
      {"distance does not scale", "AlongY", {10, 15}, false, {10, 10, 10, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto index = std::int16_t(FindNamedEntry(*doc_, c.symbol, false));
    tb::Handle& instance = Place(index, {10, 10}, c.b);
    ASSERT_TRUE(instance);
    if (c.mirror) {
      // The side point on the other side of the direction.
      SymbolElement* s = SymbolRecord(instance);
      s->points[2].x = 2 * s->points[0].x - s->points[2].x;
      s->points[2].y = 2 * s->points[0].y - s->points[2].y;
      Tool2D().RebuildInstanceFromDefinition(instance);
    }
    EXPECT_EQ(Tool2D().MirrorSign(instance), c.mirror ? -1.0 : 1.0);
    ExpectNear(PlacedLine(instance), c.line);
    EXPECT_TRUE(Tool2D().IsValidElement(instance));
    EXPECT_EQ(DefinitionName(instance), c.symbol);
  }
}

TEST_F(SymbolInstanceTest, AMirroredInstanceStaysMirroredThroughAHandleDrag) {
  Symbol("AlongX", 2, 0);
  tb::Handle& instance = Place(1, {10, 10}, {10, 11});
  SymbolElement* s = SymbolRecord(instance);
  s->points[2].x = 8;
  Tool2D().RebuildInstanceFromDefinition(instance);
  ASSERT_EQ(Tool2D().MirrorSign(instance), -1.0);
  // Only the direction handle is dragged: a quarter turn to the left.
  Tool2D().SetSelected(instance, 0);
  SymbolRecord(instance)->header.selected = 1;
  SymbolRecord(instance)->points[1].flag = 1;
  TransformRecord move;
  move.code = 1;
  move.v = -1;
  move.h = -1;
  ASSERT_TRUE(Tool2D().ApplyTransform(&instance, move, nullptr, nullptr));
  EXPECT_EQ(Tool2D().MirrorSign(instance), -1.0);
  // The symbol's y axis now runs along -v; mirrored, its x axis along -h.
  ExpectNear(PlacedLine(instance), {10, 10, 10, 8});
}

TEST_F(SymbolInstanceTest, AHandleDraggedOntoTheInsertionPointLeavesTheFrame) {
  Symbol("AlongX", 2, 0);
  tb::Handle& instance = Place(1, {10, 10}, {10, 11});
  const std::vector<double> before = PlacedLine(instance);
  Tool2D().SetSelected(instance, 0);
  SymbolRecord(instance)->header.selected = 1;
  SymbolRecord(instance)->points[1].flag = 1;
  TransformRecord move;
  move.code = 1;
  move.h = -1;
  Tool2D().ApplyTransform(&instance, move, nullptr, nullptr);
  EXPECT_NE(double(SymbolRecord(instance)->points[1].y), 10);
  ExpectNear(PlacedLine(instance), before);
}

TEST_F(SymbolInstanceTest, SelectingAnInstanceSelectsItsCopyAndMovesBoth) {
  Symbol("AlongY", 0, 2);
  tb::Handle& instance = Place(1, {10, 10}, {10, 11});
  const tb::Handle copy = TIndexedLibTool2D::InstanceCopy(instance);
  Tool2D().SetSelected(instance, 1);
  EXPECT_EQ(ElementHeader(copy)->selected, 1);
  EXPECT_EQ(ElementHeader(GroupMember(copy, 1))->selected, 1);
  TransformRecord move;
  move.code = 1;
  move.v = 5;
  move.h = 1;
  ASSERT_TRUE(Tool2D().ApplyTransform(&instance, move, nullptr, nullptr));
  ExpectNear(PlacedLine(instance), {15, 11, 15, 13});
  EXPECT_EQ(double(SymbolRecord(instance)->points[0].x), 15);
  EXPECT_EQ(Tool2D().InstanceDefinition(instance), NamedEntryObject(*doc_, 1, 1));
  // A copying move leaves the first instance and its copy where they were.
  move.code = 2;
  tb::Handle second = instance;
  ASSERT_TRUE(Tool2D().ApplyTransform(&second, move, nullptr, nullptr));
  Own(second);
  EXPECT_NE(TIndexedLibTool2D::InstanceCopy(second), TIndexedLibTool2D::InstanceCopy(instance));
  ExpectNear(PlacedLine(second), {20, 12, 20, 14});
  ExpectNear(PlacedLine(instance), {15, 11, 15, 13});
}

TEST_F(SymbolInstanceTest, TheProportionToolLeavesInstancesAndWarns) {
  Symbol("AlongY", 0, 2);
  tb::Handle instance = Build(1, {10, 10}, {10, 11});
  const std::vector<double> before = PlacedLine(instance);
  TLayerHandler& space = *doc_->Space(1);
  space.AddElement(instance, true, false, false);
  handler_->SetLayerHandler(&space);
  auto& scale = *dynamic_cast<TProportionTool*>(handler_->ToolOfKind(64));
  scale.horizontalPercentage = 50;
  scale.verticalPercentage = 50;
  const ModalDialogLoop previous =
      SetModalDialogLoop([](fw::TWindow&) { return fw::MakeID("ok  "); });
  const ToolPoint p[2] = {{0, 0}, {0, 0}};
  tb::OwnedHandle points(tb::NewHandleClear(3 * sizeof(ToolPoint)));
  std::memcpy(tb::Deref(points.get()), p, sizeof p);
  // The tool notes the selection as its first click starts.
  scale.CanStart({});
  {
    ToolPointsLoan loan(scale, 1, points.get());
    scale.BuildResult();
  }
  SetModalDialogLoop(previous);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "Library parts are not scaled by this tool.");
  EXPECT_EQ(handler_->scaleWarningCount, 0);
  ExpectNear(PlacedLine(space.list2D->ElementAt(0)), before);
}

TEST_F(SymbolInstanceTest, InstancesFollowTheirSymbolWhenItChanges) {
  const tb::Handle door = Symbol("Door", 0, 2);
  TLayerHandler& space = *doc_->Space(1);
  const tb::Handle instance = Build(1, {10, 10}, {9, 10});
  space.AddElement(instance, false, false, false);
  ExpectNear(PlacedLine(instance), {10, 10, 8, 10});
  // The symbol takes new contents in its handle (a reload from its
  // library does the same); its instances are rebuilt from it.
  tb::Handle member = Line(0, 0, 0, 5);
  tb::Handle longer = handler_->NewGroupElement(1);
  SetGroupMember(longer, 1, member);
  ElementHeader(longer)->pointCount = 1;
  SetGroupType(longer, kGroupOf2D);
  ToolOfElement(longer)->SetElementName(longer, tb::Str255("Door"));
  SetGroupRole(longer, kLibraryPart);
  SetGroupReferencePoint(longer, Coord3{{0, 0, 0}});
  AddNamedEntry(*doc_, longer, 2, {}, 0, true);
  ASSERT_EQ(NamedEntryObject(*doc_, 1, 1), door);
  SetDefinitionsSelected(*doc_, 2, 0, 1);
  RefreshSymbolInstances(*doc_, 2);
  SetDefinitionsSelected(*doc_, 2, 0, 0);
  ExpectNear(PlacedLine(instance), {10, 10, 5, 10});
  EXPECT_EQ(Tool2D().InstanceDefinition(instance), door);
  // The copy is the instance's own, never the symbol's.
  EXPECT_NE(TIndexedLibTool2D::InstanceCopy(instance), door);
  EXPECT_EQ(double(ElementVertex(GroupMember(door, 1), 2)->second), 5);
}

TEST_F(SymbolInstanceTest, ADrawingReopensItsInstancesBoundByTablePosition) {
  Symbol("Door", 0, 2);
  Symbol("Window", 2, 0);
  TLayerHandler& space = *doc_->Space(1);
  space.AddElement(Build(2, {1, 1}, {1, 2}), false, false, false);
  space.AddElement(Build(1, {5, 5}, {4, 5}), false, false, false);
  const std::filesystem::path path = folder_ / "instances.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument& back = OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 2);
  TTool* tool = back.toolHandler->ToolOfKind(24);
  for (std::int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle original = space.list2D->ElementAt(i);
    const tb::Handle read = list.ElementAt(i);
    EXPECT_EQ(ToolOfElement(read), tool);
    EXPECT_EQ(std::memcmp(tb::Deref(original) + 4, tb::Deref(read) + 4, 210), 0);
    EXPECT_EQ(tool->InstanceDefinition(read), NamedEntryObject(back, 1, i == 0 ? 2 : 1));
    ExpectNear(PlacedLine(read), PlacedLine(original));
  }
}

TEST_F(SymbolInstanceTest, ADrawingWithAMissingSymbolSaysSoOnceAndKeepsTheInstances) {
  Symbol("Door", 0, 2);
  TLayerHandler& space = *doc_->Space(1);
  space.AddElement(Build(1, {1, 1}, {1, 2}), false, false, false);
  space.AddElement(Build(1, {5, 5}, {4, 5}), false, false, false);
  const std::filesystem::path path = folder_ / "missing.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty());
  // In the file, each instance names the table's first record and its copy
  // is named "Door": both now name a record the table does not hold.
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  int patched = 0;
  for (std::size_t at = 0; at + 8 + 222 + 8 + 110 <= bytes.size(); ++at) {
    std::int32_t size, kind;
    std::memcpy(&size, &bytes[at], 4);
    std::memcpy(&kind, &bytes[at + 4], 4);
    if (size != 222 || kind != 24) continue;
    const std::int32_t beyond = 7;
    std::memcpy(&bytes[at + 4 + 214], &beyond, 4);
    // The copy follows the instance's extra data.
    std::int32_t extra;
    std::memcpy(&extra, &bytes[at + 4 + 222], 4);
    std::uint8_t* copyName = &bytes[at + 4 + 222 + 4 + std::size_t(extra) + 4 + 50];
    ASSERT_EQ(std::memcmp(copyName,
                          "\x04"
                          "Door",
                          5),
              0);
    std::memcpy(copyName,
                "\x04"
                "Gone",
                5);
    ++patched;
  }
  ASSERT_EQ(patched, 2);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  TMainDocument& back = OpenDrawing(path);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0],
            "Some symbols this drawing places are missing from its symbol tables. Their instances "
            "keep the shape they were saved with.");
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    const tb::Handle read = list.ElementAt(i);
    EXPECT_FALSE(Tool2D().InstanceDefinition(read));
    ExpectNear(PlacedLine(read), PlacedLine(space.list2D->ElementAt(i)));
  }
}

// The instance stream as a drawing holds it: the master as a table
// position.
class InstanceStreamTest : public SymbolInstanceTest {
 protected:
  Bytes WriteAsDrawing(tb::Handle instance, std::int32_t position) {
    doc_->tablesResolved = false;
    doc_->SetDefinitionMarker(Tool2D().InstanceDefinition(instance), position);
    Bytes bytes = Capture([&](std::int16_t f) { handler_->WriteElementWithMembers(instance, f); });
    ResetDefinitionMarkers(*doc_);
    return bytes;
  }
  tb::Handle ReadAsDrawing(const Bytes& bytes, bool foreign = false) {
    doc_->tablesResolved = false;
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    ClearReadingFlags();
    ResetDefinitionMarkers(*doc_);
    return read;
  }
};

TEST_F(InstanceStreamTest, APositionBeyondTheTableBindsByNameAndTheLastNameWins) {
  const tb::Handle first = Symbol("Door", 0, 2);
  const tb::Handle window = Symbol("Window", 2, 0);
  const tb::Handle second = Symbol("door", 0, 3);
  // The table keeps names in order, equal names as they came.
  ASSERT_EQ(NamedEntryObject(*doc_, 1, 1), first);
  ASSERT_EQ(NamedEntryObject(*doc_, 1, 2), second);
  ASSERT_EQ(NamedEntryObject(*doc_, 1, 3), window);
  tb::Handle& instance = Place(3, {0, 0}, {0, 1});
  struct Case {
    const char* what;
    std::int32_t position;
    const char* copyName;
    tb::Handle expected;
  };
  const Case cases[] = {
      {"by position", 2, "Window", second},
      {"beyond the table: by name", 9, "Window", window},
      {"beyond the table: the last of equal names", 4, "DOOR", second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ElementRecord* copy = ElementHeader(TIndexedLibTool2D::InstanceCopy(instance));
    copy->name[0] = std::uint8_t(std::strlen(c.copyName));
    std::memcpy(copy->name + 1, c.copyName, copy->name[0]);
    tb::Handle& read = Own(ReadAsDrawing(WriteAsDrawing(instance, c.position)));
    ASSERT_TRUE(read);
    EXPECT_EQ(Tool2D().InstanceDefinition(read), c.expected);
  }
}

TEST_F(InstanceStreamTest, AnInstanceOfAMissingSymbolKeepsItsCopy) {
  Symbol("Door", 0, 2);
  tb::Handle& instance = Place(1, {3, 3}, {3, 4});
  ElementRecord* copy = ElementHeader(TIndexedLibTool2D::InstanceCopy(instance));
  copy->name[0] = 4;
  std::memcpy(copy->name + 1, "Gone", 4);
  handler_->unboundInstances = 0;
  tb::Handle& read = Own(ReadAsDrawing(WriteAsDrawing(instance, 5)));
  ASSERT_TRUE(read);
  EXPECT_FALSE(Tool2D().InstanceDefinition(read));
  EXPECT_TRUE(Tool2D().IsValidElement(read));
  ExpectNear(PlacedLine(read), PlacedLine(instance));
  EXPECT_EQ(handler_->unboundInstances, 1);
  // Without a symbol, a changed frame keeps the copy it has.
  Tool2D().RebuildInstanceFromDefinition(read);
  ExpectNear(PlacedLine(read), PlacedLine(instance));
  handler_->unboundInstances = 0;
}

TEST_F(InstanceStreamTest, TheOtherByteOrderReadsTheSameInstance) {
  Symbol("Door", 0, 2);
  tb::Handle& instance = Place(1, {3, 3}, {2, 4});
  const Bytes host = WriteAsDrawing(instance, 1);
  tb::Handle& read = Own(ReadAsDrawing(ForeignTreeStream(host), true));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::memcmp(tb::Deref(instance) + 4, tb::Deref(read) + 4, 210), 0);
  EXPECT_EQ(Tool2D().InstanceDefinition(read), Tool2D().InstanceDefinition(instance));
  ExpectNear(PlacedLine(read), PlacedLine(instance));
}

TEST_F(InstanceStreamTest, ADamagedInstanceIsRefusedWithItsCopyAndTheListReadsOn) {
  Symbol("Door", 0, 2);
  tb::Handle& instance = Place(1, {3, 3}, {3, 4});
  tb::Handle& line = Own(Line(7, 7, 8, 8));
  Bytes bytes = WriteAsDrawing(instance, 1);
  // The instance record claims 5 points.
  bytes[4 + 38] = 5;
  const Bytes lineBytes =
      Capture([&](std::int16_t f) { handler_->WriteElementWithMembers(line, f); });
  bytes.insert(bytes.end(), lineBytes.begin(), lineBytes.end());
  doc_->tablesResolved = false;
  tb::Handle read;
  bool refused = false;
  Replay(bytes, [&](std::int16_t f) {
    try {
      handler_->ReadElement(f, &read);
    } catch (const ElementRecordRefused&) {
      refused = true;
    }
    handler_->ReadElement(f, &read);
  });
  ClearReadingFlags();
  ResetDefinitionMarkers(*doc_);
  Own(read);
  EXPECT_TRUE(refused);
  ASSERT_TRUE(read);
  EXPECT_EQ(ToolOfElement(read), handler_->ToolOfKind(4));
  EXPECT_EQ(double(ElementVertex(read, 1)->first), 7);
}

TEST_F(SymbolInstanceTest, ConversionTo3DTakesTheThreeDSymbolOfTheSameName) {
  Symbol("Door", 0, 2);
  const tb::Handle door3D = Symbol("Door", 0, 2, 3);
  struct Case {
    const char* what;
    bool mirrored;
  };
  for (const Case& c : {Case{"plain", false}, Case{"mirrored", true}}) {
    SCOPED_TRACE(c.what);
    tb::Handle& instance = Place(1, {10, 10}, {10, 11});
    if (c.mirrored) {
      SymbolRecord(instance)->points[2].x = 9;
      Tool2D().RebuildInstanceFromDefinition(instance);
    }
    TransformRecord convert;
    convert.code = 9;
    tb::Handle result = instance;
    ASSERT_TRUE(Tool2D().ApplyTransform(&result, convert, nullptr, nullptr));
    Own(result);
    ASSERT_TRUE(result);
    EXPECT_NE(result, instance);
    EXPECT_EQ(ToolOfElement(result), &Tool3D());
    EXPECT_EQ(Tool3D().InstanceDefinition(result), door3D);
    EXPECT_EQ(std::int16_t(ElementHeader(result)->pointCount), 4);
    double rows[3][3];
    EXPECT_EQ(Tool3D().InstanceFrame(result, rows), c.mirrored);
    // The 2D instance itself is untouched.
    EXPECT_TRUE(Tool2D().IsValidElement(instance));
  }
}

TEST_F(SymbolInstanceTest, ConversionTo3DWithoutSuchASymbolConvertsTheCopy) {
  Symbol("Door", 0, 2);
  Symbol("Other", 0, 2, 3);
  tb::Handle& instance = Place(1, {10, 10}, {10, 11});
  TransformRecord convert;
  convert.code = 9;
  tb::Handle result = instance;
  Tool2D().ApplyTransform(&result, convert, nullptr, nullptr);
  Own(result);
  // The copy's own conversion answers (no 3D instance), and the 2D
  // instance keeps its copy.
  if (result) {
    EXPECT_NE(ToolOfElement(result), &Tool3D());
  }
  EXPECT_TRUE(Tool2D().IsValidElement(instance));
}

TEST_F(SymbolInstanceTest, AReflectedThreeDPlacementIsMirrored) {
  Symbol("Box", 0, 2, 3);
  for (bool reflect : {false, true}) {
    SCOPED_TRACE(reflect);
    tb::Handle& instance = Own(Tool3D().BuildInstance(1, {0, 0}, {0, 1}, reflect));
    ASSERT_TRUE(instance);
    double rows[3][3];
    EXPECT_EQ(Tool3D().InstanceFrame(instance, rows), reflect);
    // The x axis reverses, the z axis stays.
    double plain[3][3];
    tb::Handle& other = Own(Tool3D().BuildInstance(1, {0, 0}, {0, 1}, false));
    Tool3D().InstanceFrame(other, plain);
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(rows[r][0], reflect ? -plain[r][0] : plain[r][0], 1e-12);
      EXPECT_NEAR(rows[r][2], plain[r][2], 1e-12);
    }
  }
  EXPECT_FALSE(Tool3D().BuildInstance(2, {0, 0}, {0, 1}, false));
}

// An importer's 3D instance stands on its two points: they are its
// insertion point and direction point (vertices 1 and 2; an index outside
// names the nearer one), whatever view the drawing was left in.
TEST_F(SymbolInstanceTest, AnImportedThreeDInstanceStandsOnItsTwoPoints) {
  Symbol("Box", 0, 2, 3);
  Tool3D().selectedSymbol = 1;
  const Coord3 q1{{1, 2, 3}}, q2{{1, 6, 3}};
  tb::Handle& instance = Own(Tool3D().CreateFromPoints(q1, q2, false));
  ASSERT_TRUE(instance);
  const struct {
    std::int16_t index;
    Coord3 want;
  } cases[] = {{1, q1}, {2, q2}, {0, q1}, {3, q2}};
  for (const auto& c : cases) {
    Coord3 p{};
    Tool3D().GetVertex3D(instance, c.index, p);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(p[k], c.want[k]) << c.index << " " << k;
  }
}

TEST_F(SymbolInstanceTest, AThreeDFrameDraggedByOneHandleKeepsItsShape) {
  Symbol("Box", 0, 2, 3);
  tb::Handle& instance = Own(Tool3D().BuildInstance(1, {0, 0}, {0, 1}, false));
  double before[3][3];
  const bool mirrored = Tool3D().InstanceFrame(instance, before);
  const SymbolElement start = *SymbolRecord(instance);
  // The whole instance moved: every frame point moves alike.
  Tool3D().SetSelected(instance, 1);
  TransformRecord move;
  move.code = 1;
  move.v = 2;
  move.h = 3;
  ASSERT_TRUE(Tool3D().ApplyTransform(&instance, move, nullptr, nullptr));
  const SymbolElement moved = *SymbolRecord(instance);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const double shift = std::hypot(
        moved.points[i].x - start.points[i].x,
        std::hypot(moved.points[i].y - start.points[i].y, moved.points[i].z - start.points[i].z));
    EXPECT_NEAR(shift, std::hypot(2.0, 3.0), 1e-9);
  }
  // Only the direction handle dragged a quarter turn: the frame turns
  // with it and stays as mirrored as it was, the flags as they were.
  Tool3D().SetSelected(instance, 0);
  SymbolRecord(instance)->header.selected = 1;
  SymbolRecord(instance)->points[1].flag = 1;
  double p0[2], p1[2];
  Tool3D().GetVertex(instance, 1, p0);
  Tool3D().GetVertex(instance, 2, p1);
  move.v = (p0[0] - p1[0]) + (p1[1] - p0[1]);
  move.h = (p0[1] - p1[1]) - (p1[0] - p0[0]);
  ASSERT_TRUE(Tool3D().ApplyTransform(&instance, move, nullptr, nullptr));
  double after[3][3];
  EXPECT_EQ(Tool3D().InstanceFrame(instance, after), mirrored);
  EXPECT_EQ(SymbolRecord(instance)->points[1].flag, 1);
  EXPECT_EQ(SymbolRecord(instance)->points[2].flag, 0);
  double q1[2];
  Tool3D().GetVertex(instance, 2, q1);
  // The direction turned by a quarter about P0 in the plane.
  EXPECT_NEAR((q1[0] - p0[0]) * (p1[0] - p0[0]) + (q1[1] - p0[1]) * (p1[1] - p0[1]), 0, 1e-9);
  EXPECT_TRUE(Tool3D().IsValidElement(instance));
}

TEST_F(SymbolInstanceTest, AThreeDPlacementMovesTheMeshesRigidlyAndKeepsThemOutward) {
  // A 3D symbol of one box of 1 by 2 by 3 with a corner on its reference
  // point.
  auto& meshes = *dynamic_cast<TTool3D*>(handler_->ToolOfKind(3));
  tb::Handle box = mesh_views_test::MakeBox(meshes, Coord3{{0, 0, 0}}, Coord3{{1, 2, 3}});
  tb::Handle g = handler_->NewGroupElement(1);
  SetGroupMember(g, 1, box);
  ElementHeader(g)->pointCount = 1;
  SetGroupType(g, kGroupOf3D);
  ToolOfElement(g)->SetElementName(g, tb::Str255("Box"));
  SetGroupRole(g, kLibraryPart);
  SetGroupReferencePoint(g, Coord3{{0, 0, 0}});
  ToolOfElement(g)->ComputeElementBounds(g);
  AddNamedEntry(*doc_, g, 3, {}, 0, false);
  for (bool reflect : {false, true}) {
    SCOPED_TRACE(reflect);
    tb::Handle& instance = Own(Tool3D().BuildInstance(1, {4, 5}, {3, 5}, reflect));
    ASSERT_TRUE(instance);
    const tb::Handle placed = GroupMember(TIndexedLibTool2D::InstanceCopy(instance), 1);
    ASSERT_NE(placed, box);
    MeshLists lists;
    ASSERT_TRUE(GetMeshLists(placed, lists));
    auto distance = [&](int a, int b) {
      const MeshVertex& p = lists.vertices[a - 1];
      const MeshVertex& q = lists.vertices[b - 1];
      return std::hypot(p.x - q.x, std::hypot(p.y - q.y, p.z - q.z));
    };
    EXPECT_NEAR(distance(1, 2), 1, 1e-9);
    EXPECT_NEAR(distance(1, 3), 2, 1e-9);
    EXPECT_NEAR(distance(1, 5), 3, 1e-9);
    // The reference point's corner lies on the insertion point.
    const SymbolElement s = *SymbolRecord(instance);
    EXPECT_NEAR(lists.vertices[0].x, s.points[0].x, 1e-9);
    EXPECT_NEAR(lists.vertices[0].y, s.points[0].y, 1e-9);
    EXPECT_NEAR(lists.vertices[0].z, s.points[0].z, 1e-9);
    // The faces still face outwards: the volume stays positive.
    double length = 0, area = 0, volume = 0;
    meshes.MeasureElement(placed, false, length, false, area, volume);
    EXPECT_NEAR(volume, 6, 1e-9);
  }
}

TEST_F(SymbolInstanceTest, ThreeDInstancesMeetNothing) {
  Symbol("Box", 0, 2, 3);
  tb::Handle& instance = Own(Tool3D().BuildInstance(1, {0, 0}, {0, 1}, false));
  // Nor are they converted into 3D again.
  TransformRecord convert;
  convert.code = 9;
  tb::Handle same = instance;
  EXPECT_FALSE(Tool3D().ApplyTransform(&same, convert, nullptr, nullptr));
  EXPECT_EQ(same, instance);
  EXPECT_FALSE(Tool3D().TransformVertices(&same, convert, nullptr, nullptr));
  EXPECT_EQ(same, instance);
  EXPECT_TRUE(Tool3D().IsValidElement(instance));
  IntersectionResult results[8];
  std::int16_t count = 8;
  Tool3D().IntersectWithSegment(instance, {-5, 1}, {5, 1}, results, count);
  EXPECT_EQ(count, 0);
  PickRecord arc;
  count = 8;
  Tool3D().IntersectWithArc(instance, arc, results, count);
  EXPECT_EQ(count, 0);
  // A 2D instance answers its copy's intersections.
  Symbol("Door", 0, 2);
  tb::Handle& flat = Place(1, {0, 0}, {0, 1});
  count = 8;
  Tool2D().IntersectWithSegment(flat, {-5, 1}, {5, 1}, results, count);
  EXPECT_EQ(count, 1);
}

TEST_F(SymbolInstanceTest, BreakingAnInstanceStoresItWholeInItsOwnList) {
  Symbol("Door", 0, 2);
  Symbol("Box", 0, 2, 3);
  TLayerHandler& space = *doc_->Space(1);
  struct Case {
    const char* what;
    bool threeD;
  };
  for (const Case& c : {Case{"2D", false}, Case{"3D", true}}) {
    SCOPED_TRACE(c.what);
    TIndexedLibTool2D& tool = c.threeD ? Tool3D() : Tool2D();
    const tb::Handle instance =
        c.threeD ? Tool3D().BuildInstance(1, {0, 0}, {0, 1}, false) : Build(1, {0, 0}, {0, 1});
    ASSERT_TRUE(instance);
    TLayerG* own = c.threeD ? space.list3D : space.list2D;
    TLayerG* other = c.threeD ? space.list2D : space.list3D;
    const std::int32_t ownBefore = own->ElementCount(), otherBefore = other->ElementCount();
    TLayerHandler* const saved = tool.layerHandler;
    tool.layerHandler = &space;
    tb::Handle h = instance;
    tool.ExplodeToLines(&h);
    tool.layerHandler = saved;
    EXPECT_FALSE(h);
    EXPECT_EQ(own->ElementCount(), ownBefore + 1);
    EXPECT_EQ(other->ElementCount(), otherBefore);
    std::int32_t index = 0;
    EXPECT_TRUE(own->ObjectListIndexOf(instance, &index));
    EXPECT_TRUE(tool.IsValidElement(instance));
  }
}

TEST_F(SymbolInstanceTest, PlaceSymbolInstanceTurnsAndMirrors) {
  Symbol("AlongY", 0, 2);
  struct Case {
    double rotation;
    bool mirrored;
    std::vector<double> line;
  };
  const Case cases[] = {
      {0, false, {4, 4, 4, 6}}, {M_PI / 2, false, {4, 4, 2, 4}}, {M_PI, true, {4, 4, 4, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    tb::Handle& instance = Own(PlaceSymbolInstance(Tool2D(), 1, {4, 4}, c.rotation, c.mirrored));
    ASSERT_TRUE(instance);
    EXPECT_EQ(Tool2D().MirrorSign(instance), c.mirrored ? -1.0 : 1.0);
    ExpectNear(PlacedLine(instance), c.line);
  }
  EXPECT_FALSE(PlaceSymbolInstance(Tool2D(), 2, {0, 0}, 0, false));
}

}  // namespace
}  // namespace editing_test

/*
 * Starts the program's units without a real window system and builds the drawings and elements
 * that the fuzz targets use as seeds. SetUpDrawingUnits has to run first, since documents, tools
 * and attribute tables rest on what it installs. BuildEveryPartDrawing then fills one document,
 * getting its elements from MakeElementOfKind and the small geometry makers, and its table entries
 * from FillAttributeTables. WriteToBytes and ReadFromBytes run a caller's writer or reader over a
 * block in memory through the shared stream context, so no file is needed.
 */
#include "fuzz/drawing_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pixpats_handler.h"
#include "context/attribute_entries.h"
#include "core/layout_records.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "core/view_transform.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_configurations.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/symbol_tables.h"
#include "document/universes.h"
#include "editing/editing_unit.h"
#include "model3d/comp3d_builder.h"
#include "model3d/model3d_unit.h"
#include "platform/events/events.h"
#include "platform/framework/application.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace orbfuzz {

// The headless host goes in before events and windows are set up, and the resource file is opened
// before the units start. Without that file the run aborts, as seeds and inputs would otherwise
// meet a half-started program.
void SetUpDrawingUnits() {
  host::Install(std::make_unique<host::HeadlessHost>(640, 480));
  tb::ResetEvents();
  tb::InitWindows();
  const char* dir = std::getenv("ORB_RESOURCE_DIR");
  // A variable that is set but empty counts as unset, so the folder falls back to "resources"
  // under the working directory.
  const std::string folder = dir && *dir ? dir : "resources";
  if (tb::OpenResFile(folder + "/" + tb::kApplicationResFileName) == tb::kNoResFile) {
    std::fprintf(stderr, "no resource file in %s (set ORB_RESOURCE_DIR)\n", folder.c_str());
    std::abort();
  }
  // The application the documents belong to, for the whole run.
  static fw::TApplication* application = new fw::TApplication();
  (void)application;
  InitToolsUnit();
  InitTools2DUnit();
  InitEditingUnit();
  InitPolylineUnit();
  InitModel3DUnit();
  Show3DUnitInit();
  InstallDocumentAttributeTables();
}

DocumentScope::DocumentScope() {
  document_ = new TMainDocument();
  document_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
}

// The document is released through Free, not delete, so a scope must not outlive a call that has
// already freed its document.
DocumentScope::~DocumentScope() { document_->Free(); }

namespace {

// Vertices are numbered from 1. The bounds are computed last because they depend on the points. A
// failed allocation comes back as a null handle, which callers have to expect.
tb::Handle TwoPoints(TTool& tool, double f1, double s1, double f2, double s2) {
  tb::Handle h = tb::NewHandleClear(tool.ElementHandleSize(2));
  if (!h) return h;
  tool.InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  ElementVertex(h, 1)->first = f1;
  ElementVertex(h, 1)->second = s1;
  ElementVertex(h, 2)->first = f2;
  ElementVertex(h, 2)->second = s2;
  tool.ComputeElementBounds(h);
  return h;
}

tb::Handle Box(TToolHandler& tools) {
  TCreateComp3DElement b;
  b.Comp3DBegin(&tools, 8, 6);
  MeshVertex v[8];
  // The bits of k give the corner's coordinates: k = 5 is binary 101, so the corner is (1, 0, 1).
  for (int k = 0; k < 8; ++k) v[k] = {double(k & 1), double((k >> 1) & 1), double((k >> 2) & 1)};
  b.Comp3DAddVertices(v, 8, false);
  // Faces name vertices from 1, one more than k, and repeat the first to close the loop. {2, 4, 8,
  // 6, 2} is k = 1, 3, 7, 5, the side where the first coordinate is 1.
  const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                    {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
  for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
  tb::Handle h = b.Comp3DFinish(false, false);
  if (ElementRecord* e = ElementHeader(h)) e->closedSolid = 1;
  return h;
}

tb::Handle Polyline(TTool& tool) {
  // The outline repeats its first point to close, so three corners take four points; the figure
  // appended below passes its three points without a repeat.
  const ToolPoint outer[] = {{0, 0}, {0, 4}, {3, 4}, {0, 0}};
  tb::Handle h = NewPolylineElement(tool, outer, 4);
  auto* polyline = dynamic_cast<TMyPolyLine*>(&tool);
  if (h && polyline) {
    Point2DRecord hole[] = {{1, 1, 0}, {1, 2, 0}, {2.5, 1.5, 0}};
    polyline->AppendPointsAsFigure(&h, 3, hole);
  }
  return h;
}

// A picture of two coloured rectangles, for a fill pattern.
tb::PicHandle TwoColourPicture() {
  SmallWorld world;
  // Rectangles run top, left, bottom, right: the frame is 20 high and 64 wide, and the two colours
  // meet at column 32.
  const tb::Rect frame{0, 0, 20, 64};
  tb::PicHandle pic = tb::OpenPicture(&frame);
  const tb::RGBColor red{65535, 0, 0}, blue{0, 0, 65535};
  tb::RGBForeColor(&red);
  const tb::Rect left{0, 0, 20, 32};
  tb::PaintRect(&left);
  tb::RGBForeColor(&blue);
  const tb::Rect right{0, 32, 20, 64};
  tb::PaintRect(&right);
  tb::ClosePicture();
  return pic;
}

void FillAttributeTables(TAttributeTables& t) {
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
  if (tb::PicHandle pic = TwoColourPicture()) {
    tb::PixPatHandle pattern = PictureToPixPat(pic, true);
    tb::DisposeHandle(pic);
    // The entry is the pattern handle's id, not its contents, so the pattern is kept here while
    // the picture it came from is disposed.
    if (pattern) t.FillPatterns().AddEntry(&pattern.id);
  }
  HatchEntry hatch;
  // Filling families 0 and 3 leaves a gap at 1 and 2, so a writer or reader also meets unused
  // slots between used ones.
  hatch.families[0] = HatchFamily{3, 2, 4, 0.001f, 0.002f, 0.004f, 60.0f};
  hatch.families[3] = HatchFamily{255, 1, 1, 0, 0, 0.01f, -15.0f};
  t.Hatches().AddEntry(&hatch);
  ElementClassRecord cls = InitClassRecord();
  cls.name.Assign("Doors");
  cls.fieldNames[0].Assign("Width");
  cls.fieldNames[7].Assign("Fire rating");
  t.ElementClasses().AddEntry(&cls);
}

}  // namespace

tb::Handle MakeElementOfKind(TToolHandler& tools, TTool& tool) {
  tb::Handle h;
  if (tool.kind == 0) {
    h = tools.NewGroupElement(2);
    SetGroupType(h, kGroupOf2D);
    TTool& line = *tools.ToolOfKind(4);
    SetGroupMember(h, 1, TwoPoints(line, 0, 0, 1, 1));
    SetGroupMember(h, 2, TwoPoints(line, 5, 5, 7, 9));
    ElementHeader(h)->pointCount = 2;
    tool.ComputeElementBounds(h);
  } else if (tool.kind == TToolHandler::kMeshKind) {
    h = Box(tools);
  } else if (dynamic_cast<TMyPolyLine*>(&tool) && tool.kind == 2) {
    h = Polyline(tool);
  } else {
    // The kind shifts the first coordinates, so elements of different kinds do not coincide: kind
    // 4 runs from (5, -2) to (7.5, 4.25).
    h = TwoPoints(tool, 1 + tool.kind, -2, 3.5 + tool.kind, 4.25);
  }
  // DisposeElement gets the address of h; BuildEveryPartDrawing skips a kind only when the handle
  // returned here is null.
  if (h && !tool.IsValidElement(h)) tool.DisposeElement(&h);
  return h;
}

// Layers come first, because the configuration and the elements refer to them by the numbers
// CreateLayer hands back.
void BuildEveryPartDrawing(TMainDocument& d) {
  TLayerHandler& s = *d.Space(1);
  TLayerG& list = *s.list2D;
  std::int16_t second = 0, third = 0;
  list.CreateLayer(&second, false);
  list.CreateLayer(&third, false);
  list.LayerSetLocked(third, true);
  list.LayerSetPassword(third, tb::Str255("open sesame"));
  auto* site = new TLayerConfig(tb::Str255("Site"), &list);
  site->SetLayerState(0, 1, 0, true);
  site->SetLayerState(second, 0, 0, false);
  site->order->InsertLast(second);
  site->order->InsertLast(0);
  list.Configs()->InsertLast(site);

  TToolHandler& tools = *d.toolHandler;
  for (std::int16_t k = 0; k < tools.toolCount; ++k) {
    TTool* tool = tools.ToolOfKind(k);
    if (!tool) continue;
    // Elements from kind 20 on go to the second layer. This test sits after the null check, so the
    // switch needs kind 20 to have a tool.
    if (k == 20) list.SetCurrentLayer(second);
    tb::Handle h = MakeElementOfKind(tools, *tool);
    if (!h) continue;
    s.AddElement(h, k % 3 == 0, tool->ElementSpace(h) == 2, false);
  }
  TTool& line = *tools.ToolOfKind(4);
  d.Space(3)->AddElement(TwoPoints(line, 0, 0, 5, 5), false, false, false);

  s.planes->InsertLast(new TPlanes(1.5, 4.25, "Roof"));
  s.SelectPlanes(3);
  const double ridge[2] = {2.5, -1.0};
  s.axes->InsertLast(new TAxis(ridge, 5, "Ridge"));
  s.SelectAxis(3);
  s.viewBlock.depthLimitOn = 1;
  s.viewBlock.depthBounds[0] = -2.0;

  LayerUniverseRecord side;
  LayerUniverseRecordInit(side);
  const Coord3 origin{{1.0, 2.0, 3.0}};
  SetViewTransformFromAngles(side.view, &origin, 0.5, 0.25);
  SetUniverseName(side, "Side view");
  // The spaces, origin list and snapshot list must be made before anything is added to them, and
  // the record is appended to the document only once it is filled.
  CreateUniverseSpaces(side, d);
  UniverseSpace(side, 2)->AddElement(TwoPoints(line, 7, 7, 8, 9), false, false, false);
  NewOriginList(side);
  NewSnapshotList(side);
  OriginRecord corner;
  InitOriginRecord(corner);
  corner.originPoint[0] = 12.5;
  corner.originShift[2] = -0.75;
  corner.name.Assign("Corner");
  UniverseOrigins(side)->Append(corner);
  SnapshotRecord north;
  InitSnapshotRecord(north);
  north.viewScale = 250;
  north.space = 3;
  north.viewCentre[1] = 4.5;
  north.name.Assign("North");
  UniverseSavedViews(side)->Append(north);
  UniverseSavedViews(side)->currentIndex = 1;
  AppendUniverse(*d.universes, side);

  for (std::int16_t table : {2, 3}) {
    for (int i = 0; i < 2; ++i) {
      NamedEntryRecord r;
      r.volume = std::int16_t(table * 10 + i);
      r.directory = 0x01020304u + std::uint32_t(i);
      // The name is a length byte followed by its characters, so 7 must match the seven bytes
      // copied after it.
      r.fileName[0] = 7;
      std::memcpy(r.fileName + 1, "Library", 7);
      r.modificationDate = 0xA0B0C0D0u + std::uint32_t(table);
      r.definition = TwoPoints(line, i, table, i + 1, -table).id;
      AddNamedEntry(d, table, r);
    }
  }
  if (TAttributeTables* tables = DocumentAttributeTables(d)) FillAttributeTables(*tables);
  d.displayState.greyLockedLayers = 1;
  d.displayState.documentMode = 1;
}

// The writer runs twice, first to count and then to write into a block of the counted length, so
// it must produce the same output both times. It gets file number 0 while counting and 1 while
// writing.
Bytes WriteToBytes(const std::function<void(std::int16_t file)>& writer) {
  std::int32_t length = 0;
  {
    StreamScope count(0, 0, kStreamCount);
    writer(0);
    length = StreamCurrentContext().position;
  }
  StreamScope write(1, length, kStreamWrite);
  writer(1);
  // Attaching no handle takes the written block out of the stream, so it is this function's to
  // copy and dispose.
  tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  Bytes bytes(tb::Deref(block), tb::Deref(block) + tb::GetHandleSize(block));
  tb::DisposeHandle(block);
  return bytes;
}

// Returns the position where the reader stopped, which may be short of the end. A failure raised
// by the reader passes through to the caller.
std::int32_t ReadFromBytes(std::span<const std::uint8_t> bytes,
                           const std::function<void(std::int16_t file)>& reader) {
  StreamScope read(1, std::int32_t(bytes.size()), kStreamRead);
  tb::Handle block = tb::NewHandle(std::int32_t(bytes.size()));
  if (!block) tb::Failure(tb::kMemFullErr);
  if (!bytes.empty()) std::memcpy(tb::Deref(block), bytes.data(), bytes.size());
  // The filled block replaces the stream's own, and the handle given back is disposed here; this
  // must happen before the reader runs.
  tb::DisposeHandle(StreamAttachHandle(block));
  reader(1);
  return StreamCurrentContext().position;
}

}  // namespace orbfuzz

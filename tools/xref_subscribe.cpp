// The subscribe tool (command 18701): choosing a source, the add-xref
// dialog's choice placed at once or one click per entry, and its feedback.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "document/document_blocks.h"
#include "document/document_commands.h"
#include "document/element_list.h"
#include "document/exchange_dispatch.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/symbol_library.h"
#include "document/update_area.h"
#include "document/xref_edits.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/resources/resource_strings.h"
#include "tools/xref_tools.h"

namespace {

// While this is null, SubscribeToDrawing places nothing and goes back to the select tool.
AddXRefDialogRunner gAddXRefRunner = nullptr;

void Tell(std::int16_t item, const std::string& name = {}) {
  // The name is handed over before the alert is shown, because AlertOk receives only the text and
  // takes the parameters from shared state.
  SetAlertParams(tb::Str255(name), tb::Str255(), tb::Str255());
  tb::Str255 text;
  tb::GetIndString(text, 162, item);
  AlertOk(text);
}

std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The cast to unsigned char matters: tolower is undefined for negative values, which accented
  // letters can have. "Plan.DWG" gives ".dwg" with its dot, and a name without an extension gives
  // an empty string.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Copies the header out, so the result stays good if the block handle moves or is replaced. The
// index is not checked here: callers must make sure that the handle exists and that i lies below
// chosenCount.
ViewListBlockHeader BlockAt(const TXRefSubscriTool& tool, std::int32_t i) {
  ViewListBlockHeader header;
  std::memcpy(&header, tb::Deref(tool.chosenBlocks) + kViewBlockHeaderSize * i, sizeof header);
  return header;
}

std::string BlockName(const ViewListBlockHeader& header) {
  // The length byte is limited to 63, so a damaged length cannot read past the name field.
  return std::string(reinterpret_cast<const char*>(header.name + 1),
                     std::min<std::size_t>(header.name[0], 63));
}

void DisposeAll(std::vector<tb::Handle>& elements) {
  for (tb::Handle& h : elements) {
    if (TTool* t = ToolOfElement(h)) t->DisposeElement(&h);
  }
  // Emptying the list afterwards keeps a second call from disposing of the same elements again.
  elements.clear();
}

TMainDocument* DocumentOf(const TTool& tool) {
  return tool.toolHandler ? tool.toolHandler->document : nullptr;
}

}  // namespace

AddXRefDialogRunner SetAddXRefDialogRunner(AddXRefDialogRunner runner) {
  // The former runner is returned so that a caller can put it back later.
  return std::exchange(gAddXRefRunner, runner);
}

std::int16_t& LastXRefPositionChoice() {
  // One value for the whole program run, shared by all documents. It starts at 1, the choice that
  // places the entries at once.
  static std::int16_t choice = 1;
  return choice;
}

TXRefSubscriTool::TXRefSubscriTool() = default;

TXRefSubscriTool::~TXRefSubscriTool() { tb::DisposeHandle(chosenBlocks); }

void TXRefSubscriTool::InitDefaults() {
  // The base defaults come first because the lines below override some of them.
  TXRefPublishTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 1;
  handleStyle = 1;
  buildEnabled = 0;
  sourceRecord = NamedEntryRecord{};
}

void TXRefSubscriTool::ActivateTool(bool resume, std::int16_t command) {
  TXRefPublishTool::ActivateTool(resume, command);
  // On a resume the chosen blocks, the count and the factor stay untouched, so an unfinished
  // placement by clicks goes on where it stopped.
  if (resume) return;
  placementFactor = 1.0;
  std::filesystem::path chosen;
  if (!ChooseXRefSourcePath(&chosen)) {
    // A cancelled choice leaves the tool with nothing to place, so the select tool is asked for.
    ReturnToSelectTool(*this);
    return;
  }
  const std::string ext = LowerExtension(chosen);
  if (ext == ".dwg" || ext == ".dxf") {
    SubscribeToDwg(*this, chosen, ext == ".dwg" ? kXRefDwgKind : kXRefDxfKind);
    ReturnToSelectTool(*this);
    return;
  }
  SubscribeToDrawing(*this, chosen);
}

std::int16_t TXRefSubscriTool::MaxPoints() const {
  // One click per chosen entry: three chosen blocks give min(1024, 3) = 3 points, and the tool's
  // capacity limits longer lists.
  return std::int16_t(std::min<std::int32_t>(capacity, chosenCount));
}

void ReturnToSelectTool(TXRefSubscriTool& tool) {
  if (TMainDocument* d = DocumentOf(tool)) PostAuxiliarCommand(*d, kSelectToolCommand);
}

void AdoptInstanceRecords(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tool->ForEachMember(
      &element,
      [](tb::Handle* h, void*) {
        TTool* t = ToolOfElement(*h);
        // The id of a saved record is read from the four bytes at 218, so a block shorter than 222
        // bytes cannot contain it and is left alone.
        if (!t || !t->IsLibraryInstance() || tb::GetHandleSize(*h) < 222) return;
        // A locked block must not be resized, so a locked instance keeps its present record.
        if (tb::HGetState(*h) & tb::kHandleLockedBit) return;
        std::uint32_t savedId;
        std::memcpy(&savedId, tb::Deref(*h) + 218, 4);
        const tb::Handle saved(savedId);
        if (!saved || tb::GetHandleSize(saved) < kElementRecordSize) return;
        // The instance's own extra data is freed before the saved record overwrites the field that
        // names it. The saved id was read earlier for the same reason, since the copy replaces
        // those bytes too.
        tb::DisposeHandle(tb::Handle(ElementHeader(*h)->extraData));
        ElementHeader(*h)->extraData = 0;
        tb::SetHandleSize(*h, tb::GetHandleSize(saved));
        std::memcpy(tb::Deref(*h), tb::Deref(saved), std::size_t(tb::GetHandleSize(saved)));
        // Only the saved block itself goes. Whatever its extra data field named now belongs to the
        // instance, which received that field with the copy.
        tb::DisposeHandle(saved);
      },
      nullptr);
}

void AddXRefsToSpace(TXRefSubscriTool& tool, const std::vector<tb::Handle>& references) {
  TLayerHandler* space = tool.layerHandler;
  if (!space) return;
  bool hidden2D = false, hidden3D = false;
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  for (tb::Handle h : references) {
    // Instances take over their saved records before the reference joins the list, so the update
    // area already sees the final members.
    AdoptInstanceRecords(h);
    const bool in3D = tool.ElementSpace(h) == 2;
    space->AddElement(h, true, in3D, true);
    UpdateAreaAddElement(area, h);
    TLayerG* list = in3D ? space->list3D : space->list2D;
    // Hidden spaces are only noted inside the loop. The user then gets at most one message for
    // each space, however many references were added.
    if (list && !list->active) (in3D ? hidden3D : hidden2D) = true;
  }
  // The whole of each reference is drawn again with the views' next update.
  space->InvalidateArea(area);
  if (hidden3D) Tell(kXRefHidden3DMessage);
  if (hidden2D) Tell(kXRefHidden2DMessage);
}

void SubscribeToDrawing(TXRefSubscriTool& tool, const std::filesystem::path& file) {
  TMainDocument* d = DocumentOf(tool);
  // This guard covers each way out. Only a run that leaves both a count and a source file behind,
  // which means placing by clicks, keeps the tool active.
  tb::ScopeExit done([&] {
    if (tool.chosenCount == 0 || !tool.sourceFile) ReturnToSelectTool(tool);
  });
  tool.chosenCount = 0;
  tool.sourceFile.reset();
  if (!d) return;
  {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> head(64);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // A file shorter than 64 bytes shrinks the buffer to what was really read, so the check sees
    // no padding zeros. A file that cannot be opened gives an empty buffer.
    head.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    const bool native = CheckDocumentHeaderBytes(head.data(), std::int64_t(head.size()), true,
                                                 file.filename().string());
    // The flag must be read before ClearReadingFlags, which resets the global state left by the
    // header check.
    const bool older = OldFormatFlag != 0;
    ClearReadingFlags();
    if (!native) return;
    if (older) {
      Tell(kXRefOlderSourceMessage);
      return;
    }
  }
  AddXRefChoice choice;
  choice.position = LastXRefPositionChoice();
  // A cancelled dialog, a missing runner and an empty selection all end here, with the previous
  // blocks still in place and the count at zero.
  if (!gAddXRefRunner || !gAddXRefRunner(tool, file, choice) || choice.count <= 0) return;
  auto sourceFile = std::make_unique<fw::TFile>();
  sourceFile->IFile(tb::FourCC("QBDa"), tb::FourCC("Qubr"), true, fw::ResourceForkUsage::kNotUsed,
                    false);
  sourceFile->Specify(file);
  // The tool owns its block list, so the one from an earlier run is freed before the new one is
  // allocated.
  tb::DisposeHandle(tool.chosenBlocks);
  tool.chosenBlocks = tb::NewHandleClear(std::int32_t(choice.blocks.size()));
  if (!tool.chosenBlocks) tb::Failure(tb::kMemFullErr);
  std::memcpy(tb::Deref(tool.chosenBlocks), choice.blocks.data(), choice.blocks.size());
  tool.chosenCount = choice.count;
  tool.sourceKind = choice.kind;
  LastXRefPositionChoice() = choice.position;
  const double firstScale = BlockAt(tool, 0).drawingScale;
  // One factor, taken from the first block, serves all chosen entries. A drawing at scale 50 and a
  // block at scale 100 give 0.5. Without a layout or with a block scale of zero the factor is 1.
  tool.placementFactor = d->layout && firstScale != 0 ? d->layout->drawingScale / firstScale : 1.0;
  // Views are placed at once whatever position was chosen, so only the other kinds reach the
  // clicking path.
  if (choice.position != 1 && choice.kind != kXRefViewKind) {
    // The user places the entries by clicking.
    tool.sourceFile = std::move(sourceFile);
    return;
  }
  std::vector<tb::Handle> made;
  tb::OnFailure dropMade([&] { DisposeAll(made); });
  for (std::int32_t i = 0; i < tool.chosenCount; ++i) {
    const ViewListBlockHeader header = BlockAt(tool, i);
    const bool view = choice.kind == kXRefViewKind;
    // A view is identified by its list number and an empty name. Other entries go by their
    // position counted from 1, together with the block's name.
    tb::Handle ref =
        ReadDocumentAsSource(*d, file, choice.kind, view ? header.listNumber : std::int16_t(i + 1),
                             view ? std::string() : BlockName(header));
    if (!ref) continue;  // a block that cannot be read is skipped
    made.push_back(ref);
    PlaceXRefInstance(tool, ref, tool.placementFactor);
  }
  tool.chosenCount = std::int32_t(made.size());
  if (!made.empty()) {
    d->SetChangeCount(d->GetChangeCount() + 1);
    HandOverXRefAttributes(*d, made, sourceFile.get());
    // From here the space takes the references over, so the guard must no longer dispose of them.
    dropMade.Disarm();
    AddXRefsToSpace(tool, made);
    XRefListUpdateState() = 1;
  }
  tool.chosenCount = 0;
}

bool AskDwgUnitsScale(TMainDocument&, double* factor) { return RunDwgUnitsDialog(factor); }

// Does the import again without any dialog, using the unit code and scale kept in the reference.
// An empty result means that nothing could be read, and RefreshXRef then keeps the old contents.
tb::Handle ReloadDwgReference(TXRefSubscriTool& tool, const std::filesystem::path& file,
                              std::uint32_t kind, std::int16_t listKind, std::int16_t unitCode,
                              double sourceScale) {
  TMainDocument* d = DocumentOf(tool);
  if (!d || !HasExchangeReader(ExchangeRoute::kDwgDxf)) return tb::kNoHandle;
  auto* scratch = new TMainDocument();
  tb::ScopeExit release([&] { scratch->Free(); });
  scratch->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  scratch->exchangeSettings = d->exchangeSettings;
  // A unit code of zero leaves the unit of the receiving document's own settings in force.
  if (unitCode != 0) scratch->exchangeSettings.dwgUnit = unitCode;
  if (scratch->layout) scratch->layout->drawingScale = sourceScale;
  ExchangeRequest request{scratch, file, 0, &scratch->exchangeSettings};
  if (ReadThroughExchange(ExchangeRoute::kDwgDxf, request) != 0) return tb::kNoHandle;
  tb::Handle reference =
      CreateXRefFromDocument(tool, file, *scratch, listKind, kind, unitCode, sourceScale);
  if (reference)
    HandOverXRefAttributesFrom(*d, *scratch, std::span<const tb::Handle>(&reference, 1));
  return reference;
}

void SubscribeToDwg(TXRefSubscriTool& tool, const std::filesystem::path& file, std::uint32_t kind) {
  ReturnToSelectTool(tool);
  TMainDocument* d = DocumentOf(tool);
  if (!d || !HasExchangeReader(ExchangeRoute::kDwgDxf)) {
    Tell(kXRefCannotOpenMessage, file.filename().string());
    return;
  }
  // The file is read into a hidden drawing of its own, released in every
  // case.
  auto* scratch = new TMainDocument();
  tb::ScopeExit release([&] { scratch->Free(); });
  scratch->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  // The file is read at scale 1. The units dialog then supplies the real factor, which is set on
  // the layout before the elements are gathered.
  if (scratch->layout) scratch->layout->drawingScale = 1;
  scratch->exchangeSettings = d->exchangeSettings;
  // The options dialog changes only the scratch document's copy of the settings, so cancelling
  // here or later leaves the user's drawing untouched.
  if (!RunSubscribeOptionsDialog(scratch->exchangeSettings, 1)) return;
  ExchangeRequest request{scratch, file, 0, &scratch->exchangeSettings};
  if (ReadThroughExchange(ExchangeRoute::kDwgDxf, request) != 0) return;
  double factor = 1;
  if (!AskDwgUnitsScale(*scratch, &factor)) return;
  if (scratch->layout) scratch->layout->drawingScale = factor;
  // The source's unit code is kept as the reference's source index: a
  // refresh reads the file in the same units.
  const auto unitCode = static_cast<std::int16_t>(scratch->exchangeSettings.dwgUnit);
  std::vector<tb::Handle> made;
  tb::OnFailure dropMade([&] { DisposeAll(made); });
  const double current = d->layout ? d->layout->drawingScale : 1.0;
  // The 2D and the 3D space each become a reference of their own. An empty space gives no handle
  // and is skipped, so one file adds none, one or two references.
  for (std::int16_t listKind : {std::int16_t(1), std::int16_t(2)}) {
    // The 2D reference records the chosen unit factor as its source scale, the 3D one the
    // drawing's current scale.
    tb::Handle ref = CreateXRefFromDocument(tool, file, *scratch, listKind, kind, unitCode,
                                            listKind == 1 ? factor : current);
    if (!ref) continue;
    made.push_back(ref);
    if (listKind == 1) {
      // BuildXRefElement set the display scale to the source scale. It is replaced so that the 2D
      // reference is shown at the drawing's present scale.
      XRefRecord(ref)->displayScale = current;
    }
  }
  // The file's line types, colours and hatches come with the members.
  HandOverXRefAttributesFrom(*d, *scratch, made);
  dropMade.Disarm();
  if (made.empty()) return;
  // The file's dimensions keep the texts the file gave them.
  for (tb::Handle ref : made)
    if (TTool* kind = ToolOfElement(ref)) kind->ApplyToDimensionParts(ref);
  AddXRefsToSpace(tool, made);
  d->SetChangeCount(d->GetChangeCount() + 1);
  XRefListUpdateState() = 1;
}

// Reads one block for each click, moves it to its point and scales it there. The references are
// added to the space here, so the return value is empty on success as well, and the caller has no
// element left to add.
tb::Handle TXRefSubscriTool::BuildResult() {
  TMainDocument* d = DocumentOf(*this);
  const ToolPoint* points = Points();
  if (!d || !sourceFile || !points || clickedCount < 1 || !chosenBlocks) return tb::kNoHandle;
  const std::filesystem::path path = sourceFile->GetPath();
  std::vector<tb::Handle> made;
  // A block that fails to read ends the placement: what was read is freed,
  // nothing is added and the drawing stays unchanged.
  tb::OnFailure dropMade([&] {
    DisposeAll(made);
    sourceFile.reset();
    ReturnToSelectTool(*this);
  });
  // Finishing early is allowed: with five chosen blocks and three clicks only the first three are
  // placed.
  const std::int32_t n = std::min<std::int32_t>(clickedCount, chosenCount);
  for (std::int32_t i = 0; i < n; ++i) {
    const ViewListBlockHeader header = BlockAt(*this, i);
    tb::Handle ref = ReadDocumentAsSource(*d, path, sourceKind, 0, BlockName(header));
    // A failed read is raised as a failure on purpose. The guard above can then undo the entire
    // placement, unlike SubscribeToDrawing, which skips the one block.
    if (!ref) tb::Failure(tb::kMemFullErr);
    made.push_back(ref);
    XRefElementRecord* r = XRefRecord(ref);
    TransformRecord move;
    move.code = 1;
    if (r->header.pointCount == 4) {
      Coord3 at;
      if (layerHandler) layerHandler->ViewPointTo3D({points[i].v, points[i].h}, at, 1);
      const Point3DRecord* o =
          reinterpret_cast<const Point3DRecord*>(tb::Deref(ref) + kElementRecordSize);
      move.v = at[0] - o->first;
      move.h = at[1] - o->second;
      move.z = at[2] - o->third;
    } else {
      // The move is the click minus the reference's first vertex, so that vertex lands exactly on
      // the clicked point.
      move.v = points[i].v - r->vertices[0].first;
      move.h = points[i].h - r->vertices[0].second;
    }
    SetSelected(ref, 1);
    tb::Handle h = ref;
    ApplyTransform(&h, move, nullptr, nullptr);
    // Scaling comes after the move because PlaceXRefInstance works about the first vertex. That
    // vertex now lies on the click, so the point the user chose stays fixed.
    PlaceXRefInstance(*this, ref, placementFactor);
  }
  // The source file is still needed here, so it is released only after the attributes have been
  // handed over.
  HandOverXRefAttributes(*d, made, sourceFile.get());
  dropMade.Disarm();
  d->SetChangeCount(d->GetChangeCount() + 1);
  AddXRefsToSpace(*this, made);
  XRefListUpdateState() = 1;
  sourceFile.reset();
  chosenCount = 0;
  return tb::kNoHandle;
}

void TXRefSubscriTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn, std::int16_t) {
  // Both flags are set before the tests, so the caller gets the same answer even when there is no
  // entry left to draw.
  shown = 1;
  drawn = 1;
  if (!layout || !chosenBlocks || count < 0 || count >= chosenCount) return;
  const ViewListBlockHeader header = BlockAt(*this, count);
  double extent[4] = {header.bounds2D[0], header.bounds2D[1], header.bounds2D[2],
                      header.bounds2D[3]};
  double origin[2] = {header.referencePoint[0], header.referencePoint[1]};
  if (header.listKind == 2) {
    // A 3D block's extent and origin projected into the current plane.
    RealRect plane;
    layout->LayOutBoxToPlaneRect(Coord3{{header.box3D[0], header.box3D[1], header.box3D[2]}},
                                 Coord3{{header.box3D[3], header.box3D[4], header.box3D[5]}},
                                 plane);
    extent[0] = plane.minFirst;
    extent[1] = plane.minSecond;
    extent[2] = plane.maxFirst;
    extent[3] = plane.maxSecond;
    const RealPair o = layout->LayOutPointToPlane(
        Coord3{{header.referencePoint[0], header.referencePoint[1], header.referencePoint[2]}});
    origin[0] = o.first;
    origin[1] = o.second;
  }
  const RealPair mouse = layout->LayOutScreenToWorldPoint(to);
  const double f = placementFactor;
  const RealRect world{
      mouse.first + (extent[0] - origin[0]) * f, mouse.second + (extent[1] - origin[1]) * f,
      mouse.first + (extent[2] - origin[0]) * f, mouse.second + (extent[3] - origin[1]) * f};
  feedbackRect[0] = world.minFirst;
  feedbackRect[1] = world.minSecond;
  feedbackRect[2] = world.maxFirst;
  feedbackRect[3] = world.maxSecond;
  feedbackOrigin[0] = mouse.first;
  feedbackOrigin[1] = mouse.second;
  const RealRect s = layout->LayOutWorldRectToScreenF(world);
  // Screen coordinates are 16 bit. Limiting them to 32000 either way before rounding keeps a far
  // zoomed rectangle from wrapping round to the other side.
  auto px = [](double x) { return std::int16_t(std::lround(std::clamp(x, -32000.0, 32000.0))); };
  // The conversion to the screen may swap the order of the edges, so the smaller and larger values
  // are sorted out anew.
  const tb::Rect r{px(std::min(s.minFirst, s.maxFirst)), px(std::min(s.minSecond, s.maxSecond)),
                   px(std::max(s.minFirst, s.maxFirst)), px(std::max(s.minSecond, s.maxSecond))};
  feedbackScreen[0] = tb::Point{r.top, r.left};
  feedbackScreen[1] = tb::Point{r.bottom, r.right};
  tb::FrameRect(&r);
  // A small cross, four pixels to each side, marks the point where the block's origin will land.
  tb::MoveTo(std::int16_t(to.h - 4), to.v);
  tb::LineTo(std::int16_t(to.h + 4), to.v);
  tb::MoveTo(to.h, std::int16_t(to.v - 4));
  tb::LineTo(to.h, std::int16_t(to.v + 4));
}

bool TXRefSubscriTool::BeforeTrack() {
  // "^1" of the hint names the next entry to place.
  std::string name;
  if (chosenBlocks && clickedCount >= 0 && clickedCount < chosenCount)
    name = BlockName(BlockAt(*this, clickedCount));
  // After the last entry the name is empty, which also clears the previous one. The parameters
  // must be set before the base call, which shows the hint.
  SetAlertParams(tb::Str255(name), tb::Str255(), tb::Str255());
  return TTool::BeforeTrack();
}

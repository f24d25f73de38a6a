#include "document/vrel_command.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "context/drawing_context.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "core/memory_blocks.h"
#include "core/stream_stack.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/element_booleans.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "document/tool_option_dialogs.h"
#include "document/undo_file.h"
#include "document/xref_edits.h"
#include "geometry/figure_orientation.h"
#include "geometry/polygon_shape.h"
#include "geometry/polyline_record.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/modal_runner.h"

ORB_FW_DEFINE_CLASS(TVrelCommand, TCommand)

namespace {

constexpr std::int16_t kMessagesListId = 162;
constexpr std::int16_t kNoSweepSectionMessage = 95;
constexpr std::int16_t kNoSweepRailMessage = 246;
constexpr std::int16_t kNothingSelectedMessage = 97;
constexpr std::int16_t kNotCombinableMessage = 101;
constexpr std::int16_t kNoMemoryToDuplicateMessage = 119;
// The framework's failure for a missing reference.
constexpr tb::OSErr kMissingReference = -108;
// Vertices of a closed figure meet within this, per coordinate.
constexpr double kClosedTolerance = 1.0e-7;

void AlertMessage(std::int16_t item) {
  if (NonInteractiveFlag) return;
  tb::Str255 text;
  tb::GetIndString(text, kMessagesListId, item);
  AlertOk(text);
}

// The batch of the undo file closes however the edit ends, so that what was
// recorded stays undoable.
class UndoBatch {
 public:
  explicit UndoBatch(TUnDo* undo) : undo_(undo) {
    if (undo_) undo_->BeginBatch(kStreamWrite);
  }
  ~UndoBatch() {
    if (undo_) undo_->EndBatch();
  }
  UndoBatch(const UndoBatch&) = delete;
  UndoBatch& operator=(const UndoBatch&) = delete;

 private:
  TUnDo* undo_;
};

// Records the element at slot `index` of the list, whose cursor then names
// its position.
void RecordAt(TUnDo* undo, TLayerG& list, std::int32_t index, bool in3D) {
  if (!undo) return;
  list.forwardCursor = index + 1;
  undo->RecordElement(list.ElementAt(index), in3D);
}

void DisposeThroughKind(tb::Handle* element) {
  if (!element || !*element) return;
  if (TTool* tool = ToolOfElement(*element)) {
    tool->DisposeElement(element);
  } else {
    tb::DisposeHandle(*element);
    *element = tb::kNoHandle;
  }
}

// The slots of the list's selected elements, in drawing order.
std::vector<std::int32_t> SelectedSlots(const TLayerG& list) {
  std::vector<std::int32_t> slots;
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    const ElementRecord* e = ElementHeader(list.ElementAt(i));
    if (e && e->selected && !e->hidden && list.LayerIsVisible(e->layer)) slots.push_back(i);
  }
  return slots;
}

bool IsCurvedKind(const TTool& tool) {
  return tool.IsCircleOrArc() || tool.IsCircularArc() || tool.IsSpline() || tool.IsEllipseKind() ||
         tool.IsEllipticalArc();
}

// ---- Cutting by a line --------------------------------------------------------------

struct CutLine {
  ToolPoint a, b;
  // The signed distance of p from the line directed from a to b: positive
  // on its left (first coordinate up, second to the right).
  double Distance(const ToolPoint& p) const {
    const double dv = b.v - a.v, dh = b.h - a.h;
    const double length = std::hypot(dv, dh);
    if (length == 0) return 0;
    return (dh * (p.v - a.v) - dv * (p.h - a.h)) / length;
  }
  // Side 1 on the positive side, else side 2. The distance is taken as it
  // is: truncating it to whole units would put vertices up to one unit on
  // the positive side on side 2.
  int Side(const ToolPoint& p) const { return Distance(p) > 0 ? 1 : 2; }
  // Where the segment p-q crosses the line (p and q on different sides).
  ToolPoint Crossing(const ToolPoint& p, const ToolPoint& q) const {
    const double dp = Distance(p), dq = Distance(q);
    const double t = dp / (dp - dq);
    return ToolPoint{p.v + t * (q.v - p.v), p.h + t * (q.h - p.h)};
  }
};

// The pieces of one figure on one side of the line.
void CollectPieces(const CutLine& line, const std::vector<ToolPoint>& figure, bool closed, int side,
                   std::vector<std::vector<ToolPoint>>& pieces) {
  std::vector<ToolPoint> points;
  // A vertex on the line is its own crossing: it is taken once.
  const auto add = [&points](const ToolPoint& p) {
    if (points.empty() || !(points.back() == p)) points.push_back(p);
  };
  const std::size_t n = figure.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) {
      const ToolPoint& p = figure[i - 1];
      const ToolPoint& q = figure[i];
      const int sp = line.Side(p), sq = line.Side(q);
      if (sp != sq) {
        add(line.Crossing(p, q));
        if (sp == side && !closed) {
          // Leaving the side ends an open figure's piece.
          pieces.push_back(std::move(points));
          points.clear();
        }
      }
    }
    // A closed figure repeats its first vertex last: its last segment is
    // walked, the repeated vertex is not added again.
    const bool repeated = closed && i == n - 1;
    if (!repeated && line.Side(figure[i]) == side) add(figure[i]);
  }
  if (closed && !points.empty()) points.push_back(points.front());
  if (!points.empty()) pieces.push_back(std::move(points));
}

}  // namespace

// ---- Plain routines ------------------------------------------------------------------

bool AreSegmentIndicesAdjacent(std::int32_t a, std::int32_t b, std::int32_t n) {
  if (a == b || n < 2) return false;
  if (a == 1) return b == 2 || b == n;
  if (a == n) return b == 1 || b == n - 1;
  return b == a - 1 || b == a + 1;
}

namespace {
CollinearVertexRemover gCollinearVertexRemover = nullptr;
}  // namespace

CollinearVertexRemover InstallCollinearVertexRemover(CollinearVertexRemover remover) {
  CollinearVertexRemover previous = gCollinearVertexRemover;
  gCollinearVertexRemover = remover;
  return previous;
}

tb::Handle BuildPolylineFromPointList(const std::vector<ToolPoint>& points, TToolHandler& tools,
                                      std::int16_t command) {
  TTool* tool = tools.FindToolById(command);
  if (!tool || points.size() < 2 || points.size() > 32767) return tb::kNoHandle;
  // One figure over all the points, cleaned (corners on the line through
  // their neighbours go) and oriented as every stored polyline is.
  PolygonShape shape;
  shape.vertices.reserve(points.size());
  for (const ToolPoint& p : points) shape.vertices.push_back(MakeVertex(p.v, p.h));
  SetSingleFigure(shape);
  if (!ConvertToClosedPolygon(shape) || shape.VertexCount() < 2) return tb::kNoHandle;
  PreparePolylineElement(shape, true);
  const std::vector<std::uint8_t> record = WritePolylineRecord(shape);
  tb::Handle h = tb::NewHandleClear(std::int32_t(record.size()));
  if (!h) tb::Failure(tb::kMemFullErr);
  tool->InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(shape.VertexCount());
  std::memcpy(tb::Deref(h) + kElementRecordSize, record.data() + kElementRecordSize,
              record.size() - kElementRecordSize);
  tool->ComputeElementBounds(h);
  if (gCollinearVertexRemover) {
    gCollinearVertexRemover(&h);
    // The removal leaves the element selected; a new one is not.
    if (h) ToolOfElement(h)->SetSelected(h, 0);
  }
  return h;
}

std::vector<std::pair<std::int32_t, std::int32_t>> PolylineFigures(tb::Handle element) {
  std::vector<std::pair<std::int32_t, std::int32_t>> figures;
  const ElementRecord* e = ElementHeader(element);
  if (!e) return figures;
  const std::int32_t size = tb::GetHandleSize(element);
  const std::int32_t n = e->pointCount;
  const std::int32_t vertices = kElementRecordSize + kElementVertexSize * n;
  if (n < 2 || size < vertices) return figures;
  if (size >= vertices + 2) {
    std::int16_t m = 0;
    std::memcpy(&m, tb::Deref(element) + vertices, 2);
    if (m >= 1 && size == vertices + 2 + 4 * m) {
      std::int32_t previous = 0;
      for (std::int16_t f = 0; f < m; ++f) {
        std::int16_t pair[2];
        std::memcpy(pair, tb::Deref(element) + vertices + 2 + 4 * f, 4);
        if (pair[0] <= previous || pair[0] > pair[1] || pair[1] > n) return {};
        figures.emplace_back(pair[0], pair[1]);
        previous = pair[1];
      }
      return figures;
    }
  }
  figures.emplace_back(1, n);
  return figures;
}

bool IsDisplaySwitchCommand(fw::CommandNumber n) { return n == 2260 || n == 2261; }

TVrelCommand* PerformVrelCommand(TMainDocument& document, fw::CommandNumber number) {
  auto* command = new TVrelCommand();
  command->InitForDocument(number, document);
  document.PerformCommand(command);
  return document.GetLastCommand() == command ? command : nullptr;
}

// ---- TVrelCommand --------------------------------------------------------------------

void TVrelCommand::InitForDocument(fw::CommandNumber number, TMainDocument& d) {
  Configure(number, &d, true, true, nullptr);
  space = d.currentSpace ? d.currentSpace : d.Space(1);
  undo = space ? space->undo : d.undo;
  tools = d.toolHandler;
  document = &d;
  drawingContext = d.drawingContext;
  layout = d.layout;
  view = layout ? layout->view : nullptr;
}

void TVrelCommand::PerformAction() {
  // The edit draws through the layout's view. A document that no window
  // shows (made or read on its own) edits through its layout alone: what
  // changed is drawn when a window shows it.
  const bool viewPresent = view || layout;
  if (!undo || !space || !tools || !document || !drawingContext || !viewPresent)
    tb::Failure(kMissingReference, 0);
  // A display switch is no edit: the last edit stays undoable.
  if (IsDisplaySwitchCommand(GetCommandNumber())) {
    Dispatch();
    DocumentRefreshMarks().propertiesWindow = true;
    return;
  }
  // The undo file holds this command's edit only: what an earlier edit left
  // there can no longer be undone (the framework committed its command).
  undo->Begin(space);
  Dispatch();
  SetCanUndo(undo->hasRecords);
  DocumentRefreshMarks().propertiesWindow = true;
}

void TVrelCommand::RedoAction() { PerformAction(); }

void TVrelCommand::UndoAction() {
  if (space) space->Undo();
}

void TVrelCommand::Dispatch() {
  const fw::CommandNumber n = GetCommandNumber();
  // The Align menu's items: 671 to 677 work across (left to right), 678
  // to 684 up and down; the align window fills both fields itself.
  if (n >= 671 && n <= 677) {
    alignType = static_cast<std::int16_t>(n - 670);
    alignKind = 0;
  } else if (n >= 678 && n <= 684) {
    alignType = 0;
    alignKind = static_cast<std::int16_t>(n - 677);
  }
  if (n >= 670 && n <= 684) {
    space->AlignAndDistribute(alignKind, alignType);
    return;
  }
  if (n >= 18704 && n <= 18709) {
    RunXRefEdit(*this, n);
    return;
  }
  if ((n >= 16001 && n <= 16256) || (n >= 16261 && n <= 16516)) {
    // The items of Copy to Layer and Move to Layer, by order position.
    const bool move = n >= 16261;
    const auto position = static_cast<std::int16_t>(n - (move ? 16260 : 16000));
    const std::int16_t layer = space->LayerAtOrderPosition(position);
    if (layer >= 0) space->MoveSelectionToLayer(layer, move, true);
    return;
  }
  if (n >= 2732 && n <= 2735) {
    CombineSelection(2, !document->IsDrafting2D());
    return;
  }
  switch (n) {
    case 95:
      BuildSnapPoints();
      break;
    case 107:
      DuplicateInPlace();
      break;
    case 553:
      RerenderPictures();
      break;
    case 760:
      space->UngroupSelection();
      break;
    case 761:
      // The selected open paths chained into one linked path; with fewer
      // than two nothing changes (and nothing is left to undo).
      GroupSelectedElements(*document);
      break;
    case 762:
      ApplyKind16();
      break;
    case 763:
      GroupSelectionWithUndo();
      break;
    case 1170:
      ApplyKind10();
      break;
    case 1171:
      ApplyFilletToSelection(*document);
      break;
    case 1172:
      ApplyKind11();
      break;
    case 1173:
      ApplyKind12Or34(true);
      break;
    case 1174:
      ApplyKind12Or34(false);
      break;
    case 1175:
      // The options were asked before the command was made.
      ApplyChamferToSelection(*document);
      break;
    case kCutByLineCommand:
      CutSelectionByLine();
      break;
    case 1502:
      // The document's window goes to the 3D mode (tools and palettes stay
      // as they are), then its views take the command: the 2D pane leaves
      // and the 3D pane shows.
      SwitchDrawingMode(*document, 3, true, false);
      PrepareCommandTarget(*document, 1502);
      break;
    case 1553:
    case 2200:
      MakeSolidsFromSelection(1);
      break;
    case 1554:
    case 2201:
      MakeSolidsFromSelection(2);
      break;
    case 1555:
    case 2202:
      MakeSolidsFromSelection(3);
      break;
    case 2100:
      if (fw::TApplication* app = fw::GetApplication()) app->InvalidateMenus();
      break;
    case 2260:
      ToggleFillDisplay();
      break;
    case 2261:
      gSingleColourDisplayEnabled = !gSingleColourDisplayEnabled;
      RedrawDrawingWindows(*document);
      break;
    case 2730:
      CombineSelection(1, !document->IsDrafting2D());
      break;
    case 2731:
      CombineSelection(3, !document->IsDrafting2D());
      break;
    default:
      break;
  }
}

void TVrelCommand::TransformSelection(std::int16_t kind) {
  TransformRecord record;
  TransformRecordInit(record);
  record.code = kind;
  space->ForEachSelectedWithUndo(record, true);
}

namespace {
SnapPointsBuilder gSnapPointsBuilder = nullptr;
}  // namespace

SnapPointsBuilder SetSnapPointsBuilder(SnapPointsBuilder builder) {
  return std::exchange(gSnapPointsBuilder, builder);
}

bool ConfirmSnapPoints() { return RunDialogByResourceId(kSnapPointsViewId) == fw::kOkItem; }

void TVrelCommand::SnapPointsFromSelection() {
  if (!tools || !tools->snapTool || !space) return;
  if (ConfirmSnapPoints()) BuildSnapPoints();
}

void TVrelCommand::BuildSnapPoints() {
  if (!tools || !tools->snapTool || !space) return;
  TTool& snapTool = *tools->snapTool;
  for (TLayerG* list : {space->list2D, space->list3D}) {
    if (!list) continue;
    for (std::int32_t i = 0; i < list->elementCount; ++i) {
      const tb::Handle h = list->ElementAt(i);
      const ElementRecord* e = ElementHeader(h);
      if (!e || !e->selected) continue;
      if (TTool* t = ToolOfElement(h)) t->AddDivisionPoints(h, snapTool);
    }
  }
  if (gSnapPointsBuilder) gSnapPointsBuilder(snapTool);
}

void TVrelCommand::MakeSolidsFromSelection(std::int16_t mode) {
  // A sweep takes the current section, the element that carries the
  // document's view name; without one there is nothing to sweep.
  tb::Handle section;
  if (mode == 3) {
    section = FindSweepSection(*document);
    if (!section) {
      AlertMessage(kNoSweepSectionMessage);
      return;
    }
  }
  // The section itself is not swept, even when it is selected.
  TTool* sectionTool = section ? ToolOfElement(section) : nullptr;
  const bool sectionSelected = sectionTool && ElementHeader(section)->selected;
  if (sectionSelected) sectionTool->SetSelected(section, 0);
  struct Reselect {
    TTool* tool;
    tb::Handle element;
    ~Reselect() {
      if (tool) tool->SetSelected(element, 1);
    }
  } reselect{sectionSelected ? sectionTool : nullptr, section};
  // The rails are 2D elements, converted by the walk over the 2D list, which
  // edits that list only while it is open to edits (in Modelling it is
  // Drafting's, closed unless shown). A polyline drawn in Modelling is a
  // solid at once and no rail. With nothing to sweep the drawing is left
  // untouched: the user is told when something else was selected; with
  // nothing selected besides the section the command has only made the sweep
  // the construction mode.
  if (mode == 3) {
    auto selected = [](const TLayerG* list) { return list && !SelectedSlots(*list).empty(); };
    TLayerG* list2D = space->list2D;
    const bool rails =
        selected(list2D) && (list2D->active || NonInteractiveFlag) && !list2D->readOnly;
    if (!rails) {
      if (selected(list2D) || selected(space->list3D)) AlertMessage(kNoSweepRailMessage);
      return;
    }
  }
  const std::int32_t solidsBefore = space->list3D ? space->list3D->ElementCount() : 0;
  const std::int16_t saved = tools->mode3D;
  tools->mode3D = mode;
  struct Restore {
    TToolHandler* tools;
    std::int16_t mode;
    ~Restore() { tools->mode3D = mode; }
  } restore{tools, saved};
  TransformSelection(9);
  // Selected 2D elements without an outline (texts, dimensions) give no rail.
  const std::int32_t solidsAfter = space->list3D ? space->list3D->ElementCount() : 0;
  if (mode == 3 && solidsAfter == solidsBefore) AlertMessage(kNoSweepRailMessage);
}

void TVrelCommand::ApplyKind11() { TransformSelection(11); }
void TVrelCommand::ApplyKind10() { TransformSelection(10); }
void TVrelCommand::ApplyKind12Or34(bool flag) { TransformSelection(flag ? 12 : 34); }
void TVrelCommand::ApplyKind16() { TransformSelection(16); }
void TVrelCommand::ApplyKind18() { TransformSelection(18); }

void TVrelCommand::DuplicateInPlace() {
  RealRect bounds{};
  // An empty selection has nothing to copy; it is no shortage of memory.
  if (space->BoundsOfSelection(bounds) == 0) return;
  const double needed = space->SelectionStreamSize() * 1.1;
  if (needed >= static_cast<double>(FreeMemoryTotal())) {
    AlertMessage(kNoMemoryToDuplicateMessage);
    return;
  }
  space->WarnIfGroupsSelected();
  TransformSelection(2);  // a copy with no displacement
}

void TVrelCommand::GroupSelectionWithUndo() {
  undo->Begin(space);
  tb::Handle group2D, group3D;
  space->GroupSelection(true, &group2D, &group3D);
}

void TVrelCommand::ToggleFillDisplay() {
  drawingContext->colourByWeight = !drawingContext->colourByWeight;
  RedrawDrawingWindows(*document);
  if (fw::TWindow* floating = document->FindFloatWindowByKind(2)) floating->ForceRedraw();
}

void TVrelCommand::CutSelectionByLine() {
  TLayerG* list = space->list2D;
  if (!list) return;
  const std::vector<std::int32_t> slots = SelectedSlots(*list);
  if (slots.size() < 2) return;
  const tb::Handle lineElement = list->ElementAt(slots.back());
  TTool* lineTool = ToolOfElement(lineElement);
  if (!lineTool ||
      !(lineTool->HandlesCommand(kPolylineToolCommand) ||
        lineTool->HandlesCommand(kPolygonToolCommand)) ||
      ElementHeader(lineElement)->pointCount != 2)
    return;
  // The pieces are polylines: without the polyline kind nothing is cut,
  // so no element is lost.
  if (!tools->FindToolById(kPolylineToolCommand)) return;
  CutLine line;
  line.a = {ElementVertex(lineElement, 1)->first, ElementVertex(lineElement, 1)->second};
  line.b = {ElementVertex(lineElement, 2)->first, ElementVertex(lineElement, 2)->second};
  if (line.a == line.b) return;

  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  UpdateAreaAddElement(area, lineElement);
  // The cut elements are recorded before they go, so that Undo brings them
  // back and throws the pieces away; so is the line before it is
  // deselected, so that Undo selects it again and Redo finds the cut as it
  // was.
  undo->Begin(space);
  UndoBatch batch(undo);
  RecordAt(undo, *list, slots.back(), false);
  lineTool->SetSelected(lineElement, 0);
  for (std::size_t s = 0; s + 1 < slots.size(); ++s) {
    const std::int32_t slot = slots[s];
    tb::Handle element = list->ElementAt(slot);
    TTool* tool = ToolOfElement(element);
    if (!tool) continue;
    tb::Handle polyline = element;
    tool->DuplicateElement(&polyline);
    TTool* polylineTool = ToolOfElement(polyline);
    if (polyline && polylineTool && !polylineTool->IsPolyline())
      polylineTool->ConvertToPolyline(&polyline);
    polylineTool = ToolOfElement(polyline);
    if (!polyline || !polylineTool || !polylineTool->IsPolyline()) {
      DisposeThroughKind(&polyline);
      continue;
    }
    struct FreeCopy {
      tb::Handle* h;
      ~FreeCopy() { DisposeThroughKind(h); }
    } freeCopy{&polyline};
    const auto figureRanges = PolylineFigures(polyline);
    if (figureRanges.empty()) continue;
    std::vector<std::vector<ToolPoint>> figures;
    bool closed = true;
    for (const auto& [first, last] : figureRanges) {
      std::vector<ToolPoint> points;
      for (std::int32_t i = first; i <= last; ++i)
        points.push_back({ElementVertex(polyline, i)->first, ElementVertex(polyline, i)->second});
      const ToolPoint& a = points.front();
      const ToolPoint& b = points.back();
      if (points.size() < 3 || std::abs(a.v - b.v) > kClosedTolerance ||
          std::abs(a.h - b.h) > kClosedTolerance)
        closed = false;
      figures.push_back(std::move(points));
    }
    std::vector<std::vector<ToolPoint>> pieces;
    for (int side = 1; side <= 2; ++side)
      for (const auto& figure : figures) CollectPieces(line, figure, closed, side, pieces);

    RecordAt(undo, *list, slot, false);
    UpdateAreaAddElement(area, element);
    for (const auto& piece : pieces) {
      if (piece.size() < 2) continue;
      tb::Handle made = BuildPolylineFromPointList(piece, *tools, kPolylineToolCommand);
      if (!made) continue;
      CopyElementAttributes(element, made);
      space->AddElement(made, true, false, true);
      if (list->ElementCount() == 0 || list->ElementAt(list->ElementCount() - 1) != made) {
        DisposeThroughKind(&made);  // refused by the store
        continue;
      }
      UpdateAreaAddElement(area, made);
    }
    // The slot empties: the recorded position stays the element's own.
    tb::Handle none;
    list->ObjectListSetAt(slot, &none);
    tool->DisposeElement(&element);
  }
  space->InvalidateArea(area);
}

void TVrelCommand::CombineSelection(std::int16_t operation, bool in3D) {
  RealRect bounds{};
  if (space->BoundsOfSelection(bounds) == 0) {
    AlertMessage(kNothingSelectedMessage);
    return;
  }
  TLayerG* list = in3D ? space->list3D : space->list2D;
  if (!list) return;
  undo->Begin(space);
  std::int32_t combinable = 0, closedContainers = 0;
  bool impossible = false;
  tb::Handle last;
  {
    UndoBatch batch(undo);
    const std::vector<std::int32_t> slots = SelectedSlots(*list);
    for (std::int32_t slot : slots) {
      tb::Handle element = list->ElementAt(slot);
      TTool* tool = ToolOfElement(element);
      if (!tool) continue;
      RecordAt(undo, *list, slot, in3D);
      // A group of the group kind gives its members up: the first takes the
      // group's place and its attributes, the others are added selected.
      if (tool->IsGroup() && GroupMemberCount(element) > 0) {
        const ElementRecord group = *ElementHeader(element);
        const std::int32_t count = GroupMemberCount(element);
        std::vector<tb::Handle> members;
        for (std::int32_t i = 1; i <= count; ++i) {
          tb::Handle m = GroupMember(element, i);
          SetGroupMember(element, i, tb::kNoHandle);
          if (m) members.push_back(m);
        }
        tool->DisposeElement(&element);
        if (members.empty()) {
          tb::Handle none;
          list->ObjectListSetAt(slot, &none);
          continue;
        }
        ElementRecord* first = ElementHeader(members.front());
        first->pen = group.pen;
        first->fillPattern = group.fillPattern;
        first->penColour = group.penColour;
        first->fillColour = group.fillColour;
        if (TTool* t = ToolOfElement(members.front())) t->SetSelected(members.front(), 1);
        list->ObjectListSetAt(slot, &members.front());
        for (std::size_t i = 1; i < members.size(); ++i)
          space->AddElement(members[i], true, in3D, false);
      }
    }
    // Classify what is selected now.
    for (std::int32_t slot : SelectedSlots(*list)) {
      const tb::Handle element = list->ElementAt(slot);
      TTool* tool = ToolOfElement(element);
      if (!tool) continue;
      last = element;
      if (tool->IsContainer(element) || tool->IsGroup()) {
        if (ElementHeader(element)->closedSolid) {
          ++closedContainers;
        } else {
          impossible = true;
        }
      } else if (tool->IsLibraryInstance()) {
        // An instance is never combined itself: it counts as a closed
        // container when the symbol it places is a closed one, and
        // otherwise makes the combination impossible.
        const tb::Handle definition = tool->InstanceDefinition(element);
        const TTool* placed = ToolOfElement(definition);
        const ElementRecord* d = ElementHeader(definition);
        if (placed && d && (placed->IsContainer(definition) || placed->IsGroup()) &&
            d->closedSolid) {
          ++closedContainers;
        } else {
          impossible = true;
        }
      } else {
        ++combinable;
      }
    }
  }
  if (impossible) {
    // The groups opened above are put back: nothing changes.
    space->Undo();
    AlertMessage(kNotCombinableMessage);
    return;
  }
  TTool* lastTool = ToolOfElement(last);
  if (operation == 2 && !in3D && lastTool && IsCurvedKind(*lastTool) && closedContainers == 0 &&
      combinable >= 2) {
    CutSelectionAlongCurve(*document, last);
    return;
  }
  if (combinable < 2) return;
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  const std::int16_t dimension = in3D ? 3 : 2;
  tb::Handle result;
  // The menu's booleans keep their operands: the element shows its one
  // result while closed and its operands when opened for editing.
  BooleanOperation(*document, operation, dimension, true, &result,
                   static_cast<std::int16_t>(GetCommandNumber()), area);
  if (closedContainers > 0)
    BooleanOperation(*document, 2, dimension, true, &result,
                     static_cast<std::int16_t>(GetCommandNumber()), area);
  space->InvalidateArea(area);
}

void TVrelCommand::RerenderPictures() {
  undo->Begin(space);
  const Show3DBinding* binding = GetShow3DBinding();
  if (!document->show3D || !binding || !binding->rerenderPicture || !binding->holdsRendering)
    return;
  UndoBatch batch(undo);
  for (TLayerG* list : {space->list2D, space->list3D}) {
    if (!list) continue;
    const bool in3D = list == space->list3D;
    for (std::int32_t slot : SelectedSlots(*list)) {
      tb::Handle element = list->ElementAt(slot);
      TTool* tool = ToolOfElement(element);
      if (!tool || !tool->IsPicture() || !binding->holdsRendering(element)) continue;
      // The element is recorded before its picture changes; a render that
      // is cancelled or fails leaves it as it was.
      RecordAt(undo, *list, slot, in3D);
      if (!binding->rerenderPicture(*document->show3D, element)) continue;
      tool->ComputeElementBounds(element);
      UpdateArea area;
      UpdateAreaInitForView(area, space->ViewIndex());
      UpdateAreaAddElement(area, element);
      space->InvalidateArea(area);
    }
  }
}

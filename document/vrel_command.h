// TVrelCommand: the undoable command that runs most menu commands changing
// the elements of a drawing. The document's command switch makes it with the
// command number; PerformAction dispatches the number to the document, to
// the current space's element store and to the command's own virtual
// operations; Undo replays the space's undo file and Redo performs the
// dispatch again. Subclasses (the apply-attributes command) override the
// virtual operations.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "document/element_kind.h"
#include "platform/framework/command.h"
#include "platform/memory/memory.h"

class TLayOut;
class TLayOutView;
class TLayerHandler;
class TMainDocument;
class TToolHandler;
class TUnDo;
class TVQuickDraw;

// Command numbers of the dispatch.
inline constexpr fw::CommandNumber kSnapPointsDialogCommand = 95;
inline constexpr fw::CommandNumber kDuplicateCommand = 107;
inline constexpr fw::CommandNumber kRerenderPicturesCommand = 553;
inline constexpr fw::CommandNumber kAlignCommand = 670;
inline constexpr fw::CommandNumber kUngroupCommand = 760;
inline constexpr fw::CommandNumber kLinkPathsCommand = 761;
inline constexpr fw::CommandNumber kExplodeCommand = 762;
inline constexpr fw::CommandNumber kGroupWithUndoCommand = 763;
inline constexpr fw::CommandNumber kConvertToPolylineCommand = 1170;
// Modify > Cut by Line: the selection cut by the last selected line.
inline constexpr fw::CommandNumber kCutByLineCommand = 1176;
inline constexpr fw::CommandNumber kFilletCommand = 1171;
inline constexpr fw::CommandNumber kPolylineTransformCommand = 1172;
inline constexpr fw::CommandNumber kShow3DCommand = 1502;
inline constexpr fw::CommandNumber kRebuildMenusCommand = 2100;
inline constexpr fw::CommandNumber kColourByWeightCommand = 2260;
inline constexpr fw::CommandNumber kSingleColourCommand = 2261;
inline constexpr fw::CommandNumber kUnionCommand = 2730;
inline constexpr fw::CommandNumber kIntersectionCommand = 2731;
// The commands of the polyline and polygon tools: a two-point element of
// either is a cutting line.
inline constexpr std::int16_t kPolylineToolCommand = 1840;
inline constexpr std::int16_t kPolygonToolCommand = 1850;

// The posted commands that only switch how the drawing is shown (2260
// colours by line weight, 2261 the other list in one colour): no edit, so
// they neither take the Undo item nor end the last edit's undo.
bool IsDisplaySwitchCommand(fw::CommandNumber number);

// The confirmation dialog of the snap-points command.
inline constexpr std::int16_t kSnapPointsViewId = 2017;
// Dialog 2017: true when the user confirms the snap-points command.
bool ConfirmSnapPoints();
// Makes the snap-point element of the layout's reference points with the
// snap tool. The tool framework installs it at start-up; without it the
// snap-points command collects the points and builds nothing. Answers the
// previous builder.
using SnapPointsBuilder = void (*)(TTool& snapTool);
SnapPointsBuilder SetSnapPointsBuilder(SnapPointsBuilder builder);

class TVrelCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TVrelCommand)
 public:
  TVrelCommand() = default;
  TVrelCommand(const TVrelCommand&) = delete;
  TVrelCommand& operator=(const TVrelCommand&) = delete;

  // The framework's initialisation with the number (context: the
  // document, undoable, changing it), then the fields from the document's
  // current space.
  virtual void InitForDocument(fw::CommandNumber number, TMainDocument& document);

  // Raises failure -108 when a reference is missing, runs the dispatch,
  // then sets can-undo from the undo file's has-records flag and marks the
  // properties window for refresh.
  void PerformAction() override;
  void RedoAction() override;
  // Replays the space's undo file.
  void UndoAction() override;

  // ---- The command's own operations ----------------------------------------
  // The snap-points command: after dialog 2017 is confirmed, every selected
  // element of the space's two lists hands its points to the snap tool as
  // reference points, then the snap-point element is built of them all.
  virtual void SnapPointsFromSelection();
  // The same without the dialog: the menu command asks before the command
  // is made (ConfirmSnapPoints), so that a cancelled dialog leaves the last
  // step undoable, and a redo does not ask again.
  void BuildSnapPoints();
  // Runs the 3D conversion (transform kind 9) over the selection under the
  // 3D mode (1 extrude, 2 revolve, 3 sweep), the handler's own mode put back
  // afterwards; a sweep is held back while an element carries the
  // document's view name.
  virtual void MakeSolidsFromSelection(std::int16_t mode);
  virtual void ApplyKind11();
  virtual void ApplyKind10();
  virtual void ApplyKind12Or34(bool flag);
  virtual void DuplicateInPlace();
  virtual void ApplyKind16();
  virtual void ApplyKind18();
  // Cuts the selected elements of the 2D list by the last selected one, a
  // two-point line that stays; each side becomes new polyline elements.
  virtual void CutSelectionByLine();
  virtual void GroupSelectionWithUndo();
  // Operation 1 union, 2 difference, 3 intersection.
  virtual void CombineSelection(std::int16_t operation, bool in3D);
  // Toggles the document's fill display (kept with the drawing context),
  // redraws the drawing windows and the floating window of kind 2.
  virtual void ToggleFillDisplay();

  // ---- Fields ---------------------------------------------------------------
  TUnDo* undo = nullptr;
  TLayerHandler* space = nullptr;
  TToolHandler* tools = nullptr;
  TMainDocument* document = nullptr;
  TVQuickDraw* drawingContext = nullptr;
  TLayOutView* view = nullptr;
  TLayOut* layout = nullptr;
  // The align choices: the first along the horizontal direction, the
  // second along the vertical one (0 leaves a direction alone, 1 to 7 the
  // codes of AlignAndDistribute).
  std::int16_t alignType = 0;
  std::int16_t alignKind = 0;

 protected:
  // Runs the transform of the kind over the selection with undo.
  void TransformSelection(std::int16_t kind);
  // The dispatch of PerformAction and RedoAction.
  virtual void Dispatch();
  // Re-renders the selected picture elements that hold a stored 3D view.
  void RerenderPictures();
};

// Makes the command for the document, performs it through the document (so
// that Edit > Undo reaches it) and answers it while it is the document's
// last command, else null.
TVrelCommand* PerformVrelCommand(TMainDocument& document, fw::CommandNumber number);

// Whether segments a and b of a figure of n segments are different
// neighbours; 1 and n count as neighbours.
bool AreSegmentIndicesAdjacent(std::int32_t a, std::int32_t b, std::int32_t n);

// The polyline kind's removal of collinear vertices (it may dispose the
// element), installed by the drawing tools; answers the previous one.
using CollinearVertexRemover = void (*)(tb::Handle* element);
CollinearVertexRemover InstallCollinearVertexRemover(CollinearVertexRemover remover);

// A new polyline record of the tool that handles the command: the points
// (v, h) in order as one figure (first vertex 1, last n), cleaned of corners
// that lie on the line through their neighbours and oriented as stored
// polylines are, then cleaned again by the polyline kind's removal of
// collinear vertices (when installed), with its bounds. None without such a
// tool or with fewer than 2 points left. The caller owns it.
tb::Handle BuildPolylineFromPointList(const std::vector<ToolPoint>& points, TToolHandler& tools,
                                      std::int16_t command);

// The figures of a polyline record as 1-based first and last vertex: the
// record's figure table when it has one (110 + 18n + 2 + 4m bytes), else one
// figure of all its vertices. Empty for a record of fewer than 2 vertices
// or a damaged figure table.
std::vector<std::pair<std::int32_t, std::int32_t>> PolylineFigures(tb::Handle element);

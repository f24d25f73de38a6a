// The element store of one drawing space (TLayerHandler). A drawing has six;
// each owns its 2D element list and all six share the drawing's 3D list.
// Every element that a tool, command, importer or reader makes enters a
// space through AddElement; redraws, edits and the stored record walk the
// two lists through the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "document/update_area.h"
#include "platform/framework/dynamic_array.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

class TLayOut;
class PrintPageSource;
class TLayerG;
class TLimitPlane;
class TMainDocument;
class TPlanesList;
class TAxisList;
class TTool;
class TToolHandler;
class TUnDo;
struct TransformRecord;
class DocumentDrawingView;
struct RealPair;
class TLayOutView;
struct PickRecord;

inline constexpr std::uint32_t kLayerHandlerTag = 0x4C483034;    // 'LH04'
inline constexpr std::uint32_t kLayerHandlerTagV3 = 0x4C483033;  // 'LH03'
inline constexpr std::uint32_t kLayerHandlerTagV2 = 0x4C483032;  // 'LH02'
inline constexpr std::uint32_t kLayerHandlerTagV1 = 0x4C483031;  // 'LH01'
inline constexpr std::int32_t kViewBlockSize = 36;
// The list index of the shared 3D list in the document's element index.
inline constexpr std::int16_t kSharedListIndex = 7;

#pragma pack(push, 1)

// The per-space view settings saved unchanged in the store's record.
struct StoreViewBlock {
  std::int16_t axisKind = 0;
  double axisData[2] = {0, 0};
  std::uint8_t depthLimitOn = 0;
  std::uint8_t unused = 0;  // written as held
  double depthBounds[2] = {0.0, 4.0};
};
static_assert(sizeof(StoreViewBlock) == kViewBlockSize);
static_assert(offsetof(StoreViewBlock, axisData) == 2);
static_assert(offsetof(StoreViewBlock, depthLimitOn) == 18);
static_assert(offsetof(StoreViewBlock, unused) == 19);
static_assert(offsetof(StoreViewBlock, depthBounds) == 20);

#pragma pack(pop)

// Gives a polyline's figures the orientation their nesting calls for
// (outer figures counter-clockwise, holes the other way, an outer figure
// first), as AddElement does before storing one. The header is kept; a
// record that is not a sound polyline record is left as it is.
void OrientPolylineFigures(tb::Handle element);

class TLayerHandler : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TLayerHandler)
 public:
  TLayerHandler();
  // Only counts the store out; the lists, planes and axes are freed by
  // DisposeLists before the document releases the store.
  ~TLayerHandler() override;
  TLayerHandler(const TLayerHandler&) = delete;
  TLayerHandler& operator=(const TLayerHandler&) = delete;

  // The number of live stores of the process.
  static std::int32_t LiveCount();

  // Completes construction for space 1..6: its own 2D list, the view block's
  // defaults, the two built-in axes and plane pairs.
  void InitForSpace(TLayOut* layout, TMainDocument* document, TToolHandler* tools,
                    TLayerG* shared3D, std::int16_t space);

  // ---- Lists --------------------------------------------------------------
  // The 2D list in 2D drawing mode, else the 3D list.
  TLayerG* CurrentList() const;
  std::int16_t CurrentLayer() const;
  tb::Handle LastSelectedElement(bool currentListOnly) const;
  // Stores a new element (see the source for the order of the steps). An
  // element that fails its kind's validity check is neither stored nor
  // freed: the caller keeps it.
  void AddElement(tb::Handle element, bool select, bool into3D, bool drawNow);
  // While a capture list is installed new elements go into it instead of
  // the lists. The caller owns (and frees) the list.
  fw::TDynamicArray* BeginCapture();
  void EndCapture() { capture = nullptr; }
  // Undoes the last recorded edit of this store (see TUnDo::Undo).
  void Undo();

  // ---- Text description ---------------------------------------------------
  // Writes the store as keyword text: the header (units, angles, number
  // format, unit names, plane), then each active list with its symbol
  // definitions (by the document's library mode) and its elements, then the
  // closing line. The layout's units, angle style and number format, the
  // decimal separators and the current resource file are switched for the
  // export and restored on every way out, a failure included. With
  // `visibleOnly` hidden elements and elements of hidden layers are left out.
  void WriteTextDescription(std::int16_t stream, bool visibleOnly);
  // The nesting depth of the text lines; entering and leaving count only
  // while the document's indented-text option is on.
  void EnterNesting();
  void LeaveNesting();
  void ResetNesting() { textIndent = 0; }

  // ---- Hit testing and selection -------------------------------------------
  // The element under the screen point: the current list forward (the
  // element drawn last wins), then the other list when asked and nothing
  // was hit. With accept-any-hit false a hit counts only when the kind
  // names the visited element itself.
  tb::Handle HitTest(tb::Point screen, PickRecord& record, bool acceptAnyHit, bool searchOtherList,
                     bool selectedOnly);
  // The topmost editable element under the record's point (the first hit
  // walking backward); left in lastPicked. True when there is one.
  bool PickTopmost(PickRecord& record);
  // Selects what the record's rectangle encloses (or marks vertices when
  // it asks for them); true when any element changed.
  bool SelectInRect(PickRecord& record, bool invalidate);
  void SelectAll();

  // ---- Selection edits with undo -------------------------------------------
  // Hands every selected element of both lists to its kind's edit, recording
  // each before it changes; copies go into the store. Answers the area.
  UpdateArea ForEachSelectedWithUndo(TransformRecord& record, bool redraw);
  void DeselectAll(bool resetModes);
  // Groups the selection of each list; the selection is deleted with undo
  // and, with `add`, the groups are stored. Both are none when cancelled.
  void GroupSelection(bool add, tb::Handle* group2D, tb::Handle* group3D);
  // A group of copies of the list's selected elements (an outer group of
  // groups beyond 16000 members), or none. Purpose 0 asks nothing.
  tb::Handle CollectSelectedIntoGroup(TLayerG* list, std::int16_t purpose, bool in3D,
                                      bool* cancelled);
  tb::Handle GroupOneElement(tb::Handle* element, bool add);
  // Ungroups the selected groups. When one group is ungrouped, its name is
  // kept with its members: grouping them again (with elements drawn since)
  // gives the new group that name, so a symbol's group keeps its name
  // through an edit of its members.
  void UngroupSelection();
  void EditSelectedOfKind(TTool* tool, std::int16_t editKind);
  void EditSelectedDimensions();
  // After a change of units: when the 2D list holds a linear dimension, asks
  // (alert 162/75) whether to bring the dimensions up to date and, on the
  // first button, applies the update (kind 35) to the selection with undo.
  void OfferDimensionUpdate();
  void WarnIfGroupsSelected();
  // The byte size of the stream records of every selected element.
  std::int32_t SelectionStreamSize();
  // Aligns or distributes the selected visible elements of the current list
  // along the vertical, then the horizontal direction (codes 1..7, 0 leaves
  // a direction alone) as one undoable edit. Fewer than two elements: alert
  // 162/97 and nothing changes.
  void AlignAndDistribute(std::int16_t vertical, std::int16_t horizontal);
  // The selected visible elements of the current list, in list order; each
  // one's scratch field gets its signed 1-based list position (negative in
  // the 3D list). Answers the count.
  std::int32_t CollectSelectedForAlign(std::vector<tb::Handle>& out);
  // Whether the current list holds the two selected visible elements an
  // align needs (the Align menu's items are enabled by it).
  bool HasSelectionToAlign();
  // Clears the layout's temporary reference points and redraws their box.
  void ClearReferencePoints();

  // ---- Update areas -------------------------------------------------------
  // The bounds of the selected elements of both lists; the rectangle is
  // left as it was when nothing is selected. Answers the count.
  std::int32_t BoundsOfSelection(RealRect& out);
  void BoundsOfVisible(RealRect& out);
  // The depth rule of the 3D list: true when the depth limit is off, or when
  // the element's 3D box reaches into the range between the two depth
  // bounds along the viewing axis of this space. An element without a 3D
  // box fails it while the limit is on.
  bool PassesDepthRule(tb::Handle element) const;
  void InvalidateSelection();
  // Redraws the union of the layout's pending update rectangles in the
  // space's views and empties their list; nothing when there are none.
  void RedrawPendingAreas();
  void InvalidateArea(const UpdateArea& area);
  void InvalidateUndoArea(const UpdateArea& area);
  void InvalidateTwoAreas(const UpdateArea& first, const UpdateArea& second);
  // Redraws a world rectangle of the space's 2D view at once (nothing
  // without a view).
  void RedrawWorldRect(const RealRect& rect);
  // Draws the world rectangle in the layout's view at once.
  void DrawWorldRectNow(const RealRect& rect);
  // Draws both element lists of the space, with background, grid, handles
  // and marks, into the given screen rectangle of the current port.
  void DrawElementList(const tb::Rect& screenRect);
  // Makes the rectangle, grown by `margin` pixels, the world clip rectangle
  // and its screen rectangle the drawing context's clip; answers the old
  // world clip in `previous`.
  void SetWorldClip(RealRect& previous, const RealRect& rect, std::int16_t margin);
  // The pending 2D feedback: an exclusive-or arrow between two world points.
  void SetFeedbackRect2D(const RealPair& first, const RealPair& second);
  void ClearFeedback2D();
  void DrawFeedback2D(TLayOutView* view, bool erasing);
  // The pending 3D feedback: a highlighted world rectangle. It is held in
  // the first two coordinates of feedbackBox (min: minimum first and
  // second, max: maximum first and second).
  void SetFeedbackRect3D(const RealRect& rect);
  void ClearFeedback3D();
  void DrawFeedback3D(TLayOutView* view, bool erasing);
  // The page frame and the page grid inside it, when page breaks are shown.
  void DrawPageBreaks(const RealRect& pageRectangle, bool exclusiveOr);
  // The plane kind of the layout: the view index of the areas made here.
  std::int16_t ViewIndex() const;

  // ---- Planes and axes ----------------------------------------------------
  void SelectPlanes(std::int16_t index);
  void SelectAxis(std::int16_t index);
  // which 0 the first plane, 1 the second; the working pair is made current
  // first.
  void SetPlaneHeight(std::int16_t which, double height);
  bool DefinePlaneBy3Points(std::int16_t which, const Coord3& p1, const Coord3& p2,
                            const Coord3& p3);
  // Ask for a name and save the working planes or axis under it.
  void SavePlanesAs();
  void SaveAxisAs();
  // Let the user remove saved entries.
  void DeletePlanes();
  void DeleteAxes();
  // The current axis as two view values for the layout's plane kind: first
  // its depth, second its coordinate c in the view; the crossing flag says
  // that the axis is the line first = c (the view's first coordinate is the
  // radial one), else the line second = c.
  void AxisPositionInView(double& first, double& second, bool& crossing) const;
  // The two ends of the current axis across `area` (view coordinates): the
  // line the revolve turns about, as it is drawn.
  void AxisLineInView(const RealRect& area, RealPair& from, RealPair& to) const;
  // The view point at the depth of the 3D mode (which 1 or 2: the plane).
  void ViewPointTo3D(const RealPair& point, Coord3& out, std::int16_t which) const;
  // The current axis across the visible area, in revolution mode.
  void DrawAxisLine();

  // ---- The stored record --------------------------------------------------
  void Write(std::int16_t file, bool with3DList, std::int16_t storeIndex);
  // Raises failure 1 naming the record for damaged data.
  void Read(std::int16_t file, bool with3DList);

  // ---- Layer, order and list commands -------------------------------------
  bool SetCurrentLayer(std::int16_t layer);
  void ApplyLayerConfiguration(std::int16_t index);
  // Copies (move false) or moves the selection of the current list onto
  // the layer. With `recordUndo` the selected elements are recorded in the
  // undo file first (its edit begun by the caller), so that the copies go
  // and the moved elements come back on their layers when it is undone.
  void MoveSelectionToLayer(std::int16_t layer, bool move, bool recordUndo = false);
  void SetLayerDisplayMode(std::int32_t mode);
  std::int16_t LayerAtOrderPosition(std::int16_t position) const;
  std::int16_t OrderPositionOfLayer(std::int16_t layer) const;
  std::int16_t CurrentConfigurationName(tb::Str31& name) const;
  void SendSelectionBack(bool allTheWay);
  void BringSelectionForward(bool allTheWay);
  bool ValidateLists(std::int16_t which);
  void RecomputeAllBounds(bool lists2D, bool list3D, std::uint8_t boundsMode);
  // Recomputes and redraws every element of both lists, leaving the tool
  // handler's vertex mode first when asked. The properties window lets go
  // of the element it holds at once: the elements' handles may have changed.
  void RecomputeAll(bool leaveVertexMode);
  void Notify3DElements();
  void TogglePageBreaks();
  void DisposeAllElements(bool with3D);
  void DisposeLists(bool with3D);
  // Every element of the 3D list gets its 2D rectangle for the current view.
  void Project3DList();
  // Resets the pending feedback marks to their resting values.
  void ResetFeedback();
  // The page rectangle: the world area the printer's pages cover, centred
  // on the tool handler's page point. Takes the view's print handler;
  // without one, or with a zero resolution, the rectangle stays. The form
  // without a view uses the layout's.
  void ComputePageArea(TLayOutView* view);
  void ComputePageArea();

  // ---- Fields -------------------------------------------------------------
  fw::TDynamicArray* capture = nullptr;  // not owned
  std::uint32_t tag = kLayerHandlerTag;
  TLayOut* layout = nullptr;
  TToolHandler* toolHandler = nullptr;
  TMainDocument* document = nullptr;
  TLimitPlane* firstPlane = nullptr;        // borrowed from the current plane pair
  TLimitPlane* secondPlane = nullptr;       // borrowed from the current plane pair
  TUnDo* undo = nullptr;                    // the document's, shared
  TLayerG* list2D = nullptr;                // owned
  TLayerG* list3D = nullptr;                // shared by the six stores
  PrintPageSource* printHandler = nullptr;  // the view's, borrowed
  StoreViewBlock viewBlock;
  tb::Handle lastPicked;
  // The name of the one group the last ungroup broke up, its list and the
  // first slot its members went to (see UngroupSelection).
  std::uint8_t ungroupedName[32] = {};
  TLayerG* ungroupedList = nullptr;
  std::int32_t ungroupedFrom = -1;
  // The list element HitTest answered last through (the group when one of
  // its members answered), or none, and its list slot (-1 none). The slot
  // is a hint for finding it again: the list may have changed since.
  tb::Handle hitTop;
  std::int32_t hitSlot = -1;
  bool selectCopies = true;
  RealRect pageRect;
  // Set while the page tool shows or has moved the page rectangle.
  bool pageFeedback = false;
  bool pageBreaksShown = false;
  // The view option that command 777 inverts; fitting the zoom to the
  // space's extent sets it.
  std::uint8_t viewOption = 0;
  RealBox3D feedbackBox;
  double feedbackSegment[2][2] = {{0, 0}, {0, 0}};
  void* feedbackView2D = nullptr;
  void* feedbackView3D = nullptr;
  std::int16_t textIndent = 0;
  // Set when a group copy made inside the drawing loses its library or
  // section role (a copy made for the clipboard keeps it).
  std::uint8_t roleDropped = 0;
  tb::Handle lastEdited;
  TPlanesList* planes = nullptr;
  std::int16_t currentPlanes = 0;
  TAxisList* axes = nullptr;
  std::int16_t currentAxis = 0;
  bool preparePolylines = true;
  std::int16_t space = 1;

 private:
  void ReadPlanesSection(std::int16_t file);
  void ReadAxesSection(std::int16_t file, bool keepViewBlock);
};

// What an external reference gathers from an element list: its rectangle,
// the layers it shows, and the elements taken with their count.
struct GatherTarget {
  RealRect rect;
  bool layerVisible[256] = {};
  std::vector<tb::Handle> elements;
  std::int32_t count = 0;
};
// The reference that gathers: it counts the groups and references met.
struct GatherOwner {
  std::int32_t containerCount = 0;
};
// Takes the elements of the list (external references left out) that lie
// on a layer the target shows and whose bounds overlap its rectangle, in
// layer order when asked; groups and references are only counted in the
// owner. With countOnly the target counts without keeping the elements.
// The list's walk cursors are kept.
void GatherElementsInRect(GatherOwner& owner, GatherTarget& target, bool inLayerOrder,
                          TLayerG& list, bool countOnly);

// Applies the record's edit to its one element (record.element, in the 3D
// list when record.in3DList), with undo.
void EditElementWithUndo(TLayerHandler& store, TransformRecord& record);

inline constexpr std::int32_t kMaxGroupMembers = 16000;
// Whether the last topmost pick came from the 3D list.
inline std::uint8_t gLastPickFrom3D = 0;

// Builds an element with the tool from the given points and, when asked,
// adds it. Answers the element, or none; the caller owns an element that
// was not added.
tb::Handle BuildElementWithTool(TLayerHandler& handler, TTool& tool, std::int16_t count,
                                Point2DRecord* points, bool add, bool select, bool drawNow);

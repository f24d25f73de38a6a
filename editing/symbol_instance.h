// Symbol instances (kinds 24 and 25) and the two library placement tools.
//
// A symbol is a group element kept once in the document's symbol tables. An
// instance places it: its record keeps the placement frame (insertion point
// P0, direction point P1, side point P2 and, in 3D, normal point P3), the
// handle of the symbol's master group and a private copy of the master,
// already moved, turned and mirrored into place. The copy is what is drawn,
// hit, intersected and exported; it is owned by the instance (duplicated,
// disposed and streamed with it) and is always rebuilt from the master,
// never edited back into it.
//
// The record (SymbolElement, 222 bytes whatever its point count) is a file
// format. The master word holds a handle in memory and in the undo file and
// clipboard; while a drawing and its symbol tables are written or read it
// holds the master's table position instead (+n 2D table, -n 3D table).
// The copy word means nothing outside memory: the copy is the stream's next
// element.
//
// TIndexedLibTool2D places symbols of the 2D table in a 2D drawing space;
// TIndexedLibTool3D places symbols of the 3D table into the shared 3D list
// from two clicks in any of the six drawing spaces (symbol_instance_3d.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "document/element_kind.h"
#include "document/element_record.h"

#pragma pack(push, 2)

// A frame point: x, y, z, the vertex flag (selected for editing), a spare
// byte.
struct InstanceVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  std::uint8_t flag = 0;
  std::uint8_t spare = 0;
};

struct SymbolElement {
  ElementRecord header;
  InstanceVertex points[4];  // P0 insertion, P1 direction, P2 side, P3 normal
  std::int32_t master = 0;   // handle in memory; table position in a drawing
  std::uint32_t copy = 0;    // handle of the private copy (memory only)
};

#pragma pack(pop)

static_assert(sizeof(InstanceVertex) == 26);
static_assert(sizeof(SymbolElement) == 222);
static_assert(offsetof(SymbolElement, points) == 110);
static_assert(offsetof(SymbolElement, master) == 214);
static_assert(offsetof(SymbolElement, copy) == 218);

inline constexpr std::int32_t kSymbolElementSize = 222;
inline constexpr std::int16_t kNoSymbolChosenMessage = 22;  // of 'STR#' 162

// The instance record of a handle, or null when the block is too small.
SymbolElement* SymbolRecord(tb::Handle instance);

class TIndexedLibTool2D : public TTool {
  ORB_FW_DECLARE_CLASS(TIndexedLibTool2D)

 public:
  TIndexedLibTool2D();

  // ---- Tool fields ----
  // 1-based position of the chosen symbol in the tool's table; 0 none.
  std::int16_t selectedSymbol = 0;
  // The chosen symbol's bounds (min x, min y, max x, max y) and reference
  // point, cached by the placement feedback.
  double cachedBounds[4] = {0, 0, 0, 0};
  double cachedReference[2] = {0, 0};

  // ---- Own operations ----
  // +1 for a plain frame, -1 for a mirrored one (P2 on the right of P0->P1,
  // or on the line).
  virtual double MirrorSign(tb::Handle element) const;
  // Erases the placement feedback still on the screen.
  virtual void EraseFeedback();

  // The symbol table the tool places from: 2 (2D) or 3 (3D).
  virtual std::int16_t SymbolTable() const { return 2; }
  // The master of record `index` (1-based) of the tool's table; none out
  // of range.
  tb::Handle LibrarySymbol(std::int32_t index) const;
  // Replaces the instance's master (when one is given) and rebuilds the
  // copy from it in the instance's frame. Nothing without any master.
  virtual void AttachSymbol(tb::Handle instance, tb::Handle master);
  // The private copy (none before the first attach).
  static tb::Handle InstanceCopy(tb::Handle instance);

  // ---- Kind answers ----
  void InitDefaults() override;
  bool IsSimpleKind() const override { return false; }
  bool IsLibraryInstance() const override { return true; }
  bool CarriesClassValues() const override { return false; }
  std::int16_t VertexCount(tb::Handle) const override { return 2; }
  std::int16_t ElementSpace(tb::Handle element) const override;
  bool Is3D(tb::Handle element) const override;

  // ---- Interactive ----
  void SetUpOptions(bool fromCommand) override;
  void ActivateTool(bool resume, std::int16_t command) override;
  bool CanStart(tb::Point viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;

  // ---- Storage ----
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kSymbolElementSize;
  }
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void DuplicateElement(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  void ClearStoredHandles(tb::Handle element) override;
  void SwapElementByteOrder(tb::Handle element) override;
  void WriteElement(std::int16_t file, tb::Handle element) override;
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  // A refused instance's copy follows it in the stream: it is read past
  // with it.
  void SkipStoredExtraData(std::int16_t file) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }

  // ---- Members ----
  void ForEachMember(tb::Handle* element, ElementProc proc, void* userData) override;
  // The snap points are those of the placed copy (the record's own points
  // are not in the vertex layout the base walk reads).
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void Hook88(tb::Handle* element) override;
  void CreateWhenEnabled(tb::Handle element) override;
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  void ShiftAttributeIndexes(tb::Handle element, std::int16_t table, std::int16_t removedIndex,
                             std::int16_t count, std::int16_t upTo) override;
  void MakeAttributeIndexesPositive(tb::Handle element) override;
  tb::Handle InstanceDefinition(tb::Handle instance) const override;
  void SetInstanceDefinition(tb::Handle instance, tb::Handle definition) override;
  void RebuildInstanceFromDefinition(tb::Handle instance) override;

  // ---- Geometry, drawing, picking ----
  void ComputeElementBounds(tb::Handle element) override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  void GetVertex(tb::Handle element, std::int16_t index, double point[2]) const override;
  void SetVertex(tb::Handle element, std::int16_t index, const double point[2]) override;
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  bool PickHandle(tb::Handle* element, PickRecord& record) override;
  bool MarkVerticesInRect(tb::Handle element, const RealRect& rect) override;
  using TTool::HitTest;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool ShowsVertexHandles(tb::Handle) const override { return true; }
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;

  // ---- Edits ----
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  // Edits 1 and 2 move the flagged frame points, 3 and 4 map them; edit 9
  // converts a 2D instance (a 3D instance is not converted: false).
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  bool MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                            void* userData) override;
  bool MapSelectedVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                           void* userData) override;
  // Edit kind 9: a 3D instance of the 3D symbol of the same name, or else
  // the 3D conversion of the copy.
  bool ConvertCopyTo3D(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                       void* userData) override;
  // Breaking an instance into parts keeps it whole: it goes into the store
  // unchanged (a 3D instance into the 3D list).
  void ExplodeToLines(tb::Handle* element) override;

 protected:
  // Applies one of the edits 1 to 4 to the frame and the copy.
  virtual bool EditFrame(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData);
  // The part of an edit 1 to 4 both tools share: a copying edit (2, 4)
  // duplicates the record, the frame's flagged points take the edit, and a
  // copy selected whole takes it too (true: the instance is done).
  // Otherwise (false) only some handles moved: the frame's side points are
  // the caller's to rebuild before RebuildCopy; a copying edit lets go of
  // the original's copy, and an instance without master keeps a duplicate
  // of it.
  bool EditPointsAndCopy(tb::Handle* element, TransformRecord& record);
  // Builds the copy again from the master in the instance's frame, or
  // recomputes the bounds of an instance that has no master.
  void RebuildCopy(tb::Handle element);
  // The start of an attach: `master` (when given) becomes the instance's
  // master, the old copy is disposed and `copy` is a fresh duplicate of the
  // master, marked as a library part and not yet placed; the instance takes
  // the master's name and its own duplicate of the master's extra data.
  // False without an instance record or any master, and when the master is
  // gone: the instance then keeps its copy.
  bool RenewCopy(tb::Handle instance, tb::Handle master, tb::Handle& copy);
  // The end of an attach: the placed copy and all its members take the
  // instance's layer, and the instance's bounds are recomputed.
  void SettleCopy(tb::Handle instance, tb::Handle copy);
  // The two placement clicks; none when fewer were made, or (with message
  // 22) when no symbol is chosen.
  const ToolPoint* PlacementClicks();
  // Unless erasing (`mode` not 0): marks the feedback as drawn and pending
  // at `at`, and draws a 4-pixel cross there with the outline of `box` when
  // the box is not empty; `shown` answers whether `count` was 2.
  void DrawPlacementMark(tb::Point at, const tb::Rect& box, std::int16_t count, std::uint8_t& shown,
                         std::uint8_t& drawn, std::int16_t mode);
  // The document's table position of `id` (+n 2D, -n 3D) resolved for an
  // instance just read, its copy named `copy`; none when neither the
  // position nor the copy's name finds a record.
  tb::Handle ResolveStoredMaster(std::int32_t id, tb::Handle copy) const;
  bool feedbackPending_ = false;
  tb::Point lastFeedbackPoint_{};
};

class TIndexedLibTool3D : public TIndexedLibTool2D {
  ORB_FW_DECLARE_CLASS(TIndexedLibTool3D)

 public:
  // ---- Own operations ----
  // A new 3D instance of record `index` of the 3D table, placed from the
  // clicks A and B of the current drawing space (reflected: the side point
  // mirrored through A). None when the index lies outside the table.
  virtual tb::Handle BuildInstance(std::int16_t index, const ToolPoint& a, const ToolPoint& b,
                                   bool reflect);
  // The frame's rows (the matrix whose columns are the x axis, the y axis
  // and the signed z axis); true when the instance is mirrored.
  virtual bool InstanceFrame(tb::Handle element, double rows[3][3]) const;

  std::int16_t SymbolTable() const override { return 3; }
  void AttachSymbol(tb::Handle instance, tb::Handle master) override;

  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  bool IsLightOr3DSymbol() const override { return true; }
  bool IsSolid3D() const override { return true; }
  tb::Handle BuildResult() override;
  // Builds an instance of the chosen symbol and moves its frame to the two
  // 3D points (importers).
  tb::Handle CreateFromPoints(const Coord3& q1, const Coord3& q2, bool add);

  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ComputeElementBounds(tb::Handle element) override;
  void ReleaseElementData(tb::Handle element) override;
  void ProjectBoundsTo2D(tb::Handle element) override { ReleaseElementData(element); }
  bool GetBounds3D(tb::Handle element, RealBox3D& box) const override;
  void ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) override;
  // P0 or P1 on the plane of the current drawing space (the handles are
  // drawn and picked there).
  void GetVertex(tb::Handle element, std::int16_t index, double point[2]) const override;
  void GetVertex3D(tb::Handle element, std::int16_t index, Coord3& point) const;
  void SetVertex3D(tb::Handle element, std::int16_t index, const Coord3& point);
  void IntersectWithSegment(tb::Handle, const ToolPoint&, const ToolPoint&, IntersectionResult*,
                            std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithArc(tb::Handle, const PickRecord&, IntersectionResult*,
                        std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithQuadratic(tb::Handle, const PickRecord&, IntersectionResult*,
                              std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithGivenLine(tb::Handle, const RealPair&, const RealPair&, RealPair*, std::int16_t,
                              std::int16_t& count) const override {
    count = 0;
  }
  bool MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                            void* userData) override;
  bool MapSelectedVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                           void* userData) override;

 protected:
  bool EditFrame(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                 void* userData) override;
};

// Places an instance of record `index` (1-based) of the 2D symbol table:
// the symbol's reference point lands on `at`, its own y axis turned by
// `rotation` (radians, counter-clockwise from the drawing's y axis towards
// -x), mirrored across that axis when `mirrored`. The instance is not
// added to any store; none when the index lies outside the table. The
// frame carries no scale: a symbol is drawn at the size it was made at
// (or, for a library type 1 symbol, at the drawing's scale).
tb::Handle PlaceSymbolInstance(TIndexedLibTool2D& tool, std::int32_t index, const RealPair& at,
                               double rotation, bool mirrored);

// Opens (or brings forward) the symbol library window when a library tool
// is chosen; the shell installs it. Answers the previous opener.
using SymbolLibraryWindowOpener = void (*)(TIndexedLibTool2D& tool);
SymbolLibraryWindowOpener SetSymbolLibraryWindowOpener(SymbolLibraryWindowOpener opener);

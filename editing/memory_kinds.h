// The memory element kinds (48 boolean, 49 parallel, 52 sweep, 53 link):
// groups that keep their operands (members 1 to c) and the results computed
// from them (the last r members), and compute the results again after the
// operands were edited. The tool list makes them by name.
//
// A memory group is closed (display state 0: its results are drawn, picked
// and measured) or open (1: its operands are drawn and picked, so that their
// vertices can be edited). A recomputation builds the new result aside and
// swaps it in only when it is complete: a failure of any step, running out
// of memory included, leaves the old result in place.
#pragma once

#include <cstdint>
#include <vector>

#include "document/element_booleans.h"
#include "editing/group_tool.h"

class TToolHandler;

// Fields of the memory group record (the bytes a group keeps its reference
// point in).
inline constexpr std::int32_t kMemoryResultCountOffset = 134;
inline constexpr std::int32_t kMemoryOperandCountOffset = 136;
inline constexpr std::int32_t kMemoryKindFlagOffset = 138;
inline constexpr std::int32_t kMemoryOperationOffset = 140;
inline constexpr std::int32_t kMemoryDisplayStateOffset = 158;
inline constexpr std::int32_t kMemoryMadeByDocumentOffset = 162;
inline constexpr std::int16_t kMemoryClosed = 0;
inline constexpr std::int16_t kMemoryOpen = 1;

std::int16_t MemoryResultCount(tb::Handle group);
std::int16_t MemoryOperandCount(tb::Handle group);
std::int32_t MemoryOperation(tb::Handle group);
std::int16_t MemoryDisplayState(tb::Handle group);
void SetMemoryResultCount(tb::Handle group, std::int16_t count);
void SetMemoryOperandCount(tb::Handle group, std::int16_t count);
void SetMemoryOperation(tb::Handle group, std::int32_t operation);
void SetMemoryDisplayState(tb::Handle group, std::int16_t state);

// When set, an open memory group draws its results once more in red over
// its operands. One program-wide value kept in byte 93 of the preferences
// record, so the preferences file carries it from run to run; the defaults
// leave that byte 0 (off), and a file written before the option existed
// holds 0 there too.
extern std::uint8_t& MemoryResultOverlayOption;

class TMemTool : public TGroupTool {
  ORB_FW_DECLARE_CLASS(TMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainGroup() const override { return false; }
  bool IsMemoryGroup() const override { return true; }
  bool IsPlainMemoryGroup() const override { return true; }
  bool IsGroupSubtype1(tb::Handle) const override { return false; }
  bool IsGroupSubtype2(tb::Handle) const override { return false; }
  // A memory group is never a library part or a sweep section.
  bool Flag146() const override { return false; }
  bool Flag151() const override { return false; }
  bool Flag146(tb::Handle) const override { return false; }
  bool Flag151(tb::Handle) const override { return false; }
  bool Flag230(tb::Handle element) const override;
  // Boolean memory only; the kinds built on it answer false. (The
  // element's question of the same name stays in view.)
  using TGroupTool::IsMemberGroup;
  virtual bool IsMemberGroup() const { return true; }
  // Whether an open element answers intersections with its operands.
  virtual bool Flag187() const { return false; }

  // ---- Record ----
  // The group's new record with bytes 82 to 163 zero, then 255, zeros and
  // the boolean count 0.
  void InitElementStyle(tb::Handle element) override;
  bool SetElementName(tb::Handle element, const tb::Str255& name) override;
  // The memory fields in place of the group's reference point and role.
  void SwapElementByteOrder(tb::Handle element) override;

  // ---- Members by display state ----
  void ConvertElementTo3D(tb::Handle* element) override;
  void ExplodeToLines(tb::Handle* element) override;
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  void ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) override;
  // Mode false closes the group, true opens it; the mode goes on to every
  // member. Always true.
  bool IsGroupLike(tb::Handle element, bool mode) override;
  void ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) override;
  bool PickElement(tb::Handle* element, PickRecord& record) override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  bool AnyVertexSelected(tb::Handle element) const override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;

  // ---- Recomputation and edits ----
  // Recomputes the results; skipped while the tool handler suspends
  // recomputation unless forced.
  void Hook203(tb::Handle element, bool force) override;
  // A memory group is open while it is edited through the properties window
  // (its operands show, as when the store looks for vertices in it) and
  // closed when the edit ends; the state goes on to every member. Always
  // true.
  bool SetEditState(tb::Handle element, bool on) override;
  // Opens the group and recomputes it (every memory kind rebuilds an open
  // element only); the group is closed afterwards.
  void RebuildCopies(tb::Handle element, bool force) override;
  // The plain result: a copy of the results as one element (none unless the
  // build flag is set). The caller owns it.
  virtual tb::Handle PlainResult(tb::Handle element);
  void CreateWhenEnabled(tb::Handle element) override;
  void ConvertToPolyline(tb::Handle* element) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  void Hook234(tb::Handle* element, TransformRecord& record) override;
  // Ungrouping: a copy of every operand goes into the store, then the group
  // is freed.
  void Hook88(tb::Handle* element) override;

  // ---- Text export ----
  void ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) override;
  void ExportElementTextTree(std::int16_t stream, tb::Handle element) override;
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void TextImportHook78(tb::Handle, std::uint8_t, std::uint8_t) override {}

  // ---- Own operations ----
  // The members from the first result up to the last operand (none in the
  // records the memory kinds build, whose results follow their operands),
  // then the same for every operand of this kind. A nested group's results
  // and operands are its own: a closed group shows, reports and converts
  // its results alone.
  virtual void DrawNestedMembers(tb::Handle element);
  virtual void ForEachNestedMember(tb::Handle element, ElementProc proc, void* userData);
  virtual void TransformOperands(tb::Handle* element, TransformRecord& record,
                                 BeforeChangeProc before, void* userData);
  // Copies of the same range go into the store (then, recursively, those of
  // same-kind operands): nothing beside the plain result that replaces the
  // group.
  virtual void AddNestedMembersToStore(tb::Handle element);
  virtual void DisposeResults(tb::Handle element);
  virtual void CountUpdateSteps(tb::Handle element, std::int32_t& count);
  virtual bool AcceptsOperandTransform(const TransformRecord&) const { return true; }
  virtual bool NeedsChordBoolean(tb::Handle element) const;
  // The copy into 3D (edit kind 9) of a 2D group: a copy whose members are
  // each converted by the record, type 3, computed again. The caller owns
  // it.
  tb::Handle CopyInto3D(tb::Handle element, TransformRecord& record);

 protected:
  // The range of members the display state shows: results when closed,
  // operands when open.
  void ShownRange(tb::Handle element, std::int32_t& first, std::int32_t& last) const;
  // Members n - r + 1 to c, the range the nested visits take.
  void NestedRange(tb::Handle element, std::int32_t& first, std::int32_t& last) const;
  bool Suspended() const;
};

// The parallel memory kind: one operand (a 2D element) and, as results, the
// parallel polylines (kind 29) the parallel polyline tool builds on the
// operand's outline with the width and shift stored in the first result.
class TParallMemTool : public TMemTool {
  ORB_FW_DECLARE_CLASS(TParallMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainMemoryGroup() const override { return false; }
  bool IsParallelLine() const override { return true; }
  bool IsMemberGroup() const override { return false; }
  bool Flag230(tb::Handle) const override { return true; }
  // An open element is computed again first (not forced).
  void ComputeElementBounds(tb::Handle element) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  void Hook203(tb::Handle element, bool force) override;
  bool AcceptsOperandTransform(const TransformRecord& record) const override;
};

// The sweep memory kind (memory_sweep.cpp): a 182-byte memory record whose
// operand is the rail (member 1), whose result is the swept mesh (member 2),
// and which owns a copy of the section beside its members (handle at 154).
// Scaling the element builds the swept mesh again from the scaled rail;
// mirroring toggles the invert flag so that the rebuilt mesh faces the same
// way. Fields after the common memory ones: i16 references flag (138), i16
// invert flag (142), byte section mode (144), f32 end scales (146, 150),
// the section (154).
inline constexpr std::int32_t kSweepRecordSize = 182;
inline constexpr std::int32_t kSweepReferencesOffset = 138;
inline constexpr std::int32_t kSweepInvertOffset = 142;
inline constexpr std::int32_t kSweepSectionModeOffset = 144;
inline constexpr std::int32_t kSweepScaleHOffset = 146;
inline constexpr std::int32_t kSweepScaleVOffset = 150;
inline constexpr std::int32_t kSweepSectionOffset = 154;
inline constexpr std::int32_t kSweepLibraryScaleOffset = 164;

class TSweepMemTool : public TMemTool {
  ORB_FW_DECLARE_CLASS(TSweepMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainMemoryGroup() const override { return false; }
  bool IsSweepGroup() const override { return true; }
  bool IsSolid3D() const override { return true; }
  bool IsMemberGroup() const override { return false; }
  bool Flag230(tb::Handle element) const override;

  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kSweepRecordSize;
  }
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void InitElementStyle(tb::Handle element) override;
  // The section word read from a file means only whether a section record
  // follows the members.
  void ClearStoredHandles(tb::Handle element) override;
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  // Bytes 144 and 145 are single bytes and stay as they are.
  void SwapElementByteOrder(tb::Handle element) override;
  void ForEachMember(tb::Handle* element, ElementProc proc, void* userData) override;
  void DuplicateElement(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  void ComputeElementBounds(tb::Handle element) override;
  // The result alone is exported.
  void ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) override;
  // Ungrouping: a copy of the result goes into the store as a 3D element,
  // the sweep element goes.
  void Hook88(tb::Handle* element) override;
  void ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  void CreateWhenEnabled(tb::Handle element) override;
  // Builds the swept mesh again from the rail and the section.
  void Hook203(tb::Handle element, bool force) override;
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
};

// The section a sweep element owns, or none.
tb::Handle SweepSection(tb::Handle element);
// A new sweep memory element of the tool's kind holding the section (taken
// over), the rail and the result, its bounds computed.
tb::Handle SweepMemBuildElement(TTool& sweepTool, tb::Handle section, tb::Handle rail,
                                tb::Handle result);

// The link memory kind: its operands chained end to end into one polyline,
// rebuilt after an operand was edited. Only operands of a linkable kind
// take part.
class TLinkMemTool : public TMemTool {
  ORB_FW_DECLARE_CLASS(TLinkMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainMemoryGroup() const override { return false; }
  bool IsLinkGroup() const override { return true; }
  bool IsMemberGroup() const override { return false; }
  bool Flag187() const override { return true; }
  bool Flag230(tb::Handle) const override { return true; }
  // Every operand goes back to the store on its own; the results go.
  void ExplodeToLines(tb::Handle* element) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  // A copy of the single result when it is closed, else none.
  tb::Handle PlainResult(tb::Handle element) override;
  void Hook203(tb::Handle element, bool force) override;
  // With exactly one result a copy of it takes the element's place; with
  // any other count the element stays as it is.
  void ConvertToPolyline(tb::Handle* element) override;
  void DisposeResults(tb::Handle element) override;

  // Chains the elements (which stay the caller's) into polylines appended
  // to `out`.
  virtual void LinkIntoPolylines(const tb::Handle* elements, std::int32_t count,
                                 std::vector<tb::Handle>& out);
  // The open single-figure polyline form of an element of a linkable kind
  // (a copy the caller owns), or none.
  virtual tb::Handle PrepareLinkPiece(tb::Handle element);
  // A new record of `count` null members, type 2.
  virtual tb::Handle NewLinkGroup(std::int32_t count);
};

// The boolean combination of the operands (which stay the caller's) as a new
// element, or none. Operation 3 combines pairwise from the left; the others
// go to the engine at once.
tb::Handle BooleanOfOperands(TToolHandler& tools, const tb::Handle* operands, std::int32_t count,
                             std::int16_t operation, bool in3D);

// Wraps the element (a line, a polyline or a closed boolean element) into a
// new parallel memory element, computed at once and selected; *element
// becomes the new element. When no parallel outline can be built from the
// element, it is left as it was and the answer is false.
bool WrapInParallelMemoryGroup(TParallMemTool& tool, tb::Handle* element);

// The publication frame (kind 58, command 18700) and the external reference
// (kind 59, command 18701): both kinds keep their elements in the 578-byte
// XRefElementRecord (document/xref_record.h).
//
// A publication frame is a named rectangle of a drawing; saved, the drawing
// writes the elements inside each frame as an 'XR2D' block that others
// subscribe to. An external reference owns a copy of a source's elements as
// one group element (its member) and, for a publication, the publication's
// outline as a closed polyline (its frame); it draws, picks and transforms as
// one element, its member clipped to the frame. Vertices of the 2D form: the
// origin P, P + (0, 1) and P + (1, 0) as placed, so that vertex 2 - vertex 0
// and vertex 1 - vertex 0 always give the placement's axes.
//
// Ownership: a reference owns its frame and member; they are never in an
// element list themselves. Disposing, copying, writing and reading the
// reference does the same to both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/xref_record.h"
#include "tools/tool_kinds.h"

class TMainDocument;

// The subscriber lists' pending update (0 none, 1 rebuild, 2 redraw); the
// element store sets it to 1 when its lists change.
inline std::int16_t& XRefListUpdateState() { return gXRefRefreshState; }

// Alerts of 'STR#' 162.
inline constexpr std::int16_t kXRefNameTakenMessage = 134;
inline constexpr std::int16_t kXRefNameDialogTitle = 23;   // of 'STR#' 161
inline constexpr std::int16_t kXRefNameDialogPrompt = 24;  // of 'STR#' 161

// The class heads open a brace the formatter cannot see.
// clang-format off
ORB_TOOL_CLASS_HEAD(TXRefPublishTool, TNotExtudeTool)
  TXRefPublishTool();
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  bool IsXRef() const override { return true; }

  // ---- Lifetime and storage ----
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kXRefRecordSize;
  }
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void InitElementStyle(tb::Handle element) override;
  void DuplicateElement(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  void ClearStoredHandles(tb::Handle element) override;
  void SwapElementByteOrder(tb::Handle element) override;

  // ---- Geometry, drawing and picking ----
  void DrawElement(tb::Handle element) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  // Six points: the bounds' corners, their centre and the stored centre.
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  std::int16_t ElementSpace(tb::Handle element) const override;

  // ---- Building ----
  tb::Handle BuildResult() override;
  // Whether `name`, cut to the 31 characters a frame keeps, is free among
  // the publication frames of the current space's 2D list (case ignored),
  // `element` itself left out. Taken: alert 162/134 and false. Free: with
  // an element the cut name is stored; true.
  bool AcceptElementName(tb::Handle element, std::string_view name);
  bool SetElementName(tb::Handle element, const tb::Str255& name) override;

  // Whether the element is a publication frame (kind code 'XRFR').
  virtual bool IsPublicationFrame(tb::Handle element) const;
  // Fills the 256-byte layer mask from the current space's 2D list.
  void StoreLayerMask(tb::Handle element);

  // The source record copied into every element the tool builds.
  NamedEntryRecord sourceRecord;
  std::int32_t spare = 0;
  std::uint8_t area[32] = {};

 protected:
  // The frame's outline in the drawing context: the frame element's points,
  // or the element's bounds outset by 3 pixels.
  void DrawFrameOutline(tb::Handle element, bool publication);
  // Words read as non-zero at 570 and 574 of records being read, by record:
  // the reading side needs them after ClearStoredHandles emptied the words.
  std::unordered_map<std::uint32_t, std::uint8_t> storedParts_;
};

ORB_TOOL_CLASS_HEAD(TXRefSubscriTool, TXRefPublishTool)
  TXRefSubscriTool();
  ~TXRefSubscriTool() override;
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  std::int16_t MaxPoints() const override;
  tb::Handle BuildResult() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  bool BeforeTrack() override;

  bool IsReferenceSubscriber(tb::Handle element) const override { return element.id != 0; }
  bool IsPublicationFrame(tb::Handle) const override { return false; }

  // ---- Element operations ----
  void ForEachMember(tb::Handle* element, ElementProc proc, void* userData) override;
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void ReleaseElementData(tb::Handle element) override;
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool PickElement(tb::Handle* element, PickRecord& record) override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  bool PickHandle(tb::Handle*, PickRecord&) override { return false; }
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool GetBounds3D(tb::Handle element, RealBox3D& box) const override;
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  void ShiftAttributeIndexes(tb::Handle element, std::int16_t table, std::int16_t removedIndex,
                             std::int16_t count, std::int16_t upTo) override;
  std::int16_t ElementSpace(tb::Handle element) const override;
  bool Is3D(tb::Handle element) const override { return ElementSpace(element) == 2; }
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  bool IsTextBlock(tb::Handle, std::int16_t*, std::int16_t*) const override { return false; }

  // ---- The reference operations of the element-edit commands ----
  std::int16_t FindXRefSource(tb::Handle element) override;
  bool RefreshXRef(tb::Handle element) override;
  void StoreXRefLinks(const std::vector<tb::Handle>& elements) override;
  std::int16_t XRefSourceKind(tb::Handle element) const override;
  std::filesystem::path XRefSource(tb::Handle element) const override;
  void SetXRefSource(tb::Handle element, const std::filesystem::path& source) override;
  XRefScale GetXRefScale(tb::Handle element) const override;
  void SetXRefScale(tb::Handle element, const XRefScale& scale) override;
  void RescaleXRef(tb::Handle element, double factor) override;

  // Whether the reference's source is the file (names compared without
  // regard to case), or any reference in its member is.
  bool RefersToFile(tb::Handle element, const std::filesystem::path& file) const override;

  // Replaces the reference by its member: the member (its scale-dependent
  // sizes kept) is given back in *element; the rest is disposed.
  virtual void BindToMembers(tb::Handle* element);

  // ---- Subscribing state ----
  std::unique_ptr<fw::TFile> sourceFile;
  std::uint32_t sourceKind = 0x20202020;  // 'XR2D', 'VIEL' or four blanks
  std::int32_t spareLong = 0;
  tb::Point feedbackScreen[2] = {};
  double feedbackRect[4] = {};
  double feedbackOrigin[2] = {};
  tb::Handle chosenBlocks;  // ViewBlockRecords, 198 bytes each
  std::int32_t chosenCount = 0;
  double placementFactor = 1.0;
  double pendingFactor = 0.0;  // set only while PlaceXRefInstance transforms
  // Clip frames drawn by references (for the tests).
  std::int32_t framesDrawn = 0;
};
// clang-format on

// ---- Services of the reference kind ----------------------------------------------------

// The reference tool (kind 59) of the document; null without one.
TXRefSubscriTool* XRefToolOf(TMainDocument& document);

// A closed five-point polyline over the extent (v1, h1, v2, h2), made with the
// document's rectangle tool; none without one.
tb::Handle BuildXRefClipFrame(TXRefSubscriTool& tool, const RealRect& extent);

// A new reference element over the member group. listKind 1 gives the 2D
// form (with a clip frame for 'XR2D'), 2 the 3D form. Raises -108.
tb::Handle BuildXRefElement(TXRefSubscriTool& tool, tb::Handle member, const RealRect& extent,
                            const double origin[3], double sourceScale,
                            const NamedEntryRecord& source, std::uint32_t kind,
                            std::int16_t sourceIndex, std::int16_t listKind);

// Rescales the reference about its origin to the placement factor.
void PlaceXRefInstance(TXRefSubscriTool& tool, tb::Handle reference, double factor);

// Reads the source again and puts the new copy into the reference in place
// (same handle). True when it was reloaded. Whether or not, the reference
// is selected with its member and frame afterwards.
bool RefreshXRef(TXRefSubscriTool& tool, tb::Handle reference, TMainDocument& receiving);

// Puts a fresh copy N into the placement of the reference R.
void ReframeXRef2D(TXRefSubscriTool& tool, tb::Handle fresh, tb::Handle reference);
void ReframeXRef3D(TXRefSubscriTool& tool, tb::Handle fresh, tb::Handle reference);

// The group of every visible element of the current space's 2D (1) or 3D (2)
// list, taken out of the list; none for an empty list.
tb::Handle GatherSpaceIntoGroup(TMainDocument& scratch, std::int16_t listKind);
// A reference to a whole (imported) drawing: the scratch document's list
// gathered into the member, named after the file.
tb::Handle CreateXRefFromDocument(TXRefSubscriTool& tool, const std::filesystem::path& file,
                                  TMainDocument& scratch, std::int16_t listKind, std::uint32_t kind,
                                  std::int16_t sourceIndex, double sourceScale);

// Installs the reference builder and updater of the document's source
// reader (done once by the tools unit).
void InstallXRefServices();

// ---- Subscribing -------------------------------------------------------------------

// Alerts of 'STR#' 162 the subscription shows.
inline constexpr std::int16_t kXRefOlderSourceMessage = 157;
inline constexpr std::int16_t kXRefHidden3DMessage = 142;
inline constexpr std::int16_t kXRefHidden2DMessage = 143;
inline constexpr std::int16_t kXRefCannotOpenMessage = 29;
inline constexpr std::int16_t kSubscribeCommand = 18701;
inline constexpr std::int16_t kSelectToolCommand = 2000;

// What the add-xref dialog hands the subscription: the chosen 198-byte view
// blocks in list order, their kind ('XR2D' or 'VIEL') and the position
// choice (1 at the source's own coordinates, 2 by clicking).
struct AddXRefChoice {
  std::vector<std::uint8_t> blocks;
  std::int32_t count = 0;
  std::uint32_t kind = 0x20202020;
  std::int16_t position = 1;
};
// Runs the add-xref dialog over the source; true when it was confirmed with
// entries chosen. Installed by the dialog's unit; without one nothing is
// subscribed.
using AddXRefDialogRunner = bool (*)(TXRefSubscriTool& tool, const std::filesystem::path& source,
                                     AddXRefChoice& choice);
AddXRefDialogRunner SetAddXRefDialogRunner(AddXRefDialogRunner runner);
// The application's position choice, remembered between subscriptions.
std::int16_t& LastXRefPositionChoice();

// The subscribe flows: a native drawing through the add-xref dialog, a DWG
// or DXF file through the installed import.
void SubscribeToDrawing(TXRefSubscriTool& tool, const std::filesystem::path& file);
void SubscribeToDwg(TXRefSubscriTool& tool, const std::filesystem::path& file, std::uint32_t kind);
// The factor a DWG or DXF drawing is taken at (dialog 1048); true on OK.
bool AskDwgUnitsScale(TMainDocument& scratch, double* factor);
// A new reference of the list kind from the DWG or DXF file read again into
// a hidden drawing; none when it cannot be read or the space is empty.
tb::Handle ReloadDwgReference(TXRefSubscriTool& tool, const std::filesystem::path& file,
                              std::uint32_t kind, std::int16_t listKind, std::int16_t unitCode,
                              double sourceScale);
// Chooses the selection tool (command 2000) after the current event.
void ReturnToSelectTool(TXRefSubscriTool& tool);
// Copies the saved symbol records of library instances among the member's
// elements over the instances.
void AdoptInstanceRecords(tb::Handle element);
// Adds the references to the current space (selected, 3D ones to the 3D
// list) and warns when a list they went to is not shown.
void AddXRefsToSpace(TXRefSubscriTool& tool, const std::vector<tb::Handle>& references);

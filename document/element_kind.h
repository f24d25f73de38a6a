// Element kinds: the TTool object that handles every operation on the
// elements of its kind, and the document's tool handler that holds the
// tools by kind.
//
// Stand-in until the tool framework exists: every kind here is the base
// point kind (110-byte header and 18-byte vertices). Kind 3 answers as a 3D
// kind (ElementSpace 2), so that the 3D list and the update areas can be
// exercised. The tool framework replaces these classes and keeps their
// operation names.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "core/pen_record.h"
#include "document/element_record.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

class TLayOut;
class TLayerHandler;
class TLayerG;
class TMainDocument;
class TToolHandler;

// A function called with an element handle by reference.
using ElementProc = void (*)(tb::Handle* element, void* userData);

class TTool : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TTool)

 public:
  TTool();
  ~TTool() override;

  // ---- Fields the document and its stores touch ----
  std::int16_t kind = 0;            // position in the tool list = element kind
  std::int16_t commandNumber = 0;   // set when the tool is added
  std::int16_t capacity = 1024;     // most points one element takes
  std::int16_t minimumPoints = 2;   // fewest points that finish the tool
  std::int16_t clickedCount = 0;    // clicked points in the buffer
  std::int16_t cursorId = 2;        // the cross cursor
  std::int32_t elementCounter = 0;  // names the next element
  tb::Str32 name;                   // the tool's name
  TToolHandler* toolHandler = nullptr;
  TLayOut* layout = nullptr;
  TLayerHandler* layerHandler = nullptr;

  // Stand-in: whether the kind's elements are 3D (shown in 3D views).
  bool is3DKind = false;

  // ---- Lifetime and storage ----
  // Replaces *element by an independent copy (its own extra-data block too).
  virtual void DuplicateElement(tb::Handle* element);
  // Frees the extra-data block and the record; *element becomes none.
  virtual void DisposeElement(tb::Handle* element);
  virtual void ReleaseElementData(tb::Handle element);
  // True when the block has the size its point count needs and n >= 2.
  virtual bool IsValidElement(tb::Handle element) const;
  // Byte size of a record of `points` vertices (110 + 18n for point kinds).
  virtual std::int32_t ElementHandleSize(std::int32_t points, std::int32_t second = 0,
                                         std::int32_t third = 0) const;
  // Fills a freshly sized record's header for this tool (point count 0).
  virtual void InitElementStyle(tb::Handle element);
  // Increments the element counter and answers "name counter".
  virtual void NextElementName(tb::Str31& out);
  // Stores the name, cut to 31 characters; always true.
  virtual bool SetElementName(tb::Handle element, const tb::Str255& name);

  // ---- Geometry ----
  virtual void ComputeElementBounds(tb::Handle element);
  virtual bool GetBounds3D(tb::Handle element, RealBox3D& box) const;
  virtual bool IntersectsRect(tb::Handle element, const RealRect& rect) const;
  virtual bool Is3D(tb::Handle element) const;
  // 2 when the element is shown in 3D views, else 1.
  virtual std::int16_t ElementSpace(tb::Handle element) const;
  virtual std::int16_t VertexCount(tb::Handle element) const;
  virtual void GetVertex(tb::Handle element, std::int16_t index, double point[2]) const;
  virtual void SetVertex(tb::Handle element, std::int16_t index, const double point[2]);
  // Moves *best to the nearest vertex closer than *tolerance, which becomes
  // that distance; true when any vertex qualified.
  virtual bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                                     double best[2]) const;
  // The same for snap-point elements (the kind of the snap tool) only;
  // false for every other kind.
  virtual bool IsSnapPoint(tb::Handle element, const double point[2], double* tolerance,
                           double best[2]) const;

  // ---- Selection and visibility ----
  // Sets the selected flag and every vertex mark; answers the previous flag.
  virtual std::uint8_t SetSelected(tb::Handle element, std::uint8_t value);
  // Sets the hidden flag (deselecting when it changes); true when changed.
  virtual bool SetHidden(tb::Handle element, std::uint8_t value);

  // ---- Members ----
  virtual void ForEachMember(tb::Handle* element, ElementProc proc, void* userData);

  // ---- Drawing ----
  // Stand-in until the drawing context exists: records the element in the
  // drawn-elements log (see DrawnElementsLog).
  virtual void DrawElement(tb::Handle element);
  virtual void ProjectBoundsTo2D(tb::Handle element);

  // ---- Kind predicates ----
  virtual bool IsGroup() const { return false; }
  virtual bool IsContainer(tb::Handle) const { return false; }
  virtual bool IsGroupType1(tb::Handle) const { return false; }
  virtual bool IsGroupType2(tb::Handle) const { return false; }
  virtual bool IsXRef() const { return false; }
  virtual bool IsXRefSubscriber(tb::Handle) const { return false; }
  virtual bool IsLibraryInstance() const { return false; }
  virtual bool IsEditionLink() const { return false; }
  virtual bool IsPublisher() const { return false; }
  virtual bool IsText() const { return false; }
  virtual bool IsPolyline() const { return false; }
  virtual bool IsSelectionTool() const { return false; }

  // ---- Element stream ----
  // Writes size, the record with the kind in its first 4 bytes, then the
  // extra-data block.
  virtual void WriteElement(std::int16_t file, tb::Handle element);
  virtual void WriteExtraHandle(tb::Handle element, std::int16_t file);
  // Writes the element and its members, noting each one's stream position
  // in its scratch word.
  virtual void WriteElementTree(std::int16_t file, tb::Handle element);
  // Reads one record; the record names its kind. Raises failure 1 for a
  // record cut short or naming no tool; *element is none then.
  virtual void ReadElement(tb::Handle* element, std::int16_t file);
  virtual void ReadExtraHandle(tb::Handle element, std::int16_t file);
  virtual tb::Handle UpgradeElement(tb::Handle element);
  virtual void SwapElementByteOrder(tb::Handle element);
  virtual void AfterReadElement(tb::Handle element, std::int16_t file);
};

// The tool of an element (its header's first word), or null.
TTool* ToolOfElement(tb::Handle element);

// The document's tool handler. Stand-in until the tool framework exists: it
// holds one base tool for each of the kinds 0..92, the current drawing
// attributes and the element-list stream.
class TToolHandler : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TToolHandler)

 public:
  static constexpr std::int16_t kToolArraySize = 129;
  static constexpr std::int16_t kStandInToolCount = 93;
  static constexpr std::int16_t kMeshKind = 3;  // the stand-in 3D kind
  static constexpr std::int16_t kSnapKind = 31;

  TToolHandler();
  ~TToolHandler() override;
  TToolHandler(const TToolHandler&) = delete;
  TToolHandler& operator=(const TToolHandler&) = delete;

  // Builds the tool set (kinds 0..92) and links it to the document.
  void ToolsUnitSetup(TMainDocument* document, TLayOut* layout);
  // Adds a tool at index = tool count (owned by the handler from then on).
  void AddTool(TTool* tool, std::int16_t command);
  // Stores the space's element store in the handler and every tool.
  void SetLayerHandler(TLayerHandler* handler);

  TTool* ToolOfKind(std::int32_t kind) const;
  TTool* FindToolById(std::int16_t command) const;
  TTool* CurrentTool() const { return currentTool; }
  // Reads one element through the first tool.
  void ReadElement(std::int16_t file, tb::Handle* element);

  // Writes the list's 'LG02' block followed by every element record, after
  // compacting the list.
  void WriteElementList(TLayerG& list, std::int16_t file);
  // Reads an 'LG02' block and the element records into the list. Raises
  // failure 1 naming the record for damaged data; the list is unchanged
  // then.
  void ReadElementList(TLayerG& list, std::int16_t file, bool is3D);

  // ---- Fields ----
  TTool* tools[kToolArraySize] = {};
  std::int16_t toolCount = 0;
  TTool* meshTool = nullptr;
  TTool* snapTool = nullptr;
  TTool* currentTool = nullptr;
  TMainDocument* document = nullptr;
  TLayOut* layout = nullptr;
  TLayerHandler* layerHandler = nullptr;

  std::uint8_t drawIn3D = 0;    // new elements go to the 3D list
  std::uint8_t boundsMode = 0;  // the member-bounds switch
  PenRecord currentPen;
  std::int16_t headMode = 2;     // 1 start head, 2 end head, 3 both
  std::int16_t currentFill = 0;  // fill pattern of new elements
  tb::RGBColor penColour;        // black
  tb::RGBColor fillColour{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor textColour;
};

// Stand-in for the drawing context: what DrawElement would have drawn, in
// order. Tests clear it and read it.
std::vector<tb::Handle>& DrawnElementsLog();

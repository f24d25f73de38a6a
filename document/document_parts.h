// The parts of a drawing document that later subsystems complete: the 3D
// display, the 2D drawing context, the drawing views and
// the refresh marks of palettes and windows. Each is the least that the
// document and its element stores need to run; the subsystem that owns the
// real part replaces it and keeps these names.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"

class TLayerG;
class TLayerHandler;
class TToolHandler;
class TLayOut;

// Stand-in until the 3D display exists: it holds the shared 3D list and the
// tool handler that the document gives it.
class TShow3D : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TShow3D)
 public:
  TShow3D() = default;
  TShow3D(const TShow3D&) = default;

  void AttachToDocument(TLayOut* documentLayout) { layout = documentLayout; }
  TLayOut* layout = nullptr;
  TLayerG* list3D = nullptr;  // not owned
  TToolHandler* toolHandler = nullptr;
  bool lightsReleased = false;
};

// Stand-in until the 2D drawing context exists: it keeps the references to
// the five attribute tables it draws with (null until their tables exist).
class TVQuickDraw : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TVQuickDraw)
 public:
  TVQuickDraw() = default;
  TVQuickDraw(const TVQuickDraw&) = default;

  void SetAttributeHandlers(fw::TObject* fillPatterns, fw::TObject* hatches, fw::TObject* lineHeads,
                            fw::TObject* lineTypes, fw::TObject* lineWeights);
  fw::TObject* tables[5] = {};
};

// Stand-in until the drawing windows exist: one drawing view of a document
// with its 2D and 3D panes. It records the world rectangles and boxes the
// element stores ask it to redraw.
struct DrawingViewStandIn {
  bool active = true;
  bool shows2D = true;
  bool shows3D = false;
  bool has3DView = true;
  std::vector<RealRect> redrawn2D;
  std::vector<RealBox3D> redrawn3D;
  std::int32_t focusCount = 0;
};

// What DrawSpaceElements would have drawn.
struct DrawnSpaceElement {
  TLayerHandler* handler = nullptr;
  tb::Handle element;
  bool in3DList = false;
};

// Stand-in until the 3D display draws elements: records each element drawn
// at once in the views of a space.
void DrawSpaceElements(TLayerHandler* handler, tb::Handle element, bool draw, bool selectedMarks,
                       bool in3DList);
// Stand-in: records an element drawn at once in the current view.
void DrawElementNow(TLayerHandler* handler, tb::Handle element, bool in3DList);
std::vector<DrawnSpaceElement>& DrawnSpaceElementsLog();

// The refresh marks that palettes, menus and windows read at their next
// update. Stand-in until those windows exist: they are only counted.
struct RefreshMarks {
  bool propertiesWindow = false;
  bool sweepSections = false;
  bool subscriberList = false;
  bool planesMenu = false;
  bool layerMenu = false;
  std::int32_t palettes = 0;
  std::int32_t windowTitles = 0;
  std::int32_t monitor = 0;
  std::int32_t windowRefresh = 0;
  std::int32_t reportWindow = 0;
  std::int32_t pageAreas = 0;
  std::int32_t drawingWindowRedraws = 0;
};
RefreshMarks& DocumentRefreshMarks();
void ResetDocumentRefreshMarks();

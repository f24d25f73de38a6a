// The parts of a drawing document that later subsystems complete: the
// binding of the 3D display, the drawing views and the refresh marks of
// palettes and windows. Each is the least that the document and its element
// stores need to run; the subsystem that owns the real part replaces it and
// keeps these names.
#pragma once

#include <cstdint>
#include <vector>

#include "context/drawing_context.h"
#include "core/geometry_records.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"

class TLayerG;
class TLayerHandler;
class TToolHandler;
class TLayOut;

// The 3D display (render3d/). The document makes, binds and releases it
// through the binding its unit installs; without one a document has none.
class TShow3D;
struct Show3DBinding {
  // A new display attached to the layout and the materials table.
  TShow3D* (*create)(TLayOut* layout, fw::TObject* materials);
  void (*setToolHandler)(TShow3D& display, TToolHandler* tools);
  void (*setObjectList)(TShow3D& display, TLayerG* list);
  // Releases the light records and the rendering results, then the display.
  void (*release)(TShow3D* display);
  // The 3D display section of drawing files; null: the document keeps the
  // section as read.
  void (*writeSettings)(const TShow3D& display, std::int16_t file) = nullptr;
  void (*readSettings)(TShow3D& display, std::int16_t file) = nullptr;
  // The display seen from standard view `view` with the eye at `eye` (x, y,
  // z) as a group of 2D elements clipped to `rect`
  // (top, left, bottom, right); none when nothing was built.
  tb::Handle (*convertToDrawing)(TShow3D& display, std::int16_t view, const double eye[3],
                                 const double rect[4]) = nullptr;
  // The perspective flag: set drops the rendering and redraws the display.
  bool (*perspective)(const TShow3D& display) = nullptr;
  void (*setPerspective)(TShow3D& display, bool on) = nullptr;
  bool (*stereo)(const TShow3D& display) = nullptr;
  // Inverts the stereo flag: the next shaded rendering is a red and blue
  // pair, or a plain picture again.
  void (*toggleStereo)(TShow3D& display) = nullptr;
  // The panorama export of the display: asks for the movie's name, renders
  // the turn around the eye and writes the movie.
  void (*exportPanorama)(TShow3D& display) = nullptr;
  // Renders a picture element made from a rendering again with the camera
  // it keeps and gives it the new picture; false when the element holds no
  // rendering or nothing was rendered.
  bool (*rerenderPicture)(TShow3D& display, tb::Handle element) = nullptr;
  // Whether a picture element was made from a rendering.
  bool (*holdsRendering)(tb::Handle element) = nullptr;
  // The render options window of the display, its answer applied.
  void (*runRenderOptions)(TShow3D& display) = nullptr;
  // The display's depth-limit switch (only the depths between its near and
  // far limits show); a change drops the rendering and redraws the display.
  void (*setDepthLimit)(TShow3D& display, bool on) = nullptr;
  // Leaving the 3D mode: the rendered picture is dropped, the render
  // textures are freed and the light records released.
  void (*dropRendering)(TShow3D& display) = nullptr;
  // Releases the light records; the next rendering builds them again.
  void (*releaseLightRecords)(TShow3D& display) = nullptr;
  // Whether the display's depth-limit switch is on.
  bool (*depthLimit)(const TShow3D& display) = nullptr;
};
// Installs the binding (null: none); answers the previous one.
const Show3DBinding* SetShow3DBinding(const Show3DBinding* binding);
const Show3DBinding* GetShow3DBinding();

// One drawing view of a document as its element stores see it: whether it
// is the active one, which of its panes shows, and how it brings what
// changed up to date. The drawing windows are the program's drawing views:
// each puts itself in the document's slot of its mode (`documentViews`) and
// takes itself out when it closes. The document never draws into a window
// itself; without views (a document read or written on its own) nothing is
// on screen and nothing is redrawn.
class DocumentDrawingView {
 public:
  virtual bool IsActive() const = 0;
  virtual bool Shows2D() const = 0;
  // The view's 3D pane shows.
  virtual bool Shows3D() const = 0;
  // A world rectangle of the store changed: drawn at once where the view is
  // the layout's current view and shows that store, painted anew at its
  // next update elsewhere.
  virtual void Redraw2D(TLayerHandler& store, const RealRect& world) = 0;
  // The part of the 3D pane that a changed 3D box covers is painted anew.
  virtual void Redraw3D(const RealBox3D& box) = 0;
  // Draws a new 3D element of the store at once into the 3D pane; false
  // when the pane does not show.
  virtual bool Draw3DElement(TLayerHandler& store, tb::Handle element) = 0;

 protected:
  ~DocumentDrawingView() = default;
};

// Draws an element at once in the views of its space: every drawing view
// showing 2D brings the element's area up to date, and a 3D element
// (`in3DList`, with `draw`) is drawn into every view's 3D pane.
void DrawSpaceElements(TLayerHandler* handler, tb::Handle element, bool draw, bool selectedMarks,
                       bool in3DList);

// The refresh marks: what the document changed that a window shows. The
// windows take them at the next menu preparation (the application's refresh
// pass between events). The flags are set until the window that reads them
// clears them: the properties window, the sweep sections window, the
// subscriber list and the planes and layer menus. The numbers count the
// refreshes the document asked for; each reader keeps the number it saw last
// (`TakeRefreshMark`) and refreshes when it moved on:
// - `palettes`: the palette items, the symbol-library window and the layers
//   palette are brought up to date and redrawn;
// - `monitor`: the coordinate monitor's labels and coordinate-mode pop-up;
// - `windowRefresh`: the in-place text editors of the front drawing's
//   windows end their edits (they belong to the old places or space);
// - `reportWindow`: the element report is cleared for a rebuild;
// - `pageAreas`: the front drawing's windows take the new page area (their
//   extent in output mode, the page breaks where they show);
// - `applicationMenus`: the menus and the palette that follow the drawing
//   mode are rebuilt.
// `drawingWindowRedraws` counts the redraws of whole drawing windows: each
// is invalidated at once and paints at its next update, so nothing more
// reads it. `documentState` is set by a mode switch and cleared by the
// application when its window menu, whose titles name the mode, is rebuilt.
struct RefreshMarks {
  bool propertiesWindow = false;
  bool sweepSections = false;
  bool subscriberList = false;
  bool planesMenu = false;
  bool layerMenu = false;
  std::int32_t palettes = 0;
  std::int32_t monitor = 0;
  std::int32_t windowRefresh = 0;
  std::int32_t reportWindow = 0;
  std::int32_t pageAreas = 0;
  std::int32_t drawingWindowRedraws = 0;
  // A mode switch: the application's menu, palette and mode rebuild flags
  // and the document-state flag.
  std::int32_t applicationMenus = 0;
  bool documentState = false;
};
RefreshMarks& DocumentRefreshMarks();
// True when the counted mark moved on since its reader last took it; the
// reader has then seen it. One reader per mark.
bool TakeRefreshMark(std::int32_t RefreshMarks::*mark);
// Marks the sweep sections window's list for its rebuild at the next menu
// preparation: every change of an element list calls it.
void MarkSweepSectionsDirty();
void ResetDocumentRefreshMarks();

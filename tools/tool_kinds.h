// The tool classes of the document's tool list. The element kinds that
// other parts of the program build (groups, dimensions, texts, 3D, editing
// and view tools, ...) are placeholders here: they carry their place in the
// list, their command, capacity, minimum and completion code and their
// answers to the kind questions, and otherwise behave as the base tool.
// Placeholders of tools that make no element of their own build none.
// Keep the classes in step with the tool list (tool_list.cpp).
#pragma once

#include <cstdint>

#include "core/view_transform.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "tools/light_element.h"
#include "tools/select_tool.h"
#include "tools/tool3d.h"
#include "tools/transform_tools.h"
#include "tools/view_set_tools.h"
#include "tools/view_tools.h"
#include "tools/walk_through.h"

class TShow3D;

// The class heads open a brace the formatter cannot see: it would flatten
// the bodies below.
// clang-format off
// Declares a tool class with its framework class record.
#define ORB_TOOL_CLASS_HEAD(Class, Parent) \
  class Class : public Parent {           \
    ORB_FW_DECLARE_CLASS(Class)           \
   public:

ORB_TOOL_CLASS_HEAD(TNotExtudeTool, TTool)
  // Texts and dimensions never turn 3D: a copy made for the conversion is
  // disposed.
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
};

// The dimension kinds (5, 20 to 23, 54 and 55) are the dimensioning tools'
// own (dimensions/); the tool list makes them by class name.

// The polyline and line tools (kinds 2 and 4) and the rectangle tools
// (kinds 9 and 10) are the drawing tools' own (tools2d/); the tool list makes
// them by class name.



// The view tools (kinds 8, 38 and 91) are declared in view_tools.h.

// The rounded rectangles (kinds 11 and 12) are the drawing tools' own
// (tools2d/); the tool list makes them by class name.

// The circles (kinds 13 to 16) are the drawing tools' own (tools2d/); the
// tool list makes them by class name.

// The regular polygons (kinds 17 and 50) are the drawing tools' own
// (tools2d/); the tool list makes them by class name.

// The arcs (kinds 18 and 19) are the drawing tools' own (tools2d/); the tool
// list makes them by class name.





// The library instance kinds (24 and 25) are the editing tools' own
// (editing/); the tool list makes them by class name.

// The spin-centre tool: one click makes that point, in the space current
// when the clicks were last cleared, the spin axis of the space's element
// store (axis 2 made current). It makes no element (state_tools.cpp).
ORB_TOOL_CLASS_HEAD(TSpinCenterTool, TTool)
  TMainDocument* document = nullptr;  // the owning document, set by the tool list
  std::int16_t spaceAtReset = 1;
  std::int16_t spaceAtActivation = 1;
  void InitDefaults() override;
  bool IsPlaneOrCentreTool() const override { return true; }
  void ActivateTool(bool resume, std::int16_t command) override;
  void ClearCoordinateDisplay() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  bool CanStart(tb::Point viewPoint) override;
  tb::Handle BuildResult() override;
};

// The text block tool (kind 27) is the drawing tools' own (tools2d/).

// The hatch kind (28) is the 3D modelling unit's own (model3d/); the tool
// list makes it by class name.

// The parallel polyline (kind 29) is the drawing tools' own (tools2d/).

// The quadratic B-spline (kind 30) is the drawing tools' own (tools2d/);
// the tool list makes it by class name. The snap-point kind (31) is
// tools/snap_tool.h.

// The origin and page tools (kinds 32 and 76) and the parallel-distance tool
// (33) are the drawing tools' own.

// The picture kind (34) is the drawing tools' own (tools2d/); the tool list
// makes it by class name.

// The poly-morph (kind 36) is the drawing tools' own (tools2d/).

// The clipping-planes tool: chosen in a space, it switches to a space that
// shows that space's depth across the view; two clicks there store the
// depth range (larger first) in the chosen space's element store, and the
// reset switches back. It makes no element (state_tools.cpp).
ORB_TOOL_CLASS_HEAD(TClippingPlanesTool, TTool)
  std::int16_t targetSpace = 1;
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void ClearCoordinateDisplay() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  bool CanStart(tb::Point viewPoint) override;
  tb::Handle BuildResult() override;
};

// The walk-through tool and the handler of walk paths (kind 39): the path
// of eye and look-at points, its frame table, the movie settings kept with
// the drawing, and the preview and render runs (walk_through.cpp).
ORB_TOOL_CLASS_HEAD(TWalkThrough, TTool3D)
  using Vec = WalkThroughVector;
  ~TWalkThrough() override;
  TShow3D* display = nullptr;  // the document's 3D display, set by the tool list
  std::int32_t frameCount = 0;
  tb::Handle frames;  // WalkFrame, frameCount of them
  WalkMovieSettings movie;
  tb::Rect captureRect{};
  tb::Rect pictureRect{};
  std::int16_t tilesAcross = 0;
  std::int16_t tilesDown = 0;
  std::int32_t firstFrame = 0;  // both 0: every frame
  std::int32_t lastFrame = 0;
  std::int16_t savedResolution = 0;
  std::int16_t savedOversampling = 0;
  // A walk path offers no point to Snap to Elements.
  bool ProjectPointOnElement(tb::Handle, const double[2], double*, double[2]) const override {
    return false;
  }

  void InitDefaults() override;
  bool IsWalkPath() const override { return true; }
  bool Is3D(tb::Handle) const override { return false; }
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t = 0,
                                 std::int32_t = 0) const override {
    return kWalkPathHeader + 26 * points;
  }
  // At least the size its vertex count asks, and more than one vertex.
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  // The 3D header, then x, y and z of every vertex.
  void SwapElementByteOrder(tb::Handle element) override;
  // Walk paths live in the 3D list.
  std::int16_t ElementSpace(tb::Handle) const override { return 2; }
  // 'TV01', the element counter, the length 44 and the movie settings.
  void WriteToolSettings(std::int16_t file) override;
  // Settings of another length than 44 are skipped; the defaults stay.
  void ReadToolSettings(std::int16_t file) override;

  // Builds the frame table of a path at the speed and frame rate of the
  // movie settings.
  virtual void ComputeFrames(tb::Handle path);
  // Runs the movie settings dialog and plays the chosen path as wireframe
  // frames in the 3D window.
  virtual void PreviewWalk();
  virtual void EndRenderRun();
  // Azimuth and elevation (degrees) of the viewing direction (dy, dx, dz).
  virtual void ViewAnglesOfDirection(double& azimuth, double& elevation, double dy, double dx,
                                     double dz);
  // Counts a frame, and when filling stores it with the direction
  // interpolated at t; the frame before takes the same angles.
  virtual void AddFrame(const Vec& point, double t, std::int32_t& counter, std::int32_t limit,
                        bool fill, Vec& firstEye, const Vec directions[3]);
  // Samples the quadratic piece p0, p1, p2 (piece number k of a path of n
  // eye points).
  virtual void SampleSegment(const Vec& p0, const Vec& p1, const Vec& p2, std::int32_t k,
                             tb::Handle path, std::int32_t& counter, std::int32_t limit,
                             std::int32_t n, double framesPerUnit, bool fill, Vec& firstEye,
                             Vec directions[3]);
  // Cuts the eye points into quadratic pieces through their midpoints.
  virtual void ForEachPathSegment(tb::Handle path, std::int32_t& counter, std::int32_t limit,
                                  std::int32_t& eyeCount, double framesPerUnit, bool fill,
                                  Vec& firstEye, Vec directions[3]);
  virtual void ShowRenderedPicture();
  // Frame i (1-based) rendered shaded; the display's rendered picture.
  virtual tb::Handle RenderFrame(std::int32_t i);
  // True when frames can be rendered.
  virtual bool BeginRenderRun();
  // The nearest point of the quadratic piece; a nearer one than the pick's
  // best takes its place (hit kind 3, sub-kind 5, the control points).
  virtual bool HitSegment(const RealPair& p0, const RealPair& p1, const RealPair& p2,
                          PickRecord& pick);
  virtual void SwapMovieSettings() { SwapWalkMovieSettings(movie); }
  virtual void FreeFrames();
  // The segment to the look-at point with an arrow at it (view units).
  virtual void DrawViewArrow(const RealPair& eye, const RealPair& look);

  // The points clicked become a path through the polyline tool's
  // conversion; the counter counts the path once.
  void ConvertElementTo3D(tb::Handle* element) override;
  // The curve through the eye points' midpoints and a view arrow per eye.
  void DrawElement(tb::Handle element) override;
  // Near the line of a two-point path, else near one of its pieces.
  // The box of the eye and look-at points, so that the path is drawn,
  // picked and fitted like any element.
  void ComputeElementBounds(tb::Handle element) override;
  bool HitTest(tb::Handle element, PickRecord& pick) override;
  // Paths do not appear in the text export.
  void ExportElementText(std::int16_t stream, tb::Handle element, bool header) override;

  // Frame i (1-based), or null.
  const WalkFrame* FrameAt(std::int32_t i) const;
  // The range to play: both 0 give 1..count, a negative first becomes 0, a
  // last frame above the count is cut to it.
  void FrameRange(std::int32_t& first, std::int32_t& last) const;
};

// The placeholder of the tool-list places without a tool of their own
// (kinds 40 to 43 and 82): it never collects enough points to finish, and a
// stored element of its kind is dropped when read.
ORB_TOOL_CLASS_HEAD(TDummyTool, TTool)
  void InitDefaults() override;
  bool CanStart(tb::Point) override { return true; }
  void DrawFeedbackSegment(tb::Point, tb::Point, std::int16_t, std::uint8_t&, std::uint8_t&,
                           std::int16_t) override {}
  tb::Handle BuildResult() override { return tb::kNoHandle; }
  bool DropsStoredElements() const override { return true; }
};

// The spot-light (command 2572) and point-light (command 2573) tools and
// the handler of their light elements (light_element.h, light_source.cpp).
ORB_TOOL_CLASS_HEAD(TLightSourceTool, TTool3D)
  LightToolSettings settings;
  void InitDefaults() override;
  bool IsLightOr3DSymbol() const override { return true; }
  bool IsLightSource() const override { return true; }
  // A light offers no point to Snap to Elements.
  bool ProjectPointOnElement(tb::Handle, const double[2], double*, double[2]) const override {
    return false;
  }
  void WriteToolSettings(std::int16_t file) override;
  // Settings of another length than 26 are skipped; the defaults stay.
  void ReadToolSettings(std::int16_t file) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0,
                                 std::int32_t = 0) const override {
    return kLightElementSize;
  }
  bool IsValidElement(tb::Handle element) const override;
  // A light takes no material: a remap of the materials table leaves it as
  // it is and does not count it as a user; other tables as the 3D kinds.
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  // A light has no extent: its length, area and volume are 0 (its symbol
  // only shows where it is).
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  // A stored light is taken only when its size, kind and counts fit this
  // tool (read in the file's order).
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void SwapElementByteOrder(tb::Handle element) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  void ConvertElementTo3D(tb::Handle*) override {}
  std::int16_t VertexCount(tb::Handle element) const override;
  // Rebuilds the symbol around the position, turned towards the target,
  // and the 3D box holding both and the symbol.
  void ComputeElementBounds(tb::Handle element) override;
  tb::Handle BuildResult() override;
  // Builds a light from given 3D points (position, then target).
  tb::Handle CreateFromPoints(const Coord3* points, std::int16_t count);
  // Calls `before` with the user data (the undo recording), then gives the
  // element this tool's power, cone angle (both truncated) and symbol size.
  // Its kind and coefficients stay.
  bool ApplyLightSettings(tb::Handle element, BeforeChangeProc before, void* userData);
  void SwapLightSettings() { SwapLightToolSettings(settings); }
  // A record of code ±21 gives the light the settings of the light tool
  // whose kind the record's parameter names (this tool when none); any
  // other record is the 3D kind's.
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  // Fills a new light record from the points (view points raised to 3D).
  tb::Handle MakeLight(const Coord3* points, std::int16_t count);
  // The properties panel: the cone angle ('Angl', spot lights only), the
  // power ('Powe') and the symbol size ('Size', a length); a point light
  // shows its picture 'LPic' instead of the angle.
  fw::TView* CreateParamView() override;
  // Direction 1 shows the element's angle, power and size in the panel;
  // direction 2 takes them back into the element.
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;
  // The options dialog: the power, cone angle and size of the tool, shown
  // and taken as whole numbers; with lights selected, they may take the
  // new settings too (undoable).
  void SetUpOptions(bool fromCommand) override;
};

// The edition frames (kinds 46 and 47) are declared in edition_tools.h.

// The free rectangle (kind 51) is the editing tools' own (editing/); the
// tool list makes it by class name.



// The ellipse and elliptical arc tools (kinds 56 and 57) are the drawing
// tools' own (tools2d/); the tool list makes them by class name.

// The publication frame and external-reference kinds (58 and 59) are
// declared in xref_tools.h.

// The transform tools (kinds 60 to 69) are declared in transform_tools.h.

// The trim family (kinds 70 to 73) is the editing tools' own (editing/); the
// tool list makes it by class name.

// The limit-plane tools: four clicks in a vertical view draw two lines;
// the first sets the lower working plane, the second the upper one (a level
// or upright line makes the plane horizontal at its first click's height).
// THLimitPlaneTool reads the height from the first coordinate,
// TVLimitPlaneTool from the second. They make no element (state_tools.cpp).
ORB_TOOL_CLASS_HEAD(THLimitPlaneTool, TTool)
  ToolPoint clicks[4];
  TMainDocument* document = nullptr;  // the owning document, set by the tool list
  double guide[2] = {1000, 0};        // the guide-line vector in pixels
  tb::Point lastGuidePoint{0, 0};
  std::int16_t rememberedKind = 1;  // the space current when the tool was chosen
  std::int16_t spareWord = 0;
  std::int16_t kindBeforeReset = 1;
  void InitDefaults() override;
  bool IsPlaneOrCentreTool() const override { return true; }
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
  void ActivateTool(bool resume, std::int16_t command) override;
  void ClearCoordinateDisplay() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  bool CanStart(tb::Point viewPoint) override;
  bool KeepsFeedback143(std::int16_t) const override { return true; }
  tb::Handle BuildResult() override;
  // The plane (0 lower, 1 upper) through the line of clicks a and b (0-based)
  // standing square to the view.
  virtual void DefinePlaneFromClicks(std::int16_t which, std::int16_t a, std::int16_t b);
  // Which coordinate of a click is the height: 0 first, 1 second.
  virtual int HeightCoordinate() const { return 0; }
};

ORB_TOOL_CLASS_HEAD(TVLimitPlaneTool, THLimitPlaneTool)
  void InitDefaults() override;
  int HeightCoordinate() const override { return 1; }
};

// True when one of the two spaces is 1 or 2 and the other 5 or 6.
bool IsPlanSideViewPair(std::int16_t a, std::int16_t b);

// The 3D view-setting tools (view_set_tools.cpp): two clicks set the 3D
// display's eye point and azimuth in plan (PH), its eye height and
// elevation in a vertical view (PV), both in turn (PHV), its section along
// the viewing direction, or make a new layer universe turned or tilted by
// the drawn line. They make no element.
ORB_TOOL_CLASS_HEAD(TSet3DViewPH, TTool)
  TMainDocument* document = nullptr;  // the owning document, set by the tool list
  TShow3D* display = nullptr;         // the document's 3D display
  ViewTransformRecord savedTransform;
  ViewToolSavedState savedView;       // the drawing view's state before the tool
  std::int16_t savedSpace = 0;
  std::int16_t finishedState = 0;  // 0 active, 2 a result was built
  std::int16_t savedMode = 0;      // the document's drawing mode before the tool
  void InitDefaults() override;
  bool ShowsInPalette() const override { return false; }
  bool IsViewpointTool() const override { return true; }
  void ActivateTool(bool resume, std::int16_t command) override;
  void ClearCoordinateDisplay() override;
  void RedrawFeedback() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // Answers true and leaves the selection as it is.
  bool CanStart(tb::Point viewPoint) override;
  void Finish() override;
  // The eye from the first click, the azimuth toward the second; the
  // section goes off. No element.
  tb::Handle BuildResult() override;
  // The eye and its viewing direction in the drawing view.
  virtual void DrawEyeMarker();
  // Shows the 3D view again (command 1502).
  virtual void AfterViewTool();

  void SaveViewState();
  // Gives the window back its view transform, mode, space and zoom.
  void RestoreViewState(bool verticalForm);
  void DrawMarkerAt(tb::Point eye, tb::Point direction);
};

ORB_TOOL_CLASS_HEAD(TSet3DViewPV, TSet3DViewPH)
  ViewTransformRecord ownTransform;  // the vertical view through the eye
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  void ClearCoordinateDisplay() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // The first click keeps the eye's horizontal place; the second is kept
  // from going below it.
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  // The eye height from the first click, the elevation from both.
  tb::Handle BuildResult() override;
  void DrawEyeMarker() override;
};

ORB_TOOL_CLASS_HEAD(TSet3DViewPHV, TSet3DViewPH)
  void InitDefaults() override;
  // Once finished the height tool (command 141) follows.
  void AfterViewTool() override;
};

// The construction tools (kinds 83, 86 and 87) are the editing tools' own
// (editing/); the tool list makes them by class name.

// Paste special: one click posts a paste command (207) that places the
// clipboard's copy with the corner of its bounds on the clicked point. The
// tool makes no element; with no clipboard view the click is ignored.
ORB_TOOL_CLASS_HEAD(TPasteSpecialTool, TTool)
  void InitDefaults() override;
  tb::Handle BuildResult() override;
};

ORB_TOOL_CLASS_HEAD(TSetUniversHeight, TSet3DViewPV)
  void InitDefaults() override;
  // A side view of the current universe.
  void ActivateTool(bool resume, std::int16_t command) override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  // A new universe tilted by the drawn line.
  tb::Handle BuildResult() override;
  void DrawEyeMarker() override {}
  void AfterViewTool() override { finishedState = 0; }
};

ORB_TOOL_CLASS_HEAD(TSetUniversAzimuth, TSet3DViewPH)
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  // A new universe turned by the drawn line.
  tb::Handle BuildResult() override;
  void DrawEyeMarker() override {}
  void AfterViewTool() override { finishedState = 0; }
};

ORB_TOOL_CLASS_HEAD(TSet3DSectionLine, TSet3DViewPV)
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  // The near and far cut from the two clicks along the viewing line.
  tb::Handle BuildResult() override;
};

// The break tool (kind 92) is the editing tools' own (editing/); the tool
// list makes it by class name.
// clang-format on

// The tool classes of the document's tool list. The element kinds that
// other parts of the program build (groups, dimensions, texts, 3D, editing
// and view tools, ...) are placeholders here: they carry their place in the
// list, their command, capacity, minimum and completion code and their
// answers to the kind questions, and otherwise behave as the base tool.
// Placeholders of tools that make no element of their own build none.
// Keep the classes in step with the tool list (tool_list.cpp).
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/symbol_entries.h"
#include "tools/light_element.h"
#include "tools/select_tool.h"
#include "tools/tool3d.h"
#include "tools/transform_tools.h"
#include "tools/view_tools.h"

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

ORB_TOOL_CLASS_HEAD(TWalkThrough, TTool3D)
  TShow3D* display = nullptr;  // the document's 3D display, set by the tool list
  void InitDefaults() override;
  bool IsWalkPath() const override { return true; }
  bool Is3D(tb::Handle) const override { return false; }
  // Stand-in until the walk-path kind has its own record: the record the
  // polyline's walk-path conversion builds, 230 bytes of header and 26
  // bytes per point (three doubles and an int16).
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t = 0,
                                 std::int32_t = 0) const override {
    return 230 + 26 * points;
  }
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  // Walk paths live in the 3D list.
  std::int16_t ElementSpace(tb::Handle) const override { return 2; }
  void WriteToolSettings(std::int16_t file) override { TTool::WriteToolSettings(file); }
  void ReadToolSettings(std::int16_t file) override;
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
  void WriteToolSettings(std::int16_t file) override;
  // Settings of another length than 26 are skipped; the defaults stay.
  void ReadToolSettings(std::int16_t file) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0,
                                 std::int32_t = 0) const override {
    return kLightElementSize;
  }
  bool IsValidElement(tb::Handle element) const override;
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
};

// The edition frames (kinds 46 and 47) are declared in edition_tools.h.

// The free rectangle (kind 51) is the editing tools' own (editing/); the
// tool list makes it by class name.



// The ellipse and elliptical arc tools (kinds 56 and 57) are the drawing
// tools' own (tools2d/); the tool list makes them by class name.

ORB_TOOL_CLASS_HEAD(TXRefPublishTool, TNotExtudeTool)
  void InitDefaults() override;
  bool IsXRef() const override { return true; }
};

ORB_TOOL_CLASS_HEAD(TXRefSubscriTool, TXRefPublishTool)
  void InitDefaults() override;
  bool IsReferenceSubscriber(tb::Handle element) const override { return element.id != 0; }
};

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

ORB_TOOL_CLASS_HEAD(TSet3DViewPH, TTool)
  TMainDocument* document = nullptr;  // the owning document, set by the tool list
  TShow3D* display = nullptr;         // the document's 3D display
  void InitDefaults() override;
  bool ShowsInPalette() const override { return false; }
  bool IsViewpointTool() const override { return true; }
  // Stand-in until the tool's own behaviour exists: it builds no element.
  tb::Handle BuildResult() override { return tb::kNoHandle; }
};

ORB_TOOL_CLASS_HEAD(TSet3DViewPV, TSet3DViewPH)
  void InitDefaults() override;
};

ORB_TOOL_CLASS_HEAD(TSet3DViewPHV, TSet3DViewPH)
  void InitDefaults() override;
};

// The construction tools (kinds 83, 86 and 87) are the editing tools' own
// (editing/); the tool list makes them by class name.

ORB_TOOL_CLASS_HEAD(TPasteSpecialTool, TTool)
  void InitDefaults() override;
  // Stand-in until the tool's own behaviour exists: it builds no element.
  tb::Handle BuildResult() override { return tb::kNoHandle; }
};

ORB_TOOL_CLASS_HEAD(TSetUniversHeight, TSet3DViewPH)
  void InitDefaults() override;
};

ORB_TOOL_CLASS_HEAD(TSetUniversAzimuth, TSet3DViewPH)
  void InitDefaults() override;
};

ORB_TOOL_CLASS_HEAD(TSet3DSectionLine, TSet3DViewPH)
  void InitDefaults() override;
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
};

// The break tool (kind 92) is the editing tools' own (editing/); the tool
// list makes it by class name.
// clang-format on

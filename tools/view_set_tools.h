// What the 3D view-setting tools (eye point, eye height, section line and
// the universe tools, tool_kinds.h) read and change of the document's 3D
// display. The display's unit installs the services; without them the
// tools change nothing of the display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/layout_records.h"

class TShow3D;
class TMainDocument;
class TLayOutView;

// The camera of the 3D display as the view tools see it.
struct ViewToolCamera {
  double eye[3] = {0, 0, 0};  // x, y, z
  double azimuth = 0;         // degrees
  double elevation = 0;       // degrees
  std::uint8_t section = 0;   // the near and far cut is on
  double nearDepth = 0.001;
  double farDepth = 0.001;
  double focalPixels = 0;  // focal distance of the display in pixels
  double windowWidth = 0;  // the display window's size in pixels
  double windowHeight = 0;
};

struct ViewToolDisplayServices {
  // Fills the camera from the display.
  void (*read)(TShow3D& display, ViewToolCamera& camera) = nullptr;
  // Sets the view point (azimuth, elevation), the eye and the section, and
  // drops the display's rendering.
  void (*write)(TShow3D& display, const ViewToolCamera& camera) = nullptr;
};
ViewToolDisplayServices& ViewToolDisplay();

// The part of a drawing view's saved state that the view tools keep while
// they show their own view: the units, zoom, space, centre and the space
// store's display state (the first 60 bytes of the record), and one 16-bit
// value, the layout's previous plane kind.
inline constexpr std::size_t kViewToolStateBytes = 60;
struct ViewToolSavedState {
  SnapshotRecord view{};
  std::int16_t previousSpace = 1;
  bool taken = false;
};

// Hands the saved state back to the drawing view, which applies it again
// whenever it becomes active. The views' unit installs it; without it the
// layout alone is restored.
using DrawingViewStateKeeper = void (*)(TLayOutView& view, const SnapshotRecord& record);
DrawingViewStateKeeper& KeepDrawingViewStateHook();

// Makes the new layer universe of the universe tools from two angles
// (radians): appended after the others and made current
// (CreateLayerUniverse). Tests may replace it.
using LayerUniverseCreator = void (*)(TMainDocument& document, double angle1, double angle2);
LayerUniverseCreator& CreateLayerUniverseHook();

// The section distance below which a cut counts as none.
inline constexpr double kViewSectionMinimum = 0.001;

// Brings an azimuth into 0..360 by whole turns; 360 stays 360.
double NormalizeEyeAzimuth(double azimuth);
// Azimuth in degrees of an eye at e looking toward t in plan (v, h
// coordinates): the angle between the points less 270, brought into
// 0..360 (360 stays).
double EyeAzimuthOfClicks(double ev, double eh, double tv, double th);
// Elevation in degrees of the two clicks of a vertical view (height first).
double EyeElevationOfClicks(double p0h, double p0w, double p1h, double p1w);
// Distance from the eye e along the viewing line of elevation `e` (radians)
// to the foot of the perpendicular through p, all in the vertical view's
// plane coordinates (height first); 0 when the lines do not meet.
double SectionDistance(double eh, double ew, double elevation, double ph, double pw);

// TShow3D: the 3D display of a drawing. The camera through which the 3D
// elements are seen, the projection, the rendering settings saved with the
// drawing (Show3DSettings), the results of the last rendering and the light
// records of the shaded renderer.
#pragma once

#include <cstdint>

#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"
#include "render3d/show3d_settings.h"

class TLayOut;
class TLayerG;
class TToolHandler;
struct ExportRecord;
namespace fw {
class TView;
}

// One light of a shaded rendering: a light-source element (kind 4) or the
// sun (kind 5). Its camera (frame, position, lens, raster rectangle) looks
// at the scene; its rasters, made once per scene, wait in its temporary
// file (open while the record lives) for the lighting pass.
struct LightRecord {
  double frame[3][3] = {};  // viewAxisU, viewAxisV, viewDirection
  double position[3] = {0, 0, 0};
  float lens = 0;
  tb::Rect rasterRect{};
  std::int32_t rasterCount = 1;
  float rasterLeft = 0;
  float rasterTop = 0;
  float lensAgain = 0;
  std::int16_t rasterWidth = 0;
  std::int16_t rasterHeight = 0;
  std::uint8_t fromElement = 0;  // also the light camera's perspective
  std::int32_t power = 0;
  float azimuth = 0;
  float elevation = 0;
  float attenuation[3] = {0, 0, 0};  // constant, linear, quadratic
  std::int16_t kind = 5;
  tb::Str63 fileName;
  std::int16_t volume = 0;
  std::int32_t directory = 0;
  std::int16_t fileRef = 0;  // 0: no open file
  std::uint8_t rastersMade = 0;
};

#pragma pack(push, 2)
// The camera of the kept rendered picture.
struct RenderedPictureInfo {
  std::int32_t zero = 0;
  double azimuth = 0;
  double elevation = 0;
  double eyePoint[3] = {0, 0, 0};
  double lens = 0;
  double zoom = 0;
  std::uint8_t perspective = 0;
  double nearDepth = 0;
  double farDepth = 0;
  double clipFlag = 0;
};
#pragma pack(pop)

class TShow3D : public fw::TObject, public Show3DSettings {
  ORB_FW_DECLARE_CLASS(TShow3D)

 public:
  TShow3D() = default;
  TShow3D(const TShow3D&) = default;
  ~TShow3D() override = default;

  // Binds the display to the document and sets the camera and the
  // rendering defaults.
  void AttachToDocument(TLayOut* layout, TLayerG* list, fw::TObject* materialTable,
                        fw::TView* displayView);
  // Takes y first, then x, then z.
  void SetEyePoint(const double* y, const double* x, const double* z);
  void FreeSegmentLists();

  double pictureScale = 1.0;
  TLayOut* layOut = nullptr;
  fw::TView* view = nullptr;
  TLayerG* objectList = nullptr;
  TToolHandler* toolHandler = nullptr;
  tb::Handle renderedPicture;
  fw::TObject* materials = nullptr;
  tb::Handle segmentLists;  // element handles, segmentListCount valid
  tb::Handle lightRecords;  // LightRecord, lightCount of them
  // The settings block (Show3DSettings) comes here in the stored order.
  std::int32_t renderMode = 1;  // 1 wireframe, 2 hidden lines, 3 shaded
  tb::Rect windowRect;
  std::uint8_t drawingOffWindow = 0;
  std::int32_t segmentListCount = 0;
  // The segment lists hold what a stopped hidden-line build left: shown,
  // but built again before they are converted or copied.
  bool segmentListsIncomplete = false;
  tb::Handle textureFrames;
  std::int32_t lightCount = 0;
  std::int32_t lightRasterCount = 0;
  std::int32_t reflectivePolygonCount = 0;
  std::int32_t transparentPolygonCount = 0;
  std::int32_t materialPolygonCount = 0;
  std::int32_t polygonCount = 0;
  std::int16_t tileRows = 0;
  std::int16_t tileColumns = 0;
  std::int16_t movieHeight = 240;
  std::int16_t movieWidth = 320;
  std::uint8_t clipDepth = 0;
  double nearDepth = 0.001;
  double farDepth = 0.001;
  std::int32_t projectionKind = 1;  // 0 parallel, 1 perspective, 2 depth-clipped
  double exposureFactor = 0.0;
  std::uint8_t stereo = 0;
  RenderedPictureInfo pictureInfo;
  ExportRecord* pendingExport = nullptr;
  std::uint8_t previewRendering = 0;
  // The camera shows what someone chose: the 3D view's fit, a view tool,
  // or a drawing read with a camera of its own. The 3D panes' first-display
  // fit leaves such a camera alone. Not saved.
  bool cameraPlaced = false;
};

// Pixels per world unit in parallel projection.
extern double gShow3DInverseScale;
// The display of the 3D view being drawn into.
extern TShow3D* gCurrentShow3D;

void UpdateShow3DInverseScale(TShow3D& display);
void SetViewPoint(TShow3D& display, double azimuthDegrees, double elevationDegrees);
// Frames the box (corners min and max) along the current viewing direction
// in a pane of the given pixel size: the eye goes on the line through the
// box's centre, outside the box, at the distance of the first-display fit
// (the box's mean half width seen at the lens over the pane's mean half
// size, beyond its nearest corner). In perspective the eye moves back
// further, until the sphere through the box's corners fits nine tenths of
// the pane's narrower half, so that every corner shows with a margin. The
// viewing angles stay.
void FitCameraToBox(TShow3D& display, const double min[3], const double max[3], double paneHeight,
                    double paneWidth);
// Drops every rendering result and returns the display to wireframe.
void InvalidateRendering(TShow3D& display);
void ReleaseLightRecords(TShow3D& display);
// Resets the background of the current (front) document's display windows
// and redraws them: each of its three drawing-window slots whose window
// shows its 3D pane gets the 3D-look face colour and redraws. Without a
// current document nothing happens.
void RefreshDisplayWindows();
// The procedure RefreshDisplayWindows runs: the drawing views, which know
// the front document and its windows, install it at start-up (null: no
// windows to refresh). Answers the previous one.
using DisplayWindowsRefresher = void (*)();
DisplayWindowsRefresher SetDisplayWindowsRefresher(DisplayWindowsRefresher refresher);
// Brings the 3D display window of the display's document forward (a
// drawing window showing its 3D pane), or opens the document's window of
// mode 3; false when the display has no document or no window opened.
bool OpenShow3DWindow(TShow3D& display);

// Sets the sun's altitude and azimuth (degrees) and the unit vector towards
// it, through the light tools' angle setter (SetLightAngles).
void SetSunAngles(TShow3D& display, double altitudeDegrees, double azimuthDegrees);

// The six standard views; any other view leaves the angles and signs 0.
void StandardViewAngles(std::int16_t view, float& azimuth, float& elevation);
double StandardViewSign(std::int16_t view);
bool IsLightSourceElement(tb::Handle element);
// A colour as a pixel 0x00RRGGBB, each channel's high byte scaled by
// `factor` (the scene build packs two for every polygon).
inline std::uint32_t PackRGBToPixel(const tb::RGBColor& colour, double factor) {
  auto channel = [factor](std::uint16_t c) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>((c >> 8) * factor)) & 0xFF;
  };
  return (channel(colour.red) << 16) | (channel(colour.green) << 8) | channel(colour.blue);
}

// While it exists the list's visible-element iteration works whatever its
// flags were: enabled on, second flag off; both are put back at the end.
class TVisiLayerG {
 public:
  explicit TVisiLayerG(TLayerG* list);
  ~TVisiLayerG();
  TVisiLayerG(const TVisiLayerG&) = delete;
  TVisiLayerG& operator=(const TVisiLayerG&) = delete;

 private:
  std::uint8_t savedEnabled_ = 0;
  std::uint8_t savedSecond_ = 0;
  TLayerG* list_ = nullptr;
};

// Registers the class records of the 3D display unit and lets documents
// make their displays.
void Show3DUnitInit();

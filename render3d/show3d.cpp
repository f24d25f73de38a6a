/*
 * Keeps the camera, the sun and the rendering results of a 3D display, and offers them to
 * documents through a table of functions. Show3DUnitInit installs that table and has to run before
 * a document makes a display; CreateDisplay then sets the defaults, and the object list and tool
 * handler are bound afterwards. The table's changes of projection, stereo or depth limit pass
 * through InvalidateRendering, which frees the outlines and the picture and returns to wireframe.
 * Light records have a release of their own because they also own open temporary files. The
 * inverse scale, the current display and the window refresher are globals shared by all displays.
 */
#include "render3d/show3d.h"

#include "document/element_edits.h"
#include "document/exchange_dispatch.h"
#include "render3d/export/compression_dialog.h"
#include "render3d/export/panorama_export.h"
#include "render3d/export/standard_view.h"
#include "render3d/render_options_window.h"
#include "render3d/walk_frames.h"

#include "render3d/display/conversion.h"
#include "render3d/display/face_outlines.h"
#include "render3d/display/plan_view.h"
#include "render3d/export/locations.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/rendered_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "attributes/material_document.h"
#include "core/layout.h"
#include "core/memory_blocks.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/main_document.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"
#include "platform/framework/object.h"
#include "render3d/display_dialogs.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/show3d_section.h"
#include "tools/light_element.h"

double gShow3DInverseScale = 1.0;
TShow3D* gCurrentShow3D = nullptr;

namespace {

DisplayWindowsRefresher gRefresher = nullptr;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

struct StandardView {
  float azimuth, elevation;
  double sign;
};
// Indexed by view - 1. The sign is that of the one axis the view looks along: view 3 (-90, 0)
// gives the direction (1, 0, 0) and sign 1, view 4 (90, 0) gives (-1, 0, 0) and sign -1.
constexpr StandardView kStandardViews[6] = {{-90, -90, -1.0}, {-90, 90, 1.0}, {-90, 0, 1.0},
                                            {90, 0, -1.0},    {180, 0, 1.0},  {0, 0, -1.0}};

}  // namespace

ORB_FW_DEFINE_CLASS(TShow3D, TObject)

void TShow3D::AttachToDocument(TLayOut* layout, TLayerG* list, fw::TObject* materialTable,
                               fw::TView* displayView) {
  view = displayView;
  materials = materialTable;
  objectList = list;
  perspective = 1;
  // Altitude comes first here, azimuth second; SetViewPoint below takes azimuth first.
  SetSunAngles(*this, 30.0, 70.0);
  lightCount = 0;
  // The handles are overwritten, not freed, so a display must hold no rendering results when it is
  // attached.
  segmentLists = tb::kNoHandle;
  renderedPicture = tb::kNoHandle;
  antiAliasing = 1;
  resolution = 72;
  ambientLight = 64;
  layOut = layout;
  lens = 400.0;
  // Reads layOut, so it has to follow that assignment.
  UpdateShow3DInverseScale(*this);
  SetViewPoint(*this, -90.0, 0.0);
  eyePoint[0] = eyePoint[1] = eyePoint[2] = 0.0;
  cameraPlaced = false;
  renderMode = 1;
  drawingOffWindow = 0;
  lightRecords = tb::kNoHandle;
  naturalLight = 0;
  artificialLights = 1;
  lightRasterBudget = 2000;
  brightness = 100;
  tileColumns = 0;
  tileRows = 0;
  segmentListCount = 0;
  segmentListsIncomplete = false;
}

void TShow3D::SetEyePoint(const double* y, const double* x, const double* z) {
  eyePoint[0] = *x;
  eyePoint[1] = *y;
  eyePoint[2] = *z;
}

void TShow3D::FreeSegmentLists() {
  if (segmentLists) {
    // Four bytes a handle. The smaller of count and capacity is used, so a count larger than the
    // block never reads past its end.
    const std::int32_t capacity = tb::GetHandleSize(segmentLists) / 4;
    const std::int32_t n = std::min(segmentListCount, capacity);
    for (std::int32_t i = 0; i < n; ++i) {
      std::uint32_t id;
      std::memcpy(&id, tb::Deref(segmentLists) + 4 * i, 4);
      tb::Handle element(id);
      // A face outline still holds its depth record.
      if (tb::Handle record = FaceDepthRecordOf(element)) {
        tb::DisposeHandle(record);
        // Clears the element's reference to the record just freed, so that the disposal below does
        // not meet a stale handle.
        std::memset(tb::Deref(element) + 82, 0, 4);
      }
      if (TTool* tool = ToolOfElement(element))
        tool->DisposeElement(&element);
      else
        tb::DisposeHandle(element);
    }
    segmentLists = FreeBlock(segmentLists);
  }
  segmentListCount = 0;
}

// Sets a global, so the display updated last decides the scale. A pixel length of 0.5 gives 2
// pixels per world unit; without a layout or a positive length the former value stays.
void UpdateShow3DInverseScale(TShow3D& display) {
  // The world length of one screen pixel at the layout's zoom: a parallel
  // projection shows the model at the zoom of the plans, and the zoom
  // commands, which the 3D view offers in parallel projection, reach it.
  if (display.layOut && display.layOut->pixelLengthFirst > 0)
    gShow3DInverseScale = 1.0 / display.layOut->pixelLengthFirst;
}

// Builds three perpendicular unit vectors from the two angles and leaves the eye where it is.
// Azimuth -90 and elevation 0 give U = (0, 0, -1), V = (0, 1, 0) and the direction (1, 0, 0).
void SetViewPoint(TShow3D& d, double azimuthDegrees, double elevationDegrees) {
  d.viewAzimuth = azimuthDegrees;
  d.viewElevation = elevationDegrees;
  const double a = Radians(azimuthDegrees), b = Radians(elevationDegrees);
  const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  d.viewAxisU[0] = -sa * sb;
  d.viewAxisU[1] = -ca * sb;
  d.viewAxisU[2] = -cb;
  // V depends on the azimuth alone and stays horizontal, so the frame is still defined when the
  // view looks straight up or down.
  d.viewAxisV[0] = ca;
  d.viewAxisV[1] = -sa;
  d.viewAxisV[2] = 0;
  d.viewDirection[0] = -sa * cb;
  d.viewDirection[1] = -ca * cb;
  d.viewDirection[2] = sb;
}

void FitCameraToBox(TShow3D& d, const double min[3], const double max[3], double paneHeight,
                    double paneWidth) {
  const double centre[3] = {(min[0] + max[0]) * 0.5, (min[1] + max[1]) * 0.5,
                            (min[2] + max[2]) * 0.5};
  // The corners about the centre in the camera's axes.
  double across[8][2], along[8];
  // The corners lie symmetrically about the centre, so nearest ends at zero or below, and twice
  // the largest offset is the full span.
  double nearest = 0, spanU = 0, spanV = 0;
  for (int k = 0; k < 8; ++k) {
    const double p[3] = {(k & 1 ? max[0] : min[0]) - centre[0],
                         (k & 2 ? max[1] : min[1]) - centre[1],
                         (k & 4 ? max[2] : min[2]) - centre[2]};
    across[k][0] = d.viewAxisU[0] * p[0] + d.viewAxisU[1] * p[1] + d.viewAxisU[2] * p[2];
    across[k][1] = d.viewAxisV[0] * p[0] + d.viewAxisV[1] * p[1] + d.viewAxisV[2] * p[2];
    along[k] = d.viewDirection[0] * p[0] + d.viewDirection[1] * p[1] + d.viewDirection[2] * p[2];
    nearest = std::min(nearest, along[k]);
    spanU = std::max(spanU, 2 * std::abs(across[k][0]));
    spanV = std::max(spanV, 2 * std::abs(across[k][1]));
  }
  // Mean half size of the pane, and below it the mean half width of the box. A cube of side 2 seen
  // along x in a 400 by 400 pane gives s = 200 and w = 1; with lens 400 the eye is at t = 1 + 1 *
  // 400 / 200 = 3.
  const double s = (paneHeight + paneWidth) * 0.25;
  const double w = (spanU + spanV) * 0.25;
  const double lens = d.lens > 0 ? d.lens : 400.0;
  // Distance of the eye from the centre along the viewing direction.
  double t = -nearest + (s > 0 ? w * lens / s : w);
  if (d.perspective && paneHeight > 0 && paneWidth > 0) {
    // In perspective that distance alone leaves the near side filling the pane
    // edge to edge, and a box seen along its diagonal would pass beyond it.
    // The eye moves back until the sphere through the box's corners fits
    // nine tenths of the pane's narrower half: the whole model shows, with
    // a margin, at the same distance from whichever side it is seen.
    double radius = 0;
    for (int k = 0; k < 8; ++k)
      radius = std::max(radius, std::sqrt(across[k][0] * across[k][0] +
                                          across[k][1] * across[k][1] + along[k] * along[k]));
    const double half = 0.9 * 0.5 * std::min(paneHeight, paneWidth);
    // The edge of the view cone touches the sphere when radius / t equals the sine of the half
    // angle whose tangent is half / lens; solved for t this gives the root. For the cube above,
    // radius 1.73 and half 180 give t = 4.22, which replaces 3.
    t = std::max(t, radius * std::sqrt(1.0 + (lens / half) * (lens / half)));
  }
  // A flat box seen edge-on still gets the eye in front of it.
  if (!(t > -nearest)) t = -nearest + 1.0;
  // Stepping back against the viewing direction keeps the box's centre in the middle of the view.
  const double x = centre[0] - t * d.viewDirection[0], y = centre[1] - t * d.viewDirection[1],
               z = centre[2] - t * d.viewDirection[2];
  d.SetEyePoint(&y, &x, &z);
}

void InvalidateRendering(TShow3D& d) {
  // Must be read before the mode and the picture are reset. A display already in wireframe without
  // a picture causes no redraw here, so callers that changed the view itself refresh once more.
  const bool something = d.renderedPicture || d.renderMode != 1;
  d.FreeSegmentLists();
  d.renderMode = 1;
  d.renderedPicture = FreeBlock(d.renderedPicture);
  // Asks for the largest 32-bit size, so that the heap is compacted after the large blocks have
  // gone.
  tb::CompactMem(0x7FFFFFFF);
  if (something) RefreshDisplayWindows();
  d.pictureScale = 1.0;
}

// Closes and deletes the temporary file of each record before freeing the block, since the records
// hold the only file references used here. Without a block it just resets the count, so a repeated
// call does no harm.
void ReleaseLightRecords(TShow3D& d) {
  if (d.lightRecords) {
    const std::int32_t capacity =
        tb::GetHandleSize(d.lightRecords) / static_cast<std::int32_t>(sizeof(LightRecord));
    // Every record of the block: a scene stopped half-way may hold more
    // open files than the count says.
    const std::int32_t n = capacity;
    for (std::int32_t i = 0; i < n; ++i) {
      LightRecord r;
      std::memcpy(static_cast<void*>(&r), tb::Deref(d.lightRecords) + i * sizeof(LightRecord),
                  sizeof r);
      // Zero marks a record that never opened a file or whose slot was not filled.
      if (r.fileRef == 0) continue;
      // The results of closing and deleting are of no interest here.
      (void)tb::FSClose(r.fileRef);
      tb::FSSpec spec{};
      if (tb::FSMakeFSSpec(r.volume, r.directory, r.fileName.View(), &spec) == 0)
        (void)tb::FSpDelete(spec);
    }
    d.lightRecords = FreeBlock(d.lightRecords);
  }
  d.lightCount = 0;
}

// Answers the former procedure so that a caller can put it back later.
DisplayWindowsRefresher SetDisplayWindowsRefresher(DisplayWindowsRefresher refresher) {
  DisplayWindowsRefresher previous = gRefresher;
  gRefresher = refresher;
  return previous;
}

void RefreshDisplayWindows() {
  if (gRefresher) gRefresher();
}

// Reaches the document through the tool handler, so it answers false until BindToolHandler has
// supplied one.
bool OpenShow3DWindow(TShow3D& d) {
  TMainDocument* document = d.toolHandler ? d.toolHandler->document : nullptr;
  return document && document->OpenDisplayWindow();
}

// SetLightAngles works on a light record, so a temporary one carries the angles in, and its angles
// and direction are copied back to the display.
void SetSunAngles(TShow3D& d, double altitudeDegrees, double azimuthDegrees) {
  LightAngles record;
  SetLightAngles(record, altitudeDegrees, azimuthDegrees);
  d.sunAltitude = record.first;
  d.sunAzimuth = record.second;
  for (int i = 0; i < 3; ++i) d.sunDirection[i] = record.direction[i];
}

void StandardViewAngles(std::int16_t view, float& azimuth, float& elevation) {
  // Any other number leaves the caller's two variables untouched, so they need values beforehand.
  if (view < 1 || view > 6) return;
  azimuth = kStandardViews[view - 1].azimuth;
  elevation = kStandardViews[view - 1].elevation;
}

double StandardViewSign(std::int16_t view) {
  return view >= 1 && view <= 6 ? kStandardViews[view - 1].sign : 0.0;
}

bool IsLightSourceElement(tb::Handle element) {
  const TTool* tool = ToolOfElement(element);
  return tool && (tool->commandNumber == 2572 || tool->commandNumber == 2573);
}

// Saves both flags before changing them. Guards on the same list may be nested, as they end in
// reverse order and each puts back what it found; the list has to outlive its guard.
TVisiLayerG::TVisiLayerG(TLayerG* list) : list_(list) {
  if (!list_) return;
  savedEnabled_ = list_->active;
  savedSecond_ = list_->readOnly;
  list_->readOnly = 0;
  list_->active = 1;
}

TVisiLayerG::~TVisiLayerG() {
  if (!list_) return;
  list_->active = savedEnabled_;
  list_->readOnly = savedSecond_;
}

// Declared ahead because the definition needs the binding table at the end of the file.
void InstallShow3DBinding();

void Show3DUnitInit() {
  // The places the sun is placed from, and their keeping in the preferences.
  InitLocations();
  // The unit's classes in their order; those of the 3D modelling tools are
  // registered again here as they join the program (their own records
  // already name their parents).
  struct Entry {
    const char* name;
    const char* parent;
    std::int32_t size;
  };
  const Entry entries[] = {
      {"TVisiLayerG", "", static_cast<std::int32_t>(sizeof(TVisiLayerG))},
      {"TWalkThrough", "TTool3D", 0},
      {"TPictureTool", "TTool", 0},
      {"TShow3D", "TObject", static_cast<std::int32_t>(sizeof(TShow3D))},
      {"TColorButton", "TButton", 0},
      {"TDummyTool", "TTool", 0},
      {"THLimitPlaneTool", "TTool", 0},
      {"TVLimitPlaneTool", "THLimitPlaneTool", 0},
      {"THashTool", "TTool", 0},
      {"TLightSourceTool", "TTool3D", 0},
      {"TSet3DViewPH", "TTool", 0},
      {"TSet3DViewPHV", "TSet3DViewPH", 0},
      {"TSet3DViewPV", "TSet3DViewPH", 0},
      {"TSetUniversAzimuth", "TSet3DViewPH", 0},
      {"TSetUniversHeight", "TSet3DViewPV", 0},
      {"TSet3DSectionLine", "TSet3DViewPV", 0},
  };
  // Makes the class record of TShow3D known first, so that the loop below finds it.
  TShow3D::ClassRecord();
  InstallShow3DBinding();
  InstallPlanViewServices();
  SetStandardViewRenderer(&RenderStandardViewForDocument);
  SetCompressionDialogRunner(&RunWalkCompressionDialog);
  InstallWalkDisplayServices();
  InstallRenderOptionsWindow();
  for (const Entry& e : entries) {
    const fw::ClassDesc* existing = fw::FindClassDesc(e.name);
    if (std::strcmp(e.name, "TVisiLayerG") == 0) {
      // Registered from the entry itself, as this class is no framework object and has no record
      // of its own.
      fw::RegisterClass(fw::ClassDesc{e.name, e.size, e.parent, nullptr});
    } else if (existing) {
      // Works on a copy, so everything but the parent's name stays as the class registered it.
      fw::ClassDesc desc = *existing;
      desc.parentName = e.parent;
      fw::RegisterClass(desc);
    }
  }
}

namespace {

TShow3D* CreateDisplay(TLayOut* layout, fw::TObject* materials) {
  auto* display = new TShow3D();
  // The object list and the view start as null; the list arrives later through BindObjectList.
  display->AttachToDocument(layout, nullptr, materials, nullptr);
  return display;
}
void BindToolHandler(TShow3D& display, TToolHandler* tools) { display.toolHandler = tools; }
void BindObjectList(TShow3D& display, TLayerG* list) { display.objectList = list; }
void ReleaseDisplay(TShow3D* display) {
  ReleaseLightRecords(*display);
  // May redraw windows, so it runs while the display still exists; the global pointer is cleared
  // next, before Free makes it dangle.
  InvalidateRendering(*display);
  if (gCurrentShow3D == display) gCurrentShow3D = nullptr;
  display->Free();
}

void WriteSettings(const TShow3D& display, std::int16_t file) {
  WriteShow3DSettings(display, file);
}
void ReadSettings(TShow3D& display, std::int16_t file) { ReadShow3DSettings(display, file); }

tb::Handle ConvertToDrawing(TShow3D& display, std::int16_t view, const double eye[3],
                            const double rect[4]) {
  return ConvertShow3DToDrawing(display, view, eye, ClipRect{rect[0], rect[1], rect[2], rect[3]});
}

bool Perspective(const TShow3D& display) { return display.perspective != 0; }
void SetPerspective(TShow3D& display, bool on) {
  // Set before the invalidation, whose redraw would otherwise still show the old projection.
  display.perspective = on ? 1 : 0;
  InvalidateRendering(display);
  // Needed for a display in plain wireframe, for which InvalidateRendering does not refresh.
  RefreshDisplayWindows();
}
bool Stereo(const TShow3D& display) { return display.stereo != 0; }
void ToggleStereo(TShow3D& display) {
  display.stereo = display.stereo ? 0 : 1;
  InvalidateRendering(display);
}

void RunRenderOptions(TShow3D& display) { (void)RunRenderOptionsDialog(display); }
void SetDepthLimit(TShow3D& display, bool on) {
  // An unchanged setting returns early and so keeps a finished picture.
  if ((display.clipDepth != 0) == on) return;
  display.clipDepth = on ? 1 : 0;
  InvalidateRendering(display);
  RefreshDisplayWindows();
}

bool DepthLimit(const TShow3D& display) { return display.clipDepth != 0; }

void DropRendering(TShow3D& display) {
  InvalidateRendering(display);
  // The texture cache takes no display as argument: it is shared, and other displays load their
  // textures again too.
  FreeRenderTextures();
  ReleaseLightRecords(display);
}
void ReleaseLights(TShow3D& display) { ReleaseLightRecords(display); }

// Filled by position, so the order must match the fields of Show3DBinding. Several entries have
// the same signature, such as SetPerspective and SetDepthLimit, and swapping them would still
// compile.
constexpr Show3DBinding kBinding{CreateDisplay,
                                 BindToolHandler,
                                 BindObjectList,
                                 ReleaseDisplay,
                                 WriteSettings,
                                 ReadSettings,
                                 ConvertToDrawing,
                                 Perspective,
                                 SetPerspective,
                                 Stereo,
                                 ToggleStereo,
                                 ExportQtvrPanorama,
                                 RerenderPictureElement,
                                 HoldsRendering,
                                 RunRenderOptions,
                                 SetDepthLimit,
                                 DropRendering,
                                 ReleaseLights,
                                 DepthLimit};

}  // namespace

void InstallShow3DBinding() {
  SetShow3DBinding(&kBinding);
  // An edited material drops the renderer's cached textures: the next
  // render reads them afresh.
  SetMaterialTextureInvalidator([](TMainDocument*) { FreeRenderTextures(); });
}

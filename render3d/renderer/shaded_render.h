// The top of the shaded renderer: RenderShow3DInRect renders a display
// into a rectangle in any of the three modes. The shaded mode loads the
// textures, builds the scene and the light rasters, fixes the exposure
// with a small preview when the picture has several tiles (or only
// see-through polygons), then renders tile by tile; each tile's
// anti-aliasing blocks are averaged and recorded into a picture spooled to
// a temporary file, which becomes the display's kept picture. A stereo
// display renders both eyes into files and merges them into a red (first
// eye) and blue (second eye) picture. A cancel between tiles leaves no
// picture, deletes the spool file and shows no alert; every path without a
// picture returns the display to wireframe.
#pragma once

#include <cstdint>

#include "core/offscreen.h"
#include "platform/files/file_spec.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/qd_types.h"
#include "render3d/renderer/render_scene.h"

class TShow3D;

// Set by every shaded RenderShow3DInRect to (stereo == 0): enables the
// alert of a picture too large to load.
extern bool gRenderAlertsEnabled;
inline constexpr std::int16_t kRenderingTooLargeMessage = 59;
inline constexpr std::int16_t kExportingPictureMessage = 145;
inline constexpr std::int16_t kNoPictureExportMessage = 152;
inline constexpr std::int16_t kNoImageFormatMessage = 165;
inline constexpr std::int16_t kNoImageExporterMessageErr = -8961;

struct ExportRecord;
// Exports a finished spool file with the pending export record, or through
// the export save dialog without one. A cancel counts as success; the
// other failures are shown (-8961 with message 165 of list 162).
void ExportSpooledPicture(const ExportRecord* record, const tb::FSSpec& spool);

void RenderShow3DInRect(TShow3D& display, std::int32_t mode, const tb::Rect& rect, bool drawLive);
// Renders the tiles and ends the picture; with `fileOut` the spool file is
// handed over instead of loaded (the caller deletes it). With `drawLive`
// each finished tile is drawn at once into the port current at the start,
// in points (shrunk by the picture scale when it is above 1).
std::int16_t RenderShow3DShaded(TShow3D& display, const tb::Rect& rect, RenderPolygon* polygons,
                                std::int32_t count, TileGrid grid, double scale,
                                std::int16_t renderType, bool drawLive, FileSpecRecord* fileOut);
std::int16_t RenderShow3DStereo(TShow3D& display, const tb::Rect& rect, RenderPolygon* polygons,
                                std::int32_t count, TileGrid grid, double scale,
                                std::int16_t renderType, bool drawLive);
// The preview pass: renders rect once with the given lens and answers the
// exposure it fixed (0 without light records).
std::int16_t RenderShow3DTile(TShow3D& display, const tb::Rect& rect, double lens,
                              RenderPolygon* polygons, std::int32_t count, std::int16_t renderType,
                              double scale, double& exposure);
// Draws the kept picture centred on the origin.
void DrawRenderedPicture(TShow3D& display);
tb::Rect ScaleRectToPoints(const tb::Rect& rect, std::int32_t dpi, std::int32_t antiAliasing);

// The former single entry, kept for callers that want a result code: a
// shaded render of `rect` (points) without live drawing.
std::int16_t RenderShow3DShadedPicture(TShow3D& display, const tb::Rect& rect);
// The averaged pixels of the last tile grid rendered (tests look at them):
// a 32-bit world over the picture frame; none before the first render.
tb::GWorldPtr LastShadedPicture();
// Stereo helpers: grey of each pixel into red (first eye) or blue.
void StereoRedChannel(std::uint32_t* pixels, std::size_t count);
void StereoBlueChannel(std::uint32_t* pixels, std::size_t count);

// The colour and texture pass: every item-buffer value of a tile (the
// 1-based index of a RenderPolygon) becomes a colour: the background, the
// section colour where the near distance cuts a solid, the polygon's flat
// colour, or a texel of its material's texture. A polygon's texture frame
// is made on its first textured pixel of a pass and cleared at the next.
#pragma once

#include <cstdint>

#include "render3d/renderer/render_scene.h"

class TShow3D;

struct ColourPassArea {
  std::int16_t tileTop = 0;  // tile origin in picture coordinates
  std::int16_t tileLeft = 0;
  tb::Rect rect{};  // rows and columns of the tile worked
};

// Colours the rows and columns of `area.rect` (both ends excluded at the
// bottom and right); a mask limits it to pixels whose mask value is `key`.
void ResolvePolygonColours(RenderPolygon* polygons, std::int32_t count,
                           std::uint32_t* const* pixelRows, std::int16_t renderType,
                           const ColourPassArea& area, double scale, float* const* depthRows,
                           TShow3D& display, std::uint32_t* const* maskRows = nullptr,
                           std::uint32_t key = 0);
// What the colour pass makes of a cell where nothing was drawn.
std::uint32_t BackgroundPixel(const TShow3D& display, std::int16_t renderType);
// The whole rectangle with its progress run (message 20 for pass kind 2,
// else 6 of 'STR#' 230).
void ResolveColoursInRects(RenderPolygon* polygons, std::int32_t count,
                           std::uint32_t* const* pixelRows, std::int16_t renderType,
                           const ColourPassArea& area, double scale, float* const* depthRows,
                           TShow3D& display, std::int16_t passKind);

// The colour of a polygon at picture pixel (column, row) of screen depth d:
// its texel when it is textured, else its shaded colour (render type 1) or
// its full colour.
std::uint32_t TexelColorAt(double column, double row, double depth, RenderPolygon& polygon,
                           std::int16_t renderType, double scale, TShow3D& display, double focal);
// Makes the polygon's texture frame in the display's frame block; without
// axes (or room) the polygon falls back to material 1.
void PolygonTextureFrame(RenderPolygon& polygon, TShow3D& display);
// Origin and axes of an element's texture mapping, in camera space when a
// display is given; false when the element has no mapping.
bool ElementTextureAxes(tb::Handle element, double origin[3], double u[3], double v[3],
                        const float normal[3], const TShow3D* display);
// The texture frame of loop `face` (from 1) of an element's mesh, in the
// drawing's axes: the mapping's origin and two unit axes. The flat and
// cylindrical mappings (and an element without a mapping kind) take the
// directions from the origin to the element's two axis points; the other
// kinds turn them to the face, as the renderer does. False without mesh
// fields.
bool FaceTextureFrame(tb::Handle element, const struct MeshLists& mesh, std::int32_t face,
                      double origin[3], double u[3], double v[3]);
// Starts handing out texture frames from the first entry again.
void ResetTextureFrames(RenderPolygon* polygons, std::int32_t count);
// The application's section colour, packed.
std::uint32_t SectionColourPixel();

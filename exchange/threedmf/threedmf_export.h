// The 3DMF export: the visible 3D elements of the current drawing space
// (members of groups included) written as one binary 3DMF file. The file
// holds, in order: view hints with the light group (an ambient light, the
// 3D display's directional light when its light switch is on, and a point
// or spot light for every light-source element), the interpolation (none),
// backfacing (both sides) and fill (filled) styles, and the display group:
// one mesh per element with its colour for every face (the mesh's own
// attribute set), its holes as
// contours, and, when its material has a texture, the texture shader
// (written in full before each mesh that uses it) and per-corner texture
// coordinates. A drawing point (x, y, z) is written as (y, x, z).
//
// The file is written beside the destination under a temporary name and
// renamed over it only once it is complete: a failed export leaves the
// destination as it was.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "exchange/threedmf/threedmf_writer.h"
#include "platform/memory/memory.h"

class TMainDocument;

struct Export3DMFContext {
  TMainDocument* document = nullptr;
  std::int32_t result = 0;
  std::int32_t firstWarning = 0;
  std::int32_t largestVertexCount = 0;
  // The lights and the display group's objects, as written.
  Q3BinaryWriter lights{false};
  Q3BinaryWriter display{false};
  bool sceneBuilt = false;
  // The texture shader of material indices 2..257 once made (empty: none).
  std::array<std::vector<std::uint8_t>, 256> textureShaders;
  std::int32_t meshCount = 0;
  std::int32_t lightCount = 0;
};

// Writes the document's 3D model to `destination`; 0 or the error of the
// write (the destination is untouched then).
std::int32_t Export3DMFFile(TMainDocument& document, const std::filesystem::path& destination);

void Build3DMFScene(Export3DMFContext& context);
std::int32_t Write3DMFViewFile(Export3DMFContext& context,
                               const std::filesystem::path& destination);
void Build3DMFMeshForElement(tb::Handle element, Export3DMFContext& context);

// The picture drawn into width × height 32-bit pixels stored alpha (0xFF),
// red, green, blue; false when it cannot be made.
bool PictureToPixmapStorage(tb::PicHandle picture, std::int32_t width, std::int32_t height,
                            std::vector<std::uint8_t>& pixels);

// The texture coordinates of a corner: d = P − O, u = U·d, v = V·d; for the
// cylindrical mapping (kind 4) u' = (size × 2π / scale) × (angle / 360) ×
// repeat with angle 0 when v = 0, 90 when u = 0, else atan |v / u|, and
// v' = √(|d|² − u² − v²).
void ThreeDMFTextureCoordinates(const double d[3], const double u[3], const double v[3],
                                std::int16_t mappingKind, double mappingSize, double textureScale,
                                std::int32_t repeat, float& outU, float& outV);

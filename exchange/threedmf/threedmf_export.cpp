#include "exchange/threedmf/threedmf_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <span>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/material_library.h"
#include "core/alerts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/update_area.h"
#include "exchange/threedmf/threedmf_file.h"
#include "platform/files/os_errors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/resources/resource_strings.h"
#include "render3d/renderer/colour_pass.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

constexpr std::int32_t kLightConeOffset = 574;
constexpr std::int16_t kCylindricalMapping = 4;
constexpr std::uint32_t kAttenuationNone = 0, kAttenuationInverseSquare = 2;
constexpr std::uint32_t kFallOffExponential = 2;

Show3DSettings DisplayOf(const TMainDocument& doc) {
  if (doc.show3D) return static_cast<const Show3DSettings&>(*doc.show3D);
  return Show3DSettings{};
}

// A drawing point or direction as written: (y, x, z).
// A drawing point or direction in the file's axes: the inverse of the
// reading of 3DMF files, which takes a file's (X, Y, Z) as (-Z, X, Y), so
// that a model written and read again stands as it stood.
Q3Point ToFileAxes(double x, double y, double z) { return {float(y), float(z), float(-x)}; }

void WriteLightData(Q3BinaryWriter& w, bool on, float brightness) {
  w.Begin(q3t::kLightData);
  w.U32(on ? 1 : 0);
  w.F32(brightness);
  w.F32(1);
  w.F32(1);
  w.F32(1);
  w.End();
}

// ---- Member traversal -----------------------------------------------------------------

std::int32_t VertexCountOf(tb::Handle element) {
  MeshLists lists;
  if (GetMeshLists(element, lists)) return lists.vertexCount;
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}

void MeasureMeshVertexCount(tb::Handle* element, void* data) {
  auto& context = *static_cast<Export3DMFContext*>(data);
  TTool* tool = ToolOfElement(*element);
  if (!tool || !tool->Is3D(*element)) return;
  context.largestVertexCount = std::max(context.largestVertexCount, VertexCountOf(*element));
}

void ForEachMemberMeasure(tb::Handle* element, void* data) {
  if (TTool* tool = ToolOfElement(*element))
    tool->ForEachMemberEx(element, MeasureMeshVertexCount, data);
}

void BuildMeshProc(tb::Handle* element, void* data) {
  Build3DMFMeshForElement(*element, *static_cast<Export3DMFContext*>(data));
}

void ForEachMemberBuildMesh(tb::Handle* element, void* data) {
  if (TTool* tool = ToolOfElement(*element)) tool->ForEachMemberEx(element, BuildMeshProc, data);
}

void ForEachVisible3D(Export3DMFContext& context, ElementProc proc) {
  TLayerHandler* space = context.document->currentSpace;
  TLayerG* list = space ? space->list3D : nullptr;
  if (!list) return;
  list->ObjectListBeginIteration();
  tb::Handle element;
  while (list->ObjectListNextVisible(&element)) {
    if (TTool* tool = ToolOfElement(element)) tool->ForEachMemberEx(&element, proc, &context);
  }
}

// ---- Lights -------------------------------------------------------------------------------

void AddLightForElement(tb::Handle element, Export3DMFContext& context) {
  const ElementRecord* e = ElementHeader(element);
  const std::int32_t size = tb::GetHandleSize(element);
  const std::int32_t n = e ? e->pointCount : 0;
  if (n < 1 || size < kMeshVertexOffset + 26 * n) return;
  const auto* v = reinterpret_cast<const MeshVertex*>(tb::Deref(element) + kMeshVertexOffset);
  const bool on = DisplayOf(*context.document).artificialLights == 1;
  Q3BinaryWriter& w = context.lights;
  w.Begin(q3t::kContainer);
  if (n == 1) {
    w.Begin(q3t::kPointLight);
    w.Point(ToFileAxes(v[0].x, v[0].y, v[0].z));
    w.U32(kAttenuationInverseSquare);
    w.U32(1);  // casts shadows
    w.End();
    WriteLightData(w, on, 0.2f);
  } else {
    std::int32_t cone = 0;
    if (size >= kLightConeOffset + 4) std::memcpy(&cone, tb::Deref(element) + kLightConeOffset, 4);
    // The spot light points from its first vertex to its second.
    double d[3] = {v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Q3Point direction{0, 1, 0};
    if (length > 0) direction = ToFileAxes(d[0] / length, d[1] / length, d[2] / length);
    const float hot = float(cone * std::numbers::pi / 180.0);
    w.Begin(q3t::kSpotLight);
    w.Point(ToFileAxes(v[0].x, v[0].y, v[0].z));
    w.Point(direction);
    w.U32(1);  // casts shadows
    w.U32(kAttenuationNone);
    w.F32(hot);
    w.F32(hot * 0.9f + hot);
    w.U32(kFallOffExponential);
    w.End();
    WriteLightData(w, on, 1.0f);
  }
  w.End();
  ++context.lightCount;
}

// ---- Textures -----------------------------------------------------------------------------

const std::vector<std::uint8_t>* TextureShaderFor(Export3DMFContext& context, std::int16_t m,
                                                  tb::PicHandle picture) {
  std::vector<std::uint8_t>& slot = context.textureShaders[std::size_t(m - 2)];
  if (!slot.empty()) return &slot;
  const tb::Rect box = tb::GetPictureFrame(picture);
  const std::int32_t width = box.right - box.left, height = box.bottom - box.top;
  std::vector<std::uint8_t> pixels;
  if (!PictureToPixmapStorage(picture, width, height, pixels)) return nullptr;
  Q3BinaryWriter w(false);
  w.Begin(q3t::kContainer);
  w.Empty(q3t::kTextureShader);
  w.Begin(q3t::kPixmapTexture);
  w.U32(std::uint32_t(width));
  w.U32(std::uint32_t(height));
  w.U32(std::uint32_t(width) * 4);  // row bytes
  w.U32(32);                        // pixel size
  w.U32(0);                         // 32-bit RGB
  w.U32(0);                         // big-endian bits
  w.U32(0);                         // big-endian bytes
  w.Bytes(pixels);
  w.End();
  w.End();
  slot = w.Data();
  return &slot;
}

}  // namespace

// ---- Texture coordinates ------------------------------------------------------------------

void ThreeDMFTextureCoordinates(const double d[3], const double u[3], const double v[3],
                                std::int16_t mappingKind, double mappingSize, double textureScale,
                                std::int32_t repeat, float& outU, float& outV) {
  double pu = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
  double pv = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
  if (mappingKind == kCylindricalMapping) {
    double angle = 0;
    if (pv == 0) {
      angle = 0;
    } else if (pu == 0) {
      angle = 90;
    } else {
      angle = std::atan(std::fabs(pv / pu)) * 57.29577951308232;
    }
    // A texture of scale 0 has no circumference to wrap around.
    const double around = textureScale != 0 ? mappingSize * 2 * std::numbers::pi / textureScale : 0;
    const double along = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - (pu * pu + pv * pv);
    const double newU = around * (angle / 360.0) * repeat;
    pv = std::sqrt(std::max(0.0, along));
    pu = newU;
  }
  outU = float(pu);
  outV = float(pv);
}

bool PictureToPixmapStorage(tb::PicHandle picture, std::int32_t width, std::int32_t height,
                            std::vector<std::uint8_t>& pixels) {
  if (!picture || width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  const tb::Rect bounds{0, 0, std::int16_t(height), std::int16_t(width)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, tb::CTabHandle{}, nullptr, 0) != 0 || !world) return false;
  tb::SetGWorld(world, nullptr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  tb::LockPixels(pm);
  tb::EraseRect(&bounds);
  tb::DrawPicture(picture, &bounds);
  bool made = true;
  try {
    pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
  } catch (const std::bad_alloc&) {
    made = false;
  }
  if (made) {
    const std::uint8_t* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pm));
    const std::int32_t rowBytes = tb::GetPixRowBytes(pm) & 0x3FFF;
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = base + std::size_t(y) * rowBytes;
      for (std::int32_t x = 0; x < width; ++x) {
        std::uint32_t p = 0;
        std::memcpy(&p, row + 4 * x, 4);
        std::uint8_t* out = &pixels[(std::size_t(y) * width + x) * 4];
        out[0] = 0xFF;
        out[1] = std::uint8_t(p >> 16);
        out[2] = std::uint8_t(p >> 8);
        out[3] = std::uint8_t(p);
      }
    }
  }
  tb::UnlockPixels(pm);
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  return made;
}

// ---- One element --------------------------------------------------------------------------

void Build3DMFMeshForElement(tb::Handle element, Export3DMFContext& context) {
  TTool* tool = ToolOfElement(element);
  if (!tool || !tool->Is3D(element)) return;
  if (tool->IsLightSource()) {
    AddLightForElement(element, context);
    return;
  }
  MeshLists lists;
  const Mesh3DFields* fields = MeshFieldsOf(element);
  if (!fields || !GetMeshLists(element, lists) || lists.vertexCount < 1) return;
  const Mesh3DFields f = *fields;
  TMainDocument& doc = *context.document;

  // The material's texture, when it has one.
  const std::vector<std::uint8_t>* shader = nullptr;
  MaterialRecord material{};
  if (f.material >= 2 && f.material <= 257) {
    if (TAttributeTables* tables = DocumentAttributeTables(doc)) {
      tb::PicHandle texture, levels;
      if (tables->Materials().MaterialsGetRecord(f.material, &material, &texture, &levels)) {
        if (texture) shader = TextureShaderFor(context, f.material, texture);
      }
      if (texture) tb::DisposeHandle(texture);
      if (levels) tb::DisposeHandle(levels);
    }
  }
  // The cylindrical mapping's scale and repeat come from the renderer's
  // material table, which the renderer builds when it renders; while it
  // holds no entry for the material, from the material's own record.
  const MaterialRecord* mapping = &material;
  if (const RenderMaterialEntry* e = RenderMaterialEntryAt(f.material); e && e->materialId != 0)
    mapping = &e->record;
  const double textureScale = mapping->horizontalSize;
  const std::int32_t repeat = mapping->levelSizes[0][1];

  // The loops that can be written: every corner names a vertex of the
  // element, and a hole follows an outer loop.
  struct Loop {
    std::int32_t first;  // 0-based place of the first corner
    std::int32_t n;
    bool hole;
    std::int32_t face;    // the face (outer loop) it belongs to
    std::int32_t record;  // the loop record (from 1) of the outer loop
  };
  std::vector<Loop> loops;
  std::int32_t faces = 0, contours = 0;
  for (std::int32_t t = 0; t < lists.faceCount; ++t) {
    const MeshLoopRecord& r = lists.faces[t];
    const std::int32_t n = r.last - r.first;  // the closing repeat is not a corner
    if (n < 1 || r.first < 1 || r.last > lists.indexCount) continue;
    bool inside = true;
    for (std::int32_t k = r.first; k < r.last; ++k) {
      const std::int32_t number = lists.indices[k - 1];
      if (number < 1 || number > lists.vertexCount) inside = false;
    }
    if (!inside) continue;
    const bool hole = r.hole != 0;
    if (hole && faces == 0) continue;
    loops.push_back({r.first - 1, n, hole, hole ? faces - 1 : faces,
                     hole ? loops.back().record : t + 1});
    if (hole) {
      ++contours;
    } else {
      ++faces;
    }
  }

  if (shader) context.display.Bytes(*shader);
  Q3BinaryWriter& w = context.display;
  const std::uint32_t nv = std::uint32_t(lists.vertexCount);
  w.Reserve(std::size_t(lists.vertexCount) * 12 + std::size_t(lists.indexCount) * 4 +
            std::size_t(faces) * 4 + 64);
  w.Begin(q3t::kContainer);
  w.Begin(q3t::kMesh);
  w.U32(nv);
  for (std::int32_t i = 0; i < lists.vertexCount; ++i) {
    const MeshVertex& v = lists.vertices[i];
    w.Point(ToFileAxes(v.x, v.y, v.z));
  }
  w.U32(std::uint32_t(faces));
  w.U32(std::uint32_t(contours));
  for (const Loop& loop : loops) {
    w.I32(loop.hole ? -loop.n : loop.n);
    for (std::int32_t k = 0; k < loop.n; ++k)
      w.Index(nv, std::uint32_t(lists.indices[loop.first + k] - 1));
  }
  w.End();
  // Every face carries the element's colour: one attribute set, written
  // once as the mesh's own, holds it for all of them.
  w.Begin(q3t::kContainer);
  w.Empty(q3t::kAttributeSet);
  w.Begin(q3t::kDiffuseColour);
  w.F32(f.penColour.red / 65535.0f);
  w.F32(f.penColour.green / 65535.0f);
  w.F32(f.penColour.blue / 65535.0f);
  w.End();
  w.End();
  if (shader) {
    std::uint32_t corners = 0;
    for (const Loop& loop : loops) corners += std::uint32_t(loop.n);
    w.Begin(q3t::kContainer);
    w.Begin(q3t::kMeshCorners);
    w.U32(corners);
    for (const Loop& loop : loops) {
      for (std::int32_t k = 0; k < loop.n; ++k) {
        w.U32(std::uint32_t(lists.indices[loop.first + k] - 1));
        w.U32(1);
        w.U32(std::uint32_t(loop.face));
      }
    }
    w.End();
    // Each face takes its texture frame; its holes keep it.
    for (const Loop& loop : loops) {
      double o[3] = {0, 0, 0}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
      FaceTextureFrame(element, lists, loop.record, o, u, v);
      for (std::int32_t k = 0; k < loop.n; ++k) {
        const MeshVertex& p = lists.vertices[lists.indices[loop.first + k] - 1];
        const double d[3] = {p.x - o[0], p.y - o[1], p.z - o[2]};
        float tu = 0, tv = 0;
        ThreeDMFTextureCoordinates(d, u, v, f.mappingType, f.mappingRadius, textureScale, repeat,
                                   tu, tv);
        w.Begin(q3t::kContainer);
        w.Empty(q3t::kAttributeSet);
        w.Begin(q3t::kShadingUV);
        w.F32(tu);
        w.F32(tv);
        w.End();
        w.End();
      }
    }
    w.End();
  }
  w.End();
  ++context.meshCount;
}

// ---- The scene and the file ---------------------------------------------------------------

void Build3DMFScene(Export3DMFContext& context) {
  ResetRunningBounds();
  ForEachVisible3D(context, ForEachMemberMeasure);
  // The blocks a face's corners need; without them the scene stays empty.
  try {
    std::vector<std::uint32_t> probe(std::size_t(context.largestVertexCount) * 2);
  } catch (const std::bad_alloc&) {
    return;
  }
  context.sceneBuilt = true;
  ForEachVisible3D(context, ForEachMemberBuildMesh);
  const Show3DSettings display = DisplayOf(*context.document);
  const float ambient = display.ambientLight >= 0 && display.ambientLight <= 255
                            ? display.ambientLight / 255.0f
                            : 1.0f;
  Q3BinaryWriter& w = context.lights;
  w.Begin(q3t::kContainer);
  w.Empty(q3t::kAmbientLight);
  WriteLightData(w, true, ambient);
  w.End();
  if (display.artificialLights != 0) {
    double d[3];
    std::memcpy(d, display.sunDirection, sizeof d);
    w.Begin(q3t::kContainer);
    w.Begin(q3t::kDirectionalLight);
    w.Point(ToFileAxes(d[0], d[1], d[2]));
    w.U32(1);  // casts shadows
    w.End();
    WriteLightData(w, true, 1.0f);
    w.End();
  }
}

namespace {

// Everything before the display group's objects.
std::vector<std::uint8_t> FileHead(const Export3DMFContext& context) {
  Q3BinaryWriter w;
  // View hints holding the light group.
  w.Begin(q3t::kContainer);
  w.Empty(q3t::kViewHints);
  w.Begin(q3t::kBeginGroup);
  w.Empty(q3t::kLightGroup);
  w.End();
  w.Bytes(context.lights.Data());
  w.Empty(q3t::kEndGroup);
  w.End();
  // The styles.
  for (std::uint32_t style : {q3t::kInterpolationStyle, q3t::kBackfacingStyle, q3t::kFillStyle}) {
    w.Begin(style);
    w.U32(0);
    w.End();
  }
  // The display group, its objects following.
  w.Begin(q3t::kBeginGroup);
  w.Empty(q3t::kDisplayGroup);
  w.End();
  return w.Finish();
}

std::vector<std::uint8_t> FileTail() {
  Q3BinaryWriter w(false);
  w.Empty(q3t::kEndGroup);
  return w.Finish();
}

}  // namespace

std::int32_t Write3DMFViewFile(Export3DMFContext& context,
                               const std::filesystem::path& destination) {
  const std::vector<std::uint8_t> head = FileHead(context), tail = FileTail();
  const std::span<const std::uint8_t> parts[] = {head, context.display.Data(), tail};
  // A temporary file beside the destination, renamed over it once whole.
  const std::filesystem::path folder =
      destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
  std::string name = ".";
  name += destination.filename().string();
  name += ".XXXXXX";
  std::string pattern = (folder / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return tb::OSErrFromErrno(errno, true);
  int failure = 0;
  for (const auto& bytes : parts) {
    std::size_t done = 0;
    while (failure == 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno != EINTR) failure = errno;
        continue;
      }
      done += std::size_t(n);
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  // The file keeps the permissions of the one it replaces; a new one gets
  // those a newly created file gets.
  if (failure == 0) {
    struct stat old {};
    if (::stat(destination.c_str(), &old) == 0) {
      ::chmod(pattern.c_str(), old.st_mode & 07777);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::chmod(pattern.c_str(), 0666 & ~mask);
    }
  }
  if (failure == 0 && std::rename(pattern.c_str(), destination.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(pattern.c_str());
    return tb::OSErrFromErrno(failure, true);
  }
  return 0;
}

std::int32_t Export3DMFFile(TMainDocument& document, const std::filesystem::path& destination) {
  Export3DMFContext context;
  context.document = &document;
  Build3DMFScene(context);
  context.result = Write3DMFViewFile(context, destination);
  return context.result;
}

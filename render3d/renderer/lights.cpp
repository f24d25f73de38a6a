#include "render3d/renderer/lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/angle_helpers.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/quickdraw/pixmaps.h"
#include "render3d/renderer/raster_arrays.h"
#include "tools/light_element.h"
#include "tools/mesh_element.h"

namespace {

constexpr double kDegrees = 180.0 / 3.141592653589793;

void Raise(std::int16_t err) {
  if (err != 0) tb::Failure(err);
}

template <typename Visit>
void VisitLights(TLayerG* list, Visit visit) {
  if (!list) return;
  TVisiLayerG visible(list);
  const TLayerG::IterationState saved = list->SaveIteration();
  list->ObjectListBeginIteration();
  tb::Handle element;
  while (list->ObjectListNextVisible(&element)) {
    TTool* tool = element ? ToolOfElement(element) : nullptr;
    if (tool && tool->IsLightSource()) visit(element);
  }
  list->RestoreIteration(saved);
}

}  // namespace

bool ReadLightSource(tb::Handle element, LightSourceFields& fields) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  const LightElement* l = tool && tool->IsLightSource() ? LightOf(element) : nullptr;
  if (!l) return false;
  fields.pointCount = ElementHeader(element)->pointCount;
  fields.position[0] = l->position.x;
  fields.position[1] = l->position.y;
  fields.position[2] = l->position.z;
  fields.target[0] = l->target.x;
  fields.target[1] = l->target.y;
  fields.target[2] = l->target.z;
  fields.power = l->power;
  fields.coneAngle = l->coneAngle;
  fields.rasterCount = l->lightKind;
  for (int i = 0; i < 3; ++i) fields.attenuation[i] = l->coefficients[i];
  return true;
}

LightRecord* LightRecords(TShow3D& d) {
  return d.lightRecords ? reinterpret_cast<LightRecord*>(tb::Deref(d.lightRecords)) : nullptr;
}

std::int32_t CountLightRasters(TLayerG* list) {
  std::int32_t n = 0;
  const auto AddLightRasterCount = [&n](tb::Handle e) {
    LightSourceFields f;
    if (ReadLightSource(e, f)) n += std::clamp<std::int32_t>(f.rasterCount, 1, 6);
  };
  VisitLights(list, AddLightRasterCount);
  return n;
}

void DirectionToAngles(double& azimuth, double& elevation, double a, double b, double c) {
  azimuth = AngleOfVector(a, b) * kDegrees - 180;
  elevation = 90 - AngleOfVector(c, std::sqrt(a * a + b * b)) * kDegrees;
}

bool SceneExtentOnViewPlane(TShow3D& d, double extent[4]) {
  bool any = false;
  extent[0] = extent[1] = 1e300;
  extent[2] = extent[3] = -1e300;
  if (!d.objectList) return false;
  TVisiLayerG visible(d.objectList);
  const TLayerG::IterationState saved = d.objectList->SaveIteration();
  d.objectList->ObjectListBeginIteration();
  tb::Handle element;
  while (d.objectList->ObjectListNextVisible(&element)) {
    TTool* tool = element ? ToolOfElement(element) : nullptr;
    if (!tool || !tool->Is3D(element) || IsLightSourceElement(element)) continue;
    MeshLists mesh;
    if (!GetMeshLists(element, mesh)) continue;
    for (std::int32_t v = 0; v < mesh.vertexCount; ++v) {
      const double p[3] = {mesh.vertices[v].x - d.eyePoint[0], mesh.vertices[v].y - d.eyePoint[1],
                           mesh.vertices[v].z - d.eyePoint[2]};
      const double u = p[0] * d.viewAxisU[0] + p[1] * d.viewAxisU[1] + p[2] * d.viewAxisU[2];
      const double w = p[0] * d.viewAxisV[0] + p[1] * d.viewAxisV[1] + p[2] * d.viewAxisV[2];
      extent[0] = std::min(extent[0], u), extent[1] = std::min(extent[1], w);
      extent[2] = std::max(extent[2], u), extent[3] = std::max(extent[3], w);
      any = true;
    }
  }
  d.objectList->RestoreIteration(saved);
  if (!any) extent[0] = extent[1] = extent[2] = extent[3] = 0;
  return any;
}

void ComputeLightCamera(TShow3D& d, const LightSourceFields* f, tb::Rect& rect, float& lens,
                        double azimuth, double elevation, double position[3],
                        std::int32_t rasterCount) {
  double half[2];  // half-height, half-width
  if (f) {
    const double side = std::trunc(std::sqrt(double(d.lightRasterBudget) * 256 / rasterCount)) + 1;
    const double fov = f->pointCount == 1 ? 90.0 : f->coneAngle / 5.0;
    const double t = std::tan(fov / 2 / kDegrees);
    std::copy(f->position, f->position + 3, position);
    lens = float((d.lightRasterBudget / 2000.0 * 40880) / (t * side));
    half[0] = half[1] = double(std::int32_t(side) / 2);
  } else {
    const double savedAz = d.viewAzimuth, savedEl = d.viewElevation;
    double savedEye[3];
    std::copy(d.eyePoint, d.eyePoint + 3, savedEye);
    d.eyePoint[0] = d.eyePoint[1] = d.eyePoint[2] = 0;
    SetViewPoint(d, azimuth, elevation);
    double ext[4];
    SceneExtentOnViewPlane(d, ext);
    const double cU = (ext[0] + ext[2]) / 2, cV = (ext[1] + ext[3]) / 2;
    for (int k = 0; k < 3; ++k) position[k] = cU * d.viewAxisU[k] + cV * d.viewAxisV[k];
    SetViewPoint(d, savedAz, savedEl);
    std::copy(savedEye, savedEye + 3, d.eyePoint);
    // A scene without extent either way still gets a raster of its budget.
    const double dU = std::max(ext[2] - ext[0], 1e-6), dV = std::max(ext[3] - ext[1], 1e-6);
    const double P = double(d.lightRasterBudget) * 256;
    const double s = std::sqrt(dU * P / dV);
    lens = float((P / s) / dV);
    half[0] = s / 2 + 1;
    half[1] = (P / s) / 2 + 1;
  }
  const double height = 2 * half[0], width = 2 * half[1];
  const double k1 = height > 1490 ? 1490 / height : 1, k2 = width > 8000 ? 8000 / width : 1;
  const double k = std::min(k1, k2);
  rect = {std::int16_t(-half[0] * k), std::int16_t(-half[1] * k), std::int16_t(half[0] * k),
          std::int16_t(half[1] * k)};
  lens = float(lens * k);
}

void AddLightRecord(TShow3D& d, tb::Handle element) {
  const std::int32_t index = d.lightCount++;
  if (d.lightsPrepared) return;
  const std::int32_t capacity =
      d.lightRecords ? tb::GetHandleSize(d.lightRecords) / std::int32_t(sizeof(LightRecord)) : 0;
  if (index >= capacity) return;
  LightRecord r;
  double azimuth = 0, elevation = 0;
  LightSourceFields f;
  const bool fromElement = element && ReadLightSource(element, f);
  if (fromElement) {
    r.fromElement = 1;
    r.rasterCount = std::clamp<std::int32_t>(f.rasterCount, 1, 6);
    if (r.rasterCount == 1) {
      DirectionToAngles(azimuth, elevation, f.target[1] - f.position[1],
                        f.target[0] - f.position[0], f.target[2] - f.position[2]);
      r.power = f.coneAngle != 0 ? std::int32_t(f.power * 180 / f.coneAngle) : f.power;
    } else {
      r.power = f.power;
    }
    std::copy(f.attenuation, f.attenuation + 3, r.attenuation);
    r.kind = kElementLight;
  } else {
    r.fromElement = 0;
    std::copy(d.eyePoint, d.eyePoint + 3, r.position);
    DirectionToAngles(azimuth, elevation, -d.sunDirection[1], -d.sunDirection[0],
                      -d.sunDirection[2]);
    r.rasterCount = 1;
    r.kind = kSunLight;
  }
  r.azimuth = float(azimuth);
  r.elevation = float(elevation);
  d.lightRasterCount += r.rasterCount;
  ComputeLightCamera(d, fromElement ? &f : nullptr, r.rasterRect, r.lens, azimuth, elevation,
                     r.position, r.rasterCount);
  r.lensAgain = r.lens;
  r.rasterLeft = r.rasterRect.left;
  r.rasterTop = r.rasterRect.top;
  r.rasterWidth = std::int16_t(r.rasterRect.right - r.rasterRect.left);
  r.rasterHeight = std::int16_t(r.rasterRect.bottom - r.rasterRect.top);
  tb::FSSpec spec;
  Raise(tb::NewUniqueTempFile("VRelLight", &spec));
  const std::string name = spec.name.Str() + "." + std::to_string(index + 1);
  if (tb::FSpRename(spec, name) == 0) spec.name.Assign(name);
  std::int16_t ref = 0;
  const std::int16_t err = tb::FSpOpenDF(spec, 3, &ref);
  if (err != 0) {
    (void)tb::FSpDelete(spec);
    Raise(err);
  }
  r.fileName.Assign(spec.name.View().substr(0, 31));
  r.volume = spec.vRefNum;
  r.directory = spec.parID;
  r.fileRef = ref;
  std::memcpy(static_cast<void*>(LightRecords(d) + index), &r, sizeof r);
}

bool RenderShadowRasters(TShow3D& d, std::int32_t count, RenderPolygon* polygons) {
  MakeRenderRecords(polygons, count);
  const std::uint8_t perspective = d.perspective, clip = d.clipDepth;
  double eye[3];
  std::copy(d.eyePoint, d.eyePoint + 3, eye);
  const double az = d.viewAzimuth, el = d.viewElevation, lens = d.lens;
  const std::int16_t aa = d.antiAliasing, resolution = d.resolution;
  auto restore = [&] {
    SetViewPoint(d, az, el);
    d.lens = lens;
    std::copy(eye, eye + 3, d.eyePoint);
    d.perspective = perspective;
    d.clipDepth = clip;
    d.antiAliasing = aa;
    d.resolution = resolution;
  };
  tb::CompactMem(100000000);
  try {
    ProgressBegin(std::max<std::int32_t>(d.lightRasterCount, 1), 9, 0);
    for (std::int32_t i = 0; i < d.lightCount && !UserAbortRequested(); ++i) {
      LightRecord& L = LightRecords(d)[i];
      d.perspective = L.fromElement;
      std::copy(L.position, L.position + 3, d.eyePoint);
      d.lens = L.lens;
      std::vector<PolygonPlane> planes(std::size_t(count + 4));
      for (std::int32_t j = 1; j <= L.rasterCount; ++j) {
        double rasterAz = L.azimuth, rasterEl = L.elevation;
        if (L.rasterCount > 1) {
          float a = 0, e = 0;
          StandardViewAngles(std::int16_t(j), a, e);
          rasterAz = a, rasterEl = e;
        }
        SetViewPoint(d, rasterAz, rasterEl);
        if (L.rastersMade || UserAbortRequested()) continue;
        d.antiAliasing = 1;
        d.resolution = 72;
        RasterArrays rasters;
        RenderDriverArgs args;
        args.tile = args.picture = L.rasterRect;
        args.scale = L.lens;
        args.polygonCount = count;
        args.polygons = polygons;
        args.renderType = 3;
        args.planes = &planes;
        args.nearDepth = d.nearDepth;
        args.farDepth = d.farDepth;
        args.useClipDistances = false;
        const std::int16_t err = RenderSceneToRasters(rasters, args, d);
        d.antiAliasing = aa;
        d.resolution = resolution;
        Raise(err);
        tb::PixMapHandle pm = tb::GetGWorldPixMap(rasters.pixelWorld);
        const std::int32_t rowBytes = tb::GetPixRowBytes(pm) & 0x7FFF;
        auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
        std::int32_t n = rowBytes * L.rasterHeight;
        Raise(tb::FSWrite(L.fileRef, &n, base));
        std::uint32_t planeBytes = std::uint32_t(planes.size() * sizeof(PolygonPlane));
        n = 4;
        Raise(tb::FSWrite(L.fileRef, &n, &planeBytes));
        n = std::int32_t(planeBytes);
        Raise(tb::FSWrite(L.fileRef, &n, planes.data()));
        ProgressAdvance(1);
      }
      if (UserAbortRequested()) break;
      L.rastersMade = 1;
      Raise(tb::SetFPos(L.fileRef, 1, 0));
      if (L.rasterCount > 1) {
        float a = 0, e = 0;
        StandardViewAngles(1, a, e);
        L.azimuth = a, L.elevation = e;
      }
      SetViewPoint(d, L.azimuth, L.elevation);
      std::copy(d.viewAxisU, d.viewAxisU + 3, L.frame[0]);
      std::copy(d.viewAxisV, d.viewAxisV + 3, L.frame[1]);
      std::copy(d.viewDirection, d.viewDirection + 3, L.frame[2]);
    }
    ProgressEnd(false);
  } catch (...) {
    ProgressEnd(true);
    ReleaseLightRecords(d);
    restore();
    throw;
  }
  restore();
  return true;
}

std::int16_t ReadLightRasters(TShow3D& d, std::int32_t index, std::vector<LightRaster>& out) {
  out.clear();
  LightRecord& L = LightRecords(d)[index];
  std::int16_t err = tb::SetFPos(L.fileRef, 1, 0);
  // The rows as the writer's world had them: 32-bit pixels, the rectangle
  // and its four spare columns, rows padded as the platform pads them.
  tb::GWorldPtr probe = nullptr;
  const tb::Rect grown{L.rasterRect.top, L.rasterRect.left, std::int16_t(L.rasterRect.bottom + 4),
                       std::int16_t(L.rasterRect.right + 4)};
  if (err == 0) err = NewRasterWorld(grown, probe, 32);
  const std::int32_t rowBytes = probe ? tb::GetPixRowBytes(tb::GetGWorldPixMap(probe)) & 0x7FFF : 0;
  DisposeRasterWorld(probe);
  for (std::int32_t j = 0; err == 0 && j < L.rasterCount; ++j) {
    LightRaster r;
    r.stride = rowBytes / 4;
    r.items.assign(std::size_t(r.stride) * std::size_t(L.rasterHeight + 4), 0);
    std::int32_t n = rowBytes * L.rasterHeight;
    err = tb::FSRead(L.fileRef, &n, r.items.data());
    std::uint32_t planeBytes = 0;
    n = 4;
    if (err == 0) err = tb::FSRead(L.fileRef, &n, &planeBytes);
    if (err == 0 && planeBytes > 0) {
      r.planes.resize(planeBytes / sizeof(PolygonPlane));
      n = std::int32_t(r.planes.size() * sizeof(PolygonPlane));
      err = tb::FSRead(L.fileRef, &n, r.planes.data());
    }
    if (err == 0) out.push_back(std::move(r));
  }
  (void)tb::SetFPos(L.fileRef, 1, 0);
  if (err != 0) out.clear();
  return err;
}

#include "render3d/renderer/lighting.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_record.h"
#include "render3d/renderer/colour_pass.h"
#include "render3d/renderer/effects.h"
#include "tools/mesh_element.h"

namespace {

// The light a cell of shadow density d lets through, 1 - d / 255, for every
// d: the shadow test reads 25 cells a pixel.
const std::array<double, 256>& LightThrough() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::uint32_t d = 0; d < 256; ++d) t[d] = 1.0 - d / 255.0;
    return t;
  }();
  return table;
}

constexpr std::uint32_t kUndecided = 0xFFFFFFFF;

struct PixelFrame {
  double K = 0;  // focal factor
  bool perspective = false;
  double scale = 1;
  std::int32_t tileTop = 0, tileLeft = 0;
};

// The world point of a tile pixel.
void BackProject(const TShow3D& d, const PixelFrame& f, std::int32_t r, std::int32_t c, double z,
                 double X[3]) {
  const double w = f.perspective ? 1 / (f.K - z) : 1 / f.scale;
  const double q[3] = {(f.tileTop + r) * w, (f.tileLeft + c) * w, w * z + (f.perspective ? 1 : 0)};
  for (int k = 0; k < 3; ++k)
    X[k] =
        d.eyePoint[k] + q[0] * d.viewAxisU[k] + q[1] * d.viewAxisV[k] + q[2] * d.viewDirection[k];
}

// (along the second axis, along the first, along the third) of X - origin.
void ToLightFrame(const double frame[3][3], const double origin[3], const double X[3],
                  double P[3]) {
  const double v[3] = {X[0] - origin[0], X[1] - origin[1], X[2] - origin[2]};
  auto dot = [&v](const double* a) { return v[0] * a[0] + v[1] * a[1] + v[2] * a[2]; };
  P[0] = dot(frame[1]);
  P[1] = dot(frame[0]);
  P[2] = dot(frame[2]);
}

// The frame of raster j (1..6) of a light with several rasters.
// The display's camera is put back as it was, axes and all: it may be
// mirrored, which its azimuth and elevation do not describe.
void RasterFrame(TShow3D& d, std::int32_t j, double frame[3][3]) {
  const double az = d.viewAzimuth, el = d.viewElevation;
  double saved[3][3];
  std::copy(d.viewAxisU, d.viewAxisU + 3, saved[0]);
  std::copy(d.viewAxisV, d.viewAxisV + 3, saved[1]);
  std::copy(d.viewDirection, d.viewDirection + 3, saved[2]);
  float a = 0, e = 0;
  StandardViewAngles(std::int16_t(j), a, e);
  SetViewPoint(d, a, e);
  std::copy(d.viewAxisU, d.viewAxisU + 3, frame[0]);
  std::copy(d.viewAxisV, d.viewAxisV + 3, frame[1]);
  std::copy(d.viewDirection, d.viewDirection + 3, frame[2]);
  d.viewAzimuth = az, d.viewElevation = el;
  std::copy(saved[0], saved[0] + 3, d.viewAxisU);
  std::copy(saved[1], saved[1] + 3, d.viewAxisV);
  std::copy(saved[2], saved[2] + 3, d.viewDirection);
}

// Adds light to a light-map cell, which holds 0 to 32000: the sum is
// truncated and kept inside that range (a negative double would not
// convert to the 16-bit cell at all).
void AddLight(std::uint16_t& cell, double light) {
  cell = std::uint16_t(std::clamp(std::trunc(cell + light), 0.0, 32000.0));
}

bool IsSolid(const RenderPolygon& p) {
  const ElementRecord* h = ElementOf(p) ? ElementHeader(ElementOf(p)) : nullptr;
  return h && h->closedSolid != 0;
}

double FirstVertexDot(const RenderPolygon& p, const double n[3], const double position[3]) {
  MeshLists mesh;
  if (!GetMeshLists(ElementOf(p), mesh) || p.loopIndex < 1 || p.loopIndex > mesh.faceCount)
    return 1;
  const std::int16_t first = mesh.faces[p.loopIndex - 1].first;
  if (first < 1 || first > mesh.indexCount) return 1;
  const std::int16_t v = mesh.indices[first - 1];
  if (v < 1 || v > mesh.vertexCount) return 1;
  const MeshVertex& q = mesh.vertices[v - 1];
  return n[0] * (q.x - position[0]) + n[1] * (q.y - position[1]) + n[2] * (q.z - position[2]);
}

}  // namespace


double ShadowFactor(const LightRaster& raster, std::int32_t width, std::int32_t height, double x,
                    double y, std::int32_t J, const RenderPolygon& polygon) {
  const std::int32_t cx = std::int32_t(x), cy = std::int32_t(y);
  // Weights of the 5 x 5 grid; cells outside the raster are left out and
  // each 4 x 4 block is renormalised over the cells it has.
  double w[5][5];
  bool in[5][5];
  const std::array<double, 256>& through = LightThrough();
  const PolygonPlane* pj = J >= 1 && std::size_t(J) <= raster.planes.size()
                               ? &raster.planes[std::size_t(J - 1)]
                               : nullptr;
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 5; ++k) {
      const std::int32_t l = cx - 2 + i, m = cy - 2 + k;
      in[i][k] = l >= 0 && l < width && m >= 0 && m < height;
      w[i][k] = 0;
      if (!in[i][k]) continue;
      const std::uint32_t v = raster.Item(m, l);
      const double b = polygon.transparency > 1 ? 1.0 : through[v >> 24];
      const std::int32_t item = std::int32_t(v & 0x00FFFFFF);
      if (item == 0 || item == J) {
        w[i][k] = b;
        continue;
      }
      const PolygonPlane* pv = std::size_t(item) <= raster.planes.size()
                                   ? &raster.planes[std::size_t(item - 1)]
                                   : nullptr;
      if (!pj || !pv) {
        w[i][k] = b;
        continue;
      }
      w[i][k] = (pj->c - pv->c) + 0.3 + 0.5 > (pv->a - pj->a) * m + (pv->b - pj->b) * l ? b : 0;
    }
  // Most pixels lie two cells or more inside the raster: their blocks are
  // summed without asking each cell.
  const bool whole = cx >= 2 && cx + 2 < width && cy >= 2 && cy + 2 < height;
  auto block = [&](int i0, int k0) {
    double sum = 0;
    int n = 0;
    if (whole) {
      for (int i = i0; i < i0 + 4; ++i)
        for (int k = k0; k < k0 + 4; ++k) sum += w[i][k];
      n = 16;
    } else {
      for (int i = i0; i < i0 + 4; ++i)
        for (int k = k0; k < k0 + 4; ++k)
          if (in[i][k]) sum += w[i][k], ++n;
    }
    return n ? sum * 16 / n : 0.0;
  };
  const double tl = block(0, 0), tr = block(1, 0), bl = block(0, 1), br = block(1, 1);
  const double fx = cx + 0.5 - x, fy = cy + 0.5 - y;
  return (((1 - fy) * br + fy * tr) * (1 - fx) + ((1 - fy) * bl + fy * tl) * fx) / 16;
}

std::int16_t ApplyAllLights(RasterArrays& r, const tb::Rect& tile, double scale, std::int32_t count,
                            RenderPolygon* polygons, TShow3D& d, LightMaps& maps,
                            const MirrorSet* mirrors, std::int16_t passKind) {
  LightRecord* lights = LightRecords(d);
  if (!lights) return 0;
  MakeRenderRecords(polygons, count);
  const std::int16_t message = passKind == 2 ? kLightingSeeThroughMessage : kLightingPictureMessage;
  PixelFrame f;
  f.K = RenderFocalFactor(d);
  f.perspective = d.perspective != 0;
  f.scale = scale;
  f.tileTop = tile.top;
  f.tileLeft = tile.left;
  const std::int32_t H = tile.bottom - tile.top, W = tile.right - tile.left;
  std::vector<float> lightNormals(std::size_t(count + 1) * 3);
  PolygonShading shading(d);
  for (std::int32_t li = 0; li < d.lightCount && !UserAbortRequested(); ++li) {
    const LightRecord L = lights[li];
    std::vector<LightRaster> rasters;
    if (const std::int16_t err = ReadLightRasters(d, li, rasters); err != 0) return err;
    if (rasters.empty()) {
      // A light without rasters lights nothing, but its step still counts.
      ProgressBegin(1, mirrors ? kLightingMirrorsMessage : message, 0);
      ProgressEnd(false);
      continue;
    }
    std::vector<std::array<std::array<double, 3>, 3>> frames(std::size_t(L.rasterCount));
    for (std::int32_t j = 0; j < L.rasterCount; ++j) {
      double fr[3][3];
      if (L.rasterCount > 1) {
        RasterFrame(d, j + 1, fr);
      } else {
        std::copy(&L.frame[0][0], &L.frame[0][0] + 9, &fr[0][0]);
      }
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          frames[std::size_t(j)][std::size_t(a)][std::size_t(b)] = fr[a][b];
    }
    double frame1[3][3];
    std::copy(&L.frame[0][0], &L.frame[0][0] + 9, &frame1[0][0]);
    const double p = L.power / 100.0;
    const double a0 = p != 0 ? L.attenuation[0] / p : 0, a1 = p != 0 ? L.attenuation[1] / p : 0,
                 a2 = p != 0 ? L.attenuation[2] / p : 0;
    const double hw = L.rasterWidth / 2, hh = L.rasterHeight / 2;
    // The light over rows top..bottom and columns left..right (inclusive)
    // of the tile, with the display's camera as it stands (mirrored for a
    // mirror's image): only the pixels whose mask value is `key` when a
    // mask is given. Every polygon's facing is decided afresh.
    auto shade = [&](const tb::Rect& area, std::uint32_t* const* maskRows, std::uint32_t key) {
      for (std::int32_t i = 0; i < count; ++i) polygons[i].shadowMark = kUndecided;
      double E[3];
      ToLightFrame(frame1, L.position, d.eyePoint, E);
      for (std::int32_t row = area.top; row <= area.bottom && !UserAbortRequested(); ++row) {
        for (std::int32_t col = area.left; col <= area.right; ++col) {
          if (maskRows && maskRows[row][col] != key) continue;
          const std::int32_t J = std::int32_t(r.pixelRows[std::size_t(row)][col] & 0x00FFFFFF);
          if (J == 0 || J > count) continue;
          RenderPolygon& P = polygons[J - 1];
          shading.Make(P);
          const double n[3] = {P.normal[0], P.normal[1], P.normal[2]};
          if (P.shadowMark == kUndecided) {
            if (L.kind == kSunLight) {
              const double dot =
                  n[0] * d.sunDirection[0] + n[1] * d.sunDirection[1] + n[2] * d.sunDirection[2];
              // A closed solid's loops turn anticlockwise seen from outside:
              // its normals point out, and a face is lit when it faces the sun.
              P.shadowMark = !IsSolid(P) || P.transparency > 1 || dot > 0 ? 1 : 0;
            } else {
              double nl[3];
              const double zero[3] = {0, 0, 0};
              ToLightFrame(frame1, zero, n, nl);
              for (int k = 0; k < 3; ++k)
                lightNormals[std::size_t(J) * 3 + std::size_t(k)] = float(nl[k]);
              // Lit when the (outward) normal points back towards the light.
              P.shadowMark =
                  !IsSolid(P) || P.transparency > 1 || FirstVertexDot(P, n, L.position) < 0 ? 1 : 0;
            }
          }
          if (P.shadowMark != 1) continue;
          const double z = r.depthRows[std::size_t(row)][col];
          double X[3], Pl[3];
          BackProject(d, f, row, col, z, X);
          if (L.kind == kSunLight) {
            const double level = P.shadeLevel / 256.0;
            if (!(level > 0.01 && P.transparency < 254)) continue;
            ToLightFrame(frame1, L.position, X, Pl);
            const double x = L.lens * Pl[0] - L.rasterLeft, y = L.lens * Pl[1] - L.rasterTop;
            if (x < 0 || x > L.rasterWidth || y < 0 || y > L.rasterHeight) continue;
            const double s = ShadowFactor(rasters[0], L.rasterWidth, L.rasterHeight, x, y, J, P);
            // The filter interpolates between its block sums past them
            // (its fractions run from -0.5 to 0.5), so that beside a
            // shadow's edge it may answer a little below 0: such a pixel
            // is in the shadow and gets nothing.
            if (!(s > 0)) continue;
            AddLight(maps.Light(row, col), s * level * 4096);
            continue;
          }
          std::int32_t k = 0;
          if (L.rasterCount > 1) {
            ToLightFrame(frame1, L.position, X, Pl);
            // The direction from the light picks the raster; the point is then
            // taken in that raster's own frame.
            const double world[3] = {X[0] - L.position[0], X[1] - L.position[1],
                                     X[2] - L.position[2]};
            // The raster that looks most nearly along that direction: the
            // rasters look along the standard views, so the best of their
            // viewing directions is taken rather than a fixed cube-face order.
            double best = -2;
            for (std::int32_t j = 0; j < L.rasterCount; ++j) {
              const auto& look = frames[std::size_t(j)][2];
              const double along = look[0] * world[0] + look[1] * world[1] + look[2] * world[2];
              if (along > best) best = along, k = j;
            }
            double fr[3][3];
            for (int a = 0; a < 3; ++a)
              for (int b = 0; b < 3; ++b)
                fr[a][b] = frames[std::size_t(k)][std::size_t(a)][std::size_t(b)];
            ToLightFrame(fr, L.position, X, Pl);
          } else {
            ToLightFrame(frame1, L.position, X, Pl);
          }
          if (std::size_t(k) >= rasters.size() || !(Pl[2] > 0.001)) continue;
          const double s = L.lens / Pl[2];
          const double x = s * Pl[0] - L.rasterLeft, y = s * Pl[1] - L.rasterTop;
          if (x < 0 || x > L.rasterWidth || y < 0 || y > L.rasterHeight) continue;
          const double sf =
              ShadowFactor(rasters[std::size_t(k)], L.rasterWidth, L.rasterHeight, x, y, J, P);
          if (!(sf > 0)) continue;
          const double nl[3] = {lightNormals[std::size_t(J) * 3],
                                lightNormals[std::size_t(J) * 3 + 1],
                                lightNormals[std::size_t(J) * 3 + 2]};
          double Pf[3];
          ToLightFrame(frame1, L.position, X, Pf);
          const double d2 = Pf[0] * Pf[0] + Pf[1] * Pf[1] + Pf[2] * Pf[2], dist = std::sqrt(d2);
          if (!(dist > 0)) continue;
          double D = std::abs(nl[0] * Pf[0] + nl[1] * Pf[1] + nl[2] * Pf[2]) * 4096 / dist;
          double G = 0;
          if (P.highlightStrength > 1) {
            const double Hv[3] = {0.5 * E[0] - Pf[0], 0.5 * E[1] - Pf[1], 0.5 * E[2] - Pf[2]};
            const double hl = std::sqrt(Hv[0] * Hv[0] + Hv[1] * Hv[1] + Hv[2] * Hv[2]);
            double cosv = hl > 0 ? std::abs(nl[0] * Hv[0] + nl[1] * Hv[1] + nl[2] * Hv[2]) / hl : 0;
            if (P.highlightExponent != 0) cosv = std::pow(cosv, P.highlightExponent * 0.2);
            G = cosv * P.highlightStrength * 0.5 * sf;
          }
          if (L.rasterCount == 1) {
            const double r2 = (x - hw) * (x - hw) + (y - hh) * (y - hh);
            const double fall = r2 < hw * hh ? 1 - r2 / (hw * hh) : 0;
            D *= fall;
            G *= fall;
          }
          const double att = a2 * d2 + a1 * dist + a0;
          const double light = att > 0 ? D * sf / att : 0;
          if (light > 0) AddLight(maps.Light(row, col), light);
          if (G > 0) {
            std::uint16_t& b = maps.Bright(row, col);
            b = std::uint16_t(std::min(65535.0, b + std::trunc(G)));
          }
        }
        ProgressAdvance(1);
      }
    };
    if (!mirrors) {
      ProgressBegin(H + 1, message, 0);
      shade(tb::Rect{0, 0, std::int16_t(H), std::int16_t(W)}, nullptr, 0);
    } else {
      ProgressBegin(SumRectHeights(*mirrors, count), kLightingMirrorsMessage, 0);
      for (std::int32_t i = 0; i < mirrors->Count() && !UserAbortRequested(); ++i) {
        const std::int32_t polygon = mirrors->polygons[std::size_t(i)];
        const tb::Rect& m = mirrors->rects[std::size_t(i)];
        if (polygon < 1 || polygon > count || m.bottom < m.top || m.right < m.left) continue;
        MirrorCameraInPolygon(polygons, polygon, d);
        shade(m, mirrors->maskRows.data(), std::uint32_t(i + 1));
        RestoreMirroredCamera(d);
      }
    }
    ProgressEnd(false);
  }
  return 0;
}

void CombineLightMaps(RasterArrays& r, LightMaps& maps, TShow3D& d, std::int32_t width,
                      std::int32_t height, const std::vector<std::uint16_t>* weights) {
  if (d.exposureFactor == 0) {
    double sum = 0;
    std::int64_t n = 0;
    for (std::int32_t row = 10; row <= height - 10; ++row)
      for (std::int32_t c = 10; c <= width - 10; ++c)
        if (const std::uint16_t v = maps.Light(row, c)) sum += v, ++n;
    const double mean = n ? sum / double(n) : 1;
    d.exposureFactor = (100.0 / std::max(std::int32_t(d.brightness), 1)) * mean * 2;
  }
  const double amb = d.ambientLight / 256.0;
  for (std::int32_t row = 0; row <= height; ++row)
    for (std::int32_t c = 0; c <= width; ++c) {
      std::uint32_t& p = r.pixelRows[std::size_t(row)][c];
      if (p == 0 || r.depthRows[std::size_t(row)][c] == kNothingDrawnDepth) continue;
      const std::uint16_t weight =
          weights ? (*weights)[std::size_t(row) * std::size_t(maps.stride) + std::size_t(c)] : 0;
      if (weights && weight == 0) continue;
      double e = maps.Light(row, c) / d.exposureFactor;
      if (weights) e *= (255 - weight) / 255.0;
      const double h = amb + (1 - amb) * e;
      std::uint32_t out = 0;
      for (int s = 0; s < 24; s += 8) {
        const double ch = ((p >> s) & 0xFF) * h;
        out |= std::uint32_t(ch > 255 ? 255 : std::trunc(ch)) << s;
      }
      p = out;
    }
  for (std::int32_t row = 0; row < height; ++row)
    for (std::int32_t c = 0; c < width; ++c) {
      std::uint32_t& p = r.pixelRows[std::size_t(row)][c];
      const std::uint16_t b = maps.Bright(row, c);
      if (p == 0 || b == 0) continue;
      std::uint32_t out = 0;
      for (int s = 0; s < 24; s += 8)
        out |= std::min<std::uint32_t>(((p >> s) & 0xFF) + b, 255) << s;
      p = out;
    }
}

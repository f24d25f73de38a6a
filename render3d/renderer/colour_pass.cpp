/*
 * Turns a raster of polygon numbers into a raster of colours, in place, reading the depth rows
 * beside it. ResolveColoursInRects wraps ResolvePolygonColours in a progress count; that pass
 * first drops old texture frames, then shades the polygons that show, then rewrites the cells row
 * by row. A textured polygon goes through TexelColorAt, which gives it a frame in the display's
 * textureFrames on its first textured pixel and reuses it afterwards. The pass needs the textures
 * locked and does nothing otherwise. Since colours replace the numbers, a cell must go through it
 * only once.
 */
#include "render3d/renderer/colour_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/progress.h"
#include "core/user_abort.h"
#include "document/object_draw_colours.h"
#include "render3d/renderer/scan_fill.h"
#include "render3d/show3d.h"
#include "tools/mesh_element.h"

namespace {

// Frames handed out since the last reset. A polygon stores its frame's number counted from one, so
// that 0 can mean no frame.
std::int32_t gNextFrame = 0;

// A zero vector stays zero instead of being divided by its length.
void Normalise(double a[3]) {
  const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (l > 0)
    for (int k = 0; k < 3; ++k) a[k] /= l;
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double Length(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Gives the components of a along the display's two view axes and its view direction. The inputs
// are copied first because the result overwrites them.
void Rotate(const TShow3D& d, double a[3]) {
  const double x = a[0], y = a[1], z = a[2];
  auto dot = [&](const double* axis) { return axis[0] * x + axis[1] * y + axis[2] * z; };
  const double r[3] = {dot(d.viewAxisU), dot(d.viewAxisV), dot(d.viewDirection)};
  std::copy(r, r + 3, a);
}

// The % operator keeps the sign of v, so a negative remainder is lifted by m: -3 with m 64 gives
// 61. m must be above zero.
std::int32_t PositiveMod(std::int64_t v, std::int32_t m) {
  std::int64_t r = v % m;
  if (r < 0) r += m;
  return std::int32_t(r);
}

// A texel of level k; false when it lies outside the raster.
bool Texel(const RenderMaterialEntry& e, int k, std::int32_t iu, std::int32_t iv,
           std::uint32_t& out) {
  // iu and iv count texels of the full-size level and are divided down to level k: with divisor 4,
  // iu 10 reads column 2 of that level. The floor of 1 avoids a division by zero.
  const std::int16_t divisor = std::max<std::int16_t>(e.record.levelSizes[k][0], 1);
  const tb::Rect& level = e.record.levelRects[k];
  const tb::Rect& bounds = e.record.imageFrame;
  const std::int32_t row = iv / divisor + level.top - bounds.top;
  const std::int32_t column = iu / divisor + level.left - bounds.left;
  if (row < 0 || column < 0 || std::size_t(row) >= e.rows.size() || !e.rows[std::size_t(row)] ||
      column >= bounds.right - bounds.left)
    return false;
  out = e.rows[std::size_t(row)][column] & 0x00FFFFFF;
  return true;
}

// Eight cells at a time: four to a vector, the comparisons giving all ones
// where true.
constexpr std::int32_t kBlock = 8;
using Cells = std::uint32_t __attribute__((vector_size(16)));

// Whether none of the eight cells from `cells` names a polygon (item
// values 1..items do): a test the compiler does side by side.
inline bool NoPolygonInBlock(const std::uint32_t* cells, std::uint32_t items) {
  // Subtracting one wraps 0 to the largest value, so a single comparison catches both 0 and
  // numbers above items. With items 5, cell 5 becomes 4 and is a polygon; cells 0 and 6 are
  // background.
  const Cells one = Cells{} + 1u, itemsV = Cells{} + items;
  Cells v[2];
  std::memcpy(v, cells, sizeof v);
  const Cells allBackground = Cells(v[0] - one >= itemsV) & Cells(v[1] - one >= itemsV);
  std::uint64_t halves[2];
  std::memcpy(halves, &allBackground, sizeof halves);
  return (halves[0] & halves[1]) == ~std::uint64_t(0);
}

// Makes the shading of the polygons the area's cells show (under the mask
// when given) before they are coloured, in the polygons' order: each
// element's mesh is then read front to back, and no shading waits on
// another, instead of one polygon at a time in the order of the cells.
void ShadeShownPolygons(RenderPolygon* polygons, std::uint32_t items,
                        std::uint32_t* const* pixelRows, const tb::Rect& rect,
                        std::uint32_t* const* maskRows, std::uint32_t key,
                        PolygonShading& shading) {
  // One mark per polygon, so a polygon seen in many cells is still listed once.
  std::vector<std::uint8_t> shown(items, 0);
  bool any = false;
  const auto see = [&](std::uint32_t v) {
    if (v - 1 < items) shown[v - 1] = 1, any = true;
  };
  for (std::int32_t r = rect.top; r < rect.bottom; ++r) {
    const std::uint32_t* row = pixelRows[r];
    if (maskRows) {
      const std::uint32_t* mask = maskRows[r];
      for (std::int32_t c = rect.left; c < rect.right; ++c)
        if (mask[c] == key) see(row[c]);
      continue;
    }
    std::int32_t c = rect.left;
    for (; c + kBlock <= rect.right; c += kBlock)
      if (!NoPolygonInBlock(row + c, items))
        for (std::int32_t k = c; k < c + kBlock; ++k) see(row[k]);
    for (; c < rect.right; ++c) see(row[c]);
  }
  if (!any) return;
  // Their indices in order, gathered without a branch on each.
  const auto list = std::make_unique_for_overwrite<std::uint32_t[]>(items);
  // Every index is written at n, but n moves on only when the polygon is shown, so the next index
  // overwrites an unshown one. Marks 0, 1, 1 leave the list 1, 2. n never passes k, which keeps
  // the writes within the array, and only the first n entries are meaningful.
  std::size_t n = 0;
  for (std::uint32_t k = 0; k < items; ++k) {
    list[n] = k;
    n += shown[k];
  }
  shading.MakeAll(polygons, list.get(), n);
}

bool HasTexture(std::int16_t material) {
  const RenderMaterialEntry* e = RenderMaterialEntryAt(material);
  return e && e->raster;
}

}  // namespace

std::uint32_t SectionColourPixel() { return PackRGBToPixel(gHighlightedObjectColour, 1.0); }

void ResetTextureFrames(RenderPolygon* polygons, std::int32_t count) {
  // Nothing handed out since the last reset: every record still has none
  // (the scene build writes none), and the records are not walked again.
  if (gNextFrame == 0) return;
  // Numbering restarts and later frames overwrite earlier ones, so a record that kept its old
  // number would pick up another polygon's frame. count must therefore cover every record that was
  // given one.
  gNextFrame = 0;
  for (std::int32_t i = 0; i < count; ++i) polygons[i].textureFrame = 0;
}

// Gives the mapping's origin and axes, in view coordinates when a display is passed and in the
// element's own when d is null. False means that the element has no mesh fields or no mapping; the
// outputs are then not set.
bool ElementTextureAxes(tb::Handle element, double origin[3], double u[3], double v[3],
                        const float normal[3], const TShow3D* d) {
  const Mesh3DFields* f = MeshFieldsOf(element);
  if (!f || f->mappingType < 1) return false;
  double o[3] = {f->mappingOrigin.first, f->mappingOrigin.second, f->mappingOrigin.third};
  const double A[3] = {f->mappingU.first, f->mappingU.second, f->mappingU.third};
  const double B[3] = {f->mappingV.first, f->mappingV.second, f->mappingV.third};
  const double n[3] = {normal[0], normal[1], normal[2]};
  switch (f->mappingType) {
    case 1:
    case 4:
      // These axes point from the mapping points back to the origin. TexelColorAt negates the
      // coordinates again when it forms the texel indexes, so the two signs belong together.
      for (int k = 0; k < 3; ++k) u[k] = o[k] - A[k], v[k] = o[k] - B[k];
      Normalise(u);
      Normalise(v);
      break;
    case 2:
    case 3: {
      double a[3], b[3];
      for (int k = 0; k < 3; ++k) a[k] = A[k] - o[k], b[k] = B[k] - o[k];
      Normalise(a);
      Normalise(b);
      Cross(b, a, v);
      Cross(b, n, u);
      // u is the cross product of b and the normal, so it shrinks as the face turns to look along
      // b. For a unit normal, below 0.1 means within about 6 degrees; u then comes from a, and v
      // keeps the product of b and a.
      if (Length(u) < 0.1) {
        std::copy(a, a + 3, u);
      } else if (f->mappingType == 2) {
        for (int k = 0; k < 3; ++k) v[k] = -b[k];
      } else {
        Cross(u, n, v);
      }
      break;
    }
    default:
      // With zero axes U and V are 0 at each pixel, so the polygon reads the same texel
      // throughout.
      u[0] = u[1] = u[2] = v[0] = v[1] = v[2] = 0;
      break;
  }
  if (d) {
    // The origin is a point and is taken relative to the eye before it is turned; the axes are
    // directions and are only turned.
    for (int k = 0; k < 3; ++k) o[k] -= d->eyePoint[k];
    Rotate(*d, o);
    Rotate(*d, u);
    Rotate(*d, v);
  }
  std::copy(o, o + 3, origin);
  return true;
}

// The frame of one mesh face in the element's own coordinates. Types 2 and 3 depend on the face
// normal and share ElementTextureAxes; for the others the axes run from the origin towards the
// mapping points, opposite to the ones made there.
bool FaceTextureFrame(tb::Handle element, const MeshLists& mesh, std::int32_t face,
                      double origin[3], double u[3], double v[3]) {
  const Mesh3DFields* f = MeshFieldsOf(element);
  if (!f) return false;
  if (f->mappingType == 2 || f->mappingType == 3) {
    double n[3] = {0, 0, 0};
    FaceNormal(n, face, mesh);
    const float normal[3] = {float(n[0]), float(n[1]), float(n[2])};
    return ElementTextureAxes(element, origin, u, v, normal, nullptr);
  }
  const double o[3] = {f->mappingOrigin.first, f->mappingOrigin.second, f->mappingOrigin.third};
  const double a[3] = {f->mappingU.first, f->mappingU.second, f->mappingU.third};
  const double b[3] = {f->mappingV.first, f->mappingV.second, f->mappingV.third};
  for (int k = 0; k < 3; ++k) origin[k] = o[k], u[k] = a[k] - o[k], v[k] = b[k] - o[k];
  Normalise(u);
  Normalise(v);
  return true;
}

// Hands p the next free frame. When the handle is full or the element has no mapping, p gets
// material 1, which ResolvePolygonColours colours flat, so its later pixels don't try again.
void PolygonTextureFrame(RenderPolygon& p, TShow3D& d) {
  PolygonShading(d).Make(p);
  const std::int32_t capacity =
      d.textureFrames ? std::int32_t(tb::GetHandleSize(d.textureFrames) / sizeof(TextureFrame)) : 0;
  double o[3], u[3], v[3];
  if (gNextFrame < capacity && ElementTextureAxes(ElementOf(p), o, u, v, p.normal, &d)) {
    TextureFrame& f = reinterpret_cast<TextureFrame*>(tb::Deref(d.textureFrames))[gNextFrame];
    for (int k = 0; k < 3; ++k)
      f.origin[k] = float(o[k]), f.u[k] = float(u[k]), f.v[k] = float(v[k]);
    // Slot 0 is stored as number 1; TexelColorAt subtracts the one again.
    p.textureFrame = ++gNextFrame;
    return;
  }
  p.textureFrame = 0;
  p.material = 1;
}

std::uint32_t TexelColorAt(double column, double row, double z, RenderPolygon& p, std::int16_t type,
                           double scale, TShow3D& d, double K) {
  PolygonShading(d).Make(p);
  // Taken before the texture is looked up: it is the answer wherever the texture can't be used.
  const std::uint32_t flat = type == 1 ? p.shadedColour : p.fullColour;
  const RenderMaterialEntry* e = RenderMaterialEntryAt(p.material);
  if (!e || !e->raster || !gTexturesLocked) return flat;
  if (p.textureFrame == 0) PolygonTextureFrame(p, d);
  if (p.textureFrame == 0) return flat;
  const TextureFrame& f =
      reinterpret_cast<const TextureFrame*>(tb::Deref(d.textureFrames))[p.textureFrame - 1];
  double w, zc;
  // w is the size of one pixel at this depth. In perspective zc comes to K / (K - z): with K 400,
  // z 0 gives w 0.0025 and zc 1, and z 200 gives w 0.005 and zc 2. In a parallel view w is the
  // same at every depth.
  if (d.perspective) {
    w = 1 / (K - z);
    zc = w * z + 1;
  } else {
    w = 1 / scale;
    zc = w * z;
  }
  // The row runs along the first view axis and the column along the second, matching the order
  // Rotate writes.
  const double r = row * w - f.origin[0];
  const double c = column * w - f.origin[1];
  zc -= f.origin[2];
  const double U = f.u[0] * r + f.u[1] * c + f.u[2] * zc;
  const double V = f.v[0] * r + f.v[1] * c + f.v[2] * zc;
  if (e->textureScale == 0) return flat;
  const double t = 1 / double(e->textureScale);
  // Texels stepped over per pixel, held to 1..32768 so that the logarithm stays within 0..15. A
  // value of 6 gives level 2.58: level 2 is blended with 58 percent of level 3.
  const double q = std::clamp(std::abs(t * w), 1.0, 32768.0);
  const double level = std::log2(q);
  // Two neighbouring levels of the pyramid, blended by the fraction.
  const std::int32_t levelCount = std::min<std::int32_t>(e->record.levelCount, 17);
  // Past the last level k stops there and frac may exceed 1. That does no harm, because b is then
  // set equal to a and the blend gives a back.
  std::int32_t k = std::min<std::int32_t>(std::int32_t(level), levelCount - 1);
  if (k < 0) k = 0;
  const double frac = levelCount > 1 ? level - k : 0.0;
  const std::int32_t W0 = e->record.levelSizes[0][1] - 2;
  const std::int32_t H0 = e->record.levelSizes[0][2] - 2;
  // Both serve as moduli below and must be above zero.
  if (W0 <= 0 || H0 <= 0) return flat;
  std::int32_t iu, iv;
  const Mesh3DFields* fields = MeshFieldsOf(ElementOf(p));
  if (fields && fields->mappingType == 4) {
    // The absolute ratio folds the angle into 0..90 degrees, and the two zero cases avoid dividing
    // by U. The angle becomes a share of the circumference measured in picture widths: radius 10,
    // size 62.83, W0 64 and 90 degrees give iu 16.
    const double angle = U == 0 ? 90.0 : V == 0 ? 0.0 : std::atan(std::abs(V / U)) * 57.29577951;
    const double size = e->record.horizontalSize != 0 ? e->record.horizontalSize : 1.0;
    iu = PositiveMod(std::int64_t(fields->mappingRadius * 2 * M_PI / size * angle / 360 * W0), W0);
    // What remains of the offset's length once U and V are taken out, which is the distance along
    // the third direction. The absolute value keeps a slightly negative rounding result out of the
    // root.
    const double h = std::sqrt(std::abs(U * U + V * V - (r * r + c * c + zc * zc)));
    iv = H0 - PositiveMod(std::llround(std::abs(t * h)), H0);
  } else {
    iu = PositiveMod(-std::int64_t(std::trunc(t * U)), W0);
    iv = PositiveMod(-std::int64_t(std::trunc(t * V)), H0);
  }
  std::uint32_t a, b;
  if (!Texel(*e, k, iu, iv, a)) return flat;
  if (!(k + 1 < levelCount && Texel(*e, k + 1, iu, iv, b))) b = a;
  // A shade level of 256 leaves the texel as it is, 128 halves it.
  const double shade = type == 1 ? p.shadeLevel / 256.0 : 1.0;
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const double ch = (frac * ((b >> s) & 0xFF) + (1 - frac) * ((a >> s) & 0xFF)) * shade;
    out |= std::uint32_t(std::clamp(std::trunc(ch), 0.0, 255.0)) << s;
  }
  return out;
}

std::uint32_t BackgroundPixel(const TShow3D& d, std::int16_t type) {
  // Without the textures locked the pass leaves the cells as they are.
  if (!gTexturesLocked) return 0;
  return d.naturalLight || type == 1 ? PackRGBToPixel(d.backgroundColour, 1.0) : 0;
}

// Only cells of area.rect are changed, and with a mask only those whose mask equals key; the
// others keep their contents.
void ResolvePolygonColours(RenderPolygon* polygons, std::int32_t count,
                           std::uint32_t* const* pixelRows, std::int16_t type,
                           const ColourPassArea& area, double scale, float* const* depthRows,
                           TShow3D& d, std::uint32_t* const* maskRows, std::uint32_t key) {
  if (!gTexturesLocked) return;
  ResetTextureFrames(polygons, count);
  const double K = RenderFocalFactor(d);
  const std::uint32_t background = BackgroundPixel(d, type);
  const std::uint32_t section = SectionColourPixel();
  // Item values 1..count name a polygon, every other one is background:
  // one unsigned comparison of the value less one.
  const std::uint32_t items = std::uint32_t(std::max(count, 0));
  PolygonShading shading(d);
  ShadeShownPolygons(polygons, items, pixelRows, area.rect, maskRows, key, shading);
  // The colour of a pixel that shows polygon v.
  auto polygonColour = [&](std::uint32_t v, std::int32_t r, std::int32_t c, float z) {
    RenderPolygon& p = polygons[v - 1];
    shading.Make(p);
    // Polygons without a texture take their colour straight away.
    if (p.material <= 1 || !HasTexture(p.material))
      return type == 1 ? p.shadedColour : p.fullColour;
    // Adding the tile's offset gives the position in the whole picture, so a texture runs on
    // across tile borders.
    return TexelColorAt(area.tileLeft + c, area.tileTop + r, z, p, type, scale, d, K);
  };
  for (std::int32_t r = area.rect.top; r < area.rect.bottom; ++r) {
    // Stopping here leaves this row and the ones below holding polygon numbers, not colours.
    if (UserAbortRequested()) return;
    std::uint32_t* row = pixelRows[r];
    const float* depth = depthRows[r];
    if (maskRows) {
      const std::uint32_t* mask = maskRows[r];
      for (std::int32_t c = area.rect.left; c < area.rect.right; ++c) {
        if (mask[c] != key) continue;
        const std::uint32_t v = row[c];
        row[c] = v - 1 >= items ? (depth[c] == kSectionCapDepth ? section : background)
                                : polygonColour(v, r, c, depth[c]);
      }
    } else {
      // Eight pixels at a time while all of them are background (most of a
      // picture), one by one where a polygon shows.
      using Depths = float __attribute__((vector_size(16)));
      // Where the mask is all ones, background ^ (background ^ section) leaves section; where it
      // is zero, background stays.
      const Cells backgroundV = Cells{} + background, changeV = Cells{} + (background ^ section);
      const Depths cap = Depths{} + kSectionCapDepth;
      std::int32_t c = area.rect.left;
      for (; c + kBlock <= area.rect.right; c += kBlock) {
        if (NoPolygonInBlock(row + c, items)) {
          // The section colour where a cap was drawn, chosen by a mask.
          Depths z[2];
          std::memcpy(z, depth + c, sizeof z);
          const Cells out[2] = {backgroundV ^ (changeV & Cells(z[0] == cap)),
                                backgroundV ^ (changeV & Cells(z[1] == cap))};
          std::memcpy(row + c, out, sizeof out);
          continue;
        }
        for (std::int32_t k = c; k < c + kBlock; ++k) {
          const std::uint32_t v = row[k];
          row[k] = v - 1 >= items ? (depth[k] == kSectionCapDepth ? section : background)
                                  : polygonColour(v, r, k, depth[k]);
        }
      }
      // The cells left over after the blocks: a width of 21 takes two blocks and then five cells
      // here.
      for (; c < area.rect.right; ++c) {
        const std::uint32_t v = row[c];
        row[c] = v - 1 >= items ? (depth[c] == kSectionCapDepth ? section : background)
                                : polygonColour(v, r, c, depth[c]);
      }
    }
    ProgressAdvance(1);
  }
}

void ResolveColoursInRects(RenderPolygon* polygons, std::int32_t count,
                           std::uint32_t* const* pixelRows, std::int16_t type,
                           const ColourPassArea& area, double scale, float* const* depthRows,
                           TShow3D& d, std::int16_t passKind) {
  // The count is the number of rows, matching the one step made after each finished row. An abort
  // returns normally from the pass, so ProgressEnd still closes the count.
  ProgressBegin(area.rect.bottom - area.rect.top, passKind == 2 ? 20 : 6, 0);
  ResolvePolygonColours(polygons, count, pixelRows, type, area, scale, depthRows, d);
  ProgressEnd(false);
}

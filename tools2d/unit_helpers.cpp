#include "tools2d/unit_helpers.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "core/byte_flips.h"
#include "platform/text/byte_order.h"

int SideOfChord(const double a[2], const double b[2], const double c[2]) {
  const double tol = PrecisionScaleOfSegment(a, b);
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double len = std::hypot(dx, dy);
  const double mx = (a[0] + b[0]) * 0.5 - c[0], my = (a[1] + b[1]) * 0.5 - c[1];
  const double mlen = std::hypot(mx, my);
  // No direction forms: the answer is −1, as a NaN product compares.
  if (len == 0 || mlen == 0) return -1;
  const double nx = dy / len, ny = -dx / len;  // to the right of a→b
  double w = nx * (mx / mlen) + ny * (my / mlen);
  if (std::fabs(w) <= tol) w = 0;
  return w >= 0 ? 1 : -1;
}

void FillArcVertices(double startAngle, double endAngle, double radius, std::int16_t count,
                     Point2DRecord* vertices) {
  if (count < 1) return;
  const double cx = vertices[0].first, cy = vertices[0].second;
  const double step = count > 1 ? (endAngle - startAngle) / (count - 1) : 0;
  double t = startAngle;
  for (std::int16_t i = 0; i < count; ++i) {
    vertices[i].first = cx + radius * std::sin(t);
    vertices[i].second = cy + radius * std::cos(t);
    vertices[i].flag = 0;
    t += step;
  }
}

void VertexListBounds(const Point2DRecord* first, std::int16_t count, double out[4]) {
  double minX = first[0].first, maxX = minX, minY = first[0].second, maxY = minY;
  for (std::int16_t i = 1; i < count; ++i) {
    const double x = first[i].first, y = first[i].second;
    if (y > maxY) {
      maxY = y;
    } else if (y < minY) {
      minY = y;
    }
    if (x > maxX) {
      maxX = x;
    } else if (x < minX) {
      minX = x;
    }
  }
  out[0] = minX;
  out[1] = minY;
  out[2] = maxX;
  out[3] = maxY;
}

namespace {

std::uint8_t* At(void* record, std::size_t offset) {
  return static_cast<std::uint8_t*>(record) + offset;
}
void Doubles(void* r, std::initializer_list<std::size_t> offsets) {
  for (std::size_t o : offsets) tb::ReverseEightBytesAt(At(r, o));
}
void Shorts(void* r, std::initializer_list<std::size_t> offsets) {
  for (std::size_t o : offsets) tb::SwapTwoBytesAt(At(r, o));
}
void Reals32(void* r, std::initializer_list<std::size_t> offsets) {
  for (std::size_t o : offsets) tb::ReverseFourBytesAt(At(r, o));
}
void SixDoublesFrom86(void* r) { Doubles(r, {86, 94, 102, 110, 118, 126}); }

}  // namespace

void SwapArcElement(void* r) {
  FlipSpaceHeader(r);
  Doubles(r, {110, 118, 128, 136, 146, 154, 164, 172});
  Reals32(r, {182, 186});
  Doubles(r, {192, 200, 208, 216});
}

void SwapOneLineTextElement(void* r) {
  FlipSpaceHeader(r);
  Doubles(r, {110, 118, 128, 136});
  Shorts(r, {146, 148, 152, 154});
  Reals32(r, {156, 248});
  Doubles(r, {160, 168});
  for (std::size_t corner = 0; corner < 4; ++corner) {
    Doubles(r, {176 + 18 * corner, 184 + 18 * corner});
  }
}

void SwapRoundRectElement(void* r) {
  FlipSpaceHeader(r);
  Doubles(r, {110, 118, 128, 136, 146});
}

void SwapTextBlockElement(void* r) {
  FlipSpaceHeader(r);
  for (std::size_t v = 0; v < 7; ++v) Doubles(r, {110 + 18 * v, 118 + 18 * v});
  Reals32(r, {236});
  Doubles(r, {240, 248});
  Shorts(r, {260});
}

void SwapMemGroupElement(void* r) {
  FlipElementHeader(r);
  SixDoublesFrom86(r);
  Shorts(r, {134, 136, 138});
  tb::ReverseFourBytesAt(At(r, 140));
  Shorts(r, {158, 160});
  tb::SwapHalfWiseAt(At(r, 164));  // a point of two 16-bit values
  Shorts(r, {168});
}

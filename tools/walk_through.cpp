// The walk-through tool: walk path elements, their frame table, the movie
// settings, and the preview and render runs it drives through the 3D
// display's services.
#include "tools/walk_through.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/memory_blocks.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "core/view_transform.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "document/stream_fields.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/byte_order.h"
#include "tools/fixed_tool_settings.h"
#include "tools/tool_kinds.h"

namespace {

using Vec = WalkThroughVector;

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Add(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scale(const Vec& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
Vec Mid(const Vec& a, const Vec& b) { return Scale(Add(a, b), 0.5); }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A vertex that is missing or lies past the end of the block reads as the origin, so the sampling
// code needs no null checks of its own.
Vec VertexPoint(tb::Handle path, std::int32_t k) {
  const WalkVertex* v = WalkVertexAt(path, k);
  return v ? Vec{v->x, v->y, v->z} : Vec{};
}

// The eye point i (1-based) and its viewing direction (look-at minus eye).
Vec Eye(tb::Handle path, std::int32_t i) { return VertexPoint(path, i - 1); }
// The block holds the n eye points first and then their n look-at points in the same order. With n
// = 3, eye 2 is vertex 1 and its look-at point is vertex 4.
Vec Direction(tb::Handle path, std::int32_t i, std::int32_t n) {
  return Sub(VertexPoint(path, n + i - 1), Eye(path, i));
}

// The comparison is exact. A path counts as closed only when its last eye repeats the first one to
// the last bit.
bool SamePoint(const Vec& a, const Vec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A real converted to a 32-bit whole number (toward zero), kept inside the
// range.
std::int32_t ToWhole(double r) {
  // Written as a negated test so that NaN gives 0 too, like zero and negative values.
  if (!(r > 0)) return 0;
  // The limit is tested before the cast, because converting a double outside the integer's range
  // is undefined.
  if (r >= double(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace

// Reverses the fields in place by byte offset: the ten four-byte and two two-byte fields cover
// bytes 0 to 43 without a gap. A change to the struct's layout must be repeated in these lists.
// Swapping twice restores the record.
void SwapWalkMovieSettings(WalkMovieSettings& s) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&s);
  for (int at : {0, 4, 8, 12, 16, 22, 26, 30, 34, 40}) tb::ReverseFourBytesAt(bytes + at);
  for (int at : {20, 38}) tb::SwapTwoBytesAt(bytes + at);
}

// An unknown choice gives speed 0, which WalkFramesPerUnit turns into no frames at all.
double WalkSpeedOfChoice(const WalkMovieSettings& s) {
  switch (s.speedChoice) {
    case 1:
      return 0.3333333;
    case 2:
      return 1.0;
    case 3:
      return 3.333333;
    case 4:
      return FixedToReal(s.customSpeed);
    default:
      return 0;
  }
}

// Frames per unit of path length: a frame rate of 30 at speed 3.333333 gives about 9. The zero
// test guards the division. A negative custom speed gives a negative density, which ToWhole later
// turns into zero steps.
double WalkFramesPerUnit(const WalkMovieSettings& s) {
  const double speed = WalkSpeedOfChoice(s);
  if (speed == 0) return 0;
  return FixedToReal(s.frameRate) / speed;
}

// Takes a 0-based index and answers null unless the whole 26-byte vertex lies inside the block.
// The offset is computed in 64 bits so that a large k cannot wrap. The pointer goes into the
// handle's block, so it must not be kept once the block is resized or disposed of.
WalkVertex* WalkVertexAt(tb::Handle path, std::int32_t k) {
  if (!path || k < 0) return nullptr;
  const std::int64_t at = kWalkPathHeader + 26 * std::int64_t(k);
  if (at + 26 > tb::GetHandleSize(path)) return nullptr;
  return reinterpret_cast<WalkVertex*>(static_cast<std::uint8_t*>(tb::Deref(path)) + at);
}

// Half the stored points are eyes and half are look-at points; an odd count is rounded down, so 7
// points give 3 eyes.
std::int16_t WalkEyeCount(tb::Handle path) {
  const ElementRecord* e = path ? ElementHeader(path) : nullptr;
  return e && e->pointCount > 0 ? static_cast<std::int16_t>(e->pointCount / 2) : 0;
}

// The one shared table of services, made on first use. Entries may be unset, so callers test each
// one before calling it.
WalkDisplayServices& WalkDisplay() {
  static WalkDisplayServices services;
  return services;
}

ORB_FW_DEFINE_CLASS(TWalkThrough, TTool3D)

TWalkThrough::~TWalkThrough() {
  // A frame table left by a run that was not taken down goes too.
  FreeFrames();
}

void TWalkThrough::InitDefaults() {
  TTool3D::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
  handleStyle = 3;
  // The frames were computed from the movie settings that are reset next, so they go with them.
  FreeFrames();
  movie = WalkMovieSettings{};
}

void TWalkThrough::WriteToolSettings(std::int16_t file) {
  WriteFixedToolSettings(*this, file, &movie, std::int32_t(sizeof movie));
}

// Settings of another length are skipped, as the light and dimension tools
// do: the defaults stay and the drawing opens.
void TWalkThrough::ReadToolSettings(std::int16_t file) {
  // Read into a local record first, so a failed read leaves the present settings untouched.
  WalkMovieSettings read;
  if (!ReadFixedToolSettings(*this, file, &read, std::int32_t(sizeof read))) return;
  if (ForeignByteOrderFlag) SwapWalkMovieSettings(read);
  movie = read;
}

bool TWalkThrough::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && e->pointCount > 1 && tb::GetHandleSize(element) >= ElementHandleSize(e->pointCount);
}

// Makes the same size test as IsValidElement, but on an element that may still be in the other
// byte order. Only a copy of the count is swapped: a foreign 6 reads as 1536 here and becomes 6
// again. The copy is unsigned so that the right shift brings in no sign bits.
bool TWalkThrough::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  std::uint16_t raw = static_cast<std::uint16_t>(e->pointCount);
  if (foreign) raw = static_cast<std::uint16_t>((raw >> 8) | (raw << 8));
  const std::int16_t n = static_cast<std::int16_t>(raw);
  return n > 1 && tb::GetHandleSize(element) >= ElementHandleSize(n);
}

// Handle and count are cleared together, so FrameAt answers null afterwards and a repeated call
// finds no old handle.
void TWalkThrough::FreeFrames() {
  tb::DisposeHandle(frames);
  frames = tb::kNoHandle;
  frameCount = 0;
}

// Frames are numbered from 1 to frameCount. The pointer goes into the table and ends with the next
// ComputeFrames or FreeFrames.
const WalkFrame* TWalkThrough::FrameAt(std::int32_t i) const {
  if (!frames || i < 1 || i > frameCount) return nullptr;
  return reinterpret_cast<const WalkFrame*>(tb::Deref(frames)) + (i - 1);
}

// Azimuth comes from the plan part of the direction alone, elevation from its rise against the
// plan length h. Only the ratios matter, so callers may pass directions of any length, such as the
// blended ones of AddFrame.
void TWalkThrough::ViewAnglesOfDirection(double& azimuth, double& elevation, double dy, double dx,
                                         double dz) {
  azimuth = RadiansToDegrees(AngleOfVector(dy, dx)) - 180.0;
  const double h = std::sqrt(dx * dx + dy * dy);
  elevation = 90.0 - RadiansToDegrees(AngleOfVector(dz, h));
}

// Called for each sample in both passes of ComputeFrames. The counting pass only advances the
// counter; the filling pass also writes the entry, and there the limit keeps it from writing past
// the table.
void TWalkThrough::AddFrame(const Vec& point, double t, std::int32_t& counter, std::int32_t limit,
                            bool fill, Vec& firstEye, const Vec directions[3]) {
  if (fill && counter >= limit) return;
  ++counter;
  if (fill) {
    auto* table = reinterpret_cast<WalkFrame*>(tb::Deref(frames));
    WalkFrame& frame = table[counter - 1];
    frame.eye[0] = point.x;
    frame.eye[1] = point.y;
    frame.eye[2] = point.z;
    if (counter > 1) {
      Vec d;
      // Blends start to middle over the first half of the piece and middle to end over the second.
      // At t = 0.25 the start and middle directions count half each; at t = 0.75 the middle and
      // end ones do. Both formulas give the middle direction at t = 0.5, so the view does not
      // jump.
      if (t > 0.5) {
        const double f = 2 * (t - 0.5);
        d = Add(Scale(directions[1], 1 - f), Scale(directions[2], f));
      } else {
        const double f = 2 * t;
        d = Add(Scale(directions[0], 1 - f), Scale(directions[1], f));
      }
      double azimuth = 0, elevation = 0;
      ViewAnglesOfDirection(azimuth, elevation, d.y, d.x, d.z);
      frame.azimuth = azimuth;
      frame.elevation = elevation;
      // The angles also replace those of the frame before. Frame 1 gets its angles this way when
      // frame 2 is added, and in the end each frame but the last holds the angles computed for its
      // successor. A table of one frame keeps the zeros it was cleared to.
      table[counter - 2].azimuth = azimuth;
      table[counter - 2].elevation = elevation;
    }
  }
  if (counter == 1) firstEye = point;
}

// Samples one quadratic Bézier piece with p1 as its control point, at a density set by
// framesPerUnit. k is the number of the eye the piece belongs to and selects the viewing
// directions that AddFrame blends along it.
void TWalkThrough::SampleSegment(const Vec& p0, const Vec& p1, const Vec& p2, std::int32_t k,
                                 tb::Handle path, std::int32_t& counter, std::int32_t limit,
                                 std::int32_t n, double framesPerUnit, bool fill, Vec& firstEye,
                                 Vec directions[3]) {
  const bool closed = SamePoint(Eye(path, 1), Eye(path, n)) && n > 1;
  // The directions at the start, the middle and the end of the piece.
  const std::int32_t before = (closed && k == 1) ? n - 1 : k - 1;
  Vec& ds = directions[0];
  Vec& dm = directions[1];
  Vec& de = directions[2];
  ds = Direction(path, before, n);
  dm = Sub(VertexPoint(path, n + k - 1), p1);
  const bool twoPoints = !closed && n == 2;
  de = twoPoints ? Direction(path, 2, n) : Direction(path, k + 1, n);
  // On an open path the piece of eye 2 starts at eye 1 itself and keeps that eye's direction.
  // Later pieces start midway between two eyes and take the mean of both directions, so the view
  // carries on from the piece before.
  if (k != 2) ds = Scale(Add(ds, dm), 0.5);
  if (k != n - 1 && !twoPoints) de = Scale(Add(de, dm), 0.5);

  // The curve in power form is p0 + b·t + a·t², which the loop below evaluates.
  const Vec a = Add(Sub(p0, Scale(p1, 2)), p2);
  const Vec b = Sub(Scale(p1, 2), Scale(p0, 2));
  // The root of the mean squared speed over t from 0 to 1 stands in for the arc length. It is
  // exact for a straight piece run at even speed and otherwise slightly larger. For x = 0, 1, 2, a
  // is 0 and b is 2, so l is 2.
  const double l = std::sqrt(4 * Dot(a, a) / 3 + 2 * Dot(a, b) + Dot(b, b));
  // Three coincident points have no length and add no frames; NaN ends here too.
  if (!(l > 0)) return;
  const std::int32_t steps = ToWhole(l * framesPerUnit);
  double t = 0;
  // Adds steps - 1 frames, starting at t = 0. A length times density of 10.7 gives 10 steps and 9
  // frames, at t = 0, 0.1 and so on to 0.8. With one step or none the piece adds nothing.
  for (std::int32_t i = 1; i <= steps - 1; ++i) {
    const Vec p = Add(Add(p0, Scale(b, t)), Scale(a, t * t));
    AddFrame(p, t, counter, limit, fill, firstEye, directions);
    t += 1.0 / steps;
  }
}

// Cuts the path into quadratic pieces, each with an eye as control point and the midpoints to its
// neighbours as ends. Neighbouring pieces meet on the line between two eyes and share its
// direction there, so the curve has no corners. Both passes must visit the same pieces in the same
// order, or the count and the filled table would differ.
void TWalkThrough::ForEachPathSegment(tb::Handle path, std::int32_t& counter, std::int32_t limit,
                                      std::int32_t& eyeCount, double framesPerUnit, bool fill,
                                      Vec& firstEye, Vec directions[3]) {
  const std::int32_t n = WalkEyeCount(path);
  eyeCount = n;
  if (n < 2) return;
  auto e = [&](std::int32_t i) { return Eye(path, i); };
  if (SamePoint(e(1), e(n))) {
    for (std::int32_t k = 1; k <= n - 1; ++k) {
      // Eye n repeats eye 1 on a closed path, so the neighbour before eye 1 is eye n - 1.
      const Vec start = Mid(e(k), e(k == 1 ? n - 1 : k - 1));
      const Vec end = Mid(e(k), e(k + 1));
      SampleSegment(start, e(k), end, k, path, counter, limit, n, framesPerUnit, fill, firstEye,
                    directions);
    }
    return;
  }
  // With two eyes there is no inner eye to serve as control point. Their midpoint does instead,
  // which makes the piece a straight line run at even speed.
  if (n == 2) {
    SampleSegment(e(1), Mid(e(1), e(2)), e(2), 2, path, counter, limit, n, framesPerUnit, fill,
                  firstEye, directions);
    return;
  }
  // An open path has n - 2 pieces and reaches its first and last eye exactly. With n = 3 it is one
  // piece from eye 1 to eye 3, with eye 2 as control point.
  for (std::int32_t k = 2; k <= n - 1; ++k) {
    const Vec start = k == 2 ? e(1) : Mid(e(k - 1), e(k));
    const Vec end = k == n - 1 ? e(n) : Mid(e(k), e(k + 1));
    SampleSegment(start, e(k), end, k, path, counter, limit, n, framesPerUnit, fill, firstEye,
                  directions);
  }
}

// Walks the path twice: once to count the frames, then, with a table of just that size, to fill
// it. The old table goes first, so an early return leaves no frames, as when the speed is 0.
void TWalkThrough::ComputeFrames(tb::Handle path) {
  FreeFrames();
  if (!path) return;
  const double perUnit = WalkFramesPerUnit(movie);
  std::int32_t count = 0, eyes = 0;
  Vec first;
  Vec directions[3];
  ForEachPathSegment(path, count, 0, eyes, perUnit, false, first, directions);
  if (count <= 0) return;
  // The byte size is worked out in 64 bits, because the product could overflow before it is
  // compared. The code after both checks relies on Failure not returning.
  if (std::int64_t(count) * std::int64_t(sizeof(WalkFrame)) >
      std::numeric_limits<std::int32_t>::max())
    tb::Failure(tb::kMemFullErr);
  frames = AllocBlock(tb::Size(count) * tb::Size(sizeof(WalkFrame)));
  if (!frames) tb::Failure(tb::kMemFullErr);
  // Cleared first because AddFrame sets no angles while it adds frame 1.
  std::memset(tb::Deref(frames), 0, std::size_t(count) * sizeof(WalkFrame));
  std::int32_t filled = 0;
  ForEachPathSegment(path, filled, count, eyes, perUnit, true, first, directions);
  // Set last: until the table is filled, FrameAt sees a count of 0 and answers null.
  frameCount = filled;
}

// A range of 0 to 0 means the whole walk; any other is cut to the table. With 90 frames, 10 to 200
// becomes 10 to 90. The first frame may still come out as 0, so callers raise it to 1.
void TWalkThrough::FrameRange(std::int32_t& first, std::int32_t& last) const {
  first = firstFrame;
  last = lastFrame;
  if (first == 0 && last == 0) {
    first = 1;
    last = frameCount;
  }
  if (first < 0) first = 0;
  if (last > frameCount) last = frameCount;
}

// Runs the settings service, computes the frames of the path it answers and shows them in order.
// Without that service or a path, nothing happens.
void TWalkThrough::PreviewWalk() {
  WalkDisplayServices& s = WalkDisplay();
  if (!s.runMovieSettings) return;
  tb::Handle path = s.runMovieSettings(*this, layerHandler ? layerHandler->list3D : nullptr, 5);
  if (!path) return;
  // Computed before the preview begins, so a failure for lack of memory leaves no begun preview
  // behind.
  ComputeFrames(path);
  if (s.beginPreview) s.beginPreview(*this);
  std::int32_t first = 0, last = 0;
  FrameRange(first, last);
  for (std::int32_t i = first < 1 ? 1 : first; i <= last; ++i) {
    if (const WalkFrame* f = FrameAt(i); f && s.previewFrame) s.previewFrame(*this, *f);
    // Asked after each frame. Cancelling leaves only the loop, so endPreview still matches
    // beginPreview.
    if (s.userCancelled && s.userCancelled()) break;
  }
  if (s.endPreview) s.endPreview(*this);
}

bool TWalkThrough::BeginRenderRun() {
  WalkDisplayServices& s = WalkDisplay();
  return s.beginRenderRun && s.beginRenderRun(*this);
}

tb::Handle TWalkThrough::RenderFrame(std::int32_t i) {
  WalkDisplayServices& s = WalkDisplay();
  const WalkFrame* f = FrameAt(i);
  if (!f || !s.renderFrame) return tb::kNoHandle;
  // The service gets a copy, which stays valid even if the frame table is freed while the frame
  // renders.
  const WalkFrame frame = *f;
  return s.renderFrame(*this, frame);
}

void TWalkThrough::EndRenderRun() {
  if (WalkDisplay().endRenderRun) WalkDisplay().endRenderRun(*this);
}

void TWalkThrough::ShowRenderedPicture() {
  if (WalkDisplay().showRenderedPicture) WalkDisplay().showRenderedPicture(*this);
}

// Brings an element from the other byte order into this machine's. It does not serve the opposite
// direction, because the vertex loop needs a count that is readable after the flip.
void TWalkThrough::SwapElementByteOrder(tb::Handle element) {
  const std::int32_t size = tb::GetHandleSize(element);
  if (size < kWalkPathHeader) {
    // A block too short for the header is marked as having no points, so WalkEyeCount gives 0 and
    // IsValidElement refuses it.
    if (ElementRecord* e = ElementHeader(element)) e->pointCount = 0;
    return;
  }
  // The 3D header, then x, y and z of each vertex; the flag bytes stay.
  FlipSpaceRecord(tb::Deref(element));
  // Read only after the header has been flipped; before that the count is still in the foreign
  // order.
  const std::int16_t count = ElementHeader(element)->pointCount;
  for (std::int32_t k = 0; k < count; ++k) {
    WalkVertex* v = WalkVertexAt(element, k);
    // A count larger than the block holds stops at the last whole vertex.
    if (!v) break;
    tb::ReverseEightBytesAt(&v->x);
    tb::ReverseEightBytesAt(&v->y);
    tb::ReverseEightBytesAt(&v->z);
  }
}

// ---- The path in the drawing views ---------------------------------------------

namespace {

// One quadratic piece in two dimensions. Its pairs are view pixels when drawing and plane
// coordinates when hit testing.
struct Piece {
  RealPair start, control, end;
};

RealPair MidOf(const RealPair& a, const RealPair& b) {
  return {0.5 * (a.first + b.first), 0.5 * (a.second + b.second)};
}

// The quadratic pieces through the midpoints of the eye points, as the
// frames follow them (closed when the first and last points are equal).
std::vector<Piece> PiecesOf(const std::vector<RealPair>& e) {
  // Follows the same cases as ForEachPathSegment, with eye k at e[k - 1]. A change to either must
  // be made in both, or the drawn curve leaves the camera's path.
  std::vector<Piece> pieces;
  const std::size_t n = e.size();
  if (n < 2) return pieces;
  if (e.front() == e.back()) {
    for (std::size_t k = 1; k <= n - 1; ++k) {
      const RealPair& before = k == 1 ? e[n - 2] : e[k - 2];
      pieces.push_back({MidOf(e[k - 1], before), e[k - 1], MidOf(e[k - 1], e[k])});
    }
    return pieces;
  }
  if (n == 2) return {{e[0], MidOf(e[0], e[1]), e[1]}};
  for (std::size_t k = 2; k <= n - 1; ++k) {
    const RealPair start = k == 2 ? e[0] : MidOf(e[k - 2], e[k - 1]);
    const RealPair end = k == n - 1 ? e[n - 1] : MidOf(e[k - 1], e[k]);
    pieces.push_back({start, e[k - 1], end});
  }
  return pieces;
}

// Weighs the three points by the Bernstein polynomials: at t = 0.5 start and end count a quarter
// each and the control point a half.
RealPair PointOn(const Piece& p, double t) {
  const double s = 1 - t;
  return {s * s * p.start.first + 2 * s * t * p.control.first + t * t * p.end.first,
          s * s * p.start.second + 2 * s * t * p.control.second + t * t * p.end.second};
}

}  // namespace

// Holds the installed converter. While it is null, ConvertElementTo3D ends with no element.
WalkPathConverter& WalkPathConversion() {
  static WalkPathConverter converter = nullptr;
  return converter;
}

void TWalkThrough::ConvertElementTo3D(tb::Handle* element) {
  if (!element || !*element) return;
  // One path uses one number of the counter: the polyline's conversion
  // counts it again.
  --elementCounter;
  // The conversion reads the old element, so it runs before that element is disposed of. The
  // caller's handle then holds the new path, or no handle if none was made.
  tb::Handle path = WalkPathConversion() ? WalkPathConversion()(*this, *element) : tb::kNoHandle;
  DisposeElement(element);
  *element = path;
}

void TWalkThrough::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const std::int16_t n = WalkEyeCount(element);
  if (!drawingContext || !layout || n < 1) return;
  const std::int16_t test = DepthRangeTest(element);
  if (test != 1 && test != 2) return;
  std::int16_t fill = 0;
  tb::RGBColor pen{0, 0, 0}, fillColour = pen;
  if (const Mesh3DFields* fields = MeshFieldsOf(element)) pen = fillColour = fields->penColour;
  GetObjectDrawColours(element, &fill, &pen, &fillColour, true);
  tb::PenNormal();
  tb::RGBForeColor(&pen);
  drawingContext->SetLineHeads(0, 0);
  std::vector<RealPair> eyes, looks;
  // All points are projected before anything is drawn, so a missing vertex ends the call without a
  // partial path on the screen.
  for (std::int32_t k = 0; k < 2 * n; ++k) {
    const WalkVertex* v = WalkVertexAt(element, k);
    if (!v) return;
    MeshVertex m{v->x, v->y, v->z, 0, 0};
    double p[3];
    bool outside = false;
    ProjectVertex(m, outside, p);
    const RealPair s = layout->LayOutWorldToScreenPointF({p[0], p[1]});
    (k < n ? eyes : looks).push_back(s);
  }
  // The curve the camera follows, two or more steps a piece.
  for (const Piece& piece : PiecesOf(eyes)) {
    const double length =
        std::hypot(piece.end.first - piece.start.first, piece.end.second - piece.start.second);
    // About one step for every 4 pixels between the piece's ends: 50 pixels give 12 steps, and 3
    // pixels give the minimum of 2.
    const int steps = std::max(2, static_cast<int>(length / 4));
    RealPair a = piece.start;
    for (int i = 1; i <= steps; ++i) {
      const RealPair b = PointOn(piece, double(i) / steps);
      // The pairs hold v first and h second, while DrawLine takes h before v; hence the swapped
      // order.
      drawingContext->DrawLine(a.second, a.first, b.second, b.first);
      a = b;
    }
  }
  for (std::int16_t i = 0; i < n; ++i) DrawViewArrow(eyes[std::size_t(i)], looks[std::size_t(i)]);
}

// Boxes the eyes and the look-at points together, so the viewing arrows are covered as well. The
// minima are in box[0] to box[2], the maxima in box[3] to box[5].
void TWalkThrough::ComputeElementBounds(tb::Handle element) {
  const std::int16_t n = WalkEyeCount(element);
  Mesh3DFields* fields = MeshFieldsOf(element);
  if (n < 1 || !fields) return;
  double box[6] = {0, 0, 0, 0, 0, 0};
  for (std::int32_t k = 0; k < 2 * n; ++k) {
    const WalkVertex* v = WalkVertexAt(element, k);
    // The box is gathered in a local array, so leaving here keeps the element's old bounds whole.
    if (!v) return;
    Coord3 p{{v->x, v->y, v->z}};
    if (CurrentViewTransform.nonIdentity) Point3DToPlane(Coord3{{v->x, v->y, v->z}}, p, 1);
    for (int a = 0; a < 3; ++a) {
      // The first vertex sets both ends; starting from the zeros would pull the origin into every
      // box.
      box[a] = k == 0 ? p[a] : std::min(box[a], p[a]);
      box[a + 3] = k == 0 ? p[a] : std::max(box[a + 3], p[a]);
    }
  }
  std::memcpy(fields->box, box, sizeof box);
  // Must follow the copy, since the 2D bounds are derived from the 3D box just stored.
  ProjectBoundsTo2D(element);
}

// Draws a line from the eye p to the look-at point q with a head of two strokes at q, starting 8
// pixels back and 2 to each side. For p = (0, 0) and q = (0, 20) they run from (2, 12) and (-2,
// 12). Equal points return early, as the unit vector would divide by zero.
void TWalkThrough::DrawViewArrow(const RealPair& p, const RealPair& q) {
  if (!drawingContext || p == q) return;
  const double dx = p.first - q.first, dy = p.second - q.second;
  const double len = std::hypot(dx, dy);
  const RealPair u{dx / len, dy / len};
  const RealPair w{-u.second, u.first};
  const RealPair base{q.first + 8 * u.first, q.second + 8 * u.second};
  drawingContext->DrawLine(p.second, p.first, q.second, q.first);
  for (int sign : {1, -1}) {
    const RealPair from{base.first + sign * 2 * w.first, base.second + sign * 2 * w.second};
    drawingContext->DrawLine(from.second, from.first, q.second, q.first);
  }
}

// Uses pickDistance as the best distance so far and lowers it on a hit. Called for piece after
// piece, it leaves the geometry of the nearest one in the record; at equal distance the earlier
// piece stays.
bool TWalkThrough::HitSegment(const RealPair& p0, const RealPair& p1, const RealPair& p2,
                              PickRecord& pick) {
  RealPair nearest{pick.pickPoint[0], pick.pickPoint[1]};
  const double t = NearestPointOnQuadraticBezier(p0, p1, p2, nearest);
  if (t < 0) return false;
  const double d =
      std::hypot(nearest.first - pick.pickPoint[0], nearest.second - pick.pickPoint[1]);
  if (!(d < pick.pickDistance)) return false;
  pick.pickDistance = d;
  pick.hitFlag = 3;
  pick.hitGeometry = 5;
  const double g[6] = {p0.first, p0.second, p1.first, p1.second, p2.first, p2.second};
  std::copy(g, g + 6, pick.geometry);
  return true;
}

// Tests only the curve through the eyes, not the viewing arrows. A single eye has no curve and is
// never hit.
bool TWalkThrough::HitTest(tb::Handle element, PickRecord& pick) {
  const std::int16_t n = WalkEyeCount(element);
  if (n < 1) return false;
  const double tolerance = pick.pickDistance;
  const std::int16_t kind = layout ? layout->currentSpace : 1;
  std::vector<RealPair> eyes;
  for (std::int16_t k = 0; k < n; ++k) {
    const WalkVertex* v = WalkVertexAt(element, k);
    Coord3 plane;
    Point3DToPlane(Coord3{{v->x, v->y, v->z}}, plane, kind);
    eyes.push_back({plane[0], plane[1]});
  }
  bool hit = false;
  const RealPair at{pick.pickPoint[0], pick.pickPoint[1]};
  // Two eyes make a straight line, so the distance to the segment is measured directly. The limit
  // goes in as the tolerance and comes back as the distance found.
  if (n == 2) {
    double limit = tolerance, parameter = 0;
    hit = PointNearSegment2D(at, eyes[0], eyes[1], limit, parameter) && limit >= 0 &&
          limit <= tolerance;
  } else {
    for (const Piece& piece : PiecesOf(eyes))
      HitSegment(piece.start, piece.control, piece.end, pick);
    hit = pick.pickDistance < tolerance;
  }
  // HitSegment used this field as its running best, so the tolerance is put back for the caller.
  pick.pickDistance = tolerance;
  return hit;
}

// A walk path writes nothing to a text export.
void TWalkThrough::ExportElementText(std::int16_t, tb::Handle, bool) {}

/*
 * Maps points between a view's pixels and world coordinates on one of six drawing planes, and
 * keeps the zoom, units and grid settings behind that mapping. LayOutSetResolution and
 * LayOutSetZoomScale derive the length of a pixel, LayOutSetSpace sets the axis signs, and the
 * conversions join these with the view's reference point and the layout's origin point.
 * InitForDocument must therefore run before a conversion is asked for. LayOutZoomToFit places the
 * view around the view centre, and LayOutRecentreOnView reads the centre back from the view. The
 * settings are saved as one length-prefixed block, which Read checks before it takes a field. The
 * preference source, the snapping hook and the snap tolerance are shared by all layouts.
 */
#include "core/layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/byte_flips.h"
#include "core/geometry_numerics.h"
#include "core/layout_snapping.h"
#include "core/menu_item_text.h"
#include "core/number_text.h"
#include "core/reading_flags.h"
#include "core/real_rects.h"
#include "core/record_reading.h"
#include "core/stream_stack.h"
#include "core/view_transform.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_commands.h"

ORB_FW_DEFINE_CLASS(TLayOut, TObject)

double gSnapTolerance = 0.0;
// While true, ComputeScreenOrigin also takes the view's port origin off, so every conversion
// between screen and world shifts with it.
bool gExportDrawing = false;
namespace {

// While null, CurrentLayOutPreferences answers a default-built record.
LayOutPreferencesProc gPreferencesProc = nullptr;
void SnapWithTheChain(TLayOut& layout, RealPair& point) { SnapWorldPoint(layout, point); }

// Null turns snapping off: LayOutScreenToWorldSnapped then answers the plain conversion.
SnapWorldPointProc gSnapProc = &SnapWithTheChain;
PixelScaleProc gPixelScaleProc = nullptr;

constexpr std::string_view kLayOutRecordName = "layout block 'LV01'";
constexpr std::int32_t kReferenceBlockSize = kReferencePointCapacity * 16;

// Goes through a byte copy, so it works for whole numbers and reals alike: the bytes 01 02 03 04
// become 04 03 02 01.
template <class T>
void FlipField(T& field) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &field, sizeof b);
  std::reverse(b, b + sizeof b);
  std::memcpy(&field, b, sizeof b);
}

// The nearest integer, kept inside the 32-bit range (a real outside it, or
// not a number, would otherwise have no defined conversion).
std::int32_t RoundToLong(double x) {
  if (std::isnan(x)) return 0;
  // Rounds by the current rounding mode, which by default takes halves to the even neighbour: 2.5
  // gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Drops the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2, with the same limits as
// RoundToLong.
std::int32_t TruncToLong(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

// Screen points hold 16-bit coordinates: 40000 becomes 32767 here, where a bare cast would wrap it
// to -25536 on the opposite side.
std::int16_t ClampToShort(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// A stored view centre or scale the program can work with: a number, and
// inside the world (a coordinate) or between 0 and the largest zoom (a
// scale). Outside, the minimum zoom, the pixel sizes and every length shown
// overflow.
bool InsideWorld(double coordinate) { return std::fabs(coordinate) <= kLayOutWorldExtent; }
// A value that is not a number fails these comparisons, as it does in InsideWorld, so it is
// refused along with the values out of range.
bool UsableScale(double scale) { return scale > 0 && scale <= kMaximumZoom; }

// Expects the block in this machine's byte order, so Read flips it first. The reals are copied out
// by offset, which works whatever alignment the fields have in the block.
void CheckStoredLayOutValues(const TLayOutStored& stored) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&stored);
  double centre[3], zoom, scale, reduction;
  std::memcpy(centre, b + offsetof(TLayOutStored, viewCentre), sizeof centre);
  std::memcpy(&zoom, b + offsetof(TLayOutStored, viewScale), sizeof zoom);
  std::memcpy(&scale, b + offsetof(TLayOutStored, drawingScale), sizeof scale);
  std::memcpy(&reduction, b + offsetof(TLayOutStored, reducePercentage), sizeof reduction);
  for (double c : centre)
    if (!InsideWorld(c)) RaiseDamagedRecord(kLayOutRecordName, "view centre outside the world");
  if (!UsableScale(zoom)) RaiseDamagedRecord(kLayOutRecordName, "zoom out of range");
  if (!UsableScale(scale)) RaiseDamagedRecord(kLayOutRecordName, "drawing scale out of range");
  if (!UsableScale(reduction))
    RaiseDamagedRecord(kLayOutRecordName, "print reduction out of range");
}

}  // namespace

// Answers the source that was installed before, so that a caller can put it back; UnitSuffixesOff
// relies on this.
LayOutPreferencesProc SetLayOutPreferencesProc(LayOutPreferencesProc proc) {
  return std::exchange(gPreferencesProc, proc);
}

LayOutPreferences CurrentLayOutPreferences() {
  return gPreferencesProc ? gPreferencesProc() : LayOutPreferences{};
}

namespace {

// The source that UnitSuffixesOff answers through, with the suffixes off.
LayOutPreferencesProc gSuffixedSource = nullptr;

// Asks gSuffixedSource directly. CurrentLayOutPreferences would lead straight back here while this
// function is the installed source, and the calls would never end.
LayOutPreferences WithoutUnitSuffixes() {
  LayOutPreferences p = gSuffixedSource ? gSuffixedSource() : LayOutPreferences{};
  p.unitSuffixes = false;
  return p;
}

}  // namespace

// With a source P installed, the outer scope saves P and makes it gSuffixedSource. An inner scope
// then saves WithoutUnitSuffixes itself and must leave P in place; taking its saved value as the
// source would make WithoutUnitSuffixes call itself without end.
UnitSuffixesOff::UnitSuffixesOff()
    : saved_(SetLayOutPreferencesProc(&WithoutUnitSuffixes)), savedSource_(gSuffixedSource) {
  // Nested scopes keep asking the outermost source.
  if (saved_ != &WithoutUnitSuffixes) gSuffixedSource = saved_;
}

// Puts back both globals as this scope found them, so nested scopes must end in the reverse order
// of their start.
UnitSuffixesOff::~UnitSuffixesOff() {
  SetLayOutPreferencesProc(saved_);
  gSuffixedSource = savedSource_;
}

SnapWorldPointProc SetSnapWorldPointProc(SnapWorldPointProc proc) {
  return std::exchange(gSnapProc, proc);
}

PixelScaleProc SetPixelScaleProc(PixelScaleProc proc) {
  return std::exchange(gPixelScaleProc, proc);
}

// The signs tell how world values run along the screen, where v grows downwards and h to the
// right. Space 1 has (-1, 1): the first coordinate falls going down and the second rises going
// right. Spaces 4 and 5 have -1 for the second axis and so run from right to left. A number
// outside 1 to 6 gets the signs of space 1.
void AxisSignsForOrientation(std::int16_t signs[2], std::int16_t space) {
  static constexpr std::int16_t kFirst[6] = {-1, 1, -1, -1, -1, -1};
  static constexpr std::int16_t kSecond[6] = {1, 1, 1, -1, -1, 1};
  if (space < 1 || space > 6) {
    signs[0] = -1;
    signs[1] = 1;
    return;
  }
  signs[0] = kFirst[space - 1];
  signs[1] = kSecond[space - 1];
}

// Every stored field, in block order.
#define ORB_LAYOUT_STORED_FIELDS(X) \
  X(tag)                            \
  X(decimals)                       \
  X(unitSystem)                     \
  X(angleStyle)                     \
  X(coordinateMode)                 \
  X(viewScale)                      \
  X(drawingScale)                   \
  X(reducePercentage)               \
  X(viewCentre)                     \
  X(firstAxisSign)                  \
  X(secondAxisSign)                 \
  X(reservedReal)                   \
  X(pagesDown)                      \
  X(pagesAcross)                    \
  X(gridSpacing)                    \
  X(gridNames)                      \
  X(gridPreset)                     \
  X(currentSpace)                   \
  X(previousSpace)                  \
  X(snapToGrid)                     \
  X(gridShown)                      \
  X(numberStyle)                    \
  X(plainLengths)                   \
  X(reserved339)                    \
  X(fixedPrecision)                 \
  X(reserved341)                    \
  X(preferredDecimals)              \
  X(colour1)                        \
  X(colour2)                        \
  X(ready)                          \
  X(reserved357)                    \
  X(originPoint)                    \
  X(originShift)                    \
  X(reserved406)                    \
  X(originRecords)                  \
  X(fractionPrecision)              \
  X(limit)                          \
  X(reduceOn)                       \
  X(reserved1779)                   \
  X(scaleKind)                      \
  X(architecturalScale)             \
  X(engineeringScale)               \
  X(dimensionSuffix)                \
  X(reserved1787)

namespace {

// Reverses `count` numbers of `size` bytes at an offset of the block.
void FlipAt(std::uint8_t* block, std::size_t offset, std::size_t size, std::size_t count = 1) {
  // Each number is reversed by itself, so the numbers keep their order: offset 8, size 8 and count
  // 3 reverse bytes 8 to 15, 16 to 23 and 24 to 31 separately.
  for (std::size_t i = 0; i < count; ++i)
    std::reverse(block + offset + i * size, block + offset + (i + 1) * size);
}

}  // namespace

// Works in either direction, since a second call restores the block. Fields not named here, such
// as gridNames and originRecords, keep their bytes as stored. A new field holding numbers of
// several bytes needs a line here as well as its entry in the field list, or files of the other
// byte order give wrong values.
void LayOutFlipStoredBytes(TLayOutStored& stored) {
  auto* b = reinterpret_cast<std::uint8_t*>(&stored);
#define ORB_FLIP(field, size, count) FlipAt(b, offsetof(TLayOutStored, field), size, count)
  ORB_FLIP(tag, 4, 1);
  ORB_FLIP(decimals, 2, 1);
  ORB_FLIP(unitSystem, 4, 1);
  ORB_FLIP(angleStyle, 4, 1);
  ORB_FLIP(coordinateMode, 4, 1);
  ORB_FLIP(viewScale, 8, 1);
  ORB_FLIP(drawingScale, 8, 1);
  ORB_FLIP(reducePercentage, 8, 1);
  ORB_FLIP(viewCentre, 8, 3);
  ORB_FLIP(firstAxisSign, 2, 1);
  ORB_FLIP(secondAxisSign, 2, 1);
  ORB_FLIP(reservedReal, 8, 1);
  ORB_FLIP(pagesDown, 2, 1);
  ORB_FLIP(pagesAcross, 2, 1);
  // Ten reals: five presets with two spacings each.
  ORB_FLIP(gridSpacing, 8, 10);
  ORB_FLIP(gridPreset, 2, 1);
  ORB_FLIP(currentSpace, 2, 1);
  ORB_FLIP(previousSpace, 2, 1);
  ORB_FLIP(numberStyle, 4, 1);
  ORB_FLIP(preferredDecimals, 2, 1);
  ORB_FLIP(colour1, 2, 3);
  ORB_FLIP(colour2, 2, 3);
  ORB_FLIP(originPoint, 8, 3);
  ORB_FLIP(originShift, 8, 3);
  ORB_FLIP(fractionPrecision, 4, 1);
  ORB_FLIP(limit, 4, 1);
  ORB_FLIP(scaleKind, 2, 1);
  ORB_FLIP(architecturalScale, 2, 1);
  ORB_FLIP(engineeringScale, 2, 1);
#undef ORB_FLIP
}

// Copies field by field to the offsets of the stored block, so the fields in memory may lie in
// another order. The assertion stops the build when a field and its stored counterpart differ in
// size, which would otherwise overrun a neighbour.
TLayOutStored TLayOutFields::ToStored() const {
  TLayOutStored stored;
  auto* b = reinterpret_cast<std::uint8_t*>(&stored);
#define ORB_COPY_OUT(field)                                                    \
  static_assert(sizeof(TLayOutFields::field) == sizeof(TLayOutStored::field)); \
  std::memcpy(b + offsetof(TLayOutStored, field), &field, sizeof field);
  ORB_LAYOUT_STORED_FIELDS(ORB_COPY_OUT)
#undef ORB_COPY_OUT
  return stored;
}

// Takes the bytes as they are, without checking a value. The caller must already have flipped and
// checked the block, as Read does.
void TLayOutFields::FromStored(const TLayOutStored& stored) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&stored);
#define ORB_COPY_IN(field) std::memcpy(&field, b + offsetof(TLayOutStored, field), sizeof field);
  ORB_LAYOUT_STORED_FIELDS(ORB_COPY_IN)
#undef ORB_COPY_IN
}

// ---- Object and stored block ------------------------------------------------

namespace {

// What the last placement by LayOutZoomToFit left on the screen, per
// layout: the view, the view centre it placed, the scale, and the view's
// reference point and visible rectangle right after. While the view still
// shows exactly that, the view centre stays the one placed: reading it
// back from the whole pixels would move it by the placement's rounding,
// and a drawing saved and opened again would shift by a pixel.
struct PlacedView {
  const TLayOutView* view = nullptr;
  Coord3 centre;
  double scale = 0;
  Coord3 reference;
  tb::Rect visible{};
};

// Keyed by the layout's address, so the destructor has to remove the entry: a later layout at the
// same address would otherwise find a placement that was never its own.
std::unordered_map<const TLayOut*, PlacedView>& PlacedViews() {
  static std::unordered_map<const TLayOut*, PlacedView> placed;
  return placed;
}

// The comparison is exact on purpose: it asks whether the reference point was left untouched, and
// even a tiny move must count as a change.
bool SamePoint(const Coord3& a, const Coord3& b) {
  return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2];
}

}  // namespace

TLayOut::TLayOut() = default;

TLayOut::~TLayOut() {
  PlacedViews().erase(this);
  tb::DisposeHandle(referencePoints);
  referencePoints = tb::kNoHandle;
  fw::FreeIfObject(zoomSteps);
  fw::FreeIfObject(zoomMemories);
}

// Can run again on the same layout, since the reference block and the two lists are made only when
// they are missing. The order matters: units and coordinate mode come before the space and the
// grid, and the view centre and space before the resolution, which sets the zoom.
void TLayOut::InitForDocument(TMainDocument* owner) {
  const LayOutPreferences prefs = CurrentLayOutPreferences();
  view = nullptr;
  plainLengths = 0;
  document = owner;
  // Unit systems 0 to 3 are the metric ones and start at 1:100; the others start at 1:48.
  if (prefs.unitSystem >= 0 && prefs.unitSystem <= 3) {
    viewScale = 100.0;
    scaleKind = 3;
  } else {
    viewScale = 48.0;
    scaleKind = 1;
  }
  // Has to be set before LayOutInitGridPresets, which divides it into the metric spacings, and
  // before LayOutSetResolution, which works out the units per pixel from it.
  modelUnitsPerMetre = 1.0;
  // Provisional values: LayOutSetResolution replaces them further down.
  pixelsPerMetreFirst = pixelsPerMetreSecond = 2834.0;
  unitsPerPixelFirst = unitsPerPixelSecond = 1.0 / 2834.0;
  degreesPerRadian = kDegreesPerRadian;
  unitSystem = prefs.unitSystem;
  angleStyle = prefs.angleStyle;
  preferenceReal = prefs.preferenceReal;
  decimals = 2;
  // The one precision preference serves two settings. Imperial units take it as the fraction
  // precision and keep 2 decimals; other units take it as the number of decimals and get a
  // fraction precision of 6.
  if (IsImperialUnitSystem(unitSystem)) {
    preferredDecimals = decimals;
    fractionPrecision = prefs.precision;
  } else {
    preferredDecimals = prefs.precision;
    fractionPrecision = 6;
  }
  coordinateMode = prefs.coordinateMode;
  fixedPrecision = prefs.fixedPrecision;
  // The sense is reversed: a non-zero floatingStyle gives number style 0, and zero gives 1.
  numberStyle = prefs.floatingStyle != 0 ? 0 : 1;
  dimensionSuffix = prefs.dimensionSuffix == 1 ? 1 : 0;
  // Equal scales make the zoom factor start at 1.
  drawingScale = viewScale;
  pagesDown = 1;
  pagesAcross = 1;
  reducePercentage = 100.0;
  ready = 1;
  // Builds the axis labels too, which depend on the coordinate mode set above.
  LayOutSetSpace(1);
  gridShown = 1;
  snapToGrid = 1;
  SetViewCentre(Coord3{});
  LayOutInitGridPresets();
  // Chosen after the presets are built, because LayOutInitGridPresets puts back whatever preset
  // number it found.
  gridPreset = 2;
  if (!referencePoints) {
    referencePoints = tb::NewHandleClear(kReferenceBlockSize);
    if (!referencePoints) tb::Failure(tb::kMemFullErr, 0, "no memory for the reference points");
  }
  referenceCount = 0;
  referenceSpace = 0;
  referenceView = nullptr;
  snapSwitches[0] = 1;
  snapSwitches[1] = 0;
  snapSwitches[2] = 1;
  plainLengths = 1;
  snapState = 0;
  // Passing true also sets the zoom again, and that is where the pixel lengths and the snap
  // tolerance get their first values in this method.
  LayOutSetResolution({kScreenPixelsPerMetre, kScreenPixelsPerMetre}, true);
  if (!zoomSteps) {
    zoomSteps = new TZoomList;
    zoomSteps->InitRealList();
  }
  LayOutBuildZoomSteps();
  if (!zoomMemories) {
    zoomMemories = new TZoomList;
    zoomMemories->InitRealList();
  }
}

// Both pointers are cleared after their lists are freed because the destructor frees the same
// members; a stale pointer would be freed twice.
void TLayOut::Dispose() {
  fw::FreeIfObject(zoomSteps);
  zoomSteps = nullptr;
  fw::FreeIfObject(zoomMemories);
  zoomMemories = nullptr;
  Free();
}

// Writes the length first so that a reader can skip a block of a size it does not know. Both parts
// go out in this machine's byte order, and Read does the flipping.
void TLayOut::Write(std::int16_t file) {
  std::int32_t length = kLayOutBlockLength;
  std::int32_t count = sizeof length;
  StreamWriteBytes(file, count, &length);
  const TLayOutStored stored = ToStored();
  count = kLayOutBlockLength;
  StreamWriteBytes(file, count, &stored);
}

void TLayOut::Read(std::int16_t file) {
  std::int32_t length = 0;
  StreamReadRecordBytes(file, sizeof length, &length, kLayOutRecordName);
  // The length has to be flipped before it is compared, or each block of the other byte order
  // would look like one of a foreign size.
  if (ReadingOtherByteOrder()) FlipField(length);
  if (length != kLayOutBlockLength) {
    // A block of another size is not ours to interpret: skip it whole and
    // keep every field.
    StreamSkipRecordBytes(file, length, kLayOutRecordName);
    return;
  }
  TLayOutStored stored;
  StreamReadRecordBytes(file, kLayOutBlockLength, &stored, kLayOutRecordName);
  if (ReadingOtherByteOrder()) LayOutFlipStoredBytes(stored);
  // Checked before any field is taken: a refused block changes nothing.
  CheckStoredLayOutValues(stored);
  FromStored(stored);
  // A bad space is replaced by 1 instead of refusing the block, since the plane mapping is defined
  // for 1 to 6 only.
  if (currentSpace < 1 || currentSpace > 6) currentSpace = 1;
  // Rebuilds what is derived from the stored fields. The zoom is limited again and yields new
  // pixel lengths; setting the space takes the axis signs from the table in place of the stored
  // ones and leaves previousSpace equal to currentSpace. Without a document these steps are left
  // out.
  if (document) {
    LayOutSetZoomScale(viewScale, false);
    LayOutSetSpace(currentSpace);
  }
  ready = 1;
}

void TLayOut::LayOutClearState() {
  snapState = 0;
  firstPointSet = 0;
}

bool TLayOut::LayOutIsMetricUnits() const { return unitSystem >= 0 && unitSystem <= 3; }

Coord3 TLayOut::ViewCentre() const {
  Coord3 c;
  std::memcpy(c.c, viewCentre, sizeof c.c);
  return c;
}

void TLayOut::SetViewCentre(const Coord3& centre) {
  std::memcpy(viewCentre, centre.c, sizeof viewCentre);
}

Coord3 TLayOut::OriginPoint() const {
  Coord3 c;
  std::memcpy(c.c, originPoint, sizeof c.c);
  return c;
}

// ---- World and screen -------------------------------------------------------

void TLayOut::HoldScreenTransform() { ++transformHolds_; }

// Holds nest: the kept values are dropped when the last one is released. A release without a hold
// changes nothing.
void TLayOut::ReleaseScreenTransform() {
  if (transformHolds_ > 0 && --transformHolds_ == 0) transformKept_ = false;
}

// Calls ComputeScreenOrigin directly, because LayOutScreenOrigin would come back here without end
// during a hold. The flag is false while the values are being replaced and turns true once they
// are complete.
void TLayOut::KeepTransform() const {
  transformKept_ = false;
  keptScreenOrigin_ = ComputeScreenOrigin();
  keptPlaneOrigin_ = LayOutPointToPlane(OriginPoint());
  // Pixels per world unit, with the sign of the axis. At scale 100 and 1/2834 unit per pixel, a
  // pixel is about 0.0353 units long and the factor is about 28.34 in size.
  keptFirstFactor_ = firstAxisSign / pixelLengthFirst;
  keptSecondFactor_ = secondAxisSign / pixelLengthSecond;
  keptSpace_ = currentSpace;
  transformKept_ = true;
}

RealPair TLayOut::LayOutScreenOrigin() const {
  if (transformHolds_ > 0) {
    if (!KeptTransformValid()) KeepTransform();
    return keptScreenOrigin_;
  }
  return ComputeScreenOrigin();
}

// Gives the pixel where the layout's origin point falls. The view's reference point counts in
// pixels here: a view 800 wide whose reference lies at 150 on the second axis gives 400 - 150 =
// 250. Halves are whole pixels, so a size of 601 gives 300. Without a view the answer is (0, 0).
RealPair TLayOut::ComputeScreenOrigin() const {
  if (!view) return {};
  const tb::Point size = view->ViewSize();
  RealPair r{static_cast<double>(size.v / 2), static_cast<double>(size.h / 2)};
  const RealPair ref = LayOutPointToPlane(view->ReferencePoint());
  r.first -= ref.first;
  r.second -= ref.second;
  if (gExportDrawing) {
    const tb::Point port = view->PortOrigin();
    r.first -= port.v;
    r.second -= port.h;
  }
  return r;
}

RealPair TLayOut::LayOutOriginOnPlane() const {
  if (transformHolds_ > 0) {
    if (!KeptTransformValid()) KeepTransform();
    return keptPlaneOrigin_;
  }
  return LayOutPointToPlane(OriginPoint());
}

RealPair TLayOut::LayOutScreenToWorldPoint(tb::Point screen) const {
  RealPair p{static_cast<double>(screen.v), static_cast<double>(screen.h)};
  LayOutScreenToWorldF(p);
  return p;
}

// With the screen origin at v = 300, a first-axis sign of -1, pixels 0.05 long and the plane
// origin at 0, pixel v = 200 gives (200 - 300) * -0.05 = 5. LayOutWorldToScreenPointF is the
// inverse; dividing by the sign or multiplying by it is the same, as it is 1 or -1.
void TLayOut::LayOutScreenToWorldF(RealPair& p) const {
  const RealPair r = LayOutScreenOrigin();
  const RealPair o = LayOutOriginOnPlane();
  p.first = (p.first - r.first) * (firstAxisSign * pixelLengthFirst) + o.first;
  p.second = (p.second - r.second) * (secondAxisSign * pixelLengthSecond) + o.second;
}

RealPair TLayOut::LayOutScreenToWorldSnapped(tb::Point screen) {
  RealPair p = LayOutScreenToWorldPoint(screen);
  if (gSnapProc) gSnapProc(*this, p);
  return p;
}

RealPair TLayOut::LayOutWorldToScreenPointF(const RealPair& w) const {
  const RealPair r = LayOutScreenOrigin();
  const RealPair o = LayOutOriginOnPlane();
  return {r.first + (w.first - o.first) * firstAxisSign / pixelLengthFirst,
          r.second + (w.second - o.second) * secondAxisSign / pixelLengthSecond};
}

// Rounds first and then limits to 16 bits, so a point far outside the view stays on its own side
// of the screen. Such a point does not convert back to where it came from.
tb::Point TLayOut::LayOutWorldToScreenPoint(const RealPair& w) const {
  const RealPair s = LayOutWorldToScreenPointF(w);
  return {ClampToShort(RoundToLong(s.first)), ClampToShort(RoundToLong(s.second))};
}

// Fetches the origins and factors once for the whole run instead of once per point. The caller
// provides room for count results; the flags of the points are not passed on, and a count of zero
// or less writes nothing.
void TLayOut::LayOutWorldPointsToScreenF(std::int32_t count, const Point2DRecord* points,
                                         RealPair* out) const {
  if (transformHolds_ > 0) {
    // A redraw converts every vertex here: the kept values, the same sums.
    if (!KeptTransformValid()) KeepTransform();
    const RealPair r = keptScreenOrigin_;
    const RealPair o = keptPlaneOrigin_;
    const double kFirst = keptFirstFactor_;
    const double kSecond = keptSecondFactor_;
    for (std::int32_t i = 0; i < count; ++i) {
      out[i].first = r.first + (points[i].first - o.first) * kFirst;
      out[i].second = r.second + (points[i].second - o.second) * kSecond;
    }
    return;
  }
  const RealPair r = LayOutScreenOrigin();
  const RealPair o = LayOutOriginOnPlane();
  const double kFirst = firstAxisSign / pixelLengthFirst;
  const double kSecond = secondAxisSign / pixelLengthSecond;
  for (std::int32_t i = 0; i < count; ++i) {
    out[i].first = r.first + (points[i].first - o.first) * kFirst;
    out[i].second = r.second + (points[i].second - o.second) * kSecond;
  }
}

// Lengths use the second axis for every direction, here and in the two methods below. They are
// exact along the first axis only while both axes have the same pixel length.
double TLayOut::LayOutScreenToWorldLength(double pixels) const {
  return pixels * pixelLengthSecond;
}

// A length under half a pixel comes out as 0; LayOutWorldToScreenLengthF keeps the fraction.
std::int32_t TLayOut::LayOutWorldToScreenLength(double length) const {
  return RoundToLong(length / pixelLengthSecond);
}

double TLayOut::LayOutWorldToScreenLengthF(double length) const {
  return length / pixelLengthSecond;
}

RealRect TLayOut::LayOutScreenRectToWorld(const tb::Rect& rect) const {
  const RealPair a = LayOutScreenToWorldPoint({rect.top, rect.left});
  const RealPair b = LayOutScreenToWorldPoint({rect.bottom, rect.right});
  RealRect out;
  return RealRectFromCoordinates(out, a.first, a.second, b.first, b.second);
}

// Sorts the corners again, since a sign of -1 puts the smaller world value further down: minFirst
// may land at v = 500 and maxFirst at v = 100, which has to give top 100 and bottom 500.
tb::Rect TLayOut::LayOutWorldToScreenRect(const RealRect& rect) const {
  const tb::Point a = LayOutWorldToScreenPoint({rect.minFirst, rect.minSecond});
  const tb::Point b = LayOutWorldToScreenPoint({rect.maxFirst, rect.maxSecond});
  return {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

RealRect TLayOut::LayOutWorldRectToScreenF(const RealRect& rect) const {
  const RealPair a = LayOutWorldToScreenPointF({rect.minFirst, rect.minSecond});
  const RealPair b = LayOutWorldToScreenPointF({rect.maxFirst, rect.maxSecond});
  RealRect out;
  return RealRectFromCoordinates(out, a.first, a.second, b.first, b.second);
}

// Snaps in world coordinates and converts back, so the result is the pixel nearest to the snapped
// point and not the exact point itself.
void TLayOut::LayOutSnapScreenPoint(tb::Point& point) {
  point = LayOutWorldToScreenPoint(LayOutScreenToWorldSnapped(point));
}

// ---- The current space ------------------------------------------------------

RealPair TLayOut::LayOutPointToPlane(const Coord3& point) const {
  Coord3 out;
  Point3DToPlane(point, out, currentSpace);
  return {out[0], out[1]};
}

// Keeps the depth that LayOutPointToPlane drops. LayOutZoomToFit needs it to turn a moved plane
// point back into 3D at the same depth.
void TLayOut::LayOutProjectPointWithDepth(const Coord3& point, RealPair& plane,
                                          double& depth) const {
  Coord3 out;
  Point3DToPlane(point, out, currentSpace);
  plane = {out[0], out[1]};
  depth = out[2];
}

void TLayOut::LayOutBoxToPlaneRect(const Coord3& a, const Coord3& b, RealRect& out) const {
  // The box is projected as it lies, without the view transform.
  std::uint8_t saved = 0;
  SuspendViewTransform(saved);
  Coord3 pa, pb;
  Point3DToPlane(a, pa, currentSpace);
  Point3DToPlane(b, pb, currentSpace);
  ResumeViewTransform(saved);
  RealRectFromCoordinates(out, pa[0], pa[1], pb[0], pb[1]);
}

void TLayOut::LayOutAddPlaneVector(Coord3& point, const Coord3& planeVector) const {
  AddPlaneVectorTo3D(point, currentSpace, planeVector);
}

// The map is given row by row, while TransformPointInPlane takes its second row first, hence the
// order of the arguments. The map {0, -1, 1, 0} about (0, 0) takes the plane point (2, 0) to (0,
// 2). The depth step is added afterwards and is not affected by the map.
void TLayOut::LayOutTransformInPlane(Coord3& point, const double map[4], const RealPair& centre,
                                     double depthStep) const {
  TransformPointInPlane(point, currentSpace, centre.first, centre.second, map[2], map[3], map[0],
                        map[1]);
  AddPlaneVectorTo3D(point, currentSpace, Coord3{{0, 0, depthStep}});
}

// ---- Scale, resolution, space and view --------------------------------------

double TLayOut::LayOutMaximumZoom() const { return kMaximumZoom; }

// The limit grows with the distance of the view centre from zero. A centre at 0 gives 10^(0 - 8);
// one at 5000 has a logarithm of about 3.7, rounded to 4, and gives 10^(4 - 8) = 0.0001.
double TLayOut::LayOutMinimumZoom() const {
  const RealPair c = LayOutPointToPlane(ViewCentre());
  double m = std::max(std::fabs(c.first), std::fabs(c.second));
  // The negated test also turns a value that is not a number into 1.
  if (!(m >= 1.0)) m = 1.0;
  if (std::isinf(m)) m = kMaximumZoom;
  return std::pow(10.0, std::round(std::log10(m)) - 8.0);
}

// Above 1 when zoomed in: a drawing scale of 100 seen at view scale 50 gives 2.
double TLayOut::LayOutZoomFactor() const { return drawingScale / viewScale; }

// Everything that follows from the scale is renewed here, so viewScale should not be changed
// without this method. A smaller scale means a closer view. The answer is the scale before the
// call, for callers that restore it; the scale actually set may differ from the one asked for
// because of the limits.
double TLayOut::LayOutSetZoomScale(double scale, bool refresh) {
  const double previous = viewScale;
  if (scale > LayOutMaximumZoom()) scale = LayOutMaximumZoom();
  const double minimum = LayOutMinimumZoom();
  if (!(scale >= minimum)) scale = minimum;  // also a scale that is not a number
  previousViewScale = viewScale;
  viewScale = scale;
  pixelLengthSecond = unitsPerPixelSecond * scale;
  pixelLengthFirst = unitsPerPixelFirst * scale;
  // Four pixels as a world length. The variable is shared, so it follows whichever layout had its
  // zoom set last.
  gSnapTolerance = LayOutScreenToWorldLength(4.0);
  LayOutFitDisplayPrecision();
  LayOutUpdateCoordinateDisplay();
  UpdateAttachedContextScale();
  if (view && view->HasSuperView() && refresh) {
    if (view->IsShownOnScreen())
      LayOutZoomToFit(view, true, true, true);
    else
      view->ApplySizeRules();
  }
  return previous;
}

// Without reapply the pixel lengths still belong to the old resolution until LayOutSetZoomScale
// runs, so a caller passing false has to set the zoom next. The answer is the previous resolution.
RealPair TLayOut::LayOutSetResolution(RealPair pixelsPerMetre, bool reapply) {
  const RealPair previous{pixelsPerMetreFirst, pixelsPerMetreSecond};
  pixelsPerMetreFirst = pixelsPerMetre.first;
  pixelsPerMetreSecond = pixelsPerMetre.second;
  unitsPerPixelFirst = modelUnitsPerMetre / pixelsPerMetreFirst;
  unitsPerPixelSecond = modelUnitsPerMetre / pixelsPerMetreSecond;
  if (reapply) {
    // The same zoom at the new resolution: the zoom before it is kept.
    const double previousZoom = previousViewScale;
    LayOutSetZoomScale(viewScale, false);
    previousViewScale = previousZoom;
  }
  return previous;
}

// Switches to the screen resolution and hands back the resolution in force before, which the
// caller can pass to LayOutSetResolution to return to it.
void TLayOut::LayOutGetPaperSize(RealPair& previous) {
  previous = LayOutSetResolution({kScreenPixelsPerMetre, kScreenPixelsPerMetre}, true);
}

// Measures by really switching to screen resolution and scale 1 for a moment. Both resolution
// changes pass false because a zoom change follows each of them.
double TLayOut::LayOutWorldLengthAtUnitZoom(double pixels) {
  const double savedPrevious = previousViewScale;
  const RealPair resolution =
      LayOutSetResolution({kScreenPixelsPerMetre, kScreenPixelsPerMetre}, false);
  const double scale = LayOutSetZoomScale(1.0, false);
  const double length = LayOutScreenToWorldLength(pixels);
  // The resolution goes back before the scale, so that the pixel lengths are worked out from the
  // restored resolution. previousViewScale comes last because both zoom changes overwrite it.
  LayOutSetResolution(resolution, false);
  LayOutSetZoomScale(scale, false);
  previousViewScale = savedPrevious;
  return length;
}

// The counterpart of LayOutWorldLengthAtUnitZoom, with the same switch and the same order of
// restoring. The answer keeps its fraction.
double TLayOut::LayOutScreenLengthAtUnitZoom(double length) {
  const double savedPrevious = previousViewScale;
  const RealPair resolution =
      LayOutSetResolution({kScreenPixelsPerMetre, kScreenPixelsPerMetre}, false);
  const double scale = LayOutSetZoomScale(1.0, false);
  const double pixels = LayOutWorldToScreenLengthF(length);
  LayOutSetResolution(resolution, false);
  LayOutSetZoomScale(scale, false);
  previousViewScale = savedPrevious;
  return pixels;
}

void TLayOut::LayOutSetSpace(std::int16_t space) {
  // The mapping is defined for the six spaces only; another number changes
  // nothing.
  if (space < 1 || space > 6) return;
  previousSpace = currentSpace;
  currentSpace = space;
  std::int16_t signs[2];
  AxisSignsForOrientation(signs, space);
  firstAxisSign = signs[0];
  secondAxisSign = signs[1];
  LayOutBuildAxisLabels();
  tb::Str255 text;
  // Menu commands 130 to 135 supply the names of spaces 1 to 6.
  tb::GetMenuCommandText(129 + space, &text);
  spaceName.Assign(WithoutMenuMetaCharacters(text.View()));
}

// Menu codes 1 to 6 stand for modes 0 to 5. Another code keeps the mode, and the labels are
// rebuilt either way.
void TLayOut::LayOutSetCoordinateMode(std::int16_t menuCode) {
  if (menuCode >= 1 && menuCode <= 6) coordinateMode = menuCode - 1;
  LayOutBuildAxisLabels();
}

// Takes the depth of the old centre over to the new one, so the centre moves within the plane
// only.
void TLayOut::LayOutCentreOnPlanePoint(const RealPair& point) {
  Coord3 plane;
  Point3DToPlane(ViewCentre(), plane, currentSpace);
  Coord3 centre;
  PlanePointTo3D(point.first, point.second, centre, currentSpace, plane[2]);
  SetViewCentre(centre);
}

void TLayOut::LayOutRecentreOnView() {
  if (!view) return;
  const auto placed = PlacedViews().find(this);
  // The remembered centre counts only if view, scale, reference point and visible rectangle all
  // match exactly. Otherwise the middle of the visible rectangle becomes the centre, at the depth
  // it had.
  if (placed != PlacedViews().end() && placed->second.view == view &&
      placed->second.scale == viewScale &&
      SamePoint(placed->second.reference, view->ReferencePoint()) &&
      placed->second.visible == view->ViewBoundsInWindow()) {
    SetViewCentre(placed->second.centre);
    return;
  }
  const RealRect r = LayOutScreenRectToWorld(view->ViewBoundsInWindow());
  LayOutCentreOnPlanePoint({0.5 * (r.minFirst + r.maxFirst), 0.5 * (r.minSecond + r.maxSecond)});
}

// Sets the reference point so that the view centre falls in the middle of the view, and fits the
// extent to the enclosing frame in the directions asked for. The focus taken at the start is given
// back at the end, so a new early exit in between must restore it too.
void TLayOut::LayOutZoomToFit(TLayOutView* target, bool across, bool down, bool redraw) {
  if (!target) return;
  target->FocusView();
  // Has to come before the conversions below, which read the size and reference point of this
  // view.
  view = target;
  const tb::Point size = target->ViewSize();
  const tb::Point frame = target->HasSuperView() ? target->SuperViewSize() : size;
  // Whole-pixel halves, as in ComputeScreenOrigin, so that an odd size rounds the same way in both
  // and cancels out.
  const std::int32_t hv = size.v / 2, wv = size.h / 2;
  const std::int32_t hf = frame.v / 2, wf = frame.h / 2;

  const RealPair centre = LayOutPointToPlane(ViewCentre());
  RealPair c = LayOutWorldToScreenPointF(centre);
  const tb::Point translation = target->ScrollTranslation();
  c.first += translation.v;
  c.second += translation.h;

  const tb::Rect bounds = target->ViewBoundsInWindow();
  double top = bounds.top, left = bounds.left, bottom = bounds.bottom, right = bounds.right;
  if (down) {
    top = c.first - hf;
    bottom = c.first + hf;
  }
  if (across) {
    left = c.second - wf;
    right = c.second + wf;
  }
  // A direction that was not asked for is recentred as well when its bounds stick out of the view.
  const bool recentreAcross = across || left < 0 || right > size.h;
  const bool recentreDown = down || top < 0 || bottom > size.v;

  const Coord3 reference = target->ReferencePoint();
  RealPair p;
  double depth = 0;
  LayOutProjectPointWithDepth(reference, p, depth);
  Coord3 atZero;
  PlanePointTo3D(0, 0, atZero, currentSpace, depth);
  // With the reference at plane zero, the converted centre is half the view size plus its pixel
  // distance from the origin. Taking the half off again leaves the reference that brings the
  // centre to the middle: with hv = 300 and a converted value of 1050, the reference becomes 750
  // and the centre lands on 1050 - 750 = 300.
  target->SetReferencePoint(atZero);
  c = LayOutWorldToScreenPointF(centre);
  target->SetReferencePoint(reference);

  tb::Rect extent;
  if (recentreAcross) {
    // Whole pixels can move the centre by up to half a pixel, which is why the exact centre is
    // remembered at the end. A direction that is not recentred keeps its part of the old
    // reference.
    p.second = RoundToLong(c.second - wv);
    // Keeps the size of the extent and puts it around the middle of the view: width 800 in a view
    // 800 wide gives 400 - 400 = 0 and 400 + 400 = 800.
    const double h = 0.5 * (right - left);
    extent.left = ClampToShort(TruncToLong(wv - h));
    extent.right = ClampToShort(TruncToLong(wv + h));
  } else {
    extent.left = ClampToShort(TruncToLong(left));
    extent.right = ClampToShort(TruncToLong(right));
  }
  if (recentreDown) {
    p.first = RoundToLong(c.first - hv);
    const double h = 0.5 * (bottom - top);
    extent.top = ClampToShort(TruncToLong(hv - h));
    extent.bottom = ClampToShort(TruncToLong(hv + h));
  } else {
    extent.top = ClampToShort(TruncToLong(top));
    extent.bottom = ClampToShort(TruncToLong(bottom));
  }
  Coord3 newReference;
  PlanePointTo3D(p.first, p.second, newReference, currentSpace, depth);
  target->SetReferencePoint(newReference);

  if ((across || down) && target->HasScroller()) {
    const tb::Point scroller = target->ScrollerSize();
    // The part of the extent that does not fit in the scroller: an extent of 1600 with a scroller
    // of 600 leaves 1000.
    const tb::Point maxima{ClampToShort(extent.bottom - extent.top - scroller.v),
                           ClampToShort(extent.right - extent.left - scroller.h)};
    target->ResizeExtent(extent, frame, maxima);
    c.first += scroller.v / 2;
    c.second += scroller.h / 2;
    const std::int32_t y = recentreDown ? hv : TruncToLong(c.first);
    const std::int32_t x = recentreAcross ? wv : TruncToLong(c.second);
    // For a view 1200 high in a scroller of 600, this scrolls to 600 - 300 - 1 = 299.
    if (down || recentreDown) target->SetVerticalScroll(y - scroller.v / 2 - 1, true);
    if (across || recentreAcross) target->SetHorizontalScroll(x - scroller.h / 2 - 1, true);
  }
  // Recorded after the scrolling, because the visible rectangle changes with it; an earlier record
  // would not match when LayOutRecentreOnView compares.
  PlacedViews()[this] = PlacedView{target, ViewCentre(), viewScale, target->ReferencePoint(),
                                   target->ViewBoundsInWindow()};
  if (redraw) target->InvalidateVisible();
  target->RestoreFocus();
}

void TLayOut::LayOutUpdateCoordinateDisplay() {
  // The second axis is the horizontal one, so its pixel length goes first.
  if (document && gPixelScaleProc)
    gPixelScaleProc(document, pixelLengthSecond, pixelLengthFirst, drawingScale, viewScale);
}

// The context gets the scale at once instead of at the next zoom. The layout does not free it but
// writes to it at every zoom change, so null has to be attached before the context goes away.
void TLayOut::AttachDrawingContext(TPixelScaleReceiver* context) {
  drawingContext = context;
  UpdateAttachedContextScale();
}

void TLayOut::UpdateAttachedContextScale() {
  // Horizontal is the second axis; the zoom that means 100 % is the drawing
  // scale (zoom factor 1).
  if (drawingContext)
    drawingContext->SetPixelScale(pixelLengthSecond, pixelLengthFirst, drawingScale, viewScale);
}

// Mode 0 writes a percentage and mode 1 a ratio; in another mode the text stays as it was.
void TLayOut::FormatScaleText(double value, tb::Str255& text) const {
  const std::int32_t mode = CurrentLayOutPreferences().scaleDisplayMode;
  const auto style = static_cast<std::int16_t>(numberStyle);
  std::string out;
  tb::Str255 number;
  if (mode == 0) {
    // Whole values get no decimals, other values from 1 up get one, and the rest ask for 17 so
    // that a small percentage does not round to 0.
    const std::int16_t digits = value == std::round(value) ? 0 : (value >= 1 ? 1 : 17);
    FormatRealTextTrim2(value, style, digits, number);
    out = number.Str() + " %";
  } else if (mode == 1) {
    // Scales below 1 are enlargements and are written the other way round: 0.5 gives "2:1", while
    // 50 gives "1:50".
    if (value < 1) {
      FormatRealTextTrim2(1.0 / value, style, 0, number);
      out = number.Str() + ":1";
    } else {
      FormatRealTextTrim2(value, style, 0, number);
      out = "1:" + number.Str();
    }
  } else {
    return;
  }
  text.Assign(out);
}

// In mode 0 a scale becomes a percentage of the drawing scale: with a drawing scale of 100, scale
// 50 shows as 200. The value must not be 0 there, as it is the divisor.
double TLayOut::ToDisplayUnits(double value) const {
  if (CurrentLayOutPreferences().scaleDisplayMode == 0) return 100.0 * drawingScale / value;
  return value;
}

// The same formula undoes itself: with a drawing scale of 100, 200 percent gives 100 * 100 / 200 =
// 50.
double TLayOut::FromDisplayUnits(double value) const {
  if (CurrentLayOutPreferences().scaleDisplayMode == 0) return 100.0 * drawingScale / value;
  return value;
}

// ---- Helpers of the read-outs and the grid ----------------------------------

void TLayOut::LayOutBuildAxisLabels() {
  static constexpr const char* kLabels[3][3] = {{"X", "Y", "Z"}, {"X", "Z", "Y"}, {"Y", "Z", "X"}};
  if (currentSpace >= 1 && currentSpace <= 6) {
    // Two neighbouring spaces share a row: 1 and 2 use the first, 3 and 4 the second, 5 and 6 the
    // third. Space 5 gives (5 - 1) / 2 = 2.
    const auto& set = kLabels[(currentSpace - 1) / 2];
    for (int i = 0; i < 3; ++i) axisLabels[i].Assign(set[i]);
  }
  // The modes listed replace the first two labels only; the third stays that of the plane. This
  // has to follow the plane's letters, which would otherwise overwrite it.
  switch (coordinateMode) {
    case 1:
    case 2:
    case 5:
      axisLabels[0].Assign("D");
      axisLabels[1].Assign("A");
      break;
    case 3:
      axisLabels[0].Assign("D");
      axisLabels[1].Assign("R");
      break;
    case 4:
      axisLabels[0].Assign("N");
      axisLabels[1].Assign("E");
      break;
    default:
      break;
  }
  for (auto& label : axisLabels)
    if (!label.Empty()) label.Assign(label.Str() + ":");
}

// LayOutSetGridPreset makes each preset it fills the current one, so the choice is saved and put
// back. The metric spacings follow modelUnitsPerMetre, at 1 giving 0.25, 0.2, 0.1, 0.05 and 0.01;
// the imperial ones are fixed numbers.
void TLayOut::LayOutInitGridPresets() {
  const std::int16_t saved = gridPreset;
  double spacings[5];
  if (LayOutIsMetricUnits()) {
    static constexpr double kDivisors[5] = {4, 5, 10, 20, 100};
    for (int i = 0; i < 5; ++i) spacings[i] = modelUnitsPerMetre / kDivisors[i];
  } else {
    static constexpr double kImperial[5] = {0.6096012, 0.3048006, 0.1524003, 0.07620015,
                                            0.02540005};
    std::copy(kImperial, kImperial + 5, spacings);
  }
  for (std::int16_t n = 1; n <= 5; ++n) LayOutSetGridPreset(spacings[n - 1], spacings[n - 1], n);
  gridPreset = saved;
}

void TLayOut::LayOutSetGridPreset(double a, double b, std::int16_t preset) {
  // Written as negated tests so that a spacing that is not a number is refused too. A refused call
  // leaves the current preset as it was.
  if (!(a > 0) || !(b > 0) || preset < 1 || preset > 5) return;
  gridPreset = preset;
  // Stored in point order, first axis before second, so b goes first and a second.
  gridSpacing[preset - 1][0] = b;
  gridSpacing[preset - 1][1] = a;
  tb::Str255 name;
  FormatPointXY({b, a}, name);
  gridNames[preset - 1].Assign(name.View());  // cut to 31 characters
  gridNamesChanged = true;
}

// Makes the names again from the spacings, for when the way numbers are written has changed. Each
// name is cut before it is compared, as the stored one was; an uncut long name would count as
// changed every time.
void TLayOut::LayOutNameGridPresets() {
  for (int n = 0; n < 5; ++n) {
    tb::Str255 text;
    FormatPointXY({gridSpacing[n][0], gridSpacing[n][1]}, text);
    tb::Str31 name;
    name.Assign(text.View());  // cut to 31 characters
    if (name.Str() == gridNames[n].Str()) continue;
    gridNames[n] = name;
    gridNamesChanged = true;
  }
}

void TLayOut::LayOutBuildZoomSteps() {
  if (!zoomSteps) {
    zoomSteps = new TZoomList;
    zoomSteps->InitRealList();
  }
  // Empties the list first, so a repeated call replaces the steps instead of adding to them. The
  // steps come from drawingScale and need building again when it changes.
  zoomSteps->DeleteAll();
  const double d = drawingScale;
  zoomSteps->InsertReal(d);
  // Together with the drawing scale this makes nine steps, not sorted by size: 100 gives 100, 50,
  // 200, 25, 400, 12.5, 800, 6.25 and 1600.
  for (double f : {2.0, 4.0, 8.0, 16.0}) {
    zoomSteps->InsertReal(d / f);
    zoomSteps->InsertReal(d * f);
  }
}

// The drawing's layout (TLayOut): units, scales, the current drawing space
// and the mapping between world coordinates and the pixels of the drawing
// view, the grid presets, the origin and the zoom lists.
//
// The stored part of the layout is the block 'LV01': 1784 bytes from the tag
// on, preceded in files by its length. Its byte layout is the packed record
// TLayOutStored; the layout keeps the same fields, aligned, under the same
// names, and copies them to and from that record to write and read it.
//
// World points are (first, second): in the plan spaces first is y, second x.
// Screen points are the toolbox's (v, h). Spaces 1 and 2 show (y, x) with
// depth z; spaces 3 and 4 show (z, x) with depth y; spaces 5 and 6 show
// (z, y) with depth x.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry_records.h"
#include "core/layout_records.h"
#include "core/pixel_scale_receiver.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

class TMainDocument;
class TToolHandler;
class TLayOutView;
class PrintPageSource;
class TLayOutLinks;

inline constexpr std::uint32_t kLayOutTag = 0x4C563031;  // 'LV01'
inline constexpr std::int32_t kLayOutBlockLength = 1784;
inline constexpr std::int32_t kLayOutLimit = 32767000;
inline constexpr std::int32_t kReferencePointCapacity = 4096;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
// 72 pixels per inch of 0.02540005 m.
inline constexpr double kScreenPixelsPerMetre = 72.0 / 0.02540005;
inline constexpr double kMaximumZoom = 1e15;
// The largest coordinate a stored view centre may have.
inline constexpr double kLayOutWorldExtent = 1e15;
// The feet mark of length texts.
inline constexpr std::string_view kFeetMark = "'";
// The inch mark, and the degree sign of angle texts (Mac Roman 0xA1).
inline constexpr char kInchMarkChar = '"';
inline constexpr char kDegreeSignChar = '\xA1';
// A survey foot and a survey inch in metres.
inline constexpr double kSurveyFoot = 0.3048006;
inline constexpr double kSurveyInch = 0.02540005;
// The survey inch as decimal text, for lengths worked out exactly.
inline constexpr const char* kSurveyInchText = "0.02540005";

// A pair of reals: a world point on the current plane (first, second), or a
// screen position in unrounded pixels (vertical, horizontal).
struct RealPair {
  double first = 0;
  double second = 0;
  bool operator==(const RealPair&) const = default;
};

#pragma pack(push, 1)

// The stored fields of the layout, in block order. Offsets are from the tag;
// in the file each lies 4 bytes further on, behind the length.
struct TLayOutStored {
  std::uint32_t tag = kLayOutTag;
  std::int16_t decimals = 2;
  std::int32_t unitSystem = 1;      // 0..7
  std::int32_t angleStyle = 0;      // 0 degrees, 1 d-m-s, 2 radians
  std::int32_t coordinateMode = 0;  // 0..5
  double viewScale = 1.0;
  double drawingScale = 1.0;
  double reducePercentage = 100.0;
  double viewCentre[3] = {0, 0, 0};  // y, x, z
  std::int16_t firstAxisSign = -1;
  std::int16_t secondAxisSign = 1;
  double reservedReal = 0;
  std::int16_t pagesDown = 1;
  std::int16_t pagesAcross = 1;
  double gridSpacing[5][2] = {};  // per preset: along the first, along the second
  tb::Str31 gridNames[5];
  std::int16_t gridPreset = 1;    // 1..5
  std::int16_t currentSpace = 1;  // 1..6
  std::int16_t previousSpace = 1;
  std::uint8_t snapToGrid = 0;
  std::uint8_t gridShown = 0;
  std::int32_t numberStyle = 1;  // 0 floating, 1 fixed
  std::uint8_t plainLengths = 1;
  std::uint8_t reserved339 = 0;
  std::uint8_t fixedPrecision = 0;
  std::uint8_t reserved341 = 0;
  std::int16_t preferredDecimals = 2;
  std::uint16_t colour1[3] = {0, 0, 0};
  std::uint16_t colour2[3] = {0, 0, 0};
  std::uint8_t ready = 0;
  std::uint8_t reserved357 = 0;
  double originPoint[3] = {0, 0, 0};  // y, x, z
  double originShift[3] = {0, 0, 0};
  std::uint8_t reserved406[4] = {};
  OriginRecord originRecords[17];
  std::int32_t fractionPrecision = 6;  // fractions of 2^(n - 1)
  std::int32_t limit = kLayOutLimit;
  std::uint8_t reduceOn = 0;
  std::uint8_t reserved1779 = 0;
  std::int16_t scaleKind = 3;  // 1 architectural, 2 engineering, 3 typed
  std::int16_t architecturalScale = 3;
  std::int16_t engineeringScale = 8;
  std::uint8_t dimensionSuffix = 0;
  std::uint8_t reserved1787 = 0;
};
static_assert(sizeof(TLayOutStored) == kLayOutBlockLength);
static_assert(offsetof(TLayOutStored, decimals) == 8 - 4);
static_assert(offsetof(TLayOutStored, unitSystem) == 10 - 4);
static_assert(offsetof(TLayOutStored, angleStyle) == 14 - 4);
static_assert(offsetof(TLayOutStored, coordinateMode) == 18 - 4);
static_assert(offsetof(TLayOutStored, viewScale) == 22 - 4);
static_assert(offsetof(TLayOutStored, drawingScale) == 30 - 4);
static_assert(offsetof(TLayOutStored, reducePercentage) == 38 - 4);
static_assert(offsetof(TLayOutStored, viewCentre) == 46 - 4);
static_assert(offsetof(TLayOutStored, firstAxisSign) == 70 - 4);
static_assert(offsetof(TLayOutStored, secondAxisSign) == 72 - 4);
static_assert(offsetof(TLayOutStored, reservedReal) == 74 - 4);
static_assert(offsetof(TLayOutStored, pagesDown) == 82 - 4);
static_assert(offsetof(TLayOutStored, pagesAcross) == 84 - 4);
static_assert(offsetof(TLayOutStored, gridSpacing) == 86 - 4);
static_assert(offsetof(TLayOutStored, gridNames) == 166 - 4);
static_assert(offsetof(TLayOutStored, gridPreset) == 326 - 4);
static_assert(offsetof(TLayOutStored, currentSpace) == 328 - 4);
static_assert(offsetof(TLayOutStored, previousSpace) == 330 - 4);
static_assert(offsetof(TLayOutStored, snapToGrid) == 332 - 4);
static_assert(offsetof(TLayOutStored, gridShown) == 333 - 4);
static_assert(offsetof(TLayOutStored, numberStyle) == 334 - 4);
static_assert(offsetof(TLayOutStored, plainLengths) == 338 - 4);
static_assert(offsetof(TLayOutStored, fixedPrecision) == 340 - 4);
static_assert(offsetof(TLayOutStored, preferredDecimals) == 342 - 4);
static_assert(offsetof(TLayOutStored, colour1) == 344 - 4);
static_assert(offsetof(TLayOutStored, colour2) == 350 - 4);
static_assert(offsetof(TLayOutStored, ready) == 356 - 4);
static_assert(offsetof(TLayOutStored, originPoint) == 358 - 4);
static_assert(offsetof(TLayOutStored, originShift) == 382 - 4);
static_assert(offsetof(TLayOutStored, originRecords) == 410 - 4);
static_assert(offsetof(TLayOutStored, fractionPrecision) == 1770 - 4);
static_assert(offsetof(TLayOutStored, limit) == 1774 - 4);
static_assert(offsetof(TLayOutStored, reduceOn) == 1778 - 4);
static_assert(offsetof(TLayOutStored, scaleKind) == 1780 - 4);
static_assert(offsetof(TLayOutStored, architecturalScale) == 1782 - 4);
static_assert(offsetof(TLayOutStored, engineeringScale) == 1784 - 4);
static_assert(offsetof(TLayOutStored, dimensionSuffix) == 1786 - 4);

#pragma pack(pop)

// Reverses the byte order of the multi-byte numbers of a stored block (the
// 1784 bytes from the tag on); texts, bytes, reserved bytes and the origin
// records are left as they are.
void LayOutFlipStoredBytes(TLayOutStored& stored);

// The stored fields as the layout holds them (aligned), with their
// construction values.
struct TLayOutFields {
  std::uint32_t tag = kLayOutTag;
  std::int16_t decimals = 2;
  std::int32_t unitSystem = 1;      // 0..7
  std::int32_t angleStyle = 0;      // 0 degrees, 1 d-m-s, 2 radians
  std::int32_t coordinateMode = 0;  // 0..5
  double viewScale = 1.0;
  double drawingScale = 1.0;
  double reducePercentage = 100.0;
  double viewCentre[3] = {0, 0, 0};  // y, x, z
  std::int16_t firstAxisSign = -1;
  std::int16_t secondAxisSign = 1;
  double reservedReal = 0;
  std::int16_t pagesDown = 1;
  std::int16_t pagesAcross = 1;
  double gridSpacing[5][2] = {};  // per preset: along the first, along the second
  tb::Str31 gridNames[5];
  std::int16_t gridPreset = 1;    // 1..5
  std::int16_t currentSpace = 1;  // 1..6
  std::int16_t previousSpace = 1;
  std::uint8_t snapToGrid = 0;
  std::uint8_t gridShown = 0;
  std::int32_t numberStyle = 1;  // 0 floating, 1 fixed
  std::uint8_t plainLengths = 1;
  std::uint8_t reserved339 = 0;
  std::uint8_t fixedPrecision = 0;
  std::uint8_t reserved341 = 0;
  std::int16_t preferredDecimals = 2;
  std::uint16_t colour1[3] = {0, 0, 0};
  std::uint16_t colour2[3] = {0, 0, 0};
  std::uint8_t ready = 0;
  std::uint8_t reserved357 = 0;
  double originPoint[3] = {0, 0, 0};  // y, x, z
  double originShift[3] = {0, 0, 0};
  std::uint8_t reserved406[4] = {};
  alignas(8) OriginRecord originRecords[17];
  std::int32_t fractionPrecision = 6;  // fractions of 2^(n - 1)
  std::int32_t limit = kLayOutLimit;
  std::uint8_t reduceOn = 0;
  std::uint8_t reserved1779 = 0;
  std::int16_t scaleKind = 3;  // 1 architectural, 2 engineering, 3 typed
  std::int16_t architecturalScale = 3;
  std::int16_t engineeringScale = 8;
  std::uint8_t dimensionSuffix = 0;
  std::uint8_t reserved1787 = 0;

  // The stored record of these fields, and the fields of a stored record.
  TLayOutStored ToStored() const;
  void FromStored(const TLayOutStored& stored);
};

// The values of the user's preferences that the layout's set-up and scale
// texts read. The shell hands them over (it owns the preferences record);
// until it does, the built-in defaults below apply.
struct LayOutPreferences {
  bool unitSuffixes = true;           // unit suffixes shown
  std::int32_t scaleDisplayMode = 0;  // 0 percent, 1 ratio
  std::int32_t unitSystem = 4;        // default unit system
  std::int32_t angleStyle = 0;
  double preferenceReal = 0;
  std::int32_t coordinateMode = 0;
  std::int16_t precision = 4;  // decimals, or fraction precision for 5 and 7
  std::uint8_t fixedPrecision = 1;
  std::uint8_t floatingStyle = 0;
  std::int16_t dimensionSuffix = 0;  // 1: dimension texts carry the suffix
  // Interior points the snap keys add on every segment (bytes 34-35 of the
  // preferences record).
  std::int16_t divisionCount = 1;
  // Drawing colours: the contrast switch, the background colour (also the
  // fill of reference-point marks) and the grid colour (also their cross).
  bool useWindowColours = false;
  tb::RGBColor backgroundColour{0, 0, 0};
  tb::RGBColor gridColour{0xFFFF, 0xFFFF, 0xFFFF};
};
using LayOutPreferencesProc = LayOutPreferences (*)();
// Installs the source of the preference values (null: the built-in
// defaults); answers the previous one.
LayOutPreferencesProc SetLayOutPreferencesProc(LayOutPreferencesProc proc);
LayOutPreferences CurrentLayOutPreferences();

// While it lives, lengths and angles are formatted without unit suffixes:
// the preference source answers as before, with the suffix switch off.
// Writers whose header already names the units (the keyword text of a
// store) use it so that their numbers read back as plain numbers.
class UnitSuffixesOff {
 public:
  UnitSuffixesOff();
  ~UnitSuffixesOff();
  UnitSuffixesOff(const UnitSuffixesOff&) = delete;
  UnitSuffixesOff& operator=(const UnitSuffixesOff&) = delete;

 private:
  LayOutPreferencesProc saved_;
  LayOutPreferencesProc savedSource_;
};

// The world length of four screen pixels at the current zoom, set by
// LayOutSetZoomScale and read by the snapping code.
extern double gSnapTolerance;
// Set while a view is drawn into a picture or a raster export: the screen
// reference then leaves out the view's port origin.
extern bool gExportDrawing;

// Snaps a world point on the current plane. The snapping chain
// (SnapWorldPoint) is installed from the start; tests may put another in
// its place.
using SnapWorldPointProc = void (*)(class TLayOut& layout, RealPair& point);
SnapWorldPointProc SetSnapWorldPointProc(SnapWorldPointProc proc);

// Unit systems 5 and 7 (the ones with fractions of an inch).
bool IsImperialUnitSystem(std::int32_t system);

// Hands the pixel lengths (second axis, first axis), the drawing scale and
// the view scale to the coordinate display of the document's windows.
using PixelScaleProc = void (*)(TMainDocument* document, double pixelSecond, double pixelFirst,
                                double drawingScale, double viewScale);
PixelScaleProc SetPixelScaleProc(PixelScaleProc proc);

// What the layout needs of the drawing view that shows it. The drawing view
// implements it; sizes and positions are in pixels.
class TLayOutView {
 public:
  virtual ~TLayOutView() = default;

  // The view's size: v height, h width.
  virtual tb::Point ViewSize() const = 0;
  // The view's reference point: a 3D point that the screen reference is
  // measured from.
  virtual Coord3 ReferencePoint() const = 0;
  virtual void SetReferencePoint(const Coord3& point) = 0;
  // The origin of the view's port (subtracted while drawing for export).
  virtual tb::Point PortOrigin() const = 0;

  // The frame that holds the view; false when the view has none.
  virtual bool HasSuperView() const = 0;
  virtual tb::Point SuperViewSize() const = 0;
  virtual bool IsShownOnScreen() const = 0;
  // The framework's size rules applied again.
  virtual void ApplySizeRules() = 0;
  // The view's scroll translation (v, h) and its extent in window
  // coordinates.
  virtual tb::Point ScrollTranslation() const = 0;
  virtual tb::Rect ViewBoundsInWindow() const = 0;
  virtual void FocusView() = 0;
  virtual void RestoreFocus() = 0;

  // The scroller around the view; false when there is none.
  virtual bool HasScroller() const = 0;
  virtual tb::Point ScrollerSize() const = 0;
  // Detaches the scroll bars, applies the size rules with the new extent and
  // the frame's size, attaches the bars again with the given maxima.
  virtual void ResizeExtent(const tb::Rect& extent, tb::Point frameSize, tb::Point barMaxima) = 0;
  virtual void SetVerticalScroll(std::int32_t value, bool redraw) = 0;
  virtual void SetHorizontalScroll(std::int32_t value, bool redraw) = 0;
  // Scrolls the scroller by (dv, dh) pixels, each axis stopping at 0 and at
  // its scroll limit. Views without a scroller do nothing.
  virtual void ScrollBy(std::int32_t dv, std::int32_t dh, bool redraw) {
    (void)dv;
    (void)dh;
    (void)redraw;
  }
  // Asks for a redraw of the visible area.
  virtual void InvalidateVisible() = 0;

  // The print origin (a 3D point kept by the view) and the view's two page
  // offsets (v, h). Views that do not print keep the defaults.
  virtual void SetPrintOrigin(const Coord3& origin) { (void)origin; }
  virtual Coord3 PrintOrigin() const { return {}; }
  virtual tb::Point PageOffsets() const { return {0, 0}; }
  // The printer the view prints with; none for views that do not print.
  virtual PrintPageSource* PagePrintHandler() { return nullptr; }
};

class TLayOut : public fw::TObject, public TLayOutFields {
  ORB_FW_DECLARE_CLASS(TLayOut)
 public:
  // The construction values of every field.
  TLayOut();
  TLayOut(const TLayOut&) = delete;
  TLayOut& operator=(const TLayOut&) = delete;
  // Frees the reference-point block and the zoom lists still held.
  ~TLayOut() override;

  // ---- Object and stored block -------------------------------------------

  // The set-up for a document from the preferences.
  void InitForDocument(TMainDocument* document);
  // Releases the zoom lists, then the layout.
  void Dispose();
  // The i32 1784, then the 1784 stored bytes.
  void Write(std::int16_t file);
  // Reads a stored block. A length other than 1784 skips that many bytes and
  // keeps every field; a negative length, or one longer than what is left,
  // raises failure 1 naming the block.
  void Read(std::int16_t file);
  // Clears the transient tool state: the pending constraint and the
  // first-point flag.
  void LayOutClearState();
  // Unit systems 0 to 3.
  bool LayOutIsMetricUnits() const;

  // The stored part as its record.
  TLayOutStored Stored() const { return ToStored(); }

  // ---- World and screen ---------------------------------------------------

  // The screen position of the origin point: (0, 0) without a view.
  RealPair LayOutScreenOrigin() const;
  // The origin point on the current plane.
  RealPair LayOutOriginOnPlane() const;
  // While held, the two origins above (and the world-to-screen factors) are
  // computed once and kept: a redraw converts every vertex of every element,
  // and none of them changes while the lists draw (nothing scrolls, zooms or
  // moves the origin then). A change of the current space drops the kept
  // values. Holds nest.
  void HoldScreenTransform();
  void ReleaseScreenTransform();

  RealPair LayOutScreenToWorldPoint(tb::Point screen) const;
  void LayOutScreenToWorldF(RealPair& point) const;
  RealPair LayOutScreenToWorldSnapped(tb::Point screen);
  tb::Point LayOutWorldToScreenPoint(const RealPair& world) const;
  RealPair LayOutWorldToScreenPointF(const RealPair& world) const;
  void LayOutWorldPointsToScreenF(std::int32_t count, const Point2DRecord* points,
                                  RealPair* out) const;
  double LayOutScreenToWorldLength(double pixels) const;
  std::int32_t LayOutWorldToScreenLength(double length) const;
  double LayOutWorldToScreenLengthF(double length) const;
  RealRect LayOutScreenRectToWorld(const tb::Rect& rect) const;
  tb::Rect LayOutWorldToScreenRect(const RealRect& rect) const;
  RealRect LayOutWorldRectToScreenF(const RealRect& rect) const;
  void LayOutSnapScreenPoint(tb::Point& point);

  // ---- The current space --------------------------------------------------

  RealPair LayOutPointToPlane(const Coord3& point) const;
  void LayOutProjectPointWithDepth(const Coord3& point, RealPair& plane, double& depth) const;
  void LayOutBoxToPlaneRect(const Coord3& a, const Coord3& b, RealRect& out) const;
  void LayOutAddPlaneVector(Coord3& point, const Coord3& planeVector) const;
  // map is row by row: (m00, m01, m10, m11).
  void LayOutTransformInPlane(Coord3& point, const double map[4], const RealPair& centre,
                              double depthStep) const;

  // ---- Scale, resolution, space and view ----------------------------------

  // Sets the view scale clamped to its limits; answers the previous one.
  double LayOutSetZoomScale(double scale, bool refresh);
  double LayOutMinimumZoom() const;
  double LayOutMaximumZoom() const;
  double LayOutZoomFactor() const;
  // Pixels per metre (first axis, second axis); answers the previous pair.
  RealPair LayOutSetResolution(RealPair pixelsPerMetre, bool reapply);
  // 72 pixels per inch on both axes, re-applied; the previous pair out.
  void LayOutGetPaperSize(RealPair& previous);
  double LayOutWorldLengthAtUnitZoom(double pixels);
  double LayOutScreenLengthAtUnitZoom(double length);
  void LayOutSetSpace(std::int16_t space);
  void LayOutSetCoordinateMode(std::int16_t menuCode);
  void LayOutCentreOnPlanePoint(const RealPair& point);
  void LayOutRecentreOnView();
  void LayOutZoomToFit(TLayOutView* view, bool across, bool down, bool redraw);
  void LayOutUpdateCoordinateDisplay();
  // Attaches the document's drawing context (null detaches it) and hands it
  // the current scales; every zoom change hands it the new ones.
  void AttachDrawingContext(TPixelScaleReceiver* context);
  void UpdateAttachedContextScale();
  void FormatScaleText(double value, tb::Str255& text) const;
  double FromDisplayUnits(double value) const;
  double ToDisplayUnits(double value) const;

  // ---- Lengths, areas and volumes (layout_lengths.cpp) --------------------

  // The length in the unit system; a system outside 0..7 leaves the text.
  void FormatLength(double length, tb::Str255& text) const;
  // The world length of the text (cleaned in place for some systems); 0 for
  // a system outside 0..7.
  double ParseLength(tb::Str255& text) const;
  // The dimension text: the precision replaces the decimals (the fraction
  // precision in systems 5 and 7), the dimension suffix the unit-suffix
  // switch, and a leading zero is dropped.
  void FormatLengthForDimension(double length, tb::Str255& text, std::int16_t precision);
  void FormatLengthWithUnitSystem(double length, tb::Str255& text, std::int32_t system,
                                  std::int16_t precision);
  // "second : first", each as a length.
  void FormatPointXY(const RealPair& point, tb::Str255& text) const;
  // power 2: an area, 3: a volume.
  void FormatAreaOrVolume(double value, std::int16_t power, tb::Str255& text) const;
  // The small unit for pen widths: 0.001 m (" mm", 1 decimal) in metric
  // systems, else the inch (the inch mark, 4 decimals).
  double SmallUnitForLayOut(tb::Str255& text, std::int16_t& decimals) const;
  // Fits the decimals of length texts to the length of one pixel.
  void LayOutFitDisplayPrecision();

  // ---- Angles and coordinate read-outs (layout_angles.cpp) ----------------

  // The angle (radians) in the angle style with that many decimals; a style
  // outside 0..2 leaves the text.
  void FormatAngleByStyle(double angle, tb::Str255& text, std::int16_t decimalCount) const;
  void FormatAngleWithStyle(double angle, tb::Str255& text, std::int32_t style,
                            std::int16_t decimalCount) const;
  // The angle of the text in radians; 0 for a style outside 0..2.
  double ParseAngleByStyle(const tb::Str255& text) const;
  // The read-out of a point: previous and reference may be none; without a
  // reference, origin point − origin shift on the current plane.
  void FormatCoordinateTexts2D(const RealPair* previous, const RealPair* reference,
                               const RealPair& point, tb::Str255& first, tb::Str255& second) const;
  // The two texts of FormatCoordinateTexts2D appended to `out` with a tab
  // between them; the Cartesian forms write their numbers in place.
  void AppendCoordinateTexts2D(const RealPair* previous, const RealPair* reference,
                               const RealPair& point, std::string& out) const;
  void ParseCoordinateTexts2D(const tb::Str255& first, const tb::Str255& second,
                              const RealPair* previous, const RealPair* reference,
                              RealPair& point) const;
  void FormatCoordinateTexts3D(const Coord3* reference, const Coord3& point,
                               tb::Str255 texts[3]) const;
  void ParseCoordinateTexts3D(const tb::Str255 texts[3], const Coord3* reference,
                              Coord3& point) const;
  // The same with the decimals, unit system, angle style and coordinate mode
  // replaced for the call.
  struct ReadoutSettings {
    std::int16_t decimals;
    std::int32_t unitSystem;
    std::int32_t angleStyle;
    std::int32_t coordinateMode;
  };
  void FormatCoordinateTexts2DWith(const ReadoutSettings& with, const RealPair* previous,
                                   const RealPair* reference, const RealPair& point,
                                   tb::Str255& first, tb::Str255& second);
  void ParseCoordinateTexts2DWith(const ReadoutSettings& with, const tb::Str255& first,
                                  const tb::Str255& second, const RealPair* previous,
                                  const RealPair* reference, RealPair& point);
  void FormatCoordinateTexts3DWith(const ReadoutSettings& with, const Coord3* reference,
                                   const Coord3& point, tb::Str255 texts[3]);
  void ParseCoordinateTexts3DWith(const ReadoutSettings& with, const tb::Str255 texts[3],
                                  const Coord3* reference, Coord3& point);
  // The captions of the coordinate entry fields of a mode, each with ":".
  void CoordinateFieldLetters(std::int32_t mode, tb::Str15 letters[3]) const;
  // The three axis labels from the current space and coordinate mode.
  void LayOutBuildAxisLabels();
  // The five grid presets of the unit system; the current preset is kept.
  void LayOutInitGridPresets();
  // Preset n := (b along the first, a along the second); ignored unless both
  // are positive.
  void LayOutSetGridPreset(double a, double b, std::int16_t preset);
  // Writes the five preset names again from their spacings in the current
  // units and decimals; marks them changed when a name differs.
  void LayOutNameGridPresets();
  // The drawing scale, its halves and doubles down to /16 and up to ×16.
  void LayOutBuildZoomSteps();
  // Gives the menu commands 5400..5404 the preset names when they changed
  // (or when forced).
  void LayOutUpdateUnitMenuTexts(bool force);
  // Draws the grid crossings inside the update rectangle (screen
  // coordinates) into the current port as single pixels.
  void LayOutDrawGrid(const tb::Rect& updateRect);

  // ---- Reference points (layout_grid.cpp) ---------------------------------

  // Records a point for the snapping chain (at most 4096, no duplicates);
  // with mark, draws its mark when it lies in the visible area, straight
  // onto the screen: the mark's rectangle joins the pending updates. Points
  // collected in another space first make the document redraw the pending
  // updates (command 11170), which takes the old marks away.
  void LayOutAddReferencePoint(const RealPair& point, bool mark);
  void LayOutClearReferencePoints();
  // Draws the marks of the points inside the world rectangle grown by four
  // pixels.
  void LayOutDrawReferencePoints(const RealRect& worldRect);
  // Draws one mark at a screen position: a 7 x 7 square and a cross.
  void LayOutDrawReferenceMark(tb::Point screen) const;
  // The stored point i (0-based).
  RealPair ReferencePointAt(std::int32_t index) const;

  // ---- The snapping chain (layout_snapping.cpp) ---------------------------

  bool LayOutSnapToDrawingPoint(RealPair& point);
  bool LayOutSnapToCurrentPoint(RealPair& point);
  bool LayOutSnapToFrameCorners(RealPair& point);
  bool LayOutSnapToReferencePoints(RealPair& point);
  bool LayOutSnapToObjectLists(RealPair& point);
  // True only when the grid snapped; with the grid off the point is moved
  // to what the coordinate fields can show and the answer is false.
  bool LayOutSnapToGrid(RealPair& point);
  bool LayOutConstrainToLine(RealPair& point);
  RealPair LayOutConstrainToEllipse(RealPair& point);
  bool LayOutConstrainToElement(RealPair& point);
  bool LayOutSnapAngle(RealPair& point);
  // The snap fields by their meaning.
  bool AngleSnapOn() const { return snapSwitches[0] != 0; }
  bool AngleSnapShiftState() const { return snapSwitches[2] != 0; }

  // ---- Layout helpers (layout_helpers.cpp) --------------------------------

  // The origin point on the current plane.
  RealPair LayOutCurrentPointOnPlane() const;
  // Stores the screen position of the world rectangle's first corner (with
  // the page offsets) as the view's print origin.
  void LayOutSetPrintArea(const RealRect& worldRect);
  // Decimals for a scale value: 0 for a whole number, 17 below 1, else the
  // layout's decimals (flag) or 1.
  std::int16_t DecimalsForScaleValue(double value, bool useLayOutDecimals) const;

  // ---- Saved views (layout_views.cpp) -------------------------------------

  void SnapshotCaptureView(SnapshotRecord& record);
  void SnapshotCaptureViewKind(SnapshotRecord& record);
  void SnapshotCaptureNamed(SnapshotRecord& record, std::string_view name);
  void SnapshotApply(const SnapshotRecord& record);
  void SnapshotRestore(const SnapshotRecord& record);

  // ---- Fields that are not stored -----------------------------------------

  TLayOutView* view = nullptr;  // not owned
  std::int16_t endMarker = 0;
  TOriginMemoryList* originMemories = nullptr;  // the current universe's; not owned
  bool originsChanged = true;
  TSnapshotList* savedViews = nullptr;  // the current universe's; not owned
  bool savedViewsChanged = true;
  double degreesPerRadian = kDegreesPerRadian;
  double modelUnitsPerMetre = 1.0;
  double pixelsPerMetreSecond = kScreenPixelsPerMetre;
  double pixelsPerMetreFirst = kScreenPixelsPerMetre;
  double unitsPerPixelSecond = 1.0 / kScreenPixelsPerMetre;
  double unitsPerPixelFirst = 1.0 / kScreenPixelsPerMetre;
  double pixelLengthSecond = 1.0 / kScreenPixelsPerMetre;
  double pixelLengthFirst = 1.0 / kScreenPixelsPerMetre;
  tb::Str15 spaceName;
  tb::Str15 axisLabels[3];
  double previousViewScale = 1.0;
  // The zoom the zoom commands asked for last (the centring tool zooms to
  // it around the point the user clicks).
  double requestedZoom = 1.0;
  std::int16_t referenceSpace = 0;
  TLayOutView* referenceView = nullptr;  // not owned
  tb::Handle referencePoints;            // room for 4096 pairs of reals; owned
  std::int32_t referenceCount = 0;
  // Screen rectangles of the view drawn outside its redraws (the reference
  // marks), which its next redraw of them takes away.
  std::vector<tb::Rect> pendingUpdates;
  TToolHandler* toolHandler = nullptr;  // not owned
  // [0] the angle snap is on; [2] the Shift state under which it applies
  // (tools change it as they collect points); [1] is cleared with [0]
  // while the grid is drawn.
  std::uint8_t snapSwitches[3] = {0, 0, 0};
  // The constraint after the snapping steps: 0 none, 1 the line p0-p1, 2
  // the ellipse with centre p0 and half axes p1 and p2, 3 the constraint
  // element or the quadratic curve p0 p1 p2, 4 the fixed point p2.
  std::int32_t snapState = 0;
  // The tools' state that the snapping chain reads: a tool has been
  // activated, and the current tool has had a first clicked point since it
  // last returned (the chain offers that point only while both are set).
  std::uint8_t toolActive = 0;
  std::uint8_t firstPointSet = 0;
  RealPair constraintPoints[3];
  std::int32_t constraint = 0;  // the constraint element's handle id, or 0
  // The code given with the last intersection pick (see geometry/intersection_snap).
  std::int16_t pickCode = 0;
  TMainDocument* document = nullptr;  // the owner; not owned
  // The document's drawing context (not owned).
  TPixelScaleReceiver* drawingContext = nullptr;
  TZoomList* zoomSteps = nullptr;     // owned
  TZoomList* zoomMemories = nullptr;  // owned
  double preferenceReal = 0;
  bool gridNamesChanged = true;
  bool snapToElementLists = false;
  // What the layout reaches of its document and tool handler; not owned.
  TLayOutLinks* links = nullptr;

  // The view centre and the origin point as triples.
  Coord3 ViewCentre() const;
  void SetViewCentre(const Coord3& centre);
  Coord3 OriginPoint() const;

 private:
  std::int32_t transformHolds_ = 0;
  mutable bool transformKept_ = false;
  mutable std::int16_t keptSpace_ = 0;
  mutable RealPair keptScreenOrigin_;
  mutable RealPair keptPlaneOrigin_;
  mutable double keptFirstFactor_ = 0;
  mutable double keptSecondFactor_ = 0;
  bool KeptTransformValid() const { return transformKept_ && keptSpace_ == currentSpace; }
  void KeepTransform() const;
  RealPair ComputeScreenOrigin() const;
};

// Holds a layout's screen transform for a scope (see HoldScreenTransform).
class ScreenTransformHold {
 public:
  explicit ScreenTransformHold(TLayOut* layout) : layout_(layout) {
    if (layout_) layout_->HoldScreenTransform();
  }
  ~ScreenTransformHold() {
    if (layout_) layout_->ReleaseScreenTransform();
  }
  ScreenTransformHold(const ScreenTransformHold&) = delete;
  ScreenTransformHold& operator=(const ScreenTransformHold&) = delete;

 private:
  TLayOut* layout_;
};

// The axis signs (first, second) of a space 1..6; another space gives
// (-1, 1).
void AxisSignsForOrientation(std::int16_t signs[2], std::int16_t space);

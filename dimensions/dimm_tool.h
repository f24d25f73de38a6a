// The common dimension tool and the dimension text layout.
//
// `TDimmTool` is the base of the leader-arrow, radius, diameter, chained
// and baseline tools. It owns the settings block and the style list
// (dimension_style.h), writes and reads them with the tool's settings, and
// supplies what every dimension kind shares: the text-export lines of the
// measured dimensions, the placing of texts from exported offsets and the
// moving of a text point. A kind with n measured points stores the text
// point of dimension i (from 1) as vertex n + i - 1 (0-based), after them.
//
// `LayOutDimensionText` formats a measured value (with prefix, suffix and
// tolerances) and places the text and its box beside the dimension line;
// `MeasureDimensionText` measures a text in world units at a text height
// in world units. Two equal line points are taken as no line points, so no
// direction is ever undefined.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/layout.h"
#include "dimensions/dimension_style.h"
#include "tools/tool_kinds.h"

class TLayOut;
class TMyDialView;
class TVQuickDraw;
class TDimDialogView;
class TMainDocument;
namespace fw {
class TView;
class TWindow;
}  // namespace fw

// What the text layout is given and what it answers (world units).
struct DimensionTextLayout {
  // In.
  double value = 0;                        // a length, or an angle in radians
  std::optional<std::int32_t> unitSystem;  // format as a length in it
  std::optional<std::int32_t> angleStyle;  // format as an angle in it
  double textOffset = 0;
  double textSize = 0;
  std::int16_t font = 1;
  std::uint8_t face = 0;
  std::int16_t justification = 1;  // 0 left, 1 centre, -1 right
  std::uint8_t tolerancesShown = 0;
  std::uint8_t showUnitNames = 0;
  std::int16_t precision = 2;
  double plusTolerance = 0;
  double minusTolerance = 0;
  std::uint8_t automaticPlacement = 0;
  std::optional<RealPair> firstPoint, secondPoint;  // the dimension line's ends
  const std::uint8_t* prefix = nullptr;             // Str31 fields, may be null
  const std::uint8_t* suffix = nullptr;
  // In and out.
  RealPair anchor{0, 0};
  tb::Str31 text;  // the custom text, or empty to have it generated
  // Out.
  RealPair upperTolerance{0, 0}, lowerTolerance{0, 0};
  RealPair box[4] = {};
  float angle = 0;  // degrees
  double width = 0, toleranceWidth = 0;
};

// Width of the text in world units at the world text size; `descent` gets
// the font's descent at that size. Without a port both are 0.
double MeasureDimensionText(const TLayOut* layout, const tb::Str255& text, double textSize,
                            std::int16_t font, std::uint8_t face, double* descent);
// Formats, measures and places the text (see the header comment).
void LayOutDimensionText(TLayOut* layout, DimensionTextLayout& d);
// A tolerance value as drawn after " +" or " -": `precision` decimals with
// the trailing zeros removed.
std::string FormatToleranceValue(double value, std::int16_t precision);
// Draws the " +" and " -" tolerance texts in the port's current font, from
// their view points, turned by `angle` degrees.
void DrawToleranceTexts(TVQuickDraw& qd, const RealPair& plusAt, const RealPair& minusAt,
                        float angle, double plus, double minus, std::int16_t precision);

class TDimmTool : public TNotExtudeTool {
  ORB_FW_DECLARE_CLASS(TDimmTool)

 public:
  TDimmTool();
  ~TDimmTool() override;
  TDimmTool(const TDimmTool&) = delete;
  TDimmTool& operator=(const TDimmTool&) = delete;

  void WriteToolSettings(std::int16_t file) override;
  void ReadToolSettings(std::int16_t file) override;
  bool IsDimension() const override { return true; }
  void SetUpOptions(bool fromCommand) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;

  // The settings dialog's controls from the settings block, and back.
  virtual void FillSettingsDialog(TMyDialView& dialog);
  virtual void ReadSettingsDialog(TMyDialView& dialog);
  // The kind's panel of settings controls, placed in the options dialog.
  virtual fw::TView* CreateOptionsPanel();

  // a = distance between the element's first two vertices, b = c = 0.
  virtual void GetExtentPoints(tb::Handle element, double& a, double& b, double& c) const;
  virtual double MeasureText(const tb::Str255& text, double size, std::int16_t font,
                             std::uint8_t face, double* descent) const;
  virtual void LoadCurrentStyle();
  virtual void CreateStyleList();
  virtual void WriteDimensionTextLines(std::int16_t stream, tb::Handle element);
  virtual bool GetDimensionPoints(std::int16_t i, tb::Handle element, RealPair& first,
                                  RealPair& second) const;
  // One 276-byte entry per dimension: i32 index, f64 along, f64 across, a
  // 256-byte length-prefixed text.
  virtual void PlaceDimensionTexts(tb::Handle element, const std::uint8_t* entries);
  virtual void GetTextReferencePoints(tb::Handle element, std::int16_t i, RealPair out[4]) const;
  virtual void MoveTextPoint(tb::Handle element, std::int16_t i, const RealPair& point,
                             bool follow);
  // Moves the text's anchor by the step from its box's centre to `point`.
  void MoveDimensionTextToMiddle(tb::Handle element, std::int16_t segment,
                                 const Point2DRecord& point) override;

  // The measured dimensions of an element and their texts (i from 1); "#"
  // gives a dimension its generated text back.
  virtual std::int16_t DimensionCount(tb::Handle element) const;
  virtual void GetDimensionText(tb::Handle element, std::int16_t i, tb::Str255& out) const;
  virtual void SetDimensionText(tb::Handle element, std::int16_t i, const tb::Str255& text);
  void GetDimensionText(tb::Handle element, tb::Str255& out) const override {
    GetDimensionText(element, 1, out);
  }
  void SetDimensionText(tb::Handle element, const tb::Str255& text) override {
    SetDimensionText(element, 1, text);
  }

  // The text point of dimension i (vertex n + i - 1, 0-based).
  std::int32_t TextPointVertex(tb::Handle element, std::int16_t i) const;
  // The style the list's current index names (built-in for 1 to 5).
  bool CurrentStyle(DimensionStyle& out) const;

  DimToolSettings settings{};
  std::int16_t dimensionMode = 1;  // 1; the baseline tool sets 2
  std::uint8_t transientFlag = 0;
  TDimSettingList* styleList = nullptr;  // owned, may be null
  double radiusValue = 0;                // copied into radius and diameter elements
};

inline constexpr short kDimensionDialogView = 1021;
// The options dialog window with a dimension dialog view as its 'VW01'.
fw::TWindow* MakeDimensionDialogWindow();
// Puts a settings panel into the dialog's 'util' area: the dialog grows or
// shrinks to hold it, its buttons follow and the dialog view fills it; its
// line-head choosers show the heads of the tool's drawing.
void FitDimensionPanel(fw::TWindow& window, fw::TView& view, fw::TView& placeholder,
                       fw::TView& panel, const TTool* tool);
// Makes the line-head choosers inside the view show the heads of the
// document (null: the front drawing's).
void BindHeadChoosers(fw::TView& view, TMainDocument* document);
// What a dimension settings dialog is run with: the tool, its style list
// (may be null), its panel and how its settings fill and read the controls.
struct DimensionDialogParts {
  TTool* tool = nullptr;
  TDimSettingList** styleList = nullptr;
  std::function<fw::TView*()> createPanel;
  std::function<void(TMyDialView&)> fill, read;
  bool switchPrecision = true;  // fraction or decimal places by unit system
};
// Runs the dimension settings dialog; the dialog edits a duplicate of the
// style list (a tool without one shows its current settings only, and the
// style pop-up is disabled). On OK the tool reads the dialog and adopts the
// edited list, and answers true; it then asks whether to apply the settings
// to the selected elements of the tool's kind (edit code 17).
bool RunDimensionDialog(const DimensionDialogParts& parts);
bool RunDimensionDialog(TDimmTool& tool);

// The dash-pattern editor of the line-type dialog (view 2028). THashInView
// ('VW03') holds one line-type entry and draws it at true scale over the
// ruler picture 'Rulr': each length ends in a handle (a 5 by 5 frame on a
// stalk, handle i at 7i pixels down), dashes are drawn and gaps left out,
// and the pattern repeats to the right edge. The mouse drags boundaries
// through the dash-boundary tracker (TLineTypeDragger, made by class name,
// which works on this view); Clear, backspace and delete join the selected
// boundary away. TLTDialView repaints the editor when the dialog's items
// report changes; TLineTypeWindow routes the delete keys and Clear to it.
//
// Scale: metric unit systems (0 to 3) draw 5 pixels per millimetre from
// x0 = 9, the others 160 pixels per inch from x0 = 7. The unit system is the
// drawing layout's, or the application's default without a drawing.
#pragma once

#include <cstdint>

#include "attributes/attribute_records.h"
#include "document/drawing_keys.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "ui/look/windows.h"

class TLayOut;

inline constexpr std::int16_t kDashHandleCursor = 113;  // over a handle, or the pattern is full
inline constexpr std::int16_t kDashInsertCursor = 132;  // a press adds a boundary
inline constexpr std::int16_t kMetricRulerPicture = 159;
inline constexpr std::int16_t kInchRulerPicture = 131;

class THashInView : public fw::TView {
  ORB_FW_DECLARE_CLASS(THashInView)
 public:
  THashInView() = default;

  // The 38-byte entry into the view.
  void SetPattern(const LineTypeEntry& entry) { pattern = entry; }
  // The pattern with its count cut to 9; true when it is a valid line type
  // (count at most 8 and the lengths in use add up to more than 0).
  bool GetPattern(LineTypeEntry& entry) const;
  // The first handle (1 to count) whose rectangle, grown by 1 pixel, holds
  // the point; 0 when none.
  std::int16_t FindHandle(const fw::VPoint& point) const;
  void DrawPattern();
  // Joins the selected boundary away: the lengths k - 1, k and k + 1 (k the
  // even length at or after the selected handle) become one.
  void DeleteSelectedBoundary();
  bool UsesMetricUnits() const;

  // Scale and origin of the unit system.
  double PixelsPerMetre() const { return UsesMetricUnits() ? 50.0 / 0.01 : 160.0 / 0.02540005; }
  std::int16_t Origin() const { return UsesMetricUnits() ? 9 : 7; }
  // The cursor id for the mouse at the point.
  std::int16_t CursorAt(const fw::VPoint& point) const;
  // The layout whose unit system sets the scale (null: the default).
  void SetLayOut(TLayOut* layout) { layout_ = layout; }
  // Gives the window's ruler picture 'Rulr' the ruler of the unit system.
  void ChooseRuler();

  void DoPostCreate() override;
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const fw::VPoint& where) override;
  void RespondToKeyDown(const tb::EventRecord& event) override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void PrepareMenus() override;

  LineTypeEntry pattern{};
  tb::Rect handleRects[8] = {};
  std::int16_t spare = 0;
  std::int16_t selectedHandle = 0;
  std::int16_t markerX = 0;
  // Times the view was painted (the tests watch the repaints).
  std::int32_t paintCount = 0;

 private:
  void DrawGuideLine(std::int16_t x);
  TLayOut* layout_ = nullptr;
};

class TLTDialView : public fw::TDialogView {
  ORB_FW_DECLARE_CLASS(TLTDialView)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
};

class TLineTypeWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TLineTypeWindow)
 public:
  void RespondToKeyDown(const tb::EventRecord& event) override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void PrepareMenus() override;
  THashInView* Editor() const;
};

// Registers the editor's classes (the unit initialiser calls it).
void InitDashEditorClasses();

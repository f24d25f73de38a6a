// The tool palettes of the three drawing modes and the view that shows the
// current one.
//
// TDraftPallete (drafting), TBuildPallete (building) and TShow3DPallete (3D
// display) are TPallete descriptions: rows of tool groups, each group one
// button that pops out its related tools. The drafting and building
// palettes share their first four rows, so those tools keep their place
// when the mode changes; the building palette swaps the 2D symbol tool for
// the 3D one and ends with the walk-through and light tools. A command is
// available when the current drawing's tool handler has a tool for it whose
// availability flag is set; without a drawing nothing is.
//
// TPalleteView is the content of the palette window (template 2859, 'Pall').
// It draws the current palette, turns a press into the palette-drag tracker,
// a double click into the tool's options (or a choice when the tool has
// none), and shows the group's hint in the status line and as a tooltip.
// MakeToolPalettes builds the three palettes for a view, once; the view's
// closing releases them.
#pragma once

#include <cstdint>

#include "platform/framework/view.h"
#include "platform/quickdraw/qd_types.h"
#include "ui/menus/pallete.h"

inline constexpr std::int16_t kPaletteWindowTemplate = 2859;
inline constexpr std::int16_t kSelectionToolPaletteCommand = 2000;
inline constexpr std::int16_t kAlwaysAvailableBuildCommand = 1554;
// The pair the application adds to the palette command list at start-up.
inline constexpr std::int16_t kExtraPaletteCommand = -128;
inline constexpr std::int16_t kExtraPalettePicture = 180;

// One tool group of a palette row.
struct PaletteGroupSpec {
  std::int16_t count;
  std::int16_t firstPicture;
  std::int16_t firstCommand;
  bool listed;  // appended to the palette command list
};

class TDraftPallete : public TPallete {
  ORB_FW_DECLARE_CLASS(TDraftPallete)
 public:
  void Init() override;
  bool IsCommandAvailable(std::int16_t command) const override;
  void AddToolGroup(std::int16_t count, std::int16_t columns, std::int16_t firstPicture,
                    std::int16_t firstCommand, bool addToCommandList) override;
};

class TBuildPallete : public TPallete {
  ORB_FW_DECLARE_CLASS(TBuildPallete)
 public:
  void Init() override;
  bool IsCommandAvailable(std::int16_t command) const override;
};

class TShow3DPallete : public TPallete {
  ORB_FW_DECLARE_CLASS(TShow3DPallete)
 public:
  void Init() override;
  bool IsCommandAvailable(std::int16_t command) const override;
};

class TPalleteView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TPalleteView)
 public:
  TPalleteView() = default;

  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const fw::VPoint& where) override;
  ~TPalleteView() override;

  virtual void PaintContent(const tb::Rect& area);
  virtual void OnMouseDownInside(const fw::VPoint& where, const tb::EventRecord& event,
                                 std::int16_t clickCount);
  virtual void UpdateCursor(const fw::VPoint& where);
  // Sets the tool up for the command (its options dialog when it has one);
  // answers whether a modal dialog ran.
  virtual bool OpenToolOptions(std::int16_t command);
  virtual void SetDisabled(bool disabled);
  virtual void StartPaletteDrag(std::uint16_t modifiers, const fw::VPoint& where,
                                const tb::EventRecord& event);

  bool Disabled() const { return disabled_ != 0; }
  // Commands run by RunPaletteCommandAt through this view (tests count
  // them with the document's own log as well).
 private:
  std::uint8_t disabled_ = 0;
  std::int16_t hintGroup_ = 0;
  // Click counting of the view's own presses.
  std::uint32_t lastPressTime_ = 0;
  tb::Point lastPressWhere_{-32000, -32000};
  std::int16_t clickCount_ = 0;
};

// The palette click mode the tools read: 1 a plain palette click, 2 one
// with the modifier; 0 before any.
std::int16_t& PaletteClickModeGlobal();
// The current palette hit-tests the point (palette view coordinates); a
// non-zero command of the cell hit is run by the current document.
void RunPaletteCommandAt(tb::Point point);
// Builds the drafting, building and 3D display palettes for the view (in
// that order) and makes the drafting palette current; nothing when they
// exist. Raises the resource-missing failure without 'PICT' 29505.
void MakeToolPalettes(TPalleteView* view);
// Releases the three palettes (the palette view's closing).
void ReleaseToolPalettes();
// Opens the palette window from its template and builds its palettes;
// null when the template made no palette view.
fw::TWindow* OpenPaletteWindow();

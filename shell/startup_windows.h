// The window furniture around the drawing windows, built once on the first
// run of the event loop (TVRelApp::OpenStartupWindows):
// - the top-bar window (view 2857), docked under the menu bar: the control
//   bar 'AllC' on top, then the strip 'TB02' (the coordinate monitor 2992
//   and the numeric entry panel 2993) and the strip 'TB03' (the mode bar
//   2994) when they are shown. It is as high as its shown parts and spans
//   the frame;
// - the hint-bar window (view 2864), docked at the frame's bottom edge: its
//   'Hint' view is the progress host and shows the hints of menu items and
//   palette cells;
// - the floating palette window (view 2859) with the three drawing palettes.
// The shown states live in the preferences record, so that they survive a
// restart. Without the windows (before the first run, or in tests that
// never run it) the bar commands change only the record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/progress_host.h"
#include "platform/framework/view.h"

namespace fw {
class TWindow;
}
class TPallete;

inline constexpr std::int16_t kTopBarTemplate = 2857;
inline constexpr std::int16_t kHintBarTemplate = 2864;
inline constexpr std::int16_t kStripATemplate = 2992;
inline constexpr std::int16_t kStripBTemplate = 2993;
inline constexpr std::int16_t kStripCTemplate = 2994;
inline constexpr std::int16_t kSymbolLibraryTemplate = 2850;
inline constexpr std::int16_t kLayerFloatTemplate = 1008;
// The hint view's message field ends this far before its free-memory field.
inline constexpr std::int16_t kHintMessageGap = 10;

// The 'Hint' view of the hint-bar window: the message field 'Mesa', the
// free-memory field 'FREE' and the progress strip 'SPVw' with the outer
// count 'ProN', the percentage 'Porc', the bars 'Bar1' to 'Bar3' and the
// memory view 'Memo'. What the progress routines draw is kept and drawn
// again with the view, so a covered and uncovered bar keeps its state.
class THintView : public fw::TView, public ProgressHost {
  ORB_FW_DECLARE_CLASS(THintView)
 public:
  THintView() = default;
  THintView(const THintView& other) : fw::TView(other) {}
  ~THintView() override;

  void Draw(const fw::VRect& area) override;

  bool OpenStrip() override;
  tb::Rect SubviewRect(SubviewId id) override;
  void DrawTextIn(const tb::Rect& r, const std::string& text) override;
  void FrameBar(const tb::Rect& r) override;
  void FillBar(const tb::Rect& r) override;
  std::string StatusFieldText() override { return status_; }
  void SetStatusField(const std::string& text, bool redraw) override;
  void ValidateRect(const tb::Rect&) override {}
  bool MemoryViewShown() override;
  void DrawMemoryText(const std::string& text) override;
  std::string RunMessage(std::int16_t n) override;
  void ShowWaitCursor() override;
  void RedrawWindow() override;
  void IdleWindowState() override;

  // Stretches 'Mesa' to end kHintMessageGap pixels before 'FREE'.
  void StretchMessageField();

 private:
  void ShowNow();

  std::string status_;
  std::map<SubviewId, std::string> texts_;
  std::vector<tb::Rect> frames_, fills_;
};

// The start-up windows and their views (null until built).
struct StartupWindowSet {
  fw::TWindow* topBar = nullptr;
  fw::TWindow* hintBar = nullptr;
  fw::TWindow* palette = nullptr;
  fw::TView* stripB = nullptr;  // 'TB02'
  fw::TView* stripC = nullptr;  // 'TB03'
  bool hintBarOpened = false;
};
StartupWindowSet& StartupWindows();
// Closes the start-up windows (the application's end): the palette
// window's closing releases the palettes.
void CloseStartupWindows();
// Forgets the windows without closing them.
void ResetStartupWindows();

extern fw::TView* gControlBar;
extern fw::TView* gToolStripA;
extern fw::TView* gToolStripB;
extern fw::TView* gToolStripC;
extern THintView* gHintView;
extern fw::TView* gPaletteView;
extern TPallete* gDraftPalette;
extern TPallete* gBuildPalette;
extern TPallete* gShow3DPalette;

// The bars' parts as the bar commands move them (no-ops before the windows
// exist): a strip and its content shown or hidden together; the top-bar
// window sized to the height and placed on the client's top-left corner;
// the hint-bar window spanning the frame at its bottom edge.
void ShowTopBarStrip(fw::TView* strip, fw::TView* content, bool show);
void PlaceTopBarWindow(std::int16_t height);
void PlaceHintBarWindow();
// Places both bars again at the frame's edges (the frame changed size).
void DockStartupBars();
// Unless the user moved it (in this run or an earlier one), puts the tools
// palette window at its default place: at the left of the client area,
// clear of the top bars and of a maximised drawing window's title bar.
void PlacePaletteWindowByDefault();
// The hint-bar window's height (0 before it exists).
std::int16_t HintBarHeight();

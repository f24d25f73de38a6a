// Stand-in until the hint bar exists: the least strip that shows the
// progress and status display, along the frame's bottom edge (the window
// manager's bottom margin). The hint bar's view replaces it as the progress
// host when it is built.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/progress_host.h"

class FrameStatusStrip : public ProgressHost {
 public:
  // The height it keeps free at the bottom of the frame.
  static constexpr std::int16_t kHeight = 20;

  bool OpenStrip() override;
  tb::Rect SubviewRect(SubviewId id) override;
  void DrawTextIn(const tb::Rect& r, const std::string& text) override;
  void FrameBar(const tb::Rect& r) override;
  void FillBar(const tb::Rect& r) override;
  std::string StatusFieldText() override { return status_; }
  void SetStatusField(const std::string& text, bool redraw) override;
  void ValidateRect(const tb::Rect&) override {}
  bool MemoryViewShown() override { return true; }
  void DrawMemoryText(const std::string& text) override;
  std::string RunMessage(std::int16_t n) override;
  void ShowWaitCursor() override;
  void RedrawWindow() override;
  void IdleWindowState() override;

  // Draws everything the strip shows into `bar` (the window manager's
  // painter; the port is the screen's, clipped to the uncovered strip).
  void Paint(const tb::Rect& bar);

 private:
  void Show();

  std::string status_;
  std::map<SubviewId, std::string> texts_;  // drawn into the subviews' places
  std::vector<tb::Rect> frames_, fills_;
};

// Reserves the strip's room, installs it as the window manager's bottom
// painter and as the progress host; RemoveFrameStatusStrip takes it away.
void InstallFrameStatusStrip();
void RemoveFrameStatusStrip();
FrameStatusStrip* GetFrameStatusStrip();

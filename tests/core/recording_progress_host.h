// A progress host that records what the display asks of it, with a scripted
// clock, for the tests of the progress display and the stream stack.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/progress_host.h"
#include "core/ticks.h"

namespace testing_core {

inline std::uint32_t gTicks = 1000;
inline bool gEscapeDown = false;

class RecordingProgressHost : public ProgressHost {
 public:
  RecordingProgressHost() {
    rects[MakeSubviewId("ProN")] = {0, 0, 12, 20};
    rects[MakeSubviewId("Mesa")] = {0, 24, 12, 200};
    rects[MakeSubviewId("Porc")] = {0, 420, 12, 460};
    rects[MakeSubviewId("Bar1")] = {2, 210, 10, 410};  // 200 pixels
    rects[MakeSubviewId("Bar2")] = {0, 210, 6, 310};   // 100 pixels
    rects[MakeSubviewId("Bar3")] = {6, 210, 12, 310};
  }

  bool OpenStrip() override {
    ++opens;
    return hasStrip;
  }
  tb::Rect SubviewRect(SubviewId id) override { return rects[id]; }
  void DrawTextIn(const tb::Rect& r, const std::string& text) override {
    texts.push_back({r, text});
  }
  void FrameBar(const tb::Rect& r) override { frames.push_back(r); }
  void FillBar(const tb::Rect& r) override { fills.push_back(r); }
  std::string StatusFieldText() override { return statusField; }
  void SetStatusField(const std::string& text, bool redraw) override {
    statusField = text;
    statusSets.push_back(text);
    if (redraw) ++statusRedraws;
  }
  void ValidateRect(const tb::Rect& r) override { validated.push_back(r); }
  bool MemoryViewShown() override { return memoryShown; }
  void DrawMemoryText(const std::string& text) override { memoryTexts.push_back(text); }
  std::string RunMessage(std::int16_t n) override {
    return n == kProgressReadingMessage   ? "Reading..."
           : n == kProgressWritingMessage ? "Writing..."
                                          : "Message " + std::to_string(n);
  }
  void ShowWaitCursor() override { ++waitCursors; }
  void RedrawWindow() override { ++redraws; }
  void IdleWindowState() override { ++idles; }

  // The texts drawn into one subview, in order.
  std::vector<std::string> TextsIn(const char (&id)[5]) const {
    std::vector<std::string> out;
    const tb::Rect r = rects.at(MakeSubviewId(id));
    for (const auto& [rect, text] : texts)
      if (rect.left == r.left && rect.top == r.top) out.push_back(text);
    return out;
  }
  // The right edge of the widest fill of a bar, relative to its left edge.
  int FilledWidth(const char (&id)[5]) const {
    const tb::Rect r = rects.at(MakeSubviewId(id));
    int widest = 0;
    for (const auto& f : fills)
      if (f.top == r.top + 1 && f.left >= r.left && f.right <= r.right)
        widest = std::max(widest, f.right - r.left);
    return widest;
  }

  std::map<SubviewId, tb::Rect> rects;
  bool hasStrip = true;
  bool memoryShown = true;
  int opens = 0, statusRedraws = 0, waitCursors = 0, redraws = 0, idles = 0;
  std::vector<std::pair<tb::Rect, std::string>> texts;
  std::vector<tb::Rect> frames, fills, validated;
  std::vector<std::string> statusSets, memoryTexts;
  std::string statusField;
};

// Installs a recording host, the scripted clock and Escape key for a test,
// and puts the program's own back afterwards.
class ScopedRecordingHost {
 public:
  ScopedRecordingHost() {
    gTicks = 1000;
    gEscapeDown = false;
    oldTicks_ = SetTickSource([] { return gTicks; });
    oldEscape_ = SetEscapeKeySource([] { return gEscapeDown; });
    oldHost_ = SetProgressHost(&host);
    oldEnabled_ = ProgressSetEnabled(true);
  }
  ~ScopedRecordingHost() {
    ProgressEnd(true);
    ProgressSetEnabled(oldEnabled_);
    SetProgressHost(oldHost_);
    SetTickSource(oldTicks_);
    SetEscapeKeySource(oldEscape_);
  }
  RecordingProgressHost host;

 private:
  TickSource oldTicks_;
  KeyDownSource oldEscape_;
  ProgressHost* oldHost_;
  bool oldEnabled_;
};

}  // namespace testing_core

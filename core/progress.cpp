/*
 * Shows how far a long operation has come, in a strip with one or two bars, and puts short texts
 * in a status field, all drawn through one installed host. A run is a ProgressBegin, a series of
 * ProgressAdvance calls and a ProgressEnd; a further begin while the run is active starts its next
 * outer step. The strip is opened by an advance, not by the begin, so a brief run without outer
 * steps can pass unseen. All functions share one state record, whose rectangles count only while
 * stripOpen is set.
 */
#include "core/progress.h"

#include <algorithm>
#include <cmath>

#include "core/progress_host.h"
#include "core/text_helpers.h"
#include "core/ticks.h"
#include "platform/failures/failures.h"
#include "platform/memory/free_memory.h"
#include "platform/memory/memory.h"

namespace {

constexpr std::uint32_t kQuietTicks = 30;  // a run this short never opens the strip
constexpr std::int32_t kRedrawStep = 10;   // pixels the bar grows before a redraw
constexpr std::int16_t kMessageGap = 5;    // between the message and the main bar

struct ProgressState {
  bool enabled = true;
  bool active = false;
  // Start of the current quiet time: set when a run begins and again at each refresh, so it also
  // spaces the refreshes.
  std::uint32_t mark = 0;
  std::int32_t outerTotal = 0;
  std::int32_t outerRemaining = 0;
  std::int32_t outerShown = 0;
  // Kept at 1 or more, because the bar's length is divided by it.
  std::int32_t total = 1;
  std::int32_t done = 0;
  // Pixels of the main bar already filled, so that a redraw paints only what was added.
  std::int32_t drawn = 0;
  std::int32_t barWidth = 0;
  std::string message;
  bool stripOpen = false;
  bool memoryViewChecked = false;
  bool memoryViewShown = false;
  tb::Rect countRect, messageRect, percentRect, mainBar, outerBar;
  std::string statusText;
};

ProgressState& S() {
  static ProgressState s;
  return s;
}

ProgressHost* gHost = nullptr;

bool Quiet() { return gHost == nullptr || !S().enabled; }

bool PastQuietTime() { return CurrentTicks() - S().mark > kQuietTicks; }

std::int16_t Width(const tb::Rect& r) { return std::int16_t(r.right - r.left); }

// Truncates rather than rounds: 2 of 3 gives "66%".
std::string Percent(double fraction) {
  return std::to_string(static_cast<std::int32_t>(fraction * 100)) + "%";
}

// The part of a bar from x0 to x1 pixels, inset by one pixel at top and
// bottom.
tb::Rect BarPart(const tb::Rect& bar, std::int32_t x0, std::int32_t x1) {
  return tb::Rect{std::int16_t(bar.top + 1), std::int16_t(bar.left + x0),
                  std::int16_t(bar.bottom - 1), std::int16_t(bar.left + x1)};
}

void ProgressLayout() {
  ProgressState& s = S();
  // Status texts are fitted to the same "Mesa" subview that the run's message is drawn in, so an
  // old one is cleared first.
  StatusClearMessage(false);
  s.countRect = gHost->SubviewRect(MakeSubviewId("ProN"));
  s.messageRect = gHost->SubviewRect(MakeSubviewId("Mesa"));
  s.percentRect = gHost->SubviewRect(MakeSubviewId("Porc"));
  if (s.outerTotal >= 2) {
    s.mainBar = gHost->SubviewRect(MakeSubviewId("Bar2"));
    s.outerBar = gHost->SubviewRect(MakeSubviewId("Bar3"));
  } else {
    s.mainBar = gHost->SubviewRect(MakeSubviewId("Bar1"));
    s.outerBar = tb::Rect{};
  }
  s.barWidth = Width(s.mainBar);
  // Ends the message short of the main bar, whichever bar was chosen.
  s.messageRect.right = std::int16_t(s.mainBar.left - kMessageGap);
}

// Needs a non-zero outerTotal, which the callers check. With 4 steps and 3 remaining, a quarter of
// the bar is filled and the text is "25%".
void DrawOuterBar() {
  ProgressState& s = S();
  const double fraction = double(s.outerTotal - s.outerRemaining) / s.outerTotal;
  gHost->FrameBar(s.outerBar);
  const std::int32_t x = static_cast<std::int32_t>(Width(s.outerBar) * fraction);
  if (x > 0) gHost->FillBar(BarPart(s.outerBar, 0, x));
  gHost->DrawTextIn(s.percentRect, Percent(fraction));
  s.outerShown = s.outerRemaining;
}

void ProgressDrawAll() {
  ProgressState& s = S();
  if (!s.message.empty()) gHost->DrawTextIn(s.messageRect, s.message);
  if (s.outerTotal > 1) gHost->DrawTextIn(s.countRect, std::to_string(s.outerRemaining));
  gHost->FrameBar(s.mainBar);
  if (s.drawn > 0) gHost->FillBar(BarPart(s.mainBar, 0, s.drawn));
  if (s.outerTotal > 1) {
    if (s.done == 0 && s.outerRemaining == s.outerTotal) {
      gHost->FrameBar(s.outerBar);
      gHost->DrawTextIn(s.percentRect, "0%");
    } else {
      DrawOuterBar();
    }
  }
}

void ProgressDrawBar(std::int32_t units) {
  ProgressState& s = S();
  // Units count even while the strip is closed, so the bar has its true length once it opens.
  s.done += units;
  if (!s.active || !s.stripOpen || s.done > s.total) return;
  const std::int32_t x =
      static_cast<std::int32_t>(double(s.barWidth) / double(s.total) * double(s.done));
  const bool late = PastQuietTime();
  // With a bar of 200 pixels and a total of 50, a unit is 4 pixels: after the quiet time the first
  // fill comes at 3 units (12 pixels). Reaching the full width draws without waiting.
  if ((late && x >= s.drawn + kRedrawStep) || x == s.barWidth) {
    if (x > s.drawn) gHost->FillBar(BarPart(s.mainBar, s.drawn, x));
    s.drawn = x;
    // With two or more outer steps the percentage field belongs to the outer bar.
    if (s.outerTotal < 2) gHost->DrawTextIn(s.percentRect, Percent(double(s.done) / s.total));
  }
  if (late) {
    // This also sets the mark to now, so the refresh below waits for another quiet time.
    StatusShowFreeMemory();
    gHost->ShowWaitCursor();
    gHost->RedrawWindow();
    gHost->IdleWindowState();
  }
}

}  // namespace

ProgressHost* SetProgressHost(ProgressHost* host) {
  ProgressHost* old = gHost;
  gHost = host;
  // An open strip and its rectangles belong to the old host, so the run state is reset; the
  // enabled switch is kept.
  ProgressInit();
  return old;
}

ProgressHost* GetProgressHost() { return gHost; }

void ProgressInit() {
  ProgressState& s = S();
  s.stripOpen = false;
  s.memoryViewChecked = false;
  s.memoryViewShown = false;
  s.active = false;
  s.mark = 0;
  s.outerTotal = s.outerRemaining = s.outerShown = 0;
  s.total = 1;
  s.done = s.drawn = 0;
  s.statusText.clear();
}

// Answers the old setting, so that a caller can restore it.
bool ProgressSetEnabled(bool enabled) {
  const bool old = S().enabled;
  S().enabled = enabled;
  return old;
}

bool ProgressIsActive() { return S().active; }

void ProgressBegin(std::int32_t total, std::int16_t messageNumber, std::int32_t outerSteps) {
  if (gHost) gHost->ShowWaitCursor();
  if (Quiet()) return;
  ProgressState& s = S();
  if (total <= 0) total = 1;
  if (!s.active) {
    s.mark = CurrentTicks();
    // Only the first begin sets the number of outer steps; later begins in the same run have
    // theirs ignored.
    s.outerTotal = s.outerRemaining = s.outerShown = std::max(outerSteps, 0);
    s.active = true;
  } else {
    // A begin inside a run marks the previous outer step as finished.
    ProgressSubtract(1);
  }
  s.message = messageNumber != 0 ? gHost->RunMessage(messageNumber) : std::string();
  s.total = total;
  s.done = 0;
  s.drawn = 0;
  if (s.stripOpen) ProgressDrawAll();
}

void ProgressAdvance(std::int32_t units) {
  ProgressState& s = S();
  if (Quiet() || !s.active) return;
  // A run with outer steps opens the strip at its first advance, without waiting for the quiet
  // time.
  if (!s.stripOpen && (PastQuietTime() || s.outerTotal != 0)) {
    if (!gHost->OpenStrip())
      tb::Failure(tb::kMemFullErr, 0, "the hint palette has no progress strip");
    // Set only after the host has opened the strip, so a raised failure leaves it marked closed.
    s.stripOpen = true;
    ProgressLayout();
    ProgressDrawAll();
  }
  ProgressDrawBar(units);
}

void ProgressSubtract(std::int32_t steps) {
  ProgressState& s = S();
  s.outerRemaining = std::max(0, s.outerRemaining - steps);
  if (gHost && s.outerTotal > 1 && s.stripOpen) DrawOuterBar();
}

void ProgressRestart() {
  ProgressState& s = S();
  // With the mark at 0 the quiet time counts as past, so advancing by no units can open the strip
  // and draw the main bar for a finished total.
  s.mark = 0;
  s.done = s.total;
  ProgressAdvance(0);
}

void ProgressShowCanceling() {
  ProgressState& s = S();
  // With no steps remaining, the next ProgressEnd goes through even without force.
  s.outerRemaining = 0;
  s.message = "Canceling...";
  // The bar shows full while the operation winds down.
  s.done = s.total;
  if (s.stripOpen && gHost) {
    s.drawn = s.barWidth;
    ProgressDrawAll();
  }
}

void ProgressEnd(bool force) {
  ProgressState& s = S();
  // Each outer step may have its own begin and end: with 3 steps the first two ends find 3 and 2
  // remaining and return, and the third finds 1 and closes the run.
  if (Quiet() || (s.outerRemaining > 1 && !force)) return;
  // The bars are drawn full when the strip is open. The end never opens the
  // strip itself: it runs inside failure handlers and must not raise.
  ProgressSubtract(s.outerRemaining);
  if (s.active && s.stripOpen && s.done < s.total) ProgressDrawBar(s.total - s.done);
  s.stripOpen = false;
  s.active = false;
  StatusClearMessage(true);
  s.mark = 0;
  s.outerTotal = s.outerRemaining = s.outerShown = 0;
}

// ---- Status texts --------------------------------------------------------------

namespace {

std::string FitToStatusField(const tb::Str255& text) {
  tb::Str255 fitted = text;
  const tb::Rect field = gHost->SubviewRect(MakeSubviewId("Mesa"));
  TruncateTextWithEllipsis(fitted, Width(field));
  return fitted.Str();
}

// Without force only a text remembered here is cleared; with force the field is emptied whatever
// put its text there.
void ClearStatus(bool force, bool redraw) {
  ProgressState& s = S();
  if (!force && s.statusText.empty()) return;
  if (force && !gHost->StatusFieldText().empty()) gHost->SetStatusField(" ", redraw);
  gHost->SetStatusField("", redraw);
  s.statusText.clear();
}

}  // namespace

bool StatusShowMessage(const tb::Str255& text) {
  if (!gHost) return false;
  ProgressState& s = S();
  if (text.Str() == s.statusText) return true;
  gHost->SetStatusField(FitToStatusField(text), true);
  // The full text is remembered, not the shortened one, so that a repeated long message still
  // compares equal.
  s.statusText = text.Str();
  return true;
}

void StatusClearMessage(bool force) {
  if (gHost) ClearStatus(force, true);
}

// Sets the field without asking for a redraw; an empty update rectangle skips the validation.
void StatusSetFieldIfChanged(const tb::Str255& text, const tb::Rect& update) {
  if (!gHost) return;
  ProgressState& s = S();
  if (text.Str() != s.statusText) {
    gHost->SetStatusField(FitToStatusField(text), false);
    s.statusText = text.Str();
  }
  if (update.bottom > update.top && update.right > update.left) gHost->ValidateRect(update);
}

void StatusShowFreeMemory() {
  if (!gHost) return;
  ProgressState& s = S();
  if (!s.memoryViewChecked) {
    s.memoryViewChecked = true;
    s.memoryViewShown = gHost->MemoryViewShown();
  }
  if (s.memoryViewShown) {
    // The whole figure: the 32-bit statistics stop at 2 GB.
    const std::int64_t freeBytes = tb::FreeBytesTotal();
    gHost->DrawMemoryText(std::to_string(freeBytes / 1000) + " K");
  }
  // Set even when no memory view is shown, because ProgressDrawBar relies on it to space its
  // refreshes.
  s.mark = CurrentTicks();
}

std::string StatusCurrentText() { return S().statusText; }

/*
 * Keeps the texts, bar frames and bar fills of a progress and status display and repaints them
 * along the bottom edge of the frame. The drawing calls change this stored state and ask for a
 * redraw; the pixels are put down in Paint, which the window manager reaches through the painter
 * set at installation. One table of places serves both directions: a caller asks for a field's
 * rectangle, draws into it, and the text is matched back to its field by that rectangle. The
 * painter and the progress host hold plain pointers to the single strip object, so removal
 * detaches them before destroying it.
 */
#include "shell/status_strip.h"

#include <algorithm>
#include <memory>

#include "platform/memory/memory.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"
#include "shell/application.h"

namespace {

constexpr std::int16_t kRunMessageList = 230;
constexpr std::int16_t kBarWidth = 200;
constexpr std::int16_t kPercentWidth = 40;
constexpr std::int16_t kMemoryWidth = 70;
constexpr std::int16_t kCountWidth = 24;
constexpr std::int16_t kGap = 6;

std::unique_ptr<FrameStatusStrip> gStrip;

tb::RGBColor Rgb(std::uint32_t rgb) {
  auto channel = [rgb](int shift) {
    // Multiplying by 0x101 repeats the byte in both halves, so 0xFF becomes the full 0xFFFF and
    // 0x80 becomes 0x8080.
    return static_cast<std::uint16_t>(((rgb >> shift) & 0xFF) * 0x101);
  };
  return tb::RGBColor{channel(16), channel(8), channel(0)};
}

void FillIn(const tb::Rect& r, std::uint32_t rgb) {
  const tb::RGBColor c = Rgb(rgb);
  tb::RGBForeColor(&c);
  tb::PaintRect(&r);
}

std::int16_t I16(int v) { return static_cast<std::int16_t>(v); }

// The places of the strip's fields, right to left: free memory, the
// percentage, the bar, the outer count, and the message over the rest.
tb::Rect Place(SubviewId id, const tb::Rect& bar) {
  const std::int16_t top = I16(bar.top + 3), bottom = I16(bar.bottom - 3);
  // Each left edge is derived from the field to its right, so a changed width shifts everything
  // further left. With bar.right at 800 the edges are 724, 678, 472 and 442, and the message ends
  // at 436.
  const std::int16_t memoLeft = I16(bar.right - kGap - kMemoryWidth);
  const std::int16_t porcLeft = I16(memoLeft - kGap - kPercentWidth);
  const std::int16_t barLeft = I16(porcLeft - kGap - kBarWidth);
  const std::int16_t countLeft = I16(barLeft - kGap - kCountWidth);
  const std::int16_t middle = I16((top + bottom) / 2);
  if (id == MakeSubviewId("Memo")) return {top, memoLeft, bottom, I16(bar.right - kGap)};
  if (id == MakeSubviewId("Porc")) return {top, porcLeft, bottom, I16(porcLeft + kPercentWidth)};
  if (id == MakeSubviewId("Bar1")) return {top, barLeft, bottom, I16(barLeft + kBarWidth)};
  if (id == MakeSubviewId("Bar2")) return {top, barLeft, middle, I16(barLeft + kBarWidth)};
  if (id == MakeSubviewId("Bar3")) return {middle, barLeft, bottom, I16(barLeft + kBarWidth)};
  if (id == MakeSubviewId("ProN")) return {top, countLeft, bottom, I16(countLeft + kCountWidth)};
  // On a narrow frame the right edge would fall left of the left one; the maximum makes the
  // message place zero wide instead.
  if (id == MakeSubviewId("Mesa"))
    return {top, I16(bar.left + kGap), bottom,
            I16(std::max<int>(bar.left + kGap, countLeft - kGap))};
  return {};
}

bool Inside(const tb::Rect& inner, const tb::Rect& outer) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

}  // namespace

bool FrameStatusStrip::OpenStrip() { return tb::GetHintBarRect().bottom > 0; }

tb::Rect FrameStatusStrip::SubviewRect(SubviewId id) { return Place(id, tb::GetHintBarRect()); }

// Only the top left corner is compared, so the rectangle must come from SubviewRect for the bar as
// it is now. A text that matches none of the three fields is not kept.
void FrameStatusStrip::DrawTextIn(const tb::Rect& r, const std::string& text) {
  for (SubviewId id : {MakeSubviewId("Mesa"), MakeSubviewId("ProN"), MakeSubviewId("Porc")}) {
    const tb::Rect place = SubviewRect(id);
    if (place.left == r.left && place.top == r.top) texts_[id] = text;
  }
  Show();
}

void FrameStatusStrip::FrameBar(const tb::Rect& r) {
  // A framed bar starts empty.
  fills_.erase(
      std::remove_if(fills_.begin(), fills_.end(), [&](const tb::Rect& f) { return Inside(f, r); }),
      fills_.end());
  if (std::find(frames_.begin(), frames_.end(), r) == frames_.end()) frames_.push_back(r);
  Show();
}

// Fills pile up until their bar is framed again or a new status text arrives.
void FrameStatusStrip::FillBar(const tb::Rect& r) {
  fills_.push_back(r);
  Show();
}

// The free memory text survives a new status. Without redraw the old picture stays until something
// else repaints the strip.
void FrameStatusStrip::SetStatusField(const std::string& text, bool redraw) {
  status_ = text;
  texts_[MakeSubviewId("Mesa")] = text;
  // A new status text means the last run's bars are over.
  frames_.clear();
  fills_.clear();
  texts_.erase(MakeSubviewId("ProN"));
  texts_.erase(MakeSubviewId("Porc"));
  if (redraw) Show();
}

void FrameStatusStrip::DrawMemoryText(const std::string& text) {
  texts_[MakeSubviewId("Memo")] = text;
  Show();
}

std::string FrameStatusStrip::RunMessage(std::int16_t n) {
  tb::Str255 s;
  tb::GetIndString(s, kRunMessageList, n);
  return s.Str();
}

void FrameStatusStrip::ShowWaitCursor() {
  if (tb::CursHandle watch = tb::GetCursor(tb::watchCursor))
    tb::SetCursor(tb::DerefAs<tb::Cursor>(watch));
}

void FrameStatusStrip::RedrawWindow() { Show(); }

void FrameStatusStrip::IdleWindowState() { AppIdleWindowState(); }

// Before the window manager is ready the state is still kept, and a later paint shows it.
void FrameStatusStrip::Show() {
  if (!tb::IsWindowManagerReady()) return;
  tb::RedrawHintBar();
  // Long operations draw outside the event loop: show it now.
  tb::PresentScreen();
}

void FrameStatusStrip::Paint(const tb::Rect& bar) {
  tb::TextFont(0);
  tb::TextSize(11);
  tb::TextFace(tb::normal);
  for (const tb::Rect& f : frames_) {
    FillIn(f, tb::theme::kWindow);
    const tb::RGBColor edge = Rgb(tb::theme::kShadow);
    tb::RGBForeColor(&edge);
    tb::FrameRect(&f);
  }
  // Fills come after the frames, because each frame first paints its whole interior and would
  // cover them.
  for (const tb::Rect& f : fills_) FillIn(f, tb::theme::kHighlightFill);
  const tb::RGBColor ink = Rgb(tb::theme::kWindowText);
  const tb::RGBColor face = Rgb(tb::theme::kFace);
  for (const auto& [id, text] : texts_) {
    // Texts are placed anew from the bar passed in, while frames and fills keep the coordinates
    // they were given.
    const tb::Rect r = Place(id, bar);
    tb::RGBForeColor(&ink);
    tb::RGBBackColor(&face);
    tb::MoveTo(r.left, I16(r.bottom - 3));
    tb::DrawString(tb::Str255(text));
  }
  tb::TextSize(0);
}

void InstallFrameStatusStrip() {
  // A second installation reuses the object, so pointers handed out earlier stay valid.
  if (!gStrip) gStrip = std::make_unique<FrameStatusStrip>();
  tb::SetFrameMargins(0, FrameStatusStrip::kHeight);
  FrameStatusStrip* strip = gStrip.get();
  tb::SetHintBarPainter([strip](const tb::Rect& bar) { strip->Paint(bar); });
  SetProgressHost(strip);
}

void RemoveFrameStatusStrip() {
  // Another host that has taken over in the meantime is left in place.
  if (GetProgressHost() == gStrip.get()) SetProgressHost(nullptr);
  if (tb::IsWindowManagerReady()) {
    tb::SetHintBarPainter(nullptr);
    tb::SetFrameMargins(0, 0);
  }
  gStrip.reset();
}

FrameStatusStrip* GetFrameStatusStrip() { return gStrip.get(); }

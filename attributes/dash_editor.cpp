/*
 * Shows a dash pattern as a line with handles at the ends of its lengths, and lets the user point
 * at those ends and delete them. DrawPattern records the rectangles of the handles it draws, and
 * the hit test and the highlight read them, so they are right only after a draw. Delete keys and
 * the Clear command, whether they reach the view or the window, end in DeleteSelectedBoundary,
 * which rewrites the pattern and asks for a redraw. Text edits in the dialog also force the editor
 * to redraw.
 */
#include "attributes/dash_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/pen_tables.h"
#include "core/layout.h"
#include "platform/framework/control.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/tracker.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(THashInView, TView)
ORB_FW_DEFINE_CLASS(TLTDialView, TDialogView)
ORB_FW_DEFINE_CLASS(TLineTypeWindow, T3DWindow)

namespace {

constexpr std::uint8_t kBackspaceKey = 8;
constexpr std::uint8_t kTabKey = 9;
constexpr std::uint8_t kDeleteKey = 127;
// The value of markerX while no guide line is on screen.
constexpr std::int16_t kNoMarker = -20;

std::uint8_t KeyChar(const tb::EventRecord& event) {
  return static_cast<std::uint8_t>(event.message & tb::charCodeMask);
}

bool IsDeleteKey(const tb::EventRecord& event) {
  const std::uint8_t c = KeyChar(event);
  return c == kBackspaceKey || c == kDeleteKey;
}

// Length i (1-based) of the pattern; lengths past the count read as 0.
float LengthAt(const LineTypeEntry& p, int i) {
  const int used = std::clamp<int>(p.count, 0, 9);
  return i >= 1 && i <= used ? p.lengths[i - 1] : 0.0f;
}

void SetCursorId(std::int16_t id) {
  tb::CursHandle h = tb::GetCursor(id);
  if (!h || tb::GetHandleSize(h) < std::int32_t(sizeof(tb::Cursor))) {
    tb::SetCursor(&tb::GetArrowCursor());
    return;
  }
  // The cursor is copied out because its handle is disposed of before SetCursor runs.
  tb::Cursor cursor;
  std::memcpy(&cursor, tb::Deref(h), sizeof cursor);
  tb::DisposeHandle(h);
  tb::SetCursor(&cursor);
}

}  // namespace

bool THashInView::GetPattern(LineTypeEntry& entry) const {
  entry = pattern;
  // The cap comes before the check, so a pattern with a count above 9 is judged as one of nine
  // lengths. The entry is filled in even when the answer is false.
  entry.count = std::min<std::int16_t>(entry.count, 9);
  return IsValidDashPattern(entry);
}

bool THashInView::UsesMetricUnits() const {
  const std::int32_t system = layout_ ? layout_->unitSystem : CurrentLayOutPreferences().unitSystem;
  return system >= 0 && system <= 3;
}

std::int16_t THashInView::FindHandle(const fw::VPoint& point) const {
  const int handles = std::clamp<int>(pattern.count, 0, 8);
  for (int i = 0; i < handles; ++i) {
    // The target is one pixel larger than the handle on every side, and where targets overlap the
    // lowest number wins.
    const tb::Rect& r = handleRects[i];
    if (point.h >= r.left - 1 && point.h < r.right + 1 && point.v >= r.top - 1 &&
        point.v < r.bottom + 1)
      return static_cast<std::int16_t>(i + 1);
  }
  return 0;
}

std::int16_t THashInView::CursorAt(const fw::VPoint& point) const {
  // With eight lengths or more the insert cursor is not offered, wherever the pointer is.
  return pattern.count >= 8 || FindHandle(point) != 0 ? kDashHandleCursor : kDashInsertCursor;
}

void THashInView::DrawPattern() {
  const double scale = PixelsPerMetre();
  const std::int16_t x0 = Origin();
  const std::int32_t right = static_cast<std::int32_t>(GetSize().h);
  const int used = std::clamp<int>(pattern.count, 0, 9);
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  // The pixel steps of the lengths, as the first pass draws them.
  std::int32_t steps[9] = {};
  std::int32_t period = 0;
  for (int i = 0; i < used; ++i) {
    // Each length is rounded on its own and the repeat reuses these steps, so that both passes
    // meet the same pixels. A length of 2.4 pixels takes 2 each time.
    steps[i] = static_cast<std::int32_t>(std::lround(double(pattern.lengths[i]) * scale));
    period += steps[i];
  }
  // The first pass, with a handle at the end of every length.
  tb::PenSize(1, 2);
  std::int32_t x = x0;
  tb::MoveTo(static_cast<std::int16_t>(x), 1);
  for (int i = 1; i <= used; ++i) {
    x += steps[i - 1];
    // The clamp keeps the handle's edges, up to 3 pixels away, within 16-bit coordinates.
    const auto xs = static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32000, 32000));
    if (i % 2 == 1) {
      tb::LineTo(xs, 1);
    } else {
      tb::MoveTo(xs, 1);
    }
    if (i <= 8) {
      tb::PenSize(1, 1);
      // Handles step down by 7 pixels each so that close ends do not cover each other: the first
      // spans rows 9 to 13, the second 16 to 20.
      const tb::Rect r{static_cast<std::int16_t>(7 * i + 2), static_cast<std::int16_t>(xs - 2),
                       static_cast<std::int16_t>(7 * i + 7), static_cast<std::int16_t>(xs + 3)};
      tb::FrameRect(&r);
      tb::MoveTo(xs, 5);
      tb::LineTo(xs, static_cast<std::int16_t>(7 * i + 4));
      handleRects[i - 1] = r;
      tb::PenSize(1, 2);
      tb::MoveTo(xs, 1);
    }
  }
  // The pattern repeated to the right edge. A period below one pixel
  // would never get there: it shows as one solid line.
  tb::PenSize(1, 2);
  if (used == 0 || period < 1) {
    tb::MoveTo(x0, 1);
    tb::LineTo(static_cast<std::int16_t>(std::max<std::int32_t>(x0, right - x0)), 1);
  } else {
    x = x0;
    tb::MoveTo(static_cast<std::int16_t>(x), 1);
    // This pass counts from 0, so the even steps are the dashes here, where the first pass has the
    // odd ones. A period of at least one pixel carries x to the right on every round, which is
    // what ends the loop.
    for (int i = 0; x < right; i = (i + 1) % used) {
      x += steps[i];
      const auto xs = static_cast<std::int16_t>(std::min<std::int32_t>(x, 32000));
      if (i % 2 == 0) {
        tb::LineTo(xs, 1);
      } else {
        tb::MoveTo(xs, 1);
      }
    }
  }
  tb::PenNormal();
  // The first handle is not highlighted, in line with DeleteSelectedBoundary, which refuses it.
  if (selectedHandle > 1 && selectedHandle <= std::min(used, 8))
    tb::PaintRect(&handleRects[selectedHandle - 1]);
}

void THashInView::DeleteSelectedBoundary() {
  const std::int16_t s = selectedHandle;
  const int used = std::clamp<int>(pattern.count, 0, 9);
  if (s <= 1 || used < 2 || s > used) return;
  // k is the number of the gap that boundary s begins or ends: 2 gives 2, while 3 and 4 give 4.
  // That gap is joined with the dashes on both sides. For lengths 4, 2, 1, 3 and s = 2 the sum is
  // 4 + 2 + 1 = 7, then the 3 moves down, which leaves 7, 3.
  const int k = 2 * ((s + 1) / 2);
  // Lengths past the count read as 0; nothing past the nine is touched.
  const float sum = LengthAt(pattern, k - 1) + LengthAt(pattern, k) + LengthAt(pattern, k + 1);
  pattern.lengths[k - 2] = sum;
  // Later lengths move down by two places, an even number, so dashes stay dashes and gaps stay
  // gaps.
  for (int i = k + 2; i <= used; ++i) pattern.lengths[i - 3] = pattern.lengths[i - 1];
  for (int i = std::max(used - 1, 1); i <= used; ++i) pattern.lengths[i - 1] = 0;
  pattern.count = static_cast<std::int16_t>(used - 2);
  selectedHandle = 0;
  ForceRedraw();
}

void THashInView::DoPostCreate() {
  fw::TView::DoPostCreate();
  ChooseRuler();
}

void THashInView::ChooseRuler() {
  fw::TWindow* window = GetWindow();
  if (!window) return;
  if (auto* ruler = dynamic_cast<fw::TPicture*>(window->FindSubviewById(fw::MakeID("Rulr"))))
    ruler->SetPictureId(UsesMetricUnits() ? kMetricRulerPicture : kInchRulerPicture, false);
}

void THashInView::Draw(const fw::VRect&) {
  ++paintCount;
  tb::PenNormal();
  const tb::Rect extent = ViewToQDRect(GetExtent());
  tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBBackColor(&white);
  tb::EraseRect(&extent);
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(&extent);
  DrawPattern();
  // The sample line view is cleared to white.
  if (fw::TWindow* window = GetWindow()) {
    if (fw::TView* sample = window->FindSubviewById(fw::MakeID("LiTy"))) {
      fw::FocusSaver saver;
      if (sample->Focus()) {
        const tb::Rect r = sample->ViewToQDRect(sample->GetExtent());
        tb::RGBBackColor(&white);
        tb::EraseRect(&r);
      }
    }
  }
  // The erase also took away any guide line in the view; without this reset the next pointer move
  // would XOR the old line back into sight.
  markerX = kNoMarker;
}

bool THashInView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  auto* tracker =
      dynamic_cast<fw::TTracker*>(fw::NewObjectByClassName("TLineTypeDragger", "TTracker"));
  if (!tracker) return true;
  tracker->ITracker(this);
  tracker->SetAutoScroll(false);
  fw::TTracker* last = tracker->TrackMouse(where, event);
  // TrackMouse may hand back another tracker than the one it began with. That one is freed
  // separately, and the comparison keeps a single object from being freed twice.
  if (last && last != tracker) last->Free();
  tracker->Free();
  return true;
}

void THashInView::DrawGuideLine(std::int16_t x) {
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::PenNormal();
  tb::PenSize(1, 1);
  // In XOR mode a second call at the same place removes the line again.
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::qd.gray);
  tb::MoveTo(x, 2);
  tb::LineTo(x, 100);
  tb::SetPenState(&saved);
}

bool THashInView::DoSetCursor(const fw::VPoint& where) {
  SetCursorId(CursorAt(where));
  const std::int16_t x0 = Origin();
  // Snaps to steps of 5 pixels from the origin: with x0 at 10, a pointer at 23 gives 25.
  const auto x = static_cast<std::int16_t>(x0 + 5 * std::lround((where.h - x0) / 5.0));
  if (x != markerX) {
    fw::FocusSaver saver;
    if (Focus()) {
      const fw::VPoint origin = GetQDOrigin();
      // markerX is kept in view coordinates while the line is drawn in QuickDraw's, hence the
      // subtraction.
      if (markerX != kNoMarker) DrawGuideLine(static_cast<std::int16_t>(markerX - origin.h));
      DrawGuideLine(static_cast<std::int16_t>(x - origin.h));
    }
    markerX = x;
  }
  return true;
}

void THashInView::RespondToKeyDown(const tb::EventRecord& event) {
  if (IsDeleteKey(event)) {
    DeleteSelectedBoundary();
    return;
  }
  if (KeyChar(event) == kTabKey) return;
  fw::TView::RespondToKeyDown(event);
}

void THashInView::RunMenuCommand(fw::CommandNumber command) {
  if (command == kClearCommand) {
    DeleteSelectedBoundary();
    return;
  }
  fw::TView::RunMenuCommand(command);
}

void THashInView::PrepareMenus() {
  fw::TView::PrepareMenus();
  if (selectedHandle != 0) fw::Enable(kClearCommand, true);
}

void TLTDialView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                 const tb::EventRecord* event) {
  fw::TDialogView::RespondToEvent(eventNumber, source, event);
  fw::TWindow* window = GetWindow();
  auto* editor =
      window ? dynamic_cast<THashInView*>(window->FindSubviewById(fw::MakeID("VW03"))) : nullptr;
  if (eventNumber == fw::mTextMayHaveChanged || eventNumber == fw::mEditTextLeft) {
    if (editor) editor->ForceRedraw();
    return;
  }
  auto* item = dynamic_cast<fw::TView*>(source);
  if (eventNumber != fw::mButtonHit || !item || !window) return;
  if (item->GetIdentifier() == fw::MakeID("ok  ")) {
    window->Activate(false);
    window->Activate(true);
  } else {
    window->Activate(true);
    if (editor) editor->ForceRedraw();
  }
}

THashInView* TLineTypeWindow::Editor() const {
  return dynamic_cast<THashInView*>(
      const_cast<TLineTypeWindow*>(this)->FindSubviewById(fw::MakeID("VW03")));
}

void TLineTypeWindow::RespondToKeyDown(const tb::EventRecord& event) {
  if (IsDeleteKey(event)) {
    RunMenuCommand(kClearCommand);
    return;
  }
  T3DWindow::RespondToKeyDown(event);
}

void TLineTypeWindow::RunMenuCommand(fw::CommandNumber command) {
  if (command == kClearCommand) {
    if (THashInView* editor = Editor()) editor->DeleteSelectedBoundary();
    return;
  }
  T3DWindow::RunMenuCommand(command);
}

void TLineTypeWindow::PrepareMenus() {
  T3DWindow::PrepareMenus();
  // Enabled whether or not a handle is selected; with none, DeleteSelectedBoundary returns without
  // a change.
  fw::Enable(kClearCommand, true);
}

void InitDashEditorClasses() {
  (void)THashInView::ClassRecord();
  (void)TLTDialView::ClassRecord();
  (void)TLineTypeWindow::ClassRecord();
}

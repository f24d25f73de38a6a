// Drawing: lines, the selection, the caret; activation and blinking.
#include <algorithm>

#include "platform/events/events.h"
#include "platform/fonts/shaped_text.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/script_text.h"
#include "platform/textedit/te_internal.h"
#include "platform/textedit/textedit.h"

namespace tb {

using te::Get;

namespace {

// Saturates where a plain cast would wrap: 40000 becomes 32767, while the cast would give -25536
// and move the drawing to the other side of the port.
std::int16_t Pin16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

// Clips the port to r within its present clip for the life of the object.
class ClipScope {
 public:
  // The new clip is the intersection with the one in force, so a nested scope can narrow the
  // drawing area but not widen it. SetClip copies the region, which is why the two temporary
  // regions can go at once while old_ stays for the destructor.
  explicit ClipScope(const Rect& r) {
    old_ = NewRgn();
    GetClip(old_);
    RgnHandle rr = NewRgn();
    RectRgn(rr, &r);
    RgnHandle both = NewRgn();
    SectRgn(old_, rr, both);
    SetClip(both);
    DisposeRgn(rr);
    DisposeRgn(both);
  }
  // SetClip acts on the current port, so this must run before the port is switched back. Draw and
  // SetCaret ensure that by declaring the PortScope first, since locals are destroyed in reverse
  // order.
  ~ClipScope() {
    SetClip(old_);
    DisposeRgn(old_);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  RgnHandle old_;
};

// The caret is a bar one unit wide just left of the offset's x, as tall as its line: x = 100 gives
// left 99 and right 100. For a range it describes the start of the selection.
Rect CaretRect(const TERec& te, const te::Layout& lay) {
  const int line = lay.LineOf(te.selStart);
  const std::int32_t x = lay.XOf(te, te.selStart);
  const std::int32_t top = lay.LineTop(te, line);
  return Rect{Pin16(top), Pin16(x - 1), Pin16(top + lay.heights[line]), Pin16(x)};
}

// Inverts the selection's rectangles, line by line.
void HiliteSelection(const TERec& te, const te::Layout& lay) {
  if (te.selStart >= te.selEnd) return;
  const int first = lay.LineOf(te.selStart), last = lay.LineOf(te.selEnd);
  for (int l = first; l <= last; ++l) {
    const std::int32_t top = lay.LineTop(te, l);
    if (const std::vector<te::Layout::CharBox>* boxes = lay.BoxesOf(l)) {
      // A line read partly right to left: the selected characters' boxes
      // where they are drawn, those that touch joined into one.
      const std::int32_t from = lay.starts[l];
      // Cuts the selection down to this line. With a line holding offsets 10 to 19 and a selection
      // of 5 to 15, a is 10 and b is 15, so boxes 0 to 4 are read.
      const std::int32_t a = std::max<std::int32_t>(te.selStart, from);
      const std::int32_t b = std::min<std::int32_t>(te.selEnd, lay.starts[l + 1]);
      std::vector<std::pair<std::int32_t, std::int32_t>> spans;
      for (std::int32_t c = a; c < b; ++c) {
        const te::Layout::CharBox& box = (*boxes)[c - from];
        if (box.drawn && box.right > box.left) spans.emplace_back(box.left, box.right);
      }
      std::sort(spans.begin(), spans.end());
      // Joining matters because inverting a pixel twice restores it, so overlapping rectangles
      // would leave holes. Sorted spans 10-16, 16-22 and 30-35 give two rectangles, 10-22 and
      // 30-35.
      for (std::size_t i = 0; i < spans.size();) {
        std::int32_t left = spans[i].first, right = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= right; ++i)
          right = std::max(right, spans[i].second);
        Rect r{Pin16(top), Pin16(left), Pin16(top + lay.heights[l]), Pin16(right)};
        InvertRect(&r);
      }
      continue;
    }
    // Only the first and last lines are bounded by the selection's own ends. Lines between them
    // are inverted over the full width of destRect, whatever the length of their text.
    const std::int32_t left = l == first ? lay.XOf(te, te.selStart) : te.destRect.left;
    const std::int32_t right = l == last ? lay.XOf(te, te.selEnd) : te.destRect.right;
    if (right <= left) continue;
    Rect r{Pin16(top), Pin16(left), Pin16(top + lay.heights[l]), Pin16(right)};
    InvertRect(&r);
  }
}

void DrawLines(TEHandle hTE, const TERec& te, const te::StyleModel& model, const te::Layout& lay,
               te::PortScope& port, const Rect& area) {
  const std::uint8_t* text = te::TextBytes(te);
  // The style at `from` serves the whole piece, so a piece must not cross a style change or be
  // empty. Text is drawn at the pen, which the caller places beforehand.
  auto draw = [&](std::int32_t from, std::int32_t to, bool rtl = false) {
    const STElement& st = model.styles[model.perChar[from]];
    port.Use(st, model.styled);
    // A bracket the line reads right to left, drawn on its own (not shaped
    // with right-to-left letters), shows as its mirror.
    const std::vector<std::uint8_t> mirror =
        rtl ? MirroredCharacter(st.stFont, std::span(text + from, static_cast<std::size_t>(to - from)))
            : std::vector<std::uint8_t>{};
    if (!mirror.empty()) {
      // The mirrored bytes sit in a buffer of their own, so the offset passed is 0 and not the
      // position in the record's text.
      if (te.drawHook)
        te.drawHook(0, static_cast<std::int16_t>(mirror.size()), mirror.data(), hTE);
      else
        DrawText(mirror.data(), 0, static_cast<std::int16_t>(mirror.size()));
    } else if (te.drawHook) {
      te.drawHook(static_cast<std::int16_t>(from), static_cast<std::int16_t>(to - from), text, hTE);
    } else {
      DrawText(text, static_cast<std::int16_t>(from), static_cast<std::int16_t>(to - from));
    }
  };
  for (int l = 0; l < lay.LineCount(); ++l) {
    const std::int32_t top = lay.LineTop(te, l);
    // Lines run downwards, so the first one starting at or below the area ends the loop, while
    // those wholly above it are merely skipped.
    if (top >= area.bottom) break;
    if (top + lay.heights[l] <= area.top) continue;
    const std::int16_t baseline = Pin16(top + lay.ascents[l]);
    const te::LinePieces line = te::PiecesOfLine(te, model, lay, l);
    if (line.reordered) {
      // Each piece where the line's order puts it.
      for (const te::LinePiece& p : line.pieces) {
        MoveTo(Pin16(p.left), baseline);
        draw(p.from, p.to, p.rtl);
      }
      continue;
    }
    // Run after run from the line's left, each where the one before ends.
    MoveTo(Pin16(lay.LineLeft(te, l)), baseline);
    // No MoveTo is needed between these pieces because DrawText leaves the pen at the end of what
    // it drew. A draw hook has to advance the pen likewise.
    for (const te::LinePiece& p : line.pieces) draw(p.from, p.to, p.rtl);
  }
}

// Draws what meets `area` (within the view), then the selection or caret.
void Draw(TEHandle hTE, const Rect& area, bool erase) {
  TERec* te = Get(hTE);
  if (!te) return;
  te::PortScope port(*te);
  Rect clip;
  if (!SectRect(&area, &te->viewRect, &clip)) return;
  ClipScope clipScope(clip);
  if (erase) EraseRect(&clip);
  const te::StyleModel model = te::LoadStyles(*te);
  const te::Layout lay = te::BuildLayout(hTE, *te, model, port);
  TextMode(te->txMode);
  DrawLines(hTE, *te, model, lay, port, clip);
  // The draw hook was given the handle and the record's block can move, so the pointer is fetched
  // again before the selection fields are used.
  te = Get(hTE);
  te->selRect = CaretRect(*te, lay);
  if (te->active) {
    if (te->selStart < te->selEnd) {
      // Inverting works on pixels already present, so the highlight and the caret must come after
      // the text.
      HiliteSelection(*te, lay);
    } else if (te->caretState) {
      Rect c = CaretRect(*te, lay);
      InvertRect(&c);
    }
  }
}

}  // namespace

namespace te {

void Redraw(TEHandle hTE) {
  TERec* rec = Get(hTE);
  if (!rec) return;
  // Turning the caret on and restarting its timer keeps it visible for a full blink interval after
  // each redraw, so it doesn't vanish while someone types.
  if (rec->active && rec->selStart == rec->selEnd) {
    rec->caretState = 1;
    rec->caretTime = static_cast<std::int32_t>(TickCount());
  }
  Draw(hTE, rec->viewRect, true);
}

void Refresh(TEHandle hTE) {
  TECalText(hTE);
  Redraw(hTE);
}

void SetCaret(TEHandle hTE, bool on) {
  TERec* rec = Get(hTE);
  // InvertRect toggles, so a call that asks for the state already recorded must do nothing: a
  // second inversion would hide a caret that should show.
  if (!rec || (rec->caretState != 0) == on) return;
  rec->caretState = on ? 1 : 0;
  rec->caretTime = static_cast<std::int32_t>(TickCount());
  PortScope port(*rec);
  const StyleModel model = LoadStyles(*rec);
  const Layout lay = BuildLayout(hTE, *rec, model, port);
  rec = Get(hTE);
  ClipScope clip(rec->viewRect);
  Rect c = CaretRect(*rec, lay);
  rec->selRect = c;
  InvertRect(&c);
}

}  // namespace te

void TEUpdate(const Rect* rUpdate, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  // Passes false for erase, so the background is the caller's job. A null rUpdate stands for the
  // whole view.
  Draw(hTE, rUpdate ? *rUpdate : te->viewRect, false);
}

void TEActivate(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || te->active) return;
  te->active = 1;
  // Redraw sets this back to 1 when the selection is empty. With a range selected it stays 0 and
  // the highlight is drawn instead.
  te->caretState = 0;
  te::Redraw(hTE);
  // The keyboard types in the script of the font at the caret.
  te::SyncKeyScript(hTE);
}

void TEDeactivate(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !te->active) return;
  // Cleared before the redraw, which then paints the text without highlight or caret.
  te->active = 0;
  te->caretState = 0;
  te::Redraw(hTE);
  SetKeyboardScript(kRomanScript);
}

void TEIdle(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !te->active || te->selStart != te->selEnd) return;
  const std::uint32_t now = TickCount();
  // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
  // gives 32 ticks.
  if (now - static_cast<std::uint32_t>(te->caretTime) < GetCaretTime()) return;
  te::SetCaret(hTE, te->caretState == 0);
}

void TETextBox(const void* text, std::int32_t length, const Rect* box, std::int16_t just) {
  if (!box) return;
  Rect r = *box;
  // One rectangle serves as both destination and view, so the text is laid out in the box and
  // clipped to it.
  TEHandle h = TENew(&r, &r);
  ScopeExit drop([&] { TEDispose(h); });
  TESetAlignment(just, h);
  TESetText(text, length, h);
  // TEUpdate does not erase, so the box is cleared first.
  EraseRect(&r);
  TEUpdate(&r, h);
}

}  // namespace tb

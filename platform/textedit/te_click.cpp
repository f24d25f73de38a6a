// Positions, the mouse, and scrolling.
#include <algorithm>

#include "platform/events/events.h"
#include "platform/quickdraw/geometry.h"
#include "platform/textedit/te_internal.h"
#include "platform/textedit/textedit.h"

namespace tb {

using te::Get;

namespace {

std::int16_t Pin16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

// Lays the record out in its port and runs fn(record, layout).
template <class Fn>
auto WithLayout(TEHandle hTE, Fn&& fn) {
  // The port scope, styles and layout last only until fn returns, so fn must hand back values, not
  // references into them. It gets the record looked up anew from the handle, not the pointer taken
  // before the layout was built.
  TERec* te = Get(hTE);
  te::PortScope port(*te);
  const te::StyleModel model = te::LoadStyles(*te);
  const te::Layout lay = te::BuildLayout(hTE, *te, model, port);
  return fn(*Get(hTE), lay);
}

// A character of a word, for double clicks: with a word-break routine, what it
// does not call a break; otherwise letters and digits (any code from 128 on).
bool IsWordChar(const TERec& te, const std::uint8_t* text, std::int32_t i) {
  // The routine answers true for a break, hence the negation.
  if (te.wordBreak) return !te.wordBreak(text, static_cast<std::int16_t>(i));
  const std::uint8_t c = text[i];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128 ||
         c == '_';
}

// The word around offset: [start, end). A click between words selects the
// character after it (or nothing at the end).
void WordAt(const TERec& te, std::int32_t offset, std::int32_t* start, std::int32_t* end) {
  const std::uint8_t* text = te::TextBytes(te);
  const std::int32_t len = te.teLength;
  *start = *end = offset;
  if (len == 0) return;
  // An offset at the end of the text has no character after it, so the last one is examined.
  std::int32_t at = std::min(offset, len - 1);
  // A click just behind a word still takes that word: in "ab cd", offset 2 is the space, so the
  // search starts at 1 and gives 0 to 2.
  if (!IsWordChar(te, text, at) && at > 0 && IsWordChar(te, text, at - 1)) --at;
  if (!IsWordChar(te, text, at)) {
    *start = at;
    *end = at + 1;
    return;
  }
  std::int32_t s = at, e = at;
  while (s > 0 && IsWordChar(te, text, s - 1)) --s;
  while (e < len && IsWordChar(te, text, e)) ++e;
  *start = s;
  *end = e;
}

void SetSelection(TEHandle hTE, std::int32_t a, std::int32_t b) {
  TERec* te = Get(hTE);
  // The ends may come in either order. An unchanged selection returns early, so holding the mouse
  // still does not set it again on every pass of the drag loop.
  if (std::min(a, b) == te->selStart && std::max(a, b) == te->selEnd) return;
  TESetSelect(std::min(a, b), std::max(a, b), hTE);
}

}  // namespace

Point TEGetPoint(std::int16_t offset, TEHandle hTE) {
  if (!Get(hTE)) return {};
  return WithLayout(hTE, [&](const TERec& te, const te::Layout& lay) {
    const std::int32_t o = std::clamp<std::int32_t>(offset, 0, te.teLength);
    const int line = lay.LineOf(o);
    // The point is at the bottom of the line, not its top; TESelView relies on this.
    return Point{Pin16(lay.LineTop(te, line) + lay.heights[line]), Pin16(lay.XOf(te, o))};
  });
}

std::int16_t TEGetOffset(Point pt, TEHandle hTE) {
  if (!Get(hTE)) return 0;
  return WithLayout(hTE, [&](const TERec& te, const te::Layout& lay) {
    return static_cast<std::int16_t>(lay.OffsetAt(te, pt));
  });
}

// Builds the layout itself instead of through WithLayout, because PiecesOfLine needs the style
// model too. Lines count from 0 here, and one out of range gives an empty list.
std::vector<TELinePiece> TEGetLinePieces(std::int16_t line, TEHandle hTE) {
  if (!Get(hTE)) return {};
  TERec* rec = Get(hTE);
  te::PortScope port(*rec);
  const te::StyleModel model = te::LoadStyles(*rec);
  const te::Layout lay = te::BuildLayout(hTE, *rec, model, port);
  const TERec& te = *Get(hTE);
  std::vector<TELinePiece> out;
  if (line < 0 || line >= lay.LineCount()) return out;
  for (const te::LinePiece& p : te::PiecesOfLine(te, model, lay, line).pieces)
    out.push_back({static_cast<std::int16_t>(p.from), static_cast<std::int16_t>(p.to - p.from),
                   Pin16(p.left), p.rtl});
  return out;
}

std::int32_t TEGetHeight(std::int32_t endLine, std::int32_t startLine, TEHandle hTE) {
  if (!Get(hTE)) return 0;
  return WithLayout(hTE, [&](const TERec&, const te::Layout& lay) {
    const int lines = lay.LineCount();
    // Lines count from 1, both ends are included and their order does not matter: 5 and 2 add up
    // heights[1] to heights[4]. Numbers past the last line are clamped to it.
    std::int32_t a = std::clamp<std::int32_t>(std::min(startLine, endLine), 1, lines);
    std::int32_t b = std::clamp<std::int32_t>(std::max(startLine, endLine), 1, lines);
    std::int32_t h = 0;
    for (std::int32_t l = a; l <= b; ++l) h += lay.heights[l - 1];
    return h;
  });
}

std::int16_t TEWidestLine(TEHandle hTE) {
  if (!Get(hTE)) return 0;
  return WithLayout(hTE, [&](const TERec& te, const te::Layout& lay) {
    std::int32_t w = 0;
    for (int l = 0; l < lay.LineCount(); ++l) w = std::max(w, lay.LineWidth(te, l));
    return Pin16(w);
  });
}

void TEClick(Point pt, bool extend, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  const std::int32_t offset = TEGetOffset(pt, hTE);
  te = Get(hTE);
  const std::uint32_t now = TickCount();
  // A double click must land on the same text offset, not the same pixel. The unsigned subtraction
  // stays right when the tick count wraps around.
  const bool twice = !extend && te->clickLoc == offset &&
                     now - static_cast<std::uint32_t>(te->clickTime) < GetDblTime();
  te->clickCount = twice ? 2 : 1;
  te->clickTime = static_cast<std::int32_t>(now);
  te->clickLoc = static_cast<std::int16_t>(offset);

  // The fixed end of the selection while dragging.
  std::int32_t anchorStart = offset, anchorEnd = offset;
  if (twice) {
    WordAt(*te, offset, &anchorStart, &anchorEnd);
  } else if (extend) {
    // The end farther from the click stays fixed. With 10 to 20 selected, a click at 12 keeps 20
    // and selects 12 to 20, while one at 18 keeps 10; at the midpoint the end stays.
    const bool fromStart = offset - te->selStart > te->selEnd - offset;
    anchorStart = anchorEnd = fromStart ? te->selStart : te->selEnd;
  }
  const bool byWords = twice;
  auto track = [&](std::int32_t o) {
    if (byWords) {
      std::int32_t ws, we;
      WordAt(*Get(hTE), o, &ws, &we);
      // Joins the first word with the one under the mouse, so the first stays whole in both
      // directions: from a word at 4 to 8, dragging to one at 12 to 15 selects 4 to 15.
      SetSelection(hTE, std::min(anchorStart, ws), std::max(anchorEnd, we));
    } else {
      SetSelection(hTE, std::min(anchorStart, o), std::max(anchorEnd, o));
    }
  };
  track(offset);
  // GetMouse reports in the current port's coordinates, so the record's port has to be current
  // while tracking.
  ScopedPort inPort(Get(hTE)->inPort ? Get(hTE)->inPort : GetQDPort());
  bool stopped = false;
  while (StillDown()) {
    const TERec* rec = Get(hTE);
    // A click loop that returns false ends the drag and also skips the final mouse reading below,
    // leaving the selection as last tracked.
    if (rec->clickLoop && !rec->clickLoop(hTE)) {
      stopped = true;
      break;
    }
    Point p;
    GetMouse(&p);
    // With automatic scrolling, dragging above or below the view scrolls it.
    rec = Get(hTE);
    if (rec->autoView) {
      const Rect v = rec->viewRect;
      // Each pass scrolls by the distance outside the view, at most 16: 5 above moves the text
      // down 5, 40 above moves it 16.
      if (p.v < v.top) TEPinScroll(0, static_cast<std::int16_t>(std::min(v.top - p.v, 16)), hTE);
      if (p.v >= v.bottom)
        TEPinScroll(0, static_cast<std::int16_t>(-std::min(p.v - v.bottom + 1, 16)), hTE);
    }
    // Comes after the scroll, so the offset is measured against the text's new position.
    track(TEGetOffset(p, hTE));
  }
  if (!stopped) {
    // Where the button came up.
    Point p;
    GetMouse(&p);
    track(TEGetOffset(p, hTE));
  }
  const TERec* rec = Get(hTE);
  // The caret is only for an empty selection in an active record.
  if (rec->active && rec->selStart == rec->selEnd) te::SetCaret(hTE, true);
}

void TEScroll(std::int16_t dh, std::int16_t dv, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || (dh == 0 && dv == 0)) return;
  // Only the destination moves; the view rectangle stays put. No limit is applied here, which is
  // TEPinScroll's part.
  OffsetRect(&te->destRect, dh, dv);
  te::Redraw(hTE);
}

void TEPinScroll(std::int16_t dh, std::int16_t dv, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  // 32767 is clamped to the last line, so this is the height of the whole text.
  const std::int32_t height = TEGetHeight(32767, 1, hTE);
  te = Get(hTE);
  const Rect& d = te->destRect;
  const Rect& v = te->viewRect;
  // With a view from 0 to 100 and 250 of text starting at 0, a dv of -200 is cut to -150. Text
  // that already ends within the view gives a limit of 0, so it does not move up.
  std::int32_t ddv = dv, ddh = dh;
  // Upward (negative) stops when the last line is in view; downward when the
  // first line reaches the top.
  if (ddv < 0)
    ddv = std::max<std::int32_t>(ddv, std::min<std::int32_t>(0, v.bottom - (d.top + height)));
  if (ddv > 0) ddv = std::min<std::int32_t>(ddv, std::max<std::int32_t>(0, v.top - d.top));
  // Sideways the limits are the edges of the destination rectangle, not the width of the text.
  if (ddh < 0) ddh = std::max<std::int32_t>(ddh, std::min<std::int32_t>(0, v.right - d.right));
  if (ddh > 0) ddh = std::min<std::int32_t>(ddh, std::max<std::int32_t>(0, v.left - d.left));
  TEScroll(static_cast<std::int16_t>(ddh), static_cast<std::int16_t>(ddv), hTE);
}

void TEAutoView(bool fAuto, TEHandle hTE) {
  if (TERec* te = Get(hTE)) te->autoView = fAuto ? 1 : 0;
}

void TESelView(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !te->autoView) return;
  const Point p = TEGetPoint(te->selStart, hTE);
  std::int16_t h = 0;
  TEGetStyle(Get(hTE)->selStart, nullptr, &h, nullptr, hTE);
  te = Get(hTE);
  const Rect& v = te->viewRect;
  std::int32_t dv = 0, dh = 0;
  // p.v is the line's bottom, so taking off the height gives its top. When both tests hold, the
  // second overwrites the first and the bottom is brought into view.
  if (p.v - h < v.top) dv = v.top - (p.v - h);
  if (p.v > v.bottom) dv = v.bottom - p.v;
  if (p.h < v.left) dh = v.left - p.h;
  // The right edge itself is outside the view: with right at 200 and p.h at 210, dh is -11 and the
  // position lands on 199.
  if (p.h >= v.right) dh = v.right - p.h - 1;
  TEScroll(Pin16(dh), Pin16(dv), hTE);
}

}  // namespace tb

// The port around each call, and laying the text out in lines.
#include <algorithm>
#include <cstring>

#include "platform/fonts/script_fonts.h"
#include "platform/fonts/shaped_text.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/script_text.h"
#include "platform/textedit/te_internal.h"

namespace tb::te {

TERec* Get(TEHandle hTE) {
  if (!IsValidHandle(hTE) || GetHandleSize(hTE) < static_cast<Size>(sizeof(TERec))) return nullptr;
  TERec* te = DerefAs<TERec>(hTE);
  // The program may change the text block or the fields itself: never read
  // past the text, and keep the selection inside it.
  const Size textSize = IsValidHandle(te->hText) ? GetHandleSize(te->hText) : 0;
  if (te->teLength < 0 || te->teLength > textSize)
    te->teLength = static_cast<std::int16_t>(std::min<Size>(textSize, kTEMaxLength));
  te->selStart = std::clamp<std::int16_t>(te->selStart, 0, te->teLength);
  te->selEnd = std::clamp<std::int16_t>(te->selEnd, te->selStart, te->teLength);
  // A style record too short for its header and one run is filled out with
  // zeros (its references then name nothing and are made anew); a freed one
  // leaves the record plain.
  if (te->hStyle) {
    constexpr Size kMinimum = kTEStyleRecHeader + 2 * sizeof(StyleRun);
    const Size size = IsValidHandle(te->hStyle) ? GetHandleSize(te->hStyle) : -1;
    if (size < 0) {
      te->hStyle = kNoHandle;
    } else if (size < kMinimum) {
      SetHandleSize(te->hStyle, kMinimum);
      if (MemError() != kNoErr) {
        te->hStyle = kNoHandle;
      } else {
        // Keep only the counts: a reference cut in half could name another
        // block.
        const Size keep = std::min<Size>(size, 4);
        std::memset(Deref(te->hStyle) + keep, 0, static_cast<std::size_t>(kMinimum - keep));
      }
    }
  }
  return te;
}

const std::uint8_t* TextBytes(const TERec& te) {
  if (te.teLength <= 0 || !IsValidHandle(te.hText)) return nullptr;
  return Deref(te.hText);
}

PortScope::PortScope(const TERec& te) {
  GetPort(&oldPort_);
  port_ = te.inPort ? te.inPort : oldPort_;
  SetPort(port_);
  font_ = port_->txFont;
  face_ = port_->txFace;
  size_ = port_->txSize;
  mode_ = port_->txMode;
  fore_ = port_->rgbFgColor;
}

PortScope::~PortScope() {
  TextFont(font_);
  TextFace(face_);
  TextSize(size_);
  TextMode(mode_);
  RGBForeColor(&fore_);
  SetPort(oldPort_);
}

void PortScope::Use(const STElement& st, bool withColor) {
  TextFont(st.stFont);
  TextFace(st.stFace);
  TextSize(st.stSize);
  if (withColor) RGBForeColor(&st.stColor);
}

bool IsBreak(const TERec& te, const std::uint8_t* text, std::int32_t offset) {
  if (te.wordBreak) return te.wordBreak(text, static_cast<std::int16_t>(offset));
  return text[offset] <= 32;
}

namespace {

bool IsLineEnd(const TERec& te, std::uint8_t c, TEHandle hTE) {
  if (te.eolHook) return te.eolHook(c, hTE);
  return c == '\r';
}

}  // namespace

std::vector<bool> TrailBytes(const TERec& te, const StyleModel& model) {
  const std::int32_t len = te.teLength;
  const std::uint8_t* text = TextBytes(te);
  std::vector<bool> trail(len, false);
  if (!model.styled && !HasTwoByteChars(ScriptOfFont(te.txFont))) return trail;
  for (std::int32_t i = 0; i + 1 < len; ++i) {
    const int script = ScriptOfFont(model.styled ? model.StyleAt(i).stFont : te.txFont);
    if (!HasTwoByteChars(script)) continue;
    // The two bytes are one character only inside one run.
    if (model.styled && model.perChar[i + 1] != model.perChar[i]) continue;
    const std::string_view pair(reinterpret_cast<const char*>(text + i), 2);
    std::size_t at = 0;
    NextScriptChar(script, pair, at);
    if (at == 2) trail[++i] = true;
  }
  return trail;
}

std::int32_t BoundaryAtOrBefore(const std::vector<bool>& trail, std::int32_t offset) {
  while (offset > 0 && offset < static_cast<std::int32_t>(trail.size()) && trail[offset]) --offset;
  return offset;
}

std::int32_t PreviousBoundary(const std::vector<bool>& trail, std::int32_t offset) {
  return offset <= 0 ? 0 : BoundaryAtOrBefore(trail, offset - 1);
}

std::int32_t NextBoundary(const std::vector<bool>& trail, std::int32_t offset) {
  const auto len = static_cast<std::int32_t>(trail.size());
  if (offset >= len) return len;
  ++offset;
  while (offset < len && trail[offset]) ++offset;
  return offset;
}

int TypingScript(const TERec& te, const StyleModel& model) {
  if (!model.styled) return TextScriptOf(ScriptOfFont(te.txFont));
  STElement st;
  if (!NullStyle(te, &st)) {
    if (model.styles.empty()) return TextScriptOf(ScriptOfFont(te.txFont));
    st = model.StyleAt(te.selStart > 0 ? te.selStart - 1 : te.selStart);
  }
  return TextScriptOf(ScriptOfFont(st.stFont));
}

void SyncKeyScript(TEHandle hTE) {
  const TERec* te = Get(hTE);
  if (!te || !te->active) return;
  SetKeyboardScript(TypingScript(*te, LoadStyles(*te)));
}

Layout BuildLayout(TEHandle hTE, const TERec& te, const StyleModel& model, PortScope& port) {
  Layout lay;
  const std::int32_t len = te.teLength;
  const std::uint8_t* text = TextBytes(te);
  lay.widths.assign(len, 0);
  lay.trail = TrailBytes(te, model);
  // Widths, one style run at a time; a two-byte character's width stands on
  // its lead byte.
  for (std::int32_t i = 0; i < len;) {
    std::int32_t j = i + 1;
    while (j < len && model.perChar[j] == model.perChar[i]) ++j;
    port.Use(model.styles[model.perChar[i]], false);
    // A right-to-left or joined run is measured whole: each character gets
    // the room of the glyphs it becomes, so the widths add up to what the
    // run draws. Where each character shows is found per line below.
    if (!te.widthHook && IsShapedFont(model.styles[model.perChar[i]].stFont)) {
      std::vector<std::int16_t> locs(static_cast<std::size_t>(j - i) + 1, 0);
      MeasureText(static_cast<std::int16_t>(j - i), text + i, locs.data());
      for (std::int32_t c = i; c < j; ++c) lay.widths[c] = locs[c + 1 - i] - locs[c - i];
      i = j;
      continue;
    }
    for (std::int32_t c = i; c < j; ++c) {
      const std::int16_t n = (c + 1 < len && lay.trail[c + 1]) ? 2 : 1;
      lay.widths[c] = te.widthHook ? te.widthHook(static_cast<std::int16_t>(c), n, text, hTE)
                                   : TextWidth(text, static_cast<std::int16_t>(c), n);
      c += n - 1;
    }
    i = j;
  }
  // Line breaks.
  const std::int32_t width = te.destRect.right - te.destRect.left;
  const bool wrap = te.crOnly >= 0;
  lay.starts.push_back(0);
  std::int32_t start = 0;
  while (start < len) {
    std::int32_t x = 0, lastBreak = -1, end = len;
    for (std::int32_t i = start; i < len; ++i) {
      if (IsLineEnd(te, text[i], hTE)) {
        end = i + 1;
        break;
      }
      if (IsBreak(te, text, i)) {
        lastBreak = i;  // spaces hang past the edge
        x += lay.widths[i];
        continue;
      }
      x += lay.widths[i];
      if (wrap && x > width && i > start) {
        end = lastBreak >= start ? lastBreak + 1 : i;
        // Never between the two bytes of one character.
        if (end > start + 1) end = BoundaryAtOrBefore(lay.trail, end);
        break;
      }
    }
    lay.starts.push_back(static_cast<std::int16_t>(end));
    start = end;
  }
  // After a final Return the caret stands on an empty last line; an empty text
  // has one empty line.
  if (len == 0 || IsLineEnd(te, text[len - 1], hTE))
    lay.starts.push_back(static_cast<std::int16_t>(len));
  const int lines = static_cast<int>(lay.starts.size()) - 1;
  for (int l = 0; l < lines; ++l) {
    std::int16_t h = 0, a = 0;
    const std::int32_t from = lay.starts[l], to = lay.starts[l + 1];
    if (!model.styled) {
      h = te.lineHeight;
      a = te.fontAscent;
    } else if (from == to) {
      STElement st = model.StyleAt(from - 1);
      STElement nul;
      if (from == len && NullStyle(te, &nul)) st = nul;
      h = st.stHeight;
      a = st.stAscent;
    } else {
      for (std::int32_t c = from; c < to; ++c) {
        const STElement& st = model.styles[model.perChar[c]];
        h = std::max(h, st.stHeight);
        a = std::max(a, st.stAscent);
      }
    }
    lay.heights.push_back(h);
    lay.ascents.push_back(a);
  }
  // Where the characters of lines that hold right-to-left text are drawn.
  // Only shaped fonts hold right-to-left letters: a line without one reads
  // left to right.
  lay.boxes.resize(static_cast<std::size_t>(lines));
  for (int l = 0; l < lines; ++l) {
    const std::int32_t from = lay.starts[l], to = lay.starts[l + 1];
    bool shaped = false;
    for (std::int32_t c = from; c < to && !shaped; ++c)
      shaped = IsShapedFont(model.styles[model.perChar[c]].stFont);
    if (!shaped) continue;
    const LinePieces line = PiecesOfLine(te, model, lay, l);
    bool rtl = false;
    for (const LinePiece& p : line.pieces) rtl = rtl || p.rtl;
    bool clustered = false;
    std::vector<Layout::CharBox> boxes(static_cast<std::size_t>(to - from));
    for (const LinePiece& p : line.pieces) {
      const STElement& st = model.styles[model.perChar[p.from]];
      if (!te.widthHook && IsShapedFont(st.stFont)) {
        // A shaped piece orders its own characters.
        port.Use(st, false);
        const std::vector<TextCharBox> drawn =
            MeasureTextBoxes(std::span(text + p.from, static_cast<std::size_t>(p.to - p.from)));
        for (std::int32_t c = p.from; c < p.to; ++c) {
          const TextCharBox& b = drawn[static_cast<std::size_t>(c - p.from)];
          // A piece the line reads right to left is right to left throughout.
          const bool backward = p.rtl || b.rtl;
          boxes[c - from] = {p.left + b.left, p.left + b.right, backward, b.drawn};
          rtl = rtl || (backward && b.drawn);
          // A character drawn inside the one before it (a conjunct, a mark)
          // has no place of its own: clicks go by the boxes then too.
          clustered = clustered || !b.drawn;
        }
        continue;
      }
      std::int32_t x = p.left;
      for (std::int32_t c = p.from; c < p.to; ++c) {
        boxes[c - from] = {x, x + lay.widths[c], p.rtl, !lay.trail[c]};
        x += lay.widths[c];
      }
    }
    if (rtl || clustered) lay.boxes[l] = std::move(boxes);
  }
  return lay;
}

LinePieces PiecesOfLine(const TERec& te, const StyleModel& model, const Layout& lay, int line) {
  LinePieces out;
  const std::uint8_t* text = TextBytes(te);
  const std::int32_t from = lay.starts[line];
  std::int32_t to = lay.starts[line + 1];
  if (to > from && text[to - 1] == '\r') --to;
  std::int32_t visible = to;
  while (visible > from && text[visible - 1] <= 32) --visible;
  // The style runs, in stored order.
  auto runEnd = [&](std::int32_t i, std::int32_t end) {
    std::int32_t j = i + 1;
    while (j < end && model.perChar[j] == model.perChar[i]) ++j;
    return j;
  };
  std::vector<FontRun> runs;
  for (std::int32_t i = from; i < visible;) {
    const std::int32_t j = runEnd(i, visible);
    runs.push_back({static_cast<std::size_t>(i - from), static_cast<std::size_t>(j - from),
                    model.styles[model.perChar[i]].stFont});
    i = j;
  }
  // One run is drawn as it stands (a shaped run orders itself).
  if (runs.size() > 1) {
    const std::vector<VisualPiece> order =
        VisualLineOrder(std::span(text + from, static_cast<std::size_t>(visible - from)), runs);
    for (std::size_t k = 0; k < order.size() && !out.reordered; ++k)
      out.reordered =
          k >= runs.size() || order[k].from != runs[k].from || order[k].to != runs[k].to;
    if (out.reordered) {
      std::int32_t x = lay.LineLeft(te, line);
      for (const VisualPiece& p : order) {
        LinePiece piece{from + static_cast<std::int32_t>(p.from),
                        from + static_cast<std::int32_t>(p.to), x, p.rtl};
        for (std::int32_t c = piece.from; c < piece.to; ++c) x += lay.widths[c];
        out.pieces.push_back(piece);
      }
      // The spaces that end the line follow, in stored order.
      for (std::int32_t i = visible; i < to;) {
        const std::int32_t j = runEnd(i, to);
        out.pieces.push_back({i, j, x});
        for (std::int32_t c = i; c < j; ++c) x += lay.widths[c];
        i = j;
      }
      return out;
    }
  }
  for (std::int32_t i = from; i < to;) {
    const std::int32_t j = runEnd(i, to);
    out.pieces.push_back({i, j, lay.StoredXOf(te, i)});
    i = j;
  }
  // The runs in stored order: a single character read right to left among
  // them (a bracket between two runs of right-to-left letters) says so.
  if (runs.size() > 1) {
    const std::vector<VisualPiece> order =
        VisualLineOrder(std::span(text + from, static_cast<std::size_t>(visible - from)), runs);
    for (std::size_t k = 0; k < order.size() && k < out.pieces.size(); ++k)
      out.pieces[k].rtl = order[k].rtl;
  }
  return out;
}

TERec* StoreLayout(TEHandle hTE, const Layout& lay) {
  const int lines = lay.LineCount();
  SetHandleSize(hTE, TERecBlockSize(lines));
  FailMemError();
  TERec* te = Get(hTE);
  te->nLines = static_cast<std::int16_t>(lines);
  std::memcpy(te->lineStarts, lay.starts.data(), lay.starts.size() * 2);
  if (IsValidHandle(te->hStyle)) {
    LHHandle lh = DerefAs<TEStyleRec>(te->hStyle)->lhTab;
    if (!IsValidHandle(lh)) {
      lh = NewHandle(0);
      FailNIL(lh);
      te = Get(hTE);
      DerefAs<TEStyleRec>(te->hStyle)->lhTab = lh;
    }
    SetHandleSize(lh, static_cast<Size>(lines * 2));
    FailMemError();
    std::memcpy(Deref(lh), lay.heights.data(), lay.heights.size() * 2);
  }
  return te;
}

int Layout::LineOf(std::int32_t offset) const {
  const int lines = LineCount();
  int l = 0;
  while (l + 1 < lines && starts[l + 1] <= offset) ++l;
  return l;
}

std::int32_t Layout::LineTop(const TERec& te, int line) const {
  std::int32_t v = te.destRect.top;
  for (int l = 0; l < line && l < LineCount(); ++l) v += heights[l];
  return v;
}

std::int32_t Layout::TotalHeight() const {
  std::int32_t h = 0;
  for (auto x : heights) h += x;
  return h;
}

std::int32_t Layout::LineWidth(const TERec& te, int line) const {
  const std::uint8_t* text = TextBytes(te);
  std::int32_t from = starts[line], to = starts[line + 1];
  while (to > from && text[to - 1] <= 32) --to;
  std::int32_t w = 0;
  for (std::int32_t c = from; c < to; ++c) w += widths[c];
  return w;
}

std::int32_t Layout::LineLeft(const TERec& te, int line) const {
  const std::int32_t room = te.destRect.right - te.destRect.left - LineWidth(te, line);
  switch (te.just) {
    case teJustCenter:
      return te.destRect.left + room / 2;
    case teJustRight:
      return te.destRect.left + room;
    default:
      return te.destRect.left;
  }
}

std::int32_t Layout::XOf(const TERec& te, std::int32_t offset) const {
  const int line = LineOf(offset);
  if (const std::vector<CharBox>* boxes = BoxesOf(line)) {
    const std::int32_t from = starts[line];
    const std::int32_t at = std::min<std::int32_t>(offset, te.teLength);
    // After a character of the line: its trailing edge.
    for (std::int32_t c = at - 1; c >= from; --c) {
      const CharBox& b = (*boxes)[c - from];
      if (b.drawn) return b.rtl ? b.left : b.right;
    }
    // At the line's start: the leading edge of its first character.
    for (std::int32_t c = at; c < starts[line + 1]; ++c) {
      const CharBox& b = (*boxes)[c - from];
      if (b.drawn) return b.rtl ? b.right : b.left;
    }
    return LineLeft(te, line);
  }
  return StoredXOf(te, offset);
}

std::int32_t Layout::StoredXOf(const TERec& te, std::int32_t offset) const {
  const int line = LineOf(offset);
  std::int32_t x = LineLeft(te, line);
  for (std::int32_t c = starts[line]; c < offset && c < te.teLength; ++c) x += widths[c];
  return x;
}

std::int32_t Layout::OffsetAt(const TERec& te, Point pt) const {
  int line = 0;
  std::int32_t top = te.destRect.top;
  while (line + 1 < LineCount() && pt.v >= top + heights[line]) top += heights[line++];
  const std::uint8_t* text = TextBytes(te);
  std::int32_t from = starts[line], to = starts[line + 1];
  // The caret never goes behind a line's Return.
  if (to > from && text[to - 1] == '\r') --to;
  // Past the end of a wrapped line: before its first character on the next.
  auto notPastWrap = [&](std::int32_t offset) {
    if (offset == to && to == starts[line + 1] && to < te.teLength && line + 1 < LineCount() &&
        to > from)
      return text[to - 1] <= 32 ? to - 1 : to;
    return offset;
  };
  if (const std::vector<CharBox>* boxes = BoxesOf(line)) {
    // The character under the click, or the one nearest to it at either end.
    std::int32_t hit = -1, leftmost = -1, rightmost = -1;
    for (std::int32_t c = from; c < to; ++c) {
      const CharBox& b = (*boxes)[c - from];
      if (!b.drawn) continue;
      if (pt.h >= b.left && pt.h < b.right && hit < 0) hit = c;
      if (leftmost < 0 || b.left < (*boxes)[leftmost - from].left) leftmost = c;
      if (rightmost < 0 || b.right > (*boxes)[rightmost - from].right) rightmost = c;
    }
    if (leftmost < 0) return from;
    if (hit < 0) hit = pt.h < (*boxes)[leftmost - from].left ? leftmost : rightmost;
    const CharBox& b = (*boxes)[hit - from];
    const std::int32_t w = b.right - b.left;
    const bool leftHalf = pt.h < b.left + w / 2 + (w & 1);
    // The offset after the character: past its other bytes and any marks
    // drawn with it.
    std::int32_t after = hit + 1;
    while (after < to && !(*boxes)[after - from].drawn) ++after;
    return notPastWrap(leftHalf != b.rtl ? hit : after);
  }
  std::int32_t x = LineLeft(te, line);
  for (std::int32_t c = from; c < to; ++c) {
    if (c < static_cast<std::int32_t>(trail.size()) && trail[c]) continue;
    // A two-byte character's width stands on its lead byte.
    if (pt.h < x + widths[c] / 2 + (widths[c] & 1)) return c;
    x += widths[c];
  }
  return notPastWrap(to);
}

}  // namespace tb::te

// Changing the text: replacing ranges, typing, the selection.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/script_text.h"
#include "platform/textedit/te_internal.h"
#include "platform/textedit/textedit.h"

namespace tb {

using te::Get;

namespace te {

// Changes only the text, its length and the styles. Callers must then set the selection and call
// Refresh, since the line starts and selStart/selEnd still describe the old text.
bool Replace(TEHandle hTE, std::int32_t from, std::int32_t to, const std::uint8_t* bytes,
             std::int32_t length, const std::vector<STElement>* perCharStyles) {
  TERec* rec = Get(hTE);
  if (!rec || length < 0 || (length > 0 && !bytes)) return false;
  const std::int32_t len = rec->teLength;
  from = std::clamp<std::int32_t>(from, 0, len);
  // A `to` below `from` is raised to it, which turns the call into a plain insertion. For 100
  // bytes, replacing 20 to 30 with 4 bytes gives a newLen of 94.
  to = std::clamp<std::int32_t>(to, from, len);
  const std::int32_t newLen = len - (to - from) + length;
  // Tested before anything is written, so a refusal leaves the record as it was. The limit also
  // matters because teLength is stored in 16 bits.
  if (newLen > kTEMaxLength) return false;

  StyleModel model = LoadStyles(*rec);
  std::vector<std::int16_t> inserted(length);
  if (model.styled) {
    // The list is used only when it has exactly one entry per inserted byte. Otherwise the text is
    // inserted all the same, in a single style.
    if (perCharStyles && static_cast<std::int32_t>(perCharStyles->size()) == length) {
      for (std::int32_t i = 0; i < length; ++i) inserted[i] = model.Intern((*perCharStyles)[i]);
    } else {
      // New text takes the null style, else the style of the character before
      // it (of the first one at the start), so that typing inside a run
      // extends the run.
      STElement nul;
      std::int16_t s =
          NullStyle(*rec, &nul) ? model.Intern(nul) : model.IndexAt(from > 0 ? from - 1 : from);
      std::fill(inserted.begin(), inserted.end(), s);
    }
  }
  // The new text is put together in a separate copy, because shrinking the handle would cut off
  // the tail before it could be moved down.
  std::vector<std::uint8_t> text(te::TextBytes(*rec), te::TextBytes(*rec) + len);
  text.erase(text.begin() + from, text.begin() + to);
  text.insert(text.begin() + from, bytes, bytes + length);
  // Read before the erase so that deleting the whole text keeps the style of its first character
  // as emptyStyle, and typing goes on in that style.
  const std::int16_t before = model.IndexAt(from);
  model.perChar.erase(model.perChar.begin() + from, model.perChar.begin() + to);
  model.perChar.insert(model.perChar.begin() + from, inserted.begin(), inserted.end());
  if (model.perChar.empty()) model.emptyStyle = length > 0 ? inserted[0] : before;

  // The resize is checked before the bytes are copied and before teLength changes, so the length
  // never claims more than the handle holds.
  SetHandleSize(rec->hText, newLen);
  FailMemError();
  // Resizing can move memory blocks, so the record is reached through its handle again and the
  // older pointer is not used.
  if (newLen > 0) std::memcpy(Deref(Get(hTE)->hText), text.data(), text.size());
  rec = Get(hTE);
  rec->teLength = static_cast<std::int16_t>(newLen);
  SaveStyles(hTE, model);
  return true;
}

}  // namespace te

namespace {

void Select(TEHandle hTE, std::int32_t start, std::int32_t end, bool redraw) {
  TERec* te = Get(hTE);
  if (!te) return;
  start = std::clamp<std::int32_t>(start, 0, te->teLength);
  end = std::clamp<std::int32_t>(end, 0, te->teLength);
  if (start > end) std::swap(start, end);
  // Never inside a two-byte character.
  const std::vector<bool> trail = te::TrailBytes(*te, te::LoadStyles(*te));
  // The start moves back and the end moves forward, so a range grows to whole characters. With
  // trail bytes at 5 and 9, a selection of 5 to 9 becomes 4 to 10.
  start = te::BoundaryAtOrBefore(trail, start);
  if (end > start && end < te->teLength && trail[end]) end = te::NextBoundary(trail, end);
  const bool changed = start != te->selStart || end != te->selEnd;
  te->selStart = static_cast<std::int16_t>(start);
  te->selEnd = static_cast<std::int16_t>(end);
  // Selecting the same place again keeps the null style, so a style chosen at the caret survives
  // until the selection really moves.
  if (changed) te::SetNullStyle(hTE, nullptr);
  // An inactive record shows neither highlight nor caret, so it needs no redraw. TEKey passes
  // false when a deletion follows that will refresh anyway.
  if (redraw && changed && Get(hTE)->active) te::Redraw(hTE);
  // Comes after the null style is dropped, because the typing script is taken from that style
  // while there is one.
  if (changed) te::SyncKeyScript(hTE);
}

// The lead byte of a two-byte character typed into a record, kept until
// its trail byte arrives.
struct PendingLead {
  // Kept with the byte so that a lead byte typed into one record is not paired with a key typed
  // into another.
  TEHandle hTE;
  // Zero means that no lead byte is waiting.
  std::uint8_t byte = 0;
};
PendingLead gPendingLead;

// Replaces the selection and leaves the caret after the new text.
void ReplaceSelection(TEHandle hTE, const std::uint8_t* bytes, std::int32_t length,
                      const std::vector<STElement>* styles) {
  TERec* te = Get(hTE);
  if (!te) return;
  const std::int32_t from = te->selStart;
  // When the text would grow too long, this returns with the selection and the display unchanged.
  if (!te::Replace(hTE, from, te->selEnd, bytes, length, styles)) return;
  te = Get(hTE);
  te->selStart = te->selEnd = static_cast<std::int16_t>(from + length);
  // Replace has just given the null style to the new text, so it can be dropped only now. Further
  // typing continues in the style of the character before the caret.
  te::SetNullStyle(hTE, nullptr);
  // The lines must be recomputed before TESelView looks for the caret among them.
  te::Refresh(hTE);
  TESelView(hTE);
}

}  // namespace

void TESetSelect(std::int32_t selStart, std::int32_t selEnd, TEHandle hTE) {
  Select(hTE, selStart, selEnd, true);
}

void TEInsert(const void* text, std::int32_t length, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || length <= 0 || !text) return;
  const std::int32_t at = te->selStart;
  const std::int32_t selLen = te->selEnd - te->selStart;
  // Inserts before the selection and replaces nothing. The same characters stay selected further
  // on: 10 to 15 becomes 13 to 18 after 3 bytes.
  if (!te::Replace(hTE, at, at, static_cast<const std::uint8_t*>(text), length, nullptr)) return;
  te = Get(hTE);
  te->selStart = static_cast<std::int16_t>(at + length);
  te->selEnd = static_cast<std::int16_t>(at + length + selLen);
  te::Refresh(hTE);
}

void TEDelete(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || te->selStart == te->selEnd) return;
  ReplaceSelection(hTE, nullptr, 0, nullptr);
}

void TEStyleInsert(const void* text, std::int32_t length, StScrpHandle hST, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || length <= 0 || !text) return;
  std::vector<STElement> styles;
  // A scrap that doesn't fit the length is ignored, and the text then takes the style at the
  // insertion point.
  const bool withStyles = hST && te::StylesFromScrap(hST, length, &styles);
  const std::int32_t at = te->selStart;
  const std::int32_t selLen = te->selEnd - te->selStart;
  if (!te::Replace(hTE, at, at, static_cast<const std::uint8_t*>(text), length,
                   withStyles ? &styles : nullptr))
    return;
  te = Get(hTE);
  te->selStart = static_cast<std::int16_t>(at + length);
  te->selEnd = static_cast<std::int16_t>(at + length + selLen);
  te::Refresh(hTE);
}

void TEKey(std::uint8_t key, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  const te::StyleModel model = te::LoadStyles(*te);
  // A two-byte character arrives as its lead byte and then its trail byte.
  const int script = te::TypingScript(*te, model);
  const PendingLead pending = gPendingLead;
  // Cleared on every key, so a lead byte can pair only with the key right after it. An arrow or
  // backspace in between discards it.
  gPendingLead = PendingLead{};
  if (pending.hTE == hTE && pending.byte != 0 && key >= 0x40 && key != 0x7F) {
    const std::uint8_t pair[2] = {pending.byte, key};
    std::size_t at = 0;
    NextScriptChar(script, std::string_view(reinterpret_cast<const char*>(pair), 2), at);
    // Only a pair the script reads as one character is inserted together. Otherwise the lead byte
    // is dropped and the key is handled by itself below.
    if (at == 2) {
      ReplaceSelection(hTE, pair, 2, nullptr);
      return;
    }
  }
  // Nothing is inserted or deleted yet: a selected range stays until the trail byte arrives.
  if (IsLeadByte(script, key)) {
    gPendingLead = PendingLead{hTE, key};
    return;
  }
  const std::vector<bool> trail = te::TrailBytes(*te, model);
  const std::int32_t start = te->selStart, end = te->selEnd, len = te->teLength;
  switch (key) {
    case 8:  // backspace: the whole character before the caret
      if (start != end) {
        TEDelete(hTE);
      } else if (start > 0) {
        // Selecting the character lets TEDelete do the work. With a two-byte character at 4 and 5
        // and the caret at 6, 4 to 6 is selected and both bytes go.
        Select(hTE, te::PreviousBoundary(trail, start), start, false);
        TEDelete(hTE);
      }
      return;
    case 127:  // forward delete
      if (start != end) {
        TEDelete(hTE);
      } else if (start < len) {
        Select(hTE, start, te::NextBoundary(trail, start), false);
        TEDelete(hTE);
      }
      return;
    case 28: {  // left
      // With a range selected, the arrow only collapses it to its near end and does not step over
      // a character.
      const std::int32_t o = start != end ? start : te::PreviousBoundary(trail, start);
      Select(hTE, o, o, true);
      TESelView(hTE);
      return;
    }
    case 29: {  // right
      const std::int32_t o = start != end ? end : te::NextBoundary(trail, end);
      Select(hTE, o, o, true);
      TESelView(hTE);
      return;
    }
    case 30:    // up
    case 31: {  // down
      Point p = TEGetPoint(static_cast<std::int16_t>(key == 30 ? start : end), hTE);
      std::int16_t h = 0;
      // The height is needed to climb over the current line: with its bottom at 48 and a height of
      // 16, the point becomes 31, just above the top at 32.
      TEGetStyle(static_cast<std::int16_t>(key == 30 ? start : end), nullptr, &h, nullptr, hTE);
      // TEGetPoint answers the bottom of the line: one line up is above its top.
      p.v = static_cast<std::int16_t>(key == 30 ? p.v - h - 1 : p.v + 1);
      te = Get(hTE);
      std::int32_t o = TEGetOffset(p, hTE);
      // Up from the first line goes to the start of the text, and down from the last line goes to
      // its end.
      if (key == 30 && p.v < te->destRect.top) o = 0;
      if (key == 31 && p.v >= te->destRect.top + TEGetHeight(32767, 1, hTE)) o = te->teLength;
      Select(hTE, o, o, true);
      TESelView(hTE);
      return;
    }
    case 1:  // Home: the start of the caret's line
    case 4:  // End: the end of it, before the Return that ends it
    {
      // The line starts run on past the record's fixed part.
      const std::int16_t* starts = te->lineStarts;
      const std::int32_t at = key == 1 ? start : end;
      std::int32_t line = 0;
      while (line + 1 < te->nLines && starts[line + 1] <= at) ++line;
      std::int32_t o = starts[line];
      if (key == 4) {
        o = line + 1 <= te->nLines ? starts[line + 1] : len;
        // For a line from 10 to 25 with its Return at 24, End gives 24. The first test keeps an
        // empty line from stepping back past its own start.
        if (o > starts[line] && te::TextBytes(*te)[o - 1] == '\r') --o;
      }
      Select(hTE, o, o, true);
      TESelView(hTE);
      return;
    }
    default:
      break;
  }
  // Control codes without a case above are dropped, so they never enter the text. Return and Tab
  // are stored like ordinary characters.
  if (key < 32 && key != '\r' && key != '\t') return;
  ReplaceSelection(hTE, &key, 1, nullptr);
}

}  // namespace tb

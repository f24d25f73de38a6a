// Reading and changing styles, and style scraps.
#include <algorithm>
#include <cstring>

#include "platform/textedit/te_internal.h"
#include "platform/textedit/textedit.h"

namespace tb {

using te::Get;

namespace {

// Applies the mode's parts of `ns` to `st`. `allHaveFace` says, for a toggle,
// whether every character of the range has the face bits already.
STElement Apply(STElement st, std::int16_t mode, const TextStyle& ns, bool allHaveFace) {
  if (mode & doFont) st.stFont = ns.tsFont;
  if (mode & doFace) {
    // Replacing wins over toggling when both bits are set.
    if (mode & doReplaceFace) {
      st.stFace = ns.tsFace;
    } else if (mode & doToggle) {
      // With tsFace 1, a face of 3 becomes 2 if the whole range has bit 1; otherwise the bit is
      // added, so a mixed range ends up uniform.
      st.stFace = allHaveFace ? static_cast<Style>(st.stFace & ~ns.tsFace)
                              : static_cast<Style>(st.stFace | ns.tsFace);
    } else {
      // Without replace or toggle, faces add up, except that an empty tsFace makes the text plain.
      st.stFace = ns.tsFace == 0 ? Style{0} : static_cast<Style>(st.stFace | ns.tsFace);
    }
  }
  // Here tsSize is a signed change and wins over doSize. The sum is held in range: 12 with a
  // change of -20 gives -8, stored as 1.
  if (mode & addSize) {
    st.stSize =
        static_cast<std::int16_t>(std::clamp<std::int32_t>(st.stSize + ns.tsSize, 1, 32767));
  } else if (mode & doSize) {
    st.stSize = ns.tsSize;
  }
  if (mode & doColor) st.stColor = ns.tsColor;
  // Comes last, so that it measures the font, face and size settled above.
  te::MeasureStyle(&st);
  return st;
}

}  // namespace

void TEGetStyle(std::int16_t offset, TextStyle* theStyle, std::int16_t* lineHeight,
                std::int16_t* fontAscent, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  const te::StyleModel model = te::LoadStyles(*te);
  STElement st = model.StyleAt(offset);
  STElement nul;
  // At the caret, a style waiting for the next typed character is reported instead of the stored
  // one.
  if (offset == te->selStart && te->selStart == te->selEnd && te::NullStyle(*te, &nul)) st = nul;
  if (theStyle) *theStyle = te::TextFromStyle(st);
  if (lineHeight || fontAscent) {
    te::PortScope port(*te);
    // Height and ascent are those of the whole line, not of the one style: where styles 16 and 30
    // high share a line, both report 30. The layout is built only if one of them is asked for.
    const te::Layout lay = te::BuildLayout(hTE, *te, model, port);
    // An offset outside the text is brought to its nearest end, so the line index stays valid.
    const int line = lay.LineOf(std::clamp<std::int32_t>(offset, 0, te->teLength));
    if (lineHeight) *lineHeight = lay.heights[line];
    if (fontAscent) *fontAscent = lay.ascents[line];
  }
}

// Changes the selected characters, or at a caret the style waiting for the next typed one. A plain
// record is left unchanged.
void TESetStyle(std::int16_t mode, const TextStyle* newStyle, bool fRedraw, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !newStyle || !IsValidHandle(te->hStyle)) return;
  te::StyleModel model = te::LoadStyles(*te);
  const std::int32_t from = te->selStart, to = te->selEnd;
  // One character lacking any of the asked face bits makes this false, and a toggle then adds the
  // bits to the whole selection.
  bool allHave = true;
  for (std::int32_t i = from; i < to; ++i)
    if ((model.styles[model.perChar[i]].stFace & newStyle->tsFace) != newStyle->tsFace)
      allHave = false;
  if (from == to) {
    // The next typed character takes the style.
    STElement base = model.StyleAt(from > 0 ? from - 1 : 0);
    // A style already waiting is the base instead of the neighbour's, so successive calls at one
    // caret build on each other.
    te::NullStyle(*te, &base);
    allHave = (base.stFace & newStyle->tsFace) == newStyle->tsFace;
    const STElement st = Apply(base, mode, *newStyle, allHave);
    te::SetNullStyle(hTE, &st);
    // Without characters there is no run to hold the style, so it also becomes the empty text's
    // own.
    if (Get(hTE)->teLength == 0) {
      model.emptyStyle = model.Intern(st);
      te::SaveStyles(hTE, model);
    }
  } else {
    // Remembers the new index for each old style, with -1 for not yet made, so a long selection
    // with two styles calls Apply and Intern only twice. Each perChar entry is read before it is
    // rewritten, so the lookup uses old indices, which fit this table even if Intern adds styles.
    std::vector<std::int16_t> mapped(model.styles.size(), -1);
    for (std::int32_t i = from; i < to; ++i) {
      const std::int16_t s = model.perChar[i];
      if (mapped[s] < 0) mapped[s] = model.Intern(Apply(model.styles[s], mode, *newStyle, allHave));
      model.perChar[i] = mapped[s];
    }
    te::SaveStyles(hTE, model);
  }
  // The lines must be rebuilt before redrawing, since a new font or size changes widths, breaks
  // and heights.
  TECalText(hTE);
  if (fRedraw) te::Redraw(hTE);
  te::SyncKeyScript(hTE);
}

// On entry *mode names the attributes to test; on return it keeps those found continuous. Where
// font, size or color differ, aStyle holds the first character's.
bool TEContinuousStyle(std::int16_t* mode, TextStyle* aStyle, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !mode || !aStyle) return false;
  const te::StyleModel model = te::LoadStyles(*te);
  const std::int32_t from = te->selStart, to = te->selEnd;
  // A caret takes the style of the character before it, unless a waiting style replaces it below.
  STElement first = model.StyleAt(from == to && from > 0 ? from - 1 : from);
  STElement nul;
  if (from == to && te::NullStyle(*te, &nul)) first = nul;
  *aStyle = te::TextFromStyle(first);
  const std::int16_t asked = *mode;
  std::int16_t result = asked;
  // Narrows to the face bits that every selected character has: faces 3 and 1 leave 1.
  Style commonFace = first.stFace;
  for (std::int32_t i = from; i < to; ++i) {
    const STElement& st = model.styles[model.perChar[i]];
    if (st.stFont != first.stFont) result &= ~doFont;
    if (st.stSize != first.stSize) result &= ~doSize;
    if (!(st.stColor == first.stColor)) result &= ~doColor;
    commonFace &= st.stFace;
  }
  if (asked & doFace) {
    aStyle->tsFace = commonFace;
    if (commonFace != first.stFace) result &= ~doFace;
  }
  *mode = result;
  // Clearing a bit that was not asked for changes nothing, so only asked attributes can make this
  // false.
  return result == asked;
}

// Counts style runs, not different styles: A, B, A gives 3. An empty range gives 1. The ends may
// come in either order and are held inside the text.
std::int32_t TENumStyles(std::int32_t rangeStart, std::int32_t rangeEnd, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return 0;
  const te::StyleModel model = te::LoadStyles(*te);
  const std::int32_t from =
      std::clamp<std::int32_t>(std::min(rangeStart, rangeEnd), 0, te->teLength);
  const std::int32_t to = std::clamp<std::int32_t>(std::max(rangeStart, rangeEnd), 0, te->teLength);
  std::int32_t n = 1;
  for (std::int32_t i = from + 1; i < to; ++i)
    if (model.perChar[i] != model.perChar[i - 1]) ++n;
  return n;
}

// Describes the selection's styles in a new block that the caller must free, as TECopy does
// through OwnedHandle. At a caret it holds one entry, for the stored style there.
StScrpHandle TEGetStyleScrapHandle(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !IsValidHandle(te->hStyle)) return kNoHandle;
  const te::StyleModel model = te::LoadStyles(*te);
  const std::int32_t from = te->selStart, to = te->selEnd;
  std::vector<ScrpSTElement> entries;
  auto add = [&](std::int32_t at, const STElement& st) {
    ScrpSTElement e{};
    // Counted from the start of the selection: with a selection from 10, a run beginning at 14 is
    // stored as 4.
    e.scrpStartChar = at;
    e.scrpHeight = st.stHeight;
    e.scrpAscent = st.stAscent;
    e.scrpFont = st.stFont;
    e.scrpFace = st.stFace;
    e.scrpSize = st.stSize;
    e.scrpColor = st.stColor;
    entries.push_back(e);
  };
  if (from == to) {
    add(0, model.StyleAt(from));
  } else {
    // An entry is added at the first character and wherever the style index changes, so each run
    // is written once.
    for (std::int32_t i = from; i < to; ++i)
      if (i == from || model.perChar[i] != model.perChar[i - 1])
        add(i - from, model.styles[model.perChar[i]]);
  }
  return NewStyleScrap(entries);
}

// Lays out the count and then the entries, packed behind the header, in a single block that
// belongs to the caller.
StScrpHandle NewStyleScrap(const std::vector<ScrpSTElement>& entries) {
  const Size size = static_cast<Size>(kStScrpHeader + entries.size() * sizeof(ScrpSTElement));
  StScrpHandle h = NewHandle(size);
  FailNIL(h);
  auto* rec = DerefAs<StScrpRec>(h);
  rec->scrpNStyles = static_cast<std::int16_t>(entries.size());
  std::memcpy(Deref(h) + kStScrpHeader, entries.data(), entries.size() * sizeof(ScrpSTElement));
  return h;
}

// Styles the given range whatever the selection is; the ends may be swapped or lie outside the
// text.
void TEUseStyleScrap(std::int32_t rangeStart, std::int32_t rangeEnd, StScrpHandle newStyles,
                     bool fRedraw, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !IsValidHandle(te->hStyle)) return;
  const std::int32_t from =
      std::clamp<std::int32_t>(std::min(rangeStart, rangeEnd), 0, te->teLength);
  const std::int32_t to = std::clamp<std::int32_t>(std::max(rangeStart, rangeEnd), 0, te->teLength);
  std::vector<STElement> styles;
  // A refused scrap ends the call before any style is touched.
  if (!te::StylesFromScrap(newStyles, to - from, &styles)) return;
  te::StyleModel model = te::LoadStyles(*te);
  // The list holds one style per character, counted from the start of the range, hence i - from.
  for (std::int32_t i = from; i < to; ++i) model.perChar[i] = model.Intern(styles[i - from]);
  te::SaveStyles(hTE, model);
  TECalText(hTE);
  if (fRedraw) te::Redraw(hTE);
}

}  // namespace tb

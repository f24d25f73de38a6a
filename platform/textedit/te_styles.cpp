// Style runs as one style per character, and back.
#include <algorithm>
#include <cstring>

#include "platform/fonts/font_manager.h"
#include "platform/textedit/te_internal.h"

namespace tb::te {

// Compares only what the user chose; stCount, stHeight and stAscent are left out, so entries that
// differ just in their measures count as one style.
bool SameStyle(const STElement& a, const STElement& b) {
  return a.stFont == b.stFont && a.stFace == b.stFace && a.stSize == b.stSize &&
         a.stColor == b.stColor;
}

// Height is ascent + descent + leading, so 9, 3 and 1 give 13. A size of 0 or less is measured at
// kDefaultFontSize, while stSize itself stays unchanged.
void MeasureStyle(STElement* st) {
  FontSpec font;
  font.font = st->stFont;
  font.size = st->stSize > 0 ? st->stSize : kDefaultFontSize;
  font.face = st->stFace;
  const FontInfo fi = FontMetrics(font);
  st->stAscent = fi.ascent;
  st->stHeight = static_cast<std::int16_t>(fi.ascent + fi.descent + fi.leading);
}

STElement StyleFromText(const TextStyle& ts) {
  STElement st{};
  st.stFont = ts.tsFont;
  st.stFace = ts.tsFace;
  st.stSize = ts.tsSize;
  st.stColor = ts.tsColor;
  MeasureStyle(&st);
  return st;
}

TextStyle TextFromStyle(const STElement& st) {
  TextStyle ts;
  ts.tsFont = st.stFont;
  ts.tsFace = st.stFace;
  ts.tsSize = st.stSize;
  ts.tsColor = st.stColor;
  return ts;
}

// An offset past the end answers the last character's style: with 5 characters, offset 5 reads
// index 4. Empty text has no character to ask, so emptyStyle answers.
std::int16_t StyleModel::IndexAt(std::int32_t offset) const {
  if (perChar.empty()) return emptyStyle;
  offset = std::clamp<std::int32_t>(offset, 0, static_cast<std::int32_t>(perChar.size()) - 1);
  return perChar[offset];
}

// Entries are only appended, so indices already held in perChar stay good. A match keeps the
// entry's own height and ascent, even where st carries others.
std::int16_t StyleModel::Intern(const STElement& st) {
  for (std::size_t i = 0; i < styles.size(); ++i)
    if (SameStyle(styles[i], st)) return static_cast<std::int16_t>(i);
  STElement copy = st;
  MeasureStyle(&copy);
  styles.push_back(copy);
  return static_cast<std::int16_t>(styles.size() - 1);
}

StyleModel LoadStyles(const TERec& te) {
  StyleModel m;
  const std::int32_t len = te.teLength;
  m.styled = static_cast<bool>(te.hStyle) && IsValidHandle(te.hStyle);
  if (m.styled) {
    const std::int32_t recSize = GetHandleSize(te.hStyle);
    const auto* sr = DerefAs<TEStyleRec>(te.hStyle);
    if (recSize >= kTEStyleRecHeader && sr != nullptr) {
      const STHandle tab = sr->styleTab;
      const std::int32_t tabCount =
          IsValidHandle(tab) ? GetHandleSize(tab) / static_cast<std::int32_t>(sizeof(STElement))
                             : 0;
      // The stored count is pinned to what the table block holds: a count of 9 over 36 bytes (two
      // entries of 18) reads two.
      const std::int32_t nStyles = std::clamp<std::int32_t>(sr->nStyles, 0, tabCount);
      const auto* st = DerefAs<STElement>(tab);
      for (std::int32_t i = 0; i < nStyles; ++i) {
        // Stored measures are kept (the program scales them itself); missing
        // ones are taken from the font.
        STElement e = st[i];
        if (e.stHeight <= 0 || e.stAscent <= 0) MeasureStyle(&e);
        m.styles.push_back(e);
      }
      // Runs take 4 bytes each after the header, so a 32-byte record has room for (32 - 20) / 4 =
      // 3.
      const std::int32_t entries = (recSize - kTEStyleRecHeader) / 4;
      const std::int32_t nRuns = std::clamp<std::int32_t>(sr->nRuns, 0, entries);
      if (!m.styles.empty() && nRuns > 0) {
        // Characters before the first run's start are covered by no run and keep style 0.
        m.perChar.assign(len, 0);
        auto pin = [&](std::int32_t i) {
          return static_cast<std::int16_t>(std::clamp<std::int32_t>(i, 0, nStyles - 1));
        };
        m.emptyStyle = pin(sr->runs[0].styleIndex);
        for (std::int32_t r = 0; r < nRuns; ++r) {
          const std::int32_t from = std::clamp<std::int32_t>(sr->runs[r].startChar, 0, len);
          // A run ends where the next starts, and the last one at the end of the text, so the
          // stored end entry is not consulted. A run whose successor starts at or before it covers
          // nothing.
          const std::int32_t to =
              r + 1 < nRuns ? std::clamp<std::int32_t>(sr->runs[r + 1].startChar, 0, len) : len;
          for (std::int32_t i = from; i < to; ++i) m.perChar[i] = pin(sr->runs[r].styleIndex);
        }
        return m;
      }
    }
  }
  // A plain record, or a style record without usable styles: one style.
  STElement st{};
  st.stFont = te.txFont;
  st.stFace = te.txFace;
  st.stSize = te.txSize;
  if (te.inPort) st.stColor = te.inPort->rgbFgColor;
  MeasureStyle(&st);
  m.styles.push_back(st);
  m.perChar.assign(len, 0);
  return m;
}

void SaveStyles(TEHandle hTE, StyleModel& model) {
  TERec* te = Get(hTE);
  if (!te || !model.styled) return;
  // The styles in use, in order of first use.
  std::vector<std::int16_t> remap(model.styles.size(), -1);
  std::vector<STElement> table;
  // Numbers a style on its first use and answers the same number afterwards. With perChar 4, 4, 1
  // the table holds old styles 4 and 1, remapped to 0 and 1; unused styles drop out.
  auto use = [&](std::int16_t i) {
    if (remap[i] < 0) {
      remap[i] = static_cast<std::int16_t>(table.size());
      STElement st = model.styles[i];
      st.stCount = 0;
      st.stPad = 0;
      table.push_back(st);
    }
    return remap[i];
  };
  std::vector<StyleRun> runs;
  // Empty text still stores one run, so its style survives: LoadStyles takes emptyStyle from the
  // first run.
  if (model.perChar.empty()) {
    runs.push_back({0, use(model.emptyStyle)});
  } else {
    for (std::size_t i = 0; i < model.perChar.size(); ++i) {
      const std::int16_t s = use(model.perChar[i]);
      if (runs.empty() || runs.back().styleIndex != s)
        runs.push_back({static_cast<std::int16_t>(i), s});
    }
  }
  // The counts and nRuns are settled before the end entry is added; its index 0 would otherwise
  // count as one more run of the first style.
  for (const StyleRun& r : runs) ++table[r.styleIndex].stCount;
  const std::int16_t nRuns = static_cast<std::int16_t>(runs.size());
  runs.push_back({static_cast<std::int16_t>(model.perChar.size() + 1), 0});

  const TEStyleHandle hs = te->hStyle;
  STHandle tab = DerefAs<TEStyleRec>(hs)->styleTab;
  if (!IsValidHandle(tab)) {
    tab = NewHandle(0);
    FailNIL(tab);
    DerefAs<TEStyleRec>(hs)->styleTab = tab;
  }
  SetHandleSize(tab, static_cast<Size>(table.size() * sizeof(STElement)));
  FailMemError();
  std::memcpy(Deref(tab), table.data(), table.size() * sizeof(STElement));
  SetHandleSize(hs, static_cast<Size>(kTEStyleRecHeader + runs.size() * sizeof(StyleRun)));
  FailMemError();
  // Dereferenced only after the resize, since resizing a relocatable block can move it and leave
  // an earlier pointer stale.
  auto* sr = DerefAs<TEStyleRec>(hs);
  sr->nRuns = nRuns;
  sr->nStyles = static_cast<std::int16_t>(table.size());
  std::memcpy(reinterpret_cast<std::uint8_t*>(sr) + kTEStyleRecHeader, runs.data(),
              runs.size() * sizeof(StyleRun));
  // The model now matches the stored table.
  model.styles = table;
  // These indices still point into the old table and must change together with it. An emptyStyle
  // that got no place in the new table falls back to 0.
  for (auto& s : model.perChar) s = remap[s];
  model.emptyStyle = remap[model.emptyStyle] >= 0 ? remap[model.emptyStyle] : 0;
}

// Follows the style record to its null-style record and on to the scrap, checking each block
// before reading it; *out is written only on success. Height and ascent are measured from the
// font, not taken from the scrap.
bool NullStyle(const TERec& te, STElement* out) {
  if (!IsValidHandle(te.hStyle)) return false;
  const NullSTHandle ns = DerefAs<TEStyleRec>(te.hStyle)->nullStyle;
  if (!IsValidHandle(ns) || GetHandleSize(ns) < static_cast<Size>(sizeof(NullStRec))) return false;
  const StScrpHandle scrap = DerefAs<NullStRec>(ns)->nullScrap;
  if (!IsValidHandle(scrap) ||
      GetHandleSize(scrap) < static_cast<Size>(kStScrpHeader + sizeof(ScrpSTElement)))
    return false;
  const auto* rec = DerefAs<StScrpRec>(scrap);
  if (rec->scrpNStyles < 1) return false;
  const ScrpSTElement& e = rec->scrpStyleTab[0];
  STElement st{};
  st.stFont = e.scrpFont;
  st.stFace = e.scrpFace;
  st.stSize = e.scrpSize;
  st.stColor = e.scrpColor;
  MeasureStyle(&st);
  *out = st;
  return true;
}

// A null st clears the null style by setting the count to 0, which NullStyle answers as none; the
// blocks stay in place for the next style.
void SetNullStyle(TEHandle hTE, const STElement* st) {
  TERec* te = Get(hTE);
  if (!te || !IsValidHandle(te->hStyle)) return;
  NullSTHandle ns = DerefAs<TEStyleRec>(te->hStyle)->nullStyle;
  if (!IsValidHandle(ns) || GetHandleSize(ns) < static_cast<Size>(sizeof(NullStRec))) {
    if (!st) return;
    ns = NewHandleClear(sizeof(NullStRec));
    FailNIL(ns);
    // The edit record is fetched again after the allocation, so this store does not rest on the
    // pointer taken before it.
    DerefAs<TEStyleRec>(Get(hTE)->hStyle)->nullStyle = ns;
  }
  StScrpHandle scrap = DerefAs<NullStRec>(ns)->nullScrap;
  if (!IsValidHandle(scrap)) {
    scrap = NewHandleClear(kStScrpHeader + sizeof(ScrpSTElement));
    FailNIL(scrap);
    DerefAs<NullStRec>(ns)->nullScrap = scrap;
  }
  SetHandleSize(scrap, kStScrpHeader + sizeof(ScrpSTElement));
  FailMemError();
  auto* rec = DerefAs<StScrpRec>(scrap);
  rec->scrpNStyles = st ? 1 : 0;
  if (st) {
    ScrpSTElement& e = rec->scrpStyleTab[0];
    e = ScrpSTElement{};
    e.scrpHeight = st->stHeight;
    e.scrpAscent = st->stAscent;
    e.scrpFont = st->stFont;
    e.scrpFace = st->stFace;
    e.scrpSize = st->stSize;
    e.scrpColor = st->stColor;
  }
}

// Spreads the scrap's entries over length characters, one style each. The result counts only when
// the answer is true: an entry out of order is found midway, when *out is already partly filled.
bool StylesFromScrap(StScrpHandle h, std::int32_t length, std::vector<STElement>* out) {
  if (!IsValidHandle(h)) return false;
  const std::int32_t size = GetHandleSize(h);
  if (size < kStScrpHeader) return false;
  const auto* rec = DerefAs<StScrpRec>(h);
  const std::int32_t n = rec->scrpNStyles;
  // The size must match the count exactly: two entries need 2 + 2 * 20 = 42 bytes.
  if (n < 0 || size != kStScrpHeader + n * static_cast<std::int32_t>(sizeof(ScrpSTElement)))
    return false;
  if (n == 0) return false;
  out->assign(length, STElement{});
  std::int32_t prev = 0;
  STElement firstStyle{};
  for (std::int32_t i = 0; i < n; ++i) {
    const ScrpSTElement& e = rec->scrpStyleTab[i];
    // Entries are packed at 2 + 20 i: read the 32-bit start by value.
    const std::int32_t startChar = e.scrpStartChar;
    if (startChar < prev) return false;  // entries must run forward
    prev = startChar;
    STElement st{};
    st.stFont = e.scrpFont;
    st.stFace = e.scrpFace;
    st.stSize = e.scrpSize;
    st.stColor = e.scrpColor;
    MeasureStyle(&st);
    if (i == 0) firstStyle = st;
    const std::int32_t from = std::min(startChar, length);
    std::int32_t to = length;
    if (i + 1 < n) {
      const std::int32_t next = rec->scrpStyleTab[i + 1].scrpStartChar;
      // Keeps the end within from..length. With length 10 and starts 3 and 7, the first entry
      // covers 3 to 6 and the second 7 to 9; the fill after the loop gives 0 to 2 the first style.
      to = std::clamp(next, from, length);
    }
    for (std::int32_t c = from; c < to; ++c) (*out)[c] = st;
  }
  // Characters before the first entry take its style.
  const std::int32_t first0 = rec->scrpStyleTab[0].scrpStartChar;
  const std::int32_t first = std::min(first0, length);
  for (std::int32_t c = 0; c < first; ++c) (*out)[c] = firstStyle;
  return true;
}

}  // namespace tb::te

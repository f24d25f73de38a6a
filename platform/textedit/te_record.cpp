// Making and freeing edit records; their text, alignment, hooks and style
// record.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/quickdraw/text_drawing.h"
#include "platform/text/script_text.h"
#include "platform/textedit/te_internal.h"
#include "platform/textedit/textedit.h"

namespace tb {

using te::Get;

namespace {

// Makes, fills and frees edit records, and gives callers access to their text, hooks and style
// record. TENew and TEStyleNew both start from MakeRecord, which takes font, face, size and mode
// from the current port, and then lay the record out. TECalText is the common last step wherever
// the text or the style record is replaced: it loads the styles, builds the lines and stores them.
// The alignment and hook setters only write their field, so stored line starts stay as they were
// until the next TECalText. Blocks may move when memory is allocated, so pointers are fetched
// again through Get.
TEHandle MakeRecord(const Rect* destRect, const Rect* viewRect) {
  TEHandle h = NewHandleClear(TERecBlockSize(1));
  FailNIL(h);
  OnFailure drop([&] { DisposeHandle(h); });
  TERec* te = new (Deref(h)) TERec();
  te->destRect = destRect ? *destRect : Rect{};
  te->viewRect = viewRect ? *viewRect : te->destRect;
  GrafPtr port = GetQDPort();
  te->inPort = port;
  te->txFont = port->txFont;
  te->txFace = port->txFace;
  te->txSize = port->txSize;
  te->txMode = port->txMode;
  FontInfo fi;
  GetFontInfo(&fi);
  te->lineHeight = static_cast<std::int16_t>(fi.ascent + fi.descent + fi.leading);
  te->fontAscent = fi.ascent;
  Handle text = NewHandle(0);
  FailNIL(text);
  Get(h)->hText = text;
  drop.Disarm();
  return h;
}

}  // namespace

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
  TEHandle h = MakeRecord(destRect, viewRect);
  // From here on TEDispose does the cleaning up, since the record now has a text block that must
  // go with it if the layout fails.
  OnFailure drop([&] { TEDispose(h); });
  TECalText(h);
  drop.Disarm();
  return h;
}

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) {
  TEHandle h = MakeRecord(destRect, viewRect);
  OnFailure drop([&] { TEDispose(h); });
  TEStyleHandle hs = NewHandleClear(kTEStyleRecHeader + 2 * sizeof(StyleRun));
  FailNIL(hs);
  TERec* te = Get(h);
  // The record owns the block from here, so a failure further down frees it through TEDispose.
  te->hStyle = hs;
  // BuildLayout reads lineHeight and fontAscent only for a plain record; here each line's height
  // comes from its styles.
  te->lineHeight = -1;
  te->fontAscent = -1;
  te::StyleModel model;
  model.styled = true;
  STElement st{};
  st.stFont = te->txFont;
  st.stFace = te->txFace;
  st.stSize = te->txSize;
  st.stColor = te->inPort->rgbFgColor;
  // An empty text has no character to carry a style, so the port's style is kept as emptyStyle.
  model.emptyStyle = model.Intern(st);
  te::SaveStyles(h, model);
  TECalText(h);
  drop.Disarm();
  return h;
}

namespace {

// Frees a style record with its tables. Tables that keepTablesOf also refers to are left alone,
// because TESetStyleHandle lets the new record take over tables of the old one.
void DisposeStyleRecord(TEStyleHandle hs, TEStyleHandle keepTablesOf = kNoHandle) {
  if (!IsValidHandle(hs)) return;
  const auto* sr = DerefAs<TEStyleRec>(hs);
  Handle tab = sr->styleTab, lh = sr->lhTab, ns = sr->nullStyle;
  if (IsValidHandle(keepTablesOf)) {
    const auto* keep = DerefAs<TEStyleRec>(keepTablesOf);
    if (keep->styleTab == tab) tab = kNoHandle;
    if (keep->lhTab == lh) lh = kNoHandle;
    if (keep->nullStyle == ns) ns = kNoHandle;
  }
  // The scrap inside the null style has to go first, as its handle can be read only while the
  // block holding it exists. A shared null style was set to kNoHandle above, so its scrap stays
  // too.
  if (IsValidHandle(ns) && GetHandleSize(ns) >= static_cast<Size>(sizeof(NullStRec)))
    DisposeHandle(DerefAs<NullStRec>(ns)->nullScrap);
  DisposeHandle(ns);
  DisposeHandle(tab);
  DisposeHandle(lh);
  DisposeHandle(hs);
}

}  // namespace

void TEDispose(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  // The keyboard followed the record's font while it was active.
  if (te->active) SetKeyboardScript(kRomanScript);
  DisposeHandle(te->hText);
  DisposeStyleRecord(te->hStyle);
  // MakeRecord constructed the record in place, so its destructor is run by hand while the block
  // still exists, and after the handles in it have been read.
  te->~TERec();
  DisposeHandle(hTE);
}

TERec* TERecOf(TEHandle hTE) { return Get(hTE); }

// Replaces the whole text and leaves the caret at its end: five bytes give teLength, selStart and
// selEnd of 5. Nothing is drawn here.
void TESetText(const void* text, std::int32_t length, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  // A null pointer or a negative length empties the text; a length above kTEMaxLength is cut to
  // it.
  length = std::clamp<std::int32_t>(text ? length : 0, 0, kTEMaxLength);
  te::StyleModel model = te::LoadStyles(*te);
  // Taken before the old text goes: every new character gets the style the old text began with,
  // and emptyStyle keeps it if the new text is empty.
  const std::int16_t first = model.IndexAt(0);
  SetHandleSize(te->hText, length);
  FailMemError();
  if (length > 0) std::memcpy(Deref(te->hText), text, static_cast<std::size_t>(length));
  te = Get(hTE);
  // Set only after the block has its new size, because Get cuts teLength down to the size of the
  // block.
  te->teLength = static_cast<std::int16_t>(length);
  te->selStart = te->selEnd = static_cast<std::int16_t>(length);
  model.perChar.assign(length, first);
  model.emptyStyle = first;
  te::SaveStyles(hTE, model);
  TECalText(hTE);
}

// Gives out the record's own handle, not a copy; TEDispose frees it.
CharsHandle TEGetText(TEHandle hTE) {
  TERec* te = Get(hTE);
  return te ? te->hText : kNoHandle;
}

void TECalText(TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  // Measuring changes the port's font, face and size; the scope puts them back on return.
  te::PortScope port(*te);
  te::StyleModel model = te::LoadStyles(*te);
  te::Layout lay = te::BuildLayout(hTE, *te, model, port);
  te::StoreLayout(hTE, lay);
}

// Any value but centre and right counts as left. Line breaks don't depend on alignment, and
// LineLeft reads the field each time, so no new layout is needed.
void TESetAlignment(std::int16_t just, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te) return;
  te->just = (just == teJustCenter || just == teJustRight) ? just : teJustLeft;
}

// Swaps the hook with *addr, so the caller gets the old one back and can restore it by a second
// call with the same variable. An unknown selector returns with *addr untouched.
void TECustomHook(TEIntHook which, UniversalProcPtr* addr, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !addr) return;
  UniversalProcPtr old = nullptr;
  switch (which) {
    case intDrawHook:
      old = reinterpret_cast<UniversalProcPtr>(te->drawHook);
      te->drawHook = reinterpret_cast<TEDrawHookProcPtr>(*addr);
      break;
    case intWidthHook:
      old = reinterpret_cast<UniversalProcPtr>(te->widthHook);
      te->widthHook = reinterpret_cast<TEWidthHookProcPtr>(*addr);
      break;
    case intEOLHook:
      old = reinterpret_cast<UniversalProcPtr>(te->eolHook);
      te->eolHook = reinterpret_cast<TEEOLHookProcPtr>(*addr);
      break;
    default:
      return;
  }
  *addr = old;
}

void TESetClickLoop(TEClickLoopProcPtr clikProc, TEHandle hTE) {
  if (TERec* te = Get(hTE)) te->clickLoop = clikProc;
}

// With a null procedure IsBreak falls back to its own test, which breaks at bytes up to 32.
void TESetWordBreak(WordBreakProcPtr wBrkProc, TEHandle hTE) {
  if (TERec* te = Get(hTE)) te->wordBreak = wBrkProc;
}

TEStyleHandle TEGetStyleHandle(TEHandle hTE) {
  TERec* te = Get(hTE);
  return te ? te->hStyle : kNoHandle;
}

// Installs theHandle and frees the old style record, so the edit record owns theHandle afterwards.
// The handle already installed is turned away, since it would be freed as the old one.
void TESetStyleHandle(TEStyleHandle theHandle, TEHandle hTE) {
  TERec* te = Get(hTE);
  if (!te || !IsValidHandle(theHandle) || theHandle == te->hStyle ||
      GetHandleSize(theHandle) < kTEStyleRecHeader)
    return;
  const TEStyleHandle old = te->hStyle;
  // The new record takes over whatever of the old one's tables it lacks.
  if (IsValidHandle(old)) {
    auto* nr = DerefAs<TEStyleRec>(theHandle);
    const auto* orr = DerefAs<TEStyleRec>(old);
    if (!IsValidHandle(nr->lhTab)) nr->lhTab = orr->lhTab;
    if (!IsValidHandle(nr->nullStyle)) nr->nullStyle = orr->nullStyle;
    if (!IsValidHandle(nr->styleTab)) nr->styleTab = orr->styleTab;
  }
  // Passing the new record keeps the tables it just took over from being freed with the old one.
  DisposeStyleRecord(old, theHandle);
  te = Get(hTE);
  te->hStyle = theHandle;
  te->lineHeight = -1;
  te->fontAscent = -1;
  // Mend the installed runs against the text and the table.
  te::StyleModel model = te::LoadStyles(*te);
  model.styled = true;
  te::SaveStyles(hTE, model);
  TECalText(hTE);
}

}  // namespace tb

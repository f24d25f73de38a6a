// The text-editing records. An edit record lives in a relocatable block (a
// TEHandle, 4 bytes, so that program records can hold it); its line starts
// run on past the end of the record, nLines + 1 of them. A styled record also
// has a style record (TEStyleRec) with its runs, a style table, a line-height
// table and a null-style record, each in its own block. The style record and
// the style table are stored in drawings byte for byte: their layouts are
// fixed and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

using TEHandle = Handle;
using TEStyleHandle = Handle;
using STHandle = Handle;
using LHHandle = Handle;
using NullSTHandle = Handle;
using StScrpHandle = Handle;
using CharsHandle = Handle;

// The most characters a record holds.
inline constexpr std::int32_t kTEMaxLength = 32767;

// Alignment (TERec::just).
inline constexpr std::int16_t teJustLeft = 0;
inline constexpr std::int16_t teJustCenter = 1;
inline constexpr std::int16_t teJustRight = -1;
inline constexpr std::int16_t teForceLeft = -2;
inline constexpr std::int16_t teFlushDefault = teJustLeft;
inline constexpr std::int16_t teCenter = teJustCenter;
inline constexpr std::int16_t teFlushRight = teJustRight;
inline constexpr std::int16_t teFlushLeft = teForceLeft;

// TESetStyle / TEContinuousStyle modes.
inline constexpr std::int16_t doFont = 1;
inline constexpr std::int16_t doFace = 2;
inline constexpr std::int16_t doSize = 4;
inline constexpr std::int16_t doColor = 8;
inline constexpr std::int16_t doAll = 15;
inline constexpr std::int16_t addSize = 16;
inline constexpr std::int16_t doToggle = 32;
inline constexpr std::int16_t doReplaceFace = 64;

// Hooks. A word-break routine answers whether the character at charPos is a
// place where a line may break (and where a word ends); the default breaks at
// every code up to 32. The click loop runs while the mouse is down in
// TEClick; answering false stops the tracking. The draw hook draws drawLen
// bytes of textBuffer from textOffset at the pen (default: DrawText); the width
// hook measures them (default: TextWidth); both run with the port's font set
// to the run's style.
struct TERec;
using WordBreakProcPtr = bool (*)(const std::uint8_t* text, std::int16_t charPos);
using TEClickLoopProcPtr = bool (*)(TEHandle hTE);
using TEDrawHookProcPtr = void (*)(std::int16_t textOffset, std::int16_t drawLen,
                                   const void* textBuffer, TEHandle hTE);
using TEWidthHookProcPtr = std::int16_t (*)(std::int16_t textOffset, std::int16_t textLen,
                                            const void* textBuffer, TEHandle hTE);
using TEEOLHookProcPtr = bool (*)(std::uint8_t theChar, TEHandle hTE);
using UniversalProcPtr = void (*)();

// TECustomHook selectors.
enum TEIntHook : std::int16_t {
  intEOLHook = 0,
  intDrawHook = 4,
  intWidthHook = 8,
};

struct TERec {
  Rect destRect;                // where the text is laid out
  Rect viewRect;                // where it is shown (drawing is clipped to it)
  Rect selRect;                 // the caret or the last line of the selection
  std::int16_t lineHeight = 0;  // -1 in a styled record: per line
  std::int16_t fontAscent = 0;  // -1 in a styled record: per line
  Point selPoint;
  std::int16_t selStart = 0;
  std::int16_t selEnd = 0;
  std::int16_t active = 0;
  WordBreakProcPtr wordBreak = nullptr;
  TEClickLoopProcPtr clickLoop = nullptr;
  std::int32_t clickTime = 0;
  std::int16_t clickLoc = -1;
  std::int32_t caretTime = 0;
  std::int16_t caretState = 0;  // 1 while the caret is shown
  std::int16_t just = teJustLeft;
  std::int16_t teLength = 0;
  CharsHandle hText;
  std::int16_t recalBack = 0;
  std::int16_t recalLines = 0;
  std::int16_t clikStuff = 0;
  std::int16_t crOnly = 0;  // < 0: lines break at Return only
  std::int16_t txFont = 0;  // the font of a plain record
  Style txFace = 0;
  std::int16_t txMode = srcOr;
  std::int16_t txSize = 0;
  GrafPtr inPort = nullptr;
  TEDrawHookProcPtr drawHook = nullptr;
  TEWidthHookProcPtr widthHook = nullptr;
  TEEOLHookProcPtr eolHook = nullptr;
  TEStyleHandle hStyle;  // styled records only
  std::int16_t autoView = 0;
  std::int16_t clickCount = 0;  // clicks of the present click (1 or 2)
  std::int16_t nLines = 0;
  std::int16_t lineStarts[1];  // nLines + 1 entries; the last is teLength
};

#pragma pack(push, 1)

// One entry of the style table, 18 bytes.
struct STElement {
  std::int16_t stCount;   // runs using the style
  std::int16_t stHeight;  // line height
  std::int16_t stAscent;
  std::int16_t stFont;
  Style stFace;
  std::uint8_t stPad;
  std::int16_t stSize;
  RGBColor stColor;
};
static_assert(sizeof(STElement) == 18);
static_assert(offsetof(STElement, stFont) == 6 && offsetof(STElement, stFace) == 8 &&
              offsetof(STElement, stSize) == 10 && offsetof(STElement, stColor) == 12);

struct StyleRun {
  std::int16_t startChar;
  std::int16_t styleIndex;
};
static_assert(sizeof(StyleRun) == 4);

// The style record: nRuns runs and one more entry whose startChar is
// teLength + 1, so that every run ends where the next begins.
struct TEStyleRec {
  std::int16_t nRuns;
  std::int16_t nStyles;
  STHandle styleTab;
  LHHandle lhTab;
  std::int32_t teRefCon;
  NullSTHandle nullStyle;
  StyleRun runs[1];
};
static_assert(offsetof(TEStyleRec, styleTab) == 4 && offsetof(TEStyleRec, lhTab) == 8 &&
              offsetof(TEStyleRec, teRefCon) == 12 && offsetof(TEStyleRec, nullStyle) == 16 &&
              offsetof(TEStyleRec, runs) == 20);
inline constexpr std::int32_t kTEStyleRecHeader = 20;

// A style as the program passes it.
struct TextStyle {
  std::int16_t tsFont = 0;
  Style tsFace = 0;
  std::uint8_t tsPad = 0;
  std::int16_t tsSize = 0;
  RGBColor tsColor;
};
static_assert(sizeof(TextStyle) == 12 && offsetof(TextStyle, tsSize) == 4 &&
              offsetof(TextStyle, tsColor) == 6);

// One entry of a style scrap ('styl'), 20 bytes.
struct ScrpSTElement {
  std::int32_t scrpStartChar;
  std::int16_t scrpHeight;
  std::int16_t scrpAscent;
  std::int16_t scrpFont;
  Style scrpFace;
  std::uint8_t scrpPad;
  std::int16_t scrpSize;
  RGBColor scrpColor;
};
static_assert(sizeof(ScrpSTElement) == 20 && offsetof(ScrpSTElement, scrpFont) == 8 &&
              offsetof(ScrpSTElement, scrpSize) == 12 && offsetof(ScrpSTElement, scrpColor) == 14);

// A style scrap: the count, then the entries.
struct StScrpRec {
  std::int16_t scrpNStyles;
  ScrpSTElement scrpStyleTab[1];
};
static_assert(offsetof(StScrpRec, scrpStyleTab) == 2);
inline constexpr std::int32_t kStScrpHeader = 2;

// The null style: the style the next typed character takes after a style
// was set on an empty selection (a one-entry style scrap, or none).
struct NullStRec {
  std::int32_t teReserved;
  StScrpHandle nullScrap;
};
static_assert(sizeof(NullStRec) == 8);

#pragma pack(pop)

inline constexpr std::int32_t kTERecHeader = offsetof(TERec, lineStarts);
// The block size of a record with `lines` lines (never less than the record).
constexpr std::int32_t TERecBlockSize(std::int32_t lines) {
  const std::int32_t need = kTERecHeader + 2 * (lines + 1);
  return need > static_cast<std::int32_t>(sizeof(TERec)) ? need
                                                         : static_cast<std::int32_t>(sizeof(TERec));
}

}  // namespace tb

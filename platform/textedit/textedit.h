// Text editing: edit records over a port, with a selection, key and mouse
// input, a blinking caret, cut/copy/paste through the scrap, scrolling, line
// layout with word wrap and alignment, and styled text in runs (font, face,
// size, colour). Text is Mac Roman, at most 32767 characters.
//
// Every call works in the record's port (inPort) and puts the caller's port
// and its text settings back. Calls raise failures only for memory (-108);
// bad arguments are pinned (offsets into 0..teLength) or refused.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/textedit/te_types.h"

namespace tb {

// ---- Records -----------------------------------------------------------------

// A plain record in the current port, in the port's font, face and size.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
// A styled record in the current port, its one style the port's font, face,
// size and fore colour.
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
inline TEHandle TEStylNew(const Rect* d, const Rect* v) { return TEStyleNew(d, v); }
// Frees the record, its text and its style blocks. Null is allowed.
void TEDispose(TEHandle hTE);
// The record itself (valid until the record's block is resized).
TERec* TERecOf(TEHandle hTE);

// ---- Text ----------------------------------------------------------------------

// Replaces the text (cut to 32767 characters); the selection goes to the end.
// In a styled record the text takes the style of the first character.
void TESetText(const void* text, std::int32_t length, TEHandle hTE);
// The text block itself (the record keeps it).
CharsHandle TEGetText(TEHandle hTE);
// Inserts before the selection (the selection is kept after the new text);
// refused past 32767 characters.
void TEInsert(const void* text, std::int32_t length, TEHandle hTE);
// Deletes the selection.
void TEDelete(TEHandle hTE);
// A typed character: printable characters, Tab and Return replace the selection,
// 8 (backspace) and 127 (delete) delete, 28-31 move the caret left, right, up
// and down. Other control codes are ignored.
void TEKey(std::uint8_t key, TEHandle hTE);

// ---- Selection, activation, mouse ---------------------------------------------

void TESetSelect(std::int32_t selStart, std::int32_t selEnd, TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
// Blinks the caret of an active record with an empty selection.
void TEIdle(TEHandle hTE);
// A mouse-down at pt (local): places the caret, or extends the selection when
// `extend`; tracks the mouse while the button is down (drag selection, the
// click loop running); a second click within the double-click time at the
// same place selects a word, and dragging after it extends by words.
void TEClick(Point pt, bool extend, TEHandle hTE);

// ---- Scrap -------------------------------------------------------------------------

// The text editor's own scrap (text only), shared by every record.
Handle TEScrapHandle();
std::int32_t TEGetScrapLength();
void TESetScrapLength(std::int32_t length);
// Copies the desk scrap's 'TEXT' into the text editor's scrap (answers 0 or
// the scrap's error, -102 when it has no text), and back (answers 0 or the
// error).
std::int16_t TEFromScrap();
std::int16_t TEToScrap();
// Copy puts the selection into the text editor's scrap; a styled record puts
// its text and styles ('TEXT' and 'styl') on the desk scrap as well. Cut also
// deletes. Paste replaces the selection with the text editor's scrap.
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
void TEPaste(TEHandle hTE);
// Replaces the selection with the desk scrap's 'TEXT' and its 'styl' when it
// has one and it is well formed (a style scrap of the wrong size is refused and
// the text pasted in the style at the selection).
void TEStylePaste(TEHandle hTE);

// ---- Layout, drawing, scrolling ------------------------------------------------

// Lays the text out again: line starts and heights.
void TECalText(TEHandle hTE);
// Sets the alignment (teJustLeft, teJustCenter, teJustRight) for the next
// drawing.
void TESetAlignment(std::int16_t just, TEHandle hTE);
inline void TESetJust(std::int16_t just, TEHandle hTE) { TESetAlignment(just, hTE); }
// Draws the lines that meet rUpdate (local), clipped to the view rect, in the
// record's text mode (txMode, the port's when the record was made: set it to
// srcXor to draw and take away again), without erasing first; then the
// selection. Each run sets its font, face, size (and colour in a styled
// record) in the port; the pen stands at the line's start for the first run
// and moves on with each run drawn, so that a draw hook finds its run's place
// in the pen and must advance it by the run's width.
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
// Draws text wrapped in a box (erased first), aligned.
void TETextBox(const void* text, std::int32_t length, const Rect* box, std::int16_t just);
// Moves the text by (dh, dv) in its view and redraws.
void TEScroll(std::int16_t dh, std::int16_t dv, TEHandle hTE);
// As TEScroll, but stops when the last line or the first comes into view.
void TEPinScroll(std::int16_t dh, std::int16_t dv, TEHandle hTE);
// With automatic scrolling on, scrolls the selection into the view.
void TESelView(TEHandle hTE);
void TEAutoView(bool fAuto, TEHandle hTE);

// The point (local) where the caret for offset stands, v at the bottom of its
// line, h where the characters are drawn: after a character, on its trailing
// edge (the right edge of a character read left to right, the left edge of
// one read right to left); at a line's start, on the leading edge of the
// character at offset.
Point TEGetPoint(std::int16_t offset, TEHandle hTE);
// The offset a click at pt gives: before or after the character drawn under
// it (or nearest to it), by the half it hits and the way the character reads.
std::int16_t TEGetOffset(Point pt, TEHandle hTE);
// A piece of a line as drawn: the characters [offset, offset + length), all
// of one style, their left edge at h (local). A piece read right to left in
// a font not shaped is one character; one with a mirror (a bracket) is
// drawn as its mirror (MirroredCharacter).
struct TELinePiece {
  std::int16_t offset = 0, length = 0;
  std::int16_t h = 0;
  bool rtl = false;
};
// The pieces of line `line` (0-based; the Return left out), left to right as
// the record draws them: its style runs, one after the other, or in a line
// whose runs mix directions, the order the bidirectional algorithm gives the
// whole line. Empty for a line the record does not have.
std::vector<TELinePiece> TEGetLinePieces(std::int16_t line, TEHandle hTE);
// The height of lines startLine..endLine (1-based, inclusive, pinned).
std::int32_t TEGetHeight(std::int32_t endLine, std::int32_t startLine, TEHandle hTE);
// The width of the widest line (pixels, trailing spaces and Return left out).
std::int16_t TEWidestLine(TEHandle hTE);

// ---- Styles ----------------------------------------------------------------------

// The style of the character at offset; the line height and ascent of its
// line. A plain record answers its one style.
void TEGetStyle(std::int16_t offset, TextStyle* theStyle, std::int16_t* lineHeight,
                std::int16_t* fontAscent, TEHandle hTE);
// Applies the parts of newStyle named by mode (doFont, doFace, doSize,
// doColor, addSize, doToggle, doReplaceFace) to the selection; on an empty
// selection, to the next typed character. Redraws when `fRedraw`.
void TESetStyle(std::int16_t mode, const TextStyle* newStyle, bool fRedraw, TEHandle hTE);
// Which of the parts in *mode are the same over the whole selection (cleared
// in *mode when they are not); their values in *aStyle. For the face, the bits
// set in every character. Answers whether every asked part is continuous.
bool TEContinuousStyle(std::int16_t* mode, TextStyle* aStyle, TEHandle hTE);
// Styles in the range (at least 1).
std::int32_t TENumStyles(std::int32_t rangeStart, std::int32_t rangeEnd, TEHandle hTE);
// A new style scrap of the selection's styles (null for a plain record).
StScrpHandle TEGetStyleScrapHandle(TEHandle hTE);
// A new style scrap of the entries (at most 32767, their starts rising).
StScrpHandle NewStyleScrap(const std::vector<ScrpSTElement>& entries);
// Applies a style scrap to a range. A scrap whose size does not match its count
// is refused (nothing changes).
void TEUseStyleScrap(std::int32_t rangeStart, std::int32_t rangeEnd, StScrpHandle newStyles,
                     bool fRedraw, TEHandle hTE);
// Inserts text with the styles of a style scrap (or null: the style at the
// selection).
void TEStyleInsert(const void* text, std::int32_t length, StScrpHandle hST, TEHandle hTE);
// The style record; installing one replaces the record's (whose tables are
// freed unless the new record uses them). An installed record is checked and
// mended: runs cut to the text, indices pinned to the table, the end entry set.
TEStyleHandle TEGetStyleHandle(TEHandle hTE);
void TESetStyleHandle(TEStyleHandle theHandle, TEHandle hTE);
inline TEStyleHandle GetStylHandle(TEHandle hTE) { return TEGetStyleHandle(hTE); }
inline void SetStylHandle(TEStyleHandle h, TEHandle hTE) { TESetStyleHandle(h, hTE); }

// ---- Hooks -------------------------------------------------------------------------

// Installs *addr for the hook (null: the standard one) and answers the one it
// replaced in *addr.
void TECustomHook(TEIntHook which, UniversalProcPtr* addr, TEHandle hTE);
void TESetClickLoop(TEClickLoopProcPtr clikProc, TEHandle hTE);
// Null restores the standard routine.
void TESetWordBreak(WordBreakProcPtr wBrkProc, TEHandle hTE);

// Drops the text editor's scrap (tests; a new session).
void TEResetScrap();

}  // namespace tb

// Shared inside the text editor: reaching the record, the styles as one entry
// per character, the port state around each call, and the line layout.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/ports.h"
#include "platform/textedit/te_types.h"

namespace tb::te {

// The record, or null when the handle is not a live edit record.
TERec* Get(TEHandle hTE);
// The text bytes (null for empty text).
const std::uint8_t* TextBytes(const TERec& te);

// The styles of a record with one style index per character. A plain record
// has one style: its font, face and size (colour: the port's). emptyStyle is
// the style of an empty text.
struct StyleModel {
  std::vector<STElement> styles;
  std::vector<std::int16_t> perChar;
  std::int16_t emptyStyle = 0;
  bool styled = false;

  // The style index at a character (the previous one past the end).
  std::int16_t IndexAt(std::int32_t offset) const;
  const STElement& StyleAt(std::int32_t offset) const { return styles[IndexAt(offset)]; }
  // The index of an equal style, added when new.
  std::int16_t Intern(const STElement& st);
};

StyleModel LoadStyles(const TERec& te);

// Per offset of the text: true where a byte is the trail byte of a two-byte
// character (a lead byte and the byte after it in a run whose font's script
// reads them as one character). No caret, selection end or line break
// stands at such an offset.
std::vector<bool> TrailBytes(const TERec& te, const StyleModel& model);
// The character boundaries before and after `offset`, and the one at or
// before it.
std::int32_t PreviousBoundary(const std::vector<bool>& trail, std::int32_t offset);
std::int32_t NextBoundary(const std::vector<bool>& trail, std::int32_t offset);
std::int32_t BoundaryAtOrBefore(const std::vector<bool>& trail, std::int32_t offset);
// The script of the style typed text takes (the null style, else the style
// of the character before the caret).
int TypingScript(const TERec& te, const StyleModel& model);
// Sets the keyboard's script to it while the record is active.
void SyncKeyScript(TEHandle hTE);
// Writes the model back into a styled record: merged runs, a table of the
// styles in use with their counts and measures. Raises -108.
void SaveStyles(TEHandle hTE, StyleModel& model);
// The line height and ascent of a style, from its font.
void MeasureStyle(STElement* st);
STElement StyleFromText(const TextStyle& ts);
TextStyle TextFromStyle(const STElement& st);
bool SameStyle(const STElement& a, const STElement& b);

// Makes the record's port current and sets its text settings for drawing and
// measuring; puts everything back when it ends.
class PortScope {
 public:
  explicit PortScope(const TERec& te);
  ~PortScope();
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;
  // Selects a style in the port (font, face, size; colour when styled).
  void Use(const STElement& st, bool withColor);

 private:
  GrafPtr oldPort_ = nullptr;
  GrafPtr port_ = nullptr;
  std::int16_t font_ = 0, size_ = 0, mode_ = 0;
  Style face_ = 0;
  RGBColor fore_;
};

// The layout of the record as it stands: character widths, line starts,
// heights and ascents. Built in the record's port (a PortScope must be open).
struct Layout {
  std::vector<std::int32_t> widths;  // per character
  std::vector<bool> trail;           // per byte: a two-byte character's second
  std::vector<std::int16_t> starts;  // nLines + 1
  std::vector<std::int16_t> heights;
  std::vector<std::int16_t> ascents;

  int LineCount() const { return static_cast<int>(heights.size()); }
  int LineOf(std::int32_t offset) const;
  std::int32_t LineTop(const TERec& te, int line) const;
  // Width of the line's visible characters (no Return, no trailing spaces).
  std::int32_t LineWidth(const TERec& te, int line) const;
  std::int32_t LineLeft(const TERec& te, int line) const;
  // Where the caret for an offset stands: on the edge of the character at
  // the offset that comes first in reading (the left edge of a character
  // read left to right, the right edge of one read right to left), and
  // after a character, on its trailing edge: the caret stands after the
  // character typed last, also where a run or the line ends.
  std::int32_t XOf(const TERec& te, std::int32_t offset) const;
  // The x of an offset with the line's characters one after the other in
  // stored order from the line's left.
  std::int32_t StoredXOf(const TERec& te, std::int32_t offset) const;
  // The offset a click at pt gives: before or after the character under it,
  // by which half of it was hit and which way it reads.
  std::int32_t OffsetAt(const TERec& te, Point pt) const;
  std::int32_t TotalHeight() const;

  // Where a character is drawn on its line: [left, right) in the port.
  struct CharBox {
    std::int32_t left = 0, right = 0;
    bool rtl = false;
    bool drawn = false;  // false for a byte or mark without a glyph of its own
  };
  // Per line: the box of each of its characters (entry k: offset
  // starts[line] + k) when the line holds text read right to left; empty for
  // a line read left to right, whose characters stand one after the other.
  std::vector<std::vector<CharBox>> boxes;
  const std::vector<CharBox>* BoxesOf(int line) const {
    return line < static_cast<int>(boxes.size()) && !boxes[line].empty() ? &boxes[line] : nullptr;
  }
};

// A piece of a line as drawn: characters [from, to) of one style, its left
// edge at `left`.
struct LinePiece {
  std::int32_t from = 0, to = 0;
  std::int32_t left = 0;
  bool rtl = false;  // the piece reads right to left
};
struct LinePieces {
  std::vector<LinePiece> pieces;  // left to right
  // False when the pieces are the line's style runs in stored order, drawn
  // one after the other from the line's left.
  bool reordered = false;
};
// The pieces of a line (without its Return), left to right. A line of
// several runs is ordered as a whole by the bidirectional algorithm; each
// piece starts where the widths of the pieces left of it end. The spaces
// that end the line stay at its end.
LinePieces PiecesOfLine(const TERec& te, const StyleModel& model, const Layout& lay, int line);

Layout BuildLayout(TEHandle hTE, const TERec& te, const StyleModel& model, PortScope& port);
// Stores the layout in the record (line starts, nLines, the line-height table).
// The record block may move: answers the record again.
TERec* StoreLayout(TEHandle hTE, const Layout& layout);

// The standard word test: codes up to 32 break.
bool IsBreak(const TERec& te, const std::uint8_t* text, std::int32_t offset);

// Erases the view and draws everything (text, selection, caret).
void Redraw(TEHandle hTE);
// Recomputes the layout, then redraws.
void Refresh(TEHandle hTE);
// Shows or hides the caret (inverting it).
void SetCaret(TEHandle hTE, bool on);

// Replaces [from, to) with the bytes, the new text taking `styleIndex` (-1:
// the style at `from`, or the null style), or the per-character styles given.
// Answers false (nothing changed) when the text would pass 32767.
bool Replace(TEHandle hTE, std::int32_t from, std::int32_t to, const std::uint8_t* bytes,
             std::int32_t length, const std::vector<STElement>* perCharStyles);

// The null style (after a style change on an empty selection), dropped when the
// selection moves.
bool NullStyle(const TERec& te, STElement* out);
void SetNullStyle(TEHandle hTE, const STElement* st);

// A style scrap as per-character styles for `length` characters. False when
// the scrap's size does not match its count.
bool StylesFromScrap(StScrpHandle h, std::int32_t length, std::vector<STElement>* out);

}  // namespace tb::te

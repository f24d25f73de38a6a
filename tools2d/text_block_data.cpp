// The text block's extra data in the element stream, and the helpers that
// make, copy and restyle its text record.
//
// The stored style record counts its run entries with the entry that ends
// the text; the text-edit layer keeps the count of the runs before it. The
// three references in the stored record mean nothing and are written as 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/layout.h"
#include "document/stream_fields.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/byte_order.h"
#include "platform/textedit/textedit.h"
#include "tools2d/text_block_tool.h"

namespace sf = stream_fields;

namespace {

// The most bytes a stored style record and style table can hold for a
// record of at most 32767 characters and 32767 styles.
constexpr std::int32_t kMaxStyleRecordBytes = tb::kTEStyleRecHeader + 4 * (tb::kTEMaxLength + 2);
// One style entry takes 18 bytes, the unit by which the code below checks and counts table
// lengths.
constexpr std::int32_t kMaxStyleTableBytes = 18 * 32767;

// Does not return, so the lines after a check may count on what it tested.
[[noreturn]] void Refuse(const std::string& what) { sf::Damaged("text block " + what); }

// A stored length, checked against the bytes left and the most the record
// can hold before anything is made for it.
std::int32_t ReadLength(std::int16_t file, std::int32_t most, const char* what) {
  // A negative count of bytes left switches that comparison off, and only the fixed maximum then
  // limits the length. The test comes before the caller sizes a vector by the result, so a damaged
  // length cannot ask for a huge or negative allocation.
  const std::int32_t n = sf::Read<std::int32_t>(file);
  const std::int64_t left = sf::BytesLeft();
  if (n < 0 || n > most || (left >= 0 && n > left))
    Refuse(std::string(what) + " length " + std::to_string(n));
  return n;
}

// Frees a record being built unless it was handed on.
class RecordGuard {
 public:
  explicit RecordGuard(tb::TEHandle te) : te_(te) {}
  // After release() this holds kNoHandle. Copying is deleted because two guards on one record
  // would dispose it twice.
  ~RecordGuard() { tb::TEDispose(te_); }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;
  tb::TEHandle get() const { return te_; }
  tb::TEHandle release() {
    const tb::TEHandle te = te_;
    te_ = tb::kNoHandle;
    return te;
  }

 private:
  tb::TEHandle te_;
};

// Swaps the two-byte fields of each 18-byte entry in place. Bytes 8 and 9 are left alone, since
// the face there is a single byte. Running it twice would undo it, so it belongs once, on the
// block that the record is about to own.
void SwapStyleTable(tb::Handle table) {
  const std::int32_t n = tb::GetHandleSize(table) / 18;
  std::uint8_t* bytes = tb::Deref(table);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t* entry = bytes + 18 * i;
    for (std::size_t offset : {0, 2, 4, 6, 10, 12, 14, 16}) tb::SwapTwoBytesAt(entry + offset);
  }
}

// The stored style record as the text-edit layer keeps it, after the
// checks: runs from 0 in increasing order inside the text, the end entry
// after them and at most one past the text, every style index within the
// style count, the style count within the table.
void CheckStoredStyles(const std::vector<std::uint8_t>& styleRecord, std::int32_t entries,
                       std::int32_t textLength, std::int32_t tableEntries) {
  // The fields are read in the machine's own order, so the caller must have swapped a foreign
  // record already. It must also have made sure that the header and all the entries lie inside the
  // vector, as nothing here tests its size.
  std::int16_t styles = 0;
  std::memcpy(&styles, styleRecord.data() + 2, 2);
  // The smallest record has two entries: one run at 0 and the entry that ends the runs.
  if (entries < 2) Refuse("style record without runs");
  if (styles < 1 || styles > tableEntries)
    Refuse("style count " + std::to_string(styles) + " for " + std::to_string(tableEntries) +
           " table entries");
  auto run = [&](std::int32_t i) {
    tb::StyleRun r;
    std::memcpy(&r, styleRecord.data() + tb::kTEStyleRecHeader + 4 * i, 4);
    return r;
  };
  // Starts at -1 so that the first run, at 0, passes the test for increasing positions.
  std::int32_t previous = -1;
  for (std::int32_t i = 0; i + 1 < entries; ++i) {
    const tb::StyleRun r = run(i);
    // The first run is tested against 0 alone, because in an empty text 0 < 0 would refuse it. For
    // 10 characters, runs at 0 and 4 pass, while a run at 10 is refused.
    const bool inText = i == 0 ? r.startChar == 0 : r.startChar < textLength;
    if (!inText || r.startChar <= previous)
      Refuse("run " + std::to_string(i) + " at " + std::to_string(r.startChar));
    if (r.styleIndex < 0 || r.styleIndex >= styles)
      Refuse("style index " + std::to_string(r.styleIndex) + " of " + std::to_string(styles));
    previous = r.startChar;
  }
  const tb::StyleRun end = run(entries - 1);
  // With 10 characters and the last run at 4, the end may stand from 5 to 11. With no characters
  // it can only be 1.
  if (end.startChar <= previous || end.startChar > textLength + 1)
    Refuse("end of runs at " + std::to_string(end.startChar));
}

}  // namespace

// Gives the record a style record and style table, and with them their ownership: callers give up
// their own hold on both blocks. The run count must already be the one without the end entry. A
// copied style record still names its source's tables, so the three references are set before the
// record sees it; otherwise two records would share and free the same blocks.
void InstallTextStyle(tb::TEHandle record, tb::TEStyleHandle styleRecord, tb::Handle styleTable) {
  auto* sr = tb::DerefAs<tb::TEStyleRec>(styleRecord);
  sr->styleTab = styleTable;
  // The record's own line-height and null-style tables move to the new
  // style record; its style table is freed.
  sr->lhTab = tb::kNoHandle;
  sr->nullStyle = tb::kNoHandle;
  tb::TESetStyleHandle(styleRecord, record);
}

// Writes the rectangle, the text, the style record and the style table, each block after its
// length, and then the base class's data. ReadExtraHandle takes them in this order, so a change to
// one needs the same change in the other.
void TTextTool::WriteExtraHandle(tb::Handle element, std::int16_t file) {
  const tb::TEHandle te = TextBlockTextRecord(element);
  const tb::TERec* t = tb::TERecOf(te);
  // An element with no text record still writes each field, with a zero rectangle and zero
  // lengths, so the reader stays in step.
  const tb::Rect rect = t ? t->viewRect : tb::Rect{};
  for (std::int16_t v : {rect.top, rect.left, rect.bottom, rect.right})
    sf::Write<std::int16_t>(file, v);
  const std::int32_t length = t ? t->teLength : 0;
  sf::Write<std::int32_t>(file, length);
  if (length > 0) sf::WriteRaw(file, tb::Deref(t->hText), length);
  const tb::TEStyleHandle style = t ? t->hStyle : tb::kNoHandle;
  if (!tb::IsValidHandle(style)) {
    // The two zeros are the lengths of the style record and of the style table.
    sf::Write<std::int32_t>(file, 0);
    sf::Write<std::int32_t>(file, 0);
  } else {
    const auto* sr = tb::DerefAs<tb::TEStyleRec>(style);
    // Three runs in memory give 4 entries, so 16 bytes follow the header. The end entry already
    // stands behind the runs and is copied with them.
    const std::int32_t entries = sr->nRuns + 1;
    const std::int32_t bytes = tb::kTEStyleRecHeader + 4 * entries;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(bytes));
    // The changes for the stream are made in a copy, as the live record goes on using its count
    // and references.
    std::memcpy(stored.data(), sr, stored.size());
    const std::int16_t count = static_cast<std::int16_t>(entries);
    std::memcpy(stored.data(), &count, 2);
    std::memset(stored.data() + 4, 0, 8);   // style table and line heights
    std::memset(stored.data() + 16, 0, 4);  // null style
    sf::Write<std::int32_t>(file, bytes);
    sf::WriteRaw(file, stored.data(), bytes);
    const tb::Handle table = sr->styleTab;
    // The table's block may be larger than the styles in use: with 3 styles at most 54 bytes are
    // written, and fewer if the block itself is shorter.
    const std::int32_t tableBytes =
        tb::IsValidHandle(table)
            ? std::min<std::int32_t>(tb::GetHandleSize(table), 18 * std::int32_t(sr->nStyles))
            : 0;
    sf::Write<std::int32_t>(file, tableBytes);
    if (tableBytes > 0) sf::WriteRaw(file, tb::Deref(table), tableBytes);
  }
  TTool::WriteExtraHandle(element, file);
}

// Reads the whole of the block's own data into vectors and checks it before any record is made, so
// refused data leaves the element as it was. The element must not own a text record yet, because
// its id is overwritten without being freed.
void TTextTool::ReadExtraHandle(tb::Handle element, std::int16_t file) {
  tb::Rect rect;
  rect.top = sf::Read<std::int16_t>(file);
  rect.left = sf::Read<std::int16_t>(file);
  rect.bottom = sf::Read<std::int16_t>(file);
  rect.right = sf::Read<std::int16_t>(file);

  const std::int32_t textLength = ReadLength(file, tb::kTEMaxLength, "text");
  std::vector<std::uint8_t> text(static_cast<std::size_t>(textLength));
  if (textLength > 0) sf::ReadRaw(file, text.data(), textLength);

  const std::int32_t styleLength = ReadLength(file, kMaxStyleRecordBytes, "style record");
  // Zero means that no style was stored; any other length must cover at least the fixed header
  // read below.
  if (styleLength > 0 && styleLength < tb::kTEStyleRecHeader)
    Refuse("style record length " + std::to_string(styleLength));
  std::vector<std::uint8_t> style(static_cast<std::size_t>(styleLength));
  std::int32_t entries = 0;
  if (styleLength > 0) {
    sf::ReadRaw(file, style.data(), styleLength);
    std::memset(style.data() + 4, 0, 8);
    std::memset(style.data() + 16, 0, 4);
    // The counts have to be swapped before they are used: a foreign 3 would read as 768.
    if (ForeignByteOrderFlag) {
      tb::SwapTwoBytesAt(style.data());
      tb::SwapTwoBytesAt(style.data() + 2);
      tb::ReverseFourBytesAt(style.data() + 12);
    }
    std::int16_t count = 0;
    std::memcpy(&count, style.data(), 2);
    entries = count;
    // The entries must fit in the bytes read before the loop below touches them. Bytes beyond the
    // last entry are allowed and dropped, as the block made later is sized by the count.
    if (entries < 0 || tb::kTEStyleRecHeader + 4 * entries > styleLength)
      Refuse("run count " + std::to_string(entries) + " in " + std::to_string(styleLength) +
             " bytes");
    if (ForeignByteOrderFlag) {
      for (std::int32_t i = 0; i < entries; ++i) {
        tb::SwapTwoBytesAt(style.data() + tb::kTEStyleRecHeader + 4 * i);
        tb::SwapTwoBytesAt(style.data() + tb::kTEStyleRecHeader + 4 * i + 2);
      }
    }
  }

  const std::int32_t tableLength = ReadLength(file, kMaxStyleTableBytes, "style table");
  if (tableLength % 18 != 0) Refuse("style table length " + std::to_string(tableLength));
  std::vector<std::uint8_t> table(static_cast<std::size_t>(tableLength));
  if (tableLength > 0) sf::ReadRaw(file, table.data(), tableLength);
  // The table can still be in foreign order here, since the check needs only its number of
  // entries.
  if (styleLength > 0) CheckStoredStyles(style, entries, textLength, tableLength / 18);

  // Everything is read and checked: the record is made.
  RecordGuard te(tb::TEStyleNew(&rect, &rect));
  tb::FailNIL(te.get());
  // The text goes in first, because the runs installed after it are positions in this text.
  tb::TESetText(text.data(), textLength, te.get());
  if (styleLength > 0) {
    tb::OwnedHandle styleBlock(tb::NewHandle(tb::kTEStyleRecHeader + 4 * entries));
    tb::FailNIL(styleBlock.get());
    tb::OwnedHandle tableBlock(tb::NewHandle(tableLength));
    tb::FailNIL(tableBlock.get());
    std::memcpy(tb::Deref(styleBlock.get()), style.data(), tb::kTEStyleRecHeader + 4 * entries);
    std::memcpy(tb::Deref(tableBlock.get()), table.data(), table.size());
    if (ForeignByteOrderFlag) SwapStyleTable(tableBlock.get());
    // Back to the count kept in memory: 4 stored entries become 3 runs, and the end entry stays in
    // the block behind them.
    const std::int16_t runs = static_cast<std::int16_t>(entries - 1);
    std::memcpy(tb::Deref(styleBlock.get()), &runs, 2);
    InstallTextStyle(te.get(), styleBlock.get(), tableBlock.release());
    styleBlock.release();
  }
  AttachTextRecordToView(*this, te.get());
  // Line breaks are worked out only now that the text, its styles and the port are in place.
  tb::TECalText(te.get());
  TextBlockElement* r = TextBlockRecord(element);
  // From here the element owns the record and the guard lets go of it.
  r->textRecord = te.release().id;
  // A block read while it was open in an editor would stay hidden and
  // unpickable for good: no editor has it open now.
  r->inEdit = 0;
  TTool::ReadExtraHandle(element, file);
  r = TextBlockRecord(element);
  // The alignment has no field of its own in the text data; it comes from the element's
  // justification.
  tb::TESetAlignment(r->justification, tb::TEHandle(r->textRecord));
}

// Makes an independent record with the same text, styles, rectangles and alignment, or none for no
// source. The caller becomes its owner and still has to set its port, as DuplicateElement does.
// The source's pointer is taken again after calls that may move its block.
tb::TEHandle CopyTextRecord(tb::TEHandle source) {
  const tb::TERec* s = tb::TERecOf(source);
  if (!s) return tb::kNoHandle;
  const tb::Rect view = s->viewRect, dest = s->destRect;
  RecordGuard te(tb::TEStyleNew(&view, &view));
  tb::FailNIL(te.get());
  s = tb::TERecOf(source);
  const std::vector<std::uint8_t> text(tb::Deref(s->hText), tb::Deref(s->hText) + s->teLength);
  tb::TESetText(text.data(), static_cast<std::int32_t>(text.size()), te.get());
  s = tb::TERecOf(source);
  if (tb::IsValidHandle(s->hStyle)) {
    tb::Handle style = s->hStyle;
    // HandToHand replaces the handle in the variable with that of a duplicate, so from here on the
    // name means the copy.
    tb::FailOSErr(tb::HandToHand(&style));
    tb::OwnedHandle styleBlock(style);
    // The duplicate still names the source's style table, which is therefore copied too before the
    // style is installed.
    tb::Handle table = tb::DerefAs<tb::TEStyleRec>(style)->styleTab;
    tb::FailOSErr(tb::HandToHand(&table));
    tb::OwnedHandle tableBlock(table);
    InstallTextStyle(te.get(), styleBlock.get(), tableBlock.release());
    styleBlock.release();
  }
  tb::TERec* t = tb::TERecOf(te.get());
  s = tb::TERecOf(source);
  t->destRect = dest;
  t->just = s->just;
  tb::TECalText(te.get());
  return te.release();
}

// Gives the element a new, empty text record of the frame's size on screen and returns it. Without
// a layout, or for an element of another size, nothing is changed and none is returned.
tb::TEHandle AttachNewTextRecord(TTool& tool, tb::Handle element) {
  TextBlockElement* r = TextBlockRecord(element);
  if (!r || !tool.layout) return tb::kNoHandle;
  double box[4];
  VertexListBounds(r->frame, 4, box);
  const tb::Rect screen =
      tool.layout->LayOutWorldToScreenRect(RealRect{box[0], box[1], box[2], box[3]});
  // A world axis may run against the screen's, so the sides are put in order: a top of 200 and a
  // bottom of 50 become 50 and 200.
  const tb::Rect rect{std::min(screen.top, screen.bottom), std::min(screen.left, screen.right),
                      std::max(screen.top, screen.bottom), std::max(screen.left, screen.right)};
  RecordGuard te(tb::TEStyleNew(&rect, &rect));
  if (!te.get()) return tb::kNoHandle;
  AttachTextRecordToView(tool, te.get());
  tb::TECalText(te.get());
  r = TextBlockRecord(element);
  // The old record goes only once the new one exists, so a failure above leaves the element with
  // its text.
  tb::TEDispose(tb::TEHandle(r->textRecord));
  r->textRecord = te.get().id;
  const tb::TEHandle made = te.release();
  tool.ComputeElementBounds(element);
  return made;
}

// Moves the width point to the given distance from the first point, keeping the direction. A width
// of 0 means fit to the text. ComputeElementBounds then applies the width limits and rebuilds the
// frame.
void SetTextBlockWidth(TTool& tool, tb::Handle element, double width) {
  TextBlockElement* r = TextBlockRecord(element);
  if (!r || !tool.layout) return;
  const TLayOut& layout = *tool.layout;
  if (width == 0) {
    const tb::TEHandle te = TextBlockTextRecord(element);
    if (!te) return;
    tb::TERec* t = tb::TERecOf(te);
    // The lines are broken at the present width, at least 6 pixels, and the widest one is
    // measured. Line breaks are thus kept and only the slack goes: with a view of 200 pixels and a
    // widest line of 149, the block becomes 150 wide.
    const std::int16_t w = static_cast<std::int16_t>(t->viewRect.right - t->viewRect.left);
    t->viewRect = t->destRect = tb::Rect{0, 0, 30000, std::max<std::int16_t>(w, 6)};
    tb::TECalText(te);
    const std::int32_t textWidth = tb::TEWidestLine(te);
    const std::int32_t textHeight = tb::TEGetHeight(32767, 0, te);
    t = tb::TERecOf(te);
    t->viewRect = t->destRect =
        tb::Rect{0, 0, static_cast<std::int16_t>(std::min(textHeight + 1, 32767)),
                 static_cast<std::int16_t>(std::min(textWidth + 1, 32767))};
    width = (textWidth + 1) * layout.unitsPerPixelSecond * layout.drawingScale;
  }
  r = TextBlockRecord(element);
  const double dv = r->widthPoint.first - r->firstPoint.first;
  const double dh = r->widthPoint.second - r->firstPoint.second;
  const double length = std::hypot(dv, dh);
  // From (0, 0) to (0, 50), a width of 120 gives (0, 120). Coinciding points have no direction, so
  // the second axis is used, in the sense the layout gives it.
  const double ev = length > 0 ? dv / length : 0;
  const double eh = length > 0 ? dh / length : (layout.secondAxisSign < 0 ? -1.0 : 1.0);
  r->widthPoint.first = r->firstPoint.first + width * ev;
  r->widthPoint.second = r->firstPoint.second + width * eh;
  tool.ComputeElementBounds(element);
}

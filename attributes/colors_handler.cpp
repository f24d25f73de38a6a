/*
 * Keeps the user's colours as fixed-size records in one memory block and serves them, after the
 * palette's built-in ones, under a single 1-based index. Stored colours are looked up through
 * UserRecord, which turns an index into a pointer or null; on null the getters fall back and the
 * setters do nothing. Such a pointer holds only until the block is next resized. InitEntries must
 * have made the block before AddEntry, Read or Write have any effect.
 */
#include "attributes/colors_handler.h"

#include <cstring>
#include <string>

#include "attributes/attribute_stream.h"
#include "attributes/entry_dialogs.h"
#include "platform/framework/event_handler.h"
#include "platform/quickdraw/patterns.h"

ORB_FW_DEFINE_CLASS(TColorsHandler, TAttributesHandler)

namespace {

constexpr std::int32_t kRecordSize = sizeof(ColourEntry);
constexpr tb::RGBColor kBlack{0, 0, 0};
constexpr tb::RGBColor kWhite{65535, 65535, 65535};

// The palette, fetched once and kept for the run. A missing palette is
// looked for again next time, so that it is found once resources are open.
tb::PaletteHandle SystemPalette() {
  static tb::PaletteHandle palette;
  if (!palette) palette = tb::GetNewPalette(kSystemPaletteId);
  return palette;
}

// Callers pass colours as untyped bytes, so the value is copied out and no alignment of the buffer
// is assumed.
tb::RGBColor ColourIn(const void* p) {
  tb::RGBColor c;
  std::memcpy(&c, p, sizeof c);
  return c;
}

void SwapComponents(tb::RGBColor& c) {
  c.red = static_cast<std::uint16_t>(SwapI16(static_cast<std::int16_t>(c.red)));
  c.green = static_cast<std::uint16_t>(SwapI16(static_cast<std::int16_t>(c.green)));
  c.blue = static_cast<std::uint16_t>(SwapI16(static_cast<std::int16_t>(c.blue)));
}

}  // namespace

// The division cuts off the fraction: 32768 gives 50, 65534 gives 99 and only 65535 gives 100.
// Widening to 32 bits first leaves room for the largest product, 6553500.
tb::Str255 GeneratedColourName(const tb::RGBColor& c) {
  const auto percent = [](std::uint16_t v) {
    return std::to_string(std::uint32_t(v) * 100 / 65535);
  };
  return tb::Str255("R: " + percent(c.red) + " G: " + percent(c.green) + " B: " + percent(c.blue));
}

tb::RGBColor SystemPaletteColour(std::int16_t n) {
  tb::RGBColor c = kBlack;
  // The table counts from 1 and the palette from 0, so colour 1 is palette entry 0.
  if (const tb::PaletteHandle palette = SystemPalette())
    tb::GetEntryColor(palette, static_cast<std::int16_t>(n - 1), &c);
  return c;
}

TColorsHandler::TColorsHandler() {
  kind_ = 1;
  builtInCount_ = 192;
  entrySize_ = kRecordSize;
  versionTag_ = kAttributeTagV02;
  elementCode_ = 0;
}

TColorsHandler::~TColorsHandler() { tb::DisposeHandle(userColours_); }

void TColorsHandler::InitEntries() {
  tb::DisposeHandle(userColours_);
  userCount_ = 0;
  userColours_ = tb::NewHandle(0);
  if (!userColours_) tb::Failure(tb::kMemFullErr, 0);
}

// Index 193 is the first record, at byte 0, and 194 starts at byte 38. The range is checked
// against the real size of the block as well as by IsUserEntry, so a count that runs ahead of the
// block yields null.
ColourEntry* TColorsHandler::UserRecord(std::int16_t n) {
  if (!IsUserEntry(n) || !userColours_) return nullptr;
  const std::size_t at = std::size_t(n - builtInCount_ - 1) * kRecordSize;
  if (at + kRecordSize > tb::Bytes(userColours_).size()) return nullptr;
  return reinterpret_cast<ColourEntry*>(tb::Deref(userColours_) + at);
}

tb::RGBColor TColorsHandler::Colour(std::int16_t n) {
  tb::RGBColor c;
  GetEntry(n, &c);
  return c;
}

void TColorsHandler::AddEntry(const void* colour) {
  if (!userColours_ || IsFull()) return;
  // The block grows first: a failure leaves the count as it was.
  ResizeAttributeBlock(userColours_, std::int64_t(userCount_ + 1) * kRecordSize);
  // CountEntries is asked after the count has gone up, so that SetEntry gets the index of the
  // record just added.
  ++userCount_;
  SetEntry(CountEntries(), colour);
}

void TColorsHandler::GetEntry(std::int16_t n, void* colour) {
  tb::RGBColor c = kBlack;
  if (n >= 1 && n <= builtInCount_) {
    c = SystemPaletteColour(n);
  } else if (const ColourEntry* r = UserRecord(n)) {
    c = r->colour;
  }
  std::memcpy(colour, &c, sizeof c);
}

void TColorsHandler::SetEntry(std::int16_t n, const void* colour) {
  ColourEntry* r = UserRecord(n);
  if (!r) return;
  // The name is made afresh from the colour, so setting a colour replaces whatever name the record
  // had.
  r->colour = ColourIn(colour);
  r->name.Assign(GeneratedColourName(r->colour).View());
}

void TColorsHandler::GetEntryName(std::int16_t n, tb::Str255& name) {
  if (const ColourEntry* r = UserRecord(n)) {
    name.Assign(r->name.View());
  } else if (n >= 1 && n <= builtInCount_) {
    name = GeneratedColourName(SystemPaletteColour(n));
  }
}

void TColorsHandler::GetDefaultEntry(void* colour) { std::memcpy(colour, &kWhite, sizeof kWhite); }

bool TColorsHandler::EntriesEqual(const void* a, const void* b) {
  return ColourIn(a) == ColourIn(b);
}

void TColorsHandler::SwapEntries(std::int16_t first, std::int16_t last) {
  // The components only: the names are text and stay as stored.
  for (std::int16_t n = first; n <= last; ++n)
    if (ColourEntry* r = UserRecord(n)) SwapComponents(r->colour);
}

bool TColorsHandler::RunEntryDialog(void* colour) {
  tb::RGBColor c = ColourIn(colour);
  if (!PickColour(c)) return false;
  std::memcpy(colour, &c, sizeof c);
  return true;
}

void TColorsHandler::Write(const AttributeDocument* doc) {
  if (!userColours_) return;
  PutAttributeI32(doc, static_cast<std::int32_t>(versionTag_));
  PutAttributeI16(doc, userCount_);
  const std::int32_t bytes = userCount_ * kRecordSize;
  if (bytes > 0) PutAttributeBytes(doc, tb::Deref(userColours_), bytes);
}

bool TColorsHandler::Read(const AttributeDocument* doc) {
  if (!userColours_) return true;
  // Both the tag and the count are checked before the block is touched, so a refused stream leaves
  // the present colours in place.
  const std::uint32_t tag = GetAttributeTag(doc);
  if (tag != kAttributeTagV02 && tag != kAttributeTagV01) return false;
  const std::int16_t count = GetAttributeI16(doc);
  if (!AttributeCountFits(count, kRecordSize) || builtInCount_ + count > maximum_) return false;
  // The user count is set from the block, once the block holds the records.
  ResizeAttributeBlock(userColours_, std::int64_t(count) * kRecordSize);
  if (tag == kAttributeTagV02) {
    if (count > 0) GetAttributeBytes(doc, tb::Deref(userColours_), count * kRecordSize);
  } else {
    for (std::int16_t i = 0; i < count; ++i)
      GetAttributeBytes(doc, tb::Deref(userColours_) + std::size_t(i) * kRecordSize, kRecordSize);
  }
  userCount_ = count;
  // Has to follow the new count, because the walk ends at CountEntries.
  if (doc && doc->otherByteOrder)
    SwapEntries(static_cast<std::int16_t>(builtInCount_ + 1), CountEntries());
  return true;
}

void TColorsHandler::RemoveEntryAt(std::int16_t n) {
  if (!UserRecord(n)) return;
  const std::size_t at = std::size_t(n - builtInCount_ - 1) * kRecordSize;
  const std::size_t total = std::size_t(userCount_) * kRecordSize;
  std::uint8_t* base = tb::Deref(userColours_);
  // Closes the gap: with three records, removing index 194 moves the 38 bytes at 76 down to 38,
  // and removing the last record moves nothing. userCount_ keeps its old value here.
  std::memmove(base + at, base + at + kRecordSize, total - at - kRecordSize);
  ResizeAttributeBlock(userColours_, std::int64_t(userCount_ - 1) * kRecordSize);
}

void TColorsHandler::RunEntryCommand(std::int16_t n, fw::TObject* handler) {
  if (auto* h = dynamic_cast<fw::TEventHandler*>(handler))
    h->RunMenuCommand(kFirstColourEntryCommand + n);
}

// The entry's colour value decides, not its index, which is ignored. When neither colour is
// selected on its own, the fill is asked about only if the pen gives no match.
bool TColorsHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t,
                                      const void* entry) {
  if (selector_ == 2 || selector_ == 6)
    return space.RemapAttributeIndex(element, selector_, 0, entry, 0);
  return space.RemapAttributeIndex(element, 2, 0, entry, 0) ||
         space.RemapAttributeIndex(element, 6, 0, entry, 0);
}

/*
 * Keeps the current cursor and a hide level as file-wide state, and builds the standard cursors
 * from text pictures. A picture is turned into a Cursor on first use and then kept. SetCursor
 * copies a record into the state, and GetCursor puts a built-in or a decoded 'CURS' resource into
 * a handle. Shape and level are independent, except that InitCursor resets both.
 */
#include "platform/quickdraw/cursors.h"

#include <cstring>

#include "platform/quickdraw/resource_access.h"
#include "platform/resources/res_types.h"

namespace tb {
namespace {

// Builds a cursor from 16 text rows: '#' image and mask, 'o' mask only.
Cursor Make(const char* const rows[16], std::int16_t hotH, std::int16_t hotV) {
  // Starting from zero matters because the rows are built up with |=.
  Cursor c{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      char ch = rows[y][x];
      // Column 0 is the top bit, so x = 3 gives 0x1000. The arrow's second row, "o#o", becomes
      // image 0x4000 and mask 0xE000.
      auto bit = static_cast<std::uint16_t>(0x8000 >> x);
      if (ch == '#') c.data[y] |= bit;
      if (ch == '#' || ch == 'o') c.mask[y] |= bit;
    }
  }
  // Point takes the vertical part first, the reverse of this function's parameters: the I-beam's
  // 5, 8 means 5 across and 8 down.
  c.hotSpot = Point{hotV, hotH};
  return c;
}

const Cursor& Arrow() {
  static const char* const rows[16] = {
      "o...............", "o#o.............", "o##o............", "o###o...........",
      "o####o..........", "o#####o.........", "o######o........", "o#######o.......",
      "o########o......", "o#####oooo......", "o##o##o.........", "o#o.o##o........",
      "oo..o##o........", "o....o##o.......", ".....o##o.......", "......oo........"};
  // The hot spot 1, 1 is the topmost '#', the tip inside the outline.
  static const Cursor c = Make(rows, 1, 1);
  return c;
}

const Cursor& IBeam() {
  static const char* const rows[16] = {
      "..ooo.ooo.......", "..###o###.......", "....o#o.........", ".....#..........",
      ".....#..........", ".....#..........", ".....#..........", ".....#..........",
      ".....#..........", ".....#..........", ".....#..........", ".....#..........",
      ".....#..........", "....o#o.........", "..###o###.......", "..ooo.ooo......."};
  static const Cursor c = Make(rows, 5, 8);
  return c;
}

const Cursor& Cross() {
  static const char* const rows[16] = {
      ".......#........", ".......#........", ".......#........", ".......#........",
      ".......#........", ".......#........", ".......#........", "###############.",
      ".......#........", ".......#........", ".......#........", ".......#........",
      ".......#........", ".......#........", ".......#........", "................"};
  static const Cursor c = Make(rows, 7, 7);
  return c;
}

const Cursor& Plus() {
  static const char* const rows[16] = {
      "................", "......ooo.......", "......o#o.......", "......o#o.......",
      "......o#o.......", "......o#o.......", ".oooooo#oooooo..", ".o###########o..",
      ".oooooo#oooooo..", "......o#o.......", "......o#o.......", "......o#o.......",
      "......o#o.......", "......ooo.......", "................", "................"};
  static const Cursor c = Make(rows, 7, 7);
  return c;
}

const Cursor& Watch() {
  static const char* const rows[16] = {
      "....######......", "....######......", "...oooooooo.....", "..o########o....",
      ".o##......##o...", ".o#...#....#o...", ".o#...#....#oo..", ".o#...###..##o..",
      ".o#........#oo..", ".o#........#o...", ".o##......##o...", "..o########o....",
      "...oooooooo.....", "....######......", "....######......", "................"};
  static const Cursor c = Make(rows, 7, 7);
  return c;
}

Cursor gCurrent;
// Stays false until the first SetCursor; until then GetCurrentCursor answers with the arrow.
bool gHaveCurrent = false;
std::int16_t gLevel = 0;

}  // namespace

const Cursor& GetArrowCursor() { return Arrow(); }

void InitCursor() {
  SetCursor(&Arrow());
  gLevel = 0;
}

// The record is copied, so the caller may free or change its own afterwards. Null leaves the
// current cursor in place.
void SetCursor(const Cursor* crsr) {
  if (!crsr) return;
  gCurrent = *crsr;
  gHaveCurrent = true;
}

const Cursor& GetCurrentCursor() { return gHaveCurrent ? gCurrent : Arrow(); }

bool CursorFromResourceBytes(const std::uint8_t* d, std::int32_t size, Cursor* out) {
  // Longer data is accepted and the excess ignored; on false, out has not been written.
  if (!d || size < static_cast<std::int32_t>(sizeof(Cursor))) return false;
  for (int i = 0; i < 16; ++i) {
    out->data[i] = static_cast<std::uint16_t>(BE16(d + 2 * i));
    // The mask follows the 32 image bytes, and the hot spot comes after both, at 64 (vertical) and
    // 66 (horizontal).
    out->mask[i] = static_cast<std::uint16_t>(BE16(d + 32 + 2 * i));
  }
  out->hotSpot = Point{BE16(d + 64), BE16(d + 66)};
  return true;
}

CursHandle GetCursor(std::int16_t cursorID) {
  // Stays null for ids outside the standard four, which sends them to the resource lookup.
  const Cursor* builtIn = nullptr;
  switch (cursorID) {
    case iBeamCursor:
      builtIn = &IBeam();
      break;
    case crossCursor:
      builtIn = &Cross();
      break;
    case plusCursor:
      builtIn = &Plus();
      break;
    case watchCursor:
      builtIn = &Watch();
      break;
    default:
      break;
  }
  Cursor c;
  if (builtIn) {
    c = *builtIn;
  } else {
    auto bytes = LoadQDResource(MakeResType("CURS"), cursorID);
    if (!bytes ||
        !CursorFromResourceBytes(bytes->data(), static_cast<std::int32_t>(bytes->size()), &c))
      return kNoHandle;
  }
  Handle h;
  // The handle gets its own copy of the local record, so changing it does not affect the built-in
  // cursor.
  if (PtrToHand(&c, &h, sizeof c) != kNoErr) return kNoHandle;
  return h;
}

void HideCursor() { --gLevel; }
void ShowCursor() {
  // Shows undo hides one by one: after two hides and one show the level is -1, still hidden.
  // Stopping at 0 keeps a surplus show from cancelling a later hide.
  if (gLevel < 0) ++gLevel;
}
void ObscureCursor() {}
std::int16_t CursorLevel() { return gLevel; }

}  // namespace tb

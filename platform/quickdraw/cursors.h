// Cursors: the 68-byte 'CURS' record and the standard cursors.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

#pragma pack(push, 1)
struct Cursor {
  std::uint16_t data[16];  // image rows, top bit leftmost
  std::uint16_t mask[16];
  Point hotSpot;
};
#pragma pack(pop)
static_assert(sizeof(Cursor) == 68);

using CursHandle = Handle;

// The standard cursor ids (GetCursor); the arrow is qd.arrow / GetArrowCursor.
inline constexpr std::int16_t iBeamCursor = 1;
inline constexpr std::int16_t crossCursor = 2;
inline constexpr std::int16_t plusCursor = 3;
inline constexpr std::int16_t watchCursor = 4;

const Cursor& GetArrowCursor();
// Sets the arrow and shows it.
void InitCursor();
void SetCursor(const Cursor* crsr);
// The cursor being shown (the host draws it).
const Cursor& GetCurrentCursor();
// A 'CURS' by id: the standard ids 1-4 are built in, others come from the
// resource layer. Null when missing (ResError set).
CursHandle GetCursor(std::int16_t cursorID);
// Decodes the 68 big-endian bytes of a 'CURS' resource; false when too short.
bool CursorFromResourceBytes(const std::uint8_t* data, std::int32_t size, Cursor* out);
void HideCursor();
void ShowCursor();
void ObscureCursor();
// 0 or more: shown; below 0: hidden.
std::int16_t CursorLevel();

}  // namespace tb

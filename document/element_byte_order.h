// Element records read from a drawing of the other byte order made native:
// the point element (the base of the 2D kinds with 18-byte vertices), the
// group element, the symbol placement element and the vertex part of the 3D
// mesh element. Texts, flags and single bytes keep their bytes.
//
// Each routine takes the whole record, reads the counts it needs in the
// other byte order first, and refuses (false, nothing swapped) a record
// whose counts name more than the block holds.
#pragma once

#include <cstdint>
#include <span>

// The full common header, then the two reals of every vertex.
bool SwapPointElement(std::span<std::uint8_t> record);
// The header's bounds, point count and layer; the 3D box at 86; the
// reference point at 134; the group type at 160; the library scale at 164
// (a 4-byte real); the 16-bit value at 168.
bool SwapGroupElement(std::span<std::uint8_t> record);
// The full common header, the 32-bit value at 214 and the reals of the four
// points at 110 + 26i.
bool SwapSymbolElement(std::span<std::uint8_t> record);
// The 3D header and the reals of every vertex; the face table and the index
// list are the mesh kind's (see SwapMeshRecord for the whole record).
bool SwapMeshElement(std::span<std::uint8_t> record);

// The 3D display section of drawing files: a u32 length (274) and the
// settings block, in the writer's byte order.
#pragma once

#include <cstdint>

class TShow3D;
struct Show3DSettings;

// Writes the length and the block; the reserved bytes are written 0.
void WriteShow3DSettings(const TShow3D& display, std::int16_t file);
// Reads the section back (swapped when the file is of the other byte
// order). The block is taken only when it was read whole; a section of
// another length is skipped and the display keeps its settings. A section
// running past the data raises the stream's failure, changing nothing.
void ReadShow3DSettings(TShow3D& display, std::int16_t file);
// Reverses every multi-byte number of the block in place.
void SwapShow3DSettings(Show3DSettings& settings);
// Values the renderer divides by or copies from are brought into range: a
// location name longer than 32 characters is cut to 32, an anti-aliasing
// factor other than 1, 2 or 4 becomes 1, a resolution below 1 becomes 72.
void MendShow3DSettings(Show3DSettings& settings);

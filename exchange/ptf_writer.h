// Writing the current drawing space as a parametric text file (".PTF"):
// the counting pass that measures the text and the writing pass that builds
// it in one buffer of that size and hands it to the file in one call.
//
// The drawing document's export options decide the form: 'Coor' (1 polar,
// else Cartesian), 'AbRe' (points after an element's first relative to the
// point before), 'Inde' (members indented), 'Libs' (1 all symbols, 2 those
// in use, 3 none) and 'Plat' (1 CR, 2 CR LF line ends). With the export's
// element choice 3 only visible elements are written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

class TMainDocument;

// The length in bytes of the drawing's text.
std::int32_t CountPtfText(TMainDocument& document);
// Writes the text of `length` bytes (from CountPtfText) to the open file at
// its mark. A text of another length raises failure 1.
void WritePtfText(TMainDocument& document, std::int16_t fileRef, std::int32_t length);
// Builds the text of `length` bytes (from CountPtfText) in one buffer and
// hands it to `put` in one call.
void WritePtfTextTo(TMainDocument& document, std::int32_t length,
                    const std::function<void(const void* bytes, std::int32_t count)>& put);
// Both passes into a new file at `path` (replaced when it exists); answers 0
// or the error, and leaves no partly written file behind.
std::int16_t WritePtfFile(TMainDocument& document, const std::filesystem::path& path);

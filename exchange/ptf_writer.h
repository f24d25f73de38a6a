// Writing the current drawing space as a parametric text file (".PTF"):
// the text is made in one pass, gathered block by block, and handed to the
// file in one call; for a caller that needs the length first, a counting
// pass measures it and the writing pass fills one buffer of that size.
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
#include <string>

class TMainDocument;

// The length in bytes of the drawing's text.
std::int32_t CountPtfText(TMainDocument& document);
// Builds the text of `length` bytes (from CountPtfText) in one buffer and
// hands it to `put` in one call.
void WritePtfTextTo(TMainDocument& document, std::int32_t length,
                    const std::function<void(const void* bytes, std::int32_t count)>& put);
// The text into a new file at `path` (replaced when it exists); answers 0
// or the error, and leaves no partly written file behind.
std::int16_t WritePtfFile(TMainDocument& document, const std::filesystem::path& path);

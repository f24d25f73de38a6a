// What the fuzz targets of the DXF and DWG import share: the exchange unit
// started with every question answered by its cancel button (an import of
// arrays past what a file may make without asking stops there), and a file
// imported into a new drawing as the program imports it.
#pragma once

#include <filesystem>

namespace orbfuzz {

// Starts the drawing units and the exchange unit. Call once, after Setup.
void SetUpDwgImport();
// Imports the DXF or DWG file into a new drawing, which is then freed; a
// refusal ends in its alert and error.
void ImportIntoNewDrawing(const std::filesystem::path& file);

}  // namespace orbfuzz

// The resolution dialog of the raster exports (view template 1029): the
// number field 'Edpi' of view 'VW01' starts at the current resolution; OK
// answers the typed value limited to 4..4200 dots per inch, Cancel 0.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::int16_t kMinimumExportDpi = 4;
inline constexpr std::int16_t kMaximumExportDpi = 4200;

// `title` (Mac Roman) becomes the dialog's title.
std::int16_t AskExportResolution(std::int16_t current, const std::string& title);

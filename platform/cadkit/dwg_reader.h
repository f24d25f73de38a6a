// The DWG reader's entry: tells the release apart, refuses the releases it
// does not read by name, and checks a readable file's structure (file
// header, header variables, classes, object map and every object's frame)
// before anything is loaded.
#pragma once

#include <memory>
#include <string_view>

#include "platform/cadkit/drawing.h"

namespace cad {

// True when `bytes` starts like a DWG file of any release.
bool DwgLooksLikeDwg(std::string_view bytes);

// Reads a DWG file; null with the toolkit error set (version not supported
// naming the release, or damaged file naming the byte offset) otherwise.
std::unique_ptr<Drawing> DwgReadDrawing(std::string_view bytes);

}  // namespace cad

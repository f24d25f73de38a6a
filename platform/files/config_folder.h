// The configuration folder: where the preferences, the profile and the tables
// that must outlive a run (folder ids, font numbers) are kept.
// $XDG_CONFIG_HOME/orbidraft/, or ~/.config/orbidraft/ when that is not set.
#pragma once

#include <filesystem>

#include "platform/failures/failures.h"

namespace tb {

// The folder's path, read from the environment on every call.
std::filesystem::path ConfigFolderPath();

// Creates the folder (owner-only) when it is missing. 0, or the code of the
// failure (-120 when a part of the path is not a folder).
OSErr EnsureConfigFolder(std::filesystem::path* folder);

}  // namespace tb

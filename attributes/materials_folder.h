// Where material library files live: the program's materials folder
// ($XDG_DATA_HOME/orbidraft/, default ~/.local/share/orbidraft/, joined
// with the folder name of 'STR#' 150 item 1) and the materials folder
// beside a drawing's file. Names read from drawings resolve only inside
// these folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr std::int16_t kMaterialNamesList = 150;

// The program's materials folder; made when missing (also at start-up).
std::filesystem::path MaterialsFolder();
// Records (and makes) the program's materials folder at start-up; answers
// the folder, empty when it could not be made.
std::filesystem::path MaterialsInitFolder();
// The materials folder beside a drawing file, when the drawing has a file
// and that folder exists and is not the program's own; else empty.
std::filesystem::path DrawingMaterialsFolder(const std::filesystem::path& drawingFile);
// Where the materials folder beside a drawing file is or would be made;
// empty without a drawing file or when it is the program's own folder.
std::filesystem::path DrawingMaterialsFolderPath(const std::filesystem::path& drawingFile);
// Makes the materials folder beside the drawing when it is missing;
// answers it, empty when it cannot be made.
std::filesystem::path MakeDrawingMaterialsFolder(const std::filesystem::path& drawingFile);

// True for a name that may be looked for inside a folder: not empty, not
// absolute, no drive letter, no backslash, no ".." or "." part, no NUL.
bool IsSafeMaterialName(const std::string& name);
// True for a name a new library file may take: a safe name without any
// folder part.
bool IsSafeMaterialFileName(const std::string& name);
// The name with ".OBM" taken off (compared in upper case) or put on.
std::string ToggleMaterialExtension(const std::string& name);
// The name with its extension replaced by ".OBM" (added when missing).
std::string WithMaterialExtension(const std::string& name);

struct MaterialResolution {
  std::int16_t result = -43;  // 0 found, -43 not found, -50 an unsafe name
  std::filesystem::path path;
};
// Looks for the name in the drawing's materials folder, then the program's,
// each first as given, then with its extension toggled. Only "not found"
// moves on to the next try. A found path always lies inside its folder.
MaterialResolution ResolveMaterialFile(const std::string& name,
                                       const std::filesystem::path& drawingFile);

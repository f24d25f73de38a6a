// Where the program keeps its files on this system: the configuration folder
// (profile and preferences) and the private runtime folder (the single-instance
// lock and the hand-over socket).
#pragma once

#include <string>

namespace w32 {

// $XDG_CONFIG_HOME/orbidraft, or ~/.config/orbidraft; made (mode 0700) when
// missing. Raises a failure when it cannot be made.
std::string ConfigFolder();

// A folder only this user can use: $XDG_RUNTIME_DIR/orbidraft, or
// $TMPDIR/orbidraft-<uid> (default /tmp). Made with mode 0700; an existing one
// must be a real folder owned by this user with no access for others, or a
// failure is raised.
std::string RuntimeFolder();

// The name (without extension) of the runtime folder's file for a mutex name
// or a window class: the name the program gave it with SetRuntimeFileName,
// else the name itself with every character outside letters, digits, '-'
// and '_' turned into '_' (so that a name never leaves the folder).
std::string RuntimeFileStem(const std::string& name);
// The program names its files after itself rather than after its internal
// names; an empty stem removes the naming.
void SetRuntimeFileName(const std::string& name, const std::string& stem);

}  // namespace w32

// Translation of the host's errno values into the file manager's result codes.
#pragma once

#include "platform/failures/failures.h"

namespace tb {

// A result code of the file manager for `err` (an errno value). `writing` picks
// the write-permission code for a refused access while writing.
OSErr OSErrFromErrno(int err, bool writing = false);

}  // namespace tb

// Opening a resource file named by a file specification.
#pragma once

#include <cstdint>

#include "platform/files/file_spec.h"
#include "platform/resources/res_types.h"

namespace tb {

// OpenResFile for the file a specification names: kNoResFile with ResError
// -43 when it is missing, -120 for a missing folder, -37 for a bad name, and
// the codes of OpenResFile otherwise.
ResFileRef FSpOpenResFile(const FSSpec& spec, std::int8_t permission);

}  // namespace tb

/*
 * Resolves a file specification to a full path and opens it, passing a failed lookup's code on
 * through ResError without trying the open.
 */
#include "platform/resources/res_file_spec.h"

#include "platform/failures/last_errors.h"
#include "platform/resources/resource_manager.h"

namespace tb {

ResFileRef FSpOpenResFile(const FSSpec& spec, std::int8_t permission) {
  std::filesystem::path path;
  if (const OSErr err = FSpGetFullPath(spec, &path); err != kNoErr) {
    SetResError(err);
    return kNoResFile;
  }
  return OpenResFile(path.string(), permission);
}

}  // namespace tb

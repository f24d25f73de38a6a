#include "platform/files/os_errors.h"

#include <cerrno>

#include "platform/files/file_spec.h"

namespace tb {

OSErr OSErrFromErrno(int err, bool writing) {
  switch (err) {
    case 0:
      return kNoErr;
    case ENOENT:
      return kFnfErr;
    case ENOTDIR:
      return kDirNFErr;
    case EEXIST:
      return kDupFNErr;
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return kFBsyErr;
    case EACCES:
    case EPERM:
      return writing ? kWrPermErr : kPermErr;
    case EROFS:
      return kWrPermErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDskFulErr;
    case ENAMETOOLONG:
    case EILSEQ:
      return kBdNamErr;
    case EMFILE:
    case ENFILE:
      return kTmfoErr;
    case EXDEV:
      return kBadMovErr;
    case EBADF:
      return kRfNumErr;
    case ENOMEM:
      return kMemFullErr;
    case EINVAL:
      return kParamErr;
    default:
      return kIoErr;
  }
}

}  // namespace tb

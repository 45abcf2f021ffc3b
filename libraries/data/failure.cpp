#include "data/failure.h"

#include <cerrno>
#include <cstring>

#include "data/text.h"

namespace pindle::data {

Failure failureOf(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return Failure::NoSpace;
        case EACCES:
        case EPERM:
        case EROFS:
            return Failure::Permission;
        case ELOOP:
            return Failure::Link;
        case EFBIG:
            return Failure::TooLarge;
        default:
            return Failure::Other;
    }
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

FileError systemFailure(const std::string& what) {
    const int error = errno;
    return FileError(failureOf(error), what + ": " + std::strerror(error), error);
}

FileError linkRefused(const std::string& shown) {
    return FileError(Failure::Link,
                     fill(tr("cannot use {0}: it is a symbolic link, and Pindle never follows one "
                             "to its own files; remove the link and start again"),
                          {shown}),
                     ELOOP);
}

}  // namespace pindle::data

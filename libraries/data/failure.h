// Errors that carry their kind beside their message: a caller that must tell a full disk from a
// link or a file that is not ours asks the kind, never the message, which may hold a parent's own
// names ("No space left on device" is a fine name for a folder).
#pragma once

#include <stdexcept>
#include <string>

namespace pindle::data {

enum class Failure {
    Other,
    NoSpace,     // the disk or the user's quota is full (ENOSPC, EDQUOT)
    Permission,  // not allowed, or a read-only file system (EACCES, EPERM, EROFS)
    Link,        // a symbolic link where Pindle follows none (ELOOP)
    TooLarge,    // more than the limit Pindle reads, or than the file system takes (EFBIG)
    NotOurs,     // a file or folder Pindle did not make where it keeps its own
};

// The kind of an errno value.
Failure failureOf(int error);

class FileError : public std::runtime_error {
  public:
    // `error`: the errno value behind it, 0 when none.
    FileError(Failure kind, const std::string& message, int error = 0)
        : std::runtime_error(message), kind_(kind), error_(error) {}
    Failure kind() const { return kind_; }
    int error() const { return error_; }

  private:
    Failure kind_;
    int error_;
};

// "<what>: <strerror(errno)>", for the caller to throw.
std::string systemError(const std::string& what);
// The same, with errno's kind.
FileError systemFailure(const std::string& what);

// A link found where Pindle keeps its own folder or file: "cannot use <shown>: it is a symbolic
// link, …".
FileError linkRefused(const std::string& shown);

}  // namespace pindle::data

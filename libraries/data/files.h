// Files in and out, with errors that name the file and the system's reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "data/limits.h"

namespace vantor {

// A file descriptor that is closed when it goes.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();  // the caller closes it from now on
    // Closing is where a full disk can show for the first time; throws "cannot write <path>".
    void closeChecked(const std::string& path);

  private:
    int fd_;
};

// Why a file could not be read. what() names it ("cannot read a.wav: larger than 64 MiB");
// reason() is the reason alone, for a caller that names the file in its own words.
class ReadError : public std::runtime_error {
  public:
    ReadError(const std::string& doing, const std::string& path, const std::string& reason,
              bool tooLarge = false)
        : std::runtime_error(doing + " " + path + ": " + reason),
          reason_(reason),
          tooLarge_(tooLarge) {}
    const std::string& reason() const { return reason_; }
    bool tooLarge() const { return tooLarge_; }

  private:
    std::string reason_;
    bool tooLarge_;
};

// Opens `path` for reading only when it is a regular file: a FIFO would block the open or the
// read for good, a device may never end. Throws ReadError "cannot open <path>: <reason>".
Fd openRegularFile(const std::string& path, off_t* size = nullptr);

// The whole content of the regular file `path`, at most `maxBytes`. Throws ReadError
// ("cannot open imgs.dat: No such file or directory", "cannot read imgs.dat: larger than 256 MiB").
std::string readFile(const std::string& path, std::size_t maxBytes = limits::pictureStoreBytes);

// Writes `bytes` to `path` through a new temporary file beside it (created exclusively, never
// through a link), renamed over `path`: a symlink, a FIFO or another process's file at `path` is
// replaced, never written through, and a reader sees the old file or the new one, whole. The
// temporary file is gone when this throws.
void replaceFile(const std::string& path, const std::string& bytes);

// folder + "/" + name
std::string inFolder(const std::string& folder, const std::string& name);

// Whether anything is at `path`, following a link there.
bool exists(const std::string& path);

// Creates the folder (mode 0755) unless something is there already; its parent must exist.
// Throws "cannot create <path>: <reason>".
void makeFolder(const std::string& path);

// The value of the environment variable, or "" when it is unset.
std::string environment(const char* name);

// $HOME, or the user database's home folder when HOME is unset, empty or relative; throws when
// neither gives a full path.
std::string homeFolder();

// "<what>: <strerror(errno)>", for the caller to throw.
std::string systemError(const std::string& what);

}  // namespace vantor

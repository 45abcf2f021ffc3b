// Files in and out, with errors that name the file and the system's reason, and carry its kind
// (data/failure.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/failure.h"
#include "data/limits.h"

namespace pindle::data {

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
class ReadError : public FileError {
  public:
    ReadError(const std::string& doing, const std::string& path, const std::string& reason,
              Failure kind = Failure::Other, int error = 0)
        : FileError(kind, doing + " " + path + ": " + reason, error), reason_(reason) {}
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// Opens `path` for reading only when it is a regular file: a FIFO would block the open or the
// read for good, a device may never end. Throws ReadError "cannot open <path>: <reason>".
Fd openRegularFile(const std::string& path, off_t* size = nullptr);

// The whole content of the regular file `path`, at most `maxBytes`: every caller names the limit
// of what it reads (limits.h). Throws ReadError ("cannot open imgs.dat: No such file or
// directory", "cannot read imgs.dat: larger than 256 MiB").
std::string readFile(const std::string& path, std::size_t maxBytes);

// Writes `bytes` to `path` through a new temporary file beside it (created exclusively, never
// through a link; the folders on the way to it may be links), renamed over `path`: a symlink, a
// FIFO or another process's file at `path` is replaced, never written through, and a reader sees
// the old file or the new one, whole. The temporary file is gone when this throws.
void replaceFile(const std::string& path, const std::string& bytes);

// The folder at `path`, following links (a folder the parent chose may be one): where the
// folders below are reached from.
Fd openFolder(const std::string& path);

// Folders and files Pindle keeps for itself (the data folder's cache/ and all below it,
// own/.removed/) are reached relative to their parent folder and never through a link: a link
// planted there could send a write, a move or a clean-up out of the data folder. `shown` is the
// path that messages name.

// The folder `name` of the open folder `parent`, made (mode 0755) when missing and `create` is
// set; nullopt when it is missing and not made. A link or anything but a folder there throws
// "cannot use <shown>: it is a symbolic link, and Pindle never follows one to its own files;
// remove the link and start again".
std::optional<Fd> ownFolderAt(int parent, const std::string& name, const std::string& shown,
                              bool create);

// The names in the open folder but "." and "..", sorted. Throws "cannot list <shown>: ...".
std::vector<std::string> folderNamesAt(int folder, const std::string& shown);

// The file `name` of the open folder, at most `maxBytes`; nullopt when there is none. A link there
// throws as ownFolderAt does; anything but a regular file throws ReadError.
std::optional<std::string> readOwnFileAt(int folder, const std::string& name,
                                         const std::string& shown,
                                         std::size_t maxBytes = limits::pictureStoreBytes);

// The entry `name` of the open folder as it is, links not followed; nullopt when there is none.
std::optional<struct stat> entryAt(int folder, const std::string& name);

// A new file beside `name` in the open folder (created exclusively, never through a link, mode
// 0600), removed again unless it is renamed into place.
class NewFile {
  public:
    NewFile(int folder, const std::string& name, const std::string& shown);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void write(const std::string& bytes);
    // Gives it `mode`, flushes it to the disk when `durable` (it is to outlast a power cut) and
    // closes it; returns what it is (its inode stays the same once renamed).
    struct stat finish(mode_t mode, bool durable);
    // Renames it over `name`. With `refuseLink`, a link at `name` throws as ownFolderAt does
    // instead of being replaced.
    void install(bool refuseLink);

  private:
    int folder_;
    std::string name_, shown_, temp_;
    Fd out_;
    bool installed_ = false;
};

// The name a file is written under before it takes `name`: ".NAME.PID.xxxxxx", hidden, of this
// process and random. Throws "cannot write <shown>" when the system gives no random bytes.
std::string scratchName(const std::string& name, const std::string& shown);
// Whose a scratch name is: the name it was to take and the process that made it; nullopt for any
// other name.
struct ScratchName {
    std::string name;
    pid_t pid;
};
std::optional<ScratchName> scratchNameOf(const std::string& fileName);

// NewFile in one go: `name` replaced by `bytes`, whole or not at all.
void replaceFileAt(int folder, const std::string& name, const std::string& shown,
                   const std::string& bytes, bool refuseLink);

// folder + "/" + name
std::string inFolder(const std::string& folder, const std::string& name);

// Whether anything is at `path`, following a link there.
bool exists(const std::string& path);

// Creates the missing folders above `path` (mode 0700); one that is there may be a link to a
// folder. Throws "cannot create <folder>: <reason>", naming a file in the way.
void makeParentFolders(const std::string& path);

// Creates the folder (mode 0755) unless something is there already, and its missing parents
// (makeParentFolders). Throws "cannot create <path>: <reason>".
void makeFolder(const std::string& path);

}  // namespace pindle::data

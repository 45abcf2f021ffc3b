#include "startup/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "data/files.h"
#include "data/text.h"

namespace vantor {

using pindle::data::Fd;
using pindle::data::inFolder;
using pindle::data::makeParentFolders;
using pindle::data::replaceFileAt;
using pindle::data::systemError;

namespace {

// The folder checked at start, held for the run like the sound archive: the path alone would be
// looked up again at every key, and could lead somewhere else by then.
struct Held {
    Fd fd;
    std::string path;
};
std::optional<Held>& held() {
    static std::optional<Held> folder;
    return folder;
}

// The folder itself, opened without following a link there, and checked as it is open: what is
// checked is what is written to.
Fd openPrivate(const std::string& folder) {
    // O_PATH: a folder of mode 0300 is still one to write into.
    Fd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int why = errno;
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw std::runtime_error(pindle::data::fill(
                pindle::data::tr("cannot use {0}: it is a symbolic link; remove the link (rm {0}) "
                                 "and Pindle makes a private folder there"),
                {folder}));
        if (why == ENOTDIR)
            throw std::runtime_error(pindle::data::fill(
                pindle::data::tr("cannot use {0}: not a folder; move it away (mv {0} {0}.old) and "
                                 "Pindle makes a private folder there"),
                {folder}));
        errno = why;
        throw std::runtime_error(
            systemError(pindle::data::fill(pindle::data::tr("cannot use {0}"), {folder})));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw std::runtime_error(
            systemError(pindle::data::fill(pindle::data::tr("cannot use {0}"), {folder})));
    if (st.st_uid != ::geteuid())
        throw std::runtime_error(pindle::data::fill(
            pindle::data::tr("cannot use {0}: it belongs to user {1}, not to you; remove it (rm -r "
                             "{0}) and Pindle makes a private folder there"),
            {folder, std::to_string(st.st_uid)}));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw std::runtime_error(pindle::data::fill(
            pindle::data::tr(
                "cannot use {0}: others may write to it; make it private (chmod 700 {0})"),
            {folder}));
    return fd;
}

}  // namespace

void makeResourceFolder() {
    std::string folder = resourceFolder();
    makeParentFolders(folder);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0)
            throw std::runtime_error(
                systemError(pindle::data::fill(pindle::data::tr("cannot create {0}"), {folder})));
    }
    Fd fd = openPrivate(folder);
    held() = Held{std::move(fd), std::move(folder)};
}

HeldFolder heldResourceFolder() {
    const std::optional<Held>& folder = held();
    if (!folder) throw std::runtime_error("the resource folder was never made");
    return {folder->fd.get(), folder->path};
}

void writeScratchFile(const std::string& name, const std::string& bytes) {
    const HeldFolder folder = heldResourceFolder();
    replaceFileAt(folder.fd, name, inFolder(folder.path, name), bytes, false);
}

}  // namespace vantor

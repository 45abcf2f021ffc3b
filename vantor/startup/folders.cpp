#include "startup/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "data/files.h"

namespace vantor {

namespace {

// The folder itself, not what a link there points to.
void checkPrivate(const std::string& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        throw std::runtime_error(systemError("cannot use " + folder));
    const std::string unsafe = "cannot use " + folder + ": ";
    if (S_ISLNK(st.st_mode))
        throw std::runtime_error(unsafe + "it is a symbolic link; remove the link (rm " + folder +
                                 ") and Pindle makes a private folder there");
    if (!S_ISDIR(st.st_mode))
        throw std::runtime_error(unsafe + "not a folder; move it away (mv " + folder + " " +
                                 folder + ".old) and Pindle makes a private folder there");
    if (st.st_uid != ::geteuid())
        throw std::runtime_error(unsafe + "it belongs to user " + std::to_string(st.st_uid) +
                                 ", not to you; remove it (rm -r " + folder +
                                 ") and Pindle makes a private folder there");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw std::runtime_error(unsafe + "others may write to it; make it private (chmod 700 " +
                                 folder + ")");
}

}  // namespace

void makeResourceFolder() {
    std::string folder = resourceFolder();
    makeParentFolders(folder);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0)
            throw std::runtime_error(systemError("cannot create " + folder));
    }
    checkPrivate(folder);
}

}  // namespace vantor

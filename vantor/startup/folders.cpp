#include "startup/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "media/files.h"
#include "pindle_settings.h"

namespace vantor {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void makeFolder(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw std::runtime_error("cannot create " + path + ": Not a directory");
    }
    if (errno != ENOENT || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
        throw std::runtime_error(systemError("cannot create " + path));
}

}  // namespace

std::string resourceFolder() {
    std::string cache = env("XDG_CACHE_HOME");
    // A relative value would follow the current folder around, so it counts as unset.
    if (cache.empty() || cache[0] != '/') cache = inFolder(env("HOME"), ".cache");
    return inFolder(cache, pindle_settings::resourceFolderName);
}

void makeResourceFolder() {
    std::string folder = resourceFolder();
    // Parents that are missing too (a fresh account may have no ~/.cache yet) get the same mode.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        makeFolder(folder.substr(0, slash));
    makeFolder(folder);
}

}  // namespace vantor

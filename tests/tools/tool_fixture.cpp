/*
 * Runs the pindle-pack binary for the tests and looks at, or re-dates, the files around it. The
 * folder helpers see one level only: a subfolder is listed and re-dated like a file, but not
 * entered.
 */
#include "tools/tool_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "data/files.h"

namespace pack_test {

RunResult pindlePack(const std::vector<std::string>& args, ProcessOptions options) {
    // Replaces any argv the caller put in `options`; the other options reach run() as given.
    options.argv = {PINDLE_PACK_BIN};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return run(options);
}

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// lstat does not follow links, so a symbolic link whose target is gone still exists here.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void setTimes(const std::string& folder, std::time_t when) {
    for (const std::string& name : listFolder(folder)) {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        if (::utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0) != 0)
            throw std::runtime_error(pindle::data::systemError("cannot set the time of " + name));
    }
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error(pindle::data::systemError("cannot stat " + path));
    // The mask drops the file type and keeps the set-ID and sticky bits beside the rwx ones.
    return st.st_mode & 07777;
}

}  // namespace pack_test

#include "data/our_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "data/failure.h"
#include "data/files.h"
#include "data/text.h"

namespace pindle::data {

std::string runningProgramFolder() {
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) throw systemFailure(tr("cannot find this program's own folder"));
    self.resize(size_t(n));
    return self.substr(0, self.rfind('/'));
}

namespace {

// ourProgram's rule, for anything `found` accepts.
std::string ours(const std::string& fromProgramFolder, const std::string& inBuildTree,
                 std::string* installed, bool (*found)(const std::string&)) {
    std::string dir = runningProgramFolder();
    // /proc/self/exe has no links left in it: "bin/.." is the bin folder's parent.
    std::string parent = dir, relative = fromProgramFolder;
    for (; relative.starts_with("../") && parent.rfind('/') != std::string::npos;
         relative.erase(0, 3))
        parent.resize(parent.rfind('/'));
    const std::string there = inFolder(parent, relative);
    if (installed) *installed = there;
    if (found(there)) return there;
    struct stat st;
    for (int up = 0; up < 8 && !dir.empty(); ++up) {
        if (::stat(inFolder(dir, "CMakeFiles").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
        if (exists(inFolder(dir, "CMakeCache.txt"))) {
            const std::string built = inFolder(dir, inBuildTree);
            return found(built) ? built : "";
        }
        dir.resize(dir.rfind('/'));
    }
    return "";
}

}  // namespace

std::string ourProgram(const std::string& fromProgramFolder, const std::string& inBuildTree,
                       std::string* installed) {
    return ours(fromProgramFolder, inBuildTree, installed,
                [](const std::string& path) { return ::access(path.c_str(), X_OK) == 0; });
}

std::string ourFolder(const std::string& fromProgramFolder, const std::string& inBuildTree,
                      std::string* installed) {
    return ours(fromProgramFolder, inBuildTree, installed, [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    });
}

}  // namespace pindle::data

#include "pack/data_file.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "data/files.h"

namespace pindle::pack {

namespace {

mode_t processUmask() {
    // /proc shows the umask without changing it; umask(2) can only read it by setting it, for a
    // moment, under every other thread of the process.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

mode_t dataFileMode() { return 0644 & ~processUmask(); }

void writeDataFile(const std::string& path, const std::string& bytes) {
    data::replaceFile(path, bytes);
    if (::chmod(path.c_str(), dataFileMode()) != 0)
        throw data::systemFailure("cannot set the mode of " + path);
}

}  // namespace pindle::pack

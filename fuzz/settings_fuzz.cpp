// Any bytes as the data folder's settings file: read into the settings or said to be wrong in
// lines on the error output, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "data/files.h"
#include "data/settings.h"

namespace {

const std::string& settingsFile() {
    static const std::string file = [] {
        // In fuzz/run's own folder, which goes when the run ends.
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/pindle-fuzz-XXXXXX";
        if (!::mkdtemp(name.data())) std::abort();
        return std::string(name) + "/settings";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pindle::data::replaceFile(settingsFile(),
                              std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream err;
    pindle::data::readSettings(settingsFile(), err);
    return 0;
}

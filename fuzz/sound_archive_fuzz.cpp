// Any bytes as sounds.dat, and as one of its inner archives: fetching a sound either extracts files
// into the scratch folder or throws, never crashes and never writes outside that folder.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "data/fetch.h"
#include "data/files.h"
#include "data/zip.h"
#include "pindle_settings.h"

namespace {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        // In fuzz/run's own folder, which goes when the run ends.
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/pindle-fuzz-XXXXXX";
        if (!::mkdtemp(name.data())) std::abort();
        return std::string(name);
    }();
    return folder;
}

// Every run starts from an empty folder, so the files of one input cannot pile up.
void emptyFolder(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) std::abort();
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") ::unlink(pindle::data::inFolder(folder, name).c_str());
    }
    ::closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = scratchFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    emptyFolder(folder);
    try {
        pindle::data::ZipArchive outer = pindle::data::ZipArchive::openBuffer(bytes, "sounds.dat");
        for (const std::string& entry : outer.entryNames()) {
            try {
                pindle::data::fetchSound(outer, entry, folder);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    emptyFolder(folder);
    try {
        pindle::data::forEachInnerFile(
            bytes, "zz10.ogg", [&](const std::string& name, std::string b) {
                pindle::data::replaceFile(pindle::data::inFolder(folder, name), b);
            });
    } catch (const std::exception&) {
    }
    return 0;
}

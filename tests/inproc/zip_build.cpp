#include "zip_build.h"

#include <zip.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "pindle_settings.h"
#include "run_tool.h"
#include "temp_folder.h"

namespace inproc {

namespace {

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

[[noreturn]] void fail(const std::string& what, zip_t* z) {
    throw std::runtime_error("cannot build a fixture archive: " + what + ": " + zip_strerror(z));
}

}  // namespace

std::string zipBytes(const std::vector<ZipEntry>& entries, const char* password) {
    // libzip deletes an archive with no entries instead of writing one: this is the whole of an
    // empty archive, its end-of-central-directory record.
    if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');

    TempFolder scratch("pindle-zip");
    const std::string file = (scratch / "out.zip").string();
    int err = 0;
    std::unique_ptr<zip_t, ZipDiscard> z(zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &err));
    if (!z)
        throw std::runtime_error("cannot create " + file + ": libzip error " + std::to_string(err));
    for (const auto& e : entries) {
        if (e.name.ends_with('/')) {  // a folder entry, as writers store them
            if (zip_dir_add(z.get(), e.name.c_str(), ZIP_FL_ENC_RAW) < 0) fail(e.name, z.get());
            continue;
        }
        zip_source_t* src = zip_source_buffer(z.get(), e.data.data(), e.data.size(), 0);
        if (!src) fail(e.name, z.get());
        zip_int64_t index = zip_file_add(z.get(), e.name.c_str(), src, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(src);
            fail(e.name, z.get());
        }
        if (password && zip_file_set_encryption(z.get(), static_cast<zip_uint64_t>(index),
                                                ZIP_EM_TRAD_PKWARE, password) != 0)
            fail(e.name, z.get());
    }
    if (zip_close(z.get()) != 0) fail(file, z.get());
    z.release();  // zip_close freed it
    return readBytes(file);
}

std::string innerArchive(const std::string& name, const std::string& ogg) {
    return zipBytes({{name + ".ogg", ogg}}, pindle_settings::innerArchivePassword);
}

std::string soundsArchive(const std::vector<std::string>& names, const std::string& ogg) {
    std::vector<ZipEntry> entries;
    for (const auto& n : names) entries.push_back({n + ".dat", innerArchive(n, ogg)});
    return zipBytes(entries, pindle_settings::soundArchivePassword);
}

const std::string& toneOgg(double seconds) {
    static std::map<double, std::string> made;
    auto it = made.find(seconds);
    if (it != made.end()) return it->second;
    TempFolder scratch("pindle-tone");
    const std::string file = (scratch / "tone.ogg").string();
    runTool({"sox", "-n", "-r", "44100", "-c", "2", file, "synth", std::to_string(seconds), "sine",
             "440"});
    return made[seconds] = readBytes(file);
}

}  // namespace inproc

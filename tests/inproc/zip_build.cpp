#include "zip_build.h"

#include <map>

#include "pindle_settings.h"
#include "run_tool.h"
#include "temp_folder.h"

namespace inproc {

namespace fs = std::filesystem;

std::string zipBytes(const std::vector<ZipEntry>& entries, const char* password) {
    // libzip deletes an archive with no entries instead of writing one: this is the whole of an
    // empty archive, its end-of-central-directory record.
    if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');

    TempFolder scratch("pindle-zip");
    const fs::path file = scratch / "out.zip";
    pindle_test::zipEntries(file, entries, password ? password : "");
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

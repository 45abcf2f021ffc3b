#include "e2e/studio_app.h"

#include "e2e/data.h"
#include "support/fixtures.h"
#include "support/keys.h"

namespace pindle_test {

namespace fs = std::filesystem;

void makeStudioDefaults(const fs::path& defaults) {
    fs::create_directories(defaults / "sounds");
    fs::create_directories(defaults / "pictures");
    for (const auto& e : fs::directory_iterator(sharedData().soundFolder))
        fs::copy_file(e.path(), defaults / "sounds" / e.path().filename());
    for (const std::string& word : pictureWords())
        makePicture(defaults / "pictures" / (word + ".jpg"), 64, 64, kGreen);
}

ProcessOptions studioOptions(const std::string& binary, const fs::path& work,
                             const fs::path& defaults, const fs::path& data,
                             const fs::path& microphone, const fs::path& played) {
    return ProcessOptions{{binary, "--defaults", defaults.string()},
                          work.string(),
                          {{"PINDLE_DATA_DIR", data.string()},
                           {"XDG_CACHE_HOME", (work / "cache").string()},
                           {"SDL_AUDIODRIVER", "disk"},
                           {"SDL_DISKAUDIOFILEIN", microphone.string()},
                           {"SDL_DISKAUDIOFILE", played.string()},
                           // The file chooser keeps its settings in dconf, which has no session
                           // bus here.
                           {"GSETTINGS_BACKEND", "memory"}}};
}

void selectStudioRow(XConnection& x, Window window, int downs) {
    const Box area = x.area(window);
    runChecked({"xdotool", "mousemove", std::to_string(area.left + 100),
                std::to_string(area.top + 200), "click", "1"});
    std::vector<std::string> keys = {"Home"};
    keys.insert(keys.end(), size_t(downs), "Down");
    pressKeys(keys);
}

}  // namespace pindle_test

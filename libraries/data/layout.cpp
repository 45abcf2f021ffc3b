#include "data/layout.h"

#include <filesystem>

#include "data/environment.h"
#include "data/files.h"
#include "pindle_settings.h"

namespace pindle::data::layout {

std::string xdgFolder(const char* variable, const char* fallback) {
    const std::string value = environment(variable);
    if (!value.empty() && value[0] == '/') return value;
    return inFolder(homeFolder(), fallback);
}

std::string dataFolder() {
    // Made a full path here, so that every program (and the launcher's mkdir and cd) takes the
    // same folder and none reads "-n" as an option.
    if (std::string chosen = environment("PINDLE_DATA_DIR"); !chosen.empty())
        return std::filesystem::absolute(chosen).string();
    return inFolder(xdgFolder("XDG_DATA_HOME", ".local/share"), "pindle");
}

std::string resourceFolder() {
    return inFolder(xdgFolder("XDG_CACHE_HOME", ".cache"), pindle_settings::resourceFolderName);
}

}  // namespace pindle::data::layout

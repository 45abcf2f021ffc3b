#include <functional>
#include <optional>
#include <sstream>

#include "data/files.h"
#include "data/language.h"
#include "data/layout.h"
#include "pack/build.h"
#include "pack/own_files.h"
#include "pack_check/check.h"

namespace pindle::pack_check {

namespace {

void checkOwn(const std::string& folder, bool flat, FolderCheck& result,
              const data::Language* language = nullptr) {
    // Silence, length and damage do not depend on the level a sound is set to.
    const std::function<double()> anyLevel = [] { return -18.0; };
    const pack::OwnResult own = pack::convertOwn(folder, flat, nullptr, anyLevel, language);
    for (const std::string& line : own.lines) result.text += line + "\n";
    result.text += pack::ownSummary(own) + "\n";
    result.ok = result.ok && own.ignored == 0;
}

}  // namespace

FolderCheck checkFolder(const std::string& dir) {
    using data::exists, data::inFolder;
    namespace layout = data::layout;
    FolderCheck result;
    if (!exists(dir) || exists(inFolder(dir, layout::soundsFile)) ||
        exists(inFolder(dir, layout::picturesFile))) {
        const Report report = check(dir);
        result.text = formatReport(report);
        result.ok = report.ok();
        if (const std::string own = inFolder(dir, layout::ownFolder); exists(own)) {
            // Own files answer in the language the build speaks for this folder now.
            std::optional<data::Language> language;
            if (const std::string defaults = pack::lastDefaults(dir); !defaults.empty()) {
                std::ostringstream saidByTheBuild;
                language = data::chosenLanguage(defaults, dir, saidByTheBuild);
            }
            checkOwn(own, false, result, language ? &*language : nullptr);
        }
        return result;
    }
    const bool ownFolder = exists(inFolder(dir, layout::soundsFolder)) ||
                           exists(inFolder(dir, layout::picturesFolder));
    checkOwn(dir, !ownFolder, result);
    return result;
}

}  // namespace pindle::pack_check

/*
 * Checks a folder in one of two ways and gathers the text and the verdict in one result. A missing
 * path, or a folder with either data file, goes to check, followed by its own folder if there is
 * one. Any other folder is taken as own files and put through convertOwn.
 */
#include <functional>

#include "data/files.h"
#include "data/layout.h"
#include "pack-check/check.h"
#include "pack/own_files.h"

namespace pindle_pack {

namespace {

void checkOwn(const std::string& folder, bool flat, FolderCheck& result) {
    // Silence, length and damage do not depend on the level a sound is set to.
    const std::function<double()> anyLevel = [] { return -18.0; };
    const OwnResult own = convertOwn(folder, flat, nullptr, anyLevel);
    for (const std::string& line : own.lines) result.text += line + "\n";
    result.text += ownSummary(own) + "\n";
    // Keeps an earlier failure: own files without a fault cannot turn a bad report good.
    result.ok = result.ok && own.ignored == 0;
}

}  // namespace

FolderCheck checkFolder(const std::string& dir) {
    using vantor::exists, vantor::inFolder;
    namespace layout = vantor::layout;
    FolderCheck result;
    if (!exists(dir) || exists(inFolder(dir, layout::soundsFile)) ||
        exists(inFolder(dir, layout::picturesFile))) {
        const Report report = check(dir);
        result.text = formatReport(report);
        result.ok = report.ok();
        if (const std::string own = inFolder(dir, layout::ownFolder); exists(own))
            checkOwn(own, false, result);
        return result;
    }
    const bool ownFolder = exists(inFolder(dir, layout::soundsFolder)) ||
                           exists(inFolder(dir, layout::picturesFolder));
    // Flat only when neither subfolder exists; one of them is enough.
    checkOwn(dir, !ownFolder, result);
    return result;
}

}  // namespace pindle_pack

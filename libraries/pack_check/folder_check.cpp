/*
 * Tells a data folder from a folder of a parent's own files by what lies in it, and gathers the
 * text and one verdict in a FolderCheck. Packed data goes through check, and own files are then
 * added to the same result.
 */
#include <functional>

#include "data/files.h"
#include "data/layout.h"
#include "pack/own_files.h"
#include "pack_check/check.h"

namespace pindle::pack_check {

namespace {

void checkOwn(const std::string& folder, bool flat, FolderCheck& result) {
    // Silence, length and damage do not depend on the level a sound is set to.
    const std::function<double()> anyLevel = [] { return -18.0; };
    const pack::OwnResult own = pack::convertOwn(folder, flat, nullptr, anyLevel);
    for (const std::string& line : own.lines) result.text += line + "\n";
    result.text += pack::ownSummary(own) + "\n";
    // Joined to the earlier verdict, so own files with nothing ignored cannot turn a failed data
    // check into a pass.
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
        if (const std::string own = inFolder(dir, layout::ownFolder); exists(own))
            checkOwn(own, false, result);
        return result;
    }
    const bool ownFolder = exists(inFolder(dir, layout::soundsFolder)) ||
                           exists(inFolder(dir, layout::picturesFolder));
    // Flat when neither subfolder is there.
    checkOwn(dir, !ownFolder, result);
    return result;
}

}  // namespace pindle::pack_check

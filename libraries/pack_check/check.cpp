#include "pack_check/check.h"

#include <optional>
#include <stdexcept>

#include "data/catalogue.h"
#include "data/fetch.h"
#include "data/files.h"
#include "data/layout.h"
#include "data/picture_size.h"
#include "data/picture_store.h"
#include "data/text.h"
#include "data/zip.h"
#include "pack/pack.h"
#include "pack_check/image_decode.h"
#include "pack_check/vorbis_decode.h"

namespace pindle::pack_check {

namespace {

// Reads the sound the way Pindle plays it: both layers, every file of the inner archive under
// the same limits (one that fails to read fails the sound), the last one extracted as NAME.ogg
// being the file played.
void checkSound(const data::ZipArchive& sounds, const std::string& name) {
    const std::string entry = data::entryName(data::soundPath(name));
    const std::string ogg = data::soundFileName(entry);
    const std::string label = data::fill(data::tr("{0} of {1}"), {entry, sounds.name()});
    std::optional<std::string> played;
    data::forEachInnerFile(data::readInnerArchive(sounds, entry), label,
                           [&](const std::string& file, std::string bytes) {
                               if (file == ogg) played = std::move(bytes);
                           });
    if (!played) throw std::runtime_error(data::fill(data::tr("no {0} in {1}"), {ogg, label}));
    decodeVorbis(*played, data::fill(data::tr("{0} from {1}"), {ogg, label}));
}

void checkSounds(const std::string& dir, Report& report) {
    std::optional<data::ZipArchive> sounds;
    try {
        // Opened inside the try but declared outside it, since the loop below reads every sound
        // from this one archive.
        sounds.emplace(data::ZipArchive::openFile(data::inFolder(dir, data::layout::soundsFile)));
    } catch (const std::exception& e) {
        report.problems.push_back({Problem::Archive, data::layout::soundsFile, e.what()});
        return;
    }
    for (const std::string& name : data::soundNames()) {
        // Counted before the attempt, so sounds that fail are in the total as well. If the archive
        // did not open, the total stays 0.
        ++report.soundsChecked;
        try {
            // The try is inside the loop so that one bad sound does not hide the state of the
            // others.
            checkSound(*sounds, name);
        } catch (const std::exception& e) {
            report.problems.push_back({Problem::Sound, name, e.what()});
        }
    }
}

void checkPictures(const std::string& dir, Report& report) {
    const std::string path = data::inFolder(dir, data::layout::picturesFile);
    std::map<std::string, std::string> pictures;
    try {
        pictures =
            data::decodePictureStore(data::readFile(path, data::limits::pictureStoreBytes), path);
    } catch (const std::exception& e) {
        report.problems.push_back({Problem::Archive, data::layout::picturesFile, e.what()});
        return;
    }
    WxSession wx;
    for (const std::string& word : data::pictureWords()) {
        ++report.picturesChecked;
        try {
            auto found = pictures.find(word);
            if (found == pictures.end())
                throw std::runtime_error(data::fill(data::tr("no entry {0} in {1}"), {word, path}));
            const std::string named = data::fill(data::tr("{0} from {1}"), {word, path});
            data::checkDeclaredSize(found->second, named);
            decodeImage(found->second, named);
            if (auto large = data::oversizeWarning(found->second, named))
                report.warnings.push_back(*large);
        } catch (const std::exception& e) {
            report.problems.push_back({Problem::Picture, word, e.what()});
        }
    }
}

std::string counted(size_t n, const char* translated) {
    return data::fill(translated, {std::to_string(n)});
}

}  // namespace

Report check(const std::string& dir) {
    Report report;
    checkSounds(dir, report);
    checkPictures(dir, report);
    return report;
}

std::string formatReport(const Report& report) {
    std::string text;
    for (const Problem& p : report.problems) {
        switch (p.kind) {
            case Problem::Archive:
                text += p.reason + "\n";
                break;
            case Problem::Sound:
                text += data::fill(data::tr("sound {0}: {1}"), {p.name, p.reason}) + "\n";
                break;
            case Problem::Picture:
                text += data::fill(data::tr("picture {0}: {1}"), {p.name, p.reason}) + "\n";
                break;
        }
    }
    for (const std::string& w : report.warnings)
        text += data::fill(data::tr("warning: picture {0}"), {w}) + "\n";
    const size_t sounds = report.soundsChecked, pictures = report.picturesChecked,
                 problems = report.problems.size();
    const std::string soundsText = counted(sounds, data::trn("{0} sound", "{0} sounds", sounds));
    const std::string picturesText =
        counted(pictures, data::trn("{0} picture", "{0} pictures", pictures));
    text +=
        report.ok()
            ? data::fill(data::tr("checked {0} and {1}: all fine"), {soundsText, picturesText})
            : data::fill(data::tr("checked {0} and {1}: {2}"),
                         {soundsText, picturesText,
                          counted(problems, data::trn("{0} problem", "{0} problems", problems))});
    text += "\n";
    return text;
}

}  // namespace pindle::pack_check

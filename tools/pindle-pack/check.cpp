/*
 * Checks a data folder by decoding what the key tables ask for, and words the result. check()
 * hands one Report through the sounds and then the pictures; each adds to the counts and appends
 * its problems, and formatReport turns them into text. A bad sound or picture is recorded and the
 * next one still tried, while an archive that cannot be opened ends only its own half.
 */
#include <optional>
#include <stdexcept>

#include "image_decode.h"
#include "media/files.h"
#include "media/picture_store.h"
#include "media/zip.h"
#include "pack.h"
#include "pindle_settings.h"
#include "vorbis_decode.h"

namespace pindle_pack {

namespace {

// Reads the sound the way Pindle plays it: the entry under the outer password, then every entry
// of the inner archive under the inner one, as extractAll does (one that fails to read fails the
// sound), the last one extracted as NAME.ogg being the file played.
void checkSound(const vantor::ZipArchive& sounds, const std::string& name) {
    const std::string entry = name + ".dat";
    const std::string ogg = name + ".ogg";
    const vantor::ZipArchive inner = vantor::ZipArchive::openBuffer(
        sounds.read(entry, pindle_settings::soundArchivePassword), entry + " of " + sounds.name());
    // Stays empty until an entry matches, which keeps a missing file apart from one that is there
    // with no bytes.
    std::optional<std::string> played;
    const std::vector<std::string> names = inner.entryNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // An entry with no name to extract under is passed over unread, so it cannot fail the
        // sound.
        if (vantor::extractedName(names[i]).empty()) continue;
        // Read by index, because entries may share a name and a lookup by name could not reach
        // each of them.
        std::string bytes =
            inner.read(static_cast<zip_uint64_t>(i), pindle_settings::innerArchivePassword);
        // No break here: a later entry of the same name replaces the earlier one, and the entries
        // after a match must still prove readable.
        if (vantor::extractedName(names[i]) == ogg) played = std::move(bytes);
    }
    if (!played) throw std::runtime_error("no " + ogg + " in " + inner.name());
    decodeVorbis(*played, ogg + " from " + inner.name());
}

void checkSounds(const std::string& dir, Report& report) {
    // Optional so that the archive can be opened inside the try and used after it.
    std::optional<vantor::ZipArchive> sounds;
    try {
        sounds.emplace(vantor::ZipArchive::openFile(dir + "/sounds.dat"));
    } catch (const std::exception& e) {
        // One problem stands for the whole archive, and soundsChecked stays 0, instead of the same
        // failure repeated for each name.
        report.problems.push_back({Problem::Archive, "sounds.dat", e.what()});
        return;
    }
    for (const std::string& name : soundNames()) {
        // Counted before the attempt, so the total includes the sounds that fail.
        ++report.soundsChecked;
        try {
            checkSound(*sounds, name);
        } catch (const std::exception& e) {
            report.problems.push_back({Problem::Sound, name, e.what()});
        }
    }
}

// Goes by the words the keys ask for: a picture stored under another name is neither decoded nor
// counted.
void checkPictures(const std::string& dir, Report& report) {
    const std::string path = dir + "/imgs.dat";
    std::map<std::string, std::string> pictures;
    try {
        pictures = vantor::decodePictureStore(vantor::readFile(path), path);
    } catch (const std::exception& e) {
        report.problems.push_back({Problem::Archive, "imgs.dat", e.what()});
        return;
    }
    // Must outlive the loop, since decodeImage relies on the image handlers this session
    // registers.
    WxSession wx;
    for (const std::string& word : pictureWords()) {
        ++report.picturesChecked;
        try {
            auto found = pictures.find(word);
            if (found == pictures.end())
                throw std::runtime_error("no entry " + word + " in " + path);
            decodeImage(found->second, word + " from " + path);
        } catch (const std::exception& e) {
            report.problems.push_back({Problem::Picture, word, e.what()});
        }
    }
}

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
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
                // The reason stands alone here, without p.name in front as the other kinds have
                // it.
                text += p.reason + "\n";
                break;
            case Problem::Sound:
                text += "sound " + p.name + ": " + p.reason + "\n";
                break;
            case Problem::Picture:
                text += "picture " + p.name + ": " + p.reason + "\n";
                break;
        }
    }
    // The summary comes last, even with no problems above it. With 40 sounds, 1 picture and 1
    // problem it reads "checked 40 sounds and 1 picture: 1 problem".
    text += "checked " + counted(report.soundsChecked, "sound", "sounds") + " and " +
            counted(report.picturesChecked, "picture", "pictures") + ": " +
            (report.ok() ? "all fine" : counted(report.problems.size(), "problem", "problems")) +
            "\n";
    return text;
}

}  // namespace pindle_pack

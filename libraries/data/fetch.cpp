/*
 * Turns sound names into archive paths and carries one entry through two ZIP layers. The outer
 * archive yields the bytes of an inner one, which is opened from memory and whose files go one by
 * one to a callback. takeSound gathers them in a TakenSound and touches the folder only when a
 * layer fails; keep writes them out after success, and both write through writeIn.
 */
#include "data/fetch.h"

#include <stdexcept>

#include "data/files.h"
#include "data/limits.h"
#include "pindle_settings.h"

namespace pindle::data {

namespace {

constexpr size_t prefixLength = 7;  // "sounds/"
constexpr size_t suffixLength = 3;  // "ogg", "dat"

std::string replaceSuffix(const std::string& s, const char* suffix, const std::string& what) {
    // Sizes are unsigned, so a shorter string would wrap the subtraction below. Only the length is
    // checked: whatever the last three characters are, they are replaced.
    if (s.size() < suffixLength) throw std::runtime_error("not a sound path: " + what);
    return s.substr(0, s.size() - suffixLength) + suffix;
}

}  // namespace

std::string soundPath(const std::string& name) { return "sounds/" + name + ".ogg"; }

std::string entryName(const std::string& x) {
    std::string withDat = replaceSuffix(x, "dat", x);
    // "sounds/apple.ogg" becomes "sounds/apple.dat", then loses 7 characters to give "apple.dat".
    // "a.ogg" becomes "a.dat", 5 characters, and is refused here before substr could throw an
    // error of its own.
    if (withDat.size() < prefixLength) throw std::runtime_error("not a sound path: " + x);
    return withDat.substr(prefixLength);
}

std::string soundFileName(const std::string& entry) { return replaceSuffix(entry, "ogg", entry); }

std::string readInnerArchive(const ZipArchive& sounds, const std::string& entry) {
    return sounds.read(entry, pindle_settings::soundArchivePassword);
}

void forEachInnerFile(const std::string& inner, const std::string& label,
                      const std::function<void(const std::string& name, std::string bytes)>& take) {
    const ZipArchive archive = ZipArchive::openBuffer(inner, label);
    const std::vector<std::string> names = archive.entryNames();
    size_t files = 0, total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string base = extractedName(names[i]);
        // A skipped entry does not count towards the file limit, but i still advances, so it stays
        // the entry's index in the archive.
        if (base.empty()) continue;
        if (++files > limits::innerFiles)
            throw std::runtime_error(label + " holds more than " +
                                     std::to_string(limits::innerFiles) + " files");
        // Reading by index rather than by name gives each of two entries with the same name its
        // own bytes.
        std::string bytes =
            archive.read(static_cast<zip_uint64_t>(i), pindle_settings::innerArchivePassword);
        total += bytes.size();
        if (total > limits::entryBytes)
            throw std::runtime_error(label + " holds more than " +
                                     limits::describeBytes(limits::entryBytes) + " in all");
        take(base, std::move(bytes));
    }
}

const std::string* TakenSound::file(const std::string& name) const {
    // From the end: extraction leaves the last file of a name.
    for (auto f = files.rbegin(); f != files.rend(); ++f)
        if (f->first == name) return &f->second;
    return nullptr;
}

namespace {

void writeIn(int folder, const std::string& shown, const std::string& name,
             const std::string& bytes) {
    replaceFileAt(folder, name, inFolder(shown, name), bytes, false);
}

}  // namespace

void TakenSound::keep(int folder, const std::string& shown) const {
    writeIn(folder, shown, "zz10.ogg", inner);
    // Archive order matters: a later file replaces an earlier one of the same name, which leaves
    // on disk the bytes that file() returns.
    for (const auto& [name, bytes] : files) writeIn(folder, shown, name, bytes);
}

TakenSound takeSound(const ZipArchive& archive, const std::string& entry, int folder,
                     const std::string& shown) {
    TakenSound taken;
    try {
        taken.inner = readInnerArchive(archive, entry);
    } catch (const std::exception&) {
        // What was kept of the last sound is of no use for this one.
        writeIn(folder, shown, "zz10.ogg", "");
        throw;
    }
    // Errors name the entry and the archive a parent can find, not the scratch copy ("cannot
    // read a.ogg from a.dat in sounds.dat: larger than 64 MiB").
    try {
        forEachInnerFile(taken.inner, entry + " in " + archive.name(),
                         [&](const std::string& name, std::string bytes) {
                             taken.files.emplace_back(name, std::move(bytes));
                         });
    } catch (const std::exception&) {
        writeIn(folder, shown, "zz10.ogg", taken.inner);
        throw;
    }
    return taken;
}

void fetchSound(const ZipArchive& archive, const std::string& entry, const std::string& folder) {
    const Fd open = openFolder(folder);
    // The temporary TakenSound lives until keep returns. If takeSound throws, keep does not run
    // and the scratch archive stays as takeSound left it.
    takeSound(archive, entry, open.get(), folder).keep(open.get(), folder);
}

}  // namespace pindle::data

#include "pack/build.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/language.h"
#include "data/layout.h"
#include "data/settings.h"
#include "data/text.h"
#include "pack/build_steps.h"
#include "pack/data_file.h"
#include "pack/own_files.h"
#include "pack/pack_internal.h"
#include "pack/report_text.h"
#include "pack/source_folder.h"

namespace pindle::pack {

namespace {

using data::inFolder;

// Part of every state: a new pindle-pack may pack differently, so it builds again (3: the left-out
// lines are kept beside the report; 4: the language's set).
constexpr const char* stateVersion = "pindle-pack build 4";

// How many default sets' levels cache/default-level keeps: a family switching between its
// languages measures each once.
constexpr std::size_t keptLevels = 8;

// Which sounds.dat and imgs.dat this build made, by content (a copy of the data folder, restored
// from a backup, is still the build's): a data file is replaced only when it is one of them.
// Written with the data files, before they take their names.
constexpr const char* madeRecord = data::layout::madeRecordFile;

// The data files, and how the state names their identities.
struct DataFile {
    const char* name;
    const char* label;
};
constexpr DataFile dataFiles[] = {{data::layout::soundsFile, "out sounds"},
                                  {data::layout::picturesFile, "out pictures"}};

// 2000-01-01: a ZIP entry cannot hold times before 1980.
constexpr std::time_t ownPictureTime = 946'684'800;

Folder ownFolder(const Folder& parent, const char* name) {
    const std::string path = inFolder(parent.path, name);
    return {std::move(*data::ownFolderAt(parent.fd.get(), name, path, true)), path};
}

std::string identity(const struct stat& st) {
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino);
}

std::string statLine(const std::string& label, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return label + " missing\n";
    return label + " " + identity(st) + "\n";
}

// Every entry of a folder, with its size and time: a renamed, added, removed or edited file
// changes the state.
std::string folderState(const std::string& label, const std::string& folder) {
    std::optional<std::vector<std::string>> names;
    try {
        names = folderEntries(folder);
    } catch (const std::exception&) {
        return label + " unreadable\n";
    }
    if (!names) return label + " none\n";
    std::string state;
    for (const std::string& name : *names)
        state += statLine(label + "/" + name, inFolder(folder, name));
    return state;
}

std::string readOwn(const Folder& folder, const char* name) {
    try {
        return data::readOwnFileAt(folder.fd.get(), name, inFolder(folder.path, name)).value_or("");
    } catch (const data::ReadError&) {
        return "";  // made again
    }
}

// The level the default voices are at, measured once per default set.
double defaultLevel(const std::map<std::string, SourceFile>& sounds, const std::string& state,
                    const Folder& cache) {
    const char* file = data::layout::defaultLevelFile;
    const std::string key = convert::contentHash(state);
    // One line a default set: "KEY LEVEL".
    std::vector<std::string> others;
    std::istringstream stored(readOwn(cache, file));
    for (std::string line; std::getline(stored, line);) {
        if (line.rfind(key + " ", 0) != 0) {
            if (others.size() + 1 < keptLevels && line.size() < 100) others.push_back(line);
            continue;
        }
        // Only what this function wrote is taken: anything else (a damaged or edited file) is
        // measured again rather than ending the build or setting every voice's gain by it.
        const std::string text = line.substr(key.size() + 1);
        double level = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
        const bool whole = end == text.data() + text.size();
        if (error == std::errc() && whole && std::isfinite(level) && level > -70 && level < 0)
            return level;
    }
    std::vector<double> levels;
    convert::Decoder decoder;
    for (const auto& [name, source] : sounds) {
        try {
            const double l = convert::soundLoudness(
                data::readFile(source.path, data::limits::entryBytes), &decoder);
            if (l > -70) levels.push_back(l);
        } catch (const convert::Rejected& r) {
            // A helper ended from outside is tried again by the next build (for the own sound
            // that asked); a default sound the helper refuses is no parent's file's fault.
            if (r.tryAgain) throw;
        }
    }
    if (levels.empty()) throw std::runtime_error(data::tr("the default sounds are all silent"));
    const double level = convert::medianLoudness(levels);
    std::string lines = key + " " + std::to_string(level) + "\n";
    for (const std::string& line : others) lines += line + "\n";
    data::replaceFileAt(cache.fd.get(), file, inFolder(cache.path, file), lines, true);
    return level;
}

// A temporary file of one of `ours` that a build cut short left behind: its process is gone.
bool leftBehind(const std::string& fileName, const std::function<bool(const std::string&)>& ours) {
    const std::optional<data::ScratchName> scratch = data::scratchNameOf(fileName);
    if (!scratch || !ours(scratch->name)) return false;
    return ::kill(scratch->pid, 0) != 0 && errno == ESRCH;
}

// Removes from `folder` the regular files `removable` names, and nothing else.
void removeOurs(const Folder& folder, const std::function<bool(const std::string&)>& removable) {
    for (const std::string& name : data::folderNamesAt(folder.fd.get(), folder.path)) {
        if (!removable(name)) continue;
        const std::optional<struct stat> st = data::entryAt(folder.fd.get(), name);
        if (st && S_ISREG(st->st_mode)) ::unlinkat(folder.fd.get(), name.c_str(), 0);
    }
}

// The new data file, written in full (and on the disk) under a temporary name.
struct NewDataFile {
    NewDataFile(const Folder& data, const char* name, const std::string& bytes)
        : file(data.fd.get(), name, inFolder(data.path, name)) {
        file.write(bytes);
        file.finish(dataFileMode(), true);
    }
    data::NewFile file;
};

void writeRecord(const Folder& cache, const std::string& record) {
    data::NewFile file(cache.fd.get(), madeRecord, inFolder(cache.path, madeRecord));
    file.write(record);
    file.finish(0600, true);
    file.install(true);
}

}  // namespace

double defaultSoundLevel(const std::string& defaults, const std::string& data) {
    std::ostringstream said;  // the build says it
    const std::string folder =
        inFolder(data::chosenLanguage(defaults, data, said).folder, data::layout::soundsFolder);
    const auto sounds = sourceFiles(folder, {".ogg"});
    data::makeFolder(data);
    const Folder top{data::openFolder(data), data};
    return defaultLevel(sounds, folderState("d sounds", folder),
                        ownFolder(top, data::layout::cacheFolder));
}

std::string leftOutLines(const std::string& dataFolder) {
    const data::Fd top = data::openFolder(dataFolder);
    const std::string cachePath = inFolder(dataFolder, data::layout::cacheFolder);
    const auto cache = data::ownFolderAt(top.get(), data::layout::cacheFolder, cachePath, false);
    if (!cache) return "";
    const char* name = data::layout::leftOutFile;
    return data::readOwnFileAt(cache->get(), name, inFolder(cachePath, name), 1 << 20).value_or("");
}

std::string lastDefaults(const std::string& data) {
    try {
        const data::Fd top = data::openFolder(data);
        const std::string cachePath = inFolder(data, data::layout::cacheFolder);
        std::optional<data::Fd> cache =
            data::ownFolderAt(top.get(), data::layout::cacheFolder, cachePath, false);
        if (!cache) return "";
        const Folder folder{std::move(*cache), cachePath};
        std::istringstream state(readOwn(folder, data::layout::buildStateFile));
        for (std::string line; std::getline(state, line);)
            if (line.starts_with("defaults ")) return line.substr(9);
    } catch (const std::exception&) {
        // no build, or none that can be read: no language but English
    }
    return "";
}

// The data files' identities, as the state records them.
std::string outputsOf(const Folder& top) {
    std::string lines;
    for (const auto& [name, label] : dataFiles) {
        const auto st = data::entryAt(top.fd.get(), name);
        lines += std::string(label) + " " + (st ? identity(*st) : "missing") + "\n";
    }
    return lines;
}

BuildLock lockBuild(const Folder& top, const Folder& cache, std::chrono::milliseconds bound,
                    const std::function<void()>& waiting) {
    const char* name = data::layout::buildLockFile;
    const std::string path = inFolder(cache.path, name);
    // Never written: only its lock matters, and it goes with the descriptor however the build
    // ends. O_NONBLOCK: a FIFO put there does not hold the open.
    BuildLock lock{data::Fd(::openat(
        cache.fd.get(), name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600))};
    if (!lock.fd) {
        if (errno == ELOOP) throw data::linkRefused(path);
        throw data::systemFailure("cannot open " + path);
    }
    struct stat st;
    if (::fstat(lock.fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw data::FileError(
            data::Failure::NotOurs,
            data::fill(data::tr("{0} is not a file the build made: remove it, then try again"),
                       {path}));
    const auto until = std::chrono::steady_clock::now() + bound;
    bool said = false;
    while (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // A file system without locks (ENOLCK, EOPNOTSUPP): builds there may overlap, as they
        // always could, rather than never run.
        if (errno != EWOULDBLOCK) return lock;
        if (std::chrono::steady_clock::now() >= until) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
            throw std::runtime_error(data::fill(
                data::trn("another build of {0} (Pindle Studio's Apply, or Pindle starting) has "
                          "not ended within {1} second: try again once it has ended",
                          "another build of {0} (Pindle Studio's Apply, or Pindle starting) has "
                          "not ended within {1} seconds: try again once it has ended",
                          static_cast<unsigned long>(seconds)),
                {top.path, std::to_string(seconds)}));
        }
        if (!said && waiting) waiting();
        said = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lock;
}

Scan scan(const std::string& defaults, const std::string& dataFolder,
          const std::function<void()>& waiting, std::chrono::milliseconds bound) {
    Scan s;
    // The settings' other problems are Pindle's to say as it starts, and Studio's.
    std::ostringstream said, saidElsewhere;
    const std::string settingsPath = inFolder(dataFolder, data::layout::settingsFile);
    const data::Settings settings = data::readSettings(settingsPath, saidElsewhere);
    s.language =
        data::chosenLanguage(data::languagesIn(defaults, said), settings, settingsPath, said);
    // As the report has its lines, without the program's name.
    std::istringstream notes(said.str());
    for (std::string line; std::getline(notes, line);)
        s.notes += (line.starts_with("Pindle: ") ? line.substr(8) : line) + "\n";
    const std::string& set = s.language.folder;
    // A default set that is not there stops the build before it makes anything.
    s.sounds = sourceFiles(inFolder(set, data::layout::soundsFolder), {".ogg"});
    s.pictures = sourceFiles(inFolder(set, data::layout::picturesFolder), {".jpg"});
    data::makeFolder(dataFolder);
    s.top = {data::openFolder(dataFolder), dataFolder};
    s.cache = ownFolder(s.top, data::layout::cacheFolder);
    s.lock = lockBuild(s.top, s.cache, bound, waiting);
    s.own = inFolder(dataFolder, data::layout::ownFolder);
    // The set's path is in its sounds' state: each set's level is measured once, and kept apart.
    s.defaultSounds =
        "set " + set + "\n" + folderState("d sounds", inFolder(set, data::layout::soundsFolder));
    // The choice as written too: the line said of it is part of the report.
    s.inputs = std::string(stateVersion) + "\n" + "defaults " + defaults + "\n" + "language " +
               s.language.code + " " + settings.language + "\n" +
               statLine("d words", inFolder(set, data::wordsFile)) + s.defaultSounds +
               folderState("d pictures", inFolder(set, data::layout::picturesFolder)) +
               folderState("o sounds", inFolder(s.own, data::layout::soundsFolder)) +
               folderState("o pictures", inFolder(s.own, data::layout::picturesFolder));
    s.previous = readOwn(s.cache, data::layout::buildStateFile);
    const std::string record = readOwn(s.cache, madeRecord);

    // sounds.dat and imgs.dat are ours to replace only when the record says we made them (or,
    // from a build of a version that kept no record, the state does): one a parent put there is
    // never overwritten, and a link there is never followed.
    for (const auto& [name, label] : dataFiles) {
        const std::string path = inFolder(dataFolder, name);
        const auto st = data::entryAt(s.top.fd.get(), name);
        if (!st) continue;
        if (S_ISLNK(st->st_mode)) throw data::linkRefused(path);
        std::string content;
        try {
            content = data::readOwnFileAt(s.top.fd.get(), name, path).value_or("");
        } catch (const data::ReadError&) {
            // too large or unreadable: not one the build made
        }
        const std::string line = std::string(name) + " " + convert::contentHash(content) + "\n";
        // Size and time to the nanosecond, not the inode: a copy (cp -a) is still the build's.
        const std::string id = identity(*st);
        const std::string stated = std::string(label) + " " + id.substr(0, id.rfind(' ') + 1);
        if (("\n" + record).find("\n" + line) != std::string::npos ||
            ("\n" + s.previous).find("\n" + stated) != std::string::npos) {
            s.owned += line;
            continue;
        }
        throw data::FileError(
            data::Failure::NotOurs,
            data::fill(data::tr("{0} was not made by pindle-pack build, so it may be yours: move "
                                "it out of {1} (your own sounds belong in own/sounds/, your own "
                                "pictures in own/pictures/) and start again"),
                       {path, dataFolder}));
    }
    return s;
}

std::optional<std::string> unchanged(const Scan& s) {
    if (s.previous != s.inputs + outputsOf(s.top)) return std::nullopt;
    // Escaped again: a report kept by an older pindle-pack may hold names as they were.
    const std::string report = readOwn(s.cache, data::layout::buildReportFile);
    if (report.empty()) return std::nullopt;
    return data::escaped(report, data::Newlines::Keep);
}

Converted convertOwnFiles(const Scan& s) {
    double level = 0;
    bool levelKnown = false;
    const std::function<double()> ownLevel = [&] {
        if (!levelKnown) level = defaultLevel(s.sounds, s.defaultSounds, s.cache);
        levelKnown = true;
        return level;
    };
    Converted c{ownFolder(s.cache, data::layout::convertedFolder), {}};
    const ConvertCache cache{c.folder.fd.get(), c.folder.path};
    c.mine = convertOwn(s.own, false, &cache, ownLevel, &s.language);
    return c;
}

Packed packDataFiles(const Scan& s, OwnResult& mine, const std::function<void()>& picturesNext) {
    Packed p;
    std::map<std::string, std::string> soundBytes;
    for (const auto& [name, source] : s.sounds) {
        if (mine.sounds.contains(name)) continue;
        soundBytes[name] = data::readFile(source.path, data::limits::entryBytes);
        ++p.defaultSounds;
    }
    for (auto& [name, bytes] : mine.sounds) soundBytes[name] = std::move(bytes);
    p.sounds = packedSounds(soundBytes, inFolder(s.top.path, data::layout::soundsFile));
    soundBytes.clear();
    if (picturesNext) picturesNext();

    std::map<std::string, PictureEntry> pictureEntries;
    for (const auto& [word, source] : s.pictures) {
        if (mine.pictures.contains(word)) continue;
        pictureEntries[word] = {data::readFile(source.path, data::limits::entryBytes),
                                modificationTime(source.path), false};
        ++p.defaultPictures;
    }
    // An own picture's entry keeps no time of its own: the same files give the same imgs.dat.
    for (auto& [word, bytes] : mine.pictures)
        pictureEntries[word] = {std::move(bytes), ownPictureTime, false};
    p.pictures = packedPictures(pictureEntries, inFolder(s.top.path, data::layout::picturesFile));
    return p;
}

void replaceDataFiles(const Scan& s, const Packed& p) {
    // Both new files are written in full before either takes its name, and the record knows them
    // before that: a build cut short leaves data files that are each whole and all ours, and the
    // next build simply builds again.
    NewDataFile newSounds(s.top, data::layout::soundsFile, p.sounds);
    NewDataFile newPictures(s.top, data::layout::picturesFile, p.pictures);
    const std::string made = std::string(data::layout::soundsFile) + " " +
                             convert::contentHash(p.sounds) + "\n" + data::layout::picturesFile +
                             " " + convert::contentHash(p.pictures) + "\n";
    writeRecord(s.cache, s.owned + made);
    newSounds.file.install(true);
    newPictures.file.install(true);
    if (::fsync(s.top.fd.get()) != 0)
        throw data::systemFailure(data::fill(data::tr("cannot write {0}"), {s.top.path}));
    writeRecord(s.cache, made);
}

void tidy(const Scan& s, const Converted& c) {
    const std::set<std::string> used(c.mine.cacheFilesUsed.begin(), c.mine.cacheFilesUsed.end());
    removeOurs(c.folder, [&](const std::string& name) {
        return (isConvertedName(name) && !used.contains(name)) || leftBehind(name, isConvertedName);
    });
    removeOurs(s.top, [](const std::string& name) {
        return leftBehind(name, [](const std::string& base) {
            return std::any_of(std::begin(dataFiles), std::end(dataFiles),
                               [&](const DataFile& f) { return base == f.name; });
        });
    });
    removeOurs(s.cache, [](const std::string& name) {
        return leftBehind(name, [](const std::string& base) {
            return base == data::layout::buildStateFile || base == data::layout::buildReportFile ||
                   base == data::layout::leftOutFile || base == data::layout::buildNotesFile ||
                   base == madeRecord || base == data::layout::defaultLevelFile;
        });
    });
}

std::string recordBuild(const Scan& s, const Converted& c, const Packed& p) {
    std::string report = s.notes;
    for (const std::string& line : c.mine.lines) report += line + "\n";
    struct stat st;
    if (::stat(inFolder(s.top.path, "voices").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        report += std::string(report::voicesGone.one) + "\n";
    // Kept in English, as every line of the report: it is put in the parent's language where it
    // is shown (shownReport).
    const auto counted = [](const data::Sentence& s, size_t n) {
        return data::fill(n == 1 ? s.one : s.many, {std::to_string(n)});
    };
    report += data::fill(report::summary.one,
                         {ownSummary(c.mine), counted(report::sounds, p.defaultSounds),
                          counted(report::pictures, p.defaultPictures)}) +
              "\n";
    const char* reportFile = data::layout::buildReportFile;
    const char* stateFile = data::layout::buildStateFile;
    data::replaceFileAt(s.cache.fd.get(), reportFile, inFolder(s.cache.path, reportFile), report,
                        true);
    std::string leftOut;
    for (const std::string& line : c.mine.leftOut) leftOut += line + "\n";
    const char* leftOutFile = data::layout::leftOutFile;
    data::replaceFileAt(s.cache.fd.get(), leftOutFile, inFolder(s.cache.path, leftOutFile), leftOut,
                        true);
    const char* notesFile = data::layout::buildNotesFile;
    data::replaceFileAt(s.cache.fd.get(), notesFile, inFolder(s.cache.path, notesFile), s.notes,
                        true);
    // A file to try again makes a state no later build matches.
    data::replaceFileAt(s.cache.fd.get(), stateFile, inFolder(s.cache.path, stateFile),
                        s.inputs + outputsOf(s.top) + (c.mine.tryAgain ? "to try again\n" : ""),
                        true);
    return report;
}

namespace {

std::string build(const std::string& defaults, const std::string& data,
                  const BuildProgress& progress) {
    auto step = [&](double fraction, const char* what) {
        if (progress) progress(fraction, what);
    };
    step(0, "looking for changes");
    const Scan s = scan(defaults, data, [&] { step(0, waitingStep); });
    if (std::optional<std::string> report = unchanged(s)) return *report;
    step(0.1, "converting your own recordings and pictures");
    Converted c = convertOwnFiles(s);
    step(0.5, "packing the sounds");
    const Packed p = packDataFiles(s, c.mine, [&] { step(0.8, "packing the pictures"); });
    replaceDataFiles(s, p);
    tidy(s, c);
    const std::string report = recordBuild(s, c, p);
    step(1, "done");
    return report;
}

}  // namespace

// A full disk is the one failure a parent meets most and can mend at once. The data files are
// whole either way: the new ones take their names only once written in full.
std::string buildDataFolder(const std::string& defaults, const std::string& data,
                            const BuildProgress& progress) {
    try {
        return build(defaults, data, progress);
    } catch (const data::FileError& e) {
        if (e.kind() != data::Failure::NoSpace) throw;
        throw data::FileError(
            data::Failure::NoSpace,
            data::fill(data::tr("no space left on the disk of {0} ({1}): free some space, then try "
                                "again; the sounds and pictures made before stay as they were"),
                       {data, e.what()}),
            e.error());
    }
}

}  // namespace pindle::pack

#include "pack/build.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>

#include "convert/convert.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/layout.h"
#include "pack/own_files.h"
#include "pack/pack.h"
#include "pack/source_folder.h"

namespace pindle_pack {

namespace {

// Part of every state: a new pindle-pack may pack differently, so it builds again.
constexpr const char* stateVersion = "pindle-pack build 1";

// 2000-01-01: a ZIP entry cannot hold times before 1980.
constexpr std::time_t ownPictureTime = 946'684'800;

std::string statLine(const std::string& label, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return label + " missing\n";
    return label + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino) + "\n";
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
        state += statLine(label + "/" + name, vantor::inFolder(folder, name));
    return state;
}

std::string readOr(const std::string& path, const std::string& otherwise) {
    try {
        return vantor::readFile(path);
    } catch (const std::exception&) {
        return otherwise;
    }
}

// The level the default voices are at, measured once per default set.
double defaultLevel(const std::map<std::string, SourceFile>& sounds, const std::string& state,
                    const std::string& cache) {
    const std::string file = vantor::inFolder(cache, "default-level");
    const std::string key = pindle_convert::contentHash(state);
    const std::string stored = readOr(file, "");
    if (stored.rfind(key + " ", 0) == 0) return std::stod(stored.substr(key.size() + 1));
    std::vector<double> levels;
    for (const auto& [name, source] : sounds) {
        const double l = pindle_convert::soundLoudness(vantor::readFile(source.path));
        if (l > -70) levels.push_back(l);
    }
    if (levels.empty()) throw std::runtime_error("the default sounds are all silent");
    const double level = pindle_convert::medianLoudness(levels);
    vantor::replaceFile(file, key + " " + std::to_string(level) + "\n");
    return level;
}

void prune(const std::string& folder, const std::vector<std::string>& used) {
    const std::set<std::string> keep(used.begin(), used.end());
    for (const std::string& name : folderEntries(folder).value_or(std::vector<std::string>{}))
        if (!keep.contains(name)) ::unlink(vantor::inFolder(folder, name).c_str());
}

}  // namespace

double defaultSoundLevel(const std::string& defaults, const std::string& data) {
    const std::string folder = vantor::inFolder(defaults, vantor::layout::soundsFolder);
    const auto sounds = sourceFiles(folder, {".ogg"});
    vantor::makeFolder(data);
    const std::string cache = vantor::inFolder(data, vantor::layout::cacheFolder);
    vantor::makeFolder(cache);
    return defaultLevel(sounds, folderState("d sounds", folder), cache);
}

std::string buildDataFolder(const std::string& defaults, const std::string& data,
                            const BuildProgress& progress) {
    auto step = [&](double fraction, const char* what) {
        if (progress) progress(fraction, what);
    };
    step(0, "looking for changes");
    using vantor::inFolder;
    const auto sounds = sourceFiles(inFolder(defaults, vantor::layout::soundsFolder), {".ogg"});
    const auto pictures = sourceFiles(inFolder(defaults, vantor::layout::picturesFolder), {".jpg"});
    vantor::makeFolder(data);
    const std::string cache = inFolder(data, vantor::layout::cacheFolder);
    vantor::makeFolder(cache);
    const std::string own = inFolder(data, vantor::layout::ownFolder);

    const std::string defaultSounds =
        folderState("d sounds", inFolder(defaults, vantor::layout::soundsFolder));
    const std::string inputs =
        std::string(stateVersion) + "\n" + "defaults " + defaults + "\n" + defaultSounds +
        folderState("d pictures", inFolder(defaults, vantor::layout::picturesFolder)) +
        folderState("o sounds", inFolder(own, vantor::layout::soundsFolder)) +
        folderState("o pictures", inFolder(own, vantor::layout::picturesFolder));
    const std::string soundsOut = inFolder(data, vantor::layout::soundsFile);
    const std::string picturesOut = inFolder(data, vantor::layout::picturesFile);
    auto outputs = [&] {
        return statLine("out sounds", soundsOut) + statLine("out pictures", picturesOut);
    };
    const std::string stateFile = inFolder(cache, "state");
    const std::string reportFile = inFolder(cache, "report");
    if (readOr(stateFile, "") == inputs + outputs()) {
        // Escaped again: a report kept by an older pindle-pack may hold names as they were.
        const std::string report = readOr(reportFile, "");
        if (!report.empty()) return vantor::escaped(report, vantor::Newlines::Keep);
    }

    // sounds.dat and imgs.dat are ours to replace only when we made them (or make-default-data
    // did, when it still made them beside its recipes/): one a parent put there is never
    // overwritten.
    const std::string previous = readOr(stateFile, "");
    for (const auto& [label, path] :
         {std::pair{"out sounds", soundsOut}, {"out pictures", picturesOut}}) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 ||
            previous.find(statLine(label, path)) != std::string::npos ||
            vantor::exists(inFolder(data, "recipes")))
            continue;
        throw std::runtime_error(
            path + " was not made by pindle-pack build, so it may be yours: move it out of " +
            data +
            " (your own sounds belong in own/sounds/, your own pictures in own/pictures/) "
            "and start again");
    }

    double level = 0;
    bool levelKnown = false;
    const std::function<double()> ownLevel = [&] {
        if (!levelKnown) level = defaultLevel(sounds, defaultSounds, cache);
        levelKnown = true;
        return level;
    };
    step(0.1, "converting your own recordings and pictures");
    const ConvertCache converted{inFolder(cache, vantor::layout::ownFolder)};
    OwnResult mine = convertOwn(own, false, &converted, ownLevel);

    std::map<std::string, std::string> soundBytes;
    size_t defaultSoundsUsed = 0;
    for (const auto& [name, source] : sounds) {
        if (mine.sounds.contains(name)) continue;
        soundBytes[name] = vantor::readFile(source.path);
        ++defaultSoundsUsed;
    }
    for (auto& [name, bytes] : mine.sounds) soundBytes[name] = std::move(bytes);
    std::map<std::string, PictureEntry> pictureEntries;
    size_t defaultPicturesUsed = 0;
    for (const auto& [word, source] : pictures) {
        if (mine.pictures.contains(word)) continue;
        pictureEntries[word] = {vantor::readFile(source.path), modificationTime(source.path),
                                false};
        ++defaultPicturesUsed;
    }
    // An own picture's entry keeps no time of its own: the same files give the same imgs.dat.
    for (auto& [word, bytes] : mine.pictures)
        pictureEntries[word] = {std::move(bytes), ownPictureTime, false};

    step(0.5, "packing the sounds");
    packSoundEntries(soundBytes, soundsOut);
    step(0.8, "packing the pictures");
    packPictureEntries(pictureEntries, picturesOut);
    prune(converted.folder, mine.cacheFilesUsed);

    std::string report;
    for (const std::string& line : mine.lines) report += line + "\n";
    struct stat st;
    if (::stat(inFolder(data, "voices").c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        report +=
            "voices/: no longer read (the default voices come with Pindle now); put your "
            "own recordings in own/sounds/\n";
    report += ownSummary(mine);
    report += "; " + std::to_string(defaultSoundsUsed) + " sound" +
              (defaultSoundsUsed == 1 ? "" : "s") + " and " + std::to_string(defaultPicturesUsed) +
              " picture" + (defaultPicturesUsed == 1 ? "" : "s") + " from the default set\n";
    vantor::replaceFile(reportFile, report);
    vantor::replaceFile(stateFile, inputs + outputs());
    step(1, "done");
    return report;
}

}  // namespace pindle_pack

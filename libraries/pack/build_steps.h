// The build command's steps, in their order, each usable alone: the library's own, behind
// buildDataFolder (pack/build.h).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "data/files.h"
#include "data/language.h"
#include "pack/own_files.h"
#include "pack/source_folder.h"

namespace pindle::pack {

// A folder of the build's own, open, with its path for messages.
struct Folder {
    data::Fd fd;
    std::string path;
};

// The data folder's build lock (cache/lock), held while a build runs: builds of one data folder
// (Studio's Apply, a start from the menu, pindle-pack) run one after the other.
struct BuildLock {
    data::Fd fd;
};

// How long a build waits for another build of the same data folder to end.
inline constexpr std::chrono::seconds buildLockWait{60};

// Takes the build lock of the data folder whose cache/ is open in `cache`, waiting at most `bound`
// for another build to let it go; `waiting`, when given, hears once that it waits. Throws, naming
// the data folder, when the bound passes. On a file system without locks it holds none.
BuildLock lockBuild(const Folder& top, const Folder& cache, std::chrono::milliseconds bound,
                    const std::function<void()>& waiting);

// What a build starts from: the chosen language's set of the default set `defaults` (the data
// folder's settings, else the desktop's language: data/language.h), the data folder (made if
// missing) and its cache/ open and locked, the state of every input (the language among them),
// and which data files there the build made. The inputs' state is taken once the lock is held, so
// a build never stands on what another changed.
struct Scan {
    data::Language language;  // the chosen one, whose set the own files are laid over
    std::string notes;        // what the parent must read of it: a language Pindle does not have
    std::map<std::string, SourceFile> sounds, pictures;  // the chosen language's set
    Folder top, cache;
    BuildLock lock;
    std::string own;            // the own folder's path
    std::string defaultSounds;  // the default voices' state: what their measured level is kept by
    std::string inputs;         // the state of every input
    std::string previous;       // the state the last build recorded
    std::string owned;          // the made record's lines of the data files there now
};
// Throws, naming it, for a data file the build did not make (or a link in its place); `waiting`
// and `bound` are lockBuild's.
Scan scan(const std::string& defaults, const std::string& dataFolder,
          const std::function<void()>& waiting = {},
          std::chrono::milliseconds bound = buildLockWait);

// The last build's report, when nothing it was made from has changed since.
std::optional<std::string> unchanged(const Scan& s);

// The parent's files, converted, or taken from the conversion cache (cache/own/).
struct Converted {
    Folder folder;  // cache/own/
    OwnResult mine;
};
Converted convertOwnFiles(const Scan& s);

// Both data files' bytes: the own files laid over the default set (the own ones moved out of
// `mine`). `picturesNext`, when given, hears when the sounds are done.
struct Packed {
    std::string sounds, pictures;
    size_t defaultSounds = 0, defaultPictures = 0;  // how many of each came from the default set
};
Packed packDataFiles(const Scan& s, OwnResult& mine, const std::function<void()>& picturesNext);

// Writes both data files in full, records them as the build's, then gives them their names.
void replaceDataFiles(const Scan& s, const Packed& p);

// Removes converted files no longer used and the temporary files of builds that have ended.
void tidy(const Scan& s, const Converted& c);

// Keeps the report and the state the next build compares itself with; returns the report.
std::string recordBuild(const Scan& s, const Converted& c, const Packed& p);

}  // namespace pindle::pack

// The build command's steps, in their order, each usable alone: the library's own, behind
// buildDataFolder (pack/build.h).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "data/files.h"
#include "pack/own_files.h"
#include "pack/source_folder.h"

namespace pindle::pack {

// A folder of the build's own, open, with its path for messages.
struct Folder {
    data::Fd fd;
    std::string path;
};

// What a build starts from: the default set, the data folder (made if missing) and its cache/
// open, the state of every input, and which data files there the build made.
struct Scan {
    std::map<std::string, SourceFile> sounds, pictures;  // the default set's
    Folder top, cache;
    std::string own;            // the own folder's path
    std::string defaultSounds;  // the default voices' state: what their measured level is kept by
    std::string inputs;         // the state of every input
    std::string previous;       // the state the last build recorded
    std::string owned;          // the made record's lines of the data files there now
};
// Throws, naming it, for a data file the build did not make (or a link in its place).
Scan scan(const std::string& defaults, const std::string& dataFolder);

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

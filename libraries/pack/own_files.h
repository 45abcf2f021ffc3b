// A parent's own sounds and pictures: which file answers which name, what is wrong with the others
// (in words a parent can act on), and the files converted into the form Pindle uses.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pindle_pack {

enum class OwnKind { Sound, Picture };

// "sounds" or "pictures", the kind's folder in own/; with the own folder, "own/sounds".
const char* ownSubfolder(OwnKind kind);
std::string ownPath(OwnKind kind);

// What `fileName` (in a folder of `kind`) answers, or why it is ignored.
struct Naming {
    std::optional<std::string> name;  // the sound name or picture word, when it is one
    std::string note;                 // "A.ogg: names are lower case; rename it a.ogg"
};
Naming nameOwnFile(const std::string& fileName, OwnKind kind);

// What an own file is used as: "the letter a", "the key page up"; for a picture "the picture for
// a (apple)".
std::string ownUse(const std::string& name, OwnKind kind);

// Converted files kept between runs, keyed by content: a recording converted once is not
// converted again. Null: convert every time and keep nothing.
struct ConvertCache {
    int folder;        // open, reached without a link; every file in it is ours
    std::string path;  // for messages
};

// Whether `fileName` is one the conversion cache makes ("<sha256>-v2-<level>.ogg", "…-v2.jpg", and
// a refusal's record "…-v2.jpg.refused"): the build's clean-up removes nothing else.
bool isConvertedName(const std::string& fileName);

struct OwnResult {
    std::map<std::string, std::string> sounds;    // sound name -> Ogg Vorbis
    std::map<std::string, std::string> pictures;  // word -> JPEG
    std::vector<std::string> lines;  // one per file: what it is used as, or why it is ignored
    size_t ignored = 0;
    std::vector<std::string> cacheFilesUsed;  // names inside the cache folder
    // A file was refused for no fault of its own (Rejected::tryAgain): the next build, even with
    // nothing changed, converts it again.
    bool tryAgain = false;
};

// Reads `own`'s sounds/ and pictures/ (a missing one is empty), or, with `flat`, every file of
// `own` itself by its extension. `level` gives the loudness own sounds are set to; it is asked
// only when a sound must be converted. Never writes into `own`.
OwnResult convertOwn(const std::string& own, bool flat, const ConvertCache* cache,
                     const std::function<double()>& level);

// "3 own sounds and 1 own picture", and "(2 files ignored, see above)" when some were.
std::string ownSummary(const OwnResult& own);

}  // namespace pindle_pack

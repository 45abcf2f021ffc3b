// A parent's own sounds and pictures: the name a file answers (own_names.cpp), which file of a
// folder answers each name (own_listing.cpp), and the files converted into the form Pindle uses
// (own_conversion.cpp); what is wrong with the others, in words a parent can act on.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/language.h"

namespace pindle::pack {

enum class OwnKind { Sound, Picture };

// "sounds" or "pictures", the kind's folder in own/; with the own folder, "own/sounds".
const char* ownSubfolder(OwnKind kind);
std::string ownPath(OwnKind kind);

// What `fileName` (in a folder of `kind`) answers, or why it is ignored.
struct Naming {
    std::optional<std::string> name;   // the sound name or picture word, when it is one
    std::string note;                  // "A.ogg: names are lower case; rename it a.ogg"
    std::optional<std::string> meant;  // the name it was likely meant to have: a
};
Naming nameOwnFile(const std::string& fileName, OwnKind kind);

// One entry of an own folder as the build reads it: the name it answers, or why it is ignored.
struct OwnEntry {
    std::string fileName;
    std::string path;
    std::optional<OwnKind> kind;       // by its extension
    std::optional<std::string> name;   // the name it answers, or would but for a file before it
    std::optional<std::string> meant;  // what an ignored file was likely meant for: A.wav -> a
    std::string note;      // why it is ignored, not yet escaped: "A.ogg: names are lower case; …"
    bool second = false;   // a file before it answers the same name
    bool refused = false;  // it cannot be converted: the next file of its name is used instead
    bool answers() const { return name && !second && !refused; }
};

// Whether the file the rule would use for its name cannot be used: nullopt when it can, else the
// line that says why ("b.ogg: ignored, it is silent; …", as refusalLine makes it).
using OwnRefusal = std::function<std::optional<std::string>(const OwnEntry&)>;

// The one rule of which own file answers a name, for the build, `check` and Pindle Studio: every
// entry of `folder` in order, hidden files and editors' backups left out; with `only`, a folder of
// that kind (own/sounds), else files of both kinds by their extension. A name is answered by its
// first file that `refusal` accepts: the build converts it to know, Studio asks what the last
// build said of it; a file refused leaves the name to the next. Without `refusal` every file is
// taken as it is named. With `language`, its words answer too, beside the English names
// (own_words.h). The folder is read once, and a folder of thousands of unrelated files costs
// milliseconds.
std::vector<OwnEntry> readOwnFolder(const std::string& folder, std::optional<OwnKind> only,
                                    const OwnRefusal& refusal = {},
                                    const data::Language* language = nullptr);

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
    // The lines of the files left out, escaped, as `lines` has them (without their indent).
    std::vector<std::string> leftOut;
    size_t ignored = 0;
    std::vector<std::string> cacheFilesUsed;  // names inside the cache folder
    // A file was refused for no fault of its own (Rejected::tryAgain): the next build, even with
    // nothing changed, converts it again.
    bool tryAgain = false;
};

// Reads `own`'s sounds/ and pictures/ (a missing one is empty), or, with `flat`, every file of
// `own` itself by its extension. `level` gives the loudness own sounds are set to; it is asked
// only when a sound must be converted; `language`, readOwnFolder's. Never writes into `own`.
OwnResult convertOwn(const std::string& own, bool flat, const ConvertCache* cache,
                     const std::function<double()>& level,
                     const data::Language* language = nullptr);

// "3 own sounds and 1 own picture", and "(2 files ignored, see above)" when some were.
std::string ownSummary(const OwnResult& own);

}  // namespace pindle::pack

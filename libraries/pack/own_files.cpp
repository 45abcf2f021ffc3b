#include "pack/own_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "convert/formats.h"
#include "data/catalogue.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/key_tables.h"
#include "data/layout.h"
#include "pack/own_words.h"
#include "pack/pack.h"
#include "pack/refusals.h"
#include "pack/source_folder.h"

namespace pindle::pack {

namespace {

// Bumped whenever a conversion gives other bytes for the same input, so old cache files go unused.
constexpr const char* conversionVersion = "2";

using convert::extensionOf;
using convert::FileKind;

// What the build says after a file's name and ": " when the file could not be converted.
constexpr const char* refused = "ignored, ";

std::string lower(const std::string& s) { return convert::lowerCase(s); }

const char* kindWord(OwnKind kind) { return kind == OwnKind::Sound ? "sound" : "picture"; }

// Levenshtein distance in a single row: after round i, row[j] is the cost of turning the first i
// characters of `a` into the first j of `b`. "aple" to "apple" gives 1, one inserted p.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] is overwritten: it is the previous round's value, which the next
            // column needs as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "Page Up", "page_up " -> "page-up": lower case, spaces and underscores as hyphens, none at the
// ends.
std::string tidied(const std::string& name) {
    // Only the ends are trimmed, so "page  up" with two spaces becomes "page--up"; meant() still
    // matches it because it also compares without hyphens.
    std::string tidy = lower(name);
    std::replace(tidy.begin(), tidy.end(), ' ', '-');
    std::replace(tidy.begin(), tidy.end(), '_', '-');
    while (!tidy.empty() && tidy.back() == '-') tidy.pop_back();
    while (!tidy.empty() && tidy.front() == '-') tidy.erase(0, 1);
    return tidy;
}

std::string withoutHyphens(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

// The names a kind of file may have, and every other name a parent may mean one of them by (what
// Pindle says for it, "window" for windows2; the key's own name, "apostrophe" for tick): made once
// for a folder, not for each of its files.
struct Names {
    Names(OwnKind kind, const data::Language* language)
        : asked(kind == OwnKind::Sound ? data::soundNames() : data::pictureWords()),
          words(data::makeWords()),
          inLanguage(englishOfWords(language)) {
        for (const std::string& a : asked) {
            forms.emplace_back(a, a);
            if (const data::Row* row = data::findRow(a)) forms.emplace_back(tidied(row->say), a);
            for (const std::string& other : data::alsoCalled(a)) forms.emplace_back(other, a);
        }
    }
    bool has(const std::string& name) const {
        return std::binary_search(asked.begin(), asked.end(), name) || inLanguage.contains(name);
    }
    std::string english(const std::string& name) const {
        return std::binary_search(asked.begin(), asked.end(), name) ? name : inLanguage.at(name);
    }
    std::vector<std::string> asked;                          // sorted
    std::vector<std::pair<std::string, std::string>> forms;  // another name -> the name
    std::map<std::string, std::string> words;                // letter -> its picture's word
    std::map<std::string, std::string> inLanguage;  // the family's word -> the English word
};

// The name a parent most likely meant: one by another of its names, tidied, with or without
// hyphens; else the one within a typo or two of any of those ("aple", "apostrofe").
std::optional<std::string> meant(const std::string& name, const Names& names) {
    const std::string tidy = tidied(name);
    if (names.has(tidy)) return tidy;
    // Exact forms are tried over the whole list before any typo is considered, so a near miss
    // early in the list cannot win over a full match later.
    for (const auto& [form, a] : names.forms)
        if (form == tidy || withoutHyphens(form) == withoutHyphens(tidy)) return a;
    if (tidy.size() < 4) return std::nullopt;  // "ab" is as near to "a" as to "b"
    // Four or five characters allow one edit, six or more allow two: "aple" is one from "apple",
    // and "apostrofe" is two from "apostrophe" (ph for f).
    const size_t allowed = tidy.size() >= 6 ? 2 : 1;
    std::optional<std::string> best;
    // Starts one past what is allowed, so the first form accepted has at most `allowed` edits. A
    // form at exactly allowed + 1 may set `tie` while `best` is still empty; the result is then
    // nothing either way, and a nearer form clears the flag.
    size_t bestDistance = allowed + 1;
    bool tie = false;
    for (const auto& [form, a] : names.forms) {
        // No nearer than their lengths differ: most of a crowded folder's names stop here.
        const size_t apart =
            form.size() > tidy.size() ? form.size() - tidy.size() : tidy.size() - form.size();
        // An equal difference must still go on, since a form as near as the best one can make a
        // tie.
        if (apart > bestDistance) continue;
        const size_t d = editDistance(tidy, form);
        if (d < bestDistance) {
            best = a;
            bestDistance = d;
            tie = false;
        } else if (d == bestDistance && a != best) {
            // Two different names equally near leave no guess at all, rather than advice to rename
            // the file to the wrong one. Two forms of the same name do not count as a tie.
            tie = true;
        }
    }
    return tie ? std::nullopt : best;
}

// Searches the letter table backwards, from word to letter; a word that is not in it gives an
// empty string.
std::string letterOfWord(const std::string& word) {
    for (const auto& [letter, w] : data::makeWords())
        if (w == word) return letter;
    return "";
}

std::string fixFor(const convert::Rejected& r, OwnKind kind) {
    // Comes before the switch because such a refusal is not the file's fault, whatever its kind,
    // and advice to change the file would mislead.
    if (r.tryAgain) return "it is tried again next time";
    switch (r.kind) {
        case convert::Rejected::Silent:
            return "record it again, closer to the microphone";
        case convert::Rejected::TooLong:
            return "cut it shorter";
        case convert::Rejected::TooLarge:
            return kind == OwnKind::Sound ? "cut it shorter" : "save a smaller copy";
        case convert::Rejected::Unreadable:
            // Leaves the switch for the advice on formats below, which differs for sounds and
            // pictures.
            break;
    }
    return kind == OwnKind::Sound ? "save it again as WAV, FLAC, Ogg, Opus or MP3"
                                  : "save it again as JPEG or PNG";
}

struct Listed {
    std::string fileName;
    std::string path;
    bool folder = false;
};

// Every entry of `folder` but the hidden ones and editors' backups, sorted; nothing when the
// folder does not exist.
std::vector<Listed> list(const std::string& folder) {
    std::vector<Listed> entries;
    for (const std::string& name : folderEntries(folder).value_or(std::vector<std::string>{})) {
        if (name[0] == '.' || name.back() == '~') continue;
        Listed e{name, data::inFolder(folder, name)};
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder. An entry that stat cannot
        // reach counts as a file and is judged by its name like the others.
        e.folder = ::stat(e.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back(std::move(e));
    }
    return entries;
}

class Converter {
  public:
    Converter(const ConvertCache* cache, const std::function<double()>& level, OwnResult& result)
        : cache_(cache), level_(level), result_(result) {}

    struct Converted {
        std::string bytes;
        std::string warning;  // a picture that will look blurred
    };

    // The file converted, or the reason it cannot be (Rejected).
    Converted convert(const std::string& path, OwnKind kind) {
        const std::string bytes = convert::readInput(
            path, kind == OwnKind::Sound ? convert::maxSoundBytes : convert::maxPictureBytes);
        std::string key = convert::contentHash(bytes) + "-v" + conversionVersion;
        if (kind == OwnKind::Sound) {
            if (!levelKnown_) {
                target_ = level_();
                levelKnown_ = true;
            }
            char level[32];
            std::snprintf(level, sizeof level, "%.1f", target_);
            key += std::string("-") + level + ".ogg";
        } else {
            key += ".jpg";
        }
        const std::string refused = refusalName(key);
        if (auto r = refusals_.find(key); r != refusals_.end()) throw r->second;
        if (cache_) {
            try {
                if (std::optional<std::string> cached = data::readOwnFileAt(
                        cache_->folder, key, data::inFolder(cache_->path, key))) {
                    result_.cacheFilesUsed.push_back(key);
                    return {*cached, ""};
                }
            } catch (const data::ReadError&) {
                // unreadable: convert it again, and the new file takes its place
            }
            if (std::optional<convert::Rejected> r = recalledRefusal(*cache_, refused)) {
                result_.cacheFilesUsed.push_back(refused);
                refusals_.emplace(key, *r);
                throw *r;
            }
        }
        Converted converted;
        try {
            if (kind == OwnKind::Sound) {
                converted.bytes = convert::convertSound(bytes, target_, &decoder_).ogg;
            } else {
                convert::Picture picture = convert::convertPicture(bytes, &decoder_);
                converted = {std::move(picture.jpeg), std::move(picture.warning)};
            }
        } catch (const convert::Rejected& r) {
            if (r.tryAgain) throw;
            refusals_.emplace(key, r);
            if (cache_) {
                rememberRefusal(*cache_, refused, r);
                result_.cacheFilesUsed.push_back(refused);
            }
            throw;
        }
        // A small picture is quick to convert and is not kept, so its warning comes every time.
        if (cache_ && converted.warning.empty()) {
            data::replaceFileAt(cache_->folder, key, data::inFolder(cache_->path, key),
                                converted.bytes, true);
            result_.cacheFilesUsed.push_back(key);
        }
        return converted;
    }

  private:
    const ConvertCache* cache_;
    const std::function<double()>& level_;
    OwnResult& result_;
    bool levelKnown_ = false;
    double target_ = 0;
    // Started at the first file that is not in the cache, kept for the others.
    convert::Decoder decoder_;
    // By conversion key: the same content under another name is not decoded again.
    std::map<std::string, convert::Rejected> refusals_;
};

void addFolder(const std::string& folder, std::optional<OwnKind> only,
               const data::Language* language, Converter& converter, OwnResult& result) {
    // name -> the file that gives it, per kind: the first one, unless it cannot be converted
    std::map<std::string, std::string> takenSounds;
    std::map<std::string, std::string> takenPictures;
    for (const OwnEntry& e : readOwnFolder(folder, only, language)) {
        // A file's name is the parent's to choose: it may hold a newline or a terminal's escape.
        auto say = [&](const std::string& line) { result.lines.push_back(data::escaped(line)); };
        auto leaveOut = [&](const std::string& line) {
            say(line);
            result.leftOut.push_back(result.lines.back());
            ++result.ignored;
        };
        auto ignore = [&](const std::string& why) { leaveOut(e.fileName + ": " + why); };
        if (!e.name) {
            leaveOut(e.note);
            continue;
        }
        auto& seen = *e.kind == OwnKind::Sound ? takenSounds : takenPictures;
        auto [it, added] = seen.try_emplace(*e.name, e.fileName);
        if (!added) {
            ignore(it->second + " is already " + ownUse(*e.name, *e.kind) +
                   "; remove one of the two");
            continue;
        }
        try {
            auto converted = converter.convert(e.path, *e.kind);
            (*e.kind == OwnKind::Sound ? result.sounds : result.pictures)[*e.name] =
                std::move(converted.bytes);
            say(e.fileName + ": " + ownUse(*e.name, *e.kind) +
                (converted.warning.empty() ? "" : "; " + converted.warning));
        } catch (const convert::Rejected& r) {
            // Whichever helper failed (the file's, or the one measuring the default voices'
            // level for it), a failure that is not the file's own makes the next build try it.
            result.tryAgain = result.tryAgain || r.tryAgain;
            seen.erase(*e.name);
            ignore(std::string(refused) + r.what() + "; " + fixFor(r, *e.kind));
        }
    }
}

Naming nameOwn(const std::string& fileName, const Names& names) {
    const std::string ext = extensionOf(fileName);
    const std::string name = fileName.substr(0, fileName.size() - ext.size());
    const bool picture = names.asked.size() == names.words.size();
    if (names.has(name)) return {names.english(name), "", std::nullopt};
    const std::string lowExt = lower(ext);
    if (picture && name.size() == 1) {
        auto word = names.words.find(lower(name));
        if (word != names.words.end())
            return {std::nullopt,
                    fileName + ": pictures are named after the word; rename it " + word->second +
                        lowExt,
                    word->second};
    }
    if (names.has(lower(name)))
        return {std::nullopt,
                fileName + ": names are lower case; rename it " + lower(name) + lowExt,
                lower(name)};
    if (std::optional<std::string> guess = meant(name, names))
        return {std::nullopt,
                fileName + ": did you mean " + *guess + "? Rename it " + *guess + lowExt, guess};
    if (picture)
        return {std::nullopt,
                fileName +
                    ": Pindle shows pictures only for its 26 words (apple, "
                    "butterfly, … zebra); " +
                    name + " is not one of them",
                std::nullopt};
    return {std::nullopt,
            fileName + ": Pindle never asks for a sound named " + name +
                "; Pindle Studio and the parents' guide list the names",
            std::nullopt};
}

}  // namespace

Naming nameOwnFile(const std::string& fileName, OwnKind kind) {
    return nameOwn(fileName, Names(kind, nullptr));
}

std::vector<OwnEntry> readOwnFolder(const std::string& folder, std::optional<OwnKind> only,
                                    const data::Language* language) {
    std::optional<Names> soundNames, pictureWords;  // made when a file of the kind comes
    std::map<std::string, std::string> takenSounds, takenPictures;
    std::vector<OwnEntry> entries;
    for (Listed& e : list(folder)) {
        OwnEntry o;
        o.fileName = std::move(e.fileName);
        o.path = std::move(e.path);
        if (convert::accepts(FileKind::Sound, o.fileName)) o.kind = OwnKind::Sound;
        if (convert::accepts(FileKind::Picture, o.fileName)) o.kind = OwnKind::Picture;
        if (e.folder) {
            o.kind.reset();
            o.note = o.fileName + ": a folder; Pindle reads only the files right in " +
                     (only ? ownPath(*only) : folder);
        } else if (!o.kind) {
            o.note =
                o.fileName + ": " +
                convert::notRead(only == OwnKind::Picture ? FileKind::Picture : FileKind::Sound,
                                 o.fileName);
        } else if (only && *o.kind != *only) {
            o.note = o.fileName + ": a " + kindWord(*o.kind) + " among the " + kindWord(*only) +
                     "s; move it to " + ownPath(*o.kind);
        } else {
            std::optional<Names>& names = *o.kind == OwnKind::Sound ? soundNames : pictureWords;
            if (!names) names.emplace(*o.kind, language);
            Naming naming = nameOwn(o.fileName, *names);
            o.name = std::move(naming.name);
            o.meant = std::move(naming.meant);
            o.note = std::move(naming.note);
            if (o.name) {
                auto& taken = *o.kind == OwnKind::Sound ? takenSounds : takenPictures;
                auto [it, added] = taken.try_emplace(*o.name, o.fileName);
                if (!added) {
                    o.second = true;
                    o.note = o.fileName + ": " + it->second + " is already " +
                             ownUse(*o.name, *o.kind) + "; remove one of the two";
                }
            }
        }
        entries.push_back(std::move(o));
    }
    return entries;
}

std::vector<std::string> refusalsIn(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        // Drops the two spaces that convertOwn puts before a line under a heading. The summary's
        // "files ignored, see above" is not picked up, having no ": " right before "ignored".
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos &&
            line.find(std::string(": ") + refused, start) != std::string::npos)
            lines.push_back(line.substr(start));
    }
    return lines;
}

bool isConvertedName(const std::string& name) {
    // 64 hex digits, "-v", the version digits, then "-<level>.ogg" or ".jpg"; ".refused" after it
    // for a refusal's record.
    const std::string fileName = name.ends_with(refusalSuffix)
                                     ? name.substr(0, name.size() - std::strlen(refusalSuffix))
                                     : name;
    // The length comes first because compare() throws when position 64 is past the end of the
    // string.
    if (fileName.size() < 68 || fileName.compare(64, 2, "-v") != 0) return false;
    for (size_t i = 0; i < 64; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(fileName[i]))) return false;
    size_t i = 66;
    while (i < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[i]))) ++i;
    // At least one digit must follow "-v", but any number will do, so conversions made under an
    // earlier version are recognised as well.
    if (i == 66) return false;
    const std::string rest = fileName.substr(i);
    if (rest == ".jpg") return true;
    // The shortest tail is six characters, such as "-9.ogg". For "--23.0.ogg" the part checked
    // below is "-23.0".
    if (rest.size() < 6 || rest[0] != '-' || !rest.ends_with(".ogg")) return false;
    return std::all_of(rest.begin() + 1, rest.end() - 4, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

const char* ownSubfolder(OwnKind kind) {
    return kind == OwnKind::Sound ? data::layout::soundsFolder : data::layout::picturesFolder;
}

std::string ownPath(OwnKind kind) {
    return data::inFolder(data::layout::ownFolder, ownSubfolder(kind));
}

std::string ownUse(const std::string& name, OwnKind kind) {
    if (kind == OwnKind::Picture)
        return "the picture for " + letterOfWord(name) + " (" + name + ")";
    const data::Row* row = data::findRow(name);
    // A sound without a row in the key tables is described by its bare name.
    return row ? data::whatItIs(*row) : name;
}

std::string ownSummary(const OwnResult& own) {
    const size_t sounds = own.sounds.size(), pictures = own.pictures.size();
    std::string text = std::to_string(sounds) + " own sound" + (sounds == 1 ? "" : "s") + " and " +
                       std::to_string(pictures) + " own picture" + (pictures == 1 ? "" : "s");
    if (own.ignored > 0)
        text += " (" + std::to_string(own.ignored) + " file" + (own.ignored == 1 ? "" : "s") +
                " ignored, see above)";
    return text;
}

OwnResult convertOwn(const std::string& own, bool flat, const ConvertCache* cache,
                     const std::function<double()>& level, const data::Language* language) {
    OwnResult result;
    if (flat) {
        Converter converter(cache, level, result);
        addFolder(own, std::nullopt, language, converter, result);
        return result;
    }
    // The lines of each folder, after a heading, so "a.ogg" is never ambiguous.
    for (OwnKind kind : {OwnKind::Sound, OwnKind::Picture}) {
        const std::string folder = data::inFolder(own, ownSubfolder(kind));
        OwnResult part;
        part.cacheFilesUsed = std::move(result.cacheFilesUsed);
        Converter partConverter(cache, level, part);
        addFolder(folder, kind, language, partConverter, part);
        result.cacheFilesUsed = std::move(part.cacheFilesUsed);
        if (!part.lines.empty()) {
            result.lines.push_back(ownPath(kind) + ":");
            for (std::string& line : part.lines) result.lines.push_back("  " + line);
        }
        result.ignored += part.ignored;
        result.leftOut.insert(result.leftOut.end(), part.leftOut.begin(), part.leftOut.end());
        result.tryAgain = result.tryAgain || part.tryAgain;
        result.sounds.merge(part.sounds);
        result.pictures.merge(part.pictures);
    }
    return result;
}

}  // namespace pindle::pack

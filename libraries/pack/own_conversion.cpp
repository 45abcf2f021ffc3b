// The conversion of a parent's own files into the form Pindle uses, kept by content between
// builds, and the lines the build says of each.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "data/escape.h"
#include "data/files.h"
#include "data/text.h"
#include "pack/own_files.h"
#include "pack/refusals.h"
#include "pack/report.h"

namespace pindle::pack {

namespace {

// Bumped whenever a conversion gives other bytes for the same input, so old cache files go unused.
constexpr const char* conversionVersion = "2";

std::string fixFor(const convert::Rejected& r, OwnKind kind) {
    if (r.tryAgain) return data::tr("it is tried again next time");
    switch (r.kind) {
        case convert::Rejected::Silent:
            return data::tr("record it again, closer to the microphone");
        case convert::Rejected::TooLong:
            return data::tr("cut it shorter");
        case convert::Rejected::TooLarge:
            return kind == OwnKind::Sound ? data::tr("cut it shorter")
                                          : data::tr("save a smaller copy");
        case convert::Rejected::Unreadable:
            break;
    }
    return kind == OwnKind::Sound ? data::tr("save it again as WAV, FLAC, Ogg, Opus or MP3")
                                  : data::tr("save it again as JPEG or PNG");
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
    // By path: what each file the rule asked about became.
    std::map<std::string, Converter::Converted> converted;
    const OwnRefusal convertIt = [&](const OwnEntry& e) -> std::optional<std::string> {
        try {
            converted.emplace(e.path, converter.convert(e.path, *e.kind));
            return std::nullopt;
        } catch (const convert::Rejected& r) {
            // Whichever helper failed (the file's, or the one measuring the default voices'
            // level for it), a failure that is not the file's own makes the next build try it.
            result.tryAgain = result.tryAgain || r.tryAgain;
            return refusalLine(e.fileName, std::string(r.what()) + "; " + fixFor(r, *e.kind));
        }
    };
    for (const OwnEntry& e : readOwnFolder(folder, only, convertIt, language)) {
        // A file's name is the parent's to choose: it may hold a newline or a terminal's escape.
        if (!e.answers()) {
            result.lines.push_back(data::escaped(e.note));
            result.leftOut.push_back(result.lines.back());
            ++result.ignored;
            continue;
        }
        Converter::Converted& c = converted.at(e.path);
        const std::string use = e.fileName + ": " + ownUse(*e.name, *e.kind);
        result.lines.push_back(data::escaped(c.warning.empty() ? use : use + "; " + c.warning));
        (*e.kind == OwnKind::Sound ? result.sounds : result.pictures)[*e.name] = std::move(c.bytes);
    }
}

}  // namespace

bool isConvertedName(const std::string& name) {
    // 64 hex digits, "-v", the version digits, then "-<level>.ogg" or ".jpg"; ".refused" after it
    // for a refusal's record.
    const std::string fileName = name.ends_with(refusalSuffix)
                                     ? name.substr(0, name.size() - std::strlen(refusalSuffix))
                                     : name;
    if (fileName.size() < 68 || fileName.compare(64, 2, "-v") != 0) return false;
    for (size_t i = 0; i < 64; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(fileName[i]))) return false;
    size_t i = 66;
    while (i < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[i]))) ++i;
    if (i == 66) return false;
    const std::string rest = fileName.substr(i);
    if (rest == ".jpg") return true;
    if (rest.size() < 6 || rest[0] != '-' || !rest.ends_with(".ogg")) return false;
    return std::all_of(rest.begin() + 1, rest.end() - 4, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

std::string ownSummary(const OwnResult& own) {
    using data::fill, data::trn;
    const size_t sounds = own.sounds.size(), pictures = own.pictures.size();
    std::string text = fill(
        trn("{0} own sound and {1}", "{0} own sounds and {1}", sounds),
        {std::to_string(sounds),
         fill(trn("{0} own picture", "{0} own pictures", pictures), {std::to_string(pictures)})});
    if (own.ignored > 0)
        text += " " + fill(trn("({0} file ignored, see above)", "({0} files ignored, see above)",
                               own.ignored),
                           {std::to_string(own.ignored)});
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
            result.lines.push_back(data::escaped(reportHeading(kind)));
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

#include "pack/refusals.h"

#include "data/files.h"

namespace pindle_pack {

std::string refusalName(const std::string& converted) { return converted + refusalSuffix; }

// A record is "KIND\nREASON", the kind as a digit.
std::optional<pindle_convert::Rejected> recalledRefusal(const ConvertCache& cache,
                                                        const std::string& name) {
    using pindle_convert::Rejected;
    std::optional<std::string> record;
    try {
        record =
            vantor::readOwnFileAt(cache.folder, name, vantor::inFolder(cache.path, name), 4096);
    } catch (const vantor::ReadError&) {
        return std::nullopt;
    }
    if (!record || record->size() < 3 || (*record)[1] != '\n') return std::nullopt;
    const int kind = (*record)[0] - '0';
    if (kind < Rejected::Unreadable || kind > Rejected::TooLarge) return std::nullopt;
    return Rejected(Rejected::Kind(kind), record->substr(2));
}

void rememberRefusal(const ConvertCache& cache, const std::string& name,
                     const pindle_convert::Rejected& refusal) {
    vantor::replaceFileAt(cache.folder, name, vantor::inFolder(cache.path, name),
                          std::to_string(int(refusal.kind)) + "\n" + refusal.what(), true);
}

}  // namespace pindle_pack

/*
 * Keeps a file's refusal as a small text record in the conversion cache, so that a later build can
 * give the same verdict without decoding. What rememberRefusal writes, recalledRefusal parses
 * back; a record it cannot make sense of counts as none.
 */
#include "pack/refusals.h"

#include "data/files.h"

namespace pindle::pack {

std::string refusalName(const std::string& converted) { return converted + refusalSuffix; }

// A record is "KIND\nREASON", the kind as a digit.
std::optional<convert::Rejected> recalledRefusal(const ConvertCache& cache,
                                                 const std::string& name) {
    using convert::Rejected;
    std::optional<std::string> record;
    try {
        record = data::readOwnFileAt(cache.folder, name, data::inFolder(cache.path, name), 4096);
    } catch (const data::ReadError&) {
        return std::nullopt;
    }
    // The shortest record taken is three bytes: the digit, the newline and one byte of reason.
    if (!record || record->size() < 3 || (*record)[1] != '\n') return std::nullopt;
    const int kind = (*record)[0] - '0';
    // Checked before the cast, so a damaged first byte never becomes a Kind that does not exist:
    // 'x' would give 120 - 48 = 72.
    if (kind < Rejected::Unreadable || kind > Rejected::TooLarge) return std::nullopt;
    return Rejected(Rejected::Kind(kind), record->substr(2));
}

void rememberRefusal(const ConvertCache& cache, const std::string& name,
                     const convert::Rejected& refusal) {
    // The kind has to stay a single digit, as the reader expects the newline at index 1.
    data::replaceFileAt(cache.folder, name, data::inFolder(cache.path, name),
                        std::to_string(int(refusal.kind)) + "\n" + refusal.what(), true);
}

}  // namespace pindle::pack

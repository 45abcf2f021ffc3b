#include "pack/report_text.h"

#include <vector>

#include "convert/reasons.h"

namespace pindle::pack {

namespace report {

std::span<const data::Sentence> all() {
    // Tried in order: a sentence before any that would match a part of it, the joins last.
    static const std::vector<data::Sentence> every = [] {
        std::vector<data::Sentence> v = {voicesGone,
                                         ignored,
                                         triedAgain,
                                         recordCloser,
                                         cutShorter,
                                         smallerCopy,
                                         saveSound,
                                         savePicture,
                                         already,
                                         byWord,
                                         lowerCase,
                                         meant,
                                         notAWord,
                                         notAName,
                                         aFolder,
                                         soundAmongPictures,
                                         pictureAmongSounds,
                                         pictureFor,
                                         word,
                                         letter,
                                         digit,
                                         key,
                                         ownSounds,
                                         ownPictures,
                                         sounds,
                                         pictures,
                                         files};
        const auto reasons = convert::reasons::all();
        v.insert(v.end(), reasons.begin(), reasons.end());
        v.insert(v.end(), {summary, fileLine, withWarning, ownCountsIgnored, ownCounts});
        return v;
    }();
    return every;
}

}  // namespace report

std::string shownReport(std::string_view english) { return data::shown(english, report::all()); }

}  // namespace pindle::pack

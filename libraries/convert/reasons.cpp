#include "convert/reasons.h"

namespace pindle::convert {

namespace reasons {

std::span<const data::Sentence> all() {
    // The longer sentence before the one it begins with.
    static constexpr data::Sentence every[] = {decoderNonsense,
                                               decoderAnswered,
                                               blurred,
                                               noPixels,
                                               claimsPixels,
                                               largerThan,
                                               decodeTime,
                                               decodeMemory,
                                               decoderStuck,
                                               decodeLate,
                                               decoderStopped,
                                               decoderCrashed,
                                               decoderFailed,
                                               notPictureWhy,
                                               notPicture,
                                               notSoundFile,
                                               notPlayable,
                                               longerAtRate,
                                               longerThanTwoMinutes,
                                               damaged,
                                               notEncoded,
                                               notResampled,
                                               noSound,
                                               silent,
                                               tooLong,
                                               soundNoExtension,
                                               pictureNoExtension,
                                               soundNotRead,
                                               pictureNotRead};
    return every;
}

}  // namespace reasons

std::string shownReason(std::string_view english) { return data::shown(english, reasons::all()); }

}  // namespace pindle::convert

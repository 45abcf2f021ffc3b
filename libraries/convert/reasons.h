// Why a parent's file is refused, as a build keeps it (in a refusal's record and the report, read
// back by later builds and by Studio): in English, with {N} for its values. `shownReason` puts one
// in the desktop's language where it is shown.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "data/text.h"

namespace pindle::convert::reasons {

using data::sentence;

inline constexpr data::Sentence decoderAnswered = sentence("its decoder answered {0}");
inline constexpr data::Sentence noPixels = sentence("it declares a picture without pixels");
inline constexpr data::Sentence claimsPixels =
    sentence("it claims {0}×{1} pixels, more than any photo");
inline constexpr data::Sentence largerThan = sentence("larger than {0}");
inline constexpr data::Sentence decodeTime = sentence("decoding it takes longer than {0} seconds");
inline constexpr data::Sentence decodeMemory =
    sentence("decoding it takes more than {0} of memory");
inline constexpr data::Sentence decoderNonsense = sentence("its decoder answered what it cannot");
inline constexpr data::Sentence decoderStuck =
    sentence("its decoder stopped taking the file in; it was ended after {0} seconds");
inline constexpr data::Sentence decodeLate = sentence("decoding it did not end within {0} seconds");
inline constexpr data::Sentence decoderStopped =
    sentence("its decoder was stopped from outside (signal {0})");
inline constexpr data::Sentence decoderCrashed = sentence("its decoder crashed on it (signal {0})");
inline constexpr data::Sentence decoderFailed = sentence("its decoder failed on it");
inline constexpr data::Sentence notPicture = sentence("not a picture Pindle can read");
inline constexpr data::Sentence notPictureWhy = sentence("not a picture Pindle can read ({0})");
inline constexpr data::Sentence notSoundFile = sentence("not a sound file Pindle can read ({0})");
inline constexpr data::Sentence notPlayable =
    sentence("not a sound Pindle can play ({0} channels at {1} Hz)");
inline constexpr data::Sentence longerAtRate =
    sentence("longer than {0} seconds, the most Pindle reads at {1} Hz");
inline constexpr data::Sentence longerThanTwoMinutes = sentence("longer than two minutes");
inline constexpr data::Sentence damaged = sentence("damaged ({0})");
inline constexpr data::Sentence notEncoded = sentence("its sound cannot be encoded ({0})");
inline constexpr data::Sentence notResampled =
    sentence("its sound cannot be converted from {0} Hz ({1})");
inline constexpr data::Sentence noSound = sentence("it holds no sound at all");
inline constexpr data::Sentence silent = sentence("it is silent");
inline constexpr data::Sentence tooLong =
    sentence("it is {0} seconds long without its silence; a key's sound should last at most {1}");
inline constexpr data::Sentence soundNoExtension = sentence(
    "Pindle does not read files without an extension; save it as WAV, FLAC, Ogg, Opus or MP3");
inline constexpr data::Sentence blurred = sentence(
    "it is only {0}×{1} pixels, so it will look blurred; a picture at least {2} pixels "
    "wide or high looks sharp");
inline constexpr data::Sentence pictureNoExtension =
    sentence("Pindle does not read files without an extension; save it as JPEG or PNG");
inline constexpr data::Sentence soundNotRead =
    sentence("Pindle does not read {0} files; save it as WAV, FLAC, Ogg, Opus or MP3");
inline constexpr data::Sentence pictureNotRead =
    sentence("Pindle does not read {0} files; save it as JPEG or PNG");

// Every one of them, for `shown`.
std::span<const data::Sentence> all();

}  // namespace pindle::convert::reasons

namespace pindle::convert {

// A refusal's reason (or a text holding such lines) in the desktop's language.
std::string shownReason(std::string_view english);

}  // namespace pindle::convert

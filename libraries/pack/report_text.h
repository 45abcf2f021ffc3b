// What a build says, as it keeps it: the report (cache/report), the files it left out
// (cache/left-out) and what `check` says of an own folder are written in English, the form Studio
// and later builds read back, and put in the desktop's language where they are shown
// (`shownReport`): pindle-pack's lines, the launcher's notification, Studio's list.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "data/catalogue.h"
#include "data/text.h"

namespace pindle::pack::report {

using data::joined;
using data::plural;
using data::sentence;

// The line of every build after the own files' lines.
inline constexpr data::Sentence summary = joined("{0}; {1} and {2} from the default set", 0b111);
inline constexpr data::Sentence sounds = plural("{0} sound", "{0} sounds", 0);
inline constexpr data::Sentence pictures = plural("{0} picture", "{0} pictures", 0);
inline constexpr data::Sentence voicesGone = sentence(
    "voices/: no longer read (the default voices come with Pindle now); put your own "
    "recordings in own/sounds/");

// The lines of the own files, as the rule that names them writes them (`readOwnFolder`,
// `convertOwn`): the file's name, then what it gives or why it is left out.
inline constexpr data::Sentence fileLine = joined("{0}: {1}", 0b10);
inline constexpr data::Sentence ignored = joined("ignored, {0}; {1}", 0b11);
inline constexpr data::Sentence triedAgain = sentence("it is tried again next time");
inline constexpr data::Sentence recordCloser =
    sentence("record it again, closer to the microphone");
inline constexpr data::Sentence cutShorter = sentence("cut it shorter");
inline constexpr data::Sentence smallerCopy = sentence("save a smaller copy");
inline constexpr data::Sentence saveSound =
    sentence("save it again as WAV, FLAC, Ogg, Opus or MP3");
inline constexpr data::Sentence savePicture = sentence("save it again as JPEG or PNG");
inline constexpr data::Sentence already = joined("{0} is already {1}; remove one of the two", 0b10);
inline constexpr data::Sentence byWord =
    sentence("pictures are named after the word; rename it {0}");
inline constexpr data::Sentence lowerCase = sentence("names are lower case; rename it {0}");
inline constexpr data::Sentence meant = sentence("did you mean {0}? Rename it {1}");
inline constexpr data::Sentence notAWord = sentence(
    "Pindle shows pictures only for its 26 words (apple, butterfly, … zebra); {0} is not one of "
    "them");
inline constexpr data::Sentence notAName = sentence(
    "Pindle never asks for a sound named {0}; Pindle Studio and the parents' guide list the names");
inline constexpr data::Sentence aFolder =
    sentence("a folder; Pindle reads only the files right in {0}");
inline constexpr data::Sentence soundAmongPictures =
    sentence("a sound among the pictures; move it to {0}");
inline constexpr data::Sentence pictureAmongSounds =
    sentence("a picture among the sounds; move it to {0}");
inline constexpr data::Sentence pictureFor = sentence("the picture for {0} ({1})");
inline constexpr data::Sentence letter = data::what::letter;
inline constexpr data::Sentence word = data::what::word;
inline constexpr data::Sentence digit = data::what::digit;
inline constexpr data::Sentence key = data::what::key;
inline constexpr data::Sentence withWarning = joined("{0}; {1}", 0b11);
inline constexpr data::Sentence ownCounts = joined("{0} and {1}", 0b11);
inline constexpr data::Sentence ownCountsIgnored =
    joined("{0} and {1} ({2} ignored, see above)", 0b111);
inline constexpr data::Sentence ownSounds = plural("{0} own sound", "{0} own sounds", 0);
inline constexpr data::Sentence ownPictures = plural("{0} own picture", "{0} own pictures", 0);
inline constexpr data::Sentence files = plural("{0} file", "{0} files", 0);

std::span<const data::Sentence> all();

}  // namespace pindle::pack::report

namespace pindle::pack {

// A build's report, its left-out lines or what `check` says, in the desktop's language: every
// line the build writes, with the reasons a file is refused for.
std::string shownReport(std::string_view english);

}  // namespace pindle::pack

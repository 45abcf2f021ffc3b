// What the build makes of the helper's answers. The helper runs the decoders on a parent's file,
// so a file that takes over a decoder can make it answer anything: every answer is read here as
// outside data, held to what the helper could have made of an honest file, and anything else is
// that file's refusal. The helper's own words (decoder_main.cpp): "WIDTH HEIGHT SOURCEWIDTH
// SOURCEHEIGHT\n" and a JPEG for a picture, "WIDTH HEIGHT\n" and RGB for pixels, "SECONDS
// LOUDNESS LEADCUT\n" and Ogg Vorbis for a sound, "LUFS\n" for a loudness.
#pragma once

#include <string_view>

#include "convert/convert.h"

namespace pindle::convert::answer {

// A sound converted to `targetLufs`: decoded again here (libvorbisfile, the library Pindle plays
// it with), never further than a key's sound may last: mono Vorbis at storedSoundRate, at most
// maxSoundSeconds, no louder than the target and no peak above full scale. Its length and
// loudness are what this reading measured, not what the helper said.
Sound sound(std::string_view answer, double targetLufs);

// A loudness: a number a measurement can give (-inf for silence).
double loudness(std::string_view answer);

// A picture fitting a square of `side`: a whole JPEG whose header gives the size the answer
// says, from an original no larger than any photo.
Picture picture(std::string_view answer, int side);

// Pixels fitting a square of `side`, three bytes each.
Pixels pixels(std::string_view answer, int side);

}  // namespace pindle::convert::answer

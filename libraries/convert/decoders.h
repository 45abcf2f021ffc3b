// The decoders themselves, run in this process. Only the decoding helper (decoder_main.cpp) calls
// them: everywhere else a parent's file is decoded in a child process with limits (convert.h).
#pragma once

#include <string>
#include <string_view>

#include "convert/convert.h"

namespace pindle::convert::here {

Sound convertSound(std::string_view bytes, double targetLufs);
double soundLoudness(std::string_view bytes);

// The picture turned upright, flattened onto white, in sRGB, shrunk while it is decoded so that
// it fits a square of `side`.
Picture convertPicture(std::string_view bytes, int side);
Pixels picturePixels(std::string_view bytes, int side);

}  // namespace pindle::convert::here

// The converters as the rest of Pindle calls them: each hands the bytes to pindle-decode and holds
// its answer to what an honest one could be (answer.h).
#include <algorithm>
#include <cstdio>
#include <optional>

#include "convert/answer.h"
#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "convert/reasons.h"
#include "data/picture_size.h"

namespace pindle::convert {

namespace {

std::string ask(Decoder* decoder, const std::string& mode, const std::string& arg,
                std::string_view input) {
    std::optional<Decoder> own;
    if (!decoder) decoder = &own.emplace();
    return decoder->run(mode, arg, input);
}

// Our own reading of the header comes first: a picture that declares too much is refused at once,
// without starting a decoder.
void checkHeader(const std::string& bytes) {
    const std::optional<data::DeclaredSize> size = data::declaredSize(bytes);
    if (!size) return;
    if (size->empty) throw Rejected(Rejected::Unreadable, reasons::noPixels.one);
    if (double(size->width) * double(size->height) > double(data::limits::ownPicturePixels))
        throw Rejected(Rejected::TooLarge,
                       data::fill(reasons::claimsPixels.one,
                                  {std::to_string(size->width), std::to_string(size->height)}));
}

}  // namespace

Picture convertPicture(const std::string& bytes, Decoder* decoder) {
    checkHeader(bytes);
    Picture r =
        answer::picture(ask(decoder, "picture", std::to_string(pictureSide), bytes), pictureSide);
    if (r.sourceWidth > 0 && std::max(r.sourceWidth, r.sourceHeight) < sharpSide)
        r.warning = data::fill(reasons::blurred.one,
                               {std::to_string(r.sourceWidth), std::to_string(r.sourceHeight),
                                std::to_string(sharpSide)});
    return r;
}

Pixels picturePixels(const std::string& bytes, int side, Decoder* decoder) {
    checkHeader(bytes);
    return answer::pixels(ask(decoder, "pixels", std::to_string(side), bytes), side);
}

Sound convertSound(std::string_view bytes, double targetLufs, Decoder* decoder) {
    char level[32];
    std::snprintf(level, sizeof level, "%.6f", targetLufs);
    return answer::sound(ask(decoder, "sound", level, bytes), targetLufs);
}

double soundLoudness(std::string_view bytes, Decoder* decoder) {
    return answer::loudness(ask(decoder, "loudness", "-", bytes));
}

}  // namespace pindle::convert

// The converters as the rest of Pindle calls them: each hands the bytes to pindle-decode and reads
// its answer, "HEADER\nPAYLOAD" (decoder_main.cpp writes it).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "convert/convert.h"
#include "convert/decoder_process.h"
#include "data/picture_size.h"

namespace pindle::convert {

namespace {

struct Answer {
    std::string header;
    std::string payload;
};

// Rejected thrown by run() passes straight through to the caller; a malformed answer is a
// runtime_error instead, as it says nothing about the file.
Answer answer(Decoder* decoder, const std::string& mode, const std::string& arg,
              std::string_view input) {
    // Declared outside the if so that a decoder started for this call outlives run(); its
    // destructor then ends the child and waits for it.
    std::optional<Decoder> own;
    if (!decoder) decoder = &own.emplace();
    const std::string out = decoder->run(mode, arg, input);
    // Only the first newline separates: the payload is binary and may hold more of them.
    const size_t nl = out.find('\n');
    if (nl == std::string::npos) throw std::runtime_error("pindle-decode gave no answer");
    return {out.substr(0, nl), out.substr(nl + 1)};
}

// Our own reading of the header comes first: a picture that declares too much is refused at once,
// without starting a decoder.
void checkHeader(const std::string& bytes) {
    const std::optional<data::DeclaredSize> size = data::declaredSize(bytes);
    // A size we cannot read is no refusal: the decoder judges the file.
    if (!size) return;
    if (size->empty) throw Rejected(Rejected::Unreadable, "it declares a picture without pixels");
    // Multiplied as doubles, so huge declared sides cannot overflow an integer.
    if (double(size->width) * double(size->height) > double(data::limits::ownPicturePixels))
        throw Rejected(Rejected::TooLarge, "it claims " + std::to_string(size->width) + "×" +
                                               std::to_string(size->height) +
                                               " pixels, more than any photo");
}

// Result and mode must agree: Pixels with "pixels", whose header has two numbers, Picture with
// "picture", whose header has four.
template <typename Result>
Result picture(const std::string& bytes, const char* mode, int side, Decoder* decoder) {
    checkHeader(bytes);
    Answer a = answer(decoder, mode, std::to_string(side), bytes);
    Result r;
    if (std::sscanf(a.header.c_str(), "%d %d", &r.width, &r.height) != 2)
        throw std::runtime_error("pindle-decode gave no size");
    if constexpr (std::is_same_v<Result, Pixels>) {
        // Three bytes a pixel, so 960×540 must bring 1,555,200 bytes; whoever walks the rows by
        // width and height relies on it.
        if (a.payload.size() != size_t(r.width) * size_t(r.height) * 3)
            throw std::runtime_error("pindle-decode gave pixels of the wrong size");
        r.rgb = std::move(a.payload);
    } else {
        // The starred fields are skipped and not counted: "960 720 400 300" stores 400 and 300 and
        // returns 2.
        if (std::sscanf(a.header.c_str(), "%*d %*d %d %d", &r.sourceWidth, &r.sourceHeight) != 2)
            throw std::runtime_error("pindle-decode gave no size of the original");
        r.jpeg = std::move(a.payload);
        // A drawing comes with width 0 and gets no warning. 400×300 is warned about; 300×480 is
        // not, as its longer side reaches sharpSide.
        if (r.sourceWidth > 0 && std::max(r.sourceWidth, r.sourceHeight) < sharpSide)
            r.warning = "it is only " + std::to_string(r.sourceWidth) + "×" +
                        std::to_string(r.sourceHeight) +
                        " pixels, so it will look blurred; a picture at least " +
                        std::to_string(sharpSide) + " pixels wide or high looks sharp";
    }
    return r;
}

}  // namespace

Picture convertPicture(const std::string& bytes, Decoder* decoder) {
    return picture<Picture>(bytes, "picture", pictureSide, decoder);
}

Pixels picturePixels(const std::string& bytes, int side, Decoder* decoder) {
    return picture<Pixels>(bytes, "pixels", side, decoder);
}

Sound convertSound(std::string_view bytes, double targetLufs, Decoder* decoder) {
    char level[32];
    // The level travels as text, -20 as "-20.000000", and the helper reads it back with strtod.
    std::snprintf(level, sizeof level, "%.6f", targetLufs);
    Answer a = answer(decoder, "sound", level, bytes);
    Sound s;
    if (std::sscanf(a.header.c_str(), "%lf %lf %lf", &s.seconds, &s.loudness, &s.leadCut) != 3)
        throw std::runtime_error("pindle-decode gave no length");
    s.ogg = std::move(a.payload);
    return s;
}

double soundLoudness(std::string_view bytes, Decoder* decoder) {
    // The dash fills the argument's place: the helper splits the request at blanks and stops
    // reading when one of its three fields is missing.
    const Answer a = answer(decoder, "loudness", "-", bytes);
    // -inf for silence, which strtod reads back.
    return std::strtod(a.header.c_str(), nullptr);
}

}  // namespace pindle::convert

// Converting one of a parent's own files into what Pindle plays or shows: any common sound format
// to a trimmed Ogg Vorbis at a set loudness, any common picture format to a JPEG whose longer side
// is 960 pixels. No GUI, no files written: bytes in, bytes out. Every file is decoded in a child
// process held to decodeMemoryBytes and decodeCpuSeconds (decoder_process.h), so a file made to
// exhaust the machine, or a decoder's fault, costs no more than that and ends in Rejected.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/limits.h"

namespace pindle::convert {

// The child process the decoding runs in (decoder_process.h). The functions below that take one
// use it, and it stays for the next file; without one, each call starts its own.
class Decoder;

// A file that cannot become a sound or a picture. what() is the reason alone, in words for a
// parent ("it is silent"); the caller names the file.
class Rejected : public std::runtime_error {
  public:
    enum Kind { Unreadable, Silent, TooLong, TooLarge };
    Rejected(Kind kind, const std::string& reason, bool tryAgain = false)
        : std::runtime_error(reason), kind(kind), tryAgain(tryAgain) {}
    Kind kind;
    // Not the file's fault: its decoder was stopped from outside (the OOM killer) or did not end
    // in time on a busy machine. The file is tried again next time, not remembered as refused.
    bool tryAgain;
};

// What one file may be before it is read at all.
inline constexpr size_t maxSoundBytes = data::limits::entryBytes;
inline constexpr size_t maxPictureBytes = data::limits::entryBytes;
// A key's sound after its silence is cut; longer ones are refused, not cut.
inline constexpr double maxSoundSeconds = 5.0;

// data::readFile, failing with Rejected and the reason alone, as the converters do.
std::string readInput(const std::string& path, size_t limit);

// SHA-256 of `bytes` in hex: the key of a converted file in a cache.
std::string contentHash(std::string_view bytes);

// ---- sounds ----

// Every own sound is stored at one rate, and its peak held below full scale by this much (dBFS):
// the encoder overshoots a little.
inline constexpr int storedSoundRate = 48000;
inline constexpr double soundPeakDb = -1;

struct Sound {
    std::string ogg;      // Ogg Vorbis, mono, at storedSoundRate
    double seconds = 0;   // its length
    double loudness = 0;  // LUFS, as measured after the gain
    double leadCut = 0;   // seconds of silence cut at the start
};

// Any file libsndfile reads (WAV, FLAC, Ogg Vorbis, Opus, MP3, …): mixed to mono, silence cut at
// both ends, resampled to 48 kHz (libsoxr) whatever its rate, set to `targetLufs` (EBU R 128)
// unless that would bring a peak above -1 dBFS, and encoded as Ogg Vorbis. Throws Rejected when it
// cannot be read, is silent, or is longer than maxSoundSeconds once trimmed.
Sound convertSound(std::string_view bytes, double targetLufs, Decoder* decoder = nullptr);

// The same for samples already decoded: one channel of floats at `rate`, as a microphone gives
// them.
Sound convertSamples(const std::vector<float>& mono, int rate, double targetLufs);

// The loudness of a sound file as convertSound measures it (LUFS). Sounds shorter than a
// loudness block are measured as if repeated, so a short "b" counts as loud as it sounds.
double soundLoudness(std::string_view bytes, Decoder* decoder = nullptr);

// The level a set of sounds is at: the median of their loudness.
double medianLoudness(std::vector<double> levels);

// ---- pictures ----

inline constexpr int pictureSide = 960;
// A picture smaller than this on its longer side is blown up more than twice: it is kept, with a
// warning.
inline constexpr int sharpSide = 480;

struct Picture {
    std::string jpeg;
    int width = 0;
    int height = 0;
    int sourceWidth =
        0;  // the parent's picture, as it was; 0 for a drawing (SVG), sharp at any size
    int sourceHeight = 0;
    // For a picture smaller than sharpSide: "it is only 32×32 pixels, so it will look blurred
    // …", the reason alone, as Rejected's; empty otherwise.
    std::string warning;
};

// Any picture libvips reads (JPEG, PNG, GIF, BMP, WebP, TIFF, SVG, HEIC, …): turned upright,
// flattened onto white, scaled so its longer side is pictureSide, and saved as a JPEG of quality
// 90 with 4:2:0 colour, which is what Pindle loads fastest. Throws Rejected; a small picture is
// converted all the same, with its warning.
Picture convertPicture(const std::string& bytes, Decoder* decoder = nullptr);

// 8-bit RGB, row after row, no padding.
struct Pixels {
    std::string rgb;
    int width = 0;
    int height = 0;
};

// The picture as convertPicture makes it, but fitting a square of `side` and decoded: what a
// window shows as a thumbnail or a preview, without decoding the parent's file itself.
Pixels picturePixels(const std::string& bytes, int side, Decoder* decoder = nullptr);

}  // namespace pindle::convert

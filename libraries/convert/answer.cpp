#include "convert/answer.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "convert/loudness.h"
#include "convert/reasons.h"
#include "data/picture_size.h"

namespace pindle::convert::answer {

namespace {

[[noreturn]] void refuse(const std::string& what) {
    throw Rejected(Rejected::Unreadable, data::fill(reasons::decoderAnswered.one, {what}));
}

// The answer's first line split into numbers; its rest is the payload.
struct Parsed {
    std::vector<double> numbers;
    std::string_view payload;
};

Parsed parse(std::string_view answer, size_t count) {
    const size_t nl = answer.find('\n');
    if (nl == std::string_view::npos || nl > 128) refuse("no header");
    Parsed p;
    p.payload = answer.substr(nl + 1);
    std::string_view line = answer.substr(0, nl);
    while (!line.empty()) {
        const size_t space = line.find(' ');
        const std::string word(line.substr(0, space));
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (word == "-inf") {
            p.numbers.push_back(-HUGE_VAL);
            continue;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || error != std::errc() || end != word.data() + word.size() ||
            !std::isfinite(value))
            refuse("a header that is not numbers");
        p.numbers.push_back(value);
    }
    if (p.numbers.size() != count) refuse("a header of the wrong length");
    return p;
}

int side(double value, int most) {
    if (value != std::floor(value) || value < 1 || value > most)
        refuse("a picture of a size it cannot have");
    return int(value);
}

// libvorbisfile reads the answer from memory through these.
struct Reader {
    std::string_view bytes;
    size_t pos = 0;
};

size_t readMemory(void* ptr, size_t size, size_t count, void* source) {
    auto* r = static_cast<Reader*>(source);
    const size_t n = std::min(size * count, r->bytes.size() - r->pos);
    std::memcpy(ptr, r->bytes.data() + r->pos, n);
    r->pos += n;
    return size ? n / size : 0;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(source);
    const ogg_int64_t base = whence == SEEK_CUR   ? ogg_int64_t(r->pos)
                             : whence == SEEK_END ? ogg_int64_t(r->bytes.size())
                                                  : 0;
    if (base + offset < 0 || base + offset > ogg_int64_t(r->bytes.size())) return -1;
    r->pos = size_t(base + offset);
    return 0;
}

long tellMemory(void* source) { return long(static_cast<Reader*>(source)->pos); }

struct Vorbis {
    OggVorbis_File file{};
    bool open = false;
    Vorbis() = default;
    Vorbis(const Vorbis&) = delete;
    Vorbis& operator=(const Vorbis&) = delete;
    ~Vorbis() {
        if (open) ov_clear(&file);
    }
};

// The samples, read no further than `most` of them.
std::vector<float> decodeVorbis(std::string_view ogg, size_t most) {
    Reader reader{ogg};
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    Vorbis v;
    if (ov_open_callbacks(&reader, &v.file, nullptr, 0, callbacks) != 0)
        refuse("a sound that is not Ogg Vorbis");
    v.open = true;
    OggVorbis_File* f = &v.file;
    const vorbis_info* info = ov_info(f, -1);
    if (!info || info->channels != 1 || info->rate != storedSoundRate)
        refuse("a sound that is not one channel at " + std::to_string(storedSoundRate) + " Hz");
    if (ov_streams(f) != 1) refuse("a sound of more than one stream");
    std::vector<float> samples;
    for (int section = 0;;) {
        float** pcm = nullptr;
        const long n = ov_read_float(f, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0 || section != 0) refuse("a damaged sound");
        if (samples.size() + size_t(n) > most) refuse("a sound longer than a key's sound may last");
        samples.insert(samples.end(), pcm[0], pcm[0] + n);
    }
    return samples;
}

}  // namespace

Sound sound(std::string_view answer, double targetLufs) {
    const Parsed p = parse(answer, 3);
    // The converter cut it to at most maxSoundSeconds and the encoder adds no more than a block.
    const auto most = size_t((maxSoundSeconds + 0.1) * storedSoundRate);
    const std::vector<float> samples = decodeVorbis(p.payload, most);
    if (samples.empty()) refuse("a sound without samples");
    float peak = 0;
    for (float x : samples) {
        if (!std::isfinite(x)) refuse("a damaged sound");
        peak = std::max(peak, std::fabs(x));
    }
    // The peak held at soundPeakDb, which the encoder may overshoot by a decibel at most.
    if (peak > std::pow(10.0, (soundPeakDb + 2) / 20)) refuse("a sound louder than it makes one");
    Sound s;
    s.loudness = integratedLoudness(samples, storedSoundRate);
    // Set to the target or below it where a peak holds it down; the encoder moves it a little.
    if (!std::isfinite(s.loudness) || s.loudness > targetLufs + 1)
        refuse("a sound louder than it makes one");
    s.seconds = double(samples.size()) / storedSoundRate;
    s.leadCut = p.numbers[2];
    if (s.leadCut < 0 || s.leadCut > 120) refuse("a sound cut where it cannot be");
    s.ogg = std::string(p.payload);
    return s;
}

double loudness(std::string_view answer) {
    const Parsed p = parse(answer, 1);
    const double lufs = p.numbers[0];
    // EBU R 128 gates at -70 LUFS; nothing a file holds measures far above full scale.
    if (!(lufs == -HUGE_VAL || (lufs >= -70 && lufs <= 10)) || !p.payload.empty())
        refuse("a loudness no sound has");
    return lufs;
}

Picture picture(std::string_view answer, int most) {
    const Parsed p = parse(answer, 4);
    Picture r;
    r.width = side(p.numbers[0], most);
    r.height = side(p.numbers[1], most);
    const double sw = p.numbers[2], sh = p.numbers[3];
    // A drawing has no size of its own (0 0); a photo is no larger than any.
    const bool drawing = sw == 0 && sh == 0;
    if (!drawing && (sw != std::floor(sw) || sh != std::floor(sh) || sw < 1 || sh < 1 ||
                     sw * sh > double(data::limits::ownPicturePixels)))
        refuse("an original of a size it cannot have");
    r.sourceWidth = int(sw);
    r.sourceHeight = int(sh);
    // A whole JPEG, from its start of image to its end, of the size the header said.
    const std::string jpeg(p.payload);
    const auto declared = data::declaredSize(jpeg);
    if (jpeg.size() < 4 || jpeg.compare(0, 3, "\xff\xd8\xff") != 0 ||
        jpeg.compare(jpeg.size() - 2, 2, "\xff\xd9") != 0 || !declared || declared->empty ||
        declared->width != r.width || declared->height != r.height)
        refuse("a picture that is not the JPEG it said");
    r.jpeg = jpeg;
    return r;
}

Pixels pixels(std::string_view answer, int most) {
    const Parsed p = parse(answer, 2);
    Pixels r;
    r.width = side(p.numbers[0], most);
    r.height = side(p.numbers[1], most);
    if (p.payload.size() != size_t(r.width) * size_t(r.height) * 3)
        refuse("pixels of the wrong size");
    r.rgb = std::string(p.payload);
    return r;
}

}  // namespace pindle::convert::answer

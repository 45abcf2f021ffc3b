#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "convert/decoders.h"
#include "convert/loudness.h"
#include "convert/reasons.h"
#include "convert/voice.h"

namespace pindle::convert {

namespace {

// libsndfile reads and writes through these, so a sound never needs a file of its own. A sound
// read is not copied: `bytes` is the caller's; a sound written is `written`.
struct Memory {
    std::string_view bytes;
    std::string written;
    sf_count_t pos = 0;
    bool writing = false;
};

sf_count_t memLength(void* user) {
    return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_CUR   ? m->pos
                      : whence == SEEK_END ? static_cast<sf_count_t>(m->bytes.size())
                                           : 0;
    if (base + offset < 0) return -1;
    m->pos = base + offset;
    return m->pos;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->pos));
    if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t memWrite(const void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    if (!m->writing) return 0;
    const size_t end = static_cast<size_t>(m->pos + count);
    if (m->written.size() < end) m->written.resize(end);
    std::memcpy(m->written.data() + m->pos, ptr, static_cast<size_t>(count));
    m->bytes = m->written;
    m->pos += count;
    return count;
}

sf_count_t memTell(void* user) { return static_cast<Memory*>(user)->pos; }

SF_VIRTUAL_IO memoryIo() { return {memLength, memSeek, memRead, memWrite, memTell}; }

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

struct Mono {
    std::vector<float> samples;
    int rate = 0;
};

// libsndfile's messages end in a full stop; ours go on after them.
std::string reason(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

// Two minutes is far more than any key's sound; anything longer is refused before it is decoded,
// so a long file costs neither time nor memory. A recording at a high rate is held to as many
// samples as two minutes at 48 kHz (23 MB), so 384 kHz gives 15 seconds.
constexpr double maxInputSeconds = 120;
constexpr double maxInputSamples = maxInputSeconds * 48000;

Mono decode(std::string_view bytes) {
    Memory in{bytes, {}, 0, false};
    SF_INFO info{};
    SF_VIRTUAL_IO io = memoryIo();
    Sndfile f(sf_open_virtual(&io, SFM_READ, &info, &in));
    if (!f)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::notSoundFile.one, {reason(sf_strerror(nullptr))}));
    if (info.channels < 1 || info.channels > 16 || info.samplerate < 4000 ||
        info.samplerate > 384000)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::notPlayable.one, {std::to_string(info.channels),
                                                             std::to_string(info.samplerate)}));
    const double limit = std::min(maxInputSeconds * info.samplerate, maxInputSamples);
    const std::string tooLong =
        limit < maxInputSeconds * info.samplerate
            ? data::fill(reasons::longerAtRate.one, {std::to_string(int(limit / info.samplerate)),
                                                     std::to_string(info.samplerate)})
            : std::string(reasons::longerThanTwoMinutes.one);
    if (info.frames > 0 && static_cast<double>(info.frames) > limit)
        throw Rejected(Rejected::TooLong, tooLong);
    Mono mono;
    mono.rate = info.samplerate;
    // The header's length, when it gives one, is the whole sound: no doubling while it grows.
    if (info.frames > 0) mono.samples.reserve(static_cast<size_t>(info.frames));
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    for (;;) {
        const sf_count_t n = sf_readf_float(f.get(), block.data(), 4096);
        if (n <= 0) break;
        for (sf_count_t i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c) sum += block[i * info.channels + c];
            mono.samples.push_back(sum / static_cast<float>(info.channels));
        }
        // The header may not say how long it is (an MP3 stream, a damaged WAV).
        if (static_cast<double>(mono.samples.size()) > limit)
            throw Rejected(Rejected::TooLong, tooLong);
    }
    if (sf_error(f.get()) != SF_ERR_NO_ERROR)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::damaged.one, {reason(sf_strerror(f.get()))}));
    // A decoder may hand out NaN or infinities for damaged data; they would poison every sum.
    for (float& s : mono.samples)
        if (!std::isfinite(s)) s = 0;
    return mono;
}

void fade(std::vector<float>& s, int rate) {
    const size_t in = std::min(s.size(), static_cast<size_t>(rate) * 2 / 1000);
    const size_t out = std::min(s.size(), static_cast<size_t>(rate) * 15 / 1000);
    for (size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
    for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
}

std::string encodeVorbis(const std::vector<float>& s, int rate) {
    Memory out;
    out.writing = true;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SF_VIRTUAL_IO io = memoryIo();
    Sndfile f(sf_open_virtual(&io, SFM_WRITE, &info, &out));
    // Whatever the encoder refuses is this file's sound: the file is refused, the build goes on.
    if (!f)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::notEncoded.one, {reason(sf_strerror(nullptr))}));
    double quality = 0.5;  // about oggenc -q 5, as the default voices
    sf_command(f.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    if (sf_writef_float(f.get(), s.data(), static_cast<sf_count_t>(s.size())) !=
        static_cast<sf_count_t>(s.size()))
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::notEncoded.one, {reason(sf_strerror(f.get()))}));
    f.reset();  // the last pages are written on close
    return std::move(out.written);
}

// Every own sound is stored at one rate, whatever the recording's: Vorbis has no mode for the
// highest rates a recorder offers (above 200 kHz libsndfile's encoder refuses them), and a key's
// voice needs no more than 48 kHz.
constexpr int storedRate = storedSoundRate;

std::vector<float> resampled(const std::vector<float>& in, int rate) {
    if (rate == storedRate || in.empty()) return in;
    const double ratio = double(storedRate) / rate;
    std::vector<float> out(static_cast<size_t>(std::ceil(double(in.size()) * ratio)) + 16);
    size_t done = 0;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t error =
        soxr_oneshot(rate, storedRate, 1, in.data(), in.size(), nullptr, out.data(), out.size(),
                     &done, nullptr, &quality, nullptr);
    if (error)
        throw Rejected(Rejected::Unreadable,
                       data::fill(reasons::notResampled.one, {std::to_string(rate), error}));
    out.resize(done);
    return out;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

}  // namespace

namespace here {

double soundLoudness(std::string_view bytes) {
    const Mono m = decode(bytes);
    return integratedLoudness(m.samples, m.rate);
}

Sound convertSound(std::string_view bytes, double targetLufs) {
    Mono m = decode(bytes);
    return convertSamples(m.samples, m.rate, targetLufs);
}

}  // namespace here

Sound convertSamples(const std::vector<float>& mono, int rate, double targetLufs) {
    if (mono.empty()) throw Rejected(Rejected::Silent, reasons::noSound.one);
    const auto [from, to] = voice::find(mono, rate);
    if (from == to) throw Rejected(Rejected::Silent, reasons::silent.one);
    std::vector<float> s(mono.begin() + static_cast<std::ptrdiff_t>(from),
                         mono.begin() + static_cast<std::ptrdiff_t>(to));
    const double length = double(s.size()) / rate;
    if (length > maxSoundSeconds)
        throw Rejected(Rejected::TooLong, data::fill(reasons::tooLong.one,
                                                     {seconds(length), seconds(maxSoundSeconds)}));
    s = resampled(s, rate);
    fade(s, storedRate);

    const double measured = integratedLoudness(s, storedRate);
    if (!std::isfinite(measured)) throw Rejected(Rejected::Silent, reasons::silent.one);
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    // The encoder overshoots a little, so the peak is held below full scale.
    double gain = std::pow(10.0, (targetLufs - measured) / 20);
    gain = std::min(gain, std::pow(10.0, soundPeakDb / 20.0) / peak);
    for (float& x : s) x = static_cast<float>(x * gain);

    Sound sound;
    sound.ogg = encodeVorbis(s, storedRate);
    sound.seconds = length;
    sound.loudness = measured + 20 * std::log10(gain);
    sound.leadCut = double(from) / rate;
    return sound;
}

}  // namespace pindle::convert

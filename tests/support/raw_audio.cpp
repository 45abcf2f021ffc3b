/*
 * Finds sounds in a recording of interleaved 16-bit samples and measures their time, peak and
 * pitch. Frames loads the whole file once and gives samples as fractions of full scale.
 * findSounds() and endedSounds() both scan it with soundsIn(); envelope() reads peaks straight
 * from Frames, and writtenSeconds() needs the file size alone.
 */
#include "support/raw_audio.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/temp_dir.h"

namespace pindle_test {

namespace {

class Frames {
  public:
    Frames(const std::filesystem::path& raw, RawFormat format)
        : bytes_(readText(raw)), channels_(format.channels) {}
    // The division drops a frame cut off at the end of a growing file: 10 bytes of stereo make 2
    // frames.
    size_t size() const { return bytes_.size() / (2 * static_cast<size_t>(channels_)); }
    double sample(size_t frame, int channel) const {
        std::int16_t s;
        std::memcpy(&s, bytes_.data() + (frame * channels_ + channel) * 2, 2);
        return s / 32768.0;
    }
    double loudest(size_t frame) const {
        double m = 0;
        for (int c = 0; c < channels_; ++c) m = std::max(m, std::abs(sample(frame, c)));
        return m;
    }

  private:
    std::string bytes_;
    int channels_;
};

std::vector<Sound> soundsIn(const Frames& input, RawFormat format, double threshold, double gap) {
    const size_t frames = input.size();
    const size_t gapFrames = static_cast<size_t>(gap * format.rate);

    std::vector<Sound> sounds;
    bool inSound = false;
    size_t start = 0, lastLoud = 0, crossings = 0;
    double peak = 0, previous = 0;
    auto close = [&] {
        Sound s;
        s.start = static_cast<double>(start) / format.rate;
        s.end = static_cast<double>(lastLoud + 1) / format.rate;
        s.peak = peak;
        // A plain tone goes from negative to non-negative once per cycle, so 220 crossings in 0.5
        // s give 440 Hz.
        s.hz = s.end > s.start ? crossings / (s.end - s.start) : 0;
        sounds.push_back(s);
        inSound = false;
    };
    for (size_t f = 0; f < frames; ++f) {
        double loudest = input.loudest(f);
        double first = input.sample(f, 0);
        if (loudest > threshold) {
            if (!inSound) {
                inSound = true;
                start = f;
                peak = 0;
                crossings = 0;
            }
            lastLoud = f;
        } else if (inSound && f - lastLoud >= gapFrames) {
            // The quiet stretch is left out of the sound, which ends just after its last loud
            // frame. At 44100 Hz a gap of 0.05 s takes 2205 quiet frames.
            close();
        }
        if (inSound) {
            peak = std::max(peak, loudest);
            if (previous < 0 && first >= 0) ++crossings;
        }
        previous = first;
    }
    if (inSound) close();
    return sounds;
}

}  // namespace

std::vector<double> envelope(const std::filesystem::path& raw, RawFormat format, double window) {
    Frames frames(raw, format);
    // At least one frame, or the loop would never move on. A rest shorter than one window gives no
    // peak.
    size_t step = std::max<size_t>(1, static_cast<size_t>(window * format.rate));
    std::vector<double> peaks;
    for (size_t at = 0; at + step <= frames.size(); at += step) {
        double peak = 0;
        for (size_t f = at; f < at + step; ++f) peak = std::max(peak, frames.loudest(f));
        peaks.push_back(peak);
    }
    return peaks;
}

double writtenSeconds(const std::filesystem::path& raw, RawFormat format) {
    std::error_code e;
    auto bytes = std::filesystem::file_size(raw, e);
    if (e) return 0;
    return static_cast<double>(bytes) / (2.0 * format.channels * format.rate);
}

std::vector<Sound> findSounds(const std::filesystem::path& raw, RawFormat format, double threshold,
                              double gap) {
    return soundsIn(Frames(raw, format), format, threshold, gap);
}

std::vector<Sound> endedSounds(const std::filesystem::path& raw, double silence, RawFormat format) {
    const Frames input(raw, format);
    std::vector<Sound> sounds = soundsIn(input, format, signalThreshold, soundGap);
    const double written = static_cast<double>(input.size()) / format.rate;
    // With 2.0 s written and 0.15 s of silence asked for, a sound ending at 1.8 s stays and one
    // ending at 1.9 s goes.
    std::erase_if(sounds, [&](const Sound& s) { return s.end > written - silence; });
    return sounds;
}

}  // namespace pindle_test

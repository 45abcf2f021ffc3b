// Reading what SDL's "disk" audio driver wrote: raw interleaved signed 16-bit samples, in real
// time, silence included, so each sound shows up as a stretch of signal at the time it played.
#pragma once

#include <filesystem>
#include <vector>

namespace pindle_test {

struct RawFormat {
    int rate = 44100;
    int channels = 2;
};

struct Sound {
    double start = 0;  // seconds from the start of the output
    double end = 0;
    double peak = 0;  // largest magnitude, 1.0 being full scale
    double hz = 0;    // from the zero crossings of the first channel
};

// What counts as signal (of full scale), and how long a quiet stretch splits two sounds (seconds).
inline constexpr double signalThreshold = 0.01;
inline constexpr double soundGap = 0.05;

// The stretches of signal in the output, split wherever it stays below `threshold` (of full scale)
// for at least `gap` seconds.
std::vector<Sound> findSounds(const std::filesystem::path& raw, RawFormat format = {},
                              double threshold = signalThreshold, double gap = soundGap);

// The sounds in the output that have ended: followed by at least `silence` seconds below the
// threshold. The output grows while it is read, so this judges from one read of the file: a
// sound seen cut off at the end of one read must not meet the file's later length.
std::vector<Sound> endedSounds(const std::filesystem::path& raw, double silence = 0.15,
                               RawFormat format = {});

// The peak of each consecutive `window` seconds of the output, 1.0 being full scale.
std::vector<double> envelope(const std::filesystem::path& raw, RawFormat format = {},
                             double window = 0.01);

// Seconds of output written so far.
double writtenSeconds(const std::filesystem::path& raw, RawFormat format = {});

}  // namespace pindle_test

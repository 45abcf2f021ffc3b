// A real spoken word and the room it is said in, made at test time: flite's voice (the engine of
// the default set) and pink noise, as a microphone hears a family's room.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pindle_test {

inline constexpr int kSpeechRate = 44100;

// `text` spoken by flite's rms voice, as the default set says it, mono at kSpeechRate.
std::vector<float> spokenWord(const std::string& text);

// Any sound file sox reads, mono at kSpeechRate.
std::vector<float> soundSamples(const std::filesystem::path& file);

// Steady pink noise (equal power in every octave), `dbfs` RMS.
std::vector<float> pinkNoise(double seconds, double dbfs, unsigned seed = 1);

// Where the voice of a clean recording is heard over a room at `roomDb` (dBFS RMS): from the
// first to the end of the last 10 ms window louder than that room, and never quieter than 40 dB
// below its loudest window (as good as silent next to it). Seconds.
struct VoiceSpan {
    double start = 0;
    double end = 0;
};
VoiceSpan heardVoice(const std::vector<float>& clean, double roomDb);

// `add` mixed into `into` from sample `at` on, `into` growing as needed.
void mixIn(std::vector<float>& into, const std::vector<float>& add, size_t at);

// As SDL's disk capture driver reads a microphone: signed 16-bit, mono.
void writeRaw16(const std::filesystem::path& out, const std::vector<float>& samples);

}  // namespace pindle_test

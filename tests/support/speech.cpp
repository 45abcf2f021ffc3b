/*
 * Makes and combines test audio as mono float samples at kSpeechRate. spokenWord() has a speech
 * tool write a WAV, and soundSamples() converts that, or another sound file, to raw floats.
 * pinkNoise() supplies background at a set level, mixIn() adds one signal to another, heardVoice()
 * finds where a clean voice stands out, and writeRaw16() stores samples as 16-bit integers.
 */
#include "support/speech.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_dir.h"

namespace pindle_test {

std::vector<float> spokenWord(const std::string& text) {
    TempDir dir("pindle-speech");
    const std::filesystem::path wav = dir / "word.wav";
    runChecked({"flite", "-voice", "rms", "--setf", "duration_stretch=1.15", "-t", text, "-o",
                wav.string()});
    std::vector<float> samples = soundSamples(wav);
    if (samples.empty()) throw std::runtime_error("flite said nothing for " + text);
    return samples;
}

std::vector<float> soundSamples(const std::filesystem::path& file) {
    TempDir dir("pindle-samples");
    const std::filesystem::path raw = dir / "samples.f32";
    runChecked({"sox", file.string(), "-r", std::to_string(kSpeechRate), "-c", "1", "-e",
                "floating-point", "-b", "32", "-t", "raw", raw.string()});
    const std::string bytes = readText(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float),
                reinterpret_cast<char*>(samples.data()));
    return samples;
}

std::vector<float> pinkNoise(double seconds, double dbfs, unsigned seed) {
    // Paul Kellet's filter of white noise: within 0.05 dB of -3 dB per octave above 10 Hz.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> white(-1, 1);
    const size_t n = size_t(seconds * kSpeechRate);
    std::vector<double> pink(n);
    double b[7] = {};
    for (double& p : pink) {
        const double w = white(random);
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        // b[6] still holds the value from the sample before; it is renewed only after the sum.
        p = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
    }
    double sum = 0;
    for (double p : pink) sum += p * p;
    // Scales the whole stretch to the asked RMS level: -20 dBFS gives 0.1. With no samples the
    // gain is 0, which avoids dividing by zero.
    const double gain = n ? std::pow(10, dbfs / 20) / std::sqrt(sum / double(n)) : 0;
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = float(pink[i] * gain);
    return out;
}

VoiceSpan heardVoice(const std::vector<float>& clean, double roomDb) {
    const size_t window = kSpeechRate / 100;
    std::vector<double> levels;
    for (size_t at = 0; at < clean.size(); at += window) {
        const size_t end = std::min(clean.size(), at + window);
        double sum = 0;
        for (size_t i = at; i < end; ++i) sum += double(clean[i]) * clean[i];
        // The floor of 1e-12 puts digital silence at -120 dB instead of taking the logarithm of
        // zero.
        levels.push_back(10 * std::log10(std::max(1e-12, sum / double(end - at))));
    }
    const double loudest = *std::max_element(levels.begin(), levels.end());
    // With the loudest window at -15 dB, a room at -60 gives a bound of -55 and a room at -50 one
    // of -50. `clean` must hold at least one sample, or there is no loudest window.
    const double heard = std::max(roomDb, loudest - 40);
    // `last` is one past the final window heard. If none reaches the bound, the span ends at 0,
    // before its start.
    size_t first = levels.size(), last = 0;
    for (size_t w = 0; w < levels.size(); ++w)
        if (levels[w] >= heard) {
            first = std::min(first, w);
            last = w + 1;
        }
    return {double(first * window) / kSpeechRate,
            double(std::min(clean.size(), last * window)) / kSpeechRate};
}

void mixIn(std::vector<float>& into, const std::vector<float>& add, size_t at) {
    // A start past the end leaves silence between; sums may exceed 1 and are clamped in
    // writeRaw16().
    if (into.size() < at + add.size()) into.resize(at + add.size());
    for (size_t i = 0; i < add.size(); ++i) into[at + i] += add[i];
}

void writeRaw16(const std::filesystem::path& out, const std::vector<float>& samples) {
    std::string bytes(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        // The low byte goes first: 0.5 becomes 16384 and is stored as hex 00 40.
        const auto v = int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
        bytes[2 * i] = char(v & 0xff);
        bytes[2 * i + 1] = char((v >> 8) & 0xff);
    }
    writeText(out, bytes);
}

}  // namespace pindle_test

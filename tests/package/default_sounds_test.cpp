// Every sound of every language's default set, read out of sounds.dat the way Pindle reads it,
// decoded by sox and measured: a toddler hears each one the moment the key goes down, whole, and
// about as loud as the others, in any language. The default set comes from PINDLE_DEFAULT_SET_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/files.h"
#include "data/zip.h"
#include "default_sets.h"
#include "pindle_settings.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

constexpr int rate = 22050;

struct Measured {
    double seconds = 0;
    double peak = 0;          // 1.0 is full scale
    size_t flatPeakRun = 0;   // longest run of equal samples at the peak: a clipped wave is flat
    double leadSeconds = -1;  // where the voice starts; -1 when it never does
    double rmsDb = -200;
};

// The voice starts in the first 10 ms whose RMS reaches -40 dBFS (looked for every 1 ms), at its
// first sample that loud: hiss below that does not count, a soft "s" or "f" does.
double voiceStart(const std::vector<int16_t>& s) {
    const size_t window = rate / 100;
    const size_t hop = rate / 1000;
    const double threshold = 0.01 * 32768;
    for (size_t start = 0; start + window <= s.size(); start += hop) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(s[i]) * s[i];
        if (std::sqrt(sum / window) < threshold) continue;
        // The window may begin before the voice: the voice begins at its first loud sample.
        size_t first = start;
        while (std::abs(int(s[first])) < threshold) ++first;
        return double(first) / rate;
    }
    return -1;
}

Measured measure(const std::vector<int16_t>& s) {
    Measured m;
    m.seconds = double(s.size()) / rate;
    if (s.empty()) return m;
    int peak = 0;
    double sum = 0;
    for (int16_t x : s) {
        peak = std::max(peak, std::abs(int(x)));
        sum += double(x) * x;
    }
    m.peak = peak / 32768.0;
    m.rmsDb = 20 * std::log10(std::max(std::sqrt(sum / s.size()), 1e-9) / 32768);
    for (size_t i = 0; i < s.size();) {
        size_t j = i + 1;
        while (j < s.size() && s[j] == s[i]) ++j;
        if (std::abs(int(s[i])) == peak) m.flatPeakRun = std::max(m.flatPeakRun, j - i);
        i = j;
    }
    m.leadSeconds = voiceStart(s);
    return m;
}

// NAME.dat under the outer password holds NAME.ogg under the inner one.
std::string oggOf(const std::string& dataDir, const std::string& name) {
    const pindle::data::ZipArchive sounds =
        pindle::data::ZipArchive::openFile(dataDir + "/sounds.dat");
    const std::string entry = name + ".dat";
    pindle::data::ZipArchive inner = pindle::data::ZipArchive::openBuffer(
        sounds.read(entry, pindle_settings::soundArchivePassword), entry);
    return inner.read(name + ".ogg", pindle_settings::innerArchivePassword);
}

// sox decodes, resampling to one rate so that lengths compare whatever rate the file has.
std::vector<int16_t> decode(const std::string& ogg) {
    pindle_test::TempDir dir("pindle-sound");
    const std::string in = (dir / "sound.ogg").string();
    const std::string out = (dir / "sound.raw").string();
    pindle::data::replaceFile(in, ogg);
    pindle_test::runChecked({"sox", in, "-t", "raw", "-r", std::to_string(rate), "-e", "signed",
                             "-b", "16", "-c", "1", out});
    const std::string bytes = pindle_test::readText(out);
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

class DefaultSounds : public testing::TestWithParam<std::string> {};

TEST_P(DefaultSounds, StartAtOnceAreWholeAndAsLoudAsEachOther) {
    const std::string dir = pindle_test::defaultSetFolder(GetParam());
    ASSERT_FALSE(dir.empty()) << "PINDLE_DEFAULT_SET_DIR must name the folder of the data set";
    std::vector<double> levels;
    for (const std::string& name : pindle::data::soundNames()) {
        const Measured m = measure(decode(oggOf(dir, name)));
        EXPECT_GE(m.seconds, 0.2) << name << " is cut short";
        EXPECT_LE(m.seconds, 2.0) << name << " drags on";
        EXPECT_LT(m.peak, 0.989) << name << " reaches full scale";
        EXPECT_LT(m.flatPeakRun, 3u)
            << name << " is flat at its peak: clipped before it was scaled";
        EXPECT_GE(m.leadSeconds, 0) << name << " never rises above -40 dBFS";
        EXPECT_LE(m.leadSeconds, 0.030) << name << " starts with silence";
        // make-default-data aims every voice at -16 dBFS RMS; peaks can keep a quiet one below it.
        EXPECT_GE(m.rmsDb, -20) << name << " is much quieter than the rest";
        EXPECT_LE(m.rmsDb, -12) << name << " is much louder than the rest";
        levels.push_back(m.rmsDb);
        std::printf("%-6s %-13s %.3f s  peak %6.2f dBFS  RMS %6.2f dBFS  lead %4.1f ms\n",
                    GetParam().c_str(), name.c_str(), m.seconds,
                    20 * std::log10(std::max(m.peak, 1e-9)), m.rmsDb, m.leadSeconds * 1000);
    }
    // A language whose voice is held down as a whole would pass each sound's bounds above and
    // still be quieter than English, whose middle sound is at the target.
    std::sort(levels.begin(), levels.end());
    EXPECT_NEAR(levels[levels.size() / 2], -16, 1) << "the middle sound's RMS, in dBFS";
}

INSTANTIATE_TEST_SUITE_P(Language, DefaultSounds,
                         testing::ValuesIn(pindle_test::defaultLanguages()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// The measure itself, on waves whose answers are known, so a pass above means what it says.
std::vector<int16_t> tone(double silenceBefore, double seconds, double amplitude) {
    std::vector<int16_t> s(size_t(silenceBefore * rate), 0);
    for (size_t i = 0; i < size_t(seconds * rate); ++i)
        s.push_back(int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / rate))));
    return s;
}

TEST(SoundMeasure, FindsTheVoiceAfterLeadingSilence) {
    EXPECT_NEAR(measure(tone(0.1, 0.5, 0.5)).leadSeconds, 0.1, 0.002);
    EXPECT_NEAR(measure(tone(0, 0.5, 0.5)).leadSeconds, 0.0, 0.002);
    EXPECT_LT(measure(tone(0, 0.5, 0.005)).leadSeconds, 0) << "-46 dBFS is no voice";
}

TEST(SoundMeasure, SeesAClippedWaveAsFlat) {
    std::vector<int16_t> clipped = tone(0, 0.3, 2.0);
    for (int16_t& x : clipped) x = int16_t(std::clamp(int(x), -16000, 16000));
    EXPECT_GE(measure(clipped).flatPeakRun, 3u);
    EXPECT_LT(measure(tone(0, 0.3, 0.5)).flatPeakRun, 3u);
}

TEST(SoundMeasure, GivesLengthAndLoudness) {
    const Measured m = measure(tone(0.25, 0.5, 0.5));
    EXPECT_NEAR(m.seconds, 0.75, 0.001);
    EXPECT_NEAR(m.peak, 0.5, 0.001);
    EXPECT_NEAR(m.rmsDb, 20 * std::log10(0.5 / std::sqrt(2.0) * std::sqrt(0.5 / 0.75)), 0.1);
}

}  // namespace

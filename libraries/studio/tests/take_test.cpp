// Where a take is cut: a spoken word in a room, as Studio records it and as a parent's own file
// reaches the build (both go through convertSamples). The kept take starts at most 50 ms before
// the voice and ends at most 150 ms after it; what Listening hears in the same take is speech.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

#include "convert/convert.h"
#include "studio/listening.h"
#include "support/speech.h"

namespace pindle_test {
namespace {

constexpr double kQuiet = -100;  // no noise at all
constexpr double kLead = 0.6;    // the room before the word: Record pressed, then the parent speaks

struct TakeCase {
    const char* name;
    const char* word;
    double roomDb;
    bool clickBefore = false;
    bool breathAfter = false;
    // A parent's own file, cut to the word already: no room in it at all.
    bool cutTight = false;
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<float>& word(const std::string& text) {
    static std::map<std::string, std::vector<float>> said;
    auto it = said.find(text);
    if (it == said.end()) it = said.emplace(text, spokenWord(text)).first;
    return it->second;
}

// A click close to the microphone (its button, a knock): 3 ms, decaying, near full scale, far
// louder than the voice.
std::vector<float> click() {
    std::vector<float> c(size_t(0.003 * kSpeechRate));
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = float(0.95 * std::exp(-double(i) / 60) * (i % 2 ? -1 : 1));
    return c;
}

// Breathing out after the word: a third of a second of noise that swells and fades, far quieter
// than the voice but well above a quiet room.
std::vector<float> breath() {
    std::vector<float> b = pinkNoise(0.35, -45, 9);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] *= float(std::sin(M_PI * double(i) / double(b.size())));
    return b;
}

class TakeTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeTest, KeepsTheVoiceAndLittleElse) {
    const TakeCase& c = GetParam();
    const std::vector<float>& voice = word(c.word);
    const VoiceSpan heard = heardVoice(voice, c.roomDb);
    const size_t at = size_t(kLead * kSpeechRate);
    double start = kLead + heard.start, end = kLead + heard.end;

    std::vector<float> take;
    if (c.roomDb > kQuiet)
        take = pinkNoise(kLead + double(voice.size()) / kSpeechRate + 1.0, c.roomDb);
    mixIn(take, voice, at);
    if (c.clickBefore) mixIn(take, click(), size_t((start - 0.3) * kSpeechRate));
    if (c.breathAfter) mixIn(take, breath(), size_t((end + 0.25) * kSpeechRate));
    take.resize(size_t((kLead + double(voice.size()) / kSpeechRate + 1.0) * kSpeechRate));
    if (c.cutTight) {
        take = std::vector<float>(take.begin() + long(start * kSpeechRate),
                                  take.begin() + long(end * kSpeechRate));
        end -= start;
        start = 0;
    }

    const pindle::convert::Sound kept = pindle::convert::convertSamples(take, kSpeechRate, -20);
    const double keptStart = kept.leadCut, keptEnd = kept.leadCut + kept.seconds;
    std::cout << "[ measured ] " << c.name << ": voice " << start << "–" << end << " s, kept "
              << keptStart << "–" << keptEnd << " s: starts "
              << std::lround((start - keptStart) * 1000) << " ms before, ends "
              << std::lround((keptEnd - end) * 1000) << " ms after\n";
    // The voice is measured in 10 ms windows, and its first may be no louder than the room: a
    // start within that window (and the few samples the cut takes to find the first loud one)
    // is at the voice.
    EXPECT_GE(keptStart, start - 0.05);
    EXPECT_LE(keptStart, start + 0.015);
    EXPECT_GE(keptEnd, end - 0.01);
    EXPECT_LE(keptEnd, end + 0.15);

    // Studio's listening, fed as the microphone feeds it, hears the same take as speech (a file
    // cut tight is no take: it has no room to listen to first).
    if (c.cutTight) return;
    pindle::studio::Listening listening(kSpeechRate);
    for (size_t i = 0; i < take.size(); i += 1024)
        listening.feed(std::vector<float>(take.begin() + long(i),
                                          take.begin() + long(std::min(take.size(), i + 1024))));
    EXPECT_EQ(listening.state(), pindle::studio::Listening::Done);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, TakeTest,
    ::testing::Values(TakeCase{"BeeQuietRoom", "bee", kQuiet}, TakeCase{"BeeNoise60", "bee", -60},
                      TakeCase{"BeeNoise50", "bee", -50}, TakeCase{"BeeNoise40", "bee", -40},
                      TakeCase{"FishQuietRoom", "fish", kQuiet},
                      TakeCase{"FishNoise60", "fish", -60}, TakeCase{"FishNoise50", "fish", -50},
                      TakeCase{"FishNoise40", "fish", -40},
                      TakeCase{"CatClickBefore", "cat", kQuiet, true},
                      TakeCase{"CatClickBeforeNoise50", "cat", -50, true},
                      TakeCase{"CatBreathAfter", "cat", kQuiet, false, true},
                      TakeCase{"CatBreathAfterNoise50", "cat", -50, false, true},
                      TakeCase{"BeeCutTight", "bee", kQuiet, false, false, true},
                      TakeCase{"FishCutTight", "fish", kQuiet, false, false, true},
                      TakeCase{"BeeCutTightNoise50", "bee", -50, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pindle_test

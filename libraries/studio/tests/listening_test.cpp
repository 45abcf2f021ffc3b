// When a take starts and ends, fed the way the microphone feeds it: blocks of 1024 samples.
#include "studio/listening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr int kRate = 44100;

struct Part {
    double seconds;
    double toneDb;   // -100: none
    double noiseDb;  // the room; -100: none
};

std::vector<float> signal(const std::vector<Part>& parts) {
    std::vector<float> s;
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0, 1);
    for (const Part& p : parts) {
        const double tone = std::pow(10, p.toneDb / 20) * std::sqrt(2.0);
        const double noise = std::pow(10, p.noiseDb / 20);
        for (int i = 0; i < int(p.seconds * kRate); ++i) {
            const double t = double(s.size()) / kRate;
            s.push_back(float(tone * std::sin(2 * M_PI * 220 * t) + noise * gauss(random)));
        }
    }
    return s;
}

struct Case {
    const char* name;
    std::vector<Part> parts;
    pindle::studio::Listening::State end;
    double endsFrom, endsBy;  // seconds from the start of the recording
};

class ListeningTest : public ::testing::TestWithParam<Case> {};

TEST_P(ListeningTest, EndsWhenTheSilenceIsLongEnough) {
    const Case& c = GetParam();
    std::vector<float> s = signal(c.parts);
    // Past the end of the parts the microphone hears the room as it was at the end.
    const std::vector<float> room = signal({{12, -100, c.parts.back().noiseDb}});
    s.insert(s.end(), room.begin(), room.end());
    pindle::studio::Listening listening(kRate);
    double endedAt = -1;
    for (size_t at = 0; at < s.size() && endedAt < 0; at += 1024) {
        const size_t n = std::min<size_t>(1024, s.size() - at);
        listening.feed(std::vector<float>(s.begin() + long(at), s.begin() + long(at + n)));
        if (listening.state() == pindle::studio::Listening::Done ||
            listening.state() == pindle::studio::Listening::NothingHeard)
            endedAt = double(at + n) / kRate;
    }
    EXPECT_EQ(listening.state(), c.end);
    EXPECT_GE(endedAt, c.endsFrom);
    EXPECT_LE(endedAt, c.endsBy);
}

INSTANTIATE_TEST_SUITE_P(
    Takes, ListeningTest,
    ::testing::Values(
        // Half a second of room, a word, then silence: ends half a second after the word.
        Case{"Word",
             {{0.5, -100, -100}, {0.8, -18, -100}},
             pindle::studio::Listening::Done,
             1.8,
             1.9},
        // A noisy room: the threshold follows it.
        Case{"WordInANoisyRoom",
             {{0.5, -100, -42}, {0.8, -15, -42}},
             pindle::studio::Listening::Done,
             1.8,
             1.9},
        // "ice cream": a pause shorter than the end silence does not end the take.
        Case{"TwoWordsWithAPause",
             {{0.5, -100, -100}, {0.4, -18, -100}, {0.3, -100, -100}, {0.4, -18, -100}},
             pindle::studio::Listening::Done,
             2.1,
             2.2},
        // A quiet voice is still a voice.
        Case{"QuietWord",
             {{0.5, -100, -60}, {0.8, -40, -60}},
             pindle::studio::Listening::Done,
             1.8,
             1.9},
        // A click on the table is not speech; nothing said at all.
        Case{"ClickOnly",
             {{0.5, -100, -100}, {0.02, -6, -100}},
             pindle::studio::Listening::NothingHeard,
             8.0,
             8.1},
        Case{"Silence", {{0.5, -100, -55}}, pindle::studio::Listening::NothingHeard, 8.0, 8.1},
        // Someone who never stops: cut off after six seconds of speech.
        Case{"NeverStops",
             {{0.5, -100, -100}, {9, -18, -100}},
             pindle::studio::Listening::Done,
             6.5,
             6.6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Listening, LevelFollowsTheVoice) {
    pindle::studio::Listening listening(kRate);
    listening.feed(signal({{0.1, -100, -100}}));
    EXPECT_LT(listening.level(), -90);
    listening.feed(signal({{0.1, -20, -100}}));
    EXPECT_NEAR(listening.level(), -20, 1);
}

}  // namespace

// Pindle Studio with what a parent gives it: a spoken word under a room's steady pink noise, fed to
// the real binary as its microphone through SDL's disk capture driver (the take it keeps starts
// with the voice, not with the room), and pictures offered through its file chooser.
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "e2e/studio_app.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/pictures.h"
#include "support/speech.h"

namespace pindle_test {
namespace {

constexpr double kRoomDb = -50;
constexpr double kLead = 0.6;  // the room before the word

// Where `clean` starts inside `kept` (seconds, negative when `kept` begins after it), by the
// best match of the two over lags in [from, to], at a quarter of the rate.
double offsetOf(const std::vector<float>& clean, const std::vector<float>& kept, double from,
                double to) {
    auto quarter = [](const std::vector<float>& s) {
        std::vector<float> q(s.size() / 4);
        for (size_t i = 0; i < q.size(); ++i)
            q[i] = s[4 * i] + s[4 * i + 1] + s[4 * i + 2] + s[4 * i + 3];
        return q;
    };
    const std::vector<float> c = quarter(clean), k = quarter(kept);
    const double rate = kSpeechRate / 4.0;
    long best = 0;
    double bestSum = -1;
    for (long lag = long(from * rate); lag <= long(to * rate); ++lag) {
        double sum = 0;
        for (long i = std::max(0L, -lag); i < long(c.size()) && i + lag < long(k.size()); ++i)
            sum += double(c[size_t(i)]) * k[size_t(i + lag)];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return double(best) / rate;
}

using StudioTakeTest = StudioTest;

// The parent says "bee" for B in a room whose steady noise is at -50 dBFS. The take kept starts
// at most 50 ms before the voice (a child hears the letter the moment the key goes down) and
// holds all of it.
TEST_F(StudioTakeTest, AWordInANoisyRoomIsKeptFromItsVoice) {
    const std::vector<float> word = spokenWord("bee");
    const VoiceSpan voice = heardVoice(word, kRoomDb);
    std::vector<float> heard = pinkNoise(kLead + double(word.size()) / kSpeechRate + 1.0, kRoomDb);
    mixIn(heard, word, size_t(kLead * kSpeechRate));
    const fs::path microphone = work / "microphone.raw";
    writeRaw16(microphone, heard);

    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    selectRow(2);  // A, apple, B
    pressKey("space");
    const fs::path take = data / "own" / "sounds" / "b.ogg";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(take); }, 20s))
        << "no take kept; stderr: " << studio->err();

    const std::vector<float> kept = soundSamples(take);
    const double keptSeconds = double(kept.size()) / kSpeechRate;
    // Where the word's voice is in the kept take: the word's file begins with flite's own
    // silence, so its start lies before the take's.
    const double wordAt = offsetOf(word, kept, -voice.start - 0.3, 1.0);
    const double voiceStart = wordAt + voice.start, voiceEnd = wordAt + voice.end;
    std::cout << "[ measured ] kept " << keptSeconds << " s; the voice starts "
              << std::lround(voiceStart * 1000) << " ms into it and ends "
              << std::lround((keptSeconds - voiceEnd) * 1000) << " ms before its end\n";
    // The voice is measured in 10 ms windows: one window's leeway at each end.
    EXPECT_GE(voiceStart, -0.01) << "the start of the voice is cut";
    EXPECT_LE(voiceStart, 0.05) << "the room before the voice is kept";
    EXPECT_GE(keptSeconds, voiceEnd - 0.01) << "the end of the voice is cut";
    EXPECT_LE(keptSeconds, voiceEnd + 0.15) << "the room after the voice is kept";
    EXPECT_EQ(studio->err(), "");
}

// Pictures offered through the file chooser: one the build would refuse is refused here too
// (libvips would read a .xpm, through ImageMagick), with one line and nothing kept; a small one
// is kept, at the size Pindle shows.
TEST_F(StudioTakeTest, OffersOnlyWhatTheBuildTakes) {
    makePicture(work / "egg.xpm", 32, 32, kRed);
    makePicture(work / "small.png", 32, 32, kRed);
    ASSERT_NO_FATAL_FAILURE(startStudio(work / "no-microphone.raw"));
    selectRow(9);  // A, apple, … E, elephant
    auto offer = [&](const fs::path& file) {
        pressKey("alt+c");
        ASSERT_TRUE(waitUntil([&] { return x.findWindow("Choose a picture for elephant"); }, 15s))
            << studio->err();
        runChecked({"xdotool", "type", "--delay", "20", file.string()});
        pressKey("Return");
        ASSERT_TRUE(
            waitUntil([&] { return x.findWindow("Choose a picture for elephant") == 0; }, 10s));
        runChecked({"xdotool", "windowactivate", "--sync", std::to_string(window)});
        ASSERT_TRUE(waitUntil([&] { return x.activeWindow() == window; }, 5s));
    };
    ASSERT_NO_FATAL_FAILURE(offer(work / "egg.xpm"));
    const std::string refused =
        "pindle-studio: egg.xpm: Pindle does not read .xpm files; save it as JPEG or PNG\n";
    EXPECT_TRUE(waitUntil([&] { return studio->err().find(refused) != std::string::npos; }, 10s))
        << studio->err();
    pressKey("alt+k");  // nothing on offer: nothing to keep
    const fs::path kept = data / "own" / "pictures" / "elephant.jpg";
    waitUntil([] { return false; }, 1s);
    EXPECT_FALSE(fs::exists(kept)) << "the .xpm was kept";

    ASSERT_NO_FATAL_FAILURE(offer(work / "small.png"));
    // The offer is made once the helper has read the picture, a moment later on a busy machine;
    // Keep before that has nothing to keep, so it is pressed until the picture is kept.
    ASSERT_TRUE(waitUntil(
        [&] {
            pressKey("alt+k");
            return waitUntil([&] { return fs::exists(kept); }, 1s);
        },
        20s))
        << studio->err();
    EXPECT_EQ(runChecked({"identify", "-format", "%wx%h", kept.string()}), "960x960");
    EXPECT_TRUE(studio->running());
}

}  // namespace
}  // namespace pindle_test

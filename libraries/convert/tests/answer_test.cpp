// What the build makes of the helper's answers: an honest answer from the real helper is taken,
// and each way a helper taken over by its file could lie about a sound, a picture or a number is
// that file's refusal.
#include "convert/answer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/decoder_process.h"
#include "support/fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using pindle::convert::Rejected;
namespace answer = pindle::convert::answer;

// The reason the answer is refused for, or "" when it is taken.
template <typename Read>
std::string refusal(Read read) {
    try {
        read();
        return "";
    } catch (const Rejected& r) {
        return r.what();
    }
}

class Answers : public ::testing::Test {
  protected:
    // The bytes of the file `argv` writes where it says OUT, named with `extension`.
    std::string make(std::vector<std::string> argv, const std::string& extension) {
        const std::string file = dir / ("f" + std::to_string(++made) + "." + extension);
        for (std::string& a : argv)
            if (a == "OUT") a = file;
        pindle_test::runChecked(argv);
        return pindle_test::readText(file);
    }
    // A quiet tone in Ogg Vorbis: one second, mono at 48 kHz unless asked otherwise.
    std::string tone(const std::string& rate = "48000", const std::string& channels = "1",
                     const std::string& seconds = "1") {
        return make({"sox", "-n", "-r", rate, "-c", channels, "OUT", "synth", seconds, "sine",
                     "440", "gain", "-26"},
                    "ogg");
    }
    pindle_test::TempDir dir{"pindle-answers"};
    int made = 0;
};

TEST_F(Answers, ASoundIsDecodedAgainAndHeldToWhatATakeMayBe) {
    pindle::convert::Decoder decoder;
    const std::string wav = make({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", "OUT", "synth",
                                  "1.0", "sine", "440", "gain", "-10"},
                                 "wav");
    const std::string honest = decoder.run("sound", "-23.000000", wav);
    const pindle::convert::Sound s = answer::sound(honest, -23);
    EXPECT_NEAR(s.seconds, 1.0, 0.05);
    EXPECT_NEAR(s.loudness, -23, 1.0);
    const std::string header = "1 -23 0\n";
    const struct {
        const char* what;
        std::string answer;
        double target;
    } lies[] = {
        {"louder than the build asked", honest, -40},
        {"six seconds", header + tone("48000", "1", "6"), -10},
        {"two channels", header + tone("48000", "2"), -10},
        {"another rate", header + tone("44100"), -10},
        {"not Vorbis", header + wav, -10},
        {"no header", honest.substr(honest.find('\n') + 1), -23},
        {"a header of words", "one -23 0\n" + honest.substr(honest.find('\n') + 1), -23},
        {"cut before it began", "1 -23 -5\n" + honest.substr(honest.find('\n') + 1), -23},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.what);
        EXPECT_NE(refusal([&] { answer::sound(lie.answer, lie.target); }), "");
    }
}

TEST_F(Answers, APictureIsAWholeJpegOfTheSizeItSays) {
    pindle::convert::Decoder decoder;
    const std::string png =
        make({"convert", "-size", "300x200", "gradient:red-blue", "OUT"}, "png");
    const std::string honest = decoder.run("picture", "960", png);
    EXPECT_EQ(refusal([&] { answer::picture(honest, 960); }), "");
    const std::string jpeg = honest.substr(honest.find('\n') + 1);
    const struct {
        const char* what;
        std::string answer;
    } lies[] = {
        {"another size than its JPEG's", "960 600 300 200\n" + jpeg},
        {"larger than asked", "1920 1280 300 200\n" + jpeg},
        {"a PNG", "960 640 300 200\n" + png},
        {"a JPEG cut short", "960 640 300 200\n" + jpeg.substr(0, jpeg.size() / 2)},
        {"an original larger than any photo", "960 640 100000 100000\n" + jpeg},
        {"no size", "960\n" + jpeg},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.what);
        EXPECT_NE(refusal([&] { answer::picture(lie.answer, 960); }), "");
    }
    // A drawing has no size of its own.
    EXPECT_EQ(refusal([&] { answer::picture("960 640 0 0\n" + jpeg, 960); }), "");
    EXPECT_EQ(refusal([&] { answer::pixels("2 1\n" + std::string(6, 'x'), 2); }), "");
    EXPECT_NE(refusal([&] { answer::pixels("2 1\n" + std::string(5, 'x'), 2); }), "");
    EXPECT_NE(refusal([&] { answer::pixels("3 1\n" + std::string(9, 'x'), 2); }), "");
}

TEST(AnswerLoudness, OnlyWhatAMeasurementCanGive) {
    EXPECT_EQ(answer::loudness("-23.5\n"), -23.5);
    EXPECT_EQ(answer::loudness("-inf\n"), -HUGE_VAL);
    for (const char* lie : {"nan\n", "inf\n", "5000\n", "-300\n", "-23\nmore", "-23", ""}) {
        SCOPED_TRACE(lie);
        EXPECT_NE(refusal([&] { answer::loudness(lie); }), "");
    }
}

}  // namespace

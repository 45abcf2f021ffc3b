// Key presses through the X server into the real program, and what comes out: pictures on the
// screen, colours of the panel, lines on stdout, sound files in the resource folder and, with
// SDL's disk driver, the sound itself.
#include "support/keys.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "support/fixtures.h"
#include "support/pictures.h"
#include "support/raw_audio.h"

namespace pindle_test {
namespace {

fs::file_time_type mtime(const fs::path& p) {
    std::error_code e;
    auto t = fs::last_write_time(p, e);
    return e ? fs::file_time_type::min() : t;
}

class KeysTest : public E2eTest {
  protected:
    // Starts the program on the shared data; `env` adds to its environment.
    void start(Env env = {}) {
        work.withSharedData();
        before = listing(work.path());
        app = std::make_unique<PindleApp>(work.path(), env);
        w = app->waitForWindow();
        ASSERT_NE(w, 0u);
        control = startPicture(x, w);
        ASSERT_EQ(control.width(), 960) << "the black picture area is not on the screen";
    }

    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        start();
    }

    void TearDown() override {
        if (!app || !app->process().running()) return;
        pressKey("Escape");
        std::optional<int> status = app->waitForExit(10s);
        EXPECT_TRUE(status) << "Escape did not end it";
        if (status) {
            EXPECT_EQ(*status, 0) << describeStatus(*status);
        }
        EXPECT_EQ(listing(work.path()), before) << "the working folder changed";
    }

    XConnection x;
    WorkDir work;
    std::string before;
    std::unique_ptr<PindleApp> app;
    Window w = 0;
    Box control;  // where the picture control is on the window
};

TEST_F(KeysTest, LetterShowsItsPictureAndSpeaksLetterThenWordThenLetter) {
    pressKey("a");
    ASSERT_TRUE(app->waitForFile("a.ogg")) << "stderr: " << app->process().err();
    EXPECT_TRUE(fs::exists(app->resourceFile("zz10.ogg")));
    EXPECT_FALSE(fs::exists(app->resourceFile("apple.ogg"))) << "the first press spoke the word";
    // Through both encrypted layers, byte for byte.
    EXPECT_EQ(readText(app->resourceFile("a.ogg")), readText(sharedData().letterTone));

    // apple is 200x100, left red and right blue: 960x480 on the screen, in the picture area.
    Image shot = grabWhen(x, w, [&](const Image& i) {
        return i.bounds(kRed, control).width() == 480 && i.bounds(kBlue, control).width() == 480;
    });
    KeepOnFailure keep{shot, "apple"};
    Box red = shot.bounds(kRed), blue = shot.bounds(kBlue);
    std::cout << "[ measured ] apple shown at " << toString(red) << " + " << toString(blue)
              << " in the picture area " << toString(control) << "\n";
    // Together exactly 960x480 at the picture area's top left; where the halves meet the
    // toolkit's nearest-neighbour scaling may move the seam by a pixel.
    EXPECT_EQ(blue.right - red.left + 1, 960);
    EXPECT_EQ(red.height(), 480) << toString(red);
    EXPECT_EQ(blue.height(), 480) << toString(blue);
    EXPECT_NEAR(red.width(), 480, 1) << toString(red);
    EXPECT_EQ(blue.left, red.right + 1);
    EXPECT_EQ(blue.top, red.top);
    EXPECT_EQ(red.left, control.left);
    EXPECT_EQ(red.top, control.top);
    EXPECT_EQ(shot.count(kRed, red), static_cast<long>(red.width()) * 480) << "not solid red";
    EXPECT_EQ(shot.count(kBlue, blue), static_cast<long>(blue.width()) * 480) << "not solid blue";
    // The scratch picture is the store's bytes as they are.
    EXPECT_EQ(readText(app->resourceFile("apple.jpg")),
              readText(sharedData().pictureFolder / "apple.png"));

    auto afterLetter = mtime(app->resourceFile("a.ogg"));
    pressKey("a");
    ASSERT_TRUE(app->waitForFile("apple.ogg")) << "the second press did not speak the word";
    EXPECT_EQ(readText(app->resourceFile("apple.ogg")), readText(sharedData().wordTone));
    EXPECT_EQ(mtime(app->resourceFile("a.ogg")), afterLetter) << "the letter was fetched again";

    auto afterWord = mtime(app->resourceFile("apple.ogg"));
    pressKey("a");
    ASSERT_TRUE(app->waitForFile("a.ogg", afterWord)) << "the third press did not speak the letter";
    EXPECT_EQ(mtime(app->resourceFile("apple.ogg")), afterWord) << "the word was spoken again";
    EXPECT_EQ(app->process().out(), "");
}

// Both branches of the size rule, and a store entry that really is a JPEG.
TEST_F(KeysTest, PortraitAndJpegPicturesFillTheirShapeInThePictureArea) {
    pressKey("b");  // butterfly: 100x200, green | yellow -> 480x960
    Image shot = grabWhen(x, w, [&](const Image& i) {
        return i.bounds(kGreen, control).height() == 960 &&
               i.bounds(kYellow, control).height() == 960;
    });
    KeepOnFailure keepPortrait{shot, "butterfly"};
    Box green = shot.bounds(kGreen, control), yellow = shot.bounds(kYellow, control);
    std::cout << "[ measured ] butterfly shown at " << toString(green) << " + " << toString(yellow)
              << "\n";
    EXPECT_EQ(yellow.right - green.left + 1, 480);
    EXPECT_NEAR(green.width(), 240, 1);
    EXPECT_EQ(green.height(), 960);
    EXPECT_EQ(yellow.height(), 960);
    EXPECT_EQ(green.top, control.top);
    EXPECT_EQ(yellow.left, green.right + 1);
    EXPECT_EQ(green.left, control.left);
    EXPECT_EQ(shot.count(kBlack, control), 0) << "part of the black start picture still shows";

    pressKey("c");  // cow: a 120x120 JPEG, yellow | blue -> 960x960
    auto nearCount = [&](const Image& i, Rgb c, const Box& b) {
        long n = 0;
        for (int y = b.top; y <= b.bottom; ++y)
            for (int xx = b.left; xx <= b.right; ++xx) n += near(i.at(xx, y), c, 12);
        return n;
    };
    Box leftHalf{control.left, control.top, control.left + 479, control.bottom};
    Box rightHalf{control.left + 480, control.top, control.right, control.bottom};
    Image cow = grabWhen(x, w, [&](const Image& i) {
        return nearCount(i, kYellow, leftHalf) > 480L * 960 * 9 / 10;
    });
    KeepOnFailure keepJpeg{cow, "cow"};
    EXPECT_GT(nearCount(cow, kYellow, leftHalf), 480L * 960 * 9 / 10);
    EXPECT_GT(nearCount(cow, kBlue, rightHalf), 480L * 960 * 9 / 10);
    EXPECT_TRUE(app->waitForFile("c.ogg"));
}

struct DigitColour {
    std::string key;
    std::string name;           // the first stdout line
    std::optional<Rgb> colour;  // none: not in the toolkit's colour database
};

TEST_F(KeysTest, DigitsPrintTheirColourAndPaintThePanel) {
    const std::vector<DigitColour> table{
        {"3", "red", Rgb{255, 0, 0}},        {"2", "green", Rgb{0, 255, 0}},
        {"4", "YELLOW", Rgb{255, 255, 0}},   {"0", "black", Rgb{0, 0, 0}},
        {"1", "white", Rgb{255, 255, 255}},  {"6", "ORANGE", Rgb{204, 50, 50}},
        {"7", "PURPLE", Rgb{176, 0, 255}},   {"8", "PINK", Rgb{255, 192, 203}},
        {"9", "ORCHID", Rgb{219, 112, 219}}, {"5", "silver", std::nullopt},
        {"3", "red", Rgb{255, 0, 0}},
    };
    const Box area = x.area(w);
    Rgb previous = kWhite;
    for (size_t i = 0; i < table.size(); ++i) {
        const DigitColour& d = table[i];
        SCOPED_TRACE("digit " + d.key);
        pressKey(d.key);
        ASSERT_TRUE(
            waitUntil([&] { return lines(app->process().out()).size() >= 2 * (i + 1); }, 10s))
            << "stdout: " << app->process().out() << "stderr: " << app->process().err();
        std::vector<std::string> out = lines(app->process().out());
        ASSERT_EQ(out.size(), 2 * (i + 1));
        EXPECT_EQ(out[2 * i], d.name);
        EXPECT_FALSE(out[2 * i + 1].empty());

        // The panel around the label and the picture: a corner, right of the picture, under it.
        auto panelIs = [&](const Image& s, auto match) {
            return match(s.at(s.width - 1, s.height - 1)) &&
                   match(s.at(control.right + 20, control.top + 100)) &&
                   match(s.at(2, s.height / 2));
        };
        Image shot;
        if (d.colour) {
            shot = grabWhen(x, w, [&](const Image& s) {
                return panelIs(s, [&](Rgb c) { return c == *d.colour; });
            });
            EXPECT_TRUE(panelIs(shot, [&](Rgb c) { return c == *d.colour; }))
                << "expected " << toString(*d.colour) << ", the corner shows "
                << toString(shot.at(shot.width - 1, shot.height - 1));
        } else {
            shot = grabWhen(x, w, [&](const Image& s) {
                return panelIs(s, [&](Rgb c) { return !(c == previous); });
            });
            Rgb shown = shot.at(shot.width - 1, shot.height - 1);
            std::cout << "[ measured ] digit " << d.key << " (" << d.name << ", second line \""
                      << out[2 * i + 1] << "\") paints the panel " << toString(shown) << "\n";
            EXPECT_FALSE(shown == previous) << "the panel kept its colour";
        }
        KeepOnFailure keep{shot, "digit" + d.key};
        previous = shot.at(shot.width - 1, shot.height - 1);
        // The picture area keeps its black picture; the window stays maximised where it was.
        if (d.key != "0") {
            EXPECT_EQ(shot.count(kBlack, control), 960L * 960);
        }
        EXPECT_TRUE(x.maximised(w));
        EXPECT_EQ(toString(x.area(w)), toString(area));
        EXPECT_TRUE(app->waitForFile(d.key + ".ogg"));
    }
}

// A fixed-seed burst over letters, digits, named keys and keys the program passes on. Every digit
// must print its two lines (none lost), every named key must have spoken, and afterwards the
// program must still answer.
TEST_F(KeysTest, BurstOfRandomKeysLosesNoneAndLeavesItAnswering) {
    struct Key {
        std::string keysym;
        std::string sound;  // "" when the key is passed on
    };
    std::vector<Key> pool{
        {"Left", "left"},
        {"Up", "up"},
        {"Right", "right"},
        {"Down", "down"},
        {"Delete", "delete"},
        {"End", "end"},
        {"Home", "home"},
        {"Prior", "pageup"},
        {"Next", "pagedown"},
        {"Control_L", "control"},
        {"Shift_L", "shift"},
        {"Alt_L", "alt"},
        {"slash", "slash"},
        {"comma", "comma"},
        {"period", "dot"},
        {"semicolon", "semicolon"},
        {"apostrophe", "tick"},
        {"Return", "return"},
        {"bracketleft", "leftbracket"},
        {"bracketright", "rightbracket"},
        {"F1", "f1"},
        {"F5", "f5"},
        {"F12", "f12"},
        {"minus", "dash"},
        {"equal", "equals"},
        {"BackSpace", "backspace"},
        {"grave", "grave"},
        {"Tab", "tab"},
        {"space", "space"},
        {"KP_1", ""},
        {"KP_5", ""},
        {"KP_Add", ""},
        {"KP_Enter", ""},
        {"Insert", ""},
        {"backslash", ""},
    };
    for (const auto& l : letters()) pool.push_back({l, l});
    for (const auto& d : digits()) pool.push_back({d, d});

    const unsigned seed = 20240611;
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::vector<std::string> keys;
    std::set<std::string> spoken;
    size_t digitPresses = 0;
    for (int i = 0; i < 200; ++i) {
        const Key& k = pool[pick(random)];
        keys.push_back(k.keysym);
        if (!k.sound.empty()) spoken.insert(k.sound);
        if (k.keysym.size() == 1 && std::isdigit(static_cast<unsigned char>(k.keysym[0])))
            ++digitPresses;
    }
    SCOPED_TRACE("seed " + std::to_string(seed));

    auto started = std::chrono::steady_clock::now();
    pressKeys(keys, 10);
    // One more digit after the burst: its lines come last once everything before is handled.
    pressKey("9");
    const size_t expected = 2 * (digitPresses + 1);
    bool done = waitUntil([&] { return lines(app->process().out()).size() >= expected; }, 20s);
    std::cout << "[ measured ] 200 keys typed and handled in " << msSince(started) << " ms\n";
    ASSERT_TRUE(done) << lines(app->process().out()).size() << " of " << expected
                      << " stdout lines; stderr: " << app->process().err();
    std::vector<std::string> out = lines(app->process().out());
    EXPECT_EQ(out.size(), expected);
    EXPECT_EQ(out[out.size() - 2], "ORCHID");
    EXPECT_TRUE(app->process().running());
    EXPECT_TRUE(x.maximised(w));
    EXPECT_EQ(app->process().err(), "");
    for (const auto& s : spoken)
        EXPECT_TRUE(fs::exists(app->resourceFile(s + ".ogg"))) << s << " was never spoken";
    // And a letter still gets its picture and its sound.
    auto shown = mtime(app->resourceFile("apple.jpg"));
    pressKey("a");
    EXPECT_TRUE(app->waitForFile("apple.jpg", shown)) << "stderr: " << app->process().err();
}

TEST_F(KeysTest, LetterWithoutPictureReportsItAndGoesOn) {
    // Restart on a store that lacks queen.
    pressKey("Escape");
    ASSERT_TRUE(app->waitForExit(10s));
    app.reset();
    fs::remove(work / "imgs.dat");
    TempDir pictures;
    makePicture(pictures / "apple.png", 10, 10, kRed);
    makePictureStore(pictures.path(), work / "imgs.dat");
    before = listing(work.path());
    app = std::make_unique<PindleApp>(work.path());
    w = app->waitForWindow();
    ASSERT_NE(w, 0u);

    pressKey("q");
    ASSERT_TRUE(waitUntil([&] { return !app->process().err().empty(); }, 10s))
        << "nothing reported for a letter without a picture";
    std::vector<std::string> err = lines(app->process().err());
    EXPECT_EQ(err.size(), 1u) << app->process().err();
    EXPECT_NE(err.front().find("queen"), std::string::npos) << err.front();
    // The sound starts before the picture is looked for: the child hears the letter all the same.
    EXPECT_TRUE(app->waitForFile("q.ogg")) << "q was not spoken";
    EXPECT_TRUE(app->process().running());

    pressKey("a");
    EXPECT_TRUE(app->waitForFile("a.ogg")) << "the next key was not served";
    Image shot =
        grabWhen(x, w, [&](const Image& i) { return i.count(kRed, control) == 960L * 960; });
    EXPECT_EQ(shot.count(kRed, control), 960L * 960);
}

// SDL's disk driver writes what the mixer plays, in real time: the sound can be measured.
class DiskAudioTest : public KeysTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        raw = output / "out.raw";
        start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.string()}});
    }

    // Waits until `count` sounds have played to their end (followed by some silence).
    std::vector<Sound> waitForSounds(size_t count) {
        std::vector<Sound> sounds;
        waitUntil(
            [&] {
                sounds = endedSounds(raw);
                return sounds.size() >= count;
            },
            10s, 50ms);
        return sounds;
    }

    TempDir output;
    fs::path raw;
};

TEST_F(DiskAudioTest, LetterPlaysAtFullVolumeAndItsWordAtHalf) {
    double pressedAt = writtenSeconds(raw);
    pressKey("a");
    std::vector<Sound> sounds = waitForSounds(1);
    ASSERT_EQ(sounds.size(), 1u) << "the letter did not sound; stderr: " << app->process().err();
    double latency = sounds[0].start - pressedAt;
    pressedAt = writtenSeconds(raw);
    pressKey("a");
    sounds = waitForSounds(2);
    ASSERT_EQ(sounds.size(), 2u) << "the word did not sound; stderr: " << app->process().err();

    const Sound& letter = sounds[0];
    const Sound& word = sounds[1];
    std::cout << "[ measured ] letter: " << letter.hz << " Hz, peak " << letter.peak << ", "
              << letter.end - letter.start << " s, about " << latency * 1000
              << " ms after the key; word: " << word.hz << " Hz, peak " << word.peak << ", "
              << word.end - word.start << " s, about " << (word.start - pressedAt) * 1000
              << " ms after the key; ratio " << word.peak / letter.peak << "\n";
    // The frequencies also confirm the output format read here (44100 Hz, stereo, S16).
    EXPECT_NEAR(letter.hz, kLetterHz, kLetterHz * 0.03);
    EXPECT_NEAR(word.hz, kWordHz, kWordHz * 0.03);
    EXPECT_NEAR(letter.end - letter.start, 0.5, 0.05) << "the letter was cut or stretched";
    EXPECT_NEAR(word.end - word.start, 0.5, 0.05);
    EXPECT_GT(letter.peak, 0.4) << "the letter did not play at full volume";
    EXPECT_GE(word.peak / letter.peak, 0.4);
    EXPECT_LE(word.peak / letter.peak, 0.6);
    // Only a hang fails here; how fast the sound follows the key is bench/run's to measure.
    EXPECT_LT(latency, 5.0 * slowdown()) << "the letter sounded only after a hang";
}

// Auto-repeat: one held key gives many key-downs, which alternate letter and word; each new one
// cuts the sound before it, so the output alternates between full and half loudness.
TEST_F(DiskAudioTest, HeldLetterAlternatesLetterAndWord) {
    {
        ScopedAutoRepeat repeat(300, 125);
        holdKey("a", 1200ms);
    }
    std::vector<Sound> sounds = waitForSounds(1);
    ASSERT_FALSE(sounds.empty());
    EXPECT_TRUE(fs::exists(app->resourceFile("a.ogg")));
    EXPECT_TRUE(fs::exists(app->resourceFile("apple.ogg")));

    // Runs of loud (the letter) and quiet (the word) 10 ms windows, ignoring the silence and the
    // single windows where one sound cuts the other, which may look like either.
    std::vector<double> env = envelope(raw);
    std::string runs;
    char current = ' ';
    int length = 0;
    auto endRun = [&] {
        if (current != ' ' && length >= 2 && (runs.empty() || runs.back() != current))
            runs += current;
    };
    for (double p : env) {
        char c = p > 0.375 ? 'L' : p > 0.05 ? 'q' : ' ';
        if (c == current) {
            ++length;
            continue;
        }
        endRun();
        current = c;
        length = 1;
    }
    endRun();
    std::cout << "[ measured ] loudness runs while held: " << runs << "\n";
    long loud = std::count(runs.begin(), runs.end(), 'L');
    long quiet = std::count(runs.begin(), runs.end(), 'q');
    EXPECT_GE(loud, 3) << runs;
    EXPECT_GE(quiet, 3) << runs;
    EXPECT_EQ(runs.front(), 'L') << "the first press speaks the letter";
}

}  // namespace
}  // namespace pindle_test

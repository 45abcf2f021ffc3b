// Pindle Studio, the real binary under the display, driven by clicks and keys: a take recorded
// through SDL's disk capture driver, then Pindle on the data folder it builds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <sstream>
#include <thread>

#include "convert/convert.h"
#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "e2e/studio_app.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/own_screen.h"
#include "support/pictures.h"
#include "support/raw_audio.h"

namespace pindle_test {
namespace {

TEST_F(StudioTest, TakeStopsByItselfIsUsedByPindleAndGoingBackKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    selectRow(2);  // A, apple, B
    pressKey("space");
    const fs::path take = data / "own" / "sounds" / "b.ogg";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(take); }, 15s))
        << "no take stored without a second press; stderr: " << studio->err();
    const std::string takeBytes = readText(take);

    // Trimmed: the voice without the half second before it or the silence after.
    const double seconds = std::stod(runChecked({"soxi", "-D", take.string()}));
    EXPECT_NEAR(seconds, 0.8, 0.12);
    // Normalised to the default voices' level (here every default tone is equally loud).
    const double level = pindle::convert::soundLoudness(readText(sharedData().letterTone));
    EXPECT_NEAR(pindle::convert::soundLoudness(takeBytes), level, 1.0);

    apply();
    // The warble moves the zero crossings a little; the default letter is 140 Hz away.
    EXPECT_NEAR(pindlePlays("b"), kVoiceHz, 60) << "Pindle does not play the take for B";

    focusStudio();
    pressKey("alt+d");  // back to the default sound
    ASSERT_TRUE(waitUntil([&] { return !fs::exists(take); }, 10s));
    EXPECT_EQ(readText(data / "own" / ".removed" / "b.ogg"), takeBytes);
    apply();
    EXPECT_NEAR(pindlePlays("b"), kLetterHz, 30) << "B is not the default again";
    EXPECT_EQ(studio->err(), "");
}

TEST_F(StudioTest, PictureChosenForCowShowsInPindleStartedFromStudio) {
    const fs::path photo = work / "red.png";
    makePicture(photo, 1200, 800, kRed);
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    selectRow(5);  // A, apple, B, butterfly, C, cow
    pressKey("alt+c");
    if (!waitUntil([&] { return x.findWindow("Choose a picture for cow") != 0; }, 15s)) {
        const Image shot = x.grab(window);
        KeepOnFailure keep{shot, "studio"};
        FAIL() << "no file chooser; stderr: " << studio->err();
    }
    // The file chooser takes a typed path.
    runTool({"xdotool", "type", "--delay", "20", photo.string()});
    pressKey("Return");
    ASSERT_TRUE(waitUntil([&] { return x.findWindow("Choose a picture for cow") == 0; }, 10s));
    focusStudio();
    pressKey("alt+k");
    const fs::path kept = data / "own" / "pictures" / "cow.jpg";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(kept); }, 10s)) << studio->err();
    EXPECT_EQ(runChecked({"identify", "-format", "%wx%h", kept.string()}), "960x640");

    pressKey("alt+s");  // Start Pindle: Apply first, then Pindle on the data folder
    Window pindle = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            pindle = x.findWindow(kTitle);
            return pindle && x.maximised(pindle) && x.activeWindow() == pindle;
        },
        20s))
        << "Pindle did not come up; stderr: " << studio->err();
    pressKey("c");
    const Box all{0, 0, x.area(pindle).width() - 1, x.area(pindle).height() - 1};
    auto reds = [&](const Image& i) {
        long n = 0;
        for (const Rgb& p : i.pixels) n += near(p, kRed, 40);
        return n;
    };
    const Image shot = grabWhen(x, pindle, [&](const Image& i) { return reds(i) > 900L * 600; });
    KeepOnFailure keep{shot, "pindle"};
    EXPECT_GT(reds(shot), 900L * 600) << "the chosen picture is not shown for C; " << toString(all);
    pressKey("Escape");
    EXPECT_TRUE(waitUntil([&] { return x.findWindow(kTitle) == 0; }, 10s));
}

// Pictures made to exhaust a decoder, in own/pictures at the start and offered through the file
// chooser: Studio comes up, refuses or shows each with at most one line, opens no other window,
// and the whole process tree (its decoding helper included) stays small.
TEST_F(StudioTest, DecoderBombsNeitherStopNorSwellStudio) {
    fs::create_directories(data / "own" / "pictures");
    makePictureBombs(data / "own" / "pictures");
    fs::create_directories(work / "offered");
    makePictureBombs(work / "offered");
    std::atomic<bool> started = false, done = false;
    std::optional<TreePeak> peak;
    std::thread sampler([&] {
        while (!done) {
            if (started) peak->sample();
            std::this_thread::sleep_for(5ms);
        }
    });
    struct Stop {
        std::atomic<bool>& done;
        std::thread& t;
        ~Stop() {
            done = true;
            t.join();
        }
    } stop{done, sampler};
    studio = std::make_unique<Process>(studioOptions(microphone));
    peak.emplace(studio->pid());
    started = true;
    ASSERT_NO_FATAL_FAILURE(waitForStudio());

    auto windowsOfStudio = [&] {
        size_t n = 0;
        for (const std::string& l : lines(run(ProcessOptions{{"wmctrl", "-lp"}}).out)) {
            std::istringstream fields(l);
            std::string id, desktop;
            pid_t pid = 0;
            fields >> id >> desktop >> pid;
            n += pid == studio->pid();
        }
        return n;
    };
    auto linesNaming = [&](const std::string& file) {
        size_t n = 0;
        for (const std::string& l : lines(studio->err())) n += l.find(file) != std::string::npos;
        return n;
    };
    EXPECT_EQ(windowsOfStudio(), 1u);
    EXPECT_TRUE(waitUntil([&] { return linesNaming("apple.gif") > 0; }, 10s)) << studio->err();
    EXPECT_EQ(linesNaming("apple.gif"), 1u) << studio->err();
    // A sanitized build runs its decoder without the memory limit: there the interlaced picture
    // that needs too much memory is shown, not refused. The thumbnails come after the window, dog's
    // last of these.
    if (!kSanitized) {
        EXPECT_TRUE(waitUntil([&] { return linesNaming("dog.png") > 0; }, 60s)) << studio->err();
        EXPECT_EQ(linesNaming("dog.png"), 1u) << studio->err();
    }
    for (const char* converted : {"butterfly.png", "cow.svg"})
        EXPECT_LE(linesNaming(converted), 1u) << studio->err();

    selectRow(7);  // A, apple, B, butterfly, C, cow, D, dog
    pressKey("alt+c");
    // Generous: a sanitized Studio on a busy machine may still be decoding the bombs' thumbnails.
    ASSERT_TRUE(waitUntil([&] { return x.findWindow("Choose a picture for dog") != 0; }, 60s))
        << studio->err();
    runTool({"xdotool", "type", "--delay", "20", (work / "offered" / "dog.png").string()});
    pressKey("Return");
    ASSERT_TRUE(waitUntil([&] { return x.findWindow("Choose a picture for dog") == 0; }, 10s));
    // One more line: the offered one is refused too.
    if (!kSanitized) {
        EXPECT_TRUE(waitUntil([&] { return linesNaming("dog.png") == 2; }, 20s)) << studio->err();
    }
    EXPECT_TRUE(studio->running());
    EXPECT_EQ(windowsOfStudio(), 1u);
    EXPECT_EQ(studio->err().find("ssert"), std::string::npos) << studio->err();
    done = true;
    if (!kSanitized) {
        EXPECT_LT(peak->kb(), 600 * 1024) << "kB at peak";
    }
}

// A parent's own folder of large photos: the window shows and answers before their thumbnails
// are made, and they come afterwards. The last word's picture cannot be read, so its one line says
// when every thumbnail before it is done; the window is there first. Closing while they still
// come ends Studio as usual.
TEST_F(StudioTest, LargeOwnPicturesComeAfterTheWindow) {
    const fs::path own = data / "own" / "pictures";
    fs::create_directories(own);
    const std::vector<std::string> words = pictureWords();
    const std::string unreadable = words.back() + ".png";
    makePicture(work / "large.png", 3200, 3200, kRed);
    for (const std::string& word : words)
        if (word != "dog" && word + ".png" != unreadable)
            fs::copy_file(work / "large.png", own / (word + ".png"));
    makePicture(own / "dog.png", 3200, 3200, kBlue);
    writeText(own / unreadable, "not a picture\n");
    auto linesNaming = [&] {
        size_t n = 0;
        for (const std::string& l : lines(studio->err()))
            n += l.find(unreadable) != std::string::npos;
        return n;
    };

    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    ASSERT_EQ(linesNaming(), 0u) << "every thumbnail was made before the window showed";
    selectRow(7);  // A, apple, B, butterfly, C, cow, D, dog: its preview is blue
    const Image shot = grabWhen(x, window, [](const Image& i) {
        return i.count(kBlue, Box{0, 0, i.width - 1, i.height - 1}) > 100 * 100;
    });
    KeepOnFailure keep{shot, "studio"};
    EXPECT_GT(shot.count(kBlue, Box{0, 0, shot.width - 1, shot.height - 1}), 100 * 100)
        << "dog's preview is not shown";
    EXPECT_TRUE(waitUntil([&] { return linesNaming() > 0; }, 60s)) << studio->err();
    EXPECT_EQ(linesNaming(), 1u) << studio->err();
    x.requestClose(window);
    ASSERT_TRUE(studio->wait(10s)) << studio->err();

    studio.reset();
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    x.requestClose(window);
    const std::optional<int> status = studio->wait(30s);
    ASSERT_TRUE(status) << "Studio did not close while its thumbnails came";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << studio->err();
}

TEST_F(StudioTest, WithoutAMicrophoneTheWindowSaysSoAndTheRestWorks) {
    ASSERT_NO_FATAL_FAILURE(startStudio(work / "no-such-microphone.raw"));
    EXPECT_NE(studio->err().find("no microphone"), std::string::npos) << studio->err();
    selectRow(0);  // a row answers the click with its sound
    pressKey("space");
    // What plays from here on is Play's, after the sounds of the rows passed on the way.
    if (!waitUntil([&] { return !findSounds(studioOut).empty(); }, 10s)) {
        const Image shot = x.grab(window);
        KeepOnFailure keep{shot, "studio"};
        FAIL() << "selecting a row played nothing; stderr: " << studio->err();
    }
    waitUntil([&] { return false; }, 1s);
    const double pressed = writtenSeconds(studioOut);
    pressKey("alt+p");  // plays A's default sound
    std::vector<Sound> sounds;
    EXPECT_TRUE(waitUntil(
        [&] {
            sounds = endedSounds(studioOut);
            return !sounds.empty() && sounds.back().start > pressed;
        },
        10s, 50ms))
        << "Play played nothing";
    if (!sounds.empty()) {
        EXPECT_NEAR(sounds.back().hz, kLetterHz, 30);
    }
    apply();
    EXPECT_TRUE(fs::exists(data / "sounds.dat"));
    EXPECT_FALSE(fs::exists(data / "own" / "sounds")) << "a take was stored with no microphone";
    EXPECT_TRUE(studio->running());
}

struct StudioScreen {
    const char* name;
    int width, height;
};
void PrintTo(const StudioScreen& s, std::ostream* os) { *os << s.name; }

// The lowest block of text right of `left`: rows with marks on the panel's colour, up to a gap as
// high as a line's spacing.
Box lastTextLines(const Image& shot, int left) {
    const Rgb panel = shot.at(shot.width - 1, shot.height - 1);
    const Box column{left, 0, shot.width - 1, shot.height - 1};
    Box block;
    for (int y = shot.height - 1, gap = 0; y >= 0 && gap < 6; --y) {
        const Box row = boundsNot(shot, panel, Box{column.left, y, column.right, y});
        if (row.empty()) {
            gap += block.empty() ? 0 : 1;
            continue;
        }
        gap = 0;
        block = block.empty() ? row
                              : Box{std::min(block.left, row.left), y,
                                    std::max(block.right, row.right), block.bottom};
    }
    return block;
}

class StudioScreens : public StudioTest, public testing::WithParamInterface<StudioScreen> {};

// On a laptop's screen the whole window fits, and its last line, the status, shows whole: here
// what a take that heard nothing says.
TEST_P(StudioScreens, WindowAndStatusFitTheScreen) {
    const StudioScreen& screenSize = GetParam();
    const std::string shared = x.name();
    OwnScreen screen(screenSize.width, screenSize.height);
    ScopedEnv display("DISPLAY", screen.display().c_str());
    x = XConnection();
    // Back to the shared display before this one goes, whatever fails.
    struct Back {
        XConnection& x;
        const std::string& to;
        ~Back() { x = XConnection(to); }
    } back{x, shared};
    const fs::path silence = work / "silence.raw";
    writeText(silence, std::string(44100 * 2 / 10, '\0'));
    ASSERT_NO_FATAL_FAILURE(startStudio(silence));

    const Box area = x.area(window);
    std::cout << "[ measured ] " << screenSize.name << ": Studio's client area " << toString(area)
              << "\n";
    EXPECT_GE(area.left, 0);
    EXPECT_GE(area.top, 0);
    EXPECT_LT(area.right, screenSize.width);
    EXPECT_LT(area.bottom, screenSize.height);

    selectRow(0);
    const Image before = grabWhen(x, window, [&](const Image&) { return true; });
    pressKey("space");
    // Listening, once the window shows it and has stopped changing: a slow Studio (sanitizers, a
    // busy machine) draws the button and the status one after the other.
    std::optional<Image> last;
    const Image listening = grabWhen(x, window, [&](const Image& i) {
        const bool settled = last && last->width == i.width && boundsChanged(*last, i).empty();
        last = i;
        return settled && i.width == before.width && !boundsChanged(before, i).empty();
    });
    pressKey("space");  // heard nothing but the room
    auto changed = [&](const Image& i) {
        return i.width == listening.width ? boundsChanged(listening, i) : Box{};
    };
    // "Listening…" becomes "Nothing heard. Is the microphone on? Press Record to try again.";
    // the lowest of what changes is the status line's text.
    const Image heard = grabWhen(x, window, [&](const Image& i) {
        const Box b = changed(i);
        return !b.empty() && b.width() > 300;
    });
    KeepOnFailure keep{heard, std::string("studio-") + screenSize.name};
    const Box text = changed(heard);
    std::cout << "[ measured ] " << screenSize.name << ": the status changed in " << toString(text)
              << "\n";
    ASSERT_GT(text.width(), 300) << "no status text came";
    EXPECT_LE(text.bottom, heard.height - 1 - 8) << "the status is cut at the bottom";
    EXPECT_LE(text.right, heard.width - 1 - 8) << "the status is cut at the right";

    // Made as small as the window manager lets it, the window still shows the same text whole.
    // Where the status begins: the left end of the changes in its last line (the list's selection
    // may have changed too, further left and higher up).
    const int left = boundsWhere(heard, Box{0, text.bottom - 4, heard.width - 1, text.bottom},
                                 [&](Rgb p, int x, int y) { return !(listening.at(x, y) == p); })
                         .left;
    const Box status = lastTextLines(heard, left);
    runTool({"xdotool", "windowsize", std::to_string(window), "200", "200"});
    // Studio fits its layout after the resize, a moment later: wait for the status to show again
    // (the checks below say what is wrong if it never does).
    const Image least = grabWhen(x, window, [&](const Image& i) {
        if (i.width >= heard.width) return false;
        const Box b = lastTextLines(i, left);
        return b.width() == status.width() && b.height() == status.height();
    });
    KeepOnFailure keepLeast{least, std::string("studio-least-") + screenSize.name};
    std::cout << "[ measured ] " << screenSize.name << ": least size " << least.width << "x"
              << least.height << "\n";
    const Box leastStatus = lastTextLines(least, left);
    EXPECT_EQ(leastStatus.width(), status.width()) << toString(leastStatus);
    EXPECT_EQ(leastStatus.height(), status.height()) << toString(leastStatus);
    EXPECT_LE(leastStatus.bottom, least.height - 1 - 8) << "the status is cut at the bottom";
    studio->kill();  // before its display goes
}

INSTANTIATE_TEST_SUITE_P(Laptops, StudioScreens,
                         testing::Values(StudioScreen{"Screen1366x768", 1366, 768},
                                         StudioScreen{"Screen1280x720", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten thousand files that are no key's in own/sounds (a camera's dump, a backup gone wrong): the
// folder is read once, not once per row, and the window comes.
TEST_F(StudioTest, ACrowdedOwnFolderStillOpensTheWindow) {
    const fs::path sounds = data / "own" / "sounds";
    fs::create_directories(sounds);
    for (int i = 0; i < 10000; ++i)
        writeText(sounds / ("recording-" + std::to_string(i) + ".wav"), "");
    fs::copy_file(sharedData().letterTone, sounds / "b.ogg");
    const auto start = std::chrono::steady_clock::now();
    studio = std::make_unique<Process>(studioOptions(microphone));
    EXPECT_TRUE(waitUntil([&] { return x.findWindow(kStudioTitle) != 0; }, 5s))
        << "no window within 5 s; stderr: " << studio->err();
    std::cout << "[ measured ] the window after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count()
              << " ms\n";
    ASSERT_NO_FATAL_FAILURE(waitForStudio());
    x.requestClose(window);
    EXPECT_TRUE(studio->wait(10s)) << studio->err();
}

// A folder's name may hold a terminal's escapes or a newline: Studio's message prints it escaped,
// one line.
TEST_F(StudioTest, NamesInItsMessagesAreEscaped) {
    defaults = work / "set\x1b]0;owned\x07\nx";
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    EXPECT_TRUE(
        waitUntil([&] { return studio->err().find("cannot find") != std::string::npos; }, 5s));
    const std::string err = studio->err();
    EXPECT_NE(err.find("set\\e]0;owned\\x07\\nx (no sounds/ there)"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    x.requestClose(window);
    EXPECT_TRUE(studio->wait(10s)) << err;
}

}  // namespace
}  // namespace pindle_test

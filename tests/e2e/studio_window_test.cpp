// Studio's window never loses what the parent has done without asking, and says why it refuses:
// a picture on offer when another row is selected, Record while Apply runs, closing with changes
// not applied. The status line is read back from a screenshot with tesseract.
#include <gtest/gtest.h>

#include "e2e/screen.h"
#include "e2e/studio_app.h"
#include "support/fixtures.h"
#include "support/pictures.h"

namespace pindle_test {
namespace {

class StudioWindowTest : public StudioTest {
  protected:
    // The text in `shot` as OCR reads it, lower case, on one line; of its lowest fifth (the
    // status line) unless `whole`, or of the part `crop` names (ImageMagick's geometry, from the
    // bottom left: "40%x30%+0+0").
    std::string textOf(const Image& shot, bool whole = false, const char* crop = nullptr,
                       const char* gravity = "southwest") {
        const fs::path ppm = work / "shot.ppm", png = work / "shot.png";
        shot.savePpm(ppm.string());
        // Larger: tesseract reads a toolkit's small text better at twice its size.
        runTool({"convert", ppm.string(), "-gravity", crop ? gravity : "south", "-crop",
                 crop    ? crop
                 : whole ? "100%x100%+0+0"
                         : "100%x20%+0+0",
                 "+repage", "-resize", "200%", png.string()});
        std::string text = run(ProcessOptions{{"tesseract", png.string(), "stdout"}}).out;
        for (char& c : text)
            c = c == '\n' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Offers `photo` for the selected row through the file chooser.
    void choosePicture(const std::string& word, const fs::path& photo) {
        pressKey("alt+c");
        const std::string title = "Choose a picture for " + word;
        ASSERT_TRUE(waitUntil([&] { return x.findWindow(title) != 0; }, 15s)) << studio->err();
        runTool({"xdotool", "type", "--delay", "20", photo.string()});
        pressKey("Return");
        ASSERT_TRUE(waitUntil([&] { return x.findWindow(title) == 0; }, 10s));
        focusStudio();
    }

    // Waits for the question to come up and have the keyboard, then answers it with `key`.
    void answer(const std::string& question, const std::string& key) {
        Window asked = 0;
        if (!waitUntil(
                [&] {
                    asked = x.findWindow(question);
                    return asked && x.activeWindow() == asked;
                },
                10s)) {
            const Image shot = x.grab(x.root());
            KeepOnFailure keep{shot, "screen"};
            FAIL() << "not asked \"" << question << "\"; stderr: " << studio->err();
        }
        pressKey(key);
        ASSERT_TRUE(waitUntil([&] { return !x.exists(asked); }, 10s));
    }
};

// The parent chose a picture for dog and, before keeping it, clicked the next row: Studio asks,
// and Keep keeps it.
TEST_F(StudioWindowTest, APictureOnOfferIsAskedAboutWhenAnotherRowIsSelected) {
    const fs::path photo = work / "red.png";
    makePicture(photo, 600, 600, kRed);
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    selectRow(7);  // A, apple, B, butterfly, C, cow, D, dog
    ASSERT_NO_FATAL_FAILURE(choosePicture("dog", photo));
    pressKey("Down");
    ASSERT_NO_FATAL_FAILURE(answer("Keep the picture for dog?", "Return"));
    const fs::path kept = data / "own" / "pictures" / "dog.jpg";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(kept); }, 10s)) << studio->err();
    EXPECT_EQ(runChecked({"identify", "-format", "%wx%h", kept.string()}), "960x960");
    EXPECT_TRUE(studio->running());
    EXPECT_EQ(studio->err(), "");
}

// A take kept and not applied: closing asks, and Apply there makes the data files before the
// window goes.
TEST_F(StudioWindowTest, ClosingWithChangesAsksAndAppliesThem) {
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    selectRow(2);  // B
    pressKey("space");
    const fs::path take = data / "own" / "sounds" / "b.ogg";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(take); }, 15s)) << studio->err();
    EXPECT_FALSE(fs::exists(data / "sounds.dat"));
    x.requestClose(window);
    ASSERT_NO_FATAL_FAILURE(answer("Apply your changes before closing?", "Return"));
    EXPECT_TRUE(studio->wait(30s)) << "Studio did not close after Apply";
    EXPECT_TRUE(fs::exists(data / "sounds.dat"));
    EXPECT_TRUE(fs::exists(data / "imgs.dat"));
}

// The space bar pressed just after Apply: no take starts, the microphone stays closed, and the
// status says why until the data files are made.
TEST_F(StudioWindowTest, RecordDuringApplyDoesNothingAndSaysWhy) {
    // Long own sounds for every row but B, so that the build lasts long enough to be seen.
    fs::create_directories(data / "own" / "sounds");
    const fs::path voice = work / "voice.wav";
    runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", voice.string(), "synth", "2.5",
             "sine", "300", "tremolo", "6", "60", "vol", "0.3"});
    for (const auto& e : fs::directory_iterator(defaults / "sounds"))
        if (e.path().stem() != "b")
            fs::copy_file(voice, data / "own" / "sounds" / e.path().stem().concat(".wav"));
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    selectRow(2);  // B
    const fs::path state = data / "cache" / "state";
    pressKey("alt+a");
    // The build has begun once it converts the first own sound. (A button pressed by its key is
    // clicked a moment later, after it has been drawn pressed.)
    ASSERT_TRUE(waitUntil([&] { return fs::exists(data / "cache" / "own"); }, 20s))
        << studio->err();
    pressKey("space");
    // The window as it was last seen before the build ended: the reason stays until then.
    std::optional<Image> last;
    waitUntil(
        [&] {
            if (fs::exists(state)) return true;
            last = x.grab(window);
            return false;
        },
        60s, 20ms);
    ASSERT_TRUE(last) << "the build ended before the window was seen";
    KeepOnFailure keep{*last, "studio"};
    const std::string status = textOf(*last);
    EXPECT_NE(status.find("not recording"), std::string::npos)
        << "the status does not say why; read: " << status;
    ASSERT_TRUE(waitUntil([&] { return fs::exists(state); }, 60s)) << studio->err();
    EXPECT_FALSE(fs::exists(data / "own" / "sounds" / "b.ogg"))
        << "a take was recorded during Apply";
    // Nothing was read from the microphone: the next take starts with its first half second.
    pressKey("space");
    const fs::path take = data / "own" / "sounds" / "b.ogg";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(take); }, 15s)) << studio->err();
    EXPECT_TRUE(studio->running());
}

// Without a microphone the window never speaks of recording, and says where the parent stands.
TEST_F(StudioWindowTest, WithoutAMicrophoneNothingSpeaksOfRecording) {
    fs::create_directories(data / "own" / "sounds");
    fs::copy_file(sharedData().letterTone, data / "own" / "sounds" / "b.ogg");
    ASSERT_NO_FATAL_FAILURE(startStudio(work / "no-such-microphone.raw"));
    selectRow(2);  // B, in the parent's voice
    pressKey("space");
    // Read once the window shows the row: a slow machine draws the selection late.
    Image shot;
    std::string text;
    waitUntil(
        [&] {
            shot = x.grab(window);
            text = textOf(shot, true);
            return text.find("the letter b") != std::string::npos;
        },
        60s, 100ms);
    KeepOnFailure keep{shot, "studio"};
    EXPECT_EQ(text.find("record"), std::string::npos) << text;
    EXPECT_NE(text.find("1 of 103 in your voice, 0 of 26 pictures yours"), std::string::npos)
        << text;
    // Read apart from the rows: beside them tesseract runs the two columns into one line.
    const std::string said = textOf(shot, false, "62%x16%+0+0", "northeast");
    EXPECT_NE(said.find("the letter b, in your voice"), std::string::npos) << said;
}

// Own files that Pindle leaves out are named in the window from the start, with the build's reason:
// a parent never has to open a terminal to learn why their kitten is not there.
TEST_F(StudioWindowTest, OwnFilesPindleLeavesOutAreNamedWithTheReason) {
    fs::create_directories(data / "own" / "sounds");
    fs::create_directories(data / "own" / "pictures");
    fs::copy_file(sharedData().letterTone, data / "own" / "sounds" / "Kitten.ogg");
    makePicture(data / "own" / "pictures" / "kitty.jpg", 200, 200, kRed);
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    Image shot;
    std::string text;
    auto says = [&](const char* words) { return text.find(words) != std::string::npos; };
    waitUntil(
        [&] {
            shot = x.grab(window);
            // The list of what Pindle leaves out, below the rows: read apart from the buttons
            // beside it.
            text = textOf(shot, false, "38%x30%+0+0");
            return says("kitten.ogg") && says("kitty.jpg");
        },
        60s, 500ms);
    KeepOnFailure keep{shot, "studio"};
    EXPECT_TRUE(says("never asks for a sound named kitten")) << text;
    EXPECT_TRUE(says("kitty is not one of them")) << text;

    // Dropped into own/ while Studio is open, from the file manager: seen once Studio's window
    // comes back to the front.
    fs::copy_file(sharedData().letterTone, data / "own" / "sounds" / "appel.ogg");
    makePicture(data / "own" / "pictures" / "IMG_1234.jpg", 200, 200, kRed);
    Process other(ProcessOptions{{"xmessage", "-name", "other", "another window"}});
    Window away = 0;
    ASSERT_TRUE(waitUntil([&] { return (away = x.findWindow("other")) != 0; }, 15s));
    runChecked({"xdotool", "windowactivate", "--sync", std::to_string(away)});
    runChecked({"xdotool", "windowactivate", "--sync", std::to_string(window)});
    waitUntil(
        [&] {
            shot = x.grab(window);
            text = textOf(shot, false, "38%x30%+0+0");
            return says("appel.ogg") && says("img_1234.jpg");
        },
        60s, 500ms);
    EXPECT_TRUE(says("never asks for a sound named appel")) << text;
    EXPECT_TRUE(says("own/pictures/img_1234.jpg: pindle shows pictures only")) << text;
}

// A language in the settings that Pindle does not have: the status names the file and the value.
TEST_F(StudioWindowTest, ALanguagePindleDoesNotHaveIsSaidInTheStatus) {
    fs::create_directories(data);
    writeText(data / "settings", "language = klingon\n");
    ASSERT_NO_FATAL_FAILURE(startStudio(microphone));
    EXPECT_NE(studio->err().find((data / "settings").string() +
                                 ": Pindle has no language \"klingon\" (it has en), so it speaks "
                                 "English; choose one under Language"),
              std::string::npos)
        << studio->err();
    Image shot;
    std::string text;
    waitUntil(
        [&] {
            shot = x.grab(window);
            text = textOf(shot);
            return text.find("klingon") != std::string::npos;
        },
        20s, 500ms);
    KeepOnFailure keep{shot, "studio"};
    EXPECT_NE(text.find("no language"), std::string::npos) << text;
    EXPECT_NE(text.find("klingon"), std::string::npos) << text;
}

}  // namespace
}  // namespace pindle_test

// A parent's camera photos packed as they are: 26 JPEGs of 4000x3000. A child mashing letters
// faster than such pictures decode whole must still find Escape answered at once.
#include <gtest/gtest.h>

#include "e2e/pindle_app.h"
#include "support/fixtures.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

// imgs.dat of 26 camera photos, made once per process with ImageMagick and pindle-pack: one photo
// (noise over a gradient, so it compresses as a photo does, about 5 MB) under every word.
const fs::path& cameraPictures() {
    static TempDir folder("pindle-camera");
    static const fs::path store = [] {
        const fs::path photo = folder / "photo.jpg";
        runChecked({"convert", "-size", "1000x750", "gradient:#c04020-#2060d0", "-attenuate", "0.5",
                    "+noise", "Gaussian", "-resize", "4000x3000!", "-quality", "92",
                    photo.string()});
        fs::create_directory(folder / "pictures");
        for (const std::string& word : pictureWords())
            fs::copy_file(photo, folder / "pictures" / (word + ".jpg"));
        const std::string said =
            runChecked({PINDLE_PACK_BINARY, "pictures", (folder / "pictures").string(),
                        (folder / "imgs.dat").string()});
        EXPECT_NE(said.find("warning: "), std::string::npos) << said;
        return folder / "imgs.dat";
    }();
    return store;
}

class CameraPhotosTest : public E2eTest, public testing::WithParamInterface<int> {};

// 40 letters, then Escape: the process is gone within 1.5 s. At 8 a second, with the whole photos
// decoded, the keys queued up for many seconds behind each other; as fast as the X server takes
// them, they queue up whatever a key costs, and the Escape behind them is answered first.
TEST_P(CameraPhotosTest, EscapeAfterMashingEndsPindleAtOnce) {
    const int delayMs = GetParam();
    KeyboardReset resetKeyboard;
    WorkDir work;
    fs::copy_file(sharedData().sounds, work / "sounds.dat");
    fs::copy_file(cameraPictures(), work / "imgs.dat");
    PindleApp app(work.path());
    ASSERT_NE(app.waitForWindow(20s), 0u);

    std::vector<std::string> keys;
    const std::vector<std::string> abc = letters();
    for (std::size_t i = 0; i < 40; ++i) keys.push_back(abc[(i * 7) % abc.size()]);
    pressKeys(keys, delayMs);
    const auto escaped = std::chrono::steady_clock::now();
    pressKey("Escape");
    std::optional<int> status = app.waitForExit(1500ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - escaped);
    if (!status) app.process().kill();
    ASSERT_TRUE(status) << "still running " << took.count() << " ms after Escape";
    EXPECT_EQ(*status, 0) << describeStatus(*status);
    EXPECT_EQ(app.process().err(), "");
    // At 8 a second the keys before Escape were answered; typed at once, they may all be behind it.
    if (delayMs > 100) {
        EXPECT_TRUE(fs::exists(app.resourceFile("zz10.ogg"))) << "no key was answered";
    }
    EXPECT_EQ(keysDown(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Letters, CameraPhotosTest, testing::Values(125, 1), [](const auto& info) {
    return info.param == 125 ? std::string("EightASecond")
                             : std::string("AsFastAsTheServerTakesThem");
});

// The parent's choice that only a held Escape ends Pindle, after the same row of letters: the hold
// goes down while the window is still busy with them, so it reaches the press and the release
// late. A hold of 2.5 s ends Pindle; a tap of 1.5 s does not, and the key after it is answered.
TEST(CameraPhotosEscapeHeld, AHoldReachedLateCountsFromWhenTheKeyWentDown) {
    for (const auto held : {2500ms, 1500ms}) {
        SCOPED_TRACE(std::to_string(held.count()) + " ms held");
        KeyboardReset resetKeyboard;
        WorkDir work;
        fs::copy_file(sharedData().sounds, work / "sounds.dat");
        fs::copy_file(cameraPictures(), work / "imgs.dat");
        writeText(work / "settings", "escape-ends-only-when-held = yes\n");
        PindleApp app(work.path());
        ASSERT_NE(app.waitForWindow(20s), 0u);
        pressKey("shift");  // reached at once, before the row
        ASSERT_TRUE(app.waitForFile("shift.ogg"));

        std::vector<std::string> keys;
        const std::vector<std::string> abc = letters();
        for (std::size_t i = 0; i < 40; ++i) keys.push_back(abc[(i * 7) % abc.size()]);
        pressKeys(keys, 1);
        holdKey("Escape", held);
        if (held >= 2s) {
            const std::optional<int> status = app.waitForExit(20s);
            ASSERT_TRUE(status) << "a hold of " << held.count() << " ms did not end it";
            EXPECT_EQ(*status, 0) << describeStatus(*status);
            continue;
        }
        pressKey("1");
        EXPECT_TRUE(app.waitForFile("1.ogg", fs::file_time_type::min(), 20s))
            << "the key after the tap was not answered; " << app.process().err();
        EXPECT_TRUE(app.process().running()) << "a tap of " << held.count() << " ms ended it";
    }
}

}  // namespace
}  // namespace pindle_test

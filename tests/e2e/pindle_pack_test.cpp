// Data files made by pindle-pack, the way a parent makes their own, work in the real program.
#include <gtest/gtest.h>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

class PindlePackDataTest : public E2eTest {};

TEST_F(PindlePackDataTest, PackedSoundsAndPicturesPlayAndShow) {
    WorkDir work;
    const SharedData& d = sharedData();
    runChecked(
        {PINDLE_PACK_BINARY, "sounds", d.soundFolder.string(), (work / "sounds.dat").string()});
    runChecked(
        {PINDLE_PACK_BINARY, "pictures", d.pictureFolder.string(), (work / "imgs.dat").string()});
    // Taken after both packs are written, so the comparison at the end covers only what the
    // program itself adds or removes.
    std::string before = listing(work.path());

    PindleApp app(work.path());
    Window w = app.waitForWindow();
    ASSERT_NE(w, 0u);
    pressKey("a");
    ASSERT_TRUE(app.waitForFile("a.ogg")) << "stderr: " << app.process().err();
    // The extracted sound must equal the source file byte for byte, which proves both the packing
    // and the unpacking.
    EXPECT_EQ(readText(app.resourceFile("a.ogg")), readText(d.letterTone));
    XConnection x;
    // On a timeout grabWhen returns its last shot, so the heights are checked again below, on the
    // same image that is kept on failure.
    Image shot = grabWhen(x, w, [](const Image& i) { return i.bounds(kRed).height() == 480; });
    KeepOnFailure keep{shot, "apple"};
    EXPECT_EQ(shot.bounds(kRed).height(), 480);
    EXPECT_EQ(shot.bounds(kBlue).height(), 480);

    // The same key again moves on from the letter's sound to its word's, which lands in a file of
    // its own.
    pressKey("a");
    ASSERT_TRUE(app.waitForFile("apple.ogg")) << "stderr: " << app.process().err();
    EXPECT_EQ(readText(app.resourceFile("apple.ogg")), readText(d.wordTone));

    pressKey("Escape");
    std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.process().err(), "");
    EXPECT_EQ(listing(work.path()), before);
}

}  // namespace
}  // namespace pindle_test

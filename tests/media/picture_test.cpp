// showPicture in a real Mywin: the scratch file, decoding by content, scaling, and what stays on
// screen when a picture cannot be shown.
#include "media/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "images/shrunk_jpeg.h"
#include "inproc/fixtures.h"
#include "startup/state.h"

namespace {

namespace fs = std::filesystem;
using inproc::colourNear;
using inproc::encode;
using inproc::Picture;
using inproc::pixel;

class ShowPicture : public inproc::WindowTest {
  protected:
    fs::path scratch(const std::string& word) const { return resources() / (word + ".jpg"); }

    testing::AssertionResult showing(int w, int h, const wxColour& c, int tolerance = 0) {
        const wxBitmap b = win()->imageCtrl->GetBitmap();
        if (b.GetWidth() != w || b.GetHeight() != h)
            return testing::AssertionFailure()
                   << "shown " << b.GetWidth() << "x" << b.GetHeight() << ", not " << w << "x" << h;
        return colourNear(pixel(b, w / 2, h / 2), c, tolerance);
    }

    // Shows a red 1200x800 picture first, so a failure can be seen to leave it alone.
    void showRedFirst() {
        vantor::imgs["rose"] = encode({1200, 800, wxColour(255, 0, 0), wxBITMAP_TYPE_PNG});
        vantor::showPicture(*win(), "rose");
        ASSERT_TRUE(showing(960, 640, wxColour(255, 0, 0)));
    }

    void expectFailure(const std::string& word, const std::string& message) {
        try {
            vantor::showPicture(*win(), word);
            ADD_FAILURE() << "showPicture(" << word << ") succeeded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
};

struct ShownRow {
    const char* name;
    Picture picture;
    int shownW, shownH;
    int tolerance;  // JPEG is near, not exact
};
void PrintTo(const ShownRow& r, std::ostream* os) { *os << r.name; }

class ShowPictureSizes : public ShowPicture, public testing::WithParamInterface<ShownRow> {};

// Whatever the format, the file is written under NAME.jpg with exactly the store's bytes and
// decoded by its content.
TEST_P(ShowPictureSizes, ShowsTheStoreBytesScaled) {
    const ShownRow& row = GetParam();
    const std::string bytes = encode(row.picture);
    vantor::imgs["word"] = bytes;
    vantor::showPicture(*win(), "word");
    EXPECT_EQ(pindle_test::readText(scratch("word")), bytes);
    EXPECT_TRUE(showing(row.shownW, row.shownH, row.picture.colour, row.tolerance));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ShowPictureSizes,
    testing::Values(
        ShownRow{
            "PngUnderJpgName", {1200, 800, wxColour(200, 30, 90), wxBITMAP_TYPE_PNG}, 960, 640, 0},
        ShownRow{"Jpeg", {333, 1000, wxColour(0, 160, 0), wxBITMAP_TYPE_JPEG}, 319, 960, 8},
        ShownRow{"TallSliver", {1, 5000, wxColour(0, 0, 255), wxBITMAP_TYPE_PNG}, 1, 960, 0},
        ShownRow{"WideSliver", {20000, 1, wxColour(0, 0, 255), wxBITMAP_TYPE_PNG}, 960, 1, 0},
        ShownRow{"Small", {100, 50, wxColour(250, 250, 0), wxBITMAP_TYPE_PNG}, 960, 480, 0},
        // Decoded at a quarter, then scaled as every picture is: the same size on screen.
        ShownRow{
            "CameraJpeg", {4000, 3000, wxColour(30, 90, 200), wxBITMAP_TYPE_JPEG}, 960, 720, 8},
        ShownRow{"TallJpegAtAHalf",
                 {1001, 2000, wxColour(240, 120, 0), wxBITMAP_TYPE_JPEG},
                 480,
                 960,
                 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowPicture, BytesThatAreNoPictureLeaveTheOldOne) {
    showRedFirst();
    vantor::imgs["junk"] = "these bytes are no picture";
    expectFailure("junk", "cannot decode the picture " + scratch("junk").string());
    EXPECT_TRUE(showing(960, 640, wxColour(255, 0, 0)));
    EXPECT_EQ(pindle_test::readText(scratch("junk")), "these bytes are no picture");
}

TEST_F(ShowPicture, MissingEntryEmptiesTheScratchFileAndLeavesTheOldPicture) {
    showRedFirst();
    pindle_test::writeText(scratch("dog"), "a stale picture");
    vantor::imgs.erase("dog");
    expectFailure("dog", "no picture for dog in imgs.dat");
    EXPECT_TRUE(showing(960, 640, wxColour(255, 0, 0)));
    ASSERT_TRUE(fs::exists(scratch("dog")));
    EXPECT_EQ(fs::file_size(scratch("dog")), 0u);
}

// The second picture's file is shorter than the first: nothing of the first may be left at its end.
TEST_F(ShowPicture, SameWordTwiceRewritesTheScratchFile) {
    showRedFirst();
    const std::string big = pindle_test::readText(scratch("rose"));
    const std::string small = encode({10, 20, wxColour(0, 0, 255), wxBITMAP_TYPE_PNG});
    ASSERT_LT(small.size(), big.size());
    vantor::imgs["rose"] = small;
    vantor::showPicture(*win(), "rose");
    EXPECT_EQ(pindle_test::readText(scratch("rose")), small);
    EXPECT_TRUE(showing(480, 960, wxColour(0, 0, 255)));
}

// The next picture fits the window as it is when it is shown: made smaller, the window shows it
// whole beside the label, also when the same picture was shown (and kept) at full size before;
// maximised again, it is 960 again.
TEST_F(ShowPicture, NextPictureFitsTheWindowAsItIsThen) {
    showRedFirst();
    vantor::Mywin& w = *win();
    w.Maximize(false);
    ASSERT_TRUE(inproc::pumpUntil([&] { return !w.IsMaximized(); }));
    w.SetClientSize(700, 500);
    ASSERT_TRUE(inproc::pumpUntil([&] { return w.panel->GetClientSize() == wxSize(700, 500); }))
        << "panel " << w.panel->GetClientSize().x << "x" << w.panel->GetClientSize().y;

    vantor::showPicture(w, "rose");
    w.panel->Layout();
    const int label = w.panel->GetChildren().front()->GetBestSize().x;
    const int across = 700 - label - 20;  // 1200x800 meets the sides first here
    EXPECT_TRUE(showing(across, across * 800 / 1200, wxColour(255, 0, 0)));
    const wxRect shown = w.imageCtrl->GetRect();
    EXPECT_LE(shown.GetRight(), 700 - 1 - 5) << "cut at the right";
    EXPECT_LE(shown.GetBottom(), 500 - 1 - 5) << "cut at the bottom";

    w.Maximize();
    ASSERT_TRUE(inproc::pumpUntil([&] { return w.panel->GetClientSize().y > 970; }));
    vantor::showPicture(w, "rose");
    EXPECT_TRUE(showing(960, 640, wxColour(255, 0, 0)));
}

// How far a JPEG is shrunk while it is decoded: as far as 1/8 goes while both sides still reach the
// size it is shown at; a picture that 1/2 would take below it is decoded whole. A 100 pixel box
// keeps the pictures small; the camera's photo is the case that matters.
TEST(ShrunkJpeg, DecodesAtTheSmallestFractionThatStillCoversTheShownSize) {
    struct Row {
        int W, H, box;
        int decodedW, decodedH;  // 0: decoded whole, by wxImage
    };
    const Row rows[] = {
        {4000, 3000, 960, 1000, 750},  // a camera's photo: 1/4
        {800, 600, 100, 100, 75},      // 1/8
        {799, 799, 100, 100, 100},     // 1/8 still reaches 100 (rounded up)
        {792, 792, 100, 198, 198},     // 1/8 would give 99: 1/4
        {200, 150, 100, 100, 75},      // 1/2 exactly
        {199, 149, 100, 100, 75},      // shown 100x74: 1/2 covers it
        {190, 143, 100, 0, 0},         // 1/2 gives 95: whole
        {100, 100, 100, 0, 0},         // at its shown size, as the default set's are: whole
        {50, 25, 100, 0, 0},           // enlarged: whole
    };
    for (const Row& r : rows) {
        auto shown = [&r](int W, int H) { return vantor::shownSize(W, H, {r.box, r.box}); };
        const std::string bytes = encode({r.W, r.H, wxColour(90, 200, 40), wxBITMAP_TYPE_JPEG});
        const std::optional<wxImage> img = pindle::images::decodeShrunkJpeg(bytes, shown);
        if (r.decodedW == 0) {
            EXPECT_FALSE(img) << r.W << "x" << r.H;
            continue;
        }
        ASSERT_TRUE(img && img->IsOk()) << r.W << "x" << r.H;
        EXPECT_EQ(img->GetWidth(), r.decodedW) << r.W << "x" << r.H;
        EXPECT_EQ(img->GetHeight(), r.decodedH) << r.W << "x" << r.H;
        EXPECT_TRUE(colourNear(wxColour(img->GetRed(r.decodedW / 2, r.decodedH / 2),
                                        img->GetGreen(r.decodedW / 2, r.decodedH / 2),
                                        img->GetBlue(r.decodedW / 2, r.decodedH / 2)),
                               wxColour(90, 200, 40), 8));
    }
    // Not a JPEG, or one cut short in its header: left to wxImage, or refused.
    auto shown = [](int W, int H) { return vantor::shownSize(W, H, {100, 100}); };
    EXPECT_FALSE(
        pindle::images::decodeShrunkJpeg(encode({800, 600, *wxRED, wxBITMAP_TYPE_PNG}), shown));
    const std::string camera = encode({800, 600, *wxRED, wxBITMAP_TYPE_JPEG});
    const std::optional<wxImage> cut =
        pindle::images::decodeShrunkJpeg(camera.substr(0, 40), shown);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->IsOk());
}

}  // namespace

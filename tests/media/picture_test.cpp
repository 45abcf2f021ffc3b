// showPicture in a real Mywin: the scratch file, decoding by content, scaling, and what stays on
// screen when a picture cannot be shown.
#include "media/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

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
        ShownRow{"Small", {100, 50, wxColour(250, 250, 0), wxBITMAP_TYPE_PNG}, 960, 480, 0}),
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

}  // namespace

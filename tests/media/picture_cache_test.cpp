// The kept pictures change nothing but the time a letter takes: a picture shown from the cache is
// the one decoding would show, every press still writes the scratch file, a picture that cannot be
// decoded fails on every press, and the cache keeps to its budget.
#include "media/picture_cache.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "inproc/fixtures.h"
#include "media/picture.h"
#include "startup/state.h"

namespace {

namespace fs = std::filesystem;

// A picture with detail in every row and column (a single colour would hide a wrong stride or a
// swapped channel), encoded as `type`, with an alpha gradient if asked.
std::string patterned(int w, int h, wxBitmapType type, bool alpha) {
    wxImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetRGB(x, y, static_cast<unsigned char>(x * 7 + y),
                       static_cast<unsigned char>(y * 3),
                       static_cast<unsigned char>((x ^ y) & 0xff));
    if (alpha) {
        img.InitAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.SetAlpha(x, y, static_cast<unsigned char>(x + y));
    }
    wxMemoryOutputStream out;
    if (!img.SaveFile(out, type)) throw std::runtime_error("cannot encode a test picture");
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// What the control shows, back as an image.
wxImage shown(vantor::Mywin& win) { return win.imageCtrl->GetBitmap().ConvertToImage(); }

// The picture as decoding and scaling make it, through a bitmap as the control gets it.
wxImage uncached(const std::string& bytes, vantor::PictureBox box) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage img(in, wxBITMAP_TYPE_ANY);
    const auto [w, h] = vantor::shownSize(img.GetWidth(), img.GetHeight(), box);
    if (w != img.GetWidth() || h != img.GetHeight()) img = img.Scale(w, h);
    return wxBitmap(img).ConvertToImage();
}

testing::AssertionResult samePixels(const wxImage& got, const wxImage& want) {
    if (got.GetWidth() != want.GetWidth() || got.GetHeight() != want.GetHeight())
        return testing::AssertionFailure() << got.GetWidth() << "x" << got.GetHeight() << ", not "
                                           << want.GetWidth() << "x" << want.GetHeight();
    const size_t pixels = static_cast<size_t>(got.GetWidth()) * got.GetHeight();
    if (std::memcmp(got.GetData(), want.GetData(), pixels * 3) != 0)
        return testing::AssertionFailure() << "the colours differ";
    if (got.HasAlpha() != want.HasAlpha()) return testing::AssertionFailure() << "alpha differs";
    if (got.HasAlpha() && std::memcmp(got.GetAlpha(), want.GetAlpha(), pixels) != 0)
        return testing::AssertionFailure() << "the alpha values differ";
    return testing::AssertionSuccess();
}

class ShownPictures : public inproc::WindowTest {
  protected:
    fs::path scratch(const std::string& word) const { return resources() / (word + ".jpg"); }
    vantor::PictureBox box() const { return vantor::pictureBox(*win()); }
    // Lets the toolkit run what it was asked to do after the key: the compression.
    void settle() {
        ASSERT_TRUE(inproc::pumpUntil([this] { return win()->shownPictures->waiting() == 0; }));
    }
};

struct KeptRow {
    const char* name;
    int width, height;
    wxBitmapType type;
    bool alpha;
};
void PrintTo(const KeptRow& r, std::ostream* os) { *os << r.name; }

class KeptPicture : public ShownPictures, public testing::WithParamInterface<KeptRow> {};

// The first press decodes, the second finds the picture waiting for compression, the third finds
// it compressed: all three show the same pixels as decoding does.
TEST_P(KeptPicture, IsThePictureDecodingShows) {
    const KeptRow& row = GetParam();
    const std::string bytes = patterned(row.width, row.height, row.type, row.alpha);
    const std::string word = std::string("kept-") + row.name;
    vantor::imgs[word] = bytes;
    const wxImage want = uncached(bytes, box());

    vantor::showPicture(*win(), word);
    EXPECT_TRUE(samePixels(shown(*win()), want)) << "decoded";
    vantor::showPicture(*win(), word);
    EXPECT_TRUE(samePixels(shown(*win()), want)) << "waiting";
    settle();
    ASSERT_TRUE(win()->shownPictures->find(word, bytes, box())) << "not kept";
    vantor::imgs["other"] = patterned(50, 40, wxBITMAP_TYPE_PNG, false);
    vantor::showPicture(*win(), "other");
    vantor::showPicture(*win(), word);
    EXPECT_TRUE(samePixels(shown(*win()), want)) << "compressed";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, KeptPicture,
    testing::Values(KeptRow{"JpegAtItsSize", 960, 960, wxBITMAP_TYPE_JPEG, false},
                    KeptRow{"PngScaledDown", 1201, 799, wxBITMAP_TYPE_PNG, false},
                    KeptRow{"PngWithAlphaScaledUp", 333, 101, wxBITMAP_TYPE_PNG, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShownPictures, EveryPressWritesTheScratchFile) {
    const std::string bytes = patterned(200, 100, wxBITMAP_TYPE_JPEG, false);
    vantor::imgs["owl"] = bytes;
    vantor::showPicture(*win(), "owl");
    settle();
    ASSERT_TRUE(win()->shownPictures->find("owl", bytes, box()));
    fs::remove(scratch("owl"));
    vantor::showPicture(*win(), "owl");
    EXPECT_EQ(pindle_test::readText(scratch("owl")), bytes);
    pindle_test::writeText(scratch("owl"), "changed on disk");
    vantor::showPicture(*win(), "owl");
    EXPECT_EQ(pindle_test::readText(scratch("owl")), bytes);
}

// Only successes are kept: bytes that are no picture fail on every press, also under a word whose
// good picture was shown and kept before.
TEST_F(ShownPictures, APictureThatFailsFailsOnEveryPress) {
    const std::string good = patterned(64, 64, wxBITMAP_TYPE_PNG, false);
    vantor::imgs["yak"] = good;
    vantor::showPicture(*win(), "yak");
    settle();
    const std::string junk = "no picture at all";
    vantor::imgs["yak"] = junk;
    for (int press = 1; press <= 3; ++press) {
        fs::remove(scratch("yak"));
        try {
            vantor::showPicture(*win(), "yak");
            ADD_FAILURE() << "press " << press << " showed a picture";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot decode the picture " + scratch("yak").string())
                << "press " << press;
        }
        settle();
        EXPECT_EQ(pindle_test::readText(scratch("yak")), junk) << "press " << press;
        EXPECT_FALSE(win()->shownPictures->find("yak", junk, box())) << "press " << press;
    }
    EXPECT_TRUE(samePixels(shown(*win()), uncached(good, box())));
}

// A cache of its own, compressed at once: the least recently shown picture goes first when the
// budget is full, and a picture larger than the whole budget is not kept. What counts is the shown
// pixels, not the store's bytes they came from (a camera's photo is megabytes).
TEST_F(ShownPictures, KeepsToItsBudget) {
    // Noise, which LZ4 cannot shrink: each kept picture costs about its 30x30x3 bytes.
    auto noise = [](int side) {
        wxImage img(side, side, false);
        unsigned state = 12345;
        for (int i = 0; i < side * side * 3; ++i) {
            state = state * 1103515245u + 12345u;
            img.GetData()[i] = static_cast<unsigned char>(state >> 16);
        }
        return img;
    };
    const wxImage picture = noise(30);
    const std::string bytes(100000, 'x');  // the store's: not counted
    vantor::PictureCache cache(6000);
    for (const char* word : {"a", "b", "c"}) {
        cache.keep(word, bytes, {960, 960}, picture);
        cache.compressWaiting();
    }
    EXPECT_LE(cache.held(), 6000u);
    EXPECT_FALSE(cache.find("a", bytes, {960, 960}));
    ASSERT_TRUE(cache.find("c", bytes, {960, 960}));
    ASSERT_TRUE(cache.find("b", bytes, {960, 960}));  // now b is the most recent: c goes next
    cache.keep("d", bytes, {960, 960}, picture);
    cache.compressWaiting();
    EXPECT_FALSE(cache.find("c", bytes, {960, 960}));
    EXPECT_TRUE(cache.find("b", bytes, {960, 960}));
    EXPECT_TRUE(cache.find("d", bytes, {960, 960}));
    EXPECT_FALSE(cache.find("d", bytes, {480, 480})) << "another size is another picture";
    EXPECT_FALSE(cache.find("d", bytes + "y", {960, 960})) << "other bytes are another picture";
    std::string changed = bytes;
    changed[50000] = 'y';
    EXPECT_FALSE(cache.find("d", changed, {960, 960})) << "other bytes of the same size";

    cache.keep("huge", bytes, {960, 960}, noise(60));
    cache.compressWaiting();
    EXPECT_FALSE(cache.find("huge", bytes, {960, 960}));
    EXPECT_TRUE(cache.find("d", bytes, {960, 960}));
}

}  // namespace

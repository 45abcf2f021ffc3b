// The pure rules of the media layer: sound path to archive entry to file, and the shown size.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "data/fetch.h"
#include "data/picture_size.h"
#include "media/picture.h"
#include "media/shown_size.h"
#include "support/picture_headers.h"

namespace {

struct NameRow {
    const char* path;
    const char* entry;
    const char* file;
};

TEST(SoundNames, PathToEntryToFile) {
    const NameRow rows[] = {
        {"sounds/apple.ogg", "apple.dat", "apple.ogg"},
        {"sounds/ice-cream.ogg", "ice-cream.dat", "ice-cream.ogg"},
        {"sounds/windows2.ogg", "windows2.dat", "windows2.ogg"},
        {"sounds/3.ogg", "3.dat", "3.ogg"},
        {"sounds/f12.ogg", "f12.dat", "f12.ogg"},
        {"sounds/rightbracket.ogg", "rightbracket.dat", "rightbracket.ogg"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pindle::data::entryName(row.path), row.entry) << row.path;
        EXPECT_EQ(pindle::data::soundFileName(row.entry), row.file) << row.entry;
    }
}

TEST(SoundNames, TooShortToBeASoundPath) {
    for (const char* bad : {"", "og", "a.ogg"}) {
        try {
            pindle::data::entryName(bad);
            ADD_FAILURE() << "\"" << bad << "\" was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("not a sound path: ") + bad);
        }
    }
    EXPECT_THROW(pindle::data::soundFileName("at"), std::runtime_error);
}

struct SizeRow {
    int w, h;
    int shownW, shownH;
};

TEST(ShownSize, LongerSideBecomes960) {
    const SizeRow rows[] = {
        {1200, 800, 960, 640},
        {800, 1200, 640, 960},
        {500, 500, 960, 960},
        {1000, 333, 960, 319},
        {333, 1000, 319, 960},
        {640, 480, 960, 720},
        {100, 50, 960, 480},
        {960, 200, 960, 200},
        // A sliver keeps one pixel rather than none.
        {1, 5000, 1, 960},
        {20000, 1, 960, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(vantor::shownSize(r.w, r.h, {960, 960}), std::make_pair(r.shownW, r.shownH))
            << r.w << "x" << r.h;
}

// The label "Press a key." is about 75 pixels wide; the row then needs 1055 x 970. Panels are the
// client areas of maximised windows (1366x768 under openbox: 1366x749) and a little to each side
// of the row.
struct PanelRow {
    int panelW, panelH;
    vantor::PictureBox box;
    int squareSide;    // a square picture, and the first black square
    int wideW, wideH;  // a 1200x800 picture
};

TEST(ShownSize, WholeInPanelsTooSmallForTheRow) {
    const int label = 75;
    const PanelRow rows[] = {
        {1920, 1053, {960, 960}, 960, 960, 640},
        {1055, 970, {960, 960}, 960, 960, 640},  // just holds the row
        {1054, 970, {959, 960}, 959, 959, 639},  // one pixel too narrow
        {1055, 969, {960, 959}, 959, 960, 640},  // one too low: a wide picture still fits whole
        {1366, 749, {960, 739}, 739, 960, 640},
        {1280, 701, {960, 691}, 691, 960, 640},
        {1024, 577, {929, 567}, 567, 850, 567},
        {1280, 600, {960, 590}, 590, 885, 590},
        {60, 8, {1, 1}, 1, 1, 1},  // nothing left: one pixel, never none
    };
    for (const auto& r : rows) {
        const vantor::PictureBox box = vantor::pictureBox(r.panelW, r.panelH, label, 960);
        EXPECT_EQ(box, r.box) << r.panelW << "x" << r.panelH << ": " << box.width << "x"
                              << box.height;
        EXPECT_EQ(vantor::shownSize(500, 500, box), std::make_pair(r.squareSide, r.squareSide))
            << r.panelW << "x" << r.panelH;
        EXPECT_EQ(vantor::shownSize(1200, 800, box), std::make_pair(r.wideW, r.wideH))
            << r.panelW << "x" << r.panelH;
    }
}

using pindle_test::bmpHeader;
using pindle_test::gifWithFrame;
using pindle_test::jpegHeader;
using pindle_test::pngHeader;

struct HeaderRow {
    const char* what;
    std::string bytes;
    std::optional<std::pair<long long, long long>> size;  // nothing: not recognised
    bool empty = false;
};

TEST(DeclaredSize, ReadFromEachFormatsHeader) {
    const HeaderRow rows[] = {
        {"png", pngHeader(1200, 800), {{1200, 800}}},
        {"png bomb", pngHeader(20000, 20000), {{20000, 20000}}},
        // The product does not fit in 64 bits.
        {"png of the largest size", pngHeader(0xFFFFFFFF, 0xFFFFFFFE), {{0xFFFFFFFF, 0xFFFFFFFE}}},
        {"png cut short", pngHeader(1200, 800).substr(0, 20), std::nullopt},
        {"baseline jpeg", jpegHeader(960, 640, 0xC0), {{960, 640}}},
        {"progressive jpeg", jpegHeader(20000, 20000, 0xC2), {{20000, 20000}}},
        {"jpeg without a frame header", jpegHeader(1, 1, 0xC0).substr(0, 20) + "\xFF\xDA",
         std::nullopt},
        {"gif", gifWithFrame(100, 50, 100, 50), {{100, 50}}},
        {"gif whose frame is larger than its screen",
         gifWithFrame(10, 10, 65535, 65535),
         {{65535, 65535}}},
        {"gif with an empty frame", gifWithFrame(10, 10, 0, 0), {{10, 10}}, true},
        {"bmp", bmpHeader(640, 480), {{640, 480}}},
        {"bmp stored top down", bmpHeader(640, -480), {{640, 480}}},
        {"bmp of 0x0", bmpHeader(0, 0), {{0, 0}}, true},
        {"not a picture", "not a picture\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<pindle::data::DeclaredSize> got = pindle::data::declaredSize(row.bytes);
        ASSERT_EQ(got.has_value(), row.size.has_value());
        if (!got) continue;
        EXPECT_EQ(std::make_pair(got->width, got->height), *row.size);
        EXPECT_EQ(got->empty, row.empty);
    }
}

TEST(DeclaredSize, FortyMegapixelsAndNoMore) {
    EXPECT_NO_THROW(pindle::data::checkDeclaredSize(pngHeader(8000, 5000), "a.png"));
    EXPECT_NO_THROW(pindle::data::checkDeclaredSize("not a picture", "a.png"));
    const std::pair<std::string, std::string> refused[] = {
        {pngHeader(8001, 5000),
         "a.png declares 8001x5000 pixels; Pindle shows at most 40 megapixels"},
        {gifWithFrame(10, 10, 65535, 65535), "a.png declares 65535x65535 pixels"},
        {bmpHeader(0, 0), "a.png declares a picture without pixels"},
        {pngHeader(0xFFFFFFFF, 0xFFFFFFFF), "a.png declares 4294967295x4294967295 pixels"},
    };
    for (const auto& [bytes, message] : refused) {
        try {
            pindle::data::checkDeclaredSize(bytes, "a.png");
            ADD_FAILURE() << message << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

}  // namespace

// The pure rules of the media layer: sound path to archive entry to file, and the shown size.
#include <gtest/gtest.h>

#include <stdexcept>

#include "media/picture.h"
#include "media/play.h"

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
        EXPECT_EQ(vantor::entryName(row.path), row.entry) << row.path;
        EXPECT_EQ(vantor::soundFileName(row.entry), row.file) << row.entry;
    }
}

TEST(SoundNames, TooShortToBeASoundPath) {
    for (const char* bad : {"", "og", "a.ogg"}) {
        try {
            vantor::entryName(bad);
            ADD_FAILURE() << "\"" << bad << "\" was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("not a sound path: ") + bad);
        }
    }
    EXPECT_THROW(vantor::soundFileName("at"), std::runtime_error);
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
        EXPECT_EQ(vantor::shownSize(r.w, r.h, 960), std::make_pair(r.shownW, r.shownH))
            << r.w << "x" << r.h;
}

}  // namespace

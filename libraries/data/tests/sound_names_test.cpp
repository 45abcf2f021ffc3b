// A sound path to its entry of sounds.dat, and the entry to the file inside its inner archive.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/fetch.h"

namespace {

// The three names one sound goes by on its way from path to file.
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
        // Each step gets its input from the table, not from the step before, so a fault in
        // entryName does not also fail soundFileName.
        EXPECT_EQ(pindle::data::entryName(row.path), row.entry) << row.path;
        EXPECT_EQ(pindle::data::soundFileName(row.entry), row.file) << row.entry;
    }
}

TEST(SoundNames, TooShortToBeASoundPath) {
    // Even "a.ogg" is refused, although it has a name and an extension: it lacks the folder in
    // front.
    for (const char* bad : {"", "og", "a.ogg"}) {
        try {
            pindle::data::entryName(bad);
            ADD_FAILURE() << "\"" << bad << "\" was accepted";
        } catch (const std::runtime_error& e) {
            // The whole message is compared, so for the empty path it ends right after the colon
            // and space.
            EXPECT_EQ(std::string(e.what()), std::string("not a sound path: ") + bad);
        }
    }
    // "at" is shorter than the ".dat" an entry name ends with.
    EXPECT_THROW(pindle::data::soundFileName("at"), std::runtime_error);
}

}  // namespace

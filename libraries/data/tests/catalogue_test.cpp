/*
 * Checks the catalogue of sounds as a whole, then single rows found by name. The first test pins
 * the number and order of the rows, the second the words a row is described with.
 */
#include "data/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Catalogue, EverySoundOnceInTheOrderAChildMeetsThem) {
    const std::vector<pindle::data::Row> rows = pindle::data::catalogue();
    std::set<std::string> names;
    for (const auto& row : rows) EXPECT_TRUE(names.insert(row.name).second) << row.name;
    ASSERT_EQ(rows.size(), 103u);
    // A std::set iterates in sorted order, so soundNames must be sorted and free of duplicates.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), pindle::data::soundNames());
    EXPECT_EQ(pindle::data::pictureWords().size(), 26u);
    EXPECT_EQ(rows[0].say, "A");
    EXPECT_EQ(rows[1].name, "apple");
    EXPECT_EQ(rows[2].say, "B");
    // The 26 letters take two rows each, letter then word, so the digits begin at row 52 and the
    // other keys at 62.
    EXPECT_EQ(rows[52].say, "0");
    EXPECT_EQ(rows[52].kind, pindle::data::Row::Digit);
    EXPECT_EQ(rows[62].kind, pindle::data::Row::Key);
}

TEST(Catalogue, WhatToSayAndWhatItIs) {
    const struct {
        const char* name;
        const char* say;
        const char* whatItIs;
    } cases[] = {
        {"w", "W", "the letter w"},
        {"windows2", "window", "the word window, for w"},
        {"ice-cream", "ice cream", "the word ice cream, for i"},
        {"pageup", "page up", "the key page up"},
        {"f11", "F11", "the key F11"},
        {"7", "7", "the digit 7"},
    };
    for (const auto& c : cases) {
        const pindle::data::Row* row = pindle::data::findRow(c.name);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->say, c.say);
        EXPECT_EQ(pindle::data::whatItIs(*row), c.whatItIs);
    }
    // Rows are found by name, "windows2", not by what is said, "window".
    EXPECT_FALSE(pindle::data::findRow("window"));
}

}  // namespace

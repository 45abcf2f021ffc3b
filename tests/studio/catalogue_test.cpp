/*
 * Checks the studio's list of sounds against the names the program asks for, then the words to be
 * spoken for some of them.
 */
#include "catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "pack.h"

namespace {

TEST(Catalogue, EverySoundOnceInTheOrderAChildMeetsThem) {
    const std::vector<studio::Row> rows = studio::catalogue();
    std::set<std::string> names;
    for (const auto& row : rows) EXPECT_TRUE(names.insert(row.name).second) << row.name;
    const std::vector<std::string> asked = pindle_pack::soundNames();
    EXPECT_EQ(names, std::set<std::string>(asked.begin(), asked.end()));
    // 26 letters each followed by a picture word make 52 rows, then come 10 digits and 41 keys.
    // Stopping here on a wrong count keeps the indexing below in range.
    ASSERT_EQ(rows.size(), 103u);
    EXPECT_EQ(rows[0].say, "A");
    EXPECT_EQ(rows[1].name, "apple");
    EXPECT_EQ(rows[2].say, "B");
    EXPECT_EQ(rows[52].say, "0");
    EXPECT_EQ(rows[52].kind, studio::Row::Digit);
    EXPECT_EQ(rows[62].kind, studio::Row::Key);
}

TEST(Catalogue, WhatToSay) {
    std::map<std::string, std::string> say;
    for (const auto& row : studio::catalogue()) say[row.name] = row.say;
    EXPECT_EQ(say["w"], "W");
    EXPECT_EQ(say["windows2"], "window");
    EXPECT_EQ(say["ice-cream"], "ice cream");
    EXPECT_EQ(say["pageup"], "page up");
    EXPECT_EQ(say["f11"], "F11");
    EXPECT_EQ(say["7"], "7");
}

}  // namespace
